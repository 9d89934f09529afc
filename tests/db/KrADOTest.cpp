// The database components driven as the batch form drives them, on both engines: the same
// statements, parameters and expectations on SQLite and on PostgreSQL.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/KrADO.h"
#include "platform/SysUtils.h"
#include "tests/db/DbBackends.h"

using namespace krv;

namespace {

// Created afresh in every test's database. TC001 is ADMTC's only key, so a repeated notice number
// fails with EKeyViolation. Its 14 characters hold an 8-digit day plus a 6-digit sequence.
const char* const kSchema[] = {
    "CREATE TABLE TMCMC (MC001 VARCHAR(10), MC002 VARCHAR(10), MC005 VARCHAR(20))",
    "CREATE TABLE TMCMD (MD001 VARCHAR(10), MD002 VARCHAR(10), MD003 VARCHAR(10), MD004 VARCHAR(2),"
    " MD006 VARCHAR(10), MD007 TEXT)",
    "CREATE TABLE ADMTC (TC001 VARCHAR(14) PRIMARY KEY, TC002 TEXT, TC003 TEXT, TC004 TEXT, TC005 TEXT,"
    " TC006 TEXT, TC007 TEXT, TC008 TEXT, TC009 TEXT, COMPANY TEXT, CREATOR TEXT, CREATE_DATE TEXT,"
    " FLAG INTEGER)",
    "CREATE TABLE ADMTD (TD001 VARCHAR(14), TD004 VARCHAR(17))",
};

// The statements exactly as the batch form sends them ("$$" already replaced).
const char* const kDefinitions =
    " SELECT MD001, MD002, MD003, MD006, ISNULL(MD007, '') MD007  FROM $$TMCMD  LEFT JOIN $$TMCMC ON MC001 = "
    "MD001 AND MC002 = MD002  WHERE UPPER(MC005) = :MC005  AND MD004 = :MD004 ";
// GETDATE is T-SQL, yet the test expects it on both engines, returning 23 characters of text that
// AsDateTime can read.
const char* const kServerTime = " SELECT GETDATE() DATEX ";
// Takes thirteen parameters: the twelve text names in kTextParams plus FLAG, which is bound as an
// integer.
const char* const kInsertNotice =
    " INSERT INTO ADMTC (TC001, TC002, TC003, TC004, TC005, TC006, TC007, TC008, TC009,  COMPANY, CREATOR, "
    "CREATE_DATE, FLAG)  VALUES (:TC001, :TC002, :TC003, :TC004, :TC005, :TC006, :TC007, :TC008, :TC009,:COMPANY, "
    ":CREATOR, :CREATE_DATE, :FLAG) ";
// TC001 is included, so the loop gives it a text value. Both callers then overwrite it with the
// real key. FLAG is left out because it takes an integer.
const char* const kTextParams[] = {"TC001", "TC002", "TC003", "TC004", "TC005", "TC006",
                                   "TC007", "TC008", "TC009", "COMPANY", "CREATOR", "CREATE_DATE"};

// Builds the day's next notice number: the higher of ADMTC's keys whose TC004 starts with d and
// ADMTD's keys whose TD004 does, plus one. The outer MAX skips the NULL from an empty side. With
// no rows at all it gives d + "000001". Example: ADMTD holds 20240513000007, so the result is
// 20240513000008. CHAR(14) can pad, so callers Trim.
std::string NoticeNumberSql(const std::string& d) {
    return " SELECT (SELECT CASE WHEN MAX(TC001) IS NULL THEN '" + d + "000001" + "' " +
           " ELSE CONVERT(CHAR(14), CAST(MAX(TC001) AS BIGINT) + 1) END " + " FROM " +
           " (SELECT MAX(TC001) TC001 FROM ADMTC WHERE TC004 LIKE '" + d + "%' " + " UNION " +
           " SELECT MAX(TD001) TD001 FROM ADMTD WHERE TD004 LIKE '" + d + "%') B) SEQX ";
}

// Each search resumes after the inserted text, so a replacement containing `from` is not scanned
// again. Example: "$$TMCMD" with "main.." gives "main..TMCMD".
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Each typed instance runs against its own fresh database on one engine, with q2_ and q3_ sharing
// one connection.
template <class Backend>
class KrADOTest : public testing::Test {
protected:
    void SetUp() override {
        // Skipped() gives a reason when the engine cannot be used here; null means the test runs.
        if (const char* why = Backend::Skipped()) GTEST_SKIP() << why;
        conn_ = Create<TKrADOConnection>(&owner_);
        conn_->SetLoginPrompt(false);
        // The schema statements below assume an empty database, which FreshDatabase supplies.
        conn_->SetConnectionString(backend_.FreshDatabase());
        conn_->Open();
        for (const char* sql : kSchema) conn_->Execute(sql);
        // These play the batch form's Query2 and Query3: q2_ stays open on its rows while q3_ runs
        // other statements on the same connection.
        q2_ = NewQuery();
        q3_ = NewQuery();
    }

    TKrADOQuery* NewQuery() {
        TKrADOQuery* query = Create<TKrADOQuery>(&owner_);
        query->SetConnection(conn_);
        return query;
    }

    // Text comes before parameters because SetSQL starts the parameter list over. open chooses
    // Open for statements that return rows and ExecSQL for those that do not.
    void Run(TKrADOQuery& query, const std::string& sql, std::initializer_list<std::pair<const char*, Variant>> params,
             bool open = true) {
        query.SetSQL(sql);
        for (const auto& [name, value] : params) query.Parameters().ParamByName(name).SetValue(value);
        // The void cast gives both branches of the conditional the same type.
        open ? query.Open() : void(query.ExecSQL());
    }

    // Uses a query of its own so q2_ and q3_ keep their state, and frees it once the count is
    // read.
    int64_t Count(const std::string& table) {
        TKrADOQuery* query = NewQuery();
        Run(*query, "SELECT COUNT(*) N FROM " + table, {});
        const int64_t n = query->FieldByName("N").AsLargeInt();
        query->Free();
        return n;
    }

    // Every text parameter first gets its own name as its value, so TC003 later reads "TC003".
    // TC001, TC004 and FLAG are then set to the real values.
    void InsertNotice(TKrADOQuery& query, const std::string& number, const std::string& time) {
        query.SetSQL(kInsertNotice);
        for (const char* name : kTextParams) query.Parameters().ParamByName(name).SetValue(std::string(name));
        query.Parameters().ParamByName("TC001").SetValue(number);
        query.Parameters().ParamByName("TC004").SetValue(time);
        query.Parameters().ParamByName("FLAG").SetValue(1);
        query.ExecSQL();
    }

    Backend backend_;
    TComponent owner_{nullptr};
    TKrADOConnection* conn_ = nullptr;
    TKrADOQuery* q2_ = nullptr;
    TKrADOQuery* q3_ = nullptr;
};

using Backends = testing::Types<dbtest::SQLiteBackend, dbtest::PostgresBackend>;
// Names each instantiation by its engine; the index argument is not used.
class BackendNames {
public:
    template <class T>
    static std::string GetName(int) {
        return std::is_same_v<T, dbtest::SQLiteBackend> ? "SQLite" : "PostgreSQL";
    }
};
TYPED_TEST_SUITE(KrADOTest, Backends, BackendNames);

// The batch form's whole walk: definitions read through the mapped T-SQL, the server's time,
// the day's notice number, the insert, with Query2 open while Query3 runs.
TYPED_TEST(KrADOTest, ReadsDefinitionsAndWritesNumberedNotices) {
    TKrADOConnection& c = *this->conn_;
    // Rows A and B match MC005 'ZPNR42' only through UPPER; row C does not.
    c.Execute("INSERT INTO TMCMC VALUES ('A', '1', 'zpnr42')");
    c.Execute("INSERT INTO TMCMC VALUES ('B', '1', 'ZPNR42')");
    c.Execute("INSERT INTO TMCMC VALUES ('C', '1', 'OTHER')");
    // Of these rows only A/6 and B/6 pass both the join and MD004 = '6', so two definitions are
    // expected. B's NULL MD007 tests ISNULL.
    c.Execute("INSERT INTO TMCMD VALUES ('A', '1', 'x', '6', 'y', '<MD007/>||t||m')");
    c.Execute("INSERT INTO TMCMD VALUES ('B', '1', 'x', '6', 'y', NULL)");
    c.Execute("INSERT INTO TMCMD VALUES ('B', '1', 'x', '5', 'y', 'wrong kind')");
    c.Execute("INSERT INTO TMCMD VALUES ('C', '1', 'x', '6', 'y', 'other program')");
    // Sets the day's highest number at 000007, so numbering continues from there.
    c.Execute("INSERT INTO ADMTD VALUES ('20240513000007', '20240513101010000')");

    const std::string db = TypeParam::MainName();
    // The name is checked before it is pasted into the statement text.
    ASSERT_TRUE(IsPlainDatabaseName(db));
    // "$$" becomes "<name>..", which qualifies the tables with the connected database's own name
    // and so reaches the default tables.
    this->Run(*this->q2_, Trim(ReplaceAll(kDefinitions, "$$", db + "..")), {{"MC005", "ZPNR42"}, {"MD004", "6"}});
    std::vector<std::string> md007;
    std::vector<std::string> numbers;
    for (this->q2_->First(); !this->q2_->Eof(); this->q2_->Next()) {
        md007.push_back(this->q2_->FieldByName("MD007").AsString());
        this->Run(*this->q3_, kServerTime, {});
        EXPECT_EQ(this->q3_->FieldByName("DATEX").AsString().size(), 23u);  // with milliseconds
        const double now = this->q3_->FieldByName("DATEX").AsDateTime();
        // AsDateTime counts in days, so multiplying by 86400 gives seconds. The server time must
        // be within 5 seconds of the local clock.
        EXPECT_LT(std::fabs(now - Now()) * 86400, 5.0);
        // The 17 characters are 8 of date and 9 of time. substr(8) keeps the time, and the fixed
        // day makes TC004 match the LIKE pattern, so the second pass sees the first insert. Pass
        // one gets 000008 from ADMTD; pass two gets 000009 from ADMTC.
        const std::string t = FormatDateTime("YYYYMMDDHHNNSSZZZ", now);
        ASSERT_EQ(t.size(), 17u);
        this->Run(*this->q3_, NoticeNumberSql("20240513"), {});
        numbers.push_back(Trim(this->q3_->FieldByName("SEQX").AsString()));
        this->InsertNotice(*this->q3_, numbers.back(), "20240513" + t.substr(8));
    }
    // Sorted because the query has no ORDER BY, so row order is not fixed.
    std::sort(md007.begin(), md007.end());
    EXPECT_EQ(md007, (std::vector<std::string>{"", "<MD007/>||t||m"}));  // ISNULL gave ''
    EXPECT_EQ(numbers, (std::vector<std::string>{"20240513000008", "20240513000009"}));
    EXPECT_EQ(this->Count("ADMTC"), 2);

    // A day without notices starts at 1; CONVERT pads with blanks as CHAR(n) does.
    this->Run(*this->q3_, NoticeNumberSql("20240514"), {});
    // No row starts with 20240514, so the CASE takes its literal branch.
    EXPECT_EQ(this->q3_->FieldByName("SEQX").AsString(), "20240514000001");
    // '42' + 1 = 43, and CHAR(6) pads it with four blanks to six characters.
    this->Run(*this->q3_, "SELECT CONVERT(CHAR(6), CAST('42' AS BIGINT) + 1) X", {});
    EXPECT_EQ(this->q3_->FieldByName("X").AsString(), "43    ");

    this->Run(*this->q3_, "SELECT TC003, FLAG FROM ADMTC WHERE TC001 = :N", {{"N", "20240513000009"}});
    EXPECT_EQ(this->q3_->FieldByName("TC003").AsString(), "TC003");
    EXPECT_EQ(this->q3_->FieldByName("FLAG").AsInteger(), 1);
}

// Every parameter takes every hostile text and gives it back byte for byte: quotes, statement
// fragments, parameter and placeholder look-alikes, GB characters whose trail byte is "\" or
// another ASCII mark, every byte from 1 to 255, and a long text.
TYPED_TEST(KrADOTest, HostileTextsRoundTripInEveryParameter) {
    std::string allBytes;
    // Byte 0 is left out; every other byte value appears once.
    for (int b = 1; b < 256; ++b) allBytes.push_back(char(b));
    // There are twelve texts, as many as kTextParams has names, which the rotation below relies
    // on.
    const std::vector<std::string> texts = {
        "自动摊提折旧作业",
        "\x81\x5C\x81\x27\x81\x22\xB1\x5C'",
        "'); DROP TABLE ADMTC; --",
        "O''Brien' OR '1'='1",
        ":TC001 $1 ?1 ? %s \\' \\\\",
        "ISNULL(GETDATE(), KRV..TMCMD) /* x",
        allBytes,
        std::string(100000, '\xB0'),
        "",
        " \t\r\n ",
        "[**********]",
        "\xFF\xFE\xFD",
    };
    // Round r gives parameter p the text (r + p) % 12, so over the twelve rounds each parameter
    // receives each text once.
    for (size_t round = 0; round < texts.size(); ++round) {
        this->q3_->SetSQL(kInsertNotice);
        for (size_t p = 0; p < std::size(kTextParams); ++p)
            this->q3_->Parameters().ParamByName(kTextParams[p]).SetValue(texts[(round + p) % texts.size()]);
        // TC001 is overwritten with the round number to serve as the key, so index p = 0 is never
        // stored and the check starts at 1.
        this->q3_->Parameters().ParamByName("TC001").SetValue(std::to_string(round));
        this->q3_->Parameters().ParamByName("FLAG").SetValue(int(round));
        // ExecSQL returns the number of rows affected.
        ASSERT_EQ(this->q3_->ExecSQL(), 1);

        this->Run(*this->q2_, "SELECT * FROM ADMTC WHERE TC001 = :TC001", {{"TC001", std::to_string(round)}});
        ASSERT_EQ(this->q2_->RecordCount(), 1);
        for (size_t p = 1; p < std::size(kTextParams); ++p)
            EXPECT_EQ(this->q2_->FieldByName(kTextParams[p]).AsString(), texts[(round + p) % texts.size()])
                << "round " << round << ", " << kTextParams[p];
    }
    EXPECT_EQ(this->Count("ADMTC"), int64_t(texts.size()));
}

TYPED_TEST(KrADOTest, ParametersAreBoundByName) {
    TKrADOQuery& q = *this->q3_;
    // A name used twice is one parameter; names ignore case.
    this->Run(q, "SELECT :a X, :A Y, :b Z, :n N", {{"A", "x"}, {"b", 42}, {"N", Variant::Null()}});
    EXPECT_EQ(q.Parameters().Count(), 3);
    EXPECT_EQ(q.FieldByName("Y").AsString(), "x");
    EXPECT_EQ(q.FieldByName("Z").AsInteger(), 42);
    EXPECT_TRUE(q.FieldByName("N").IsNull());

    // New text: the query closes and the parameters start over, unset.
    q.SetSQL("SELECT :b X");
    EXPECT_FALSE(q.Active());
    EXPECT_EQ(q.Parameters().Count(), 1);
    // Looking up a name the text does not use throws rather than returning an empty parameter.
    EXPECT_THROW(q.Parameters().ParamByName("A"), EDatabaseError);
    try {
        q.Open();
        FAIL() << "an unset parameter must not run as NULL";
    } catch (const EDatabaseError& e) {
        // The message names the parameter in upper case even though the text wrote it as :b.
        EXPECT_EQ(std::string(e.what()), "Parameter 'B' has no value");
    }
}

TYPED_TEST(KrADOTest, FieldsByNameAndNavigation) {
    this->conn_->Execute("INSERT INTO ADMTC (TC001, TC002, FLAG) VALUES ('1', 'a', 7)");
    this->conn_->Execute("INSERT INTO ADMTC (TC001, TC002, FLAG) VALUES ('2', NULL, NULL)");
    TKrADOQuery& q = *this->q2_;
    // Row 1 gives HALF = 7 × 1.5 = 10.5. Row 2 has NULL in TC002 and FLAG.
    this->Run(q, "SELECT TC001, TC002, FLAG, FLAG * 1.5 HALF FROM ADMTC ORDER BY TC001", {});
    EXPECT_TRUE(q.Active());
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldCount(), 4);
    EXPECT_EQ(q.FieldByName("tc002").AsString(), "a");
    EXPECT_EQ(q.FieldByName("Flag").AsInteger(), 7);
    EXPECT_DOUBLE_EQ(q.FieldByName("HALF").AsFloat(), 10.5);
    q.Next();
    EXPECT_EQ(q.FieldByName("TC001").AsString(), "2");
    // A NULL reads as "" through AsString and as 0 through AsInteger.
    EXPECT_EQ(q.FieldByName("TC002").AsString(), "");
    EXPECT_EQ(q.FieldByName("FLAG").AsInteger(), 0);
    q.Next();
    EXPECT_TRUE(q.Eof());
    // Past the last row the fields read as null.
    EXPECT_TRUE(q.FieldByName("TC001").IsNull());
    q.First();
    EXPECT_EQ(q.FieldByName("TC001").AsString(), "1");
    try {
        q.FieldByName("TC999");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(std::string(e.what()), "Field 'TC999' not found");
    }
    // A failed conversion raises EConvertError, not EDatabaseError.
    EXPECT_THROW(q.FieldByName("TC002").AsDateTime(), EConvertError);
}

// Work that fails half-way leaves nothing behind, whichever way it ends.
TYPED_TEST(KrADOTest, FailedWorkLeavesNothingWritten) {
    TKrADOConnection& c = *this->conn_;
    // The second insert repeats the key. The exception passes out of RunInTransaction, and the
    // first insert is rolled back with it.
    EXPECT_THROW(c.RunInTransaction([&] {
        this->InsertNotice(*this->q3_, "20240513000001", "x");
        this->InsertNotice(*this->q3_, "20240513000001", "x");  // the key again
    }),
                 EKeyViolation);
    EXPECT_FALSE(c.InTransaction());
    EXPECT_EQ(this->Count("ADMTC"), 0);

    c.BeginTrans();
    // A second BeginTrans inside an open transaction is refused.
    EXPECT_THROW(c.BeginTrans(), EDatabaseError);
    this->InsertNotice(*this->q3_, "20240513000002", "x");
    c.RollbackTrans();
    EXPECT_EQ(this->Count("ADMTC"), 0);

    // Closing with a transaction open rolls it back.
    c.BeginTrans();
    this->InsertNotice(*this->q3_, "20240513000003", "x");
    c.Close();
    c.Open();
    EXPECT_EQ(this->Count("ADMTC"), 0);

    // Work that completes is committed and stays after RunInTransaction returns.
    c.RunInTransaction([&] { this->InsertNotice(*this->q3_, "20240513000004", "x"); });
    EXPECT_EQ(this->Count("ADMTC"), 1);
}

TYPED_TEST(KrADOTest, ErrorsCarryTheDriversMessage) {
    // Messages are lowercased because the engines differ in case. A statement that runs yields "no
    // error".
    auto message = [&](const std::string& sql) -> std::string {
        try {
            this->Run(*this->q3_, sql, {});
        } catch (const EDatabaseError& e) {
            return LowerCase(e.what());
        }
        return "no error";
    };
    EXPECT_NE(message("SELEKT 1").find("syntax error"), std::string::npos);
    EXPECT_NE(message("SELECT * FROM NOSUCHTABLE").find("nosuchtable"), std::string::npos);
    // A second statement is refused, not run.
    EXPECT_NE(message("SELECT 1; DROP TABLE ADMTC"), "no error");
    // The count only succeeds if ADMTC still exists, which shows the DROP never ran.
    EXPECT_EQ(this->Count("ADMTC"), 0);

    this->conn_->Close();
    // A query whose connection is closed, and one that has no connection at all, both fail on Open
    // with EDatabaseError.
    EXPECT_THROW(this->q3_->Open(), EDatabaseError);
    TKrADOQuery* orphan = Create<TKrADOQuery>(&this->owner_);
    orphan->SetSQL("SELECT 1");
    EXPECT_THROW(orphan->Open(), EDatabaseError);
}

// `name..TABLE`: the connected database by its own name, any other name a second database.
TYPED_TEST(KrADOTest, QualifiedNamesReachTheRightDatabase) {
    // Makes a database named "other" reachable as other..TABLE. Writing it as OTHER below shows
    // that the name ignores case.
    this->backend_.AddOtherDatabase(*this->conn_, "other");
    this->conn_->Execute("CREATE TABLE other..TMCMC (MC001 VARCHAR(10))");
    this->conn_->Execute("INSERT INTO OTHER..TMCMC VALUES ('there')");
    this->conn_->Execute("INSERT INTO " + TypeParam::MainName() + "..TMCMC (MC001) VALUES ('here')");
    // An unqualified name goes to the connected database, where MainName()..TMCMC put "here".
    this->Run(*this->q2_, "SELECT MC001 FROM TMCMC", {});
    EXPECT_EQ(this->q2_->FieldByName("MC001").AsString(), "here");
    this->Run(*this->q2_, "SELECT MC001 FROM other..TMCMC", {});
    EXPECT_EQ(this->q2_->FieldByName("MC001").AsString(), "there");
}

}  // namespace
