/*
 * Reads installation settings in a fixed order. The base constructor takes both code pages from
 * the system; LocateIniFile reads the registry and picks the profile or home ini file; each
 * derived constructor then reads its sections and calls ComputeConvertKinds again once the ini
 * code pages are known. A missing key only sets ErrorID, and a missing home folder leaves the
 * fields at their defaults. Client settings build a two-row server list from a semicolon-separated
 * text; server settings fill a four-by-eight database table.
 */
#include "runtime/CorvantisINI.h"

#include <algorithm>

#include "platform/Classes.h"
#include "platform/CodePage.h"
#include "platform/IniFiles.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"
#include "runtime/PlexaGeneratorU.h"

namespace krv {
namespace {

const char* const kRegistryKey = "Software\\KRV\\Corvantis";
// The most application servers a client settings file may list.
const std::ptrdiff_t kMaxServers = 256;
// User names are cut to this many characters before they name a profile folder.
const size_t kMaxUserName = 32;

std::string SystemCodePageText() {
    int cp = GetSystemCodePage();
    // Any other system code page, for example 1252, gives "437".
    return cp == 936 || cp == 950 ? IntToStr(cp) : "437";
}

bool IsFlagSet(const std::string& value) {
    std::string v = UpperCase(value);
    // Compared after upper-casing, so "yes" and "True" count as set, while "2" or "on" do not.
    return v == "1" || v == "Y" || v == "YES" || v == "TRUE";
}

// A value that is no text counts as missing: the settings never fail by raising.
std::string ReadRegistryText(const TRegistry& registry, const char* name) {
    try {
        return registry.ReadString(name);
    } catch (const ERegistryException&) {
        return {};
    }
}

// Folder values of an installation written on Windows keep their meaning: a drive or share
// stays as written, "\Sub" and "Sub" lie below the home folder, "/abs" is absolute here.
std::string ResolveFolder(const std::string& home, const std::string& value) {
    if (IsDriveOrShareRooted(value)) {
        // A drive or share path keeps its separators as written and only gains a trailing
        // backslash: "C:\Pkg" gives "C:\Pkg\".
        bool ends = !value.empty() && IsPathDelimiter(value.back());
        return ends ? value : value + "\\";
    }
    std::string folder;
    // "\Pkg" and "Pkg" give the same folder: the leading backslash is dropped and the rest goes
    // through PlatformPath below the home folder.
    if (!value.empty() && value[0] == '/')
        folder = value;
    else if (!value.empty() && value[0] == '\\')
        folder = home + PlatformPath(value.substr(1));
    else
        folder = home + PlatformPath(value);
    return IncludeTrailingPathDelimiter(folder);
}

std::string ValueOfEntry(const std::string& entry) {
    size_t eq = entry.find('=');
    // Returns the text after the first '='. "P1=\Pkg" gives "\Pkg", "a=b=c" gives "b=c", and an
    // entry without '=' gives "".
    return eq == std::string::npos ? std::string() : entry.substr(eq + 1);
}

}  // namespace

TCorvantisIniBase::TCorvantisIniBase()
    : UICodePage(SystemCodePageText()), SystemCodePage(UICodePage) {
    ComputeConvertKinds();
}

void TCorvantisIniBase::ComputeConvertKinds() {
    // UI "950" gives UI kind 2 on any system, UI "936" on a "950" system gives 4, and "437" gives
    // 0. For data, UI "950" with DB "936" gives 2, UI "936" with DB "950" gives 1, and equal pages
    // give 0.
    if (UICodePage == "950")
        UIConvertKind = 2;
    else if (UICodePage == "936" && SystemCodePage == "950")
        UIConvertKind = 4;
    else
        UIConvertKind = 0;
    if (UICodePage == "950" && DBCodePage == "936")
        DBConvertKind = 2;
    else if (UICodePage == "936" && DBCodePage == "950")
        DBConvertKind = 1;
    else
        DBConvertKind = 0;
}

bool TCorvantisIniBase::LocateIniFile(const char* pathValue, const char* fileName,
                                      std::string& errorId) {
    TRegistry registry(RegRoot::LocalMachine);
    if (!registry.OpenKeyReadOnly(kRegistryKey)) {
        // Only a missing key sets an error. An empty installation folder returns false below and
        // leaves errorId untouched.
        errorId = "E;000015";
        return false;
    }
    HomePath = ReadRegistryText(registry, pathValue);
    // Both values are read before the key closes; a missing value reads as empty.
    ProfileType = ReadRegistryText(registry, "ProfileType");
    registry.CloseKey();
    if (HomePath.empty()) return false;
    HomePath = IncludeTrailingPathDelimiter(HomePath);

    SettingPath = HomePath;
    // Any ProfileType other than empty or "0" means per-user profiles: HomePath, then "Profile",
    // then the cut user name, each followed by the separator.
    if (!ProfileType.empty() && ProfileType != "0") {
        std::string user = GetUserName().substr(0, kMaxUserName);
        SettingPath = HomePath + "Profile" + PathDelim + user + PathDelim;
        ProfileName = user;
    }
    IniFileName = SettingPath + fileName;
    // ProfileName keeps the user name even when the fallback below is taken.
    if (!FileExists(IniFileName)) {
        // No file of the user's own: the installation's file (or its defaults) applies.
        SettingPath = HomePath;
        IniFileName = HomePath + fileName;
    }
    return true;
}

std::vector<std::string> TCorvantisIniBase::ResolveFolders(const std::vector<std::string>& entries,
                                                           const char* defaultFolder) const {
    // Without entries the result is a single default folder, such as "C_PKG" below the home folder
    // with a trailing separator.
    if (entries.empty()) return {HomePath + defaultFolder + PathDelim};
    std::vector<std::string> folders;
    folders.reserve(entries.size());
    // The result keeps the entry order, one folder per entry.
    for (const auto& entry : entries) folders.push_back(ResolveFolder(HomePath, ValueOfEntry(entry)));
    return folders;
}

// ---- client ----------------------------------------------------------------------------------

TCorvantisIniC::TCorvantisIniC() {
    if (!LocateIniFile("ClientPath", "CorvantisC.ini", ErrorID)) return;
    TIniFile ini(IniFileName);
    LangType = ini.ReadString("Client Components", "LangType", "ENG");
    ProductVersion = ini.ReadString("ProductVersion", "Version", "");
    CreateGifBeforeSendEF = ini.ReadString("UserDefine", "CreateGifBeforeSendEF", "Y");
    // The default is the system page set by the base constructor, so a file without a CodePage
    // section keeps the base values.
    UICodePage = ini.ReadString("CodePage", "UICodePage", SystemCodePage);
    DBCodePage = ini.ReadString("CodePage", "DBCodePage", "936");
    SupportCallBack = IsFlagSet(ini.ReadString("Server Information", "SupportCallBack", "0"));
    std::string addresses = Trim(ini.ReadString("Server Information", "ComputerName", "127.0.0.1"));
    int port = ini.ReadInteger("Server Information", "ServerPort", 211);
    DLLPathList = ini.ReadSectionValues("WorkDLLPath");
    AutoCheckNewMsg = ini.ReadString("TaskMessageCenter Setting", "AutoCheckNewMsg", "1");
    CheckInterval = ini.ReadString("TaskMessageCenter Setting", "CheckInterval", "1");
    PopupMsg = ini.ReadString("TaskMessageCenter Setting", "PopupMsg", "1");
    LoginCheck = ini.ReadString("TaskMessageCenter Setting", "LoginCheck", "0");
    // Recomputed here, before the server-list checks, so the kinds match the file even when
    // ErrorID is set afterwards.
    ComputeConvertKinds();

    // Only one trailing ';' is dropped: "a;b;" becomes "a;b".
    if (!addresses.empty() && addresses.back() == ';') addresses.pop_back();
    // A list past the bound is damaged, not an installation's servers: it is refused as an empty
    // one is, before a server list of its size is built.
    if (addresses.empty() || std::count(addresses.begin(), addresses.end(), ';') >= kMaxServers) {
        ErrorID = "E;000016";
        return;
    }
    std::vector<std::string> servers;
    for (size_t start = 0;;) {
        size_t cut = addresses.find(';', start);
        // substr with npos takes the rest of the text, and an empty segment, as in "a;;b", gives
        // an empty address.
        servers.push_back(addresses.substr(start, cut == std::string::npos ? cut : cut - start));
        if (cut == std::string::npos) break;
        start = cut + 1;
    }
    // Two rows and one column per server; every server gets the same port from ServerPort.
    ServerList = VarArrayCreate(0, 1, 0, int(servers.size()) - 1);
    for (size_t i = 0; i < servers.size(); ++i) {
        ServerList.At(0, int(i)) = std::move(servers[i]);
        ServerList.At(1, int(i)) = port;
    }
    DLLPathList = ResolveFolders(DLLPathList, "C_PKG");
}

// ---- server ----------------------------------------------------------------------------------

TCorvantisIniS::TCorvantisIniS() {
    if (!LocateIniFile("ServerPath", "CorvantisS.ini", ErrorID)) return;
    // Four rows by eight columns, filled cell by cell by the lambdas below. Row 2 columns 4..7 and
    // row 3 columns 3..7 are never written.
    DBSetting = VarArrayCreate(0, 3, 0, 7);
    TIniFile ini(IniFileName);
    const char* const db = "DBE Setting";
    auto text = [&](int row, int col, const char* section, const char* key, const char* def) {
        DBSetting.At(row, col) = ini.ReadString(section, key, def);
    };
    auto number = [&](int row, int col, const char* section, const char* key, int def) {
        DBSetting.At(row, col) = ini.ReadInteger(section, key, def);
    };
    auto password = [&](int row, int col, const char* key) {
        // These values go through DecodeSQLSa before they are stored in the table.
        DBSetting.At(row, col) = DecodeSQLSa(ini.ReadString(db, key, ""));
    };
    ProductVersion = ini.ReadString("ProductVersion", "Version", "");
    UICodePage = ini.ReadString("CodePage", "UICodePage", SystemCodePage);
    DBCodePage = ini.ReadString("CodePage", "DBCodePage", "936");
    text(0, 1, db, "MainUserName", "sa");
    password(0, 2, "XXXXXX");
    text(0, 0, db, "MainAlias", "Vantor");
    text(0, 3, db, "MainDBType", "MSSQL");
    text(0, 4, db, "MainDBName", "");
    text(0, 5, db, "MainServerName", "");
    // Read after column 5 is filled, so that blank control addresses fall back to the main server
    // name.
    const std::string mainServer = DBSetting.At(0, 5).AsString();
    SystemControlAddress = ini.ReadString(db, "SystemControlAddress", "");
    // Whitespace-only text counts as blank, but a value that is not blank is stored untrimmed.
    if (Trim(SystemControlAddress).empty()) SystemControlAddress = mainServer;
    OtherSystemControlAddress = ini.ReadString(db, "OtherSystemControlAddress", "");
    if (Trim(OtherSystemControlAddress).empty()) OtherSystemControlAddress = mainServer;
    number(0, 6, db, "MainConnectionTimeOut", 300);
    number(0, 7, db, "MainCommandTimeOut", 3000);
    text(1, 0, db, "TempAlias", "VantorTemp");
    text(1, 1, db, "TempUserName", "sa");
    password(1, 2, "TempPassword");
    text(1, 3, db, "TempDBType", "PARADOX");
    text(1, 4, db, "TempDBName", "");
    text(1, 5, db, "TempDriverName", "PostgreSQL");
    number(1, 6, db, "TempConnectionTimeOut", 300);
    number(1, 7, db, "TempCommandTimeOut", 3000);
    // The application server's address is trimmed; the other text cells keep their spacing.
    DBSetting.At(2, 0) = Trim(ini.ReadString("DBPasswordCtrl", "ComputerName", ""));
    number(2, 1, "DBPasswordCtrl", "ServerPort", 211);
    number(2, 2, "DBPasswordCtrl", "ClientSocketPort", 1024);
    SupportCallBack = IsFlagSet(ini.ReadString("DBPasswordCtrl", "SupportCallBack", "0"));
    text(2, 3, db, "DataBaseCodeOrder", "Chinese_Taiwan_Stroke_BIN");
    text(3, 0, db, "EctAlias", "EDIDATA");
    text(3, 1, db, "EctUserName", "sa");
    text(3, 2, db, "EctPassword", "");  // kept as stored: this one is not scrambled
    const std::string dbType = DBSetting.At(0, 3).AsString();
    // Compared without regard to case: "oracle" gives 1 and "MSSQL" gives 0.
    DBKind = SameText(dbType, "ORACLE") ? 1 : SameText(dbType, "DB2") ? 2 : 0;
    ComputeConvertKinds();
    // Server folders default to "S_PKG" below the home folder.
    DLLPathList = ResolveFolders(ini.ReadSectionValues("WorkDLLPath"), "S_PKG");
}

void TCorvantisIniS::GetDLLPathList(TStrings& list) const {
    // The caller's lines are cleared and refilled inside one update, in DLLPathList order.
    list.BeginUpdate();
    list.Clear();
    for (const auto& folder : DLLPathList) list.Add(folder);
    list.EndUpdate();
}

}  // namespace krv
