/*
 * Checks text and system helpers. Format fills specifiers from a list of Variant arguments, and
 * FormatDateTime and the date-time string functions follow process-wide separators and formats.
 * Path splitting accepts either slash and steps over double-byte characters. Further cases cover
 * file and folder helpers, process and machine names, number parsing, and taking the first
 * character of double-byte text. The date tests reset the process settings in TearDown, so one
 * test's separators cannot leak into another.
 */
#include "platform/SysUtils.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace krv {
namespace {

namespace fs = std::filesystem;

TEST(Format, WritesEachKindOfSpecifier) {
    // Precision on %d pads with zeros but never cuts, and it keeps the sign first, so -5 gives
    // -05; on %s it cuts. %u shows -1 as an unsigned 32-bit value, 2^32 - 1. %f takes an integer
    // and shows two decimals, %n adds thousands separators, and %e gives 15 significant digits and
    // a three-digit exponent. * takes the width from the next argument, "1:" picks an argument by
    // index, and surplus arguments are ignored.
    struct Case {
        std::string format;
        std::vector<Variant> args;
        std::string text;
    } cases[] = {
        {"%s-%d", {"a", 7}, "a-7"},
        {"%.2d:%.2d", {9, 5}, "09:05"},
        {"%.4d%.2d%.2d", {2024, 3, 5}, "20240305"},
        {"%.3d", {90}, "090"},
        {"%.2d", {113}, "113"},          // never cut
        {"%.2d", {-5}, "-05"},
        {"%5d|%-5d|", {42, 42}, "   42|42   |"},
        {"%x %.4X", {255, 255}, "FF 00FF"},
        {"%u", {-1}, "4294967295"},
        {"%.3s", {"abcdef"}, "abc"},
        {"%6s", {"ab"}, "    ab"},
        {"%s", {u"宽"}, "宽"},
        {"%.2f %f", {3.14159, 2}, "3.14 2.00"},
        {"%n", {1234567.891}, "1,234,567.89"},
        {"%g", {0.5}, "0.5"},
        {"%e", {12345.0}, "1.23450000000000E+004"},
        {"%*d", {4, 7}, "   7"},
        {"%1:s %0:s", {"a", "b"}, "b a"},
        {"100%%", {}, "100%"},
        {"%s", {"a", "surplus", 3}, "a"},
        {"Net File can't update![%s]", {"x.so"}, "Net File can't update![x.so]"},
        {"%d%.2d%.2d", {int64_t(2024), 1, 2}, "20240102"},
    };
    for (const auto& c : cases) EXPECT_EQ(Format(c.format, c.args), c.text) << c.format;
}

TEST(Format, RaisesForMissingOrMismatchedArguments) {
    struct Case {
        std::string format;
        std::vector<Variant> args;
    } cases[] = {
        {"%s %s", {"a"}}, {"%d", {"12"}}, {"%s", {12}},  {"%d", {1.5}},   {"%f", {"x"}},
        {"%", {}},        {"%5", {1}},    {"%q", {1}},   {"%n", {}},      {"%*d", {"x", 1}},
        {"%d", {Variant()}}, {"%s", {Variant::Null()}},
    };
    // Each case has too few arguments, an argument of the wrong kind, an unfinished or unknown
    // specifier, or an empty or null Variant.
    for (const auto& c : cases) EXPECT_THROW(Format(c.format, c.args), EConvertError) << c.format;
    // The message quotes the format string as given.
    try {
        Format("%d", {"x"});
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "Format '%d' invalid or incompatible with argument");
    }
}

class DateTimeTest : public ::testing::Test {
protected:
    // These settings are process-wide, so each test resets them whatever it changed.
    void TearDown() override { ResetFormatSettings(); }
    // Tuesday 5 March 2024, 14:07:09.045
    const double when = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);
};

TEST_F(DateTimeTest, FormatDateTimePatterns) {
    // Pattern letters match in either case. m after an hour means minutes, otherwise the month,
    // and single letters drop leading zeros, with z giving unpadded milliseconds. am/pm switches
    // to a 12-hour clock in its own letter case, and AMPM gives PM. Quoted text is copied
    // literally, "c" and "ddddd tt" give the short date and the long time, and other characters
    // such as 年 pass through.
    struct Case {
        std::string pattern, text;
    } cases[] = {
        {"YYYYMMDD", "20240305"},
        {"YYYYMM", "202403"},
        {"YYYY", "2024"},
        {"yyyy/mm/dd", "2024/03/05"},
        {"YYYYMMDDHHNNSSZZZ", "20240305140709045"},
        {"YYYY/MM/DD hh:nn:ss:zzz", "2024/03/05 14:07:09:045"},
        {"yy-m-d h:n:s.z", "24-3-5 14:7:9.45"},
        {"hh:mm", "14:07"},              // m right after an hour is minutes
        {"ddd dddd mmm mmmm", "Tue Tuesday Mar March"},
        {"h am/pm", "2 pm"},
        {"hh AMPM", "02 PM"},
        {"'yyyy' \"mm\" yyyy", "yyyy mm 2024"},
        {"c", "2024/03/05 14:07:09"},
        {"ddddd tt", "2024/03/05 14:07:09"},
        {"年yyyy", "年2024"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.pattern, when), c.text) << c.pattern;
}

TEST_F(DateTimeTest, SeparatorsAndShortDateFormatAreProcessSettings) {
    SetDateSeparator('-');
    SetTimeSeparator('.');
    // Each '/' and ':' in a pattern becomes the current date or time separator.
    EXPECT_EQ(FormatDateTime("YYYY/MM/DD hh:nn:ss:zzz", when), "2024-03-05 14.07.09.045");
    EXPECT_EQ(DateToStr(when), "2024-03-05");
    SetShortDateFormat("dd/mm/yyyy");
    SetLongTimeFormat("hh:nn");
    EXPECT_EQ(ShortDateFormat(), "dd/mm/yyyy");
    // DateTimeToStr joins ShortDateFormat and LongTimeFormat with the current separators, and it
    // leaves out the time when the value has no fractional part.
    EXPECT_EQ(DateTimeToStr(when), "05-03-2024 14.07");
    EXPECT_EQ(DateTimeToStr(std::floor(when)), "05-03-2024");
    ResetFormatSettings();
    EXPECT_EQ(DateTimeToStr(when), "2024/03/05 14:07:09");
    EXPECT_EQ(DateSeparator(), '/');
    EXPECT_EQ(TimeSeparator(), ':');
}

TEST_F(DateTimeTest, NowCarriesMillisecondsAndDateIsMidnight) {
    double now = Now();
    EXPECT_GT(now, EncodeDate(2020, 1, 1));
    // Days are the whole part of the value and the time of day the fraction, so Date is Now
    // truncated.
    EXPECT_EQ(Date(), std::floor(Now()));
    int h, n, s, ms;
    bool sawMilliseconds = false;
    // Up to 50 readings a millisecond apart: with whole-second resolution, ms would be 0 every
    // time, and one nonzero reading is enough.
    for (int i = 0; i < 50 && !sawMilliseconds; ++i) {
        DecodeTime(Now(), h, n, s, ms);
        sawMilliseconds = ms != 0;
        usleep(1000);
    }
    EXPECT_TRUE(sawMilliseconds);
}

TEST(Paths, SplitWithEitherSeparator) {
    struct Case {
        std::string path, name, folder, ext;
    } cases[] = {
        {"/opt/krv/ZPNR42C.so", "ZPNR42C.so", "/opt/krv/", ".so"},
        {"C:\\KRV\\Bin\\ZPNR42C.DLL", "ZPNR42C.DLL", "C:\\KRV\\Bin\\", ".DLL"},
        {"dir.v1/name", "name", "dir.v1/", ""},
        {"a\\b/c.tar.gz", "c.tar.gz", "a\\b/", ".gz"},
        {"plain", "plain", "", ""},
        {"", "", "", ""},
        {"/opt/krv/", "", "/opt/krv/", ""},
        // 0x5C as the trail byte of a GB character is no separator
        {"d/\x81\x5C.txt", "\x81\x5C.txt", "d/", ".txt"},
    };
    // Either '/' or '\' ends the folder part. The extension starts at the last dot after it, so a
    // dot in a folder name does not count, and a path ending in a separator has an empty name.
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
        EXPECT_EQ(ExtractFilePath(c.path), c.folder) << c.path;
        EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    }
    EXPECT_EQ(ChangeFileExt("a/b.dll", ".so"), "a/b.so");
    // A name without a dot gets the extension appended; the dot in the folder "a.d" is not taken
    // for one.
    EXPECT_EQ(ChangeFileExt("a.d/b", ".so"), "a.d/b.so");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/opt"), "/opt/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/opt/"), "/opt/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("C:\\KRV\\"), "C:\\KRV\\");
    // The trail byte 0x5C does not count as a trailing separator, so '/' is appended, while an
    // empty path gets none.
    EXPECT_EQ(IncludeTrailingPathDelimiter("\x81\x5C"), "\x81\x5C/");
    EXPECT_EQ(IncludeTrailingPathDelimiter(""), "");
    // Backslashes become '/', except the trail byte of the double-byte character.
    EXPECT_EQ(PlatformPath("Sub\\Dir\\\x81\x5C"), "Sub/Dir/\x81\x5C");
    // Only a drive letter or a leading double-backslash share counts; a single backslash or slash
    // does not.
    EXPECT_TRUE(IsDriveOrShareRooted("D:\\Pkg"));
    EXPECT_TRUE(IsDriveOrShareRooted("\\\\srv\\share"));
    EXPECT_FALSE(IsDriveOrShareRooted("\\Sub"));
    EXPECT_FALSE(IsDriveOrShareRooted("/opt"));
}

TEST(Files, FoldersLinesAndEnvironment) {
    fs::path dir = fs::temp_directory_path() / ("sysutils_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::string deep = (dir / "a" / "b" / "c").string();
    EXPECT_FALSE(DirectoryExists(deep));
    // Creates every missing level, and returns true again when all of them exist.
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(ForceDirectories(deep));  // already there
    EXPECT_TRUE(DirectoryExists(deep));
    std::string file = deep + "/log.txt";
    EXPECT_FALSE(FileExists(file));
    // Each call creates the file if needed and ends the line with CR LF, writing the text bytes
    // unchanged.
    EXPECT_TRUE(AppendLineToFile(file, "one"));
    EXPECT_TRUE(AppendLineToFile(file, "二"));
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(deep));
    std::stringstream text;
    text << std::ifstream(file, std::ios::binary).rdbuf();
    EXPECT_EQ(text.str(), "one\r\n二\r\n");
    // Appending fails on a folder, or when the parent folder is missing rather than creating it.
    EXPECT_FALSE(AppendLineToFile(deep, "a folder"));
    EXPECT_FALSE(AppendLineToFile((dir / "missing" / "x.log").string(), "no folder"));
    // No folder can be created below a regular file.
    EXPECT_FALSE(ForceDirectories(file + "/below-a-file"));
    EXPECT_TRUE(DeleteFile(file));
    // Deleting a file that is already gone reports false.
    EXPECT_FALSE(DeleteFile(file));
    EXPECT_FALSE(ForceDirectories(""));
    fs::remove_all(dir);

    // The temporary folder ends with '/', so a name can be appended directly.
    EXPECT_EQ(GetTempFolder().back(), '/');
    EXPECT_TRUE(DirectoryExists(GetTempFolder()));
    EXPECT_FALSE(GetUserName().empty());
    EXPECT_FALSE(GetComputerName().empty());
    EXPECT_TRUE(FileExists(ApplicationExeName()));
    EXPECT_EQ(ApplicationFolder(), ExtractFilePath(ApplicationExeName()));
}

TEST(Numbers, IntegerAndFloatTexts) {
    struct Case {
        std::string text;
        bool ok;
        int64_t value;
    } cases[] = {{"12", true, 12},  {" -7 ", true, -7},  {"+3", true, 3},  {"", false, 0},
                 {"1 2", false, 0}, {"$1F", false, 0},   {"0x10", false, 0},
                 {"9223372036854775807", true, INT64_MAX}, {"9223372036854775808", false, 0},
                 {"-9223372036854775808", true, INT64_MIN}, {"-", false, 0}};
    // One sign and blanks around the number are accepted. Inner blanks, "$" or 0x prefixes and
    // anything outside int64 fail; INT64_MIN is still accepted although its digits exceed
    // INT64_MAX by one.
    for (const auto& c : cases) {
        int64_t v = 0;
        EXPECT_EQ(TryStrToInt64(c.text, v), c.ok) << c.text;
        // The output is checked only on success.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    // 99999999999 does not fit the result, so the default is returned.
    EXPECT_EQ(StrToIntDef("99999999999", -1), -1);
    EXPECT_THROW(StrToInt("x"), EConvertError);
    EXPECT_DOUBLE_EQ(StrToFloat("1.25e2"), 125);
    // Only '.' is a decimal point.
    EXPECT_THROW(StrToFloat("1,5"), EConvertError);
    // FloatToStr prints 0.1, not the longer digits of its binary approximation.
    EXPECT_EQ(FloatToStr(0.1), "0.1");
}


TEST(Strings, FirstCharacterTakesADoubleByteCharacterWholeAndNoHalfOfOne) {
    const struct {
        std::string text;
        std::string first;
    } cases[] = {{"", ""}, {"-x", "-"}, {"年月", "年"}, {"\xC4", ""}, {"\xC4" "A", "\xC4" "A"}};
    // The lead byte \xC4 and the byte after it, even an ASCII 'A', form one character. A lead byte
    // at the end of the text gives an empty result rather than half a character.
    for (const auto& c : cases) EXPECT_EQ(FirstCharacter(c.text), c.first) << c.text;
}

}  // namespace
}  // namespace krv
