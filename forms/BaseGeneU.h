// Routines of the generic job form that need no form: reading message id texts, choosing message
// box kinds, formatting message texts, the message logs, program codes from module file names and
// the default texts of system settings.
#pragma once

#include <exception>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/Classes.h"
#include "platform/Dialogs.h"
#include "platform/Variant.h"

namespace krv {

// Arguments a message id text carries at most.
inline constexpr int kMessageArgumentCount = 10;

// A message id text "T;000013;arg;..." taken apart.
struct TMessageId {
    std::string type;
    // The number as looked up: without the sign of a log-only message.
    std::string number;
    // Always kMessageArgumentCount texts; those not given are empty. Fields past the last slot
    // stay joined, with their ";", in that slot.
    std::vector<Variant> arguments;
    // Only a number greater than 0 is shown; the others are only logged.
    bool shown = false;
};
TMessageId ParseMessageId(const std::string& idText);

// Box kind by message type: "C", "D", "W" warning, "E" error, "I" information, "Q" confirmation,
// anything else a plain box.
TMsgDlgType MessageDialogKind(const std::string& type);
// Buttons a message of the type offers unless the caller names others.
TMsgDlgButtons MessageDefaultButtons(const std::string& type);

// The message text with its arguments; when they do not fit, the text, a carriage return and each
// argument followed by ";", so nothing the caller meant to say is lost. Never raises.
std::string FormatMessageText(const std::string& text, const std::vector<Variant>& arguments);
// The argument list of a variant: an array's elements, a single value, or none.
std::vector<Variant> MessageArguments(const Variant& arguments);

// Appends the text and "; " unless the "; "-separated log holds it as a whole entry already.
void AppendLogEntryOnce(std::string& log, const std::string& text);

// The program code in a module's file name (no folder): the name without its extension and the
// module letter (a stand-alone program carries two), at least six characters however short the
// name; not upper-cased.
std::string ProgramCodeOfFile(const std::string& fileName, bool libraryBuild);
// The path names a library (".Dll" or the platform's ".so", any case), not a program.
bool IsLibraryFileName(const std::string& path);

// The caption of an empty inventory-category setting ("SYS007" .. "SYS010", upper-cased), or ""
// for any other name.
std::string InventoryCategoryDefault(const std::string& upperCaseName, bool englishInterface);

// The message of an exception for the error log; never empty.
std::string ExceptionText(const std::exception& error);

// Element of a one-dimensional array that may be shorter than expected or no array; empty when
// missing.
const Variant& ElementOr(const Variant& array, int index);

// The date separator of the process's locale ("/" when it names none).
char LocaleDateSeparator();

// ---- date and year-month texts -------------------------------------------------------------------
// Date styles: 1 year-month-day, 2 month-day-year, 3 day-month-year, 4 and 5 years of the Republic
// of China (year + 1911), year-month-day. Only the separator's first character counts.

// The separator a date setting names: its first character, one or two bytes ("/" when none).
std::string DateSeparatorOf(const std::string& setting);

// Edit masks that keep their literals and show blanks: "9999/99/99;1; " for style 1.
std::string DateMaskOf(int style, const std::string& separator);
std::string YearMonthMaskOf(int style, const std::string& separator);
// What a date or year-month edit under those masks shows when empty: "    /  /  " for style 1.
std::string BlankDateOf(int style, const std::string& separator);
std::string BlankYearMonthOf(int style, const std::string& separator);
// A shown date as eight digits "yyyymmdd" (the parts are not range-checked: "13" stays month 13
// so that the validity test refuses it); "" for a blank text; the trimmed text itself when it is
// not three whole numbers.
std::string NormalizeDateText(const std::string& text, int style, const std::string& separator);
// A shown year-month as six digits "yyyymm"; "" for a blank text; the trimmed text itself when it
// is not two whole numbers other than 0.
std::string NormalizeYearMonthText(const std::string& text, int style, const std::string& separator);

// ---- field lists ---------------------------------------------------------------------------------

// The non-empty, trimmed items of a comma-separated list.
std::vector<std::string> ListItems(const std::string& list);
// The list holds the name as a whole item, ignoring case.
bool ListHasItem(const std::string& list, const std::string& name);

// A required-field item "name[;flag[;part]]".
struct TRequiredItem {
    std::string name;
    // Unless the flag is "N" (any case) or a whole number other than -1.
    bool tested = true;
    // Of a selection panel: 0 every value control, 1 the begin edit, 2 the end edit, 3 the list.
    int part = 0;
};
TRequiredItem ParseRequiredItem(const std::string& item);

// Event handlers displaced from controls, by control and event name ("OnEnter", "OnExit",
// "OnClick"). The first handler stored for a pair is kept, so a control hooked twice still gives
// back the handler it had before the first hook.
class TDisplacedHandlers {
public:
    // Empty handlers are not stored.
    void Store(const TComponent* control, const std::string& event, const TNotifyEvent& handler);
    // The stored handler, empty when none.
    const TNotifyEvent& Find(const TComponent* control, const std::string& event) const;
    // The stored handler, removed from the registry (empty when none).
    TNotifyEvent Take(const TComponent* control, const std::string& event);
    // Drops what refers to a component being freed: its entries and handlers bound to it.
    void Forget(const TComponent* component);
    void Clear() { handlers_.clear(); }
    bool Empty() const { return handlers_.empty(); }

private:
    std::map<std::pair<const TComponent*, std::string>, TNotifyEvent> handlers_;
};

// ---- scheme texts --------------------------------------------------------------------------------

// The entries of a capture names list ("sp01.style;ed04.text;"), split at ";" and trimmed. Only
// the empty piece after a closing ";" is dropped: an inner empty entry keeps its line, so the
// lines after it stay paired with their entries.
std::vector<std::string> SchemeNameEntries(const std::string& names);
// An entry split at its first "." into control and property, both trimmed; false unless both
// are non-empty.
bool SplitSchemeEntry(const std::string& entry, std::string& control, std::string& property);
// The lines of a captured values text, split at CR LF; the CR LF ending the last line opens no
// further line.
std::vector<std::string> SchemeValueLines(const std::string& values);
// A captured value with CR, LF and the value strings' separators (characters 1, 3 and 4) made
// blanks, so that no value can break the lines or the fields it is stored in.
std::string BlankSchemeSeparators(const std::string& value);
// A "yyyymmdd" date moved by one side of a scheme date rule: the fields of the #3-separated
// record from `flagField` on are the tick ("Y"), N, unit, mode and D. An unticked side, a rule of
// nothing but zeros, a blank date or a rule that cannot move the date leave the date as it is.
std::string ApplySchemeDateRule(const std::string& ymd, const std::string& record, int flagField);

}  // namespace krv
