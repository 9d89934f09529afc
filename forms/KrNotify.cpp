/*
 * Edits a job's notification receivers in a grid and converts them to and from the receivers
 * document. LoadReceivers fills the rows from the document's R1, R2 ... elements. The user then
 * edits cells or picks a receiver with F2 or the ID column's button. On OK, BuildReceivers turns
 * the rows that have an ID back into a document, and EditReceivers returns it. Picking goes to the
 * options form's lookup for system users, or to the portal web service and the portal user picker
 * when the portal switch is "Y". The values passed to SetPortal decide the single type text that
 * the Type column offers and writes.
 */
#include "forms/KrNotify.h"

#include <algorithm>
#include <unordered_map>

#include "forms/BaseGene.h"
#include "platform/Buttons.h"
#include "platform/StdCtrls.h"
#include "platform/StringAlignGrid.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"
#include "runtime/WebServiceXml.h"

namespace krv {

namespace {

constexpr const char* kNoReceivers = "N";
constexpr const char* kPortalOperation = "PORTAL.getAllUser";
constexpr const char* kPortalError = "Call portal webservice error! ";
// Indexes into lstType's items: item 0 is the system-user text and item 1 the portal-user text.
// The document's Type attribute holds only the first character of the chosen item.
constexpr int kTypeSystemUser = 0;
constexpr int kTypePortalUser = 1;

struct TColumnDesign {
    const char* heading;
    int width;
    TCellControlKind kind;
};

// Holds one entry per TReceiverColumn, in enum order, giving heading, width and cell kind. The
// constructor and FormCreate index it by column number.
constexpr TColumnDesign kColumns[rcColumnCount] = {
    {"收件人", 47, ccEditButton}, {"姓名", 50, ccText},       {"手机号码", 80, ccText},
    {"邮箱地址", 133, ccText},    {"类型", 68, ccDropDown},   {"消息", 33, ccCheckBox},
    {"短信", 32, ccCheckBox},     {"邮件", 32, ccCheckBox},
};

// Attributes of a receiver element filled from the text columns, written only when not empty
// (ID and Name are written always).
struct TAttributeColumn {
    const char* name;
    TReceiverColumn column;
};
constexpr TAttributeColumn kOptionalAttributes[] = {{"Mob", rcMobile}, {"Mail", rcMail}};
// Order matters: position i of the Msg attribute belongs to the i-th column here. So "YNY" means
// message and e-mail but no SMS.
constexpr TReceiverColumn kMessageColumns[] = {rcByMessage, rcBySms, rcByMail};

// A scalar as text; anything else (a nested array, a missing element) is empty.
std::string CellText(const Variant& value) { return value.IsArray() ? std::string() : VarToStr(value); }

// The lookup's chosen row: element 0 when that is an array, else the answer itself.
std::vector<std::string> LookupRow(const Variant& answer) {
    // Accepts both shapes of answer: [["U01","Li"]] reads the inner array, while a flat
    // ["U01","Li"] is itself the row.
    const Variant& row = VarIsNonEmptyArray(answer) && answer[answer.LowBound()].IsArray() ? answer[answer.LowBound()] : answer;
    std::vector<std::string> values;
    // A missing or multi-dimensional row gives no values, and FillCurrentRow then sets only the
    // type and message cells.
    if (!VarIsNonEmptyArray(row) || row.DimCount() != 1) return values;
    // Takes at most four values, which land in ID, name, mobile and mail (columns 0 to 3); any
    // further lookup fields are dropped.
    for (int i = row.LowBound(); i <= row.HighBound() && values.size() < 4; ++i) values.push_back(CellText(row[i]));
    return values;
}

// The root's element children by name; the first of a name wins, as a path lookup finds it.
std::unordered_map<std::string, XmlNode> ChildElementsByName(const XmlNode& root) {
    std::unordered_map<std::string, XmlNode> byName;
    const XmlNodeList children = root.ChildNodes();
    for (int i = 0; i < children.Length(); ++i) {
        const XmlNode child = children.Item(i);
        // emplace keeps the earlier entry when a name repeats, which is how the first-wins rule is
        // kept.
        if (child.NodeType() == XmlNodeType::Element) byName.emplace(child.NodeNameA(), child);
    }
    return byName;
}

}  // namespace

const TClassInfo& TfrmNotify::StaticClassInfo() {
    // Registers TfrmNotify as creatable, derived from TKRForm's class info, and publishes three
    // handlers under their names. The static object is built once, on the first call.
    static const TClassInfo info = TClassBuilder<TfrmNotify>("TfrmNotify", TKRForm::StaticClassInfo())
                                       .Creatable()
                                       .Method("FormCreate", &TfrmNotify::FormCreate)
                                       .Method("grReceiveEditButtonClick", &TfrmNotify::grReceiveEditButtonClick)
                                       .Method("BitBtn1Click", &TfrmNotify::BitBtn1Click)
                                       .Build();
    return info;
}

// Builds the controls in code: a grid with one fixed heading row and one data row, two hidden list
// boxes that only hold texts, and OK/Cancel buttons. OK has no modal result of its own;
// BitBtn1Click sets mrOk after building Answer. Cancel closes with mrCancel and leaves Answer
// untouched.
TfrmNotify::TfrmNotify(TComponent* owner) : TKRForm(owner) {
    SetName("frmNotify");
    SetCaption("被通知人");
    SetBorderStyle(bsDialog);
    SetClientWidth(524);
    SetClientHeight(196);

    grReceive = new TStringAlignGrid(this);
    grReceive->SetName("grReceive");
    grReceive->SetParent(this);
    grReceive->SetBounds(3, 5, 518, 151);
    grReceive->SetColCount(rcColumnCount);
    grReceive->SetRowCount(2);
    grReceive->SetFixedCols(0);
    grReceive->SetFixedRows(1);
    grReceive->SetDefaultRowHeight(18);
    // goAlwaysShowEditor keeps the cell editor open, and PickReceiver returns unless EditorMode is
    // on.
    grReceive->SetOptions({goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goColSizing, goEditing,
                           goAlwaysShowEditor});
    for (int col = 0; col < rcColumnCount; ++col) {
        grReceive->SetColWidths(col, kColumns[col].width);
        grReceive->SetColumnKind(col, kColumns[col].kind);
        grReceive->SetCells(col, 0, kColumns[col].heading);
    }
    grReceive->SetTabOrder(0);
    grReceive->OnKeyDown = TKeyEvent(this, &TfrmNotify::grReceiveKeyDown);
    grReceive->OnShowHintCell = TShowHintCellEvent(this, &TfrmNotify::grReceiveShowHintCell);
    grReceive->OnEditButtonClick = TNotifyEvent(this, &TfrmNotify::grReceiveEditButtonClick);

    lstType = new TListBox(this);
    lstType->SetName("lstType");
    lstType->SetParent(this);
    lstType->SetVisible(false);
    // Item order must match kTypeSystemUser and kTypePortalUser.
    lstType->Items()->AddStrings({"1.系统用户", "5.Portal用户"});
    lstHint = new TListBox(this);
    lstHint->SetName("lstHint");
    lstHint->SetParent(this);
    lstHint->SetVisible(false);
    lstHint->Items()->Add("[F2]系统用户开窗");

    BitBtn1 = new TBitBtn(this);
    BitBtn1->SetName("BitBtn1");
    BitBtn1->SetParent(this);
    BitBtn1->SetBounds(364, 164, 75, 25);
    BitBtn1->SetCaption("确定");
    BitBtn1->SetDefault(true);
    BitBtn1->SetTabOrder(1);
    BitBtn1->OnClick = TNotifyEvent(this, &TfrmNotify::BitBtn1Click);
    BitBtn2 = new TBitBtn(this);
    BitBtn2->SetName("BitBtn2");
    BitBtn2->SetParent(this);
    BitBtn2->SetBounds(446, 164, 75, 25);
    BitBtn2->SetCaption("取消");
    BitBtn2->SetCancel(true);
    BitBtn2->SetModalResult(mrCancel);
    BitBtn2->SetTabOrder(2);

    OnCreate = TNotifyEvent(this, &TfrmNotify::FormCreate);
    OnKeyDown = TKeyEvent(this, &TfrmNotify::FormKeyDown);
}

// Headings are replaced by language texts keyed "Cells<col>0" under "TfrmNotify", falling back to
// the built-in heading. The Type column then offers a single choice, the current type text;
// SetPortal repeats this because the portal values can change that text.
void TfrmNotify::FormCreate(TObject* sender) {
    TKRForm::FormCreate(sender);
    for (int col = 0; col < rcColumnCount; ++col)
        grReceive->SetCells(col, 0,
                            GetLangText("TfrmNotify", "Cells" + std::to_string(col) + "0", grReceive->Cells(col, 0), true));
    grReceive->SetDropDownItems(rcType, {TypeText()});
}

void TfrmNotify::SetPortal(const std::string& portalSwitch, const std::string& portalAddress) {
    portalSwitch_ = portalSwitch;
    portalAddress_ = portalAddress;
    grReceive->SetDropDownItems(rcType, {TypeText()});
}

// Both conditions are needed: a switch of " Y " counts after trimming, but without an address the
// system-user type is still offered.
bool TfrmNotify::PortalInUse() const { return Trim(portalSwitch_) == "Y" && !portalAddress_.empty(); }

std::string TfrmNotify::TypeText() const {
    return lstType->Items()->Strings(PortalInUse() ? kTypePortalUser : kTypeSystemUser);
}

// Returns null when the dialog's owner is not a TfrmBaseGene; PickSystemUser and PortalRequest
// check for that.
TfrmBaseGene* TfrmNotify::OptionsForm() const { return dynamic_cast<TfrmBaseGene*>(Owner()); }

// ---- the receivers document ----------------------------------------------------------------------

void TfrmNotify::ClearRow(int row) {
    for (int col = 0; col < rcColumnCount; ++col) grReceive->SetCells(col, row, "");
}

void TfrmNotify::LoadReceivers(const std::string& document) {
    const XmlDocument receivers = LoadXmlDocument(document);
    // Resets to a single empty data row first, so a document without a root element leaves the
    // grid in that state.
    grReceive->SetRowCount(2);
    ClearRow(1);
    const XmlNode root = receivers.DocumentElement();
    if (!root) return;
    const std::unordered_map<std::string, XmlNode> byName = ChildElementsByName(root);
    // The row count is the number of element children, at least one, but rows are filled by name.
    // For example, children R1 and R3 give two rows: row 1 comes from R1, row 2 stays empty
    // because there is no R2, and R3 is not shown.
    const int rows = std::max<int>(1, static_cast<int>(root.SelectNodes("*").Length()));
    grReceive->SetRowCount(rows + 1);
    const std::string type = FirstCharacter(TypeText());
    for (int b = 1; b <= rows; ++b) {
        ClearRow(b);
        const auto found = byName.find("R" + std::to_string(b));
        if (found == byName.end()) continue;
        const XmlNode& receiver = found->second;
        grReceive->SetCells(rcId, b, GetXmlAttr(receiver, "ID"));
        grReceive->SetCells(rcName, b, GetXmlAttr(receiver, "Name"));
        for (const TAttributeColumn& attribute : kOptionalAttributes)
            grReceive->SetCells(attribute.column, b, GetXmlAttr(receiver, attribute.name));
        // The Type cell is filled only when the attribute equals the first character of the
        // current type text. A receiver stored with the other type gets an empty Type cell.
        if (GetXmlAttr(receiver, "Type") == type) grReceive->SetCells(rcType, b, TypeText());
        const std::string msg = GetXmlAttr(receiver, "Msg");
        // Each flag is "Y" only when that position of Msg is 'Y'; a short or missing Msg gives
        // "N". For example, Msg "Y" yields Y, N, N.
        for (size_t i = 0; i < std::size(kMessageColumns); ++i)
            grReceive->SetCells(kMessageColumns[i], b, i < msg.size() && msg[i] == 'Y' ? "Y" : "N");
    }
}

std::string TfrmNotify::BuildReceivers() const {
    XmlDocument document = LoadXmlDocument(std::string(kXmlDeclaration) + "<Root/>");
    XmlNode root = document.DocumentElement();
    int count = 0;
    // Rows whose trimmed ID is blank are skipped, and the rest are numbered without gaps. So grid
    // rows 1 and 3 with IDs become R1 and R2.
    for (int row = grReceive->FixedRows(); row < grReceive->RowCount(); ++row) {
        if (Trim(grReceive->Cells(rcId, row)).empty()) continue;
        XmlNode receiver = root.AppendChild(document.CreateElement("R" + std::to_string(++count)));
        SetXmlAttr(receiver, "ID", grReceive->Cells(rcId, row));
        SetXmlAttr(receiver, "Name", grReceive->Cells(rcName, row));
        // Mob and Mail are written only when the cell is non-empty; the cell is not trimmed, so
        // one holding only spaces is still written.
        for (const TAttributeColumn& attribute : kOptionalAttributes)
            if (!grReceive->Cells(attribute.column, row).empty())
                SetXmlAttr(receiver, attribute.name, grReceive->Cells(attribute.column, row));
        // Only the first character is stored, the same one that LoadReceivers compares against.
        const std::string type = FirstCharacter(grReceive->Cells(rcType, row));
        if (!type.empty()) SetXmlAttr(receiver, "Type", type);
        std::string msg;
        for (TReceiverColumn column : kMessageColumns) msg += grReceive->Cells(column, row) == "Y" ? 'Y' : 'N';
        SetXmlAttr(receiver, "Msg", msg);
    }
    // The declaration is prepended to the root's own XML text. With no receiver the result is just
    // "N".
    return count == 0 ? kNoReceivers : kXmlDeclaration + root.XmlA();
}

void TfrmNotify::BitBtn1Click(TObject*) {
    // Answer must be set before the modal result closes the dialog, because EditReceivers reads it
    // after ShowModal.
    Answer = BuildReceivers();
    SetModalResult(mrOk);
}

// ---- picking receivers ---------------------------------------------------------------------------

void TfrmNotify::grReceiveEditButtonClick(TObject*) { PickReceiver(); }

void TfrmNotify::PickReceiver() {
    // Picks only while the cell editor is open in the ID column on a data row, so F2 elsewhere in
    // the grid does nothing.
    if (!grReceive->EditorMode() || grReceive->Col() != rcId || grReceive->Row() < grReceive->FixedRows()) return;
    // Only the switch is checked here. With switch "Y" and no address, RequestPortalUsers returns
    // empty and nothing is picked, even though the Type column offers the system-user text.
    if (Trim(portalSwitch_) == "Y")
        PickPortalUser();
    else
        PickSystemUser();
}

void TfrmNotify::PickSystemUser() {
    TfrmBaseGene* options = OptionsForm();
    if (!options) return;
    Variant answer;
    options->LookupData("KRVMA", "04", Variant(std::string()), "", false, answer);
    // When answer does not come back as an array, nothing is filled.
    if (!VarIsArray(answer)) return;
    FillCurrentRow(LookupRow(answer));
}

void TfrmNotify::PickPortalUser() {
    XmlDocument answer;
    if (RequestPortalUsers(answer).empty()) return;
    TPortalUser chosen;
    // Portal users carry only an id and a name, so the mobile and mail cells keep what they held.
    if (ChoosePortalUser(this, ReadPortalUsers(answer), chosen)) FillCurrentRow({chosen.id, chosen.name});
}

// Fills ID, name, mobile and mail from values in that order, skipping columns beyond values' size.
// It then sets the current type and ticks Message; the SMS and mail flags are left as they were.
void TfrmNotify::FillCurrentRow(const std::vector<std::string>& values) {
    const int row = grReceive->Row();
    for (int col = rcId; col <= rcMail; ++col)
        if (static_cast<size_t>(col) < values.size()) grReceive->SetCells(col, row, values[size_t(col)]);
    grReceive->SetCells(rcType, row, TypeText());
    grReceive->SetCells(rcByMessage, row, "Y");
}

std::string PortalLocale(const std::string& systemCodePage) {
    if (systemCodePage == "936") return "zh_CN";
    if (systemCodePage == "950") return "zh_TW";
    return "ch_US";
}

// Builds the request by concatenation, escaping user and company for attributes; both are empty
// when there is no options form. The locale comes from the system code page through PortalLocale.
std::string TfrmNotify::PortalRequest() const {
    const TfrmBaseGene* options = OptionsForm();
    const std::string user = options ? options->UserId : std::string();
    const std::string company = options ? options->CompanyId : std::string();
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Request><Access><Authentication user=\"" + EscapeXmlAttribute(user) +
           "\" password=\"\"/> <Connection application=\"TOVAN\" source=\"\"/> <Organization name=\"" +
           EscapeXmlAttribute(company) + "\"/> <Locale language=\"" + PortalLocale(GetSystemCodePage()) +
           "\"/></Access> <RequestContent/></Request>";
}

std::string TfrmNotify::RequestPortalUsers(XmlDocument& document) {
    if (portalAddress_.empty()) return {};
    std::string answer;
    try {
        // answer may already hold text when the call raises; the handler appends it to the error
        // shown.
        InvokeWebService(portalAddress_, kPortalOperation, PortalRequest(), answer);
    } catch (const Exception& e) {
        ShowPortalError(e.Message() + "\n\rResult:" + answer);
        return {};
    }
    // An empty answer ends quietly, with no message, unlike the other failures.
    if (answer.empty()) return {};
    document = LoadXmlText(answer);
    // Success needs some Status element with code "0". The description is read from the first
    // Status that has a Description attribute, which need not be the same element.
    const XmlNode status = document.Node().SelectSingleNode("//Status[@code]");
    // An answer without a status is no success either.
    if (!status || GetXmlAttr(status, "code") != "0") {
        const XmlNode described = document.Node().SelectSingleNode("//Status[@Description]");
        ShowPortalError("\n\r" + (described ? GetXmlAttr(described, "Description") : std::string()));
        return {};
    }
    return answer;
}

void TfrmNotify::ShowPortalError(const std::string& detail) {
    MessageDlgConverted(kPortalError + detail, mtError, {mbOK});
}

std::vector<TPortalUser> ReadPortalUsers(const XmlDocument& answer) {
    // Records are matched anywhere in the answer. Id and Name are Field children of each record,
    // with the text in their value attribute; a missing Name gives an empty name.
    const XmlNodeList records = answer.Node().SelectNodes("//Record");
    std::vector<TPortalUser> users;
    users.reserve(size_t(records.Length()));
    for (int i = 0; i < records.Length(); ++i) {
        const XmlNode record = records.Item(i);
        const XmlNode id = record.SelectSingleNode("Field[@name='Id']");
        if (!id) continue;
        const XmlNode name = record.SelectSingleNode("Field[@name='Name']");
        users.push_back({GetXmlAttr(id, "value"), name ? GetXmlAttr(name, "value") : std::string()});
    }
    return users;
}

// ---- keys and hints ------------------------------------------------------------------------------

void TfrmNotify::FormKeyDown(TObject*, Word& key, TShiftState shift) {
    // Acts only on F2 with no modifier while the grid has focus. key is zeroed so the key press
    // goes no further.
    if (key != VK_F2 || !shift.Empty() || ActiveControl() != grReceive) return;
    key = 0;
    PickReceiver();
}

void TfrmNotify::grReceiveKeyDown(TObject*, Word& key, TShiftState shift) {
    const int row = grReceive->Row();
    // Down on the last row appends a row and moves onto it, so the list grows by arrowing past its
    // end. Every other Down press is left to the grid.
    if (key == VK_DOWN && shift.Empty() && row == grReceive->RowCount() - 1) {
        grReceive->AppendRow();
        grReceive->SetRow(row + 1);
        key = 0;
    } else if (key == VK_DELETE && shift == TShiftState{ssCtrl}) {
        // The grid keeps one data row: the only one is emptied instead.
        if (grReceive->RowCount() - grReceive->FixedRows() <= 1)
            ClearRow(row);
        else
            grReceive->DeleteRow(row);
        // Zeroing key keeps the grid from handling Ctrl+Delete as well.
        key = 0;
    }
}

void TfrmNotify::grReceiveShowHintCell(TObject*, int col, int, std::string& hint) {
    // The row is ignored, so every cell of the ID column, heading included, shows the F2 hint.
    // Other columns keep whatever hint they were given.
    if (col == rcId) hint = lstHint->Items()->Strings(0);
}

// ---- the dialog ------------------------------------------------------------------------------------

std::string EditReceivers(TfrmBaseGene* owner, const std::string& document, const std::string& portalSwitch,
                          const std::string& portalAddress) {
    // The dialog is owned by the options form, which OptionsForm relies on. SetPortal must come
    // before LoadReceivers, because the Type cells are compared with the type text it decides.
    auto* dialog = Create<TfrmNotify>(owner);
    std::string receivers = document;
    try {
        dialog->SetPortal(portalSwitch, portalAddress);
        dialog->LoadReceivers(document);
        // On Cancel, or any other close without OK, the document passed in is returned.
        if (dialog->ShowModal() == mrOk) receivers = dialog->Answer;
    } catch (...) {
        // The dialog is freed on both paths; an exception is passed on after freeing.
        dialog->Free();
        throw;
    }
    dialog->Free();
    return receivers;
}

}  // namespace krv
