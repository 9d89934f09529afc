// The scheme dialog driven as a user drives it: the name checks, the replace question, the date
// rules entered per date field and read back as entries, the spin edits' normalising, Enter.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "controls/DBLabel.h"
#include "controls/SelectPnl.h"
#include "forms/BaseGene.h"
#include "forms/GeneConditionCF.h"
#include "platform/Buttons.h"
#include "platform/ExtCtrls.h"
#include "platform/Spin.h"
#include "platform/UserDriver.h"
#include "runtime/LibStrs.h"
#include "tests/forms/ScriptedPeers.h"

namespace krv {
namespace {

// The four date fields every job form carries; the dialog builds no date rules for them.
constexpr const char* kFramework = "edDate,meStartDate,meEndDate,edPrintDate";
// The form's own controls come first: three of them are date fields, and the check box is not.
const std::string kOwnAndFramework = std::string("spRange,edDue,edPlain,chkFlag,") + kFramework;

// Joins the fields with the \x03 separator, as a stored rule entry holds them: Entry({"1",
// "edDue"}) gives "1\x03edDue", and an empty list gives "".
std::string Entry(std::initializer_list<const char*> fields) {
    std::string entry;
    for (const char* field : fields) entry += (entry.empty() ? "" : "\x03") + std::string(field);
    return entry;
}

// A job form whose own options name their controls, as a real job's option texts do.
class TJobForm : public TfrmBaseGene {
public:
    explicit TJobForm(TComponent* owner) : TfrmBaseGene(owner) {}
    // Puts OwnOptions into the 1-based slots, so OwnOptions[0] goes to slot 1, stopping at count
    // or at the end of OwnOptions, whichever comes first; the base class's answer is returned.
    bool GetOptionTexts(Variant& texts, int count) override {
        for (int slot = 1; slot <= count && slot <= static_cast<int>(OwnOptions.size()); ++slot)
            texts[slot] = OwnOptions[slot - 1];
        return TfrmBaseGene::GetOptionTexts(texts, count);
    }
    // Each element is a two-element array of a caption and a control name; with none, only the
    // base class fills the texts.
    std::vector<Variant> OwnOptions;  // [caption, control name]
};

class GeneConditionTest : public ::testing::Test {
protected:
    // The first option page gets a selection panel with a caption, an edit named through a bound
    // label, an edit with neither, and a check box that is no date field.
    void SetUp() override {
        // Messages still queued by an earlier test would otherwise reach this test's form.
        Application->ClearMessages();
        user_.Reset();
        form_ = Create<TJobForm>(nullptr);
        // The dialog copies this caption, as ScreenIsBuiltFromItsDescription checks.
        form_->SetCaption("自动摊提折旧作业[演示公司]");
        // UserId and ProgramCode show up in the validator query logged in
        // BlankNameIsRefusedAndAGoodOneAnswered.
        form_->UserId = "DS";
        form_->ProgramCode = "ZPNR42";
        form_->DatabaseName = "DEMO";
        auto* range = new TSelectPanel(form_);
        range->SetName("spRange");
        range->SetParent(form_->tsOption1);
        range->SetCaption("折旧期间");
        auto* due = new TEdit(form_);
        due->SetName("edDue");
        due->SetParent(form_->tsOption1);
        auto* dueLabel = new TDBLabel(form_);
        dueLabel->SetParent(form_->tsOption1);
        // With its caption fixed and bound to edDue, the label gives edDue its entry "到期日" in the
        // date-field list.
        dueLabel->SetFocusControl(due);
        dueLabel->SetAutoCaption(false);
        dueLabel->SetCaption("到期日");
        // An edit with no label and no caption, so it is listed under its own name.
        for (const char* name : {"edPlain"}) {
            auto* plain = new TEdit(form_);
            plain->SetName(name);
            plain->SetParent(form_->tsOption1);
        }
        auto* flag = new TCheckBox(form_);
        flag->SetName("chkFlag");
        flag->SetParent(form_->tsOption1);

        auto validator = std::make_shared<DispatchObject>();
        // The scripted validator says a name exists when the first element of its fourth argument
        // is in existing_; each call is also written to log_.
        testing::Script(*validator, "Validator", "CheckValue", log_, [this](std::vector<Variant>& args) {
            return Variant(existing_.count(VarToStr(args.at(3)[0])) > 0);
        });
        // CancelEscapeAndAnUnreachableValidator clears this to leave the dialog without a
        // validator.
        form_->ValidatorService = Variant(DispatchPtr(validator));
    }
    void TearDown() override {
        // The form was made without an owner, so nothing else frees it.
        form_->Free();
        Application->ClearMessages();
    }

    // Opens the dialog, runs `steps` inside it as the user, answers what the dialog answered.
    Variant Run(const std::string& names, std::function<void(TfrmGeneCondition&)> steps) {
        // The hook fires for the next modal form only, which is the dialog Execute opens; the
        // steps run while it is shown.
        user_.OnNextModal([&](TCustomForm& shown) { steps(dynamic_cast<TfrmGeneCondition&>(shown)); });
        // The answer is what the Describe checks read: the name, the field names and the replace
        // flag.
        return TfrmGeneCondition::Execute(form_, names, 4);
    }
    // Rule entries are read from the job form, in the order of the dialog's date-field list.
    std::string Rule(int index) const { return form_->SchemeDateRules->Strings(index); }
    // The box pads its text with blanks.
    std::string LastDialogText() const { return user_.LastDialog() ? TrimRight(user_.LastDialog()->text) : ""; }
    // True only for an array of exactly three elements, each an empty varString; HighBound -
    // LowBound == 2 gives three elements whatever the low bound, and a non-array is false.
    static bool ThreeEmptyTexts(const Variant& answer) {
        if (!VarIsArray(answer) || answer.HighBound() - answer.LowBound() != 2) return false;
        for (const Variant& element : answer.Elements())
            if (VarType(element) != varString || !VarToStr(element).empty()) return false;
        return true;
    }

    TUserDriver user_;
    TJobForm* form_ = nullptr;
    // Names the validator reports as already saved; "月结方案" brings up the replace question.
    std::set<std::string> existing_{"月结方案"};
    // Shared, so that the scripted validator writes and the tests read one log.
    std::shared_ptr<testing::CallLog> log_ = std::make_shared<testing::CallLog>();
};

TEST_F(GeneConditionTest, ScreenIsBuiltFromItsDescription) {
    Run(kOwnAndFramework, [](TfrmGeneCondition& d) {
        EXPECT_EQ(d.Caption(), "自动摊提折旧作业[演示公司]");
        EXPECT_EQ(d.ClientWidth(), 420);
        EXPECT_EQ(d.ClientHeight(), 211);
        EXPECT_TRUE(d.BorderIcons().Empty());
        EXPECT_TRUE(d.KeyPreview());
        EXPECT_EQ(d.Font()->Name(), "MS Sans Serif");
        struct Case {
            TControl* control;
            TControl* parent;
            int left, top;
            const char* caption;
        };
        // lblCondition's caption keeps its leading blanks, and the comparison is exact.
        const Case cases[] = {
            {d.lblCondition, &d, 24, 17, "         方案名"}, {d.edConName, &d, 91, 13, ""},
            {d.btnOk, &d, 123, 145, "确定"},                {d.btnCancel, &d, 214, 146, "取消"},
            {d.gbDateFields, &d, 18, 42, "日期字段"},       {d.cbodatecondition, d.gbDateFields, 57, 14, "折旧期间"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.control->Name());
            EXPECT_EQ(c.control->Parent(), c.parent);
            EXPECT_EQ(c.control->Left(), c.left);
            EXPECT_EQ(c.control->Top(), c.top);
            EXPECT_EQ(c.control->Caption(), c.caption);
        }
        EXPECT_EQ(d.lblCondition->FocusControl(), d.edConName);
        EXPECT_EQ(d.edConName->Width(), 121);
        EXPECT_EQ(d.edConName->MaxLength(), 20);
        EXPECT_EQ(d.edConName->Color(), 11534335);
        EXPECT_EQ(d.edConName->TabOrder(), 0);
        EXPECT_EQ(d.btnOk->Hint(), "确定");
        EXPECT_TRUE(d.btnCancel->Cancel());
        EXPECT_EQ(d.btnCancel->ModalResult(), mrCancel);
        EXPECT_EQ(d.edSetDate->Caption(), "变动日期");
        EXPECT_EQ(d.spDate_B->Caption(), "起始日期");
        EXPECT_EQ(d.spDate_E->Caption(), "截止日期");
        // Week or month counts take -99..99 and day counts -999..999, alike for the single date
        // and for both ends of a range.
        for (TSpinEdit* n : {d.seSetDay1, d.seSetDay_B1, d.seSetDay_E1})
            EXPECT_EQ(std::make_pair(n->MinValue(), n->MaxValue()), std::make_pair(-99, 99)) << n->Name();
        for (TSpinEdit* days : {d.seSetDay2, d.seSetDay_B2, d.seSetDay_E2})
            EXPECT_EQ(std::make_pair(days->MinValue(), days->MaxValue()), std::make_pair(-999, 999)) << days->Name();
        EXPECT_EQ(d.cboSetDay1->Items()->CommaText(), "周,月");
        EXPECT_EQ(d.cboSetDay2->Items()->Count(), 3);
        EXPECT_EQ(d.cboSetDay2->Text(), "加/减");
    });
}

TEST_F(GeneConditionTest, EachOwnDateFieldGetsAFreshEntryAndFrameworkFieldsNone) {
    Run(kOwnAndFramework, [&](TfrmGeneCondition& d) {
        // A selection panel by its caption, an edit by its bound label, else by its own name; the
        // check box is no date field.
        EXPECT_EQ(d.cbodatecondition->Items()->CommaText(), "折旧期间,到期日,edPlain");
        EXPECT_TRUE(d.gbDateFields->Enabled());
        // The first field starts selected; being a selection panel it shows pnSp, and both ends'
        // controls stay disabled while no end is ticked.
        EXPECT_EQ(d.cbodatecondition->ItemIndex(), 0);
        EXPECT_TRUE(d.pnSp->Visible());
        EXPECT_FALSE(d.pnEdit->Visible());
        for (TControl* c : std::initializer_list<TControl*>{d.seSetDay_B1, d.cboSetDay_B1, d.cboSetDay_B2,
                                                            d.seSetDay_B2, d.seSetDay_E1, d.seSetDay_E2})
            EXPECT_FALSE(c->Enabled()) << c->Name();
    });
    // One rule per date field, in list order, although nothing was typed.
    ASSERT_EQ(form_->SchemeDateRules->Count(), 3);
    // A range entry: kind "0", the field name, then a group of a flag and four numbers for each
    // end, then "D"; a single field, kind "1", has one such group.
    EXPECT_EQ(Rule(0), Entry({"0", "spRange", "N", "0", "0", "0", "0", "N", "0", "0", "0", "0", "D"}));
    EXPECT_EQ(Rule(1), Entry({"1", "edDue", "N", "0", "0", "0", "0", "D"}));
    EXPECT_EQ(Rule(2), Entry({"1", "edPlain", "N", "0", "0", "0", "0", "D"}));

    // Only the four framework fields: no rules, the dialog only asks for the name.
    Run(kFramework, [](TfrmGeneCondition& d) {
        EXPECT_EQ(d.cbodatecondition->Items()->Count(), 0);
        EXPECT_FALSE(d.gbDateFields->Enabled());
    });
    // The three rules of the first run are gone, so each Execute builds the rules afresh.
    EXPECT_EQ(form_->SchemeDateRules->Count(), 0);
}

TEST_F(GeneConditionTest, AnOptionTextNamesItsEditBeforeTheEditsLabel) {
    // OptionCount 2 makes GetOptionTexts ask for two slots; edOther is not on the form and so adds
    // no entry.
    form_->OwnOptions = {VarArrayOf({"应付日期", "edDue"}), VarArrayOf({"其他", "edOther"})};
    form_->OptionCount = 2;
    Run(kOwnAndFramework, [](TfrmGeneCondition& d) {
        // edDue is listed by its option caption "应付日期" instead of its label's caption.
        EXPECT_EQ(d.cbodatecondition->Items()->CommaText(), "折旧期间,应付日期,edPlain");
    });
}

TEST_F(GeneConditionTest, BlankNameIsRefusedAndAGoodOneAnswered) {
    const Variant answer = Run(kOwnAndFramework, [&](TfrmGeneCondition& d) {
        // Blanks alone count as an empty name; the good name's own blanks are kept in the answer.
        user_.TypeInto(d.edConName, "   ");
        user_.Click(d.btnOk);
        EXPECT_EQ(LastDialogText(), "方案名不可空白!");
        EXPECT_EQ(user_.LastDialog()->type, mtError);
        EXPECT_EQ(d.ModalResult(), mrNone);
        EXPECT_EQ(user_.FocusedControl(), d.edConName);
        // The name is refused before the validator is asked.
        EXPECT_TRUE(log_->Lines().empty());
        // Three backspaces erase the blanks, and the new name has blanks of its own on each side.
        user_.Type("\b\b\b 年度 ");
        user_.Click(d.btnOk);
    });
    // The name as typed, blanks kept; queried for this user and program.
    EXPECT_EQ(testing::Describe(answer), "[ 年度 ," + kOwnAndFramework + ",False]");
    EXPECT_EQ(log_->Lines(), std::vector<std::string>{"Validator.CheckValue(GENES,01,DEMO,[ 年度 ,DS,ZPNR42],<empty>)"});
}

TEST_F(GeneConditionTest, NameIsCutAtTwentyBytesWithoutSplittingACharacter) {
    struct Case {
        std::string typed;
        std::string kept;
    };
    const Case cases[] = {
        {std::string(25, 'a'), std::string(20, 'a')},
        {"方案方案方案方案方案方案", "方案方案方案方案方案"},   // 12 GB characters, 10 fit
        {std::string(19, 'b') + "案", std::string(19, 'b')},  // the 20th byte cannot hold half of one
    };
    // Each case opens the dialog anew with only the framework fields, so only the name decides the
    // answer.
    for (const Case& c : cases) {
        const Variant answer = Run(kFramework, [&](TfrmGeneCondition& d) {
            user_.TypeInto(d.edConName, c.typed);
            user_.Click(d.btnOk);
        });
        // The cut is counted in GB bytes: 12 two-byte characters are 24 bytes and 10 fit; 19 + 2
        // bytes is 21, so the last character is dropped whole.
        EXPECT_EQ(VarToStr(answer[0]), c.kept) << c.typed;
    }
}

TEST_F(GeneConditionTest, ExistingNameAsksBeforeReplacing) {
    const Variant answer = Run(kFramework, [&](TfrmGeneCondition& d) {
        user_.TypeInto(d.edConName, "月结方案");
        // Cancel on the question keeps the dialog open with the name focused; the second Click,
        // answered with OK, closes it with True as the third element.
        user_.AnswerNextDialog(mrCancel);
        user_.Click(d.btnOk);
        EXPECT_EQ(LastDialogText(), "此方案名已存在！是否将原来的方案替换为此方案?");
        EXPECT_EQ(user_.LastDialog()->buttons, mbOKCancel);
        EXPECT_EQ(d.ModalResult(), mrNone);
        EXPECT_FALSE(d.ReplaceConfirmed);
        EXPECT_EQ(user_.FocusedControl(), d.edConName);
        user_.AnswerNextDialog(mrOk);
        user_.Click(d.btnOk);
    });
    EXPECT_EQ(testing::Describe(answer), std::string("[月结方案,") + kFramework + ",True]");
}

TEST_F(GeneConditionTest, CancelEscapeAndAnUnreachableValidator) {
    const Variant cancelled = Run(kFramework, [&](TfrmGeneCondition& d) {
        user_.TypeInto(d.edConName, "月结方案");
        user_.Click(d.btnCancel);
    });
    // Cancel closes with three empty texts, even after an existing name, and asks the validator
    // nothing, as the empty log below shows.
    EXPECT_TRUE(ThreeEmptyTexts(cancelled)) << testing::Describe(cancelled);
    const Variant escaped = Run(kFramework, [&](TfrmGeneCondition& d) {
        user_.TypeInto(d.edConName, "新方案");
        // "\x1b" is Escape, which closes the dialog as Cancel does.
        user_.Type("\x1b");
    });
    EXPECT_TRUE(ThreeEmptyTexts(escaped)) << testing::Describe(escaped);
    EXPECT_TRUE(log_->Lines().empty());

    // No answer from the validator closes with OK and no replace; the save decides then.
    form_->ValidatorService.Clear();
    const Variant unchecked = Run(kFramework, [&](TfrmGeneCondition& d) {
        user_.TypeInto(d.edConName, "月结方案");
        user_.Click(d.btnOk);
    });
    EXPECT_EQ(testing::Describe(unchecked), std::string("[月结方案,") + kFramework + ",False]");
}

TEST_F(GeneConditionTest, RulesTypedPerFieldAreReadBackAsEntries) {
    Run(kOwnAndFramework, [&](TfrmGeneCondition& d) {
        // The edit field: next month's first day.
        d.cbodatecondition->UserSelect(1);
        EXPECT_TRUE(d.pnEdit->Visible());
        EXPECT_FALSE(d.pnSp->Visible());
        EXPECT_FALSE(d.seSetDay1->Enabled());
        user_.Click(d.edSetDate);
        EXPECT_TRUE(d.seSetDay1->Enabled());
        EXPECT_TRUE(d.seSetDay2->Enabled());
        // "\b" deletes the "0" shown, then "1" is typed.
        user_.TypeInto(d.seSetDay1, "\b1");
        user_.Focus(d.cboSetDay1);
        // Index 1 of cboSetDay1 is "月"; index 1 of cboSetDay2 shows "第一天" and turns the day count
        // off.
        d.cboSetDay1->UserSelect(1);
        user_.Focus(d.cboSetDay2);
        d.cboSetDay2->UserSelect(1);
        EXPECT_FALSE(d.seSetDay2->Enabled());  // days count only with "加/减"

        // The range: its end three weeks back, plus five days.
        d.cbodatecondition->UserSelect(0);
        // Only the ticked end enables its controls; the start end stays disabled.
        user_.Click(d.spDate_E);
        user_.TypeInto(d.seSetDay_E1, "\b-3");
        user_.TypeInto(d.seSetDay_E2, "\b5");
        EXPECT_FALSE(d.seSetDay_B1->Enabled());

        // Coming back shows what was entered.
        d.cbodatecondition->UserSelect(1);
        EXPECT_TRUE(d.edSetDate->Checked());
        EXPECT_EQ(d.seSetDay1->Text(), "1");
        EXPECT_EQ(d.cboSetDay2->Text(), "第一天");
        user_.TypeInto(d.edConName, "新方案");
        user_.Click(d.btnOk);
    });
    const std::string single = Rule(1);
    // Traced from the controls: Y from edSetDate, 1 from seSetDay1, 1 for "月", 1 for "第一天", and 0
    // days because seSetDay2 was disabled.
    EXPECT_EQ(single, Entry({"1", "edDue", "Y", "1", "1", "1", "0", "D"}));
    // Only the end group is filled: Y, -3, index 0 ("周"), index 0 ("加/减"), and 5 days.
    EXPECT_EQ(Rule(0), Entry({"0", "spRange", "N", "0", "0", "0", "0", "Y", "-3", "0", "0", "5", "D"}));
    EXPECT_EQ(Rule(2), Entry({"1", "edPlain", "N", "0", "0", "0", "0", "D"}));
    // What the capture makes of the single rule for a field showing 2024/05/13.
    EXPECT_EQ(ShiftDateByRule("20240513", "1", "1", "0", "1"), "20240601");
}

TEST_F(GeneConditionTest, SpinEditsAreNormalisedWhenLeft) {
    struct Case {
        const char* typed;
        const char* shown;
    };
    // Zero or no integer reads "0"; a number out of range is brought back into it.
    const Case cases[] = {{"\b-", "0"}, {"\b-0", "0"}, {"\b150", "99"}, {"\b-150", "-99"}, {"\b12", "12"}};
    Run(kOwnAndFramework, [&](TfrmGeneCondition& d) {
        d.cbodatecondition->UserSelect(1);
        user_.Click(d.edSetDate);
        // Each case is typed over the previous one; moving focus to edConName normalises the spin
        // edit and stores the rule at once.
        for (const Case& c : cases) {
            user_.TypeInto(d.seSetDay1, c.typed);
            user_.Focus(d.edConName);
            EXPECT_EQ(d.seSetDay1->Text(), c.shown) << c.typed;
            // The stored rule follows the shown value while the dialog is still open.
            EXPECT_EQ(Rule(1), Entry({"1", "edDue", "Y", c.shown, "0", "0", "0", "D"})) << c.typed;
        }
        user_.TypeInto(d.seSetDay2, "\b-1000");
        user_.Focus(d.edConName);
        EXPECT_EQ(d.seSetDay2->Text(), "-999");
    });
    // After the dialog closes, the last case "12" and the clamped day count -999 remain.
    EXPECT_EQ(Rule(1), Entry({"1", "edDue", "Y", "12", "0", "0", "-999", "D"}));
}

TEST_F(GeneConditionTest, MalformedEntryLeavesTheControlsAsShown) {
    Run(kOwnAndFramework, [&](TfrmGeneCondition& d) {
        d.cbodatecondition->UserSelect(1);
        user_.Click(d.edSetDate);
        // edPlain's stored rule is overwritten with a count "x" that is no number while the dialog
        // is open, before edPlain is selected.
        form_->SchemeDateRules->SetStrings(2, Entry({"1", "edPlain", "Y", "x", "7", "0", "0", "D"}));
        // The load stops at "x", so the controls keep what edDue showed (ticked, index 0) instead
        // of edPlain's "7".
        d.cbodatecondition->UserSelect(2);
        EXPECT_TRUE(d.edSetDate->Checked());
        EXPECT_EQ(d.cboSetDay1->ItemIndex(), 0);
    });
    // The store after the failed load writes what the controls show.
    EXPECT_EQ(Rule(2), Entry({"1", "edPlain", "Y", "0", "0", "0", "0", "D"}));
}

TEST_F(GeneConditionTest, EnterMovesOnAndDoesNotPressOk) {
    Run(kFramework, [&](TfrmGeneCondition& d) {
        // Enter in the name edit only moves focus to OK; the validator is not asked.
        user_.TypeInto(d.edConName, "新方案\r");
        EXPECT_EQ(user_.FocusedControl(), d.btnOk);
        EXPECT_EQ(d.ModalResult(), mrNone);
        EXPECT_TRUE(log_->Lines().empty());
        user_.Type("\r");  // on the focused button Enter clicks it
        EXPECT_EQ(d.ModalResult(), mrOk);
    });
}

}  // namespace
}  // namespace krv
