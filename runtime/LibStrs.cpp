#include "runtime/LibStrs.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <mutex>
#include <optional>

#include "platform/CodePage.h"
#include "platform/Registry.h"

namespace krv {
namespace {

// ---- small readers ---------------------------------------------------------------------------

// An optional sign and decimal digits, nothing else (no blanks).
bool ParseWhole(const std::string& s, int64_t& value) {
    if (s.empty() || s.find_first_of(" \t\r\n") != std::string::npos) return false;
    return TryStrToInt64(s, value);
}

bool ParseInt(const std::string& s, int& value) {
    int64_t v = 0;
    if (!ParseWhole(s, v) || v < INT32_MIN || v > INT32_MAX) return false;
    value = int(v);
    return true;
}

// An integer held as an integer, an integral float or an integer text.
bool VariantInt(const Variant& v, int& value) {
    switch (v.Kind()) {
        case VarKind::Integer:
            if (v.AsInt64() < INT32_MIN || v.AsInt64() > INT32_MAX) return false;
            value = int(v.AsInt64());
            return true;
        case VarKind::Float: {
            double f = v.AsFloat();
            if (f != std::trunc(f) || f < INT32_MIN || f > INT32_MAX) return false;
            value = int(f);
            return true;
        }
        case VarKind::String:
        case VarKind::WideString:
            return ParseInt(v.AsString(), value);
        default:
            return false;
    }
}

bool SplitDate(double date, int& year, int& month, int& day) {
    if (!IsDateInCalendar(date)) return false;
    DecodeDate(date, year, month, day);
    return true;
}

// A date of the calendar split into its parts.
struct Civil {
    int year = 0, month = 0, day = 0;
};

// "yyyymmdd" of a date in the calendar, written in place: the date arithmetic writes many.
std::string YmdText(const Civil& c) {
    char text[8];
    int y = c.year;
    for (int i = 3; i >= 0; --i, y /= 10) text[i] = char('0' + y % 10);
    text[4] = char('0' + c.month / 10);
    text[5] = char('0' + c.month % 10);
    text[6] = char('0' + c.day / 10);
    text[7] = char('0' + c.day % 10);
    return std::string(text, 8);
}

// A date value as "yyyymmdd"; "" outside the calendar.
std::string YmdOf(double date) {
    Civil c;
    return SplitDate(date, c.year, c.month, c.day) ? YmdText(c) : std::string();
}

bool AllDigits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int DigitsValue(std::string_view s) {
    int value = 0;
    for (char c : s) value = value * 10 + (c - '0');
    return value;
}

// The parts of an eight-character date text, each 0 when it is no integer. The usual all-digit
// text is read in place, without copies or the general number reader.
Civil YmdParts(std::string_view s) {
    const std::string_view pieces[3] = {s.substr(0, 4), s.substr(4, 2), s.substr(6, 2)};
    int parts[3] = {};
    for (int i = 0; i < 3; ++i) {
        if (AllDigits(pieces[i]))
            parts[i] = DigitsValue(pieces[i]);
        else if (!ParseInt(std::string(pieces[i]), parts[i]))
            parts[i] = 0;
    }
    return {parts[0], parts[1], parts[2]};
}

double DateOf(const Civil& c) {
    double date = 0;
    TryEncodeDate(c.year, c.month, c.day, date);
    return date;
}

// A "yyyymmdd" text as its parts and date value; false when it is no date (0 is no date either).
bool ReadDate(std::string_view s, Civil& c, double& date) {
    if (s.size() != 8) return false;
    c = YmdParts(s);
    if (!IsValidDate(c.year, c.month, c.day)) return false;
    date = DateOf(c);
    return date != 0;
}

// Moved by whole months (64-bit, so that no amount overflows), the day pulled back to the
// month's last; false when the year leaves 1..9999.
bool ShiftMonths(Civil& c, int64_t months) {
    int64_t total = int64_t(c.year) * 12 + c.month + months;
    int64_t month = total % 12, year = total / 12;
    if (month == 0) month = 12, --year;
    if (year < 1 || year > 9999) return false;
    c.year = int(year);
    c.month = int(month);
    c.day = std::min(c.day, DaysInAMonth(c.year, c.month));
    return true;
}

bool ShiftYears(Civil& c, int64_t years) {
    int64_t year = c.year + years;
    if (year < 1 || year > 9999) return false;
    c.year = int(year);
    c.day = std::min(c.day, DaysInAMonth(c.year, c.month));
    return true;
}

// A date moved by days; "" when it is no date or leaves the calendar.
std::string MovedByDays(const Civil& c, double days) {
    double date = DateOf(c);
    return date == 0 ? std::string() : YmdOf(date + days);
}

// The first six characters ("yyyymm") of a date text.
std::string YearMonthOf(const std::string& ymd) { return ymd.substr(0, 6); }

}  // namespace

// ---- text ------------------------------------------------------------------------------------

std::string GetDelimitedItem(const std::string& s, const std::string& separator, int index) {
    if (s.empty() || index < 1) return {};
    if (separator.empty()) return index == 1 ? s : std::string();
    size_t start = 0;
    for (int field = 1;; ++field) {
        size_t end = s.find(separator, start);
        if (field == index) return s.substr(start, end == std::string::npos ? end : end - start);
        if (end == std::string::npos) return {};
        start = end + separator.size();
    }
}

// One pass over the text; cutting field by field with a positional search would rescan it for every
// field.
std::vector<std::string> SplitItems(const std::string& text, char separator) {
    std::vector<std::string> items;
    size_t start = 0;
    for (size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        items.push_back(text.substr(start, at - start));
    items.push_back(text.substr(start));
    return items;
}

int CountDelimitedItems(const std::string& s, const std::string& separator) {
    if (s.empty()) return 0;
    if (separator.empty()) return 1;
    int count = 1;
    // Occurrences of a longer separator may overlap: search again one byte after each match.
    for (size_t at = s.find(separator); at != std::string::npos; at = s.find(separator, at + 1))
        ++count;
    return count;
}

std::string CutFirstItem(std::string& s, const std::string& separator) {
    size_t at = separator.empty() ? std::string::npos : s.find(separator);
    std::string first;
    if (at == std::string::npos) {
        first.swap(s);
    } else {
        first = s.substr(0, at);
        s.erase(0, at + separator.size());
    }
    return first;
}

namespace {

// Every search starts again at the beginning, so a replacement may form a new occurrence with
// the text before it. Such an occurrence ends inside the replaced text or after it, so feeding
// the replacement back through the scanner finds exactly what a restart would find, in linear
// time. The bound stops a rewriting that would go on for ever.
std::string ReplaceRestarting(const std::string& s, const std::string& oldText,
                              const std::string& newText) {
    const size_t limit = std::max<size_t>(1000000, 64 * s.size());
    std::string out;
    out.reserve(s.size());
    std::string pending(s.rbegin(), s.rend());  // input still to scan, next byte last
    size_t replaced = 0;
    while (!pending.empty()) {
        out += pending.back();
        pending.pop_back();
        if (out.size() < oldText.size() ||
            out.compare(out.size() - oldText.size(), oldText.size(), oldText) != 0)
            continue;
        out.resize(out.size() - oldText.size());
        pending.append(newText.rbegin(), newText.rend());
        if (++replaced == limit) break;
    }
    out.append(pending.rbegin(), pending.rend());
    return out;
}

std::string ReplaceOnePass(const std::string& s, const std::string& oldText,
                           const std::string& newText) {
    std::string out;
    size_t start = 0;
    for (size_t at = s.find(oldText); at != std::string::npos; at = s.find(oldText, start)) {
        out.append(s, start, at - start);
        out += newText;
        start = at + oldText.size();
    }
    out.append(s, start, std::string::npos);
    return out;
}

}  // namespace

std::string ReplaceAllOf(const std::string& s, const std::string& oldText,
                         const std::string& newText, bool trimResult) {
    std::string result = s;
    if (!oldText.empty() && !SameText(oldText, newText)) {
        // A New that holds Old would be found again for ever: replace once from left to right.
        result = newText.find(oldText) != std::string::npos
                     ? ReplaceOnePass(s, oldText, newText)
                     : ReplaceRestarting(s, oldText, newText);
    }
    return trimResult ? Trim(result) : result;
}

double StrToFloatDefault(const std::string& s, double defaultValue) {
    double value = 0;
    return TryStrToFloat(s, value) ? value : defaultValue;
}

bool IsLoopbackAddress(const std::string& s) { return s == "127.0.0.1"; }

std::string GetLongTempPath() { return GetTempFolder(); }

// ---- date styles -----------------------------------------------------------------------------

namespace {

// The year as the style counts it: the Republic-of-China calendar starts with 1912 as year 1.
int StyleYear(int style, int year) { return style >= 4 ? year - 1911 : year; }

}  // namespace

std::string FormatDateStyle(int style, const std::string& separator, double date) {
    int y, m, d;
    if (date == 0 || style < 1 || style > 5 || !SplitDate(date, y, m, d)) return {};
    // A whole character: half of a double-byte separator would break the date text.
    const std::string sep = FirstCharacter(separator);
    y = StyleYear(style, y);
    switch (style) {
        case 1: return Format("%.4d%s%.2d%s%.2d", {y, sep, m, sep, d});
        case 2: return Format("%.2d%s%.2d%s%.4d", {m, sep, d, sep, y});
        case 3: return Format("%.2d%s%.2d%s%.4d", {d, sep, m, sep, y});
        case 4: return Format("%.2d%s%.2d%s%.2d", {y, sep, m, sep, d});
        default: return Format("%.3d%s%.2d%s%.2d", {y, sep, m, sep, d});
    }
}

std::string FormatYearMonthStyle(int style, const std::string& separator, double date) {
    int y, m, d;
    if (date == 0 || style < 1 || style > 5 || !SplitDate(date, y, m, d)) return {};
    // A whole character: half of a double-byte separator would break the date text.
    const std::string sep = FirstCharacter(separator);
    y = StyleYear(style, y);
    switch (style) {
        case 1: return Format("%.4d%s%.2d", {y, sep, m});
        case 2:
        case 3: return Format("%.2d%s%.4d", {m, sep, y});
        case 4: return Format("%.2d%s%.2d", {y, sep, m});
        default: return Format("%.3d%s%.2d", {y, sep, m});
    }
}

double ParseDateStyle(const std::string& s, int style, const std::string& separator) {
    if (Trim(s).empty() || style < 1 || style > 5) return 0;
    std::string rest = s;
    int parts[3];
    for (int& part : parts) {
        int64_t v = 0;
        // Each part is a small positive number (a signed 16-bit value in the stored form).
        if (!ParseWhole(Trim(CutFirstItem(rest, separator)), v) || v < 1 || v > 32767) return 0;
        part = int(v);
    }
    int year, month, day;
    switch (style) {
        case 1: year = parts[0], month = parts[1], day = parts[2]; break;
        case 2: month = parts[0], day = parts[1], year = parts[2]; break;
        case 3: day = parts[0], month = parts[1], year = parts[2]; break;
        default: year = parts[0] + 1911, month = parts[1], day = parts[2];
    }
    double first = 0;
    if (!TryEncodeDate(year, month, 1, first)) return 0;
    // The day is not held to the month's length: 31 April is 1 May.
    double date = first + (day - 1);
    return IsDateInCalendar(date) ? date : 0;
}

double YmdToDate(const std::string& s) {
    Civil c;
    double date = 0;
    return ReadDate(s, c, date) ? date : 0;
}

bool IsValidYmd(const std::string& s) {
    if (s.empty()) return true;
    if (s.size() != 8 || !AllDigits(s)) return false;
    return YmdToDate(s) != 0 && s >= "17530101" && s <= "99991231";
}

int DaysInMonthOf(int year, int month) { return DaysInAMonth(year, month); }

// ---- date arithmetic -------------------------------------------------------------------------
// Every amount is widened to 64 bits before it is added or multiplied, and every result is
// checked against the calendar, so that no input can overflow.

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

std::string AddToDate(double date, const std::string& unit, int amount) {
    Civil c;
    if (!SplitDate(date, c.year, c.month, c.day)) return {};
    switch (unit.size() == 1 ? UpperAscii(unit[0]) : 0) {
        case 'D': return YmdOf(std::floor(date) + amount);
        case 'M': return ShiftMonths(c, amount) ? YmdText(c) : std::string();
        case 'Y': return ShiftYears(c, amount) ? YmdText(c) : std::string();
        default: return {};
    }
}

}  // namespace

std::string AddToYmd(const Variant& value, const std::string& unit, int amount) {
    double date = 0;
    switch (value.Kind()) {
        case VarKind::String: date = YmdToDate(value.NarrowRef()); break;
        case VarKind::WideString: date = YmdToDate(value.AsString()); break;
        // A day count reaches here as a date or, from C++ callers, as a plain double.
        case VarKind::Date:
        case VarKind::Float: date = value.AsFloat(); break;
        default: return {};
    }
    if (date == 0) return {};
    return AddToDate(date, unit, amount);
}

std::string WeekEdgeDate(const std::string& baseYmd, int weeks, const std::string& edge) {
    Civil c;
    double base = 0;
    if (!ReadDate(baseYmd, c, base)) return {};
    double moved = base + 7.0 * weeks;
    if (!IsDateInCalendar(moved)) return {};
    int weekday = DayOfWeek(moved);
    return YmdOf(moved + (edge == "1" ? 1 - weekday : 7 - weekday));
}

namespace {

// Every N weeks on weekday w (0 = Sunday).
std::string WeeklyStart(const std::string& startYmd, int weeks, int weekday) {
    Civil c;
    double start = 0;
    if (!ReadDate(startYmd, c, start)) return {};
    const int64_t b = DayOfWeek(start), t = int64_t(weekday) + 1;
    double moved = start + 7.0 * double(t < b ? weeks : int64_t(weeks) - 1);
    if (!IsDateInCalendar(moved)) return {};
    return YmdOf(moved + double(t - DayOfWeek(moved)));
}

// Every N months on day d; a day the month lacks (or a month before 1753, which no date text
// may name) gives the month's last day.
std::string FixedDayStart(const std::string& startYmd, int months, int day) {
    Civil c;
    double start = 0;
    if (!ReadDate(startYmd, c, start)) return {};
    if (!ShiftMonths(c, day >= c.day ? int64_t(months) - 1 : months)) return {};
    const int last = DaysInAMonth(c.year, c.month);
    c.day = day >= 1 && day <= last && c.year >= 1753 ? day : last;
    return YmdText(c);
}

// The ordinal-th weekday (0 first ... 3 fourth, 4 last) of the month `offset` months after the
// month of `c`, as a date value; false when that month leaves the calendar.
bool OrdinalWeekdayOfMonth(Civil c, int64_t offset, int ordinal, int weekday, double& result) {
    if (!ShiftMonths(c, offset)) return false;
    const int64_t t = int64_t(weekday) + 1;
    if (ordinal == 4) {
        c.day = DaysInAMonth(c.year, c.month);
        const double last = DateOf(c);
        const int64_t e = DayOfWeek(last) - t;
        result = last - double(e >= 0 ? e : e + 7);
    } else {
        c.day = 1;
        const double first = DateOf(c);
        const int64_t k = t - DayOfWeek(first);
        result = first + double(k >= 0 ? k + 7 * ordinal : k + 7 * (ordinal + 1));
    }
    return true;
}

std::string OrdinalStart(const std::string& startYmd, int months, int ordinal, int weekday) {
    Civil c;
    double start = 0;
    if (ordinal < 0 || ordinal > 4 || !ReadDate(startYmd, c, start)) return {};
    // A date before the start moves one month on; that month's date is never before the start
    // when N >= 1, and for other N the search ends there.
    for (int64_t offset : {int64_t(months) - 1, int64_t(months)}) {
        double date = 0;
        if (!OrdinalWeekdayOfMonth(c, offset, ordinal, weekday, date)) return {};
        std::string result = YmdOf(date);
        if (result.empty()) return {};
        if (result >= startYmd) return result;
    }
    return {};
}

// The elements of a one-dimensional array, its shape looked up once for all of them.
class ArrayElements {
public:
    explicit ArrayElements(const Variant* array)
        : array_(array && array->IsArray() && array->DimCount() == 1 ? array : nullptr),
          low_(array_ ? array_->LowBound() : 0), high_(array_ ? array_->HighBound() : -1) {}
    explicit ArrayElements(const Variant& array) : ArrayElements(&array) {}
    // Element i, or nullptr when there is none.
    const Variant* At(int i) const { return i >= low_ && i <= high_ ? &(*array_)[i] : nullptr; }
    bool Int(int i, int& value) const {
        const Variant* e = At(i);
        return e && VariantInt(*e, value);
    }

private:
    const Variant* array_;
    int low_, high_;
};

const Variant* Element(const Variant& array, int i) { return ArrayElements(array).At(i); }

bool IntElement(const Variant& array, int i, int& value) { return ArrayElements(array).Int(i, value); }

}  // namespace

std::string GetCycleStartDate(const std::string& startYmd, const Variant& cycle) {
    const ArrayElements items(cycle);
    int kind = 0;
    if (!items.Int(0, kind)) return {};
    const ArrayElements details(items.At(1));
    int a = 0, b = 0, c = 0, d = 0;
    switch (kind) {
        case 0: {
            Civil start;
            double date = 0;
            return ReadDate(startYmd, start, date) ? YmdText(start) : std::string();
        }
        case 1:
            if (!details.Int(0, a) || !details.Int(1, b)) return {};
            return WeeklyStart(startYmd, a, b);
        case 2:
            if (!details.Int(0, a) || !details.Int(1, b) || !details.Int(2, c)) return {};
            if (a == 0) return FixedDayStart(startYmd, b, c);
            if (!details.Int(3, d)) return {};
            return OrdinalStart(startYmd, b, c, d);
        default:
            return {};
    }
}

std::string ShiftDateByRule(const std::string& baseDate, const std::string& n,
                            const std::string& unit, const std::string& d,
                            const std::string& mode) {
    int amount = 0;
    if (!ParseInt(n, amount)) return {};
    Civil c;
    double base = 0;
    if (baseDate.size() < 7) {
        if (!ReadDate(baseDate + "01", c, base) || !ShiftMonths(c, amount)) return {};
        return YearMonthOf(YmdText(c));
    }
    int days = 0, modeValue = -1;
    ParseInt(mode, modeValue);
    if (modeValue == 0 && !ParseInt(d, days)) return {};
    if (unit != "0") {
        if (!ReadDate(baseDate, c, base) || !ShiftMonths(c, amount)) return {};
        switch (modeValue) {
            case 0: return MovedByDays(c, days);
            case 1: c.day = 1; break;
            case 2: c.day = DaysInAMonth(c.year, c.month); break;
            default: break;
        }
        return YmdText(c);
    }
    if (modeValue != 0) return WeekEdgeDate(baseDate, amount, mode);
    if (!ReadDate(baseDate, c, base)) return {};
    return YmdOf(base + (7.0 * amount + days));
}

namespace {

struct DynamicRule {
    bool moves;
    std::string n, unit, mode, d;
};

// The #3-separated fields of a record, read 1-based; a missing field reads "".
class RecordFields {
public:
    explicit RecordFields(const std::string& record) : fields_(SplitItems(record, kFieldSep)) {}
    const std::string& operator()(int i) const {
        static const std::string none;
        return i >= 1 && size_t(i) <= fields_.size() ? fields_[size_t(i) - 1] : none;
    }

private:
    std::vector<std::string> fields_;
};

DynamicRule RuleAt(const RecordFields& f, int field) {
    return {f(field) == "Y", f(field + 1), f(field + 2), f(field + 3), f(field + 4)};
}

// The new value of one moving date; throws when the rule's numbers are damaged.
std::string ApplyRule(const DynamicRule& rule, const std::string& base) {
    int check = 0;
    if (!ParseInt(rule.n, check) || !ParseInt(rule.d, check) || !ParseInt(rule.mode, check))
        throw EConvertError("damaged dynamic date");
    if (rule.n == "0" && rule.mode == "0" && rule.d == "0") return base;
    return ShiftDateByRule(base, rule.n, rule.unit, rule.d, rule.mode);
}

Variant& Slot(Variant& array, const std::string& positionText) {
    int p = 0;
    if (!ParseInt(positionText, p)) throw EConvertError("damaged dynamic date position");
    return array[p];  // checked: a position outside the array raises
}

}  // namespace

Variant ResolveDynamicDates(const Variant& args, const std::string& runYmd) {
    try {
        const Variant* list = Element(args, 3);
        const Variant* values = Element(args, 1);
        int count = 0;
        if (!list || !values || !IntElement(*list, 0, count)) return Variant("");
        Variant result = *values;
        const std::string month = YearMonthOf(runYmd);
        for (int i = 1; i <= count; ++i) {
            const Variant* entry = Element(*list, i);
            if (!entry) return Variant("");
            const RecordFields field(entry->AsString());
            if (field(1) != "0") {
                DynamicRule rule = RuleAt(field, 3);
                if (!rule.moves) continue;
                Slot(result, field(9)) = ApplyRule(rule, field(8) == "D" ? runYmd : month);
                continue;
            }
            const std::string base = field(13) == "D" ? runYmd : month;
            Variant& range = Slot(result, field(14));
            DynamicRule start = RuleAt(field, 3), end = RuleAt(field, 8);
            if (start.moves) range[1] = ApplyRule(start, base);
            if (end.moves) range[2] = ApplyRule(end, base);
        }
        return result;
    } catch (const std::exception&) {
        return Variant("");
    }
}

// ---- variants and code pages -----------------------------------------------------------------

std::string WideToAnsiCP(const std::u16string& w, int codePage) {
    std::string out = WideToAnsi(w, codePage);
    return out.empty() && !w.empty() ? WideToAnsi(w, 0) : out;
}

std::u16string AnsiToWideCP(const std::string& s, int codePage) {
    std::u16string out = AnsiToWide(s, codePage);
    return out.empty() && !s.empty() ? AnsiToWide(s, 0) : out;
}

namespace {

// Walks an array as the conversions do: a one-dimensional array enters its nested arrays, a
// two-dimensional one converts its own cells only, other arrays stay as they are.
template <class Convert>
void WalkTexts(Variant& array, Convert& convert) {
    int dims = array.DimCount();
    if (dims > 2) return;
    for (Variant& element : array.Elements()) {
        if (element.IsArray()) {
            if (dims == 1) WalkTexts(element, convert);
        } else {
            convert(element);
        }
    }
}

template <class Convert>
Variant ConvertTexts(const Variant& v, Convert convert, const char* errorLine) {
    Variant result = v;
    if (VarIsBlank(v)) return result;
    try {
        if (result.IsArray())
            WalkTexts(result, convert);
        else if (result.IsText())
            convert(result, true);
        return result;
    } catch (const std::exception& e) {
        WriteAlertLog("libstrs", std::string(errorLine) + e.what(), "D");
        return v;
    }
}

}  // namespace

Variant VarToAnsiCP(const Variant& v, int codePage) {
    // In arrays only wide texts change; a scalar text of either width is narrowed.
    auto convert = [codePage](Variant& e, bool scalar = false) {
        if (e.IsWideText() || (scalar && e.IsNarrowText()))
            e = WideToAnsiCP(e.AsWideString(), codePage);
    };
    return ConvertTexts(v, convert, "LINE[2735] ");
}

Variant VarToWideCP(const Variant& v, int codePage) {
    auto convert = [codePage](Variant& e, bool = false) {
        if (e.IsNarrowText())
            e = AnsiToWideCP(e.NarrowRef(), codePage);
        else if (e.IsWideText())
            e = AnsiToWideCP(WideToAnsi(e.WideRef()), codePage);
    };
    return ConvertTexts(v, convert, "LINE[115] ");
}

std::u16string PackVarArray(const std::u16string& prefix, const Variant& arr) {
    const char16_t sep = char16_t(kFieldSep);
    auto text = [](const Variant& v) {
        if (v.IsArray()) return std::u16string();
        try {
            return VarToWideStr(v);
        } catch (const std::exception&) {
            return std::u16string();
        }
    };
    const Variant* head = Element(arr, 0);
    std::u16string out = prefix + sep + (head ? text(*head) : u"") + sep;
    int n = 0;
    if (!head || !VariantInt(*head, n)) return out;
    for (int i = 1; i <= n && i <= arr.HighBound(); ++i) out += text(arr[i]) + sep;
    return out;
}

// ---- logging and environment -----------------------------------------------------------------

std::string GetCorvantisHomePath() {
    try {
        TRegistry registry(RegRoot::LocalMachine);
        if (!registry.OpenKeyReadOnly("Software\\KRV\\Corvantis")) return {};
        std::string path = registry.ReadString("ClientPath");
        return path.empty() ? registry.ReadString("ServerPath") : path;
    } catch (const std::exception&) {
        return {};  // a value that is no text counts as missing
    }
}

// The installation folder of the alert files, read again only when the registry changed: alerts
// are written line by line and must not open a registry key for each.
static std::string AlertHomePath() {
    static std::mutex mutex;
    static std::optional<uint64_t> readFrom;
    static std::string home;
    const uint64_t generation = RegistryGeneration();
    std::lock_guard<std::mutex> lock(mutex);
    if (readFrom != generation) {
        home = GetCorvantisHomePath();
        readFrom = generation;
    }
    return home;
}

bool WriteAlertLog(const std::string& name, const std::string& message,
                   const std::string& period) {
    try {
        std::string home = AlertHomePath();
        return WriteAlertLogIn(home.empty() ? ApplicationFolder() : home, name, message, period);
    } catch (const std::exception&) {
        return false;
    }
}

bool WriteAlertLogIn(const std::string& home, const std::string& name, const std::string& message,
                     const std::string& period) {
    try {
        std::string folder = IncludeTrailingPathDelimiter(PlatformPath(home)) + "Log";
        if (!ForceDirectories(folder)) return false;
        const char* stamp = period == "M" ? "YYYYMM" : period == "Y" ? "YYYY" : "YYYYMMDD";
        double now = Now();
        std::string file = folder + PathDelim + "Alert_" + name + "_" + FormatDateTime(stamp, now);
        if (name.find('.') == std::string::npos) file += ".log";
        // Built by appending: GCC 12 warns falsely (-Wrestrict) on a literal plus a temporary string.
        std::string line = std::string("[").append(FormatDateTime("YYYY/MM/DD hh:nn:ss:zzz", now));
        line.append("] ").append(message);
        return AppendLineToFile(file, line);
    } catch (const std::exception&) {
        return false;
    }
}

// ---- dialogs ---------------------------------------------------------------------------------

std::string ChineseButtonCaption(const std::string& buttonName) {
    static const std::pair<const char*, const char*> captions[] = {
        {"Yes", "是(&Y)"},       {"No", "否(&N)"},        {"OK", "确定"},
        {"Cancel", "取消"},      {"Abort", "中断(&A)"},   {"Retry", "重试(&R)"},
        {"Ignore", "忽略(&I)"},  {"All", "全部(&A)"},     {"NoToAll", "全否(&o)"},
        {"YesToAll", "全是(&A)"}, {"Help", "帮助(&H)"}};
    for (const auto& [name, caption] : captions)
        if (buttonName == name) return caption;
    return buttonName;
}

}  // namespace krv
