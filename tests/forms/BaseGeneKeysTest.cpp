// The generic job form's keys, pages, presets and rights, driven as a person and a host drive the
// form: keys pressed in its fields, the lookup request a control posts, preset packages and the
// application server's rights answers, on the seeded company database.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "controls/ExtPage.h"
#include "controls/F2Button.h"
#include "controls/KrRadioGroup.h"
#include "controls/SelectPnl.h"
#include "forms/BaseGene.h"
#include "forms/OuterServices.h"
#include "platform/CodePage.h"
#include "platform/Grids.h"
#include "platform/ShellAPI.h"
#include "platform/StdCtrls.h"
#include "platform/UserDriver.h"
#include "runtime/CodeConverter.h"
#include "runtime/LibStrs.h"
#include "tests/forms/BaseGeneFixture.h"

namespace krv {
namespace {

using testing::Describe;

// A job form whose preset runs and preset values are recorded.
class TfrmZpnr43 : public TfrmBaseGene {
    KRV_CLASS(TfrmZpnr43)
    using TfrmBaseGene::TfrmBaseGene;
    // Records the preset mode instead of running the job, and reports success.
    bool RunPreset(int mode) override {
        runs.push_back(mode);
        return true;
    }
    // Records the values as text. The return value is set by the test through acceptValues.
    bool ApplyPresetValues(const Variant& values) override {
        presetValues.push_back(Describe(values));
        return acceptValues;
    }
    // Counts the calls, so tests can see that rights were applied even when their input was
    // malformed.
    void AfterRightsLoaded() override { ++rightsLoaded; }
    std::vector<int> runs;
    std::vector<std::string> presetValues;
    bool acceptValues = true;
    int rightsLoaded = 0;
};

const TClassInfo& TfrmZpnr43::StaticClassInfo() {
    // Builds the class record once, with the base form's record as its parent.
    static const TClassInfo info = TClassBuilder<TfrmZpnr43>("TfrmZpnr43", TfrmBaseGene::StaticClassInfo()).Build();
    return info;
}

class BaseGeneKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        user.Reset();
        form = Create<TfrmZpnr43>(nullptr);
        // Initialises the form as user DS of company DEMO on the seeded database. On failure, the
        // form's message log is printed.
        ASSERT_TRUE(company.Start(*form, "/opt/krv/ZPNR43C.so")) << form->MessageTextLog;
        form->btnOk->OnClick = [this](TObject*) { ++okClicks; };
    }
    void TearDown() override {
        // A test may install a shell-verb handler that captures its own locals, so the handler is
        // removed before those locals go away.
        SetShellVerbHandler(nullptr);
        if (form) form->Free();
        // Delivers messages that are still queued while the company database still exists.
        Application->ProcessMessages();
    }
    template <class T>
    T* Make(const char* name, TWinControl* parent) {
        T* control = Create<T>(form);
        control->SetName(name);
        control->SetParent(parent);
        // Puts each control last in its parent's tab order, so fields are visited in creation
        // order.
        control->SetTabOrder(parent->ControlCount() - 1);
        return control;
    }
    TTabSheet* AddPage(const char* name) {
        // The new page goes after the form's existing pages, in the order it is added.
        auto* page = new TTabSheet(form);
        page->SetName(name);
        page->SetPageControl(form->pgOption);
        return page;
    }
    void Show() {
        form->Show();
        user.ClearDialogs();
    }
    std::vector<std::string> Shown() const {
        std::vector<std::string> texts;
        for (const TDialogRecord& dialog : user.Dialogs()) texts.push_back(dialog.text);
        return texts;
    }

    testing::SeededCompany company;
    TUserDriver user;
    TfrmZpnr43* form = nullptr;
    int okClicks = 0;
};

TEST_F(BaseGeneKeysTest, EscClosesTheFormWithoutCancellingIt) {
    Show();
    const HWND handle = form->Handle();
    // Esc leaves ResultState at 0, and the form is closed and freed only when messages are
    // processed.
    user.PressKey(VK_ESCAPE);
    EXPECT_EQ(form->ResultState, 0);
    user.ProcessMessages();
    EXPECT_EQ(FindControl(handle), nullptr) << "closed and freed";
    // The form has already been freed, so TearDown must not free it again.
    form = nullptr;
}

TEST_F(BaseGeneKeysTest, F1OpensTheProgramsHelpPageThroughTheHost) {
    struct Case {
        const char* code;
        const char* call;  // nullptr: no help
    };
    // The first three letters are upper-cased into the first field of the help call, as "abcr12"
    // giving ABC shows. Codes marked nullptr make no call.
    const Case cases[] = {
        {"ZPNR42", "[ZPN,12420000]"}, {"ABCB12", "[ABC,13120000]"}, {"ASTAB7", "[AST,63B70000]"},
        {"ASTMR9", "[AST,82R90000]"}, {"abcr12", "[ABC,12120000]"}, {"ABCX12", nullptr},
        {"ABCAX1", nullptr},          {"ABCA", nullptr},            {"ABC", nullptr},
        {"", nullptr},
    };
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const size_t before = company.host->HelpCalls().size();
        form->ProgramCode = c.code;
        user.PressKey(VK_F1);
        ASSERT_EQ(company.host->HelpCalls().size(), before + (c.call ? 1 : 0));
        if (c.call) {
            EXPECT_EQ(Describe(company.host->HelpCalls().back()), c.call);
        }
        // ShowHelp returns true only for codes that reached the host.
        EXPECT_EQ(form->ShowHelp(), c.call != nullptr);
    }
    EXPECT_TRUE(user.Dialogs().empty());

    // Without host services no help is asked for, and an error is logged instead.
    form->HostServices.Clear();
    form->ProgramCode = "ZPNR42";
    EXPECT_FALSE(form->ShowHelp()) << "no host to ask";
    EXPECT_FALSE(form->MessageTextLog.empty());
}

TEST_F(BaseGeneKeysTest, OpenWindowRequestServesOnlyLiveControlsOfTheForm) {
    Make<TEdit>("edFirst", form->tsOption1);
    auto* edAsked = Make<TEdit>("edAsked", form->tsOption1);
    auto* edGone = Make<TEdit>("edGone", form->tsOption1);
    TForm* other = Create<TForm>(nullptr);
    auto* foreign = Create<TEdit>(other);
    foreign->SetParent(other);
    Show();
    ASSERT_NE(user.FocusedControl(), edAsked);

    // The control pointer travels in the message's last parameter. Processing the message focuses
    // that control.
    Application->PostMessage(form, WM_OPENWIN, 0, reinterpret_cast<intptr_t>(edAsked));
    user.ProcessMessages();
    EXPECT_EQ(user.FocusedControl(), edAsked) << "F2 on the control: it gets the focus";

    Application->PostMessage(form, WM_OPENWIN, 0, reinterpret_cast<intptr_t>(edGone));
    // This request names a control that is freed before its message is handled, and the next one
    // names a control of another form. Neither request moves the focus.
    edGone->Free();
    Application->PostMessage(form, WM_OPENWIN, 0, reinterpret_cast<intptr_t>(foreign));
    user.ProcessMessages();
    EXPECT_EQ(user.FocusedControl(), edAsked);
    other->Free();
}

TEST_F(BaseGeneKeysTest, CtrlAltVShowsTheModulesProperties) {
    std::vector<std::string> asked;
    SetShellVerbHandler([&](const std::string& verb, const std::string& path) { asked.push_back(verb + " " + path); });
    Show();
    // Ctrl+Alt+V asks the shell for the properties of the module file. Ctrl+V alone asks for
    // nothing.
    user.PressKey('V', {ssCtrl, ssAlt});
    EXPECT_EQ(asked, (std::vector<std::string>{"properties /opt/krv/ZPNR43C.so"}));
    user.PressKey('V', {ssCtrl});
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(BaseGeneKeysTest, PageKeysVisitTheVisiblePagesAndFocusTheirFirstField) {
    auto* edFirst = Make<TEdit>("edFirst", form->tsOption1);
    TTabSheet* tsHidden = AddPage("tsHidden");
    Make<TEdit>("edHidden", tsHidden);
    tsHidden->SetTabVisible(false);
    TTabSheet* tsRange = AddPage("tsRange");
    auto* disabled = Make<TEdit>("edDisabled", tsRange);
    disabled->SetEnabled(false);
    auto* spRange = Make<TSelectPanel>("spRange", tsRange);
    TTabSheet* tsList = AddPage("tsList");
    auto* spList = Make<TSelectPanel>("spList", tsList);
    spList->SetStyle(sp_Discrete);
    Show();
    ASSERT_EQ(user.FocusedControl(), edFirst);
    struct Step {
        Word key;
        TShiftState shift;
        TTabSheet* page;
        TWinControl* focused;
    };
    // The page order is tsOption1, tsOption2, tsHidden, tsRange, tsList. Ctrl+Tab and
    // Ctrl+PageDown move forward, skipping the hidden page, and wrap from the last page to the
    // first. Ctrl+Shift+Tab and Ctrl+PageUp move back. The focus goes to the first enabled field
    // of each page, and for a discrete panel that field is its list box.
    const Step steps[] = {
        {VK_TAB, {ssCtrl}, form->tsOption2, form->edPrintDate},
        {VK_NEXT, {ssCtrl}, tsRange, spRange->edBegin()},  // past the hidden page and the disabled edit
        {VK_TAB, {ssCtrl}, tsList, spList->ListBox()},
        {VK_TAB, {ssCtrl}, form->tsOption1, edFirst},  // round to the first
        {VK_TAB, {ssCtrl, ssShift}, tsList, spList->ListBox()},
        {VK_PRIOR, {ssCtrl}, tsRange, spRange->edBegin()},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.page->Name());
        user.PressKey(step.key, step.shift);
        EXPECT_EQ(form->pgOption->ActivePage(), step.page);
        EXPECT_EQ(user.FocusedControl(), step.focused);
        // LastFocused follows each move made by the keys.
        EXPECT_EQ(form->LastFocused, step.focused);
    }
    EXPECT_TRUE(user.Dialogs().empty());
}

TEST_F(BaseGeneKeysTest, EnterMovesToTheNextFieldAndPageEndFieldsTurnThePage) {
    auto* edFirst = Make<TEdit>("edFirst", form->tsOption1);
    auto* edEnd = Make<TEdit>("edEnd", form->tsOption1);
    auto* meNotes = Make<TMemo>("meNotes", form->tsOption1);
    auto* spEnd = Make<TSelectPanel>("spEnd", form->tsOption1);
    auto* rgKind = Make<TKrRadioGroup>("rgKind", form->tsOption1);
    rgKind->Items()->SetText("A\r\nB");
    auto* edLastOfPage = Make<TEdit>("edLastOfPage", form->tsOption1);
    auto* edSystem = Make<TEdit>("edSystem", form->tsOption2);
    // When Enter is pressed on one of these controls, the form goes to the next page's first field
    // instead of the next field on the page.
    form->PageEndControls = {edEnd, meNotes, spEnd, rgKind, edSystem};
    Show();
    struct Case {
        const char* name;
        TWinControl* from;
        TWinControl* to;
        TTabSheet* page;
    };
    // edPrintDate is the first field of tsOption2.
    TWinControl* nextPageField = form->edPrintDate;
    // After the pages the scheme list is next in the form's tab order.
    TWinControl* afterPages = form->lstCondition;
    const Case cases[] = {
        {"plain field", edFirst, edEnd, form->tsOption1},
        {"page end", edEnd, nextPageField, form->tsOption2},
        {"begin of a page-end panel", spEnd->edBegin(), spEnd->edFinal(), form->tsOption1},
        {"end of a page-end panel", spEnd->edFinal(), nextPageField, form->tsOption2},
        {"radio button of a page-end group", rgKind->Buttons(1), nextPageField, form->tsOption2},
        {"last field of the page", edLastOfPage, afterPages, form->tsOption1},
        {"page end on the last page", edSystem, afterPages, form->tsOption2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts on its field's own page, because an earlier case may have turned the
        // page.
        form->pgOption->SetActivePage(c.from == edSystem ? form->tsOption2 : form->tsOption1);
        ASSERT_TRUE(user.Focus(c.from));
        user.Type("\r");
        EXPECT_EQ(user.FocusedControl(), c.to) << (user.FocusedControl() ? user.FocusedControl()->Name() : "none");
        EXPECT_EQ(form->pgOption->ActivePage(), c.page);
    }

    // A memo keeps Enter as a line break on its first two lines.
    form->pgOption->SetActivePage(form->tsOption1);
    ASSERT_TRUE(user.Focus(meNotes));
    // The two Enters make the lines "a", "b" and an empty third line, and the focus stays in the
    // memo.
    user.Type("a\rb\r");
    EXPECT_EQ(meNotes->Lines()->Count(), 3);
    EXPECT_EQ(user.FocusedControl(), meNotes);
    // On the third line, Enter turns the page and adds no line.
    user.Type("c\r");
    EXPECT_EQ(meNotes->Lines()->Count(), 3) << "the third line's Enter turns the page";
    EXPECT_EQ(form->pgOption->ActivePage(), form->tsOption2);
    EXPECT_EQ(okClicks, 0);

    // On a button Enter is a click, and goes no further.
    ASSERT_TRUE(user.Focus(form->btnOk));
    // Enter clicks OK once, and the focus stays on the button.
    user.Type("\r");
    EXPECT_EQ(okClicks, 1);
    EXPECT_EQ(user.FocusedControl(), form->btnOk);
}

TEST_F(BaseGeneKeysTest, EnterInAGridWalksItsCellsAndAddsARowAtTheEnd) {
    auto* grid = Make<TStringGrid>("grItems", form->tsOption1);
    grid->SetColCount(3);
    grid->SetRowCount(2);
    Show();
    ASSERT_TRUE(user.Focus(grid));
    grid->FocusCell(1, 1);
    // There are three columns and two rows, and column 0 and row 0 are fixed. Enter moves from
    // (1,1) to (2,1), then wraps to (1,2). Row 2 is past a row count of 2, so one row is added,
    // giving the count of 3. The last Enter reaches (2,2).
    const std::pair<int, int> visits[] = {{2, 1}, {1, 2}, {2, 2}};
    for (const auto& [col, row] : visits) {
        user.Type("\r");
        EXPECT_EQ(grid->Col(), col);
        EXPECT_EQ(grid->Row(), row);
    }
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(user.FocusedControl(), grid);
}

TEST_F(BaseGeneKeysTest, LastFocusedForgetsAPanelPartThatIsFreed) {
    auto* spGone = Make<TSelectPanel>("spGone", form->tsOption1);
    Show();
    ASSERT_TRUE(user.Focus(spGone->edFinal()));
    EXPECT_EQ(form->LastFocused, spGone->edFinal());
    spGone->Free();
    // Freeing the panel clears LastFocused, so that nothing later refers to the freed edit.
    EXPECT_EQ(form->LastFocused, nullptr);
    // The error box still shows, even with no field to hand the focus back to.
    form->ShowDialog("after", mtError, {mbOK});
    EXPECT_EQ(user.Dialogs().size(), 1u) << "an error box with nothing to give the focus back to";
}

TEST_F(BaseGeneKeysTest, HostWindowIsRepaintedWhenTheFormMovesOrResizes) {
    TForm* hostWindow = Create<TForm>(nullptr);
    form->HostWindow = hostWindow->Handle();
    struct Step {
        const char* name;
        std::function<void()> act;
        bool repainted;
    };
    const Step steps[] = {
        {"moved", [this] { form->SetLeft(form->Left() + 10); }, true},
        {"resized", [this] { form->SetWidth(form->Width() + 10); }, true},
        {"left where it is", [this] { form->SetBounds(form->Left(), form->Top(), form->Width(), form->Height()); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Marks the host's window as needing paint, so that the step shows whether it was
        // repainted.
        hostWindow->Invalidate();
        step.act();
        EXPECT_EQ(!hostWindow->NeedsPaint(), step.repainted);
    }
    hostWindow->Free();
    // The host's window has been freed, and moving the form must still work.
    form->SetLeft(form->Left() + 10);  // the host's window has gone: nothing to repaint
}

TEST_F(BaseGeneKeysTest, PresetModesSubmitRunOrOnlyKeepThePackage) {
    // Each name is a pair of caption and control name, followed by the values, in the shape
    // [[[caption, control]], [values]].
    const Variant names = VarArrayOf({VarArrayOf({VarArrayOf({"制表日期", "edPrintDate"})}), VarArrayOf({"20240101"})});
    struct Case {
        int mode;
        bool byName;
        int clicks;
        const char* runs;
        bool submitMessage;
        bool accepted;
    };
    // Mode 0 and the unknown mode -4 neither click nor run, and they leave the preset refused.
    // Modes 1 and 2 click OK, and only mode 1 keeps the submit message. Modes 3 and 5 hand their
    // mode to RunPreset.
    const Case cases[] = {
        {0, true, 0, "", true, false},  {1, true, 1, "", true, true},   {2, true, 1, "", false, true},
        {3, true, 0, "3", false, true}, {5, true, 0, "5", false, true}, {-4, true, 0, "", true, false},
        {1, false, 1, "", true, true},
    };
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        okClicks = 0;
        form->runs.clear();
        // Each package is [mode, [byName, names]].
        const Variant package = VarArrayOf({c.mode, VarArrayOf({c.byName, names})});
        form->ApplyPresetPackage(package);
        EXPECT_EQ(okClicks, c.clicks);
        std::string runs;
        for (int mode : form->runs) runs += std::to_string(mode);
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(form->ShowSubmitMessage, c.submitMessage);
        EXPECT_EQ(form->PresetAccepted, c.accepted);
        EXPECT_EQ(form->PresetByName, c.byName);
        EXPECT_EQ(Describe(form->PresetPackage), Describe(package));
    }
    // Of the seven packages, only one reaches ApplyPresetValues.
    EXPECT_EQ(form->presetValues, (std::vector<std::string>{Describe(names)})) << "values by control only once";
    EXPECT_TRUE(user.Dialogs().empty());
    // The override only records the values, so the field stays empty.
    EXPECT_EQ(form->edPrintDate->Text(), "") << "the values themselves are not written";
}

TEST_F(BaseGeneKeysTest, PresetPackagesOfWrongShapesRunNothing) {
    auto* spPanel = Make<TSelectPanel>("spPanel", form->tsOption1);
    auto* cbChoice = Make<TComboBox>("cbChoice", form->tsOption1);
    // Builds a mode-1 package by name around the given caption-name texts.
    const auto named = [](const Variant& texts) {
        return VarArrayOf({1, VarArrayOf({true, VarArrayOf({texts, VarArrayOf({"v"})})})});
    };
    const auto pair = [](const Variant& name) { return VarArrayOf({"caption", name}); };
    struct Case {
        const char* name;
        Variant package;
        bool warned;
    };
    const Case cases[] = {
        {"null", Variant::Null(), false},
        {"no array", Variant(42), false},
        {"empty array", VarArrayCreate(0, -1), false},
        {"mode only", VarArrayOf({1}), false},
        {"names that are no array", VarArrayOf({1, "x"}), false},
        {"no values", VarArrayOf({1, VarArrayOf({true})}), false},
        {"empty values", VarArrayOf({1, VarArrayOf({true, VarArrayCreate(0, -1)})}), false},
        {"unknown control", named(VarArrayOf({pair("edMissing")})), true},
        {"one of two unknown", named(VarArrayOf({pair("edMissing"), pair("edPrintDate")})), true},
        {"a name that is an array", named(VarArrayOf({pair(VarArrayOf({"edPrintDate"}))})), true},
        {"texts that are no pairs", named(VarArrayOf({"edPrintDate"})), true},
        {"no texts", named(VarArrayCreate(0, -1)), true},
        {"a panel and a combo box", named(VarArrayOf({pair(spPanel->Name()), pair(cbChoice->Name())})), false},
    };
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user.ClearDialogs();
        form->runs.clear();
        okClicks = 0;
        form->ApplyPresetPackage(c.package);
        EXPECT_EQ(Describe(form->PresetPackage), Describe(c.package)) << "stored as handed over";
        // The warning appears only when the names do not match controls. Packages of other wrong
        // shapes are dropped without any dialog.
        EXPECT_EQ(Shown(), c.warned ? std::vector<std::string>{"预设值的栏位名称不符!"} : std::vector<std::string>{});
        EXPECT_TRUE(form->runs.empty());
        // Only a panel and a combo box by name make a valid mode-1 package, so only that case
        // clicks OK.
        EXPECT_EQ(okClicks, std::string(c.name) == "a panel and a combo box" ? 1 : 0);
    }
    // The mode must be a number, otherwise ApplyPresetPackage throws.
    EXPECT_THROW(form->ApplyPresetPackage(VarArrayOf({"x"})), std::exception) << "a mode that is no number";
}

TEST_F(BaseGeneKeysTest, RightsFromTheServerSetTheFlagsAndTheDataScope) {
    struct Case {
        const char* user;
        bool flagA;
        bool flagB;
    };
    // DS holds every right, GUEST neither of the two, FA01 only the first; GUEST and FA01 have a
    // data scope.
    for (const Case& c : {Case{"DS", true, true}, Case{"GUEST", false, false}, Case{"FA01", true, false}}) {
        SCOPED_TRACE(c.user);
        // Asks the application server in this process for the user's rights to ZPNR42 in company
        // DEMO.
        const Variant rights = TAppServerCall::GetPower(form->AppServer, "DEMO", c.user, "ZPNR42");
        form->ApplyUserRights(rights);
        EXPECT_EQ(form->RightsFlagA, c.flagA);
        EXPECT_EQ(form->RightsFlagB, c.flagB);
        // The scope is packed from the element at index 4, converted to wide text, and the element
        // at index 5.
        EXPECT_EQ(form->DataScope, PackVarArray(AnsiToWide(VarToStr(rights[4])), rights[5]));
    }
    EXPECT_EQ(form->rightsLoaded, 3);
}

TEST_F(BaseGeneKeysTest, MalformedRightsClearTheFlagsAndTheScope) {
    const auto rights = [](const Variant& text, const Variant& scope) {
        return VarArrayOf({"DS", text, "", "", "CO", scope});
    };
    const Variant scope = VarArrayOf({2, "A01", "A02"});
    struct Case {
        const char* name;
        Variant rights;
        bool flagA;
        bool flagB;
        bool wellFormed;
    };
    // The fourth comma-separated field holds the rights letters. The seventh letter sets flag A
    // and the eighth sets flag B, each true unless the letter is an upper-case N. A missing letter
    // counts as false. An answer of the wrong shape clears both flags and the scope, and logs a
    // message.
    const Case cases[] = {
        {"seven characters", rights("P,DS,DEMO,YYYYYYY", scope), true, false, true},
        {"seventh is N", rights("P,DS,DEMO,YYYYYYNY", scope), false, true, true},
        {"six characters", rights("P,DS,DEMO,YYYYYY", scope), false, false, true},
        {"no rights field", rights("P,DS", scope), false, false, true},
        {"lower-case n is no N", rights("P,DS,DEMO,YYYYYYnn", scope), true, true, true},
        {"five elements", VarArrayOf({"DS", "P,DS,DEMO,YYYYYYYY", "", "", "CO"}), false, false, false},
        {"count past the items", rights("P,DS,DEMO,YYYYYYYY", VarArrayOf({5, "A01"})), false, false, false},
        {"count that is no number", rights("P,DS,DEMO,YYYYYYYY", VarArrayOf({"two", "A01"})), false, false, false},
        {"negative count", rights("P,DS,DEMO,YYYYYYYY", VarArrayOf({-1})), false, false, false},
        {"scope that is no array", rights("P,DS,DEMO,YYYYYYYY", "A01"), false, false, false},
        {"rights that are an array", rights(VarArrayOf({"YYYYYYYY"}), scope), false, false, false},
        {"no array", Variant("YYYYYYYY"), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both flags start true and the log is reset, so each case shows only its own effect.
        form->RightsFlagA = form->RightsFlagB = true;
        form->ReportError("");
        form->ApplyUserRights(c.rights);
        EXPECT_EQ(form->RightsFlagA, c.flagA);
        EXPECT_EQ(form->RightsFlagB, c.flagB);
        EXPECT_EQ(form->DataScope.empty(), !c.wellFormed);
        EXPECT_EQ(form->MessageTextLog.empty(), c.wellFormed);
    }
    form->ApplyUserRights(rights("P,DS,DEMO,YYYYYYYY", scope));
    // The code, the count and each item are each followed by \x03. The scope [2, "A01", "A02"]
    // with code "CO" gives "CO\x03" "2\x03" "A01\x03" "A02\x03".
    EXPECT_EQ(form->DataScope, u"CO\x03" u"2\x03" u"A01\x03" u"A02\x03");
    // AfterRightsLoaded runs for every call, well-formed or not.
    EXPECT_EQ(form->rightsLoaded, int(std::size(cases)) + 1);
}

// A host on a Traditional Chinese system hands presets to a form it has not shown yet: the form is
// translated then, and its caption shows the program name in BIG5.
TEST(BaseGeneBig5PresetTest, PresetTranslatesAnUnshownFormAndItsCaption) {
    // Sets the system code page to 950 for the whole test, and sets it to 936 again when the test
    // ends, even after a failed assertion.
    struct SystemCodePage {
        SystemCodePage() { SetSystemCodePage(950); }
        ~SystemCodePage() { SetSystemCodePage(936); }
    } big5System;
    testing::SeededCompany company;
    auto* form = Create<TfrmBaseGene>(nullptr);
    ASSERT_TRUE(company.Start(*form, "/opt/krv/ZPNR42C.so")) << form->MessageTextLog;
    const std::string name = form->CaptionName;
    ASSERT_EQ(name, "自动摊提折旧作业");
    ASSERT_FALSE(form->Converted);
    // A mode-0 package given to a form that has not been shown yet translates the form.
    form->ApplyPresetPackage(VarArrayOf({0}));
    EXPECT_TRUE(form->Converted);
    EXPECT_EQ(form->CaptionName, form->KrConverter->GbToBig5(name));
    EXPECT_NE(form->CaptionName, name);
    // The caption starts with the converted name followed by "[".
    EXPECT_EQ(form->Caption().rfind(form->CaptionName + "[", 0), 0u) << form->Caption();
    // A second package does not convert the name a second time.
    form->ApplyPresetPackage(VarArrayOf({0}));
    EXPECT_EQ(form->CaptionName, form->KrConverter->GbToBig5(name)) << "converted once";
    form->Free();
}

}  // namespace
}  // namespace krv
