#include "forms/BaseGene.h"

#include <algorithm>
#include <vector>

#include "controls/DBLabel.h"
#include "controls/ExtPage.h"
#include "controls/F2Button.h"
#include "controls/SelectPnl.h"
#include "forms/BaseGeneU.h"
#include "forms/OuterServices.h"
#include "platform/ComObj.h"
#include "platform/DB.h"
#include "platform/Spin.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"
#include "runtime/CodeConverter.h"
#include "runtime/CorvantisINI.h"
#include "runtime/LibRTTI.h"
#include "runtime/LibStrs.h"

namespace krv {

namespace {

constexpr const char* kRevision = "870401-0.00.00";
// The object a stand-alone build asks for in place of the host's services.
constexpr const char* kStandAloneHostServices = "VantorWorkCenter.Manager";
// The application server that the job forms talk to.
constexpr const char* kAppServerName = "ZezuzuVavorarA.dmReportCounter";
// ServiceFlags bit: the form uses the host's lookup windows.
constexpr uint8_t kAttachLookupService = 4;

}  // namespace

// ---- the form ----------------------------------------------------------------------------------

const TClassInfo& TfrmBaseGene::StaticClassInfo() {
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

TfrmBaseGene::TfrmBaseGene(TComponent* owner) : TKRForm(owner) {
    BuildScreen();
    OnCreate = TNotifyEvent(this, &TfrmBaseGene::FormCreate);
    OnShow = TNotifyEvent(this, &TfrmBaseGene::FormShow);
    OnClose = TCloseEvent(this, &TfrmBaseGene::FormClose);
    OnDestroy = TNotifyEvent(this, &TfrmBaseGene::FormDestroy);
}

TfrmBaseGene::~TfrmBaseGene() = default;

// ---- the screen --------------------------------------------------------------------------------

void TfrmBaseGene::BuildScreen() {
    BeginLoading();
    SetName("frmBaseGene");
    SetBounds(0, 0, 509, 355);
    SetBorderIcons(TBorderIcons{biMaximize});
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
    T* component = new T(owner);
    component->SetName(name);
    return component;
}

template <class T>
T* Make(TComponent* owner, TWinControl* parent, const char* name) {
    T* control = MakeComponent<T>(owner, name);
    if (parent) control->SetParent(parent);
    return control;
}

TMenuItem* AddMenuItem(TPopupMenu* menu, const char* name, const char* caption, int image) {
    auto* item = new TMenuItem(menu->Owner());
    item->SetName(name);
    item->SetCaption(caption);
    item->SetImageIndex(image);
    menu->Items()->Add(item);
    return item;
}

}  // namespace

void TfrmBaseGene::BuildMenus() {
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
    for (TMenuItem* item : {N7, N8, N9, N10}) item->SetRadioItem(true);
    N7->SetChecked(true);
}

void TfrmBaseGene::BuildSchemePanel() {
    pnlCondition = Make<TPanel>(this, this, "pnlCondition");
    pnlCondition->SetAlign(alLeft);
    pnlCondition->SetWidth(151);
    pnlCondition->SetCaption("");

    lblCondition = Make<TLabel>(this, pnlCondition, "lblCondition");
    lblCondition->SetAutoSize(false);
    lblCondition->SetAlign(alTop);
    lblCondition->SetHeight(21);
    lblCondition->SetLayout(tlCenter);
    lblCondition->SetCaption(" 条件方案");

    ToolBar1 = Make<TToolBar>(this, pnlCondition, "ToolBar1");
    ToolBar1->SetFlat(true);
    ToolBar1->SetButtonWidth(25);
    ToolBar1->SetButtonHeight(24);
    ToolBar1->SetImages(ImageList1);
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
        b.button = Make<TToolButton>(this, ToolBar1, b.name);
        b.button->SetCaption(b.caption);
        b.button->SetHint(b.hint);
        b.button->SetImageIndex(b.image);
    }
    ToolButton1->SetStyle(tbsDropDown);
    ToolButton1->SetDropdownMenu(mnList);

    lstCondition = Make<TListView>(this, pnlCondition, "lstCondition");
    lstCondition->SetAlign(alClient);
    lstCondition->SetLargeImages(ImageList2);
    lstCondition->SetSmallImages(ImageList1);
    lstCondition->SetSortType(stText);
    lstCondition->SetColumnClick(false);
    lstCondition->SetAutoArrange(true);
    lstCondition->SetReadOnly(false);
    lstCondition->SetPopupMenu(muOperation);

    Splitter1 = Make<TSplitter>(this, this, "Splitter1");
    Splitter1->SetAlign(alLeft);
    Splitter1->SetLeft(pnlCondition->Width());
    Splitter1->SetWidth(3);
}

void TfrmBaseGene::BuildOptionPages() {
    pgOption = Make<TExtPageControl>(this, this, "pgOption");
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
    tsOption2->OnShow = TNotifyEvent(this, &TfrmBaseGene::tsOption2Show);
    pgOption->SetActivePage(tsOption1);

    edPrintDate = Make<TMaskEdit>(this, tsOption2, "edPrintDate");
    edPrintDate->SetBounds(60, 8, 85, 21);
    edPrintDate->SetHint("[F2]日期快手");
    edPrintDate->SetTabOrder(0);

    lblToday = Make<TDBLabel>(this, tsOption2, "lblToday");
    lblToday->SetCaption("制表日期");
    lblToday->SetGap(4);
    lblToday->SetPos(psLeft);
    lblToday->SetFocusControl(edPrintDate);

    btnPrintDate = Make<TF2Button>(this, tsOption2, "btnPrintDate");
    btnPrintDate->SetHint("日期快手");
    btnPrintDate->SetGlyphIndex(9);
    btnPrintDate->SetGap(2);
    btnPrintDate->SetF2Control(edPrintDate);
}

void TfrmBaseGene::BuildButtonPanel() {
    Panel1 = Make<TPanel>(this, this, "Panel1");
    Panel1->SetAlign(alBottom);
    Panel1->SetHeight(43);
    Panel1->SetCaption("");

    btnOk = Make<TButton>(this, Panel1, "btnOk");
    btnOk->SetBounds(330, 9, 75, 25);
    btnOk->SetCaption("确定");
    btnOk->SetHint("确定");
    btnOk->SetTabOrder(0);
    btnOk->OnClick = TNotifyEvent(this, &TfrmBaseGene::btnOkClick);

    btnCancel = Make<TButton>(this, Panel1, "btnCancel");
    btnCancel->SetBounds(415, 9, 75, 25);
    btnCancel->SetCaption("取消");
    btnCancel->SetHint("取消");
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);
    btnCancel->SetTabOrder(1);
    btnCancel->OnClick = TNotifyEvent(this, &TfrmBaseGene::btnCancelClick);
}

// ---- creation, show, close ---------------------------------------------------------------------

void TfrmBaseGene::FormCreate(TObject* sender) {
    TKRForm::FormCreate(sender);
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
    LastFocused = this;
    PageChanging = false;
    ShowSubmitMessage = true;
    HookDataSetCodePages();
    SchemeDateRules = std::make_unique<TStringList>();
    for (TComponent* component : ComponentList())
        if (IsPublishedProp(component, "ImeName")) SetStrProp(component, "ImeName", "");
    for (TComponent* component : ComponentList())
        if (auto* button = dynamic_cast<TF2Button*>(component)) button->SetFlat(true);
}

void TfrmBaseGene::FormShow(TObject* sender) {
    TKRForm::FormShow(sender);
    SetCaption(CaptionName + "[" + CompanyName + "]");
    pgOption->SetActivePageIndex(0);
    pgOptionChange(pgOption);
    TranslateForm();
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

void TfrmBaseGene::FormClose(TObject*, TCloseAction& action) { action = caFree; }

void TfrmBaseGene::FormDestroy(TObject*) {
    ClearWorkingLists();
    LookupService.Clear();
    ValidatorService.Clear();
    CounterService.Clear();
    if (!LocalServer) MainMidas.Close();
    MainMidas.SetAppServer(Variant());
    AppServer.Clear();
    HostServices.Clear();
    SchemeDateRules.reset();
}

void TfrmBaseGene::btnOkClick(TObject*) {}

void TfrmBaseGene::btnCancelClick(TObject*) { Close(); }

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
    initialized_ = true;
    try {
        ClearWorkingLists();
        LookupService.Clear();
        ValidatorService.Clear();
        CounterService.Clear();
        FrameworkOptionCount = 1;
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
            ReportMessage("E;000038");
            PostCloseRequest();
        }
        Hide();
        SetUserParams(params);
        ConnectHostServices();
        if (!ServesProgramCode()) {
            ReportMessage("E;000036");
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
    if (!MainMidas.ServerName.empty()) ConnectServer();
    return !AppServer.IsEmpty();
}

// A short array leaves the missing texts empty: the failure it causes has been reported already.
void TfrmBaseGene::SetUserParams(const Variant& params) {
    UserId = VarToStr(ElementOr(params, 0));
    CompanyId = VarToStr(ElementOr(params, 1));
    DatabaseName = VarToStr(ElementOr(params, 2));
}

void TfrmBaseGene::ConnectHostServices() {
    // Required fields are coloured; declaring them again gives every control back these colours.
    SaveColours();
    AttachCounterAndValidator();
    ProductNumber = THostServicesCall::ProductID(HostServices);
    InitProgramSettings();
    AttachLookupService();
}

void TfrmBaseGene::AttachCounterAndValidator() {
    if (!IsLibraryBuild()) {
        try {
            HostServices = CreateOleObject(kStandAloneHostServices);
        } catch (const std::exception&) {
            HostServices.Clear();
        }
    }
    try {
        CounterService = THostServicesCall::Com_Counter(HostServices);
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
    EnvironmentCount = 9;
    ServiceFlags = 0;
    SetProgramCode(ProgramCodeFromFile());
    SetOwnOptionCount(0);
}

void TfrmBaseGene::ConfigureConnection(TSocketConnection&) {}

bool TfrmBaseGene::ConfigureServerAddress() {
    MainMidas.Close();
    // A message reported earlier in the initialization is shown again: it names the real cause.
    if (!MessageIdLog.empty()) {
        ReportMessage(MessageIdLog);
        return false;
    }
    try {
        const TCorvantisIniC settings;
        const Variant& servers = settings.ServerList;
        if (VarIsNonEmptyArray(servers)) {
            // The first configured server.
            const int row = servers.LowBound(1), column = servers.LowBound(2);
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
        LocalServer = IsLoopbackAddress(MainMidas.Address);
        if (LocalServer) {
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

void TfrmBaseGene::PostCloseRequest() { Application->PostMessage(this, WM_CLOSE); }

// ---- program identity --------------------------------------------------------------------------

void TfrmBaseGene::SetModuleFileName(const std::string& path) {
    ModuleFileName = path;
    if (IsLibraryBuild()) return;
    // Built into a program for trials: start as a host would, with fixed parameters.
    Initialize(VarArrayOf({"DS", "DEMO", "DEMO", 0, Variant()}));
}

bool TfrmBaseGene::IsLibraryBuild() const { return IsLibraryFileName(ModuleFileName); }

std::string TfrmBaseGene::ProgramCodeFromFile() const {
    return ProgramCodeOfFile(ExtractFileName(ModuleFileName), IsLibraryBuild());
}

void TfrmBaseGene::SetProgramCode(const std::string& code) {
    ProgramCode = UpperCase(code);
    ServerClassName = ProgramCode + "S.Class1";
    CaptionName = LookupProgramName();
}

void TfrmBaseGene::SetOwnOptionCount(int count) {
    OptionCount = OptionCount <= FrameworkOptionCount ? count + FrameworkOptionCount : count;
}

std::string TfrmBaseGene::LookupProgramName() {
    std::string name;
    try {
        Variant table("ADMMB"), queryId("01"), database(DatabaseName), keys(VarArrayOf({ProgramCode})), result;
        WantLog = false;
        if (TValidatorCall::CheckValue(ValidatorService, table, queryId, database, keys, result)) {
            // The answer is the row, or an array of rows.
            const Variant& first = ElementOr(result, 0);
            const Variant& row = VarIsArray(first) ? first : result;
            name = VarToStr(ElementOr(row, 0));
            WantLog = VarToStr(ElementOr(row, 4)) == "Y";
            if (VarIsArray(row) && row.HighBound() - row.LowBound() + 1 >= 8 && GetUICodePage() == "437")
                name = VarToStr(ElementOr(row, 7));
        }
    } catch (const std::exception&) {
        name = ProgramCode;
        WantLog = false;
    }
    ProgramName = name;
    return name;
}

void TfrmBaseGene::SetCaptionName(const std::string& name) {
    std::string shown = name;
    if (!IsLibraryBuild())
        shown += GetLangText("TfrmBaseGene", "sExeVer", "[您现在运行的是Exe版本!]", true);
    CaptionName = shown;
    SetCaption(shown + "[" + CompanyName + "]");
}

// ---- messages ----------------------------------------------------------------------------------

bool TfrmBaseGene::CancelFocused() const { return btnCancel && ActiveControl() == btnCancel; }

void TfrmBaseGene::ReportMessage(const std::string& idText) {
    if (CancelFocused()) return;
    if (idText.empty()) {
        MessageIdLog.clear();
        MessageTextLog.clear();
        return;
    }
    MessageIdLog += idText + "; ";
    const TMessageId id = ParseMessageId(idText);
    const std::string text = FormatMessageText(GetMessageText(id.type, id.number), id.arguments);
    AppendLogEntryOnce(MessageTextLog, text);
    if (id.shown) ShowDialog(text, MessageDialogKind(id.type), TMsgDlgButtons{mbOK});
}

void TfrmBaseGene::ReportError(const std::string& text) {
    if (CancelFocused()) return;
    const std::string trimmed = Trim(text);
    if (trimmed.empty()) {
        MessageIdLog.clear();
        MessageTextLog.clear();
        return;
    }
    MessageIdLog += "E;-1; ";
    AppendLogEntryOnce(MessageTextLog, trimmed);
}

std::string TfrmBaseGene::GetMessageText(const std::string& type, const std::string& number) {
    std::string text;
    if (HostServices.IsEmpty() || HostServices.IsNull()) {
        text = Format("Can not Get Message\rType= %s, ID= %s ", {type, number});
    } else {
        try {
            text = THostServicesCall::GetMessage(HostServices, type, number);
        } catch (const std::exception& error) {
            text = Format("Can not Get Message\rType= %s, ID= %s ", {type, number});
            ReportError(ExceptionText(error));
        }
    }
    return VarToStr(ToDisplay(text));
}

int TfrmBaseGene::ShowDialog(const std::string& text, TMsgDlgType kind, TMsgDlgButtons buttons) {
    if (PageChanging && kind != mtError) return mrNone;
    TMessageForm* dialog = CreateMessageDialog(text, kind, buttons);
    int result = mrNone;
    try {
        dialog->SetCaption(Caption());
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
    if (answer.DimCount() == 2) {
        const int names = answer.LowBound(1);
        for (int i = answer.LowBound(2); i <= answer.HighBound(2); ++i) store(answer.At(names, i), answer.At(names + 1, i));
        return;
    }
    // Nested: [names, values].
    const Variant& names = ElementOr(answer, 0);
    const Variant& values = ElementOr(answer, 1);
    if (!VarIsArray(names)) return;
    for (int i = names.LowBound(); i <= names.HighBound(); ++i) store(names[i], ElementOr(values, i));
}

std::string TfrmBaseGene::GetSystemSetting(const std::string& name) {
    if (name.empty()) {
        if (!CounterService.IsEmpty()) LoadSystemSettings();
        return "";
    }
    const auto cached = SystemSettings.find(UpperCase(name));
    std::string value = cached == SystemSettings.end() ? "" : cached->second;
    if (value.empty()) value = InventoryCategoryDefault(UpperCase(name), GetUICodePage() == "437");
    return Converted ? VarToStr(ToDisplay(value)) : value;
}

int TfrmBaseGene::GetDateStyle() {
    const int style = StrToIntDef(GetSystemSetting("Sys001"), 1);
    DateStyle = style >= 1 && style <= 5 ? style : 1;
    return DateStyle;
}

std::string TfrmBaseGene::GetDateSeparator() {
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
    if (Width() < 315) SetWidth(315);
    if (Height() < 110) SetHeight(110);
    lblToday->SetAutoSize(true);
    lblToday->SetBounds(8, 12, lblToday->Width(), lblToday->Height());
    edPrintDate->SetBounds(60, 8, 85, edPrintDate->Height());
    btnPrintDate->SetAutoAlign(true);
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
    std::stable_sort(children.begin(), children.end(),
                     [](const TWinControl* a, const TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    for (TWinControl* child : children) {
        if (!child->CanFocus()) continue;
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
    PageChanging = true;
    if (TWinControl* active = ActiveControl()) RunExitCheck(active);
    PageChanging = false;
    allowChange = !CheckFailed;
}

// ---- operations the job layers complete --------------------------------------------------------

bool TfrmBaseGene::CollectOptions() {
    OptionPackage.Clear();
    return false;
}

void TfrmBaseGene::FillPhrase(TWinControl*) {}

bool TfrmBaseGene::PrepareServerModule(Variant&, const std::string&, const std::string&, const std::string&,
                                       const std::string&, const std::string&, const std::string&,
                                       const std::string&, Variant&, int, const std::string&) {
    return false;
}

void TfrmBaseGene::HookDataSetCodePages() {
    for (TComponent* component : ComponentList()) {
        auto* dataSet = dynamic_cast<TDataSet*>(component);
        if (!dataSet) continue;
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            TField* field = dataSet->Fields(i);
            field->SetDisplayLabel(DesignToScreen(field->DisplayLabel()));
        }
    }
}

bool TfrmBaseGene::GetOptionValues(Variant&, int) { return true; }

bool TfrmBaseGene::GetEnvironment(Variant&, int) { return true; }

bool TfrmBaseGene::GetOptionTexts(Variant&, int) {
    OptionTextsBuilt = true;
    return true;
}

void TfrmBaseGene::AfterRightsLoaded() {}

void TfrmBaseGene::LookupData(const std::string&, const std::string&, const Variant&, const std::string&, bool,
                              Variant& result) {
    result.Clear();
}

bool TfrmBaseGene::SaveScheme(const Variant&, const std::string&, bool) { return false; }

bool TfrmBaseGene::RestoreOptions(const Variant&, const std::string&) { return false; }

bool TfrmBaseGene::LoadSchemeList() { return AppServer.IsDispatch(); }

bool TfrmBaseGene::AfterSchemeOpened() { return true; }

void TfrmBaseGene::BeforeRestoreControl(TControl*, const std::string&) {}

void TfrmBaseGene::AfterRestoreControl(TControl*, const std::string&) {}

void TfrmBaseGene::HandleLookupKey(Word&, TWinControl*) {}

// ---- date, year-month and required fields ------------------------------------------------------

namespace {

constexpr TColor kRequiredColour = static_cast<TColor>(0xAFFFFF);  // light yellow
constexpr const char* kOnEnter = "OnEnter";
constexpr const char* kOnExit = "OnExit";
constexpr const char* kOnClick = "OnClick";

// The selection panel the control is, or is a part of.
TSelectPanel* PanelOf(TControl* control) {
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
            for (TControl* part : {static_cast<TControl*>(panel->edBegin()), static_cast<TControl*>(panel->edFinal()),
                                   static_cast<TControl*>(panel->ListBox())})
                visit(*part);
            continue;
        }
        if (HasPropByName(child, "Color")) visit(*child);
        auto* windowed = dynamic_cast<TWinControl*>(child);
        if (windowed && windowed->ControlCount() > 0 && !dynamic_cast<TSpinEdit*>(child)) ForEachColoured(*windowed, visit);
    }
}

}  // namespace

void TfrmBaseGene::SetDateFields(const std::string& list) {
    std::string fields = Trim(list);
    if (fields == DateFields) return;
    if (!DateFields.empty()) {
        UnhookFieldEvents(DateFields);
        // A layer adds its own fields; the generic form's date field comes last.
        if (!ListHasItem(fields, "edPrintDate")) fields = fields.empty() ? DateFields : fields + "," + DateFields;
    }
    DateFields = fields;
    HookFieldEvents(DateFields);
}

void TfrmBaseGene::SetYearMonthFields(const std::string& list) {
    const std::string fields = Trim(list);
    if (fields == YearMonthFields) return;
    if (!YearMonthFields.empty()) UnhookFieldEvents(YearMonthFields);
    YearMonthFields = fields;
    HookFieldEvents(YearMonthFields);
}

bool TfrmBaseGene::IsOwnHandler(const TNotifyEvent& handler) const {
    return handler.Assigned() && (handler == OnDateFieldEnter || handler == OnDateFieldExit || handler == OnRequiredExit);
}

void TfrmBaseGene::HookFieldEvents(const std::string& list) {
    for (const std::string& name : ListItems(list)) {
        auto* control = dynamic_cast<TWinControl*>(FindComponent(name));
        if (!control) continue;
        if (!IsOwnHandler(control->OnEnter)) FieldHandlers.Store(control, kOnEnter, control->OnEnter);
        control->OnEnter = OnDateFieldEnter;
        if (!IsOwnHandler(control->OnExit)) FieldHandlers.Store(control, kOnExit, control->OnExit);
        control->OnExit = OnDateFieldExit;
        if (auto* panel = dynamic_cast<TSelectPanel*>(control)) {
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
        if (IsOwnHandler(control->OnEnter)) control->OnEnter = FieldHandlers.Take(control, kOnEnter);
        if (IsOwnHandler(control->OnExit)) control->OnExit = FieldHandlers.Take(control, kOnExit);
    }
}

void TfrmBaseGene::DateFieldEnter(TObject* sender) { RunFieldEvent(sender, true); }

void TfrmBaseGene::DateFieldExit(TObject* sender) {
    // Leaving for Cancel: the user abandons the form, a bad date does not matter any more.
    if (CancelFocused()) return;
    RunFieldEvent(sender, false);
}

void TfrmBaseGene::RunFieldEvent(TObject* sender, bool entering) {
    auto* control = dynamic_cast<TControl*>(sender);
    CheckFailed = false;
    if (control) CheckField(control, entering);
    if (CheckFailed) return;
    // A copy: the handler may change the control's handlers, and with them the registry.
    const TNotifyEvent displaced = FieldHandlers.Find(control, entering ? kOnEnter : kOnExit);
    displaced(sender);
}

void TfrmBaseGene::CheckField(TControl* control, bool entering) {
    bool passed = true;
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
        const std::string ymd = NormalizeDate(text);
        return !ymd.empty() && !IsValidYmd(ymd);
    }
    const std::string trimmed = Trim(text);
    if (trimmed == GetDateSeparator()) return false;
    const std::string ym = NormalizeYearMonth(trimmed);
    return !ym.empty() && !IsValidYmd(ym + "01");
}

bool TfrmBaseGene::CheckDateKindControl(TControl* control, bool entering, bool yearMonth) {
    std::vector<TCustomEdit*> edits;
    if (auto* panel = dynamic_cast<TSelectPanel*>(control)) {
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
    if (entering) return true;
    const auto bad = std::find_if(edits.begin(), edits.end(),
                                  [&](TCustomEdit* edit) { return IsBadDateText(edit->Text(), yearMonth); });
    if (bad == edits.end()) {
        ReportMessage("");
        return true;
    }
    ReportMessage("E;000005");
    (*bad)->SetFocus();
    return false;
}

void TfrmBaseGene::SaveColours() {
    SavedColours.clear();
    ForEachColoured(*this, [this](TControl& control) {
        SavedColours[&control] = control.Color();
        // Parts of panels belong to their panel: the form must still hear when they go.
        if (control.Owner() != this) control.FreeNotification(this);
    });
}

void TfrmBaseGene::RestoreColours() {
    ForEachColoured(*this, [this](TControl& control) {
        if (const auto saved = SavedColours.find(&control); saved != SavedColours.end()) control.SetColor(saved->second);
    });
}

void TfrmBaseGene::SetRequiredFields(const std::string& list) {
    const std::string fields = Trim(list);
    if (!RequiredFields.empty()) {
        RestoreColours();
        UnhookRunButtons();
    }
    RequiredFields = fields;
    for (const std::string& item : ListItems(RequiredFields)) ColourRequiredItem(ParseRequiredItem(item));
    HookRunButtons();
}

void TfrmBaseGene::ColourRequiredItem(const TRequiredItem& item) {
    auto* control = dynamic_cast<TControl*>(FindComponent(item.name));
    if (!control) return;
    if (auto* panel = dynamic_cast<TSelectPanel*>(control)) {
        TControl* parts[] = {panel->edBegin(), panel->edFinal(), panel->ListBox()};
        for (int i = 0; i < 3; ++i)
            if (item.part == 0 || item.part == i + 1) parts[i]->SetColor(kRequiredColour);
    } else if (HasPropByName(control, "Color")) {
        control->SetColor(kRequiredColour);
    }
}

std::vector<TControl*> TfrmBaseGene::RunButtons() {
    std::vector<TControl*> buttons{btnOk};
    for (const char* name : {"btnQuery", "btnDesign", "btnPeriod"})
        if (auto* button = dynamic_cast<TControl*>(FindComponent(name))) buttons.push_back(button);
    return buttons;
}

void TfrmBaseGene::HookRunButtons() {
    for (TControl* button : RunButtons()) {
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
    if (checks) CheckFailed = CheckRequired(RequiredFields);
    if (CheckFailed) {
        TTabSheet* lastPage = pgOption->PageCount() > 0 ? pgOption->Pages(pgOption->PageCount() - 1) : nullptr;
        if (period && lastPage && pgOption->ActivePage() != lastPage) {
            SetOrdPropByName(period, "Down", 0);
            lastPage->SetTabVisible(false);
        }
        return;
    }
    const TNotifyEvent displaced = ButtonHandlers.Find(button, kOnClick);
    displaced(sender);
}

bool TfrmBaseGene::CheckRequired(const std::string& list) {
    for (const std::string& text : ListItems(list)) {
        const TRequiredItem item = ParseRequiredItem(text);
        auto* control = dynamic_cast<TControl*>(FindComponent(item.name));
        if (!control || !item.tested || !IsBlankField(control)) continue;
        ReportMessage("E;000037");
        FocusBlankField(control);
        return true;
    }
    return false;
}

bool TfrmBaseGene::IsBlankField(TControl* control) const {
    if (auto* panel = dynamic_cast<TSelectPanel*>(control)) {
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
    if (mask.IsMasked() && mask.KeepsLiterals()) return text == Trim(mask.BlankText());
    return text.empty();
}

void TfrmBaseGene::FocusBlankField(TControl* control) {
    // Every page on the way out is shown, so that a field on a nested page comes into view.
    for (TControl* c = control->Parent(); c; c = c->Parent())
        if (auto* sheet = dynamic_cast<TTabSheet*>(c); sheet && sheet->PageControl())
            sheet->PageControl()->SetActivePage(sheet);
    TWinControl* target = dynamic_cast<TWinControl*>(control);
    if (auto* panel = dynamic_cast<TSelectPanel*>(control))
        target = panel->IsRangeMode() ? static_cast<TWinControl*>(panel->edBegin()) : panel->ListBox();
    if (target && target->CanFocus()) target->SetFocus();
}

void TfrmBaseGene::RunExitCheck(TControl* control) {
    TSelectPanel* panel = PanelOf(control);
    TControl* target = panel ? panel : control;
    CheckFailed = false;
    if (auto* windowed = dynamic_cast<TWinControl*>(target)) {
        const TNotifyEvent installed = windowed->OnExit;
        installed(target);
    }
}

// ---- presets -----------------------------------------------------------------------------------

void TfrmBaseGene::ApplyPresetPackage(const Variant& package) {
    PresetPackage = package;
    if (!VarIsNonEmptyArray(package)) return;
    const int mode = std::max(ElementOr(package, 0).AsInteger(), 0);
    ShowSubmitMessage = mode == 0 || mode == 1;
    PresetAccepted = false;
    bool check = false;
    const Variant& named = ElementOr(package, 1);
    if (VarIsNonEmptyArray(named)) {
        PresetByName = ElementOr(named, 0).AsBoolean();
        const Variant& values = ElementOr(named, 1);
        if (VarIsNonEmptyArray(values)) {
            check = PresetByName ? ValidatePresetNames(values) : ApplyPresetValues(values);
            PresetAccepted = check && mode != 0;
        }
    }
    TranslateForm();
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
        for (const Variant& text : texts.Elements()) {
            auto* control = dynamic_cast<TControl*>(FindComponent(VarToStr(ElementOr(text, 1))));
            const bool known = control && (IsPublishedProp(control, "ItemIndex") || IsPublishedProp(control, "Checked") ||
                                           IsPublishedProp(control, "Text") || IsPublishedProp(control, "Lines"));
            passed = passed && known;
        }
    }
    ReportMessage(passed ? "" : "W;000014");
    return passed;
}

bool TfrmBaseGene::ApplyPresetValues(const Variant&) { return false; }

bool TfrmBaseGene::RunPreset(int) { return true; }

}  // namespace krv
