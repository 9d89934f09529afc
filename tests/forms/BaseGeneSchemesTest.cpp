// Option capture and restore, the option package, and condition schemes driven through the form
// as a user drives it, against the application server on a company database (in this process and
// through the daemon on loopback), with the GENES rows read back after each step.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/SelectPnl.h"
#include "forms/BaseGene.h"
#include "forms/GeneConditionCF.h"
#include "forms/OuterServices.h"
#include "host/HostServices.h"
#include "platform/Buttons.h"
#include "platform/ClientDataSet.h"
#include "platform/CodePage.h"
#include "platform/ComObj.h"
#include "platform/CreateControl.h"
#include "platform/KrADO.h"
#include "platform/Mask.h"
#include "platform/Spin.h"
#include "platform/UserDriver.h"
#include "runtime/LibStrs.h"
#include "server/AppServer.h"
#include "tests/appserver/Daemon.h"
#include "tests/forms/ScriptedPeers.h"
#include "tests/server/CompanyDb.h"

namespace krv {
namespace {

// Tests check how a scheme-capable job form turns its option controls into stored text and back,
// and how it keeps that text on an application server. The stored format has one CR LF line per
// "control.property" entry, with kSep between the fields of one line. The free SchemeTexts tests
// check the splitters and the date rules alone. SchemeFormTest and OptionPackageTest work on one
// TfrmScheme without a server: they capture, scramble, restore and compare, and they build the
// option package. SchemeServerFixture starts the form against a company database, in this process
// or through a daemon on loopback, drives it as a user through TUserDriver, and reads the GENES
// rows back with its own query.
constexpr const char* kAppServerName = "ZezuzuVavorarA.dmReportCounter";
constexpr char kSep = '\x03';

// Joins the fields with kSep between them and adds no leading or trailing separator. For example,
// Fields({"a","b"}) gives "a", kSep, "b", and an empty list gives "".
std::string Fields(std::initializer_list<std::string> fields) {
    std::string text;
    for (const std::string& field : fields) text += (text.empty() ? "" : std::string(1, kSep)) + field;
    return text;
}

// Ends every line with CR LF, the last one included, which is the form CaptureOptions returns. For
// example, Lines({"x","y"}) gives "x\r\ny\r\n".
std::string Lines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// A job form with an option of every kind a scheme stores; it serves the program SCHEME.
class TfrmScheme : public TfrmBaseGene {
    KRV_CLASS(TfrmScheme)
    explicit TfrmScheme(TComponent* owner) : TfrmBaseGene(owner) {
        // Each control is created on tsOption1 through Add, and its name is what the
        // SchemeFieldList entries look it up by.
        edDue = Add<TMaskEdit>("edDue");
        meMonth = Add<TMaskEdit>("meMonth");
        // spPeriod keeps the panel's default style, which the captures below write as sp_Range
        // with a begin and an end date.
        spPeriod = Add<TSelectPanel>("spPeriod");
        spPeriod->SetCaption("折旧期间");
        spAssets = Add<TSelectPanel>("spAssets");
        spAssets->SetStyle(sp_Discrete);
        spChoice = Add<TSelectPanel>("spChoice");
        spChoice->SetStyle(sp_UserChoice);
        chkFlag = Add<TCheckBox>("chkFlag");
        cboKind = Add<TComboBox>("cboKind");
        // Three items, so the item index 2 entered in the round trip is a valid choice.
        for (const char* item : {"月", "季", "年"}) cboKind->Items()->Add(item);
        seCount = Add<TSpinEdit>("seCount");
        // A maximum of 99 keeps the entered value 12 inside the spin edit's range.
        seCount->SetMaxValue(99);
        edNote = Add<TEdit>("edNote");
        // The order of the entries sets the order of the captured lines. The trailing ';' adds no
        // empty entry, as the SchemeNameEntries test shows.
        SchemeFieldList =
            "edDue.text;meMonth.text;spPeriod.style;spAssets.style;spChoice.style;chkFlag.checked;"
            "cboKind.itemindex;seCount.value;edNote.text;";
    }
    // The base settings run first. The own option count is then read from OwnSlots, so the tests
    // that change OwnSlots call SetOwnOptionCount again themselves (see Slots).
    void InitProgramSettings() override {
        TfrmBaseGene::InitProgramSettings();
        DeclareFields();
        SetOwnOptionCount(OwnSlots);
    }
    void DeclareFields() {
        // Date fields are captured as yyyymmdd and shown back in the user's date style. The
        // year-month field is captured as yyyymm, for example "200001".
        SetDateFields("edDue,spPeriod");
        SetYearMonthFields("meMonth");
    }
    // Own slots 1 .. FilledSlots get a text and a value; the rest stay as they were.
    bool GetOptionTexts(Variant& texts, int count) override {
        // Only slots 1 to min(count, FilledSlots) are filled before the base call, and the base
        // then adds its print-date text after the own slots. With six own slots and five filled,
        // slot 6 stays empty, which CollectOptions reports with a warning.
        for (int i = 1; i <= std::min(count, FilledSlots); ++i) texts[i] = VarArrayOf({"选项" + IntToStr(i), "edNote"});
        const bool built = TfrmBaseGene::GetOptionTexts(texts, count);
        // A job form that loses the framework's slot.
        if (ShortTexts) texts = VarArrayCreate(1, count);
        return built;
    }
    bool GetOptionValues(Variant& values, int count) override {
        // Values match the texts slot by slot: "值1", "值2" and so on.
        for (int i = 1; i <= std::min(count, FilledSlots); ++i) values[i] = "值" + IntToStr(i);
        return TfrmBaseGene::GetOptionValues(values, count);
    }
    bool AfterSchemeOpened() override {
        // The tests count opens through this hook. It also runs when a restore has failed part
        // way.
        ++OpenedCount;
        return true;
    }
    // Records every control before it is restored, including properties that are then passed over
    // (the kinds test expects all six names).
    void BeforeRestoreControl(TControl* control, const std::string&) override { Restored.push_back(control->Name()); }
    // Records "name=line" after a restore. Panels never appear here, as
    // HooksRunAroundEachControlButAfterwardsNotForPanels checks.
    void AfterRestoreControl(TControl* control, const std::string& line) override {
        AfterRestored.push_back(control->Name() + "=" + line);
    }

    // OwnSlots and FilledSlots start at 2, which gives the two filled own slots that
    // APackageOfEverySlot expects.
    int OwnSlots = 2;
    int FilledSlots = 2;
    // Set by the package test to make GetOptionTexts drop the framework slot.
    bool ShortTexts = false;
    int OpenedCount = 0;
    std::vector<std::string> Restored;
    std::vector<std::string> AfterRestored;
    TMaskEdit* edDue;
    TMaskEdit* meMonth;
    TSelectPanel* spPeriod;
    TSelectPanel* spAssets;
    TSelectPanel* spChoice;
    TCheckBox* chkFlag;
    TComboBox* cboKind;
    TSpinEdit* seCount;
    TEdit* edNote;

private:
    template <class T>
    T* Add(const char* name) {
        return CreateControl<T>(this, tsOption1, name);
    }
};

const TClassInfo& TfrmScheme::StaticClassInfo() {
    // Built once, as a function-local static, from the base form's class info. It adds no
    // properties of its own.
    static const TClassInfo info = TClassBuilder<TfrmScheme>("TfrmScheme", TfrmBaseGene::StaticClassInfo()).Build();
    return info;
}

// A control with the property kinds the common controls lack.
class TKindsEdit : public TEdit {
    KRV_CLASS(TKindsEdit)
    using TEdit::TEdit;
    double Rate = 0;
    // The defaults ' ' and 'w' differ from what the restore test writes, so a property that is
    // passed over can be seen to keep its value.
    int64_t Mark = ' ';
    int64_t Days = 0;
    int64_t Wide = 'w';
    std::u16string Note = u"n";
};

const TClassInfo& TKindsEdit::StaticClassInfo() {
    // A three-value enumeration and a set over it. Days is published as an integer of that set
    // type, and the value 5 is captured as "5".
    static const TTypeInfo day = MakeEnumType("TDay", {"dMon", "dTue", "dWed"});
    static const TTypeInfo days = MakeSetType("TDays", day);
    using E = TKindsEdit;
    // Rate, Mark and Days are captured and restored. Wide and Note are captured as empty lines and
    // left unchanged on restore (see
    // FloatCharacterAndSetPropertiesComeBackAndWideOnesArePassedOver).
    static const TClassInfo info =
        TClassBuilder<E>("TKindsEdit", TEdit::StaticClassInfo())
            .Float("Rate", [](E* e) { return e->Rate; }, [](E* e, double v) { e->Rate = v; })
            .Char("Mark", [](E* e) { return e->Mark; }, [](E* e, int64_t v) { e->Mark = v; })
            .Int("Days", [](E* e) { return e->Days; }, [](E* e, int64_t v) { e->Days = v; }, days)
            .WChar("Wide", [](E* e) { return e->Wide; }, [](E* e, int64_t v) { e->Wide = v; })
            .WStr("Note", [](E* e) { return e->Note; }, [](E* e, const std::u16string& v) { e->Note = v; })
            .Build();
    return info;
}

// ---- texts of the stored format ----------------------------------------------------------------

TEST(SchemeTexts, NamesListsAndValueLinesSplitAlike) {
    using V = std::vector<std::string>;
    // Blanks around an entry are trimmed, so " ed04.text " becomes "ed04.text". A final ';' adds
    // nothing, and text that is only blanks gives no entries.
    EXPECT_EQ(SchemeNameEntries("sp01.style; ed04.text ;chk05.checked;"), (V{"sp01.style", "ed04.text", "chk05.checked"}));
    EXPECT_EQ(SchemeNameEntries("a.text;;b.text"), (V{"a.text", "", "b.text"})) << "an inner empty entry keeps its line";
    EXPECT_EQ(SchemeNameEntries("  "), V{});
    // A trailing CR LF adds no empty last line, and the last line needs no CR LF at all.
    EXPECT_EQ(SchemeValueLines("a\r\n\r\nb\r\n"), (V{"a", "", "b"}));
    EXPECT_EQ(SchemeValueLines("a\r\nb"), (V{"a", "b"}));
    EXPECT_EQ(SchemeValueLines("a\nb\r\n"), (V{"a\nb"})) << "only CR LF ends a line";

    struct Split {
        const char* entry;
        bool ok;
        const char* control;
        const char* property;
    };
    // The split is made at the first dot and both sides are trimmed, so " sp01 . style.x " gives
    // "sp01" and "style.x". It fails when there is no dot or when either side is empty after
    // trimming.
    for (const Split& c : {Split{"ed04.text", true, "ed04", "text"}, Split{" sp01 . style.x ", true, "sp01", "style.x"},
                           Split{"ed04", false, "", ""}, Split{".text", false, "", ""}, Split{"ed04. ", false, "", ""}}) {
        SCOPED_TRACE(c.entry);
        std::string control, property;
        EXPECT_EQ(SplitSchemeEntry(c.entry, control, property), c.ok);
        if (c.ok) {
            EXPECT_EQ(control + "|" + property, std::string(c.control) + "|" + c.property);
        }
    }
    // CR, LF, \x01, \x03 and \x04 each become one blank, so CR LF turns into two blanks.
    EXPECT_EQ(BlankSchemeSeparators("a\r\nb\x01" "c\x03" "d\x04"), "a  b c d ");
}

TEST(SchemeTexts, DateRulesMoveOneSideOfTheRecord) {
    // Counted from 1, field 3 is the tick of the single record. The range record has one tick at
    // field 3 and another at field 8, and the number fields that follow a tick move the date.
    const std::string single = Fields({"1", "edDue", "Y", "1", "1", "1", "0", "D"});
    const std::string range = Fields({"0", "sp", "N", "1", "1", "1", "0", "Y", "-3", "0", "0", "5", "D"});
    struct Case {
        const char* ymd;
        std::string record;
        int flagField;
        const char* moved;
    };
    // From 2024-05-13, "three weeks back, 5 days on" goes 21 days back to 2024-04-22 and then 5
    // days on, giving 20240427. Records that cannot be read leave the date as it was: an empty
    // record, an "x" in a number field, or an impossible date.
    const Case cases[] = {
        {"20240513", single, 3, "20240601"},                                   // next month's first day
        {"20240513", range, 3, "20240513"},                                    // begin not ticked
        {"20240513", range, 8, "20240427"},                                    // three weeks back, 5 days on
        {"20240513", Fields({"1", "e", "Y", "0", "1", "0", "0", "D"}), 3, "20240513"},  // nothing but zeros
        {"", single, 3, ""},
        {"20241345", single, 3, "20241345"},                                   // cannot be moved: kept
        {"20240513", Fields({"1", "e", "Y", "x", "1", "1", "0", "D"}), 3, "20240513"},
        {"20240513", "", 3, "20240513"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record + " from " + std::to_string(c.flagField));
        EXPECT_EQ(ApplySchemeDateRule(c.ymd, c.record, c.flagField), c.moved);
    }
}

// ---- capture and restore on the form -----------------------------------------------------------

class SchemeFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Messages are cleared and the scripted user is reset, so no dialogs or queued messages
        // are left over from an earlier test.
        Application->ClearMessages();
        user_.Reset();
        form_ = Create<TfrmScheme>(nullptr);
        form_->SetModuleFileName("/opt/krv/SCHEMEC.so");
        // Called directly so the date and year-month fields are known to the form from the start.
        form_->DeclareFields();
        // The tests begin in date style 1 with "/", which is the form "2024/05/13" used in the
        // server tests.
        SetStyle(1, "/");
    }
    void TearDown() override {
        form_->Free();
        Application->ClearMessages();
    }
    // Writes the two system settings that GetDateStyle and GetDateSeparator follow in these tests.
    void SetStyle(int style, const std::string& separator) {
        form_->SystemSettings["SYS001"] = IntToStr(style);
        form_->SystemSettings["SYS002"] = separator;
    }
    // What a person enters, as the fields show it in the user's style.
    void Enter(double due, double month, double begin, double end) {
        const int style = form_->GetDateStyle();
        const std::string separator = form_->GetDateSeparator();
        // Each mask is set before its text, so the text is typed against the mask of the current
        // style.
        form_->edDue->SetEditMask(form_->GetDateMask());
        form_->edDue->SetText(FormatDateStyle(style, separator, due));
        form_->meMonth->SetEditMask(form_->GetYearMonthMask());
        form_->meMonth->SetText(FormatYearMonthStyle(style, separator, month));
        form_->spPeriod->SetEditMask(form_->GetDateMask());
        form_->spPeriod->SetBeginText(FormatDateStyle(style, separator, begin));
        form_->spPeriod->SetEndText(FormatDateStyle(style, separator, end));
    }
    // A snapshot of everything a user can see on the page. The defaulted == compares every member.
    struct Shown {
        std::string due, month, begin, end, assets, choice, note;
        bool flag;
        int kind, count;
        bool choiceRange;
        bool operator==(const Shown&) const = default;
    };
    Shown Read() const {
        const TfrmScheme& f = *form_;
        // Rows of the assets panel come from RowsText, and the choice panel from SaveValue, so the
        // text its mode saves is compared too.
        return {f.edDue->Text(),   f.meMonth->Text(),  f.spPeriod->BeginText(), f.spPeriod->EndText(),
                f.spAssets->RowsText(), f.spChoice->SaveValue(), f.edNote->Text(), f.chkFlag->Checked(),
                f.cboKind->ItemIndex(), f.seCount->Value(), f.spChoice->UserChoice()};
    }
    // Gives each member of Shown a value different from the one the round trip enters, so a
    // restore that skipped any control would fail the comparison.
    void Scramble() {
        Enter(EncodeDate(2011, 11, 11), EncodeDate(2011, 11, 1), EncodeDate(2011, 1, 1), EncodeDate(2011, 2, 2));
        form_->spAssets->ClearRows();
        form_->spChoice->SetUserChoice(true);
        form_->spChoice->SetBeginText("x");
        form_->chkFlag->SetChecked(false);
        form_->cboKind->SetItemIndex(-1);
        form_->seCount->SetText("0");
        form_->edNote->SetText("");
    }

    TUserDriver user_;
    TfrmScheme* form_ = nullptr;
};

TEST_F(SchemeFormTest, EveryKindAndPanelStyleComesBackInEveryDateStyle) {
    struct Style {
        int style;
        const char* separator;
    };
    // The list includes separators of more than one byte and a character that is not a date
    // separator, so both the masks and the parsing are exercised beyond "/", "-" and ".".
    const Style styles[] = {{1, "/"}, {1, "-"}, {2, "/"}, {2, "-"}, {3, "/"}, {3, "-"},
                            {4, "/"}, {4, "-"}, {5, "/"}, {5, "."}, {1, "年"}, {3, "一"}};
    for (const Style& s : styles) {
        SCOPED_TRACE(std::to_string(s.style) + s.separator);
        SetStyle(s.style, s.separator);
        // The end date is 2000-02-29, a leap day, and it must come back unchanged in every style.
        Enter(EncodeDate(2000, 1, 31), EncodeDate(2000, 1, 1), EncodeDate(2000, 1, 1), EncodeDate(2000, 2, 29));
        form_->spAssets->ClearRows();
        form_->spAssets->AddRow({"A001", "车床"});
        // A row with ';' and CR LF. The ';' survives, and the CR LF comes back as two blanks.
        form_->spAssets->AddRow({"A002", "行;车\r\n"});
        form_->spChoice->SetUserChoice(false);
        form_->spChoice->ClearRows();
        form_->spChoice->AddRow({"C1"});
        form_->chkFlag->SetChecked(true);
        form_->cboKind->SetItemIndex(2);
        form_->seCount->SetText("12");
        form_->edNote->SetText("备注\r\n第二行");
        const Shown entered = Read();

        const std::string captured = form_->CaptureOptions(form_->SchemeFieldList);
        // The captured text does not depend on the style: dates are yyyymmdd and months yyyymm.
        // The choice panel, not in user-choice mode, saves "False" and then its rows.
        EXPECT_EQ(captured, Lines({"20000131", "200001", Fields({"sp_Range", "20000101", "20000229"}),
                                   Fields({"sp_Discrete", "A001\x01车床\x04" "A002\x01行;车  \x04"}),
                                   Fields({"sp_UserChoice", "False", "C1\x04"}), "True", "2", "12", "备注  第二行"}));

        Scramble();
        ASSERT_TRUE(form_->RestoreOptions(form_->SchemeFieldList, captured));
        Shown expected = entered;
        // Only the texts that the user typed have their separators blanked. The panel's own \x01
        // and \x04 stay.
        expected.assets = "A001\x01车床\x04" "A002\x01行;车  \x04";  // the separators became blanks
        expected.note = "备注  第二行";
        EXPECT_EQ(Read(), expected);
        // The restore leaves each mask as the one for the current style.
        EXPECT_EQ(form_->edDue->EditMask(), form_->GetDateMask());
        EXPECT_EQ(form_->meMonth->EditMask(), form_->GetYearMonthMask());
    }
}

TEST_F(SchemeFormTest, FloatCharacterAndSetPropertiesComeBackAndWideOnesArePassedOver) {
    auto* kinds = new TKindsEdit(form_);
    kinds->SetName("edKinds");
    kinds->SetParent(form_->tsOption1);
    kinds->Rate = 2.5;
    kinds->Mark = 'A';
    kinds->Days = 5;
    // The font property and the wide-character properties cannot be written to a line, so each
    // captures as an empty line that keeps the line count aligned.
    const std::string names = "edKinds.rate;edKinds.mark;edKinds.days;edKinds.wide;edKinds.note;edKinds.font";
    const std::string captured = form_->CaptureOptions(names);
    // The character 'A' is stored as its code 65.
    EXPECT_EQ(captured, Lines({"2.5", "65", "5", "", "", ""}));
    kinds->Rate = 0;
    kinds->Mark = ' ';
    kinds->Days = 0;
    form_->Restored.clear();
    // The lines for wide, note and font hold values, yet the restore still succeeds and those
    // properties do not change.
    ASSERT_TRUE(form_->RestoreOptions(names, Lines({"2.5", "65", "5", "120", "x", "y"})));
    EXPECT_EQ(kinds->Rate, 2.5);
    EXPECT_EQ(kinds->Mark, 'A');
    EXPECT_EQ(kinds->Days, 5);
    EXPECT_EQ(kinds->Wide, 'w');
    EXPECT_EQ(kinds->Note, u"n");
    EXPECT_EQ(form_->Restored.size(), 6u) << "every pair is announced, also those passed over";
}

TEST_F(SchemeFormTest, HooksRunAroundEachControlButAfterwardsNotForPanels) {
    // The restore is driven with a panel placed between two common controls.
    const std::string names = "chkFlag.checked;spAssets.style;cboKind.itemindex";
    ASSERT_TRUE(form_->RestoreOptions(names, Lines({"True", Fields({"sp_Discrete", "A\x04"}), "1"})));
    EXPECT_EQ(form_->Restored, (std::vector<std::string>{"chkFlag", "spAssets", "cboKind"}));
    // The panel is announced before its restore, but it gets no after hook.
    EXPECT_EQ(form_->AfterRestored, (std::vector<std::string>{"chkFlag=True", "cboKind=1"}));
}

TEST_F(SchemeFormTest, PanelValuesForTheServerByMode) {
    Variant values = VarArrayCreate(1, 2);
    form_->spPeriod->SetBeginText("A");
    form_->spPeriod->SetEndText("B");
    // A range panel puts a marker, its begin text and its end text into the slot.
    form_->PutPanelValue(form_->spPeriod, values, 1);
    form_->spAssets->AddRow({"A001", "车床"});
    form_->spAssets->AddRow({"A002", "铣床"});
    form_->PutPanelValue(form_->spAssets, values, 2);
    // The marker differs between range and discrete mode, and a discrete panel follows it with one
    // array per row.
    EXPECT_EQ(testing::Describe(values), "[[\x04,A,B],[\x05,[A001,车床],[A002,铣床]]]");
}

TEST_F(SchemeFormTest, UserChoiceInRangeModeSavesBothEditsAndSetsTheCheckBoxOnRestore) {
    form_->spChoice->SetUserChoice(true);
    form_->spChoice->SetBeginText("A001");
    form_->spChoice->SetEndText("A009");
    const std::string captured = form_->CaptureOptions("spChoice.style");
    // In user-choice mode, the panel stores "True" followed by both edit texts.
    EXPECT_EQ(captured, Lines({Fields({"sp_UserChoice", "True", "A001", "A009"})}));
    form_->spChoice->SetUserChoice(false);
    form_->spChoice->SetBeginText("");
    ASSERT_TRUE(form_->RestoreOptions("spChoice.style", captured));
    EXPECT_TRUE(form_->spChoice->UserChoice());
    // The restore sets the panel's check box as well as its mode.
    EXPECT_TRUE(form_->spChoice->chkUserChoice()->Checked());
    EXPECT_EQ(form_->spChoice->BeginText(), "A001");
    EXPECT_EQ(form_->spChoice->EndText(), "A009");
}

TEST_F(SchemeFormTest, DateFieldsAreStoredMovedByTheirRules) {
    Enter(EncodeDate(2024, 5, 13), EncodeDate(2024, 5, 1), EncodeDate(2024, 5, 13), EncodeDate(2024, 5, 31));
    const std::string names = "edDue.text;spPeriod.style";
    EXPECT_EQ(form_->CaptureOptions(names), Lines({"20240513", Fields({"sp_Range", "20240513", "20240531"})}))
        << "no rules: the dates as shown";
    // The rule names the field in capital letters and still applies to edDue, which moves to the
    // first day of the next month.
    form_->SchemeDateRules->Add(Fields({"1", "EDDUE", "Y", "1", "1", "1", "0", "D"}));  // names ignore case
    // The begin tick is "N", so 20240513 stays. The end tick is "Y", and its fields move 20240531
    // to 20240630.
    form_->SchemeDateRules->Add(Fields({"0", "spPeriod", "N", "1", "1", "1", "0", "Y", "1", "1", "2", "0", "D"}));
    EXPECT_EQ(form_->CaptureOptions(names), Lines({"20240601", Fields({"sp_Range", "20240513", "20240630"})}));
    form_->SchemeDateRules->Clear();
    // A rule for a control that is not in the names list has no effect on edDue.
    form_->SchemeDateRules->Add(Fields({"0", "spOther", "Y", "1", "1", "1", "0", "N", "0", "0", "0", "0", "D"}));
    EXPECT_EQ(form_->CaptureOptions("edDue.text"), Lines({"20240513"})) << "a field without a rule";
}

TEST_F(SchemeFormTest, BadNamesAndValuesLeaveTheOtherConditionsAlone) {
    form_->edNote->SetText("kept");
    form_->chkFlag->SetChecked(false);
    form_->cboKind->SetItemIndex(1);
    struct Case {
        const char* what;
        std::string names;
        std::string values;
        bool result;
        const char* note;
        bool flag;
        int kind;
    };
    // In order, the cases show the following. Missing lines leave the later entries as they are.
    // An entry with no dot still uses up its line. Unknown names and unwritable properties are
    // skipped. A value that cannot be read returns false after the earlier pairs are restored and
    // before the later ones.
    const Case cases[] = {
        {"fewer lines than entries", "edNote.text;chkFlag.checked;cboKind.itemindex", Lines({"new"}), true, "new", false, 1},
        {"an entry without a dot", "edNote;chkFlag.checked", Lines({"ignored", "True"}), true, "kept", true, 1},
        {"an unknown control and property", "edNone.text;edNote.nothing;chkFlag.checked", Lines({"a", "b", "True"}), true,
         "kept", true, 1},
        {"a property no line is written to", "edNote.font;cboKind.itemindex", Lines({"x", "2"}), true, "kept", false, 2},
        {"no enumeration value", "edNote.text;chkFlag.checked;cboKind.itemindex", Lines({"first", "Maybe", "2"}), false,
         "first", false, 1},
        {"no integer", "chkFlag.checked;cboKind.itemindex", Lines({"True", "two"}), false, "kept", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The controls are reset before each case, so each case starts from "kept", unchecked and
        // item 1.
        form_->edNote->SetText("kept");
        form_->chkFlag->SetChecked(false);
        form_->cboKind->SetItemIndex(1);
        EXPECT_EQ(form_->RestoreOptions(c.names, c.values), c.result);
        EXPECT_EQ(form_->edNote->Text(), c.note);
        EXPECT_EQ(form_->chkFlag->Checked(), c.flag);
        EXPECT_EQ(form_->cboKind->ItemIndex(), c.kind);
    }
    // Capture gives the entries it cannot read an empty line, so the lines stay aligned.
    form_->chkFlag->SetChecked(false);
    // "edNote" has no dot and "edNone" is not a control, so each gets an empty line and "False"
    // still lands on the third line.
    EXPECT_EQ(form_->CaptureOptions("edNote;edNone.text;chkFlag.checked"), Lines({"", "", "False"}));
}

TEST_F(SchemeFormTest, AStoredDateThatIsNoDateIsShownAsItIs) {
    // Puts "x" in the edit first, so the next check shows that the stored text really replaced it.
    ASSERT_TRUE(form_->RestoreOptions("edNote.text", Lines({"x"})));
    form_->SetDateFields("edNote");  // a plain edit as a date field
    // A seven-digit text that is not a valid date is shown exactly as stored, with no conversion
    // or error.
    ASSERT_TRUE(form_->RestoreOptions("edNote.text", Lines({"2000133"})));
    EXPECT_EQ(form_->edNote->Text(), "2000133");
    ASSERT_TRUE(form_->RestoreOptions("edNote.text", Lines({""})));
    EXPECT_EQ(form_->edNote->Text(), "");
}

// ---- the option package ------------------------------------------------------------------------

class OptionPackageTest : public SchemeFormTest {
protected:
    void SetUp() override {
        SchemeFormTest::SetUp();
        auto host = std::make_shared<DispatchObject>();
        // The scripted GetMessage returns its first two arguments joined, followed by three %s
        // placeholders. A shown dialog therefore holds the message id and the arguments the form
        // put in.
        testing::Script(*host, "Host", "GetMessage", log_, [](std::vector<Variant>& args) {
            return Variant(VarToStr(args.at(0)) + VarToStr(args.at(1)) + "[%s|%s|%s]");
        });
        form_->HostServices = Variant(DispatchPtr(host));
        // Nine environment entries, and one framework slot for the print date after the job's own
        // slots.
        form_->EnvironmentCount = 9;
        form_->FrameworkOptionCount = 1;
        form_->ProgramCode = "scheme";
        form_->ProgramType = "r";
        form_->ServerClassName = "SCHEMES.Class1";
        form_->UserId = "DS";
        form_->CompanyId = "DEMO";
        form_->DatabaseName = "KRV";
    }
    // OptionCount is zeroed before SetOwnOptionCount, so the total is worked out again from the
    // new own count.
    void Slots(int own, int filled) {
        form_->OwnSlots = own;
        form_->FilledSlots = filled;
        form_->OptionCount = 0;
        form_->SetOwnOptionCount(own);
    }
    // The last dialog's text with its right end trimmed, or "" when nothing was shown.
    std::string Shown() const { return user_.LastDialog() ? TrimRight(user_.LastDialog()->text) : ""; }
    std::shared_ptr<testing::CallLog> log_ = std::make_shared<testing::CallLog>();
};

TEST_F(OptionPackageTest, APackageOfEverySlot) {
    Slots(2, 2);
    form_->edPrintDate->SetEditMask(form_->GetDateMask());
    form_->edPrintDate->SetText("2000/01/31");
    const double before = Now();
    ASSERT_TRUE(form_->CollectOptions());
    EXPECT_EQ(user_.Dialogs().size(), 0u);
    const Variant& package = form_->OptionPackage;
    // The framework adds its print-date text after the two own slots, as slot 3.
    EXPECT_EQ(testing::Describe(package[1]), "[[选项1,edNote],[选项2,edNote],[制表日期,edPrintDate]]");
    EXPECT_EQ(testing::Describe(package[2]), "[值1,值2,20000131]");
    const Variant& environment = package[0];
    EXPECT_EQ(environment.LowBound(), 1);
    std::vector<std::string> texts;
    for (int i = 1; i <= 9; ++i) texts.push_back(i == 7 ? "" : VarToStr(environment[i]));
    // ProgramCode comes back upper-cased as "SCHEME" and ProgramType as "R". Entry 2 is the
    // environment count, and entry 3 is 3, the two own slots plus the framework slot.
    EXPECT_EQ(texts, (std::vector<std::string>{"SCHEME", "9", "3", "DEMO", "DS", "KRV", "", "SCHEMES.Class1", "R"}));
    EXPECT_EQ(environment[7].Kind(), VarKind::Date);
    // Entry 7 is compared as a date no earlier than the time taken just before collecting, so it
    // is not a fixed value.
    EXPECT_GE(environment[7].AsDate(), before);
    EXPECT_TRUE(form_->OptionTextsBuilt);
}

TEST_F(OptionPackageTest, MissingSlotsAreWarnedAndNothingIsCollected) {
    struct Case {
        const char* what;
        int own, filled;
        bool shortTexts;
        int environment;
        const char* shown;
    };
    // Each failing case shows its dialog and leaves the package empty. The warned cases pass 7 and
    // 6 as arguments to the message text.
    const Case cases[] = {
        {"slot 6 of 6 left empty", 6, 5, false, 9, "W000003[选择条件文字|7|6]"},
        {"texts cut to the job's own slots", 6, 6, true, 9, "W000002[选择条件文字|7|6]"},
        // One empty argument, which the text's three placeholders do not fit.
        {"no environment", 2, 2, false, 0, "I000003[%s|%s|%s]\r;"},
        {"no options", 0, 0, false, 9, "I000003[%s|%s|%s]\r;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        user_.Reset();
        Slots(c.own, c.filled);
        // With no own slots, OptionCount is zeroed again so the collection finds no options at
        // all.
        if (c.own == 0) form_->OptionCount = 0;
        form_->ShortTexts = c.shortTexts;
        form_->EnvironmentCount = c.environment;
        EXPECT_FALSE(form_->CollectOptions());
        EXPECT_EQ(Shown(), c.shown);
        EXPECT_TRUE(form_->OptionPackage.IsEmpty());
    }
}

TEST_F(OptionPackageTest, PrintDateIsTheNormalisedDateOrEmpty) {
    struct Case {
        int style;
        const char* separator;
        const char* typed;  // "" leaves the mask untouched
        const char* value;
    };
    // Every complete date comes out as 20000131 whatever style it was typed in, including the
    // other year forms of styles 4 and 5. Empty or partial input gives "".
    const Case cases[] = {{1, "/", "", ""},          {1, "/", "2000/01/31", "20000131"}, {4, "/", "89/01/31", "20000131"},
                          {2, "-", "", ""},          {2, "-", "01-31-2000", "20000131"}, {5, "/", "089/01/31", "20000131"},
                          {1, "/", "2000/01/", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " style " + std::to_string(c.style));
        SetStyle(c.style, c.separator);
        form_->edPrintDate->SetEditMask(form_->GetDateMask());
        form_->edPrintDate->SetText(c.typed);
        Variant values = VarArrayCreate(1, 1);
        // A count of 0 puts the print date into slot 1 of the single-element array.
        ASSERT_TRUE(form_->TfrmBaseGene::GetOptionValues(values, 0));
        EXPECT_EQ(VarToStr(values[1]), c.value);
    }
    // A slot beyond the array is an error of the collection, reported, not raised.
    Variant tooShort = VarArrayCreate(1, 1);
    // Slot 5 does not fit in a one-element array. The call returns false and logs E;000030 instead
    // of raising.
    EXPECT_FALSE(form_->TfrmBaseGene::GetOptionValues(tooShort, 5));
    EXPECT_NE(form_->MessageIdLog.find("E;000030"), std::string::npos);
    EXPECT_FALSE(form_->TfrmBaseGene::GetOptionTexts(tooShort, 5));
    // The texts call shows the error, with the message for the slot as its first argument.
    EXPECT_EQ(Shown(), "E000030[I000011[%s|%s|%s]||]");
    // The next successful collection starts with empty logs.
    Variant fits = VarArrayCreate(1, 1);
    EXPECT_TRUE(form_->TfrmBaseGene::GetOptionTexts(fits, 0));
    // A successful call starts the message log afresh.
    EXPECT_EQ(form_->MessageIdLog, "");
}

// ---- the scheme list through the application server --------------------------------------------

template <class Backend>
class SchemeServerFixture : public apptest::CompanyDb<Backend> {
protected:
    void SetUp() override {
        apptest::CompanyDb<Backend>::SetUp();
        // When the company database backend is not available, the base fixture skips the test, and
        // nothing else is set up.
        if (this->IsSkipped()) return;
        Application->ClearMessages();
        user_.Reset();
        // Registers the application server for this database's connection string. TearDown
        // unregisters it by kAppServerName.
        RegisterAppServer(this->ConnectionString());
    }
    void TearDown() override {
        // form_ is set only once Start has run, so a skipped test has no form to free.
        if (form_) form_->Free();
        Application->ProcessMessages();
        UnregisterComObjectFactory(kAppServerName);
    }
    // The form started as the host starts it, against the server at the address, and shown.
    void Start(const std::string& address, int port, const std::string& settings = "") {
        // The installation holds the server address and port, plus optional settings text such as
        // a code page section.
        installation_ = std::make_unique<testing::Installation>(address, port, settings);
        form_ = Create<TfrmScheme>(nullptr);
        form_->SetModuleFileName("/opt/krv/SCHEMEC.so");
        form_->HostServices = Variant(DispatchPtr(std::make_shared<THostServices>(this->ConnectionString())));
        // The user, company and database used throughout this fixture. MessageTextLog explains a
        // failed start.
        ASSERT_TRUE(form_->Initialize(VarArrayOf({"DS", "DEMO", "KRV", 0, ""}))) << form_->MessageTextLog;
        form_->Show();
    }
    // GENES rows of the program: name, creator, names list, values, creation date.
    std::vector<std::string> Genes() {
        // A connection of its own, opened apart from the form, so the rows come from the database
        // itself and not from the form's cached records.
        TKrADOConnection connection(nullptr);
        connection.SetLoginPrompt(false);
        connection.SetConnectionString(this->ConnectionString());
        connection.Open();
        TKrADOQuery query(nullptr);
        query.SetConnection(&connection);
        query.SetSQL("SELECT NCONDITION, CREATOR, SCONDITION, VCONDITION, CREATE_DATE FROM GENES "
                     "WHERE PROGRAMME = 'SCHEME' ORDER BY NCONDITION");
        query.Open();
        std::vector<std::string> rows;
        for (query.First(); !query.Eof(); query.Next()) {
            std::string row;
            // Five columns joined with '|', so a row's name is the text before the first '|'.
            for (int i = 0; i < 5; ++i) row += (i ? "|" : "") + query.Fields(i).AsString();
            rows.push_back(row);
        }
        return rows;
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> captions;
        TListItems* items = form_->lstCondition->Items();
        for (int i = 0; i < items->Count(); ++i) captions.push_back(items->Item(i)->Caption());
        return captions;
    }
    // Returns the first item whose caption matches, or nullptr.
    TListItem* Item(const std::string& caption) const {
        TListItems* items = form_->lstCondition->Items();
        for (int i = 0; i < items->Count(); ++i)
            if (items->Item(i)->Caption() == caption) return items->Item(i);
        return nullptr;
    }
    // Clicks the save button and acts in the scheme dialog as the user.
    void Save(std::function<void(TfrmGeneCondition&)> steps) {
        // The handler must be registered before the click, because the dialog is modal and the
        // steps run while it is shown.
        user_.OnNextModal([&](TCustomForm& shown) { steps(dynamic_cast<TfrmGeneCondition&>(shown)); });
        ASSERT_TRUE(user_.Click(form_->btnInsert));
    }
    void SaveAs(const std::string& name) {
        Save([&](TfrmGeneCondition& d) {
            user_.TypeInto(d.edConName, name);
            user_.Click(d.btnOk);
        });
    }
    void Open(const std::string& caption) {
        form_->lstCondition->UserSelect(Item(caption));
        user_.Click(form_->btnOpen);
    }
    std::string LastDialogText() const { return user_.LastDialog() ? TrimRight(user_.LastDialog()->text) : ""; }

    void EndToEnd();
    void EndToEndThroughTheDaemon() {
        // The log file name includes the process id, so separate runs do not share one file. The
        // log is printed if the daemon fails to start.
        const std::string log = std::filesystem::temp_directory_path() / ("krv-schemes-" + std::to_string(getpid()) + ".log");
        apptest::Daemon daemon(this->ConnectionString(), log);
        ASSERT_TRUE(daemon.Running()) << daemon.Log();
        Start("localhost", daemon.Port());
        // LocalServer is false here, which shows the calls go through the daemon and not in
        // process.
        ASSERT_FALSE(form_->LocalServer);
        EndToEnd();
        std::filesystem::remove(log);
    }

    std::unique_ptr<testing::Installation> installation_;
    TUserDriver user_;
    TfrmScheme* form_ = nullptr;
    // Taken when the fixture is constructed, to match the CREATE_DATE that the save writes.
    std::string today_ = FormatDateTime("yyyymmdd", Date());
};

using SchemeServerTest = SchemeServerFixture<dbtest::SQLiteBackend>;
using SchemeServerPgTest = SchemeServerFixture<dbtest::PostgresBackend>;

template <class Backend>
void SchemeServerFixture<Backend>::EndToEnd() {
    EXPECT_TRUE(Captions().empty());
    // The form's local record set must be active before the list and the row lookups can work.
    ASSERT_TRUE(form_->ClientDataSet1->Active());

    // Save: the due date moved to next month's first day by a rule entered in the dialog.
    form_->edDue->SetText("2024/05/13");
    form_->meMonth->SetText("2024/05");
    form_->spPeriod->SetBeginText("2024/05/01");
    form_->spPeriod->SetEndText("2024/05/31");
    form_->chkFlag->SetChecked(true);
    form_->cboKind->SetItemIndex(1);
    Save([&](TfrmGeneCondition& d) {
        // The dialog's date-field list holds the job's two date fields, edDue and spPeriod. Entry
        // 0 is edDue.
        ASSERT_EQ(d.cbodatecondition->Items()->Count(), 2) << "the job's own date fields";
        d.cbodatecondition->UserSelect(0);
        user_.Click(d.edSetDate);
        // A backspace and then "1" replaces the day value in the spin edit.
        user_.TypeInto(d.seSetDay1, "\b1");
        user_.Focus(d.cboSetDay1);
        d.cboSetDay1->UserSelect(1);
        user_.Focus(d.cboSetDay2);
        d.cboSetDay2->UserSelect(1);
        user_.TypeInto(d.edConName, "月结");
        user_.Click(d.btnOk);
    });
    // The untouched controls store their defaults: a discrete panel with no rows, a choice panel
    // in user-choice mode with empty edits, a count of 0 and an empty note. edDue is stored
    // already moved to 20240601.
    const std::string values = Lines({"20240601", "202405", Fields({"sp_Range", "20240501", "20240531"}),
                                      Fields({"sp_Discrete", ""}), Fields({"sp_UserChoice", "True", "", ""}), "True", "1",
                                      "0", ""});
    EXPECT_EQ(Genes(), (std::vector<std::string>{"月结|DS|" + form_->SchemeFieldList + "|" + values + "|" + today_}));
    EXPECT_EQ(Captions(), (std::vector<std::string>{"月结"}));
    // The list item's first sub-item shows the creation date in the local date format.
    EXPECT_EQ(Item("月结")->SubItems()->Strings(0), DateToStr(Date()));
    EXPECT_EQ(user_.Dialogs().size(), 0u) << LastDialogText();

    // Open it another day, over other conditions: the moved date comes back.
    form_->edDue->SetText("2024/07/20");
    form_->chkFlag->SetChecked(false);
    form_->cboKind->SetItemIndex(2);
    Open("月结");
    // The stored 20240601 is shown back as 2024/06/01 in style 1, whatever date was on screen
    // before the open.
    EXPECT_EQ(form_->edDue->Text(), "2024/06/01");
    EXPECT_TRUE(form_->chkFlag->Checked());
    EXPECT_EQ(form_->cboKind->ItemIndex(), 1);
    EXPECT_EQ(form_->OpenedCount, 1);

    // Rename in place: the row and the local record follow, so it still opens.
    ASSERT_TRUE(Item("月结")->EditCaption("年结"));
    EXPECT_EQ(Genes().size(), 1u);
    EXPECT_EQ(Genes()[0].substr(0, Genes()[0].find('|')), "年结");
    // The form's local record is keyed by name, user and program, and it must follow the rename
    // for later opens to find it.
    EXPECT_TRUE(form_->ClientDataSet1->FindKey({"年结", "DS", "SCHEME"}));
    form_->edDue->SetText("2024/07/20");
    form_->lstCondition->UserSelect(Item("年结"));
    // A double click and the popup menu item N2 both open the scheme, so OpenedCount reaches 3
    // together with the first open.
    user_.DblClick(form_->lstCondition);
    EXPECT_EQ(form_->edDue->Text(), "2024/06/01");
    form_->edDue->SetText("2024/07/20");
    form_->N2->Click();  // the popup menu's item
    EXPECT_EQ(form_->edDue->Text(), "2024/06/01");
    EXPECT_EQ(form_->OpenedCount, 3);

    // Delete, answered No, then Yes.
    form_->lstCondition->UserSelect(Item("年结"));
    // Answering No leaves the row in place, and the dialog names the scheme to be deleted.
    user_.AnswerNextDialog(mrNo);
    user_.Click(form_->btnDelete);
    EXPECT_EQ(LastDialogText(), "确实要删除此方案吗？年结");
    EXPECT_EQ(Genes().size(), 1u);
    user_.AnswerNextDialog(mrYes);
    // The popup item N3 deletes like the button. With Yes, both the row and the list item go.
    form_->N3->Click();  // the popup menu's item
    EXPECT_TRUE(Genes().empty());
    EXPECT_TRUE(Captions().empty());
}

TEST_F(SchemeServerTest, SavedListedOpenedRenamedAndDeletedInProcess) {
    Start("127.0.0.1", 211);
    // With this address and port the form uses the server in this process, as LocalServer shows.
    ASSERT_TRUE(form_->LocalServer);
    EndToEnd();
}

TEST_F(SchemeServerTest, SavedListedOpenedRenamedAndDeletedThroughTheDaemon) { EndToEndThroughTheDaemon(); }

TEST_F(SchemeServerPgTest, SavedListedOpenedRenamedAndDeletedInProcess) {
    Start("127.0.0.1", 211);
    EndToEnd();
}

TEST_F(SchemeServerPgTest, SavedListedOpenedRenamedAndDeletedThroughTheDaemon) { EndToEndThroughTheDaemon(); }

TEST_F(SchemeServerTest, GbNamesAtTheLimitTypedAndRenamedWithTheirChecks) {
    Start("127.0.0.1", 211);
    // Ten GB characters of two bytes each, which is exactly the 20-byte limit on names.
    const std::string twenty = "一二三四五六七八九十";  // 20 bytes
    // The name field keeps only 20 bytes, so the trailing "A" is lost when typed into the dialog.
    SaveAs(twenty + "A");                               // the name field keeps 20 bytes
    SaveAs("Month");
    EXPECT_EQ(Captions(), (std::vector<std::string>{"Month", twenty}));
    ASSERT_EQ(Genes().size(), 2u);
    EXPECT_EQ(Genes()[1].substr(0, twenty.size() + 1), twenty + "|");

    struct Case {
        std::string typed;
        const char* box;  // "" when accepted
        const char* caption;
    };
    // Blank, too long and duplicate names are refused with a box and keep the old caption. An
    // unchanged name shows nothing, and a change of letter case only is accepted. Every case
    // leaves two rows.
    const Case cases[] = {
        {"   ", "方案名不可空白!", "Month"},
        {twenty + "A", "方案名长度不可大于20!", "Month"},
        {twenty, "此方案名称已经存在！", "Month"},
        {"Month", "", "Month"},                 // unchanged: nothing is asked of the server
        {"MONTH", "", "MONTH"},                 // only the letter case differs from before
        {"一二三四五六七八九AB", "", "一二三四五六七八九AB"},  // exactly 20 bytes
    };
    std::string current = "Month";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        user_.ClearDialogs();
        Item(current)->EditCaption(c.typed);
        EXPECT_EQ(LastDialogText(), c.box);
        ASSERT_NE(Item(c.caption), nullptr);
        current = c.caption;
        std::vector<std::string> names;
        for (const std::string& row : Genes()) names.push_back(row.substr(0, row.find('|')));
        EXPECT_NE(std::find(names.begin(), names.end(), current), names.end());
        EXPECT_EQ(names.size(), 2u);
    }
}

TEST_F(SchemeServerTest, ATraditionalChineseScreenStoresGbTextsAndFindsItsSchemesAgain) {
    // The screen runs in code page 950, while the server keeps GB texts.
    Start("127.0.0.1", 211, "[CodePage]\r\nUICodePage=950\r\n");
    // Characters written alike in both scripts, so the screen's BIG5 bytes are known here.
    const auto big5 = [](const std::string& gb) { return WideToAnsi(AnsiToWide(gb, 936), 950); };
    form_->chkFlag->SetChecked(true);
    form_->edNote->SetText(big5("中文"));
    SaveAs(big5("年中"));
    ASSERT_EQ(Genes().size(), 1u);
    EXPECT_EQ(Genes()[0].substr(0, Genes()[0].find('|')), "年中");
    // The note's value line is stored in GB as well, between its neighbouring CR LF line ends.
    EXPECT_NE(Genes()[0].find("\r\n中文\r\n"), std::string::npos) << "values stored as GB too";
    EXPECT_EQ(Captions(), (std::vector<std::string>{big5("年中")}));

    form_->chkFlag->SetChecked(false);
    form_->edNote->SetText("");
    // The BIG5 caption finds the GB row again, and the note comes back in BIG5.
    Open(big5("年中"));
    EXPECT_TRUE(form_->chkFlag->Checked());
    EXPECT_EQ(form_->edNote->Text(), big5("中文"));

    ASSERT_TRUE(Item(big5("年中"))->EditCaption(big5("月中")));
    EXPECT_EQ(Genes()[0].substr(0, Genes()[0].find('|')), "月中");
    form_->lstCondition->UserSelect(Item(big5("月中")));
    user_.AnswerNextDialog(mrYes);
    user_.Click(form_->btnDelete);
    EXPECT_TRUE(Genes().empty()) << LastDialogText();
}

TEST_F(SchemeServerTest, ASaveIsAbandonedWhileTheFieldBeingLeftHoldsABadDate) {
    Start("127.0.0.1", 211);
    // The focused field holds a bad date when the insert button is clicked, so the check on
    // leaving the field stops the save.
    ASSERT_TRUE(user_.Focus(form_->edDue));
    user_.Type("2024/13/45");
    user_.Click(form_->btnInsert);
    EXPECT_NE(LastDialogText().find("执行时间设定错误"), std::string::npos) << LastDialogText();
    EXPECT_TRUE(user_.ModalShows().empty()) << "the dialog never opened";
    EXPECT_TRUE(Genes().empty());
}

TEST_F(SchemeServerTest, ASchemeThatNoLongerFitsTheScreenRestoresWhatItCanAndSaysSo) {
    Start("127.0.0.1", 211);
    // Inserted directly with the server call, bypassing the form. Its value for cboKind.itemindex,
    // "zz", is not an integer.
    Variant damaged = VarArrayOf({"坏方案", "DS", "20240101", "SCHEME", "chkFlag.checked;edNote.text;cboKind.itemindex;edDue.text",
                                  Lines({"True", "note", "zz", "20240101"}), false});
    // An empty text from InsertConTable means the insert succeeded. The list is then loaded again
    // so the row shows.
    ASSERT_EQ(TAppServerCall::InsertConTable(form_->AppServer, damaged), "");
    ASSERT_TRUE(form_->LoadSchemeList());
    form_->cboKind->SetItemIndex(2);
    form_->edDue->SetText("2024/07/20");
    Open("坏方案");
    // The restore stops at "zz". The two pairs before it are restored, and cboKind and edDue keep
    // what was on screen.
    EXPECT_EQ(LastDialogText(), "方案内容与画面不符, 部分条件无法还原!");
    EXPECT_TRUE(form_->chkFlag->Checked());
    EXPECT_EQ(form_->edNote->Text(), "note");
    EXPECT_EQ(form_->cboKind->ItemIndex(), 2);
    EXPECT_EQ(form_->edDue->Text(), "2024/07/20") << "the pairs after the damage stay as they were";
    EXPECT_EQ(form_->OpenedCount, 1) << "the hook runs after a failed restore too";
}

// A server that answers every change with an error text.
DispatchPtr RefusingServer(std::shared_ptr<testing::CallLog> log, bool& recordsFail) {
    auto server = std::make_shared<DispatchObject>();
    // LoadTable answers nothing. AS_GetRecords returns a header row and one scheme row, or the
    // error text while recordsFail is set.
    testing::Script(*server, "Server", "LoadTable", log, [](std::vector<Variant>&) { return Variant(); });
    // recordsFail is held by reference, so the test can switch it on after the form has started.
    testing::Script(*server, "Server", "AS_GetRecords", log, [&recordsFail](std::vector<Variant>&) {
        if (recordsFail) return Variant("服务器忙");
        return VarArrayOf({VarArrayOf({"NCONDITION", "CREATOR", "PROGRAMME", "SCONDITION", "VCONDITION", "CREATE_DATE"}),
                           VarArrayOf({VarArrayOf({"月结", "DS", "SCHEME", "chkFlag.checked", "True\r\n", "20240513"})})});
    });
    // Each changing method returns "拒绝" followed by its own name, so the dialog shows which call
    // was refused.
    for (const char* method : {"InsertConTable", "DeleteConTable", "ChangeConName"})
        testing::Script(*server, "Server", method, log, [method](std::vector<Variant>&) {
            return Variant(std::string("拒绝") + method);
        });
    return server;
}

TEST_F(SchemeServerTest, AServerRefusingEveryChangeLeavesListAndConditionsAsTheyWere) {
    auto log = std::make_shared<testing::CallLog>();
    bool recordsFail = false;
    // The registered factory is replaced before Start, so the form connects to the scripted
    // server.
    UnregisterComObjectFactory(kAppServerName);
    RegisterComObjectFactory(kAppServerName, [&] { return RefusingServer(log, recordsFail); });
    Start("127.0.0.1", 211);
    ASSERT_EQ(Captions(), (std::vector<std::string>{"月结"}));
    EXPECT_EQ(Item("月结")->SubItems()->Strings(0), DateToStr(EncodeDate(2024, 5, 13)));
    form_->edNote->SetText("mine");

    SaveAs("新方案");
    EXPECT_EQ(LastDialogText(), "拒绝InsertConTable");
    // The insert's refusal is shown as an error box, and the list is loaded again afterwards.
    EXPECT_EQ(user_.LastDialog()->type, mtError);
    EXPECT_EQ(Captions(), (std::vector<std::string>{"月结"})) << "reloaded all the same";

    form_->lstCondition->UserSelect(Item("月结"));
    user_.AnswerNextDialog(mrYes);
    user_.Click(form_->btnDelete);
    // The delete's refusal goes through the application's error box, which adds the final period.
    EXPECT_EQ(LastDialogText(), "拒绝DeleteConTable.");  // the application's error box
    EXPECT_EQ(Captions(), (std::vector<std::string>{"月结"}));

    user_.ClearDialogs();
    EXPECT_FALSE(Item("月结")->EditCaption("年结"));
    // A refused rename shows the form's own failure box first and then the server's text, and the
    // old caption stays.
    ASSERT_EQ(user_.Dialogs().size(), 2u);
    EXPECT_EQ(TrimRight(user_.Dialogs()[0].text), "更改方案名失败!");
    EXPECT_EQ(LastDialogText(), "拒绝ChangeConName.");
    EXPECT_EQ(Captions(), (std::vector<std::string>{"月结"}));

    // A provider that answers an error: raised again; the view and the cursor as they were.
    recordsFail = true;
    // Switches the list into report view before the failing load, so the check can show the view
    // was kept.
    form_->ViewReportExecute(nullptr);
    try {
        // The load raises again, with the server's text in the message.
        form_->LoadSchemeList();
        ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
        EXPECT_NE(error.Message().find("服务器忙"), std::string::npos) << error.Message();
    }
    // After the exception, the view style, the screen cursor and the entered conditions are
    // unchanged.
    EXPECT_EQ(form_->lstCondition->ViewStyle(), vsReport);
    EXPECT_EQ(Screen->Cursor(), crDefault);
    EXPECT_EQ(form_->edNote->Text(), "mine");
}

TEST_F(SchemeFormTest, ViewStylesStepWithTheButtonAndFollowTheMenu) {
    // Five clicks starting from the default view. The fifth returns to vsSmallIcon, and each step
    // checks its own menu item.
    const TViewStyle steps[] = {vsSmallIcon, vsList, vsReport, vsIcon, vsSmallIcon};
    TMenuItem* const checked[] = {form_->N8, form_->N9, form_->N10, form_->N7, form_->N8};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        form_->ToolButton1->Click();
        EXPECT_EQ(form_->lstCondition->ViewStyle(), steps[i]);
        EXPECT_TRUE(checked[i]->Checked());
    }
    // The menu item sets the view and moves the check mark, but the button's count is not
    // affected.
    form_->N10->Click();
    EXPECT_EQ(form_->lstCondition->ViewStyle(), vsReport);
    EXPECT_TRUE(form_->N10->Checked());
    EXPECT_FALSE(form_->N8->Checked());
    form_->ToolButton1->Click();
    // The button's sixth click gives vsList, the second style in its cycle, even though the menu
    // had changed the view.
    EXPECT_EQ(form_->lstCondition->ViewStyle(), vsList) << "the button counts its own clicks only";
}

TEST_F(SchemeFormTest, WithoutAServerThereIsNoListAndOpenAndDeleteDoNothing) {
    // With no application server the list cannot load. The open and delete handlers show nothing
    // and change nothing.
    EXPECT_FALSE(form_->LoadSchemeList());
    form_->edNote->SetText("mine");
    form_->btnOpenClick(nullptr);
    form_->btnDeleteClick(nullptr);
    EXPECT_TRUE(user_.Dialogs().empty());
    EXPECT_EQ(form_->OpenedCount, 0);
    EXPECT_EQ(form_->edNote->Text(), "mine");
}

}  // namespace
}  // namespace krv
