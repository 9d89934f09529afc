// Code-page conversions share one converter per pair of code pages across the process: texts
// converted from several threads at once come out as they do alone, and a refused character is
// replaced once, however many bytes it spans.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/CodePage.h"

namespace krv {
namespace {

TEST(CodePageSharing, ThreadsConvertingAtOnceGetTheirOwnTexts) {
    const std::string gb = "自动摊提折旧作业";
    const std::u16string wide = u"自动摊提折旧作业";
    const std::string big5 = WideToAnsi(u"自動攤提折舊作業", 950);
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // Alternating pairs, so threads keep switching converters and sharing them.
                if (AnsiToWide(gb, 936) != wide) ++failures[t];
                if (WideToAnsi(wide, 936) != gb) ++failures[t];
                if (AnsiToWide(big5, 950) != u"自動攤提折舊作業") ++failures[t];
                if (Utf8ToAnsi(AnsiToUtf8(gb, 936), 936) != gb) ++failures[t];
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

TEST(CodePageSharing, OneReplacementPerRefusedCharacter) {
    // A three-byte and a four-byte UTF-8 character that code page 950 lacks.
    EXPECT_EQ(Utf8ToAnsi("a\xE4\xB8\xAA" "b\xF0\x9F\x98\x80" "c", 950), "a?b?c");
    // A malformed sequence is replaced byte by byte: the ASCII behind it survives.
    EXPECT_EQ(Utf8ToAnsi("\xE4" "ab\xE4\xB8", 936), "?ab??");
    // A character outside the BMP is one character, though two UTF-16 units.
    EXPECT_EQ(WideToAnsi(u"x\U0001F600y", 936), "x?y");
}

TEST(CodePageSharing, UnsupportedPagesStayUnsupported) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(IsCodePageSupported(99999));
        EXPECT_TRUE(WideToAnsi(u"abc", 99999).empty());
        EXPECT_TRUE(IsCodePageSupported(950));
    }
}

}  // namespace
}  // namespace krv
