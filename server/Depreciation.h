#pragma once
// This month's depreciation of one fixed asset, in exact decimal money.
//
// An asset depreciates from the month after the one in which it enters service. Each month's amount
// is rounded to the cent on its own; the asset's last month (and any month after it, should one have
// been missed) takes what is left, so that the accumulated depreciation ends exactly at cost minus
// residual value. No month gives a negative
// amount or more than is left to depreciate, and an asset already fully depreciated gives 0.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "server/Money.h"

namespace krv {

enum class DepreciationMethod {
    StraightLine,        // 平均年限法: (cost - residual) ÷ life in months
    UnitsOfProduction,   // 工作量法: (cost - residual) × this month's units ÷ total units
    DoubleDeclining,     // 双倍余额递减法: net value × 2 ÷ life in years, straight line over the last two years
    SumOfYearsDigits,    // 年数总和法: (cost - residual) × years left ÷ sum of the years' digits
};

struct YearMonth {
    int year = 0;
    int month = 0;  // 1 to 12
    // Months since year 0, so that consecutive months differ by 1.
    constexpr int Index() const { return year * 12 + month - 1; }
};

// "YYYYMM".
std::string YearMonthText(YearMonth month);

struct DepreciableAsset {
    std::string assetNo;
    DepreciationMethod method = DepreciationMethod::StraightLine;
    Money cost;
    Money residualValue;
    int lifeMonths = 0;            // the declining methods need whole years
    std::int64_t totalUnits = 0;   // units of production only
    std::int64_t unitsSoFar = 0;   // units of production only: units worked before this month
    YearMonth inService;           // the month the asset entered service
    Money accumulated;             // depreciation booked before this month
};

// The asset's data cannot be depreciated, or a month's units are missing; names the asset.
class DepreciationError : public std::runtime_error {
public:
    DepreciationError(std::string assetNo, const std::string& reason);
    const std::string& AssetNo() const { return assetNo_; }

private:
    std::string assetNo_;
};

// The residual value given as a rate of the cost ("0.05"); throws DepreciationError when the rate
// is no decimal between 0 and 1.
Money ResidualFromRate(const std::string& assetNo, Money cost, const std::string& rate);

// The amount to depreciate for the month. monthUnits are the units worked in the month, needed only
// by units-of-production assets that still have something to depreciate.
Money DepreciationForMonth(const DepreciableAsset& asset, YearMonth month,
                           std::optional<std::int64_t> monthUnits = std::nullopt);

}  // namespace krv
