#include "platform/KrADOSQLite.h"

#include <sqlite3.h>

#include <unordered_map>

#include "platform/SysUtils.h"

namespace krv {

namespace {

// How long a statement waits for another process's write lock before it fails.
constexpr int kBusyTimeoutMs = 5000;
// Prepared statements kept per connection; the module runs a handful of distinct texts.
constexpr size_t kStatementCacheSize = 64;

std::string FileStem(const std::string& path) {
    std::string name = ExtractFileName(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

TSqlDialect MakeDialect(const std::string& databaseName) {
    TSqlDialect d;
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on a literal plus a temporary string.
    d.placeholder = [](int n) { return std::string("?").append(std::to_string(n)); };
    d.isNullFunction = "IFNULL";
    d.currentTime = "strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime')";
    d.fixedChar = [](const std::string& x, int n) {
        const std::string len = std::to_string(n);
        return "substr(printf('%-" + len + "s', " + x + "), 1, " + len + ")";
    };
    // The connected database by its own name; any other name is an attached one.
    d.qualifier = [upper = AnsiUpperCase(databaseName)](const std::string& database) {
        return AnsiUpperCase(database) == upper ? std::string() : "\"" + database + "\".";
    };
    return d;
}

class SQLiteDriver : public TKrADODriver {
public:
    SQLiteDriver(sqlite3* db, const std::string& databaseName) : db_(db), dialect_(MakeDialect(databaseName)) {}

    ~SQLiteDriver() override {
        for (auto& [text, stmt] : statements_) sqlite3_finalize(stmt);
        sqlite3_close_v2(db_);  // rolls back a transaction left open
    }

    const TSqlDialect& Dialect() const override { return dialect_; }

    TKrADOResult Run(const std::string& sql, const std::vector<const Variant*>& params) override {
        sqlite3_stmt* stmt = Statement(sql);
        // Leave the statement reset and unbound whatever happens, ready for its next use.
        struct Reset {
            sqlite3_stmt* s;
            ~Reset() {
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
            }
        } reset{stmt};
        for (size_t i = 0; i < params.size(); ++i) Bind(stmt, int(i) + 1, *params[i]);
        TKrADOResult result;
        const int columns = sqlite3_column_count(stmt);
        for (int c = 0; c < columns; ++c) result.columns.emplace_back(sqlite3_column_name(stmt, c));
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            std::vector<Variant>& row = result.rows.emplace_back();
            row.reserve(size_t(columns));
            for (int c = 0; c < columns; ++c) row.push_back(ColumnValue(stmt, c));
        }
        if (rc != SQLITE_DONE) Fail();
        if (!sqlite3_stmt_readonly(stmt)) result.rowsAffected = sqlite3_changes64(db_);
        return result;
    }

    // IMMEDIATE takes the write lock at once: a number read as MAX + 1 inside the transaction
    // cannot be taken by another writer before this one inserts it.
    void Begin() override { Exec("BEGIN IMMEDIATE"); }
    void Commit() override { Exec("COMMIT"); }
    void Rollback() override { Exec("ROLLBACK"); }

private:
    [[noreturn]] void Fail() const {
        const int code = sqlite3_extended_errcode(db_);
        if (code == SQLITE_CONSTRAINT_PRIMARYKEY || code == SQLITE_CONSTRAINT_UNIQUE)
            throw EKeyViolation(sqlite3_errmsg(db_));
        throw EDatabaseError(sqlite3_errmsg(db_));
    }

    void Exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
    }

    sqlite3_stmt* Statement(const std::string& sql) {
        if (auto it = statements_.find(sql); it != statements_.end()) return it->second;
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), int(sql.size()), &stmt, &tail) != SQLITE_OK) Fail();
        if (!stmt) throw EDatabaseError("The statement is empty");
        RefuseSecondStatement(stmt, tail, sql.c_str() + sql.size());
        if (statements_.size() >= kStatementCacheSize) {
            for (auto& entry : statements_) sqlite3_finalize(entry.second);
            statements_.clear();
        }
        statements_.emplace(sql, stmt);
        return stmt;
    }

    // Only one statement per call, as the server driver allows: a second one hidden after a ";"
    // would otherwise be dropped without a word.
    void RefuseSecondStatement(sqlite3_stmt* stmt, const char* tail, const char* end) {
        sqlite3_stmt* next = nullptr;
        const int rc = sqlite3_prepare_v2(db_, tail, int(end - tail), &next, nullptr);
        sqlite3_finalize(next);
        if (rc == SQLITE_OK && !next) return;
        sqlite3_finalize(stmt);
        throw EDatabaseError("Only one statement can be run at a time");
    }

    void Bind(sqlite3_stmt* stmt, int index, const Variant& value) {
        int rc = SQLITE_OK;
        switch (value.Kind()) {
        case VarKind::Empty:
        case VarKind::Null:
            rc = sqlite3_bind_null(stmt, index);
            break;
        case VarKind::Integer:
        case VarKind::Boolean:
            rc = sqlite3_bind_int64(stmt, index, value.AsInt64());
            break;
        case VarKind::Float:
            rc = sqlite3_bind_double(stmt, index, value.AsFloat());
            break;
        case VarKind::Date: {
            const std::string text = FormatDateTime("yyyy\"-\"mm\"-\"dd hh\":\"nn\":\"ss\".\"zzz", value.AsDate());
            rc = sqlite3_bind_text(stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        case VarKind::String:
        case VarKind::WideString: {
            // The bytes as they are: no conversion, and a zero byte stays part of the text.
            const std::string text = value.AsString();
            rc = sqlite3_bind_text(stmt, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
            break;
        }
        default:
            throw EDatabaseError("Parameter " + std::to_string(index) + " holds a value no column can take");
        }
        if (rc != SQLITE_OK) Fail();
    }

    static Variant ColumnValue(sqlite3_stmt* stmt, int c) {
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_NULL:
            return Variant::Null();
        case SQLITE_INTEGER:
            return Variant(int64_t(sqlite3_column_int64(stmt, c)));
        case SQLITE_FLOAT:
            return Variant(sqlite3_column_double(stmt, c));
        default: {
            const auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt, c));
            return Variant(std::string(bytes ? bytes : "", size_t(sqlite3_column_bytes(stmt, c))));
        }
        }
    }

    sqlite3* db_;
    TSqlDialect dialect_;
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace

std::unique_ptr<TKrADODriver> OpenSQLiteDriver(const TKrADOConnectionString& settings) {
    const std::string path = settings.Value({"DATA SOURCE", "DATABASE FILE", "FILENAME"});
    if (path.empty()) throw EDatabaseError("No database file named in the connection string");
    // Never created here: a mistyped path must not quietly give an empty company database.
    const int flags = (UpperCase(settings.Value({"MODE"})) == "READ" ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) |
                      SQLITE_OPEN_NOMUTEX;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw EDatabaseError(message + ": " + path);
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(db, 1);
    // Reading the schema now reports a file that is no database at connect time.
    if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(db);
        sqlite3_close_v2(db);
        throw EDatabaseError(message + ": " + path);
    }
    const std::string name = settings.Value({"DATABASE", "INITIAL CATALOG"});
    return std::make_unique<SQLiteDriver>(db, name.empty() ? FileStem(path) : name);
}

}  // namespace krv
