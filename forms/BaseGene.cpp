/*
 * Provides the generic option form that job forms derive from. The constructor builds the scheme
 * panel, option pages and buttons; FormCreate resets working state; Initialize runs once, takes
 * the host's parameters, attaches the counter, validator and lookup services and connects to the
 * application server, in process for a loopback address. Date, year-month and required fields are
 * checked by putting the form's dispatchers in place of the controls' handlers and calling the
 * displaced handler only after a passed check. CollectOptions builds OptionPackage as environment,
 * texts and values; saved schemes store option values through a client dataset on the server.
 */
#include "forms/BaseGene.h"

#include <algorithm>
#include <vector>

#include "controls/DBLabel.h"
#include "controls/ExtPage.h"
#include "controls/F2Button.h"
#include "controls/KrRadioGroup.h"
#include "controls/SelectPnl.h"
#include "forms/BaseGeneU.h"
#include "forms/GeneConditionCF.h"
#include "forms/OuterServices.h"
#include "libs/interfaces/SvrController.h"
#include "platform/CodePage.h"
#include "platform/ClientDataSet.h"
#include "platform/ComObj.h"
#include "platform/CreateControl.h"
#include "platform/DB.h"
#include "platform/DynLib.h"
#include "platform/Grids.h"
#include "platform/ShellAPI.h"
#include "platform/Spin.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"
#include "runtime/CodeConverter.h"
#include "runtime/CorvantisINI.h"
#include "runtime/KRDownLoadNewFileU.h"
#include "runtime/LibRTTI.h"
#include "runtime/LibStrs.h"

namespace krv {

namespace {

// Written into Revision on every FormCreate.
constexpr const char* kRevision = "870401-0.00.00";
// The object a stand-alone build asks for in place of the host's services.
constexpr const char* kStandAloneHostServices = "VantorWorkCenter.Manager";
// ServiceFlags bit: the form uses the host's lookup windows.
constexpr uint8_t kAttachLookupService = 4;

}  // namespace

// ---- the form ----------------------------------------------------------------------------------

const TClassInfo& TfrmBaseGene::StaticClassInfo() {
    // Handlers are registered by name; ToolButton1Click calls the view methods through this table,
    // so a view method left out here cannot be reached by the cycling button.
    static const TClassInfo info = TClassBuilder<TfrmBaseGene>("TfrmBaseGene", TKRForm::StaticClassInfo())
                                       .Creatable()
                                       .Method("FormCreate", &TfrmBaseGene::FormCreate)
                                       .Method("FormShow", &TfrmBaseGene::FormShow)
                                       .Method("FormClose", &TfrmBaseGene::FormClose)
                                       .Method("FormDestroy", &TfrmBaseGene::FormDestroy)
                                       .Method("btnOkClick", &TfrmBaseGene::btnOkClick)
                                       .Method("btnCancelClick", &TfrmBaseGene::btnCancelClick)
                                       .Method("pgOptionChange", &TfrmBaseGene::pgOptionChange)
                                       .Method("pgOptionChanging", &TfrmBaseGene::pgOptionChanging)
                                       .Method("tsOption2Show", &TfrmBaseGene::tsOption2Show)
                                       .Method("btnInsertClick", &TfrmBaseGene::btnInsertClick)
                                       .Method("btnOpenClick", &TfrmBaseGene::btnOpenClick)
                                       .Method("btnDeleteClick", &TfrmBaseGene::btnDeleteClick)
                                       .Method("ToolButton1Click", &TfrmBaseGene::ToolButton1Click)
                                       .Method("ViewIconExecute", &TfrmBaseGene::ViewIconExecute)
                                       .Method("ViewSmallIconExecute", &TfrmBaseGene::ViewSmallIconExecute)
                                       .Method("ViewListExecute", &TfrmBaseGene::ViewListExecute)
                                       .Method("ViewReportExecute", &TfrmBaseGene::ViewReportExecute)
                                       .Method("FormKeyDown", &TfrmBaseGene::FormKeyDown)
                                       .Method("FormKeyPress", &TfrmBaseGene::FormKeyPress)
                                       .Method("FormResize", &TfrmBaseGene::FormResize)
                                       .Method("DateFieldEnter", &TfrmBaseGene::DateFieldEnter)
                                       .Method("DateFieldExit", &TfrmBaseGene::DateFieldExit)
                                       .Method("RequiredExit", &TfrmBaseGene::RequiredExit)
                                       .Event("OnDateFieldEnter", &TfrmBaseGene::OnDateFieldEnter)
                                       .Event("OnDateFieldExit", &TfrmBaseGene::OnDateFieldExit)
                                       .Event("OnRequiredExit", &TfrmBaseGene::OnRequiredExit)
                                       .Bool("WantLog", [](TfrmBaseGene* f) { return f->WantLog; })
                                       .Build();
    return info;
}

// BuildScreen must come first, because WireSchemePanel assigns handlers to the buttons and menu
// items it creates.
TfrmBaseGene::TfrmBaseGene(TComponent* owner) : TKRForm(owner) {
    BuildScreen();
    WireSchemePanel();
    OnCreate = TNotifyEvent(this, &TfrmBaseGene::FormCreate);
    OnShow = TNotifyEvent(this, &TfrmBaseGene::FormShow);
    OnClose = TCloseEvent(this, &TfrmBaseGene::FormClose);
    OnDestroy = TNotifyEvent(this, &TfrmBaseGene::FormDestroy);
    OnKeyDown = TKeyEvent(this, &TfrmBaseGene::FormKeyDown);
    OnKeyPress = TKeyPressEvent(this, &TfrmBaseGene::FormKeyPress);
    OnResize = TNotifyEvent(this, &TfrmBaseGene::FormResize);
    // Posted lookup requests arrive here as WM_OPENWIN, carrying the control's address in LParam.
    SetMessageHandler(WM_OPENWIN, [this](TMessage& message) { OpenWinRequest(message); });
}

TfrmBaseGene::~TfrmBaseGene() = default;

// ---- the screen --------------------------------------------------------------------------------

void TfrmBaseGene::BuildScreen() {
    BeginLoading();
    SetName("frmBaseGene");
    SetBounds(0, 0, 509, 355);
    SetBorderIcons(TBorderIcons{biMaximize});
    // Menus and image lists come first, because the scheme panel's toolbar, list and drop-down
    // button refer to them.
    BuildMenus();
    BuildSchemePanel();
    BuildOptionPages();
    BuildButtonPanel();
    // Call-backs stay off: the server never calls the client. The designed connection names the
    // application server every job of the family talks to.
    MainMidas.SupportCallbacks = false;
    MainMidas.ServerName = kAppServerName;
    MainMidas.ObjectBroker = &ObjBroker;
    EndLoading();
}

namespace {

template <class T>
T* MakeComponent(TComponent* owner, const char* name) {
    // Owned by the given owner and freed with it, but given no parent; this suits non-visual parts
    // and tab sheets, which are attached through SetPageControl.
    T* component = new T(owner);
    component->SetName(name);
    return component;
}

TMenuItem* AddMenuItem(TPopupMenu* menu, const char* name, const char* caption, int image) {
    // Owned by the menu's owner, so the form frees the item.
    auto* item = new TMenuItem(menu->Owner());
    item->SetName(name);
    item->SetCaption(caption);
    item->SetImageIndex(image);
    menu->Items()->Add(item);
    return item;
}

}  // namespace

void TfrmBaseGene::BuildMenus() {
    // ImageList1 holds the 18-pixel images for the toolbar and small list icons, and ImageList2
    // the 24-pixel large icons.
    ImageList1 = MakeComponent<TImageList>(this, "ImageList1");
    ImageList1->SetWidth(18);
    ImageList1->SetHeight(18);
    ImageList2 = MakeComponent<TImageList>(this, "ImageList2");
    ImageList2->SetWidth(24);
    ImageList2->SetHeight(24);

    muOperation = MakeComponent<TPopupMenu>(this, "muOperation");
    N2 = AddMenuItem(muOperation, "N2", "开启(&O)", 2);
    N3 = AddMenuItem(muOperation, "N3", "删除(&D)", 3);

    mnList = MakeComponent<TPopupMenu>(this, "mnList");
    N7 = AddMenuItem(mnList, "N7", "大型图标(&G)", -1);
    N8 = AddMenuItem(mnList, "N8", "小型图标(&M)", -1);
    N9 = AddMenuItem(mnList, "N9", "清单(&L)", -1);
    N10 = AddMenuItem(mnList, "N10", "详细信息(&D)", -1);
    // Radio items, so checking one view unchecks the others; SetViewStyle relies on this.
    for (TMenuItem* item : {N7, N8, N9, N10}) item->SetRadioItem(true);
    N7->SetChecked(true);
}

void TfrmBaseGene::BuildSchemePanel() {
    pnlCondition = CreateControl<TPanel>(this, this, "pnlCondition");
    pnlCondition->SetAlign(alLeft);
    // The splitter below is placed at this width, so it docks right after the panel.
    pnlCondition->SetWidth(151);
    pnlCondition->SetCaption("");

    lblCondition = CreateControl<TLabel>(this, pnlCondition, "lblCondition");
    lblCondition->SetAutoSize(false);
    lblCondition->SetAlign(alTop);
    lblCondition->SetHeight(21);
    lblCondition->SetLayout(tlCenter);
    lblCondition->SetCaption(" 条件方案");

    ToolBar1 = CreateControl<TToolBar>(this, pnlCondition, "ToolBar1");
    ToolBar1->SetFlat(true);
    ToolBar1->SetButtonWidth(25);
    ToolBar1->SetButtonHeight(24);
    ToolBar1->SetImages(ImageList1);
    // Holds a reference to the form's field, so the loop below fills btnInsert and the other
    // members directly.
    struct ToolButton {
        TToolButton*& button;
        const char* name;
        const char* caption;
        const char* hint;
        int image;
    };
    const ToolButton buttons[] = {
        {btnInsert, "btnInsert", "保存(&S)", "保存", 1},
        {btnOpen, "btnOpen", "开启(&O)", "开启", 2},
        {btnDelete, "btnDelete", "删除(&D)", "删除", 3},
        {ToolButton1, "ToolButton1", "ViewIcon", "", 4},
    };
    for (const ToolButton& b : buttons) {
        b.button = CreateControl<TToolButton>(this, ToolBar1, b.name);
        b.button->SetCaption(b.caption);
        b.button->SetHint(b.hint);
        b.button->SetImageIndex(b.image);
    }
    // The drop-down shows the view menu; clicking the button itself cycles the views in
    // ToolButton1Click.
    ToolButton1->SetStyle(tbsDropDown);
    ToolButton1->SetDropdownMenu(mnList);

    lstCondition = CreateControl<TListView>(this, pnlCondition, "lstCondition");
    lstCondition->SetAlign(alClient);
    lstCondition->SetLargeImages(ImageList2);
    lstCondition->SetSmallImages(ImageList1);
    lstCondition->SetSortType(stText);
    lstCondition->SetColumnClick(false);
    lstCondition->SetAutoArrange(true);
    // In-place editing of captions is the rename path, handled by lstConditionEdited.
    lstCondition->SetReadOnly(false);
    lstCondition->SetPopupMenu(muOperation);

    Splitter1 = CreateControl<TSplitter>(this, this, "Splitter1");
    Splitter1->SetAlign(alLeft);
    Splitter1->SetLeft(pnlCondition->Width());
    Splitter1->SetWidth(3);
}

void TfrmBaseGene::BuildOptionPages() {
    pgOption = CreateControl<TExtPageControl>(this, this, "pgOption");
    pgOption->SetAlign(alClient);
    pgOption->SetHint("请输入选项条件");
    pgOption->SetTabOrder(0);
    pgOption->OnChange = TNotifyEvent(this, &TfrmBaseGene::pgOptionChange);
    pgOption->OnChanging = TTabChangingEvent(this, &TfrmBaseGene::pgOptionChanging);

    tsOption1 = MakeComponent<TTabSheet>(this, "tsOption1");
    tsOption1->SetPageControl(pgOption);
    tsOption1->SetCaption("基本选项");
    tsOption2 = MakeComponent<TTabSheet>(this, "tsOption2");
    tsOption2->SetPageControl(pgOption);
    tsOption2->SetCaption("系统选项");
    // The system page is laid out on its first show rather than at build time.
    tsOption2->OnShow = TNotifyEvent(this, &TfrmBaseGene::tsOption2Show);
    pgOption->SetActivePage(tsOption1);

    edPrintDate = CreateControl<TMaskEdit>(this, tsOption2, "edPrintDate");
    edPrintDate->SetBounds(60, 8, 85, 21);
    edPrintDate->SetHint("[F2]日期快手");
    edPrintDate->SetTabOrder(0);

    lblToday = CreateControl<TDBLabel>(this, tsOption2, "lblToday");
    lblToday->SetCaption("制表日期");
    lblToday->SetGap(4);
    lblToday->SetPos(psLeft);
    lblToday->SetFocusControl(edPrintDate);

    btnPrintDate = CreateControl<TF2Button>(this, tsOption2, "btnPrintDate");
    btnPrintDate->SetHint("日期快手");
    btnPrintDate->SetGlyphIndex(9);
    btnPrintDate->SetGap(2);
    // The button opens the date picker for edPrintDate.
    btnPrintDate->SetF2Control(edPrintDate);
}

void TfrmBaseGene::BuildButtonPanel() {
    Panel1 = CreateControl<TPanel>(this, this, "Panel1");
    Panel1->SetAlign(alBottom);
    Panel1->SetHeight(43);
    Panel1->SetCaption("");

    btnOk = CreateControl<TButton>(this, Panel1, "btnOk");
    btnOk->SetBounds(330, 9, 75, 25);
    btnOk->SetCaption("确定");
    btnOk->SetHint("确定");
    btnOk->SetTabOrder(0);
    btnOk->OnClick = TNotifyEvent(this, &TfrmBaseGene::btnOkClick);

    btnCancel = CreateControl<TButton>(this, Panel1, "btnCancel");
    btnCancel->SetBounds(415, 9, 75, 25);
    btnCancel->SetCaption("取消");
    btnCancel->SetHint("取消");
    btnCancel->SetCancel(true);
    // Closing with Cancel gives the modal result mrCancel; Escape is also handled in FormKeyDown.
    btnCancel->SetModalResult(mrCancel);
    btnCancel->SetTabOrder(1);
    btnCancel->OnClick = TNotifyEvent(this, &TfrmBaseGene::btnCancelClick);
}

// ---- creation, show, close ---------------------------------------------------------------------

void TfrmBaseGene::FormCreate(TObject* sender) {
    TKRForm::FormCreate(sender);
    // Under system code page 950, the date separator is taken from the locale.
    if (GetSystemCodePage() == "950") SetDateSeparator(LocaleDateSeparator());
    Application->SetHintHidePause(500000);
    Revision = kRevision;
    SetParentWindow(0);
    CompanyId.clear();
    ProgramCode.clear();
    ProgramName.clear();
    RequiredFields.clear();
    DateFields.clear();
    YearMonthFields.clear();
    OnDateFieldEnter = TNotifyEvent(this, &TfrmBaseGene::DateFieldEnter);
    OnDateFieldExit = TNotifyEvent(this, &TfrmBaseGene::DateFieldExit);
    OnRequiredExit = TNotifyEvent(this, &TfrmBaseGene::RequiredExit);
    CheckFailed = false;
    SystemPageLaidOut = false;
    // LastFocused equal to the form means no control to refocus; ShowDialog skips the form itself.
    LastFocused = this;
    PageChanging = false;
    ShowSubmitMessage = true;
    // Field labels of every dataset are converted from design text to screen text once, at
    // creation.
    HookDataSetCodePages();
    // Created here and freed in FormDestroy; CaptureDateField checks for null, so capture before
    // creation finds no rules.
    SchemeDateRules = std::make_unique<TStringList>();
    // Every component that publishes ImeName gets an empty one.
    for (TComponent* component : ComponentList())
        if (IsPublishedProp(component, "ImeName")) SetStrProp(component, "ImeName", "");
    for (TComponent* component : ComponentList())
        if (auto* button = dynamic_cast<TF2Button*>(component)) button->SetFlat(true);
}

void TfrmBaseGene::FormShow(TObject* sender) {
    TKRForm::FormShow(sender);
    // The caption is the program name with the company name in brackets.
    SetCaption(CaptionName + "[" + CompanyName + "]");
    pgOption->SetActivePageIndex(0);
    // Called directly because setting the index does not focus the page's first control by itself.
    pgOptionChange(pgOption);
    TranslateForm();
    // The columns are built after TranslateForm, with captions that come from GetLangText.
    TListColumns* columns = lstCondition->Columns();
    columns->Clear();
    TListColumn* name = columns->Add();
    name->SetCaption(GetLangText("TfrmBaseGene", "sProjectName", "方案名称", true));
    name->SetAlignment(taRightJustify);
    name->SetWidth(-2);
    TListColumn* created = columns->Add();
    created->SetCaption(GetLangText("TfrmBaseGene", "sCreateTime", "创建时间", true));
    created->SetAlignment(taLeftJustify);
    created->SetWidth(-2);
    LoadSchemeList();
}

// caFree: closing destroys the form, and FormDestroy then releases the services.
void TfrmBaseGene::FormClose(TObject*, TCloseAction& action) { action = caFree; }

void TfrmBaseGene::FormDestroy(TObject*) {
    ClearWorkingLists();
    LookupService.Clear();
    ValidatorService.Clear();
    CounterService.Clear();
    // A local server opened no socket connection, so only a remote one is closed.
    if (!LocalServer) MainMidas.Close();
    MainMidas.SetAppServer(Variant());
    AppServer.Clear();
    HostServices.Clear();
    SchemeDateRules.reset();
}

void TfrmBaseGene::btnOkClick(TObject*) {}

void TfrmBaseGene::btnCancelClick(TObject*) { Close(); }

// On removal, every stored pointer to the component is dropped, so later checks, colour restores
// and handler lookups never touch a freed control.
void TfrmBaseGene::Notification(TComponent* component, TOperation operation) {
    TKRForm::Notification(component, operation);
    if (operation != opRemove) return;
    if (LastFocused == component) LastFocused = nullptr;
    std::erase(PageEndControls, component);
    SavedColours.erase(component);
    FieldHandlers.Forget(component);
    ButtonHandlers.Forget(component);
}

// ---- initialization ----------------------------------------------------------------------------

void TfrmBaseGene::ClearWorkingLists() {
    SystemSettings.clear();
    PageEndControls.clear();
    SavedColours.clear();
    FieldHandlers.Clear();
    ButtonHandlers.Clear();
}

bool TfrmBaseGene::Initialize(const Variant& params) {
    // A flag of its own, not the company id: a host that passed an empty company id must not be
    // able to initialize the form a second time over half-set state.
    if (initialized_) return false;
    // The flag is set before any work, so a failing first call still blocks a second one.
    initialized_ = true;
    try {
        ClearWorkingLists();
        LookupService.Clear();
        ValidatorService.Clear();
        CounterService.Clear();
        // Reset before ConnectHostServices, whose InitProgramSettings may raise it and then calls
        // SetOwnOptionCount with this value.
        FrameworkOptionCount = 1;
        // An empty error text empties all three message logs.
        ReportError("");
        edPrintDate->SetText("");
        PresetPackage = Variant::Null();
        PresetByName = true;
        PresetAccepted = false;

        // Anything but an array counts as an empty parameter array.
        const int high = VarIsArray(params) ? params.HighBound() : -1;
        HostWindow = high >= 3 ? static_cast<HWND>(params[3].AsInt64()) : 0;
        if (high >= 4) {
            HostExtra = params[4];
        } else {
            // Initialization goes on after this message, but the id it leaves in MessageIdLog
            // makes ConfigureServerAddress report again and fail, so the form ends with a close
            // request.
            ReportMessage("E;000038");
            PostCloseRequest();
        }
        Hide();
        SetUserParams(params);
        // This sets the program code, through InitProgramSettings, which the following check
        // needs.
        ConnectHostServices();
        if (!ServesProgramCode()) {
            ReportMessage("E;000036");
            // The close is posted, so the form closes after this call returns and not while it
            // still runs.
            PostCloseRequest();
            return false;
        }
        if (!ConnectToServer()) {
            ReportMessage("E;000006");
            PostCloseRequest();
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        ReportError(ExceptionText(error));
        return false;
    }
}

// A job's own form serves only the program its class is named after ("TfrmZpnr42": ZPNR42); the
// framework's forms serve every program.
bool TfrmBaseGene::ServesProgramCode() const {
    // Comparison is case-insensitive; a class name without the "Tfrm" prefix is compared whole.
    const std::string className = ClassName();
    for (const char* framework : {"TfrmBaseGene", "TfrmBaseOpt", "TfrmBaseBatch"})
        if (SameText(className, framework)) return true;
    const std::string prefix = "Tfrm";
    const std::string formName = SameText(Copy(className, 1, 4), prefix) ? className.substr(prefix.size()) : className;
    return SameText(ProgramCode, formName);
}

// Connected means a server object is in hand: the local server opens no connection.
bool TfrmBaseGene::ConnectToServer() {
    if (!ConfigureServerAddress()) return false;
    ConfigureConnection(MainMidas);
    // ServerName is set in BuildScreen; when it is empty, nothing connects and the result is
    // false.
    if (!MainMidas.ServerName.empty()) ConnectServer();
    return !AppServer.IsEmpty();
}

// A short array leaves the missing texts empty: the failure it causes has been reported already.
void TfrmBaseGene::SetUserParams(const Variant& params) {
    // Missing elements give empty strings.
    UserId = VarToStr(ElementOr(params, 0));
    CompanyId = VarToStr(ElementOr(params, 1));
    DatabaseName = VarToStr(ElementOr(params, 2));
}

void TfrmBaseGene::ConnectHostServices() {
    // Required fields are coloured; declaring them again gives every control back these colours.
    SaveColours();
    // Services are attached before ProductID is read, because a stand-alone build creates
    // HostServices in that step.
    AttachCounterAndValidator();
    ProductNumber = THostServicesCall::ProductID(HostServices);
    // This runs after the validator is attached, because setting the program code looks up the
    // program's name through it.
    InitProgramSettings();
    // This comes after InitProgramSettings, because it reads the ServiceFlags that the job form
    // sets there.
    AttachLookupService();
}

void TfrmBaseGene::AttachCounterAndValidator() {
    if (!IsLibraryBuild()) {
        try {
            // When the object cannot be created, HostServices stays empty, and each service below
            // fails into its own catch.
            HostServices = CreateOleObject(kStandAloneHostServices);
        } catch (const std::exception&) {
            HostServices.Clear();
        }
    }
    try {
        CounterService = THostServicesCall::Com_Counter(HostServices);
        // An empty name reloads the settings cache, which the next call reads the company name
        // from.
        GetSystemSetting("");
        CompanyName = GetSystemSetting("KRV002");
    } catch (const std::exception&) {
        CounterService.Clear();
    }
    try {
        ValidatorService = THostServicesCall::Com_Validator(HostServices);
    } catch (const std::exception&) {
        ValidatorService.Clear();
    }
}

void TfrmBaseGene::AttachLookupService() {
    // Bit value 4 of ServiceFlags; without it LookupService stays empty, and lookups, date picking
    // and phrases do nothing.
    if ((ServiceFlags & kAttachLookupService) == 0) return;
    try {
        LookupService = THostServicesCall::Com_F2Window(HostServices);
    } catch (const std::exception&) {
        LookupService.Clear();
    }
}

void TfrmBaseGene::InitProgramSettings() {
    SetDateFields("edPrintDate");
    ProgramType = "R";
    // Equal to kGenericEnvironmentSlots, so GetEnvironment fills every slot by default.
    EnvironmentCount = 9;
    ServiceFlags = 0;
    SetProgramCode(ProgramCodeFromFile());
    // With FrameworkOptionCount 1 and OptionCount not yet above it, OptionCount becomes 1, the
    // print date only.
    SetOwnOptionCount(0);
}

// Does nothing here; a job form can override it to adjust the connection before the server is
// connected.
void TfrmBaseGene::ConfigureConnection(TSocketConnection&) {}

bool TfrmBaseGene::ConfigureServerAddress() {
    MainMidas.Close();
    // A message reported earlier in the initialization is shown again: it names the real cause.
    if (!MessageIdLog.empty()) {
        // The earlier message ids are reported again, and the address is left unset.
        ReportMessage(MessageIdLog);
        return false;
    }
    try {
        const TCorvantisIniC settings;
        const Variant& servers = settings.ServerList;
        if (VarIsNonEmptyArray(servers)) {
            // The first configured server.
            const int row = servers.LowBound(1), column = servers.LowBound(2);
            // The first index picks the field and the second the server: the address is at (row,
            // column) and the port at (row + 1, column). Clearing ObjectBroker makes that fixed
            // address the one used; with no list, the broker set in BuildScreen stays.
            MainMidas.Address = VarToStr(servers.At(row, column));
            MainMidas.ObjectBroker = nullptr;
            MainMidas.Port = servers.At(row + 1, column).AsInteger();
        }
        return true;
    } catch (const std::exception& error) {
        ReportError(ExceptionText(error));
        return false;
    }
}

bool TfrmBaseGene::ConnectServer() {
    try {
        AppServer.Clear();
        MainMidas.Close();
        // LocalServer is also what enables the direct-run button in batch forms and decides
        // whether FormDestroy closes the connection.
        LocalServer = IsLoopbackAddress(MainMidas.Address);
        if (LocalServer) {
            // For a loopback address, the server object is created in this process by its
            // registered name, and no socket is opened.
            MainMidas.SetAppServer(CreateOleObject(MainMidas.ServerName));
            AppServer = MainMidas.AppServer();
        } else {
            MainMidas.Open();
            if (MainMidas.Connected()) AppServer = MainMidas.AppServer();
        }
        return true;
    } catch (const std::exception& error) {
        ReportError(ExceptionText(error));
        return false;
    }
}

// Posted, so the close is handled after the current call has unwound.
void TfrmBaseGene::PostCloseRequest() { Application->PostMessage(this, WM_CLOSE); }

// ---- program identity --------------------------------------------------------------------------

void TfrmBaseGene::SetModuleFileName(const std::string& path) {
    ModuleFileName = path;
    // A library build waits for the host to call Initialize.
    if (IsLibraryBuild()) return;
    // Built into a program for trials: start as a host would, with fixed parameters.
    Initialize(VarArrayOf({"DS", "DEMO", "DEMO", 0, Variant()}));
}

bool TfrmBaseGene::IsLibraryBuild() const { return IsLibraryFileName(ModuleFileName); }

std::string TfrmBaseGene::ProgramCodeFromFile() const {
    // The code comes from the module's file name, read according to whether this is a library or a
    // program build.
    return ProgramCodeOfFile(ExtractFileName(ModuleFileName), IsLibraryBuild());
}

void TfrmBaseGene::SetProgramCode(const std::string& code) {
    // The server class is the code with "S.Class1" appended: "ZPNR42" gives "ZPNR42S.Class1".
    ProgramCode = UpperCase(code);
    ServerClassName = ProgramCode + "S.Class1";
    CaptionName = LookupProgramName();
}

void TfrmBaseGene::SetOwnOptionCount(int count) {
    // When OptionCount is not above the framework's slots, count is taken as the form's own and
    // the framework's are added: 0 own with 2 framework slots gives 2. When OptionCount is already
    // larger, count becomes the whole.
    OptionCount = OptionCount <= FrameworkOptionCount ? count + FrameworkOptionCount : count;
}

std::string TfrmBaseGene::LookupProgramName() {
    std::string name;
    try {
        Variant table("ADMMB"), queryId("01"), database(DatabaseName), keys(VarArrayOf({ProgramCode})), result;
        // Cleared first, so a lookup that finds nothing leaves logging off.
        WantLog = false;
        if (TValidatorCall::CheckValue(ValidatorService, table, queryId, database, keys, result)) {
            // The answer is the row, or an array of rows.
            const Variant& first = ElementOr(result, 0);
            // Element 0 of the name and element 4 as the "Y" log flag are read from whichever
            // shape came back.
            const Variant& row = VarIsArray(first) ? first : result;
            name = VarToStr(ElementOr(row, 0));
            WantLog = VarToStr(ElementOr(row, 4)) == "Y";
            // Under UI code page 437, a row with eight or more elements supplies element 7 as the
            // name.
            if (VarIsArray(row) && row.HighBound() - row.LowBound() + 1 >= 8 && GetUICodePage() == "437")
                name = VarToStr(ElementOr(row, 7));
        }
    } catch (const std::exception&) {
        // A failed lookup falls back to the code, but a lookup that simply finds nothing leaves
        // the name empty.
        name = ProgramCode;
        WantLog = false;
    }
    ProgramName = name;
    return name;
}

void TfrmBaseGene::SetCaptionName(const std::string& name) {
    std::string shown = name;
    // A program build marks its caption with the language text for an executable run.
    if (!IsLibraryBuild())
        shown += GetLangText("TfrmBaseGene", "sExeVer", "[您现在运行的是Exe版本!]", true);
    CaptionName = shown;
    SetCaption(shown + "[" + CompanyName + "]");
}

// ---- messages ----------------------------------------------------------------------------------

bool TfrmBaseGene::CancelFocused() const { return btnCancel && ActiveControl() == btnCancel; }

void TfrmBaseGene::ReportMessage(const std::string& idText) {
    // While Cancel has the focus, the user is leaving the form, so nothing is logged or shown.
    if (CancelFocused()) return;
    if (idText.empty()) {
        ClearMessageLogs();
        return;
    }
    // Each id is followed by "; ", so "E;000005" adds "E;000005; ".
    MessageIdLog += idText + "; ";
    LogAndShowMessage(ParseMessageId(idText));
}

void TfrmBaseGene::ReportMessage(const std::string& idText, const Variant& arguments) {
    if (CancelFocused()) return;
    MessageIdLog += idText + "; ";
    TMessageId id = ParseMessageId(idText);
    // Resized to kMessageArgumentCount, so missing arguments are empty and extra ones are dropped;
    // this overload does not clear the logs.
    id.arguments = MessageArguments(arguments);
    id.arguments.resize(kMessageArgumentCount);
    LogAndShowMessage(id);
}

void TfrmBaseGene::LogAndShowMessage(const TMessageId& id) {
    const std::string text = FormatMessageText(GetMessageText(id.type, id.number), id.arguments);
    // The text goes into both the log sent to the server and the log shown in dialogs; only ids
    // marked as shown open a dialog.
    AppendLogEntryOnce(MessageTextLog, text);
    AppendLogEntryOnce(MessageDisplayLog, text);
    if (id.shown) ShowDialog(text, MessageDialogKind(id.type), TMsgDlgButtons{mbOK});
}

void TfrmBaseGene::ReportError(const std::string& text) {
    if (CancelFocused()) return;
    const std::string trimmed = Trim(text);
    if (trimmed.empty()) {
        ClearMessageLogs();
        return;
    }
    // "E;-1" stands in the id log for a free-text error that has no message number.
    MessageIdLog += "E;-1; ";
    AppendLogEntryOnce(MessageTextLog, trimmed);
    // Error texts come as raised, message texts as the screen shows them already.
    AppendLogEntryOnce(MessageDisplayLog, VarToStr(ToDisplay(trimmed)));
}

void TfrmBaseGene::ClearMessageLogs() {
    MessageIdLog.clear();
    MessageTextLog.clear();
    MessageDisplayLog.clear();
}

std::string TfrmBaseGene::GetMessageText(const std::string& type, const std::string& number) {
    std::string text;
    // Without host services, the message text is a fixed line that names the type and the id.
    if (HostServices.IsEmpty() || HostServices.IsNull()) {
        text = Format("Can not Get Message\rType= %s, ID= %s ", {type, number});
    } else {
        try {
            text = THostServicesCall::GetMessage(HostServices, type, number);
        } catch (const std::exception& error) {
            text = Format("Can not Get Message\rType= %s, ID= %s ", {type, number});
            // A failing lookup also logs its exception through ReportError.
            ReportError(ExceptionText(error));
        }
    }
    return VarToStr(ToDisplay(text));
}

int TfrmBaseGene::ShowDialog(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons) {
    // During a page change only errors are shown; other messages from exit checks return mrNone
    // without a box.
    if (PageChanging && kind != mtError) return mrNone;
    TMessageForm* dialog = CreateMessageDialog(text, kind, buttons);
    int result = mrNone;
    try {
        dialog->SetCaption(Caption());
        // The button captions are replaced with converted captions, except under UI code page 437.
        if (GetUICodePage() != "437") {
            for (TComponent* component : dialog->ComponentList())
                if (auto* button = dynamic_cast<TMessageButton*>(component))
                    button->SetCaption(VarToStr(ToUIText(ChineseButtonCaption(button->Name()))));
        }
        if (KrConverter) TCodeConverter::ApplyChineseFont(KrConverter->UIKind(), dialog->Font());
        result = dialog->ShowModal();
    } catch (...) {
        dialog->Free();
        throw;
    }
    // The dialog is freed on both the normal and the exception path.
    dialog->Free();
    if (TWinControl* active = ActiveControl()) Application->PostMessage(active, WM_LBUTTONUP);
    // The box took the focus away from where the user was working.
    if (kind == mtError)
        if (auto* last = dynamic_cast<TWinControl*>(LastFocused); last && last != this && last->CanFocus())
            last->SetFocus();
    return result;
}

int TfrmBaseGene::ShowMessageFmt(const std::string& type, const std::string& number, const Variant& arguments,
                                 TMsgDlgButtons buttons) {
    const std::string text = FormatMessageText(GetMessageText(type, number), MessageArguments(arguments));
    // An empty button set falls back to the defaults for the message type.
    return ShowDialog(text, MessageDialogKind(type), buttons.Empty() ? MessageDefaultButtons(type) : buttons);
}

// ---- system settings ---------------------------------------------------------------------------

void TfrmBaseGene::LoadSystemSettings() {
    Variant company(CompanyId);
    const Variant answer = TCounterCall::GetSysInfo(CounterService, company);
    if (!VarIsArray(answer)) return;
    const auto store = [this](const Variant& name, const Variant& value) {
        SystemSettings[UpperCase(VarToStr(name))] = VarToStr(value);
    };
    // In the two-dimensional shape, the first row holds the names and the next row the values, one
    // column for each setting.
    if (answer.DimCount() == 2) {
        const int names = answer.LowBound(1);
        for (int i = answer.LowBound(2); i <= answer.HighBound(2); ++i) store(answer.At(names, i), answer.At(names + 1, i));
        return;
    }
    // Nested: [names, values].
    const Variant& names = ElementOr(answer, 0);
    // Names without a matching value get the text of whatever ElementOr answers.
    const Variant& values = ElementOr(answer, 1);
    if (!VarIsArray(names)) return;
    for (int i = names.LowBound(); i <= names.HighBound(); ++i) store(names[i], ElementOr(values, i));
}

std::string TfrmBaseGene::GetSystemSetting(const std::string& name) {
    if (name.empty()) {
        // Only an attached counter service reloads; the cache is kept otherwise.
        if (!CounterService.IsEmpty()) LoadSystemSettings();
        return "";
    }
    // Names are stored and looked up upper-cased, so "sys001" and "SYS001" find the same entry.
    const auto cached = SystemSettings.find(UpperCase(name));
    std::string value = cached == SystemSettings.end() ? "" : cached->second;
    // An empty or missing setting falls back to InventoryCategoryDefault for the name and UI code
    // page.
    if (value.empty()) value = InventoryCategoryDefault(UpperCase(name), GetUICodePage() == "437");
    return Converted ? VarToStr(ToDisplay(value)) : value;
}

int TfrmBaseGene::GetDateStyle() {
    const int style = StrToIntDef(GetSystemSetting("Sys001"), 1);
    // Anything outside 1 to 5, including text that is not a number, gives style 1: "7" gives 1.
    DateStyle = style >= 1 && style <= 5 ? style : 1;
    return DateStyle;
}

std::string TfrmBaseGene::GetDateSeparator() {
    // Derived from setting Sys002 on every call, so a reloaded setting takes effect at once.
    DateSeparator = DateSeparatorOf(GetSystemSetting("Sys002"));
    return DateSeparator;
}

Variant TfrmBaseGene::ToDisplay(const Variant& value) const {
    return KrConverter ? KrConverter->DatabaseToScreen(value) : value;
}

Variant TfrmBaseGene::ToUIText(const Variant& value) const {
    return KrConverter ? KrConverter->DesignToScreen(value) : value;
}

// ---- system page and pages ---------------------------------------------------------------------

void TfrmBaseGene::LayoutSystemPage() {
    tsOption2->SetParentFont(true);
    tsOption2->Font()->SetSize(9);
    // The form grows to at least 315 by 110, so the system page's controls fit.
    if (Width() < 315) SetWidth(315);
    if (Height() < 110) SetHeight(110);
    lblToday->SetAutoSize(true);
    lblToday->SetBounds(8, 12, lblToday->Width(), lblToday->Height());
    edPrintDate->SetBounds(60, 8, 85, edPrintDate->Height());
    btnPrintDate->SetAutoAlign(true);
    // Set once, so later shows of the page keep any moves the job form made.
    SystemPageLaidOut = true;
}

void TfrmBaseGene::tsOption2Show(TObject*) {
    if (!SystemPageLaidOut) LayoutSystemPage();
}

namespace {

// The first control of the container, by tab order, that can take the focus; a container answers
// with its own first such control.
TWinControl* FirstFocusable(const TWinControl& container) {
    std::vector<TWinControl*> children;
    for (int i = 0; i < container.ControlCount(); ++i)
        if (auto* child = dynamic_cast<TWinControl*>(container.Controls(i))) children.push_back(child);
    // Stable sort: children with equal tab order keep their order in the container.
    std::stable_sort(children.begin(), children.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    for (TWinControl* child : children) {
        if (!child->CanFocus()) continue;
        if (auto* panel = dynamic_cast<TSelectPanel*>(child)) {
            // A selection panel gives its begin edit in range mode and its list box otherwise; an
            // unfocusable part skips the whole panel.
            TWinControl* part = panel->IsRangeMode() ? static_cast<TWinControl*>(panel->edBegin()) : panel->ListBox();
            if (part->CanFocus()) return part;
            continue;
        }
        // A windowed control with no children is taken itself; a container is searched, and one
        // with nothing focusable is passed over.
        if (child->ControlCount() == 0) return child;
        if (TWinControl* inner = FirstFocusable(*child)) return inner;
    }
    return nullptr;
}

}  // namespace

void TfrmBaseGene::pgOptionChange(TObject*) {
    if (TTabSheet* page = pgOption->ActivePage())
        if (TWinControl* first = FirstFocusable(*page)) first->SetFocus();
}

// The page is left only when the field being left passes its exit check.
void TfrmBaseGene::pgOptionChanging(TObject*, bool& allowChange) {
    // Set around the exit check so that only errors open a dialog while tabs change.
    PageChanging = true;
    if (TWinControl* active = ActiveControl()) RunExitCheck(active);
    PageChanging = false;
    // CheckFailed is set by the exit check that just ran; a failed check keeps the page.
    allowChange = !CheckFailed;
}

// ---- operations the job layers complete --------------------------------------------------------

void TfrmBaseGene::HookDataSetCodePages() {
    for (TComponent* component : ComponentList()) {
        auto* dataSet = dynamic_cast<TDataSet*>(component);
        if (!dataSet) continue;
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            TField* field = dataSet->Fields(i);
            // Converts each field's display label from design text to screen text.
            field->SetDisplayLabel(DesignToScreen(field->DisplayLabel()));
        }
    }
}

// Called after every ApplyUserRights, whatever the rights; job forms override it.
void TfrmBaseGene::AfterRightsLoaded() {}

// Called after each scheme opening, even when restoring reported a failure.
bool TfrmBaseGene::AfterSchemeOpened() { return true; }

// Called before each control is restored, with its stored line.
void TfrmBaseGene::BeforeRestoreControl(TControl*, const std::string&) {}

// Called only after a successful restore of a control that is not a panel.
void TfrmBaseGene::AfterRestoreControl(TControl*, const std::string&) {}

// ---- date, year-month and required fields ------------------------------------------------------

namespace {

constexpr TColor kRequiredColour = static_cast<TColor>(0xAFFFFF);  // light yellow
constexpr const char* kOnEnter = "OnEnter";
constexpr const char* kOnExit = "OnExit";
constexpr const char* kOnClick = "OnClick";

// The selection panel the control is, or is a part of.
TSelectPanel* PanelOf(TControl* control) {
    // Walks up the parents, so the panel itself or any nested part of it finds the panel.
    for (TControl* c = control; c; c = c->Parent())
        if (auto* panel = dynamic_cast<TSelectPanel*>(c)) return panel;
    return nullptr;
}

// Every control whose colour the required fields may change: the value controls of selection
// panels, and every other control with a published colour, inside containers too (a spin edit's
// buttons are part of it, not controls of the form).
template <class Visit>
void ForEachColoured(TWinControl& container, const Visit& visit) {
    for (int i = 0; i < container.ControlCount(); ++i) {
        TControl* child = container.Controls(i);
        if (auto* panel = dynamic_cast<TSelectPanel*>(child)) {
            // Only the panel's three value parts are visited, never the panel itself or its other
            // children.
            for (TControl* part : {static_cast<TControl*>(panel->edBegin()), static_cast<TControl*>(panel->edFinal()),
                                   static_cast<TControl*>(panel->ListBox())})
                visit(*part);
            continue;
        }
        if (HasPropByName(child, "Color")) visit(*child);
        auto* windowed = dynamic_cast<TWinControl*>(child);
        // Spin edits are not searched inside, so their buttons keep their own colour.
        if (windowed && windowed->ControlCount() > 0 && !dynamic_cast<TSpinEdit*>(child)) ForEachColoured(*windowed, visit);
    }
}

}  // namespace

void TfrmBaseGene::SetDateFields(const std::string& list) {
    std::string fields = Trim(list);
    // An identical list does nothing, so a repeated call does not store the dispatcher as a
    // displaced handler.
    if (fields == DateFields) return;
    if (!DateFields.empty()) {
        UnhookFieldEvents(DateFields);
        // A layer adds its own fields; the generic form's date field comes last.
        if (!ListHasItem(fields, "edPrintDate")) fields = fields.empty() ? DateFields : fields + "," + DateFields;
    }
    // An empty new list keeps the old fields, since it merges into the current list.
    DateFields = fields;
    HookFieldEvents(DateFields);
}

void TfrmBaseGene::SetYearMonthFields(const std::string& list) {
    const std::string fields = Trim(list);
    if (fields == YearMonthFields) return;
    // Unlike date fields, the year-month list is replaced, not merged.
    if (!YearMonthFields.empty()) UnhookFieldEvents(YearMonthFields);
    YearMonthFields = fields;
    HookFieldEvents(YearMonthFields);
}

bool TfrmBaseGene::IsOwnHandler(const TNotifyEvent& handler) const {
    // Recognizes the form's own dispatchers, so hooking a control twice never stores a dispatcher
    // as the handler to call, which would call itself.
    return handler.Assigned() && (handler == OnDateFieldEnter || handler == OnDateFieldExit || handler == OnRequiredExit);
}

void TfrmBaseGene::HookFieldEvents(const std::string& list) {
    for (const std::string& name : ListItems(list)) {
        auto* control = dynamic_cast<TWinControl*>(FindComponent(name));
        if (!control) continue;
        // The job form's own handler is stored, to be called after a passed check.
        if (!IsOwnHandler(control->OnEnter)) FieldHandlers.Store(control, kOnEnter, control->OnEnter);
        control->OnEnter = OnDateFieldEnter;
        if (!IsOwnHandler(control->OnExit)) FieldHandlers.Store(control, kOnExit, control->OnExit);
        control->OnExit = OnDateFieldExit;
        if (auto* panel = dynamic_cast<TSelectPanel*>(control)) {
            // Every selection panel hooked here gets date settings, whether it is in the date list
            // or the year-month list.
            panel->SetValueType(vt_Date);
            panel->SetDateSign(GetDateSeparator());
            panel->SetDateType(static_cast<TDateType>(GetDateStyle()));
        }
    }
}

// Only what the form installed is undone: a handler the job form set since stays.
void TfrmBaseGene::UnhookFieldEvents(const std::string& list) {
    for (const std::string& name : ListItems(list)) {
        auto* control = dynamic_cast<TWinControl*>(FindComponent(name));
        if (!control) continue;
        // The stored handler is taken out of the registry as it is restored.
        if (IsOwnHandler(control->OnEnter)) control->OnEnter = FieldHandlers.Take(control, kOnEnter);
        if (IsOwnHandler(control->OnExit)) control->OnExit = FieldHandlers.Take(control, kOnExit);
    }
}

void TfrmBaseGene::DateFieldEnter(TObject* sender) { RunFieldEvent(sender, true); }

// No check runs, and the displaced exit handler is skipped too.
void TfrmBaseGene::DateFieldExit(TObject* sender) {
    // Leaving for Cancel: the user abandons the form, a bad date does not matter any more.
    if (CancelFocused()) return;
    RunFieldEvent(sender, false);
}

void TfrmBaseGene::RunFieldEvent(TObject* sender, bool entering) {
    auto* control = dynamic_cast<TControl*>(sender);
    // Cleared before each check, so a result left over from an earlier field does not block this
    // one.
    CheckFailed = false;
    if (control) CheckField(control, entering);
    if (CheckFailed) return;
    // A copy: the handler may change the control's handlers, and with them the registry.
    const TNotifyEvent displaced = FieldHandlers.Find(control, entering ? kOnEnter : kOnExit);
    // The job form's handler runs only after a passed check.
    displaced(sender);
}

void TfrmBaseGene::CheckField(TControl* control, bool entering) {
    bool passed = true;
    // A name in both lists is checked as a date.
    if (ListHasItem(DateFields, control->Name()))
        passed = CheckDateControl(control, entering);
    else if (ListHasItem(YearMonthFields, control->Name()))
        passed = CheckYearMonthControl(control, entering);
    if (!passed) CheckFailed = true;
}

std::string TfrmBaseGene::GetDateMask() { return DateMaskOf(GetDateStyle(), GetDateSeparator()); }

std::string TfrmBaseGene::GetYearMonthMask() { return YearMonthMaskOf(GetDateStyle(), GetDateSeparator()); }

std::string TfrmBaseGene::GetBlankDate() { return BlankDateOf(GetDateStyle(), GetDateSeparator()); }

std::string TfrmBaseGene::GetBlankYearMonth() { return BlankYearMonthOf(GetDateStyle(), GetDateSeparator()); }

std::string TfrmBaseGene::NormalizeDate(const std::string& text) {
    return NormalizeDateText(text, GetDateStyle(), GetDateSeparator());
}

std::string TfrmBaseGene::NormalizeYearMonth(const std::string& text) {
    return NormalizeYearMonthText(text, GetDateStyle(), GetDateSeparator());
}

bool TfrmBaseGene::CheckDateControl(TControl* control, bool entering) {
    return CheckDateKindControl(control, entering, false);
}

bool TfrmBaseGene::CheckYearMonthControl(TControl* control, bool entering) {
    return CheckDateKindControl(control, entering, true);
}

bool TfrmBaseGene::IsBadDateText(const std::string& text, bool yearMonth) {
    if (!yearMonth) {
        // A blank field normalizes to empty and passes; only text that normalizes but is no valid
        // year-month-day fails.
        const std::string ymd = NormalizeDate(text);
        return !ymd.empty() && !IsValidYmd(ymd);
    }
    const std::string trimmed = Trim(text);
    // A year-month edit holding only its separator is a blank mask and passes.
    if (trimmed == GetDateSeparator()) return false;
    const std::string ym = NormalizeYearMonth(trimmed);
    // The month is checked by appending day "01": month 13 gives a date that fails.
    return !ym.empty() && !IsValidYmd(ym + "01");
}

bool TfrmBaseGene::CheckDateKindControl(TControl* control, bool entering, bool yearMonth) {
    std::vector<TCustomEdit*> edits;
    if (auto* panel = dynamic_cast<TSelectPanel*>(control)) {
        // Masks are set on entry, so they follow the current style and separator settings.
        if (entering) panel->SetEditMask(yearMonth ? GetYearMonthMask() : GetDateMask());
        edits = {panel->edBegin(), panel->edFinal()};
    } else if (auto* maskEdit = dynamic_cast<TCustomMaskEdit*>(control)) {
        if (entering) maskEdit->SetEditMask(yearMonth ? GetYearMonthMask() : GetDateMask());
        edits = {maskEdit};
    } else if (auto* edit = dynamic_cast<TEdit*>(control)) {
        // A plain edit shows the blank layout as a hint of what to type, unless it holds a text.
        if (entering && Trim(edit->Text()).empty()) edit->SetText(yearMonth ? GetBlankYearMonth() : GetBlankDate());
        edits = {edit};
    } else {
        const std::string text =
            yearMonth ? GetLangText("TfrmBaseGene", "sYMPramError", "判断年月的函数第一个参数错误, 只能传下列三种物件:", true)
                      : GetLangText("TfrmBaseGene", "sDatePramError", "判断日期的函数第一个参数错误, 只能传下列三种物件:", true);
        ShowMessage(text + "\r" + "TSelectPanel, TMaskedit, TEdit");
        return false;
    }
    // Entering only prepares the field; values are checked on exit.
    if (entering) return true;
    const auto bad = std::find_if(edits.begin(), edits.end(),
                                  [&](TCustomEdit* edit) { return IsBadDateText(edit->Text(), yearMonth); });
    if (bad == edits.end()) {
        // A passed check empties the message logs.
        ReportMessage("");
        return true;
    }
    // The first bad edit, begin before end in a panel, gets the focus back.
    ReportMessage("E;000005");
    (*bad)->SetFocus();
    return false;
}

void TfrmBaseGene::SaveColours() {
    // The colours taken here are what RestoreColours puts back before a new required list is
    // coloured.
    SavedColours.clear();
    ForEachColoured(*this, [this](TControl& control) {
        SavedColours[&control] = control.Color();
        // Parts of panels belong to their panel: the form must still hear when they go.
        if (control.Owner() != this) control.FreeNotification(this);
    });
}

void TfrmBaseGene::RestoreColours() {
    ForEachColoured(*this, [this](TControl& control) {
        // Controls created after SaveColours have no saved colour and keep their current one.
        if (const auto saved = SavedColours.find(&control); saved != SavedColours.end()) control.SetColor(saved->second);
    });
}

void TfrmBaseGene::SetRequiredFields(const std::string& list) {
    const std::string fields = Trim(list);
    // Colours and buttons are reset only when a list was set before.
    if (!RequiredFields.empty()) {
        RestoreColours();
        UnhookRunButtons();
    }
    RequiredFields = fields;
    for (const std::string& item : ListItems(RequiredFields)) ColourRequiredItem(ParseRequiredItem(item));
    // Run buttons are hooked even when the list is empty; CheckRequired then finds nothing and the
    // original click runs.
    HookRunButtons();
}

void TfrmBaseGene::ColourRequiredItem(const TRequiredItem& item) {
    auto* control = dynamic_cast<TControl*>(FindComponent(item.name));
    if (!control) return;
    if (auto* panel = dynamic_cast<TSelectPanel*>(control)) {
        TControl* parts[] = {panel->edBegin(), panel->edFinal(), panel->ListBox()};
        // Part 0 colours all three parts; 1, 2 and 3 colour only the begin edit, the end edit or
        // the list box.
        for (int i = 0; i < 3; ++i)
            if (item.part == 0 || item.part == i + 1) parts[i]->SetColor(kRequiredColour);
    } else if (HasPropByName(control, "Color")) {
        control->SetColor(kRequiredColour);
    }
}

std::vector<TControl*> TfrmBaseGene::RunButtons() {
    // btnOk always; the other buttons only where the job form has them.
    std::vector<TControl*> buttons{btnOk};
    for (const char* name : {"btnQuery", "btnDesign", "btnPeriod"})
        if (auto* button = dynamic_cast<TControl*>(FindComponent(name))) buttons.push_back(button);
    return buttons;
}

void TfrmBaseGene::HookRunButtons() {
    for (TControl* button : RunButtons()) {
        // As with fields, the dispatcher is never stored as the displaced handler.
        if (!IsOwnHandler(button->OnClick)) ButtonHandlers.Store(button, kOnClick, button->OnClick);
        button->OnClick = OnRequiredExit;
    }
}

void TfrmBaseGene::UnhookRunButtons() {
    for (TControl* button : RunButtons())
        if (IsOwnHandler(button->OnClick)) button->OnClick = ButtonHandlers.Take(button, kOnClick);
}

void TfrmBaseGene::RequiredExit(TObject* sender) {
    auto* button = dynamic_cast<TControl*>(sender);
    auto* period = dynamic_cast<TControl*>(FindComponent("btnPeriod"));
    CheckFailed = false;
    // The period button asks for the period page only when it goes down.
    const bool checks = !period || button != period || GetOrdPropByName(period, "Down") != 0;
    // CheckFailed is true when a required field is blank.
    if (checks) CheckFailed = CheckRequired(RequiredFields);
    if (CheckFailed) {
        TTabSheet* lastPage = pgOption->PageCount() > 0 ? pgOption->Pages(pgOption->PageCount() - 1) : nullptr;
        // The period button is raised again and the last page's tab hidden, so no period page
        // stays open for a blocked run.
        if (period && lastPage && pgOption->ActivePage() != lastPage) {
            SetOrdPropByName(period, "Down", 0);
            lastPage->SetTabVisible(false);
        }
        return;
    }
    // The button's own click runs only when every required field is filled.
    const TNotifyEvent displaced = ButtonHandlers.Find(button, kOnClick);
    displaced(sender);
}

bool TfrmBaseGene::CheckRequired(const std::string& list) {
    for (const std::string& text : ListItems(list)) {
        const TRequiredItem item = ParseRequiredItem(text);
        auto* control = dynamic_cast<TControl*>(FindComponent(item.name));
        // Items for missing controls, items marked untested and filled fields are passed over.
        if (!control || !item.tested || !IsBlankField(control)) continue;
        ReportMessage("E;000037");
        FocusBlankField(control);
        // Stops at the first blank field: one message, one focus.
        return true;
    }
    return false;
}

bool TfrmBaseGene::IsBlankField(TControl* control) const {
    if (auto* panel = dynamic_cast<TSelectPanel*>(control)) {
        // In range mode, either edit being blank counts; in list mode, an empty list.
        if (panel->IsRangeMode()) return IsBlankText(panel->edBegin()) || IsBlankText(panel->edFinal());
        return panel->Items()->Count() == 0;
    }
    return IsBlankText(control);
}

// The blank text comes from the mask alone: the control is not touched, so no change event fires.
bool TfrmBaseGene::IsBlankText(TControl* control) const {
    if (!HasPropByName(control, "Text")) return false;
    const std::string text = Trim(GetStrPropByName(control, "Text"));
    const MaskLayout mask(HasPropByName(control, "EditMask") ? GetStrPropByName(control, "EditMask") : "");
    // When the mask keeps its literals, a field showing only the mask's blank layout is blank.
    if (mask.IsMasked() && mask.KeepsLiterals()) return text == Trim(mask.BlankText());
    return text.empty();
}

void TfrmBaseGene::FocusBlankField(TControl* control) {
    // Every page on the way out is shown, so that a field on a nested page comes into view.
    for (TControl* c = control->Parent(); c; c = c->Parent())
        if (auto* sheet = dynamic_cast<TTabSheet*>(c); sheet && sheet->PageControl())
            sheet->PageControl()->SetActivePage(sheet);
    // For a panel, the part to type in gets the focus, chosen as in FirstFocusable.
    TWinControl* target = dynamic_cast<TWinControl*>(control);
    if (auto* panel = dynamic_cast<TSelectPanel*>(control))
        target = panel->IsRangeMode() ? static_cast<TWinControl*>(panel->edBegin()) : panel->ListBox();
    if (target && target->CanFocus()) target->SetFocus();
}

void TfrmBaseGene::RunExitCheck(TControl* control) {
    TSelectPanel* panel = PanelOf(control);
    // The exit check belongs to the panel, so a part reports through its panel's handler.
    TControl* target = panel ? panel : control;
    CheckFailed = false;
    if (auto* windowed = dynamic_cast<TWinControl*>(target)) {
        const TNotifyEvent installed = windowed->OnExit;
        // The handler installed for the panel's or control's exit runs directly; for a hooked
        // field this is DateFieldExit, which sets CheckFailed.
        installed(target);
    }
}

// ---- presets -----------------------------------------------------------------------------------

namespace {

// A value from outside as text; one that has none (an array, an object, a date off the calendar)
// gives "".
std::string TextOf(const Variant& value) {
    if (value.IsArray() || value.IsDispatch()) return "";
    try {
        // VarToStr can throw on values with no text form; those give "".
        return VarToStr(value);
    } catch (const std::exception&) {
        return "";
    }
}

}  // namespace

void TfrmBaseGene::ApplyPresetPackage(const Variant& package) {
    // The package is stored even when it is not a usable array.
    PresetPackage = package;
    if (!VarIsNonEmptyArray(package)) return;
    // Expected layout: element 0 the mode, element 1 a pair of a by-name flag and the values. A
    // negative mode counts as 0.
    const int mode = std::max(ElementOr(package, 0).AsInteger(), 0);
    // The submit message is shown only for modes 0 and 1.
    ShowSubmitMessage = mode == 0 || mode == 1;
    PresetAccepted = false;
    bool check = false;
    const Variant& named = ElementOr(package, 1);
    if (VarIsNonEmptyArray(named)) {
        PresetByName = ElementOr(named, 0).AsBoolean();
        const Variant& values = ElementOr(named, 1);
        if (VarIsNonEmptyArray(values)) {
            check = PresetByName ? ValidatePresetNames(values) : ApplyPresetValues(values);
            // Mode 0 never accepts a preset, so the form only shows the values.
            PresetAccepted = check && mode != 0;
        }
    }
    if (!Converted) {
        TranslateForm();
        // Under system code page 950, the caption is converted from GB to Big5 text.
        if (GetSystemCodePage() == "950" && KrConverter) SetCaptionName(KrConverter->GbToBig5(CaptionName));
    }
    // A mode above 2 with passed values goes to RunPreset (a batch form runs at once for 5);
    // otherwise an accepted preset clicks OK, which for mode 1 submits at once.
    if (mode > 2 && check) {
        RunPreset(mode);
    } else if (PresetAccepted) {
        btnOk->Click();
    }
}

bool TfrmBaseGene::ValidatePresetNames(const Variant& values) {
    const Variant& texts = ElementOr(values, 0);
    bool passed = VarIsNonEmptyArray(texts);
    if (passed) {
        // Every name is checked, so the result is false when any one fails, but the loop still
        // visits all of them.
        for (const Variant& text : texts.Elements()) {
            // A name that is no text names no control.
            const std::string name = TextOf(ElementOr(text, 1));
            auto* control = name.empty() ? nullptr : dynamic_cast<TControl*>(FindComponent(name));
            const bool known = control && (dynamic_cast<TSelectPanel*>(control) || dynamic_cast<TCustomComboBox*>(control) ||
                                           IsPublishedProp(control, "ItemIndex") || IsPublishedProp(control, "Checked") ||
                                           IsPublishedProp(control, "Text") || IsPublishedProp(control, "Lines"));
            passed = passed && known;
        }
    }
    // The warning is logged when any name is unknown; a full pass empties the logs.
    ReportMessage(passed ? "" : "W;000014");
    return passed;
}

// Positional presets never pass here; a job form overrides this to apply them.
bool TfrmBaseGene::ApplyPresetValues(const Variant&) { return false; }

// Does nothing here; batch forms override it.
bool TfrmBaseGene::RunPreset(int) { return true; }

// ---- in-process server module ----

namespace {

// The module's file: the program code and "S", with the platform's library extension.
std::string ServerModuleFileName(const std::string& programCode) {
    // "ZPNR42" gives the platform's library name for "ZPNR42S.dll".
    return PlatformLibraryName(programCode + "S.dll");
}

}  // namespace

bool TfrmBaseGene::UpdateServerModule(const std::string& path) {
    try {
        // The host is asked for the file's description by its lower-cased name; UpdateServerFile
        // may then replace or fetch the file.
        const std::string description =
            THostServicesCall::GetFileList(HostServices, LowerCase(ExtractFileName(path)));
        std::string errorText;
        if (!UpdateServerFile(description, path, errorText, true)) {
            ReportError(errorText);
            return false;
        }
    } catch (const std::exception& error) {
        ReportError(ExceptionText(error));
        return false;
    }
    // The upgrader answers true with the switch off even when there is no file to load.
    if (FileExists(path)) return true;
    ReportError("Server module " + path + " not found");
    return false;
}

bool TfrmBaseGene::FindServerModule(const std::string& programCode, const std::vector<std::string>& folders,
                                    std::string& path) {
    // Without any folder there is no place to look or fetch into.
    if (folders.empty()) {
        ReportError("No folder for server modules is configured");
        return false;
    }
    const std::string fileName = ServerModuleFileName(programCode);
    std::string preferred;
    for (const std::string& folder : folders) {
        const std::string candidate = IncludeTrailingPathDelimiter(folder) + fileName;
        // The first folder where the file already exists and updates wins.
        if (FileExists(candidate) && UpdateServerModule(candidate)) {
            path = candidate;
            return true;
        }
        // The first folder whose name holds "S_PKG", in any case, is remembered as the place to
        // fetch into.
        if (preferred.empty() && UpperCase(folder).find("S_PKG") != std::string::npos) preferred = folder;
    }
    // With no usable file found, the updater is asked to provide it in that folder, or in the
    // first folder when none matched.
    path = IncludeTrailingPathDelimiter(preferred.empty() ? folders.front() : preferred) + fileName;
    return UpdateServerModule(path);
}

Variant TfrmBaseGene::ServerModuleArguments(const Variant& jobNumber, const std::string& companyId,
                                            const std::string& userId, const std::string& programType,
                                            const std::string& database, const Variant& optionValues, int mode,
                                            const std::string& stepNumber) const {
    // Batch jobs take 7 arguments; other job types take 12, in the order the module expects, with
    // the mode and code page added.
    if (UpperCase(programType) == "B")
        return VarArrayOf({jobNumber, companyId, userId, optionValues, database, stepNumber, ProductNumber});
    return VarArrayOf({jobNumber, "", companyId, userId, database, optionValues, mode, UpperCase(programType),
                       stepNumber, ProductNumber, int(OptionTextsBuilt), GetUICodePage()});
}

bool TfrmBaseGene::RunServerModule(const std::string& path, const Variant& arguments) {
    // Freed when this method returns; the job below lives in an inner scope, so it goes first.
    TDynLib library(path);
    if (!library.Loaded()) {
        ReportError("Load Library " + path + " Error! " + library.Error());
        return false;
    }
    // The job object goes before the library it lives in; its message is copied out first.
    try {
        TServerModuleJob job(library);
        bool ran = true;
        try {
            job.Run(arguments);
        } catch (const std::exception& error) {
            ReportError(ExceptionText(error));
            ran = false;
        }
        // Copied before the job object is destroyed.
        const std::string message = WideToAnsi(job.Message());
        // A job that ran empties the logs with an empty message; a failed one keeps its failure.
        if (ran || !Trim(message).empty()) ReportError(message);
        return ran;
    } catch (const std::exception& error) {
        ReportError(ExceptionText(error));
        return false;
    }
}

// The unnamed parameters are accepted for the same call shape as the server call and are ignored.
bool TfrmBaseGene::PrepareServerModule(Variant& jobNumber, const std::string& programCode, const std::string&,
                                       const std::string& companyId, const std::string& userId, const std::string&,
                                       const std::string& programType, const std::string& database,
                                       Variant& optionValues, int mode, const std::string& stepNumber) {
    // Only painting is let through while the module runs: user input handled now would start
    // another run inside this one.
    Update();
    std::string path;
    // The module is run only when it was found and updated; either failure was already reported.
    const bool ran = FindServerModule(programCode, TCorvantisIniS().DLLPathList, path) &&
                     RunServerModule(path, ServerModuleArguments(jobNumber, companyId, userId, programType,
                                                                 database, optionValues, mode, stepNumber));
    Update();
    return ran;
}

// ---- lookups, keys, presets and rights ----

namespace {

constexpr const char* kPropertiesVerb = "properties";

// A service the host did not give is empty or null.
bool ServicePresent(const Variant& service) { return !VarIsBlank(service); }

// The cells of one chosen row: an array's elements, or the value itself; four unless all are
// wanted.
SelectRow RowCells(const Variant& row, bool allColumns) {
    SelectRow cells;
    if (!row.IsArray()) {
        cells.push_back(TextOf(row));
        return cells;
    }
    // At most 4 cells unless allColumns: a row of 6 elements gives 4.
    const size_t wanted = allColumns ? size_t(row.ElementCount()) : std::min<size_t>(4, size_t(row.ElementCount()));
    cells.reserve(wanted);
    if (row.DimCount() == 2) {
        // A two-dimensional row gives only its first row.
        for (int c = row.LowBound(2); c <= row.HighBound(2) && cells.size() < wanted; ++c)
            cells.push_back(TextOf(row.At(row.LowBound(1), c)));
        return cells;
    }
    for (int i = row.LowBound(); i <= row.HighBound() && cells.size() < wanted; ++i) cells.push_back(TextOf(row[i]));
    return cells;
}

// Every chosen row of a lookup answer: the elements of an array of rows, or the rows of a table.
SelectRows AnswerRows(const Variant& answer, bool allColumns) {
    SelectRows rows;
    if (answer.DimCount() == 2) {
        // A table without columns has rows without cells, which add nothing, however many.
        if (answer.HighBound(2) < answer.LowBound(2)) return rows;
        for (int r = answer.LowBound(1); r <= answer.HighBound(1); ++r) {
            SelectRow cells;
            for (int c = answer.LowBound(2); c <= answer.HighBound(2) && (allColumns || cells.size() < 4); ++c)
                cells.push_back(TextOf(answer.At(r, c)));
            rows.push_back(std::move(cells));
        }
        return rows;
    }
    rows.reserve(size_t(answer.ElementCount()));
    // Each element becomes one row through RowCells, so a scalar element gives a one-cell row.
    for (const Variant& row : answer.Elements()) rows.push_back(RowCells(row, allColumns));
    return rows;
}

// The first chosen row of a single choice: element 0 when it is a row, else the answer itself.
SelectRow FirstRow(const Variant& answer, bool allColumns) {
    // A table's first row is taken by RowCells too.
    if (!answer.IsArray() || answer.DimCount() == 2) return RowCells(answer, allColumns);
    // An empty array gives no row.
    if (answer.ElementCount() == 0) return {};
    const Variant& first = answer[answer.LowBound()];
    // For [[a,b],[c,d]] this takes [a,b]; for a flat [a,b] the answer itself is the row.
    return RowCells(first.IsArray() ? first : answer, allColumns);
}

std::string JoinCells(const SelectRow& cells, const std::string& separator) {
    std::string text;
    // {"A","B"} with "-" gives "A-B".
    for (size_t i = 0; i < cells.size(); ++i) text += (i ? separator : "") + cells[i];
    return text;
}

bool IsEightDigits(const std::string& text) {
    return text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The count in element 0 of a packed array is a whole number that stays inside the array.
bool HasFittingCount(const Variant& packed) {
    if (!packed.IsArray() || packed.DimCount() != 1 || packed.LowBound() > 0 || packed.HighBound() < 0) return false;
    // For [2, x, y], the count 2 is at most the high bound 2 and fits; counts of other kinds leave
    // n at -1 and fail.
    const Variant& count = packed[0];
    int64_t n = -1;
    if (count.Kind() == VarKind::Integer) n = count.AsInt64();
    else if (count.Kind() == VarKind::String && !TryStrToInt64(count.AsString(), n)) return false;
    return n >= 0 && n <= packed.HighBound();
}

// The rights array has the rights record, the scope prefix and the packed scope items in place.
bool IsWellFormedRights(const Variant& rights) {
    // Zero-based, with at least six elements; elements 1 and 4 must be scalars, since they are
    // read as text.
    if (!rights.IsArray() || rights.DimCount() != 1 || rights.LowBound() != 0 || rights.HighBound() < 5) return false;
    for (int i : {1, 4})
        if (rights[i].IsArray() || rights[i].IsDispatch()) return false;
    return HasFittingCount(rights[5]);
}

// The live windowed control at this address inside the container; nullptr for a freed or foreign
// one. Addresses are only compared, never followed.
TWinControl* FindLiveControl(const TWinControl& container, intptr_t address) {
    for (int i = 0; i < container.ControlCount(); ++i) {
        auto* child = dynamic_cast<TWinControl*>(container.Controls(i));
        if (!child) continue;
        // Addresses are only compared, so a freed control is never touched.
        if (reinterpret_cast<intptr_t>(child) == address) return child;
        if (TWinControl* inner = FindLiveControl(*child, address)) return inner;
    }
    return nullptr;
}

}  // namespace

Variant TfrmBaseGene::ToDatabase(const Variant& value) const {
    return KrConverter ? KrConverter->ScreenToDatabase(value) : value;
}

Variant TfrmBaseGene::LookupRequest(const std::string& table, const std::string& kind, const Variant& keys,
                                    const std::string& text, bool multi) {
    // A 19-element request; the lookup service reads it by position, so the order, including flag
    // B before flag A, must stay as it is.
    return VarArrayOf({table, kind, ToDatabase(keys), multi, ToDatabase(text), CompanyId, DatabaseName,
                       static_cast<int64_t>(Handle()), 1, false, ProductNumber, "", "", "",
                       WideToAnsi(DataScope), RightsFlagB, RightsFlagA, HostServices, UserId});
}

void TfrmBaseGene::LookupData(const std::string& table, const std::string& kind, const Variant& keys,
                              const std::string& text, bool multi, Variant& result) {
    // Cleared first, so every early return leaves an empty result.
    result.Clear();
    if (!ServicePresent(LookupService)) return;
    Variant answer;
    try {
        answer = TLookupCall::F2GetData(LookupService, LookupRequest(table, kind, keys, text, multi));
    } catch (const std::exception& error) {
        ReportError(ExceptionText(error));
        return;
    }
    // Converted for display only when the form runs converted.
    result = Converted ? ToDisplay(answer) : std::move(answer);
}

void TfrmBaseGene::LookupIntoPanel(TWinControl* control, const std::string& table, const std::string& kind,
                                   const Variant& keys, const std::string& text, bool allColumns) {
    // The panel is found through the control's parents or, for a part created by it, its owner.
    TSelectPanel* panel = control ? PanelOf(control->Parent()) : nullptr;
    if (!panel && control) panel = dynamic_cast<TSelectPanel*>(control->Owner());
    if (!panel) {
        ShowDialog(GetLangText("TfrmBaseGene", "sBBM", "同学, 你吗帮帮忙, 这个 Procedure 是专门给TSelectPanel元件用的!", true),
                   mtError, TMsgDlgButtons{mbOK});
        return;
    }
    // The begin and end edits take a single choice; the list box asks for several.
    const bool edit = control == panel->edBegin() || control == panel->edFinal();
    Variant answer;
    LookupData(table, kind, keys, text, !edit, answer);
    if (!edit) {
        if (!VarIsNonEmptyArray(answer)) return;
        SelectRows rows = AnswerRows(answer, allColumns);
        // With the panel's discard separator set, each row becomes a single cell of joined texts.
        if (panel->UseDiscard())
            for (SelectRow& row : rows) row = SelectRow{JoinCells(row, panel->Discard())};
        panel->AddRows(rows);
        return;
    }
    if (VarIsBlank(answer)) return;
    const SelectRow first = FirstRow(answer, allColumns);
    if (panel->UseDiscard())
        control->SetText(JoinCells(first, panel->Discard()));
    else if (answer.IsArray())
        control->SetText(first.empty() ? std::string() : first.front());
    else
        control->SetText(TextOf(answer));
}

std::string TfrmBaseGene::PickDate(const std::string& text) {
    if (!ServicePresent(LookupService)) return "";
    // Eight-digit text is proposed as it stands; anything else proposes today.
    const std::string proposed = IsEightDigits(text) ? text : FormatDateTime("yyyymmdd", Date());
    std::string chosen;
    try {
        // Styles above 3 set the flag passed to the date dialog.
        chosen = Trim(TLookupCall::ShowInputDay(LookupService, GetDateStyle() > 3, proposed, DatabaseName));
    } catch (const std::exception& error) {
        ReportError(ExceptionText(error));
        return "";
    }
    // An empty answer, a cancelled dialog, returns the original text unchanged.
    if (chosen.empty()) return text;
    // An answer that is no date leaves the field as it was.
    if (!IsValidYmd(chosen)) return "";
    // A valid answer is shown in the current date style and separator.
    return FormatDateStyle(GetDateStyle(), GetDateSeparator(), YmdToDate(chosen));
}

void TfrmBaseGene::FillPhrase(TWinControl* control) {
    if (!control || !ServicePresent(LookupService)) return;
    try {
        Variant user(UserId), database(DatabaseName);
        std::string phrase = TLookupCall::GetPhrase(LookupService, user, database, static_cast<int64_t>(Handle()));
        if (Converted) phrase = TextOf(ToDisplay(phrase));
        // An empty phrase leaves the control's text as it is.
        if (!phrase.empty()) control->SetText(phrase);
    } catch (const std::exception& error) {
        ReportError(ExceptionText(error));
    }
}

bool TfrmBaseGene::QueryValidator(const std::string& table, const std::string& queryId, const Variant& keys,
                                  Variant& rows, bool allRows) {
    // Keys are converted to database text before the service is asked.
    Variant databaseKeys = ToDatabase(keys);
    if (!ServicePresent(ValidatorService)) return false;
    try {
        TValidatorCall::SetProductID(ValidatorService, ProductNumber);
        TValidatorCall::SetBaseLimited(ValidatorService, Variant(DataScope));
    } catch (const std::exception&) {
        // A validator without these settings still answers the query.
    }
    bool found = false;
    try {
        Variant tableName(table), query(queryId), database(DatabaseName);
        // allRows asks for every matching row; otherwise only the check's single answer.
        found = allRows ? TValidatorCall::QueryData(ValidatorService, tableName, query, database, databaseKeys, rows)
                        : TValidatorCall::CheckValue(ValidatorService, tableName, query, database, databaseKeys, rows);
    } catch (const std::exception&) {
        found = false;
    }
    // The answer is converted for display even when nothing was found.
    if (Converted) rows = ToDisplay(rows);
    return found;
}

bool TfrmBaseGene::ValidateKey(const std::string& table, const std::string& queryId, const Variant& keys,
                               Variant& result, int index, const std::string& messageType) {
    // While Cancel has the focus, keys pass unchecked and the result is left as it was.
    if (CancelFocused()) return true;
    Variant rows;
    // Blank keys skip the query and pass with an empty result; index -2 asks for all rows.
    if (!VarIsBlank(keys) && !QueryValidator(table, queryId, keys, rows, index == -2)) {
        // Other message types report nothing, which empties the logs as a passed check does.
        std::string messageId;
        if (messageType == "E" || messageType == "W")
            messageId = (messageType == "E" ? "E;000001;" : "W;000004;") + GetMessageText("I", "000008");
        ReportMessage(messageId);
        return false;
    }
    result.Clear();
    if (!VarIsBlank(rows)) {
        const bool inside = rows.IsArray() && rows.DimCount() == 1 && index >= rows.LowBound() && index <= rows.HighBound();
        // An index inside a one-dimensional answer takes that element; for rows ["Name", x] and
        // index 0 the result is "Name". Otherwise the whole answer is the result.
        result = inside ? rows[index] : rows;
    }
    ReportMessage("");
    return true;
}

void TfrmBaseGene::CallCounter(const std::string& name, Variant& args, Variant& result) {
    result.Clear();
    if (!ServicePresent(CounterService)) return;
    try {
        // The counter name is upper-cased; company and database go with every call.
        const Variant answer = TCounterCall::GetCounter(CounterService, UpperCase(name), args, CompanyId, DatabaseName);
        result = Converted ? ToDisplay(answer) : answer;
    } catch (const std::exception& error) {
        ReportError(ExceptionText(error));
    }
}

void TfrmBaseGene::ApplyUserRights(const Variant& rights) {
    if (IsWellFormedRights(rights)) {
        // Rights are read from the fourth comma-separated item of element 1.
        const std::string rightsText = GetDelimitedItem(TextOf(rights[1]), ",", 4);
        // A missing character counts as "N".
        RightsFlagA = rightsText.size() >= 7 && rightsText[6] != 'N';
        RightsFlagB = rightsText.size() >= 8 && rightsText[7] != 'N';
        // The data scope packs the prefix from element 4 with the counted items of element 5.
        DataScope = PackVarArray(AnsiToWide(TextOf(rights[4])), rights[5]);
    } else {
        ReportError("The user's rights answer is malformed");
        RightsFlagA = false;
        RightsFlagB = false;
        DataScope.clear();
    }
    // Runs after both well-formed and malformed rights.
    AfterRightsLoaded();
}

bool TfrmBaseGene::ShowHelp() {
    const std::string code = UpperCase(ProgramCode);
    const auto at = [&code](size_t position) { return position <= code.size() ? code[position - 1] : '\0'; };
    std::string key = "1";
    char kind = at(4);
    // For a code whose 4th character is 'A' or 'M', the key starts with 6 or 8 and the 5th
    // character decides the kind; otherwise the key starts with 1 and the 4th character decides.
    if (at(4) == 'A' || at(4) == 'M') {
        key = at(4) == 'A' ? "6" : "8";
        kind = at(5);
    }
    if (kind == 'B') key += "3";
    else if (kind == 'R') key += "2";
    else return false;
    // For "ZPNR42", the 4th character 'R' gives "12", and the last two characters give "12420000";
    // help goes to "ZPN".
    key += code.substr(code.size() - 2) + "0000";
    try {
        THostServicesCall::CallHelp(HostServices, code.substr(0, 3), key);
        return true;
    } catch (const std::exception& error) {
        ReportError(ExceptionText(error));
        return false;
    }
}

void TfrmBaseGene::HandleLookupKey(Word&, TWinControl* control) {
    // The control gets the focus first, so job forms that extend this handle a focused control.
    if (!control) return;
    if (control->CanFocus()) control->SetFocus();
    // Only the print date field is served here.
    if (control != edPrintDate) return;
    const std::string date = PickDate(edPrintDate->Text());
    // An empty result, a cancelled or invalid pick, leaves the field unchanged.
    if (!date.empty()) edPrintDate->SetText(date);
}

void TfrmBaseGene::OpenWinRequest(TMessage& message) {
    // A posted request may arrive after its control has gone, or name another form's control.
    TWinControl* control = FindLiveControl(*this, message.LParam);
    // A request naming a control that is gone or outside this form is dropped.
    if (!control) return;
    Word key = VK_F2;
    HandleLookupKey(key, control);
}

void TfrmBaseGene::FormKeyDown(TObject*, Word& key, TShiftState shift) {
    const bool ctrl = shift.Contains(ssCtrl);
    if (key == VK_ESCAPE) {
        // The key is consumed so that no control also acts on Escape.
        key = 0;
        Close();
    } else if (key == VK_F1) {
        ShowHelp();
    } else if (key == VK_F2) {
        // Job forms look at the control they are handed: there must be one.
        if (TWinControl* active = ActiveControl()) HandleLookupKey(key, active);
    } else if (ctrl && shift.Contains(ssAlt) && key == 'V') {
        key = 0;
        // Ctrl+Alt+V opens the properties of the module file.
        ShellExecuteVerb(kPropertiesVerb, ModuleFileName);
    } else if (ctrl && (key == VK_TAB || key == VK_PRIOR || key == VK_NEXT)) {
        // Ctrl+Tab goes forward, Ctrl+Shift+Tab back; Ctrl+PgDn forward and Ctrl+PgUp back.
        const bool forward = key == VK_TAB ? !shift.Contains(ssShift) : key == VK_NEXT;
        key = 0;
        pgOption->SelectNextPage(forward);
    }
}

void TfrmBaseGene::FormKeyPress(TObject*, char& key) {
    TWinControl* active = ActiveControl();
    // Only Enter with a focused control is handled; other keys pass through.
    if (key != '\r' || !active) return;
    if (auto* grid = dynamic_cast<TCustomGrid*>(active)) {
        key = 0;
        // In a grid, Enter moves to the next cell.
        grid->AdvanceCell();
        return;
    }
    // The first two lines of a memo take Enter as a line break.
    if (auto* memo = dynamic_cast<TCustomMemo*>(active); memo && memo->CaretPos().Y < 2) return;
    // Enter is consumed and acts like Tab.
    key = 0;
    // On a page's last control, Enter moves to the next page, if there is one.
    if (IsPageEndControl(active) && ShowNextPage()) return;
    SelectNext(active, true, true);
}

bool TfrmBaseGene::IsPageEndControl(TWinControl* control) const {
    const auto registered = [this](const TControl* c) {
        return std::find(PageEndControls.begin(), PageEndControls.end(), c) != PageEndControls.end();
    };
    if (registered(control)) return true;
    // For a registered panel, only its end edit and list box end the page, so Enter in the begin
    // edit stays on it.
    if (TSelectPanel* panel = PanelOf(control->Parent()); panel && registered(panel))
        return control == panel->edFinal() || control == panel->ListBox();
    auto* group = dynamic_cast<TKrRadioGroup*>(control->Parent());
    // A control inside a registered radio group counts as the page's end.
    return group && registered(group);
}

bool TfrmBaseGene::ShowNextPage() {
    TTabSheet* current = pgOption->ActivePage();
    TTabSheet* next = current ? pgOption->FindNextPage(current, true) : nullptr;
    // The next page wraps round to the first after the last one: there is none then.
    if (!next || next->PageIndex() <= current->PageIndex()) return false;
    pgOption->SelectNextPage(true);
    return true;
}

void TfrmBaseGene::ActiveControlChanged() {
    TWinControl* active = ActiveControl();
    // The form itself stands in when no control is active.
    LastFocused = active ? static_cast<TControl*>(active) : this;
    // Parts of panels are not the form's own: it must still hear when they go.
    if (active && active->Owner() != this) active->FreeNotification(this);
}

void TfrmBaseGene::RepaintHostWindow() {
    // The handle comes from parameter 3 of Initialize; a window that is not found, or is this
    // form, is skipped.
    if (TWinControl* window = FindControl(HostWindow); window && window != this) window->Update();
}

void TfrmBaseGene::FormResize(TObject*) { RepaintHostWindow(); }

void TfrmBaseGene::SetBounds(int left, int top, int width, int height) {
    const bool moved = left != Left() || top != Top();
    const bool resized = width != Width() || height != Height();
    // Position and size are compared before the move, then applied.
    TKRForm::SetBounds(left, top, width, height);
    // A resize repaints through FormResize.
    if (moved && !resized) RepaintHostWindow();
}

// ---- option capture and schemes ----------------------------------------------------------------

namespace {

constexpr const char* kSchemeProvider = "pvdConSave";
constexpr const char* kSchemeIndex = "Index1";
// Key order for FindKey: scheme name, creator, program.
constexpr const char* kSchemeIndexFields = "NCONDITION;CREATOR;PROGRAMME";
// Scheme names are stored in a column of 20 bytes.
constexpr size_t kMaxSchemeNameBytes = 20;
// Environment slots the generic form fills.
constexpr int kGenericEnvironmentSlots = 9;

Variant NullSlots(int count) {
    // Slots are numbered from 1 and start Null, so CheckOptionSlots sees every slot that no one
    // filled.
    Variant slots = VarArrayCreate(1, std::max(count, 0));
    for (int i = 1; i <= count; ++i) slots[i] = Variant::Null();
    return slots;
}

// Empty and Null both mean unfilled; an empty string is a value.
bool IsUnfilled(const Variant& slot) { return slot.IsEmpty() || slot.IsNull(); }

// The hourglass while a scheme is loaded or opened, whatever happens.
class THourGlass {
public:
    // The cursor is restored in the destructor, also when an exception leaves the scope.
    THourGlass() : saved_(Screen->Cursor()) { Screen->SetCursor(crHourGlass); }
    ~THourGlass() { Screen->SetCursor(saved_); }
    THourGlass(const THourGlass&) = delete;
    THourGlass& operator=(const THourGlass&) = delete;

private:
    TCursor saved_;
};

std::string Field(const std::string& record, int index) {
    // Fields are numbered from 1 and separated by kSaveFieldSep.
    return GetDelimitedItem(record, std::string(1, kSaveFieldSep), index);
}

// Ordinal kinds are stored as integers; enumerations are handled apart, by name.
bool IsOrdinalKind(TTypeKind kind) { return kind == tkInteger || kind == tkChar || kind == tkSet || kind == tkInt64; }
bool IsTextKind(TTypeKind kind) { return kind == tkString || kind == tkLString; }

}  // namespace

void TfrmBaseGene::WireSchemePanel() {
    btnInsert->OnClick = TNotifyEvent(this, &TfrmBaseGene::btnInsertClick);
    btnOpen->OnClick = TNotifyEvent(this, &TfrmBaseGene::btnOpenClick);
    btnDelete->OnClick = TNotifyEvent(this, &TfrmBaseGene::btnDeleteClick);
    ToolButton1->OnClick = TNotifyEvent(this, &TfrmBaseGene::ToolButton1Click);
    lstCondition->OnDblClick = TNotifyEvent(this, &TfrmBaseGene::btnOpenClick);
    lstCondition->OnEdited = TLVEditedEvent(this, &TfrmBaseGene::lstConditionEdited);
    lstCondition->OnKeyDown = TKeyEvent(this, &TfrmBaseGene::lstConditionKeyDown);
    N2->OnClick = TNotifyEvent(this, &TfrmBaseGene::btnOpenClick);
    N3->OnClick = TNotifyEvent(this, &TfrmBaseGene::btnDeleteClick);
    N7->OnClick = TNotifyEvent(this, &TfrmBaseGene::ViewIconExecute);
    N8->OnClick = TNotifyEvent(this, &TfrmBaseGene::ViewSmallIconExecute);
    N9->OnClick = TNotifyEvent(this, &TfrmBaseGene::ViewListExecute);
    N10->OnClick = TNotifyEvent(this, &TfrmBaseGene::ViewReportExecute);

    ClientDataSet1 = new TClientDataSet(this);
    ClientDataSet1->SetName("ClientDataSet1");
    // The dataset reads schemes through the main connection's provider, and the index serves
    // FindSchemeRecord.
    ClientDataSet1->SetRemoteServer(&MainMidas);
    ClientDataSet1->SetProviderName(kSchemeProvider);
    ClientDataSet1->IndexDefs().Add(kSchemeIndex, kSchemeIndexFields);
    ClientDataSet1->SetIndexName(kSchemeIndex);
}

// ---- the option package ----

bool TfrmBaseGene::CollectOptions() {
    // Cleared first, so a failed collection leaves no stale package.
    OptionPackage.Clear();
    const int environmentCount = EnvironmentCount, optionCount = OptionCount;
    // With presets accepted, a form with no options of its own may still go on.
    if (environmentCount <= 0 || (optionCount <= 0 && !PresetAccepted)) {
        ShowMessageFmt("I", "000003", VarArrayOf({""}), {});
        return false;
    }
    Variant environment = NullSlots(environmentCount);
    Variant texts = NullSlots(optionCount);
    Variant values = NullSlots(optionCount);
    // The job form fills slots 1 to ownCount; the framework's slots follow. With 5 slots and 2
    // framework slots, ownCount is 3.
    const int ownCount = optionCount - FrameworkOptionCount;
    if (!GetOptionTexts(texts, ownCount) ||
        !CheckOptionSlots(texts, optionCount, GetLangText("TfrmBaseGene", "sOption", "选择条件文字", true)))
        return false;
    if (!GetOptionValues(values, ownCount) ||
        !CheckOptionSlots(values, optionCount, GetLangText("TfrmBaseGene", "sOptionInf", "选择条件信息", true)))
        return false;
    if (!GetEnvironment(environment, environmentCount) ||
        !CheckOptionSlots(environment, environmentCount, GetLangText("TfrmBaseGene", "sEnvSetting", "环境设置", true)))
        return false;
    // Texts and values go to the server converted to database text; the environment is sent as it
    // stands.
    OptionPackage = VarArrayOf({environment, ToDatabase(texts), ToDatabase(values)});
    return true;
}

// The bound first, so that nothing is read out of range; then every slot must have been filled
// (an empty text is a value: an empty print date).
bool TfrmBaseGene::CheckOptionSlots(const Variant& slots, int bound, const std::string& label) {
    const auto warn = [&](const char* number, int at) {
        ShowMessageFmt("W", number, VarArrayOf({label, IntToStr(bound), IntToStr(at)}), TMsgDlgButtons{mbOK, mbCancel});
        return false;
    };
    const bool isList = VarIsArray(slots) && slots.DimCount() == 1;
    const int high = isList ? slots.HighBound() : 0;
    // The high bound must equal the slot count: 5 expected and 4 found warns with 000002 and "4".
    if (!isList || high != bound) return warn("000002", high);
    for (int i = 1; i <= bound; ++i)
        if (i < slots.LowBound() || IsUnfilled(slots[i])) return warn("000003", i);
    return true;
}

bool TfrmBaseGene::GetOptionTexts(Variant& texts, int count) {
    // Set before anything else, so the server module hears that texts were built even when this
    // one fails.
    OptionTextsBuilt = true;
    std::string idText;
    try {
        // The framework's last slot holds the print date's caption and control name.
        texts[count + FrameworkOptionCount] = VarArrayOf({lblToday->Caption(), "edPrintDate"});
    } catch (const std::exception&) {
        idText = "E;000030;" + GetMessageText("I", "000011");
    }
    // An empty id text empties the message logs: every collection starts with empty logs.
    ReportMessage(idText);
    // Success only when the slot was written; the report above emptied the logs.
    return idText.empty();
}

bool TfrmBaseGene::GetOptionValues(Variant& values, int count) {
    std::string idText;
    try {
        const std::string text = Trim(edPrintDate->Text());
        const std::string separator = GetDateSeparator();
        // A mask the user never typed into shows only its separators.
        const bool untouched = text.empty() || text.starts_with(separator) || text.ends_with(separator);
        // An untouched mask, for example "/  /" after trimming with separator "/", stores an empty
        // date.
        values[count + FrameworkOptionCount] = untouched ? std::string() : NormalizeDate(text);
    } catch (const std::exception&) {
        idText = "E;000030";
    }
    ReportMessage(idText);
    return idText.empty();
}

bool TfrmBaseGene::GetEnvironment(Variant& environment, int count) {
    const Variant slots[kGenericEnvironmentSlots] = {
        UpperCase(ProgramCode), EnvironmentCount, OptionCount,      CompanyId,
        UserId,                 DatabaseName,     Variant::FromDate(Now()), ServerClassName,
        UpperCase(ProgramType)};
    // At most nine slots; any count above nine leaves the rest Null, which CheckOptionSlots
    // rejects unless a job form fills them.
    for (int i = 1; i <= std::min(count, kGenericEnvironmentSlots); ++i) environment[i] = slots[i - 1];
    return true;
}

void TfrmBaseGene::PutPanelValue(TSelectPanel* panel, Variant& values, int index) { values[index] = panel->ServerValue(); }

// ---- capture ----

std::string TfrmBaseGene::CaptureOptions(const std::string& names) {
    std::string lines;
    // One line per entry, an empty line for entries that cannot be read, so line i always matches
    // entry i on restore.
    for (const std::string& entry : SchemeNameEntries(names)) lines += CaptureEntry(entry) + "\r\n";
    return lines;
}

std::string TfrmBaseGene::CaptureEntry(const std::string& entry) {
    std::string name, property;
    if (!SplitSchemeEntry(entry, name, property)) return "";
    auto* control = dynamic_cast<TControl*>(FindComponent(name));
    if (!control) return "";
    const TPropInfo* prop = GetPropInfo(control, property);
    if (!prop) {
        auto* combo = dynamic_cast<TCustomComboBox*>(control);
        // An entry with no such property stores a combo box's item index, or nothing.
        return combo ? IntToStr(combo->ItemIndex()) : "";
    }
    if (auto* panel = dynamic_cast<TSelectPanel*>(control); panel && SameText(property, "Style")) return CapturePanel(panel);
    const TTypeKind kind = prop->Kind();
    if (IsOrdinalKind(kind)) return IntToStr(GetOrdProp(control, *prop));
    // Enumerations are stored by name, so the stored value survives a change in their order.
    if (kind == tkEnumeration) return GetEnumName(*prop->type, int(GetOrdProp(control, *prop)));
    if (kind == tkFloat) return FloatToStr(GetFloatProp(control, *prop));
    if (!IsTextKind(kind)) return "";
    if (ListHasItem(DateFields, name)) return CaptureDateField(control);
    const std::string text = GetStrProp(control, *prop);
    if (ListHasItem(YearMonthFields, name)) return NormalizeYearMonth(text);
    // Separators are blanked out of free text, so a value cannot split its line or field.
    return BlankSchemeSeparators(text);
}

std::string TfrmBaseGene::CapturePanel(TSelectPanel* panel) {
    SelectCondition condition = panel->Condition();
    condition.beginText = BlankSchemeSeparators(condition.beginText);
    condition.endText = BlankSchemeSeparators(condition.endText);
    for (SelectRow& row : condition.rows)
        for (std::string& cell : row) cell = BlankSchemeSeparators(cell);
    // A date range is stored as normalized dates, with the dialog's rule applied.
    if (condition.style == sp_Range && ListHasItem(DateFields, panel->Name())) {
        const std::string dates = CaptureDateField(panel);
        condition.beginText = Field(dates, 1);
        condition.endText = Field(dates, 2);
    }
    return FormatSaveValue(condition);
}

std::string TfrmBaseGene::CaptureDateField(TControl* control) {
    auto* panel = dynamic_cast<TSelectPanel*>(control);
    // The field's rule, when the dialog left one of the field's own kind (panels "0", edits other).
    std::string rule;
    // The first rule for this control name whose field 1 matches the control's kind wins: "0" for
    // a panel, anything else for an edit.
    for (int i = 0; SchemeDateRules && i < SchemeDateRules->Count(); ++i) {
        const std::string& record = SchemeDateRules->Strings(i);
        if (SameText(Field(record, 2), control->Name()) && (Field(record, 1) == "0") == (panel != nullptr)) {
            rule = record;
            break;
        }
    }
    // Rule fields start at 3 for the begin date and at 8 for the end date.
    if (panel)
        return ApplySchemeDateRule(NormalizeDate(panel->BeginText()), rule, 3) + kSaveFieldSep +
               ApplySchemeDateRule(NormalizeDate(panel->EndText()), rule, 8);
    const std::string text = HasPropByName(control, "Text") ? GetStrPropByName(control, "Text") : "";
    return ApplySchemeDateRule(NormalizeDate(text), rule, 3);
}

// ---- restore ----

bool TfrmBaseGene::RestoreOptions(const Variant& names, const std::string& values) {
    const std::vector<std::string> entries = SchemeNameEntries(VarToStr(names));
    const std::vector<std::string> lines = SchemeValueLines(values);
    // Entries without a line (a values text cut short) keep what the user has.
    const size_t pairs = std::min(entries.size(), lines.size());
    // Lines are paired with entries by position.
    for (size_t i = 0; i < pairs; ++i) {
        std::string name, property;
        if (!SplitSchemeEntry(entries[i], name, property)) continue;
        auto* control = dynamic_cast<TControl*>(FindComponent(name));
        if (!control) continue;
        try {
            BeforeRestoreControl(control, lines[i]);
            if (auto* panel = dynamic_cast<TSelectPanel*>(control))
                RestorePanel(panel, lines[i]);
            else
                RestoreEntry(control, property, lines[i]);
        } catch (const std::exception& error) {
            ReportError(ExceptionText(error));
            // The first failure stops the restore; controls already restored keep their new
            // values.
            return false;
        }
    }
    return true;
}

void TfrmBaseGene::RestorePanel(TSelectPanel* panel, const std::string& line) {
    // Date ranges are written as two shown dates under the current mask; all other panel lines go
    // back through the panel.
    if (Field(line, 1) == "sp_Range" && ListHasItem(DateFields, panel->Name())) {
        panel->SetEditMask(GetDateMask());
        panel->SetBeginText(ShownDate(Field(line, 2), false));
        panel->SetEndText(ShownDate(Field(line, 3), false));
        return;
    }
    panel->RestoreSaveValue(line);
}

void TfrmBaseGene::RestoreEntry(TControl* control, const std::string& property, const std::string& line) {
    const TPropInfo* prop = GetPropInfo(control, property);
    if (!prop) {
        auto* combo = dynamic_cast<TCustomComboBox*>(control);
        if (!combo) return;
        // A line that is no number makes StrToInt throw, and RestoreOptions reports the failure.
        combo->SetItemIndex(StrToInt(line));
        AfterRestoreControl(control, line);
        return;
    }
    const TTypeKind kind = prop->Kind();
    if (IsOrdinalKind(kind)) {
        SetOrdProp(control, *prop, StrToInt64(line));
    } else if (kind == tkEnumeration) {
        const int value = GetEnumValue(*prop->type, line);
        // A name that is not a value of the type throws, and RestoreOptions reports it.
        if (value < 0) throw EPropertyConvertError("'" + line + "' is no value of " + prop->TypeName());
        SetOrdProp(control, *prop, value);
    } else if (kind == tkFloat) {
        SetFloatProp(control, *prop, StrToFloat(line));
    } else if (IsTextKind(kind)) {
        const bool date = ListHasItem(DateFields, control->Name());
        const bool yearMonth = !date && ListHasItem(YearMonthFields, control->Name());
        if ((date || yearMonth) && HasPropByName(control, "EditMask"))
            SetStrPropByName(control, "EditMask", date ? GetDateMask() : GetYearMonthMask());
        SetStrProp(control, *prop, date || yearMonth ? ShownDate(line, yearMonth) : line);
    } else {
        // Nothing a line can be written to (an object, an event, a wide character): passed over.
        return;
    }
    AfterRestoreControl(control, line);
}

std::string TfrmBaseGene::ShownDate(const std::string& stored, bool yearMonth) {
    const double date = YmdToDate(yearMonth ? stored + "01" : stored);
    // A value that is not a date is shown as stored, and a blank one as empty.
    if (date == 0) return Trim(stored).empty() ? "" : stored;
    return yearMonth ? FormatYearMonthStyle(GetDateStyle(), GetDateSeparator(), date)
                     : FormatDateStyle(GetDateStyle(), GetDateSeparator(), date);
}

// ---- the scheme list ----

bool TfrmBaseGene::LoadSchemeList() {
    // Without a server object, the list keeps its items.
    if (!AppServer.IsDispatch()) return false;
    TListItems* items = lstCondition->Items();
    const TViewStyle style = lstCondition->ViewStyle();
    const THourGlass hourGlass;
    items->BeginUpdate();
    // Run on both paths, so the view style and update state always come back.
    const auto restore = [&] {
        lstCondition->SetViewStyle(style);
        items->EndUpdate();
    };
    try {
        lstCondition->SetViewStyle(vsList);
        items->Clear();
        // Maps each item to the stored name, because captions hold display text.
        schemeKeys_.clear();
        FetchSchemes();
        // RecordCount and Next move together, starting from the record FetchSchemes selected.
        for (int i = 0; i < ClientDataSet1->RecordCount(); ++i, ClientDataSet1->Next()) {
            TListItem* item = items->Add();
            const std::string stored = ClientDataSet1->FieldByName("NCONDITION")->AsString();
            item->SetCaption(VarToStr(ToDisplay(stored)));
            item->SetImageIndex(0);
            const double created = YmdToDate(ClientDataSet1->FieldByName("CREATE_DATE")->AsString());
            item->SubItems()->Add(created == 0 ? "" : DateToStr(created));
            schemeKeys_[item] = stored;
        }
    } catch (const std::exception& error) {
        restore();
        // Rethrown as the framework's exception with the same text.
        throw Exception(error.what());
    }
    restore();
    return true;
}

void TfrmBaseGene::FetchSchemes() {
    Variant userAndProgram = VarArrayOf({UserId, ProgramCode});
    // The server is told the user and program first; the dataset, reopened next, then holds only
    // their schemes.
    TAppServerCall::LoadTable(AppServer, userAndProgram);
    ClientDataSet1->Close();
    ClientDataSet1->Open();
    ClientDataSet1->First();
}

std::string TfrmBaseGene::SchemeKeyOf(const TListItem* item) const {
    const auto key = schemeKeys_.find(item);
    // Items added outside LoadSchemeList fall back to their caption, converted to database text.
    return key != schemeKeys_.end() ? key->second : VarToStr(ToDatabase(item->Caption()));
}

Variant TfrmBaseGene::SchemeKey(const std::string& storedName) const {
    return VarArrayOf({storedName, UserId, ProgramCode});
}

bool TfrmBaseGene::FindSchemeRecord(const std::string& storedName) {
    // Matches the index fields; a closed dataset finds nothing.
    return ClientDataSet1->Active() && ClientDataSet1->FindKey({storedName, UserId, ProgramCode});
}

// ---- save, open, delete, rename ----

bool TfrmBaseGene::SaveScheme(const Variant& names, const std::string& schemeName, bool shared) {
    schemeSaveError_.clear();
    try {
        const std::string list = VarToStr(names);
        const std::string values = CaptureOptions(list);
        Variant scheme = VarArrayOf({ToDatabase(schemeName), UserId, FormatDateTime("yyyymmdd", Date()), ProgramCode,
                                     list, ToDatabase(values), shared});
        // The server answers with an error text; an empty text means saved.
        schemeSaveError_ = TAppServerCall::InsertConTable(AppServer, scheme);
    } catch (const std::exception& error) {
        schemeSaveError_ = ExceptionText(error);
    }
    return schemeSaveError_.empty();
}

void TfrmBaseGene::SaveSchemeFromDialog() {
    const Variant answer = TfrmGeneCondition::Execute(this, DateFields, FrameworkDateFieldCount);
    const std::string name = VarToStr(ElementOr(answer, 0));
    if (name.empty()) return;
    // Element 2 of the dialog's answer, when present, is passed as the shared flag.
    const Variant& replace = ElementOr(answer, 2);
    if (!SaveScheme(SchemeFieldList, name, replace.IsEmpty() ? false : replace.AsBoolean()))
        MessageDlgConverted(VarToStr(ToDisplay(schemeSaveError_)), mtError, TMsgDlgButtons{mbOK});
    // Reloaded whether or not the save succeeded.
    LoadSchemeList();
}

void TfrmBaseGene::btnInsertClick(TObject*) {
    // Leaving the field runs its exit check; a bad date there abandons the save.
    CheckFailed = false;
    // Moving the focus to the list fires the current field's exit check, which sets CheckFailed on
    // a bad date.
    lstCondition->SetFocus();
    if (CheckFailed) return;
    SaveSchemeFromDialog();
}

void TfrmBaseGene::btnOpenClick(TObject*) {
    TListItem* item = lstCondition->Selected();
    // Nothing is opened without a selected item that the dataset holds.
    if (!item || !FindSchemeRecord(SchemeKeyOf(item))) return;
    const std::string names = ClientDataSet1->FieldByName("SCONDITION")->AsString();
    const std::string values = VarToStr(ToDisplay(ClientDataSet1->FieldByName("VCONDITION")->AsString()));
    bool restored = false;
    {
        const THourGlass hourGlass;
        restored = RestoreOptions(names, values);
    }
    // Restore failures show message R;200235; AfterSchemeOpened still runs.
    if (!restored) ShowMessageFmt("R", "200235", Variant(), TMsgDlgButtons{mbOK});
    AfterSchemeOpened();
}

void TfrmBaseGene::btnDeleteClick(TObject*) {
    TListItem* item = lstCondition->Selected();
    if (!item) return;
    const std::string question = GetLangText("TfrmBaseGene", "sDeleteProj", "确实要删除此方案吗？", true) + item->Caption();
    if (MessageDlgConverted(question, mtConfirmation, TMsgDlgButtons{mbYes, mbNo}) != mrYes) return;
    Variant key = SchemeKey(SchemeKeyOf(item));
    const std::string answer = TAppServerCall::DeleteConTable(AppServer, key);
    // A non-empty answer from the server is raised as an exception, and the list is not reloaded.
    if (!answer.empty()) throw Exception(VarToStr(ToDisplay(answer)));
    LoadSchemeList();
}

void TfrmBaseGene::lstConditionEdited(TObject*, TListItem* item, std::string& text) {
    const std::string old = item->Caption();
    const auto refuse = [&](const char* key, const char* defaultText) {
        MessageDlgConverted(GetLangText("TfrmBaseGene", key, defaultText, true), mtError, TMsgDlgButtons{mbOK});
        // Refusing puts the old caption back.
        text = old;
    };
    if (Trim(text).empty()) return refuse("sProjNameEmpty", "方案名不可空白!");
    // Counted in bytes of text, not in characters.
    if (text.size() > kMaxSchemeNameBytes) return refuse("sProjNameError", "方案名长度不可大于20!");
    TListItems* items = lstCondition->Items();
    // Another item with the same caption refuses the name, since names must be unique in the list.
    for (int i = 0; i < items->Count(); ++i)
        if (items->Item(i) != item && items->Item(i)->Caption() == text) return refuse("sProjNameExist", "此方案名称已经存在！");
    if (text == old) return;
    const std::string oldKey = SchemeKeyOf(item);
    const std::string newKey = VarToStr(ToDatabase(text));
    Variant from = SchemeKey(oldKey), to = SchemeKey(newKey);
    const std::string answer = TAppServerCall::ChangeConName(AppServer, from, to);
    if (!answer.empty()) {
        refuse("sFailedRename", "更改方案名失败!");
        // The old caption is restored first, then the server's answer is raised.
        throw Exception(VarToStr(ToDisplay(answer)));
    }
    // The map changes only after the server agreed.
    schemeKeys_[item] = newKey;
    if (FindSchemeRecord(oldKey)) {
        ClientDataSet1->Edit();
        ClientDataSet1->FieldByName("NCONDITION")->SetAsString(newKey);
        ClientDataSet1->Post();
    } else {
        // The local copy lacks the scheme: it is read again. The list keeps its items, as the
        // item being edited must outlive this handler.
        FetchSchemes();
    }
}

// Does nothing here; a job form can override it.
void TfrmBaseGene::lstConditionKeyDown(TObject*, Word&, TShiftState) {}

// ---- view styles ----

void TfrmBaseGene::ToolButton1Click(TObject* sender) {
    static const char* const kViews[] = {"ViewIcon", "ViewSmallIcon", "ViewList", "ViewReport"};
    // Tag 0 gives (0+5)%4 = 1, tag 3 gives 8%4 = 0, and tag -1 gives 4%4 = 0, so the index stays
    // between 0 and 3 and advances one view, wrapping after the report view.
    const intptr_t next = (ToolButton1->Tag() % 4 + 5) % 4;
    ToolButton1->SetTag(next);
    // The method is found through the class information's registered names.
    CallPublishedMethod(this, std::string(kViews[next]) + "Execute", sender);
}

void TfrmBaseGene::SetViewStyle(TViewStyle style, TMenuItem* item) {
    lstCondition->Items()->BeginUpdate();
    lstCondition->SetViewStyle(style);
    lstCondition->Items()->EndUpdate();
    // The matching menu item is checked, and the radio group unchecks the others.
    item->SetChecked(true);
}

void TfrmBaseGene::ViewIconExecute(TObject*) { SetViewStyle(vsIcon, N7); }

void TfrmBaseGene::ViewSmallIconExecute(TObject*) { SetViewStyle(vsSmallIcon, N8); }

void TfrmBaseGene::ViewListExecute(TObject*) { SetViewStyle(vsList, N9); }

void TfrmBaseGene::ViewReportExecute(TObject*) { SetViewStyle(vsReport, N10); }


}  // namespace krv
