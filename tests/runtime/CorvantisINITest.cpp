/*
 * Each test builds a throwaway installation, constructs a client (TCorvantisIniC) or server
 * (TCorvantisIniS) settings object, and checks the fields it filled in. The installation is a
 * folder under the system temp path, a UTF-16LE registry export naming it, and CR LF ini files.
 * Every reading happens when the object is constructed, so a case that changes a file builds a new
 * object afterwards. The registry file path and the system code page are process-wide settings
 * that the readers consult. SetUp points the registry path at the per-test export, and TearDown
 * puts both settings back for the next test. The cases cover code page choice, defaults without
 * files, server address lists and package folders, per-user profiles, missing or damaged files,
 * and the server's database grid.
 */
#include "runtime/CorvantisINI.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Classes.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"
#include "runtime/PlexaGeneratorU.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// An installation as Windows leaves it: a UTF-16LE registry export and CR LF ini files.
class SettingsTest : public ::testing::Test {
protected:
    // The folder is named after the process and the test, so parallel runs and different tests
    // never share files, and remove_all first clears anything a crashed earlier run left behind.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("corvantis_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "home");
        // home_ carries exactly one trailing '/', the form the HomePath and SettingPath fields are
        // expected to take whatever the registry holds.
        home_ = (dir_ / "home").string() + "/";
        SetRegistryFilePath((dir_ / "registry.reg").string());
        // ClientPath is given without a trailing slash and ServerPath with one, so the defaults
        // test sees the reader add the separator itself.
        Registry({{"ClientPath", (dir_ / "home").string()}, {"ServerPath", home_}});
    }
    void TearDown() override {
        SetRegistryFilePath("");
        // CodePagesAndConversionKinds switches the system code page per case; 936 is restored so
        // later tests read text under the same code page.
        SetSystemCodePage(936);
        fs::remove_all(dir_);
    }
    // Every call rewrites the whole export. Each pair becomes a "name"="value" line under the key,
    // and values are written as given, with no escaping of backslashes or quotes.
    void Registry(const std::vector<std::pair<std::string, std::string>>& values) {
        std::string text = "Windows Registry Editor Version 5.00\r\n\r\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV]\r\n\r\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Corvantis]\r\n";
        for (const auto& [name, value] : values) text += "\"" + name + "\"=\"" + value + "\"\r\n";
        std::u16string wide = AnsiToWide(text);
        std::ofstream out(dir_ / "registry.reg", std::ios::binary);
        // FF FE is the UTF-16 little-endian byte order mark. Each UTF-16 unit is then written low
        // byte first, so u'A' (0x0041) becomes 41 00.
        out << "\xFF\xFE";
        for (char16_t c : wide) out.put(char(c & 0xFF)).put(char(c >> 8));
    }
    // The parent folders are created so that profile files several levels below home can be
    // written too. Every LF becomes CR LF, so "a\nb" is stored as a, CR, LF, b.
    void Ini(const fs::path& file, const std::string& lfText) {
        fs::create_directories(file.parent_path());
        std::string crlf;
        for (char c : lfText) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        std::ofstream(file, std::ios::binary) << crlf;
    }
    fs::path dir_;
    std::string home_;
};

TEST_F(SettingsTest, CodePagesAndConversionKinds) {
    struct Case {
        int systemCodePage;
        std::string codePageSection;
        std::string system, ui, db;
        int uiKind, dbKind;
    } cases[] = {
        {1252, "", "437", "437", "936", 0, 0},
        {950, "UICodePage=936\n", "950", "936", "936", 4, 0},
        {950, "UICodePage=936\nDBCodePage=950\n", "950", "936", "950", 4, 1},
        {936, "UICodePage=950\n", "936", "950", "936", 2, 2},
        {936, "", "936", "936", "936", 0, 0},
    };
    // Each case rewrites the ini and constructs a new client, so its results depend only on that
    // case's system code page and [CodePage] lines. For example, system 950 with UICodePage=936
    // gives UI 936, DB 936 and kinds 4 and 0; adding DBCodePage=950 gives DB 950 and DB kind 1.
    for (const auto& c : cases) {
        SetSystemCodePage(c.systemCodePage);
        Ini(dir_ / "home" / "CorvantisC.ini", "[CodePage]\n" + c.codePageSection);
        TCorvantisIniC client;
        EXPECT_EQ(client.ErrorID, "");
        EXPECT_EQ(client.SystemCodePage, c.system) << c.systemCodePage;
        EXPECT_EQ(client.UICodePage, c.ui) << c.codePageSection;
        EXPECT_EQ(client.DBCodePage, c.db);
        EXPECT_EQ(client.UIConvertKind, c.uiKind) << c.codePageSection;
        EXPECT_EQ(client.DBConvertKind, c.dbKind) << c.codePageSection;
    }
}

TEST_F(SettingsTest, ClientDefaultsWithoutIniFile) {
    // No ini file exists here, so every field below is the reader's default.
    TCorvantisIniC client;
    EXPECT_EQ(client.HomePath, home_);  // the separator added once
    EXPECT_EQ(client.SettingPath, home_);
    EXPECT_EQ(client.IniFileName, home_ + "CorvantisC.ini");
    EXPECT_EQ(client.ProfileType, "");
    EXPECT_EQ(client.ProfileName, "Default");
    EXPECT_EQ(client.LangType, "ENG");
    EXPECT_EQ(client.CreateGifBeforeSendEF, "Y");
    EXPECT_EQ(client.LoginCheck, "0");
    EXPECT_EQ(client.PopupMsg, "1");
    EXPECT_FALSE(client.SupportCallBack);
    // ServerList is a two-row grid with one column per server: row 0 holds the address and row 1
    // the port. A high bound of 0 in dimension 2 means a single server.
    ASSERT_EQ(VarArrayHighBound(client.ServerList, 2), 0);
    EXPECT_EQ(client.ServerList.At(0, 0), Variant("127.0.0.1"));
    EXPECT_EQ(client.ServerList.At(1, 0), Variant(211));
    EXPECT_EQ(client.DLLPathList, std::vector<std::string>{home_ + "C_PKG/"});
}

TEST_F(SettingsTest, ServerAddressesAndFolders) {
    // The leading ';' line is an ini comment and must be skipped; the section name in the folder
    // part is lower case and the key "a" repeats "A" apart from case.
    Ini(dir_ / "home" / "CorvantisC.ini",
        "; written by the installer\n"
        "[Server Information]\n"
        "ComputerName = 10.0.0.1;10.0.0.2;\n"
        "ServerPort=abc\n"
        "SupportCallBack=yes\n"
        "[workdllpath]\n"
        "A=D:\\Pkg\n"
        "B=\\Sub\n"
        "C=Sub2\\\n"
        "D=/opt/pkg\n"
        "E=\\\\srv\\share\n"
        "a=ignored, the first wins\n");
    TCorvantisIniC client;
    // The trailing ';' and the spaces around the list still give two servers. The non-numeric
    // ServerPort falls back to 211 in every column, and "yes" counts as true for SupportCallBack.
    ASSERT_EQ(VarArrayHighBound(client.ServerList, 2), 1);
    EXPECT_EQ(client.ServerList.At(0, 0), Variant("10.0.0.1"));
    EXPECT_EQ(client.ServerList.At(0, 1), Variant("10.0.0.2"));
    EXPECT_EQ(client.ServerList.At(1, 1), Variant(211));  // no number: the default port
    EXPECT_TRUE(client.SupportCallBack);
    // A drive path and a UNC path are kept as written with a '\' appended. A name with a leading
    // or trailing backslash is taken under home with '/'. A POSIX absolute path gets '/'. The
    // repeated key "a" adds nothing.
    std::vector<std::string> expect = {"D:\\Pkg\\", home_ + "Sub/", home_ + "Sub2/", "/opt/pkg/",
                                       "\\\\srv\\share\\"};
    EXPECT_EQ(client.DLLPathList, expect);

    struct Case {
        std::string computerName;
        int columns;
        std::string errorId;
    } cases[] = {{";", 0, "E;000016"}, {"", 0, "E;000016"}, {"a;;b", 3, ""}, {";;", 2, ""},
                 {" a ", 1, ""},
                 // a damaged list is refused before its server list is built (10 M ";" took 2.4 GB)
                 {std::string(255, ';'), 255, ""}, {std::string(256, ';'), 256, ""},
                 {std::string(257, ';'), 0, "E;000016"}, {std::string(1000000, ';'), 0, "E;000016"}};
    // Every case writes ServerPort=300, so each built column's port must be 300; SupportCallBack=2
    // must not count as true.
    for (const auto& c : cases) {
        Ini(dir_ / "home" / "CorvantisC.ini",
            "[Server Information]\nComputerName=" + c.computerName +
                "\nServerPort=300\nSupportCallBack=2\n[WorkDLLPath]\nX=Sub\n");
        TCorvantisIniC client;
        EXPECT_EQ(client.ErrorID, c.errorId) << c.computerName;
        EXPECT_FALSE(client.SupportCallBack);
        // When the list is refused, no server grid is built and the folder entry stays as the raw
        // name=value line.
        if (c.columns == 0) {
            EXPECT_TRUE(client.ServerList.IsEmpty());
            EXPECT_EQ(client.DLLPathList, std::vector<std::string>{"X=Sub"});  // unresolved
        } else {
            EXPECT_EQ(VarArrayHighBound(client.ServerList, 2), c.columns - 1) << c.computerName;
            EXPECT_EQ(client.ServerList.At(1, c.columns - 1), Variant(300));
        }
    }
}

TEST_F(SettingsTest, ProfileFolderAndItsFallBack) {
    // ProfileType 1 makes the profile name the login user name cut to 32 characters, and
    // ClientPath is given here with its trailing slash already present.
    Registry({{"ClientPath", home_}, {"ProfileType", "1"}});
    Ini(dir_ / "home" / "CorvantisC.ini", "[Client Components]\nLangType=CHS\n");
    const std::string user = GetUserName().substr(0, 32);
    {
        // No Profile/<user>/ ini exists yet, so the settings fall back to the home folder and its
        // ini.
        TCorvantisIniC client;
        EXPECT_EQ(client.ProfileName, user);
        EXPECT_EQ(client.SettingPath, home_);
        EXPECT_EQ(client.IniFileName, home_ + "CorvantisC.ini");
        EXPECT_EQ(client.LangType, "CHS");
    }
    const fs::path own = dir_ / "home" / "Profile" / user / "CorvantisC.ini";
    // Once the user's own ini exists it becomes the settings file, and its LangType replaces the
    // home one.
    Ini(own, "[Client Components]\nLangType=CHT\n");
    TCorvantisIniC client;
    EXPECT_EQ(client.SettingPath, home_ + "Profile/" + user + "/");
    EXPECT_EQ(client.IniFileName, own.string());
    EXPECT_EQ(client.LangType, "CHT");
}

TEST_F(SettingsTest, MissingKeyOrFolderStopsEarly) {
    // The registry file does not exist at all: both readers report E;000015 and fill nothing
    // further, not even HomePath.
    SetRegistryFilePath((dir_ / "none.reg").string());
    TCorvantisIniC client;
    EXPECT_EQ(client.ErrorID, "E;000015");
    EXPECT_TRUE(client.ServerList.IsEmpty());
    EXPECT_TRUE(client.DLLPathList.empty());
    EXPECT_EQ(client.HomePath, "");
    TCorvantisIniS server;
    EXPECT_EQ(server.ErrorID, "E;000015");
    EXPECT_TRUE(server.DBSetting.IsEmpty());

    SetRegistryFilePath((dir_ / "registry.reg").string());
    // An empty ClientPath is not an error, but it leaves no ini file name, no server list and no
    // database grid.
    Registry({{"ClientPath", ""}});
    TCorvantisIniC noHome;
    EXPECT_EQ(noHome.ErrorID, "");
    EXPECT_TRUE(noHome.ServerList.IsEmpty());
    EXPECT_EQ(noHome.IniFileName, "");
    TCorvantisIniS noServerHome;
    EXPECT_TRUE(noServerHome.DBSetting.IsEmpty());
}

TEST_F(SettingsTest, DamagedFilesGiveDefaults) {
    // The byte order mark is followed by only three UTF-16 characters, a truncated export that is
    // treated like a missing key.
    std::ofstream(dir_ / "registry.reg", std::ios::binary) << "\xFF\xFEW\0i\0n";  // truncated
    EXPECT_EQ(TCorvantisIniC().ErrorID, "E;000015");
    Registry({{"ClientPath", home_}});
    Ini(dir_ / "home" / "CorvantisC.ini",
        std::string("[Server Information\nComputerName\n=x\n\0\xFF\xFE[", 41));
    TCorvantisIniC client;
    EXPECT_EQ(client.ErrorID, "");
    EXPECT_EQ(client.ServerList.At(0, 0), Variant("127.0.0.1"));
}

TEST_F(SettingsTest, ServerDatabaseSettings) {
    // Passwords are stored as EncodeSQLSa output. The reader is expected to decode XXXXXX and
    // TempPassword, but to leave EctPassword in its encoded form, as row 3 column 2 shows.
    Ini(dir_ / "home" / "CorvantisS.ini",
        "[ProductVersion]\nVersion=9.0\n"
        "[DBE Setting]\n"
        "MainUserName=erp\n"
        "XXXXXX=" + EncodeSQLSa("s3cret") + "\n"
        "TempPassword=" + EncodeSQLSa("") + "\n"
        "MainDBType=oracle\n"
        "MainServerName=dbhost\n"
        "SystemControlAddress=   \n"
        "OtherSystemControlAddress=other\n"
        "MainCommandTimeOut=12x\n"
        "EctPassword=" + EncodeSQLSa("plain") + "\n"
        "MainDBName=公司库\n"
        "[DBPasswordCtrl]\nComputerName= app1 \nServerPort=5000\nSupportCallBack=TRUE\n"
        "[WorkDLLPath]\n");
    TCorvantisIniS server;
    EXPECT_EQ(server.ErrorID, "");
    EXPECT_EQ(server.ProductVersion, "9.0");
    const Variant& db = server.DBSetting;
    // Row 0 holds the main database: the user, the decoded password, the type and the name, with
    // the GB database name passed through intact.
    EXPECT_EQ(db.At(0, 0), Variant("Vantor"));
    EXPECT_EQ(db.At(0, 1), Variant("erp"));
    EXPECT_EQ(db.At(0, 2), Variant("s3cret"));
    EXPECT_EQ(db.At(0, 3), Variant("oracle"));
    EXPECT_EQ(db.At(0, 4), Variant("公司库"));
    EXPECT_EQ(db.At(0, 6), Variant(300));
    EXPECT_EQ(db.At(0, 7), Variant(3000));
    EXPECT_EQ(db.At(1, 2), Variant(""));
    EXPECT_EQ(db.At(1, 3), Variant("PARADOX"));
    EXPECT_EQ(db.At(1, 5), Variant("PostgreSQL"));
    // Row 2 comes from [DBPasswordCtrl]: the computer name trimmed of its spaces, with port 5000.
    EXPECT_EQ(db.At(2, 0), Variant("app1"));
    EXPECT_EQ(db.At(2, 1), Variant(5000));
    EXPECT_EQ(db.At(2, 2), Variant(1024));
    EXPECT_EQ(db.At(2, 3), Variant("Chinese_Taiwan_Stroke_BIN"));
    EXPECT_EQ(db.At(3, 2), Variant(EncodeSQLSa("plain")));
    EXPECT_TRUE(db.At(2, 4).IsEmpty());
    // The type "oracle" gives DBKind 1, and the next test shows "Db2" giving 2.
    EXPECT_EQ(server.DBKind, 1);
    EXPECT_TRUE(server.SupportCallBack);
    // The blank SystemControlAddress falls back to MainServerName.
    EXPECT_EQ(server.SystemControlAddress, "dbhost");
    EXPECT_EQ(server.OtherSystemControlAddress, "other");
    // The empty [WorkDLLPath] section leaves the server default S_PKG folder under home.
    EXPECT_EQ(server.DLLPathList, std::vector<std::string>{home_ + "S_PKG/"});
    TStringList list;
    list.Add("stale");
    // The list already holds "stale", so the check shows that GetDLLPathList replaces the content
    // rather than appending to it.
    server.GetDLLPathList(list);
    EXPECT_EQ(list.ToVector(), server.DLLPathList);
}

TEST_F(SettingsTest, DamagedServerPasswordIsReportedAndReadingGoesOn) {
    // "B0ZZ" cannot be decoded as an EncodeSQLSa password, while the lines after it are valid.
    Ini(dir_ / "home" / "CorvantisS.ini",
        "[DBE Setting]\nXXXXXX=B0ZZ\nMainDBType=Db2\n[WorkDLLPath]\nP=pkg\n");
    TCorvantisIniS server;
    // A failed decode stores kPasswordErrorMarker in the password cell, and the type and package
    // folders are still read.
    EXPECT_EQ(server.DBSetting.At(0, 2), Variant(kPasswordErrorMarker));
    EXPECT_EQ(server.DBKind, 2);
    EXPECT_EQ(server.DLLPathList, std::vector<std::string>{home_ + "pkg/"});
    // The failure is reported in the alert log under home/Log, in the file named for
    // PlexaGenerator and today's date.
    std::ifstream report(dir_ / "home" / "Log" /
                         ("Alert_PlexaGenerator_" + FormatDateTime("yyyymmdd", Date()) + ".log"));
    std::stringstream text;
    text << report.rdbuf();
    EXPECT_NE(text.str().find("Programer Message: "), std::string::npos);
}

}  // namespace
}  // namespace krv
