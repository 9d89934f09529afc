// Code-page conversion: the first byte picks the code page, the rest is the text, converted
// narrow to wide and back, and through UTF-8 both ways.
#include <cstddef>
#include <cstdint>

#include "platform/CodePage.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int kCodePages[] = {0, 936, 950, 437, 1252, 28591, 65001, 12345};
    krv::fuzz::InputReader in(data, size);
    const int codePage = kCodePages[in.Byte() % std::size(kCodePages)];
    const std::string text = in.Rest();
    std::u16string wide = krv::AnsiToWide(text, codePage);
    krv::WideToAnsi(wide, codePage);
    krv::WideToUtf8(wide);
    krv::Utf8ToWide(text);
    krv::Utf8ToAnsi(text, codePage);
    krv::AnsiToUtf8(text, codePage);
    // The bytes as UTF-16 code units, unpaired surrogates included.
    std::u16string units(text.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i)
        units[i] = char16_t(uint8_t(text[2 * i]) | uint8_t(text[2 * i + 1]) << 8);
    krv::WideToAnsi(units, codePage);
    krv::WideToUtf8(units);
    return 0;
}
