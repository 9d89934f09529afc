// The application server daemon on loopback: the round trip of a call that needs no database
// (SQLType) and of one that reads it (GetPower), and job numbers per second taken by 1 and by 8
// clients at once, on SQLite and, when a cluster is named by KRV_PG_HOST, on PostgreSQL.
// The databases are made with krvmakedb; daemon and clients are separate processes as in use.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/KrADO.h"
#include "platform/SysUtils.h"
#include "tests/appserver/Daemon.h"
#include "tests/db/DbBackends.h"

namespace {

using namespace krv;

// Monotonic time in microseconds, so a change to the wall clock cannot stretch a measured call or
// make it negative; 2 s and 500 ns give 2000000.5.
double NowUs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

// Runs krvmakedb from KRV_BIN_DIR on the target with its output dropped, and throws on any nonzero
// exit status; main sets KRV_BIN_DIR before any benchmark runs.
void MakeCompanyDatabase(const std::string& target) {
    const std::string command = std::string(std::getenv("KRV_BIN_DIR")) + "/krvmakedb '" + target + "' >/dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("krvmakedb failed for " + target);
}

// Creates an empty database named after this process id, first dropping any one left under that
// name, and returns the connection string for it.
std::string PostgresDatabase() {
    const std::string server = dbtest::PostgresBackend::ServerSettings();
    const std::string name = "krv_bench_" + IntToStr(int64_t(::getpid()));
    TKrADOConnection admin(nullptr);
    admin.SetConnectionString(server + ";Database=postgres");
    admin.Open();
    admin.Execute("DROP DATABASE IF EXISTS " + name);
    admin.Execute("CREATE DATABASE " + name + " TEMPLATE template0");
    // A lambda without captures cannot hold the name, so the exit handler rebuilds it from getpid;
    // WITH (FORCE) drops it even while daemon connections remain, and errors are swallowed because
    // nothing can report them at exit.
    std::atexit([] {
        try {
            TKrADOConnection drop(nullptr);
            drop.SetConnectionString(dbtest::PostgresBackend::ServerSettings() + ";Database=postgres");
            drop.Open();
            drop.Execute("DROP DATABASE IF EXISTS krv_bench_" + IntToStr(int64_t(::getpid())) + " WITH (FORCE)");
        } catch (...) {
        }
    });
    return server + ";Database=" + name;
}

// One daemon per engine for the whole run.
struct Engine {
    dbtest::TempFolder folder;
    std::unique_ptr<apptest::Daemon> daemon;
};

// Engines are built on first use and kept in a function-static map, so each engine's database and
// daemon are made once and shared by all of its benchmarks; a daemon that does not start throws
// with its log.
apptest::Daemon& DaemonFor(const std::string& engine) {
    static std::map<std::string, Engine> engines;
    Engine& e = engines[engine];
    if (!e.daemon) {
        // Only the name "SQLite" gives a file in the engine's folder; any other engine name
        // creates a PostgreSQL database.
        const std::string database = engine == "SQLite" ? e.folder.Path() + "/KRV.db" : PostgresDatabase();
        MakeCompanyDatabase(database);
        e.daemon = std::make_unique<apptest::Daemon>(database, e.folder.Path() + "/appserver.log");
        if (!e.daemon->Running()) throw std::runtime_error("the daemon did not start: " + e.daemon->Log());
    }
    return *e.daemon;
}

Variant Package() { return VarArrayOf({VarArrayCreate(1, 12), VarArrayCreate(1, 8), VarArrayOf({"202412"})}); }

void RoundTrip(benchmark::State& state, const std::string& engine, const std::string& method) {
    const auto connection = DaemonFor(engine).Connect();
    IDispatch& server = *connection->AppServer().AsDispatch();
    std::vector<Variant> noArgs;
    std::vector<Variant> rightsArgs{VarArrayOf({"DEMO", "GUEST", "ZPNR42", ""})};
    // GetPower takes one four-element array; SQLType is invoked with no arguments.
    std::vector<Variant>& args = method == "GetPower" ? rightsArgs : noArgs;
    std::vector<double> wall;
    for (auto _ : state) {
        const double start = NowUs();
        benchmark::DoNotOptimize(server.Invoke(method, args));
        wall.push_back(NowUs() - start);
    }
    // nth_element puts the middle value at index size/2 without a full sort; for 5 timings that is
    // index 2, the third smallest, and for an even count it is the upper of the two middle values.
    std::nth_element(wall.begin(), wall.begin() + wall.size() / 2, wall.end());
    state.counters["median_us"] = wall[wall.size() / 2];
}

// Every client takes `each` numbers per iteration on its own connection.
void JobNumbers(benchmark::State& state, const std::string& engine, int clients) {
    apptest::Daemon& daemon = DaemonFor(engine);
    std::vector<std::unique_ptr<TSocketConnection>> connections;
    // Connections are opened before the timed loop, so the cost of connecting is not part of the
    // rate.
    for (int c = 0; c < clients; ++c) connections.push_back(daemon.Connect());
    // Integer division: 1 client takes 2000 numbers per iteration and 8 clients take 250 each, so
    // both take 2000 in total.
    const int each = 2000 / clients;
    int64_t taken = 0;
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                IDispatch& server = *connections[size_t(c)]->AppServer().AsDispatch();
                std::vector<Variant> args{Package(), Variant("bench")};
                // A reply of "ERROR" throws inside the thread, and an exception that leaves a
                // std::thread function calls std::terminate, which ends the whole run.
                for (int i = 0; i < each; ++i)
                    if (VarToStr(server.Invoke("Request1", args)) == "ERROR") throw std::runtime_error("refused");
            });
        for (std::thread& thread : threads) thread.join();
        // Counts the planned numbers, which match the replies because any refusal has already
        // ended the run.
        taken += int64_t(each) * clients;
    }
    // kIsRate divides the total by the elapsed time; with UseRealTime that is wall time, so the
    // busy threads do not skew it.
    state.counters["numbers_per_s"] = benchmark::Counter(double(taken), benchmark::Counter::kIsRate);
}

std::string ExecutableFolder() {
    char path[PATH_MAX] = {};
    // readlink writes no terminating zero and returns -1 on failure, so the length comes from n
    // and a failure gives an empty text.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string text(path, n > 0 ? size_t(n) : 0);
    return text.substr(0, text.rfind('/'));
}

}  // namespace

int main(int argc, char** argv) {
    // Overwrite flag 0: a KRV_BIN_DIR already in the environment wins over the executable's
    // folder.
    setenv("KRV_BIN_DIR", ExecutableFolder().c_str(), 0);
    std::vector<std::string> engines{"SQLite"};
    if (!dbtest::Env("KRV_PG_HOST").empty())
        engines.push_back("PostgreSQL");
    else
        std::fprintf(stderr, "PostgreSQL half skipped: no cluster named by KRV_PG_HOST "
                             "(eval \"$(bash scripts/pg.sh start)\" first)\n");
    for (const std::string& engine : engines) {
        for (const char* method : {"SQLType", "GetPower"})
            benchmark::RegisterBenchmark(("RoundTrip/" + engine + "/" + method).c_str(),
                                         [engine, method = std::string(method)](benchmark::State& s) {
                                             RoundTrip(s, engine, method);
                                         })
                ->Unit(benchmark::kMicrosecond);
        for (int clients : {1, 8})
            benchmark::RegisterBenchmark(("JobNumbers/" + engine + "/clients:" + IntToStr(clients)).c_str(),
                                         [engine, clients](benchmark::State& s) { JobNumbers(s, engine, clients); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3)
                ->UseRealTime();
    }
    // Flags such as --benchmark_filter are parsed here and choose among the benchmarks registered
    // above.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
