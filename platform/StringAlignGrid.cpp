/*
 * Extends the string grid with cell controls chosen per column, kept in maps keyed by column, so a
 * column never set reads as plain text and offers no drop-down items. UserClickEditButton,
 * UserClickCheckBox and UserPickItem all pass through ReachCell. ReachCell checks enabling, the
 * editing option, the column's control kind and the data-cell range before it moves focus and the
 * current cell and turns on editor mode. Only after that does the click event fire, the check box
 * toggle or the picked item get written. InputChar routes keystrokes by the current column's kind.
 */
#include "platform/StringAlignGrid.h"

#include "platform/TypInfo.h"

namespace krv {

const TClassInfo& TStringAlignGrid::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TStringAlignGrid>("TStringAlignGrid", TStringGrid::StaticClassInfo()).Creatable().Build();
    return info;
}

TStringAlignGrid::TStringAlignGrid(TComponent* owner) : TStringGrid(owner) {}

TCellControlKind TStringAlignGrid::ColumnKind(int col) const {
    const auto found = kinds_.find(col);
    // A column with no entry counts as ccText, and the lookup does not add one to the map.
    return found == kinds_.end() ? ccText : found->second;
}

void TStringAlignGrid::SetColumnKind(int col, TCellControlKind kind) { kinds_[col] = kind; }

void TStringAlignGrid::SetCheckTexts(const std::string& checked, const std::string& unchecked) {
    checkedText_ = checked;
    uncheckedText_ = unchecked;
}

const std::vector<std::string>& TStringAlignGrid::DropDownItems(int col) const {
    // A static empty list lets the method return a reference even for a column without items.
    static const std::vector<std::string> none;
    const auto found = dropDownItems_.find(col);
    return found == dropDownItems_.end() ? none : found->second;
}

void TStringAlignGrid::SetDropDownItems(int col, std::vector<std::string> items) {
    dropDownItems_[col] = std::move(items);
}

std::string TStringAlignGrid::CellHint(int col, int row) {
    std::string hint = Hint();
    // The event gets the hint by reference, so whatever the handler leaves in it is what this
    // returns.
    OnShowHintCell(this, col, row, hint);
    return hint;
}

bool TStringAlignGrid::ReachCell(int col, int row, TCellControlKind kind) {
    // All refusals happen before any focus change, so a refused action leaves focus and the
    // current cell as they were.
    if (!EnabledInParents() || !Options().Contains(goEditing) || ColumnKind(col) != kind) return false;
    if (col < FixedCols() || row < FixedRows() || col >= ColCount() || row >= RowCount()) return false;
    if (CanFocus() && !Focused()) SetFocus();
    // The grid moves only when the target differs, and a failed FocusCell stops before editor mode
    // is turned on.
    if ((Col() != col || Row() != row) && !FocusCell(col, row)) return false;
    SetEditorMode(true);
    return true;
}

void TStringAlignGrid::UserClickEditButton(int col, int row) {
    if (ReachCell(col, row, ccEditButton)) OnEditButtonClick(this);
}

void TStringAlignGrid::UserClickCheckBox(int col, int row) {
    if (ReachCell(col, row, ccCheckBox)) ToggleCurrent();
}

bool TStringAlignGrid::UserPickItem(int col, int row, int index) {
    const std::vector<std::string>& items = DropDownItems(col);
    // The index is checked before ReachCell, so an out-of-range pick does not move focus.
    if (index < 0 || index >= static_cast<int>(items.size()) || !ReachCell(col, row, ccDropDown)) return false;
    SetEditText(col, row, items[size_t(index)]);
    return true;
}

void TStringAlignGrid::ToggleCurrent() {
    // Any text other than the checked text, empty included, toggles to checked; with "Y"/"N", ""
    // becomes "Y".
    SetEditText(Col(), Row(), Cells(Col(), Row()) == checkedText_ ? uncheckedText_ : checkedText_);
}

void TStringAlignGrid::InputChar(const std::string& ch) {
    switch (ColumnKind(Col())) {
        case ccCheckBox:
            // Only a space toggles, and only when editing is allowed; the current cell is already
            // the target, so ReachCell is not involved.
            if (ch == " " && Options().Contains(goEditing)) ToggleCurrent();
            return;
        case ccDropDown:
            return;
        default:
            TStringGrid::InputChar(ch);
    }
}

}  // namespace krv
