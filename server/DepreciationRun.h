#pragma once
// The month's depreciation run on the company database: it depreciates the selected assets for a
// year-month, writes the depreciation document (a line per asset depreciated), its voucher and the
// asset ledger, all in one transaction. An asset's line books every month from the one after its own
// last month up to the run's, so a month in which the job's conditions left it out is not lost; an
// asset without a last month of its own books the run's month.
//
// Months are run in order. The month after the last one run depreciates; running the last month
// again undoes its document exactly (every line keeps what the asset held before) and books the
// month anew, so a month is never depreciated twice; an earlier month, a skipped month, or a last
// month booked without a document of this run is refused. Runs of one company take turns: each
// locks the fixed-asset parameters first.

#include <stdexcept>
#include <string>

#include "platform/KrADO.h"
#include "platform/Variant.h"
#include "server/AssetSelection.h"
#include "server/Money.h"

namespace krv {

enum class VoucherDateRule {
    MonthEnd = 1,          // the last day of the year-month
    AccountingPeriod = 2,  // the last day of the current accounting period
};

struct DepreciationConditions {
    std::string yearMonth;  // "YYYYMM"; empty: the month after the last one run
    TCodeSelection categories;
    TCodeSelection assets;
    std::string documentType;  // empty: the default document type of the fixed-asset parameters
    bool writeOffZeroResidual = false;
    VoucherDateRule voucherDate = VoucherDateRule::MonthEnd;
    std::string jobNumber;
    std::string user;
};

// The conditions from the job's option values (an array: year-month, asset categories, asset
// numbers, document type, "Y" to write off assets whose net value reaches a residual value of zero,
// voucher date rule 1 or 2; further options are not the run's). Raises EDepreciationRefused for
// values of no known form.
DepreciationConditions ConditionsFromOptions(const Variant& optionValues);

struct DepreciationOutcome {
    std::string yearMonth;
    std::string documentType;
    std::string documentNumber;
    std::string voucherDate;  // YYYYMMDD
    int assetCount = 0;
    Money total;
    bool replaced = false;  // the month's earlier document was undone and replaced
};

// The run's refusal: nothing was written. The text says why for the person who ran the job.
class EDepreciationRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs the month. Raises EDepreciationRefused, DepreciationError (an asset that cannot be
// depreciated, named) or EDatabaseError; on any of them the transaction is rolled back.
DepreciationOutcome RunDepreciation(TKrADOConnection& database, const DepreciationConditions& conditions);

// "折旧单 ZJ01-2026010001: 资产 33 项, 折旧合计 123456.78": the job's message after a run.
std::string OutcomeMessage(const DepreciationOutcome& outcome);

}  // namespace krv
