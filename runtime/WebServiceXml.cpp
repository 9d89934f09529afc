/*
 * Carries a web-service call through the external library and an answer file in a private
 * temporary folder, and repairs the head of XML texts before they are parsed. InvokeWebService
 * binds the library lazily, makes the folder, may pause, calls the export and turns the file's
 * lines into CR LF text. NormaliseXmlHeader scans the prolog with small helpers that look for a
 * document type, a declaration, its version attribute and its encoding, then inserts whichever
 * fixed head texts are missing. The DOM functions are thin wrappers.
 */
#include "runtime/WebServiceXml.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

#include "libs/interfaces/CallWebService.h"
#include "platform/DBFields.h"
#include "platform/Dialogs.h"
#include "platform/DynLib.h"
#include "runtime/LibStrs.h"

namespace krv {

namespace {

// Forms carrying persistent fields can be read while the module is loaded: the field classes are
// registered at load and unregistered at unload.
struct TFieldClassRegistration {
    TFieldClassRegistration() {
        for (const TClassInfo* cls : DataSetFieldClasses()) RegisterClass(*cls);
    }
    ~TFieldClassRegistration() {
        for (const TClassInfo* cls : DataSetFieldClasses()) UnRegisterClass(*cls);
    }
};
const TFieldClassRegistration fieldClassRegistration;

constexpr const char* kUtf8Mark = "\xEF\xBB\xBF";

// The library is bound on first success and kept for the life of the process; a missing one is
// looked for again on the next call, so that installing it later needs no restart.
CallWebServiceFxProc* BoundCallWebServiceFx() {
    // The mutex keeps two first calls from binding at once; while the export has not been found,
    // every call tries LoadLibrary again.
    static std::mutex lock;
    static CallWebServiceFxProc* entry = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (entry) return entry;
    if (HMODULE library = LoadLibrary("CallWebService.dll"))
        entry = reinterpret_cast<CallWebServiceFxProc*>(GetProcAddress(library, "CallWebServiceFx"));
    return entry;
}

// /proc/self/cmdline holds the arguments, each ended by NUL: "prog\0x\0T\0" gives prog, x and T,
// with no empty entry after the final NUL. A file that cannot be read gives no arguments, and so
// no pause.
std::vector<std::string> ProgramArguments() {
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    for (size_t start = 0; start < all.size();) {
        const size_t end = all.find('\0', start);
        arguments.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
        start = end == std::string::npos ? all.size() : end + 1;
    }
    return arguments;
}

// A private folder per call, so that nobody else can plant or read the answer file; removed with
// whatever is in it on every path.
class TAnswerFolder {
public:
    TAnswerFolder() {
        std::string pattern = GetLongTempPath() + "krvws.XXXXXX";
        // mkdtemp replaces the six X's and creates a folder only its owner can use; it fails
        // rather than reuse a folder that already exists.
        if (!mkdtemp(pattern.data()))
            throw EInOutError("Cannot create a temporary folder in " + GetLongTempPath() + ": " +
                                  std::strerror(errno), errno);
        path_ = pattern + "/";
    }
    // The error_code overload keeps the destructor from raising while another exception is
    // unwinding.
    ~TAnswerFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TAnswerFolder(const TAnswerFolder&) = delete;
    TAnswerFolder& operator=(const TAnswerFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

std::string ReadAnswerFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        const int error = errno;
        throw EInOutError("Cannot open file \"" + path + "\". " + std::strerror(error), error);
    }
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

bool StartsWithNoCase(const std::string& text, size_t at, const char* prefix) {
    const size_t length = std::strlen(prefix);
    // The length test runs first so that substr never reads past the end; an At beyond the text
    // leaves zero characters and answers false.
    return text.size() - std::min(at, text.size()) >= length && SameText(text.substr(at, length), prefix);
}

size_t SkipBlanks(const std::string& text, size_t at) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
        ++at;
    return at;
}

// Whether a document type comes before the root element: the prolog holds only blanks, processing
// instructions and comments besides it.
bool HasDocTypeInProlog(const std::string& text) {
    // Example: "<?xml version='1.0'?><!-- c --><!DOCTYPE a>" steps past the declaration and the
    // comment and answers true; "<a/>" stops at the root and answers false, as does an unclosed
    // comment.
    for (size_t at = SkipBlanks(text, 0); at < text.size(); at = SkipBlanks(text, at)) {
        if (StartsWithNoCase(text, at, "<!doctype")) return true;
        const char* close = StartsWithNoCase(text, at, "<?") ? "?>" : StartsWithNoCase(text, at, "<!--") ? "-->" : nullptr;
        if (!close) return false;
        const size_t end = text.find(close, at);
        if (end == std::string::npos) return false;
        at = end + std::strlen(close);
    }
    return false;
}

// The position right after the version attribute's value inside the declaration [begin, end), or
// npos when it has none.
size_t AfterVersionAttribute(const std::string& text, size_t begin, size_t end) {
    // The search runs on a lowercased copy of [begin, end), so Name counts from Begin; 7 is the
    // length of "version". Example: for <?xml version="1.0"?> the name is found at 6, the equals
    // sign at 13 and the quotes at 14 and 18, so 19 is returned, just before "?>".
    const size_t name = LowerCase(text.substr(begin, end - begin)).find("version");
    if (name == std::string::npos) return std::string::npos;
    size_t at = SkipBlanks(text, begin + name + 7);
    if (at >= end || text[at] != '=') return std::string::npos;
    at = SkipBlanks(text, at + 1);
    if (at >= end || (text[at] != '"' && text[at] != '\'')) return std::string::npos;
    const size_t quote = text.find(text[at], at + 1);
    return quote < end ? quote + 1 : std::string::npos;
}

bool DeclaresEncoding(const std::string& declaration) {
    const std::string lower = LowerCase(declaration);
    // Every occurrence is tried, since the word may also stand inside another attribute's value;
    // only one followed by an equals sign counts.
    for (size_t at = lower.find("encoding"); at != std::string::npos; at = lower.find("encoding", at + 1)) {
        const size_t next = SkipBlanks(lower, at + 8);
        if (next < lower.size() && lower[next] == '=') return true;
    }
    return false;
}

// "<?xml" followed by a blank or "?>": a declaration, not a processing instruction such as
// "<?xml-stylesheet".
bool IsDeclarationAt(const std::string& text, size_t at) {
    if (!StartsWithNoCase(text, at, "<?xml")) return false;
    // The character after "<?xml" must exist and be "?" or a blank: "<?xml?>" counts,
    // "<?xml-stylesheet" does not.
    return at + 5 < text.size() && (text[at + 5] == '?' || SkipBlanks(text, at + 5) > at + 5);
}

}  // namespace

bool WantsWebServicePause(const std::vector<std::string>& programArguments) {
    // Only the last argument counts, and only when there is one besides the program name.
    return programArguments.size() > 1 && UpperCase(programArguments.back()) == "T";
}

std::string JoinAnswerLines(const std::string& fileText) {
    std::string answer;
    answer.reserve(fileText.size() + fileText.size() / 32);
    // Example: "a\r\nb\nc" gives "a\r\nb\r\nc\r\n". A CR LF pair is one break, empty lines are
    // kept, a final break adds no empty line, and an empty text gives an empty answer.
    size_t at = fileText.compare(0, 3, kUtf8Mark) == 0 ? 3 : 0;
    while (at < fileText.size()) {
        const size_t end = fileText.find_first_of("\r\n", at);
        answer.append(fileText, at, end == std::string::npos ? std::string::npos : end - at).append("\r\n");
        if (end == std::string::npos) break;
        at = end + (fileText[end] == '\r' && end + 1 < fileText.size() && fileText[end + 1] == '\n' ? 2 : 1);
    }
    return answer;
}

void InvokeWebService(const std::string& address, const std::string& operation,
                      const std::string& request, std::string& answer) {
    answer.clear();
    // The folder is made first, so its destructor removes the answer file on every path, also when
    // the library call or the reading of the file raises.
    TAnswerFolder folder;
    const std::string path =
        folder.Path() + "~Tovan_" + FormatDateTime("yyyymmddhhnnsszzz", Now()) + ".tmp";
    CallWebServiceFxProc* callWebServiceFx = BoundCallWebServiceFx();
    // The pause comes before the check for the library, so it appears even when no call follows.
    if (WantsWebServicePause(ProgramArguments()))
        ShowMessage("跟踪测试中断!可在此时设置Dll之Modules。点\"OK\"继续。");
    if (!callWebServiceFx) return;
    callWebServiceFx(address.c_str(), operation.c_str(), request.c_str(), path.c_str());
    answer = JoinAnswerLines(ReadAnswerFile(path));
}

std::string NormaliseXmlHeader(const std::string& original) {
    std::string text = original.compare(0, 3, kUtf8Mark) == 0 ? original.substr(3) : original;
    const size_t start = SkipBlanks(text, 0);
    const bool hasDocType = HasDocTypeInProlog(text);
    // Without a declaration, both fixed texts go in front of any leading blanks, so "<a/>" becomes
    // the declaration, the document type and "<a/>". The document type is left out when one is
    // already present.
    if (!IsDeclarationAt(text, start)) return (hasDocType ? kXmlDeclaration : std::string(kXmlDeclaration) + kXmlDocType) + text;

    text.erase(0, start);  // nothing may precede a declaration
    const size_t close = text.find("?>");
    if (close == std::string::npos) return text;  // an unfinished declaration: left for the parser to refuse
    // The document type goes in before the encoding. The encoding lands at or before Close, so
    // inserting it first would shift the place where the document type belongs.
    if (!hasDocType) text.insert(close + 2, kXmlDocType);
    if (!DeclaresEncoding(text.substr(0, close))) {
        const size_t afterVersion = AfterVersionAttribute(text, 0, close);
        // The encoding follows the version value when there is one; otherwise it goes just before
        // "?>".
        text.insert(afterVersion == std::string::npos ? close : afterVersion, kXmlEncodingAttr);
    }
    return text;
}

XmlDocument NewXmlDocument() { return XmlDocument(); }

XmlDocument LoadXmlDocument(const std::string& text) {
    XmlDocument document = NewXmlDocument();
    document.LoadXml(text);
    return document;
}

XmlDocument LoadXmlText(const std::string& text) { return LoadXmlDocument(NormaliseXmlHeader(text)); }

XmlNode FindOrAddNode(XmlNode node, const std::string& path, bool create) {
    XmlNode found = node.SelectSingleNode(path);
    if (found || !create) return found;
    XmlNode element = node.OwnerDocument().CreateElement(path);
    // Below the document node, the new element becomes the root; below any other node, it becomes
    // the last child.
    return node.NodeType() == XmlNodeType::Document ? node.OwnerDocument().AppendChild(element)
                                                    : node.AppendChild(element);
}

std::string GetXmlAttr(const XmlNode& element, const std::string& name) {
    return element.GetAttributeA(name);
}

void SetXmlAttr(XmlNode element, const std::string& name, const std::string& value) {
    element.SetAttribute(name, value);
}

std::string EscapeXmlAttribute(const std::string& value) {
    std::string escaped;
    // Example: a<"b" becomes a&lt;&quot;b&quot;, and every other byte, multibyte ones included,
    // passes through unchanged.
    for (char c : value) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

}  // namespace krv
