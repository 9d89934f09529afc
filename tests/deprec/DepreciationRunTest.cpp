// The month's depreciation run on the seeded company database, on SQLite and on PostgreSQL: a year
// of runs checked against the ledger worked out apart (seeded_ledger.csv, from
// reference_ledger.py), the job's conditions, refusals that write nothing, a month run again, a
// database failing half-way and two runs of one month at once.
#include "server/DepreciationRun.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/LedgerReport.h"
#include "platform/CodePage.h"
#include "server/Depreciation.h"
#include "tests/server/CompanyDb.h"

namespace krv {
namespace {

struct BookedLine {
    std::string amount, after, state;
    bool operator==(const BookedLine&) const = default;
};
using MonthLines = std::map<std::string, BookedLine>;  // by asset

std::ostream& operator<<(std::ostream& out, const BookedLine& line) {
    return out << line.amount << " -> " << line.after << " state " << line.state;
}

// seeded_ledger.csv: per asset an "opening" row (accumulated, units, state at the end of 2025),
// then per month the lines the run books (amount, accumulated after, state after).
struct SeededLedger {
    std::map<std::string, BookedLine> opening;
    std::map<std::string, MonthLines> months;

    static const SeededLedger& Get() {
        static const SeededLedger ledger = [] {
            SeededLedger l;
            std::ifstream in(std::string(std::getenv("KRV_SOURCE_DIR")) + "/tests/deprec/seeded_ledger.csv");
            std::string line;
            std::getline(in, line);
            while (std::getline(in, line)) {
                std::vector<std::string> c;
                std::stringstream cells(line);
                for (std::string cell; std::getline(cells, cell, ',');) c.push_back(cell);
                if (c[1] == "opening")
                    l.opening[c[0]] = {c[2], c[3], c[4]};
                else
                    l.months[c[1]][c[0]] = {c[2], c[3], c[4]};
            }
            return l;
        }();
        return ledger;
    }
};

std::string MonthOf(int index) { return index < 10 ? "20260" + std::to_string(index) : "2026" + std::to_string(index); }

Variant Range(const char* begin, const char* end) { return VarArrayOf({"\x04", begin, end}); }
Variant List(std::initializer_list<const char*> codes) {
    std::vector<Variant> rows{Variant("\x05")};
    for (const char* code : codes) rows.push_back(VarArrayOf({code}));
    return VarArrayOf(std::move(rows));
}

Variant Options(const std::string& yearMonth, Variant categories = {}, Variant assets = {},
                const std::string& type = "ZJ01", const std::string& writeOff = "Y", int voucherDate = 1) {
    Variant values = VarArrayCreate(1, 8);
    values[1] = yearMonth;
    values[2] = categories;
    values[3] = assets;
    values[4] = type;
    values[5] = writeOff;
    values[6] = voucherDate;
    values[7] = "N";
    values[8] = "20260131";
    return values;
}

template <class Backend>
class DepreciationRunTest : public apptest::CompanyDb<Backend> {
protected:
    void SetUp() override {
        apptest::CompanyDb<Backend>::SetUp();
        if (this->IsSkipped()) return;
        db_.SetConnectionString(this->ConnectionString());
        db_.Open();
    }

    DepreciationOutcome Run(const Variant& options) {
        TKrADOConnection connection(nullptr);
        connection.SetConnectionString(this->ConnectionString());
        connection.Open();
        DepreciationConditions conditions = ConditionsFromOptions(options);
        conditions.jobNumber = "20260131000001";
        conditions.user = "DS";
        return RunDepreciation(connection, conditions);
    }

    TKrADOQuery& Select(const std::string& sql, const std::vector<Variant>& params = {}) {
        query_.SetConnection(&db_);
        query_.SetSQL(sql);
        for (size_t i = 0; i < params.size(); ++i) query_.Parameters().Items(int(i)).SetValue(params[i]);
        query_.Open();
        return query_;
    }
    std::string Value(const std::string& sql, const std::vector<Variant>& params = {}) {
        TKrADOQuery& q = Select(sql, params);
        return q.Eof() ? "(none)" : Trim(q.Fields(0).AsString());
    }
    std::string MoneyValue(const std::string& sql, const std::vector<Variant>& params = {}) {
        TKrADOQuery& q = Select(sql, params);
        return MoneyFromValue(q.Fields(0).Value()).ToString();
    }

    MonthLines Lines(const std::string& yearMonth) {
        MonthLines lines;
        TKrADOQuery& q = Select("SELECT TB004, TB005, TB007, TB011 FROM ASTTB JOIN ASTTA ON TA001 = TB001 AND "
                                "TA002 = TB002 WHERE TA003 = :YM",
                                {yearMonth});
        for (; !q.Eof(); q.Next())
            lines[Trim(q.Fields(0).AsString())] = {MoneyFromValue(q.Fields(1).Value()).ToString(),
                                                   MoneyFromValue(q.Fields(2).Value()).ToString(),
                                                   Trim(q.Fields(3).AsString())};
        return lines;
    }

    // Everything a run may write, as text: the ledger, the parameters, documents and vouchers.
    std::string Snapshot() {
        std::string all;
        for (const char* sql :
             {"SELECT MB001, MB008, MB010, MB013, MB017, MB018 FROM ASTMB ORDER BY MB001", "SELECT ME003 FROM ASTME",
              "SELECT TA001, TA002, TA003, TA006 FROM ASTTA ORDER BY TA003", "SELECT COUNT(*) FROM ASTTB",
              "SELECT COUNT(*) FROM ASTTC", "SELECT COUNT(*) FROM ASTTD"}) {
            TKrADOQuery& q = Select(sql);
            for (; !q.Eof(); q.Next()) {
                for (int i = 0; i < q.FieldCount(); ++i) all += VarToStr(q.Fields(i).Value()) + ",";
                all += "\n";
            }
        }
        return all;
    }

    // The month's voucher balances, its debits match the document's lines, and it holds one line
    // per account and department on each side.
    void ExpectBalancedVoucher(const std::string& yearMonth) {
        SCOPED_TRACE("voucher of " + yearMonth);
        const std::string total = MoneyValue("SELECT TA006 FROM ASTTA WHERE TA003 = :YM", {yearMonth});
        TKrADOQuery& q = Select("SELECT TD004, TD005, TD006, TD007 FROM ASTTD JOIN ASTTA ON TA001 = TD001 AND "
                                "TA002 = TD002 WHERE TA003 = :YM ORDER BY TD003",
                                {yearMonth});
        Money debit, credit;
        std::set<std::string> keys;
        for (; !q.Eof(); q.Next()) {
            const Money d = MoneyFromValue(q.Fields(2).Value()), c = MoneyFromValue(q.Fields(3).Value());
            EXPECT_TRUE((d == Money()) != (c == Money())) << "one side per line";
            EXPECT_TRUE(keys.insert(q.Fields(0).AsString() + "/" + q.Fields(1).AsString() + (d > Money() ? "D" : "C"))
                            .second);
            debit += d;
            credit += c;
        }
        EXPECT_EQ(debit, credit);
        EXPECT_EQ(debit.ToString(), total);
        Money lines;
        for (const auto& [asset, line] : Lines(yearMonth)) lines += *Money::Parse(line.amount);
        EXPECT_EQ(lines.ToString(), total);
    }

    TKrADOConnection db_{nullptr};
    TKrADOQuery query_{nullptr};
};
TYPED_TEST_SUITE(DepreciationRunTest, apptest::Backends, apptest::BackendNames);

// Twelve months of the seeded company, every asset, assets of zero residual written off: each
// month's lines (amount, accumulated after, state) are those of the ledger worked out apart, and
// the asset ledger ends where it says. The year holds every method's edges: first months
// (FA05-004, FA06-006; FA01-005 and FA06-004 enter service in 2026 and start the month after),
// the double-declining switch to straight line (FA02-004 in May), last months (FA01-006 straight
// line, FA03-003 double-declining, FA03-004 by units, FA04-001 and FA05-002 written off at zero
// residual), assets already fully depreciated or written off (no line), an idle asset (FA02-003)
// and a month without units (FA03-006 in February).
TYPED_TEST(DepreciationRunTest, AYearOfRunsMatchesTheLedgerWorkedOutApart) {
    const SeededLedger& expected = SeededLedger::Get();
    for (const auto& [asset, opening] : expected.opening)
        ASSERT_EQ(this->MoneyValue("SELECT MB008 FROM ASTMB WHERE MB001 = :A", {asset}), opening.amount) << asset;
    for (int m = 1; m <= 12; ++m) {
        const std::string month = MonthOf(m);
        SCOPED_TRACE(month);
        const DepreciationOutcome outcome = this->Run(Options(month));
        const MonthLines& lines = expected.months.at(month);
        EXPECT_EQ(this->Lines(month), lines);
        EXPECT_EQ(outcome.assetCount, int(lines.size()));
        EXPECT_EQ(outcome.documentNumber, month + "0001");
        this->ExpectBalancedVoucher(month);
        for (const auto& [asset, line] : lines) {
            EXPECT_EQ(this->MoneyValue("SELECT MB008 FROM ASTMB WHERE MB001 = :A", {asset}), line.after) << asset;
            EXPECT_EQ(this->Value("SELECT MB010 FROM ASTMB WHERE MB001 = :A", {asset}), line.state) << asset;
        }
    }
    EXPECT_EQ(this->Value("SELECT ME003 FROM ASTME"), "202612");
    EXPECT_EQ(this->Value("SELECT MB013 FROM ASTMB WHERE MB001 = 'FA03-004'"), "405000") << "units worked";
    EXPECT_EQ(this->MoneyValue("SELECT MB017 FROM ASTMB WHERE MB001 = 'FA03-004'"), "15500.00") << "net = residual";
}

TYPED_TEST(DepreciationRunTest, ConditionsSelectTheAssetsDepreciated) {
    const MonthLines& all = SeededLedger::Get().months.at("202601");
    auto expectedOf = [&](auto keep) {
        std::set<std::string> assets;
        for (const auto& [asset, line] : all)
            if (keep(asset)) assets.insert(asset);
        return assets;
    };
    const struct {
        const char* what;
        Variant categories, assets;
        std::set<std::string> expected;
    } cases[] = {
        {"category range", Range("02", "03"), {},
         expectedOf([](const std::string& a) { return a.compare(0, 4, "FA02") == 0 || a.compare(0, 4, "FA03") == 0; })},
        {"open-ended range", Range("", "01"), Range("", ""),
         expectedOf([](const std::string& a) { return a.compare(0, 4, "FA01") == 0; })},
        {"list with an exclusion", List({"02", "06"}), List({"!FA02-004", "!FA06-001"}),
         expectedOf([](const std::string& a) {
             return (a.compare(0, 4, "FA02") == 0 || a.compare(0, 4, "FA06") == 0) && a != "FA02-004" && a != "FA06-001";
         })},
        {"exclusions alone", List({"!05"}), {}, expectedOf([](const std::string& a) { return a.compare(0, 4, "FA05"); })},
        {"asset list", {}, List({"FA01-003", "FA05-004", "FA06-005"}), {"FA01-003", "FA05-004"}},
        {"nothing selected", List({"99"}), {}, {}},
    };
    const std::string before = this->Snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        this->Run(Options("202601", c.categories, c.assets));
        std::set<std::string> booked;
        for (const auto& [asset, line] : this->Lines("202601")) {
            booked.insert(asset);
            EXPECT_EQ(line, all.at(asset)) << asset;
        }
        EXPECT_EQ(booked, c.expected);
        this->ExpectBalancedVoucher("202601");
    }
    // Each run replaced the one before: undoing the last leaves the seed as it was.
    this->Run(Options("202601", List({"99"})));
    EXPECT_EQ(this->Value("SELECT COUNT(*) FROM ASTTB"), "0");
    EXPECT_EQ(this->Value("SELECT ME003 FROM ASTME"), "202601");
    this->db_.Execute("UPDATE ASTME SET ME003 = '202512'");
    this->db_.Execute("DELETE FROM ASTTA");
    this->db_.Execute("DELETE FROM ASTTC");
    EXPECT_EQ(this->Snapshot(), before);
}

// Refusals leave every table as it was.
TYPED_TEST(DepreciationRunTest, RefusedRunsWriteNothingAndSayWhy) {
    this->Run(Options("202601"));
    this->db_.Execute("DELETE FROM ASTMF WHERE MF001 = 'FA03-006' AND MF002 = '202602'");
    const std::string before = this->Snapshot();
    const struct {
        Variant options;
        const char* says;
    } cases[] = {
        {Options("202602", {}, {}, "ZJ99"), "ZJ99"},
        {Options("202602", {}, {}, "QD01"), "QD01"},
        {Options("202512"), "202512"},
        {Options("202603"), "202602"},
        {Options("2026-2"), "2026-2"},
        {Options("202613"), "202613"},
        {Options("202602"), "FA03-006"},
        {Options("202602", {}, {}, "ZJ01", "Y", 3), "3"},
        {Options("202602", VarArrayOf({"x"})), "资产类别"},
        {[] {
             Variant options = Options("202602");
             options[1] = Variant::FromDate(1e300);  // no text
             return options;
         }(),
         "作业选项 1"},
    };
    for (const auto& c : cases) {
        try {
            this->Run(c.options);
            ADD_FAILURE() << "ran: " << c.says;
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
        EXPECT_EQ(this->Snapshot(), before) << c.says;
    }
    // The units of another asset's month are not needed: it runs once the month's units are in.
    this->db_.Execute("INSERT INTO ASTMF (MF001, MF002, MF003) VALUES ('FA03-006', '202602', 0)");
    EXPECT_EQ(this->Run(Options("")).yearMonth, "202602") << "no year-month: the next one";
}

// A month run again is undone and booked anew: with changed units and another document type the
// ledger holds one booking of the month, and the following months go on as if run once.
TYPED_TEST(DepreciationRunTest, AMonthRunAgainReplacesItsDocument) {
    const SeededLedger& expected = SeededLedger::Get();
    this->db_.Execute("UPDATE ASTMF SET MF003 = 100000 WHERE MF001 = 'FA03-001' AND MF002 = '202601'");
    this->Run(Options("202601", {}, {}, "ZJ01", "N"));
    EXPECT_EQ(this->Lines("202601").at("FA03-001").amount, "49400.00");
    this->db_.Execute("UPDATE ASTMF SET MF003 = 8800 WHERE MF001 = 'FA03-001' AND MF002 = '202601'");
    const DepreciationOutcome again = this->Run(Options("202601", {}, {}, "ZJ02", "Y", 2));
    EXPECT_TRUE(again.replaced);
    EXPECT_EQ(again.voucherDate, "20260131") << "the current accounting period";
    EXPECT_EQ(this->Value("SELECT COUNT(*) FROM ASTTA"), "1");
    EXPECT_EQ(this->Value("SELECT COUNT(*) FROM ASTTC WHERE TC001 = 'ZJ01'"), "0");
    EXPECT_EQ(this->Lines("202601"), expected.months.at("202601"));
    this->db_.Execute("UPDATE ASTME SET ME004 = '202603'");
    EXPECT_EQ(this->Run(Options("202602", {}, {}, "ZJ01", "Y", 2)).voucherDate, "20260331");
    EXPECT_EQ(this->Run(Options("202603")).voucherDate, "20260331");
    EXPECT_EQ(this->Lines("202603"), expected.months.at("202603"));
    EXPECT_EQ(this->Value("SELECT MB013 FROM ASTMB WHERE MB001 = 'FA03-001'"), std::to_string(288000 + 8800 + 9100 + 9500));
}

// January closed with only some categories, February with all: each asset left out books January
// with February on one line, whatever its method (units by the month's own work units, the last
// month's remainder, a month without units). A month it missed without work units is refused;
// February run again undoes the two-month lines exactly; the year then goes on as in the ledger.
TYPED_TEST(DepreciationRunTest, AnAssetLeftOutOfAMonthBooksItWithTheNextRun) {
    const SeededLedger& expected = SeededLedger::Get();
    this->Run(Options("202601", Range("04", "06")));
    const MonthLines& january = expected.months.at("202601");
    MonthLines february = expected.months.at("202602");
    for (const auto& [asset, line] : january) {
        if (asset.compare(0, 4, "FA04") >= 0) continue;
        auto [both, added] = february.emplace(asset, line);
        if (!added) both->second.amount = (*Money::Parse(line.amount) + *Money::Parse(both->second.amount)).ToString();
    }

    const std::string units = this->Value("SELECT MF003 FROM ASTMF WHERE MF001 = 'FA03-001' AND MF002 = '202601'");
    this->db_.Execute("DELETE FROM ASTMF WHERE MF001 = 'FA03-001' AND MF002 = '202601'");
    const std::string before = this->Snapshot();
    try {
        this->Run(Options("202602"));
        ADD_FAILURE() << "ran without January's units";
    } catch (const DepreciationError& e) {
        EXPECT_EQ(e.AssetNo(), "FA03-001");
        EXPECT_NE(std::string(e.what()).find("202601"), std::string::npos) << e.what();
    }
    EXPECT_EQ(this->Snapshot(), before);
    this->db_.Execute("INSERT INTO ASTMF (MF001, MF002, MF003) VALUES ('FA03-001', '202601', " + units + ")");

    for (int run = 0; run < 2; ++run) {
        this->Run(Options("202602"));
        EXPECT_EQ(this->Lines("202602"), february) << "run " << run;
        this->ExpectBalancedVoucher("202602");
    }
    for (int m = 3; m <= 12; ++m) {
        this->Run(Options(MonthOf(m)));
        EXPECT_EQ(this->Lines(MonthOf(m)), expected.months.at(MonthOf(m))) << MonthOf(m);
    }
    EXPECT_EQ(this->Value("SELECT MB013 FROM ASTMB WHERE MB001 = 'FA03-004'"), "405000") << "units worked";
    EXPECT_EQ(this->MoneyValue("SELECT MB017 FROM ASTMB WHERE MB001 = 'FA01-006'"),
              this->MoneyValue("SELECT MB007 FROM ASTMB WHERE MB001 = 'FA01-006'"))
        << "net = residual";
}

// Zero residual without write-off: the asset reaching it stays, fully depreciated.
TYPED_TEST(DepreciationRunTest, WithoutWriteOffAZeroResidualAssetIsFullyDepreciated) {
    for (int m = 1; m <= 5; ++m) this->Run(Options(MonthOf(m), {}, List({"FA04-001", "FA05-006"}), "ZJ01", "N"));
    EXPECT_EQ(this->Lines("202605").at("FA04-001"), (BookedLine{"600.00", "36000.00", "2"}));
    EXPECT_EQ(this->Value("SELECT MB010 FROM ASTMB WHERE MB001 = 'FA04-001'"), "2");
    this->Run(Options("202605", {}, List({"FA04-001"}), "ZJ01", "Y"));
    EXPECT_EQ(this->Value("SELECT MB010 FROM ASTMB WHERE MB001 = 'FA04-001'"), "4") << "the repeated month writes off";
}

// The database fails on the 16th asset's ledger update: the run raises and nothing stays.
TYPED_TEST(DepreciationRunTest, ADatabaseFailingHalfWayLeavesNothingWritten) {
    if constexpr (TestFixture::kSQLite) {
        this->db_.Execute("CREATE TRIGGER fail_half_way BEFORE UPDATE ON ASTMB WHEN NEW.MB001 = 'FA03-004' "
                          "BEGIN SELECT RAISE(ABORT, 'disk gone'); END");
    } else {
        this->db_.Execute("CREATE FUNCTION fail_half_way() RETURNS trigger LANGUAGE plpgsql AS "
                          "'BEGIN RAISE EXCEPTION ''disk gone''; END'");
        this->db_.Execute("CREATE TRIGGER fail_half_way BEFORE UPDATE ON ASTMB FOR EACH ROW "
                          "WHEN (NEW.MB001 = 'FA03-004') EXECUTE FUNCTION fail_half_way()");
    }
    const std::string before = this->Snapshot();
    try {
        this->Run(Options("202601"));
        FAIL() << "ran";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().find("disk gone"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(this->Snapshot(), before);
}

// Two runs of one month at once: they take turns, the second replaces the first, and every asset
// is depreciated once.
TYPED_TEST(DepreciationRunTest, TwoRunsOfOneMonthAtOnceBookItOnce) {
    std::string failures[2];
    std::thread runs[2];
    for (int i = 0; i < 2; ++i)
        runs[i] = std::thread([this, i, &failures] {
            try {
                this->Run(Options("202601"));
            } catch (const std::exception& e) {
                failures[i] = e.what();
            }
        });
    for (std::thread& run : runs) run.join();
    EXPECT_TRUE(failures[0].empty() || failures[1].empty()) << failures[0];
    EXPECT_EQ(this->Value("SELECT COUNT(*) FROM ASTTA"), "1");
    EXPECT_EQ(this->Lines("202601"), SeededLedger::Get().months.at("202601"));
    for (const auto& [asset, line] : SeededLedger::Get().months.at("202601"))
        EXPECT_EQ(this->MoneyValue("SELECT MB008 FROM ASTMB WHERE MB001 = :A", {asset}), line.after) << asset;
}

// A ledger larger than a page of assets and than a batch of written rows: every asset is booked
// once, and running the month again gives the same.
TYPED_TEST(DepreciationRunTest, ALargeLedgerIsBookedWholeAcrossPagesAndBatches) {
    constexpr int kAdded = 2150;
    this->db_.RunInTransaction([&] {
        TKrADOQuery insert(nullptr);
        insert.SetConnection(&this->db_);
        insert.SetSQL("INSERT INTO ASTMB (MB001, MB002, MB003, MB004, MB005, MB006, MB007, MB008, MB009, MB010, MB017) "
                      "VALUES (:A, 'X', '04', '20241215', '1200.00', 120, '0.00', '120.00', '202412', '1', '1080.00')");
        for (int i = 0; i < kAdded; ++i) {
            insert.Parameters().Items(0).SetValue(Format("GX%.5d", {i}));
            insert.ExecSQL();
        }
    });
    for (int run = 0; run < 2; ++run) {
        const DepreciationOutcome outcome = this->Run(Options("202601"));
        EXPECT_EQ(outcome.assetCount, 28 + kAdded);
        EXPECT_EQ(outcome.total.ToString(), "112457.94");
        EXPECT_EQ(this->Value("SELECT COUNT(*) FROM ASTMB WHERE MB001 LIKE 'GX%' AND MB008 = 130 AND MB017 = 1070 "
                              "AND MB018 = '202601'"),
                  std::to_string(kAdded));
        this->ExpectBalancedVoucher("202601");
    }
}

// The host's report of the run: the document's head, its lines in columns, the voucher balancing.
TYPED_TEST(DepreciationRunTest, TheReportShowsTheLatestDocumentAndItsVoucher) {
    EXPECT_EQ(LedgerReport(this->db_), AnsiToUtf8("折旧单: 尚无\n"));
    this->Run(Options("202601"));
    this->Run(Options("202602", Range("05", "05")));
    const std::string report = Utf8ToAnsi(LedgerReport(this->db_));
    const char* shown[] = {
        "折旧单 ZJ01-2026020001  折旧年月 202602  日期 20260228  资产 5 项  折旧合计 16514.72\n",
        "\n 1  FA05-001  服务器1号      A01    2500.00   145000.00   147500.00   32500.00\n",
        "凭证 ZJ01-2026020001  日期 20260228  摘要 2026年02月折旧  借方合计 16514.72  贷方合计 16514.72\n",
        "\n 1  6601  A03     492.50      0.00\n",
        "\n 3  1602  A01       0.00  16022.22\n",
    };
    for (const char* line : shown) EXPECT_NE(report.find(line), std::string::npos) << AnsiToUtf8(line) << "\n" << AnsiToUtf8(report);
}

}  // namespace
}  // namespace krv
