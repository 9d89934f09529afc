// Variant conversions: a text, a number or a date made from the input, converted to every kind
// and compared.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/SysUtils.h"
#include "platform/Variant.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// Each conversion runs in its own try, so one that throws does not keep the later ones from
// running.
void ConvertAll(const krv::Variant& v) {
    // Only krv::Exception is caught here; any other exception, or a crash, ends the run and is
    // reported by the fuzzer.
    auto attempt = [](auto convert) {
        try {
            convert();
        } catch (const krv::Exception&) {
        }
    };
    attempt([&] { v.AsString(); });
    attempt([&] { v.AsWideString(); });
    attempt([&] { v.AsInt64(); });
    attempt([&] { v.AsInteger(); });
    attempt([&] { v.AsFloat(); });
    attempt([&] { v.AsBoolean(); });
    // The date is turned back into a Variant and printed, so the round trip through AsDate also
    // reaches the date-to-text path.
    attempt([&] { krv::Variant::FromDate(v.AsDate()).AsString(); });
    attempt([&] { krv::VarToStr(v); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    krv::fuzz::InputReader in(data, size);
    const uint8_t kind = in.Byte();
    double number = 0;
    // The first reader int becomes the high 32 bits and the second the low; the same 64 bits serve
    // as a double (including NaN and infinities) and, for the default kind, as an int64.
    uint64_t bits = uint64_t(uint32_t(in.Int())) << 32 | uint32_t(in.Int());
    std::memcpy(&number, &bits, sizeof number);
    const std::string text = in.Rest();
    // kind % 5 picks one of five starting values, so kinds 3 and 8 both start from a date.
    switch (kind % 5) {
        case 0: ConvertAll(krv::Variant(text)); break;
        // Each byte becomes one char16_t by plain integer conversion, with no decoding of the
        // text.
        case 1: ConvertAll(krv::Variant(std::u16string(text.begin(), text.end()))); break;
        case 2: ConvertAll(krv::Variant(number)); break;
        case 3: ConvertAll(krv::Variant::FromDate(number)); break;
        default: ConvertAll(krv::Variant(int64_t(bits))); break;
    }
    // Comparing a text with a number may throw krv::Exception, which is ignored; only other
    // failures count.
    krv::Variant a(text), b(number);
    try {
        (void)(a == b);
    } catch (const krv::Exception&) {
    }
    return 0;
}
