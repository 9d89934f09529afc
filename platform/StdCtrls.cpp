/*
 * Implements the standard controls: edit, memo, label, button, check box, radio button, combo box,
 * list box and group box. Each has published class info and handles its own keys, characters and
 * painting. Text editing works on bytes but steps over double-byte characters through the
 * lead-byte helpers, so carets and selections land only on character starts. A text change follows
 * one order: store with SetTextDirect, then TextChanged, then NotifyPeer, then the Change event.
 * Memo and list controls keep their text in a TStringList whose OnChange routes edits back into
 * the control.
 */
#include "platform/StdCtrls.h"

#include <algorithm>

#include "platform/Forms.h"

namespace krv {

namespace {

int CharLenAt(const std::string& s, size_t i) {
    // A lead byte counts as two bytes only when a byte follows it; a lead byte at the very end
    // counts as one. For "a" followed by a double-byte pair, position 1 gives 2.
    return i + 1 < s.size() && IsLeadByte(static_cast<unsigned char>(s[i])) ? 2 : 1;
}

// Start of the character that ends at or covers byte `pos`.
int PreviousCharStart(const std::string& s, int pos) {
    // Walks forward one character at a time and keeps the last start before pos. With bytes "a", a
    // double-byte pair and "b" (positions 0 to 3), pos 3 gives 1, and pos 0 gives 0.
    int start = 0;
    for (int i = 0; i < pos && i < static_cast<int>(s.size()); i += CharLenAt(s, i))
        start = i;
    return start;
}

// `pos` moved back to a character boundary.
int CharBoundary(const std::string& s, int pos) {
    // Stops at the last character start not past pos. With the same bytes, pos 2 falls inside the
    // pair and gives 1, while pos 3 gives 3.
    int i = 0;
    while (i < pos && i < static_cast<int>(s.size())) {
        const int next = i + CharLenAt(s, i);
        if (next > pos) break;
        i = next;
    }
    return i;
}

bool IsControlChar(const std::string& ch) {
    // Backspace, tab and return are single bytes below 0x20, so callers that accept them test for
    // them before this.
    return ch.size() == 1 && static_cast<unsigned char>(ch[0]) < 0x20;
}

// CR LF, LF and CR all end a line; a final break leaves an empty last line.
std::vector<std::string> SplitLines(const std::string& text) {
    // Starts with one line, so an empty text yields one empty line. "a\r\nb\n" yields "a", "b" and
    // "".
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lines.emplace_back();
        } else {
            lines.back() += text[i];
        }
    }
    return lines;
}

}  // namespace

// ---- type information ------------------------------------------------------------------------

const TTypeInfo& TypeInfoEditCharCase() {
    // Each enum type is built once, on first use, and the same object is returned from then on.
    static const TTypeInfo type = MakeEnumType("TEditCharCase", {"ecNormal", "ecUpperCase", "ecLowerCase"});
    return type;
}
const TTypeInfo& TypeInfoTextLayout() {
    static const TTypeInfo type = MakeEnumType("TTextLayout", {"tlTop", "tlCenter", "tlBottom"});
    return type;
}
const TTypeInfo& TypeInfoScrollStyle() {
    static const TTypeInfo type =
        MakeEnumType("TScrollStyle", {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"});
    return type;
}
const TTypeInfo& TypeInfoCheckBoxState() {
    static const TTypeInfo type = MakeEnumType("TCheckBoxState", {"cbUnchecked", "cbChecked", "cbGrayed"});
    return type;
}
const TTypeInfo& TypeInfoLeftRight() {
    static const TTypeInfo type = MakeEnumType("TLeftRight", {"taLeftJustify", "taRightJustify"});
    return type;
}
const TTypeInfo& TypeInfoComboBoxStyle() {
    static const TTypeInfo type = MakeEnumType("TComboBoxStyle", {"csDropDown", "csSimple", "csDropDownList",
                                                                  "csOwnerDrawFixed", "csOwnerDrawVariable"});
    return type;
}
const TTypeInfo& TypeInfoListBoxStyle() {
    static const TTypeInfo type =
        MakeEnumType("TListBoxStyle", {"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable"});
    return type;
}

// ---- TCustomEdit -----------------------------------------------------------------------------

const TClassInfo& TCustomEdit::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassBuilder<TCustomEdit> b("TCustomEdit", TWinControl::StaticClassInfo());
        // Publishes only the windowed-control properties and is not marked creatable; TEdit below
        // adds the edit properties.
        return PublishWinControl(b).Build();
    }();
    return info;
}

const TClassInfo& TEdit::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassBuilder<TEdit> b("TEdit", TCustomEdit::StaticClassInfo());
        return b.Creatable()
            .Str("Text", &TEdit::Text, &TEdit::SetText)
            .Int("MaxLength", &TEdit::MaxLength, &TEdit::SetMaxLength)
            .Bool("ReadOnly", &TEdit::ReadOnly, &TEdit::SetReadOnly)
            .Enum("CharCase", TypeInfoEditCharCase(), &TEdit::CharCase, &TEdit::SetCharCase)
            .Bool("AutoSelect", &TEdit::AutoSelect, &TEdit::SetAutoSelect)
            .Char("PasswordChar", &TEdit::PasswordChar, &TEdit::SetPasswordChar)
            .Str("ImeName", &TEdit::ImeName, &TEdit::SetImeName)
            .Event("OnChange", &TEdit::OnChange)
            .Build();
    }();
    return info;
}

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
    // Default size 121 by 21.
    SetBounds(0, 0, 121, 21);
}

// Text is stored already converted to the current CharCase.
void TCustomEdit::SetText(const std::string& text) { AssignText(ApplyCharCase(text)); }

void TCustomEdit::AssignText(const std::string& stored) {
    // Compares with the base's stored text, so setting the same text fires no change event.
    if (stored == TControl::GetText()) return;
    SetTextDirect(stored);
    TextChanged();
    NotifyPeer(TPeerChange::Text);
    // The caret goes to the start before Change, so OnChange handlers see the new caret. Unlike
    // StoreTyped, this does not mark the edit modified.
    SetCaret(0);
    Change();
}

void TCustomEdit::SetCharCase(TEditCharCase charCase) {
    if (charCase_ == charCase) return;
    charCase_ = charCase;
    // Reapplies the new case to the stored text. Going back to ecNormal keeps the text as it was
    // converted.
    SetText(GetText());
}

std::string TCustomEdit::ApplyCharCase(const std::string& text) const {
    switch (charCase_) {
        case ecUpperCase:
            return AnsiUpperCase(text);
        case ecLowerCase:
            return AnsiLowerCase(text);
        case ecNormal:
            break;
    }
    return text;
}

void TCustomEdit::SetSelStart(int selStart) {
    const std::string buffer = EditBuffer();
    // Clamped to the buffer, then moved back to a character start. Any selection collapses.
    selStart_ = CharBoundary(buffer, std::clamp(selStart, 0, static_cast<int>(buffer.size())));
    selLength_ = 0;
}

void TCustomEdit::SetSelLength(int selLength) {
    const std::string buffer = EditBuffer();
    const int end =
        std::clamp(selStart_ + std::max(0, selLength), selStart_, static_cast<int>(buffer.size()));
    // A selection never ends inside a double-byte character.
    int boundary = CharBoundary(buffer, end);
    // For bytes "a", a double-byte pair and "b", with SelStart 0 and SelLength 2, the end at 2
    // lies inside the pair, so it moves to 3 and SelLength becomes 3.
    if (boundary < end) boundary += CharLenAt(buffer, boundary);
    selLength_ = boundary - selStart_;
}

std::string TCustomEdit::SelText() const { return EditBuffer().substr(selStart_, selLength_); }

void TCustomEdit::SetSelText(const std::string& text) {
    std::string buffer = EditBuffer();
    buffer.replace(selStart_, selLength_, text);
    // The caret moves past the inserted text before StoreTyped fires OnChange.
    SetCaret(selStart_ + static_cast<int>(text.size()));
    StoreTyped(buffer);
}

void TCustomEdit::SelectAll() {
    selStart_ = 0;
    // Selects the whole buffer in bytes.
    selLength_ = static_cast<int>(EditBuffer().size());
}

void TCustomEdit::SetCaret(int caret) {
    selStart_ = caret;
    selLength_ = 0;
}

void TCustomEdit::Change() { OnChange(this); }

void TCustomEdit::StoreTyped(const std::string& buffer) {
    // Same order as AssignText, except that it leaves the caret and marks the edit modified, as
    // typing does.
    if (buffer == TControl::GetText()) return;
    SetTextDirect(buffer);
    TextChanged();
    NotifyPeer(TPeerChange::Text);
    modified_ = true;
    Change();
}

bool TCustomEdit::TypeChar(const std::string& ch) {
    if (readOnly_) return false;
    const std::string typed = ApplyCharCase(ch);
    std::string buffer = EditBuffer();
    // The selection is removed first, so replacing it counts only the remaining bytes against
    // MaxLength. With MaxLength 5, "abcde" and one byte selected, typing "x" gives 4+1 = 5, which
    // is allowed.
    buffer.erase(selStart_, selLength_);
    // MaxLength counts bytes, and 0 means no limit. A refused character leaves text and caret
    // untouched, because the buffer is a local copy.
    if (maxLength_ > 0 && buffer.size() + typed.size() > static_cast<size_t>(maxLength_)) return false;
    buffer.insert(selStart_, typed);
    SetCaret(selStart_ + static_cast<int>(typed.size()));
    StoreTyped(buffer);
    return true;
}

bool TCustomEdit::DeleteChar(bool forward) {
    if (readOnly_) return false;
    std::string buffer = EditBuffer();
    int from = selStart_;
    int count = selLength_;
    if (count == 0) {
        if (forward) {
            // At the end of the text, forward delete has nothing to remove.
            if (from >= static_cast<int>(buffer.size())) return false;
            count = CharLenAt(buffer, from);
        } else {
            if (from == 0) return false;
            from = PreviousCharStart(buffer, from);
            // Backspace removes the whole previous character, two bytes for a double-byte one.
            count = selStart_ - from;
        }
    }
    buffer.erase(from, count);
    SetCaret(from);
    StoreTyped(buffer);
    return true;
}

void TCustomEdit::KeyDown(Word& key, TShiftState shift) {
    TWinControl::KeyDown(key, shift);
    // Copied before DeleteChar runs; only the caret keys below read it.
    const std::string buffer = EditBuffer();
    switch (key) {
        case VK_DELETE:
            DeleteChar(true);
            break;
        case VK_HOME:
            SetCaret(0);
            break;
        case VK_END:
            SetCaret(static_cast<int>(buffer.size()));
            break;
        case VK_LEFT:
            // With a selection, Left collapses it to its start instead of moving a character.
            SetCaret(selLength_ ? selStart_ : PreviousCharStart(buffer, selStart_));
            break;
        case VK_RIGHT:
            // With a selection, Right collapses it to its end; otherwise it moves one character,
            // never past the end.
            SetCaret(selLength_ ? selStart_ + selLength_
                                : std::min(static_cast<int>(buffer.size()),
                                           selStart_ + CharLenAt(buffer, selStart_)));
            break;
        default:
            break;
    }
}

void TCustomEdit::InputChar(const std::string& ch) {
    // Backspace deletes backwards. Any other control character and the empty string are ignored.
    if (ch == "\b")
        DeleteChar(false);
    else if (!ch.empty() && !IsControlChar(ch))
        TypeChar(ch);
}

void TCustomEdit::DoEnter() {
    // The selection is made before the base entry handling runs.
    if (autoSelect_) SelectAll();
    TWinControl::DoEnter();
}

// ---- TCustomMemo -----------------------------------------------------------------------------

const TClassInfo& TCustomMemo::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TCustomMemo>("TCustomMemo", TCustomEdit::StaticClassInfo()).Build();
    return info;
}

const TClassInfo& TMemo::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassBuilder<TMemo> b("TMemo", TCustomMemo::StaticClassInfo());
        return b.Creatable()
            .Object("Lines", &TMemo::Lines, &TMemo::SetLines)
            .Int("MaxLength", &TMemo::MaxLength, &TMemo::SetMaxLength)
            .Bool("ReadOnly", &TMemo::ReadOnly, &TMemo::SetReadOnly)
            .Bool("WantReturns", &TMemo::WantReturns, &TMemo::SetWantReturns)
            .Bool("WantTabs", &TMemo::WantTabs, &TMemo::SetWantTabs)
            .Bool("WordWrap", &TMemo::WordWrap, &TMemo::SetWordWrap)
            .Enum("ScrollBars", TypeInfoScrollStyle(), &TMemo::ScrollBars, &TMemo::SetScrollBars)
            .Enum("Alignment", TypeInfoAlignment(), &TMemo::Alignment, &TMemo::SetAlignment)
            .Str("ImeName", &TMemo::ImeName, &TMemo::SetImeName)
            .Event("OnChange", &TMemo::OnChange)
            .Build();
    }();
    return info;
}

TCustomMemo::TCustomMemo(TComponent* owner) : TCustomEdit(owner), lines_(std::make_unique<TStringList>()) {
    // Every change to Lines comes back through LinesChanged, which keeps the base text and caret
    // in step.
    lines_->OnChange = TNotifyEvent(this, &TCustomMemo::LinesChanged);
    SetAutoSelect(false);
    SetBounds(0, 0, 185, 89);
}

// Detached so the list, destroyed after this body runs, cannot call back into the memo.
TCustomMemo::~TCustomMemo() { lines_->OnChange.Clear(); }

std::string TCustomMemo::GetText() const {
    std::string text;
    for (int i = 0; i < lines_->Count(); ++i) {
        // Lines are joined with CR LF and no final break, so an empty list gives "".
        if (i) text += "\r\n";
        text += lines_->Strings(i);
    }
    return text;
}

void TCustomMemo::SetText(const std::string& text) {
    const std::string cased = ApplyCharCase(text);
    // "a\nb" is stored as two lines and read back as "a\r\nb", so setting it again counts as a
    // change.
    if (cased == GetText()) return;
    const std::vector<std::string> lines = SplitLines(cased);
    // Reset before the edit, so LinesChanged places the caret at the top.
    caret_ = TPoint{};
    EditLines([&](TStrings& l) {
        l.Clear();
        for (const std::string& line : lines)
            l.Add(line);
    });
}

// Runs the edit inside one update bracket. EndUpdate runs even when the edit throws, keeping the
// list's update count balanced.
void TCustomMemo::EditLines(const std::function<void(TStrings&)>& edit) {
    lines_->BeginUpdate();
    try {
        edit(*lines_);
    } catch (...) {
        lines_->EndUpdate();
        throw;
    }
    lines_->EndUpdate();
}

void TCustomMemo::LinesChanged(TObject*) {
    // The base text mirrors the joined lines, so base-class readers see the memo's text.
    SetTextDirect(GetText());
    TextChanged();
    NotifyPeer(TPeerChange::Text);
    // Callers set caret_ before editing, and here it is clamped to the lines as they now are.
    SetCaretPos(caret_);
    Change();
}

void TCustomMemo::SetCaretPos(TPoint pos) {
    const int lineCount = lines_->Count();
    // Y is clamped to the existing lines, or 0 when there are none.
    caret_.Y = lineCount ? std::clamp(pos.Y, 0, lineCount - 1) : 0;
    const std::string line = lineCount ? lines_->Strings(caret_.Y) : std::string();
    // X is clamped to the line's length, then moved back to a character start.
    caret_.X = CharBoundary(line, std::clamp(pos.X, 0, static_cast<int>(line.size())));
}

// Counts two bytes for each line break, as MaxLength does.
int TCustomMemo::TotalBytes() const { return static_cast<int>(GetText().size()); }

unsigned TCustomMemo::DialogCode() const {
    // Arrows and characters are always wanted; all keys only with WantReturns, and Tab only with
    // WantTabs.
    return dlgcWantArrows | dlgcWantChars | (wantReturns_ ? dlgcWantAllKeys : 0u) |
           (wantTabs_ ? dlgcWantTab : 0u);
}

void TCustomMemo::InputChar(const std::string& ch) {
    if (ReadOnly() || ch.empty()) return;
    const bool isReturn = ch == "\r";
    // An unwanted return or tab is dropped here, so the form can use it instead.
    if ((isReturn && !wantReturns_) || (ch == "\t" && !wantTabs_)) return;
    if (IsControlChar(ch) && !isReturn && ch != "\b" && ch != "\t") return;
    // Gives the caret a line to edit when the list is empty.
    if (lines_->Count() == 0) lines_->Add("");
    const TPoint at = caret_;
    std::string line = lines_->Strings(at.Y);
    if (ch == "\b") {
        // Backspace at the very start of the text does nothing.
        if (at.X == 0 && at.Y == 0) return;
        SetModified(true);
        if (at.X > 0) {
            const int from = PreviousCharStart(line, at.X);
            line.erase(from, at.X - from);
            caret_ = TPoint{from, at.Y};
            EditLines([&](TStrings& l) { l.SetStrings(at.Y, line); });
        } else {
            const std::string above = lines_->Strings(at.Y - 1);
            caret_ = TPoint{static_cast<int>(above.size()), at.Y - 1};
            EditLines([&](TStrings& l) {
                l.SetStrings(at.Y - 1, above + line);
                l.Delete(at.Y);
            });
        }
        return;
    }
    // A return adds a CR LF, so it counts two bytes. With MaxLength 10 and 8 bytes of text, a
    // return brings it to exactly 10, and a further character would be refused.
    const int added = isReturn ? 2 : static_cast<int>(ch.size());
    if (MaxLength() > 0 && TotalBytes() + added > MaxLength()) return;
    SetModified(true);
    if (isReturn) {
        caret_ = TPoint{0, at.Y + 1};
        // A return splits the line at the caret, and the caret goes to the start of the new line.
        EditLines([&](TStrings& l) {
            l.SetStrings(at.Y, line.substr(0, at.X));
            l.Insert(at.Y + 1, line.substr(at.X));
        });
        return;
    }
    // The MaxLength check above used the byte count before the case conversion.
    const std::string typed = ApplyCharCase(ch);
    line.insert(at.X, typed);
    caret_ = TPoint{at.X + static_cast<int>(typed.size()), at.Y};
    EditLines([&](TStrings& l) { l.SetStrings(at.Y, line); });
}

void TCustomMemo::KeyDown(Word& key, TShiftState shift) {
    TWinControl::KeyDown(key, shift);
    const std::string line = lines_->Count() ? lines_->Strings(caret_.Y) : std::string();
    switch (key) {
        case VK_UP:
            // Up and Down keep the column; SetCaretPos clamps it to the target line and to a
            // character start.
            SetCaretPos(TPoint{caret_.X, caret_.Y - 1});
            break;
        case VK_DOWN:
            SetCaretPos(TPoint{caret_.X, caret_.Y + 1});
            break;
        case VK_HOME:
            SetCaretPos(TPoint{0, caret_.Y});
            break;
        case VK_END:
            SetCaretPos(TPoint{static_cast<int>(line.size()), caret_.Y});
            break;
        case VK_LEFT:
            // At column 0, Left stays put; it does not move to the previous line.
            SetCaretPos(TPoint{PreviousCharStart(line, caret_.X), caret_.Y});
            break;
        case VK_RIGHT:
            // Right stops at the end of the line instead of moving to the next one.
            if (caret_.X < static_cast<int>(line.size()))
                SetCaretPos(TPoint{caret_.X + CharLenAt(line, caret_.X), caret_.Y});
            break;
        case VK_DELETE:
            // Delete removes one character within the line; at the end of a line it does nothing.
            if (caret_.X < static_cast<int>(line.size())) {
                std::string edited = line;
                edited.erase(caret_.X, CharLenAt(line, caret_.X));
                SetModified(true);
                EditLines([&](TStrings& l) { l.SetStrings(caret_.Y, edited); });
            }
            break;
        default:
            break;
    }
}

// ---- TCustomLabel ----------------------------------------------------------------------------

const TClassInfo& TCustomLabel::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TCustomLabel>("TCustomLabel", TGraphicControl::StaticClassInfo()).Build();
    return info;
}

const TClassInfo& TLabel::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassBuilder<TLabel> b("TLabel", TCustomLabel::StaticClassInfo());
        // A label is a graphic control, so only control and caption properties are published, not
        // windowed ones.
        return PublishCaption(PublishControl(b))
            .Creatable()
            .Bool("AutoSize", &TLabel::AutoSize, &TLabel::SetAutoSize)
            .Enum("Alignment", TypeInfoAlignment(), &TLabel::Alignment, &TLabel::SetAlignment)
            .Enum("Layout", TypeInfoTextLayout(), &TLabel::Layout, &TLabel::SetLayout)
            .Bool("Transparent", &TLabel::Transparent, &TLabel::SetTransparent)
            .Bool("WordWrap", &TLabel::WordWrap, &TLabel::SetWordWrap)
            .Bool("ShowAccelChar", &TLabel::ShowAccelChar, &TLabel::SetShowAccelChar)
            .Object("FocusControl", &TLabel::FocusControl, &TLabel::SetFocusControl)
            .Build();
    }();
    return info;
}

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 65, 17);
    // Resizes only when AutoSize is on and the form is not loading.
    AdjustBounds();
}

void TCustomLabel::SetText(const std::string& text) {
    if (text == GetText()) return;
    TGraphicControl::SetText(text);
    // Resized before the repaint, so the repaint uses the new bounds.
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    AdjustBounds();
}

void TCustomLabel::SetAlignment(TAlignment alignment) {
    alignment_ = alignment;
    Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout layout) {
    layout_ = layout;
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool show) {
    showAccelChar_ = show;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* control) {
    if (focusControl_ == control) return;
    // The free notification moves from the old control to the new one, so Notification can clear
    // the pointer when that control is freed.
    if (focusControl_) focusControl_->RemoveFreeNotification(this);
    focusControl_ = control;
    if (focusControl_) focusControl_->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* component, TOperation operation) {
    TGraphicControl::Notification(component, operation);
    if (operation == opRemove && component == focusControl_) focusControl_ = nullptr;
}

bool TCustomLabel::DialogChar(Word key) {
    // The accelerator moves focus only when every condition holds; otherwise the key goes on to
    // other controls.
    if (!focusControl_ || !Enabled() || !showAccelChar_ || !IsAccel(key, GetText()) || !focusControl_->CanFocus())
        return false;
    focusControl_->SetFocus();
    return true;
}

std::string TCustomLabel::DisplayText() const {
    // With ShowAccelChar, accelerator markers are removed from the text that is shown and
    // measured.
    return showAccelChar_ ? StripAccelerators(GetText()) : GetText();
}

std::vector<std::string> TCustomLabel::DisplayLines() const { return SplitLines(DisplayText()); }

void TCustomLabel::Loaded() {
    TGraphicControl::Loaded();
    // Resizing is skipped while loading, so it runs once here with every property set.
    AdjustBounds();
}

void TCustomLabel::FontChanged() {
    TGraphicControl::FontChanged();
    AdjustBounds();
}

void TCustomLabel::AdjustBounds() {
    if (!autoSize_ || IsLoading()) return;
    const std::vector<std::string> lines = DisplayLines();
    int width = 0;
    // The width is that of the widest line. An empty caption is one empty line: width 0 and one
    // line high.
    for (const std::string& line : lines)
        width = std::max(width, FontTextWidth(*Font(), line));
    const int height = static_cast<int>(lines.size()) * FontLineHeight(*Font());
    // A right-justified label keeps its right edge. With Right 100 and a new width of 40, Left
    // becomes 60.
    const int left = alignment_ == taRightJustify ? Right() - width : Left();
    SetBounds(left, Top(), width, height);
}

void TCustomLabel::Paint() {
    TCanvas* canvas = Canvas();
    canvas->SetFont(Font());
    const TRect client = ClientRect();
    if (!transparent_) {
        canvas->Brush()->SetColor(Color());
        canvas->FillRect(client);
    }
    const std::vector<std::string> lines = DisplayLines();
    const int lineHeight = FontLineHeight(*Font());
    const int total = static_cast<int>(lines.size()) * lineHeight;
    // Centered layout splits the spare height. With a height of 30 and two 13-pixel lines, y
    // starts at 2. Text taller than the control starts above its top.
    int y = layout_ == tlCenter   ? (client.Height() - total) / 2
            : layout_ == tlBottom ? client.Height() - total
                                  : 0;
    for (const std::string& line : lines) {
        const int width = canvas->TextWidth(line);
        const int x = alignment_ == taRightJustify ? client.Width() - width
                      : alignment_ == taCenter     ? (client.Width() - width) / 2
                                                   : 0;
        canvas->TextOut(x, y, line);
        y += lineHeight;
    }
}

// ---- TButtonControl --------------------------------------------------------------------------

const TClassInfo& TButtonControl::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TButtonControl>("TButtonControl", TWinControl::StaticClassInfo()).Build();
    return info;
}

// The button keeps its own canvas for painting.
TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner), canvas_(std::make_unique<TCanvas>()) {
    SetTabStop(true);
}

TButtonControl::~TButtonControl() = default;

void TButtonControl::InputChar(const std::string& ch) {
    // Space clicks the button, as a mouse click would.
    if (ch == " ") UserClick();
}

bool TButtonControl::DialogChar(Word key) {
    // Keys that are not this button's accelerator, or that it cannot take focus for, go to the
    // base handling.
    if (!IsAccel(key, GetText()) || !CanFocus()) return TWinControl::DialogChar(key);
    SetFocus();
    // Clicks only when the focus really moved here and ClicksOnAccelerator allows it.
    if (ClicksOnAccelerator() && Focused()) UserClick();
    return true;
}

void TButtonControl::Paint() {
    canvas_->SetFont(Font());
    canvas_->Brush()->SetColor(clBtnFace);
    canvas_->Rectangle(ClientRect());
    TRect r = ClientRect();
    canvas_->DrawText(GetText(), r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void TButtonControl::EnabledChanged() {
    TWinControl::EnabledChanged();
    Invalidate();
}

void TButtonControl::TextChanged() {
    TWinControl::TextChanged();
    Invalidate();
}

// ---- TButton ---------------------------------------------------------------------------------

const TClassInfo& TButton::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassBuilder<TButton> b("TButton", TButtonControl::StaticClassInfo());
        return PublishCaption(PublishWinControl(b))
            .Creatable()
            .Bool("Cancel", &TButton::Cancel, &TButton::SetCancel)
            .Bool("Default", &TButton::Default, &TButton::SetDefault)
            .Int("ModalResult", &TButton::ModalResult, &TButton::SetModalResult)
            .Build();
    }();
    return info;
}

TButton::TButton(TComponent* owner) : TButtonControl(owner) { SetBounds(0, 0, 75, 25); }

void TButton::Click() {
    if (modalResult_ != mrNone)
        if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
    TButtonControl::Click();
}

bool TButton::IsActive() const {
    if (Focused()) return true;
    const TCustomForm* form = GetParentForm(this);
    // A default button is active unless another button has the focus, since that button then takes
    // Return.
    return default_ && !(form && dynamic_cast<const TButton*>(form->ActiveControl()));
}

bool TButton::DialogKey(Word key, TShiftState shift) {
    const bool wanted = (key == VK_RETURN && IsActive()) || (key == VK_ESCAPE && cancel_);
    // Return or Escape with any shift key held, or on a button that cannot take focus, goes to the
    // base handling.
    if (!wanted || !shift.Empty() || !CanFocus()) return TButtonControl::DialogKey(key, shift);
    Click();
    return true;
}

// ---- TCustomCheckBox -------------------------------------------------------------------------

const TClassInfo& TCustomCheckBox::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TCustomCheckBox>("TCustomCheckBox", TButtonControl::StaticClassInfo()).Build();
    return info;
}

const TClassInfo& TCheckBox::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassBuilder<TCheckBox> b("TCheckBox", TCustomCheckBox::StaticClassInfo());
        return PublishCaption(PublishWinControl(b))
            .Creatable()
            .Bool("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked)
            .Enum("State", TypeInfoCheckBoxState(), &TCheckBox::State, &TCheckBox::SetState)
            .Bool("AllowGrayed", &TCheckBox::AllowGrayed, &TCheckBox::SetAllowGrayed)
            .Enum("Alignment", TypeInfoLeftRight(), &TCheckBox::Alignment, &TCheckBox::SetAlignment)
            .Build();
    }();
    return info;
}

TCustomCheckBox::TCustomCheckBox(TComponent* owner) : TButtonControl(owner) { SetBounds(0, 0, 97, 17); }

void TCustomCheckBox::SetState(TCheckBoxState state) {
    if (state_ == state) return;
    state_ = state;
    Invalidate();
    NotifyPeer(TPeerChange::Checked);
    // Setting the state from code also fires Click unless clicks are disabled.
    if (!ClicksDisabled()) Click();
}

void TCustomCheckBox::SetAlignment(TAlignment alignment) {
    // Any alignment other than left-justify counts as right-justify.
    alignment_ = alignment == taLeftJustify ? taLeftJustify : taRightJustify;
    Invalidate();
}

void TCustomCheckBox::Toggle() {
    // Cycles unchecked, then grayed (only if AllowGrayed), then checked, then unchecked again.
    switch (state_) {
        case cbUnchecked:
            SetState(allowGrayed_ ? cbGrayed : cbChecked);
            break;
        case cbChecked:
            SetState(cbUnchecked);
            break;
        case cbGrayed:
            SetState(cbChecked);
            break;
    }
}

namespace {
// The indicator square and the caption beside it, on the side the alignment says.
void PaintIndicator(TCanvas& canvas, const TControl& control, TAlignment alignment, bool round, bool marked) {
    const TRect client = control.ClientRect();
    const int size = 13;
    // A 13-pixel box, centered vertically: in a 17-pixel control its top is 2.
    const int top = (client.Height() - size) / 2;
    // Right-justify puts the box on the left, with the caption to its right.
    const int boxLeft = alignment == taRightJustify ? 0 : client.Width() - size;
    const TRect box = Bounds(boxLeft, top, size, size);
    canvas.SetFont(control.Font());
    canvas.Brush()->SetColor(control.EnabledInParents() ? clWindow : clBtnFace);
    if (round)
        canvas.Ellipse(box);
    else
        canvas.Rectangle(box);
    if (marked) {
        TRect mark = box;
        // The mark is the box shrunk by 3 on each side, 7 by 7 pixels.
        InflateRect(mark, -3, -3);
        canvas.Brush()->SetColor(clWindowText);
        canvas.FillRect(mark);
    }
    // The caption keeps a 4-pixel gap from the box.
    TRect text = alignment == taRightJustify ? Rect(size + 4, 0, client.Right, client.Bottom)
                                             : Rect(0, 0, boxLeft - 4, client.Bottom);
    // A clear brush keeps the caption from painting its background; solid is restored afterwards.
    canvas.Brush()->SetStyle(bsClear);
    canvas.DrawText(control.Caption(), text, DT_VCENTER | DT_SINGLELINE);
    canvas.Brush()->SetStyle(bsSolid);
}
}  // namespace

// A grayed box shows the same mark as a checked one.
void TCustomCheckBox::Paint() { PaintIndicator(*Canvas(), *this, alignment_, false, state_ != cbUnchecked); }

// ---- TRadioButton ----------------------------------------------------------------------------

const TClassInfo& TRadioButton::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassBuilder<TRadioButton> b("TRadioButton", TButtonControl::StaticClassInfo());
        return PublishCaption(PublishWinControl(b))
            .Creatable()
            .Bool("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked)
            .Enum("Alignment", TypeInfoLeftRight(), &TRadioButton::Alignment, &TRadioButton::SetAlignment)
            .Build();
    }();
    return info;
}

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 113, 17);
    // Radio buttons are not tab stops by default, unlike the other button controls.
    SetTabStop(false);
}

void TRadioButton::SetChecked(bool checked) { ChangeRadioCheck(*this, checked_, checked); }

void TRadioButton::SetAlignment(TAlignment alignment) {
    alignment_ = alignment == taLeftJustify ? taLeftJustify : taRightJustify;
    Invalidate();
}

void TRadioButton::Paint() { PaintIndicator(*Canvas(), *this, alignment_, true, checked_); }

// ---- TCustomListControl ----------------------------------------------------------------------

const TClassInfo& TCustomListControl::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TCustomListControl>("TCustomListControl", TWinControl::StaticClassInfo()).Build();
    return info;
}

TCustomListControl::TCustomListControl(TComponent* owner)
    : TWinControl(owner), items_(std::make_unique<TStringList>()), canvas_(std::make_unique<TCanvas>()) {
    // Item changes come back through ItemsListChanged.
    items_->OnChange = TNotifyEvent(this, &TCustomListControl::ItemsListChanged);
    SetTabStop(true);
}

TCustomListControl::~TCustomListControl() { items_->OnChange.Clear(); }

void TCustomListControl::SetSorted(bool sorted) {
    sorted_ = sorted;
    items_->SetSorted(sorted);
}

int TCustomListControl::ItemIndex() const {
    // While loading, the stored index is returned as set, because the items may not be loaded yet.
    if (IsLoading()) return itemIndex_;
    return itemIndex_ >= 0 && itemIndex_ < items_->Count() ? itemIndex_ : -1;
}

void TCustomListControl::SetItemIndex(int index) {
    if (IsLoading()) {
        itemIndex_ = index;
        return;
    }
    // Any out-of-range index means no selection.
    if (index < 0 || index >= items_->Count()) index = -1;
    if (index == itemIndex_) return;
    itemIndex_ = index;
    ItemIndexChanged();
    NotifyPeer(TPeerChange::State);
    Invalidate();
}

void TCustomListControl::Loaded() {
    TWinControl::Loaded();
    const int stored = itemIndex_;
    // Cleared first so SetItemIndex does not skip the stored value as unchanged. A stored 3 with
    // two items becomes -1.
    itemIndex_ = -1;
    SetItemIndex(stored);
}

void TCustomListControl::ItemsChanged() {
    NotifyPeer(TPeerChange::Items);
    Invalidate();
    // Only an index that now falls past the last item is cleared; an index still in range is kept
    // as is.
    if (IsLoading() || itemIndex_ < items_->Count()) return;
    itemIndex_ = -1;
    ItemIndexChanged();
}

void TCustomListControl::DrawItem(int index, TRect rect, TOwnerDrawState state) {
    // A handler replaces the default drawing completely.
    if (OnDrawItem) {
        OnDrawItem(this, index, rect, state);
        return;
    }
    canvas_->SetFont(Font());
    canvas_->Brush()->SetColor(state.Contains(odSelected) ? clHighlight : Color());
    canvas_->FillRect(rect);
    if (index >= 0 && index < items_->Count())
        canvas_->TextOut(rect.Left + 2, rect.Top, items_->Strings(index));
}

void TCustomListControl::Paint() {
    if (!IsOwnerDrawn()) return;
    const TRect client = ClientRect();
    // Rows are itemHeight_ high and drawn until the client height is filled. With a height of 16
    // and a client 40 high, rows 0, 1 and 2 are drawn.
    for (int i = 0; i < items_->Count() && i * itemHeight_ < client.Height(); ++i) {
        TOwnerDrawState state;
        if (i == ItemIndex()) state.Include(odSelected);
        DrawItem(i, Rect(0, i * itemHeight_, client.Width(), (i + 1) * itemHeight_), state);
    }
}

// ---- TCustomComboBox -------------------------------------------------------------------------

const TClassInfo& TCustomComboBox::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TCustomComboBox>("TCustomComboBox", TCustomListControl::StaticClassInfo()).Build();
    return info;
}

const TClassInfo& TComboBox::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassBuilder<TComboBox> b("TComboBox", TCustomComboBox::StaticClassInfo());
        return PublishWinControl(b)
            .Creatable()
            .Enum("Style", TypeInfoComboBoxStyle(), &TComboBox::Style, &TComboBox::SetStyle)
            .Object("Items", &TComboBox::Items, &TComboBox::SetItems)
            .Int("ItemIndex", &TComboBox::ItemIndex, &TComboBox::SetItemIndex)
            .Str("Text", &TComboBox::Text, &TComboBox::SetText)
            .Int("ItemHeight", &TComboBox::ItemHeight, &TComboBox::SetItemHeight)
            .Int("DropDownCount", &TComboBox::DropDownCount, &TComboBox::SetDropDownCount)
            .Int("MaxLength", &TComboBox::MaxLength, &TComboBox::SetMaxLength)
            .Bool("Sorted", &TComboBox::Sorted, &TComboBox::SetSorted)
            .Str("ImeName", &TComboBox::ImeName, &TComboBox::SetImeName)
            .Event("OnChange", &TComboBox::OnChange)
            .Event("OnSelect", &TComboBox::OnSelect)
            .Event("OnDropDown", &TComboBox::OnDropDown)
            .Event("OnCloseUp", &TComboBox::OnCloseUp)
            .Event("OnDrawItem", &TComboBox::OnDrawItem)
            .Event("OnMeasureItem", &TComboBox::OnMeasureItem)
            .Build();
    }();
    return info;
}

TCustomComboBox::TCustomComboBox(TComponent* owner) : TCustomListControl(owner) { SetBounds(0, 0, 145, 21); }

void TCustomComboBox::SetStyle(TComboBoxStyle style) {
    if (style_ == style) return;
    // Read under the old style, so an edit style keeps the item a list style was showing.
    const std::string shown = GetText();
    style_ = style;
    // An edit style keeps showing what the list style showed.
    if (!IsListStyle()) SetTextDirect(shown);
    NotifyPeer(TPeerChange::State);
    Invalidate();
}

void TCustomComboBox::SetItemIndex(int index) {
    TCustomListControl::SetItemIndex(index);
    // In edit styles the selected item is copied into the edit text, or empty text for -1.
    if (IsLoading() || IsListStyle()) return;
    const int selected = ItemIndex();
    SetTextDirect(selected >= 0 ? Items()->Strings(selected) : std::string());
    TextChanged();
    NotifyPeer(TPeerChange::Text);
}

std::string TCustomComboBox::GetText() const {
    if (!IsListStyle()) return TControl::GetText();
    const int selected = ItemIndex();
    // A list style has no text of its own; it shows the selected item.
    return selected >= 0 ? Items()->Strings(selected) : std::string();
}

void TCustomComboBox::SetText(const std::string& text) {
    if (IsListStyle()) {
        // A list style accepts only text that matches an item; anything else is ignored.
        const int index = Items()->IndexOf(text);
        if (index >= 0) SetItemIndex(index);
        return;
    }
    int exact = -1;
    // The first exact, case-sensitive match is selected, or none.
    for (int i = 0; i < Items()->Count() && exact < 0; ++i)
        if (Items()->Strings(i) == text) exact = i;
    // The base setter is used, so this override does not copy the item's text into the edit again.
    TCustomListControl::SetItemIndex(exact);
    if (text == TControl::GetText()) return;
    SetTextDirect(text);
    TextChanged();
    NotifyPeer(TPeerChange::Text);
}

void TCustomComboBox::SetDroppedDown(bool droppedDown) {
    if (droppedDown_ == droppedDown) return;
    droppedDown_ = droppedDown;
    if (droppedDown)
        OnDropDown(this);
    else
        OnCloseUp(this);
}

void TCustomComboBox::ItemIndexChanged() { NotifyPeer(TPeerChange::Text); }

void TCustomComboBox::ItemsChanged() {
    TCustomListControl::ItemsChanged();
    // Emptying the list also empties the edit, as the system's combo box does.
    if (!IsListStyle() && Items()->Count() == 0 && !TControl::GetText().empty()) {
        SetTextDirect("");
        TextChanged();
        NotifyPeer(TPeerChange::Text);
    }
}

void TCustomComboBox::Change() { OnChange(this); }

void TCustomComboBox::Select() {
    // Without an OnSelect handler, a selection fires OnChange instead.
    if (OnSelect)
        OnSelect(this);
    else
        Change();
}

void TCustomComboBox::UserSelect(int index) {
    // Disabled controls and out-of-range indexes are ignored.
    if (!EnabledInParents() || index < 0 || index >= Items()->Count()) return;
    SetItemIndex(index);
    Click();
    Select();
}

void TCustomComboBox::KeyDown(Word& key, TShiftState shift) {
    TCustomListControl::KeyDown(key, shift);
    if (shift.Contains(ssAlt) || (key != VK_DOWN && key != VK_UP) || Items()->Count() == 0) return;
    const int current = ItemIndex();
    // Moves by one and stops at either end. From no selection, both Down and Up select item 0.
    const int next = key == VK_DOWN ? std::min(current + 1, Items()->Count() - 1) : std::max(current - 1, 0);
    if (next != current) UserSelect(next);
}

void TCustomComboBox::InputChar(const std::string& ch) {
    if (ch.empty() || (IsControlChar(ch) && ch != "\b")) return;
    if (IsListStyle()) {
        const int count = Items()->Count();
        for (int step = 1; step <= count; ++step) {
            // Searches forward from the item after the current one and wraps around. With 3 items
            // and item 1 current, it tries 2, then 0, then 1; with none selected it starts at 0.
            const int i = (ItemIndex() + step + count) % count;
            if (SameText(Items()->Strings(i).substr(0, ch.size()), ch)) {
                if (i != ItemIndex()) UserSelect(i);
                return;
            }
        }
        return;
    }
    // Edit styles type at the end of the text; backspace removes its last character.
    std::string text = TControl::GetText();
    if (ch == "\b") {
        if (text.empty()) return;
        text.erase(PreviousCharStart(text, static_cast<int>(text.size())));
    } else {
        // MaxLength counts bytes, and 0 means no limit.
        if (maxLength_ > 0 && text.size() + ch.size() > static_cast<size_t>(maxLength_)) return;
        text += ch;
    }
    SetText(text);
    Change();
}

// ---- TCustomListBox --------------------------------------------------------------------------

const TClassInfo& TCustomListBox::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TCustomListBox>("TCustomListBox", TCustomListControl::StaticClassInfo()).Build();
    return info;
}

const TClassInfo& TListBox::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassBuilder<TListBox> b("TListBox", TCustomListBox::StaticClassInfo());
        return PublishWinControl(b)
            .Creatable()
            .Enum("Style", TypeInfoListBoxStyle(), &TListBox::Style, &TListBox::SetStyle)
            .Object("Items", &TListBox::Items, &TListBox::SetItems)
            .Int("ItemIndex", &TListBox::ItemIndex, &TListBox::SetItemIndex)
            .Int("ItemHeight", &TListBox::ItemHeight, &TListBox::SetItemHeight)
            .Bool("MultiSelect", &TListBox::MultiSelect, &TListBox::SetMultiSelect)
            .Bool("Sorted", &TListBox::Sorted, &TListBox::SetSorted)
            .Event("OnDrawItem", &TListBox::OnDrawItem)
            .Event("OnMeasureItem", &TListBox::OnMeasureItem)
            .Build();
    }();
    return info;
}

TCustomListBox::TCustomListBox(TComponent* owner) : TCustomListControl(owner) { SetBounds(0, 0, 121, 97); }

void TCustomListBox::SetMultiSelect(bool multiSelect) {
    multiSelect_ = multiSelect;
    // Changing the mode clears every flag. In multi-select, only the current item starts selected.
    selected_.assign(Items()->Count(), false);
    if (multiSelect_ && ItemIndex() >= 0) selected_[ItemIndex()] = true;
}

bool TCustomListBox::Selected(int index) const {
    if (index < 0 || index >= Items()->Count()) return false;
    // Single-select mode has no flags; the selection is the item index.
    return multiSelect_ ? selected_[index] : index == ItemIndex();
}

void TCustomListBox::SetSelected(int index, bool selected) {
    if (index < 0 || index >= Items()->Count()) return;
    if (multiSelect_) {
        selected_[index] = selected;
        Invalidate();
    } else if (selected) {
        SetItemIndex(index);
    } else if (index == ItemIndex()) {
        SetItemIndex(-1);
    }
}

int TCustomListBox::SelCount() const {
    // -1 means the list is not multi-select.
    if (!multiSelect_) return -1;
    return static_cast<int>(std::count(selected_.begin(), selected_.end(), true));
}

void TCustomListBox::ItemsChanged() {
    // Resized before the base runs, so the flags match the item count by the time its
    // notifications go out. New items start unselected.
    selected_.resize(Items()->Count(), false);
    TCustomListControl::ItemsChanged();
}

void TCustomListBox::ItemIndexChanged() {}

void TCustomListBox::UserSelect(int index) {
    if (!EnabledInParents() || index < 0 || index >= Items()->Count()) return;
    if (multiSelect_) {
        // A user click in multi-select mode selects that item alone.
        selected_.assign(Items()->Count(), false);
        selected_[index] = true;
    }
    SetItemIndex(index);
    Click();
}

// ---- TCustomGroupBox -------------------------------------------------------------------------

const TClassInfo& TCustomGroupBox::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TCustomGroupBox>("TCustomGroupBox", TCustomControl::StaticClassInfo()).Build();
    return info;
}

const TClassInfo& TGroupBox::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassBuilder<TGroupBox> b("TGroupBox", TCustomGroupBox::StaticClassInfo());
        return PublishCaption(PublishWinControl(b)).Creatable().Build();
    }();
    return info;
}

TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner) { SetBounds(0, 0, 185, 105); }

int TCustomGroupBox::CaptionHeight() const { return FontLineHeight(*Font()); }

void TCustomGroupBox::AdjustClientRect(TRect& rect) const {
    TCustomControl::AdjustClientRect(rect);
    // Children are placed below the caption and inside the frame. A 185 by 105 box with a 15-pixel
    // caption gives a client area from 2,17 to 183,103.
    rect.Top += CaptionHeight();
    // The frame takes two pixels on every side.
    InflateRect(rect, -2, -2);
}

void TCustomGroupBox::Paint() {
    TCanvas* canvas = Canvas();
    canvas->SetFont(Font());
    canvas->Brush()->SetColor(Color());
    canvas->FillRect(ClientRect());
    // The frame starts half a caption height down, so the caption sits across its top line.
    canvas->FrameRect(Rect(0, CaptionHeight() / 2, Width(), Height()));
    if (!GetText().empty()) canvas->TextOut(8, 0, GetText());
}

void TCustomGroupBox::TextChanged() {
    TCustomControl::TextChanged();
    Invalidate();
}

void TCustomGroupBox::FontChanged() {
    TCustomControl::FontChanged();
    // A new font changes the caption height and with it the client area, so the children are
    // realigned.
    Realign();
    Invalidate();
}

}  // namespace krv
