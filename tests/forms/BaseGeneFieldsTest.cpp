// Date, year-month and required fields of the generic job form: the texts of every date style,
// and the fields driven as a person drives them (focus, type, Tab, click OK or Cancel).
#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "controls/ExtPage.h"
#include "controls/SelectPnl.h"
#include "forms/BaseGene.h"
#include "forms/BaseGeneU.h"
#include "platform/Buttons.h"
#include "platform/Forms.h"
#include "platform/UserDriver.h"
#include "runtime/LibStrs.h"
#include "tests/forms/ScriptedPeers.h"

namespace krv {
namespace {

// Replaces every "/" in the text with the given separator, so each table row written once with "/"
// can also be checked with "-".
std::string WithSeparator(std::string text, char separator) {
    for (char& c : text)
        if (c == '/') c = separator;
    return text;
}

// Each style has its own order of parts: 1 puts the year first, 2 the month first and 3 the day
// first, while 4 and 5 take a three-digit year and add 1911 to it. The rows show this: "89 /1/5"
// becomes 20000105, "090/03/01" becomes 20010301 and "113/03" becomes 202403. A one-digit month is
// padded, so "2000/1" gives "200001". Spaces inside a part, as in "89 ", are dropped.
TEST(DateStyleTextsTest, MasksBlanksAndNormalisationOfEveryStyleAndSeparator) {
    struct Case {
        int style;
        const char* dateMask;
        const char* yearMonthMask;
        const char* blankDate;
        const char* blankYearMonth;
        const char* shownDate;
        const char* ymd;
        const char* shownYearMonth;
        const char* ym;
    };
    // Written with "/"; every case runs with "-" as well.
    const Case cases[] = {
        {1, "9999/99/99;1; ", "9999/99;1; ", "    /  /  ", "    /  ", "2000/01/31", "20000131", "2000/1", "200001"},
        {2, "99/99/9999;1; ", "99/9999;1; ", "  /  /    ", "  /    ", "01/31/2000", "20000131", "01/2000", "200001"},
        {3, "99/99/9999;1; ", "99/9999;1; ", "  /  /    ", "  /    ", "31/01/2000", "20000131", "1/2000", "200001"},
        {4, "999/99/99;1; ", "999/99;1; ", "   /  /  ", "   /  ", "89 /1/5", "20000105", "113/03", "202403"},
        {5, "999/99/99;1; ", "999/99;1; ", "   /  /  ", "   /  ", "090/03/01", "20010301", "089/12", "200012"},
    };
    for (const Case& c : cases) {
        for (const char separator : {'/', '-'}) {
            // Names the style and separator in any failure, because the same assertions run ten
            // times.
            SCOPED_TRACE(::testing::Message() << "style " << c.style << " separator " << separator);
            const std::string sep(1, separator);
            EXPECT_EQ(DateMaskOf(c.style, sep), WithSeparator(c.dateMask, separator));
            EXPECT_EQ(YearMonthMaskOf(c.style, sep), WithSeparator(c.yearMonthMask, separator));
            EXPECT_EQ(BlankDateOf(c.style, sep), WithSeparator(c.blankDate, separator));
            EXPECT_EQ(BlankYearMonthOf(c.style, sep), WithSeparator(c.blankYearMonth, separator));
            // The mask itself shows the blank text, so an untouched field reads as blank.
            EXPECT_EQ(MaskLayout(DateMaskOf(c.style, sep)).BlankText(), BlankDateOf(c.style, sep));
            EXPECT_EQ(MaskLayout(YearMonthMaskOf(c.style, sep)).BlankText(), BlankYearMonthOf(c.style, sep));
            EXPECT_EQ(NormalizeDateText(WithSeparator(c.shownDate, separator), c.style, sep), c.ymd);
            EXPECT_EQ(NormalizeYearMonthText(WithSeparator(c.shownYearMonth, separator), c.style, sep), c.ym);
            // A field showing only its blank layout normalises to "", and the next test shows that
            // IsValidYmd accepts "".
            EXPECT_EQ(NormalizeDateText(BlankDateOf(c.style, sep), c.style, sep), "");
            EXPECT_EQ(NormalizeYearMonthText(BlankYearMonthOf(c.style, sep), c.style, sep), "");
            EXPECT_TRUE(IsValidYmd(c.ymd));
        }
    }
}

// A text made of three number parts is joined into digits even when a part is out of range, and
// IsValidYmd refuses it afterwards. For example, style 2 reads "13-31-2000" as month 13, day 31
// and year 2000, which gives "20001331". A text that is not three number parts comes back as it
// was. The style-4 row adds 1911 to 2147483647 and gets 2147485558, which is past the 32-bit int
// range, yet the year is written out in full.
TEST(DateStyleTextsTest, TextsThatAreNoDatesStayAsTheyAreAndFailTheValidityTest) {
    struct Case {
        int style;
        const char* separator;
        const char* text;
        const char* normalized;
        bool valid;
    };
    const Case cases[] = {
        {2, "-", "13-31-2000", "20001331", false},  // month 13 is kept, and refused
        {1, "/", "2000/02/30", "20000230", false},
        {1, "/", "1752/12/31", "17521231", false},  // before the calendar's first year
        {1, "/", "99999/01/01", "999990101", false},
        {1, "/", "-1/01/01", "-10101", false},
        {1, "/", "abc", "abc", false},
        {1, "/", "2000/01", "2000/01", false},
        {1, "/", "2000/01/02/03", "2000/01/02/03", false},
        {1, "/", "2000/1x/05", "2000/1x/05", false},
        {1, "/", "99999999999999999999/1/1", "99999999999999999999/1/1", false},
        {4, "/", "2147483647/1/1", "21474855580101", false},  // no overflow adding the era
        {1, "/", "  2000 / 1 / 5  ", "20000105", true},
        {1, "/", "", "", true},
        {1, ".", "2000.01.05", "20000105", true},  // "." is no mask character but a fine separator
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Normalises with the row's own style and separator, then checks the result and not the
        // raw text.
        const std::string normalized = NormalizeDateText(c.text, c.style, c.separator);
        EXPECT_EQ(normalized, c.normalized);
        EXPECT_EQ(IsValidYmd(normalized), c.valid);
    }
    struct YearMonthCase {
        const char* text;
        const char* normalized;
    };
    // A part that is 0 or no number leaves the text as it is; with "01" after it, no date.
    const YearMonthCase yearMonths[] = {
        {"2000/00", "2000/00"}, {"0/05", "0/05"}, {"2000/x", "2000/x"}, {"2000/13", "200013"}, {"2000/01/05", "2000/01/05"},
    };
    for (const YearMonthCase& c : yearMonths) {
        SCOPED_TRACE(c.text);
        // Every year-month text here uses style 1 with "/", so the year comes first.
        const std::string normalized = NormalizeYearMonthText(c.text, 1, "/");
        EXPECT_EQ(normalized, c.normalized);
        // Appending "01" turns each result into a full date text. None of them is valid, not even
        // "200013", whose month is 13.
        EXPECT_FALSE(IsValidYmd(normalized + "01"));
    }
    // Style 9 has no layout, so the text yields "" even though it is a well-formed style-1 date.
    EXPECT_EQ(NormalizeDateText("2000/01/05", 9, "/"), "") << "no style, no date";
}

TEST(DateStyleTextsTest, SeparatorIsOneCharacterEscapedWhenTheMaskWouldReadIt) {
    // "9" is a digit place in a mask, so as a separator it is written escaped with a backslash,
    // and the blank text shows it literally.
    EXPECT_EQ(DateMaskOf(1, "9"), "9999\\999\\999;1; ");
    EXPECT_EQ(MaskLayout(DateMaskOf(1, "9")).BlankText(), "    9  9  ");
    // An empty separator falls back to "/".
    EXPECT_EQ(DateMaskOf(1, ""), "9999/99/99;1; ");
    EXPECT_EQ(YearMonthMaskOf(1, "-."), "9999-99;1; ") << "one character separates";
    // A double-byte character is one character; half of one is none.
    EXPECT_EQ(DateMaskOf(1, "年月"), "9999年99年99;1; ");
    EXPECT_EQ(MaskLayout(DateMaskOf(1, "年")).BlankText(), BlankDateOf(1, "年"));
    EXPECT_EQ(NormalizeDateText("2000年1年5", 1, "年"), "20000105");
    // The first byte of the multi-byte character is not a whole character, so the separator falls
    // back to "/".
    EXPECT_EQ(DateSeparatorOf(std::string("年").substr(0, 1)), "/");
}

// An item is "name;flag;part" with spaces trimmed. The flag texts n, N, 0 and 1 turn testing off,
// while -1, "yes" or an empty flag keep it on. The parts 1, 2 and 3 are kept, but 4, -1 or a
// non-number read as 0. Anything after the part is ignored, and an empty item gives an empty,
// tested name.
TEST(RequiredItemTest, FlagsAndPartsOfAnItem) {
    struct Case {
        const char* item;
        const char* name;
        bool tested;
        int part;
    };
    const Case cases[] = {
        {"spDate", "spDate", true, 0},       {" spDate ; Y ; 2 ", "spDate", true, 2},
        {"spDate;n", "spDate", false, 0},    {"spDate;N;3", "spDate", false, 3},
        {"spDate;0", "spDate", false, 0},    {"spDate;1", "spDate", false, 0},
        {"spDate;-1;1", "spDate", true, 1},  {"spDate;yes;x", "spDate", true, 0},
        {"spDate;;4", "spDate", true, 0},    {"spDate;;-1", "spDate", true, 0},
        {"spDate;Y;2;9", "spDate", true, 2}, {"", "", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const TRequiredItem item = ParseRequiredItem(c.item);
        EXPECT_EQ(item.name, c.name);
        EXPECT_EQ(item.tested, c.tested);
        EXPECT_EQ(item.part, c.part);
    }
}

// A job form with fields of every kind on its first page, shown, on the scripted host's messages.
class BaseGeneFieldsTest : public ::testing::Test {
protected:
    // The controls are made before InitProgramSettings and SaveColours, so that both of those see
    // every field of the first page.
    void SetUp() override {
        user.Reset();
        form = Create<TfrmBaseGene>(nullptr);
        form->SetModuleFileName("/opt/krv/ZPNR42C.so");
        // The scripted host gets a fresh call log for each test, so no host call carries over
        // between tests.
        form->HostServices = Variant(testing::MakeScriptedHost(std::make_shared<testing::CallLog>()));
        // Masks are built from the style in force when fields are declared. A test that calls
        // UseDateStyle before SetDateFields therefore gets that style's masks.
        UseDateStyle("1", "/");
        edDate = Make<TMaskEdit>("edDate");
        edPlain = Make<TEdit>("edPlain");
        edMonth = Make<TMaskEdit>("edMonth");
        spDate = Make<TSelectPanel>("spDate");
        edOther = Make<TEdit>("edOther");
        chkWrong = Make<TCheckBox>("chkWrong");
        // These handlers stand in for a job form's own handlers. They record each call with the
        // sender's name, so tests can see whether, and how often, they run.
        edDate->OnEnter = [this](TObject* sender) { calls.push_back(Named(sender, "enter")); };
        edDate->OnExit = [this](TObject* sender) { calls.push_back(Named(sender, "exit")); };
        form->btnOk->OnClick = [this](TObject* sender) { calls.push_back(Named(sender, "ok")); };
        // As the generic form declares its own date field, then a job form its fields.
        form->InitProgramSettings();
        // Records the colours of the fields now on the form. The required-field tests later expect
        // declared fields to go back to their window colour.
        form->SaveColours();
    }
    void TearDown() override {
        // Drops messages that are still queued, so none of them reaches the freed form or a later
        // test.
        Application->ClearMessages();
        if (form) form->Free();
    }
    void UseDateStyle(const std::string& style, const std::string& separator) {
        // The tests treat SYS001 as the date style number and SYS002 as the separator text.
        form->SystemSettings["SYS001"] = style;
        form->SystemSettings["SYS002"] = separator;
    }
    template <class T>
    T* Make(const char* name, TWinControl* parent = nullptr) {
        T* control = Create<T>(form);
        control->SetName(name);
        control->SetParent(parent ? parent : form->tsOption1);
        control->SetTabOrder(static_cast<int>(form->tsOption1->ControlCount()) - 1);
        return control;
    }
    static std::string Named(TObject* sender, const std::string& what) {
        // Falls back to "?" when the sender is not a component, because only a component has a
        // name.
        auto* component = dynamic_cast<TComponent*>(sender);
        return what + " " + (component ? component->Name() : "?");
    }
    // The form focuses the first field of its first page.
    void Show() {
        form->Show();
        // The dialogs and calls are cleared after showing, so assertions see only what the test
        // itself drives.
        user.ClearDialogs();
        calls.clear();
    }
    std::vector<std::string> Shown() const {
        std::vector<std::string> texts;
        for (const TDialogRecord& dialog : user.Dialogs()) texts.push_back(dialog.text);
        return texts;
    }

    TUserDriver user;
    TfrmBaseGene* form = nullptr;
    TMaskEdit* edDate = nullptr;
    TEdit* edPlain = nullptr;
    TMaskEdit* edMonth = nullptr;
    TSelectPanel* spDate = nullptr;
    TEdit* edOther = nullptr;
    TCheckBox* chkWrong = nullptr;
    // Records, in order, the handler calls made by SetUp's hooks and the OK button, as "what
    // name".
    std::vector<std::string> calls;
};

TEST_F(BaseGeneFieldsTest, LayersDeclareDateFieldsThatAccumulate) {
    // Before any job form declares fields, the list holds only the generic form's own edPrintDate.
    EXPECT_EQ(form->DateFields, "edPrintDate");
    form->SetDateFields(" edDate ");
    // Spaces are trimmed, and newly declared names go in front of the fields already listed.
    EXPECT_EQ(form->DateFields, "edDate,edPrintDate");
    form->SetDateFields("spDate,edPlain");
    EXPECT_EQ(form->DateFields, "spDate,edPlain,edDate,edPrintDate");
    form->SetDateFields("");
    EXPECT_EQ(form->DateFields, "spDate,edPlain,edDate,edPrintDate") << "declaring none keeps the fields";
    // The handlers the job form had are installed on their control again, then taken again.
    EXPECT_TRUE(form->edPrintDate->OnEnter == form->OnDateFieldEnter);
    EXPECT_TRUE(edDate->OnExit == form->OnDateFieldExit);
    // Declaring a selection panel as a date field sets its value type, date type and separator
    // from style 1 with "/".
    EXPECT_EQ(spDate->ValueType(), vt_Date);
    EXPECT_EQ(spDate->DateType(), dt_YYYYMMDD);
    EXPECT_EQ(spDate->DateSign(), "/");

    form->SetYearMonthFields("edMonth");
    form->SetYearMonthFields("edOther");
    EXPECT_EQ(form->YearMonthFields, "edOther") << "year-month fields do not accumulate";
    // edMonth had no enter handler of its own, so taking it off the list leaves nullptr.
    EXPECT_TRUE(edMonth->OnEnter == nullptr) << "the field left the list and got its own handler back";

    Show();
    // Show focused edDate. Moving to edOther therefore records "exit edDate", and coming back
    // records "enter edDate".
    user.Focus(edOther);
    user.Focus(edDate);
    EXPECT_EQ(calls, (std::vector<std::string>{"exit edDate", "enter edDate"}))
        << "hooked twice, the job form's handlers still run once, with the field as sender";
}

TEST_F(BaseGeneFieldsTest, TypedDateIsCheckedWhenTheFieldIsLeft) {
    UseDateStyle("2", "-");
    form->SetDateFields("edDate,edPlain");
    Show();
    ASSERT_TRUE(user.Focus(edDate));
    EXPECT_EQ(edDate->EditMask(), "99-99-9999;1; ");
    EXPECT_EQ(edDate->Text(), "  -  -    ");
    // The Tab moves on to edPlain, the next field in tab order, once the date has passed its
    // check.
    user.Type("01312000\t");
    EXPECT_EQ(edDate->Text(), "01-31-2000");
    EXPECT_EQ(form->NormalizeDate(edDate->Text()), "20000131");
    EXPECT_EQ(user.FocusedControl(), edPlain);
    EXPECT_EQ(edPlain->Text(), "  -  -    ") << "a plain edit shows the layout to type into";
    EXPECT_TRUE(Shown().empty());

    // A plain edit left showing only its layout is no error; a month 13 is.
    user.Focus(edDate);
    // "13312000" is month 13 in style 2. The check shows E000005 and keeps the focus on edDate.
    user.Type("13312000\t");
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].rfind("E000005", 0), 0u) << Shown()[0];
    EXPECT_EQ(user.FocusedControl(), edDate);
    EXPECT_TRUE(form->CheckFailed);
    // Show cleared the calls. The valid Tab then recorded "exit edDate" and the refocus recorded
    // "enter edDate". The failed exit recorded nothing.
    EXPECT_EQ(calls, (std::vector<std::string>{"exit edDate", "enter edDate"}))
        << "the job form's exit handler does not run after a failed check";

    // OK is not reached while the date is bad: the click is lost.
    user.ClearDialogs();
    // The click tries to take the focus away, so the check runs again and shows one more error.
    // The click reports false, and the focus stays on edDate.
    EXPECT_FALSE(user.Click(form->btnOk));
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_EQ(user.FocusedControl(), edDate);
}

TEST_F(BaseGeneFieldsTest, LeavingForCancelChecksNothing) {
    form->SetDateFields("edDate");
    Show();
    user.Focus(edDate);
    // "20001399" is a bad date, but Cancel is reached without any check.
    user.Type("20001399");
    EXPECT_TRUE(user.Click(form->btnCancel));
    EXPECT_TRUE(Shown().empty());
    EXPECT_TRUE(calls.empty()) << "no check, no exit handler";
    EXPECT_TRUE(form->MessageIdLog.empty());
}

TEST_F(BaseGeneFieldsTest, SelectionPanelDateFieldFocusesItsFirstBadEdit) {
    UseDateStyle("4", "/");
    form->SetDateFields("spDate");
    Show();
    // Style 4 reads three-digit years, so "0891332" is year 89, month 13 and day 32, and "0890105"
    // is a valid date.
    ASSERT_TRUE(user.Focus(spDate->edBegin()));
    EXPECT_EQ(spDate->EditMask(), "999/99/99;1; ");
    EXPECT_EQ(spDate->edFinal()->EditMask(), "999/99/99;1; ");
    user.Type("0891332");
    ASSERT_TRUE(user.Focus(spDate->edFinal()));
    user.Type("0890105");
    // Moving between the begin and end edits of one panel does not leave the date field, so no
    // check runs.
    EXPECT_TRUE(Shown().empty()) << "moving inside the panel leaves no field";
    user.Focus(edOther);
    EXPECT_EQ(Shown().size(), 1u);
    // Leaving the panel checks both of its edits, and the focus goes to the begin edit because
    // that is the one holding the bad date.
    EXPECT_EQ(user.FocusedControl(), spDate->edBegin());

    // Before a page change the installed exit check runs, for a part on its panel.
    user.ClearDialogs();
    form->CheckFailed = false;
    // Called on the end edit, the check still covers the whole panel, and it fails because the
    // begin edit is bad.
    form->RunExitCheck(spDate->edFinal());
    EXPECT_TRUE(form->CheckFailed);
    spDate->SetBeginText("089/01/01");
    form->RunExitCheck(spDate->edBegin());
    EXPECT_FALSE(form->CheckFailed);
}

TEST_F(BaseGeneFieldsTest, YearMonthFieldTakesAMonthAndRefusesMonth13) {
    form->SetYearMonthFields("edMonth");
    Show();
    ASSERT_TRUE(user.Focus(edMonth));
    EXPECT_EQ(edMonth->EditMask(), "9999/99;1; ");
    // An empty year-month passes. "200013" holds month 13 and keeps the focus.
    user.Type("\t");
    EXPECT_TRUE(Shown().empty()) << "an empty year-month is no error";
    user.Focus(edMonth);
    user.Type("200013\t");
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_EQ(user.FocusedControl(), edMonth);
    // Two backspaces remove "13". "12" makes "2000/12", which passes, so the dialog count stays at
    // the earlier one.
    user.Type("\b\b12\t");
    EXPECT_EQ(edMonth->Text(), "2000/12");
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_NE(user.FocusedControl(), edMonth);
}

TEST_F(BaseGeneFieldsTest, ControlThatCannotHoldADateSaysSoOnEntry) {
    // A check box cannot hold a date, so entering it shows the message naming the three accepted
    // control kinds.
    form->SetDateFields("chkWrong");
    Show();
    user.Focus(chkWrong);
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0], std::string("判断日期的函数第一个参数错误, 只能传下列三种物件:\r") + "TSelectPanel, TMaskedit, TEdit");
    EXPECT_TRUE(form->CheckFailed);
}

TEST_F(BaseGeneFieldsTest, PageIsNotLeftWhileTheFieldHoldsABadDate) {
    form->SetDateFields("edDate");
    Show();
    // Show focused edDate, so this text lands there as year 2000, month 13, day 1.
    user.Type("20001301");
    struct Way {
        const char* name;
        std::function<void()> act;
    };
    // The page tab is clicked in one case and Ctrl+Tab is pressed in the other. Both must be
    // refused while the date is bad.
    const Way ways[] = {
        {"tab clicked", [this] { user.ClickTab(form->pgOption, 1); }},
        {"Ctrl+Tab", [this] { user.PressKey(VK_TAB, {ssCtrl}); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        user.ClearDialogs();
        way.act();
        EXPECT_EQ(form->pgOption->ActivePage(), form->tsOption1);
        EXPECT_EQ(Shown().size(), 1u);
        EXPECT_EQ(user.FocusedControl(), edDate);
        // PageChanging must be false again after a refused change.
        EXPECT_FALSE(form->PageChanging);
    }
    // The four backspaces remove "1301", and "1201" makes "2000/12/01", so the page may change
    // now.
    user.Type("\b\b\b\b1201");
    user.ClearDialogs();
    user.ClickTab(form->pgOption, 1);
    EXPECT_EQ(form->pgOption->ActivePage(), form->tsOption2);
    EXPECT_TRUE(Shown().empty());
}

TEST_F(BaseGeneFieldsTest, FreedFieldLeavesNothingBehind) {
    form->SetDateFields("edDate,spDate");
    form->SetRequiredFields("spDate");
    edDate->Free();
    edDate = nullptr;
    spDate->Free();
    spDate = nullptr;
    form->SetDateFields("edPlain");
    form->SetRequiredFields("edPlain");
    // After the controls are freed, their names stay in the date list text.
    EXPECT_EQ(form->DateFields, "edPlain,edDate,spDate,edPrintDate");
    // Empty, although edPlain has just been hooked. The saved handlers of the freed controls are
    // gone, and edPlain had none of its own to keep.
    EXPECT_TRUE(form->FieldHandlers.Empty()) << "only handlers of live controls are kept";
}

class BaseGeneRequiredTest : public BaseGeneFieldsTest {
protected:
    void SetUp() override {
        BaseGeneFieldsTest::SetUp();
        // Only the run buttons record their clicks here.
        edDate->OnEnter = nullptr;
        edDate->OnExit = nullptr;
        spRequired = Make<TSelectPanel>("spRequired");
        edSecond = Make<TEdit>("edSecond", form->tsOption2);
        tsPeriod = new TTabSheet(form);
        tsPeriod->SetName("tsPeriod");
        tsPeriod->SetPageControl(form->pgOption);
        btnPeriod = Create<TSpeedButton>(form);
        btnPeriod->SetName("btnPeriod");
        btnPeriod->SetParent(form->Panel1);
        // Being in group 1 with AllowAllUp lets the button go down and come back up on its own.
        btnPeriod->SetGroupIndex(1);
        btnPeriod->SetAllowAllUp(true);
        btnPeriod->OnClick = [this](TObject* sender) { calls.push_back(Named(sender, "period")); };
        // Records the colours again, now that this fixture's controls exist too.
        form->SaveColours();
    }
    TSelectPanel* spRequired = nullptr;
    TEdit* edSecond = nullptr;
    TTabSheet* tsPeriod = nullptr;
    TSpeedButton* btnPeriod = nullptr;
};

TEST_F(BaseGeneRequiredTest, RequiredFieldsAreColouredByTheirPartsAndRestoredWhenDeclaredAgain) {
    // The colour that the test expects on every field part marked as required.
    const TColor required = static_cast<TColor>(0xAFFFFF);
    const TColor window = edPlain->Color();
    // "spRequired;Y;2" colours only the end edit, because part 2 is the end. "spDate;N" is not
    // tested but is still coloured in all its parts. edMissing names no control and is skipped.
    form->SetRequiredFields("spRequired;Y;2, spDate;N, edPlain, edMissing;1;7");
    EXPECT_EQ(spRequired->edBegin()->Color(), window);
    EXPECT_EQ(spRequired->edFinal()->Color(), required);
    EXPECT_EQ(spRequired->ListBox()->Color(), window);
    for (TControl* part : {static_cast<TControl*>(spDate->edBegin()), static_cast<TControl*>(spDate->edFinal()),
                           static_cast<TControl*>(spDate->ListBox()), static_cast<TControl*>(edPlain)})
        EXPECT_EQ(part->Color(), required) << part->Name();

    // The new declaration replaces the old one, so fields that leave the list get their saved
    // colours back.
    form->SetRequiredFields("edOther");
    EXPECT_EQ(spRequired->edFinal()->Color(), window);
    EXPECT_EQ(spDate->ListBox()->Color(), window);
    EXPECT_EQ(edPlain->Color(), window);
    EXPECT_EQ(edOther->Color(), required);
}

TEST_F(BaseGeneRequiredTest, OkRunsOnlyWhenEveryTestedFieldIsFilled) {
    // The panel is tested as a whole though only its end edit is coloured; spDate is not tested.
    form->SetRequiredFields("spRequired;Y;2, spDate;N, edSecond");
    form->SetRequiredFields("spRequired;Y;2, spDate;N, edSecond");
    Show();
    // Only the end is filled, so the panel fails as a whole and the focus goes to its blank begin
    // edit.
    spRequired->SetEndText("Z");
    EXPECT_TRUE(user.Click(form->btnOk));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].rfind("E000037", 0), 0u);
    EXPECT_EQ(user.FocusedControl(), spRequired->edBegin());
    EXPECT_TRUE(form->CheckFailed);

    // "A" goes into the begin edit. The next blank field, edSecond, is on tsOption2, so that page
    // is shown and edSecond is focused.
    user.Type("A");
    user.ClearDialogs();
    user.Click(form->btnOk);
    EXPECT_EQ(form->pgOption->ActivePage(), form->tsOption2) << "the page of the blank field shows";
    EXPECT_EQ(user.FocusedControl(), edSecond);
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_TRUE(calls.empty());

    user.Type("x");
    user.ClearDialogs();
    user.Click(form->btnOk);
    EXPECT_TRUE(Shown().empty());
    EXPECT_FALSE(form->CheckFailed);
    EXPECT_EQ(calls, (std::vector<std::string>{"ok btnOk"})) << "declared twice, OK's own handler runs once";
}

TEST_F(BaseGeneRequiredTest, PeriodButtonWithABlankFieldGoesUpAndClosesThePeriodPage) {
    form->SetRequiredFields("edPlain");
    Show();
    // edPlain is blank, so the button's own handler is not run. The button is put back up and
    // tsPeriod's tab is hidden.
    user.Click(btnPeriod);
    EXPECT_FALSE(btnPeriod->Down());
    EXPECT_FALSE(tsPeriod->TabVisible());
    EXPECT_TRUE(calls.empty());

    // Going up asks for nothing.
    tsPeriod->SetTabVisible(true);
    // Clicking while the button is down makes it go up, and that asks for no check.
    btnPeriod->SetDown(true);
    user.ClearDialogs();
    user.Click(btnPeriod);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(calls, (std::vector<std::string>{"period btnPeriod"}));
}

TEST_F(BaseGeneRequiredTest, BlankTextsOfEveryKindOfControl) {
    // With ";1;_" the mask shows underscores in the empty places, and that text still counts as
    // blank.
    edDate->SetEditMask("9999/99/99;1;_");
    EXPECT_TRUE(form->IsBlankText(edDate));
    edDate->SetText("2000/01/01");
    EXPECT_FALSE(form->IsBlankText(edDate));
    edMonth->SetEditMask("9999/99;0;_");
    EXPECT_TRUE(form->IsBlankText(edMonth));
    edPlain->SetText("   ");
    EXPECT_TRUE(form->IsBlankText(edPlain));
    // A panel has no text, so it is never blank.
    EXPECT_FALSE(form->IsBlankText(form->Panel1)) << "no text to be blank";
    spRequired->SetStyle(sp_Discrete);
    // With no rows, the discrete panel makes CheckRequired return true. Once a row exists, it
    // returns false.
    EXPECT_TRUE(form->CheckRequired("spRequired"));
    spRequired->AddRow({"A"});
    user.ClearDialogs();
    EXPECT_FALSE(form->CheckRequired("spRequired;-1;3"));
    // Empty items and names that match no control make the call return false.
    EXPECT_FALSE(form->CheckRequired(" , ;;; ,edMissing"));
}

}  // namespace
}  // namespace krv
