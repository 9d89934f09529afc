/*
 * Turns a selection panel's server value into a TCodeSelection once, then answers Contains for
 * each code. FromServerValue reads the first element as a mark. Character 4 gives a range of two
 * trimmed bounds, and character 5 gives a list of included codes and "!"-prefixed exclusions. An
 * empty value or a blank text keeps the default, which takes every code.
 */
#include "server/AssetSelection.h"

#include "platform/SysUtils.h"

namespace krv {
namespace {

const char kRangeMark[] = "\x04";
const char kListMark[] = "\x05";

// Arrays and objects read as blank, so a nested cell is ignored rather than converted.
std::string Cell(const Variant& value, const std::string& what) {
    if (value.IsArray() || value.IsDispatch()) return std::string();
    try {
        return Trim(VarToStr(value));
    } catch (const std::exception&) {
        throw ESelectionError(what + "的条件含有不是文字的值");  // such as a date out of range
    }
}

// The first cell of a row: a row may also come as a plain value.
std::string RowCode(const Variant& row, const std::string& what) {
    if (!row.IsArray()) return Cell(row, what);
    return row.ElementCount() == 0 ? std::string() : Cell(row[row.LowBound()], what);
}

}  // namespace

TCodeSelection TCodeSelection::FromServerValue(const Variant& value, const std::string& what) {
    TCodeSelection selection;
    if (value.IsEmpty() || value.IsNull() || (value.IsText() && Cell(value, what).empty())) return selection;
    if (!value.IsArray() || value.DimCount() != 1 || value.ElementCount() == 0)
        throw ESelectionError(what + "的条件不是区间或多选值");
    const int low = value.LowBound(), high = value.HighBound();
    const Variant& mark = value[low];
    const std::string kind = mark.IsText() ? VarToStr(mark) : std::string();
    if (kind == kRangeMark) {
        if (value.ElementCount() != 3) throw ESelectionError(what + "的区间应有起止两值");
        selection.begin_ = Cell(value[low + 1], what);
        selection.end_ = Cell(value[low + 2], what);
        // With both bounds blank the kind stays All, which takes the same codes as a range open at
        // both ends.
        if (!selection.begin_.empty() || !selection.end_.empty()) selection.kind_ = Kind::Range;
        return selection;
    }
    if (kind != kListMark) throw ESelectionError(what + "的条件不是区间或多选值");
    for (int i = low + 1; i <= high; ++i) {
        const std::string code = RowCode(value[i], what);
        if (code.empty()) continue;
        if (code[0] == '!') {
            // A bare "!", or one followed only by blanks, excludes nothing.
            const std::string excluded = Trim(code.substr(1));
            if (!excluded.empty()) selection.excluded_.insert(excluded);
        } else {
            selection.included_.insert(code);
        }
    }
    // With exclusions alone the kind stays All, so Contains takes every code that is not excluded.
    if (!selection.included_.empty()) selection.kind_ = Kind::List;
    return selection;
}

bool TCodeSelection::Contains(const std::string& code) const {
    if (excluded_.count(code)) return false;
    switch (kind_) {
    case Kind::All:
        return true;
    case Kind::Range:
        // Order is by bytes, not by number: with end "FA02", the code "FA02-001" compares greater
        // and falls outside, because a longer code that shares the prefix sorts after it.
        return (begin_.empty() || code.compare(begin_) >= 0) && (end_.empty() || code.compare(end_) <= 0);
    case Kind::List:
        return included_.count(code) > 0;
    }
    return false;
}

}  // namespace krv
