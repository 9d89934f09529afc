// Items, column headers and grid cells chosen as a person clicks them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ComCtrls.h"
#include "platform/Grids.h"
#include "platform/StdCtrls.h"
#include "platform/UserDriver.h"
#include "tests/FormFixture.h"

namespace krv {
namespace {

// Fixture with one of each choosable control on a shown form. The list box and combo get three
// items each, and the list view gets two report columns and three items. Each hooked event appends
// one line to events, so a test can compare exactly what fired and in what order.
struct ChoiceTest : ShownFormFixture {
    void SetUp() override {
        ShownFormFixture::SetUp();
        edit = Make<TEdit>();
        listBox = Make<TListBox>();
        combo = Make<TComboBox>();
        listView = Make<TListView>();
        grid = Make<TStringGrid>();
        // Both lists hold the same three lines, so index 1 is "b" and index 2 is "c" in either
        // control.
        for (TStrings* items : {listBox->Items(), combo->Items()}) items->SetText("a\r\nb\r\nc");
        listView->SetViewStyle(vsReport);
        listView->SetColumnClick(true);
        // Multi-select lets a Ctrl choice add to the selection instead of replacing it, which the
        // "another with ctrl" case checks.
        listView->SetMultiSelect(true);
        for (const char* caption : {"code", "name"}) listView->Columns()->Add()->SetCaption(caption);
        for (const char* caption : {"a", "b", "c"}) listView->Items()->Add()->SetCaption(caption);
        listBox->OnClick = [this](TObject*) { events.push_back("list click"); };
        combo->OnSelect = [this](TObject*) { events.push_back("combo select " + combo->Text()); };
        listView->OnColumnClick = [this](TObject*, TListColumn* column) { events.push_back("column " + column->Caption()); };
        // The edit starts focused, so every choice has to take the focus away from it; the refusal
        // test hooks the edit's exit to stop exactly that.
        edit->SetFocus();
    }
    TEdit* edit = nullptr;
    TListBox* listBox = nullptr;
    TComboBox* combo = nullptr;
    TListView* listView = nullptr;
    TStringGrid* grid = nullptr;
    std::vector<std::string> events;
};

TEST_F(ChoiceTest, EachChoiceFocusesItsControlAndFiresWhatAClickFires) {
    struct Case {
        const char* name;
        std::function<bool()> choose;
        TWinControl* focused;
        std::function<bool()> chosen;
        const char* event;
    };
    // The cases share one fixture and run in this order, so the Ctrl case still finds item 0
    // selected by the case before it.
    const Case cases[] = {
        {"list box", [this] { return user.ChooseItem(listBox, 1); }, listBox, [this] { return listBox->ItemIndex() == 1; },
         "list click"},
        {"combo box", [this] { return user.ChooseItem(combo, 2); }, combo, [this] { return combo->Text() == "c"; },
         "combo select c"},
        {"list view item", [this] { return user.ChooseItem(listView, 0); }, listView,
         [this] { return listView->Items()->Item(0)->Selected(); }, nullptr},
        {"another with ctrl", [this] { return user.ChooseItem(listView, 2, {ssCtrl}); }, listView,
         [this] { return listView->Items()->Item(0)->Selected() && listView->Items()->Item(2)->Selected(); }, nullptr},
        {"column header", [this] { return user.ClickColumn(listView, 1); }, listView, [] { return true; }, "column name"},
        {"grid cell", [this] { return user.ClickCell(grid, 2, 3); }, grid,
         [this] { return grid->Col() == 2 && grid->Row() == 3; }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        EXPECT_TRUE(c.choose());
        EXPECT_EQ(user.FocusedControl(), c.focused);
        EXPECT_TRUE(c.chosen());
        // A null event means nothing may fire. List view items and grid cells record nothing here
        // because no event is hooked for them.
        EXPECT_EQ(events, c.event ? std::vector<std::string>{c.event} : std::vector<std::string>{});
    }
}

TEST_F(ChoiceTest, ChoiceIsLostWhenTheFocusStaysBehindAndRefusedWithoutItsTarget) {
    // An exit check that keeps the focus where it was, as a bad date does.
    edit->OnExit = [this](TObject*) { edit->SetFocus(); };
    // The exit handler puts the focus back on the edit, so the driver sees the focus never arrived
    // and returns false without changing ItemIndex.
    EXPECT_FALSE(user.ChooseItem(listBox, 1));
    EXPECT_EQ(listBox->ItemIndex(), -1);
    EXPECT_FALSE(user.ClickColumn(listView, 0));
    EXPECT_TRUE(events.empty());
    // Without the handler, the refusals below come from the targets themselves rather than from
    // the focus.
    edit->OnExit = nullptr;

    listBox->SetEnabled(false);
    EXPECT_FALSE(user.ChooseItem(listBox, 1)) << "disabled";
    // The combo has items 0..2 and the list view has columns 0..1, so index 3 and column 2 are out
    // of range.
    EXPECT_FALSE(user.ChooseItem(combo, 3)) << "no such item";
    EXPECT_FALSE(user.ChooseItem(listView, -1));
    EXPECT_FALSE(user.ClickColumn(listView, 2)) << "no such column";
    EXPECT_FALSE(user.ClickCell(grid, 5, 0));
    EXPECT_FALSE(user.ChooseItem(static_cast<TListBox*>(nullptr), 0));
    EXPECT_TRUE(events.empty());
    // None of the refused calls moved the focus.
    EXPECT_EQ(user.FocusedControl(), edit);
}

}  // namespace
}  // namespace krv
