// The conversion library against OpenCC's own command on large texts: every character of both
// code pages, every phrase of the dictionaries, and random runs mixing them with ASCII and with
// bytes that start no character. A character the target code page lacks must come out as its
// decided counterpart, and every such character must have been decided.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ShellOutput.h"
#include "libs/Krlanguage/Counterparts.h"
#include "libs/interfaces/Krlanguage.h"

namespace krv {
namespace {

using test::Env;
using test::Pipe;

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv() { iconv_close(cd_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts `in`, answering false when iconv refuses a sequence; `in` and `out` then point at it.
    bool Run(const char*& in, size_t& left, std::string& out) {
        char buffer[256];
        while (left > 0) {
            char* src = const_cast<char*>(in);
            char* dst = buffer;
            size_t room = sizeof buffer;
            size_t rc = iconv(cd_, &src, &left, &dst, &room);
            out.append(buffer, dst);
            in = src;
            if (rc == static_cast<size_t>(-1) && errno != E2BIG) return false;
        }
        return true;
    }

private:
    iconv_t cd_;
};

size_t Utf8Length(unsigned char lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

// A direction of the library, rebuilt from the tools: iconv reads the source code page (a byte
// that starts no character reads "?"), OpenCC's command changes the script, and each character
// is written in the target code page, as its counterpart, or as "?".
struct Direction {
    const char* entry;
    const char* from;
    const char* config;
    const char* to;
    std::map<char32_t, std::u32string> counterparts;

    template <size_t N>
    Direction(const char* e, const char* f, const char* c, const char* t, const Counterpart (&table)[N])
        : entry(e), from(f), config(c), to(t) {
        for (const Counterpart& row : table) counterparts[row.lacking] = row.counterpart;
    }

    std::string Reference(const std::string& text, std::set<char32_t>& undecided) const {
        std::string utf8;
        Iconv decode("UTF-8", from);
        const char* in = text.data();
        size_t left = text.size();
        while (!decode.Run(in, left, utf8)) {
            utf8 += '?';
            ++in;
            --left;
        }
        char path[] = "/tmp/krlangrefXXXXXX";
        const int fd = mkstemp(path);
        EXPECT_EQ(write(fd, utf8.data(), utf8.size()), static_cast<ssize_t>(utf8.size()));
        close(fd);
        const std::string converted = Pipe(std::string("opencc -c ") + config + " -i " + path);
        unlink(path);
        std::string out;
        Iconv encode(to, "UTF-8");
        for (size_t i = 0; i < converted.size();) {
            const size_t n = Utf8Length(static_cast<unsigned char>(converted[i]));
            const char* c = converted.data() + i;
            size_t cLeft = n;
            if (!encode.Run(c, cLeft, out)) out += Substitute(converted.substr(i, n), undecided);
            i += n;
        }
        return out;
    }

    std::string Substitute(const std::string& character, std::set<char32_t>& undecided) const {
        std::string wide;
        const char* in = character.data();
        size_t left = character.size();
        Iconv("UTF-32LE", "UTF-8").Run(in, left, wide);
        char32_t c = 0;
        std::memcpy(&c, wide.data(), sizeof c);
        auto found = counterparts.find(c);
        if (found == counterparts.end()) undecided.insert(c);
        if (found == counterparts.end() || found->second.empty()) return "?";
        std::string out;
        const char* text = reinterpret_cast<const char*>(found->second.data());
        size_t bytes = found->second.size() * sizeof(char32_t);
        Iconv(to, "UTF-32LE").Run(text, bytes, out);
        return out;
    }
};

std::string CallEntry(const char* entry, const std::string& text) {
    static void* library = dlopen((Env("KRV_BIN_DIR") + "/Krlanguage.so").c_str(), RTLD_NOW);
    auto fn = reinterpret_cast<KrTextConversion>(dlsym(library, entry));
    int n = fn(text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::string out(static_cast<size_t>(n), '\0');
    fn(text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// Every double-byte character of a code page, as iconv reads it, in a range of lead and trail bytes.
std::vector<std::string> Characters(const char* codePage, int firstByte) {
    std::vector<std::string> characters;
    Iconv decode("UTF-8", codePage);
    for (int lead = firstByte; lead < 0xFF; ++lead)
        for (int trail = firstByte == 0x81 ? 0x40 : 0xA1; trail < 0xFF; ++trail) {
            const std::string pair{static_cast<char>(lead), static_cast<char>(trail)};
            const char* in = pair.data();
            size_t left = 2;
            std::string utf8;
            if (decode.Run(in, left, utf8)) characters.push_back(pair);
        }
    return characters;
}

// The keys of an OpenCC dictionary that the code page can write.
std::vector<std::string> Phrases(const char* dictionary, const char* codePage) {
    std::istringstream dump(Pipe(std::string("opencc_dict -i /usr/share/opencc/") + dictionary +
                                 ".ocd2 -o /dev/stdout -f ocd2 -t text"));
    std::vector<std::string> phrases;
    Iconv encode(codePage, "UTF-8");
    for (std::string line; std::getline(dump, line);) {
        const std::string key = line.substr(0, line.find('\t'));
        const char* in = key.data();
        size_t left = key.size();
        std::string bytes;
        if (encode.Run(in, left, bytes)) phrases.push_back(bytes);
    }
    return phrases;
}

// Each character alone, each phrase alone and phrases meeting phrases.
std::string ListText(const std::vector<std::string>& characters, const std::vector<std::string>& phrases) {
    std::string text;
    for (const std::string& c : characters) text += c + ' ';
    text += '\n';
    for (const std::string& p : phrases) text += p + ",";
    text += '\n';
    for (const std::string& p : phrases) text += p;
    return text;
}

// Random runs of characters, phrases, ASCII and bytes that start no character.
std::string MixedText(const std::vector<std::string>& characters, const std::vector<std::string>& phrases) {
    std::string text;
    std::mt19937 random(42);
    for (int i = 0; i < 400000; ++i) {
        switch (random() % 8) {
            case 0: text += static_cast<char>(0x80 + random() % 0x80); break;  // any high byte, alone
            case 1: text += static_cast<char>(0x20 + random() % 0x5F); break;
            case 2: text += '\n'; break;
            case 3: case 4: text += phrases[random() % phrases.size()]; break;
            default: text += characters[random() % characters.size()];
        }
    }
    return text;
}

void ExpectSame(const Direction& direction, const std::string& text, std::set<char32_t>& undecided) {
    const std::string expected = direction.Reference(text, undecided);
    const std::string actual = CallEntry(direction.entry, text);
    size_t first = 0;
    while (first < expected.size() && first < actual.size() && expected[first] == actual[first]) ++first;
    EXPECT_EQ(actual.size(), expected.size());
    EXPECT_EQ(first, expected.size()) << "first difference at byte " << first << " of " << expected.size();
}

// `listed` are the characters whose counterparts were all decided (GB2312, BIG5).
void ExpectSameAsReference(const Direction& direction, const std::vector<std::string>& listed, const char* dictionary) {
    const std::vector<std::string> all = Characters(direction.from, 0x81);
    const std::vector<std::string> phrases = Phrases(dictionary, direction.from);
    ASSERT_GT(listed.size(), 7000u);
    ASSERT_GT(phrases.size(), 200u);
    std::set<char32_t> undecided;
    ExpectSame(direction, ListText(listed, phrases), undecided);
    std::string missing;
    for (char32_t c : undecided) missing += std::to_string(c) + " ";
    EXPECT_TRUE(undecided.empty()) << "characters without a decision: " << missing;
    ExpectSame(direction, ListText(all, {}) + MixedText(all, phrases), undecided);
}

TEST(KrlanguageReference, GbToBig5MatchesOpenccOnEveryCharacterAndPhrase) {
    ExpectSameAsReference(Direction("GBtoBIG5", "CP936", "s2tw", "CP950", kBig5Counterparts),
                          Characters("GB2312", 0xA1), "STPhrases");
}

TEST(KrlanguageReference, Big5ToGbMatchesOpenccOnEveryCharacterAndPhrase) {
    const std::vector<std::string> big5 = Characters("CP950", 0x81);
    ExpectSameAsReference(Direction("BIG5toGB", "CP950", "tw2s", "CP936", kGbCounterparts), big5, "TSPhrases");
}

}  // namespace
}  // namespace krv
