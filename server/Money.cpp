/*
 * Keeps an amount as a whole number of cents in a signed 64-bit count. Text goes through
 * ParseDecimal into digits and a scale, then is scaled up to cents, with overflow refused.
 * Products and ratios run in 128-bit arithmetic and round half away from zero before they are
 * narrowed back to cents. MoneyFromValue turns a database Variant into cents, or throws when the
 * value is of an unknown kind or out of range.
 */
#include "server/Money.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace krv {
namespace {

using Wide = __int128;

// A plain decimal as digits ÷ 10^scale; at most maxScale decimals and 18 digits in all.
struct Decimal {
    std::int64_t digits = 0;
    int scale = 0;
};

std::optional<Decimal> ParseDecimal(std::string_view text, int maxScale) {
    bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    Decimal result;
    int digitCount = 0;
    bool inFraction = false;
    for (char c : text) {
        if (c == '.' && !inFraction) {
            inFraction = true;
            continue;
        }
        // Eighteen digits always fit in int64. Only one point is accepted, and a second '-' fails
        // as a non-digit. Example: "12.5" gives digits 125, scale 1; "1.234" with maxScale 2 gives
        // nothing.
        if (c < '0' || c > '9' || ++digitCount > 18 || (inFraction && ++result.scale > maxScale)) return {};
        result.digits = result.digits * 10 + (c - '0');
    }
    // A bare "-", "." or "" has no digits and is refused.
    if (digitCount == 0) return {};
    if (negative) result.digits = -result.digits;
    return result;
}

std::int64_t Pow10(int n) {
    std::int64_t value = 1;
    while (n-- > 0) value *= 10;
    return value;
}

// numerator ÷ denominator (denominator > 0), half away from zero, checked to fit in cents.
std::int64_t DivideRounded(Wide numerator, Wide denominator) {
    Wide magnitude = numerator < 0 ? -numerator : numerator;
    // Adding half the denominator before dividing rounds halves outward: 5 ÷ 2 gives (10 + 2) ÷ 4
    // = 3.
    Wide quotient = (magnitude * 2 + denominator) / (denominator * 2);
    if (quotient > std::numeric_limits<std::int64_t>::max()) throw std::overflow_error("money amount out of range");
    return static_cast<std::int64_t>(numerator < 0 ? -quotient : quotient);
}

}  // namespace

std::optional<Money> Money::Parse(std::string_view text) {
    auto decimal = ParseDecimal(text, 2);
    std::int64_t cents = 0;
    // Example: "12.5" is scaled by 10^(2−1) to 1250 cents.
    if (!decimal || __builtin_mul_overflow(decimal->digits, Pow10(2 - decimal->scale), &cents)) return {};
    return Money(cents);
}

std::string Money::ToString() const {
    // Negating in unsigned arithmetic keeps the most negative cents value from overflowing.
    std::uint64_t magnitude = cents_ < 0 ? 0 - static_cast<std::uint64_t>(cents_) : cents_;
    std::string fraction = std::to_string(magnitude % 100);
    if (fraction.size() < 2) fraction.insert(0, "0");
    return (cents_ < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." + fraction;
}

Money Money::MulDiv(std::int64_t numerator, std::int64_t denominator) const {
    if (denominator <= 0) throw std::invalid_argument("money divided by a non-positive number");
    return Money(DivideRounded(Wide(cents_) * numerator, denominator));
}

std::optional<Money> Money::TimesRate(std::string_view rate) const {
    auto decimal = ParseDecimal(rate, 18);
    if (!decimal) return {};
    // A rate "0.05" is digits 5 over 10^2, so the cents are multiplied by 5 and divided by 100.
    return MulDiv(decimal->digits, Pow10(decimal->scale));
}

Money MoneyFromValue(const Variant& value) {
    // Doubles hold every whole number of cents exactly up to 2^53.
    constexpr double kExactCents = 9007199254740992.0;
    switch (value.Kind()) {
    case VarKind::Null:
    case VarKind::Empty:
        return Money();
    case VarKind::Integer: {
        std::int64_t cents = 0;
        if (__builtin_mul_overflow(value.AsInt64(), std::int64_t(100), &cents)) break;
        return Money::FromCents(cents);
    }
    case VarKind::Float: {
        const double cents = std::round(value.AsFloat() * 100);
        // Written as a negation so that a NaN result is refused too.
        if (!(std::fabs(cents) < kExactCents)) break;
        return Money::FromCents(static_cast<std::int64_t>(cents));
    }
    case VarKind::String:
    case VarKind::WideString:
        if (auto money = Money::Parse(value.AsString())) return *money;
        break;
    default:
        break;
    }
    throw std::invalid_argument("no money amount: " + value.TypeName());
}

}  // namespace krv
