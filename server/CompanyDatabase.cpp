#include "server/CompanyDatabase.h"

#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "platform/SysUtils.h"

namespace krv {

namespace {

// Types both engines understand: VARCHAR keeps the code page's bytes, NUMERIC exact amounts.
const char* const kTables[] = {
    "CREATE TABLE ADMMB (MB001 VARCHAR(20) NOT NULL PRIMARY KEY, MB002 VARCHAR(80) NOT NULL, "
    "MB003 VARCHAR(1) NOT NULL, MB004 VARCHAR(1) NOT NULL, MB005 VARCHAR(1) NOT NULL, "
    "MB006 VARCHAR(60) NOT NULL, MB007 VARCHAR(60) NOT NULL, MB008 VARCHAR(80) NOT NULL)",
    "CREATE TABLE ASTMA (MA001 VARCHAR(10) NOT NULL PRIMARY KEY, MA002 VARCHAR(60) NOT NULL, "
    "MA003 INTEGER NOT NULL, MA004 NUMERIC(5,2) NOT NULL)",
    "CREATE TABLE ASTMB (MB001 VARCHAR(20) NOT NULL PRIMARY KEY, MB002 VARCHAR(80) NOT NULL, "
    "MB003 VARCHAR(10) NOT NULL REFERENCES ASTMA (MA001), MB004 VARCHAR(8) NOT NULL, "
    "MB005 NUMERIC(18,2) NOT NULL, MB006 INTEGER NOT NULL, MB007 NUMERIC(18,2) NOT NULL, "
    "MB008 NUMERIC(18,2) NOT NULL, MB009 VARCHAR(6) NOT NULL, MB010 VARCHAR(1) NOT NULL)",
    "CREATE TABLE ASTME (ME001 VARCHAR(10) NOT NULL PRIMARY KEY, ME002 VARCHAR(10) NOT NULL, "
    "ME003 VARCHAR(6) NOT NULL)",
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

using Row = std::vector<Variant>;

// Inserts rows through one prepared statement per table.
void InsertRows(TKrADOConnection& connection, const std::string& table,
                const std::vector<std::string>& columns, const std::vector<Row>& rows) {
    std::string names, params;
    for (const std::string& column : columns) {
        names += (names.empty() ? "" : ", ") + column;
        params += (params.empty() ? ":" : ", :") + column;
    }
    TKrADOQuery insert(nullptr);
    insert.SetConnection(&connection);
    insert.SetSQL("INSERT INTO " + table + " (" + names + ") VALUES (" + params + ")");
    for (const Row& row : rows) {
        for (size_t i = 0; i < columns.size(); ++i) insert.Parameters().ParamByName(columns[i]).SetValue(row[i]);
        insert.ExecSQL();
    }
}

void SeedPrograms(TKrADOConnection& c) {
    InsertRows(c, "ADMMB", {"MB001", "MB002", "MB003", "MB004", "MB005", "MB006", "MB007", "MB008"},
               {
                   {"ZPNR42", "自动摊提折旧作业", "B", "N", "Y", "ZPNR42S.Class1", "ZPNR42S", "Automatic depreciation"},
                   {"ZPNR41", "资产取得作业", "B", "N", "Y", "ZPNR41S.Class1", "ZPNR41S", "Asset acquisition"},
                   {"ZPNR43", "折旧还原作业", "B", "Y", "N", "ZPNR43S.Class1", "ZPNR43S", "Depreciation reversal"},
                   {"ZPNR50", "资产报废作业", "B", "N", "N", "ZPNR50S.Class1", "ZPNR50S", "Asset disposal"},
               });
}

struct Category {
    const char* code;
    const char* name;
    int lifeYears;
    const char* residualRate;  // percent of cost
    const char* items[3];
};

const Category kCategories[] = {
    {"01", "房屋及建筑物", 20, "5.00", {"厂房", "仓库", "办公楼"}},
    {"02", "机器设备", 10, "5.00", {"冲床", "车床", "空压机"}},
    {"03", "运输设备", 5, "5.00", {"货车", "叉车", "客车"}},
    {"04", "办公设备", 5, "0.00", {"会议桌", "文件柜", "空调"}},
    {"05", "电子设备", 3, "0.00", {"服务器", "笔记本电脑", "打印机"}},
    {"06", "无形资产", 10, "0.00", {"软件授权", "专利权", "商标权"}},
};

// Figures of one asset, derived from its place so that the data set is the same on every run:
// start dates spread over 2012-2024, so the old ones of short lives are fully depreciated.
struct AssetFigures {
    std::string start, startMonth;
    double cost, residual, accumulated;
    bool fullyDepreciated;
};

AssetFigures FiguresOf(const Category& category, int index) {
    const int year = 2012 + (index * 5 + category.lifeYears) % 13;
    const int month = 1 + (index * 7) % 12;
    AssetFigures f;
    f.start = IntToStr(year) + (month < 10 ? "0" : "") + IntToStr(month) + "15";
    f.startMonth = f.start.substr(0, 6);
    f.cost = double((index % 4 + 1) * 12000 * (category.lifeYears / 2 + 1));
    f.residual = f.cost * StrToFloat(category.residualRate) / 100.0;
    const int lifeMonths = category.lifeYears * 12;
    // Months depreciated up to the end of 2024.
    const int months = std::max(0, (2024 - year) * 12 + 12 - month);
    f.fullyDepreciated = months >= lifeMonths;
    const double perMonth = (f.cost - f.residual) / lifeMonths;
    f.accumulated = f.fullyDepreciated ? f.cost - f.residual : double(int64_t(perMonth * months * 100)) / 100.0;
    return f;
}

void SeedAssets(TKrADOConnection& c) {
    std::vector<Row> categories, assets;
    for (const Category& category : kCategories) {
        categories.push_back({category.code, category.name, category.lifeYears, category.residualRate});
        for (int i = 0; i < 6; ++i) {
            const AssetFigures f = FiguresOf(category, i);
            const std::string number = std::string("FA") + category.code + "-" + (i < 9 ? "00" : "0") + IntToStr(i + 1);
            const std::string name = std::string(category.items[i % 3]) + IntToStr(i / 3 + 1) + "号";
            assets.push_back({number, name, category.code, f.start, f.cost, category.lifeYears * 12, f.residual,
                              f.accumulated, f.startMonth, f.fullyDepreciated ? "2" : "1"});
        }
    }
    InsertRows(c, "ASTMA", {"MA001", "MA002", "MA003", "MA004"}, categories);
    InsertRows(c, "ASTMB", {"MB001", "MB002", "MB003", "MB004", "MB005", "MB006", "MB007", "MB008", "MB009", "MB010"},
               assets);
    InsertRows(c, "ASTME", {"ME001", "ME002", "ME003"}, {{"", "ZJ01", "202412"}});
    InsertRows(c, "CMSMQ", {"MQ001", "MQ002", "MQ003"},
               {
                   {"ZJ01", "折旧凭证", "C6"},
                   {"ZJ02", "摊提凭证", "C6"},
                   {"ZJ09", "折旧调整凭证", "C6"},
                   {"QD01", "资产取得单", "C1"},
                   {"BF01", "资产报废单", "C2"},
               });
}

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
    InsertRows(c, "KRVPHR", {"PH001", "PH002", "PH003"},
               {
                   {"DS", 1, "本月折旧已核对"},
                   {"DS", 2, "请财务部确认凭证"},
                   {"ADMIN", 1, "月结前执行"},
               });
}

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
               {{"月底折旧", "ADMIN", "ZPNR42", "me01.text;chk05.checked;", "202412\x03" "False\x03", "20241231"}});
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

bool HasCompanyTables(TKrADOConnection& connection) {
    TKrADOQuery probe(nullptr);
    probe.SetConnection(&connection);
    probe.SetSQL("SELECT COUNT(*) N FROM ADMMB WHERE 1 = 0");
    try {
        probe.Open();
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

void CreateCompanyDatabase(TKrADOConnection& connection) {
    if (HasCompanyTables(connection))
        throw EDatabaseError("The database already holds a company database (table ADMMB exists); nothing was changed");
    connection.RunInTransaction([&] {
        for (const char* table : kTables) connection.Execute(table);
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
    return provider.empty() || SameText(provider, "SQLite") || SameText(provider, "SQLite3");
}

std::string PrepareCompanyDatabase(const std::string& target) {
    if (!IsSQLiteConnection(target)) return target;
    const std::string path = TKrADOConnectionString(target).Value({"DATA SOURCE", "DATABASE FILE", "FILENAME"});
    struct stat info {};
    if (!path.empty() && ::stat(path.c_str(), &info) != 0) {
        std::ofstream file(path, std::ios::binary);
        if (!file) throw EDatabaseError("Cannot create the database file " + path);
    }
    return target;
}

}  // namespace krv
