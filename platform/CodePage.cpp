#include "platform/CodePage.h"

#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace krv {
namespace {

constexpr int kWideCodePage = 1200;  // UTF-16 in the machine's byte order
constexpr int kUtf8CodePage = 65001;

int InitialSystemCodePage() {
    const char* env = std::getenv("KRV_SYSTEM_CODEPAGE");
    if (env && *env) {
        int cp = std::atoi(env);
        if (cp > 0) return cp;
    }
    return 936;
}

std::atomic<int>& SystemCodePage() {
    static std::atomic<int> codePage{InitialSystemCodePage()};
    return codePage;
}

// The iconv name of a Windows code page, or "" when we do not know it. Wide text is read and
// written in place, so its name follows the machine's byte order.
std::string IconvName(int codePage) {
    switch (codePage) {
        case kUtf8CodePage: return "UTF-8";
        case kWideCodePage: return std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
        case 20127: return "ASCII";
        case 936: return "CP936";
        case 950: return "CP950";
        default: return codePage > 0 ? "CP" + std::to_string(codePage) : "";
    }
}

// Code pages without shift states: a run leaves nothing to flush, which saves a call per run.
bool IsStateless(int codePage) {
    switch (codePage) {
        case kUtf8CodePage: case kWideCodePage: case 20127: case 936: case 950: case 932: case 949:
        case 437: case 850: case 874: case 1250: case 1251: case 1252: case 1253: case 1254:
        case 1255: case 1256: case 1257: case 1258: return true;
        default: return false;
    }
}

int Resolve(int codePage) { return codePage == 0 ? GetSystemCodePage() : codePage; }

// How many input bytes a refused sequence spans.
using SkipRule = size_t (*)(const unsigned char* in, size_t left);

// Narrow input: the byte iconv refused stands alone, so the next byte gets its own chance.
size_t OneByte(const unsigned char*, size_t) { return 1; }
// UTF-16 (in the machine's byte order): one character, a surrogate pair as a whole.
size_t WideCharacter(const unsigned char* in, size_t left) {
    char16_t units[2] = {};
    std::memcpy(units, in, std::min(left, sizeof units));
    const bool pair = left >= 4 && units[0] >= 0xD800 && units[0] < 0xDC00 && units[1] >= 0xDC00 && units[1] < 0xE000;
    return pair ? 4 : 2;
}
// UTF-8 that the target code page cannot hold: the whole character, so it gives one replacement
// and not one per byte. A malformed sequence is skipped byte by byte so no good text is lost.
size_t Utf8Character(const unsigned char* in, size_t left) {
    const size_t length = in[0] >= 0xF0 ? 4 : in[0] >= 0xE0 ? 3 : in[0] >= 0xC0 ? 2 : 1;
    if (length > left) return 1;
    for (size_t i = 1; i < length; ++i)
        if ((in[i] & 0xC0) != 0x80) return 1;
    return length;
}

// One iconv conversion; on an unconvertible or invalid sequence the replacement is written and
// the converter skips that sequence, so nothing stops a conversion half-way. The handle carries
// state, so each run holds the converter's lock.
class Converter {
public:
    Converter(int to, int from) {
        const std::string toName = IconvName(to), fromName = IconvName(from);
        if (!toName.empty() && !fromName.empty()) handle_ = iconv_open(toName.c_str(), fromName.c_str());
        flush_ = !IsStateless(to) || !IsStateless(from);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    // Converts `size` bytes into `out`, written in place; `skip` tells how many input bytes a
    // refused sequence spans and `replacement` is what stands for it.
    template <typename Out>
    Out Run(const char* data, size_t size, SkipRule skip, const Out& replacement) {
        using Char = typename Out::value_type;
        Out out(size / sizeof(Char) + 4, Char{});  // enough for every pair we convert, grown if not
        char* in = const_cast<char*>(data);
        size_t inLeft = size;
        size_t written = 0;  // in bytes
        std::lock_guard<std::mutex> guard(lock_);
        auto convert = [&](char** src, size_t* srcLeft) {
            for (;;) {
                char* dst = reinterpret_cast<char*>(out.data()) + written;
                size_t dstLeft = out.size() * sizeof(Char) - written;
                size_t rc = iconv(handle_, src, srcLeft, &dst, &dstLeft);
                written = out.size() * sizeof(Char) - dstLeft;
                if (rc != static_cast<size_t>(-1) || errno != E2BIG) return rc;
                out.resize(out.size() * 2);
            }
        };
        while (inLeft > 0) {
            if (convert(&in, &inLeft) != static_cast<size_t>(-1)) break;
            // EILSEQ or EINVAL (truncated input): replace the sequence and go on.
            out.resize(written / sizeof(Char));
            out += replacement;
            written = out.size() * sizeof(Char);
            out.resize(out.size() + inLeft / sizeof(Char) + 4);
            size_t n = std::min(skip(reinterpret_cast<const unsigned char*>(in), inLeft), inLeft);
            in += n;
            inLeft -= n;
            iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        }
        if (flush_) convert(nullptr, nullptr);  // close the shift state, so the next run starts clean
        out.resize(written / sizeof(Char));
        return out;
    }

private:
    iconv_t handle_ = reinterpret_cast<iconv_t>(-1);
    bool flush_ = true;
    std::mutex lock_;
};

// The converter of a pair of code pages, opened on first use and kept for the process, whether
// iconv knows the pair or not (so an unsupported page is not probed again). The converters are
// never closed: closing an iconv handle from a static destructor at exit can run while glibc
// already holds its conversion lock, which deadlocks. A thread remembers the pair it used last,
// since callers convert many texts of one pair in a row.
Converter& ConverterFor(int to, int from) {
    using Key = std::pair<int, int>;
    thread_local struct {
        Key key{0, 0};
        Converter* converter = nullptr;
    } last;
    const Key key{to, from};
    if (last.converter && last.key == key) return *last.converter;
    static std::mutex& lock = *new std::mutex;
    static auto& converters = *new std::map<Key, Converter*>;
    std::lock_guard<std::mutex> guard(lock);
    Converter*& converter = converters[key];
    if (!converter) converter = new Converter(to, from);
    last = {key, converter};
    return *converter;
}

const std::u16string kWideReplacement(1, u'\uFFFD');

}  // namespace

int GetSystemCodePage() { return SystemCodePage().load(); }
void SetSystemCodePage(int codePage) { SystemCodePage().store(codePage > 0 ? codePage : 936); }

bool IsCodePageSupported(int codePage) { return ConverterFor(kWideCodePage, Resolve(codePage)).Valid(); }

std::u16string AnsiToWide(const std::string& text, int codePage) {
    if (text.empty()) return {};
    Converter& conv = ConverterFor(kWideCodePage, Resolve(codePage));
    if (!conv.Valid()) return {};
    return conv.Run(text.data(), text.size(), OneByte, kWideReplacement);
}

std::string WideToAnsi(const std::u16string& text, int codePage) {
    if (text.empty()) return {};
    Converter& conv = ConverterFor(Resolve(codePage), kWideCodePage);
    if (!conv.Valid()) return {};
    return conv.Run(reinterpret_cast<const char*>(text.data()), text.size() * 2, WideCharacter, std::string("?"));
}

std::string AnsiToUtf8(const std::string& text, int codePage) {
    if (text.empty()) return {};
    Converter& conv = ConverterFor(kUtf8CodePage, Resolve(codePage));
    if (!conv.Valid()) return {};
    return conv.Run(text.data(), text.size(), OneByte, std::string("\xEF\xBF\xBD"));
}

std::string Utf8ToAnsi(const std::string& text, int codePage) {
    if (text.empty()) return {};
    Converter& conv = ConverterFor(Resolve(codePage), kUtf8CodePage);
    if (!conv.Valid()) return {};
    return conv.Run(text.data(), text.size(), Utf8Character, std::string("?"));
}

std::u16string Utf8ToWide(const std::string& text) { return AnsiToWide(text, kUtf8CodePage); }
std::string WideToUtf8(const std::u16string& text) { return WideToAnsi(text, kUtf8CodePage); }

}  // namespace krv
