// A direct run through the batch form with many completion-notice definitions: the request, the
// run on the application server (a loopback server whose job calls answer at once), one notice
// per definition (server time, the day's next number, the insert, each in its own transaction on
// an SQLite company database) and the status. The time should grow in step with the definitions.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "forms/BaseBatchCF.h"
#include "platform/Buttons.h"
#include "platform/Dialogs.h"
#include "platform/Dispatch.h"
#include "platform/Forms.h"
#include "platform/KrADO.h"
#include "platform/Registry.h"
#include "platform/SocketServer.h"
#include "platform/SysUtils.h"
#include "tests/forms/ScriptedPeers.h"

namespace {

namespace fs = std::filesystem;
using namespace krv;

// Four tables: the notice definitions (TMCMD), the link from each definition to the program ZPNR42
// (TMCMC), and the two tables that the day's next number is taken from (ADMTC and ADMTD). TC001 is
// a primary key, so a repeated number would make the insert fail.
const char* const kSchema[] = {
    "CREATE TABLE TMCMD (MD001 VARCHAR(10), MD002 VARCHAR(4), MD003 VARCHAR(60), MD004 VARCHAR(1), "
    "MD006 VARCHAR(1), MD007 TEXT)",
    "CREATE TABLE TMCMC (MC001 VARCHAR(10), MC002 VARCHAR(4), MC005 VARCHAR(20))",
    "CREATE TABLE ADMTC (TC001 VARCHAR(14) NOT NULL PRIMARY KEY, TC002 TEXT, TC003 TEXT, TC004 TEXT, TC005 TEXT, "
    "TC006 TEXT, TC007 TEXT, TC008 TEXT, TC009 TEXT, COMPANY TEXT, CREATOR TEXT, CREATE_DATE TEXT, FLAG INTEGER)",
    "CREATE TABLE ADMTD (TD001 VARCHAR(14) NOT NULL PRIMARY KEY, TD004 VARCHAR(17))",
};

// Every TMCMD row stores this same text in MD007, so the runs differ only in how many definitions
// there are.
constexpr const char* kDefinition =
    "<MD007><Receiver><R1 ID=\"DS\" Name=\"王小明\" Type=\"1\" Msg=\"YNY\"/><R2 ID=\"FA01\" Name=\"李会计\"/>"
    "</Receiver><Title Value=\"自动摊提折旧作业完成\"/></MD007>||本月资产折旧已完成。[**********]||折旧作业通知";

// An installation naming the loopback server, and the company database with the notice tables.
class Setup {
public:
    // Builds everything under a folder named by process id: an empty database file, the schema,
    // and `definitions` rows in each definition table. It then starts the loopback server and
    // writes client settings that point at it.
    explicit Setup(int definitions)
        : folder_(fs::temp_directory_path() / ("krvbenchnotices_" + std::to_string(::getpid()))) {
        fs::create_directories(folder_);
        database_ = "Provider=SQLite;Data Source=" + (folder_ / "BENCH.db").string();
        std::ofstream(folder_ / "BENCH.db").flush();
        TKrADOConnection connection(nullptr);
        connection.SetConnectionString(database_);
        connection.Open();
        for (const char* sql : kSchema) connection.Execute(sql);
        // Each definition gets ids N1000, N1001 and so on; for example, 3 definitions give N1000
        // to N1002. All rows are inserted in one transaction.
        connection.RunInTransaction([&] {
            TKrADOQuery query(nullptr);
            query.SetConnection(&connection);
            for (int i = 0; i < definitions; ++i) {
                const std::string id = "N" + IntToStr(1000 + i);
                query.SetSQL("INSERT INTO TMCMD VALUES (:A, '0001', 'x', '6', 'Y', :M)");
                query.Parameters().ParamByName("A").SetValue(id);
                query.Parameters().ParamByName("M").SetValue(kDefinition);
                query.ExecSQL();
                query.SetSQL("INSERT INTO TMCMC VALUES (:A, '0001', 'ZPNR42')");
                query.Parameters().ParamByName("A").SetValue(id);
                query.ExecSQL();
            }
        });
        // Port 0 lets the system choose a free port. That is why Start must come before Port() is
        // read for the client settings.
        server_.Start("127.0.0.1", 0);
        SetRegistryFilePath(krv::testing::WriteClientSettings(folder_.string(), "localhost", server_.Port()));
    }
    ~Setup() {
        // The registry path points into the folder, so it is cleared before the folder is removed.
        SetRegistryFilePath("");
        server_.Stop();
        fs::remove_all(folder_);
    }

    // A host whose counter names the company database and whose settings are empty.
    Variant Host() const {
        auto counter = std::make_shared<DispatchObject>();
        const std::string database = database_;
        counter->RegisterMethod("GetCounter", [database](std::vector<Variant>&) { return Variant(database); });
        counter->RegisterMethod("GetSysInfo", [](std::vector<Variant>&) { return Variant(); });
        auto host = std::make_shared<DispatchObject>();
        host->RegisterProperty("Com_Counter", [counter] { return Variant(DispatchPtr(counter)); });
        return Variant(DispatchPtr(host));
    }
    // Uses a fresh connection on each call. Only ADMTC is emptied, so each iteration starts with
    // no notices written.
    void ClearNotices() const {
        TKrADOConnection connection(nullptr);
        connection.SetConnectionString(database_);
        connection.Open();
        connection.Execute("DELETE FROM ADMTC");
    }
    // Because ClearNotices runs before every iteration, this count covers only the last iteration.
    int64_t NoticeCount() const {
        TKrADOConnection connection(nullptr);
        connection.SetConnectionString(database_);
        connection.Open();
        TKrADOQuery query(nullptr);
        query.SetConnection(&connection);
        query.SetSQL("SELECT COUNT(*) N FROM ADMTC");
        query.Open();
        return query.Fields(0).AsLargeInt();
    }

private:
    // Request1 answers the same request number on every call. The other job calls return empty
    // values at once, so the server adds next to nothing to the time.
    static DispatchPtr JobServer() {
        auto server = std::make_shared<DispatchObject>();
        server->RegisterMethod("Request1", [](std::vector<Variant>&) { return Variant("20240513000001"); });
        for (const char* name : {"ExecSvrDLL", "UpdateStatus1", "LoadTable"})
            server->RegisterMethod(name, [](std::vector<Variant>&) { return Variant(); });
        server->RegisterMethod("GetPower", [](std::vector<Variant>&) {
            return VarArrayOf({"DS", "ZPNR42,DS,BENCH,YYYYYYYY", "", "", "", VarArrayOf({0})});
        });
        server->RegisterMethod("SQLType", [](std::vector<Variant>&) { return Variant(1); });
        return server;
    }

    fs::path folder_;
    std::string database_;
    // The factory ignores its string argument and builds a new job server each time it is called.
    TSocketServer server_{[](const std::string&) { return JobServer(); }};
};

// The form is created and initialized once. Each iteration clears the notices and resets the
// dialog driver with the timer paused, then times only the Query click.
void BM_DirectRun(benchmark::State& state) {
    const int definitions = int(state.range(0));
    Setup setup(definitions);
    auto* form = Create<TfrmBaseBatch>(nullptr);
    form->SetModuleFileName("/opt/krv/ZPNR42C.so");
    form->HostServices = setup.Host();
    form->Initialize(VarArrayOf({"DS", "DEMO", "BENCH", 0, ""}));
    for (auto _ : state) {
        state.PauseTiming();
        setup.ClearNotices();
        HeadlessDialogDriver().Reset();
        state.ResumeTiming();
        form->btnQuery->Click();
    }
    // The run counts as failed unless the last click wrote exactly one notice per definition.
    if (setup.NoticeCount() != definitions) state.SkipWithError("not every notice was written");
    state.SetComplexityN(definitions);
    // The iteration-invariant rate gives definitions × iterations ÷ time, that is notices per
    // second. Inverting it reports seconds per notice.
    state.counters["per_notice"] =
        benchmark::Counter(double(definitions), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    form->Free();
    // Queued messages run here while the server and database still exist; Setup is destroyed only
    // when the function returns.
    Application->ProcessMessages();
}
// Complexity fits the times for 25 to 200 definitions against a linear curve in the number of
// definitions.
BENCHMARK(BM_DirectRun)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
