/*
 * Converts date rule entries between their kFieldSep-separated text and the five controls of each
 * side, and decides which of those controls are enabled. NewRuleEntry and RuleEntryFromSides read
 * the controls into an entry, normalising spin texts on the way. LoadRuleEntry goes the other way
 * and checks the whole entry before it touches a control. ApplyRuleEnabling depends on the entry's
 * value kind and the tick boxes, so it is called after an entry is loaded or ticked.
 */
#include "forms/DateRuleEntry.h"

#include <algorithm>
#include <cstdint>

#include "platform/Spin.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "runtime/LibStrs.h"

namespace krv {

namespace {

constexpr size_t kSideFields = 5;
constexpr int kMonthUnit = 1;
constexpr int kAddDaysMode = 0;

// Kind and name, five fields per side, then the value kind: 8 fields for a single date, 13 for a
// range.
size_t FieldCount(bool range) { return 2 + (range ? 2 : 1) * kSideFields + 1; }

// A spin text as an entry stores it: an integer kept within the spin's range, "0" for no integer.
std::string SpinEntryText(const TSpinEdit& spin) {
    // Example: for a spin of -99..99 the text " 150" is stored as "99" and "x" as "0".
    int64_t value = 0;
    if (!TryStrToInt64(Trim(spin.Text()), value)) return "0";
    return std::to_string(std::clamp<int64_t>(value, spin.MinValue(), spin.MaxValue()));
}

std::vector<std::string> SideFields(const TDateRuleSide& side) {
    // A list with nothing selected (index -1) is stored as item 0.
    return {side.ticked->Checked() ? "Y" : "N", SpinEntryText(*side.n), std::to_string(std::max(0, side.unit->ItemIndex())),
            std::to_string(std::max(0, side.mode->ItemIndex())), SpinEntryText(*side.d)};
}

// The stored index must name an existing item; otherwise EConvertError is raised before any
// control is set.
int ListIndex(const std::string& text, const TComboBox& list) {
    const int index = StrToInt(text);
    if (index < 0 || index >= list.Items()->Count())
        throw EConvertError("'" + text + "' is no item of " + list.Name());
    return index;
}

// Normalises an integer, e.g. " 007" becomes "7", and raises EConvertError for anything that is
// not one.
std::string IntegerText(const std::string& text) {
    int64_t value = 0;
    if (!TryStrToInt64(Trim(text), value)) throw EConvertError("'" + text + "' is not an integer");
    return std::to_string(value);
}

// The values of one side as loaded from an entry, checked before any control changes.
struct SideValues {
    bool ticked;
    std::string n;
    int unit;
    int mode;
    std::string d;
};

}  // namespace

std::vector<std::string> SplitRuleEntry(const std::string& entry) { return SplitItems(entry, kFieldSep); }

std::string JoinRuleEntry(const std::vector<std::string>& fields) {
    std::string entry;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) entry += kFieldSep;
        entry += fields[i];
    }
    return entry;
}

bool IsRangeRuleEntry(const std::string& entry) {
    // Only the first field decides: an entry starting with "1", or with anything else, counts as a
    // single date.
    return entry == "0" || entry.rfind(std::string("0") + kFieldSep, 0) == 0;
}

std::string NewRuleEntry(bool range, const std::string& name, const std::string& valueKind,
                         const std::vector<TDateRuleSide>& sides) {
    std::vector<std::string> fields{range ? "0" : "1", name};
    for (const TDateRuleSide& side : sides)
        for (std::string& field : SideFields(side)) fields.push_back(std::move(field));
    fields.push_back(valueKind);
    return JoinRuleEntry(fields);
}

void LoadRuleEntry(const std::string& entry, const std::vector<TDateRuleSide>& sides) {
    const std::vector<std::string> fields = SplitRuleEntry(entry);
    // The field count must match both the entry's own kind and the number of sides passed in, so a
    // range entry is never loaded into the single side.
    if (fields.size() != FieldCount(IsRangeRuleEntry(entry)) || fields.size() != FieldCount(sides.size() == 2))
        throw EConvertError("a date rule entry of " + std::to_string(fields.size()) + " fields");
    std::vector<SideValues> values;
    // Every side is parsed into values first, and only the second loop writes controls; this is
    // what lets a conversion error leave them unchanged.
    for (size_t s = 0; s < sides.size(); ++s) {
        const std::string* f = &fields[2 + s * kSideFields];
        values.push_back({f[0] == "Y", IntegerText(f[1]), ListIndex(f[2], *sides[s].unit),
                          ListIndex(f[3], *sides[s].mode), IntegerText(f[4])});
    }
    for (size_t s = 0; s < sides.size(); ++s) {
        sides[s].ticked->SetChecked(values[s].ticked);
        sides[s].n->SetText(values[s].n);
        sides[s].unit->SetItemIndex(values[s].unit);
        sides[s].mode->SetItemIndex(values[s].mode);
        sides[s].d->SetText(values[s].d);
    }
}

std::string RuleEntryFromSides(const std::string& stored, const std::vector<TDateRuleSide>& sides) {
    const std::vector<std::string> kept = SplitRuleEntry(stored);
    // The kind comes from the stored first field, the name from the second (empty when there is
    // none) and the value kind from the last.
    return NewRuleEntry(IsRangeRuleEntry(stored), kept.size() > 1 ? kept[1] : "", kept.back(), sides);
}

void ApplyRuleEnabling(const std::string& entry, const std::vector<TDateRuleSide>& sides) {
    // Any value kind other than "D" is handled as a year-month.
    const bool days = SplitRuleEntry(entry).back() == "D";
    for (const TDateRuleSide& side : sides) {
        const bool ticked = side.ticked->Checked();
        side.n->SetEnabled(ticked);
        side.unit->SetEnabled(days && ticked);
        side.mode->SetEnabled(days && ticked);
        // D only matters for mode 0 (add days); the first and last day modes ignore it.
        side.d->SetEnabled(days && ticked && side.mode->ItemIndex() == kAddDaysMode);
    }
    // A year-month range end moves by months only.
    if (!days && sides.size() == 2) sides[1].unit->SetItemIndex(kMonthUnit);
}

}  // namespace krv
