// The rules that move a job's date fields with a date (the run date of a periodic job, the day a
// scheme is saved), as the scheme dialog and the options form edit them. A rule entry is one
// text whose fields are separated by #3: the kind ("0" the range of a selection panel, "1" a single
// date), the control's name, one side (a single date) or two (a range's begin and end), and the
// value kind ("D" a date, "M" a year-month). A side is: ticked ("Y"/"N"), N (weeks or months to
// shift), unit ("0" weeks, "1" months), mode ("0" add D days, "1" first, "2" last day of that week
// or month) and D.
#pragma once

#include <string>
#include <vector>

namespace krv {

class TCheckBox;
class TComboBox;
class TSpinEdit;

// The controls that show one side of a rule.
struct TDateRuleSide {
    TCheckBox* ticked;
    TSpinEdit* n;
    TComboBox* unit;
    TComboBox* mode;
    TSpinEdit* d;
};

std::vector<std::string> SplitRuleEntry(const std::string& entry);
std::string JoinRuleEntry(const std::vector<std::string>& fields);
// The entry is a selection panel's range (two sides).
bool IsRangeRuleEntry(const std::string& entry);
// An entry of kind, name and the value kind, with its sides as the controls show them now.
std::string NewRuleEntry(bool range, const std::string& name, const std::string& valueKind,
                         const std::vector<TDateRuleSide>& sides);
// Shows the entry in the sides (one for a single date, begin and end for a range). Raises
// EConvertError, having changed nothing, on a malformed entry.
void LoadRuleEntry(const std::string& entry, const std::vector<TDateRuleSide>& sides);
// The stored entry with its sides taken from the controls; kind, name and value kind are kept.
std::string RuleEntryFromSides(const std::string& stored, const std::vector<TDateRuleSide>& sides);
// A side's controls are enabled while it is ticked; a year-month moves by N months only (a range
// end is then set to months), and D counts only while days are added.
void ApplyRuleEnabling(const std::string& entry, const std::vector<TDateRuleSide>& sides);

}  // namespace krv
