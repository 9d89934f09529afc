/*
 * Checks how Money parses decimal text and prints it with two decimals, how MulDiv rounds halves
 * away from zero and reports overflow or a zero divisor, and how TimesRate applies a rate given as
 * text.
 */
#include "server/Money.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace krv {
namespace {

TEST(MoneyTest, ParsesPlainDecimalsAndPrintsTwoDecimals) {
    struct Case {
        const char* text;
        std::optional<std::string> printed;
    } cases[] = {
        {"1234.5", "1234.50"}, {"0", "0.00"},   {"-0.07", "-0.07"}, {".5", "0.50"},
        {"12.345", {}},        {"", {}},        {"-", {}},          {"1e3", {}},
        {"1.2.3", {}},         {" 1", {}},      {"999999999999999999", {}},
    };
    // A null printed value marks text that must be refused: more than two decimals, an exponent, a
    // repeated point, a leading space, a lone sign, empty text, and eighteen nines, whose cents
    // overflow 64 bits.
    for (const Case& c : cases) {
        auto money = Money::Parse(c.text);
        ASSERT_EQ(money.has_value(), c.printed.has_value()) << c.text;
        if (money) {
            EXPECT_EQ(money->ToString(), *c.printed) << c.text;
        }
    }
}

TEST(MoneyTest, ProductsAndQuotientsRoundHalfAwayFromZero) {
    struct Case {
        std::int64_t cents, numerator, denominator, expected;
    } cases[] = {
        {5, 1, 2, 3},   {-5, 1, 2, -3}, {100, 1, 3, 33}, {200, 1, 3, 67}, {4, 1, 8, 1}, {3, 1, 8, 0},
        // The intermediate product leaves 64 bits; the result does not.
        {std::numeric_limits<std::int64_t>::max() / 2, 1000000, 1000000, std::numeric_limits<std::int64_t>::max() / 2},
    };
    // Worked cases: 5 * 1 / 2 = 2.5 gives 3 and -2.5 gives -3; 100 / 3 = 33.3 gives 33; 4 / 8 =
    // 0.5 gives 1; 3 / 8 = 0.375 gives 0.
    for (const Case& c : cases)
        EXPECT_EQ(Money::FromCents(c.cents).MulDiv(c.numerator, c.denominator).Cents(), c.expected)
            << c.cents << " * " << c.numerator << " / " << c.denominator;
    // A result beyond 64 bits throws std::overflow_error; a zero denominator throws
    // std::invalid_argument.
    EXPECT_THROW(Money::FromCents(std::numeric_limits<std::int64_t>::max()).MulDiv(2, 1), std::overflow_error);
    EXPECT_THROW(Money::FromCents(1).MulDiv(1, 0), std::invalid_argument);
}

TEST(MoneyTest, RatesGivenAsDecimalTextAreAppliedExactly) {
    // 10000.00 times 0.05 is exactly 500.00.
    EXPECT_EQ(Money::FromCents(1000000).TimesRate("0.05"), Money::FromCents(50000));
    EXPECT_EQ(Money::FromCents(30).TimesRate("0.05"), Money::FromCents(2));   // 1.5 cents rounds up
    EXPECT_EQ(Money::FromCents(10).TimesRate("0.125"), Money::FromCents(1));  // 1.25 cents rounds down
    // A percent sign is not accepted, so no value is returned.
    EXPECT_EQ(Money::FromCents(10).TimesRate("5%"), std::nullopt);
}

}  // namespace
}  // namespace krv
