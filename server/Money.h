#pragma once
// Money in exact decimal: a whole number of cents (fen). Amounts are held and summed as integers,
// so a ledger adds up exactly; a product or quotient (a rate, a share of a life) is worked out on
// the exact integers in 128 bits and rounded once, to the cent, half away from zero ("half up").

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Variant.h"

namespace krv {

class Money {
public:
    constexpr Money() = default;
    static constexpr Money FromCents(std::int64_t cents) { return Money(cents); }
    // "1234", "1234.5", "-0.07"; at most two decimals, no exponent. Empty on anything else.
    static std::optional<Money> Parse(std::string_view text);

    constexpr std::int64_t Cents() const { return cents_; }
    // Always two decimals: "1234.50", "-0.07".
    std::string ToString() const;

    // this × numerator ÷ denominator, rounded half up to the cent; the denominator must be positive.
    Money MulDiv(std::int64_t numerator, std::int64_t denominator) const;
    // this × a decimal rate given as text ("0.05", "5.125"), rounded half up to the cent.
    // Empty when the rate is no plain decimal.
    std::optional<Money> TimesRate(std::string_view rate) const;

    constexpr Money operator+(Money other) const { return Money(cents_ + other.cents_); }
    constexpr Money operator-(Money other) const { return Money(cents_ - other.cents_); }
    constexpr Money& operator+=(Money other) { cents_ += other.cents_; return *this; }
    constexpr Money& operator-=(Money other) { cents_ -= other.cents_; return *this; }
    constexpr auto operator<=>(const Money&) const = default;

private:
    constexpr explicit Money(std::int64_t cents) : cents_(cents) {}
    std::int64_t cents_ = 0;
};

// An amount as the database hands it over: a whole number, a floating-point number (an exact
// decimal column read by an engine that keeps it as a double), a decimal text, or null (0).
// Raises std::invalid_argument for anything else or a float beyond exact cents.
Money MoneyFromValue(const Variant& value);

constexpr Money Min(Money a, Money b) { return a < b ? a : b; }
constexpr Money Max(Money a, Money b) { return a < b ? b : a; }

}  // namespace krv
