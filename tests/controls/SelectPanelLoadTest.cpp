// The selection panel as form builders make it (inside the form's loading state), its blank text
// as masks come and go, and rows loaded in bulk from a rows text.
#include <functional>
#include <tuple>

#include <gtest/gtest.h>

#include "tests/FormFixture.h"
#include "controls/SelectPnl.h"

namespace krv {
namespace {

// Where every child sits (left, top, width, height) and whether it shows: what a person sees of the
// panel's layout.
using ChildPlace = std::tuple<int, int, int, int, bool>;
std::vector<ChildPlace> Layout(const TSelectPanel& panel) {
    std::vector<ChildPlace> layout;
    for (TComponent* component : panel.ComponentList())
        if (auto* child = dynamic_cast<TControl*>(component))
            layout.emplace_back(child->Left(), child->Top(), child->Width(), child->Height(), child->Visible());
    return layout;
}

void SetWords(TSelectPanel* panel, std::initializer_list<std::string> begin) {
    TStringList words;
    words.AddStrings(begin);
    panel->SetBeginWords(&words);
}

struct PanelBuild {
    const char* name;
    std::function<void(TSelectPanel*)> setUp;
};

const PanelBuild kBuilds[] = {
    {"horizontal range", [](TSelectPanel* p) { p->SetBounds(8, 8, 353, 45); }},
    {"horizontal range, words and no lookup",
     [](TSelectPanel* p) {
         p->SetBounds(8, 8, 353, 45);
         SetWords(p, {"资产类别从", "自"});
         p->SetCanOpenWin(false);
     }},
    {"vertical range, size last",
     [](TSelectPanel* p) {
         p->SetUseVertical(true);
         p->SetBounds(8, 8, 200, 105);
     }},
    {"user choice in declaration order",
     [](TSelectPanel* p) {
         p->SetBounds(8, 8, 200, 105);
         p->SetStyle(sp_UserChoice);
         p->SetUserChoice(true);
     }},
    {"user choice on the list, font last",
     [](TSelectPanel* p) {
         p->SetStyle(sp_UserChoice);
         p->SetUserChoice(false);
         p->SetBounds(8, 8, 240, 120);
         p->Font()->SetHeight(-16);
     }},
    {"discrete", [](TSelectPanel* p) {
         p->SetStyle(sp_Discrete);
         p->SetBounds(8, 8, 200, 105);
     }},
};

struct SelectPanelLoadTest : FormFixture {
    TSelectPanel* BuildWhileLoading(const PanelBuild& build) {
        form->BeginLoading();
        form->SetBounds(0, 0, 640, 480);
        auto* panel = Make<TSelectPanel>();
        build.setUp(panel);
        form->EndLoading();
        return panel;
    }
};

TEST_F(SelectPanelLoadTest, LayoutIsRightWhenLoadingEndsWhateverTheOrderOfProperties) {
    for (const PanelBuild& build : kBuilds) {
        TSelectPanel* panel = BuildWhileLoading(build);
        const auto loaded = Layout(*panel);
        form->Show();
        EXPECT_EQ(Layout(*panel), loaded) << build.name << ": the first show moves nothing";
        panel->Relayout();
        EXPECT_EQ(Layout(*panel), loaded) << build.name << ": a later layout moves nothing";
        form->Hide();
        panel->Free();
    }
}

TEST_F(SelectPanelLoadTest, RangeEditsSitNextToTheirLabelsAfterLoading) {
    // Font 11 pixels: "起" is 11 wide, so the begin edit starts at 2 + 11 + 2 (stacked) or + 1.
    TSelectPanel* vertical = BuildWhileLoading(kBuilds[2]);
    EXPECT_EQ(vertical->lblBegin()->BoundsRect().Width(), 11);
    EXPECT_EQ(vertical->edBegin()->Left(), 15);
    EXPECT_EQ(vertical->edFinal()->Left(), 15);
    TSelectPanel* choice = BuildWhileLoading(kBuilds[3]);
    EXPECT_EQ(choice->edBegin()->Left(), 15);
    TSelectPanel* onList = BuildWhileLoading(kBuilds[4]);
    EXPECT_FALSE(onList->UserChoice());
    EXPECT_TRUE(onList->pnlList()->Visible());
    EXPECT_FALSE(onList->pnlRange()->Visible());
    TSelectPanel* horizontal = BuildWhileLoading(kBuilds[0]);
    EXPECT_EQ(horizontal->edBegin()->BoundsRect(), Bounds(14, 2, 134, 24));
    EXPECT_EQ(horizontal->edFinal()->BoundsRect(), Bounds(188, 2, 134, 24));
    EXPECT_EQ(horizontal->Width(), 353) << "no size exchange while loading";
}

TEST_F(SelectPanelLoadTest, BlankTextFollowsTheMaskAndIsEmptyWithoutOne) {
    auto* panel = Make<TSelectPanel>();
    const std::pair<const char*, const char*> steps[] = {
        {"!99/99/99;1; ", "  /  /  "},
        {"9999/99;1;_", "    /  "},
        {"", ""},
        {"99:99;1; ", "  :  "},
        {"", ""},
    };
    for (const auto& [mask, blank] : steps) {
        panel->SetEditMask(mask);
        EXPECT_EQ(panel->BlankText(), blank) << "mask \"" << mask << "\"";
    }
    // With the mask gone, a begin text that reads like the old blank is a value like any other.
    panel->SetEditMask("!99/99/99;1; ");
    panel->SetEditMask("");
    panel->SetBeginText("b");
    panel->SetEndText("a");
    panel->OrderRange();
    EXPECT_EQ(panel->BeginText(), "a");
}

// Rows loaded from a rows text, or added many at once, end as they would had they been added one
// by one: the same rows in the same order, the same columns and widths.
struct ListSettings {
    const char* name;
    TCheckDuplicate rule;
    bool sorted;
    bool autoSize;
};

TEST_F(SelectPanelLoadTest, RowsTextLoadsAsRowsAddedOneByOne) {
    const SelectRows rows = {{"b", "z"},        {"A01", "Office", "x"}, {"a", "y"}, {"AB"},
                             {"ab", "0"},       {"b", "a"},             {"c"},      {"A01", "Plant"},
                             {"资产", "", "长的一格文字"}, {"B"}};
    const ListSettings settings[] = {
        {"plain", cd_None, false, true},
        {"sorted", cd_None, true, true},
        {"sorted, case-insensitive duplicates", cd_CaseInsensitive, true, true},
        {"sorted, exact duplicates", cd_CheckCase, true, true},
        {"unsorted, exact duplicates", cd_CheckCase, false, true},
        {"sorted by the second column", cd_CaseInsensitive, true, false},
    };
    for (const ListSettings& s : settings) {
        auto* loaded = Make<TSelectPanel>();
        auto* added = Make<TSelectPanel>();
        for (TSelectPanel* panel : {loaded, added}) {
            panel->SetStyle(sp_Discrete);
            panel->SetCheckDuplicate(s.rule);
            panel->SetSortListBox(s.sorted);
            panel->SetColumnsAutoSize(s.autoSize);
            if (!s.autoSize) panel->ListBox()->SortByColumn(1);
            panel->AddRow({"old", "1", "2", "3"});  // replaced by the load
        }
        loaded->LoadRowsText(RowsToText(rows));
        added->ClearRows();
        for (const SelectRow& row : rows) added->AddRow(row);
        // More rows onto those present: wider ones, a row without cells, a repeated one.
        const SelectRows more = {{"Z", "1", "2", "3", "4"}, {}, {"ab", "9"}, {"y"}};
        EXPECT_TRUE(loaded->AddRows(more));
        for (const SelectRow& row : more) added->AddRow(row);

        EXPECT_EQ(loaded->ListBox()->Rows(), added->ListBox()->Rows()) << s.name;
        ASSERT_EQ(loaded->Columns()->Count(), added->Columns()->Count()) << s.name;
        for (int k = 0; k < loaded->Columns()->Count(); ++k) {
            EXPECT_EQ(loaded->Columns()->Items(k)->Caption(), added->Columns()->Items(k)->Caption()) << s.name;
            EXPECT_EQ(loaded->Columns()->Items(k)->Width(), added->Columns()->Items(k)->Width()) << s.name << k;
        }
        loaded->Free();
        added->Free();
    }
}

TEST_F(SelectPanelLoadTest, SavedValueLoadsRowsOfEveryWidth) {
    auto* panel = Make<TSelectPanel>();
    panel->SetStyle(sp_Discrete);
    panel->RestoreSaveValue("sp_Discrete\x03" "A\x04" "B\x01" "b\x01" "bb\x04\x04" "C\x01" "c");
    EXPECT_EQ(panel->ListBox()->Rows(), (SelectRows{{"A", "", ""}, {"B", "b", "bb"}, {"C", "c", ""}}));
    EXPECT_EQ(panel->Columns()->Count(), 3);
    EXPECT_EQ(panel->Columns()->Items(2)->Caption(), "Data3");
    // "W" is 6 pixels in the 11-pixel font; the longest texts of columns 0 and 2 are "Data1" and "Data3".
    EXPECT_EQ(panel->Columns()->Items(0)->Width(), 6 * 5);
    panel->LoadRowsText("");
    EXPECT_EQ(panel->ListBox()->Items()->Count(), 0);
}

}  // namespace
}  // namespace krv
