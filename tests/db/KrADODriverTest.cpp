// Faults each engine meets in its own way: a missing, foreign or read-only file; a server that is
// down or goes away mid-transaction; text a database cannot take.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/KrADO.h"
#include "platform/SysUtils.h"
#include "tests/db/DbBackends.h"
#include "tests/db/OwnQuery.h"

using namespace krv;

namespace {

std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EDatabaseError& e) {
        return e.what();
    }
    return "no error";
}

bool Contains(const std::string& text, const std::string& part) {
    return LowerCase(text).find(LowerCase(part)) != std::string::npos;
}

// The committed rows of table T.
int64_t RowsOfT(const std::string& connectionString) {
    dbtest::OwnQuery own(connectionString, "SELECT COUNT(*) N FROM T");
    own.Query().Open();
    return own.Query().FieldByName("N").AsLargeInt();
}

class SQLiteDriverTest : public testing::Test {
protected:
    dbtest::TempFolder folder_;
    TKrADOConnection conn_{nullptr};
};

TEST_F(SQLiteDriverTest, MissingOrForeignFileIsAClearErrorAndNothingIsCreated) {
    const std::string missing = folder_.Path() + "/missing/KRV.db";
    conn_.SetConnectionString(missing);
    std::string error = ErrorOf([&] { conn_.Open(); });
    EXPECT_TRUE(Contains(error, "unable to open") && Contains(error, missing)) << error;
    EXPECT_FALSE(conn_.Connected());
    EXPECT_FALSE(std::filesystem::exists(missing));

    const std::string foreign = folder_.Path() + "/notes.txt";
    std::ofstream(foreign) << std::string(600, 'x');
    conn_.SetConnectionString("Data Source=" + foreign);
    error = ErrorOf([&] { conn_.Open(); });
    EXPECT_TRUE(Contains(error, "not a database")) << error;

    conn_.SetConnectionString("Provider=Oracle;Data Source=x");
    EXPECT_EQ(ErrorOf([&] { conn_.Open(); }), "Provider not supported: Oracle");
}

// Opened read-only (by the connection string, or by the file's permissions where they bind),
// reads work and a write fails without changing the file.
TEST_F(SQLiteDriverTest, ReadOnlyDatabaseRefusesWritesAndKeepsItsRows) {
    const std::string file = folder_.Path() + "/KRV.db";
    dbtest::CreateEmptyFile(file);
    conn_.SetConnectionString(file);
    conn_.Open();
    conn_.Execute("CREATE TABLE T (A TEXT)");
    conn_.Execute("INSERT INTO T VALUES ('kept')");
    EXPECT_THROW(conn_.SetConnectionString("other.db"), EDatabaseError);
    conn_.Close();

    std::vector<std::string> readOnly = {"Provider=SQLite;Mode=Read;Data Source=" + file};
    if (::geteuid() != 0) {  // permissions do not bind root
        ::chmod(file.c_str(), 0444);
        readOnly.push_back(file);
    }
    for (const std::string& settings : readOnly) {
        TKrADOConnection c(nullptr);
        c.SetConnectionString(settings);
        c.Open();
        const std::string error = ErrorOf([&] { c.Execute("INSERT INTO T VALUES ('lost')"); });
        EXPECT_TRUE(Contains(error, "readonly")) << settings << ": " << error;
        EXPECT_EQ(RowsOfT(settings), 1) << settings;
    }
}

TEST_F(SQLiteDriverTest, ZeroBytesStayInsideTheText) {
    const std::string file = folder_.Path() + "/KRV.db";
    dbtest::CreateEmptyFile(file);
    conn_.SetConnectionString(file);
    conn_.Open();
    conn_.Execute("CREATE TABLE T (A TEXT)");
    const std::string text("a\0b\xB1\x5C", 5);
    TKrADOQuery q(nullptr);
    q.SetConnection(&conn_);
    q.SetSQL("INSERT INTO T VALUES (:A)");
    q.Parameters().ParamByName("A").SetValue(text);
    q.ExecSQL();
    q.SetSQL("SELECT A FROM T");
    q.Open();
    EXPECT_EQ(q.FieldByName("A").AsString(), text);
}

class PostgresDriverTest : public testing::Test {
protected:
    void SetUp() override {
        if (const char* why = dbtest::PostgresBackend::Skipped()) GTEST_SKIP() << why;
        settings_ = backend_.FreshDatabase();
        conn_.SetConnectionString(settings_);
        conn_.Open();
        conn_.Execute("CREATE TABLE T (A TEXT)");
    }

    int64_t Count() { return RowsOfT(settings_); }

    dbtest::PostgresBackend backend_;
    std::string settings_;
    TKrADOConnection conn_{nullptr};
};

TEST_F(PostgresDriverTest, ServerDownIsAClearError) {
    dbtest::TempFolder nowhere;
    TKrADOConnection c(nullptr);
    c.SetConnectionString("Provider=PostgreSQL;Host=" + nowhere.Path() + ";Database=krv;User ID=krv");
    const std::string error = ErrorOf([&] { c.Open(); });
    EXPECT_TRUE(Contains(error, nowhere.Path()) && Contains(error, "failed")) << error;
    EXPECT_FALSE(c.Connected());
}

// The server ends the session in the middle of a transaction: the next statement fails with
// the server's word, the connection counts as closed, nothing of the transaction is kept, and
// connecting again works.
TEST_F(PostgresDriverTest, ConnectionLostMidTransactionKeepsNothing) {
    conn_.BeginTrans();
    conn_.Execute("INSERT INTO T VALUES ('half')");
    {
        TKrADOConnection killer(nullptr);
        killer.SetConnectionString(settings_);
        killer.Open();
        killer.Execute("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                       "WHERE datname = current_database() AND pid <> pg_backend_pid()");
    }
    const std::string error = ErrorOf([&] { conn_.Execute("INSERT INTO T VALUES ('rest')"); });
    EXPECT_TRUE(Contains(error, "terminat") || Contains(error, "closed")) << error;
    EXPECT_FALSE(conn_.Connected());
    EXPECT_FALSE(conn_.InTransaction() && conn_.Connected());
    conn_.Open();
    EXPECT_FALSE(conn_.InTransaction());
    EXPECT_EQ(Count(), 0);
}

// The server turns the COMMIT of a failed transaction into a rollback without an error.
TEST_F(PostgresDriverTest, CommitOfAFailedTransactionIsAnError) {
    conn_.BeginTrans();
    conn_.Execute("INSERT INTO T VALUES ('a')");
    EXPECT_THROW(conn_.Execute("INSERT INTO NOSUCHTABLE VALUES (1)"), EDatabaseError);
    EXPECT_TRUE(Contains(ErrorOf([&] { conn_.CommitTrans(); }), "rolled back"));
    EXPECT_FALSE(conn_.InTransaction());
    EXPECT_EQ(Count(), 0);
}

TEST_F(PostgresDriverTest, ReadOnlySessionRefusesWrites) {
    TKrADOConnection reader(nullptr);
    reader.SetConnectionString(settings_ + ";Mode=Read");
    reader.Open();
    EXPECT_TRUE(Contains(ErrorOf([&] { reader.Execute("INSERT INTO T VALUES ('a')"); }), "read-only"));
    EXPECT_EQ(Count(), 0);
}

TEST_F(PostgresDriverTest, ZeroByteIsRefusedNotCut) {
    TKrADOQuery q(nullptr);
    q.SetConnection(&conn_);
    q.SetSQL("INSERT INTO T VALUES (:A)");
    q.Parameters().ParamByName("A").SetValue(std::string("a\0b", 3));
    EXPECT_TRUE(Contains(ErrorOf([&] { q.ExecSQL(); }), "zero byte"));
    EXPECT_EQ(Count(), 0);
}

// A database with a real encoding: GB text is converted once each way and comes back unchanged;
// bytes that are no GB text are refused instead of stored garbled.
TEST_F(PostgresDriverTest, UnicodeDatabaseTakesGbTextThroughTheConnection) {
    const std::string db = dbtest::PostgresBackend::MainName() + "_utf8";
    conn_.Execute("DROP DATABASE IF EXISTS " + db);
    conn_.Execute("CREATE DATABASE " + db + " ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0");
    {
        TKrADOConnection c(nullptr);
        c.SetConnectionString(dbtest::PostgresBackend::ServerSettings() + ";Database=" + db);
        c.Open();
        c.Execute("CREATE TABLE T (A TEXT)");
        TKrADOQuery q(nullptr);
        q.SetConnection(&c);
        q.SetSQL("INSERT INTO T VALUES (:A)");
        const std::string text = "自动摊提折旧作业\xB1\x5C";
        q.Parameters().ParamByName("A").SetValue(text);
        q.ExecSQL();
        q.SetSQL("SELECT A, LENGTH(A) N FROM T");
        q.Open();
        EXPECT_EQ(q.FieldByName("A").AsString(), text);
        EXPECT_EQ(q.FieldByName("N").AsInteger(), 9);  // characters, so stored as Unicode

        q.SetSQL("INSERT INTO T VALUES (:A)");
        q.Parameters().ParamByName("A").SetValue(std::string("\x81\x27"));
        const std::string error = ErrorOf([&] { q.ExecSQL(); });
        EXPECT_TRUE(Contains(error, "0x81 0x27") && Contains(error, "GBK")) << error;
    }
    conn_.Execute("DROP DATABASE " + db + " WITH (FORCE)");
}

}  // namespace
