#include "server/Depreciation.h"

#include <utility>

#include "platform/SysUtils.h"

namespace krv {
namespace {

constexpr int kSwitchYears = 2;  // double-declining turns to straight line for the last two years

[[noreturn]] void Refuse(const DepreciableAsset& asset, const std::string& reason) {
    throw DepreciationError(asset.assetNo, reason);
}

int WholeYears(const DepreciableAsset& asset) {
    if (asset.lifeMonths % 12 != 0) Refuse(asset, "使用年限须为整年");
    return asset.lifeMonths / 12;
}

void CheckAsset(const DepreciableAsset& asset) {
    if (asset.cost < Money() || asset.residualValue < Money() || asset.residualValue > asset.cost)
        Refuse(asset, "原值或残值不合理");
    if (asset.method == DepreciationMethod::UnitsOfProduction) {
        if (asset.totalUnits <= 0 || asset.unitsSoFar < 0) Refuse(asset, "预计总工作量不合理");
    } else if (asset.lifeMonths <= 0) {
        Refuse(asset, "使用年限不合理");
    }
}

// The monthly amount of the double-declining schedule in the asset's year `year` (0-based). The net
// value at each year's start follows the schedule itself, twelve rounded months a year, so that it
// does not depend on what was booked; booked amounts are bounded by what is left anyway.
Money DoubleDecliningMonth(const DepreciableAsset& asset, int year) {
    const int years = WholeYears(asset);
    const int switchYear = years > kSwitchYears ? years - kSwitchYears : 0;
    Money netValue = asset.cost;
    for (int y = 0; y < year && y < switchYear; ++y) netValue -= netValue.MulDiv(2, years * 12).MulDiv(12, 1);
    if (year < switchYear) return netValue.MulDiv(2, years * 12);
    return Max(Money(), (netValue - asset.residualValue).MulDiv(1, (years - switchYear) * 12));
}

Money SumOfYearsDigitsMonth(const DepreciableAsset& asset, int year) {
    const std::int64_t years = WholeYears(asset);
    return (asset.cost - asset.residualValue).MulDiv(years - year, years * (years + 1) / 2 * 12);
}

// The scheduled amount of month `index` (0 = first month of service) and whether it is the last.
struct Scheduled {
    Money amount;
    bool last = false;
};

Scheduled ScheduledAmount(const DepreciableAsset& asset, YearMonth month, int index,
                          std::optional<std::int64_t> monthUnits) {
    const Money depreciable = asset.cost - asset.residualValue;
    switch (asset.method) {
    case DepreciationMethod::UnitsOfProduction:
        // Named by month: a run may book months an asset missed, not only its own.
        if (!monthUnits) Refuse(asset, "缺少 " + YearMonthText(month) + " 工作量");
        if (*monthUnits < 0) Refuse(asset, YearMonthText(month) + " 工作量不合理");
        return {depreciable.MulDiv(*monthUnits, asset.totalUnits), asset.unitsSoFar + *monthUnits >= asset.totalUnits};
    case DepreciationMethod::StraightLine:
        return {depreciable.MulDiv(1, asset.lifeMonths), index >= asset.lifeMonths - 1};
    case DepreciationMethod::DoubleDeclining:
        return {DoubleDecliningMonth(asset, index / 12), index >= asset.lifeMonths - 1};
    case DepreciationMethod::SumOfYearsDigits:
        return {SumOfYearsDigitsMonth(asset, index / 12), index >= asset.lifeMonths - 1};
    }
    Refuse(asset, "折旧方法不明");
}

}  // namespace

std::string YearMonthText(YearMonth month) { return Format("%.4d%.2d", {month.year, month.month}); }

DepreciationError::DepreciationError(std::string assetNo, const std::string& reason)
    : std::runtime_error("资产 " + assetNo + ": " + reason), assetNo_(std::move(assetNo)) {}

Money ResidualFromRate(const std::string& assetNo, Money cost, const std::string& rate) {
    auto residual = cost.TimesRate(rate);
    if (!residual || *residual < Money() || *residual > cost) throw DepreciationError(assetNo, "残值率不合理");
    return *residual;
}

Money DepreciationForMonth(const DepreciableAsset& asset, YearMonth month, std::optional<std::int64_t> monthUnits) {
    CheckAsset(asset);
    const int index = month.Index() - (asset.inService.Index() + 1);
    const Money left = asset.cost - asset.residualValue - asset.accumulated;
    if (index < 0 || left <= Money()) return Money();
    const Scheduled scheduled = ScheduledAmount(asset, month, index, monthUnits);
    if (scheduled.last) return left;
    return Min(Max(Money(), scheduled.amount), left);
}

}  // namespace krv
