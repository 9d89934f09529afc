/*
 * Loads the download library by file name and drives three of its exports through function
 * pointers: comparing a timestamp string with a file's modification time, reporting a failed
 * download into a fixed-size buffer, and unpacking a zip archive into a folder. Each test gets a
 * fresh folder under the system temporary directory, named after the process id, and the folder is
 * removed on teardown.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "TestZip.h"
#include "libs/interfaces/KRDownLoad.h"
#include "platform/DynLib.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// The library as the module loads it, by name.
class KRDownLoadLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal assertion in SetUp stops gtest from running the test body, so no test calls a
        // null function pointer.
        ASSERT_TRUE(library_.Load("KRDownLoad.dll")) << library_.Error();
        compare_ = library_.FindAs<KRCompareFileToDownProc>("CompareFileToDown");
        download_ = library_.FindAs<KRDownLoadFileExProc>("KRDownLoadFileEx");
        unzip_ = library_.FindAs<KRUnZipFilesOrDirProc>("UnZipFilesOrDir");
        ASSERT_TRUE(compare_ && download_ && unzip_);
        // The process id keeps parallel test processes apart; remove_all first clears anything
        // left from an earlier run.
        dir_ = fs::temp_directory_path() / ("krvdownloadlib_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    TDynLib library_;
    KRCompareFileToDownProc* compare_ = nullptr;
    KRDownLoadFileExProc* download_ = nullptr;
    KRUnZipFilesOrDirProc* unzip_ = nullptr;
    fs::path dir_;
};

TEST_F(KRDownLoadLibraryTest, DownloadsWhenTheStampIsLaterOrTheFileMissing) {
    const fs::path file = dir_ / "abcS.so";
    std::ofstream(file) << "x";
    // The file's time is set from a fixed local time; tm_isdst = -1 lets mktime work out daylight
    // saving, so the stamps below can be written in local time.
    std::tm local{};
    local.tm_year = 2024 - 1900, local.tm_mon = 0, local.tm_mday = 2, local.tm_hour = 3, local.tm_min = 4,
    local.tm_sec = 5, local.tm_isdst = -1;
    const utimbuf times{std::mktime(&local), std::mktime(&local)};
    ASSERT_EQ(::utime(file.c_str(), &times), 0);
    struct Case {
        const char* stamp;
        bool download;
    } cases[] = {{"20240102030406", true}, {"20240102030405", false}, {"20240102030404", false},
                 {"2024010203040", false}, {"2024-1-2 3:4:5", false}, {"20241302030405", false},
                 {"", false}};
    for (const Case& c : cases) EXPECT_EQ(compare_(c.stamp, file.c_str()), c.download) << c.stamp;
    // A missing local file is always downloaded, even against an empty stamp.
    EXPECT_TRUE(compare_("", (dir_ / "missing.so").c_str()));
}

TEST_F(KRDownLoadLibraryTest, ReasonIsCutToTheBufferOnACharacterBoundary) {
    std::string wide;
    // 200 such characters make the "Cannot open" text far longer than the error buffer.
    for (int i = 0; i < 200; ++i) wide += "中";  // two bytes each in the system code page
    // The two folders differ in length by one byte, so a cut at a fixed byte count would split a
    // character in one of them.
    for (const std::string folder : {"/nonexistent/", "/nonexistent/a"}) {
        const std::string remote = folder + wide;
        char buffer[kKRDownLoadErrorSize + 8];
        // Filling with 'Z' shows any byte written past the limit.
        std::memset(buffer, 'Z', sizeof buffer);
        uint32_t size = 7, code = 0;
        EXPECT_FALSE(download_(0, "", "PLNQ", "60", remote.c_str(), (dir_ / "out.zip").c_str(), &size, buffer,
                               &code, 0));
        // The code reports errno ENOENT for the missing remote file.
        EXPECT_EQ(code, uint32_t(ENOENT));
        const size_t length = strnlen(buffer, sizeof buffer);
        ASSERT_LE(length, size_t(kKRDownLoadErrorSize - 1));
        // At most one byte is dropped to end on a whole character, so the text is 254 or 255 bytes
        // long before its terminator when kKRDownLoadErrorSize is 256.
        EXPECT_GE(length, size_t(kKRDownLoadErrorSize - 2));
        EXPECT_EQ(buffer[kKRDownLoadErrorSize], 'Z');  // nothing past the 256 bytes
        EXPECT_EQ(std::string(buffer, 12), "Cannot open ");
        // After "Cannot open " and the folder, only two-byte characters follow, so an even
        // remainder means no half character was kept.
        EXPECT_EQ((length - folder.size() - 12) % 2, 0u) << folder;  // whole characters only
    }
}

TEST_F(KRDownLoadLibraryTest, UnpacksIntoTheFolderReplacingFilesWithTheirModes) {
    const fs::path archive = dir_ / "pkg.zip";
    const fs::path target = dir_ / "S_PKG";
    fs::create_directories(target);
    std::ofstream(target / "tool") << "old";
    std::ofstream(archive, std::ios::binary)
        << test::MakeZip({{"tool", "new", 0100755}, {"doc/readme", "read me", 0}, {"empty/", "", 040755}});
    char error[kKRDownLoadErrorSize] = "stale";
    uint32_t count = 0;
    ASSERT_TRUE(unzip_(archive.c_str(), target.c_str(), error, &count)) << error;
    EXPECT_STREQ(error, "");
    // Only the two file entries are counted, not the directory entry.
    EXPECT_EQ(count, 2u);
    auto text = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    EXPECT_EQ(text(target / "tool"), "new");
    EXPECT_EQ(text(target / "doc" / "readme"), "read me");
    EXPECT_TRUE(fs::is_directory(target / "empty"));
    EXPECT_EQ(fs::status(target / "tool").permissions() & fs::perms::all, fs::perms(0755));
    // An entry without Unix attributes gets mode 0644.
    EXPECT_EQ(fs::status(target / "doc" / "readme").permissions() & fs::perms::all, fs::perms(0644));
    // A missing target folder is made; nothing but the entries lands in it.
    ASSERT_TRUE(unzip_(archive.c_str(), (dir_ / "new" / "S_PKG").c_str(), error, &count)) << error;
    // The new tree holds exactly four entries, so no temporary file or copy of the archive is left
    // in it.
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(dir_ / "new" / "S_PKG"), fs::recursive_directory_iterator()),
              4);  // tool, doc, doc/readme, empty
}

}  // namespace
}  // namespace krv
