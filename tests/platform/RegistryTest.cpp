/*
 * Checks TRegistry, which answers key and value queries from a regedit export file rather than
 * from a live registry. The file path is process-wide state. The fixture points it at a per-test
 * temporary file before any TRegistry is made and clears it afterwards; when it is empty,
 * RegistryFilePath falls back to an environment variable and then to a fixed path. Cases cover
 * UTF-16LE and REGEDIT4 exports, each value kind, later lines overriding earlier ones, key
 * deletion, damaged files, and re-reading after the file changes.
 */
#include "platform/Registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/CodePage.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// A version 5.00 export as regedit writes it, with the kinds of values exports hold.
const char* const kExport =
    "Windows Registry Editor Version 5.00\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Corvantis]\n"
    "\"ClientPath\"=\"C:\\\\Program Files\\\\KRV\\\\\"\n"
    "\"Quoted\"=\"say \\\"hi\\\"\"\n"
    "\"名称\"=\"折旧\"\n"
    "@=\"default\"\n"
    "\"Count\"=dword:0000002a\n"
    "\"Big\"=hex(b):01,00,00,00,01,00,00,00\n"
    "\"Expand\"=hex(2):25,00,54,00,4d,00,50,00,25,00,00,00\n"
    "\"Multi\"=hex(7):61,00,00,00,62,00,63,00,00,00,00,00\n"
    "\"Blob\"=hex:de,ad,\\\n"
    "  be,ef\n"
    "\"Later\"=\"first\"\n"
    "\"Later\"=\"second\"\n"
    "\"Gone\"=\"x\"\n"
    "\"Gone\"=-\n"
    "\"Broken\"=\"no closing quote\n"
    "\"BadDword\"=dword:xyz\n"
    "; a comment\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Corvantis\\Sub1]\n"
    "\"x\"=\"1\"\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Corvantis\\Sub2\\Deep]\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Corvantis\\Old]\n"
    "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Corvantis\\Old]\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Gone]\n"
    "\"v\"=\"1\"\n"
    "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Gone]\n"
    "[HKEY_CURRENT_USER\\Software\\KRV\\Corvantis]\n"
    "\"ClientPath\"=\"user\"\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Damaged\n"
    "\"Lost\"=\"value\"\n";

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = fs::temp_directory_path() /
                ("registry_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".reg");
        // Set before each test body runs, so every TRegistry made in the test reads this test's
        // file.
        SetRegistryFilePath(file_.string());
    }
    void TearDown() override {
        // An empty path hands the choice back to the environment variable or the fixed default.
        SetRegistryFilePath("");
        fs::remove(file_);
    }
    void WriteBytes(const std::string& bytes) {
        std::ofstream(file_, std::ios::binary) << bytes;
    }
    // As regedit writes it: UTF-16LE with a byte-order mark and CR LF.
    void WriteUtf16(const std::string& gbText) {
        // kExport uses bare LF, so each LF is widened to CR LF first.
        std::string crlf;
        for (char c : gbText) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        std::string bytes = "\xFF\xFE";
        // The narrow text is widened with code page 936 and written low byte first after the FF FE
        // mark.
        for (char16_t c : AnsiToWide(crlf, 936)) bytes += {char(c & 0xFF), char(c >> 8)};
        WriteBytes(bytes);
    }
    fs::path file_;
};

TEST_F(RegistryTest, ReadsAUnicodeExport) {
    WriteUtf16(kExport);
    TRegistry reg;
    // A default-constructed TRegistry opens under HKEY_LOCAL_MACHINE, and key names match
    // regardless of case ("Software" finds "SOFTWARE").
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\KRV\\Corvantis"));
    // The doubled backslashes and \" escapes of the export are undone on reading, and value names
    // match regardless of case.
    EXPECT_EQ(reg.ReadString("ClientPath"), "C:\\Program Files\\KRV\\");
    EXPECT_EQ(reg.ReadString("clientpath"), "C:\\Program Files\\KRV\\");
    EXPECT_EQ(reg.ReadString("Quoted"), "say \"hi\"");
    EXPECT_EQ(reg.ReadString("名称"), "折旧");
    EXPECT_EQ(reg.ReadWideString("名称"), u"折旧");
    // An empty name reads the value written as "@".
    EXPECT_EQ(reg.ReadString(""), "default");
    // dword data is hexadecimal: 2a is 42.
    EXPECT_EQ(reg.ReadInteger("Count"), 42);
    // hex(b) reads as QWord, hex(2) as ExpandString, hex(7) as MultiString and plain hex as
    // Binary. The Blob line continued with a trailing backslash still forms one value.
    EXPECT_EQ(reg.GetDataType("Big"), RegDataType::QWord);
    EXPECT_EQ(reg.GetDataType("Expand"), RegDataType::ExpandString);
    // The UTF-16LE bytes are decoded and their terminating zero dropped, and the variable
    // reference is left unexpanded.
    EXPECT_EQ(reg.ReadString("Expand"), "%TMP%");
    EXPECT_EQ(reg.GetDataType("Multi"), RegDataType::MultiString);
    EXPECT_EQ(reg.GetDataType("Blob"), RegDataType::Binary);
    // A repeated name takes the later value, and "=-" deletes a value. A line with an unclosed
    // quote or non-hex dword data is dropped entirely rather than kept in part.
    EXPECT_EQ(reg.ReadString("Later"), "second");
    EXPECT_FALSE(reg.ValueExists("Gone"));
    EXPECT_FALSE(reg.ValueExists("Broken"));
    EXPECT_FALSE(reg.ValueExists("BadDword"));
    // A missing value reads empty; a value of another kind is an error the caller sees.
    EXPECT_EQ(reg.ReadString("Missing"), "");
    // Reading a value as the wrong kind throws. ReadInteger also throws for a missing value, where
    // ReadString returns empty.
    EXPECT_THROW(reg.ReadString("Count"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("ClientPath"), ERegistryException);
    EXPECT_THROW(reg.ReadInteger("Missing"), ERegistryException);
    // Only direct children are listed, in file order. Sub2 exists only as the parent of Sub2\Deep,
    // and Old was deleted again.
    EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"Sub1", "Sub2"}));
}

TEST_F(RegistryTest, KeysOpenOnlyWhenTheyExist) {
    WriteUtf16(kExport);
    TRegistry reg;
    // Leading and trailing backslashes and letter case are ignored.
    EXPECT_TRUE(reg.OpenKeyReadOnly("\\SOFTWARE\\krv\\corvantis\\"));
    EXPECT_TRUE(reg.KeyExists("Software\\KRV"));               // a parent of written keys
    EXPECT_TRUE(reg.KeyExists("Software\\KRV\\Corvantis\\Sub2"));
    EXPECT_FALSE(reg.KeyExists("Software\\KRV\\Corvantis\\Old"));  // deleted again
    EXPECT_FALSE(reg.KeyExists("Software\\KRV\\Gone"));
    EXPECT_FALSE(reg.KeyExists("Software\\KRV\\Corv"));
    // After a failed open no key stays open, although one was open before, and reads then return
    // empty instead of throwing.
    EXPECT_FALSE(reg.OpenKeyReadOnly("Software\\Missing"));
    EXPECT_FALSE(reg.HasOpenKey());
    EXPECT_EQ(reg.ReadString("ClientPath"), "");  // no key open
    // A header without its closing bracket creates no key.
    EXPECT_FALSE(reg.KeyExists("Software\\Damaged"));

    // The CurrentUser root reads the HKEY_CURRENT_USER section, whose ClientPath differs from the
    // local-machine one.
    TRegistry user(RegRoot::CurrentUser);
    ASSERT_TRUE(user.OpenKeyReadOnly("Software\\KRV\\Corvantis"));
    EXPECT_EQ(user.ReadString("ClientPath"), "user");
}

TEST_F(RegistryTest, ReadsAnAnsiRegedit4Export) {
    // A REGEDIT4 header without a byte-order mark marks single-byte ANSI text.
    WriteBytes("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Corvantis]\r\n"
               "\"ServerPath\"=\"/srv/折旧\"\r\n"
               "\"Expand\"=hex(2):41,42,00\r\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\KRV\\Corvantis"));
    EXPECT_EQ(reg.ReadString("ServerPath"), "/srv/折旧");
    // In a REGEDIT4 export, hex(2) data is narrow text, one byte per character, ending in a zero
    // byte.
    EXPECT_EQ(reg.ReadString("Expand"), "AB");
    // Value names come back in file order, not sorted.
    EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"ServerPath", "Expand"}));
}

TEST_F(RegistryTest, DamagedOrMissingFilesHaveNoKeys) {
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKeyReadOnly("Software\\KRV\\Corvantis"));  // no file at all
    std::string full = std::string("\xFF\xFE") + "W\0i\0n\0";
    // Each input must leave the key unopenable: an empty file, no header, a cut-off header, an odd
    // byte count for UTF-16, a header cut inside the key name, and NULs before the key.
    const std::string damaged[] = {
        "",
        "not a registry file\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Corvantis]\r\n",
        full,                                  // truncated header
        std::string("\xFF\xFE\x00", 3),        // odd byte count
        "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Corv",
        std::string("REGEDIT4\n\0\0\0[", 14),
    };
    for (const auto& bytes : damaged) {
        WriteBytes(bytes);
        // The same object is reused, so each open must read the file as it is at that moment.
        EXPECT_FALSE(reg.OpenKeyReadOnly("Software\\KRV\\Corvantis"));
    }
    // A folder path counts as no file.
    SetRegistryFilePath(fs::temp_directory_path().string());  // a folder, not a file
    EXPECT_FALSE(reg.OpenKeyReadOnly("Software\\KRV\\Corvantis"));
    SetRegistryFilePath(file_.string());
    // Truncated inside a value: the key and the values before it survive.
    WriteBytes("REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Corvantis]\r\n"
               "\"ClientPath\"=\"/opt\"\r\n\"Blob\"=hex:01,0");
    // A hex value cut off mid-byte is lost, but the key and the earlier value are kept.
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\KRV\\Corvantis"));
    EXPECT_EQ(reg.ReadString("ClientPath"), "/opt");
}

TEST_F(RegistryTest, ValuesOfAnyHexKindAreKeptAsUnknownData) {
    // Type numbers outside the known kinds, up to the largest 32-bit value, keep the value as
    // Unknown and do not stop the parsing of later lines.
    WriteBytes("REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Corvantis]\r\n"
               "\"Widest\"=hex(ffffffff):00\r\n\"Odd\"=hex(80000001):01,02\r\n\"ClientPath\"=\"/opt\"\r\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\KRV\\Corvantis"));
    EXPECT_TRUE(reg.ValueExists("Widest"));
    EXPECT_EQ(reg.GetDataType("Widest"), RegDataType::Unknown);
    EXPECT_EQ(reg.GetDataType("Odd"), RegDataType::Unknown);
    EXPECT_EQ(reg.ReadString("ClientPath"), "/opt");
}

// Later lines win as regedit imports them: a value given again moves to the end, a deleted key
// comes back with only what follows its deletion.
TEST_F(RegistryTest, LaterLinesReplaceAndDeletedKeysComeBackEmpty) {
    // "X" repeats "x" in another case, so it replaces the value, moves it after "y" and takes the
    // new spelling. Deleting A\B removes B\C, and A\b\D brings b back with that spelling. Deleting
    // Z before it exists does nothing, and after the second deletion Z\Y holds only "new".
    WriteBytes("REGEDIT4\r\n"
               "[HKEY_LOCAL_MACHINE\\A]\r\n\"x\"=\"1\"\r\n\"y\"=\"2\"\r\n\"X\"=\"3\"\r\n"
               "[HKEY_LOCAL_MACHINE\\A\\B\\C]\r\n\"c\"=\"1\"\r\n"
               "[HKEY_LOCAL_MACHINE\\A\\E]\r\n"
               "[-HKEY_LOCAL_MACHINE\\A\\B]\r\n"
               "[HKEY_LOCAL_MACHINE\\A\\b\\D]\r\n"
               "[-HKEY_LOCAL_MACHINE\\Z]\r\n"
               "[HKEY_LOCAL_MACHINE\\Z\\Y]\r\n\"old\"=\"1\"\r\n"
               "[-HKEY_LOCAL_MACHINE\\Z]\r\n"
               "[HKEY_LOCAL_MACHINE\\Z\\Y]\r\n\"new\"=\"2\"\r\n");
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\A"));
    EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"y", "X"}));
    EXPECT_EQ(reg.ReadString("x"), "3");
    // E was written before the deletion and keeps its place; b comes back after it.
    EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"E", "b"}));
    // KeyExists takes a path from the root, not from the open key, and it ignores case, so "A\B\D"
    // finds the recreated "b\D".
    EXPECT_FALSE(reg.KeyExists("A\\B\\C"));
    EXPECT_TRUE(reg.KeyExists("A\\B\\D"));
    ASSERT_TRUE(reg.OpenKeyReadOnly("Z\\Y"));
    EXPECT_EQ(reg.GetValueNames(), (std::vector<std::string>{"new"}));
}

// The file is parsed once, yet every open sees it as it is now; a key already open keeps what
// it read.
TEST_F(RegistryTest, EveryOpenSeesTheFileAsItIsNow) {
    auto exportWith = [](const std::string& path) {
        // Exports that differ only in the path text, so "/opt/a" and "/opt/b" give files of equal
        // size.
        return "REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Corvantis]\r\n\"ClientPath\"=\"" + path + "\"\r\n";
    };
    const char* const key = "Software\\KRV\\Corvantis";
    WriteBytes(exportWith("/opt/a"));
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly(key));
    EXPECT_EQ(reg.ReadString("ClientPath"), "/opt/a");
    // RegistryGeneration stays the same while the file content read stays the same.
    const uint64_t generation = RegistryGeneration();
    EXPECT_EQ(RegistryGeneration(), generation);  // unchanged file: the same reading

    WriteBytes(exportWith("/opt/b"));  // same size, within the same clock tick
    // The change is seen although the size is equal and the timestamp may be too.
    EXPECT_NE(RegistryGeneration(), generation);
    // A key opened before the change keeps the values it read when it was opened.
    EXPECT_EQ(reg.ReadString("ClientPath"), "/opt/a");
    TRegistry other;
    ASSERT_TRUE(other.OpenKeyReadOnly(key));
    EXPECT_EQ(other.ReadString("ClientPath"), "/opt/b");

    const std::string replacement = file_.string() + ".new";
    std::ofstream(replacement, std::ios::binary) << exportWith("/opt/c");
    // Renaming replaces the file with a new one, and the next open on the same object reads it.
    fs::rename(replacement, file_);
    ASSERT_TRUE(reg.OpenKeyReadOnly(key));
    EXPECT_EQ(reg.ReadString("ClientPath"), "/opt/c");

    fs::remove(file_);
    // Once the file is gone, nothing opens and no key exists.
    EXPECT_FALSE(reg.OpenKeyReadOnly(key));
    EXPECT_FALSE(reg.KeyExists(key));

    // An ANSI export reads in the system code page of the moment.
    WriteBytes("REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\KRV\\Corvantis]\r\n\"ClientPath\"=\"" +
               WideToAnsi(u"/srv/處理", 950) + "\"\r\n");
    // The export was encoded with code page 950. Reopening after switching to 936 decodes it
    // differently, so the code page is applied when each open reads the data, not once.
    SetSystemCodePage(950);
    ASSERT_TRUE(reg.OpenKeyReadOnly(key));
    EXPECT_EQ(reg.ReadWideString("ClientPath"), u"/srv/處理");
    SetSystemCodePage(936);
    ASSERT_TRUE(reg.OpenKeyReadOnly(key));
    EXPECT_NE(reg.ReadWideString("ClientPath"), u"/srv/處理");
}

TEST_F(RegistryTest, FileComesFromTheEnvironmentUnlessSet) {
    // With no path set, KRV_REGISTRY_FILE is consulted on each call, and without it the fixed
    // default is used. A path set explicitly overrides both.
    SetRegistryFilePath("");
    setenv("KRV_REGISTRY_FILE", "/tmp/from-env.reg", 1);
    EXPECT_EQ(RegistryFilePath(), "/tmp/from-env.reg");
    unsetenv("KRV_REGISTRY_FILE");
    EXPECT_EQ(RegistryFilePath(), "/etc/krv/registry.reg");
    SetRegistryFilePath(file_.string());
    EXPECT_EQ(RegistryFilePath(), file_.string());
}

}  // namespace
}  // namespace krv
