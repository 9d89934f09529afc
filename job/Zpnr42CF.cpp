/*
 * Builds the job's condition page in code during construction, between BeginLoading and
 * EndLoading, and then moves some of the batch form's own controls. After that, the batch form
 * drives everything else through the overrides. InitProgramSettings declares the own option slots
 * and the required fields. Initialize fills defaults from validator lookups. GetOptionTexts and
 * GetOptionValues fill slots 1 to 6 of the arrays they are given. HandleLookupKey sends F2 to a
 * panel lookup or to the document-type lookup. CheckDocumentType is shared by ed04's exit handler,
 * AfterSchemeOpened and GetOptionValues, and it keeps lbl04_1 and CheckFailed in step with ed04's
 * text.
 */
#include "job/Zpnr42CF.h"

#include "controls/DBLabel.h"
#include "controls/F2Button.h"
#include "controls/KrRadioGroup.h"
#include "controls/SelectPnl.h"
#include "forms/BaseGeneU.h"
#include "platform/CreateControl.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"

namespace krv {

namespace {

// The stamp of the form's latest release.
constexpr const char* kRevision = "891031-1.4.2";
// Document kind of depreciation vouchers.
constexpr const char* kVoucherKind = "C6";
// Maximum input lengths that Initialize applies: four characters for ed04 and twenty for each end
// of sp03's range.
constexpr int kDocumentTypeLength = 4;
constexpr int kAssetNumberLength = 20;

// A label that belongs to a control but keeps the place the form gives it.
TDBLabel* MakeFieldLabel(TComponent* owner, TWinControl* parent, const char* name, const char* caption,
                         TWinControl* field, int left, int top) {
    auto* label = CreateControl<TDBLabel>(owner, parent, name);
    label->SetAutoAlign(false);
    label->SetFocusControl(field);
    label->SetCaption(caption);
    label->SetLeft(left);
    label->SetTop(top);
    return label;
}

// Inherited controls the form moves: left, and top where it changes (-1 keeps it).
struct Placement {
    const char* name;
    int left;
    int top;
};
// MoveInheritedControls looks up each entry by name. A -1 in either coordinate leaves that
// coordinate where the batch form put it. For example, {"chkLog", -1, 212} only moves chkLog to
// top 212, while {"pnWeek", 128, 6} sets both coordinates.
constexpr Placement kMovedControls[] = {
    {"btnPrintDate", 147, -1}, {"chkLog", -1, 212}, {"pnWeek", 128, 6},     {"btnQuery", 67, -1},
    {"btnOk", 187, -1},        {"btnCancel", 306, -1}, {"btnPeriod", 426, -1},
};

// The element of a one-dimensional array as text; "" when it is missing or no single value.
std::string ScalarElement(const Variant& row, int index) {
    // A non-array, an array of more than one dimension, or an index outside LowBound..HighBound
    // gives "" rather than an error, so a short or odd lookup answer only blanks the field.
    if (!VarIsArray(row) || row.DimCount() != 1 || index < row.LowBound() || index > row.HighBound()) return "";
    const Variant& cell = row[index];
    // A nested array or a dispatch object is not a single value either, so VarToStr only sees
    // plain scalars.
    return VarIsArray(cell) || cell.IsDispatch() ? "" : VarToStr(cell);
}

}  // namespace

const TClassInfo& TfrmZpnr42::StaticClassInfo() {
    // Registers the class under its name with TfrmBaseBatch as parent, makes it creatable and
    // publishes FormCreate and ed04Exit by name. The function-local static builds this once, on
    // the first call.
    static const TClassInfo info = TClassBuilder<TfrmZpnr42>("TfrmZpnr42", TfrmBaseBatch::StaticClassInfo())
                                       .Creatable()
                                       .Method("FormCreate", &TfrmZpnr42::FormCreate)
                                       .Method("ed04Exit", &TfrmZpnr42::ed04Exit)
                                       .Build();
    return info;
}

TfrmZpnr42::TfrmZpnr42(TComponent* owner) : TfrmBaseBatch(owner) {
    // Every control built and moved below is created inside this loading bracket.
    BeginLoading();
    SetName("frmZpnr42");
    // Keeps the current Left and Top and sets only the size, 659 by 422.
    SetBounds(Left(), Top(), 659, 422);
    SetCaption("自动摊提折旧作业");
    // The controls go on tsOption1, which the batch form's constructor has already made. The
    // inherited controls are moved after that.
    BuildConditionPage();
    MoveInheritedControls();
    EndLoading();
    // OnCreate is bound after loading ends. It runs this class's FormCreate, which calls the batch
    // form's FormCreate first.
    OnCreate = TNotifyEvent(this, &TfrmZpnr42::FormCreate);
}

// ---- the screen --------------------------------------------------------------------------------

void TfrmZpnr42::BuildConditionPage() {
    me01 = CreateControl<TMaskEdit>(this, tsOption1, "me01");
    // Width 62; the height stays as the mask edit made it. Tab orders 0 to 5 run me01, rg06, sp02,
    // sp03, ed04, chk05.
    me01->SetBounds(131, 11, 62, me01->Height());
    me01->SetTabOrder(0);
    lbl01 = MakeFieldLabel(this, tsOption1, "lbl01", "选择摊提折旧年月", me01, 26, 14);

    rg06 = CreateControl<TKrRadioGroup>(this, tsOption1, "rg06");
    rg06->SetBounds(26, 48, 185, 75);
    rg06->SetCaption("选择生成摊提折旧单日期");
    rg06->Items()->AddStrings({"按输入折旧年月月末日期", "按当前会计期间最后一天"});
    // Item 0 is the default. GetOptionValues sends ItemIndex + 1, so the first item goes to the
    // server as 1 and the second as 2.
    rg06->SetItemIndex(0);
    rg06->SetTabOrder(1);

    sp02 = MakeSelectPanel("sp02", "选择资产类别", "[F2]资产类别信息查询", "资产类别信息查询");
    sp02->SetBounds(26, 138, 185, 107);
    sp02->SetUserChoice(false);
    sp02->SetTabOrder(2);

    sp03 = MakeSelectPanel("sp03", "选择资产编号", "[F2]资产信息查询", "资产信息查询");
    sp03->SetBounds(250, 6, 176, 101);
    sp03->SetUserChoice(true);
    sp03->SetTabOrder(3);

    ed04 = CreateControl<TEdit>(this, tsOption1, "ed04");
    ed04->SetBounds(357, 113, 43, ed04->Height());
    ed04->SetHint("[F2]单别信息查询");
    ed04->SetTabOrder(4);
    // Leaving ed04 runs CheckDocumentType through ed04Exit.
    ed04->OnExit = TNotifyEvent(this, &TfrmZpnr42::ed04Exit);
    lbl04 = MakeFieldLabel(this, tsOption1, "lbl04", "输入摊提折旧单别", ed04, 251, 116);
    btn04 = CreateControl<TF2Button>(this, tsOption1, "btn04");
    btn04->SetAutoAlign(false);
    btn04->SetBounds(402, 113, 21, 21);
    btn04->SetHint("单别信息查询");
    btn04->SetGlyphIndex(8);
    btn04->SetFlat(true);
    // btn04 is bound to ed04 as its F2 control.
    btn04->SetF2Control(ed04);
    lbl04_1 = CreateControl<TLabel>(this, tsOption1, "lbl04_1");
    lbl04_1->SetLeft(427);
    lbl04_1->SetTop(117);
    // lbl04_1 starts empty. It receives the name of the type in ed04 once Initialize,
    // CheckDocumentType or LookupDocumentType finds it.
    lbl04_1->SetCaption("");

    chk05 = CreateControl<TCheckBox>(this, tsOption1, "chk05");
    chk05->SetBounds(250, 143, 235, chk05->Height());
    chk05->SetCaption("残值为零的资产自动列为已销账");
    chk05->SetTabOrder(5);

    Label1 = CreateControl<TLabel>(this, tsOption1, "Label1");
    // AutoSize is off so that the fixed 358 by 26 box holds the two-line red notice. The notice is
    // not tied to any field.
    Label1->SetAutoSize(false);
    Label1->SetBounds(63, 270, 358, 26);
    Label1->Font()->SetName("宋体");
    Label1->Font()->SetHeight(-13);
    Label1->Font()->SetColor(clRed);
    Label1->SetCaption("[注意：如果您采用工作量法摊提折旧，请先确认资产预提折旧\r\n"
                       "       年月的工作量已输入完成， 再执行本作业！]");
}

TSelectPanel* TfrmZpnr42::MakeSelectPanel(const char* name, const char* caption, const char* lookupHint,
                                          const char* lookupWindowHint) {
    // sp02 and sp03 are built the same way and differ only in name, caption and the two lookup
    // hints.
    auto* panel = CreateControl<TSelectPanel>(this, tsOption1, name);
    panel->SetCaption(caption);
    panel->SetStyle(sp_UserChoice);
    panel->SetValueType(vt_String);
    TStringList begin, final, hints;
    begin.AddStrings({"起", "起"});
    final.AddStrings({"止", "止"});
    panel->SetBeginWords(&begin);
    panel->SetFinalWords(&final);
    panel->SetHintWord("区间选择");
    panel->SetCanOpenWin(true);
    panel->SetShowColumnHeader(false);
    panel->SetOtherWidth(353);
    panel->SetOtherHeight(45);
    // Nine child hints: a fixed first one, then lookupHint and lookupWindowHint three times each,
    // then two fixed multi-select ones.
    hints.AddStrings({"用户自定输入方式", lookupHint, lookupWindowHint, lookupHint, lookupWindowHint, lookupHint,
                      lookupWindowHint, "多选-删除一笔信息", "多选-删除己选信息"});
    panel->SetChildHints(&hints);
    return panel;
}

// The layers below lay out their own controls; this form places some of them elsewhere.
void TfrmZpnr42::MoveInheritedControls() {
    for (const Placement& placement : kMovedControls) {
        // A name that is not found, or a component that is not a TControl, is skipped. A control
        // the batch form lacks is therefore ignored.
        auto* control = dynamic_cast<TControl*>(FindComponent(placement.name));
        if (!control) continue;
        if (placement.left >= 0) control->SetLeft(placement.left);
        if (placement.top >= 0) control->SetTop(placement.top);
    }
}

void TfrmZpnr42::FormCreate(TObject* sender) {
    // The batch form's FormCreate runs first, so kRevision replaces anything it put in Revision.
    TfrmBaseBatch::FormCreate(sender);
    Revision = kRevision;
}

// ---- program settings and start-up -------------------------------------------------------------

void TfrmZpnr42::InitProgramSettings() {
    // The batch form's settings come first; this form then adds its own.
    TfrmBaseBatch::InitProgramSettings();
    SetOwnOptionCount(kOwnOptionCount);
    SetYearMonthFields("me01");
    // Both me01 and ed04 are required. me01 is also registered as a year-month field.
    SetRequiredFields("me01,ed04");
    // The server class name is the program code followed by "S.Class1". For example, ProgramCode
    // "P" gives "PS.Class1".
    ServerClassName = ProgramCode + "S.Class1";
    // A company whose setting sys087 is "N" dates the document by the year-month only.
    rg06->SetEnabled(Trim(GetSystemSetting("sys087")) != "N");
}

bool TfrmZpnr42::Initialize(const Variant& params) {
    // A form that did not start (or started before) changes nothing more.
    if (!TfrmBaseBatch::Initialize(params)) return false;
    try {
        // Default document type: element 1 of validator query "01" on ASTME, keyed by one empty
        // string. An empty result leaves ed04 as it is.
        const std::string defaultType = FindKeyElement("ASTME", "01", VarArrayOf({""}), 1);
        if (!defaultType.empty()) ed04->SetText(defaultType);
        // Looked up after the default is set, so that the name matches whatever ed04 now holds,
        // taken together with the voucher kind.
        const std::string typeName = FindKeyElement("CMSMQ", "02", VarArrayOf({ed04->Text(), kVoucherKind}), 0);
        if (!typeName.empty()) lbl04_1->SetCaption(typeName);
        sp03->edBegin()->SetMaxLength(kAssetNumberLength);
        sp03->edFinal()->SetMaxLength(kAssetNumberLength);
        ed04->SetMaxLength(kDocumentTypeLength);
        // chk05 starts checked.
        chk05->SetChecked(true);
        // chk05 is registered with the batch form as an end control of the page.
        PageEndControls.push_back(chk05);
        return true;
    } catch (const std::exception& error) {
        // A failure in the lookups is reported, and Initialize answers false instead of letting
        // the exception out.
        ReportError(ExceptionText(error));
        return false;
    }
}

std::string TfrmZpnr42::FindKeyElement(const std::string& table, const std::string& query, const Variant& keys,
                                       int index) {
    Variant result;
    // ValidateKey is called with "N" as its last argument. A failed validation, an array result or
    // a dispatch object all give "", so callers read "" as "not found".
    if (!ValidateKey(table, query, keys, result, index, "N")) return "";
    return VarIsArray(result) || result.IsDispatch() ? "" : VarToStr(result);
}

// ---- the document type -------------------------------------------------------------------------

void TfrmZpnr42::ed04Exit(TObject*) { CheckDocumentType(); }

bool TfrmZpnr42::CheckDocumentType() {
    // An empty field clears the name and passes, leaving CheckFailed as it was.
    if (ed04->Text().empty()) {
        lbl04_1->SetCaption("");
        return true;
    }
    // Leaving towards Cancel checks nothing: the user is abandoning the form.
    if (CancelFocused()) {
        // CheckFailed is cleared so that an earlier failure does not stay set while the user
        // leaves.
        CheckFailed = false;
        return true;
    }
    const std::string name = FindKeyElement("CMSMQ", "02", VarArrayOf({ed04->Text(), kVoucherKind}), 0);
    if (!name.empty()) {
        CheckFailed = false;
        lbl04_1->SetCaption(name);
        return true;
    }
    ShowMessageFmt("E", "100007", Variant(), {});
    CheckFailed = true;
    // The failed check also returns focus to ed04, so the user stays on the field.
    ed04->SetFocus();
    return false;
}

bool TfrmZpnr42::AfterSchemeOpened() {
    // The batch form's result is returned whatever the document-type check finds. The check only
    // refreshes lbl04_1 or reports the unknown type.
    const bool opened = TfrmBaseBatch::AfterSchemeOpened();
    CheckDocumentType();
    return opened;
}

// ---- options -----------------------------------------------------------------------------------

bool TfrmZpnr42::GetOptionTexts(Variant& texts, int count) {
    // The batch form fills its own slots first; if that fails, slots 1 to 6 are left untouched.
    if (!TfrmBaseBatch::GetOptionTexts(texts, count)) return false;
    try {
        // Each pair is a caption and a control name, and slot n takes pairs[n-1]. For example,
        // slot 4 gets {lbl04's caption, "ed04"}, the same slot GetOptionValues fills with ed04's
        // text.
        const std::pair<std::string, const char*> pairs[kOwnOptionCount] = {
            {lbl01->Caption(), "me01"}, {sp02->Caption(), "sp02"}, {sp03->Caption(), "sp03"},
            {lbl04->Caption(), "ed04"}, {chk05->Caption(), "chk05"}, {rg06->Caption(), "rg06"},
        };
        for (int slot = 1; slot <= kOwnOptionCount; ++slot)
            texts[slot] = VarArrayOf({pairs[slot - 1].first, pairs[slot - 1].second});
        return true;
    } catch (const std::exception& error) {
        ReportError(ExceptionText(error));
        return false;
    }
}

bool TfrmZpnr42::GetOptionValues(Variant& values, int count) {
    // With no document type, nothing is sent: this returns false before the batch form's
    // GetOptionValues is called.
    if (ed04->Text().empty()) {
        lbl04_1->SetCaption("");
        return false;
    }
    // An unknown type has been reported; the job is still sent as the user asked.
    CheckDocumentType();
    if (!TfrmBaseBatch::GetOptionValues(values, count)) return false;
    try {
        // Slot 1 carries me01's text in normalized year-month form.
        values[1] = NormalizeYearMonth(me01->Text());
        // Slots 2 and 3 take the two range panels' values.
        PutPanelValue(sp02, values, 2);
        PutPanelValue(sp03, values, 3);
        values[4] = ed04->Text();
        // chk05 goes as "Y" or "N".
        values[5] = chk05->Checked() ? "Y" : "N";
        values[6] = rg06->ItemIndex() + 1;
        return true;
    } catch (const std::exception& error) {
        ReportError(ExceptionText(error));
        return false;
    }
}

// ---- lookups -----------------------------------------------------------------------------------

void TfrmZpnr42::HandleLookupKey(Word& key, TWinControl* control) {
    // The batch form handles the key first. This form then runs its own lookup for any non-null
    // control.
    TfrmBaseBatch::HandleLookupKey(key, control);
    if (control) LookupCondition(control);
}

void TfrmZpnr42::LookupCondition(TWinControl* control) {
    const TSelectPanel* panel = PanelOf(control);
    // The table follows the panel: ASTMA for sp02 and ASTMB for sp03. A control outside both
    // panels falls through to the ed04 test.
    const char* table = panel == sp02 ? "ASTMA" : panel == sp03 ? "ASTMB" : nullptr;
    if (table) {
        // The text is read through the published Text property when the control has one, and is ""
        // otherwise. It is sent as the keys {text, ""}.
        const std::string text = IsPublishedProp(control, "Text") ? GetStrProp(control, "Text") : "";
        LookupIntoPanel(control, table, "01", VarArrayOf({text, ""}), "", false);
    } else if (control == ed04) {
        LookupDocumentType();
    }
}

TSelectPanel* TfrmZpnr42::PanelOf(TWinControl* control) const {
    // The walk starts with the control itself, so both the panel and any control inside it find
    // the panel.
    for (TWinControl* parent = control; parent; parent = parent->Parent())
        if (auto* panel = dynamic_cast<TSelectPanel*>(parent)) return panel;
    return nullptr;
}

void TfrmZpnr42::LookupDocumentType() {
    Variant answer;
    // Looks up voucher types of kind kVoucherKind, starting from ed04's current text.
    LookupData("CMSMQ", "02", VarArrayOf({kVoucherKind}), ed04->Text(), false, answer);
    // Anything other than a non-empty one-dimensional array, including a cancelled lookup, leaves
    // ed04 and its name unchanged.
    if (!VarIsArray(answer) || answer.DimCount() != 1 || answer.ElementCount() == 0) return;
    // Only the first row is used. Its first two elements become the type and its name, and a
    // missing element blanks that field.
    const Variant& row = answer[answer.LowBound()];
    if (!VarIsArray(row)) return;
    ed04->SetText(ScalarElement(row, row.LowBound()));
    lbl04_1->SetCaption(ScalarElement(row, row.LowBound() + 1));
}

}  // namespace krv
