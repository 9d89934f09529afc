// One completion notice as the batch form writes it on the embedded database (server time, the
// day's next number, the insert), through the components, against the least any caller must
// do: the same statements prepared once and run straight on SQLite.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/KrADO.h"

namespace {

namespace fs = std::filesystem;

const char* const kSchema[] = {
    "PRAGMA synchronous = OFF",  // measure the statements, not the disk
    "CREATE TABLE ADMTC (TC001 VARCHAR(14) PRIMARY KEY, TC002 TEXT, TC003 TEXT, TC004 TEXT, TC005 TEXT,"
    " TC006 TEXT, TC007 TEXT, TC008 TEXT, TC009 TEXT, COMPANY TEXT, CREATOR TEXT, CREATE_DATE TEXT,"
    " FLAG INTEGER)",
    "CREATE TABLE ADMTD (TD001 VARCHAR(14), TD004 VARCHAR(17))",
};
const char* const kTextParams[] = {"TC002", "TC003", "TC004", "TC005", "TC006", "TC007",
                                   "TC008", "TC009", "COMPANY", "CREATOR", "CREATE_DATE"};

// Every notice on the same day, so that each number is the last one plus one.
const char* const kDay = "20240513120000000";
const std::string kServerTime = " SELECT GETDATE() DATEX ";
const std::string kNumber =
    " SELECT (SELECT CASE WHEN MAX(TC001) IS NULL THEN '20240513000001'  ELSE CONVERT(CHAR(14), "
    "CAST(MAX(TC001) AS BIGINT) + 1) END  FROM  (SELECT MAX(TC001) TC001 FROM ADMTC WHERE TC004 LIKE "
    "'20240513%'  UNION  SELECT MAX(TD001) TD001 FROM ADMTD WHERE TD004 LIKE '20240513%') B) SEQX ";
const std::string kInsert =
    " INSERT INTO ADMTC (TC001, TC002, TC003, TC004, TC005, TC006, TC007, TC008, TC009,  COMPANY, CREATOR, "
    "CREATE_DATE, FLAG)  VALUES (:TC001, :TC002, :TC003, :TC004, :TC005, :TC006, :TC007, :TC008, :TC009,:COMPANY, "
    ":CREATOR, :CREATE_DATE, :FLAG) ";

class Database {
public:
    Database() : file_(fs::temp_directory_path() / ("krvbenchdb_" + std::to_string(::getpid()) + ".db")) {
        std::ofstream(file_).flush();
        connection_.SetConnectionString(file_.string());
        connection_.Open();
        for (const char* sql : kSchema) connection_.Execute(sql);
    }
    ~Database() {
        connection_.Close();
        fs::remove(file_);
    }
    krv::TKrADOConnection& Connection() { return connection_; }
    std::string File() const { return file_.string(); }

private:
    fs::path file_;
    krv::TKrADOConnection connection_{nullptr};
};

// A fixed number of notices for both: the day's highest number is found by a scan of the rows
// written so far, so a run's length must not depend on its speed.
void BM_NoticeThroughComponents(benchmark::State& state) {
    Database db;
    krv::TKrADOQuery query(nullptr);
    query.SetConnection(&db.Connection());
    for (auto _ : state) {
        query.SetSQL(kServerTime);
        query.Open();
        const std::string time = query.FieldByName("DATEX").AsString();
        query.SetSQL(kNumber);
        query.Open();
        const std::string number = query.FieldByName("SEQX").AsString();
        query.SetSQL(kInsert);
        for (const char* name : kTextParams) query.Parameters().ParamByName(name).SetValue(time);
        query.Parameters().ParamByName("TC001").SetValue(number);
        query.Parameters().ParamByName("TC004").SetValue(kDay);
        query.Parameters().ParamByName("FLAG").SetValue(1);
        query.ExecSQL();
    }
}
BENCHMARK(BM_NoticeThroughComponents)->Iterations(3000);

void BM_NoticeStraightOnSQLite(benchmark::State& state) {
    Database db;
    sqlite3* handle = nullptr;
    sqlite3_open(db.File().c_str(), &handle);
    sqlite3_exec(handle, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    auto prepare = [&](const char* sql) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr);
        return stmt;
    };
    sqlite3_stmt* time = prepare("SELECT strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')");
    sqlite3_stmt* number = prepare(
        "SELECT (SELECT CASE WHEN MAX(TC001) IS NULL THEN '20240513000001' ELSE substr(printf('%-14s', "
        "CAST(MAX(TC001) AS BIGINT) + 1), 1, 14) END FROM (SELECT MAX(TC001) TC001 FROM ADMTC WHERE TC004 LIKE "
        "'20240513%' UNION SELECT MAX(TD001) TD001 FROM ADMTD WHERE TD004 LIKE '20240513%') B)");
    sqlite3_stmt* insert = prepare("INSERT INTO ADMTC VALUES (?1, ?2, ?2, ?3, ?2, ?2, ?2, ?2, ?2, ?2, ?2, ?2, 1)");
    for (auto _ : state) {
        sqlite3_step(time);
        const std::string now = reinterpret_cast<const char*>(sqlite3_column_text(time, 0));
        sqlite3_reset(time);
        sqlite3_step(number);
        const std::string seq = reinterpret_cast<const char*>(sqlite3_column_text(number, 0));
        sqlite3_reset(number);
        sqlite3_bind_text(insert, 1, seq.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, now.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, kDay, -1, SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    for (sqlite3_stmt* stmt : {time, number, insert}) sqlite3_finalize(stmt);
    sqlite3_close(handle);
}
BENCHMARK(BM_NoticeStraightOnSQLite)->Iterations(3000);

}  // namespace

BENCHMARK_MAIN();
