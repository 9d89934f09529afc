// The statement rewriter and the connection-string reader, as plain functions over text.
#include <gtest/gtest.h>

#include "platform/KrADO.h"
#include "platform/KrADODialect.h"

using namespace krv;

namespace {

// A dialect whose output shows each mapping plainly.
TSqlDialect MarkedDialect() {
    // Each mapping leaves a visible mark. Placeholders become $1, $2 and so on, ISNULL becomes
    // IFNULL, and GETDATE() becomes NOW(). CONVERT to a fixed CHAR becomes PAD(argument,length).
    TSqlDialect d;
    d.placeholder = [](int n) { return "$" + std::to_string(n); };
    d.isNullFunction = "IFNULL";
    d.currentTime = "NOW()";
    d.fixedChar = [](const std::string& x, int n) { return "PAD(" + x + "," + std::to_string(n) + ")"; };
    // KRV gets no prefix, so KRV..TMCMD becomes TMCMD. Any other name before ".." becomes <name>.
    // before the table.
    d.qualifier = [](const std::string& db) { return db == "KRV" ? std::string() : "<" + db + ">."; };
    return d;
}

// params lists the names the statement must yield: upper case, each once, in order of first use.
struct RewriteCase {
    const char* name;
    const char* sql;
    const char* expected;
    std::vector<std::string> params;
};

void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }

class RewriteTest : public testing::TestWithParam<RewriteCase> {};

TEST_P(RewriteTest, MapsTheFormsAndNothingInsideLiterals) {
    const RewriteCase& c = GetParam();
    const TPreparedSql prepared = PrepareSql(c.sql, MarkedDialect());
    EXPECT_EQ(prepared.text, c.expected);
    EXPECT_EQ(prepared.paramNames, c.params);
    // SqlParamNames must find the same names as PrepareSql, so the two cannot drift apart.
    EXPECT_EQ(SqlParamNames(c.sql), c.params);
}

// In "VALUES (:a,:B, :A,:COMPANY)", :a and :A are one name and share $1, giving $1,$2, $1,$3.
// Quoted text, bracketed names, both comment forms, :: casts and an unterminated literal pass
// through unchanged. So do words that merely contain ISNULL or GETDATE, and CONVERT to VARCHAR.
INSTANTIATE_TEST_SUITE_P(
    Cases, RewriteTest,
    testing::Values(
        RewriteCase{"Definitions",
                    " SELECT ISNULL(MD007, '') MD007  FROM KRV..TMCMD  LEFT JOIN OTHER..TMCMC ON MC001 = MD001"
                    "  WHERE UPPER(MC005) = :MC005  AND MD004 = :MD004 ",
                    " SELECT IFNULL(MD007, '') MD007  FROM TMCMD  LEFT JOIN <OTHER>.TMCMC ON MC001 = MD001"
                    "  WHERE UPPER(MC005) = $1  AND MD004 = $2 ",
                    {"MC005", "MD004"}},
        RewriteCase{"ServerTime", " SELECT GETDATE() DATEX ", " SELECT NOW() DATEX ", {}},
        RewriteCase{"ServerTimeBlanksAndCase", "select getdate ( ) x", "select NOW() x", {}},
        RewriteCase{"NoticeNumber",
                    "SELECT CASE WHEN MAX(TC001) IS NULL THEN '20240513000001'  ELSE CONVERT(CHAR(14), "
                    "CAST(MAX(TC001) AS BIGINT) + 1) END FROM ADMTC",
                    "SELECT CASE WHEN MAX(TC001) IS NULL THEN '20240513000001'  ELSE PAD(CAST(MAX(TC001) AS "
                    "BIGINT) + 1,14) END FROM ADMTC",
                    {}},
        RewriteCase{"ConvertMapsItsArgument", "CONVERT( char ( 6 ) , ISNULL(:A, 1))", "PAD(IFNULL($1, 1),6)", {"A"}},
        RewriteCase{"ConvertOfOtherTypeKept", "CONVERT(VARCHAR(6), x)", "CONVERT(VARCHAR(6), x)", {}},
        RewriteCase{"RepeatedAndAdjacentParams", "VALUES (:a,:B, :A,:COMPANY)", "VALUES ($1,$2, $1,$3)",
                    {"A", "B", "COMPANY"}},
        RewriteCase{"LiteralsCommentsAndCasts",
                    "SELECT ':X', 'it''s :Y ISNULL(', \"GETDATE()\", [a:b] -- :Z ISNULL(\n"
                    "/* :W */ x::text FROM T WHERE c = :V",
                    "SELECT ':X', 'it''s :Y ISNULL(', \"GETDATE()\", [a:b] -- :Z ISNULL(\n"
                    "/* :W */ x::text FROM T WHERE c = $1",
                    {"V"}},
        RewriteCase{"WordsThatOnlyLookAlike", "SELECT MYISNULL(a), ISNULLX, ISNULL, GETDATE2() FROM T..",
                    "SELECT MYISNULL(a), ISNULLX, ISNULL, GETDATE2() FROM T..", {}},
        RewriteCase{"GbTextAndNames", "SELECT '\xB1\x5C' FROM \xCA\xFD\xBE\xDD..T WHERE a = :\xC3\xFB",
                    "SELECT '\xB1\x5C' FROM <\xCA\xFD\xBE\xDD>.T WHERE a = $1", {"\xC3\xFB"}},
        RewriteCase{"UnterminatedLiteral", "SELECT ':A", "SELECT ':A", {}}),
    [](const testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.name); });

// These cases accept letters, digits, _, $, #, @ and bytes above 0x7F, up to 128 bytes. They
// reject the empty name, dots, blanks, quotes, semicolons, dashes, brackets, backslashes and an
// embedded zero byte.
TEST(DatabaseName, OnlyPlainNamesMayBeSpliced) {
    for (const char* name : {"KRV", "krv_2024", "A$B#C@D", "\xB2\xE2\xCA\xD4", "0"})
        EXPECT_TRUE(IsPlainDatabaseName(name)) << name;
    for (const char* name : {"", "KRV..", "KRV;DROP TABLE T", "KR V", "KRV'", "KRV\"", "KRV--", "a.b", "a]", "a\\"})
        EXPECT_FALSE(IsPlainDatabaseName(name)) << name;
    EXPECT_FALSE(IsPlainDatabaseName(std::string("KR\0V", 4)));
    EXPECT_TRUE(IsPlainDatabaseName(std::string(128, 'a')));
    EXPECT_FALSE(IsPlainDatabaseName(std::string(129, 'a')));
}

TEST(ConnectionString, KeysIgnoreCaseAndQuotedValuesKeepSemicolons) {
    // Keys match in any case and with blanks around them, and empty pieces are skipped. A doubled
    // quote inside double or single quotes stands for one quote. A key with no value, or with no
    // entry at all, reads as empty.
    const TKrADOConnectionString s(
        "Provider=PostgreSQL;; host = /tmp/sock ;PASSWORD=\"a;b\"\"c\";User ID='o''k';Port=;");
    EXPECT_EQ(s.Value({"PROVIDER"}), "PostgreSQL");
    // Value takes alternative keys; HOST answers here because no SERVER entry exists.
    EXPECT_EQ(s.Value({"SERVER", "HOST"}), "/tmp/sock");
    EXPECT_EQ(s.Value({"PASSWORD"}), "a;b\"c");
    EXPECT_EQ(s.Value({"USER ID"}), "o'k");
    EXPECT_EQ(s.Value({"PORT"}), "");
    EXPECT_EQ(s.Value({"DATABASE"}), "");

    // Text without any key=value pair is taken, trimmed, as the data source.
    const TKrADOConnectionString path(" /data/KRV.db ");
    EXPECT_EQ(path.Value({"DATA SOURCE"}), "/data/KRV.db");
}

}  // namespace
