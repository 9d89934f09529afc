/*
 * Checks the depreciation calculator four ways: against a reference ledger read from CSV, against
 * assets it must refuse, on catch-up and over-booking at the end of a life, and over random assets
 * run through their whole life. The small helpers parse year-month text, step months, parse money
 * literals, map method names and split CSV lines. The ledger test keeps one asset per asset number
 * in a map and feeds each month's computed amount back into that asset's running totals, so each
 * row depends on the rows before it. The ledger path is built from the KRV_SOURCE_DIR environment
 * variable, which must be set.
 */
#include "server/Depreciation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace krv {
namespace {

// Year comes from the first four characters and month from the two after index 4, so "2026-03"
// gives {2026, 3}; std::stoi throws on text that is not digits.
YearMonth ParseYearMonth(const std::string& text) { return {std::stoi(text.substr(0, 4)), std::stoi(text.substr(5, 2))}; }

// December rolls over to January of the next year, e.g. {2025, 12} becomes {2026, 1}.
YearMonth NextMonth(YearMonth ym) { return ym.month == 12 ? YearMonth{ym.year + 1, 1} : YearMonth{ym.year, ym.month + 1}; }

// Dereferences the parse result unchecked, so it suits only text known to parse.
Money M(const char* text) { return *Money::Parse(text); }

DepreciationMethod MethodNamed(const std::string& name) {
    static const std::map<std::string, DepreciationMethod> methods = {
        {"straight", DepreciationMethod::StraightLine},   {"units", DepreciationMethod::UnitsOfProduction},
        {"double", DepreciationMethod::DoubleDeclining}, {"digits", DepreciationMethod::SumOfYearsDigits}};
    // at() throws std::out_of_range for an unknown name, so a bad method cell fails the test
    // instead of picking a default.
    return methods.at(name);
}

std::vector<std::string> SplitCsv(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream in(line);
    for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
    // getline yields no cell for a trailing comma, so one is added: "a,b," gives three cells,
    // which keeps the 13-column check valid when the last column is empty.
    if (!line.empty() && line.back() == ',') cells.emplace_back();
    return cells;
}

// Twelve months of a table of assets worked out apart, in Python's decimal arithmetic. Each asset is
// run on its own accumulated totals from its first row on, so a difference in any month also shows
// in every opening balance after it.
TEST(DepreciationTest, MatchesTheReferenceLedgerToTheCent) {
    std::ifstream in(std::string(std::getenv("KRV_SOURCE_DIR")) + "/tests/deprec/reference_ledger.csv");
    ASSERT_TRUE(in) << "reference_ledger.csv missing";
    std::string line;
    // Skips the header row.
    std::getline(in, line);
    std::map<std::string, DepreciableAsset> assets;
    int rows = 0;
    while (std::getline(in, line)) {
        // asset,method,cost,residual,residual_rate,life_months,total_units,in_service,year_month,units,
        // units_before,opening,amount
        auto c = SplitCsv(line);
        ASSERT_EQ(c.size(), 13u) << line;
        // try_emplace builds the asset only on its first row; later rows reuse the stored asset
        // and its running totals.
        auto [it, first] = assets.try_emplace(c[0]);
        DepreciableAsset& asset = it->second;
        if (first) {
            asset.assetNo = c[0];
            asset.method = MethodNamed(c[1]);
            asset.cost = M(c[2].c_str());
            asset.residualValue = c[4].empty() ? M(c[3].c_str()) : ResidualFromRate(c[0], asset.cost, c[4]);
            asset.lifeMonths = std::stoi(c[5]);
            asset.totalUnits = std::stoll(c[6]);
            asset.inService = ParseYearMonth(c[7]);
            asset.accumulated = M(c[11].c_str());
            asset.unitsSoFar = std::stoll(c[10]);
        }
        SCOPED_TRACE(c[0] + " " + c[8]);
        EXPECT_EQ(asset.residualValue.ToString(), c[3] == "0" ? "0.00" : c[3]);
        EXPECT_EQ(asset.accumulated.ToString(), c[11]);
        std::optional<std::int64_t> units;
        // An empty units cell passes no units at all, not zero.
        if (!c[9].empty()) units = std::stoll(c[9]);
        Money amount = DepreciationForMonth(asset, ParseYearMonth(c[8]), units);
        EXPECT_EQ(amount.ToString(), c[12]);
        // The computed amount, not the ledger's, is added, so a wrong month also shows up in every
        // later opening balance.
        asset.accumulated += amount;
        asset.unitsSoFar += units.value_or(0);
        ++rows;
    }
    // Every asset must have exactly twelve rows, so a dropped or duplicated row fails even if all
    // amounts match.
    EXPECT_EQ(rows, 12 * static_cast<int>(assets.size()));
}

// A valid units-of-production asset with residual, life and totals left at their defaults; the
// error tests spoil one field of it at a time.
DepreciableAsset UnitsAsset() {
    DepreciableAsset asset;
    asset.assetNo = "A-0107";
    asset.method = DepreciationMethod::UnitsOfProduction;
    asset.cost = M("1000.00");
    asset.totalUnits = 100;
    asset.inService = {2026, 1};
    return asset;
}

TEST(DepreciationTest, MissingUnitsAreAnErrorNamingTheAssetOnlyWhenTheyAreNeeded) {
    DepreciableAsset asset = UnitsAsset();
    try {
        // The call passes no units, which a units asset in service with value left needs.
        DepreciationForMonth(asset, {2026, 2});
        FAIL() << "no error";
    } catch (const DepreciationError& e) {
        EXPECT_EQ(e.AssetNo(), "A-0107");
        EXPECT_NE(std::string(e.what()).find("A-0107"), std::string::npos);
    }
    // Not yet in service, or nothing left to depreciate: the month's units do not matter.
    EXPECT_EQ(DepreciationForMonth(asset, {2026, 1}), Money());
    asset.accumulated = asset.cost;
    EXPECT_EQ(DepreciationForMonth(asset, {2026, 2}), Money());
}

TEST(DepreciationTest, AssetsThatCannotBeDepreciatedAreRefusedByName) {
    // Each case breaks one field of UnitsAsset; units is what is passed for the month, so only the
    // negative-units case depends on it, and the life cases either keep the default life or give
    // 30 and 18 months, which are not whole years.
    struct Case {
        const char* what;
        void (*spoil)(DepreciableAsset&);
        std::optional<std::int64_t> units;
    } cases[] = {
        {"negative cost", [](DepreciableAsset& a) { a.cost = M("-1.00"); }, 1},
        {"residual above cost", [](DepreciableAsset& a) { a.residualValue = M("1000.01"); }, 1},
        {"no total units", [](DepreciableAsset& a) { a.totalUnits = 0; }, 1},
        {"negative units", [](DepreciableAsset&) {}, -1},
        {"no life", [](DepreciableAsset& a) { a.method = DepreciationMethod::StraightLine; }, {}},
        {"declining life in part years",
         [](DepreciableAsset& a) { a.method = DepreciationMethod::DoubleDeclining, a.lifeMonths = 30; }, {}},
        {"digits life in part years",
         [](DepreciableAsset& a) { a.method = DepreciationMethod::SumOfYearsDigits, a.lifeMonths = 18; }, {}},
    };
    for (const Case& c : cases) {
        DepreciableAsset asset = UnitsAsset();
        c.spoil(asset);
        // The month after the in-service month is used, so the call reaches the checks instead of
        // returning zero early.
        EXPECT_THROW(DepreciationForMonth(asset, {2026, 2}, c.units), DepreciationError) << c.what;
    }
    // A rate above one and a rate that is not a number are both refused.
    EXPECT_THROW(ResidualFromRate("A-1", M("100.00"), "1.5"), DepreciationError);
    EXPECT_THROW(ResidualFromRate("A-1", M("100.00"), "x"), DepreciationError);
}

TEST(DepreciationTest, AMissedLastMonthIsCaughtUpAndOverBookingGivesNothing) {
    DepreciableAsset asset;
    asset.assetNo = "A-9";
    asset.cost = M("1200.00");
    asset.lifeMonths = 12;
    asset.inService = {2025, 1};
    asset.accumulated = M("1000.00");
    // The month lies far past the 12-month life with 200.00 still unbooked, so the whole remainder
    // is booked at once.
    EXPECT_EQ(DepreciationForMonth(asset, {2026, 6}), M("200.00"));
    asset.accumulated = M("1300.00");
    // Accumulated is 100.00 above cost: the result is zero, not a negative correction.
    EXPECT_EQ(DepreciationForMonth(asset, {2025, 6}), Money());
}

// Random assets of every method run month by month over their whole life and some months past it.
TEST(DepreciationTest, EveryLifeEndsExactlyAtCostLessResidualWithoutANegativeOrExcessMonth) {
    // A fixed seed makes every run build the same 2000 assets.
    std::mt19937_64 random(20260101);
    auto uniform = [&](std::int64_t low, std::int64_t high) {
        return std::uniform_int_distribution<std::int64_t>(low, high)(random);
    };
    const DepreciationMethod methods[] = {DepreciationMethod::StraightLine, DepreciationMethod::UnitsOfProduction,
                                          DepreciationMethod::DoubleDeclining, DepreciationMethod::SumOfYearsDigits};
    for (int n = 0; n < 2000; ++n) {
        DepreciableAsset asset;
        asset.assetNo = "R-" + std::to_string(n);
        asset.method = methods[n % 4];
        // Every third asset costs at most one unit of currency (100 cents), where rounding
        // dominates; the rest cost up to 10^10 cents.
        asset.cost = Money::FromCents(uniform(0, n % 3 == 0 ? 100 : 10'000'000'000));
        // Every fifth asset has no residual; the rest keep 0 to 100 percent of cost in steps of a
        // tenth of a percent.
        asset.residualValue = n % 5 == 0 ? Money() : asset.cost.MulDiv(uniform(0, 1000), 1000);
        // The two year-based methods get whole years only, 12 to 480 months, since other lives are
        // refused; straight line gets any 1 to 480 months.
        asset.lifeMonths = static_cast<int>(asset.method == DepreciationMethod::StraightLine ? uniform(1, 480)
                                                                                             : 12 * uniform(1, 40));
        asset.totalUnits = uniform(1, 1'000'000);
        asset.inService = {2000, static_cast<int>(uniform(1, 12))};
        SCOPED_TRACE(asset.assetNo);
        YearMonth month = asset.inService;
        // Units-of-production has no life in months, so it runs 600 months at up to about a
        // twentieth of its total units a month; the others run three months past their life.
        const int months = asset.method == DepreciationMethod::UnitsOfProduction ? 600 : asset.lifeMonths + 3;
        for (int i = 0; i <= months; ++i, month = NextMonth(month)) {
            // The month's units are drawn from 0 to totalUnits / 20 + 1, so a month may bring
            // none.
            std::int64_t units = uniform(0, asset.totalUnits / 20 + 1);
            Money amount = DepreciationForMonth(asset, month, units);
            ASSERT_GE(amount, Money());
            // No month books more than what is still left of cost less residual.
            ASSERT_LE(amount, asset.cost - asset.residualValue - asset.accumulated);
            asset.accumulated += amount;
            asset.unitsSoFar += units;
        }
        // At the end the total booked equals cost less residual to the cent.
        ASSERT_EQ(asset.accumulated, asset.cost - asset.residualValue);
    }
}

}  // namespace
}  // namespace krv
