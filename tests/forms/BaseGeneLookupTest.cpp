// Lookups, the date window, key validation, counters and phrases of the generic job form, driven as
// a person drives the form (focus, F2, the lookup buttons) against the reference host's services on
// the seeded company database. The host's chooser plays the person in the selection window; it also
// shows what the window was asked.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/ExtPage.h"
#include "controls/F2Button.h"
#include "controls/SelectPnl.h"
#include "forms/BaseGene.h"
#include "forms/OuterServices.h"
#include "platform/CodePage.h"
#include "platform/ComObj.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/UserDriver.h"
#include "runtime/CodeConverter.h"
#include "runtime/LibStrs.h"
#include "tests/forms/BaseGeneFixture.h"

namespace krv {
namespace {

using testing::Describe;

// A job form as the job forms use the lookups: F2 on its asset panels asks for assets, F2 on an
// edit in a plain group box asks the same, wrongly.
class TfrmZpnr41 : public TfrmBaseGene {
    KRV_CLASS(TfrmZpnr41)
    explicit TfrmZpnr41(TComponent* owner) : TfrmBaseGene(owner) {
        // Both panels sit on the first options page; the list panel's discrete style makes its
        // list box ask the host for several rows at once, which the first test checks through the
        // request's fourth element.
        spList = Place<TSelectPanel>("spList", tsOption1);
        spList->SetStyle(sp_Discrete);
        spRange = Place<TSelectPanel>("spRange", tsOption1);
        gbPlain = Place<TGroupBox>("gbPlain", tsOption1);
        // The edit's parent is a plain group box rather than a selection panel, so F2 here still
        // reaches LookupIntoPanel but ends in the error box with no request sent to the host.
        edInGroup = Place<TEdit>("edInGroup", gbPlain);
        edCategory = Place<TEdit>("edCategory", tsOption1);
        lblCategory = Place<TLabel>("lblCategory", tsOption1);
        // OnExit fires only when focus leaves the edit, for example on the tab that TypeInto sends
        // after the code, so the label is only refreshed then.
        edCategory->OnExit = [this](TObject*) { CategoryExit(); };
    }
    // As a job form checks a code when it is left: its name beside it, or the message.
    void CategoryExit() {
        Variant name;
        // Index 1 takes the second cell of the matching master row into name, so code 03 puts its
        // name in the label; a failed check blanks the label, and ValidateKey shows its own
        // message for type E.
        lblCategory->SetCaption(ValidateKey("ASTMA", "01", VarArrayOf({edCategory->Text()}), name, 1, "E")
                                    ? VarToStr(name)
                                    : std::string());
    }
    void HandleLookupKey(Word& key, TWinControl* control) override {
        // The base class runs first so that F2 on the print date still opens the date window;
        // every other control, including edInGroup, then goes to LookupIntoPanel with the
        // control's text as the window's starting text (request[4]).
        TfrmBaseGene::HandleLookupKey(key, control);
        if (control != edPrintDate) LookupIntoPanel(control, "ASTMB", "01", Variant(), control->Text(), allColumns);
    }
    template <class T>
    T* Place(const char* name, TWinControl* parent) {
        // Each control is created with the form as its owner, named, then parented, so tests can
        // reach it by field and the form's pages hold it.
        T* control = Create<T>(this);
        control->SetName(name);
        control->SetParent(parent);
        return control;
    }

    TSelectPanel* spList = nullptr;
    TSelectPanel* spRange = nullptr;
    TGroupBox* gbPlain = nullptr;
    TEdit* edInGroup = nullptr;
    TEdit* edCategory = nullptr;
    TLabel* lblCategory = nullptr;
    // Passed straight to LookupIntoPanel; when true, answered rows keep every cell instead of
    // four, as the six-cell cases show.
    bool allColumns = false;
};

const TClassInfo& TfrmZpnr41::StaticClassInfo() {
    // The class info is built once on first call, with TfrmBaseGene's info as its parent.
    static const TClassInfo info = TClassBuilder<TfrmZpnr41>("TfrmZpnr41", TfrmBaseGene::StaticClassInfo()).Build();
    return info;
}

class BaseGeneLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The driver is reset first, and the company is seeded with ClientSettings(), a virtual
        // call, so a derived fixture can change the code page before the form is created and
        // started.
        user.Reset();
        company = std::make_unique<testing::SeededCompany>(ClientSettings());
        form = Create<TfrmZpnr41>(nullptr);
        // The library load happens after the form exists because Start needs the form; on failure
        // the form's message log explains why.
        ASSERT_TRUE(company->Start(*form, "/opt/krv/ZPNR41C.so")) << form->MessageTextLog;
        // The person in the selection window: records what the window was asked, then chooses.
        company->host->SetChooser([this](const Variant& request, const Variant& rows) {
            // Every request is kept in order, so tests can count lookups and read what each one
            // asked.
            requests.push_back(request);
            return choose(request, rows);
        });
    }
    void TearDown() override {
        // The form is freed and pending messages are processed while the company and its host
        // still exist; only then is the company destroyed.
        if (form) form->Free();
        Application->ProcessMessages();
        company.reset();
    }
    virtual std::string ClientSettings() const { return ""; }
    void Show() {
        form->Show();
        // Dialogs raised while the form shows are cleared so each test counts only the dialogs its
        // own steps produce.
        user.ClearDialogs();
    }
    // F2 in a control, as a person presses it there.
    void PressF2In(TWinControl* control) {
        // A failed focus stops this helper, not the test, and names the control; the key is then
        // not pressed.
        ASSERT_TRUE(user.Focus(control)) << control->Name();
        user.PressKey(VK_F2);
    }
    // The rows of a lookup answer the person chose: every row, or the first as an array of one.
    static Variant TakeAll(const Variant& request, const Variant& rows) {
        // request[3] is the multi-row flag: the list panel gets all 36 asset rows, an edit gets
        // only the first row wrapped as a one-element array.
        const bool multi = request[3].AsBoolean();
        return multi ? rows : VarArrayOf({rows[0]});
    }

    TUserDriver user;
    std::unique_ptr<testing::SeededCompany> company;
    TfrmZpnr41* form = nullptr;
    std::vector<Variant> requests;
    // The default answer; tests swap in their own choosers, which stay in place for the following
    // steps of that test.
    std::function<Variant(const Variant&, const Variant&)> choose = TakeAll;
};

TEST_F(BaseGeneLookupTest, F2InAPanelFillsItFromTheHostsSelectionWindow) {
    // User DS of company DEMO gets its rights for ZPNR41 here, which is what makes request[15] and
    // request[16] both True below.
    form->ApplyUserRights(TAppServerCall::GetPower(form->AppServer, "DEMO", "DS", "ZPNR41"));
    Show();
    PressF2In(form->spList->ListBox());
    const SelectRows rows = form->spList->ListBox()->Rows();
    ASSERT_EQ(rows.size(), 36u) << "every asset chosen";
    EXPECT_EQ(rows[0], (SelectRow{"FA01-001", "厂房1号", "01"}));
    EXPECT_EQ(rows[35], (SelectRow{"FA06-006", "商标权2号", "06"}));

    // The end edit: one choice, its first cell; the edit's text goes to the window.
    form->spRange->SetEndText("FA02");
    // The eighth host row is chosen; the end edit receives only its first cell, FA02-002.
    choose = [](const Variant&, const Variant& rows) { return VarArrayOf({rows[7]}); };
    PressF2In(form->spRange->edFinal());
    EXPECT_EQ(form->spRange->EndText(), "FA02-002");

    // One request from the list, one from the end edit; the second shows the full nineteen-element
    // layout.
    ASSERT_EQ(requests.size(), 2u);
    const Variant& request = requests[1];
    ASSERT_EQ(request.ElementCount(), 19);
    EXPECT_EQ(Describe(VarArrayOf({request[0], request[1], request[2], request[3], request[4], request[5], request[6]})),
              "[ASTMB,01,<empty>,False,FA02,DEMO,DEMO]");
    // request[7] carries the form's window handle as a 64-bit integer.
    EXPECT_EQ(request[7].AsInt64(), static_cast<int64_t>(form->Handle()));
    EXPECT_EQ(Describe(VarArrayOf({request[8], request[9], request[10], request[11], request[12], request[13]})),
              "[1,False,1,,,]");
    EXPECT_TRUE(request[14].IsNarrowText());
    EXPECT_EQ(Describe(VarArrayOf({request[15], request[16]})), "[True,True]") << "user DS holds every right";
    EXPECT_TRUE(request[17].IsDispatch()) << "the host's services object";
    EXPECT_EQ(VarToStr(request[18]), "DS");
    EXPECT_TRUE(requests[0][3].AsBoolean()) << "the list asks for several rows";

    // The panel's lookup buttons ask through the form as F2 does.
    choose = [](const Variant&, const Variant& rows) { return VarArrayOf({rows[3]}); };
    // Clicking the begin button asks through the form as F2 does: the fourth row's code FA01-004
    // lands in the begin edit, and focus is left on that edit.
    EXPECT_TRUE(user.Click(form->spRange->btnBegin()));
    EXPECT_EQ(form->spRange->BeginText(), "FA01-004");
    EXPECT_EQ(user.FocusedControl(), form->spRange->edBegin());
    EXPECT_EQ(requests.size(), 3u);
    EXPECT_TRUE(user.Dialogs().empty());
}

TEST_F(BaseGeneLookupTest, RowsOfSixCellsKeepFourOrAllAndJoinWithTheDiscardText) {
    const Variant six = VarArrayOf({"a", "b", "c", "d", "e", "f"});
    // The host's rows are ignored: three six-cell rows are returned when several are asked for,
    // otherwise one.
    choose = [&six](const Variant& request, const Variant&) {
        return request[3].AsBoolean() ? VarArrayOf({six, six, six}) : VarArrayOf({six});
    };
    struct Case {
        bool useDiscard;
        bool allColumns;
        SelectRow row;
        const char* edit;
    };
    // Without discard text the list keeps four cells (six with allColumns) and the edit takes the
    // first cell; with discard the cells are joined by ", " into one cell and the edit gets the
    // joined text.
    const Case cases[] = {
        {false, false, {"a", "b", "c", "d"}, "a"},
        {false, true, {"a", "b", "c", "d", "e", "f"}, "a"},
        {true, false, {"a, b, c, d"}, "a, b, c, d"},
        {true, true, {"a, b, c, d, e, f"}, "a, b, c, d, e, f"},
    };
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Describe(VarArrayOf({c.useDiscard, c.allColumns})));
        for (TSelectPanel* panel : {form->spList, form->spRange}) {
            // Both panels are cleared and reconfigured each case so rows from an earlier case
            // cannot leak into the comparison.
            panel->ClearRows();
            panel->SetUseDiscard(c.useDiscard);
            panel->SetDiscard(", ");
        }
        form->allColumns = c.allColumns;
        PressF2In(form->spList->ListBox());
        // Three copies of the expected row, one for each answered row.
        EXPECT_EQ(form->spList->ListBox()->Rows(), SelectRows(3, c.row));
        PressF2In(form->spRange->edBegin());
        EXPECT_EQ(form->spRange->BeginText(), c.edit);
    }
}

TEST_F(BaseGeneLookupTest, OddAnswersGiveWhatTheyHoldAndNoCrash) {
    // A two-by-two array: the first index is the row, the second the cell.
    Variant table = VarArrayCreate(0, 1, 0, 1);
    table.At(0, 0) = "r0";
    table.At(0, 1) = "n0";
    table.At(1, 0) = "r1";
    table.At(1, 1) = "n1";
    struct Case {
        const char* name;
        Variant answer;
        SelectRows list;
        const char* edit;
    };
    // Empty and null answers leave the edit at its previous text, an empty array clears it,
    // scalars in an array become one-cell rows, a nested array cell shows as empty text, and a
    // table fills one row per first index.
    const Case cases[] = {
        {"nothing chosen", Variant(), {}, "kept"},
        {"null", Variant::Null(), {}, "kept"},
        {"empty array", VarArrayCreate(0, -1), {}, ""},
        {"a single value", Variant("X"), {}, "X"},
        {"values, not rows", VarArrayOf({"X", 5}), {{"X"}, {"5"}}, "X"},
        {"a row of one nested array", VarArrayOf({VarArrayOf({VarArrayOf({1}), "n"})}), {{"", "n"}}, ""},
        {"a table", table, {{"r0", "n0"}, {"r1", "n1"}}, "r0"},
        {"a billion rows without columns", VarArrayCreate(0, 999999999, 0, -1), {}, ""},
        {"an object", Variant(DispatchPtr(std::make_shared<DispatchObject>())), {}, ""},
    };
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Captured by reference; the case outlives the chooser's use within the same iteration.
        choose = [&c](const Variant&, const Variant&) { return c.answer; };
        form->spList->ClearRows();
        // Resetting the begin text each case shows whether an answer leaves the edit alone or
        // overwrites it.
        form->spRange->SetBeginText("kept");
        PressF2In(form->spList->ListBox());
        EXPECT_EQ(form->spList->ListBox()->Rows(), c.list);
        PressF2In(form->spRange->edBegin());
        EXPECT_EQ(form->spRange->BeginText(), c.edit);
    }
    // None of the odd answers may raise a message box.
    EXPECT_TRUE(user.Dialogs().empty());
}

TEST_F(BaseGeneLookupTest, ControlOutsideASelectionPanelGetsTheBoxAndNothingElse) {
    Show();
    form->edInGroup->SetText("kept");
    // The host's chooser is never called, so requests stays empty and the edit keeps its text;
    // only the error box appears.
    PressF2In(form->edInGroup);
    ASSERT_EQ(user.Dialogs().size(), 1u);
    EXPECT_EQ(user.Dialogs()[0].text, "同学, 你吗帮帮忙, 这个 Procedure 是专门给TSelectPanel元件用的!");
    EXPECT_EQ(user.Dialogs()[0].type, mtError);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(form->edInGroup->Text(), "kept");
}

TEST_F(BaseGeneLookupTest, DateWindowProposesAnEightDigitTextElseTodayAndShowsTheChoiceInTheUsersStyle) {
    std::vector<std::string> proposed;
    std::string answer;
    // Records the proposed date from request[1], and checks that request[0] is False and
    // request[2] is the company for the default year setting.
    company->host->SetDayPicker([&](const Variant& request) {
        proposed.push_back(VarToStr(request[1]));
        EXPECT_EQ(Describe(VarArrayOf({request[0], request[2]})), "[False,DEMO]");
        return answer;
    });
    // When the text is not eight plain digits, today's date in this form is proposed instead.
    const std::string today = FormatDateTime("yyyymmdd", Date());
    struct Case {
        const char* text;
        const char* answer;
        const char* proposed;
        const char* result;
    };
    // Traces: 20000131 is proposed as it is; a text with separators proposes today; the answer is
    // trimmed and shown as yyyy/mm/dd; an empty answer returns the text unchanged; month 13 or a
    // four-digit answer gives no date, so the result is empty.
    const Case cases[] = {
        {"20000131", "20240229", "20000131", "2024/02/29"},
        {"2000/01/31", " 20240229 ", "", "2024/02/29"},  // "" stands for today
        {"2000/01/31", "", "", "2000/01/31"},              // nothing chosen: the text stays
        {"20000131", "20241301", "20000131", ""},          // no date: nothing to write
        {"2000013", "2000", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        proposed.clear();
        answer = c.answer;
        EXPECT_EQ(form->PickDate(c.text), c.result);
        ASSERT_EQ(proposed.size(), 1u);
        EXPECT_EQ(proposed[0], *c.proposed ? c.proposed : today);
    }

    // As a person asks for it: F2 in the print date, and the date button beside it.
    Show();
    answer = "20240513";
    // The print date lives on the second options page, which must be shown before its edit can
    // take focus.
    ASSERT_TRUE(user.ClickTab(form->pgOption, 1));
    PressF2In(form->edPrintDate);
    EXPECT_EQ(form->edPrintDate->Text(), "2024/05/13");
    answer = "20240601";
    EXPECT_TRUE(user.Click(form->btnPrintDate));
    EXPECT_EQ(form->edPrintDate->Text(), "2024/06/01");
    answer = "";
    PressF2In(form->edPrintDate);
    EXPECT_EQ(form->edPrintDate->Text(), "2024/06/01");
    // The field now holds 2024/06/01 with separators, so the last proposal was today rather than
    // that date.
    EXPECT_EQ(proposed.back(), today) << "the field shows its date with separators";

    // Republic-of-China years.
    form->SystemSettings["SYS001"] = "5";
    company->host->SetDayPicker([](const Variant& request) {
        return request[0].AsBoolean() ? std::string("20240513") : std::string();
    });
    EXPECT_EQ(form->PickDate(""), "113/05/13");

    // Without the host's date window the field stays as it is.
    form->LookupService.Clear();
    // Without the service PickDate returns an empty string, and F2 leaves the field untouched.
    EXPECT_EQ(form->PickDate("20000131"), "");
    PressF2In(form->edPrintDate);
    EXPECT_EQ(form->edPrintDate->Text(), "2024/06/01");
}

TEST_F(BaseGeneLookupTest, KeysAreValidatedAgainstTheMasterTablesAndFailuresReported) {
    struct Case {
        const char* name;
        Variant keys;
        int index;
        const char* type;
        bool valid;
        const char* result;
        const char* shown;
    };
    // Index 1 takes a cell, an index past the row returns the whole row, and -2 returns every row;
    // without keys the check passes with an empty result, while an unknown key fails, leaves the
    // result as it was, and reports by type.
    const Case cases[] = {
        {"a cell of the row", VarArrayOf({"02"}), 1, "E", true, "机器设备", ""},
        {"index past the row: the row", VarArrayOf({"02"}), 9, "E", true, "[02,机器设备,10,5]", ""},
        {"every row", VarArrayOf({"02"}), -2, "E", true, "[[02,机器设备,10,5]]", ""},
        {"no keys: nothing to check", Variant(), 1, "E", true, "<empty>", ""},
        {"unknown key, error", VarArrayOf({"99"}), 1, "E", false, "before", "资料检查失败: 查询资料时发生错误"},
        {"unknown key, warning", VarArrayOf({"99"}), 1, "W", false, "before", "资料检查失败: 查询资料时发生错误"},
        {"unknown key, no message", VarArrayOf({"99"}), 1, "I", false, "before", ""},
    };
    Show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user.ClearDialogs();
        Variant result("before");
        EXPECT_EQ(form->ValidateKey("ASTMA", "01", c.keys, result, c.index, c.type), c.valid);
        EXPECT_EQ(Describe(result), c.result);
        if (*c.shown) {
            ASSERT_EQ(user.Dialogs().size(), 1u);
            EXPECT_EQ(user.Dialogs()[0].text, c.shown);
            // Type E shows an error box; any other type that shows a message shows a warning.
            EXPECT_EQ(user.Dialogs()[0].type, *c.type == 'E' ? mtError : mtWarning);
        } else {
            EXPECT_TRUE(user.Dialogs().empty());
        }
        EXPECT_EQ(form->MessageIdLog.empty(), c.valid || !*c.shown) << form->MessageIdLog;
    }
    // The form's product number has been handed to the host's validator.
    EXPECT_EQ(company->host->ValidatorProductID(), form->ProductNumber);

    // Leaving for Cancel validates nothing.
    user.Focus(form->btnCancel);
    Variant result;
    EXPECT_TRUE(form->ValidateKey("ASTMA", "01", VarArrayOf({"99"}), result, 1, "E"));
    EXPECT_TRUE(user.Dialogs().empty());
}

TEST_F(BaseGeneLookupTest, CodeTypedAndLeftIsCheckedAgainstItsMasterTable) {
    Show();
    // The tab leaves the edit and triggers CategoryExit.
    ASSERT_TRUE(user.TypeInto(form->edCategory, "03\t"));
    EXPECT_EQ(form->lblCategory->Caption(), "运输设备");
    EXPECT_TRUE(user.Dialogs().empty());
    // Two backspaces remove 03 before the unknown code 07 is typed, so the label clears and the
    // failure is both shown and logged.
    ASSERT_TRUE(user.TypeInto(form->edCategory, "\b\b07\t"));
    EXPECT_EQ(form->lblCategory->Caption(), "");
    ASSERT_EQ(user.Dialogs().size(), 1u);
    EXPECT_EQ(user.Dialogs()[0].text, "资料检查失败: 查询资料时发生错误");
    EXPECT_EQ(form->MessageIdLog, "E;000001;查询资料时发生错误; ");
}

TEST_F(BaseGeneLookupTest, ValidatorAnswersOfEveryShapeAndFailure) {
    // A validator that answers two rows, or raises: only what it received and answered matters.
    auto validator = std::make_shared<DispatchObject>();
    std::vector<std::string> calls;
    bool raise = false;
    // Setting ProductID always throws, so the form's attempt to pass its product number fails, yet
    // the validator is still called.
    validator->RegisterProperty("ProductID", [] { return Variant(); }, [](const Variant&) { throw EOleError("read-only"); });
    for (const char* method : {"QueryData", "CheckValue"})
        validator->RegisterMethod(method, [&, method](std::vector<Variant>& args) {
            calls.push_back(std::string(method) + Describe(VarArrayOf({args[0], args[1], args[2], args[3]})));
            if (raise) throw EOleError("validator down");
            args[4] = VarArrayOf({VarArrayOf({"k1", "n1"}), VarArrayOf({"k2", "n2"})});
            return Variant(true);
        });
    form->ValidatorService = Variant(DispatchPtr(validator));
    struct Case {
        int index;
        const char* result;
    };
    // With two rows answered, index picks a row; an index past the rows or a negative one returns
    // both.
    for (const Case& c : {Case{1, "[k2,n2]"}, Case{0, "[k1,n1]"}, Case{5, "[[k1,n1],[k2,n2]]"}, Case{-1, "[[k1,n1],[k2,n2]]"}}) {
        Variant result;
        EXPECT_TRUE(form->ValidateKey("ASTMB", "01", VarArrayOf({"FA01-001"}), result, c.index, "E"));
        EXPECT_EQ(Describe(result), c.result) << c.index;
    }
    // The third argument sent is the company, DEMO.
    EXPECT_EQ(calls.back(), "CheckValue[ASTMB,01,DEMO,[FA01-001]]") << "the product number refused, still asked";

    raise = true;
    Variant rows;
    // A raising validator makes QueryValidator return false after the call was logged.
    EXPECT_FALSE(form->QueryValidator("ASTMB", "01", VarArrayOf({"FA01-001"}), rows, true));
    EXPECT_EQ(calls.back(), "QueryData[ASTMB,01,DEMO,[FA01-001]]");
    form->ValidatorService = Variant::Null();
    EXPECT_FALSE(form->QueryValidator("ASTMB", "01", VarArrayOf({"FA01-001"}), rows, false));
    // Four CheckValue calls and one QueryData; the null service adds no call.
    EXPECT_EQ(calls.size(), 5u);
}

TEST_F(BaseGeneLookupTest, CountersRunOnTheCompanyDatabase) {
    Variant args = VarArrayOf({"SELECT MA001 FROM ASTMA WHERE MA001 < '03' ORDER BY MA001"});
    Variant result;
    // The statement runs on the seeded database, so only codes below 03 come back, one row each.
    form->CallCounter("simpleSql", args, result);
    EXPECT_EQ(Describe(result), "[[01],[02]]");
    args = Variant();
    form->CallCounter("ResultConnectString", args, result);
    // The counter reports the same connection string the seeded company uses.
    EXPECT_EQ(VarToStr(result), company->ConnectionString());

    // A counter the host does not have, or a statement it refuses: nothing, and the reason logged.
    for (const char* name : {"NoSuchCounter", "SimpleSQL"}) {
        SCOPED_TRACE(name);
        form->ReportError("");
        args = VarArrayOf({"DELETE FROM ASTMA"});
        // Both the unknown name and the differently cased name with a DELETE statement yield an
        // empty result and a logged message.
        form->CallCounter(name, args, result);
        EXPECT_TRUE(result.IsEmpty());
        EXPECT_FALSE(form->MessageTextLog.empty());
    }
    form->CounterService.Clear();
    // With the counter service cleared, the call gives an empty result.
    form->CallCounter("ResultConnectString", args, result);
    EXPECT_TRUE(result.IsEmpty());
}

TEST_F(BaseGeneLookupTest, PhraseOfTheUserFillsTheControl) {
    form->FillPhrase(form->edInGroup);
    // The seeded phrase of the default user fills the edit.
    EXPECT_EQ(form->edInGroup->Text(), "本月折旧已核对");
    form->UserId = "NOBODY";
    // An unknown user has no phrase, so the edit keeps the previous text.
    form->FillPhrase(form->edInGroup);
    EXPECT_EQ(form->edInGroup->Text(), "本月折旧已核对") << "no phrase changes nothing";
}

// A Traditional Chinese interface on the Simplified database: what goes to the host is converted
// to the database's code page, what comes back to the screen's.
class BaseGeneBig5LookupTest : public BaseGeneLookupTest {
protected:
    // The client settings set the screen code page to 950, so the form runs with conversion on.
    std::string ClientSettings() const override { return "[CodePage]\r\nUICodePage=950\r\n"; }
};

TEST_F(BaseGeneBig5LookupTest, TextsCrossBetweenScreenAndDatabaseCodePages) {
    Show();
    ASSERT_TRUE(form->Converted);
    const auto Big5 = [this](const std::string& gb) { return form->KrConverter->GbToBig5(gb); };
    // The conversion must actually change the text, or the comparisons below would prove nothing.
    ASSERT_NE(Big5("厂房"), "厂房");
    form->spRange->SetBeginText(Big5("厂房"));
    PressF2In(form->spRange->edBegin());
    ASSERT_EQ(requests.size(), 1u);
    // The Big5 begin text is converted back before it reaches the window as request[4].
    EXPECT_EQ(VarToStr(requests[0][4]), "厂房") << "the window gets the database's text";

    PressF2In(form->spList->ListBox());
    ASSERT_FALSE(form->spList->ListBox()->Rows().empty());
    // Cells coming back from the host are converted to the screen's code page before they fill the
    // list.
    EXPECT_EQ(form->spList->ListBox()->Rows()[0][1], Big5("厂房1号"));

    Variant result;
    ASSERT_TRUE(form->ValidateKey("ASTMA", "01", VarArrayOf({"02"}), result, 1, "E"));
    // Validation results and phrases are converted the same way as lookup rows.
    EXPECT_EQ(VarToStr(result), Big5("机器设备"));
    form->FillPhrase(form->edInGroup);
    EXPECT_EQ(form->edInGroup->Text(), Big5("本月折旧已核对"));
}

}  // namespace
}  // namespace krv
