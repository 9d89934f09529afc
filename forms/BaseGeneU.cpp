/*
 * Provides the job form's routines that need no form. Message id texts are split into a type, a
 * number and argument slots, and the type letter then picks the dialog kind and the default
 * buttons. Message texts are formatted with a fallback that does not let Format's exceptions
 * escape. Date and year-month texts are turned into masks, blank texts and compact digit strings,
 * all keyed by one style number and a separator reduced by DateSeparatorOf. The rest reads comma
 * lists of required fields, keeps displaced event handlers in one map, and splits and moves the
 * texts of stored schemes.
 */
#include "forms/BaseGeneU.h"

#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>

#include "platform/SysUtils.h"
#include "runtime/LibStrs.h"

namespace krv {

namespace {

// Splits "T;000013;a;b" into its fields; fields past the last argument slot stay joined with
// their ";" in that slot.
std::vector<std::string> SplitIdText(const std::string& idText) {
    // With 10 argument slots there are 12 fields at most. The loop cuts 11 of them, and whatever
    // remains goes whole into the 12th.
    constexpr size_t kMaxFields = 2 + kMessageArgumentCount;
    std::vector<std::string> fields;
    size_t start = 0;
    while (fields.size() + 1 < kMaxFields) {
        const size_t semicolon = idText.find(';', start);
        if (semicolon == std::string::npos) break;
        fields.push_back(idText.substr(start, semicolon - start));
        start = semicolon + 1;
    }
    // The tail is always pushed, so even an empty text gives one field and fields[0] can always be
    // read.
    fields.push_back(idText.substr(start));
    return fields;
}

}  // namespace

TMessageId ParseMessageId(const std::string& idText) {
    const std::vector<std::string> fields = SplitIdText(idText);
    TMessageId id;
    id.type = fields[0];
    id.number = fields.size() > 1 ? fields[1] : "";
    // Every slot starts as an empty-string variant, so callers can index all slots whatever the
    // text supplied.
    id.arguments.assign(kMessageArgumentCount, Variant(std::string()));
    for (size_t i = 2; i < fields.size(); ++i) id.arguments[i - 2] = fields[i];
    int64_t value = 0;
    // Example: "E;000013" parses to 13 and is shown. "I;-000004" parses to -4, so it is log-only,
    // and the step below turns its number into "000004". "X;abc" fails to parse and is log-only as
    // well.
    id.shown = TryStrToInt64(id.number, value) && value > 0;
    // Log-only messages carry a sign (or are malformed): the lookup goes without it.
    if (!id.shown && !id.number.empty()) id.number.erase(0, 1);
    return id;
}

TMsgDlgType MessageDialogKind(const std::string& type) {
    // The comparison ignores case through the upper-cased copy. A type of more than one letter
    // matches nothing and falls through to the last return.
    const std::string letter = UpperCase(type);
    if (letter == "C" || letter == "D" || letter == "W") return mtWarning;
    if (letter == "E") return mtError;
    if (letter == "I") return mtInformation;
    if (letter == "Q") return mtConfirmation;
    return mtCustom;
}

TMsgDlgButtons MessageDefaultButtons(const std::string& type) {
    const std::string letter = UpperCase(type);
    if (letter == "C" || letter == "Q" || letter == "W") return mbOKCancel;
    if (letter == "D") return mbYesNoCancel;
    // "E", "I" and any unknown type get the OK button only.
    return TMsgDlgButtons{mbOK};
}

std::string FormatMessageText(const std::string& text, const std::vector<Variant>& arguments) {
    try {
        // Any std::exception from Format is caught. For example, if Format throws for "%d" with
        // the text argument "x", the result is "%d\rx;".
        return Format(text, arguments);
    } catch (const std::exception&) {
        std::string fallback = text + "\r";
        for (const Variant& argument : arguments) fallback += VarToStr(argument) + ";";
        return fallback;
    }
}

std::vector<Variant> MessageArguments(const Variant& arguments) {
    // An array gives its elements as they are. Empty and Null give no arguments rather than one
    // blank argument.
    if (VarIsArray(arguments)) return arguments.Elements();
    if (arguments.IsEmpty() || arguments.IsNull()) return {};
    return {arguments};
}

void AppendLogEntryOnce(std::string& log, const std::string& text) {
    const std::string entry = text + "; ";
    // An entry matches only as a whole, either at the start of the log or right after "; ".
    // Example: with log "AB; B; ", the text "B" is found as "; B; " and nothing is added. The text
    // "A" is appended, because "A; " neither starts the log nor follows "; ".
    const bool held = log.compare(0, entry.size(), entry) == 0 || log.find("; " + entry) != std::string::npos;
    if (!held) log += entry;
}

std::string ProgramCodeOfFile(const std::string& fileName, bool libraryBuild) {
    const int moduleLetters = libraryBuild ? 1 : 2;
    // The result is computed as an int, so a very short name goes negative instead of wrapping
    // around, and std::max then lifts it to 6. Example: "ABCDEF12.exe", not a library build: 12 -
    // 4 - 2 = 6, which gives "ABCDEF".
    const int length = static_cast<int>(fileName.size() - ExtractFileExt(fileName).size()) - moduleLetters;
    return Copy(fileName, 1, std::max(length, 6));
}

bool IsLibraryFileName(const std::string& path) {
    const std::string extension = ExtractFileExt(path);
    return SameText(extension, ".Dll") || SameText(extension, ".so");
}

std::string InventoryCategoryDefault(const std::string& upperCaseName, bool englishInterface) {
    struct Default {
        const char* name;
        const char* english;
        const char* chinese;
    };
    // Only these four exact names match, so the caller must upper-case the name first.
    static const Default defaults[] = {
        {"SYS007", "Inv.Cate.1", "商品分类方式一"},
        {"SYS008", "Inv.Cate.2", "商品分类方式二"},
        {"SYS009", "Inv.Cate.3", "商品分类方式三"},
        {"SYS010", "Inv.Cate.4", "商品分类方式四"},
    };
    for (const Default& d : defaults)
        if (upperCaseName == d.name) return englishInterface ? d.english : d.chinese;
    return "";
}

std::string ExceptionText(const std::exception& error) {
    if (const auto* known = dynamic_cast<const Exception*>(&error))
        return known->Message().empty() ? known->ClassName() : known->Message();
    // Other exceptions give what(), or the fixed word "Exception" when what() is empty.
    return *error.what() ? error.what() : "Exception";
}

const Variant& ElementOr(const Variant& array, int index) {
    // One shared empty variant. Because it is static, the reference returned to the caller stays
    // valid.
    static const Variant missing;
    // Any failed test gives the empty variant instead of an out-of-range access, for example a
    // two-dimensional array or an index of HighBound() + 1.
    if (!VarIsArray(array) || array.DimCount() != 1 || index < array.LowBound() || index > array.HighBound())
        return missing;
    return array[index];
}

char LocaleDateSeparator() {
    // The locale's date format ("%m/%d/%y"): the first character that is no conversion.
    const std::string format = nl_langinfo(D_FMT);
    for (size_t i = 0; i < format.size(); ++i) {
        // A '%' and the conversion letter after it are skipped together: the increment here plus
        // the loop's own.
        if (format[i] == '%') {
            ++i;
            continue;
        }
        // Letters and digits outside a conversion are not taken as separators; the first other
        // character wins. Example: "%d.%m.%Y" returns '.'.
        if (!std::isalnum(static_cast<unsigned char>(format[i]))) return format[i];
    }
    // A format with no literal at all, such as "%F", falls back to '/'.
    return '/';
}

}  // namespace krv

namespace krv {

// ---- date and year-month texts -------------------------------------------------------------------

namespace {

// The separator as a mask literal: mask metacharacters need their escape.
std::string MaskLiteral(const std::string& separator) {
    // A one-character separator from this set gets a backslash so the mask reads it as a literal.
    // For example "#" becomes "\#", while "-" and longer separators are returned unchanged.
    static const std::string kMetacharacters = "09#LlAaCc\\_<>!;";
    const bool escaped = separator.size() == 1 && kMetacharacters.find(separator[0]) != std::string::npos;
    return escaped ? "\\" + separator : separator;
}

// Styles 2 and 3 put the year last.
bool DayOrMonthFirst(int style) { return style == 2 || style == 3; }

// Republic-of-China years are written with three digits, Western years with four.
int YearDigits(int style) { return style == 4 || style == 5 ? 3 : 4; }

// The fields of a date in the order of the style, the year field as `year` and the others as
// `twoDigits`, joined by `separator`.
std::string JoinDateFields(int style, bool withDay, const std::string& year, const std::string& twoDigits,
                           const std::string& separator) {
    // The list starts with one or two copies of the two-digit field. Day and month need no
    // distinction here because both have the same width.
    std::vector<std::string> fields(withDay ? 2 : 1, twoDigits);
    // The year goes last for styles 2 and 3 and first for every other style. Example: style 1 with
    // a day gives year, "99", "99".
    if (DayOrMonthFirst(style))
        fields.push_back(year);
    else
        fields.insert(fields.begin(), year);
    std::string joined;
    // The separator goes only between fields, never in front of the first one.
    for (const std::string& field : fields) joined += (joined.empty() ? "" : separator) + field;
    return joined;
}

std::string MaskOf(int style, const std::string& separator, bool withDay) {
    // Example: style 4, year-month, with "-" gives "999-99;1; ".
    return JoinDateFields(style, withDay, std::string(YearDigits(style), '9'), "99",
                          MaskLiteral(DateSeparatorOf(separator))) +
           ";1; ";
}

std::string BlankOf(int style, const std::string& separator, bool withDay) {
    // This uses the raw separator, not the escaped literal, because the result is text as it is
    // displayed. Example: style 2 with "/" gives "  /  /    ".
    return JoinDateFields(style, withDay, std::string(YearDigits(style), ' '), "  ",
                          DateSeparatorOf(separator));
}

// The trimmed fields of a text split at the separator.
std::vector<std::string> SplitFields(const std::string& text, const std::string& separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        // Each field is trimmed: "1 / 2 /3" gives "1", "2", "3". A text without the separator
        // gives a single field.
        fields.push_back(Trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos) return fields;
        // The whole separator is skipped, and a separator from DateSeparatorOf may be two bytes
        // long.
        start = end + separator.size();
    }
}

bool WholeNumber(const std::string& text, int64_t& value) {
    // Beyond 32 bits a part is no number of a date: it would only overflow the year arithmetic.
    return TryStrToInt64(text, value) && value >= INT32_MIN && value <= INT32_MAX;
}

// "%d%.2d%.2d" of year, month and day; "%d%.2d" without a day.
std::string DigitsOf(int64_t year, int64_t month, const int64_t* day) {
    // 64 bytes are enough for three numbers that WholeNumber limits to 32 bits, even after 1911 is
    // added to the year.
    char buffer[64];
    // "%.2lld" pads to at least two digits: month 5 becomes "05", while 123 stays "123".
    if (day)
        std::snprintf(buffer, sizeof buffer, "%lld%.2lld%.2lld", static_cast<long long>(year),
                      static_cast<long long>(month), static_cast<long long>(*day));
    else
        std::snprintf(buffer, sizeof buffer, "%lld%.2lld", static_cast<long long>(year), static_cast<long long>(month));
    return buffer;
}

}  // namespace

std::string DateSeparatorOf(const std::string& setting) {
    // An empty setting, or a lead byte without its trail byte, names no separator: the default
    // serves instead.
    const std::string separator = FirstCharacter(setting);
    return separator.empty() ? "/" : separator;
}

std::string DateMaskOf(int style, const std::string& separator) { return MaskOf(style, separator, true); }

std::string YearMonthMaskOf(int style, const std::string& separator) { return MaskOf(style, separator, false); }

std::string BlankDateOf(int style, const std::string& separator) { return BlankOf(style, separator, true); }

std::string BlankYearMonthOf(int style, const std::string& separator) { return BlankOf(style, separator, false); }

std::string NormalizeDateText(const std::string& text, int style, const std::string& separator) {
    const std::string trimmed = Trim(text);
    // Both sides are trimmed because an empty masked edit trims down to its separators alone, for
    // example "/  /" for style 1.
    if (trimmed.empty() || trimmed == Trim(BlankDateOf(style, separator))) return "";
    const std::vector<std::string> fields = SplitFields(trimmed, DateSeparatorOf(separator));
    int64_t parts[3];
    // A wrong field count or a non-number returns the trimmed text, so the caller's validity test
    // sees the user's own input.
    if (fields.size() != 3) return trimmed;
    for (int i = 0; i < 3; ++i)
        if (!WholeNumber(fields[i], parts[i])) return trimmed;
    const int64_t a = parts[0], b = parts[1], c = parts[2];
    // Example: style 3 with "31/12/2023" gives a=31, b=12, c=2023, which becomes "20231231". Style
    // 4 with "112/5/1" becomes "20230501".
    switch (style) {
        case 1: return DigitsOf(a, b, &c);
        case 2: return DigitsOf(c, a, &b);
        case 3: return DigitsOf(c, b, &a);
        case 4:
        case 5: return DigitsOf(a + 1911, b, &c);
        // An unknown style gives "" even for a well-formed text.
        default: return "";
    }
}

std::string NormalizeYearMonthText(const std::string& text, int style, const std::string& separator) {
    const std::string trimmed = Trim(text);
    if (trimmed.empty() || trimmed == Trim(BlankYearMonthOf(style, separator))) return "";
    const std::vector<std::string> fields = SplitFields(trimmed, DateSeparatorOf(separator));
    int64_t a = 0, b = 0;
    // A year or month of 0 is refused here, whereas NormalizeDateText lets zeros through.
    if (fields.size() != 2 || !WholeNumber(fields[0], a) || !WholeNumber(fields[1], b) || a == 0 || b == 0)
        return trimmed;
    switch (style) {
        case 1: return DigitsOf(a, b, nullptr);
        case 2:
        // Both month-first styles put the year in the second field: "05/2023" gives "202305".
        case 3: return DigitsOf(b, a, nullptr);
        case 4:
        case 5: return DigitsOf(a + 1911, b, nullptr);
        default: return "";
    }
}

// ---- field lists ---------------------------------------------------------------------------------

std::vector<std::string> ListItems(const std::string& list) {
    std::vector<std::string> items;
    // Empty items, such as those from ",," or a trailing comma, are dropped.
    for (const std::string& item : SplitFields(list, ","))
        if (!item.empty()) items.push_back(item);
    return items;
}

bool ListHasItem(const std::string& list, const std::string& name) {
    const std::string wanted = Trim(name);
    if (wanted.empty()) return false;
    for (const std::string& item : ListItems(list))
        if (SameText(item, wanted)) return true;
    return false;
}

TRequiredItem ParseRequiredItem(const std::string& item) {
    const std::vector<std::string> fields = SplitFields(item, ";");
    TRequiredItem required;
    // SplitFields always yields at least one field, so fields[0] exists even for an empty item.
    required.name = fields[0];
    int64_t number = 0;
    if (fields.size() > 1) {
        const std::string& flag = fields[1];
        // Example: "ed01;N" and "ed01;0" are not tested, while "ed01;-1", "ed01;Y" and a plain
        // "ed01" are.
        required.tested = !(SameText(flag, "N") || (TryStrToInt64(flag, number) && number != -1));
    }
    // A part outside 0..3, or one that is not a number, leaves the default 0.
    if (fields.size() > 2 && TryStrToInt64(fields[2], number) && number >= 0 && number <= 3)
        required.part = static_cast<int>(number);
    return required;
}

// ---- displaced handlers --------------------------------------------------------------------------

void TDisplacedHandlers::Store(const TComponent* control, const std::string& event, const TNotifyEvent& handler) {
    // emplace leaves a pair that is already present untouched, which is how the first handler is
    // kept.
    if (handler.Assigned()) handlers_.emplace(std::make_pair(control, event), handler);
}

const TNotifyEvent& TDisplacedHandlers::Find(const TComponent* control, const std::string& event) const {
    static const TNotifyEvent none;
    const auto found = handlers_.find({control, event});
    return found == handlers_.end() ? none : found->second;
}

TNotifyEvent TDisplacedHandlers::Take(const TComponent* control, const std::string& event) {
    const auto found = handlers_.find({control, event});
    if (found == handlers_.end()) return {};
    TNotifyEvent handler = std::move(found->second);
    handlers_.erase(found);
    return handler;
}

void TDisplacedHandlers::Forget(const TComponent* component) {
    // Both kinds of entry go: those keyed by the component, and those whose handler's Data() is
    // the component.
    std::erase_if(handlers_, [component](const auto& entry) {
        return entry.first.first == component || entry.second.Data() == static_cast<const void*>(component);
    });
}

// ---- scheme texts --------------------------------------------------------------------------------

std::vector<std::string> SchemeNameEntries(const std::string& names) {
    // A blank text gives no entries rather than one empty entry.
    if (Trim(names).empty()) return {};
    std::vector<std::string> entries = SplitFields(names, ";");
    // Example: "a.x;b.y;" gives "a.x" and "b.y", while "a.x;;b.y" keeps its empty middle entry.
    if (entries.back().empty() && TrimRight(names).ends_with(';')) entries.pop_back();
    return entries;
}

bool SplitSchemeEntry(const std::string& entry, std::string& control, std::string& property) {
    // Only the first dot splits: "p1.font.size" gives control "p1" and property "font.size".
    const size_t dot = entry.find('.');
    if (dot == std::string::npos) return false;
    control = Trim(entry.substr(0, dot));
    property = Trim(entry.substr(dot + 1));
    return !control.empty() && !property.empty();
}

std::vector<std::string> SchemeValueLines(const std::string& values) {
    std::vector<std::string> lines;
    size_t start = 0;
    // The loop stops once start reaches the end. A text ending in CR LF therefore adds no empty
    // last line, and "" gives no lines at all.
    while (start < values.size()) {
        const size_t end = values.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(values.substr(start));
            break;
        }
        lines.push_back(values.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

std::string BlankSchemeSeparators(const std::string& value) {
    std::string blanked = value;
    for (char& c : blanked)
        if (c == '\r' || c == '\n' || c == '\x01' || c == '\x03' || c == '\x04') c = ' ';
    return blanked;
}

std::string ApplySchemeDateRule(const std::string& ymd, const std::string& record, int flagField) {
    const std::string separator(1, kFieldSep);
    // field(0) is the tick at flagField, and fields 1 to 4 are N, unit, mode and D.
    const auto field = [&](int offset) { return GetDelimitedItem(record, separator, flagField + offset); };
    const std::string n = field(1), unit = field(2), mode = field(3), d = field(4);
    // The unit takes no part in the all-zero test. When N, mode and D are all "0", the date stays
    // as it is whatever the unit says.
    if (Trim(ymd).empty() || field(0) != "Y" || (n == "0" && mode == "0" && d == "0")) return ymd;
    const std::string moved = ShiftDateByRule(ymd, n, unit, d, mode);
    // A date the rule cannot move is still the user's date: better stored unmoved than lost.
    return moved.empty() ? ymd : moved;
}

}  // namespace krv
