// The generic job form from which every job form of the family derives: it takes the host's
// parameters, attaches the host's services, derives the program's identity from the module's
// file name, connects to the application server, reports messages and keeps the system settings.
// Descendants extend it through the overridable operations, in the order declared below.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "forms/BaseGeneU.h"
#include "forms/KRForm.h"
#include "platform/Classes.h"
#include "platform/ComCtrls.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/ImgList.h"
#include "platform/Mask.h"
#include "platform/Menus.h"
#include "platform/SocketConnection.h"
#include "platform/StdCtrls.h"
#include "platform/Variant.h"

namespace krv {

class TClientDataSet;
class TDBLabel;
class TExtPageControl;
class TF2Button;
class TSelectPanel;

class TfrmBaseGene : public TKRForm {
    KRV_CLASS(TfrmBaseGene)
    explicit TfrmBaseGene(TComponent* owner);
    ~TfrmBaseGene() override;

    // ---- overridable operations -----------------------------------------------------------------
    // Lays out the system page once, at its first show.
    virtual void LayoutSystemPage();
    // Builds OptionPackage from the option slots; false when a slot is missing.
    virtual bool CollectOptions();
    virtual void InitProgramSettings();
    virtual void FillPhrase(TWinControl* control);
    virtual void SetRequiredFields(const std::string& list);
    // Runs the job's server module in this process (base: nothing to run).
    virtual bool PrepareServerModule(Variant& jobNumber, const std::string& programCode,
                                     const std::string& reserved, const std::string& companyId,
                                     const std::string& userId, const std::string& serverClassName,
                                     const std::string& programType, const std::string& database,
                                     Variant& optionValues, int mode, const std::string& stepNumber);
    // Display labels and text fields of the form's data sets show and take screen texts.
    virtual void HookDataSetCodePages();
    virtual void ConnectHostServices();
    // Takes the host's parameter array; false when the form cannot serve (it has then shown its
    // message and asked to be closed). A form initializes once.
    virtual bool Initialize(const Variant& params);
    // Fills option value slots count + 1 .. N; the slots below are the job form's own.
    virtual bool GetOptionValues(Variant& values, int count);
    // Preset values by control (base: refused).
    virtual bool ApplyPresetValues(const Variant& values);
    // Fills environment slots 1 .. count.
    virtual bool GetEnvironment(Variant& environment, int count);
    // Fills option text slots count + 1 .. N.
    virtual bool GetOptionTexts(Variant& texts, int count);
    virtual void AfterRightsLoaded();
    // One lookup window; result unassigned when nothing was chosen.
    virtual void LookupData(const std::string& table, const std::string& kind, const Variant& keys,
                            const std::string& text, bool multi, Variant& result);
    // Sets up the socket connection before it is opened (base: as designed).
    virtual void ConfigureConnection(TSocketConnection& connection);
    virtual bool SaveScheme(const Variant& names, const std::string& schemeName, bool shared);
    virtual bool RestoreOptions(const Variant& names, const std::string& values);
    // Refills the scheme list; false without an application server.
    virtual bool LoadSchemeList();
    virtual bool AfterSchemeOpened();
    // Runs a preset of mode 3 and above (base: nothing to run).
    virtual bool RunPreset(int mode);
    virtual void BeforeRestoreControl(TControl* control, const std::string& value);
    virtual void AfterRestoreControl(TControl* control, const std::string& value);
    // F2 on a control.
    virtual void HandleLookupKey(Word& key, TWinControl* control);
    virtual void AttachCounterAndValidator();
    virtual void AttachLookupService();

    // ---- program identity ---------------------------------------------------------------------
    // Stores the module's path; a stand-alone build starts the form itself.
    void SetModuleFileName(const std::string& path);
    // The module is a library (".Dll", or the platform's ".so"), not a program.
    bool IsLibraryBuild() const;
    std::string ProgramCodeFromFile() const;
    void SetProgramCode(const std::string& code);
    void SetOwnOptionCount(int count);
    std::string LookupProgramName();
    void SetCaptionName(const std::string& name);
    void SetUserParams(const Variant& params);

    // ---- messages -----------------------------------------------------------------------------
    // Logs and shows a message by id text: type letter ";" six-digit number [";" argument ...].
    void ReportMessage(const std::string& idText);
    // The same with the arguments given whole (an array or one value), so that a ";" inside one
    // does not cut it.
    void ReportMessage(const std::string& idText, const Variant& arguments);
    // Logs an error text without showing it.
    void ReportError(const std::string& text);
    std::string GetMessageText(const std::string& type, const std::string& number);
    int ShowDialog(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons);
    int ShowMessageFmt(const std::string& type, const std::string& number, const Variant& arguments,
                       TMsgDlgButtons buttons);

    // ---- system settings ----------------------------------------------------------------------
    // An empty name loads the settings from the counter service and answers "".
    std::string GetSystemSetting(const std::string& name);
    int GetDateStyle();
    std::string GetDateSeparator();
    Variant ToDisplay(const Variant& value) const;
    Variant ToUIText(const Variant& value) const;

    // ---- date, year-month and required fields -----------------------------------------------
    // Declares the date fields; a list without "edPrintDate" adds to the fields already declared,
    // so each layer of the form declares only its own.
    void SetDateFields(const std::string& list);
    void SetYearMonthFields(const std::string& list);
    // Masks and blank texts of the user's date style and separator.
    std::string GetDateMask();
    std::string GetYearMonthMask();
    std::string GetBlankDate();
    std::string GetBlankYearMonth();
    // A shown date as "yyyymmdd", a shown year-month as "yyyymm" ("" when blank).
    std::string NormalizeDate(const std::string& text);
    std::string NormalizeYearMonth(const std::string& text);
    // Entering: prepares the field's mask. Leaving: reports a bad date and focuses it; false then,
    // and for a control that cannot be a date field.
    bool CheckDateControl(TControl* control, bool entering);
    bool CheckYearMonthControl(TControl* control, bool entering);
    // True when a required field of the list is blank; that field is reported and focused.
    bool CheckRequired(const std::string& list);
    // The control shows nothing but what it shows when empty (false without a published Text).
    bool IsBlankText(TControl* control) const;
    // Runs the exit handler now installed on the control (on its selection panel for a part).
    void RunExitCheck(TControl* control);
    void HookRunButtons();
    void UnhookRunButtons();
    // The colours of every control, as they were when the host services were attached.
    void SaveColours();
    void RestoreColours();

    // ---- in-process server module --------------------------------------------------------------
    // Finds the program's server module ("<code>S" library) in the folders, brought up to date from
    // the server's copy first: a folder that holds it and is (or is made) current wins; otherwise
    // the module is fetched into the first folder named with "S_PKG" (else the first folder).
    // False when no usable copy exists; the reason has been logged.
    bool FindServerModule(const std::string& programCode, const std::vector<std::string>& folders,
                          std::string& path);
    // The arguments a server module's job receives, laid out for the program type.
    Variant ServerModuleArguments(const Variant& jobNumber, const std::string& companyId,
                                  const std::string& userId, const std::string& programType,
                                  const std::string& database, const Variant& optionValues, int mode,
                                  const std::string& stepNumber) const;

    // ---- presets from the host ----------------------------------------------------------------
    // The package is [mode, [by name, [texts, values]]]. May raise on a malformed package.
    void ApplyPresetPackage(const Variant& package);
    bool ValidatePresetNames(const Variant& values);

    // ---- lookups, validation, counters, rights and help ----------------------------------------
    // A lookup whose answer goes into the selection panel the control is part of: its list takes
    // every chosen row, its begin or end edit the first.
    void LookupIntoPanel(TWinControl* control, const std::string& table, const std::string& kind,
                         const Variant& keys, const std::string& text, bool allColumns);
    // The date window, proposing the text when it is eight digits, else today; the chosen date in
    // the user's style, the text itself when none was chosen, "" without an answer.
    std::string PickDate(const std::string& text);
    // Master rows for the keys (all, or the first); false when none or on any failure.
    bool QueryValidator(const std::string& table, const std::string& queryId, const Variant& keys, Variant& rows,
                        bool allRows);
    // Validates the keys and reports the outcome; index -2 asks for every row, an index inside
    // the answer picks that element. True at once while Cancel has the focus.
    bool ValidateKey(const std::string& table, const std::string& queryId, const Variant& keys, Variant& result,
                     int index, const std::string& messageType);
    // Runs a named server-side function; result unassigned without an answer.
    void CallCounter(const std::string& name, Variant& args, Variant& result);
    // The server's rights array: the flags sent with lookups and the data scope.
    void ApplyUserRights(const Variant& rights);
    // The program's help page through the host; false when the code names no help kind.
    bool ShowHelp();

    // ---- option capture and schemes ------------------------------------------------------------
    // values[index] := the panel's server value.
    void PutPanelValue(TSelectPanel* panel, Variant& values, int index);
    // What a scheme stores for a date field: the normalised date ("yyyymmdd"; a panel's begin, #3,
    // end), moved by the field's rule in SchemeDateRules when it has one.
    std::string CaptureDateField(TControl* control);
    // One line per entry of the capture names list, each ended by CR LF; an entry that cannot be
    // captured gives an empty line.
    std::string CaptureOptions(const std::string& names);
    // Asks for a name in the scheme dialog and stores the properties of SchemeFieldList under it;
    // a failed save is shown; the list is reloaded whatever the save answered.
    void SaveSchemeFromDialog();
    // Scheme panel handlers.
    void btnInsertClick(TObject* sender);
    void btnOpenClick(TObject* sender);
    void btnDeleteClick(TObject* sender);
    void lstConditionEdited(TObject* sender, TListItem* item, std::string& text);
    void lstConditionKeyDown(TObject* sender, Word& key, TShiftState shift);
    void ToolButton1Click(TObject* sender);
    void ViewIconExecute(TObject* sender);
    void ViewSmallIconExecute(TObject* sender);
    void ViewListExecute(TObject* sender);
    void ViewReportExecute(TObject* sender);
    // The capture names list ("control.property;" entries) that saving stores; the options form
    // builds it from its option pages.
    std::string SchemeFieldList;
    // The schemes of the last load, on the provider pvdConSave, indexed by name, creator, program.
    TClientDataSet* ClientDataSet1 = nullptr;
    // The date fields the framework layers declare after the job's own (the last of DateFields);
    // the scheme dialog offers rules for the others.
    int FrameworkDateFieldCount = 1;

    // ---- published handlers -------------------------------------------------------------------
    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void FormClose(TObject* sender, TCloseAction& action);
    void FormDestroy(TObject* sender);
    void btnOkClick(TObject* sender);
    void btnCancelClick(TObject* sender);
    void pgOptionChange(TObject* sender);
    void pgOptionChanging(TObject* sender, bool& allowChange);
    void tsOption2Show(TObject* sender);
    void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
    void FormKeyPress(TObject* sender, char& key);
    void FormResize(TObject* sender);
    // Moving the form repaints the host's window too.
    void SetBounds(int left, int top, int width, int height) override;
    // The form's own handlers for date and required fields.
    void DateFieldEnter(TObject* sender);
    void DateFieldExit(TObject* sender);
    void RequiredExit(TObject* sender);

    // ---- fields -------------------------------------------------------------------------------
    Variant HostServices;
    Variant LookupService;
    Variant ValidatorService;
    Variant CounterService;
    int DateStyle = 0;
    std::string DateSeparator;
    uint8_t ServiceFlags = 0;
    std::string UserId;
    std::string CompanyId;
    std::string DatabaseName;
    std::string CompanyName;
    std::string Revision;
    // Cache of the system settings by upper-cased name.
    std::map<std::string, std::string> SystemSettings;
    std::string ServerClassName;
    int EnvironmentCount = 0;
    std::string CaptionName;
    int OptionCount = 0;
    std::string ProgramCode;
    std::string ProgramName;
    std::vector<TWinControl*> PageEndControls;
    std::string ProgramType;
    int FrameworkOptionCount = 0;
    Variant OptionPackage;
    std::string MessageIdLog;
    std::string MessageTextLog;
    // The same texts as the user reads them: each converted for display once.
    std::string MessageDisplayLog;
    Variant PresetPackage;
    bool PresetByName = false;
    bool PresetAccepted = false;
    HWND HostWindow = 0;
    std::map<const TComponent*, TColor> SavedColours;
    std::string DateFields;
    std::string YearMonthFields;
    // Handlers displaced from the hooked fields and run buttons.
    TDisplacedHandlers FieldHandlers;
    TDisplacedHandlers ButtonHandlers;
    std::string RequiredFields;
    TNotifyEvent OnDateFieldEnter;
    TNotifyEvent OnDateFieldExit;
    TNotifyEvent OnRequiredExit;
    bool CheckFailed = false;
    bool RightsFlagA = false;
    bool RightsFlagB = false;
    TControl* LastFocused = nullptr;
    bool PageChanging = false;
    Variant ResultText;
    int32_t ResultState = 0;
    bool SystemPageLaidOut = false;
    bool OptionTextsBuilt = false;
    Variant AppServer;
    Variant HostExtra;
    int ProductNumber = 0;
    bool ShowSubmitMessage = false;
    bool WantLog = false;
    std::u16string DataScope;
    std::string ModuleFileName;
    bool LocalServer = false;
    std::unique_ptr<TStringList> SchemeDateRules;

    // ---- components ---------------------------------------------------------------------------
    TPanel* pnlCondition = nullptr;
    TLabel* lblCondition = nullptr;
    TToolBar* ToolBar1 = nullptr;
    TToolButton* btnInsert = nullptr;
    TToolButton* btnOpen = nullptr;
    TToolButton* btnDelete = nullptr;
    TToolButton* ToolButton1 = nullptr;
    TListView* lstCondition = nullptr;
    TSplitter* Splitter1 = nullptr;
    TExtPageControl* pgOption = nullptr;
    TTabSheet* tsOption1 = nullptr;
    TTabSheet* tsOption2 = nullptr;
    TDBLabel* lblToday = nullptr;
    TMaskEdit* edPrintDate = nullptr;
    TF2Button* btnPrintDate = nullptr;
    TPanel* Panel1 = nullptr;
    TButton* btnOk = nullptr;
    TButton* btnCancel = nullptr;
    TSimpleObjectBroker ObjBroker;
    TSocketConnection MainMidas;
    TPopupMenu* muOperation = nullptr;
    TMenuItem* N2 = nullptr;
    TMenuItem* N3 = nullptr;
    TPopupMenu* mnList = nullptr;
    TMenuItem* N7 = nullptr;
    TMenuItem* N8 = nullptr;
    TMenuItem* N9 = nullptr;
    TMenuItem* N10 = nullptr;
    TImageList* ImageList1 = nullptr;
    TImageList* ImageList2 = nullptr;

protected:
    // Takes the server's address from the client settings; false when it cannot.
    virtual bool ConfigureServerAddress();
    // Connects to the server named by the connection; false on failure.
    virtual bool ConnectServer();
    // The control that has the focus is the Cancel button: messages are suppressed then.
    bool CancelFocused() const;
    // Posts a close request: the form closes (and frees itself) at the next message processing.
    void PostCloseRequest();
    void Notification(TComponent* component, TOperation operation) override;
    void ActiveControlChanged() override;

private:
    void BuildScreen();
    void BuildSchemePanel();
    void BuildOptionPages();
    void BuildButtonPanel();
    void BuildMenus();
    // The settings cache and the registries of pages, colours and displaced handlers.
    void ClearWorkingLists();
    bool ServesProgramCode() const;
    bool ConnectToServer();
    void LoadSystemSettings();
    void HookFieldEvents(const std::string& list);
    void UnhookFieldEvents(const std::string& list);
    // The date or year-month check of a declared field; sets CheckFailed when it fails.
    void CheckField(TControl* control, bool entering);
    // Runs the check, then the handler the form displaced from the event unless the check failed.
    void RunFieldEvent(TObject* sender, bool entering);
    bool CheckDateKindControl(TControl* control, bool entering, bool yearMonth);
    bool IsBadDateText(const std::string& text, bool yearMonth);
    // The form's own handlers are never stored as displaced ones.
    bool IsOwnHandler(const TNotifyEvent& handler) const;
    // The run buttons the form has: btnOk, and btnQuery, btnDesign, btnPeriod when present.
    std::vector<TControl*> RunButtons();
    void ColourRequiredItem(const TRequiredItem& item);
    bool IsBlankField(TControl* control) const;
    void FocusBlankField(TControl* control);
    // The module at path brought up to date through the upgrader; false (reason logged) when
    // the copy there cannot be used.
    bool UpdateServerModule(const std::string& path);
    // Loads the module, runs its job with the arguments and logs the job's message.
    bool RunServerModule(const std::string& path, const Variant& arguments);
    // Logs the parsed message and shows it when its number says so.
    void LogAndShowMessage(const TMessageId& id);
    void ClearMessageLogs();
    // Lookups, keys and pages.
    Variant ToDatabase(const Variant& value) const;
    Variant LookupRequest(const std::string& table, const std::string& kind, const Variant& keys,
                          const std::string& text, bool multi);
    bool IsPageEndControl(TWinControl* control) const;
    // Enter: the next visible page, unless this is the last; false when there is none.
    bool ShowNextPage();
    void OpenWinRequest(TMessage& message);
    void RepaintHostWindow();
    bool initialized_ = false;

    // Option capture and schemes.
    void WireSchemePanel();
    bool CheckOptionSlots(const Variant& slots, int bound, const std::string& label);
    std::string CaptureEntry(const std::string& entry);
    std::string CapturePanel(TSelectPanel* panel);
    void RestoreEntry(TControl* control, const std::string& property, const std::string& line);
    void RestorePanel(TSelectPanel* panel, const std::string& line);
    // A stored "yyyymmdd" (or "yyyymm") in the user's date style; a text that is no date stays as
    // it is.
    std::string ShownDate(const std::string& stored, bool yearMonth);
    void SetViewStyle(TViewStyle style, TMenuItem* item);
    // The stored name (the key) of a scheme item; items keep it, as a displayed name need not
    // convert back to the bytes stored.
    std::string SchemeKeyOf(const TListItem* item) const;
    Variant SchemeKey(const std::string& storedName) const;
    bool FindSchemeRecord(const std::string& storedName);
    // Loads the provider with the user's schemes of the program and reads them again.
    void FetchSchemes();
    std::map<const TListItem*, std::string> schemeKeys_;
    // The server's answer or the error of the last SaveScheme; "" when it stored the scheme.
    std::string schemeSaveError_;
};

}  // namespace krv
