// The daemon as a real process on loopback, with clients over the socket protocol.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "forms/OuterServices.h"
#include "platform/SysUtils.h"
#include "tests/appserver/Daemon.h"
#include "tests/db/OwnQuery.h"
#include "tests/server/CompanyDb.h"

namespace krv {
namespace {

// Plain substring test for log lines and error texts.
bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The same request package serves every Request1 call below: an array of a 12-element array, an
// 8-element array and a one-element array holding "202412".
Variant Package() { return VarArrayOf({VarArrayCreate(1, 12), VarArrayCreate(1, 8), VarArrayOf({"202412"})}); }

template <class Backend>
class DaemonTest : public apptest::CompanyDb<Backend> {
protected:
    // Inside the fixture's temporary folder, so each test reads only the log of its own daemon.
    std::string LogFile() const { return folder_.Path() + "/appserver.log"; }
    // Queries through a connection of its own, separate from the daemon's, and reads the first
    // field of the first row as a 64-bit integer.
    int64_t Count(const std::string& sql) {
        dbtest::OwnQuery own(this->ConnectionString(), sql);
        own.Query().Open();
        return own.Query().Fields(0).AsLargeInt();
    }
    // `clients` connections each taking `each` job numbers at once; the numbers per client.
    static std::vector<std::vector<std::string>> TakeNumbers(const apptest::Daemon& daemon, int clients, int each) {
        // Sized before any thread starts and never resized, so each thread can append to its own
        // slot without a lock.
        std::vector<std::vector<std::string>> numbers(static_cast<size_t>(clients));
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c)
            threads.emplace_back([&, c] {
                // Each thread opens its own connection, so each client gets its own server object
                // and database connection.
                const auto connection = daemon.Connect();
                for (int i = 0; i < each; ++i)
                    numbers[size_t(c)].push_back(TAppServerCall::Request1(connection->AppServer(), Package(), "ws"));
            });
        // All threads are joined before the lists are read.
        for (std::thread& thread : threads) thread.join();
        return numbers;
    }

    dbtest::TempFolder folder_;
};
// Each typed test runs once per backend in apptest::Backends.
TYPED_TEST_SUITE(DaemonTest, apptest::Backends, apptest::BackendNames);

TYPED_TEST(DaemonTest, ServesSchemesRightsAndJobsToClients) {
    apptest::Daemon daemon(this->ConnectionString(), this->LogFile());
    ASSERT_TRUE(daemon.Running()) << daemon.Log();
    const auto first = daemon.Connect();
    const auto second = daemon.Connect();
    const Variant& a = first->AppServer();
    const Variant& b = second->AppServer();

    // Client a stores the scheme with GB text; client b must then read it back unchanged.
    Variant scheme = VarArrayOf({"年底", "DS", "20241231", "ZPNR42", "me01.text;", "202412\x03", false});
    EXPECT_EQ(TAppServerCall::InsertConTable(a, scheme), "");
    Variant key = VarArrayOf({"DS", "ZPNR42"});
    TAppServerCall::LoadTable(b, key);
    // Element 1 of the answer holds the rows.
    const Variant rows = DispatchCall(b, "AS_GetRecords", {"pvdConSave"})[1];
    ASSERT_EQ(rows.ElementCount(), 1) << "the other client sees the scheme";
    EXPECT_EQ(VarToStr(rows[0][0]), "年底") << "GB text travels and is stored unchanged";
    EXPECT_EQ(VarToStr(TAppServerCall::GetPower(b, "DEMO", "GUEST", "ZPNR42")[1]), "ZPNR42,GUEST,DEMO,YYYYYYNN");

    // A job number issued by Request1 is then run by the daemon as a batch job ("B") through
    // ZPNR42S.Class1 and marked done.
    Variant job(TAppServerCall::Request1(a, Package(), "ws01"));
    Variant values = VarArrayCreate(1, 8);
    TAppServerCall::ExecSvrDLL(a, job, "ZPNR42", "", "DEMO", "DS", "ZPNR42S.Class1", "B", "DEMO", values, 1,
                               VarToStr(job).substr(0, 8) + "0001", 1);
    TAppServerCall::UpdateStatus1(a, job, "", 45425.5);
    // Exactly one job row must be done after the run.
    EXPECT_EQ(this->Count("SELECT COUNT(*) FROM KRVJOB WHERE JB003 = 'done' AND JB006 = 1"), 1);

    // A job number that was never issued must make the call throw.
    Variant unknown("20000101000001");
    EXPECT_THROW(TAppServerCall::ExecSvrDLL(a, unknown, "ZPNR42", "", "DEMO", "DS", "ZPNR42S.Class1", "B", "DEMO",
                                            values, 1, "200001010001", 1),
                 EOleException);
    // The error text stays with the client that failed, and the daemon logs it.
    EXPECT_TRUE(Contains(TAppServerCall::ErrorDescript(a), "unknown job number"));
    EXPECT_EQ(TAppServerCall::ErrorDescript(b), "") << "the last error is the client's own";
    EXPECT_TRUE(Contains(daemon.Log(), "unknown job number")) << "failed calls are logged";
}

// 8 clients × 1000 calls must give 8000 distinct numbers, none of them the "ERROR" answer, and one
// job row per number.
TYPED_TEST(DaemonTest, EightClientsTakingAThousandNumbersEachNeverShareOne) {
    apptest::Daemon daemon(this->ConnectionString(), this->LogFile());
    ASSERT_TRUE(daemon.Running()) << daemon.Log();
    const auto numbers = this->TakeNumbers(daemon, 8, 1000);
    std::set<std::string> distinct;
    for (const auto& list : numbers) {
        EXPECT_EQ(list.size(), 1000u);
        distinct.insert(list.begin(), list.end());
    }
    EXPECT_EQ(distinct.count("ERROR"), 0u) << daemon.Log();
    EXPECT_EQ(distinct.size(), 8000u);
    EXPECT_EQ(this->Count("SELECT COUNT(*) FROM KRVJOB"), 8000);
}

TYPED_TEST(DaemonTest, StopsCleanlyOnSigterm) {
    apptest::Daemon daemon(this->ConnectionString(), this->LogFile());
    ASSERT_TRUE(daemon.Running()) << daemon.Log();
    // One successful call first, so the client holds a live connection when the daemon stops.
    const auto client = daemon.Connect();
    EXPECT_EQ(TAppServerCall::SQLType(client->AppServer()), 1);
    ASSERT_TRUE(daemon.Stop(SIGTERM));
    EXPECT_EQ(daemon.ExitCode(), 0);
    const std::string log = daemon.Log();
    EXPECT_TRUE(Contains(log, "serving ZezuzuVavorarA.dmReportCounter on 127.0.0.1:" + IntToStr(daemon.Port())))
        << log;
    EXPECT_TRUE(Contains(log, "stopping on SIGTERM")) << log;
    // The leading bracket ties the match to the start of a log message.
    EXPECT_TRUE(Contains(log, "] stopped")) << log;
    // After the stop the same connection must fail instead of hanging.
    EXPECT_THROW(TAppServerCall::SQLType(client->AppServer()), Exception) << "the client learns it is gone";
}

// Killed while clients are calling: every client gets an error at once, and the database holds
// exactly the jobs whose numbers were given.
TYPED_TEST(DaemonTest, ClientsOfAKilledDaemonGetAnErrorAndNoJobIsHalfWritten) {
    apptest::Daemon daemon(this->ConnectionString(), this->LogFile());
    ASSERT_TRUE(daemon.Running()) << daemon.Log();
    constexpr int kClients = 4;
    // Atomic because all four threads count into it.
    std::atomic<int> taken{0};
    std::vector<std::string> errors(kClients);
    std::vector<std::set<std::string>> numbers(kClients);
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c)
        threads.emplace_back([&, c] {
            // A 60 s call time-out, far beyond the 5 s bound below, so a quick error can only come
            // from the lost connection.
            const auto connection = daemon.Connect(60000);
            try {
                // Each thread keeps calling until a call throws; that is its only way out.
                for (;;) {
                    numbers[size_t(c)].insert(TAppServerCall::Request1(connection->AppServer(), Package(), "ws"));
                    ++taken;
                }
            } catch (const Exception& e) {
                errors[size_t(c)] = e.Message();
            }
        });
    while (taken < 200) usleep(5000);
    const int64_t killed = MonotonicMs();
    ASSERT_TRUE(daemon.Stop(SIGKILL));
    for (std::thread& thread : threads) thread.join();
    EXPECT_LT(MonotonicMs() - killed, 5000) << "no client waits for its time-out";
    for (const std::string& error : errors) EXPECT_FALSE(error.empty());

    const int64_t jobs = this->Count("SELECT COUNT(*) FROM KRVJOB");
    // The highest value in KRVJOBSEQ must equal the number of job rows.
    EXPECT_EQ(this->Count("SELECT MAX(QS002) FROM KRVJOBSEQ"), jobs) << "the counter and the queue agree";
    int64_t given = 0;
    for (const auto& list : numbers) given += int64_t(list.size());
    // Every number a client received must be in the database: jobs ≥ given.
    EXPECT_GE(jobs, given);
    // Each of the 4 clients has at most one call in flight, which may have committed with no
    // answer: with 200 numbers given, jobs lies between 200 and 204.
    EXPECT_LE(jobs, given + kClients) << "at most the calls in flight were committed unanswered";
}

TYPED_TEST(DaemonTest, ALostDatabaseConnectionFailsOneCallClearlyAndIsOpenedAgain) {
    // Only the PostgreSQL backend runs this test.
    if (this->kSQLite) GTEST_SKIP() << "an SQLite file has no connection to lose";
    apptest::Daemon daemon(this->ConnectionString(), this->LogFile());
    ASSERT_TRUE(daemon.Running()) << daemon.Log();
    const auto client = daemon.Connect();
    const Variant& server = client->AppServer();
    ASSERT_NE(TAppServerCall::Request1(server, Package(), "ws"), "ERROR");

    TKrADOConnection admin(nullptr);
    admin.SetConnectionString(this->ConnectionString());
    admin.Open();
    // Ends every other session on the database, the daemon's connection for this client among
    // them.
    admin.Execute("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                  "WHERE datname = current_database() AND pid <> pg_backend_pid()");
    // The first call after the loss fails with "ERROR", a clear reason and a log line.
    EXPECT_EQ(TAppServerCall::Request1(server, Package(), "ws"), "ERROR");
    const std::string why = TAppServerCall::ErrorDescript(server);
    EXPECT_TRUE(Contains(why, "the job could not be queued")) << why;
    EXPECT_TRUE(Contains(daemon.Log(), "Request1: the job could not be queued")) << daemon.Log();

    // The next call must succeed on a reopened connection; the failed call wrote no job, so two
    // rows remain.
    EXPECT_NE(TAppServerCall::Request1(server, Package(), "ws"), "ERROR") << TAppServerCall::ErrorDescript(server);
    EXPECT_EQ(this->Count("SELECT COUNT(*) FROM KRVJOB"), 2);
}

// Start-up refusals: the daemon ends with code 1 and says why in its log.
TEST(DaemonStart, AnUnusableDatabaseOrPortEndsItWithAClearLogLine) {
    dbtest::TempFolder folder;
    const std::string good = folder.Path() + "/good.db";
    apptest::NewCompanyDatabase(good);
    const std::string empty = folder.Path() + "/empty.db";
    dbtest::CreateEmptyFile(empty);
    // A daemon that keeps running holds a port for the "port in use" case and must still serve at
    // the end.
    apptest::Daemon running(good, folder.Path() + "/running.log");
    ASSERT_TRUE(running.Running()) << running.Log();

    const struct {
        const char* what;
        std::string database;
        std::vector<std::string> extra;
        std::string logged;
    } cases[] = {
        {"missing file", folder.Path() + "/missing.db", {}, "cannot use the company database SQLite " + folder.Path() + "/missing.db"},
        {"no company tables", empty, {}, "holds no company database"},
        {"read-only file", "Provider=SQLite;Data Source=" + good + ";Mode=Read", {}, "cannot use the company database"},
        {"PostgreSQL down", "Provider=PostgreSQL;Host=" + folder.Path() + ";Port=5999;Database=krv;User ID=krv;Password=secret",
         {}, "cannot use the company database PostgreSQL krv on " + folder.Path() + ":5999"},
        {"port in use", good, {"--port", IntToStr(running.Port())}, "cannot listen on 127.0.0.1:" + IntToStr(running.Port())},
    };
    // Under root a file's mode does not stop writes; the read-only open above stands for it there.
    const std::string locked = folder.Path() + "/locked.db";
    std::filesystem::copy_file(good, locked);
    // Owner-read only; the check is added only when not running as root.
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read);
    std::vector<std::pair<std::string, std::string>> more;
    if (::geteuid() != 0) more.emplace_back(locked, "cannot use the company database SQLite " + locked);
    int n = 0;
    for (const auto& c : cases) {
        // A separate log per case, so each check reads only that run's output.
        const std::string logFile = folder.Path() + "/refused" + IntToStr(++n) + ".log";
        apptest::Daemon daemon(c.database, logFile, c.extra);
        EXPECT_FALSE(daemon.Running()) << c.what;
        EXPECT_EQ(daemon.ExitCode(), 1) << c.what;
        EXPECT_TRUE(Contains(daemon.Log(), c.logged)) << c.what << ": " << daemon.Log();
        // The PostgreSQL case carries a password, which DatabaseName must keep out of the log.
        EXPECT_FALSE(Contains(daemon.Log(), "secret")) << "no password in the log";
    }
    for (const auto& [database, logged] : more) {
        apptest::Daemon daemon(database, folder.Path() + "/locked.log");
        EXPECT_EQ(daemon.ExitCode(), 1);
        EXPECT_TRUE(Contains(daemon.Log(), logged)) << daemon.Log();
    }
    // The refused starts must not have disturbed the daemon that was already serving.
    EXPECT_EQ(DispatchCall(running.Connect()->AppServer(), "SQLType").AsInteger(), 1) << "the first one still serves";
}

}  // namespace
}  // namespace krv
