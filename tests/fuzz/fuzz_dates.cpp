// Date and format texts: the input carries the texts and numbers of the date utilities, the date
// and number parsers, and Format and FormatDateTime patterns.
#include <cstddef>
#include <cstdint>

#include "platform/SysUtils.h"
#include "runtime/LibStrs.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The low bit of one byte picks the kind: an odd byte gives an integer, an even one gives text.
// Each call reads from the shared reader, so it consumes the bytes that follow the fixed fields.
krv::Variant NumberOrText(krv::fuzz::InputReader& in) {
    uint8_t kind = in.Byte();
    if (kind % 2) return in.Int();
    return in.Text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    krv::fuzz::InputReader in(data, size);
    // The modulo keeps the style in 0 to 6, whatever the byte.
    const int style = in.Byte() % 7;
    const int amount = in.Int();
    const int64_t days = in.Int();
    const std::string ymd = in.Text();
    const std::string unit = in.Text();
    const std::string n = in.Text(), d = in.Text(), mode = in.Text();
    const std::string separator = in.Text();
    const std::string pattern = in.Text();

    krv::IsValidYmd(ymd);
    const double date = krv::YmdToDate(ymd);
    krv::AddToYmd(ymd, unit, amount);
    // The day count is shifted as a double, so a large int64 can land far outside any real date.
    krv::AddToYmd(krv::Variant::FromDate(date + double(days)), unit, amount);
    krv::WeekEdgeDate(ymd, amount, mode);
    krv::ShiftDateByRule(ymd, n, unit, d, mode);
    krv::FormatDateStyle(style, separator, date);
    krv::FormatYearMonthStyle(style, separator, double(days));
    krv::ParseDateStyle(n, style, separator);
    // The first element, style % 4, runs from 0 to 3. It is followed by four values, each a number
    // or a text.
    krv::GetCycleStartDate(ymd, krv::VarArrayOf({style % 4, krv::VarArrayOf({NumberOrText(in),
                                                  NumberOrText(in), NumberOrText(in),
                                                  NumberOrText(in)})}));
    // n, d and mode are joined with the field separator into one text, the second element of the
    // list.
    krv::Variant list = krv::VarArrayOf({1, n + krv::kFieldSep + d + krv::kFieldSep + mode});
    krv::ResolveDynamicDates(krv::VarArrayOf({krv::Variant(), krv::VarArrayOf({ymd, unit}),
                                              krv::Variant(), list}),
                             ymd);

    double parsed = 0;
    // The parsed value is formatted back only when the parse succeeds.
    if (krv::TryStrToDateTime(pattern, parsed)) krv::DateTimeToStr(parsed);
    krv::StrToFloatDefault(n, 0);
    krv::StrToIntDef(d, 0);
    // A pattern that these functions refuse raises krv::Exception. Catching it ends only that one
    // call.
    try {
        krv::FormatDateTime(pattern, date);
    } catch (const krv::Exception&) {
    }
    try {
        krv::Format(pattern, {amount, n, double(days) / 7, krv::Variant::FromDate(date)});
    } catch (const krv::Exception&) {
    }
    return 0;
}
