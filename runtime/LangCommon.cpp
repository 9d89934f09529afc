/*
 * Reads the client's or server's language settings, turns the UI code page into a language folder
 * below the home folder, and serves parsed language packages from it. ReadLangSettings goes
 * through a replaceable reader, or else builds a new settings object. LanguagePackagePath builds
 * on LanguageFolder. LoadLangPackage parses a package file through a shared file cache into a
 * TLangPackage, which indexes its elements by name once, so ReadLangMessage finds a "Msg"
 * attribute by map lookup instead of a query per call.
 */
#include "runtime/LangCommon.h"

#include "platform/FileCache.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"
#include "runtime/CorvantisINI.h"

namespace krv {

namespace {

// Works for either settings type, because both expose the same member names; copying into
// TLangSettings lets callers ignore which one was read.
template <class Settings>
TLangSettings CopyOf(const Settings& ini) {
    TLangSettings s;
    s.HomeFolder = ini.HomePath;
    s.SystemCodePage = ini.SystemCodePage;
    s.UICodePage = ini.UICodePage;
    s.DBCodePage = ini.DBCodePage;
    s.UIKind = ini.UIConvertKind;
    s.DBKind = ini.DBConvertKind;
    return s;
}

// A new settings object is built on each call, which is why nothing is cached; any design type
// other than dtServer reads the client's settings.
TLangSettings SettingsFiles(TDesignType designType) {
    if (designType == dtServer) return CopyOf(TCorvantisIniS());
    return CopyOf(TCorvantisIniC());
}

// Empty until SetLangSettingsReader stores a non-empty function; a function-local static, so it
// exists before first use from any caller.
TLangSettingsReader& Reader() {
    static TLangSettingsReader reader;
    return reader;
}

// A name that is no XML name cannot be an element's: the query it would make finds nothing.
XmlNode Lookup(const std::unordered_map<std::string, XmlNode>& nodes, const std::string& name) {
    if (!IsValidXmlName(name)) return {};
    // Keys were stored as the UTF-8 form of node names, so the looked-up name is converted the
    // same way.
    auto found = nodes.find(XmlText(name).Utf8());
    return found == nodes.end() ? XmlNode() : found->second;
}

}  // namespace

const TTypeInfo& TypeInfoDesignType() {
    static const TTypeInfo type = MakeEnumType("TDesignType", {"dtClient", "dtServer"});
    return type;
}

TLangSettings ReadLangSettings(TDesignType designType) {
    // An empty std::function tests false, so the settings objects are read unless a reader was
    // set.
    return Reader() ? Reader()(designType) : SettingsFiles(designType);
}

void SetLangSettingsReader(TLangSettingsReader reader) { Reader() = std::move(reader); }

std::string LanguageFolderName(const std::string& uiCodePage) {
    // Exact text comparison: " 936" or "0936" finds no folder.
    if (uiCodePage == "936") return "CHS";
    if (uiCodePage == "950") return "CHT";
    if (uiCodePage == "437") return "ENG";
    return "";
}

std::string LanguageFolder(TDesignType designType) {
    TLangSettings settings = ReadLangSettings(designType);
    std::string name = LanguageFolderName(settings.UICodePage);
    if (name.empty() || settings.HomeFolder.empty()) return "";
    // Example: home "C:\K", UI code page "950" gives "C:\K\MultiLanguage/CHT/", returned only when
    // that folder exists.
    std::string folder = IncludeTrailingPathDelimiter(settings.HomeFolder) + "MultiLanguage/" + name + "/";
    return DirectoryExists(folder) ? folder : "";
}

std::string LanguagePackagePath(TDesignType designType, const std::string& fileBase) {
    std::string folder = LanguageFolder(designType);
    return folder.empty() ? "" : folder + fileBase + ".Lng";
}

TLangPackage::TLangPackage(XmlDocument document) : document_(std::move(document)) {
    XmlNode root = document_.DocumentElement();
    if (!root) return;
    const XmlText msg("Msg");  // converted once, not per element
    XmlNodeList elements = root.SelectNodes("//*");  // document order: the first of a name wins
    for (int i = 0; i < elements.Length(); ++i) {
        XmlNode element = elements.Item(i);
        std::string name = element.NodeNameUtf8();
        // emplace never replaces a key, so the first element carrying Msg wins; an earlier element
        // of the same name without Msg does not block it.
        if (XmlNode message = element.AttributeNode(msg)) messages_.emplace(name, message);
        // Keeps the first element of each name; later elements with the same name are left out of
        // the index.
        firstElements_.emplace(std::move(name), std::move(element));
    }
}

XmlNode TLangPackage::FirstElement(const std::string& name) const { return Lookup(firstElements_, name); }
XmlNode TLangPackage::Message(const std::string& name) const { return Lookup(messages_, name); }

std::shared_ptr<const TLangPackage> LoadLangPackage(const std::string& path) {
    // A form's chain of packages and the message files it reads stay within a few files.
    static TFileCache<TLangPackage> cache(16);
    // The document is stored whatever its parse result; callers check ParseError themselves.
    return cache.Get(path, "", [](const std::string& bytes) {
        XmlDocument document;
        document.LoadBytes(bytes);
        return std::make_shared<const TLangPackage>(std::move(document));
    });
}

std::string ReadLangMessage(bool isServer, const std::string& fileBase, const std::string& messageName,
                            const std::string& defaultText) {
    std::string path = LanguagePackagePath(isServer ? dtServer : dtClient, fileBase);
    if (path.empty()) return defaultText;
    try {
        std::shared_ptr<const TLangPackage> package = LoadLangPackage(path);
        // The package is null when the file does not exist.
        XmlNode message = package ? package->Message(messageName) : XmlNode();
        return message ? message.TextA() : defaultText;
    } catch (const std::exception&) {
        return defaultText;  // a package that cannot be read counts as no message
    }
}

}  // namespace krv
