// Routines of the generic job form that need no form: reading message id texts, choosing message
// box kinds, formatting message texts, the message logs, program codes from module file names and
// the default texts of system settings.
#pragma once

#include <exception>
#include <string>
#include <vector>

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

}  // namespace krv
