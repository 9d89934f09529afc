/*
 * Turns test calls into the events a person would cause on the active form's controls, running
 * each through Application->Dispatch. Typed text is split into keystrokes by StrokeFor, a single
 * key gets its character from CharFor, and both end in Deliver. Clicks and item choices first
 * check that the control is showing and enabled up its parents, then move the focus and give up
 * when the focus did not stay. Dialog and modal answers are only queued on the headless drivers,
 * to be used when a later action shows one.
 */
#include "platform/UserDriver.h"

namespace krv {

namespace {

// One key event: the virtual key, the modifiers held with it and the character text for the key
// press, empty when no character follows.
struct KeyStroke {
    Word key;
    TShiftState shift;
    std::string ch;
};

// The virtual key a person presses for a typed character (GB characters come through the input
// method as one character of two bytes).
KeyStroke StrokeFor(const std::string& text, size_t& i) {
    // Reads the character at i and moves i past what it used, one byte or two, so Type's loop ends
    // exactly at the text's end. A lead byte with nothing after it falls through and is sent as a
    // single byte.
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (IsLeadByte(c) && i + 1 < text.size()) {
        KeyStroke stroke{VK_PROCESSKEY, {}, text.substr(i, 2)};
        i += 2;
        return stroke;
    }
    ++i;
    std::string ch(1, static_cast<char>(c));
    switch (c) {
    case '\r':
        return {VK_RETURN, {}, ch};
    case '\b':
        return {VK_BACK, {}, ch};
    case '\t':
        return {VK_TAB, {}, ch};
    case 0x1B:
        return {VK_ESCAPE, {}, ch};
    case ' ':
        return {VK_SPACE, {}, ch};
    default:
        break;
    }
    // Lowercase letters use the uppercase key code without shift, so 'q' gives key 'Q' with shift
    // {}; an uppercase letter keeps its own code and adds ssShift.
    if (c >= 'a' && c <= 'z') return {static_cast<Word>(c - 'a' + 'A'), {}, ch};
    if (c >= 'A' && c <= 'Z') return {c, {ssShift}, ch};
    if (c >= '0' && c <= '9') return {c, {}, ch};
    switch (c) {
    case ';': return {0xBA, {}, ch};
    case '=': return {0xBB, {}, ch};
    case ',': return {0xBC, {}, ch};
    case '-': return {0xBD, {}, ch};
    case '.': return {0xBE, {}, ch};
    case '/': return {0xBF, {}, ch};
    // Any other byte still carries its character, sent under VK_PROCESSKEY.
    default: return {VK_PROCESSKEY, {}, ch};
    }
}

// Works the other way from StrokeFor, for PressKey: with Ctrl or Alt held no character follows, so
// Ctrl+A sends key 'A' with an empty string; letters come out lowercase unless Shift is held.
std::string CharFor(Word key, TShiftState shift) {
    if (shift.Contains(ssCtrl) || shift.Contains(ssAlt)) return "";
    switch (key) {
    case VK_RETURN: return "\r";
    case VK_ESCAPE: return "\x1b";
    case VK_BACK: return "\b";
    case VK_TAB: return "\t";
    case VK_SPACE: return " ";
    default: break;
    }
    if (key >= 'A' && key <= 'Z')
        return std::string(1, static_cast<char>(shift.Contains(ssShift) ? key : key - 'A' + 'a'));
    if (key >= '0' && key <= '9') return std::string(1, static_cast<char>(key));
    return "";
}

// The active form is read again for every stroke, so a form opened by an earlier stroke receives
// the later ones; with no active form the stroke is dropped without error.
void Deliver(const KeyStroke& stroke) {
    TCustomForm* form = Screen->ActiveCustomForm();
    if (!form) return;
    Application->Dispatch(form, [&] { form->DispatchKey(stroke.key, stroke.shift, stroke.ch); });
}

}  // namespace

void TUserDriver::Reset() {
    HeadlessDialogDriver().Reset();
    HeadlessModalDriver().Reset();
    Application->ClearMessages();
}

bool TUserDriver::Focus(TWinControl* control) {
    if (!control) return false;
    Application->Dispatch(control, [&] { control->SetFocus(); });
    // Compared by address: a handler run by the focus change may have freed the control.
    return FocusedControl() == control;
}

TWinControl* TUserDriver::FocusedControl() const {
    TCustomForm* form = Screen->ActiveCustomForm();
    return form ? form->ActiveControl() : nullptr;
}

void TUserDriver::Type(const std::string& text) {
    // i is advanced inside StrokeFor, not in the loop header.
    for (size_t i = 0; i < text.size();) Deliver(StrokeFor(text, i));
}

bool TUserDriver::TypeInto(TWinControl* control, const std::string& text) {
    if (!Focus(control)) return false;
    Type(text);
    return true;
}

void TUserDriver::PressKey(Word key, TShiftState shift) { Deliver({key, shift, CharFor(key, shift)}); }

bool TUserDriver::Click(TControl* control) {
    // These checks run before dispatch, so a rejected click neither moves the focus nor runs any
    // handler.
    if (!control || !control->Showing() || !control->EnabledInParents()) return false;
    bool delivered = false;
    Application->Dispatch(control, [&] {
        if (control->FocusOnClick()) {
            auto* windowed = dynamic_cast<TWinControl*>(control);
            if (windowed && windowed->CanFocus()) {
                windowed->SetFocus();
                // The focus change was taken elsewhere (an exit check): the click is lost.
                if (!windowed->Focused()) return;
            }
        }
        control->MouseDown(mbLeft, {}, 1, 1);
        control->UserClick();
        // Set before MouseUp, so the click still counts as delivered when the release handler
        // throws.
        delivered = true;
        control->MouseUp(mbLeft, {}, 1, 1);
    });
    return delivered;
}

bool TUserDriver::ClickTab(TPageControl* pages, int tabIndex) {
    if (!pages || !pages->Showing() || !pages->EnabledInParents() || !pages->PageForTab(tabIndex)) return false;
    Application->Dispatch(pages, [&] { pages->UserSelectTab(tabIndex); });
    return true;
}

// Shared by the item, column and cell methods; a control that cannot take the focus still gets the
// act without a focus change.
bool TUserDriver::ActOn(TWinControl* control, const std::function<void()>& act) {
    if (!control || !control->Showing() || !control->EnabledInParents()) return false;
    bool delivered = false;
    Application->Dispatch(control, [&] {
        if (control->CanFocus()) {
            control->SetFocus();
            if (!control->Focused()) return;
        }
        act();
        delivered = true;
    });
    return delivered;
}

bool TUserDriver::ChooseItem(TCustomListBox* list, int index) {
    // The index is checked before any focus change, so an out-of-range choice leaves the focus
    // where it was.
    if (!list || index < 0 || index >= list->Items()->Count()) return false;
    return ActOn(list, [&] { list->UserSelect(index); });
}

bool TUserDriver::ChooseItem(TCustomComboBox* combo, int index) {
    if (!combo || index < 0 || index >= combo->Items()->Count()) return false;
    return ActOn(combo, [&] { combo->UserSelect(index); });
}

bool TUserDriver::ChooseItem(TCustomListView* list, int index, TShiftState shift) {
    if (!list || index < 0 || index >= list->Items()->Count()) return false;
    return ActOn(list, [&] { list->UserSelect(list->Items()->Item(index), shift); });
}

bool TUserDriver::ClickColumn(TCustomListView* list, int column) {
    if (!list || column < 0 || column >= list->Columns()->Count()) return false;
    return ActOn(list, [&] { list->UserClickColumn(column); });
}

bool TUserDriver::ClickCell(TCustomGrid* grid, int col, int row) {
    if (!grid || col < 0 || row < 0 || col >= grid->ColCount() || row >= grid->RowCount()) return false;
    return ActOn(grid, [&] { grid->UserClickCell(col, row); });
}

bool TUserDriver::DblClick(TControl* control) {
    // The DblClick handler runs in its own dispatch, only after a delivered Click.
    if (!Click(control)) return false;
    Application->Dispatch(control, [&] { control->DblClick(); });
    return true;
}

// Unlike Click, these raw mouse events skip the showing and enabled checks and any focus change.
void TUserDriver::MouseDown(TControl* control, TMouseButton button, TShiftState shift, int x, int y) {
    if (!control) return;
    Application->Dispatch(control, [&] { control->MouseDown(button, shift, x, y); });
}

void TUserDriver::MouseUp(TControl* control, TMouseButton button, TShiftState shift, int x, int y) {
    if (!control) return;
    Application->Dispatch(control, [&] { control->MouseUp(button, shift, x, y); });
}

void TUserDriver::AnswerNextDialog(int result) { HeadlessDialogDriver().QueueAnswer(result); }

void TUserDriver::AnswerDialogs(const std::vector<int>& results) {
    for (int result : results) HeadlessDialogDriver().QueueAnswer(result);
}

void TUserDriver::OnNextDialog(std::function<int(TMessageForm&)> action) {
    HeadlessDialogDriver().QueueAction(std::move(action));
}

const std::vector<TDialogRecord>& TUserDriver::Dialogs() const { return HeadlessDialogDriver().Records(); }

const TDialogRecord* TUserDriver::LastDialog() const {
    const auto& records = HeadlessDialogDriver().Records();
    // Points into the driver's record vector, so it does not outlive ClearDialogs or Reset.
    return records.empty() ? nullptr : &records.back();
}

void TUserDriver::ClearDialogs() { HeadlessDialogDriver().ClearRecords(); }

void TUserDriver::OnNextModal(std::function<void(TCustomForm&)> action) {
    HeadlessModalDriver().QueueAction(std::move(action));
}

void TUserDriver::AnswerNextModal(TModalResult result) { HeadlessModalDriver().QueueResult(result); }

const std::vector<TModalRecord>& TUserDriver::ModalShows() const { return HeadlessModalDriver().Records(); }

void TUserDriver::ProcessMessages() { Application->ProcessMessages(); }

}  // namespace krv
