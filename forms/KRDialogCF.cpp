/*
 * Implements the dialog base. The constructor sets the dialog border, binds the create, show and
 * key events, and maps each of the three key messages to the same key operation a pressed F2, F3
 * or F4 runs, on the control the message names. FormKeyDown routes those keys and Enter.
 * RunKeyOperation drops controls the dialog does not contain and dispatches to the virtual F-key
 * methods, whose default hands the key to the control. On show, bound drop-downs may be trimmed to
 * the text before the first tab of their selected item.
 */
#include "forms/KRDialogCF.h"

#include "platform/DBCtrls.h"
#include "platform/Grids.h"
#include "platform/StdCtrls.h"
#include "platform/TypInfo.h"
#include "runtime/CodeConverter.h"

namespace krv {

namespace {

// A drop-down on an open data set, with a field named and an item selected.
bool ShowsSelectedData(const TDBComboBox& combo) {
    // Each link of the chain is tested before the next is used, so a combo lacking a source, a
    // data set, an open data set, a field or a selection is skipped.
    const TDataSource* source = combo.DataSource();
    return source && source->DataSet() && source->DataSet()->Active() && !combo.DataField().empty() &&
           combo.ItemIndex() >= 0;
}

}  // namespace

const TClassInfo& TfrmKRDialog::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TfrmKRDialog>("TfrmKRDialog", TKRForm::StaticClassInfo())
                                       .Creatable()
                                       .Method("FormCreate", &TfrmKRDialog::FormCreate)
                                       .Method("FormShow", &TfrmKRDialog::FormShow)
                                       .Build();
    return info;
}

TfrmKRDialog::TfrmKRDialog(TComponent* owner) : TKRForm(owner) {
    SetBorderStyle(bsDialog);
    // These replace the handlers TKRForm's constructor bound; FormCreate and FormShow here call
    // the base versions first themselves.
    OnCreate = TNotifyEvent(this, &TfrmKRDialog::FormCreate);
    OnShow = TNotifyEvent(this, &TfrmKRDialog::FormShow);
    OnKeyDown = TKeyEvent(this, &TfrmKRDialog::FormKeyDown);
    OnKeyPress = TKeyPressEvent(this, &TfrmKRDialog::FormKeyPress);
    const std::pair<unsigned, Word> keyMessages[] = {{KRM_F2KEY, VK_F2}, {KRM_F3KEY, VK_F3}, {KRM_F4KEY, VK_F4}};
    for (const auto& [msg, keyCode] : keyMessages)
        SetMessageHandler(msg, [this, keyCode](TMessage& message) {
            Word key = keyCode;
            // The message's long parameter is taken as the control, which RunKeyOperation ignores
            // unless this dialog contains it. The shift state is empty, so KRM_F3KEY acts like a
            // bare F3.
            RunKeyOperation(reinterpret_cast<TWinControl*>(message.LParam), key, {});
        });
}

void TfrmKRDialog::FormCreate(TObject* sender) {
    TKRForm::FormCreate(sender);
    // An owner that is no form, or none, leaves the caption unchanged; the caption is set before
    // TranslateForm runs.
    if (auto* ownerForm = dynamic_cast<TCustomForm*>(Owner())) SetCaption(ownerForm->Caption());
    TranslateForm();
}

void TfrmKRDialog::FormShow(TObject* sender) {
    TKRForm::FormShow(sender);
    // Only a non-zero UI kind of the converter trims the drop-down texts.
    if (KrConverter->UIKind() != 0) ShowDisplayPartsOfBoundDropDowns();
}

void TfrmKRDialog::ShowDisplayPartsOfBoundDropDowns() {
    for (TComponent* component : ComponentList()) {
        auto* combo = dynamic_cast<TDBComboBox*>(component);
        if (!combo || !ShowsSelectedData(*combo)) continue;
        // Example: the item "Red\tR1" is shown as "Red".
        const std::string item = combo->Items()->Strings(combo->ItemIndex());
        // An item without a tab is all display, not an empty one.
        combo->SetText(item.substr(0, item.find('\t')));
    }
}

void TfrmKRDialog::FormKeyDown(TObject*, Word& key, TShiftState shift) {
    if (key == VK_F2 || key == VK_F3 || key == VK_F4) {
        // With no focused control RunKeyOperation returns at once, yet the key is still swallowed
        // below.
        RunKeyOperation(ActiveControl(), key, shift);
        // The control has had the key once; the normal delivery must not give it a second time.
        key = 0;
    } else if (key == VK_RETURN && shift.Empty() && EnterMovesOn()) {
        SelectNext(ActiveControl(), true, true);
        key = 0;
    }
}

void TfrmKRDialog::FormKeyPress(TObject*, char& key) {
    // Drops the carriage-return character when Enter moves on, so it does not reach the active
    // control as typed input.
    if (key == '\r' && EnterMovesOn()) key = 0;
}

bool TfrmKRDialog::EnterMovesOn() const {
    const TWinControl* control = ActiveControl();
    // No active control counts as Enter not moving on.
    if (!control || dynamic_cast<const TButton*>(control) || dynamic_cast<const TCustomGrid*>(control)) return false;
    return !dynamic_cast<const TCustomMemo*>(control);
}

void TfrmKRDialog::RunKeyOperation(TWinControl* control, Word& key, TShiftState shift) {
    // A message may name any control: only this dialog's own are served.
    if (!control || !ContainsControl(control)) return;
    if (key == VK_F2) F2KeyDown(control, key, shift);
    else if (key == VK_F3) F3KeyDown(control, key, shift);
    else if (key == VK_F4) F4KeyDown(control, key, shift);
}

void TfrmKRDialog::F2KeyDown(TWinControl* control, Word& key, TShiftState shift) { HandKeyToControl(control, key, shift); }
void TfrmKRDialog::F3KeyDown(TWinControl* control, Word& key, TShiftState shift) { HandKeyToControl(control, key, shift); }
void TfrmKRDialog::F4KeyDown(TWinControl* control, Word& key, TShiftState shift) { HandKeyToControl(control, key, shift); }

void TfrmKRDialog::HandKeyToControl(TWinControl* control, Word& key, TShiftState shift) {
    control->KeyDown(key, shift);
    // The focus moves only when the control consumed the key and can take the focus, so a
    // message-driven call can focus a control that did not have it.
    if (key == 0 && control->CanFocus()) control->SetFocus();
}

}  // namespace krv
