// Simplified/Traditional conversion between the GB and BIG5 code pages. GB to BIG5 and the two
// code-page-only entries walk tables compiled at build time from OpenCC's dictionaries
// (PhraseTable.h), in one pass straight into the caller's buffer. BIG5 to GB decodes the text to
// UTF-8 with iconv, OpenCC's Taiwan configuration changes the script, and iconv encodes the
// result in GB. A character the target code page cannot hold becomes its decided counterpart
// (Counterparts.h), or the code page's default character where it has none.
#include "libs/interfaces/Krlanguage.h"

#include <iconv.h>
#include <opencc/SimpleConverter.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "libs/Krlanguage/PhraseTable.h"

namespace {

constexpr char kDefaultChar = '?';  // the default character of code pages 936 and 950

// Bytes of one UTF-8 character from its first byte.
size_t Utf8Length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

char32_t DecodeUtf8(const char* text, size_t length) {
    const auto lead = static_cast<unsigned char>(text[0]);
    char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (size_t i = 1; i < length; ++i) c = c << 6 | (text[i] & 0x3F);
    return c;
}

// What stands for a refused sequence: a byte the decoder refused is dropped alone, so the next
// byte gets its own chance; a character the encoder refused gives its counterpart.
struct Refusal {
    size_t (*span)(const char* at, size_t left);
    std::string_view (*counterpart)(const char* at, size_t length);
};

size_t OneByte(const char*, size_t) { return 1; }
size_t Utf8Character(const char* at, size_t left) {
    return std::min(left, Utf8Length(static_cast<unsigned char>(*at)));
}
std::string_view NoCounterpart(const char*, size_t) { return {}; }
std::string_view GbCounterpartOf(const char* at, size_t length) { return krv::GbCounterpart(DecodeUtf8(at, length)); }

// One iconv direction. iconv descriptors carry state, so each is used under the library's lock.
class IconvCoder {
public:
    IconvCoder(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    IconvCoder(const IconvCoder&) = delete;
    IconvCoder& operator=(const IconvCoder&) = delete;

    bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Converts all of `in`; a refused sequence is replaced as `refusal` says and the walk resumes
    // after it.
    void Convert(std::string_view in, std::string& out, Refusal refusal) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        out.clear();
        out.resize(in.size() * 2 + 16);
        char* src = const_cast<char*>(in.data());
        size_t srcLeft = in.size();
        size_t written = 0;
        while (srcLeft > 0) {
            char* dst = out.data() + written;
            size_t dstLeft = out.size() - written;
            size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            written = out.size() - dstLeft;
            if (rc != static_cast<size_t>(-1)) break;
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // EILSEQ or EINVAL (a sequence cut off at the end): replace it and go on.
            const size_t n = refusal.span(src, srcLeft);
            std::string_view counterpart = refusal.counterpart(src, n);
            if (counterpart.empty()) counterpart = std::string_view(&kDefaultChar, 1);
            out.resize(written);
            out += counterpart;
            written = out.size();
            out.resize(written + srcLeft * 2 + 16);
            src += n;
            srcLeft -= n;
        }
        out.resize(written);
    }

private:
    iconv_t cd_;
};

class TraditionalToSimplified {
public:
    TraditionalToSimplified() : decode_("UTF-8", "CP950"), encode_("CP936", "UTF-8") {
        try {
            script_ = std::make_unique<opencc::SimpleConverter>("tw2s.json");
        } catch (...) {
            script_.reset();  // missing character data: Ready() says so
        }
    }

    bool Ready() const { return script_ && decode_.Valid() && encode_.Valid(); }

    // The whole text in GB and the Simplified script. OpenCC stops at a NUL byte, so text holding
    // NULs is converted piece by piece and the NULs are kept.
    void Convert(std::string_view in, std::string& out) {
        decode_.Convert(in, utf8_, {OneByte, NoCounterpart});
        converted_.clear();
        size_t start = 0;
        while (start <= utf8_.size()) {
            size_t nul = utf8_.find('\0', start);
            size_t end = nul == std::string::npos ? utf8_.size() : nul;
            if (end > start) converted_ += script_->Convert(utf8_.data() + start, end - start);
            if (nul == std::string::npos) break;
            converted_ += '\0';
            start = nul + 1;
        }
        encode_.Convert(converted_, out, {Utf8Character, GbCounterpartOf});
    }

private:
    IconvCoder decode_;
    IconvCoder encode_;
    std::unique_ptr<opencc::SimpleConverter> script_;
    std::string utf8_;
    std::string converted_;
};

std::mutex& Lock() {
    static std::mutex lock;
    return lock;
}

// The converter lives as long as the process and is never destroyed: closing an iconv handle
// from a static destructor at exit can run while glibc already holds its conversion lock (it
// unloads a conversion module whose clean-up finalises this library), which deadlocks. The
// library is linked "nodelete", so unloading it never strands it.
TraditionalToSimplified& ToGb() {
    static TraditionalToSimplified& converter = *new TraditionalToSimplified;
    return converter;
}

bool IsPlainAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

int Deliver(std::string_view result, char* buffer, int capacity) {
    int length = static_cast<int>(result.size());
    if (buffer && capacity >= length) {
        if (!result.empty()) std::memcpy(buffer, result.data(), result.size());
        if (capacity > length) buffer[length] = '\0';
    }
    return length;
}

std::string_view Input(const char* text, int length) {
    return text && length > 0 ? std::string_view(text, static_cast<size_t>(length)) : std::string_view();
}

// The compiled tables need no lock and no set-up, and write into the caller's buffer directly.
int RunTable(const krv::PhraseTable& table, const char* text, int length, char* buffer, int capacity) {
    const size_t size = krv::Translate(table, Input(text, length), buffer, static_cast<size_t>(std::max(capacity, 0)));
    if (size > static_cast<size_t>(INT_MAX)) return -1;  // the answer could not say it
    const int result = static_cast<int>(size);
    if (buffer && capacity > result) buffer[result] = '\0';
    return result;
}

}  // namespace

extern "C" {

int GBtoBIG5(const char* text, int length, char* buffer, int capacity) {
    return RunTable(krv::kGbToBig5Script, text, length, buffer, capacity);
}

// ASCII is the same in both code pages and scripts, so most texts (names, numbers) pass through.
int BIG5toGB(const char* text, int length, char* buffer, int capacity) {
    const std::string_view in = Input(text, length);
    if (IsPlainAscii(in)) return Deliver(in, buffer, capacity);
    std::lock_guard<std::mutex> guard(Lock());
    static thread_local std::string out;
    try {
        TraditionalToSimplified& converter = ToGb();
        if (!converter.Ready()) return -1;
        converter.Convert(in, out);
    } catch (...) {
        return -1;  // nothing may cross the C boundary
    }
    return Deliver(out, buffer, capacity);
}

int GetBIG5Data(const char* text, int length, char* buffer, int capacity) {
    return RunTable(krv::kGbToBig5Code, text, length, buffer, capacity);
}

int GetGBData(const char* text, int length, char* buffer, int capacity) {
    return RunTable(krv::kBig5ToGbCode, text, length, buffer, capacity);
}

int SaveOrder(int) { return 0; }

}
