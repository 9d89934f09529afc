/*
 * Implements forms, the process's application and its screen. A form registers with Application
 * under a serial and with Screen when it is constructed. Handlers run inside a TFormHandlerScope
 * that marks the form busy, so a release the form requests is delayed until none of its handlers
 * is running. ShowModal passes the form to the installed modal driver, which is the headless one
 * unless another is set, and then closes it through CloseQuery and OnClose. Focus changes walk out
 * of and into the control tree. Any nested change bumps focusCount_, which stops the change that
 * was already under way.
 */
#include "platform/Forms.h"

#include <algorithm>

#include "platform/Dialogs.h"

namespace krv {

// ---- enumerations ----------------------------------------------------------------------------

const TTypeInfo& TypeInfoWindowState() {
    // Each type description is built once, on the first call, and the same object is returned
    // after that.
    static const TTypeInfo t = MakeEnumType("TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"});
    return t;
}
const TTypeInfo& TypeInfoPosition() {
    static const TTypeInfo t = MakeEnumType(
        "TPosition", {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter", "poDesktopCenter"});
    return t;
}
const TTypeInfo& TypeInfoBorderIcon() {
    static const TTypeInfo t = MakeEnumType("TBorderIcon", {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"});
    return t;
}
const TTypeInfo& TypeInfoBorderIcons() {
    static const TTypeInfo t = MakeSetType("TBorderIcons", TypeInfoBorderIcon());
    return t;
}
const TTypeInfo& TypeInfoFormBorderStyle() {
    static const TTypeInfo t = MakeEnumType(
        "TFormBorderStyle", {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"});
    return t;
}

// ---- the process's application and screen ----------------------------------------------------

static TApplication theApplication(nullptr);
static TScreen theScreen(nullptr);
// The global pointers refer to file-scope objects, and forms register with them in their
// constructors and destructors.
TApplication* const Application = &theApplication;
TScreen* const Screen = &theScreen;

// ---- helpers ---------------------------------------------------------------------------------

TCustomForm* GetParentForm(const TControl* control) {
    // Walks to the topmost parent and returns it only if that is a form. A control whose chain
    // ends at a parentless container that is not a form gives nullptr.
    if (!control) return nullptr;
    const TControl* top = control;
    while (top->Parent()) top = top->Parent();
    return dynamic_cast<TCustomForm*>(const_cast<TControl*>(top));
}

TCustomForm& ValidParentForm(const TControl* control) {
    TCustomForm* form = GetParentForm(control);
    if (!form) throw EInvalidOperation("Control '" + (control ? control->Name() : std::string()) + "' has no parent window");
    return *form;
}

// The scope keeps the form's serial, not a pointer. If a handler frees the form, LeaveHandler
// finds no entry for the serial and does nothing.
TFormHandlerScope::TFormHandlerScope(const TControl* control) {
    if (TCustomForm* form = GetParentForm(control)) {
        formSerial_ = form->serial_;
        Application->EnterHandler(formSerial_);
    }
}

TFormHandlerScope::~TFormHandlerScope() {
    if (formSerial_) Application->LeaveHandler(formSerial_);
}

// ---- TCustomForm -----------------------------------------------------------------------------

const TClassInfo& TCustomForm::StaticClassInfo() {
    using F = TCustomForm;
    static const TClassInfo info =
        TClassBuilder<F>("TCustomForm", TCustomControl::StaticClassInfo())
            .Str("Caption", &F::Caption, &F::SetCaption)
            .Int("ClientWidth", &F::ClientWidth, &F::SetClientWidth)
            .Int("ClientHeight", &F::ClientHeight, &F::SetClientHeight)
            .Int("Color", &F::Color, &F::SetColor, TypeInfoColor())
            .Object("Font", &F::Font, &F::SetFont)
            .Bool("ParentFont", &F::ParentFont, &F::SetParentFont)
            .Bool("Enabled", &F::Enabled, &F::SetEnabled)
            .Bool("Visible", &F::Visible, &F::SetVisible)
            .Bool("ShowHint", &F::ShowHint, &F::SetShowHint)
            .Bool("KeyPreview", &F::KeyPreview, &F::SetKeyPreview)
            .Enum("Position", TypeInfoPosition(), &F::Position, &F::SetPosition)
            .Enum("WindowState", TypeInfoWindowState(), &F::WindowState, &F::SetWindowState)
            .Enum("BorderStyle", TypeInfoFormBorderStyle(), &F::BorderStyle, &F::SetBorderStyle)
            .Set("BorderIcons", TypeInfoBorderIcons(), &F::BorderIcons, &F::SetBorderIcons)
            .Bool("Scaled", &F::Scaled, &F::SetScaled)
            .Int("PixelsPerInch", &F::PixelsPerInch, &F::SetPixelsPerInch)
            .Event("OnCreate", &F::OnCreate)
            .Event("OnShow", &F::OnShow)
            .Event("OnHide", &F::OnHide)
            .Event("OnDestroy", &F::OnDestroy)
            .Event("OnActivate", &F::OnActivate)
            .Event("OnDeactivate", &F::OnDeactivate)
            .Event("OnPaint", &F::OnPaint)
            .Event("OnClose", &F::OnClose)
            .Event("OnCloseQuery", &F::OnCloseQuery, "TCloseQueryEvent")
            .Event("OnResize", &F::OnResize)
            .Event("OnClick", &F::OnClick)
            .Event("OnDblClick", &F::OnDblClick)
            .Event("OnKeyDown", &F::OnKeyDown)
            .Event("OnKeyPress", &F::OnKeyPress)
            .Event("OnKeyUp", &F::OnKeyUp)
            .Event("OnMouseDown", &F::OnMouseDown)
            .Event("OnMouseUp", &F::OnMouseUp)
            .Event("OnMouseMove", &F::OnMouseMove)
            .Build();
    return info;
}

// A new form is hidden, uses its own font and starts at 320 by 240. It is registered with
// Application and Screen before AfterConstruction fires OnCreate.
TCustomForm::TCustomForm(TComponent* owner) : TCustomControl(owner) {
    InitVisible(false);
    SetParentFont(false);
    SetColor(clBtnFace);
    SetBounds(0, 0, 320, 240);
    serial_ = Application->RegisterForm(this);
    Screen->AddForm(this);
}

// The focus pointers are cleared first. The form then stops being the main form and the active
// screen form, and its serial is dropped, so any release still pending for it is discarded later.
TCustomForm::~TCustomForm() {
    activeControl_ = nullptr;
    focusedControl_ = nullptr;
    if (Application->MainForm() == this) Application->SetMainForm(nullptr);
    Screen->RemoveForm(this);
    Application->UnregisterForm(serial_);
}

// A throwing handler is passed to HandleException, and the form event never propagates the error
// to its caller.
void TCustomForm::FireFormEvent(const TNotifyEvent& event) {
    TFormHandlerScope scope(this);
    try {
        event(this);
    } catch (...) {
        Application->HandleException(this);
    }
}

void TCustomForm::AfterConstruction() {
    TCustomControl::AfterConstruction();
    DoCreate();
}

// The IsDestroying guard keeps OnDestroy from firing a second time when destruction is entered
// again.
void TCustomForm::BeforeDestruction() {
    if (IsDestroying()) return;
    TCustomControl::BeforeDestruction();
    DoDestroy();
}

void TCustomForm::DoCreate() { FireFormEvent(OnCreate); }
void TCustomForm::DoDestroy() { FireFormEvent(OnDestroy); }
void TCustomForm::DoShow() { FireFormEvent(OnShow); }
void TCustomForm::DoHide() { FireFormEvent(OnHide); }

void TCustomForm::DoClose(TCloseAction& action) {
    TFormHandlerScope scope(this);
    try {
        OnClose(this, action);
    } catch (...) {
        Application->HandleException(this);
    }
}

void TCustomForm::Show() {
    SetVisible(true);
    BringToFront();
}

void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::BringToFront() {
    if (Visible()) Screen->SetActiveForm(this);
}

// Showing fires OnShow, then activates the form and focuses a control. Hiding fires OnHide, and
// the screen passes activation back to the form that was active before.
void TCustomForm::VisibleChanged() {
    TCustomControl::VisibleChanged();
    if (IsDestroying()) return;
    if (Visible()) {
        DoShow();
        if (!Visible()) return;  // OnShow hid it again
        Screen->SetActiveForm(this);
        FocusOnShow();
    } else {
        DoHide();
        Screen->FormHidden(this);
    }
}

// Does nothing unless the form is the screen's active form. It prefers the remembered active
// control if that control can still take focus, and otherwise asks FindNextControl for a control
// to focus.
void TCustomForm::FocusOnShow() {
    if (!Active()) return;
    TWinControl* target = activeControl_ && activeControl_->CanFocus() ? activeControl_ : nullptr;
    if (!target) target = FindNextControl(nullptr, true, true, false);
    if (target) SetFocusedControl(target);
}

void TCustomForm::Activate() { FireFormEvent(OnActivate); }
void TCustomForm::Deactivate() { FireFormEvent(OnDeactivate); }

bool TCustomForm::Active() const { return Visible() && Screen->ActiveCustomForm() == this; }

// A handler that throws counts as refusing to close.
bool TCustomForm::CloseQuery() {
    bool canClose = true;
    TFormHandlerScope scope(this);
    try {
        OnCloseQuery(this, canClose);
    } catch (...) {
        Application->HandleException(this);
        return false;
    }
    return canClose;
}

// A modal form is only given mrCancel here; ShowModal does the actual closing. Closing the main
// form terminates the application for every action except caNone, whether the form is then hidden,
// minimized or freed.
void TCustomForm::Close() {
    if (modal_) {
        modalResult_ = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = caHide;
    DoClose(action);
    if (action == caNone) return;
    if (Application->MainForm() == this) Application->Terminate();
    switch (action) {
    case caHide:
        Hide();
        break;
    case caMinimize:
        SetWindowState(wsMinimized);
        break;
    case caFree:
        Release();
        break;
    default:
        break;
    }
}

// Only posts CM_RELEASE. The form is freed later, when the queue is processed and none of its
// handlers is running.
void TCustomForm::Release() { Application->PostMessage(Handle(), CM_RELEASE); }

// A refused close resets modalResult_ to mrNone, which ShowModal reads as the form still being
// open.
void TCustomForm::CloseModal() {
    TCloseAction action = caNone;
    if (CloseQuery()) {
        action = caHide;
        DoClose(action);
    }
    if (action == caNone)
        modalResult_ = mrNone;
    else if (action == caFree)
        Release();
}

// For example, the driver answers mrOK but OnCloseQuery refuses. The result falls back to mrNone,
// ShowModal tries again with mrCancel, and if that is refused too it returns mrCancel anyway, so
// the result is never mrNone. Messages posted during the run are delivered before the close. On an
// exception the form is still marked not modal and hidden before the exception is rethrown.
int TCustomForm::ShowModal() {
    if (modal_ || Visible() || !Enabled()) throw EInvalidOperation("Cannot make a visible window modal");
    TFormHandlerScope scope(this);
    modal_ = true;
    modalResult_ = mrNone;
    try {
        Show();
        ModalDriver().Run(*this);
        Application->ProcessMessages();
        if (modalResult_ != mrNone) CloseModal();
        if (modalResult_ == mrNone) {
            // The driver left it open: close it as the window's close box does.
            modalResult_ = mrCancel;
            CloseModal();
            if (modalResult_ == mrNone) modalResult_ = mrCancel;
        }
    } catch (...) {
        modal_ = false;
        Hide();
        throw;
    }
    modal_ = false;
    Hide();
    return modalResult_;
}

// Rejects the form itself, a control of another form, and a control that cannot take focus (except
// while loading). The focus moves at once only when the form is active.
void TCustomForm::SetActiveControl(TWinControl* control) {
    if (control == activeControl_) return;
    if (control && (control == this || GetParentForm(control) != this || (!IsLoading() && !control->CanFocus())))
        return;
    activeControl_ = control;
    if (!IsLoading() && control && Active()) SetFocusedControl(control);
}

// A hidden form only remembers the control. An inactive visible form is activated first, and the
// control is remembered before that so that activation does not focus another control.
void TCustomForm::FocusControl(TWinControl* control) {
    if (!control || GetParentForm(control) != this) return;
    if (!Visible()) {
        SetActiveControl(control);
        return;
    }
    if (!Active()) {
        activeControl_ = control;
        Screen->SetActiveForm(this);
    }
    SetFocusedControl(control);
}

// Each call takes a new number from focusCount_. An exit or enter handler that starts another
// focus change, or a DefocusControl that removes a control, moves the counter on, and this call
// stops where it is. For example, moving from Edit1 on Panel1 to Button2 on Panel2 exits Edit1,
// then Panel1, stops at the form because it contains Button2, then enters Panel2 and then Button2.
bool TCustomForm::SetFocusedControl(TWinControl* control) {
    if (!control || IsDestroying() || GetParentForm(control) != this) return false;
    int count = ++focusCount_;
    activeControl_ = control != this ? control : nullptr;
    // A change to a control that is already being focused further up the call stack is refused, to
    // stop endless recursion.
    if (std::find(focusing_.begin(), focusing_.end(), control) != focusing_.end()) return false;
    focusing_.push_back(control);
    struct Pop {
        std::vector<const TWinControl*>& list;
        ~Pop() { list.pop_back(); }
    } popFocusing{focusing_};
    TFormHandlerScope scope(this);
    try {
        if (!focusedControl_) focusedControl_ = this;
        // Leave outward up to the container shared with the target.
        while (!focusedControl_->ContainsControl(control)) {
            TWinControl* leaving = focusedControl_;
            // A control whose exit is already running (a nested change) is not exited twice.
            if (std::find(exiting_.begin(), exiting_.end(), leaving) == exiting_.end()) {
                exiting_.push_back(leaving);
                struct PopExit {
                    std::vector<const TWinControl*>& list;
                    ~PopExit() { list.pop_back(); }
                } popExit{exiting_};
                leaving->DoExit();
                if (focusCount_ != count) return false;
            }
            focusedControl_ = leaving->Parent() ? leaving->Parent() : this;
        }
        // Enter inward down to the target.
        while (focusedControl_ != control) {
            TWinControl* next = control;
            while (next->Parent() != focusedControl_) next = next->Parent();
            focusedControl_ = next;
            next->DoEnter();
            if (focusCount_ != count) return false;
        }
    } catch (...) {
        // As the window procedure does: the error box, and the change stops where it was.
        Application->HandleException(control);
        return false;
    }
    // The peer and the change handlers are told only after every exit and enter has completed
    // without interruption.
    control->NotifyPeer(TPeerChange::Focus);
    try {
        ActiveControlChanged();
        Screen->OnActiveControlChange(Screen);
    } catch (...) {
        Application->HandleException(Screen);
    }
    return true;
}

// Removing a control moves focusedControl_ up to its parent without firing exit events, and bumps
// the counter so that a walk already under way stops.
void TCustomForm::DefocusControl(TWinControl* control, bool removing) {
    if (!control) return;
    const bool holdsFocus = focusedControl_ && control->ContainsControl(focusedControl_);
    // A focus change under way must not walk on through, or to, a control that is going away.
    if (removing && (holdsFocus || std::any_of(focusing_.begin(), focusing_.end(), [control](const TWinControl* c) {
                         return control->ContainsControl(c);
                     })))
        ++focusCount_;
    if (removing && holdsFocus) {
        TWinControl* parent = control->Parent();
        focusedControl_ = parent && parent != control ? parent : this;
    }
    if (activeControl_ && control->ContainsControl(activeControl_)) {
        activeControl_ = nullptr;
        // The focus falls back to the form, and the controls being left are told.
        if (!removing && Active() && !IsDestroying()) SetFocusedControl(this);
    }
}

bool TCustomForm::CanFocus() const { return Visible() && Enabled(); }

void TCustomForm::SetFocus() {
    if (CanFocus()) Screen->SetActiveForm(this);
}

static bool IsDialogKeyCode(Word key) {
    return key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE || (key >= VK_LEFT && key <= VK_DOWN);
}

// Enter and Escape fall through to dlgcWantAllKeys, so only a control that wants every key
// receives them before the form's dialog handling.
static unsigned WantedFor(Word key) {
    if (key == VK_TAB) return dlgcWantTab;
    if (key >= VK_LEFT && key <= VK_DOWN) return dlgcWantArrows;
    return dlgcWantAllKeys;
}

// The order is: form preview KeyDown, dialog keys, target KeyDown, Alt accelerators, per-byte
// KeyPress (form preview first), InputChar with the whole string, and then KeyUp. A handler that
// zeroes the key or byte stops what follows. For example, Tab on an edit control without
// dlgcWantTab moves the focus and the edit never sees KeyDown.
void TCustomForm::DispatchKey(Word key, TShiftState shift, const std::string& ch) {
    TFormHandlerScope scope(this);
    TWinControl* target = activeControl_ ? activeControl_ : this;
    HWND targetHandle = target->Handle();
    // A handler may free the target; the handle tells whether it is still there.
    auto targetAlive = [&] { return FindControl(targetHandle) == target; };
    bool preview = keyPreview_ && target != this;

    Word down = key;
    if (preview) TWinControl::KeyDown(down, shift);
    if (down == 0 || !targetAlive()) return;
    if (IsDialogKeyCode(down) && !(target->DialogCode() & (WantedFor(down) | dlgcWantAllKeys)) && DialogKey(down, shift))
        return;
    if (!targetAlive()) return;
    target->KeyDown(down, shift);
    if (down == 0 || !targetAlive()) return;
    // Alt and a letter: the controls are asked in tab order whether it is their accelerator.
    if (shift.Contains(ssAlt) && !shift.Contains(ssCtrl) && DialogChar(down)) return;

    if (!ch.empty()) {
        std::string typed = ch;
        bool dropped = false;
        for (char& byte : typed) {
            if (preview) TWinControl::KeyPress(byte);
            if (byte != 0 && targetAlive() && target != this) target->KeyPress(byte);
            if (byte == 0 || !targetAlive()) {
                dropped = true;
                break;
            }
        }
        // InputChar receives the text only if no KeyPress handler cancelled any byte of it.
        if (!dropped) target->InputChar(typed);
    }
    if (!targetAlive()) return;
    Word up = key;
    if (preview) TWinControl::KeyUp(up, shift);
    if (up != 0 && targetAlive() && target != this) target->KeyUp(up, shift);
}

// Tab moves in tab order, and Shift+Tab moves backwards. Ctrl+Tab and Alt combinations go to the
// inherited handling. Arrow keys move among the siblings of the active control, and they are
// consumed even when there is no active control to move from.
bool TCustomForm::DialogKey(Word key, TShiftState shift) {
    if (shift.Contains(ssAlt)) return TCustomControl::DialogKey(key, shift);
    if (key == VK_TAB && !shift.Contains(ssCtrl)) {
        SelectNext(activeControl_, !shift.Contains(ssShift), true);
        return true;
    }
    if (key >= VK_LEFT && key <= VK_DOWN) {
        if (activeControl_ && activeControl_->Parent())
            activeControl_->Parent()->SelectNext(activeControl_, key == VK_RIGHT || key == VK_DOWN, false);
        return true;
    }
    return TCustomControl::DialogKey(key, shift);
}

void TCustomForm::SetWindowState(TWindowState state) {
    if (state == windowState_) return;
    windowState_ = state;
    NotifyPeer(TPeerChange::State);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle style) {
    if (style == borderStyle_) return;
    borderStyle_ = style;
    Realign();
}

// Border and caption sizes of the classic desktop.
static int BorderWidth(TFormBorderStyle style) {
    switch (style) {
    case bsNone:
        return 0;
    case bsSizeable:
    case bsSizeToolWin:
        return 4;
    default:
        return 3;
    }
}

static int CaptionHeight(TFormBorderStyle style) {
    switch (style) {
    case bsNone:
        return 0;
    case bsToolWindow:
    case bsSizeToolWin:
        return 16;
    default:
        return 19;
    }
}

TRect TCustomForm::GetClientRect() const {
    int border = BorderWidth(borderStyle_);
    int width = std::max(Width() - 2 * border, 0);
    int height = std::max(Height() - 2 * border - CaptionHeight(borderStyle_), 0);
    return Rect(0, 0, width, height);
}

TPoint TCustomForm::ClientAreaOffset() const {
    int border = BorderWidth(borderStyle_);
    return {border, border + CaptionHeight(borderStyle_)};
}

// CM_RELEASE only queues the form for release, so the form is never freed inside its own message
// handling.
void TCustomForm::DefaultHandler(TMessage& message) {
    switch (message.Msg) {
    case WM_CLOSE:
        Close();
        break;
    case CM_RELEASE:
        Application->RequestRelease(this);
        break;
    default:
        TCustomControl::DefaultHandler(message);
        break;
    }
}

void TCustomForm::Paint() { FireFormEvent(OnPaint); }

const TClassInfo& TForm::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TForm>("TForm", TCustomForm::StaticClassInfo()).Creatable().Build();
    return info;
}

// ---- modal driver ----------------------------------------------------------------------------

static TModalDriver* installedModalDriver = nullptr;

THeadlessModalDriver& HeadlessModalDriver() {
    static THeadlessModalDriver driver;
    return driver;
}

void SetModalDriver(TModalDriver* driver) { installedModalDriver = driver; }

TModalDriver& ModalDriver() { return installedModalDriver ? *installedModalDriver : HeadlessModalDriver(); }

// The record is updated through an index rather than a reference. An action may show a nested
// modal form, whose record is appended to the vector and may reallocate it. Queued actions take
// precedence over queued results.
void THeadlessModalDriver::Run(TCustomForm& form) {
    TModalRecord record{form.ClassName(), form.Name(), form.Caption(), mrNone};
    size_t index = records_.size();
    records_.push_back(record);
    if (!actions_.empty()) {
        auto action = std::move(actions_.front());
        actions_.pop_front();
        action(form);
    } else if (!results_.empty()) {
        form.SetModalResult(results_.front());
        results_.pop_front();
    } else {
        form.SetModalResult(defaultResult_);
    }
    records_[index].result = form.ModalResult();
}

void THeadlessModalDriver::QueueAction(std::function<void(TCustomForm&)> action) { actions_.push_back(std::move(action)); }

void THeadlessModalDriver::QueueResult(TModalResult result) { results_.push_back(result); }

// Also restores mrCancel as the answer given when nothing is queued.
void THeadlessModalDriver::Reset() {
    actions_.clear();
    results_.clear();
    records_.clear();
    defaultResult_ = mrCancel;
}

// ---- TApplication ----------------------------------------------------------------------------

const TClassInfo& TApplication::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TApplication>("TApplication", TComponent::StaticClassInfo())
                                       .Str("Title", &TApplication::Title, &TApplication::SetTitle)
                                       .Bool("ShowHint", &TApplication::ShowHint, &TApplication::SetShowHint)
                                       .Int("HintPause", &TApplication::HintPause, &TApplication::SetHintPause)
                                       .Int("HintHidePause", &TApplication::HintHidePause, &TApplication::SetHintHidePause)
                                       .Build();
    return info;
}

TApplication::TApplication(TComponent* owner) : TComponent(owner) {}

TApplication::~TApplication() = default;

// A message is refused when the window is not valid at posting time; accepted messages are
// delivered in the order they were posted.
bool TApplication::PostMessage(HWND window, unsigned msg, intptr_t wParam, intptr_t lParam) {
    if (!IsWindow(window)) return false;
    queue_.push_back({window, TMessage{msg, wParam, lParam, 0}});
    return true;
}

bool TApplication::PostMessage(TWinControl* control, unsigned msg, intptr_t wParam, intptr_t lParam) {
    return control && PostMessage(control->Handle(), msg, wParam, lParam);
}

// Delivered synchronously. For a window that no longer exists the result stays 0.
intptr_t TApplication::SendMessage(HWND window, unsigned msg, intptr_t wParam, intptr_t lParam) {
    TMessage message{msg, wParam, lParam, 0};
    Deliver(window, message);
    return message.Result;
}

intptr_t TApplication::SendMessage(TWinControl* control, unsigned msg, intptr_t wParam, intptr_t lParam) {
    return control ? SendMessage(control->Handle(), msg, wParam, lParam) : 0;
}

void TApplication::Deliver(HWND window, TMessage& message) {
    TWinControl* control = FindControl(window);
    if (!control) return;
    Dispatch(control, [&] { control->WndProc(message); });
}

void TApplication::ProcessMessages() {
    while (HandleMessage()) {
    }
}

// The message is copied before it is popped, because delivering it may post further messages.
// Pending releases are processed after every delivery and also when the queue is empty.
bool TApplication::HandleMessage() {
    if (queue_.empty()) {
        ReleasePendingForms();
        return false;
    }
    QueuedMessage queued = queue_.front();
    queue_.pop_front();
    Deliver(queued.window, queued.message);
    ReleasePendingForms();
    return true;
}

void TApplication::ClearMessages() {
    queue_.clear();
    pendingReleases_.clear();
}

// Exceptions from the handler are reported against the target and go no further.
void TApplication::Dispatch(const TControl* target, const std::function<void()>& handler) {
    TFormHandlerScope scope(target);
    try {
        handler();
    } catch (...) {
        HandleException(const_cast<TControl*>(target));
    }
}

// Must be called while an exception is being handled, because the bare throw rethrows the current
// exception. Exceptions that are not Exception are wrapped, using what() where there is one.
void TApplication::HandleException(TObject* sender) {
    // Whatever happens here must not escape: this is the last stop for errors.
    try {
        try {
            throw;
        } catch (const Exception& error) {
            if (OnException)
                OnException(sender, error);
            else
                ShowException(error);
        } catch (const std::exception& error) {
            Exception wrapped(error.what());
            if (OnException)
                OnException(sender, wrapped);
            else
                ShowException(wrapped);
        } catch (...) {
            Exception wrapped("Unknown exception");
            if (OnException)
                OnException(sender, wrapped);
            else
                ShowException(wrapped);
        }
    } catch (...) {
    }
}

void TApplication::ShowException(const Exception& error) {
    std::string text = error.Message();
    // For example, "Disk full" becomes "Disk full.", while "Done." and "Stop!" are left as they
    // are.
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    MessageBox(text, title_, MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    return DialogDriver().ShowMessageBox(text, caption, flags);
}

// Serials come from a counter that only increases, so a freed form's serial is not given to a
// later form by this counter.
uint64_t TApplication::RegisterForm(TCustomForm* form) {
    uint64_t serial = nextSerial_++;
    forms_[serial] = {form, 0};
    return serial;
}

void TApplication::UnregisterForm(uint64_t serial) { forms_.erase(serial); }

TCustomForm* TApplication::FormBySerial(uint64_t serial) const {
    auto it = forms_.find(serial);
    return it == forms_.end() ? nullptr : it->second.form;
}

// Busy counts nest, and a form stays busy until every handler it entered has returned.
void TApplication::EnterHandler(uint64_t serial) {
    auto it = forms_.find(serial);
    if (it != forms_.end()) ++it->second.busy;
}

void TApplication::LeaveHandler(uint64_t serial) {
    auto it = forms_.find(serial);
    if (it != forms_.end() && it->second.busy > 0) --it->second.busy;
}

bool TApplication::FormBusy(uint64_t serial) const {
    auto it = forms_.find(serial);
    return it != forms_.end() && it->second.busy > 0;
}

// A form that asks to be released more than once is still queued only once.
void TApplication::RequestRelease(TCustomForm* form) {
    if (std::find(pendingReleases_.begin(), pendingReleases_.end(), form->serial_) == pendingReleases_.end())
        pendingReleases_.push_back(form->serial_);
}

// Busy forms stay queued for a later pass. Forms that are already gone or being destroyed are
// dropped. After each free the scan starts again from the beginning, because the free may have
// changed the list.
void TApplication::ReleasePendingForms() {
    for (size_t i = 0; i < pendingReleases_.size();) {
        uint64_t serial = pendingReleases_[i];
        TCustomForm* form = FormBySerial(serial);
        if (form && FormBusy(serial)) {
            ++i;
            continue;
        }
        pendingReleases_.erase(pendingReleases_.begin() + static_cast<std::ptrdiff_t>(i));
        if (!form || form->IsDestroying()) continue;
        try {
            form->Free();
        } catch (...) {
            HandleException(nullptr);
        }
        i = 0;  // freeing may have released or queued others
    }
}

// ---- TScreen ---------------------------------------------------------------------------------

const TClassInfo& TScreen::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TScreen>("TScreen", TComponent::StaticClassInfo())
                                       .Int("Cursor", &TScreen::Cursor, &TScreen::SetCursor, TypeInfoCursor())
                                       .Build();
    return info;
}

// The font list is sorted. The icon, hint and menu fonts all start as Tahoma with height −11, and
// the hint font's colour is then set to clInfoText.
TScreen::TScreen(TComponent* owner)
    : TComponent(owner), fonts_(std::make_unique<TStringList>()), iconFont_(std::make_unique<TFont>()),
      hintFont_(std::make_unique<TFont>()), menuFont_(std::make_unique<TFont>()) {
    fonts_->AddStrings({"Arial", "MS Sans Serif", "SimSun", "Tahoma", "Times New Roman", "宋体", "新细明体"});
    fonts_->SetSorted(true);
    for (TFont* font : {iconFont_.get(), hintFont_.get(), menuFont_.get()}) {
        font->SetName("Tahoma");
        font->SetHeight(-11);
    }
    hintFont_->SetColor(clInfoText);
}

TScreen::~TScreen() = default;

TCustomForm* TScreen::Forms(int index) const {
    if (index < 0 || index >= FormCount()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    return forms_[index];
}

TWinControl* TScreen::ActiveControl() const { return activeForm_ ? activeForm_->ActiveControl() : nullptr; }

void TScreen::AddForm(TCustomForm* form) { forms_.push_back(form); }

// When the active form is removed, the last activated form that remains becomes active directly,
// without its Activate event firing.
void TScreen::RemoveForm(TCustomForm* form) {
    forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
    activation_.erase(std::remove(activation_.begin(), activation_.end(), form), activation_.end());
    if (activeForm_ == form) {
        activeForm_ = nullptr;
        if (!activation_.empty()) activeForm_ = activation_.back();
    }
}

// The form moves to the end of the activation order even if it is already active. The old form is
// deactivated before the new one is activated, and OnActiveFormChange fires last.
void TScreen::SetActiveForm(TCustomForm* form) {
    activation_.erase(std::remove(activation_.begin(), activation_.end(), form), activation_.end());
    activation_.push_back(form);
    if (activeForm_ == form) return;
    TCustomForm* old = activeForm_;
    activeForm_ = form;
    if (old) old->Deactivate();
    form->Activate();
    try {
        OnActiveFormChange(this);
    } catch (...) {
        Application->HandleException(this);
    }
}

// Hiding a form that is not active only removes it from the activation order.
void TScreen::FormHidden(TCustomForm* form) {
    activation_.erase(std::remove(activation_.begin(), activation_.end(), form), activation_.end());
    if (activeForm_ != form) return;
    activeForm_ = nullptr;
    form->Deactivate();
    // Back to the form that was active before, without moving its focus.
    if (!activation_.empty()) SetActiveForm(activation_.back());
}

}  // namespace krv
