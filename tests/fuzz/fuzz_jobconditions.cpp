// The depreciation job's option values as the server module receives them, of any shape: the
// input is one encoded variant, read as the run's conditions. Only a refusal may raise, and
// conditions that are read answer for any code.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/VariantCodec.h"
#include "server/DepreciationRun.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    krv::Variant options;
    try {
        options = krv::DecodeVariant(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
        return 0;
    }
    krv::DepreciationConditions conditions;
    try {
        conditions = krv::ConditionsFromOptions(options);
    } catch (const krv::EDepreciationRefused&) {
        return 0;
    }
    Require(conditions.voucherDate == krv::VoucherDateRule::MonthEnd ||
            conditions.voucherDate == krv::VoucherDateRule::AccountingPeriod);
    for (const char* code : {"", "01", "FA01-001", "!01", "\xff"}) {
        conditions.categories.Contains(code);
        conditions.assets.Contains(code);
    }
    return 0;
}
