// What the language packages and the code converter share: which settings object they read, the
// code pages and conversion kinds taken from it, the language folder, and the message lookup.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/XmlDom.h"

namespace krv {

struct TTypeInfo;

// Which installation a component belongs to: the client's or the server's settings apply.
enum TDesignType : uint8_t { dtClient, dtServer };
const TTypeInfo& TypeInfoDesignType();  // "TDesignType": dtClient, dtServer

// Conversion kinds: 0 none, 1 BIG5 to GB, 2 GB to BIG5, 3 none (BIG5 font), 4 none (GB interface
// on a BIG5 system).
using TConvertKind = uint8_t;

// The values taken from one reading of the client or server settings.
struct TLangSettings {
    std::string HomeFolder;  // installation folder with a trailing separator, or ""
    std::string SystemCodePage = "936";
    std::string UICodePage = "936";
    std::string DBCodePage = "936";
    TConvertKind UIKind = 0;
    TConvertKind DBKind = 0;
};

// Reads the settings object of the design type afresh (nothing is cached).
TLangSettings ReadLangSettings(TDesignType designType);
// Replaces where the settings come from (tests); an empty reader restores the settings objects.
using TLangSettingsReader = std::function<TLangSettings(TDesignType)>;
void SetLangSettingsReader(TLangSettingsReader reader);

// The language folder name of a UI code page: "936" CHS, "950" CHT, "437" ENG, else "".
std::string LanguageFolderName(const std::string& uiCodePage);
// Home + "MultiLanguage/" + folder name + "/" of the settings of the design type; "" when the
// code page has no folder, there is no home folder or the folder does not exist.
std::string LanguageFolder(TDesignType designType);
// The package file of a form class: language folder + file base + ".Lng" ("" without a folder).
std::string LanguagePackagePath(TDesignType designType, const std::string& fileBase);

// A parsed package with its elements found by name. Shared by every reader of the same file, so
// nothing may change the document.
class TLangPackage {
public:
    explicit TLangPackage(XmlDocument document);

    const XmlDocument& Document() const { return document_; }
    // The first element of that name in document order (the query "//name"); none when absent.
    XmlNode FirstElement(const std::string& name) const;
    // The "Msg" attribute of the first element of that name that has one ("//name/@Msg").
    XmlNode Message(const std::string& name) const;

private:
    XmlDocument document_;
    std::unordered_map<std::string, XmlNode> firstElements_;  // by UTF-8 name
    std::unordered_map<std::string, XmlNode> messages_;
};

// The package file as it is now, parsed once while the file is unchanged (a document that did
// not parse keeps its parse error); nullptr when there is no such file.
std::shared_ptr<const TLangPackage> LoadLangPackage(const std::string& path);

// The text of a message from the package FileBase: the "Msg" attribute of the first element named
// MessageName. Default when there is no package, it does not load or has no such message; an
// attribute that is present but empty gives "". Every call reads the settings and sees the
// package file as it is now.
std::string ReadLangMessage(bool isServer, const std::string& fileBase, const std::string& messageName,
                            const std::string& defaultText);

}  // namespace krv
