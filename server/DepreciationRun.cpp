#include "server/DepreciationRun.h"

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/SysUtils.h"
#include "server/Depreciation.h"
#include "server/Voucher.h"

namespace krv {
namespace {

// Assets and document lines are walked in pages, so a run over a large ledger holds one page of
// rows at a time.
constexpr int kPageSize = 2000;

const char kInUse[] = "1";
const char kFullyDepreciated[] = "2";
const char kIdle[] = "3";
const char kWrittenOff[] = "4";

[[noreturn]] void Refuse(const std::string& reason) { throw EDepreciationRefused(reason); }

// ---- year-months ------------------------------------------------------------------------------

bool IsDigits(const std::string& text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return !text.empty();
}

std::optional<YearMonth> ParseYearMonth(const std::string& text) {
    if (text.size() != 6 || !IsDigits(text)) return {};
    const YearMonth month{StrToInt(text.substr(0, 4)), StrToInt(text.substr(4, 2))};
    if (month.year < 1900 || month.month < 1 || month.month > 12) return {};
    return month;
}

YearMonth NextMonth(YearMonth month) {
    return month.month == 12 ? YearMonth{month.year + 1, 1} : YearMonth{month.year, month.month + 1};
}

std::string MonthEnd(YearMonth month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int last = month.month == 2 && IsLeapYear(month.year) ? 29 : days[month.month - 1];
    return YearMonthText(month) + Format("%.2d", {last});
}

// ---- option values ----------------------------------------------------------------------------

const Variant& Option(const Variant& values, int position) { return values[values.LowBound() + position - 1]; }

std::string OptionText(const Variant& values, int position) {
    const Variant& value = Option(values, position);
    const std::string refusal = "作业选项 " + IntToStr(position) + " 不是文字";
    if (value.IsArray() || value.IsDispatch()) Refuse(refusal);
    try {
        return Trim(VarToStr(value));
    } catch (const std::exception&) {
        Refuse(refusal);  // a value with no text, such as a date out of range
    }
}

VoucherDateRule VoucherDateRuleOf(const Variant& values) {
    const std::string rule = OptionText(values, 6);
    if (rule.empty() || rule == "1") return VoucherDateRule::MonthEnd;
    if (rule == "2") return VoucherDateRule::AccountingPeriod;
    Refuse("凭证日期选项 " + rule + " 不明, 应为 1 或 2");
}

// ---- the database -----------------------------------------------------------------------------

// One statement of the run, mapped once and run as often as needed with its parameters in order.
class TStatement {
public:
    TStatement(TKrADOConnection& database, const std::string& sql) : query_(nullptr) {
        query_.SetConnection(&database);
        query_.SetSQL(sql);
    }
    TKrADOQuery& Open(const std::vector<Variant>& params) {
        Bind(params);
        query_.Open();
        return query_;
    }
    int64_t Exec(const std::vector<Variant>& params) {
        Bind(params);
        return query_.ExecSQL();
    }

private:
    void Bind(const std::vector<Variant>& params) {
        for (int i = 0; i < query_.Parameters().Count(); ++i) query_.Parameters().Items(i).SetValue(params.at(i));
    }
    TKrADOQuery query_;
};

// Rows written many to a statement: a large ledger then costs a few hundred round trips to a
// database server instead of one per asset. `text` makes the statement from the parameter names of
// its rows, given row by row, each row's in the order of `columns`.
class TRowBatch {
public:
    using TextOf = std::function<std::string(const std::vector<std::string>& params)>;

    TRowBatch(TKrADOConnection& database, std::vector<std::string> columns, TextOf text)
        : database_(database), columns_(std::move(columns)), text_(std::move(text)) {}

    void Add(std::vector<Variant> row) {
        for (Variant& value : row) pending_.push_back(std::move(value));
        if (pending_.size() == kBatchRows * columns_.size()) Flush();
    }
    // Writes what is pending; the run calls it before reading what the rows change.
    void Flush() {
        if (pending_.empty()) return;
        const size_t rows = pending_.size() / columns_.size();
        if (rows == kBatchRows) {
            if (!full_) full_ = std::make_unique<TStatement>(database_, Text(rows));
            full_->Exec(pending_);
        } else {
            TStatement(database_, Text(rows)).Exec(pending_);
        }
        pending_.clear();
    }

private:
    // Parameters are matched to their names one by one, so a statement of thousands of them would
    // cost more in binding than a batch saves in round trips.
    static constexpr size_t kBatchRows = 50;

    // Parameter names of each row: the column's name and the row's number.
    std::string Text(size_t rows) const {
        std::vector<std::string> params;
        for (size_t r = 0; r < rows; ++r)
            for (const std::string& column : columns_) params.push_back(":" + column + IntToStr(int(r)));
        return text_(params);
    }

    TKrADOConnection& database_;
    std::vector<std::string> columns_;
    TextOf text_;
    std::vector<Variant> pending_;
    std::unique_ptr<TStatement> full_;  // the statement of a full batch, mapped once
};

// Joins the row groups of `params` (each `width` long) as "(…, …), (…, …)".
std::string ValuesRows(const std::vector<std::string>& params, size_t width) {
    std::string text;
    for (size_t i = 0; i < params.size(); ++i)
        text += (i % width ? ", " : i ? "), (" : "(") + params[i];
    return text + ")";
}

// The lines of a document, written in batches.
TRowBatch DocumentLines(TKrADOConnection& database) {
    static const std::vector<std::string> columns = {"T", "N", "L", "A", "AMT", "BEFORE", "AFTER", "NET",
                                                     "U", "SB", "SA", "D", "E", "C", "LM"};
    return TRowBatch(database, columns, [](const std::vector<std::string>& params) {
        return "INSERT INTO ASTTB (TB001, TB002, TB003, TB004, TB005, TB006, TB007, TB008, TB009, TB010, TB011, "
               "TB012, TB013, TB014, TB015) VALUES " + ValuesRows(params, columns.size());
    });
}

// Changes of the asset ledger, written in batches: each row sets an asset's accumulated
// depreciation, state, net value and last month, and adds to its units (a negative number takes
// them back). The rows are a VALUES list, whose columns both engines name column1, column2 …, and
// which a server plans far faster than as many SELECTs; its values arrive untyped, hence the casts.
TRowBatch LedgerChanges(TKrADOConnection& database) {
    static const std::vector<std::string> columns = {"A", "ACC", "ST", "DU", "NET", "LM"};
    return TRowBatch(database, columns, [](const std::vector<std::string>& params) {
        return "UPDATE ASTMB SET MB008 = CAST(V.column2 AS NUMERIC(18,2)), MB010 = V.column3, "
               "MB013 = MB013 + CAST(V.column4 AS BIGINT), MB017 = CAST(V.column5 AS NUMERIC(18,2)), "
               "MB018 = V.column6 FROM (VALUES " + ValuesRows(params, columns.size()) +
               ") V WHERE ASTMB.MB001 = V.column1";
    });
}

std::string Text(const TKrADOQuery& rows, int column) { return Trim(rows.Fields(column).AsString()); }
Money Amount(const TKrADOQuery& rows, int column) { return MoneyFromValue(rows.Fields(column).Value()); }

struct Parameters {
    std::string defaultDocumentType;
    std::string lastMonth;
    std::string accountingPeriod;
};

Parameters LockParameters(TKrADOConnection& database) {
    // A write first: the row stays locked until the run ends, so runs of the same company take
    // turns and each sees what the one before it booked.
    if (TStatement(database, "UPDATE ASTME SET ME003 = ME003 WHERE ME001 = :K").Exec({""}) == 0)
        Refuse("固定资产参数未设定 (ASTME)");
    TStatement read(database, "SELECT ME002, ME003, ME004 FROM ASTME WHERE ME001 = :K");
    const TKrADOQuery& row = read.Open({""});
    return {Text(row, 0), Text(row, 1), Text(row, 2)};
}

void CheckDocumentType(TKrADOConnection& database, const std::string& type) {
    if (type.empty()) Refuse("未指定摊提折旧单别");
    TStatement check(database, "SELECT COUNT(*) N FROM CMSMQ WHERE MQ001 = :T AND MQ003 = :K");
    if (check.Open({type, "C6"}).Fields(0).AsInteger() == 0) Refuse("单别 " + type + " 不存在或不是折旧单别");
}

struct ExistingDocument {
    std::string type, number;
};

std::optional<ExistingDocument> DocumentOfMonth(TKrADOConnection& database, const std::string& yearMonth) {
    TStatement find(database, "SELECT TA001, TA002 FROM ASTTA WHERE TA003 = :YM");
    const TKrADOQuery& row = find.Open({yearMonth});
    if (row.Eof()) return {};
    return ExistingDocument{Text(row, 0), Text(row, 1)};
}

// Puts every asset of the document back as it stood before, then removes the document and its
// voucher.
void UndoDocument(TKrADOConnection& database, const ExistingDocument& document) {
    TStatement page(database,
                    "SELECT TB003, TB004, TB005, TB006, TB008, TB009, TB010, TB015 FROM ASTTB "
                    "WHERE TB001 = :T AND TB002 = :N AND TB003 > :L ORDER BY TB003 LIMIT " + IntToStr(kPageSize));
    TRowBatch restore = LedgerChanges(database);
    for (int last = 0;;) {
        TKrADOQuery& lines = page.Open({document.type, document.number, last});
        if (lines.Eof()) break;
        for (; !lines.Eof(); lines.Next()) {
            last = lines.Fields(0).AsInteger();
            const Money netBefore = Amount(lines, 4) + Amount(lines, 2);
            restore.Add({Text(lines, 1), Amount(lines, 3).ToString(), Text(lines, 6), -lines.Fields(5).AsLargeInt(),
                         netBefore.ToString(), Text(lines, 7)});
        }
    }
    restore.Flush();
    const std::vector<Variant> key{document.type, document.number};
    TStatement(database, "DELETE FROM ASTTB WHERE TB001 = :T AND TB002 = :N").Exec(key);
    TStatement(database, "DELETE FROM ASTTA WHERE TA001 = :T AND TA002 = :N").Exec(key);
    TStatement(database, "DELETE FROM ASTTD WHERE TD001 = :T AND TD002 = :N").Exec(key);
    TStatement(database, "DELETE FROM ASTTC WHERE TC001 = :T AND TC002 = :N").Exec(key);
}

// Decides whether the month may run; undoes the month's earlier document when it is run again.
// True when a document was undone.
bool ClearTheMonth(TKrADOConnection& database, const Parameters& parameters, const std::string& yearMonth) {
    const auto existing = DocumentOfMonth(database, yearMonth);
    if (!parameters.lastMonth.empty()) {
        const auto last = ParseYearMonth(parameters.lastMonth);
        if (!last) Refuse("固定资产参数的最后折旧年月 " + parameters.lastMonth + " 不正确");
        if (yearMonth < parameters.lastMonth)
            Refuse("折旧年月 " + yearMonth + " 早于最后折旧年月 " + parameters.lastMonth + ", 不能执行");
        if (yearMonth > parameters.lastMonth && yearMonth != YearMonthText(NextMonth(*last)))
            Refuse("最后折旧年月为 " + parameters.lastMonth + ", 须先执行 " + YearMonthText(NextMonth(*last)) + " 的折旧");
        if (yearMonth == parameters.lastMonth && !existing)
            Refuse("折旧年月 " + yearMonth + " 已折旧, 且没有本作业的折旧单可以取代");
    }
    if (!existing) return false;
    UndoDocument(database, *existing);
    return true;
}

std::unordered_map<std::string, std::int64_t> UnitsOfMonth(TKrADOConnection& database, const std::string& yearMonth) {
    std::unordered_map<std::string, std::int64_t> units;
    TStatement read(database, "SELECT MF001, MF003 FROM ASTMF WHERE MF002 = :YM");
    TKrADOQuery& rows = read.Open({yearMonth});
    for (; !rows.Eof(); rows.Next()) units[Text(rows, 0)] = rows.Fields(1).AsLargeInt();
    return units;
}

// ---- assets -----------------------------------------------------------------------------------

// Columns of the asset page, in this order.
enum AssetColumn {
    kNumber, kCategory, kInService, kCost, kLife, kResidualValue, kAccumulated, kState, kMethod, kTotalUnits,
    kUnitsSoFar, kDepartment, kExpenseAccount, kAccumulatedAccount, kLastMonth, kResidualRate, kCategoryExpense,
    kCategoryAccumulated
};

// States are tested here rather than in the statement: a server without statistics of a freshly
// loaded ledger then still walks the key's index instead of sorting the whole ledger per page.
const char kAssetPage[] =
    "SELECT MB001, MB003, MB004, MB005, MB006, MB007, MB008, MB010, MB011, MB012, MB013, MB014, MB015, MB016, "
    "MB018, MB019, MA006, MA007 FROM ASTMB JOIN ASTMA ON MA001 = MB003 "
    "WHERE MB001 > :LAST ORDER BY MB001 LIMIT ";

// In use or idle: assets fully depreciated or written off are not depreciated.
bool IsDepreciating(const std::string& state) { return state == kInUse || state == kIdle; }

DepreciationMethod MethodOf(const std::string& assetNo, const std::string& code) {
    if (code == "1") return DepreciationMethod::StraightLine;
    if (code == "2") return DepreciationMethod::UnitsOfProduction;
    if (code == "3") return DepreciationMethod::DoubleDeclining;
    if (code == "4") return DepreciationMethod::SumOfYearsDigits;
    throw DepreciationError(assetNo, "折旧方法 " + code + " 不明");
}

DepreciableAsset AssetOf(const TKrADOQuery& row) {
    DepreciableAsset asset;
    asset.assetNo = Text(row, kNumber);
    asset.method = MethodOf(asset.assetNo, Text(row, kMethod));
    asset.cost = Amount(row, kCost);
    const std::string rate = Text(row, kResidualRate);
    asset.residualValue = rate.empty() ? Amount(row, kResidualValue) : ResidualFromRate(asset.assetNo, asset.cost, rate);
    asset.lifeMonths = row.Fields(kLife).AsInteger();
    asset.totalUnits = row.Fields(kTotalUnits).AsLargeInt();
    asset.unitsSoFar = row.Fields(kUnitsSoFar).AsLargeInt();
    const std::string inService = Text(row, kInService);
    const auto month = ParseYearMonth(inService.substr(0, 6));
    if (inService.size() != 8 || !IsDigits(inService) || !month)
        throw DepreciationError(asset.assetNo, "启用日期 " + inService + " 不正确");
    asset.inService = *month;
    asset.accumulated = Amount(row, kAccumulated);
    return asset;
}

std::string OrDefault(const std::string& own, const std::string& fallback) { return own.empty() ? fallback : own; }

// The statements that book one month, and what it has booked so far.
class TMonthBooking {
public:
    TMonthBooking(TKrADOConnection& database, const DepreciationConditions& conditions, const std::string& yearMonth,
                  const std::string& type)
        : database_(database),
          conditions_(conditions),
          month_(*ParseYearMonth(yearMonth)),
          yearMonth_(yearMonth),
          type_(type),
          number_(yearMonth + "0001"),
          lines_(DocumentLines(database)),
          ledger_(LedgerChanges(database)) {}

    const std::string& Number() const { return number_; }
    int Count() const { return count_; }
    const TVoucherBuilder& Voucher() const { return voucher_; }

    void DepreciateSelected() {
        TStatement page(database_, kAssetPage + IntToStr(kPageSize));
        for (std::string last;;) {
            TKrADOQuery& rows = page.Open({last});
            if (rows.Eof()) break;
            for (; !rows.Eof(); rows.Next()) {
                last = Text(rows, kNumber);
                if (IsDepreciating(Text(rows, kState)) && conditions_.categories.Contains(Text(rows, kCategory)) &&
                    conditions_.assets.Contains(last))
                    Depreciate(rows);
            }
        }
        lines_.Flush();
        ledger_.Flush();
    }

private:
    // What the asset's months booked by this run add up to.
    struct Booked {
        Money amount;
        std::int64_t units = 0;
    };

    // The first month the asset is booked for: the one after its own last month, so that a month
    // in which the run did not select it is still booked; without a last month of its own, the
    // run's month.
    YearMonth FirstMonth(const TKrADOQuery& row, const std::string& assetNo) const {
        const std::string own = Text(row, kLastMonth);
        if (own.empty()) return month_;
        const auto last = ParseYearMonth(own);
        if (!last) throw DepreciationError(assetNo, "最后折旧年月 " + own + " 不正确");
        return NextMonth(*last);
    }

    // Books the months one after another, each on what the ones before it accumulated, so every
    // month keeps its own rules (start of service, the last month's remainder).
    Booked BookMonths(DepreciableAsset asset, YearMonth first) {
        Booked booked;
        for (YearMonth month = first; month.Index() <= month_.Index(); month = NextMonth(month)) {
            std::optional<std::int64_t> units;
            if (asset.method == DepreciationMethod::UnitsOfProduction) units = UnitsOf(asset.assetNo, month);
            const Money amount = DepreciationForMonth(asset, month, units);
            if (amount == Money()) continue;  // a month that books nothing leaves the asset as it was
            asset.accumulated += amount;
            asset.unitsSoFar += units.value_or(0);
            booked.amount += amount;
            booked.units += units.value_or(0);
        }
        return booked;
    }

    std::optional<std::int64_t> UnitsOf(const std::string& assetNo, YearMonth month) {
        auto loaded = units_.find(month.Index());
        if (loaded == units_.end())
            loaded = units_.emplace(month.Index(), UnitsOfMonth(database_, YearMonthText(month))).first;
        if (auto found = loaded->second.find(assetNo); found != loaded->second.end()) return found->second;
        return {};
    }

    void Depreciate(const TKrADOQuery& row) {
        const DepreciableAsset asset = AssetOf(row);
        const Booked booked = BookMonths(asset, FirstMonth(row, asset.assetNo));
        if (booked.amount == Money()) return;
        const Money after = asset.accumulated + booked.amount;
        const Money net = asset.cost - after;
        const std::string stateBefore = Text(row, kState);
        std::string stateAfter = stateBefore;
        if (net == asset.residualValue)
            stateAfter = asset.residualValue == Money() && conditions_.writeOffZeroResidual ? kWrittenOff
                                                                                               : kFullyDepreciated;
        const std::string department = Text(row, kDepartment);
        const std::string expense = OrDefault(Text(row, kExpenseAccount), Text(row, kCategoryExpense));
        const std::string accumulated = OrDefault(Text(row, kAccumulatedAccount), Text(row, kCategoryAccumulated));
        lines_.Add({type_, number_, ++count_, asset.assetNo, booked.amount.ToString(), asset.accumulated.ToString(),
                    after.ToString(), net.ToString(), booked.units, stateBefore, stateAfter, department, expense,
                    accumulated, Text(row, kLastMonth)});
        ledger_.Add({asset.assetNo, after.ToString(), stateAfter, booked.units, net.ToString(), yearMonth_});
        voucher_.Add(expense, accumulated, department, booked.amount);
    }

    TKrADOConnection& database_;
    const DepreciationConditions& conditions_;
    YearMonth month_;
    std::string yearMonth_, type_, number_;
    // Work units by month and asset, each month read once when first needed.
    std::unordered_map<int, std::unordered_map<std::string, std::int64_t>> units_;
    TRowBatch lines_, ledger_;
    TVoucherBuilder voucher_;
    int count_ = 0;
};

std::string VoucherDate(const DepreciationConditions& conditions, const Parameters& parameters, YearMonth month) {
    if (conditions.voucherDate == VoucherDateRule::MonthEnd) return MonthEnd(month);
    if (parameters.accountingPeriod.empty()) return MonthEnd(*ParseYearMonth(FormatDateTime("yyyymm", Now())));
    const auto period = ParseYearMonth(parameters.accountingPeriod);
    if (!period) Refuse("固定资产参数的当前会计期间 " + parameters.accountingPeriod + " 不正确");
    return MonthEnd(*period);
}

void WriteDocument(TKrADOConnection& database, const DepreciationConditions& conditions,
                   const DepreciationOutcome& outcome) {
    TStatement(database,
               "INSERT INTO ASTTA (TA001, TA002, TA003, TA004, TA005, TA006, TA007, TA008, TA009, TA010) "
               "VALUES (:T, :N, :YM, :D, :C, :TOTAL, :J, :U, :W, :AT)")
        .Exec({outcome.documentType, outcome.documentNumber, outcome.yearMonth, outcome.voucherDate,
               outcome.assetCount, outcome.total.ToString(), conditions.jobNumber, conditions.user,
               conditions.writeOffZeroResidual ? "Y" : "N", FormatDateTime("yyyymmddhhnnsszzz", Now())});
}

void WriteVoucher(TKrADOConnection& database, const DepreciationOutcome& outcome, const TVoucherBuilder& voucher) {
    const std::string summary = outcome.yearMonth.substr(0, 4) + "年" + outcome.yearMonth.substr(4) + "月折旧";
    TStatement(database,
               "INSERT INTO ASTTC (TC001, TC002, TC003, TC004, TC005, TC006) VALUES (:T, :N, :D, :DR, :CR, :S)")
        .Exec({outcome.documentType, outcome.documentNumber, outcome.voucherDate, voucher.Total().ToString(),
               voucher.Total().ToString(), summary});
    TStatement line(database,
                    "INSERT INTO ASTTD (TD001, TD002, TD003, TD004, TD005, TD006, TD007, TD008) "
                    "VALUES (:T, :N, :L, :A, :D, :DR, :CR, :S)");
    int number = 0;
    for (const VoucherLine& l : voucher.Lines())
        line.Exec({outcome.documentType, outcome.documentNumber, ++number, l.account, l.department,
                   l.debit.ToString(), l.credit.ToString(), summary});
}

}  // namespace

DepreciationConditions ConditionsFromOptions(const Variant& optionValues) {
    if (!optionValues.IsArray() || optionValues.DimCount() != 1 || optionValues.ElementCount() < 6)
        Refuse("作业选项不足: 应有折旧年月、资产类别、资产编号、单别、销账与凭证日期六项");
    DepreciationConditions conditions;
    conditions.yearMonth = OptionText(optionValues, 1);
    try {
        conditions.categories = TCodeSelection::FromServerValue(Option(optionValues, 2), "资产类别");
        conditions.assets = TCodeSelection::FromServerValue(Option(optionValues, 3), "资产编号");
    } catch (const ESelectionError& e) {
        Refuse(e.what());
    }
    conditions.documentType = OptionText(optionValues, 4);
    conditions.writeOffZeroResidual = UpperCase(OptionText(optionValues, 5)) == "Y";
    conditions.voucherDate = VoucherDateRuleOf(optionValues);
    return conditions;
}

DepreciationOutcome RunDepreciation(TKrADOConnection& database, const DepreciationConditions& conditions) {
    DepreciationOutcome outcome;
    database.RunInTransaction([&] {
        const Parameters parameters = LockParameters(database);
        if (conditions.yearMonth.empty()) {
            const auto last = ParseYearMonth(parameters.lastMonth);
            if (!last) Refuse("未指定折旧年月, 且没有最后折旧年月可以接续");
            outcome.yearMonth = YearMonthText(NextMonth(*last));
        } else {
            if (!ParseYearMonth(conditions.yearMonth)) Refuse("折旧年月 " + conditions.yearMonth + " 不正确, 应为六位年月");
            outcome.yearMonth = conditions.yearMonth;
        }
        outcome.documentType = OrDefault(conditions.documentType, parameters.defaultDocumentType);
        CheckDocumentType(database, outcome.documentType);
        const YearMonth month = *ParseYearMonth(outcome.yearMonth);
        outcome.voucherDate = VoucherDate(conditions, parameters, month);
        outcome.replaced = ClearTheMonth(database, parameters, outcome.yearMonth);

        TMonthBooking booking(database, conditions, outcome.yearMonth, outcome.documentType);
        booking.DepreciateSelected();
        outcome.documentNumber = booking.Number();
        outcome.assetCount = booking.Count();
        outcome.total = booking.Voucher().Total();
        WriteDocument(database, conditions, outcome);
        WriteVoucher(database, outcome, booking.Voucher());
        TStatement(database, "UPDATE ASTME SET ME003 = :YM WHERE ME001 = :K").Exec({outcome.yearMonth, ""});
    });
    return outcome;
}

std::string OutcomeMessage(const DepreciationOutcome& outcome) {
    return "折旧单 " + outcome.documentType + "-" + outcome.documentNumber + (outcome.replaced ? " (已取代原单)" : "") +
           ": 资产 " + IntToStr(outcome.assetCount) + " 项, 折旧合计 " + outcome.total.ToString();
}

}  // namespace krv
