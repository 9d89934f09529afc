// The dialog that names a condition scheme before it is saved: it asks before an existing scheme
// of that name is replaced, and lets the user attach a rule to each of the job's own date fields
// (shift the field's date by N weeks or months, then add D days or take the first or last day of
// that week or month). The rules land in the job form's SchemeDateRules, one entry per field, for
// the capture of the scheme's values to apply.
#pragma once

#include <string>
#include <vector>

#include "forms/DateRuleEntry.h"
#include "forms/KRForm.h"
#include "platform/Variant.h"

namespace krv {

class TBitBtn;
class TCheckBox;
class TComboBox;
class TDBLabel;
class TEdit;
class TGroupBox;
class TPanel;
class TSpinEdit;
class TfrmBaseGene;

class TfrmGeneCondition : public TKRForm {
    KRV_CLASS(TfrmGeneCondition)
    // Owned by the job form; takes its caption, converts its own texts, fills the rule list from
    // the date-field name list (comma separated) less its last `frameworkDateCount` names.
    TfrmGeneCondition(TfrmBaseGene* jobForm, const std::string& dateFieldNames, int frameworkDateCount);

    // Shows the dialog modally and frees it. The answer is [scheme name as typed, the date-field
    // name list, replace confirmed] after OK, three empty texts otherwise.
    static Variant Execute(TfrmBaseGene* jobForm, const std::string& dateFieldNames, int frameworkDateCount);
    Variant Answer() const;

    // One rule entry per own date field of the job form, in the order of cbodatecondition.
    void SetDateEnv();
    // Rebuilds the selected entry from the rule controls.
    void StoreDateRuleEntry();

    // ---- published handlers -------------------------------------------------------------------
    void btnOkClick(TObject* sender);
    void cbodateconditionChange(TObject* sender);
    void RuleCheckClick(TObject* sender);
    void RuleControlChange(TObject* sender);
    void RuleControlEnter(TObject* sender);
    void RuleModeChange(TObject* sender);
    void SpinEditExit(TObject* sender);
    void FormKeyPress(TObject* sender, char& key);

    // ---- state --------------------------------------------------------------------------------
    std::string DateFieldNames;
    int FrameworkDateCount = 4;
    bool ReplaceConfirmed = false;
    // Set once the user entered a rule control; changes store the entry only while it is set.
    bool RuleEditing = false;

    // ---- components ---------------------------------------------------------------------------
    TDBLabel* lblCondition = nullptr;
    TEdit* edConName = nullptr;
    TBitBtn* btnOk = nullptr;
    TBitBtn* btnCancel = nullptr;
    TGroupBox* gbDateFields = nullptr;
    TDBLabel* lblDateCondition = nullptr;
    TComboBox* cbodatecondition = nullptr;
    TPanel* pnEdit = nullptr;
    TCheckBox* edSetDate = nullptr;
    TSpinEdit* seSetDay1 = nullptr;
    TComboBox* cboSetDay1 = nullptr;
    TComboBox* cboSetDay2 = nullptr;
    TSpinEdit* seSetDay2 = nullptr;
    TPanel* pnSp = nullptr;
    TCheckBox* spDate_B = nullptr;
    TSpinEdit* seSetDay_B1 = nullptr;
    TComboBox* cboSetDay_B1 = nullptr;
    TComboBox* cboSetDay_B2 = nullptr;
    TSpinEdit* seSetDay_B2 = nullptr;
    TCheckBox* spDate_E = nullptr;
    TSpinEdit* seSetDay_E1 = nullptr;
    TComboBox* cboSetDay_E1 = nullptr;
    TComboBox* cboSetDay_E2 = nullptr;
    TSpinEdit* seSetDay_E2 = nullptr;

private:
    using RuleSide = TDateRuleSide;

    void BuildScreen();
    // One side's line inside a panel: the check box, "=预定运行日", N, unit, mode, D, "天".
    RuleSide BuildRuleLine(TPanel* panel, int top, const char* const names[5], const char* caption);
    void HookRuleSide(const RuleSide& side);
    RuleSide SingleSide() const;
    RuleSide BeginSide() const;
    RuleSide EndSide() const;
    // The caption cbodatecondition shows for an edit of the job form.
    std::string EditCaption(TControl* edit, const Variant& optionTexts) const;
    Variant JobOptionTexts() const;
    void AddRuleEntry(const std::string& caption, bool range, const std::string& name);
    // Fills the controls from an entry; raises, having changed nothing, on a malformed entry.
    void LoadEntry(const std::string& entry);
    // The sides an entry of that kind shows.
    std::vector<RuleSide> SidesOf(const std::string& entry) const;
    void ApplyEnabling();
    bool SelectedIsRange() const;
    bool SchemeExists(const std::string& name);

    TfrmBaseGene* jobForm_;
    // Set while an entry is being loaded: the controls' own events store nothing then.
    bool loading_ = false;
};

}  // namespace krv
