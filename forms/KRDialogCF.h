// The base of the module's small dialogs: a dialog border, the owner's caption, texts converted for
// the user's language, F2/F3/F4 handed to overridable key operations, Enter moving on, and bound
// drop-downs showing only the display part of their items.
#pragma once

#include "forms/KRForm.h"

namespace krv {

// Messages that ask the dialog to treat a control (long parameter) as if F2, F3 or F4 were pressed.
inline constexpr unsigned KRM_F2KEY = 0x40A;
inline constexpr unsigned KRM_F3KEY = 0x40B;
inline constexpr unsigned KRM_F4KEY = 0x40C;

class TfrmKRDialog : public TKRForm {
    KRV_CLASS(TfrmKRDialog)
    explicit TfrmKRDialog(TComponent* owner);

    // Takes the owner form's caption and converts the texts.
    void FormCreate(TObject* sender);
    // F2, F3 and F4 go to their key operations; Enter moves to the next control.
    void FormKeyDown(TObject* sender, Word& key, TShiftState shift);
    // Swallows the Enter character that moved the focus on.
    void FormKeyPress(TObject* sender, char& key);
    // With the interface converted, bound drop-downs show their selected item's display part.
    void FormShow(TObject* sender);

    // The key operations, for the control that has the focus (or that a message named). By
    // default the key goes to that control's own key handling; a control that takes it (sets the
    // key to 0) gets the focus.
    virtual void F2KeyDown(TWinControl* control, Word& key, TShiftState shift);
    virtual void F3KeyDown(TWinControl* control, Word& key, TShiftState shift);
    virtual void F4KeyDown(TWinControl* control, Word& key, TShiftState shift);

protected:
    void HandKeyToControl(TWinControl* control, Word& key, TShiftState shift);

private:
    void RunKeyOperation(TWinControl* control, Word& key, TShiftState shift);
    // Items of bound drop-downs may hold "display<Tab>value": on an owner-drawn (converted) list
    // only the display part belongs on screen.
    void ShowDisplayPartsOfBoundDropDowns();
    // Enter moves on except on a push button (which takes it), in multi-line text or in a grid.
    bool EnterMovesOn() const;
};

}  // namespace krv
