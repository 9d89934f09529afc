/*
 * Checks that TIniFile reads profile files by the rules this file spells out. Section and key
 * names match regardless of case, and the first section or key of a name wins. Blanks and one
 * matching pair of quotes around a value are removed, and lines outside any section or without an
 * equals sign give nothing. Each test writes raw bytes into a temporary file through the fixture,
 * builds a TIniFile on that path and only reads from it. Further cases cover line ends, byte-order
 * marks, unreadable input and parsing time on large files.
 */
#include "platform/IniFiles.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "platform/CodePage.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Joining the process id with the running test's name gives each test, and each test
        // binary run at the same time, a file of its own.
        file_ = fs::temp_directory_path() /
                ("ini_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini");
    }
    // fs::remove returns false instead of throwing when nothing was written.
    void TearDown() override { fs::remove(file_); }
    // Binary mode writes CR, LF, NUL and high bytes unchanged. The unnamed stream is destroyed at
    // the end of the statement, so the bytes are flushed and the file closed before the next
    // statement reads it.
    void Write(const std::string& bytes) { std::ofstream(file_, std::ios::binary) << bytes; }
    fs::path file_;
};

// As an installation on Windows writes it: CR LF, blanks around "=", comments, GB values.
const char* const kSettings =
    "; installer settings\r\n"
    "stray=before any section\r\n"
    "[Server Information]\r\n"
    "ComputerName = 10.0.0.1;10.0.0.2 \r\n"
    "  ServerPort=211\r\n"
    "serverport=999\r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "Empty=\r\n"
    "NoEquals\r\n"
    "=no name\r\n"
    ";ServerPort=1\r\n"
    "Inline=a ; not a comment\r\n"
    "\r\n"
    "[ Client Components ]\r\n"
    "LangType=CHS\r\n"
    "Caption=自动摊提折旧作业\r\n"
    "[SERVER INFORMATION]\r\n"
    "ComputerName=later section is not read\r\n"
    "Extra=also not read\r\n"
    "[WorkDLLPath]\r\n"
    "P1=D:\\Pkg\r\n"
    "P2=\\Sub\r\n"
    "p1=duplicate\r\n"
    "[Numbers]\r\n"
    "A= -12 \r\n"
    "B=12abc\r\n"
    "C=$1F\r\n"
    "D=99999999999\r\n"
    "[Last]\r\n"
    "Tail=no line end";

TEST_F(IniFileTest, ReadsWindowsProfileRules) {
    Write(kSettings);
    TIniFile ini(file_.string());
    // Each case falls back to "<default>", so a key the reader must ignore shows up as that
    // marker. "Half" keeps its unmatched quote, and "Inline" keeps the text after its semicolon as
    // part of the value. "stray" comes before any header, so even the empty section name does not
    // hold it. "Extra" exists only in the later [SERVER INFORMATION], which is skipped because the
    // first section of that name wins.
    struct Case {
        std::string section, key, value;
    } cases[] = {
        {"Server Information", "ComputerName", "10.0.0.1;10.0.0.2"},
        {"server information", "SERVERPORT", "211"},  // names ignore case, first key wins
        {"Server Information", "Quoted", "  padded  "},
        {"Server Information", "Single", "x"},
        {"Server Information", "Half", "\"open"},
        {"Server Information", "Empty", ""},
        {"Server Information", "Inline", "a ; not a comment"},
        {"Server Information", "Extra", "<default>"},  // only in the repeated section
        {"Server Information", "NoEquals", "<default>"},
        {"Client Components", "Caption", "自动摊提折旧作业"},
        {"Client Components", "LangType", "CHS"},
        {"Last", "Tail", "no line end"},
        {"Missing", "Key", "<default>"},
        {"", "stray", "<default>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>"), c.value) << c.key;

    // Surrounding blanks are trimmed before parsing, so " -12 " reads as -12.
    EXPECT_EQ(ini.ReadInteger("Numbers", "A", 0), -12);
    // Trailing letters, a "$" hexadecimal prefix and a value too large for the result each make
    // the whole value unusable, so the given default comes back.
    EXPECT_EQ(ini.ReadInteger("Numbers", "B", 5), 5);
    EXPECT_EQ(ini.ReadInteger("Numbers", "C", 5), 5);
    EXPECT_EQ(ini.ReadInteger("Numbers", "D", 5), 5);
    EXPECT_EQ(ini.ReadInteger("Numbers", "Missing", 7), 7);
    // A nonzero number such as -12 reads as true. "12abc" is not a number, so the default, true
    // here, is returned.
    EXPECT_TRUE(ini.ReadBool("Numbers", "A", false));
    EXPECT_TRUE(ini.ReadBool("Numbers", "B", true));

    // The section matches regardless of case, and entries come back as "name=value" in file order
    // with backslashes untouched. The later "p1" is dropped because the first key of a name wins.
    EXPECT_EQ(ini.ReadSectionValues("workdllpath"),
              (std::vector<std::string>{"P1=D:\\Pkg", "P2=\\Sub"}));
    EXPECT_EQ(ini.ReadSection("WorkDLLPath"), (std::vector<std::string>{"P1", "P2"}));
    // Sections come in file order, the repeated [SERVER INFORMATION] is listed only once, and the
    // blanks inside "[ Client Components ]" are trimmed away.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Server Information",
                                                            "Client Components", "WorkDLLPath",
                                                            "Numbers", "Last"}));
    EXPECT_TRUE(ini.SectionExists("numbers"));
    EXPECT_TRUE(ini.ValueExists("Numbers", "a"));
    EXPECT_FALSE(ini.ValueExists("Numbers", "Z"));
}

TEST_F(IniFileTest, LineEndsAndEncodings) {
    // A lone LF, a lone CR, CR LF and a last line with no ending must each end a line.
    Write("[S]\nA=1\rB=2\r\nC=3");
    TIniFile unix(file_.string());
    EXPECT_EQ(unix.ReadString("S", "A", ""), "1");
    EXPECT_EQ(unix.ReadString("S", "B", ""), "2");
    EXPECT_EQ(unix.ReadString("S", "C", ""), "3");

    std::string bytes = "\xFF\xFE";
    // Builds UTF-16LE by hand: the FF FE byte-order mark, then each code unit low byte first.
    for (char16_t c : std::u16string(u"[S]\r\nName=折旧\r\n")) bytes += {char(c & 0xFF), char(c >> 8)};
    Write(bytes);
    EXPECT_EQ(TIniFile(file_.string()).ReadString("S", "Name", ""), "折旧");

    // If the UTF-8 byte-order mark were not skipped, the first line would not begin with '[' and
    // section S would not be found.
    Write("\xEF\xBB\xBF[S]\r\nA=1\r\n");
    EXPECT_EQ(TIniFile(file_.string()).ReadString("S", "A", ""), "1");
}

TEST_F(IniFileTest, MissingOrDamagedFilesGiveDefaults) {
    TIniFile missing((file_.string() + ".none"));
    EXPECT_EQ(missing.ReadString("S", "A", "d"), "d");
    EXPECT_TRUE(missing.ReadSections().empty());
    // Each input fails in its own way: NULs inside a header and a value, brackets and equals signs
    // with no names, a key with no equals sign, and a single 0xFF byte. None may yield a value or
    // throw.
    const std::string damaged[] = {
        std::string("[S\0]\r\nA=\0\xFF", 10),
        "[[[[\r\n]]]]\r\n====\r\n",
        "[S]\r\nA",
        std::string(1, '\xFF'),
    };
    for (const auto& bytes : damaged) {
        Write(bytes);
        TIniFile ini(file_.string());
        EXPECT_EQ(ini.ReadString("S", "B", "d"), "d");
    }
    // A folder in place of a file reads as an empty profile.
    TIniFile folder(fs::temp_directory_path().string());
    EXPECT_EQ(folder.ReadInteger("S", "A", 3), 3);
}

// Each new section used to be compared with every earlier one: 40,000 sections took 21 s
// optimised, far longer under the sanitizers. Reading must grow linearly.
TEST_F(IniFileTest, ManySectionsAndKeysReadInLinearTime) {
    std::string bytes;
    // 20,000 distinct sections, then "section0" again differing only in case, then one section
    // with 20,000 distinct keys each followed by another "k0". Both section and key lookups
    // therefore meet many duplicates.
    for (int i = 0; i < 20000; ++i) bytes += "[Section" + std::to_string(i) + "]\nKey=" + std::to_string(i) + "\n";
    bytes += "[section0]\nKey=repeated\n[Big]\n";
    for (int i = 0; i < 20000; ++i) bytes += "K" + std::to_string(i) + "=" + std::to_string(i) + "\nk0=late\n";
    Write(bytes);
    // Timing starts before construction, so parsing the whole file is measured.
    const std::clock_t start = std::clock();  // processor time: the machine may be busy
    TIniFile ini(file_.string());
    // 20,000 numbered sections plus Big; the repeated section0 is not counted again.
    EXPECT_EQ(ini.ReadSections().size(), 20001u);
    EXPECT_EQ(ini.ReadString("SECTION19999", "key", ""), "19999");
    EXPECT_EQ(ini.ReadString("Section0", "Key", ""), "0");  // the first section of a name wins
    EXPECT_EQ(ini.ReadString("big", "k19999", ""), "19999");
    EXPECT_EQ(ini.ReadString("Big", "K0", ""), "0");  // the first key of a name wins
    // The 20,000 repeated "k0" lines add no names to Big.
    EXPECT_EQ(ini.ReadSection("Big").size(), 20000u);
    EXPECT_LT(double(std::clock() - start) / CLOCKS_PER_SEC, 5.0);
}

}  // namespace
}  // namespace krv
