// The options form: the generic job form with the run mode, the schedule of a periodic job and its
// dynamic date fields, and the submission of the job to the application server's scheduler.
#pragma once

#include <string>
#include <vector>

#include "forms/BaseGene.h"
#include "forms/DateRuleEntry.h"
#include "platform/Variant.h"

namespace krv {

class TBitBtn;
class TCheckBox;
class TComboBox;
class TEdit;
class TF2Button;
class TGroupBox;
class TLabel;
class TMaskEdit;
class TMenuItem;
class TPanel;
class TPopupMenu;
class TRadioButton;
class TSpeedButton;
class TSpinEdit;
class TTabSheet;

class TfrmBaseOpt : public TfrmBaseGene {
    KRV_CLASS(TfrmBaseOpt)
    explicit TfrmBaseOpt(TComponent* owner);
    ~TfrmBaseOpt() override;

    // ---- overrides of the job form's operations -----------------------------------------------
    // Twelve environment slots, the lookup service, and the run and cycle dates as date fields.
    void InitProgramSettings() override;
    bool Initialize(const Variant& params) override;
    void ConfigureConnection(TSocketConnection& connection) override;
    void LayoutSystemPage() override;
    void AfterRightsLoaded() override;
    // Keeps the run-mode and period fields when the job form sets its own list, and the job's own
    // fields when this form rebuilds the run-mode and period list.
    void SetRequiredFields(const std::string& list) override;
    void HandleLookupKey(Word& key, TWinControl* control) override;
    // Slots 1-9 of the job form, then the run mode (10), the run time (11) and the receivers (12).
    bool GetEnvironment(Variant& environment, int count) override;
    // The job form's package; a periodic job adds the schedule record and the dynamic field list.
    bool CollectOptions() override;

    // ---- operations of the options form --------------------------------------------------------
    // Asks the application server for the user's rights and applies them.
    virtual void LoadUserRights();
    // The control properties a scheme stores, from the job's own pages.
    virtual void BuildSchemeFieldList();
    // CycleDefinition from the cycle controls.
    virtual void BuildCycleDefinition();
    // Prepares the period page each time the period button goes down.
    virtual void PreparePeriodPage();
    // Writes the dynamic-field controls back into the selected entry.
    virtual void StoreDynamicFieldEntry();

    // The job is periodic while the period button is down.
    bool IsPeriodic() const;
    // The schedule record: ["Y", "hh:nn", CycleDefinition, cycle range].
    Variant ScheduleRecord();
    // [count, entry #3 option position, ...] for the entries whose control is an option.
    Variant DynamicFieldList(const Variant& optionTexts, const Variant& optionValues) const;
    // Reports that the server refused the job: with the failure, or when there is none with the
    // server's own description of its last error.
    void ReportJobRefused(std::string failure);

    // ---- published handlers -------------------------------------------------------------------
    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void FormDestroy(TObject* sender);
    void btnOkClick(TObject* sender);
    void btnCancelClick(TObject* sender);
    void btnPeriodClick(TObject* sender);
    void pgOptionChange(TObject* sender);
    void tsPeriodOptionShow(TObject* sender);
    void rdoQueueClick(TObject* sender);
    void rdoExceptTimeClick(TObject* sender);
    void rdoEverydayClick(TObject* sender);
    void rdoEveryWeekClick(TObject* sender);
    void rdoEveryMonthClick(TObject* sender);
    void rdomonth_1Click(TObject* sender);
    void rdomonth_2Click(TObject* sender);
    void rbEveryHourClick(TObject* sender);
    void rbCycleRang_1Click(TObject* sender);
    void rbCycleRang_2Click(TObject* sender);
    void rbCycleRang_3Click(TObject* sender);
    void chkNotifyClick(TObject* sender);
    void btnNotifyClick(TObject* sender);
    void btnSpdClick(TObject* sender);
    void miOKExitClick(TObject* sender);
    void miOKNoExitClick(TObject* sender);
    void cboconditionChange(TObject* sender);
    // Dynamic-field group: a check box clicked, a spin edit or list changed or entered.
    void DynamicCheckClick(TObject* sender);
    void DynamicControlChange(TObject* sender);
    void DynamicControlEnter(TObject* sender);
    // Normalising exits.
    void CycleCountExit(TObject* sender);
    void meMonth_DExit(TObject* sender);
    void SpinZeroExit(TObject* sender);
    void edEveryHourExit(TObject* sender);
    void edEveryHourKeyPress(TObject* sender, char& key);
    void meEndDateExit(TObject* sender);
    // Typing into the count or the end date selects its range end.
    void meCycleRang_2Change(TObject* sender);
    void meEndDateChange(TObject* sender);

    // ---- state --------------------------------------------------------------------------------
    Variant CycleDefinition;
    std::string FirstRunDate;
    std::vector<std::string> DynamicFieldEntries;
    bool PeriodPagePending = false;
    bool DynamicEditing = false;
    bool CloseAfterSubmit = true;
    bool ShowSubmitMenu = true;
    std::string NotifyReceivers;
    std::string PortalStartup;
    std::string PortalServiceAddress;
    std::string JobRequiredFields;
    std::string CycleRequiredFields;
    std::string RangeRequiredFields;
    std::string RunModeRequiredFields;
    int SqlType = 0;
    bool RequiredListRebuilding = false;

    // ---- components: system page ---------------------------------------------------------------
    TGroupBox* grpGenTime = nullptr;
    TRadioButton* rdoRealTime = nullptr;
    TRadioButton* rdoQueue = nullptr;
    TRadioButton* rdoExceptTime = nullptr;
    TPanel* pnlTime = nullptr;
    TMaskEdit* edDate = nullptr;
    TF2Button* btnDate = nullptr;
    TSpinEdit* edHour = nullptr;
    TSpinEdit* edMin = nullptr;
    TSpinEdit* edSec = nullptr;
    TLabel* lblHour = nullptr;
    TLabel* lblMin = nullptr;
    TLabel* lblSec = nullptr;
    TCheckBox* chkNotify = nullptr;
    TF2Button* btnNotify = nullptr;
    TGroupBox* grpAlarm = nullptr;
    TCheckBox* chkBBCall = nullptr;
    TCheckBox* chkShowMessage = nullptr;

    // ---- components: period page ---------------------------------------------------------------
    TTabSheet* tsPeriodOption = nullptr;
    TLabel* lblRunTime = nullptr;
    TSpinEdit* sePeriodHour = nullptr;
    TLabel* lblPeriodHour = nullptr;
    TSpinEdit* sePeriodMin = nullptr;
    TLabel* lblPeriodMin = nullptr;
    TGroupBox* gbCycleStyle = nullptr;
    TRadioButton* rdoEveryday = nullptr;
    TRadioButton* rdoEveryWeek = nullptr;
    TRadioButton* rdoEveryMonth = nullptr;
    TRadioButton* rbEveryHour = nullptr;
    TPanel* pnDay = nullptr;
    TSpinEdit* meDay = nullptr;
    TPanel* pnWeek = nullptr;
    TSpinEdit* meWeek = nullptr;
    TComboBox* cboDayofWeek = nullptr;
    TPanel* pnMonth = nullptr;
    TRadioButton* rdomonth_1 = nullptr;
    TSpinEdit* meMonth_M1 = nullptr;
    TSpinEdit* meMonth_D = nullptr;
    TRadioButton* rdomonth_2 = nullptr;
    TSpinEdit* meMonth_M2 = nullptr;
    TComboBox* cbo1Month_M2 = nullptr;
    TComboBox* cbo2Month_M2 = nullptr;
    TPanel* pnEveryHour = nullptr;
    TEdit* edEveryHour = nullptr;
    TGroupBox* gbCycleRang = nullptr;
    TLabel* lblPeriod11 = nullptr;
    TMaskEdit* meStartDate = nullptr;
    TF2Button* btnStartDate = nullptr;
    TRadioButton* rbCycleRang_1 = nullptr;
    TRadioButton* rbCycleRang_2 = nullptr;
    TSpinEdit* meCycleRang_2 = nullptr;
    TRadioButton* rbCycleRang_3 = nullptr;
    TMaskEdit* meEndDate = nullptr;
    TF2Button* btnEndDate = nullptr;
    TGroupBox* gbDynamicFields = nullptr;
    TLabel* lblCondition2 = nullptr;
    TComboBox* cbocondition = nullptr;
    TPanel* pnEdit = nullptr;
    TCheckBox* edChangeDate = nullptr;
    TSpinEdit* seDay1 = nullptr;
    TComboBox* cboDay1 = nullptr;
    TComboBox* cboDay2 = nullptr;
    TSpinEdit* seDay2 = nullptr;
    TPanel* pnSp = nullptr;
    TCheckBox* spChangeDate_B = nullptr;
    TSpinEdit* seDay_B1 = nullptr;
    TComboBox* cboDay_B1 = nullptr;
    TComboBox* cboDay_B2 = nullptr;
    TSpinEdit* seDay_B2 = nullptr;
    TCheckBox* spChangeDate_E = nullptr;
    TSpinEdit* seDay_E1 = nullptr;
    TComboBox* cboDay_E1 = nullptr;
    TComboBox* cboDay_E2 = nullptr;
    TSpinEdit* seDay_E2 = nullptr;

    // ---- components: bottom panel --------------------------------------------------------------
    TSpeedButton* btnPeriod = nullptr;
    TSpeedButton* btnSpd = nullptr;
    TBitBtn* btnOK02 = nullptr;
    TPopupMenu* pmOKExit = nullptr;
    TMenuItem* miOKExit = nullptr;
    TMenuItem* miOKNoExit = nullptr;

private:
    using RuleSide = TDateRuleSide;

    void BuildScreen();
    void BuildDynamicPanels();
    RuleSide BuildRuleLine(TPanel* panel, int top, const char* const names[5], const char* caption);
    void BindHandlers();
    RuleSide SingleSide() const;
    RuleSide BeginSide() const;
    RuleSide EndSide() const;
    // The sides an entry of that kind shows.
    std::vector<RuleSide> SidesOf(const std::string& entry) const;

    static std::string ItemNames(const std::string& list);
    std::string OwnRequiredFields();
    // The control of that name lies on the system or the period page.
    bool IsFrameworkField(const std::string& name);
    // Sets the required fields as this form's own handlers do.
    void RebuildRequiredFields(const std::string& list);
    std::string MergedRequiredFields() const;
    void SetCycleRequired(const std::string& list);
    void SetRangeRequired(const std::string& list);
    void ShowCyclePanel(TPanel* shown, int left, int top);

    // The first preparation: the dynamic field entries of the job's date and year-month fields.
    void PrepareDynamicFields();
    Variant JobOptionTexts();
    void AddDynamicField(const std::string& name, const Variant& texts, const std::string& kind);
    // The selected entry; false when none is selected.
    bool SelectedEntry(std::string& entry) const;
    void ApplyDynamicEnabling();

    int CycleKind() const;
    bool CycleDefinitionComplete() const;
    Variant CycleRange();
    bool SetRunTime(Variant& environment);

    // Set while an entry is loaded into the controls: their own events store nothing then.
    bool loadingEntry_ = false;
};

}  // namespace krv
