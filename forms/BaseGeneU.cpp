#include "forms/BaseGeneU.h"

#include <langinfo.h>

#include <algorithm>
#include <cctype>

#include "platform/SysUtils.h"

namespace krv {

namespace {

// Splits "T;000013;a;b" into its fields; fields past the last argument slot stay joined with
// their ";" in that slot.
std::vector<std::string> SplitIdText(const std::string& idText) {
    constexpr size_t kMaxFields = 2 + kMessageArgumentCount;
    std::vector<std::string> fields;
    size_t start = 0;
    while (fields.size() + 1 < kMaxFields) {
        const size_t semicolon = idText.find(';', start);
        if (semicolon == std::string::npos) break;
        fields.push_back(idText.substr(start, semicolon - start));
        start = semicolon + 1;
    }
    fields.push_back(idText.substr(start));
    return fields;
}

}  // namespace

TMessageId ParseMessageId(const std::string& idText) {
    const std::vector<std::string> fields = SplitIdText(idText);
    TMessageId id;
    id.type = fields[0];
    id.number = fields.size() > 1 ? fields[1] : "";
    id.arguments.assign(kMessageArgumentCount, Variant(std::string()));
    for (size_t i = 2; i < fields.size(); ++i) id.arguments[i - 2] = fields[i];
    int64_t value = 0;
    id.shown = TryStrToInt64(id.number, value) && value > 0;
    // Log-only messages carry a sign (or are malformed): the lookup goes without it.
    if (!id.shown && !id.number.empty()) id.number.erase(0, 1);
    return id;
}

TMsgDlgType MessageDialogKind(const std::string& type) {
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
    return TMsgDlgButtons{mbOK};
}

std::string FormatMessageText(const std::string& text, const std::vector<Variant>& arguments) {
    try {
        return Format(text, arguments);
    } catch (const std::exception&) {
        std::string fallback = text + "\r";
        for (const Variant& argument : arguments) fallback += VarToStr(argument) + ";";
        return fallback;
    }
}

std::vector<Variant> MessageArguments(const Variant& arguments) {
    if (VarIsArray(arguments)) return arguments.Elements();
    if (arguments.IsEmpty() || arguments.IsNull()) return {};
    return {arguments};
}

void AppendLogEntryOnce(std::string& log, const std::string& text) {
    const std::string entry = text + "; ";
    const bool held = log.compare(0, entry.size(), entry) == 0 || log.find("; " + entry) != std::string::npos;
    if (!held) log += entry;
}

std::string ProgramCodeOfFile(const std::string& fileName, bool libraryBuild) {
    const int moduleLetters = libraryBuild ? 1 : 2;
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
    return *error.what() ? error.what() : "Exception";
}

const Variant& ElementOr(const Variant& array, int index) {
    static const Variant missing;
    if (!VarIsArray(array) || array.DimCount() != 1 || index < array.LowBound() || index > array.HighBound())
        return missing;
    return array[index];
}

char LocaleDateSeparator() {
    // The locale's date format ("%m/%d/%y"): the first character that is no conversion.
    const std::string format = nl_langinfo(D_FMT);
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%') {
            ++i;
            continue;
        }
        if (!std::isalnum(static_cast<unsigned char>(format[i]))) return format[i];
    }
    return '/';
}

}  // namespace krv
