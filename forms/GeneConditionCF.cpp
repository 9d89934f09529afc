/*
 * A modal dialog that names a scheme for a job form and edits the rules that move the job's own
 * date fields. The constructor builds the controls and then fills the job form's SchemeDateRules
 * with one entry per date field, adding a caption to cbodatecondition at the same time, so item i
 * of the list describes entry i. Choosing an item loads its entry into the single-date or the
 * range panel. Clicks and edits in those controls write the entry straight back, guarded by
 * loading_ and RuleEditing. Execute returns the scheme name, the date field names and whether
 * replacing an existing scheme was confirmed.
 */
#include "forms/GeneConditionCF.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "controls/DBLabel.h"
#include "controls/SelectPnl.h"
#include "forms/BaseGene.h"
#include "platform/Buttons.h"
#include "platform/CreateControl.h"
#include "platform/ExtCtrls.h"
#include "platform/Spin.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"
#include "runtime/LibStrs.h"

namespace krv {

const TClassInfo& TfrmGeneCondition::StaticClassInfo() {
    // Registers the handlers under their names on top of TKRForm's class information.
    static const TClassInfo info =
        TClassBuilder<TfrmGeneCondition>("TfrmGeneCondition", TKRForm::StaticClassInfo())
            .Method("btnOkClick", &TfrmGeneCondition::btnOkClick)
            .Method("cbodateconditionChange", &TfrmGeneCondition::cbodateconditionChange)
            .Method("RuleCheckClick", &TfrmGeneCondition::RuleCheckClick)
            .Method("RuleControlChange", &TfrmGeneCondition::RuleControlChange)
            .Method("RuleControlEnter", &TfrmGeneCondition::RuleControlEnter)
            .Method("RuleModeChange", &TfrmGeneCondition::RuleModeChange)
            .Method("SpinEditExit", &TfrmGeneCondition::SpinEditExit)
            .Build();
    return info;
}

TfrmGeneCondition::TfrmGeneCondition(TfrmBaseGene* jobForm, const std::string& dateFieldNames,
                                     int frameworkDateCount)
    : TKRForm(jobForm), jobForm_(jobForm) {
    SetName("frmGeneCondition");
    // The controls must exist before SetDateEnv fills the list and builds the entries from them,
    // and DateFieldNames and FrameworkDateCount must be set before that call.
    BuildScreen();
    SetCaption(jobForm->Caption());
    TranslateForm();
    DateFieldNames = dateFieldNames;
    FrameworkDateCount = frameworkDateCount;
    SetDateEnv();
    ReplaceConfirmed = false;
}

Variant TfrmGeneCondition::Execute(TfrmBaseGene* jobForm, const std::string& dateFieldNames,
                                   int frameworkDateCount) {
    // The dialog is freed on both the normal and the exception path, and its answer is read before
    // it is freed.
    auto* dialog = Create<TfrmGeneCondition>(jobForm, dateFieldNames, frameworkDateCount);
    Variant answer;
    try {
        dialog->ShowModal();
        answer = dialog->Answer();
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
    return answer;
}

Variant TfrmGeneCondition::Answer() const {
    // Any result other than OK gives three empty strings.
    if (ModalResult() != mrOk) return VarArrayOf({"", "", ""});
    return VarArrayOf({edConName->Text(), DateFieldNames, ReplaceConfirmed});
}

// ---- screen -------------------------------------------------------------------------------------

void TfrmGeneCondition::BuildScreen() {
    SetClientWidth(420);
    SetClientHeight(211);
    SetBorderIcons({});
    // KeyPreview lets FormKeyPress see Enter before the focused control does.
    SetKeyPreview(true);
    Font()->SetName("MS Sans Serif");
    OnKeyPress = TKeyPressEvent(this, &TfrmGeneCondition::FormKeyPress);

    edConName = CreateControl<TEdit>(this, this, "edConName");
    edConName->SetBounds(91, 13, 121, edConName->Height());
    edConName->SetMaxLength(20);
    edConName->SetColor(11534335);
    edConName->SetTabOrder(0);

    lblCondition = CreateControl<TDBLabel>(this, this, "lblCondition");
    lblCondition->SetAutoAlign(false);
    lblCondition->SetAutoCaption(false);
    lblCondition->SetFocusControl(edConName);
    lblCondition->SetCaption("         方案名");
    lblCondition->SetLeft(24);
    lblCondition->SetTop(17);

    btnOk = CreateControl<TBitBtn>(this, this, "btnOk");
    btnOk->SetBounds(123, 145, 75, 25);
    btnOk->SetCaption("确定");
    btnOk->SetHint("确定");
    btnOk->SetTabOrder(1);
    // OK has no modal result of its own; btnOkClick sets it only after the name has been checked.
    btnOk->OnClick = TNotifyEvent(this, &TfrmGeneCondition::btnOkClick);

    btnCancel = CreateControl<TBitBtn>(this, this, "btnCancel");
    btnCancel->SetBounds(214, 146, 75, 25);
    btnCancel->SetCaption("取消");
    btnCancel->SetHint("取消");
    // Escape presses Cancel, and its modal result closes the dialog with no answer.
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    btnCancel->SetTabOrder(2);

    gbDateFields = CreateControl<TGroupBox>(this, this, "gbDateFields");
    gbDateFields->SetBounds(18, 42, 382, 90);
    gbDateFields->SetCaption("日期字段");
    gbDateFields->SetTabOrder(3);

    cbodatecondition = CreateControl<TComboBox>(this, gbDateFields, "cbodatecondition");
    cbodatecondition->SetStyle(csDropDownList);
    cbodatecondition->SetBounds(57, 14, 168, cbodatecondition->Height());
    cbodatecondition->OnChange = TNotifyEvent(this, &TfrmGeneCondition::cbodateconditionChange);
    lblDateCondition = CreateControl<TDBLabel>(this, gbDateFields, "lblDateCondition");
    lblDateCondition->SetAutoCaption(false);
    lblDateCondition->SetFocusControl(cbodatecondition);
    lblDateCondition->SetCaption("      条件");

    // The single-date panel and the range panel share one place; the range panel shows instead
    // when the chosen field is a range.
    auto makeRulePanel = [&](const char* name) {
        auto* panel = CreateControl<TPanel>(this, gbDateFields, name);
        panel->SetBounds(2, 38, 378, 50);
        panel->SetCaption("");
        panel->SetBevelOuter(bvNone);
        return panel;
    };
    // Copies the controls of a built side into the member pointers that SingleSide, BeginSide and
    // EndSide later read.
    auto keepSide = [](const auto& side, TCheckBox*& ticked, TSpinEdit*& n, TComboBox*& unit, TComboBox*& mode,
                       TSpinEdit*& d) {
        ticked = side.ticked;
        n = side.n;
        unit = side.unit;
        mode = side.mode;
        d = side.d;
    };

    pnEdit = makeRulePanel("pnEdit");
    static const char* const singleNames[5] = {"edSetDate", "seSetDay1", "cboSetDay1", "cboSetDay2", "seSetDay2"};
    keepSide(BuildRuleLine(pnEdit, 4, singleNames, "变动日期"), edSetDate, seSetDay1, cboSetDay1, cboSetDay2,
             seSetDay2);

    pnSp = makeRulePanel("pnSp");
    pnSp->SetVisible(false);
    static const char* const beginNames[5] = {"spDate_B", "seSetDay_B1", "cboSetDay_B1", "cboSetDay_B2", "seSetDay_B2"};
    // The range panel holds two lines, the begin at top 2 and the end at top 26, in the same space
    // as the single line.
    keepSide(BuildRuleLine(pnSp, 2, beginNames, "起始日期"), spDate_B, seSetDay_B1, cboSetDay_B1, cboSetDay_B2,
             seSetDay_B2);
    static const char* const endNames[5] = {"spDate_E", "seSetDay_E1", "cboSetDay_E1", "cboSetDay_E2", "seSetDay_E2"};
    keepSide(BuildRuleLine(pnSp, 26, endNames, "截止日期"), spDate_E, seSetDay_E1, cboSetDay_E1, cboSetDay_E2,
             seSetDay_E2);
}

TfrmGeneCondition::RuleSide TfrmGeneCondition::BuildRuleLine(TPanel* panel, int top, const char* const names[5],
                                                             const char* caption) {
    // Every control of a line starts disabled with value 0 or its first item; ApplyEnabling turns
    // them on once an entry is loaded.
    RuleSide side{};
    side.ticked = CreateControl<TCheckBox>(this, panel, names[0]);
    side.ticked->SetBounds(4, top, 72, 17);
    side.ticked->SetCaption(caption);
    auto* runDay = new TLabel(this);
    runDay->SetParent(panel);
    runDay->SetBounds(78, top + 2, 66, 13);
    runDay->SetCaption("=预定运行日");

    auto makeSpin = [&](const char* name, int left, int limit) {
        auto* spin = CreateControl<TSpinEdit>(this, panel, name);
        spin->SetBounds(left, top, 44, 21);
        spin->SetMinValue(-limit);
        spin->SetMaxValue(limit);
        spin->SetValue(0);
        spin->SetEnabled(false);
        return spin;
    };
    auto makeList = [&](const char* name, int left, int width, std::initializer_list<const char*> items) {
        auto* list = CreateControl<TComboBox>(this, panel, name);
        list->SetStyle(csDropDownList);
        list->SetBounds(left, top, width, 21);
        for (const char* item : items) list->Items()->Add(item);
        list->SetItemIndex(0);
        list->SetEnabled(false);
        return list;
    };
    // N ranges over -99..99, D over -999..999; SpinEntryText clamps stored values to these limits.
    side.n = makeSpin(names[1], 146, 99);
    // Item positions are the stored codes: unit 0 weeks, 1 months; mode 0 add days, 1 first day, 2
    // last day.
    side.unit = makeList(names[2], 192, 40, {"周", "月"});
    side.mode = makeList(names[3], 234, 70, {"加/减", "第一天", "最后一天"});
    side.d = makeSpin(names[4], 306, 999);
    auto* days = new TLabel(this);
    days->SetParent(panel);
    days->SetBounds(354, top + 2, 12, 13);
    days->SetCaption("天");
    HookRuleSide(side);
    return side;
}

void TfrmGeneCondition::HookRuleSide(const RuleSide& side) {
    const TNotifyEvent enter(this, &TfrmGeneCondition::RuleControlEnter);
    const TNotifyEvent change(this, &TfrmGeneCondition::RuleControlChange);
    const TNotifyEvent spinExit(this, &TfrmGeneCondition::SpinEditExit);
    // The tick box goes to RuleCheckClick and stores at once; the mode list has its own handler
    // because it also changes whether D is enabled.
    side.ticked->OnClick = TNotifyEvent(this, &TfrmGeneCondition::RuleCheckClick);
    side.ticked->OnEnter = enter;
    for (TSpinEdit* spin : {side.n, side.d}) {
        spin->OnEnter = enter;
        spin->OnChange = change;
        spin->OnExit = spinExit;
    }
    side.unit->OnEnter = enter;
    side.unit->OnChange = change;
    side.mode->OnEnter = enter;
    side.mode->OnChange = TNotifyEvent(this, &TfrmGeneCondition::RuleModeChange);
}

TfrmGeneCondition::RuleSide TfrmGeneCondition::SingleSide() const {
    return {edSetDate, seSetDay1, cboSetDay1, cboSetDay2, seSetDay2};
}
TfrmGeneCondition::RuleSide TfrmGeneCondition::BeginSide() const {
    return {spDate_B, seSetDay_B1, cboSetDay_B1, cboSetDay_B2, seSetDay_B2};
}
TfrmGeneCondition::RuleSide TfrmGeneCondition::EndSide() const {
    return {spDate_E, seSetDay_E1, cboSetDay_E1, cboSetDay_E2, seSetDay_E2};
}

// ---- rule entries -------------------------------------------------------------------------------

void TfrmGeneCondition::SetDateEnv() {
    // Resets the lists and empties both the rule list and the caption list, so the two are rebuilt
    // together and stay index-aligned.
    for (TComboBox* list : {cboSetDay1, cboSetDay2, cboSetDay_B1, cboSetDay_B2, cboSetDay_E1, cboSetDay_E2})
        list->SetItemIndex(0);
    jobForm_->SchemeDateRules->Clear();
    cbodatecondition->Items()->Clear();
    const Variant optionTexts = JobOptionTexts();

    const std::vector<std::string> names = SplitItems(DateFieldNames, ',');
    // The framework's date fields are the last FrameworkDateCount names and get no entry. Example:
    // "a,b,c,d" with a count of 2 leaves a and b.
    const int ownCount = std::max(0, static_cast<int>(names.size()) - FrameworkDateCount);
    for (int i = 0; i < ownCount; ++i) {
        const std::string name = Trim(names[i]);
        // A name that is empty, not found, or neither a selection panel nor an edit gets neither a
        // caption nor an entry.
        TComponent* found = name.empty() ? nullptr : jobForm_->FindComponent(name);
        if (auto* panel = dynamic_cast<TSelectPanel*>(found))
            AddRuleEntry(panel->Caption(), true, name);
        else if (auto* edit = dynamic_cast<TCustomEdit*>(found))
            AddRuleEntry(EditCaption(edit, optionTexts), false, name);
    }

    const bool any = cbodatecondition->Items()->Count() > 0;
    gbDateFields->SetEnabled(any);
    if (!any) return;
    cbodatecondition->SetItemIndex(0);
    // Called directly so the first entry is loaded and enabling applied when the dialog opens.
    cbodateconditionChange(cbodatecondition);
}

Variant TfrmGeneCondition::JobOptionTexts() const {
    // Laid out as the option package has them: slots 1..N, the job's own first.
    Variant texts = VarArrayCreate(1, std::max(1, jobForm_->OptionCount));
    try {
        // Only the job's own options are asked for: the count leaves out the framework's options.
        jobForm_->GetOptionTexts(texts, jobForm_->OptionCount - jobForm_->FrameworkOptionCount);
    } catch (const std::exception&) {
        // Without option texts the captions come from the controls themselves.
    }
    return texts;
}

std::string TfrmGeneCondition::EditCaption(TControl* edit, const Variant& optionTexts) const {
    // A caption is looked for in this order: an option text pair whose second element is the
    // edit's name, a published Caption property, a TDBLabel on the job form that focuses the edit,
    // and finally the edit's name.
    for (const Variant& pair : optionTexts.Elements()) {
        if (VarIsArray(pair) && pair.HighBound() - pair.LowBound() >= 1 &&
            VarToStr(pair[pair.LowBound() + 1]) == edit->Name())
            return VarToStr(pair[pair.LowBound()]);
    }
    if (IsPublishedProp(edit, "Caption")) return GetStrProp(edit, "Caption");
    for (TComponent* component : jobForm_->ComponentList()) {
        auto* label = dynamic_cast<TDBLabel*>(component);
        if (label && label->FocusControl() == edit) return label->Caption();
    }
    return edit->Name();
}

void TfrmGeneCondition::AddRuleEntry(const std::string& caption, bool range, const std::string& name) {
    cbodatecondition->Items()->Add(caption);
    // The new entry takes its sides from what the controls show at that moment, which during
    // construction are their initial values; the value kind is always "D" here.
    jobForm_->SchemeDateRules->Add(
        NewRuleEntry(range, name, "D", range ? std::vector<RuleSide>{BeginSide(), EndSide()} : std::vector<RuleSide>{SingleSide()}));
}

bool TfrmGeneCondition::SelectedIsRange() const {
    const int index = cbodatecondition->ItemIndex();
    // False when nothing is selected or the index lies outside the rule list.
    return index >= 0 && index < jobForm_->SchemeDateRules->Count() &&
           IsRangeRuleEntry(jobForm_->SchemeDateRules->Strings(index));
}

std::vector<TfrmGeneCondition::RuleSide> TfrmGeneCondition::SidesOf(const std::string& entry) const {
    if (IsRangeRuleEntry(entry)) return {BeginSide(), EndSide()};
    return {SingleSide()};
}

void TfrmGeneCondition::StoreDateRuleEntry() {
    const int index = cbodatecondition->ItemIndex();
    TStringList& rules = *jobForm_->SchemeDateRules;
    // With no valid selection nothing is stored.
    if (index < 0 || index >= rules.Count()) return;
    // The sides are chosen by the stored entry's own kind, not by the panel currently visible.
    rules.SetStrings(index, RuleEntryFromSides(rules.Strings(index), SidesOf(rules.Strings(index))));
}

void TfrmGeneCondition::LoadEntry(const std::string& entry) {
    // If LoadRuleEntry raises, the panels keep their visibility as well as their values.
    LoadRuleEntry(entry, SidesOf(entry));
    pnEdit->SetVisible(!IsRangeRuleEntry(entry));
    pnSp->SetVisible(IsRangeRuleEntry(entry));
}

void TfrmGeneCondition::ApplyEnabling() {
    const int index = cbodatecondition->ItemIndex();
    if (index < 0 || index >= jobForm_->SchemeDateRules->Count()) return;
    const std::string entry = jobForm_->SchemeDateRules->Strings(index);
    ApplyRuleEnabling(entry, SidesOf(entry));
}

// ---- handlers -----------------------------------------------------------------------------------

void TfrmGeneCondition::cbodateconditionChange(TObject*) {
    // Cleared so that the change events the load causes do not count as user edits.
    RuleEditing = false;
    const int index = cbodatecondition->ItemIndex();
    if (index < 0 || index >= jobForm_->SchemeDateRules->Count()) return;
    const std::string entry = jobForm_->SchemeDateRules->Strings(index);
    // loading_ keeps RuleCheckClick, RuleModeChange and RuleControlChange from storing half-loaded
    // values.
    loading_ = true;
    try {
        LoadEntry(entry);
    } catch (const std::exception&) {
        // A malformed entry leaves the controls as they were.
    }
    loading_ = false;
    ApplyEnabling();
    // Writing back makes the entry match the controls, e.g. a clamped spin value. After a
    // malformed entry, the entry takes the controls' current values and keeps its kind, name and
    // value kind.
    StoreDateRuleEntry();
}

void TfrmGeneCondition::RuleCheckClick(TObject*) {
    if (loading_) return;
    ApplyEnabling();
    // A tick is stored even before RuleEditing is set, because a click is always a user action.
    StoreDateRuleEntry();
}

void TfrmGeneCondition::RuleControlChange(TObject*) {
    // Stores only once a rule control has been entered and no load is running, so changes made by
    // the program are not written back.
    if (RuleEditing && !loading_) StoreDateRuleEntry();
}

void TfrmGeneCondition::RuleModeChange(TObject* sender) {
    if (loading_) return;
    // Enabling is updated first so that D is switched on or off for the new mode; the store then
    // follows RuleControlChange's rules.
    ApplyEnabling();
    RuleControlChange(sender);
}

void TfrmGeneCondition::RuleControlEnter(TObject*) { RuleEditing = true; }

void TfrmGeneCondition::SpinEditExit(TObject* sender) {
    auto* spin = dynamic_cast<TSpinEdit*>(sender);
    if (!spin) return;
    int64_t value = 0;
    // Non-integers and any text parsing to zero become "0"; e.g. "abc" and "-0" both become "0".
    // Other values are left as they are.
    if (!TryStrToInt64(Trim(spin->Text()), value) || value == 0) spin->SetText("0");
}

void TfrmGeneCondition::FormKeyPress(TObject*, char& key) {
    if (key != '\r') return;
    // Clearing the key stops the default Enter handling, and focus moves forward to the next tab
    // stop.
    key = 0;
    SelectNext(ActiveControl(), true, true);
}

void TfrmGeneCondition::btnOkClick(TObject*) {
    const std::string name = edConName->Text();
    // A name made only of blanks counts as empty, and the dialog stays open with the name focused.
    if (Trim(name).empty()) {
        MessageDlgConverted(GetLangText(kClassName, "sEmptyProjName", "方案名不可空白!", true), mtError, {mbOK});
        edConName->SetFocus();
        return;
    }
    if (SchemeExists(name)) {
        const std::string question =
            GetLangText(kClassName, "sReplaceProj", "此方案名已存在！是否将原来的方案替换为此方案?", true);
        // Declining leaves the dialog open so another name can be typed.
        if (MessageDlgConverted(question, mtConfirmation, mbOKCancel) != mrOk) {
            edConName->SetFocus();
            return;
        }
        // Sent back in the answer as the third element, so the caller knows to replace the
        // existing scheme.
        ReplaceConfirmed = true;
    }
    SetModalResult(mrOk);
}

bool TfrmGeneCondition::SchemeExists(const std::string& name) {
    // No answer is no scheme of that name: the save itself then refuses to overwrite one.
    Variant row;
    // The lookup key is the name together with the job form's user id and program code; only the
    // returned flag is used, and the row is discarded.
    return jobForm_->QueryValidator("GENES", "01", VarArrayOf({name, jobForm_->UserId, jobForm_->ProgramCode}), row,
                                    false);
}

}  // namespace krv
