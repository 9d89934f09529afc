// The month's depreciation run over a large ledger: 25,000, 50,000 and 100,000 assets of every
// method on the seeded company database (SQLite, and PostgreSQL when KRV_PG_HOST names a cluster),
// the first run of the month and the same month run again (undone and booked anew). Each size runs
// in a child process of its own, so the peak memory it reports is the run's: the peak resident set
// is reset just before the run.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "platform/KrADO.h"
#include "platform/SysUtils.h"
#include "server/CompanyDatabase.h"
#include "server/DepreciationRun.h"
#include "tests/db/DbBackends.h"

namespace {

using namespace krv;

double NowSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
    return 0;
}

void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// `count` assets over the categories and the four methods, in service between 2016 and 2025, with
// the work units of January 2026 for those depreciated by units.
void AddAssets(TKrADOConnection& db, int count) {
    db.RunInTransaction([&] {
        TKrADOQuery asset(nullptr), units(nullptr);
        asset.SetConnection(&db);
        asset.SetSQL("INSERT INTO ASTMB (MB001, MB002, MB003, MB004, MB005, MB006, MB007, MB008, MB009, MB010, MB011, "
                     "MB012, MB013, MB014, MB017) VALUES (:A, :NAME, :CAT, :START, :COST, :LIFE, :RES, :ACC, :FIRST, "
                     "'1', :METHOD, :TOTAL, :SOFAR, :DEPT, :NET)");
        units.SetConnection(&db);
        units.SetSQL("INSERT INTO ASTMF (MF001, MF002, MF003) VALUES (:A, '202601', :U)");
        for (int i = 0; i < count; ++i) {
            const std::string number = "BX" + Format("%.7d", {i});
            const int method = 1 + i % 4;
            const int year = 2016 + i % 10, month = 1 + i % 12;
            const std::string start = IntToStr(year) + Format("%.2d", {month}) + "15";
            const long long cost = 1000 + (i * 7919LL) % 5000000;
            const int life = method == 2 ? 0 : 12 * (5 + i % 11);
            const std::vector<Variant> values{number, "批量资产", Format("%.2d", {1 + i % 6}), start,
                                              IntToStr(cost) + ".00", life, IntToStr(cost / 20) + ".00", "0.00",
                                              start.substr(0, 6), IntToStr(method), method == 2 ? 1000000 : 0,
                                              method == 2 ? 1000 * (i % 500) : 0, "A0" + IntToStr(1 + i % 3),
                                              IntToStr(cost) + ".00"};
            for (int p = 0; p < asset.Parameters().Count(); ++p) asset.Parameters().Items(p).SetValue(values[p]);
            asset.ExecSQL();
            if (method != 2) continue;
            units.Parameters().Items(0).SetValue(number);
            units.Parameters().Items(1).SetValue(1000 + i % 3000);
            units.ExecSQL();
        }
    });
}

Variant Options() {
    Variant values = VarArrayCreate(1, 8);
    values[1] = "202601";
    values[4] = "ZJ01";
    values[5] = "Y";
    values[6] = 1;
    return values;
}

// Runs the month once and again in this process; prints one line.
void Measure(const std::string& engine, const std::string& connectionString, int count) {
    TKrADOConnection db(nullptr);
    db.SetConnectionString(connectionString);
    db.Open();
    CreateCompanyDatabase(db);
    AddAssets(db, count);
    const DepreciationConditions conditions = ConditionsFromOptions(Options());
    const long before = StatusKb("VmRSS:");
    ResetPeakMemory();
    double start = NowSeconds();
    const DepreciationOutcome first = RunDepreciation(db, conditions);
    const double firstSeconds = NowSeconds() - start;
    const long peak = StatusKb("VmHWM:");
    start = NowSeconds();
    const DepreciationOutcome again = RunDepreciation(db, conditions);
    const double againSeconds = NowSeconds() - start;
    std::printf("%-10s %8d assets  %6d booked  run %6.2f s (%5.1f us/asset)  again %6.2f s  peak +%6.1f MB  "
                "total %s%s\n",
                engine.c_str(), count, first.assetCount, firstSeconds, firstSeconds * 1e6 / count, againSeconds,
                double(peak - before) / 1024, first.total.ToString().c_str(),
                again.total == first.total && again.replaced ? "" : "  (second run differs!)");
    std::fflush(stdout);
}

void InChild(const std::string& engine, const std::string& connectionString, int count) {
    const pid_t child = fork();
    if (child == 0) {
        try {
            Measure(engine, connectionString, count);
            std::_Exit(0);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s %d: %s\n", engine.c_str(), count, e.what());
            std::_Exit(1);
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
}

}  // namespace

int main() {
    const int sizes[] = {25000, 50000, 100000};
    for (int count : sizes) {
        dbtest::SQLiteBackend sqlite;
        InChild("SQLite", sqlite.FreshDatabase(), count);
    }
    if (dbtest::PostgresBackend::Skipped()) {
        std::printf("PostgreSQL skipped: no cluster named by KRV_PG_HOST\n");
        return 0;
    }
    for (int count : sizes) {
        dbtest::PostgresBackend postgres;
        InChild("PostgreSQL", postgres.FreshDatabase(), count);
    }
    return 0;
}
