// A string grid whose columns carry a cell control: a text cell with an edit button, a two-value
// check box, or a drop-down list; cell hints are asked per cell.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/Grids.h"

namespace krv {

enum TCellControlKind : uint8_t { ccText, ccEditButton, ccCheckBox, ccDropDown };

// OnShowHintCell(Sender, Col, Row, var Hint): Hint starts as the grid's own hint.
using TShowHintCellEvent = TEvent<TObject*, int, int, std::string&>;
template <> inline constexpr const char* kEventTypeName<TShowHintCellEvent> = "TShowHintCellEvent";

class TStringAlignGrid : public TStringGrid {
    KRV_CLASS(TStringAlignGrid)
    explicit TStringAlignGrid(TComponent* owner);

    TCellControlKind ColumnKind(int col) const;
    void SetColumnKind(int col, TCellControlKind kind);
    // The check box texts for ticked and unticked ("Y" and "N" unless set).
    const std::string& CheckedText() const { return checkedText_; }
    const std::string& UncheckedText() const { return uncheckedText_; }
    void SetCheckTexts(const std::string& checked, const std::string& unchecked);
    // The items a drop-down column offers.
    const std::vector<std::string>& DropDownItems(int col) const;
    void SetDropDownItems(int col, std::vector<std::string> items);

    // The hint shown over a cell.
    std::string CellHint(int col, int row);

    // A person's actions on the cell controls of a data cell: the current cell moves there first,
    // and nothing happens when the grid is not editable or the column has no such control.
    void UserClickEditButton(int col, int row);
    void UserClickCheckBox(int col, int row);
    // Picks item `index` of the drop-down list; false when there is no such item.
    bool UserPickItem(int col, int row, int index);

    // Space toggles a check box cell; typing into check box and drop-down cells is ignored.
    void InputChar(const std::string& ch) override;

    TNotifyEvent OnEditButtonClick;
    TShowHintCellEvent OnShowHintCell;

private:
    bool ReachCell(int col, int row, TCellControlKind kind);
    void ToggleCurrent();

    std::map<int, TCellControlKind> kinds_;
    std::map<int, std::vector<std::string>> dropDownItems_;
    std::string checkedText_ = "Y";
    std::string uncheckedText_ = "N";
};

}  // namespace krv
