/*
 * Builds message dialogs as forms holding a label and a centred row of buttons, picking a default
 * button and a cancel button from the buttons present. Showing a dialog always goes through
 * DialogDriver(), which is the installed driver or else a headless one. The headless driver
 * records each dialog and answers from a queue of results or actions, falling back to the default
 * button. MessageDlg creates a dialog, shows it and frees it, and ShowMessage is MessageDlg with a
 * single OK button.
 */
#include "platform/Dialogs.h"

#include <algorithm>

namespace krv {

namespace {

struct ButtonInfo {
    const char* name;
    const char* caption;
    TModalResult result;
};

// MsgDlgButtonName, MsgDlgButtonResult, Button and the loops from mbYes to mbHelp all index this
// table by TMsgDlgBtn value, so row b must describe button b. Help answers mrNone, so pressing it
// does not set a modal result.
const ButtonInfo kButtons[] = {
    {"Yes", "&Yes", mrYes},           {"No", "&No", mrNo},
    {"OK", "OK", mrOk},               {"Cancel", "Cancel", mrCancel},
    {"Abort", "&Abort", mrAbort},     {"Retry", "&Retry", mrRetry},
    {"Ignore", "&Ignore", mrIgnore},  {"All", "&All", mrAll},
    {"NoToAll", "N&o to All", mrNoToAll}, {"YesToAll", "Yes to &All", mrYesToAll},
    {"Help", "&Help", mrNone},
};

constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kButtonGap = 8;
constexpr int kMargin = 16;

// The dialog's text: a label without a window.
class TMessageLabel : public TGraphicControl {
    KRV_CLASS(TMessageLabel)
    explicit TMessageLabel(TComponent* owner) : TGraphicControl(owner) {}
};

}  // namespace

const TClassInfo& TMessageLabel::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TMessageLabel>("TMessageLabel", TGraphicControl::StaticClassInfo())
                                       .Str("Caption", &TMessageLabel::Caption, &TMessageLabel::SetCaption)
                                       .Object("Font", &TMessageLabel::Font, &TMessageLabel::SetFont)
                                       .Build();
    return info;
}

const char* MsgDlgButtonName(TMsgDlgBtn button) { return kButtons[button].name; }

TModalResult MsgDlgButtonResult(TMsgDlgBtn button) { return kButtons[button].result; }

std::string MsgDlgTypeCaption(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return "Warning";
    case mtError:
        return "Error";
    case mtInformation:
        return "Information";
    case mtConfirmation:
        return "Confirm";
    default:
        // mtCustom, and any other type not listed, takes the application's title as its caption.
        return Application->Title();
    }
}

// ---- TMessageButton --------------------------------------------------------------------------

const TClassInfo& TMessageButton::StaticClassInfo() {
    using B = TMessageButton;
    static const TClassInfo info = TClassBuilder<B>("TMessageButton", TCustomControl::StaticClassInfo())
                                       .Creatable()
                                       .Str("Caption", &B::Caption, &B::SetCaption)
                                       .Int("ModalResult", &B::ModalResult, &B::SetModalResult)
                                       .Bool("Default", &B::Default, &B::SetDefault)
                                       .Bool("Cancel", &B::Cancel, &B::SetCancel)
                                       .Bool("Enabled", &B::Enabled, &B::SetEnabled)
                                       .Bool("Visible", &B::Visible, &B::SetVisible)
                                       .Int("TabOrder", &B::TabOrder, &B::SetTabOrder)
                                       .Event("OnClick", &B::OnClick)
                                       .Build();
    return info;
}

TMessageButton::TMessageButton(TComponent* owner) : TCustomControl(owner) { SetTabStop(true); }

void TMessageButton::Click() {
    // The form's modal result is set before the inherited Click runs, so handlers already see it.
    if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
    TCustomControl::Click();
}

bool TMessageButton::DialogKey(Word key, TShiftState shift) {
    // Any modifier key, or a button that cannot take focus, leaves the key to others.
    if (!shift.Empty() || !CanFocus()) return false;
    // Enter presses the focused button or the default button; Escape presses only the cancel
    // button.
    bool enter = key == VK_RETURN && (Focused() || default_);
    bool escape = key == VK_ESCAPE && cancel_;
    if (!enter && !escape) return false;
    Click();
    return true;
}

bool TMessageButton::DialogChar(Word key) {
    // The accelerator presses the button only if the button actually took the focus.
    if (!IsAccel(key, Caption()) || !CanFocus()) return TCustomControl::DialogChar(key);
    SetFocus();
    if (Focused()) Click();
    return true;
}

// ---- TMessageForm ----------------------------------------------------------------------------

const TClassInfo& TMessageForm::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TMessageForm>("TMessageForm", TForm::StaticClassInfo()).Build();
    return info;
}

TMessageForm::TMessageForm(TComponent* owner, const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons)
    : TForm(owner), type_(type), buttons_(buttons) {
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetCaption(MsgDlgTypeCaption(type));

    auto* label = new TMessageLabel(this);
    label->SetName("Message");
    label->SetParent(this);
    label->SetCaption(text);
    int textWidth = FontTextWidth(*Font(), text);
    // The label is exactly one line of the form's font high, and as wide as the text.
    label->SetBounds(kMargin, kMargin, textWidth, FontLineHeight(*Font()));

    int count = 0;
    for (int b = mbYes; b <= mbHelp; ++b)
        if (buttons.Contains(static_cast<TMsgDlgBtn>(b))) ++count;
    // Three buttons give 3*75 + 2*8 = 241. With text 200 wide, clientWidth = 241 + 32 = 273 and
    // the first button sits at x = (273 - 241) / 2 = 16.
    int buttonsWidth = count * kButtonWidth + std::max(count - 1, 0) * kButtonGap;
    int clientWidth = std::max(textWidth, buttonsWidth) + 2 * kMargin;
    int buttonTop = label->Bottom() + kMargin;
    SetClientWidth(clientWidth);
    SetClientHeight(buttonTop + kButtonHeight + kMargin);

    int x = (clientWidth - buttonsWidth) / 2;
    for (int b = mbYes; b <= mbHelp; ++b) {
        auto btn = static_cast<TMsgDlgBtn>(b);
        if (!buttons.Contains(btn)) continue;
        auto* button = new TMessageButton(this);
        // Each button's name is the one Button later passes to FindComponent.
        button->SetName(kButtons[b].name);
        button->SetParent(this);
        button->SetCaption(kButtons[b].caption);
        button->SetModalResult(kButtons[b].result);
        button->SetBounds(x, buttonTop, kButtonWidth, kButtonHeight);
        x += kButtonWidth + kButtonGap;
    }
    // The default button is the first present of OK, Yes and Retry; it also gets the initial
    // focus.
    if (TMessageButton* def = DefaultButton()) {
        def->SetDefault(true);
        SetActiveControl(def);
    }
    // The cancel button is the first present of Cancel, No and OK, so a lone OK button is both
    // default and cancel.
    if (TMessageButton* cancel = CancelButton()) cancel->SetCancel(true);
}

std::string TMessageForm::MessageText() const {
    auto* label = dynamic_cast<TControl*>(FindComponent("Message"));
    return label ? label->Caption() : std::string();
}

TMessageButton* TMessageForm::Button(TMsgDlgBtn button) const {
    return dynamic_cast<TMessageButton*>(FindComponent(kButtons[button].name));
}

TMessageButton* TMessageForm::DefaultButton() const {
    for (TMsgDlgBtn b : {mbOK, mbYes, mbRetry})
        if (buttons_.Contains(b)) return Button(b);
    return nullptr;
}

TMessageButton* TMessageForm::CancelButton() const {
    for (TMsgDlgBtn b : {mbCancel, mbNo, mbOK})
        if (buttons_.Contains(b)) return Button(b);
    return nullptr;
}

int TMessageForm::ShowModal() {
    TFormHandlerScope scope(this);
    // The driver's answer becomes the form's modal result as well as the return value.
    int result = DialogDriver().ShowDialog(*this);
    SetModalResult(result);
    return result;
}

TMessageForm* CreateMessageDialog(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) {
    return Create<TMessageForm>(nullptr, text, type, buttons);
}

int MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, int) {
    // The custom deleter frees the dialog even when ShowModal throws.
    std::unique_ptr<TMessageForm, void (*)(TMessageForm*)> dialog(CreateMessageDialog(text, type, buttons),
                                                                  [](TMessageForm* f) { f->Free(); });
    return dialog->ShowModal();
}

void ShowMessage(const std::string& text) { MessageDlg(text, mtCustom, {mbOK}); }

// ---- drivers ---------------------------------------------------------------------------------

TDialogRecord DescribeDialog(const TMessageForm& dialog) {
    TDialogRecord record;
    record.text = dialog.MessageText();
    record.caption = dialog.Caption();
    record.type = dialog.DlgType();
    record.buttons = dialog.Buttons();
    for (TComponent* c : dialog.ComponentList())
        if (auto* button = dynamic_cast<TMessageButton*>(c))
            record.buttonList.push_back({button->Name(), button->Caption(), button->ModalResult()});
    record.fontName = dialog.Font()->Name();
    record.fontHeight = dialog.Font()->Height();
    record.fontCharset = dialog.Font()->Charset();
    record.fontColor = dialog.Font()->Color();
    return record;
}

// An action acts as a person on the open dialog, so the dialog shows while it runs (its buttons
// can then take the focus and be pressed).
static int ActOnShownDialog(TMessageForm& dialog, const std::function<int(TMessageForm&)>& action) {
    dialog.SetVisible(true);
    int result = action(dialog);
    dialog.SetVisible(false);
    return result;
}

bool THeadlessDialogDriver::NextAnswer(Answer& answer) {
    if (answers_.empty()) return false;
    answer = std::move(answers_.front());
    answers_.pop_front();
    return true;
}

int THeadlessDialogDriver::ShowDialog(TMessageForm& dialog) {
    TDialogRecord record = DescribeDialog(dialog);
    // The record is held by index because an action may show another dialog, whose push_back can
    // reallocate records_. The outer record stays ahead of the nested one.
    size_t index = records_.size();
    records_.push_back(record);
    Answer answer;
    int result = mrNone;
    // A queued action takes precedence over a queued result. With nothing queued, the default
    // button answers, and with no default button the answer is mrNone.
    if (NextAnswer(answer))
        result = answer.action ? ActOnShownDialog(dialog, answer.action) : answer.result;
    else if (TMessageButton* def = dialog.DefaultButton())
        result = def->ModalResult();
    records_[index].result = result;
    return result;
}

static TMsgDlgType MessageBoxType(unsigned flags) {
    // Only the masked part of flags is compared with the MB_ICON constants; any other value gives
    // mtCustom.
    switch (flags & 0xF0) {
    case MB_ICONSTOP:
        return mtError;
    case MB_ICONQUESTION:
        return mtConfirmation;
    case MB_ICONWARNING:
        return mtWarning;
    case MB_ICONINFORMATION:
        return mtInformation;
    default:
        return mtCustom;
    }
}

static TMsgDlgButtons MessageBoxButtons(unsigned flags) {
    // Only the masked part is compared with the button constants; any other value gives a lone OK.
    switch (flags & 0x0F) {
    case MB_OKCANCEL:
        return {mbOK, mbCancel};
    case MB_ABORTRETRYIGNORE:
        return {mbAbort, mbRetry, mbIgnore};
    case MB_YESNOCANCEL:
        return {mbYes, mbNo, mbCancel};
    case MB_YESNO:
        return {mbYes, mbNo};
    case MB_RETRYCANCEL:
        return {mbRetry, mbCancel};
    default:
        return {mbOK};
    }
}

int THeadlessDialogDriver::ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    TDialogRecord record;
    record.messageBox = true;
    record.text = text;
    record.caption = caption;
    record.flags = flags;
    record.type = MessageBoxType(flags);
    record.buttons = MessageBoxButtons(flags);
    for (int b = mbYes; b <= mbHelp; ++b)
        if (record.buttons.Contains(static_cast<TMsgDlgBtn>(b)))
            record.buttonList.push_back({kButtons[b].name, kButtons[b].caption, kButtons[b].result});
    Answer answer;
    // The first button answers when nothing is queued (an action has no dialog form to act on).
    record.result = NextAnswer(answer) && !answer.action ? answer.result : record.buttonList.front().result;
    records_.push_back(record);
    return record.result;
}

void THeadlessDialogDriver::QueueAnswer(int result) { answers_.push_back({result, nullptr}); }

void THeadlessDialogDriver::QueueAction(std::function<int(TMessageForm&)> action) {
    answers_.push_back({0, std::move(action)});
}

void THeadlessDialogDriver::Reset() {
    answers_.clear();
    records_.clear();
}

static TDialogDriver* installedDialogDriver = nullptr;

THeadlessDialogDriver& HeadlessDialogDriver() {
    static THeadlessDialogDriver driver;
    return driver;
}

void SetDialogDriver(TDialogDriver* driver) { installedDialogDriver = driver; }

// The driver is not owned. Passing nullptr to SetDialogDriver returns to the headless driver.
TDialogDriver& DialogDriver() { return installedDialogDriver ? *installedDialogDriver : HeadlessDialogDriver(); }

}  // namespace krv
