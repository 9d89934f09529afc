/*
 * Exercises the application server on every backend that apptest::CompanyDb provides, one typed
 * test per backend. SetUp registers the server for the fixture's database and creates it by class
 * name. Each test then drives the object through TAppServerCall wrappers or raw DispatchCall and
 * checks the results in three ways: the returned values, the in-process job records reached
 * through Server(), and row counts read over a separate connection. The areas covered are saved
 * schemes per user and program, rights lookups, day-numbered jobs, running server modules, and the
 * errors each call raises or records.
 */
#include "server/AppServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>

#include "forms/OuterServices.h"
#include "platform/ComObj.h"
#include "tests/server/CompanyDb.h"

namespace krv {
namespace {

// Substring test used to match error messages that carry extra text around the expected reason.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

template <class Backend>
class AppServerTest : public apptest::CompanyDb<Backend> {
protected:
    // The base SetUp runs first; on a skipped backend the method returns early, so server_ stays
    // empty and the test body is never run.
    void SetUp() override {
        apptest::CompanyDb<Backend>::SetUp();
        if (this->IsSkipped()) return;
        RegisterAppServer(this->ConnectionString());
        server_ = CreateOleObject(kAppServerClassName);
    }
    // Reads job records in-process; this cast assumes the dispatch object behind server_ is a
    // TAppServer living in this process.
    TAppServer& Server() { return static_cast<TAppServer&>(*server_.AsDispatch()); }

    std::string Insert(const std::string& name, const std::string& values, bool replace) {
        // Builds the six-element scheme: name, user, date, program, a comma list, stored values
        // and the replace flag. A shorter array is refused with "array of 6 elements". The call
        // returns "" on success or a message.
        Variant scheme = VarArrayOf({name, "DS", "20240513", "ZPNR42", "me01,sp02", values, replace});
        return TAppServerCall::InsertConTable(server_, scheme);
    }
    // The provider's rows after LoadTable for the user and program.
    static Variant Provided(const Variant& server, const std::string& user, const std::string& program) {
        Variant key = VarArrayOf({user, program});
        TAppServerCall::LoadTable(server, key);
        // Element 1 of AS_GetRecords' result holds the row array that the tests count and index.
        return DispatchCall(server, "AS_GetRecords", {"pvdConSave"})[1];
    }
    Variant Provided(const std::string& user, const std::string& program) { return Provided(server_, user, program); }
    static Variant Package() {
        // Submits a three-element package of two empty arrays (bounds 1..12 and 1..8) and three
        // strings; one test checks that package[2][2] is stored unchanged.
        return VarArrayOf({VarArrayCreate(1, 12), VarArrayCreate(1, 8), VarArrayOf({"202412", "01", "FA01-001"})});
    }
    // Returns a 14-character number made of today's YYYYMMDD and six digits, or "ERROR" when the
    // request is refused.
    std::string NewDirectRun() { return TAppServerCall::Request1(server_, Package(), "ws01"); }
    std::string ExecBatch(const std::string& program, Variant jobNumber, Variant optionValues) {
        try {
            // The module class is program + "S.Class1", and the step is the job's date plus
            // "0001"; for example job 20240513000001 gets step 202405130001. A raised Exception
            // comes back as its message, and success as "".
            TAppServerCall::ExecSvrDLL(server_, jobNumber, program, "", "DEMO", "DS",
                                       program + "S.Class1", "B", "DEMO", optionValues, 1,
                                       VarToStr(jobNumber).substr(0, 8) + "0001", 1);
        } catch (const Exception& e) {
            return e.Message();
        }
        return "";
    }
    // A second connection to the same database, as another program would use it.
    std::unique_ptr<TKrADOConnection> OtherConnection() {
        // The caller owns the connection, which is already open, so counts are read outside the
        // server's own connection.
        auto connection = std::make_unique<TKrADOConnection>(nullptr);
        connection->SetConnectionString(this->ConnectionString());
        connection->Open();
        return connection;
    }
    int64_t Count(const std::string& sql) {
        TKrADOQuery query(nullptr);
        const auto connection = OtherConnection();
        query.SetConnection(connection.get());
        query.SetSQL(sql);
        query.Open();
        // Only the first field of the first row is read, as a 64-bit value.
        return query.Fields(0).AsLargeInt();
    }

    // Holds the OLE object for the whole test; it stays empty when the backend is skipped.
    Variant server_;
};
// The suite is instantiated once per backend in apptest::Backends, each labelled by
// apptest::BackendNames.
TYPED_TEST_SUITE(AppServerTest, apptest::Backends, apptest::BackendNames);

TYPED_TEST(AppServerTest, SchemesAreStoredRenamedAndDeletedPerUserAndProgram) {
    EXPECT_EQ(this->Insert("年底", "v1", false), "");
    EXPECT_EQ(this->Insert("月结", "v2", false), "");
    // A repeated name is refused without the replace flag, and the stored value stays v1 until the
    // next line replaces it with v4.
    EXPECT_EQ(this->Insert("年底", "v3", false), "方案名称已存在!");
    EXPECT_EQ(this->Insert("年底", "v4", true), "") << "the replace flag overwrites";
    // A name of spaces only counts as blank.
    EXPECT_EQ(this->Insert("  ", "v5", false), "方案名称不可空白!");

    // The program is asked for in lower case yet both rows inserted under ZPNR42 come back.
    const Variant rows = this->Provided("DS", "zpnr42");
    ASSERT_EQ(rows.ElementCount(), 2);
    // In UTF-8 the lead byte of "年" is E5 and that of "月" is E6, so "年底" sorts first.
    EXPECT_EQ(VarToStr(rows[0][0]), "年底") << "in the order of the names' bytes";
    EXPECT_EQ(VarToStr(rows[0][4]), "v4");
    EXPECT_EQ(VarToStr(rows[0][5]), "20240513");
    EXPECT_EQ(this->Provided("OTHER", "ZPNR42").ElementCount(), 0);
    // Schemes are kept per user: OTHER has none, and ADMIN has only the one seeded by CompanyDb.
    EXPECT_EQ(this->Provided("ADMIN", "ZPNR42").ElementCount(), 1) << "the seeded scheme";

    Variant oldKey = VarArrayOf({"月结", "DS", "ZPNR42"});
    Variant clash = VarArrayOf({"年底", "DS", "ZPNR42"});
    Variant fresh = VarArrayOf({"季结", "DS", "ZPNR42"});
    EXPECT_EQ(TAppServerCall::ChangeConName(this->server_, oldKey, clash), "方案名称已存在!");
    EXPECT_EQ(TAppServerCall::ChangeConName(this->server_, oldKey, fresh), "");
    EXPECT_EQ(VarToStr(oldKey[0]), "月结") << "by-reference arguments come back to the caller";

    EXPECT_EQ(TAppServerCall::DeleteConTable(this->server_, fresh), "");
    // A second delete of the same key reports that the scheme is missing rather than succeeding
    // silently.
    EXPECT_EQ(TAppServerCall::DeleteConTable(this->server_, fresh), "方案不存在!");
    const Variant left = this->Provided("DS", "ZPNR42");
    ASSERT_EQ(left.ElementCount(), 1);
    EXPECT_EQ(VarToStr(left[0][0]), "年底");
}

TYPED_TEST(AppServerTest, ObjectsOnOneDatabaseShareSchemesButNotTheProvider) {
    ASSERT_EQ(this->Insert("共用", "v", false), "");
    this->Provided("DS", "ZPNR42");
    const Variant second = CreateOleObject(kAppServerClassName);
    // Schemes live in the database, but each object has its own provider. The second object
    // returns no rows until its own LoadTable runs, and after that it sees the first object's
    // scheme.
    EXPECT_EQ(DispatchCall(second, "AS_GetRecords", {"pvdConSave"})[1].ElementCount(), 0)
        << "nothing loaded on that connection yet";
    EXPECT_EQ(this->Provided(second, "DS", "ZPNR42").ElementCount(), 1);
}

TYPED_TEST(AppServerTest, RightsAnswerTheRightsTextAndTheDataScope) {
    const Variant full = TAppServerCall::GetPower(this->server_, "DEMO", "DS", "ZPNR42");
    ASSERT_EQ(full.ElementCount(), 6);
    // Element 1 echoes program, user and company as passed, then the rights letters. With no row
    // for the user every letter is Y, and element 5 starts with 0.
    EXPECT_EQ(VarToStr(full[1]), "ZPNR42,DS,DEMO,YYYYYYYY");
    EXPECT_EQ(full[5][0].AsInteger(), 0);
    EXPECT_EQ(VarToStr(TAppServerCall::GetPower(this->server_, "DEMO", "NOBODY", "ZPNR42")[1]),
              "ZPNR42,NOBODY,DEMO,YYYYYYYY")
        << "no row: every right";

    const Variant limited = TAppServerCall::GetPower(this->server_, "DEMO", "guest", "zpnr42");
    // The program is echoed in the case it was passed ("zpnr42"). Element 5 becomes a
    // three-element array starting with 2 and ending with "A02".
    EXPECT_EQ(VarToStr(limited[1]), "zpnr42,guest,DEMO,YYYYYYNN");
    EXPECT_EQ(VarToStr(limited[4]), "CO");
    ASSERT_EQ(limited[5].ElementCount(), 3);
    EXPECT_EQ(limited[5][0].AsInteger(), 2);
    EXPECT_EQ(VarToStr(limited[5][2]), "A02");
    EXPECT_EQ(TAppServerCall::SQLType(this->server_), 1);
}

TYPED_TEST(AppServerTest, RequestsQueueDayNumberedJobsAndRefuseNonPackages) {
    const std::string first = this->NewDirectRun();
    const std::string second = this->NewDirectRun();
    ASSERT_EQ(first.size(), 14u);
    EXPECT_EQ(first.substr(0, 8), FormatDateTime("YYYYMMDD", Now()));
    // Numbers from one day are consecutive, e.g. 20240513000001 then 20240513000002.
    EXPECT_EQ(std::stoll(second), std::stoll(first) + 1);
    const auto direct = this->Server().FindJob(first);
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->computerName, "ws01");
    EXPECT_EQ(direct->status, "running");
    EXPECT_EQ(VarToStr(direct->package[2][2]), "FA01-001") << "the package is kept as submitted";

    // Request, unlike Request1, records the job as scheduled and queued instead of running.
    const std::string queued = TAppServerCall::Request(this->server_, this->Package());
    EXPECT_TRUE(this->Server().FindJob(queued)->scheduled);
    EXPECT_EQ(this->Server().FindJob(queued)->status, "queued");

    // A plain string, a two-element array and an empty Variant are each refused with "ERROR", and
    // ErrorDescript names the option package.
    for (const Variant& bad : {Variant("text"), VarArrayOf({1, 2}), Variant()}) {
        EXPECT_EQ(TAppServerCall::Request(this->server_, bad), "ERROR");
        EXPECT_TRUE(Contains(TAppServerCall::ErrorDescript(this->server_), "option package"));
    }
    // Three rows: the two direct runs and the queued job; refused requests write nothing.
    EXPECT_EQ(this->Count("SELECT COUNT(*) FROM KRVJOB"), 3);
}

// Objects on their own connections, in parallel, as a daemon's clients are served.
TYPED_TEST(AppServerTest, ParallelObjectsNeverShareAJobNumber) {
    // 4 threads × 50 requests must give 200 distinct numbers.
    constexpr int kThreads = 4, kEach = 50;
    std::vector<std::vector<std::string>> numbers(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread builds its own TAppServer, and so its own connection, and calls Invoke
            // directly instead of going through OLE.
            TAppServer server(this->ConnectionString());
            std::vector<Variant> args{this->Package(), Variant("ws")};
            // numbers[t] is written only by thread t and read only after every join, so the vector
            // needs no lock.
            for (int i = 0; i < kEach; ++i) numbers[t].push_back(VarToStr(server.Invoke("Request1", args)));
        });
    for (std::thread& thread : threads) thread.join();
    std::set<std::string> distinct;
    for (const auto& list : numbers) distinct.insert(list.begin(), list.end());
    // Any duplicate number shrinks the set below 200, and a refused request would show up as
    // "ERROR".
    EXPECT_EQ(distinct.size(), size_t(kThreads * kEach));
    EXPECT_EQ(distinct.count("ERROR"), 0u);
}

TYPED_TEST(AppServerTest, ExecSvrDLLRunsTheServerModuleAndRecordsTheRun) {
    // The log name carries the process id, and any leftover file is removed so stale lines cannot
    // satisfy the check.
    const auto log = std::filesystem::temp_directory_path() / ("runs-" + std::to_string(::getpid()) + ".log");
    std::filesystem::remove(log);
    ::setenv("KRV_SERVER_RUN_LOG", log.c_str(), 1);
    const std::string job = this->NewDirectRun();
    // The variable is set only around this call, so the server module records this run and no
    // other.
    EXPECT_EQ(this->ExecBatch("ZPNR42", job, VarArrayCreate(1, 8)), "");
    ::unsetenv("KRV_SERVER_RUN_LOG");
    EXPECT_EQ(this->Server().FindJob(job)->status, "ran");
    EXPECT_EQ(this->Server().FindJob(job)->runs, 1);
    std::ifstream in(log);
    const std::string recorded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "options 8" is the element count of VarArrayCreate(1, 8), and the step is the job's date
    // plus "0001".
    EXPECT_TRUE(Contains(recorded, "job " + job + " company DEMO user DS database DEMO step " +
                                       job.substr(0, 8) + "0001 product 1 options 8"))
        << recorded;
    std::filesystem::remove(log);

    Variant number = Variant(job);
    // The message and the end time are stored as passed, and the status becomes done.
    TAppServerCall::UpdateStatus1(this->server_, number, "E;-1; 完成", 45425.5);
    const auto done = this->Server().FindJob(job);
    EXPECT_EQ(done->status, "done");
    EXPECT_EQ(done->messageLog, "E;-1; 完成");
    EXPECT_DOUBLE_EQ(done->endedAt, 45425.5);
    Variant refused("ERROR");
    // A job number of "ERROR", as a refused request returns, must not raise.
    EXPECT_NO_THROW(TAppServerCall::UpdateStatus1(this->server_, refused, "", 45425.5));
}

TYPED_TEST(AppServerTest, FailedRunsRaiseAndErrorDescriptTellsWhy) {
    const std::string job = this->NewDirectRun();
    const struct {
        const char* program;
        std::string jobNumber;
        Variant values;
        const char* reason;
    } cases[] = {
        {"NOSUCH", job, VarArrayCreate(1, 8), "Load Library NOSUCHS.dll Error!"},
        {"ZPNR42", job, Variant("no array"), "option values are not an array"},
        {"ZPNR42", "20000101999999", VarArrayCreate(1, 8), "unknown job number"},
    };
    // After each failure ErrorDescript returns exactly the raised message, so it reports the most
    // recent failure.
    for (const auto& c : cases) {
        const std::string message = this->ExecBatch(c.program, c.jobNumber, c.values);
        EXPECT_TRUE(Contains(message, c.reason)) << message;
        EXPECT_EQ(TAppServerCall::ErrorDescript(this->server_), message);
    }
    const auto failed = this->Server().FindJob(job);
    EXPECT_EQ(failed->status, "failed");
    // The third case names another job number, so this job's record still holds the second case's
    // reason.
    EXPECT_TRUE(Contains(failed->moduleMessage, "option values are not an array")) << failed->moduleMessage;
}

TYPED_TEST(AppServerTest, BadCallsRaiseClearErrors) {
    try {
        // An unknown method raises EOleError naming the method, while bad arguments below raise
        // EOleException.
        DispatchCall(this->server_, "NoSuchMethod");
        FAIL();
    } catch (const EOleError& e) {
        EXPECT_TRUE(Contains(e.Message(), "NoSuchMethod")) << e.Message();
    }
    const struct {
        const char* method;
        std::vector<Variant> args;
        const char* reason;
    } cases[] = {
        {"LoadTable", {}, "LoadTable: argument 1 is missing"},
        {"InsertConTable", {VarArrayOf({"only", "three", "fields"})}, "array of 6 elements"},
        {"ChangeConName", {VarArrayOf({"a", "DS", "P"}), Variant(5)}, "array of 3 elements"},
        {"AS_GetRecords", {Variant("pvdOther")}, "unknown provider"},
        {"ExecSvrDLL", {Variant("1")}, "argument 12 is missing"},
    };
    for (auto c : cases) {
        try {
            DispatchCall(this->server_, c.method, c.args);
            ADD_FAILURE() << c.method << " accepted a bad call";
        } catch (const EOleException& e) {
            EXPECT_TRUE(Contains(e.Message(), c.reason)) << e.Message();
        }
    }
}

// A job that cannot be queued is refused as a whole: the day's counter does not move either.
TYPED_TEST(AppServerTest, AJobThatCannotBeQueuedLeavesNothingBehind) {
    const std::string first = this->NewDirectRun();
    // Renaming the table through another connection makes queueing fail without touching the
    // sequence table.
    this->OtherConnection()->Execute("ALTER TABLE KRVJOB RENAME TO KRVJOBX");
    EXPECT_EQ(this->NewDirectRun(), "ERROR");
    const std::string why = TAppServerCall::ErrorDescript(this->server_);
    EXPECT_TRUE(Contains(why, "Request1: the job could not be queued")) << why;
    // The counter still holds the first job's six digits; for example "000001" gives 1. The failed
    // attempt consumed no number.
    EXPECT_EQ(this->Count("SELECT MAX(QS002) FROM KRVJOBSEQ"), std::stoll(first.substr(8)));

    this->OtherConnection()->Execute("ALTER TABLE KRVJOBX RENAME TO KRVJOB");
    // After the table is restored, numbering continues directly from the first job.
    EXPECT_EQ(std::stoll(this->NewDirectRun()), std::stoll(first) + 1);
}

// Numbers have six digits after the day: the millionth job of a day is refused, not numbered
// with seven digits that no step number or notice would expect.
TYPED_TEST(AppServerTest, TheDaysNumbersEndAtSixDigits) {
    const std::string today = FormatDateTime("YYYYMMDD", Now());
    // Seeding today's counter at 999998 leaves exactly one number, 999999, before the limit.
    this->OtherConnection()->Execute("INSERT INTO KRVJOBSEQ (QS001, QS002) VALUES ('" + today + "', 999998)");
    EXPECT_EQ(this->NewDirectRun(), today + "999999");
    EXPECT_EQ(this->NewDirectRun(), "ERROR");
    const std::string why = TAppServerCall::ErrorDescript(this->server_);
    EXPECT_TRUE(Contains(why, "the job numbers of " + today + " are used up")) << why;
    // The refused request neither advances the counter nor adds a job row.
    EXPECT_EQ(this->Count("SELECT MAX(QS002) FROM KRVJOBSEQ"), 999999);
    EXPECT_EQ(this->Count("SELECT COUNT(*) FROM KRVJOB"), 1);
}

TYPED_TEST(AppServerTest, AServerThatCannotReachItsDatabaseRefusesToStart) {
    // SQLite gets a file in a directory that does not exist, and Postgres gets a database name
    // that does not exist; the constructor must throw EDatabaseError for either.
    const std::string missing = this->kSQLite ? "Provider=SQLite;Data Source=/nonexistent/KRV.db"
                                              : dbtest::PostgresBackend::ServerSettings() + ";Database=krv_no_such_db";
    EXPECT_THROW(TAppServer server(missing), EDatabaseError);
}

}  // namespace
}  // namespace krv
