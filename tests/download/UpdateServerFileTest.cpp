/*
 * Tests how a server file description is parsed, how the remote archive name is formed, and which
 * paths count as network paths, then runs UpdateServerFile end to end. The fixture builds a
 * per-process tree with server, Local, tmp and outside folders, points TMPDIR at its tmp folder,
 * writes a registry file holding the upgrade switch and serves an archive from the server folder.
 * Outcomes are read from the local file, the returned error text, the part of the shared alert log
 * written after a mark, and the records of the headless dialog driver. TearDown restores the
 * environment, registry path and library name the tests change.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "TestZip.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"
#include "runtime/KRDownLoadNewFileU.h"

namespace krv {
namespace {

namespace fs = std::filesystem;
using test::MakeZip;
using test::ZipEntry;

std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// Current local time shifted by the given seconds, as the 14-digit stamp the comparison reads; a
// positive shift makes the local file look outdated, and the 16 bytes hold 14 digits plus the
// terminator.
std::string StampIn(long seconds) {
    const time_t when = std::time(nullptr) + seconds;
    std::tm local{};
    localtime_r(&when, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return text;
}

TEST(FileDescriptionTest, ReadsEitherFormFieldByField) {
    struct Case {
        const char* description;
        const char* stamp;
        const char* folder;
    } cases[] = {
        {"<Modify>20240102030405</Modify><Path>\\\\srv\\pkg\\abcS.dll</Path>", "20240102030405", "\\\\srv\\pkg\\"},
        {"Modify = '20240102030405', Path = '\\\\srv\\pkg\\abcS.dll'", "20240102030405", "\\\\srv\\pkg\\"},
        {"<Path>/srv/pkg/abcS.so</Path> Modify = '1'", "1", "/srv/pkg/"},
        // An opened element that never closes leaves the field empty, even beside the other form.
        {"<Modify>1 Modify = '2' <Path>/a/b.so</Path>", "", "/a/"},
        {"Modify = '7 <Path>/a/b.so", "", ""},
        {"<Path>b.so</Path>", "", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const TServerFileDescription parsed = ParseFileDescription(c.description);
        EXPECT_EQ(parsed.stamp, c.stamp) << c.description;
        EXPECT_EQ(parsed.serverFolder, c.folder) << c.description;
    }
}

TEST(FileDescriptionTest, RemoteArchiveIsInLowerCaseAndNetworkPathsAreTold) {
    EXPECT_EQ(RemoteArchiveName("\\\\srv\\pkg\\", "C:\\Prog\\S_PKG\\abcS.dll"), "\\\\srv\\pkg\\abcs.dll.zip");
    EXPECT_EQ(RemoteArchiveName(" /Srv/Pkg ", "/opt/krv/S_PKG/ZPNR42S.so"), "/srv/pkg/zpnr42s.so.zip");
    EXPECT_TRUE(IsNetworkPath("\\\\srv\\pkg\\abcS.dll"));
    EXPECT_TRUE(IsNetworkPath("//srv/pkg/abcS.so"));
    EXPECT_TRUE(IsNetworkPath("/opt/krv//abcS.so"));
    EXPECT_FALSE(IsNetworkPath("/opt/krv/S_PKG/abcS.so"));
    // Read as a double-byte code page, 0x81 takes the first backslash as its trail byte, so the
    // pair of backslashes is not a doubled separator.
    EXPECT_FALSE(IsNetworkPath("/opt/\x81\\\\x"));  // a trail byte "\" is no separator
}

// An installation folder with an outdated local library, the server folder beside it (in lower
// case, as servers keep them), its own temporary folder and registry.
class UpdateServerFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path("/tmp") / ("krvdownload_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        for (const char* folder : {"server", "Local", "tmp", "outside"}) fs::create_directories(dir_ / folder);
        const char* oldTmp = std::getenv("TMPDIR");
        savedTmp_ = oldTmp ? oldTmp : "";
        // The update's temporary files land in dir_/tmp, which TemporaryFolderEmpty checks is
        // empty afterwards.
        setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
        SetRegistryFilePath((dir_ / "registry.reg").string());
        // The switch is on by default, so an outdated file is replaced unless a test changes it.
        SetSwitch("\"GoAhead\"=\"1\"");
        local_ = (dir_ / "Local" / "ZPNR42S.so").string();
        WriteAll(local_, "old");
        ServeArchive({{"ZPNR42S.so", "new"}});
        // The day's alert log beside the program, found by the same date format for every test.
        alertFile_ = ApplicationFolder() + "Log/Alert_KRDownLoadNewFileU_" + FormatDateTime("YYYYMMDD", Now()) + ".log";
        MarkAlerts();
        // Clears queued answers and records so that no dialog state passes between tests.
        HeadlessDialogDriver().Reset();
    }
    void TearDown() override {
        HeadlessDialogDriver().Reset();
        SetRegistryFilePath("");
        if (savedTmp_.empty()) unsetenv("TMPDIR");
        else setenv("TMPDIR", savedTmp_.c_str(), 1);
        // Undoes SetLibraryName, which one test changes.
        TKRDownLoad::SetLibraryName("KRDownLoad.dll");
        fs::remove_all(dir_);
    }

    // ValueLine "" leaves the key without the value; nullptr leaves the key out.
    void SetSwitch(const char* valueLine) {
        std::string text = "REGEDIT4\r\n\r\n";
        // A REGEDIT4 header alone when valueLine is null, otherwise the key followed by the given
        // value line.
        if (valueLine) text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\PLNQ\\Quenmarrow]\r\n" + std::string(valueLine) + "\r\n";
        WriteAll(dir_ / "registry.reg", text);
    }
    void ServeArchive(const std::vector<ZipEntry>& entries) { WriteAll(Remote(), MakeZip(entries)); }
    // Lowercase, as RemoteArchiveName forms it from the local file name.
    fs::path Remote() const { return dir_ / "server" / "zpnr42s.so.zip"; }
    std::string Description(const std::string& stamp) const {
        // The Path names the server copy in its original case; only its folder is used in forming
        // the archive name.
        return "<Modify>" + stamp + "</Modify><Path>" + (dir_ / "server" / "ZPNR42S.so").string() + "</Path>";
    }
    bool Update(bool interactive, const std::string& description) {
        return UpdateServerFile(description, local_, error_, interactive);
    }
    // A stamp one day ahead makes the local file outdated.
    bool UpdateOutdated(bool interactive) { return Update(interactive, Description(StampIn(86400))); }
    // The alert file lies beside the program and is shared with the other tests of this program,
    // which ctest runs at the same time: a test reads only what was written after its mark and
    // never deletes the file.
    void MarkAlerts() {
        std::error_code error;
        const auto size = fs::file_size(alertFile_, error);
        // A missing alert file gives a mark of 0.
        alertMark_ = error ? 0 : size_t(size);
    }
    std::string Alerts() const {
        const std::string all = ReadAll(alertFile_);
        // When nothing was written after the mark the result is empty.
        return alertMark_ < all.size() ? all.substr(alertMark_) : std::string();
    }
    std::string LocalText() const { return ReadAll(local_); }
    bool TemporaryFolderEmpty() const { return fs::is_empty(dir_ / "tmp"); }
    size_t LocalFolderFiles() const {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir_ / "Local"), fs::directory_iterator()));
    }

    fs::path dir_;
    std::string savedTmp_;
    std::string local_;
    std::string alertFile_;
    size_t alertMark_ = 0;
    // Starts non-empty so that tests can see success set it to "".
    std::string error_ = "stale";
};

TEST_F(UpdateServerFileTest, UpgradeSwitchDecidesWhetherAnOutdatedFileIsReplaced) {
    struct Case {
        const char* valueLine;
        bool replaced;
        bool alert;
    } cases[] = {
        {"\"GoAhead\"=\"1\"", true, false},        {"\"GoAhead\"=\" 1 \"", true, false},
        {"\"GoAhead\"=\"Y\"", false, false},       {"\"GoAhead\"=\"11\"", false, false},
        {"\"GoAhead\"=dword:00000001", false, false}, {"", false, false},
        {nullptr, false, true},
    };
    for (const Case& c : cases) {
        const std::string label = c.valueLine ? c.valueLine : "no key";
        WriteAll(local_, "old");
        MarkAlerts();
        SetSwitch(c.valueLine);
        // The update reports success even when the switch keeps the old file.
        EXPECT_TRUE(UpdateOutdated(true)) << label;
        EXPECT_EQ(error_, "") << label;
        EXPECT_EQ(LocalText(), c.replaced ? "new" : "old") << label;
        EXPECT_EQ(Alerts().find("] Read Upgrader Registry Error: No UPGRADER_REGISTRY_PATH\r\n") != std::string::npos,
                  c.alert)
            << label;
    }
    // The switch never brings up a dialog.
    EXPECT_TRUE(HeadlessDialogDriver().Records().empty());
}

TEST_F(UpdateServerFileTest, CurrentFileIsKeptAndOutdatedFileIsReplaced) {
    // A stamp far in the past means the local file is current, so nothing is fetched.
    EXPECT_TRUE(Update(true, Description("20000101000000")));
    EXPECT_EQ(LocalText(), "old");

    // Assignment form; the archive also brings a file in a subfolder.
    ServeArchive({{"ZPNR42S.so", "new"}, {"res/", "", 040755}, {"res/ZPNR42S.txt", "texts"}});
    // The Path ends in "x", yet the archive named after the local file is fetched, since only the
    // Path's folder is used.
    EXPECT_TRUE(Update(true, "Modify = '" + StampIn(86400) + "' Path = '" + (dir_ / "server" / "x").string() + "'"));
    EXPECT_EQ(error_, "");
    EXPECT_EQ(LocalText(), "new");
    // Entries in subfolders are unpacked beside the local file.
    EXPECT_EQ(ReadAll(dir_ / "Local" / "res" / "ZPNR42S.txt"), "texts");
    EXPECT_TRUE(TemporaryFolderEmpty());
    EXPECT_TRUE(HeadlessDialogDriver().Records().empty());

    // The unpacked copy is newer than the server's stamp of a moment ago: nothing to fetch.
    fs::remove(Remote());
    // The file just unpacked is newer than a stamp of a minute ago.
    EXPECT_TRUE(Update(true, Description(StampIn(-60))));
    EXPECT_EQ(LocalText(), "new");
}

TEST_F(UpdateServerFileTest, RetryRepeatsTheDownloadWithoutComparingAgain) {
    fs::remove(Remote());
    // While the box is up the archive appears, and the local file turns newer than the stamp:
    // comparing again would keep the old copy.
    HeadlessDialogDriver().QueueAction([&](TMessageForm&) {
        ServeArchive({{"ZPNR42S.so", "new"}});
        fs::last_write_time(local_, fs::file_time_type::clock::now() + std::chrono::hours(48));
        // Answering Retry makes the update download again.
        return int(mrRetry);
    });
    EXPECT_TRUE(UpdateOutdated(true));
    EXPECT_EQ(error_, "");
    EXPECT_EQ(LocalText(), "new");
    const auto& records = HeadlessDialogDriver().Records();
    // One box only: the repeated download succeeded without a second failure.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, mtError);
    EXPECT_EQ(records[0].buttons, (TMsgDlgButtons{mbAbort, mbRetry}));
    // rfind at position 0 tests that the text starts with the expected prefix.
    EXPECT_EQ(records[0].text.rfind("DownLoad new file[" + local_ + "] failed. Cannot open " + Remote().string(), 0), 0u)
        << records[0].text;
    EXPECT_TRUE(TemporaryFolderEmpty());
}

TEST_F(UpdateServerFileTest, FailuresEndWithTheirTextInErrorTextAndTheAlertFile) {
    const std::string archive = MakeZip({{"ZPNR42S.so", "new"}});
    std::string crcBroken = archive;
    // The local header is 30 bytes and the name "ZPNR42S.so" 10, so byte 40 is the first data
    // byte; changing it breaks the CRC while the archive's layout stays intact.
    crcBroken[30 + 10] = 'N';  // the first entry's data, after its 30-byte header and name
    struct Case {
        const char* name;
        std::string served;  // "" serves nothing
        bool interactive;
        int answer;          // the box's answer when interactive
        std::string error;   // the start of the expected text
    } cases[] = {
        {"missing, Abort", "", true, mrAbort, "DownLoad new file[" + local_ + "] failed. Cannot open " + Remote().string()},
        {"missing, box closed", "", true, mrCancel, "DownLoad new file[" + local_ + "] failed. "},
        {"missing, batch", "", false, 0, "DownLoad new file[" + local_ + "] failed. "},
        {"damaged", "PK\3\4 not a zip archive", false, 0, "Unzip new file[" + local_ + "] failed. Cannot open archive"},
        {"truncated", archive.substr(0, archive.size() - 10), false, 0, "Unzip new file[" + local_ + "] failed. "},
        {"bad checksum", crcBroken, true, mrAbort, "Unzip new file[" + local_ + "] failed. "},
    };
    for (const Case& c : cases) {
        HeadlessDialogDriver().Reset();
        MarkAlerts();
        fs::remove(Remote());
        if (!c.served.empty()) WriteAll(Remote(), c.served);
        if (c.interactive) HeadlessDialogDriver().QueueAnswer(c.answer);
        EXPECT_FALSE(UpdateOutdated(c.interactive)) << c.name;
        EXPECT_EQ(error_.rfind(c.error, 0), 0u) << c.name << ": " << error_;
        // The alert line carries the whole error text returned.
        EXPECT_NE(Alerts().find("] " + error_ + "\r\n"), std::string::npos) << c.name;
        EXPECT_EQ(HeadlessDialogDriver().Records().size(), c.interactive ? 1u : 0u) << c.name;
        EXPECT_EQ(LocalText(), "old") << c.name;
        EXPECT_EQ(LocalFolderFiles(), 1u) << c.name;  // no temporary file left beside it
        EXPECT_TRUE(TemporaryFolderEmpty()) << c.name;
    }
}

TEST_F(UpdateServerFileTest, ArchiveReachingOutsideTheFolderIsRefusedAndWritesNothing) {
    // A link inside Local that points to the outside folder, so that an entry written through it
    // would escape.
    fs::create_directory_symlink(dir_ / "outside", dir_ / "Local" / "linked");
    // Each archive has a valid first entry and then one escaping entry: by "..", by ".." after a
    // subfolder, by an absolute path, as a link entry whose target climbs out, and through the
    // existing link.
    const std::vector<std::vector<ZipEntry>> archives = {
        {{"ZPNR42S.so", "new"}, {"../outside/escaped", "x"}},
        {{"ZPNR42S.so", "new"}, {"res/../../outside/escaped", "x"}},
        {{"ZPNR42S.so", "new"}, {(dir_ / "outside" / "escaped").string(), "x"}},
        {{"ZPNR42S.so", "new"}, {"escaped", "../outside/escaped", 0120777}},
        {{"ZPNR42S.so", "new"}, {"linked/escaped", "x"}},
    };
    for (const auto& entries : archives) {
        const std::string label = entries[1].name;
        WriteAll(local_, "old");
        ServeArchive(entries);
        EXPECT_FALSE(UpdateOutdated(false)) << label;
        EXPECT_EQ(error_.rfind("Unzip new file[" + local_ + "] failed. ", 0), 0u) << label << ": " << error_;
        EXPECT_TRUE(fs::is_empty(dir_ / "outside")) << label;
        // The old file stays, so the archive is refused before its first entry is written.
        EXPECT_EQ(LocalText(), "old") << label;  // refused as a whole, not after the first entry
        // symlink_status also finds a link whose target does not exist.
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir_ / "Local" / "escaped"))) << label;
        EXPECT_TRUE(TemporaryFolderEmpty()) << label;
    }
}

TEST_F(UpdateServerFileTest, NetworkPathOrMissingLibraryFailsWithItsText) {
    // A network local path is refused before anything is compared or fetched.
    local_ = "//srv/pkg/ZPNR42S.so";
    EXPECT_FALSE(UpdateOutdated(true));
    EXPECT_EQ(error_, "Net File can't update![//srv/pkg/ZPNR42S.so]");
    EXPECT_NE(Alerts().find("] Net File can't update![//srv/pkg/ZPNR42S.so]\r\n"), std::string::npos);

    // Absent, and present without the entry.
    local_ = (dir_ / "Local" / "ZPNR42S.so").string();
    // A library that does not exist and one that loads but lacks the export give the same text.
    for (const char* library : {"NoSuchDownLoad.dll", "libkrvplatform.so"}) {
        TKRDownLoad::SetLibraryName(library);
        MarkAlerts();
        EXPECT_FALSE(UpdateOutdated(true)) << library;
        EXPECT_EQ(error_, "function KrDownLoad.CompareFileToDown not found!") << library;
        EXPECT_NE(Alerts().find("] function KrDownLoad.CompareFileToDown not found!\r\n"), std::string::npos);
        EXPECT_EQ(LocalText(), "old");
    }
    // None of these failures shows a dialog, even in interactive mode.
    EXPECT_TRUE(HeadlessDialogDriver().Records().empty());
}

TEST_F(UpdateServerFileTest, DescriptionWithoutServerFolderKeepsAnExistingFile) {
    // An empty description has no folder and no stamp, and the existing file is kept with success.
    EXPECT_TRUE(Update(true, ""));
    EXPECT_EQ(LocalText(), "old");
    fs::remove(local_);
    // With the local file gone and no server folder to fetch from, the update fails and the error
    // names the local path.
    EXPECT_FALSE(Update(true, "<Modify>" + StampIn(86400) + "</Modify>"));
    EXPECT_NE(error_.find(local_), std::string::npos) << error_;
    EXPECT_FALSE(fs::exists(local_));
}

}  // namespace
}  // namespace krv
