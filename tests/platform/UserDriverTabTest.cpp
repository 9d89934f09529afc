// Page tabs clicked as a person clicks them.
#include <gtest/gtest.h>

#include "platform/ComCtrls.h"
#include "platform/StdCtrls.h"
#include "platform/UserDriver.h"
#include "tests/FormFixture.h"

namespace krv {
namespace {

// Fixture with three tab sheets, each holding an edit. OnChanging counts every requested change
// and answers with allowChange, so a test can refuse a change.
struct TabClickTest : ShownFormFixture {
    void SetUp() override {
        ShownFormFixture::SetUp();
        pages = Make<TPageControl>();
        for (int i = 0; i < 3; ++i) {
            TTabSheet* sheet = Create<TTabSheet>(form);
            sheet->SetPageControl(pages);
            Make<TEdit>(sheet);
        }
        pages->OnChanging = [this](TObject*, bool& allow) { ++changing; allow = allowChange; };
        pages->SetActivePage(pages->Pages(0));
    }
    TPageControl* pages = nullptr;
    int changing = 0;
    bool allowChange = true;
};

TEST_F(TabClickTest, TabsCountOnlyVisibleOnesAndTheChangeAsksFirst) {
    pages->Pages(1)->SetTabVisible(false);
    // With sheet 1 hidden, the visible tabs are sheets 0 and 2, so tab index 1 lands on sheet 2
    // and index 2 has no tab.
    EXPECT_TRUE(user.ClickTab(pages, 1));
    EXPECT_EQ(pages->ActivePage(), pages->Pages(2));
    EXPECT_EQ(changing, 1);
    EXPECT_FALSE(user.ClickTab(pages, 2)) << "no third visible tab";
    allowChange = false;
    // The click itself is accepted even though OnChanging refuses, so the active page stays on
    // sheet 2.
    EXPECT_TRUE(user.ClickTab(pages, 0));
    EXPECT_EQ(pages->ActivePage(), pages->Pages(2)) << "refused";
}

TEST_F(TabClickTest, DisabledOrMissingPageControlIgnoresTheClick) {
    pages->SetEnabled(false);
    EXPECT_FALSE(user.ClickTab(pages, 1));
    EXPECT_FALSE(user.ClickTab(nullptr, 0));
    EXPECT_EQ(pages->ActivePage(), pages->Pages(0));
    // Refused clicks never reach OnChanging.
    EXPECT_EQ(changing, 0);
}

}  // namespace
}  // namespace krv
