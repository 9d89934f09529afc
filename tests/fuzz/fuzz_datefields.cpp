// Texts a person types into date and year-month fields: the input is a style byte, a separator
// and the typed text. Whatever the text, normalisation ends in no text, the text itself, or
// digits the validity test can take, and a field showing only its mask reads as blank.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "forms/BaseGeneU.h"
#include "platform/Mask.h"
#include "platform/SysUtils.h"
#include "runtime/LibStrs.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// No text, the trimmed text unchanged, or a year (maybe negative) followed by month and day digits.
bool IsNormalizedForm(const std::string& result, const std::string& text) {
    if (result.empty() || result == krv::Trim(text)) return true;
    const size_t digits = result[0] == '-' ? 1 : 0;
    return result.find_first_not_of("0123456789-", digits) == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    krv::fuzz::InputReader in(data, size);
    const int style = in.Byte() % 7;
    const std::string separator = in.Text();
    const std::string text = in.Rest();

    const std::string ymd = krv::NormalizeDateText(text, style, separator);
    Require(IsNormalizedForm(ymd, text));
    krv::IsValidYmd(ymd);
    const std::string ym = krv::NormalizeYearMonthText(text, style, separator);
    Require(IsNormalizedForm(ym, text));
    if (!ym.empty()) krv::IsValidYmd(ym + "01");

    const krv::MaskLayout dateMask(krv::DateMaskOf(style, separator));
    Require(dateMask.BlankText() == krv::BlankDateOf(style, separator));
    Require(krv::NormalizeDateText(dateMask.BlankText(), style, separator).empty());
    const krv::MaskLayout yearMonthMask(krv::YearMonthMaskOf(style, separator));
    Require(yearMonthMask.BlankText() == krv::BlankYearMonthOf(style, separator));
    // What a person types lands in the mask and reads back without harm.
    krv::NormalizeDateText(dateMask.TextOf(dateMask.EditTextFor(text)), style, separator);
    return 0;
}
