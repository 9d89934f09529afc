#pragma once
// Which codes (asset categories, asset numbers) a job's selection condition lets through. The
// condition is a selection panel's server value:
//   - empty (or an empty text): every code;
//   - a range: [character 4, begin, end]; a blank side leaves that end open, both blank take
//     every code; codes compare byte by byte;
//   - a list: [character 5, row, row ...], each row an array whose first cell is a code. A code
//     written with a leading "!" is excluded; a list of exclusions alone takes every other code.

#include <stdexcept>
#include <string>
#include <unordered_set>

#include "platform/Variant.h"

namespace krv {

class TCodeSelection {
public:
    TCodeSelection() = default;  // every code
    // `what` names the condition in the error raised for a value of no known form.
    static TCodeSelection FromServerValue(const Variant& value, const std::string& what);

    bool Contains(const std::string& code) const;

private:
    enum class Kind { All, Range, List };
    Kind kind_ = Kind::All;
    std::string begin_, end_;
    std::unordered_set<std::string> included_, excluded_;
};

class ESelectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace krv
