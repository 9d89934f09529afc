// The conversion library checked against the iconv and opencc commands on the module's own
// captions and messages, and its C entry points on bad and boundary input.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ShellOutput.h"
#include "libs/interfaces/Krlanguage.h"
#include "runtime/TranslatorU.h"

namespace krv {
namespace {

using test::Env;
using test::Pipe;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class KrlanguageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string path = Env("KRV_BIN_DIR") + "/Krlanguage.so";
        handle_ = dlopen(path.c_str(), RTLD_NOW);
        ASSERT_NE(handle_, nullptr) << dlerror();
        toBig5_ = reinterpret_cast<KrTextConversion>(dlsym(handle_, "GBtoBIG5"));
        toGb_ = reinterpret_cast<KrTextConversion>(dlsym(handle_, "BIG5toGB"));
    }
    static void TearDownTestSuite() {
        if (handle_) dlclose(handle_);
        handle_ = nullptr;
    }

    static std::string Convert(KrTextConversion fn, const std::string& s) {
        int n = fn(s.data(), static_cast<int>(s.size()), nullptr, 0);
        std::string out(static_cast<size_t>(n), '\0');
        EXPECT_EQ(fn(s.data(), static_cast<int>(s.size()), out.data(), n), n);
        return out;
    }

    static inline void* handle_ = nullptr;
    static inline KrTextConversion toBig5_ = nullptr;
    static inline KrTextConversion toGb_ = nullptr;
};

TEST_F(KrlanguageTest, ExportsTheFiveEntryPoints) {
    for (const char* name : {"GBtoBIG5", "BIG5toGB", "GetBIG5Data", "GetGBData", "SaveOrder"})
        EXPECT_NE(dlsym(handle_, name), nullptr) << name;
}

// Every caption and message of the module, both ways, as the command-line tools convert them.
TEST_F(KrlanguageTest, MatchesIconvAndOpenccOnTheModulesTexts) {
    const std::string fixture = Env("KRV_SOURCE_DIR") + "/tests/libs/data/captions.txt";
    const std::string gbFile = "iconv -f UTF-8 -t CP936 '" + fixture + "'";
    const std::vector<std::string> gb = Lines(Pipe(gbFile));
    const std::vector<std::string> big5 =
        Lines(Pipe(gbFile + " | iconv -f CP936 -t UTF-8 | opencc -c s2tw | iconv -f UTF-8 -t CP950"));
    const std::vector<std::string> back = Lines(Pipe(
        gbFile + " | iconv -f CP936 -t UTF-8 | opencc -c s2tw | opencc -c tw2s | iconv -f UTF-8 -t CP936"));
    ASSERT_GT(gb.size(), 100u);
    ASSERT_EQ(big5.size(), gb.size());
    ASSERT_EQ(back.size(), gb.size());
    TTranslator translator;  // the module's own binding, loaded by name
    for (size_t i = 0; i < gb.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(translator.GbToBig5(gb[i]), big5[i]);
        EXPECT_EQ(translator.Big5ToGb(big5[i]), back[i]);
    }
}

TEST_F(KrlanguageTest, TheJobCaptionBothWays) {
    const std::string gb = "自动摊提折旧作业";
    const std::string big5 = "\xA6\xDB\xB0\xCA\xC5\x75\xB4\xA3\xA7\xE9\xC2\xC2\xA7\x40\xB7\x7E";  // 自動攤提折舊作業
    EXPECT_EQ(Convert(toBig5_, gb), big5);
    EXPECT_EQ(Convert(toGb_, big5), gb);
}

// A character the target code page lacks is written as its standard counterpart there, so that
// amounts and conditions survive; only what has none becomes the default character, once.
TEST_F(KrlanguageTest, CharacterWithoutATargetFormBecomesItsCounterpart) {
    struct Case {
        const char* name;
        std::string gb;
        std::string big5;
    } cases[] = {
        {"financial numeral", "人民币叁仟伍佰元整", "\xA4\x48\xA5\xC1\xB9\xF4\xB0\xD1\xA5\x61\xA5\xEE\xA8\xD5\xA4\xB8\xBE\xE3"},
        {"comparisons", "金额≤100且≥5", "\xAA\xF7\xC3\x42\xA1\xD8" "100" "\xA5\x42\xA1\xD9" "5"},
        {"circled digit", "①后", "1\xAB\xE1"},
        {"no counterpart", "Aあ后", "A?\xAB\xE1"},
        {"invalid bytes", std::string("\xFF") + "后" + "\xB0", "?\xAB\xE1?"},
    };
    for (const Case& c : cases) EXPECT_EQ(Convert(toBig5_, c.gb), c.big5) << c.name;
    // The other way: a Traditional character whose Simplified form GB lacks stays as it is.
    EXPECT_EQ(Convert(toGb_, "\xB0\x58" "\xAD\x70"), "\xD3\x92" "\xBC\xC6");  // 訏計 -> 訏计
}

TEST_F(KrlanguageTest, BoundaryInput) {
    EXPECT_EQ(toBig5_(nullptr, 5, nullptr, 0), 0);
    EXPECT_EQ(Convert(toBig5_, ""), "");
    EXPECT_EQ(Convert(toBig5_, "plain ASCII 123"), "plain ASCII 123");
    const std::string withNul("后\0台", 5);
    EXPECT_EQ(Convert(toBig5_, withNul), Convert(toBig5_, "后") + '\0' + Convert(toBig5_, "台"));

    // Too small a buffer: the length is answered and nothing is written.
    std::string small(4, '#');
    EXPECT_EQ(toBig5_("后台处理", 8, small.data(), 3), 8);
    EXPECT_EQ(small, "####");

    // A large text converts as its pieces do.
    std::string piece = "自动摊提折旧作业,";
    std::string huge;
    for (int i = 0; i < 100000; ++i) huge += piece;
    std::string expected;
    const std::string converted = Convert(toBig5_, piece);
    for (int i = 0; i < 100000; ++i) expected += converted;
    EXPECT_EQ(Convert(toBig5_, huge), expected);
}

TEST_F(KrlanguageTest, UnusedEntryPointsChangeOnlyTheCodePage) {
    auto getBig5 = reinterpret_cast<KrTextConversion>(dlsym(handle_, "GetBIG5Data"));
    auto getGb = reinterpret_cast<KrTextConversion>(dlsym(handle_, "GetGBData"));
    const std::string big5 = Convert(getBig5, "後台");  // already Traditional: bytes change, script stays
    EXPECT_EQ(big5, "\xAB\xE1\xA5\x78");
    EXPECT_EQ(Convert(getGb, big5), "後台");
    // A Simplified character BIG5 lacks is one "?", and its trail byte is not read as a character.
    EXPECT_EQ(Convert(getBig5, "们好吗"), "?\xA6\x6E?");
    EXPECT_EQ(Convert(getBig5, "≤们a"), "\xA1\xD8?a");
}

}  // namespace
}  // namespace krv
