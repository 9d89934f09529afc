/*
 * Checks the company database that CreateCompanyDatabase builds, on SQLite and on PostgreSQL. It
 * covers the texts and rows the job and host read, the message catalogue, the asset ledger's
 * arithmetic, and what creation does when run twice or when it fails part way. Each typed test
 * starts from a fresh database made by the CompanyDb base, then opens its own connection and reads
 * through one reused query. The last test needs no database and checks how PrepareCompanyDatabase
 * treats file paths and server connection strings.
 */
#include "server/CompanyDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/SysUtils.h"
#include "server/Money.h"
#include "tests/server/CompanyDb.h"

namespace krv {
namespace {

// Typed fixture; each test runs once per backend in apptest::Backends.
template <class Backend>
class CompanyDatabaseTest : public apptest::CompanyDb<Backend> {
protected:
    // The base makes the fresh database, and this opens the connection every Select and Execute in
    // the tests goes through.
    void SetUp() override {
        apptest::CompanyDb<Backend>::SetUp();
        // GTEST_SKIP in the base only returns from the base SetUp, so without this check a skipped
        // backend would still try to connect.
        if (this->IsSkipped()) return;
        connection_.SetConnectionString(this->ConnectionString());
        connection_.Open();
    }
    // Every call closes and refills the same query_, so a reference returned by an earlier Select
    // now shows the newest result. Parameters are bound by position, in the order the placeholders
    // appear in the SQL.
    TKrADOQuery& Select(const std::string& sql, const std::vector<Variant>& params = {}) {
        query_.Close();
        query_.SetConnection(&connection_);
        query_.SetSQL(sql);
        for (size_t i = 0; i < params.size(); ++i) query_.Parameters().Items(int(i)).SetValue(params[i]);
        query_.Open();
        return query_;
    }
    TKrADOConnection connection_{nullptr};
    TKrADOQuery query_{nullptr};
};
// BackendNames turns the two backends into the suffixes "SQLite" and "PostgreSQL" in the test
// names.
TYPED_TEST_SUITE(CompanyDatabaseTest, apptest::Backends, apptest::BackendNames);

TYPED_TEST(CompanyDatabaseTest, HoldsTheDataTheJobAndTheHostRead) {
    // Texts come back as the GB bytes the literals hold.
    const struct {
        const char* sql;
        std::vector<Variant> params;
        std::string expected;
    } cases[] = {
        {"SELECT MB002 FROM ADMMB WHERE MB001 = :P", {"ZPNR42"}, "自动摊提折旧作业"},
        {"SELECT SY002 FROM KRVSYS WHERE SY001 = :N", {"Sys002"}, "/"},
        {"SELECT SY002 FROM KRVSYS WHERE SY001 = :N", {"KRV002"}, "示范实业股份有限公司"},
        {"SELECT ME002 FROM ASTME WHERE ME001 = :K", {""}, "ZJ01"},
        {"SELECT MQ002 FROM CMSMQ WHERE MQ001 = :T AND MQ003 = :K", {"ZJ01", "C6"}, "折旧凭证"},
        {"SELECT MS003 FROM KRVMSG WHERE MS001 = :T AND MS002 = :N", {"E", "100007"}, "单据性质不存在!"},
        {"SELECT MA003 FROM KRVINTMA WHERE MA001 = :K", {"StartupPortal"}, "N"},
    };
    // Streaming the SQL names the case that failed.
    for (const auto& c : cases)
        EXPECT_EQ(this->Select(c.sql, c.params).Fields(0).AsString(), c.expected) << c.sql;

    // The notice definitions of the program, read as the batch form reads them.
    TKrADOQuery& notices = this->Select(
        "SELECT MD001, ISNULL(MD007, '') MD007 FROM TMCMD LEFT JOIN TMCMC ON MC001 = MD001 AND MC002 = MD002 "
        "WHERE UPPER(MC005) = :MC005 AND MD004 = :MD004",
        {"ZPNR42", "6"});
    // ASSERT stops the test before the field read below when the row count is wrong; the find then
    // checks only the first row's MD007.
    ASSERT_EQ(notices.RecordCount(), 2);
    EXPECT_NE(notices.FieldByName("MD007").AsString().find("<Title Value=\"自动摊提折旧作业完成\"/>"), std::string::npos);
}

// Every message the forms report by id has its text.
TYPED_TEST(CompanyDatabaseTest, EveryReportedMessageHasItsText) {
    // Each id is split into its first letter (MS001) and the rest (MS002); for example "E100007"
    // is queried as "E" and "100007".
    const char* ids[] = {"E000001", "E000005", "E000006", "E000013", "E000015", "E000016", "E000030", "E000036",
                         "E000037", "E000038", "E100007", "E100082", "I000003", "I000004", "I000008", "I000009",
                         "I000010", "I000011", "R200235", "W000002", "W000003", "W000004", "W000014"};
    // A count of exactly 1 fails both a missing or empty text (0) and a duplicate row (2).
    for (const std::string id : ids)
        EXPECT_EQ(this->Select("SELECT COUNT(*) N FROM KRVMSG WHERE MS001 = :T AND MS002 = :N AND MS003 <> ''",
                               {id.substr(0, 1), id.substr(1)})
                      .Fields(0)
                      .AsInteger(),
                  1)
            << id;
}

// Every asset has a life (in months or in work units), the ledger's balances add up, and "fully
// depreciated" means what it says. Some assets are half-way, some done, one written off.
TYPED_TEST(CompanyDatabaseTest, AssetsAreConsistentAndSomeAreFullyDepreciated) {
    TKrADOQuery& assets =
        this->Select("SELECT MB001, MB005, MB006, MB007, MB008, MB010, MB011, MB012, MB017 FROM ASTMB");
    ASSERT_GE(assets.RecordCount(), 24);
    std::map<std::string, int> states;
    for (; !assets.Eof(); assets.Next()) {
        const std::string asset = assets.Fields(0).AsString();
        const Money cost = MoneyFromValue(assets.Fields(1).Value()), residual = MoneyFromValue(assets.Fields(3).Value());
        const Money accumulated = MoneyFromValue(assets.Fields(4).Value());
        // Field 6 equal to "2" selects the units life in field 7; any other value selects field 2.
        const bool byUnits = assets.Fields(6).AsString() == "2";
        EXPECT_GT((byUnits ? assets.Fields(7) : assets.Fields(2)).AsInteger(), 0) << asset;
        // The amount booked never exceeds what is depreciable; for example cost 1000 with residual
        // 100 allows at most 900.
        EXPECT_LE(accumulated, cost - residual) << asset;
        EXPECT_EQ(MoneyFromValue(assets.Fields(8).Value()), cost - accumulated) << asset;
        const std::string state = assets.Fields(5).AsString();
        // State "4" is exempt. For every other state, "2" must hold exactly when accumulated
        // equals cost minus residual, so 900 of 1000 with residual 100 must be "2".
        if (state != "4") {
            EXPECT_EQ(state == "2", accumulated == cost - residual) << asset;
        }
        ++states[state];
    }
    EXPECT_GT(states["1"], states["2"]);
    EXPECT_GT(states["2"], 0);
    EXPECT_EQ(states["3"], 1);
    EXPECT_EQ(states["4"], 1);
    // The left join leaves MA001 null only for assets whose MB003 has no ASTMA row.
    EXPECT_EQ(this->Select("SELECT COUNT(*) N FROM ASTMB LEFT JOIN ASTMA ON MA001 = MB003 WHERE MA001 IS NULL")
                  .Fields(0)
                  .AsInteger(),
              0)
        << "every asset's category exists";
}

// The value is changed first so that any refill by a second creation would show up as 'changed'
// being overwritten.
TYPED_TEST(CompanyDatabaseTest, ASecondCreationIsRefusedAndChangesNothing) {
    this->connection_.Execute("UPDATE KRVSYS SET SY002 = 'changed' WHERE SY001 = 'Sys002'");
    try {
        CreateCompanyDatabase(this->connection_);
        FAIL() << "created twice";
    } catch (const EDatabaseError& e) {
        EXPECT_NE(e.Message().find("already holds a company database"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(this->Select("SELECT SY002 FROM KRVSYS WHERE SY001 = 'Sys002'").Fields(0).AsString(), "changed");
}

// A creation that fails half-way leaves no table behind.
TYPED_TEST(CompanyDatabaseTest, AFailedCreationLeavesNothingHalfWritten) {
    // This test builds its own database instead, because the fixture's one already holds the
    // tables.
    this->connection_.Close();
    TKrADOConnection fresh(nullptr);
    fresh.SetConnectionString(this->Engine().FreshDatabase());
    fresh.Open();
    fresh.Execute("CREATE TABLE KRVJOB (X INTEGER)");  // in the way of a later table
    EXPECT_THROW(CreateCompanyDatabase(fresh), EDatabaseError);
    // The pre-made table alone would not count as company tables, so a false result also means the
    // tables made before the failure were removed.
    EXPECT_FALSE(HasCompanyTables(fresh));
}

// A plain test with no fixture: PrepareCompanyDatabase returns its argument unchanged, creates a
// missing SQLite file, refuses a path whose folder is missing, and leaves a non-SQLite connection
// string alone.
TEST(CompanyDatabaseFile, AMissingFileIsMadeAndAMissingFolderIsRefused) {
    dbtest::TempFolder folder;
    const std::string path = folder.Path() + "/new.db";
    EXPECT_EQ(PrepareCompanyDatabase(path), path);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_THROW(PrepareCompanyDatabase(folder.Path() + "/no/such/folder.db"), EDatabaseError);
    const std::string pg = "Provider=PostgreSQL;Host=h;Database=d";
    EXPECT_EQ(PrepareCompanyDatabase(pg), pg) << "a server database is never touched";
    EXPECT_FALSE(IsSQLiteConnection(pg));
}

}  // namespace
}  // namespace krv
