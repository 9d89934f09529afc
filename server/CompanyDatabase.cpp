/*
 * Creates, upgrades and seeds the company database that the application server and the job forms
 * share, on SQLite or another engine reached through TKrADOConnection. PrepareCompanyDatabase
 * first makes sure a SQLite file exists. CreateCompanyDatabase then refuses a database that
 * already has ADMMB; otherwise it creates every table, adds the job-schedule columns and fills in
 * the demonstration company's rows, all inside one RunInTransaction call. UpgradeJobQueue brings
 * an older KRVJOB up to the same columns. Answers, an empty probe query, decides what exists, and
 * InsertRows writes each seed table through one parameterised statement.
 */
#include "server/CompanyDatabase.h"

#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "platform/SysUtils.h"
#include "server/Money.h"

namespace krv {

namespace {

// Types both engines understand: VARCHAR keeps the code page's bytes, NUMERIC exact amounts.
const char* const kTables[] = {
    "CREATE TABLE ADMMB (MB001 VARCHAR(20) NOT NULL PRIMARY KEY, MB002 VARCHAR(80) NOT NULL, "
    "MB003 VARCHAR(1) NOT NULL, MB004 VARCHAR(1) NOT NULL, MB005 VARCHAR(1) NOT NULL, "
    "MB006 VARCHAR(60) NOT NULL, MB007 VARCHAR(60) NOT NULL, MB008 VARCHAR(80) NOT NULL)",
    // The asset ledger: see AssetLedgerTables below.
    "CREATE TABLE CMSMQ (MQ001 VARCHAR(10) NOT NULL, MQ002 VARCHAR(60) NOT NULL, "
    "MQ003 VARCHAR(4) NOT NULL, PRIMARY KEY (MQ001, MQ003))",
    "CREATE TABLE KRVSYS (SY001 VARCHAR(30) NOT NULL PRIMARY KEY, SY002 VARCHAR(200) NOT NULL, "
    "SY003 VARCHAR(80) NOT NULL)",
    "CREATE TABLE KRVMSG (MS001 VARCHAR(1) NOT NULL, MS002 VARCHAR(7) NOT NULL, "
    "MS003 VARCHAR(400) NOT NULL, PRIMARY KEY (MS001, MS002))",
    "CREATE TABLE KRVPHR (PH001 VARCHAR(20) NOT NULL, PH002 INTEGER NOT NULL, "
    "PH003 VARCHAR(200) NOT NULL, PRIMARY KEY (PH001, PH002))",
    "CREATE TABLE KRVUSR (US001 VARCHAR(20) NOT NULL PRIMARY KEY, US002 VARCHAR(40) NOT NULL, "
    "US003 VARCHAR(20) NOT NULL, US004 VARCHAR(80) NOT NULL, US005 VARCHAR(10) NOT NULL)",
    "CREATE TABLE KRVRIGHT (RT001 VARCHAR(20) NOT NULL, RT002 VARCHAR(20) NOT NULL, "
    "RT003 VARCHAR(8) NOT NULL, RT004 VARCHAR(10) NOT NULL, PRIMARY KEY (RT001, RT002))",
    "CREATE TABLE KRVSCOPE (SC001 VARCHAR(20) NOT NULL, SC002 VARCHAR(20) NOT NULL, "
    "SC003 INTEGER NOT NULL, SC004 VARCHAR(20) NOT NULL, PRIMARY KEY (SC001, SC002, SC003))",
    "CREATE TABLE KRVMA (MA001 VARCHAR(20) NOT NULL PRIMARY KEY, MA002 VARCHAR(40) NOT NULL, "
    "MA003 VARCHAR(20) NOT NULL, MA004 VARCHAR(80) NOT NULL)",
    "CREATE TABLE KRVINTMA (MA001 VARCHAR(30) NOT NULL PRIMARY KEY, MA002 VARCHAR(60) NOT NULL, "
    "MA003 VARCHAR(200) NOT NULL)",
    "CREATE TABLE GENES (NCONDITION VARCHAR(20) NOT NULL, CREATOR VARCHAR(20) NOT NULL, "
    "PROGRAMME VARCHAR(20) NOT NULL, SCONDITION TEXT NOT NULL, VCONDITION TEXT NOT NULL, "
    "CREATE_DATE VARCHAR(8) NOT NULL, PRIMARY KEY (NCONDITION, CREATOR, PROGRAMME))",
    "CREATE TABLE TMCMD (MD001 VARCHAR(10) NOT NULL, MD002 VARCHAR(4) NOT NULL, "
    "MD003 VARCHAR(60) NOT NULL, MD004 VARCHAR(1) NOT NULL, MD006 VARCHAR(1) NOT NULL, MD007 TEXT, "
    "PRIMARY KEY (MD001, MD002))",
    "CREATE TABLE TMCMC (MC001 VARCHAR(10) NOT NULL, MC002 VARCHAR(4) NOT NULL, "
    "MC005 VARCHAR(20) NOT NULL, PRIMARY KEY (MC001, MC002, MC005))",
    "CREATE TABLE ADMTC (TC001 VARCHAR(14) NOT NULL PRIMARY KEY, TC002 VARCHAR(20) NOT NULL, "
    "TC003 TEXT NOT NULL, TC004 VARCHAR(17) NOT NULL, TC005 VARCHAR(1) NOT NULL, "
    "TC006 VARCHAR(200) NOT NULL, TC007 TEXT NOT NULL, TC008 TEXT NOT NULL, TC009 VARCHAR(1) NOT NULL, "
    "COMPANY VARCHAR(20) NOT NULL, CREATOR VARCHAR(20) NOT NULL, CREATE_DATE VARCHAR(17) NOT NULL, "
    "FLAG INTEGER NOT NULL)",
    "CREATE TABLE ADMTD (TD001 VARCHAR(14) NOT NULL PRIMARY KEY, TD002 VARCHAR(20) NOT NULL, "
    "TD003 TEXT NOT NULL, TD004 VARCHAR(17) NOT NULL, TD005 VARCHAR(1) NOT NULL, "
    "TD006 VARCHAR(200) NOT NULL, TD007 TEXT NOT NULL, TD008 TEXT NOT NULL, TD009 VARCHAR(1) NOT NULL, "
    "COMPANY VARCHAR(20) NOT NULL, CREATOR VARCHAR(20) NOT NULL, CREATE_DATE VARCHAR(17) NOT NULL, "
    "FLAG INTEGER NOT NULL)",
    "CREATE TABLE KRVJOB (JB001 VARCHAR(14) NOT NULL PRIMARY KEY, JB002 VARCHAR(1) NOT NULL, "
    "JB003 VARCHAR(10) NOT NULL, JB004 VARCHAR(60) NOT NULL, JB005 TEXT NOT NULL, "
    "JB006 INTEGER NOT NULL, JB007 TEXT NOT NULL, JB008 TEXT NOT NULL, JB009 DOUBLE PRECISION NOT NULL, "
    "JB010 VARCHAR(14) NOT NULL)",
    "CREATE TABLE KRVJOBSEQ (QS001 VARCHAR(8) NOT NULL PRIMARY KEY, QS002 INTEGER NOT NULL)",
};

// The fixed-asset ledger.
//   ASTMA categories: code, name, life in years, residual rate (percent), default method, expense
//         account, accumulated-depreciation account.
//   ASTMB assets: number, name, category, in-service date, cost, life in months, residual value,
//         accumulated depreciation, first month, state ("1" in use, "2" fully depreciated, "3"
//         idle, "4" written off), method ("1" straight line, "2" units of production, "3"
//         double-declining balance, "4" sum of the years' digits), total work units, units worked
//         so far, department, expense and accumulated-depreciation accounts (blank: the
//         category's), net value, last month depreciated, residual rate (blank: the value holds).
//   ASTME parameters: the default document type, the last month depreciated, the current
//         accounting period.
//   ASTMF work units per asset and year-month.
//   ASTTA/ASTTB depreciation documents and their lines (one document per year-month; each line
//         keeps what the asset held before, so that a repeated month can be undone exactly).
//   ASTTC/ASTTD the vouchers of the documents and their lines.
const char* const AssetLedgerTables[] = {
    "CREATE TABLE ASTMA (MA001 VARCHAR(10) NOT NULL PRIMARY KEY, MA002 VARCHAR(60) NOT NULL, "
    "MA003 INTEGER NOT NULL, MA004 NUMERIC(5,2) NOT NULL, MA005 VARCHAR(1) NOT NULL DEFAULT '1', "
    "MA006 VARCHAR(20) NOT NULL DEFAULT '', MA007 VARCHAR(20) NOT NULL DEFAULT '')",
    "CREATE TABLE ASTMB (MB001 VARCHAR(20) NOT NULL PRIMARY KEY, MB002 VARCHAR(80) NOT NULL, "
    "MB003 VARCHAR(10) NOT NULL REFERENCES ASTMA (MA001), MB004 VARCHAR(8) NOT NULL, "
    "MB005 NUMERIC(18,2) NOT NULL, MB006 INTEGER NOT NULL, MB007 NUMERIC(18,2) NOT NULL, "
    "MB008 NUMERIC(18,2) NOT NULL, MB009 VARCHAR(6) NOT NULL, MB010 VARCHAR(1) NOT NULL, "
    "MB011 VARCHAR(1) NOT NULL DEFAULT '1', MB012 BIGINT NOT NULL DEFAULT 0, MB013 BIGINT NOT NULL DEFAULT 0, "
    "MB014 VARCHAR(10) NOT NULL DEFAULT '', MB015 VARCHAR(20) NOT NULL DEFAULT '', "
    "MB016 VARCHAR(20) NOT NULL DEFAULT '', MB017 NUMERIC(18,2) NOT NULL DEFAULT 0, "
    "MB018 VARCHAR(6) NOT NULL DEFAULT '', MB019 VARCHAR(12) NOT NULL DEFAULT '')",
    "CREATE TABLE ASTME (ME001 VARCHAR(10) NOT NULL PRIMARY KEY, ME002 VARCHAR(10) NOT NULL, "
    "ME003 VARCHAR(6) NOT NULL, ME004 VARCHAR(6) NOT NULL DEFAULT '')",
    "CREATE TABLE ASTMF (MF001 VARCHAR(20) NOT NULL, MF002 VARCHAR(6) NOT NULL, MF003 BIGINT NOT NULL, "
    "PRIMARY KEY (MF001, MF002))",
    "CREATE TABLE ASTTA (TA001 VARCHAR(10) NOT NULL, TA002 VARCHAR(20) NOT NULL, TA003 VARCHAR(6) NOT NULL UNIQUE, "
    "TA004 VARCHAR(8) NOT NULL, TA005 INTEGER NOT NULL, TA006 NUMERIC(18,2) NOT NULL, TA007 VARCHAR(20) NOT NULL, "
    "TA008 VARCHAR(20) NOT NULL, TA009 VARCHAR(1) NOT NULL, TA010 VARCHAR(23) NOT NULL, PRIMARY KEY (TA001, TA002))",
    "CREATE TABLE ASTTB (TB001 VARCHAR(10) NOT NULL, TB002 VARCHAR(20) NOT NULL, TB003 INTEGER NOT NULL, "
    "TB004 VARCHAR(20) NOT NULL, TB005 NUMERIC(18,2) NOT NULL, TB006 NUMERIC(18,2) NOT NULL, "
    "TB007 NUMERIC(18,2) NOT NULL, TB008 NUMERIC(18,2) NOT NULL, TB009 BIGINT NOT NULL, TB010 VARCHAR(1) NOT NULL, "
    "TB011 VARCHAR(1) NOT NULL, TB012 VARCHAR(10) NOT NULL, TB013 VARCHAR(20) NOT NULL, TB014 VARCHAR(20) NOT NULL, "
    "TB015 VARCHAR(6) NOT NULL, PRIMARY KEY (TB001, TB002, TB003))",
    "CREATE TABLE ASTTC (TC001 VARCHAR(10) NOT NULL, TC002 VARCHAR(20) NOT NULL, TC003 VARCHAR(8) NOT NULL, "
    "TC004 NUMERIC(18,2) NOT NULL, TC005 NUMERIC(18,2) NOT NULL, TC006 VARCHAR(80) NOT NULL, "
    "PRIMARY KEY (TC001, TC002))",
    "CREATE TABLE ASTTD (TD001 VARCHAR(10) NOT NULL, TD002 VARCHAR(20) NOT NULL, TD003 INTEGER NOT NULL, "
    "TD004 VARCHAR(20) NOT NULL, TD005 VARCHAR(10) NOT NULL, TD006 NUMERIC(18,2) NOT NULL, "
    "TD007 NUMERIC(18,2) NOT NULL, TD008 VARCHAR(80) NOT NULL, PRIMARY KEY (TD001, TD002, TD003))",
};

using Row = std::vector<Variant>;

// Inserts rows through one prepared statement per table.
void InsertRows(TKrADOConnection& connection, const std::string& table,
                const std::vector<std::string>& columns, const std::vector<Row>& rows) {
    // Builds both lists in step: columns MQ001 and MQ002 give "MQ001, MQ002" and ":MQ001, :MQ002",
    // so each parameter carries its column's name.
    std::string names, params;
    for (const std::string& column : columns) {
        names += (names.empty() ? "" : ", ") + column;
        params += (params.empty() ? ":" : ", :") + column;
    }
    // A local query bound to the caller's connection; it lives only as long as this table's rows
    // are being written.
    TKrADOQuery insert(nullptr);
    insert.SetConnection(&connection);
    insert.SetSQL("INSERT INTO " + table + " (" + names + ") VALUES (" + params + ")");
    for (const Row& row : rows) {
        // Cells are matched to columns by position, so each row needs at least as many cells as
        // there are columns; the one statement is reused with new parameter values for every row.
        for (size_t i = 0; i < columns.size(); ++i) insert.Parameters().ParamByName(columns[i]).SetValue(row[i]);
        insert.ExecSQL();
    }
}

// One ADMMB row for each of the four programs; in each, the seventh column is the program code
// followed by "S".
void SeedPrograms(TKrADOConnection& c) {
    InsertRows(c, "ADMMB", {"MB001", "MB002", "MB003", "MB004", "MB005", "MB006", "MB007", "MB008"},
               {
                   {"ZPNR42", "自动摊提折旧作业", "B", "N", "Y", "ZPNR42S.Class1", "ZPNR42S", "Automatic depreciation"},
                   {"ZPNR41", "资产取得作业", "B", "N", "Y", "ZPNR41S.Class1", "ZPNR41S", "Asset acquisition"},
                   {"ZPNR43", "折旧还原作业", "B", "Y", "N", "ZPNR43S.Class1", "ZPNR43S", "Depreciation reversal"},
                   {"ZPNR50", "资产报废作业", "B", "N", "N", "ZPNR50S.Class1", "ZPNR50S", "Asset disposal"},
               });
}

// One ASTMA row; the residual rate is kept as text and bound that way.
struct Category {
    const char* code;
    const char* name;
    int lifeYears;
    const char* residualRate;  // percent of cost
    const char* method;
    const char* expenseAccount;
    const char* accumulatedAccount;
};

// 5101 制造费用, 6601 销售费用, 6602 管理费用; 1602 累计折旧, 1702 累计摊销.
const Category kCategories[] = {
    {"01", "房屋及建筑物", 20, "5.00", "1", "6602", "1602"}, {"02", "机器设备", 10, "5.00", "1", "5101", "1602"},
    {"03", "运输设备", 5, "5.00", "2", "6601", "1602"},     {"04", "办公设备", 5, "0.00", "1", "6602", "1602"},
    {"05", "电子设备", 3, "0.00", "3", "6602", "1602"},     {"06", "无形资产", 10, "0.00", "1", "6602", "1702"},
};

// The last month booked for a seeded asset: December 2025 for those in service before it; for a
// later one its in-service month, which it is never depreciated in, so a run that leaves it out of
// its first month still books that month with the next run that selects it.
std::string LastMonthBooked(const char* inService) {
    // Compares the eight-character in-service texts as strings, which orders them like dates
    // because year, month and day have fixed widths; a later one keeps only its first six
    // characters, its year and month.
    return std::string(inService) < "20251201" ? "202512" : std::string(inService, 6);
}

// One asset of the demonstration company as its ledger stands after December 2025, the last month
// depreciated: some half-way, some in their last months, some fully depreciated, one written off,
// a few entering service in 2026. The balances are those of the months booked so far.
struct SeedAsset {
    const char* number;
    const char* name;
    const char* start;     // in-service date
    const char* cost;
    const char* residual;  // the value, or the rate when `rate` is set
    // When true, the residual text is also stored in MB019; when false, MB019 stays blank.
    bool rate;
    // Zero in exactly the rows with method "2", which carry totalUnits and unitsSoFar instead.
    int lifeMonths;
    const char* method;
    // Both are zero for every asset whose method is not "2".
    std::int64_t totalUnits, unitsSoFar;
    const char* department;
    const char* expenseAccount;  // blank: the category's
    // Accumulated depreciation so far; SeedAssets subtracts it from cost to get the net value.
    const char* accumulated;
    const char* state;
};

// The third and fourth characters of each number name its category in kCategories, and SeedAssets
// takes MB003 from them.
const SeedAsset kAssets[] = {
    {"FA01-001", "厂房1号", "20120315", "2400000.00", "0.05", true, 240, "1", 0, 0, "A02", "5101", "1567500.00", "1"},
    {"FA01-002", "仓库1号", "20150820", "860000.00", "0.05", true, 240, "1", 0, 0, "A02", "5101", "422117.08", "1"},
    {"FA01-003", "办公楼1号", "20180110", "3600000.00", "0.05", true, 240, "1", 0, 0, "A01", "", "1353750.00", "1"},
    {"FA01-004", "厂房2号", "20251105", "1500000.00", "0.05", true, 240, "1", 0, 0, "A02", "5101", "5937.50", "1"},
    {"FA01-005", "仓库2号", "20260110", "450000.00", "0.05", true, 240, "1", 0, 0, "A02", "5101", "0.00", "1"},
    {"FA01-006", "宿舍楼1号", "20060120", "1200000.00", "60000.00", false, 240, "1", 0, 0, "A01", "", "1135250.00", "1"},
    {"FA02-001", "冲床1号", "20160615", "380000.00", "0.05", true, 120, "1", 0, 0, "A02", "", "342949.62", "1"},
    {"FA02-002", "车床1号", "20210410", "256000.00", "0.05", true, 120, "3", 0, 0, "A02", "", "165123.44", "1"},
    {"FA02-003", "空压机1号", "20170930", "96000.00", "0.05", true, 120, "1", 0, 0, "A02", "", "75240.00", "3"},
    {"FA02-004", "冲床2号", "20180420", "420000.00", "0.05", true, 120, "3", 0, 0, "A02", "", "343663.72", "1"},
    {"FA02-005", "车床2号", "20140305", "185000.00", "0.05", true, 120, "1", 0, 0, "A02", "", "175750.00", "2"},
    {"FA02-006", "空压机2号", "20250620", "72000.00", "0.05", true, 120, "4", 0, 0, "A02", "", "6218.16", "1"},
    {"FA03-001", "货车1号", "20230415", "260000.00", "0.05", true, 0, "2", 500000, 288000, "A03", "", "142272.00", "1"},
    {"FA03-002", "叉车1号", "20220110", "88000.00", "0.05", true, 60, "1", 0, 0, "A02", "5101", "65486.51", "1"},
    {"FA03-003", "客车1号", "20210715", "420000.00", "0.05", true, 60, "3", 0, 0, "A01", "6602", "378665.00", "1"},
    {"FA03-004", "货车2号", "20250310", "310000.00", "0.05", true, 0, "2", 400000, 342000, "A03", "", "251797.50", "1"},
    {"FA03-005", "叉车2号", "20200810", "76000.00", "0.05", true, 60, "4", 0, 0, "A02", "5101", "72200.00", "2"},
    {"FA03-006", "货车3号", "20240820", "280000.00", "0.05", true, 0, "2", 600000, 192000, "A03", "", "85120.00", "1"},
    {"FA04-001", "会议桌1号", "20210520", "36000.00", "0.00", false, 60, "1", 0, 0, "A01", "", "33000.00", "1"},
    {"FA04-002", "文件柜1号", "20190310", "12000.00", "0.00", false, 60, "1", 0, 0, "A01", "", "12000.00", "2"},
    {"FA04-003", "空调1号", "20230625", "48000.00", "0.00", false, 60, "1", 0, 0, "A03", "6601", "24000.00", "1"},
    {"FA04-004", "会议桌2号", "20240915", "28800.00", "0.00", false, 60, "4", 0, 0, "A01", "", "11520.00", "1"},
    {"FA04-005", "文件柜2号", "20221105", "9600.00", "0.00", false, 60, "1", 0, 0, "A03", "6601", "5920.00", "1"},
    {"FA04-006", "空调2号", "20200115", "52000.00", "0.00", false, 60, "1", 0, 0, "A01", "", "52000.00", "2"},
    {"FA05-001", "服务器1号", "20240310", "180000.00", "0.00", false, 36, "3", 0, 0, "A01", "", "142500.00", "1"},
    {"FA05-002", "笔记本电脑1号", "20230920", "12600.00", "0.00", false, 36, "1", 0, 0, "A03", "6601", "9450.00", "1"},
    {"FA05-003", "打印机1号", "20250115", "6800.00", "0.00", false, 36, "4", 0, 0, "A01", "", "3116.63", "1"},
    {"FA05-004", "服务器2号", "20251210", "240000.00", "0.00", false, 36, "3", 0, 0, "A01", "", "0.00", "1"},
    {"FA05-005", "笔记本电脑2号", "20221020", "11800.00", "0.00", false, 36, "1", 0, 0, "A03", "6601", "11800.00", "2"},
    {"FA05-006", "打印机2号", "20240505", "5400.00", "270.00", false, 36, "1", 0, 0, "A03", "6601", "2707.50", "1"},
    {"FA06-001", "软件授权1号", "20230301", "360000.00", "0.00", false, 120, "1", 0, 0, "A01", "", "99000.00", "1"},
    {"FA06-002", "专利权1号", "20190701", "150000.00", "0.00", false, 120, "1", 0, 0, "A02", "5101", "96250.00", "1"},
    {"FA06-003", "商标权1号", "20200101", "80000.00", "0.00", false, 120, "1", 0, 0, "A03", "6601", "47333.57", "1"},
    {"FA06-004", "软件授权2号", "20260301", "96000.00", "0.00", false, 60, "1", 0, 0, "A01", "", "0.00", "1"},
    {"FA06-005", "专利权2号", "20100101", "50000.00", "0.00", false, 120, "1", 0, 0, "A02", "5101", "50000.00", "4"},
    {"FA06-006", "商标权2号", "20251201", "120000.00", "0.00", false, 120, "1", 0, 0, "A03", "6601", "0.00", "1"},
};

// Work units of the units-of-production assets for each month of 2026.
struct SeedUnits {
    const char* number;
    // Twelve values per asset, index 0 for the first month; a zero month is stored like any other.
    std::int64_t units[12];
};
const SeedUnits kUnits[] = {
    {"FA03-001", {8800, 9100, 9500, 10200, 9900, 8700, 9300, 9600, 10100, 9800, 9400, 8900}},
    {"FA03-004", {9000, 9000, 9000, 9000, 9000, 9000, 9000, 9000, 9000, 9000, 9000, 9000}},
    {"FA03-006", {11500, 0, 12800, 13100, 12250, 11875, 12999, 13333, 12001, 11111, 12345, 10987}},
};

// Each seed text must parse, because the optional that Parse returns is dereferenced without a
// check.
Money SeedMoney(const char* text) { return *Money::Parse(text); }

// Builds every row first, then inserts ASTMA before ASTMB, whose MB003 references ASTMA's codes.
void SeedAssets(TKrADOConnection& c) {
    std::vector<Row> categories, assets, units;
    for (const Category& category : kCategories)
        categories.push_back({category.code, category.name, category.lifeYears, category.residualRate,
                              category.method, category.expenseAccount, category.accumulatedAccount});
    for (const SeedAsset& a : kAssets) {
        const Money cost = SeedMoney(a.cost), accumulated = SeedMoney(a.accumulated);
        // With a rate, the residual value comes from TimesRate on the cost and the rate text goes
        // to MB019 as well; without one, the residual text is parsed as the value itself.
        const Money residual = a.rate ? *cost.TimesRate(a.residual) : SeedMoney(a.residual);
        // Two characters from offset 2 of the number: "FA01-001" gives category "01".
        const std::string category(a.number + 2, 2);
        // MB009, the first month, is the first six characters of the in-service date. MB016 is
        // always blank here, so the category's accumulated-depreciation account applies. MB017 is
        // cost minus accumulated: 2400000.00 - 1567500.00 = 832500.00 for FA01-001.
        assets.push_back({a.number, a.name, category, a.start, cost.ToString(), a.lifeMonths, residual.ToString(),
                          accumulated.ToString(), std::string(a.start, 6), a.state, a.method, a.totalUnits,
                          a.unitsSoFar, a.department, a.expenseAccount, "", (cost - accumulated).ToString(),
                          LastMonthBooked(a.start), a.rate ? a.residual : ""});
    }
    for (const SeedUnits& u : kUnits)
        for (int month = 1; month <= 12; ++month)
            units.push_back({u.number, std::string(month < 10 ? "20260" : "2026") + IntToStr(month), u.units[month - 1]});
    InsertRows(c, "ASTMA", {"MA001", "MA002", "MA003", "MA004", "MA005", "MA006", "MA007"}, categories);
    InsertRows(c, "ASTMB",
               {"MB001", "MB002", "MB003", "MB004", "MB005", "MB006", "MB007", "MB008", "MB009", "MB010", "MB011",
                "MB012", "MB013", "MB014", "MB015", "MB016", "MB017", "MB018", "MB019"},
               assets);
    InsertRows(c, "ASTMF", {"MF001", "MF002", "MF003"}, units);
    // One parameter row; its document type ZJ01 is among the CMSMQ types inserted next.
    InsertRows(c, "ASTME", {"ME001", "ME002", "ME003", "ME004"}, {{"", "ZJ01", "202512", "202601"}});
    InsertRows(c, "CMSMQ", {"MQ001", "MQ002", "MQ003"},
               {
                   {"ZJ01", "折旧凭证", "C6"},
                   {"ZJ02", "摊提凭证", "C6"},
                   {"ZJ09", "折旧调整凭证", "C6"},
                   {"QD01", "资产取得单", "C1"},
                   {"BF01", "资产报废单", "C2"},
               });
}

// Settings as key, value and caption rows; KRVINTMA keys may contain spaces, as "Portal WS" shows.
void SeedSettings(TKrADOConnection& c) {
    InsertRows(c, "KRVSYS", {"SY001", "SY002", "SY003"},
               {
                   {"Sys001", "1", "日期格式"},
                   {"Sys002", "/", "日期分隔符号"},
                   {"Sys003", "2", "金额小数位数"},
                   {"KRV001", "DEMO", "公司代号"},
                   {"KRV002", "示范实业股份有限公司", "公司名称"},
                   {"KRV003", "RMB", "本位币"},
               });
    InsertRows(c, "KRVINTMA", {"MA001", "MA002", "MA003"},
               {
                   {"StartupPortal", "入口网站启用", "N"},
                   {"Portal WS", "入口网站服务地址", ""},
               });
}

// Texts of every message the job forms report, by type and number.
void SeedMessages(TKrADOConnection& c) {
    // MS001 and MS002 form the primary key, so each message type and number appears once; the %s
    // marks are stored as they are.
    InsertRows(c, "KRVMSG", {"MS001", "MS002", "MS003"},
               {
                   {"E", "000001", "资料检查失败: %s"},
                   {"E", "000005", "执行时间设定错误: %s"},
                   {"E", "000006", "无法连接应用服务器!"},
                   {"E", "000013", "服务器执行错误: %s"},
                   {"E", "000015", "无法读取注册表设定!"},
                   {"E", "000016", "未设定应用服务器地址!"},
                   {"E", "000030", "取得选项资料失败: %s"},
                   {"E", "000036", "程序代号与作业不符!"},
                   {"E", "000037", "必要栏位不可空白!"},
                   {"E", "000038", "作业参数不足!"},
                   {"E", "100007", "单据性质不存在!"},
                   {"E", "100082", "%s不可早于%s!"},
                   {"I", "000003", "没有可处理的选项!%s"},
                   {"I", "000004", "作业已送出, 作业编号: %s"},
                   {"I", "000008", "查询资料时发生错误"},
                   {"I", "000009", "执行日期时间不正确, "},
                   {"I", "000010", "请重新输入执行时间"},
                   {"I", "000011", "选项文字取得错误"},
                   {"R", "200235", "方案内容与画面不符, 部分条件无法还原!"},
                   {"W", "000002", "%s: 选项数应为%s, 实为%s"},
                   {"W", "000003", "%s: 共%s项, 第%s项空白"},
                   {"W", "000004", "资料检查失败: %s"},
                   {"W", "000014", "预设值的栏位名称不符!"},
               });
    // Phrases are numbered per user code in PH001; the pair is the key, so numbering restarts for
    // each user.
    InsertRows(c, "KRVPHR", {"PH001", "PH002", "PH003"},
               {
                   {"DS", 1, "本月折旧已核对"},
                   {"DS", 2, "请财务部确认凭证"},
                   {"ADMIN", 1, "月结前执行"},
               });
}

// Four users of the DEMO company; KRVMA repeats three of them without the company column.
void SeedUsers(TKrADOConnection& c) {
    InsertRows(c, "KRVUSR", {"US001", "US002", "US003", "US004", "US005"},
               {
                   {"ADMIN", "系统管理员", "13800000001", "admin@example.com", "DEMO"},
                   {"DS", "王小明", "13800000002", "ds@example.com", "DEMO"},
                   {"GUEST", "访客", "", "", "DEMO"},
                   {"FA01", "李会计", "13800000004", "fa01@example.com", "DEMO"},
               });
    // Users without a row for a program hold every right.
    InsertRows(c, "KRVRIGHT", {"RT001", "RT002", "RT003", "RT004"},
               {
                   {"DS", "ZPNR42", "YYYYYYYY", ""},
                   {"GUEST", "ZPNR42", "YYYYYYNN", "CO"},
                   {"FA01", "ZPNR42", "YYYYYYYN", "CO"},
               });
    // GUEST has two scope rows for the same program, told apart by SC003, the third key column.
    InsertRows(c, "KRVSCOPE", {"SC001", "SC002", "SC003", "SC004"},
               {{"GUEST", "ZPNR42", 1, "A01"}, {"GUEST", "ZPNR42", 2, "A02"}, {"FA01", "ZPNR42", 1, "A01"}});
    InsertRows(c, "KRVMA", {"MA001", "MA002", "MA003", "MA004"},
               {
                   {"ADMIN", "系统管理员", "13800000001", "admin@example.com"},
                   {"DS", "王小明", "13800000002", "ds@example.com"},
                   {"FA01", "李会计", "13800000004", "fa01@example.com"},
               });
}

void SeedSchemesAndNotices(TKrADOConnection& c) {
    InsertRows(c, "GENES", {"NCONDITION", "CREATOR", "PROGRAMME", "SCONDITION", "VCONDITION", "CREATE_DATE"},
               {{"月底折旧", "ADMIN", "ZPNR42", "me01.text;chk05.checked;", "202412\r\nFalse\r\n", "20241231"}});
    // A receivers document followed by further fields separated by "||"; the second N042 row below
    // has an empty text, and the N041 row has a document with an empty Receiver element.
    const char* receivers =
        "<MD007><Receiver><R1 ID=\"DS\" Name=\"王小明\" Mob=\"13800000002\" Mail=\"ds@example.com\" Type=\"1\" "
        "Msg=\"YNY\"/><R2 ID=\"FA01\" Name=\"李会计\" Type=\"1\" Msg=\"YNN\"/></Receiver>"
        "<Title Value=\"自动摊提折旧作业完成\"/></MD007>"
        "||本月资产折旧已完成, 请核对折旧凭证。[**********]||折旧作业通知";
    InsertRows(c, "TMCMD", {"MD001", "MD002", "MD003", "MD004", "MD006", "MD007"},
               {
                   {"N042", "0001", "折旧完成通知", "6", "Y", receivers},
                   {"N042", "0002", "折旧完成通知(空白)", "6", "N", ""},
                   {"N041", "0001", "资产取得通知", "6", "Y", "<MD007><Receiver/><Title Value=\"资产取得\"/></MD007>||||"},
               });
    // Ties each notice template, keyed by MD001 and MD002, to a program code.
    InsertRows(c, "TMCMC", {"MC001", "MC002", "MC005"},
               {{"N042", "0001", "ZPNR42"}, {"N042", "0002", "ZPNR42"}, {"N041", "0001", "ZPNR41"}});
    // Notices already delivered on an earlier day: numbering of that day continues after them.
    InsertRows(c, "ADMTD",
               {"TD001", "TD002", "TD003", "TD004", "TD005", "TD006", "TD007", "TD008", "TD009", "COMPANY",
                "CREATOR", "CREATE_DATE", "FLAG"},
               {
                   {"20241130000001", "DS", "<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><R1 ID=\"DS\" Name=\"王小明\" Msg=\"YNN\"/></Root>",
                    "20241130183000123", "Y", "自动摊提折旧作业完成", "折旧作业通知", "本月资产折旧已完成, 请核对折旧凭证。", "4",
                    "DEMO", "DS", "20241130183000123", 1},
               });
}

}  // namespace

namespace {

// The statement runs: the tables and columns it names exist.
bool Answers(TKrADOConnection& connection, const std::string& sql) {
    // Callers pass statements ending in WHERE 1 = 0, so the probe reads no rows.
    TKrADOQuery probe(nullptr);
    probe.SetConnection(&connection);
    probe.SetSQL(sql);
    try {
        probe.Open();
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

// What the queue keeps with a job besides its package, added after the first layout of KRVJOB: run
// mode, run time, schedule record, dynamic date list, receivers.
const char* const kJobScheduleColumns[][2] = {
    {"JB011", "INTEGER NOT NULL DEFAULT 0"}, {"JB012", "DOUBLE PRECISION NOT NULL DEFAULT 0"},
    {"JB013", "TEXT NOT NULL DEFAULT ''"},   {"JB014", "TEXT NOT NULL DEFAULT ''"},
    {"JB015", "TEXT NOT NULL DEFAULT ''"},
};

}  // namespace

bool HasCompanyTables(TKrADOConnection& connection) {
    // ADMMB stands in for the whole company database: its presence is the only test.
    return Answers(connection, "SELECT COUNT(*) N FROM ADMMB WHERE 1 = 0");
}

void UpgradeJobQueue(TKrADOConnection& connection) {
    // JB015 is the last schedule column, so when it answers the queue counts as fully upgraded.
    const auto current = [&] { return Answers(connection, "SELECT JB015 FROM KRVJOB WHERE 1 = 0"); };
    // Nothing to do when there is no KRVJOB at all or it already has JB015.
    if (!Answers(connection, "SELECT JB001 FROM KRVJOB WHERE 1 = 0") || current()) return;
    // Probed before the transaction: a failed statement inside one ends it on some engines.
    std::vector<std::string> missing;
    // Only the columns that are still missing get an ALTER, so a half-upgraded table is finished
    // instead of failing on a column it already has.
    for (const auto& [column, type] : kJobScheduleColumns)
        if (!Answers(connection, std::string("SELECT ") + column + " FROM KRVJOB WHERE 1 = 0"))
            missing.push_back(std::string("ALTER TABLE KRVJOB ADD COLUMN ") + column + " " + type);
    // A failed upgrade is swallowed only when JB015 answers afterwards; in every other case the
    // error is raised again.
    try {
        connection.RunInTransaction([&] {
            for (const std::string& statement : missing) connection.Execute(statement);
        });
    } catch (const EDatabaseError&) {
        // Another server on the database upgraded it at the same time.
        if (!current()) throw;
    }
}

void CreateCompanyDatabase(TKrADOConnection& connection) {
    // Only ADMMB is probed; the other tables are not checked before creation starts.
    if (HasCompanyTables(connection))
        throw EDatabaseError("The database already holds a company database (table ADMMB exists); nothing was changed");
    // Creating the tables, adding the schedule columns and writing the seed rows all happen in
    // this one RunInTransaction call.
    connection.RunInTransaction([&] {
        for (const char* table : kTables) connection.Execute(table);
        for (const char* table : AssetLedgerTables) connection.Execute(table);
        // KRVJOB is created in its first layout and then gains the schedule columns through the
        // same ALTER statements an upgrade uses, so new and upgraded queues end with the same
        // columns and defaults.
        for (const auto& [column, type] : kJobScheduleColumns)
            connection.Execute(std::string("ALTER TABLE KRVJOB ADD COLUMN ") + column + " " + type);
        // Each seeder writes its own tables; the reference from ASTMB to ASTMA is handled by the
        // order inside SeedAssets.
        SeedPrograms(connection);
        SeedAssets(connection);
        SeedSettings(connection);
        SeedMessages(connection);
        SeedUsers(connection);
        SeedSchemesAndNotices(connection);
    });
    // Readers never wait for a writer, and a commit needs no sync of the whole file: many
    // clients taking job numbers at once stay fast. The mode stays with the file.
    if (IsSQLiteConnection(connection.ConnectionString())) connection.Execute("PRAGMA journal_mode = WAL");
}

bool IsSQLiteConnection(const std::string& connectionString) {
    const std::string provider = TKrADOConnectionString(connectionString).Value({"PROVIDER"});
    // An empty provider also counts as SQLite, and names compare without regard to case, so
    // "sqlite3" matches.
    return provider.empty() || SameText(provider, "SQLite") || SameText(provider, "SQLite3");
}

std::string PrepareCompanyDatabase(const std::string& target) {
    // For other engines the connection string comes back unchanged and no file is touched.
    if (!IsSQLiteConnection(target)) return target;
    // The file path is looked up under any of three key names.
    const std::string path = TKrADOConnectionString(target).Value({"DATA SOURCE", "DATABASE FILE", "FILENAME"});
    struct stat info {};
    // An empty path, or one that stat already finds, is left alone; otherwise an empty file is
    // created in its place.
    if (!path.empty() && ::stat(path.c_str(), &info) != 0) {
        // Opening an ofstream on a missing path creates an empty file; if that fails,
        // EDatabaseError is raised with the path.
        std::ofstream file(path, std::ios::binary);
        if (!file) throw EDatabaseError("Cannot create the database file " + path);
    }
    // The connection string comes back unchanged in every case that does not raise.
    return target;
}

}  // namespace krv
