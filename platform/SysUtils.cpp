/*
 * Number, date, string, format, path and environment helpers. A date is a double counting days
 * from 1899-12-30, with the time of day as its fraction, and it is converted through day counts
 * since 1970 in the proleptic Gregorian calendar. Text is handled as bytes in which a byte from
 * 0x81 to 0xFE starts a two-byte character, and case folding, date patterns and path splitting
 * step over the trail byte. The date and time separators and the default patterns live in one
 * mutex-guarded record that readers copy before use, so a formatting call works on one consistent
 * snapshot. Format walks a printf-like pattern and takes Variant arguments in order through a
 * cursor.
 */
#include "platform/SysUtils.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace krv {

// ---- Numbers ---------------------------------------------------------------------------------

std::string IntToStr(int64_t value) { return std::to_string(value); }

// Builds the magnitude as unsigned, so -9223372036854775808, one past the positive limit, still
// parses; value is left untouched on failure.
bool TryStrToInt64(const std::string& text, int64_t& value) {
    std::string s = Trim(text);
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    // A lone sign, or text that is blank after trimming, has no digits and fails.
    if (i == s.size()) return false;
    uint64_t magnitude = 0;
    // The limit is one larger for negatives because the int64 range is asymmetric.
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                    : uint64_t(std::numeric_limits<int64_t>::max());
    for (; i < s.size(); ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        uint64_t digit = uint64_t(s[i] - '0');
        // Rejects before multiplying, because magnitude*10+digit stays within limit exactly when
        // magnitude <= (limit-digit)/10. For a positive value at magnitude 922337203685477580,
        // digit 7 passes and digit 8 fails.
        if (magnitude > (limit - digit) / 10) return false;
        magnitude = magnitude * 10 + digit;
    }
    // Negating in unsigned arithmetic avoids signed overflow for the minimum, whose magnitude 2^63
    // converts to the int64 minimum.
    value = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    return true;
}

int64_t StrToInt64(const std::string& text) {
    int64_t value = 0;
    if (!TryStrToInt64(text, value))
        throw EConvertError("'" + text + "' is not a valid integer value");
    return value;
}

int StrToInt(const std::string& text) {
    int64_t value = StrToInt64(text);
    // Parsing as 64-bit first means a value that fits int64 but not int raises the same error
    // rather than being truncated.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw EConvertError("'" + text + "' is not a valid integer value");
    return int(value);
}

// Never throws: a parse failure or a value outside int returns the default.
int StrToIntDef(const std::string& text, int defaultValue) {
    int64_t value = 0;
    if (!TryStrToInt64(text, value) || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max())
        return defaultValue;
    return int(value);
}

bool TryStrToFloat(const std::string& text, double& value) {
    std::string s = Trim(text);
    if (s.empty()) return false;
    // Only sign, digits, one ".", and an exponent: strtod would also take "inf", "nan" and hex.
    size_t i = 0;
    if (s[i] == '+' || s[i] == '-') ++i;
    bool digits = false, dot = false;
    // Digits and dots may mix in any order, so ".5" and "5." pass, while "." alone has no digit
    // and fails below.
    for (; i < s.size() && (isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.'); ++i) {
        if (s[i] == '.') {
            if (dot) return false;
            dot = true;
        } else {
            digits = true;
        }
    }
    if (!digits) return false;
    // An exponent needs at least one digit after its optional sign, so "1e" and "1e+" fail.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (i == s.size()) return false;
        for (; i < s.size(); ++i)
            if (!isdigit(static_cast<unsigned char>(s[i]))) return false;
    }
    // Any trailing character, such as a second "e" or a letter, fails the whole text.
    if (i != s.size()) return false;
    // strtod honours the C locale, which the process never changes from "C".
    errno = 0;
    double parsed = std::strtod(s.c_str(), nullptr);
    // Overflow to infinity fails; an underflow is accepted with whatever small result strtod
    // returns.
    if (errno == ERANGE && std::isinf(parsed)) return false;
    value = parsed;
    return true;
}

double StrToFloat(const std::string& text) {
    double value = 0;
    if (!TryStrToFloat(text, value))
        throw EConvertError("'" + text + "' is not a valid floating point value");
    return value;
}

std::string FloatToStr(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    char buffer[64];
    // %.15G picks fixed or exponent form by magnitude and writes the E in upper case.
    std::snprintf(buffer, sizeof buffer, "%.15G", value);
    std::string s = buffer;
    // %G keeps trailing zeros of the mantissa out already; normalise the exponent form "1E+20".
    size_t e = s.find('E');
    if (e != std::string::npos) {
        std::string mantissa = s.substr(0, e);
        std::string exponent = s.substr(e + 1);
        char sign = exponent[0];
        exponent = exponent.substr(1);
        while (exponent.size() > 1 && exponent[0] == '0') exponent.erase(0, 1);
        s = mantissa + "E" + (sign == '-' ? "-" : "+") + exponent;
    }
    return s;
}

// ---- Dates -----------------------------------------------------------------------------------

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInAMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Returns 0 for a month outside 1..12, so IsValidDate's day check fails for it.
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Years are limited to 1..9999, the same span IsDateInCalendar accepts.
bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInAMonth(year, month);
}

namespace {
// Days from 0001-01-01 to the given date (proleptic Gregorian).
int64_t DaysFromCivil(int y, int m, int d) {
    // Starts the year in March so the leap day falls last; January and February count as months 10
    // and 11 of the previous year.
    y -= m <= 2;
    // An era is a 400-year cycle of 146097 days; subtracting 399 makes the division round down for
    // negative years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Day of the March-based year, where (153*mp+2)/5 gives the days before month mp: mp=0 (March)
    // gives 0 and mp=1 (April) gives 31.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;  // days since 1970-01-01
}

// Reverses DaysFromCivil, turning a day count since 1970-01-01 into a year, month and day.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Corrects for the leap days of the 4-, 100- and 400-year cycles before dividing by 365.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    // Turns the March-based month back into 1..12; the next line adds one to the year for January
    // and February.
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yoe + era * 400 + (m <= 2));
}

// The day number of the 1899-12-30 base, so an encoded date of 0 is that day and 1.0 is
// 1899-12-31.
const int64_t kEpochOffset = DaysFromCivil(1899, 12, 30);
}  // namespace

bool TryEncodeDate(int year, int month, int day, double& date) {
    if (!IsValidDate(year, month, day)) return false;
    // 1900-01-01 is two days after the base and encodes as 2.0.
    date = double(DaysFromCivil(year, month, day) - kEpochOffset);
    return true;
}

double EncodeDate(int year, int month, int day) {
    double date = 0;
    if (!TryEncodeDate(year, month, day, date))
        throw EConvertError("Invalid argument to date encode");
    return date;
}

double EncodeTime(int hour, int minute, int second, int millisecond) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        millisecond < 0 || millisecond > 999)
        throw EConvertError("Invalid argument to time encode");
    // The time is a fraction of a day: 12:00:00.000 gives 0.5.
    return (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millisecond) / 86400000.0;
}

bool IsDateInCalendar(double date) {
    // 0001-01-01 up to the end of 9999-12-31; a NaN fails both comparisons.
    return date >= -693593.0 && date < 2958466.0;
}

namespace {
// The whole days of a date in the calendar, so that no integer conversion can overflow.
int64_t CalendarDay(double date) {
    if (!IsDateInCalendar(date)) throw EConvertError("Invalid argument to date decode");
    // Uses floor, not truncation, so a negative date with a time part falls on the earlier day:
    // -1.5 gives day -2.
    return int64_t(std::floor(date));
}
}  // namespace

void DecodeDate(double date, int& year, int& month, int& day) {
    // Adds the base back to turn the day count into days since 1970 for CivilFromDays.
    CivilFromDays(CalendarDay(date) + kEpochOffset, year, month, day);
}

void DecodeTime(double date, int& hour, int& minute, int& second, int& millisecond) {
    // Uses the absolute fraction, so a negative date's time reads like a positive one's: -1.25 and
    // 1.25 both give 06:00.
    double fraction = std::fabs(date - std::trunc(date));
    int64_t ms = int64_t(std::llround(fraction * 86400000.0));
    // Rounding a fraction just below 1 can reach a full day; clamping keeps the result at
    // 23:59:59.999 instead of hour 24.
    if (ms >= 86400000) ms = 86399999;
    hour = int(ms / 3600000);
    minute = int(ms / 60000 % 60);
    second = int(ms / 1000 % 60);
    millisecond = int(ms % 1000);
}

int DayOfWeek(double date) {
    // 1899-12-30 was a Saturday (7).
    int64_t days = CalendarDay(date);
    // Maps day 0 to 7 because ((0%7)+7+6)%7+1 is 7, while day 1 gives 1 (Sunday). The +7 keeps the
    // remainder of a negative day count non-negative, so day -1 gives 6.
    return int(((days % 7) + 7 + 6) % 7) + 1;
}

std::string DateTimeToStr(double date) {
    int h, n, sec, ms;
    DecodeTime(date, h, n, sec, ms);
    std::string text = FormatDateTime(ShortDateFormat(), date);
    // Milliseconds alone do not add the time part, so 00:00:00.250 prints only the date.
    if (h != 0 || n != 0 || sec != 0) text += " " + FormatDateTime(LongTimeFormat(), date);
    return text;
}

bool TryStrToDateTime(const std::string& text, double& date) {
    std::string s = Trim(text);
    int y = 0, m = 0, d = 0, h = 0, n = 0, sec = 0, ms = 0;
    char sep1 = 0, sep2 = 0;
    int consumed = 0;
    // The date needs a year of up to four digits and a month and day of up to two, joined by one
    // separator used twice, either "/" or "-"; %n records how many characters were read.
    if (std::sscanf(s.c_str(), "%4d%c%2d%c%2d%n", &y, &sep1, &m, &sep2, &d, &consumed) != 5 ||
        sep1 != sep2 || (sep1 != '/' && sep1 != '-'))
        return false;
    std::string rest = Trim(s.substr(size_t(consumed)));
    // The time is optional: hh:nn, then optionally :ss, then optionally .zzz.
    if (!rest.empty()) {
        int tail = 0;
        int fields = std::sscanf(rest.c_str(), "%2d:%2d%n", &h, &n, &tail);
        if (fields != 2) return false;
        std::string more = rest.substr(size_t(tail));
        if (!more.empty()) {
            int tail2 = 0;
            if (std::sscanf(more.c_str(), ":%2d%n", &sec, &tail2) != 1) return false;
            more = more.substr(size_t(tail2));
            if (!more.empty()) {
                int tail3 = 0;
                // The millisecond field must use up the rest exactly; anything after it fails.
                if (std::sscanf(more.c_str(), ".%3d%n", &ms, &tail3) != 1 ||
                    size_t(tail3) != more.size())
                    return false;
            }
        }
    }
    double day = 0;
    // TryEncodeDate checks calendar validity. The field checks follow because sscanf accepts
    // signed values; %3d already keeps ms at 999 or below.
    if (!TryEncodeDate(y, m, d, day)) return false;
    if (h > 23 || n > 59 || sec > 59 || h < 0 || n < 0 || sec < 0 || ms < 0) return false;
    date = day + EncodeTime(h, n, sec, ms);
    return true;
}

// ---- Strings ---------------------------------------------------------------------------------

bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

std::string FirstCharacter(const std::string& text) {
    if (text.empty()) return {};
    // A lead byte with no trail byte after it yields an empty string rather than half a character.
    if (!IsLeadByte(static_cast<unsigned char>(text[0]))) return text.substr(0, 1);
    return text.size() >= 2 ? text.substr(0, 2) : std::string();
}

namespace {
// Every byte up to and including space is blank, so tabs and line breaks are trimmed too.
bool IsTrimmed(unsigned char c) { return c <= ' '; }

template <typename Fold>
std::string FoldAscii(const std::string& s, Fold fold) {
    std::string out = s;
    for (size_t i = 0; i < out.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        // A lead byte in the last position has no trail, so it goes to fold like any other byte;
        // it is not a letter and stays unchanged.
        if (IsLeadByte(c) && i + 1 < out.size()) {
            ++i;  // the trail byte may look like an ASCII letter: leave it
            continue;
        }
        out[i] = static_cast<char>(fold(c));
    }
    return out;
}
unsigned char ToUpperAscii(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
unsigned char ToLowerAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
}  // namespace

std::string Trim(const std::string& s) { return TrimLeft(TrimRight(s)); }

std::string TrimLeft(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && IsTrimmed(static_cast<unsigned char>(s[i]))) ++i;
    return s.substr(i);
}

std::string TrimRight(const std::string& s) {
    size_t n = s.size();
    while (n > 0 && IsTrimmed(static_cast<unsigned char>(s[n - 1]))) --n;
    return s.substr(0, n);
}

std::string UpperCase(const std::string& s) { return FoldAscii(s, ToUpperAscii); }
std::string LowerCase(const std::string& s) { return FoldAscii(s, ToLowerAscii); }
// The Ansi variants also fold only ASCII letters.
std::string AnsiUpperCase(const std::string& s) { return UpperCase(s); }
std::string AnsiLowerCase(const std::string& s) { return LowerCase(s); }

int CompareText(const std::string& a, const std::string& b) {
    // Compares the uppercased bytes, so a non-letter sorts by its byte value: "a_" against "AB"
    // compares "_" with "B", and "_" is larger.
    std::string ua = UpperCase(a), ub = UpperCase(b);
    return ua < ub ? -1 : (ua > ub ? 1 : 0);
}

bool SameText(const std::string& a, const std::string& b) {
    // The length check skips the uppercasing when sizes differ; folding never changes length, so
    // the answer is the same.
    return a.size() == b.size() && CompareText(a, b) == 0;
}

// Returns the 1-based position of the first match, or 0 for no match or an empty sub.
int Pos(const std::string& sub, const std::string& s) {
    if (sub.empty()) return 0;
    size_t at = s.find(sub);
    return at == std::string::npos ? 0 : int(at) + 1;
}

std::string Copy(const std::string& s, int index, int count) {
    // Positions are 1-based: an index below 1 counts as 1 and a count past the end stops there, so
    // Copy("abcdef", 0, 3) gives "abc".
    if (index < 1) index = 1;
    if (count <= 0 || size_t(index) > s.size()) return {};
    return s.substr(size_t(index - 1), size_t(count));
}

void Delete(std::string& s, int index, int count) {
    // An out-of-range index or a non-positive count leaves s unchanged; a count past the end
    // erases to the end.
    if (index < 1 || count <= 0 || size_t(index) > s.size()) return;
    s.erase(size_t(index - 1), size_t(count));
}

void Insert(const std::string& sub, std::string& s, int index) {
    // The index is clamped to 1..size+1, so index 0 prepends and a huge index appends.
    if (index < 1) index = 1;
    if (size_t(index) > s.size() + 1) index = int(s.size()) + 1;
    s.insert(size_t(index - 1), sub);
}

// ---- Process settings ------------------------------------------------------------------------

namespace {
// The defaults that ResetFormatSettings restores.
struct FormatSettings {
    char dateSeparator = '/';
    char timeSeparator = ':';
    std::string shortDateFormat = "yyyy/mm/dd";
    std::string longTimeFormat = "hh:nn:ss";
};
std::mutex& SettingsMutex() {
    // A function-local static is built on first use, so the lock exists before any caller needs
    // it, whatever the order of static initialization.
    static std::mutex m;
    return m;
}
FormatSettings& Settings() {
    static FormatSettings settings;
    return settings;
}
FormatSettings SettingsCopy() {
    // Copies under the lock so a reader sees every field from one state even while another thread
    // changes them.
    std::lock_guard<std::mutex> lock(SettingsMutex());
    return Settings();
}
template <class Change>
void ChangeSettings(Change change) {
    std::lock_guard<std::mutex> lock(SettingsMutex());
    change(Settings());
}
}  // namespace

char DateSeparator() { return SettingsCopy().dateSeparator; }
void SetDateSeparator(char separator) {
    ChangeSettings([&](FormatSettings& s) { s.dateSeparator = separator; });
}
char TimeSeparator() { return SettingsCopy().timeSeparator; }
void SetTimeSeparator(char separator) {
    ChangeSettings([&](FormatSettings& s) { s.timeSeparator = separator; });
}
std::string ShortDateFormat() { return SettingsCopy().shortDateFormat; }
void SetShortDateFormat(const std::string& format) {
    ChangeSettings([&](FormatSettings& s) { s.shortDateFormat = format; });
}
std::string LongTimeFormat() { return SettingsCopy().longTimeFormat; }
void SetLongTimeFormat(const std::string& format) {
    ChangeSettings([&](FormatSettings& s) { s.longTimeFormat = format; });
}
void ResetFormatSettings() {
    ChangeSettings([](FormatSettings& s) { s = FormatSettings(); });
}

// ---- Date and time texts ---------------------------------------------------------------------

double Now() {
    // <chrono> cannot be compiled with the GB execution character set, so ask the C library.
    timespec now{};
    // Wall-clock time is split into local calendar fields and then encoded like any other date.
    clock_gettime(CLOCK_REALTIME, &now);
    std::time_t seconds = now.tv_sec;
    int ms = int(now.tv_nsec / 1000000);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_sec can be 60 in a leap second; clamping to 59 keeps EncodeTime from throwing.
    return EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) +
           EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), ms);
}

// floor drops the time of day and leaves midnight of today.
double Date() { return std::floor(Now()); }

namespace {

const char* const kShortDayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDayNames[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
const char* const kShortMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonthNames[] = {"January", "February", "March",     "April",
                                       "May",     "June",     "July",      "August",
                                       "September", "October", "November", "December"};

// Zero-pads the magnitude and puts the sign in front, so Padded(-5, 2) gives "-05".
std::string Padded(int value, int digits) {
    std::string s = std::to_string(value < 0 ? -value : value);
    if (int(s.size()) < digits) s.insert(0, size_t(digits - int(s.size())), '0');
    return value < 0 ? "-" + s : s;
}

// ASCII-only upper case, used to match pattern letters in any case.
char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

// How many times the letter repeats at `at`, ignoring case.
size_t RunLength(const std::string& p, size_t at) {
    size_t n = 1;
    while (at + n < p.size() && Upper(p[at + n]) == Upper(p[at])) ++n;
    return n;
}

bool StartsWithNoCase(const std::string& p, size_t at, const char* word) {
    for (size_t i = 0; word[i]; ++i)
        if (at + i >= p.size() || Upper(p[at + i]) != Upper(word[i])) return false;
    return true;
}

struct DateParts {
    int year, month, day, hour, minute, second, ms, weekday;
};

void AppendDateTime(std::string& out, const std::string& p, const DateParts& t,
                    const FormatSettings& settings, int depth);

// One pattern element at `at`; returns the position after it.
size_t AppendElement(std::string& out, const std::string& p, size_t at, const DateParts& t,
                     const FormatSettings& settings, bool& lastWasHour, int depth) {
    // The run length chooses the element's form, and the returned position may take fewer letters
    // than the run, leaving the rest for the next call: "hhh" writes a padded hour and then an
    // unpadded one.
    char c = Upper(p[at]);
    size_t run = RunLength(p, at);
    // The hour flag is cleared here and only the H case sets it again, so "m" means minutes only
    // right after an hour.
    bool hourBefore = lastWasHour;
    lastWasHour = false;
    switch (c) {
        case 'Y':
            // "yy" gives the last two digits of the year and three or more letters give four, so
            // 2024 prints as "24" or "2024".
            out += run <= 2 ? Padded(t.year % 100, 2) : Padded(t.year, 4);
            return at + run;
        case 'M':
            // After an hour, "m" or "mm" means minutes, as in "hh:mm".
            if (hourBefore && run <= 2) {
                out += run == 1 ? std::to_string(t.minute) : Padded(t.minute, 2);
            } else if (run == 1 || run == 2) {
                out += run == 1 ? std::to_string(t.month) : Padded(t.month, 2);
            } else {
                // "mmm" gives the short month name and "mmmm" or longer the long one; at most four
                // letters are consumed.
                out += run == 3 ? kShortMonthNames[t.month - 1] : kLongMonthNames[t.month - 1];
                run = std::min<size_t>(run, 4);
            }
            return at + run;
        case 'D':
            // "ddddd" expands the short date pattern only at depth 0, so a short date pattern that
            // contains it cannot recurse.
            if (run <= 2) out += run == 1 ? std::to_string(t.day) : Padded(t.day, 2);
            else if (run == 3) out += kShortDayNames[t.weekday - 1];
            else if (run == 4) out += kLongDayNames[t.weekday - 1];
            else if (depth == 0) {
                AppendDateTime(out, settings.shortDateFormat, t, settings, depth + 1);
                run = std::min<size_t>(run, 5);
            }
            return at + run;
        case 'H': {
            int hour = t.hour;
            size_t end = at + std::min<size_t>(run, 2);
            // "h" followed by am/pm writes the twelve-hour clock.
            size_t look = end;
            while (look < p.size() && p[look] != '"' && p[look] != '\'' &&
                   !StartsWithNoCase(p, look, "am/pm") && !StartsWithNoCase(p, look, "ampm"))
                ++look;
            if (look < p.size() && p[look] != '"' && p[look] != '\'') {
                hour %= 12;
                if (hour == 0) hour = 12;
            }
            out += run == 1 ? std::to_string(hour) : Padded(hour, 2);
            lastWasHour = true;
            return end;
        }
        case 'N':
            out += run == 1 ? std::to_string(t.minute) : Padded(t.minute, 2);
            return at + std::min<size_t>(run, 2);
        case 'S':
            out += run == 1 ? std::to_string(t.second) : Padded(t.second, 2);
            return at + std::min<size_t>(run, 2);
        case 'Z':
            // "z" and "zz" write the milliseconds unpadded; "zzz" pads them to three digits.
            out += run >= 3 ? Padded(t.ms, 3) : std::to_string(t.ms);
            return at + std::min<size_t>(run, 3);
        case 'C':
            // "c" writes the short date and, when any time part is non-zero, a space and the long
            // time; nested, it writes nothing.
            if (depth == 0) {
                AppendDateTime(out, settings.shortDateFormat, t, settings, depth + 1);
                if (t.hour || t.minute || t.second || t.ms) {
                    out += ' ';
                    AppendDateTime(out, settings.longTimeFormat, t, settings, depth + 1);
                }
            }
            return at + 1;
        case 'T':
            // "tt" writes the long time pattern at depth 0 and nothing when nested; a single "t"
            // writes the hour and minute joined by the time separator.
            if (run >= 2 && depth == 0)
                AppendDateTime(out, settings.longTimeFormat, t, settings, depth + 1);
            else if (run == 1)
                out += Padded(t.hour, 2) + settings.timeSeparator + Padded(t.minute, 2);
            return at + std::min<size_t>(run, 2);
        case 'A':
            if (StartsWithNoCase(p, at, "am/pm")) {
                // The case of the first letter sets the case of the whole "am/pm" marker; "ampm"
                // always writes upper case.
                bool upper = p[at] == 'A';
                out += t.hour < 12 ? (upper ? "AM" : "am") : (upper ? "PM" : "pm");
                return at + 5;
            }
            if (StartsWithNoCase(p, at, "ampm")) {
                out += t.hour < 12 ? "AM" : "PM";
                return at + 4;
            }
            // A lone "a" that starts no marker is copied as it is.
            out += p[at];
            return at + 1;
        case '/':
            // "/" and ":" in the pattern are replaced by the current separators.
            out += settings.dateSeparator;
            return at + 1;
        case ':':
            out += settings.timeSeparator;
            return at + 1;
        case '"':
        case '\'': {
            // Quoted text is copied without its quotes, and an unclosed quote runs to the end of
            // the pattern.
            size_t close = p.find(p[at], at + 1);
            if (close == std::string::npos) close = p.size();
            out.append(p, at + 1, close - at - 1);
            return std::min(close + 1, p.size());
        }
        default:
            out += p[at];
            return at + 1;
    }
}

void AppendDateTime(std::string& out, const std::string& p, const DateParts& t,
                    const FormatSettings& settings, int depth) {
    bool lastWasHour = false;
    size_t at = 0;
    while (at < p.size()) {
        char c = Upper(p[at]);
        // Only these characters start an element; anything else is copied through.
        bool dateTimeLetter = std::string_view("YMDHNSZCTA/:\"'").find(c) != std::string::npos;
        if (!dateTimeLetter) {
            // Keep a double-byte character whole: its trail byte may look like a letter.
            size_t n = IsLeadByte(static_cast<unsigned char>(p[at])) && at + 1 < p.size() ? 2 : 1;
            out.append(p, at, n);
            at += n;
            continue;
        }
        bool hourBefore = lastWasHour;
        at = AppendElement(out, p, at, t, settings, lastWasHour, depth);
        // An hour stays "just before" across separators until the next letter.
        if (!lastWasHour && c == ':') lastWasHour = hourBefore;
    }
}

}  // namespace

std::string FormatDateTime(const std::string& pattern, double date) {
    // Decodes the date into parts once. DecodeDate and DayOfWeek throw for a date outside the
    // calendar range, and a single settings snapshot serves every nested pattern.
    DateParts t{};
    DecodeDate(date, t.year, t.month, t.day);
    DecodeTime(date, t.hour, t.minute, t.second, t.ms);
    t.weekday = DayOfWeek(date);
    std::string out;
    AppendDateTime(out, pattern, t, SettingsCopy(), 0);
    return out;
}

std::string DateToStr(double date) { return FormatDateTime(ShortDateFormat(), date); }

// ---- Format ----------------------------------------------------------------------------------

namespace {

[[noreturn]] void InvalidFormat(const std::string& format) {
    throw EConvertError("Format '" + format + "' invalid or incompatible with argument");
}

struct FormatCursor {
    const std::string& format;
    const std::vector<Variant>& args;
    size_t next = 0;  // the next argument to take

    // Each conversion takes the next argument, and running past the end throws instead of reading
    // beyond the list.
    const Variant& Take() {
        if (next >= args.size()) throw EConvertError("No argument for format '" + format + "'");
        return args[next++];
    }
};

// Only integer Variants satisfy %d, %u and %x; floats and dates are rejected.
bool IsInteger(const Variant& v) { return v.Kind() == VarKind::Integer; }
bool IsNumber(const Variant& v) {
    return v.Kind() == VarKind::Integer || v.Kind() == VarKind::Float || v.Kind() == VarKind::Date;
}

std::string IntegerText(const Variant& v, char type, int precision) {
    int64_t n = v.AsInt64();
    std::string digits;
    bool negative = false;
    if (type == 'X') {
        char buffer[32];
        // Hex shows a negative value as its 64-bit two's complement, so -1 gives
        // "FFFFFFFFFFFFFFFF".
        std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(n));
        digits = buffer;
    } else if (type == 'U') {
        // %u keeps the low 32 bits, so -1 gives "4294967295".
        digits = std::to_string(static_cast<uint32_t>(n));
    } else {
        negative = n < 0;
        // The magnitude is taken unsigned, so the int64 minimum negates without overflow.
        digits = negative ? std::to_string(0 - static_cast<uint64_t>(n)) : std::to_string(n);
    }
    // Precision is a minimum digit count applied before the sign is added back: "%.4d" with -5
    // gives "-0005".
    if (precision > 0 && int(digits.size()) < precision)
        digits.insert(0, size_t(precision - int(digits.size())), '0');
    return negative ? "-" + digits : digits;
}

std::string GroupThousands(const std::string& fixed) {
    // Puts a comma before each group of three integer digits, so "-1234567.50" becomes
    // "-1,234,567.50".
    size_t start = fixed[0] == '-' ? 1 : 0;
    size_t dot = fixed.find('.');
    size_t end = dot == std::string::npos ? fixed.size() : dot;
    std::string out = fixed.substr(0, start);
    for (size_t i = start; i < end; ++i) {
        out += fixed[i];
        size_t left = end - i - 1;
        if (left > 0 && left % 3 == 0) out += ',';
    }
    return out + fixed.substr(end);
}

std::string FloatText(double value, char type, int precision) {
    char buffer[400];
    switch (type) {
        case 'F':
        case 'N':
            // The fixed and number forms default to two decimals and stop at 18.
            std::snprintf(buffer, sizeof buffer, "%.*f", precision < 0 ? 2 : std::min(precision, 18),
                          value);
            return type == 'N' ? GroupThousands(buffer) : std::string(buffer);
        case 'E': {
            std::snprintf(buffer, sizeof buffer, "%.*E",
                          (precision < 0 ? 15 : std::clamp(precision, 1, 18)) - 1, value);
            // The run-time library writes the exponent with at least three digits.
            std::string text = buffer;
            size_t e = text.find('E');
            // Pads a two-digit exponent to three, so "E+03" becomes "E+003".
            if (e != std::string::npos && text.size() - e - 2 < 3) text.insert(e + 2, "0");
            return text;
        }
        default:  // 'G'
            std::snprintf(buffer, sizeof buffer, "%.*G",
                          precision < 0 ? 15 : std::clamp(precision, 1, 18), value);
            return buffer;
    }
}

// A number in the specifier ("*" takes it from the arguments).
int ReadCount(FormatCursor& cur, size_t& i) {
    const std::string& f = cur.format;
    // "*" takes an integer argument clamped to 0..4096, so a negative one becomes 0.
    if (i < f.size() && f[i] == '*') {
        ++i;
        const Variant& v = cur.Take();
        if (!IsInteger(v)) InvalidFormat(f);
        return int(std::clamp<int64_t>(v.AsInt64(), 0, 4096));
    }
    int n = 0;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
        // Capping every step at 4096 keeps a long run of digits from overflowing int.
        n = std::min(n * 10 + (f[i] - '0'), 4096);  // a width is never meant to be huge
        ++i;
    }
    return n;
}

}  // namespace

std::string Format(const std::string& format, const std::vector<Variant>& args) {
    FormatCursor cur{format, args};
    std::string out;
    for (size_t i = 0; i < format.size();) {
        // Copies literal text up to the next "%" in one append.
        if (format[i] != '%') {
            size_t next = format.find('%', i);
            if (next == std::string::npos) next = format.size();
            out.append(format, i, next - i);
            i = next;
            continue;
        }
        ++i;
        // "%%" writes one percent sign and takes no argument.
        if (i < format.size() && format[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // [index:] moves to that argument
        size_t digitsEnd = format.find_first_not_of("0123456789", i);
        // "%N:" sets the cursor to argument N, so "%0:s %0:s" writes the first argument twice; the
        // digits are cut to nine and the index capped at 4096 before use.
        if (digitsEnd != std::string::npos && digitsEnd > i && format[digitsEnd] == ':') {
            cur.next = size_t(std::min(std::stoul(format.substr(i, digitsEnd - i).substr(0, 9)),
                                       4096ul));
            i = digitsEnd + 1;
        }
        bool left = false;
        if (i < format.size() && format[i] == '-') {
            left = true;
            ++i;
        }
        // Width and precision may each be digits or "*", and each "*" takes an argument before the
        // converted value.
        int width = ReadCount(cur, i);
        int precision = -1;
        if (i < format.size() && format[i] == '.') {
            ++i;
            precision = ReadCount(cur, i);
        }
        // A "%" with no type letter after it is invalid.
        if (i >= format.size()) InvalidFormat(format);
        // Type letters may be upper or lower case.
        char type = Upper(format[i++]);
        std::string text;
        switch (type) {
            case 'D':
            case 'U':
            case 'X': {
                const Variant& v = cur.Take();
                if (!IsInteger(v)) InvalidFormat(format);
                text = IntegerText(v, type, precision);
                break;
            }
            case 'S': {
                const Variant& v = cur.Take();
                // %s accepts only text Variants, and a precision cuts the text to that many bytes.
                if (!v.IsText()) InvalidFormat(format);
                text = v.AsString();
                if (precision >= 0 && size_t(precision) < text.size()) text.resize(size_t(precision));
                break;
            }
            case 'F':
            case 'E':
            case 'G':
            case 'N': {
                const Variant& v = cur.Take();
                // Integer and date Variants are accepted and read as float.
                if (!IsNumber(v)) InvalidFormat(format);
                text = FloatText(v.AsFloat(), type, precision);
                break;
            }
            default:
                InvalidFormat(format);
        }
        // Pads with leading spaces unless "-" asked for trailing ones; text longer than the width
        // is never cut.
        if (int(text.size()) < width) {
            std::string pad(size_t(width) - text.size(), ' ');
            text = left ? text + pad : pad + text;
        }
        out += text;
    }
    return out;
}

// Lets a call pass its arguments in braces, as in Format(pattern, {a, b}).
std::string Format(const std::string& format, std::initializer_list<Variant> args) {
    return Format(format, std::vector<Variant>(args));
}

// ---- Paths -----------------------------------------------------------------------------------

bool IsPathDelimiter(char c) { return c == '/' || c == '\\'; }

namespace {
// The last "/" or "\\" that is not the trail byte of a double-byte character.
size_t LastDelimiter(const std::string& path) {
    // Skipping a lead byte together with its trail byte keeps a trail byte equal to "\" from
    // counting as a delimiter.
    size_t last = std::string::npos;
    for (size_t i = 0; i < path.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(path[i]))) {
            ++i;
            continue;
        }
        if (IsPathDelimiter(path[i])) last = i;
    }
    return last;
}
}  // namespace

std::string PlatformPath(const std::string& path) {
    std::string out = path;
    // Turns backslashes into PathDelim and leaves the trail bytes of double-byte characters
    // untouched.
    for (size_t i = 0; i < out.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(out[i])))
            ++i;
        else if (out[i] == '\\')
            out[i] = PathDelim;
    }
    return out;
}

std::string ExtractFileName(const std::string& path) {
    size_t cut = LastDelimiter(path);
    // With no delimiter, the whole path is the name.
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string ExtractFilePath(const std::string& path) {
    size_t cut = LastDelimiter(path);
    // Keeps the trailing delimiter, so "a/b/c.txt" gives "a/b/".
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string ExtractFileExt(const std::string& path) {
    std::string name = ExtractFileName(path);
    // Searches only the name, so a dot in a folder does not count; the extension keeps its dot, as
    // in ".txt".
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ChangeFileExt(const std::string& path, const std::string& extension) {
    size_t nameStart = ExtractFilePath(path).size();
    size_t dot = path.rfind('.');
    // A dot before the name belongs to a folder, so the extension is appended rather than cut
    // there: "a.d/file" with ".txt" gives "a.d/file.txt".
    size_t cut = dot == std::string::npos || dot < nameStart ? path.size() : dot;
    return path.substr(0, cut) + extension;
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
    // Leaves an empty path alone and adds PathDelim only when the last character is not already a
    // delimiter.
    if (path.empty() || LastDelimiter(path) == path.size() - 1) return path;
    return path + PathDelim;
}

bool IsDriveOrShareRooted(const std::string& path) {
    // Treats a "C:" drive prefix, or a path that starts with two delimiters, as rooted.
    bool drive = path.size() >= 2 && path[1] == ':' &&
                 ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    bool share = path.size() >= 2 && IsPathDelimiter(path[0]) && IsPathDelimiter(path[1]);
    return drive || share;
}

// ---- Files and the environment ---------------------------------------------------------------

bool FileExists(const std::string& path) {
    std::error_code ec;
    // The error_code overloads keep these queries from throwing, and an error reads as false.
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

bool DirectoryExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

bool ForceDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    // Success is judged by whether the directory exists afterwards, so one that already existed
    // returns true.
    return DirectoryExists(path);
}

bool AppendLineToFile(const std::string& path, const std::string& line) {
    // Opens in binary append mode, creating the file if needed, and ends the line with CR LF.
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) return false;
    bool ok = std::fwrite(line.data(), 1, line.size(), f) == line.size() &&
              std::fwrite("\r\n", 1, 2, f) == 2;
    // fclose runs even after a failed write, and a failure of fclose itself also counts.
    return std::fclose(f) == 0 && ok;
}

bool DeleteFile(const std::string& path) {
    std::error_code ec;
    // Only regular files are removed; a directory returns false.
    return FileExists(path) && std::filesystem::remove(path, ec);
}

std::string GetTempFolder() {
    const char* env = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    std::string folder = env && *env ? env : "/tmp";
    folder = IncludeTrailingPathDelimiter(folder);
    // A folder longer than 255 characters falls back to "/tmp/".
    return folder.size() <= 255 ? folder : "/tmp/";
}

std::string ApplicationExeName() {
    std::error_code ec;
    // Reads the /proc link to the running executable; any error yields an empty name.
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : path.string();
}

std::string ApplicationFolder() { return ExtractFilePath(ApplicationExeName()); }

std::string GetUserName() {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // The entry's strings live in this buffer, so the name is copied into the returned string
    // before the buffer goes.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name)
        return found->pw_name;
    // Falls back to the USER and then the LOGNAME environment variable when no passwd name is
    // found.
    for (const char* name : {"USER", "LOGNAME"})
        if (const char* env = std::getenv(name); env && *env) return env;
    return {};
}

std::string GetComputerName() {
    char buffer[256] = {};
    // One byte is held back so the zero-filled buffer stays terminated even when the name is cut
    // short.
    if (gethostname(buffer, sizeof buffer - 1) != 0) return {};
    return buffer;
}

}  // namespace krv
