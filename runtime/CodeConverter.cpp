/*
 * Converts text between the Simplified and Traditional Chinese code pages. Values passing between
 * screen, design and database go through ConvertVariant with the UI or database kind, reversed by
 * ReverseKind for the way back. ConvertForm walks a form's owned components, rewriting captions,
 * lines, list and grid texts through ToScreen and switching fonts and list styles. ReadSettings
 * fixes the kinds, code pages and translator at construction. Kinds 1 and 2 need the translator,
 * which exists only when a kind is not 0; every other kind passes text through unchanged.
 */
#include "runtime/CodeConverter.h"

#include <algorithm>

#include "platform/CodePage.h"
#include "platform/Forms.h"
#include "platform/ComCtrls.h"
#include "platform/Graphics.h"
#include "platform/Grids.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "platform/Tabs.h"
#include "platform/TypInfo.h"

namespace krv {

const TClassInfo& TCodeConverter::StaticClassInfo() {
    // Built once on the first call and shared afterwards; it adds DesignType, with its setter, as
    // a published enumeration property on top of TComponent's.
    static const TClassInfo info =
        TClassBuilder<TCodeConverter>("TCodeConverter", TComponent::StaticClassInfo())
            .Enum("DesignType", TypeInfoDesignType(), &TCodeConverter::DesignType, &TCodeConverter::SetDesignType)
            .Build();
    return info;
}

TCodeConverter::TCodeConverter(TComponent* owner) : TComponent(owner) { ReadSettings(); }

TCodeConverter::~TCodeConverter() = default;

// At construction the stored design type is not applied yet, so the client settings are read.
void TCodeConverter::ReadSettings() {
    TLangSettings settings = ReadLangSettings(designType_);
    systemCodePage_ = settings.SystemCodePage;
    uiCodePage_ = settings.UICodePage;
    dbCodePage_ = settings.DBCodePage;
    uiKind_ = settings.UIKind;
    dbKind_ = settings.DBKind;
    // The translator exists only when the UI or database kind is not 0. With both at 0, every
    // value conversion returns its input and ConvertForm returns at once.
    if (uiKind_ != 0 || dbKind_ != 0) translator_ = std::make_unique<TTranslator>();
}

std::string TCodeConverter::ConvertText(TConvertKind kind, const std::string& s) const {
    // Kinds 1 and 2 need translator_. This is reached through ConvertVariant, which checks
    // translator_ first, and through ToScreen, whose callers all run below ConvertForm's check.
    // Any other kind, such as 4, returns the text unchanged.
    if (kind == 1) return translator_->Big5ToGb(s);
    if (kind == 2) return translator_->GbToBig5(s);
    return s;
}

void TCodeConverter::ConvertInPlace(TConvertKind kind, Variant& v) const {
    if (v.IsArray()) {
        // Elements are converted in place by reference, so an array keeps its bounds and its
        // non-text elements, and nested arrays recurse to any depth.
        for (Variant& element : v.Elements()) ConvertInPlace(kind, element);
    } else if (v.IsNarrowText()) {
        v = ConvertText(kind, v.NarrowRef());
    } else if (v.IsWideText()) {
        // Wide text is narrowed through WideToAnsi before conversion, so the element comes back as
        // narrow text.
        v = ConvertText(kind, WideToAnsi(v.WideRef()));
    }
}

Variant TCodeConverter::ConvertVariant(TConvertKind kind, Variant v) const {
    // The kind is tested before the translator, so any other kind returns the value even without a
    // translator. v is taken by value, so the caller's variant is never changed.
    if ((kind != 1 && kind != 2) || !translator_) return v;
    ConvertInPlace(kind, v);
    return v;
}

Variant TCodeConverter::ScreenToDatabase(const Variant& v) const noexcept {
    try {
        // The stored kind is reversed for the way back. With dbKind_ 2 (data GB, screen BIG5),
        // DatabaseToScreen uses kind 2 and this uses kind 1, BIG5 to GB.
        return ConvertVariant(ReverseKind(dbKind_), v);
    } catch (...) {
        // Any exception from the translator or from narrowing ends here, and the unconverted input
        // is returned.
        return v;
    }
}

Variant TCodeConverter::ScreenToDesign(const Variant& v) const noexcept {
    try {
        // The same reversal with the UI kind: uiKind_ 1 gives kind 2 here.
        return ConvertVariant(ReverseKind(uiKind_), v);
    } catch (...) {
        return v;
    }
}

std::string TCodeConverter::Big5ToGb(const std::string& s) const {
    // Unlike ConvertText, these check translator_ themselves, so they can be called whatever the
    // kinds are.
    return s.empty() || !translator_ ? s : translator_->Big5ToGb(s);
}

std::string TCodeConverter::GbToBig5(const std::string& s) const {
    return s.empty() || !translator_ ? s : translator_->GbToBig5(s);
}

// ---- forms -----------------------------------------------------------------------------------

namespace {

// The published object-valued property of that name whose declared class is (or descends from)
// the given class; nullptr when the component has none.
TObject* ObjectPropertyOfClass(TObject* object, const std::string& name, const char* className) {
    const TPropInfo* prop = GetPropInfo(object, name);
    // Only the declared class is checked. A list view's Items property is a TListItems, so asking
    // for TStrings gives nullptr; that is how ConvertPropertyGroups leaves list views' items to
    // ConvertListView.
    if (!prop || prop->Kind() != tkClass || !prop->type->classType ||
        !prop->type->classType->InheritsFrom(className))
        return nullptr;
    return GetObjectProp(object, *prop);
}

// A combo box's selection, kept across changes that clear it.
class KeptSelection {
public:
    explicit KeptSelection(TComponent* component)
        : combo_(dynamic_cast<TCustomComboBox*>(component)), index_(combo_ ? combo_->ItemIndex() : -1) {}
    ~KeptSelection() {
        // The index is put back only when there are items and it has moved. A saved index of -1 is
        // restored too, which clears a selection the change made.
        if (combo_ && combo_->Items()->Count() > 0 && combo_->ItemIndex() != index_) combo_->SetItemIndex(index_);
    }
    KeptSelection(const KeptSelection&) = delete;
    KeptSelection& operator=(const KeptSelection&) = delete;

private:
    TCustomComboBox* combo_;
    int index_;
};

bool IsTextProperty(const TPropInfo* prop) {
    // Short, long and wide string kinds count as text; a missing property or any other kind does
    // not.
    return prop && (prop->Kind() == tkString || prop->Kind() == tkLString || prop->Kind() == tkWString);
}

}  // namespace

void TCodeConverter::ConvertTextProperty(TPersistent* object, const std::string& name) const {
    const TPropInfo* prop = GetPropInfo(object, name);
    // Read-only and non-text properties are left alone, and empty text is never written back.
    if (!IsTextProperty(prop) || !prop->IsWritable()) return;
    std::string text = GetStrProp(object, *prop);
    if (!text.empty()) SetStrProp(object, *prop, ToScreen(text));
}

// Line by line, so that the objects of the lines stay with them.
void TCodeConverter::ConvertLines(TStrings* lines) const {
    if (!lines) return;
    // Each line is replaced inside one update, and Count is read again on each pass.
    lines->BeginUpdate();
    for (int i = 0; i < lines->Count(); ++i) lines->SetStrings(i, ToScreen(lines->Strings(i)));
    lines->EndUpdate();
}

void TCodeConverter::ConvertPropertyGroups(TComponent* component) const {
    // ApplyChineseFont ignores null, so components without these font properties pass through.
    ApplyChineseFont(uiKind_, static_cast<TFont*>(ObjectPropertyOfClass(component, "Font", "TFont")));
    ApplyChineseFont(uiKind_, static_cast<TFont*>(ObjectPropertyOfClass(component, "TitleFont", "TFont")));
    ConvertTextProperty(component, "Caption");
    ConvertTextProperty(component, "Hint");
    ConvertTextProperty(component, "ButtonHint");
    if (auto* items = static_cast<TStrings*>(ObjectPropertyOfClass(component, "Items", "TStrings"))) {
        // Replacing every item of a combo box may clear its selection; the guard puts the index
        // back when this block ends.
        KeptSelection selection(component);
        ConvertLines(items);
    }
    ConvertLines(static_cast<TStrings*>(ObjectPropertyOfClass(component, "Lines", "TStrings")));
    ConvertStyle(component);
    // Each status panel is a collection item whose Text is converted like a caption.
    if (auto* panels = static_cast<TCollection*>(ObjectPropertyOfClass(component, "Panels", "TStatusPanels")))
        for (int i = 0; i < panels->Count(); ++i) ConvertTextProperty(panels->Items(i), "Text");
}

// Owner drawing lets the converted font draw the items.
void TCodeConverter::ConvertStyle(TComponent* component) const {
    const TPropInfo* prop = GetPropInfo(component, "Style");
    // The style changes only when the UI kind is not 0.
    if (!prop || prop->Kind() != tkEnumeration || uiKind_ == 0) return;
    std::string style = GetEnumName(*prop->type, static_cast<int>(GetOrdProp(component, *prop)));
    std::string newStyle;
    // A style not mapped below, such as csSimple or one already owner-drawn, leaves newStyle empty
    // and the component unchanged.
    if (SameText(prop->TypeName(), "TComboBoxStyle")) {
        if (style == "csDropDown") newStyle = "csOwnerDrawVariable";
        if (style == "csDropDownList") newStyle = "csOwnerDrawFixed";
    } else if (SameText(prop->TypeName(), "TListBoxStyle")) {
        if (style == "lbStandard") newStyle = "lbOwnerDrawFixed";
    }
    if (newStyle.empty()) return;
    KeptSelection selection(component);
    SetOrdProp(component, *prop, GetEnumValue(*prop->type, newStyle));
}

void TCodeConverter::ConvertForm(TCustomForm* form, bool convertGrids) {
    // Kind 4 passes this check: ToScreen then leaves the texts unchanged while the fonts still
    // switch.
    if (!form || !translator_ || uiKind_ == 0) return;
    // The form caption is converted GB to BIG5 only on a 950 system, whatever the UI kind, and not
    // through ToScreen.
    if (systemCodePage_ == "950") form->SetCaption(GbToBig5(form->Caption()));
    ConvertTextProperty(form, "Hint");
    ConvertTextProperty(form, "ButtonHint");
    ApplyChineseFont(uiKind_, Screen->IconFont());
    ApplyChineseFont(uiKind_, Screen->HintFont());
    ApplyChineseFont(uiKind_, Screen->MenuFont());
    // The hint window takes the new font when hints are switched off and on again.
    Application->SetShowHint(false);
    Application->SetShowHint(true);
    // Each owned component gets the generic property pass first and its class-specific pass
    // second. ConvertComboBox therefore sets any non-simple combo box to csOwnerDrawFixed after
    // ConvertStyle may have chosen csOwnerDrawVariable.
    for (int i = 0; i < form->ComponentCount(); ++i) {
        TComponent* component = form->Components(i);
        ConvertPropertyGroups(component);
        ConvertKindSpecific(component, convertGrids);
    }
}

// Owner-drawn with a selection, so that the converted font draws the items.
static void ConvertComboBox(TCustomComboBox* combo) {
    if (combo->Style() != csSimple) {
        KeptSelection selection(combo);
        combo->SetStyle(csOwnerDrawFixed);
    }
    // A combo box with items but no selection gets its first item selected.
    if (combo->ItemIndex() < 0 && combo->Items()->Count() > 0) combo->SetItemIndex(0);
}

// Column captions, and per item its caption (column 0) and the sub-item of each further column.
// A sorted view re-sorts once, after the last caption, instead of after each one.
void TCodeConverter::ConvertListView(TListColumns* columns, TListItems* items) const {
    for (int i = 0; i < columns->Count(); ++i) columns->Items(i)->SetCaption(ToScreen(columns->Items(i)->Caption()));
    items->BeginUpdate();
    try {
        for (int i = 0; i < items->Count(); ++i) {
            TListItem* item = items->Item(i);
            item->SetCaption(ToScreen(item->Caption()));
            TStrings* sub = item->SubItems();
            // Sub-item s belongs to column s+1. With 4 columns and 5 sub-items, last is 3 and
            // sub-items 0..2 convert; with no columns, last is -1 and none convert.
            const int last = std::min(columns->Count() - 1, sub->Count());
            for (int s = 0; s < last; ++s) sub->SetStrings(s, ToScreen(sub->Strings(s)));
        }
    } catch (...) {
        // EndUpdate balances BeginUpdate even when a conversion raises, and the exception then
        // goes on.
        items->EndUpdate();
        throw;
    }
    items->EndUpdate();
}

// Through its published properties: its hints, the words around its range (given anew, so that
// it relabels itself), its check box's word and its list's columns and items.
void TCodeConverter::ConvertSelectPanel(TComponent* panel) const {
    ConvertLines(static_cast<TStrings*>(ObjectPropertyOfClass(panel, "ChildHints", "TStrings")));
    for (const char* name : {"BeginWords", "FinalWords"}) {
        auto* words = static_cast<TStrings*>(ObjectPropertyOfClass(panel, name, "TStrings"));
        if (!words) continue;
        TStringList converted;
        converted.Assign(words);
        ConvertLines(&converted);
        SetObjectProp(panel, name, &converted);
    }
    ConvertTextProperty(panel, "HintWord");
    auto* columns = static_cast<TListColumns*>(ObjectPropertyOfClass(panel, "Columns", "TListColumns"));
    auto* items = static_cast<TListItems*>(ObjectPropertyOfClass(panel, "Items", "TListItems"));
    // Columns and items are converted only when the panel publishes both.
    if (columns && items) ConvertListView(columns, items);
}

// Every node in the tree's overall order.
void TCodeConverter::ConvertTreeNodes(TTreeNode* node) const {
    for (; node; node = node->GetNext()) node->SetText(ToScreen(node->Text()));
}

void TCodeConverter::ConvertKindSpecific(TComponent* component, bool convertGrids) const {
    // One branch is taken per component, in this order. List views, select panels, tab sets, combo
    // boxes and menus are handled whatever convertGrids is; tree views and string grids are
    // reached only with convertGrids.
    if (auto* view = dynamic_cast<TCustomListView*>(component)) {
        ConvertListView(view->Columns(), view->Items());
    } else if (component->InheritsFrom("TSelectPanel")) {
        ConvertSelectPanel(component);
    } else if (auto* tabSet = dynamic_cast<TTabSet*>(component)) {
        int selected = tabSet->TabIndex();  // the tab names as one text, the selected tab kept
        tabSet->Tabs()->SetText(ToScreen(tabSet->Tabs()->Text()));
        tabSet->SetTabIndex(selected);
    } else if (auto* combo = dynamic_cast<TCustomComboBox*>(component)) {
        ConvertComboBox(combo);
    } else if (auto* menu = dynamic_cast<TMenu*>(component)) {
        // Menus are only switched to owner drawing; their item captions are not converted here.
        menu->SetOwnerDraw(true);
    } else if (!convertGrids) {
        return;
    } else if (auto* tree = dynamic_cast<TTreeView*>(component)) {
        ConvertTreeNodes(tree->Items()->GetFirstNode());
    } else if (auto* grid = dynamic_cast<TStringGrid*>(component)) {
        // Every cell is converted, fixed rows and columns included: a grid of 3 columns by 2 rows
        // gets six ToScreen calls.
        for (int col = 0; col < grid->ColCount(); ++col)
            for (int row = 0; row < grid->RowCount(); ++row) grid->SetCells(col, row, ToScreen(grid->Cells(col, row)));
    }
}

int TCodeConverter::ShowConvertedMessage(const std::string& text, TMsgDlgType dialogType, TMsgDlgButtons buttons) {
    if (text.empty()) return 0;
    std::string shown = text;
    // Six spaces are appended when 936 is the UI or the system code page.
    if (uiCodePage_ == "936" || systemCodePage_ == "936") shown += "      ";
    // The deleter frees the dialog through Free when the function leaves, including when ShowModal
    // raises.
    std::unique_ptr<TMessageForm, void (*)(TMessageForm*)> dialog(CreateMessageDialog(shown, dialogType, buttons),
                                                                  [](TMessageForm* d) { d->Free(); });
    if (auto* ownerForm = dynamic_cast<TCustomForm*>(Owner())) {
        if (ownerForm->WindowState() == wsMinimized) ownerForm->SetWindowState(wsNormal);
        dialog->SetCaption(ownerForm->Caption());
    }
    ApplyChineseFont(uiKind_, dialog->Font());
    return dialog->ShowModal();
}

void TCodeConverter::ApplyChineseFont(TConvertKind kind, TFont* font) {
    if (!font) return;
    // The font name is set for every kind, 0 included; only the character set depends on the kind.
    font->SetName("SimSun");
    font->SetCharset(kind == 2 || kind == 3 ? CHINESEBIG5_CHARSET : GB2312_CHARSET);
}

}  // namespace krv
