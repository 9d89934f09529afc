#include "platform/KrADOPostgres.h"

#include <libpq-fe.h>

#include <charconv>
#include <cstring>

#include "platform/CodePage.h"
#include "platform/SysUtils.h"

namespace krv {

namespace {

// Type numbers of the built-in types whose text is read as a number, a truth value or a date.
enum : Oid {
    kBool = 16, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700, kFloat8 = 701,
    kDate = 1082, kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700
};

constexpr const char* kUniqueViolation = "23505";

// libpq's messages end with a line break.
std::string CleanMessage(const char* message) {
    std::string text = message ? message : "";
    return text.empty() ? "Unknown PostgreSQL error" : TrimRight(text);
}

TSqlDialect MakeDialect(const std::string& databaseName) {
    TSqlDialect d;
    // Built by appending: GCC 12 warns falsely (-Wrestrict) on a literal plus a temporary string.
    d.placeholder = [](int n) { return std::string("$").append(std::to_string(n)); };
    d.isNullFunction = "COALESCE";
    // The time of the statement itself, not of the transaction's start as now() would give.
    d.currentTime = "to_char(clock_timestamp(), 'YYYY-MM-DD HH24:MI:SS.MS')";
    d.fixedChar = [](const std::string& x, int n) {
        return "RPAD(CAST(" + x + " AS TEXT), " + std::to_string(n) + ")";
    };
    // The connected database by its own name; any other name is a schema of it. Unquoted names
    // fold to lower case on the server, so the quoted schema name is folded the same way.
    d.qualifier = [upper = AnsiUpperCase(databaseName)](const std::string& database) {
        return AnsiUpperCase(database) == upper ? std::string()
                                                 : std::string("\"").append(AnsiLowerCase(database)).append("\".");
    };
    return d;
}

// "2024-05-13 08:09:10.78+08" → a date; the fraction is taken to milliseconds and an offset is
// dropped (the text is already in the session's time zone).
Variant DateValue(const char* text) {
    std::string s = text;
    const size_t dot = s.find('.');
    size_t end = s.find_first_of("+-", 11);
    if (end == std::string::npos) end = s.size();
    if (dot != std::string::npos && dot < end) {
        std::string fraction = s.substr(dot + 1, end - dot - 1);
        fraction.resize(3, '0');
        s = s.substr(0, dot + 1) + fraction;
    } else {
        s.resize(end);
    }
    double date = 0;
    return TryStrToDateTime(s, date) ? Variant::FromDate(date) : Variant(std::string(text));
}

Variant CellValue(const PGresult* res, int row, int column) {
    if (PQgetisnull(res, row, column)) return Variant::Null();
    const char* text = PQgetvalue(res, row, column);
    const int length = PQgetlength(res, row, column);
    switch (PQftype(res, column)) {
    case kBool:
        return Variant(text[0] == 't');
    case kInt2:
    case kInt4:
    case kInt8:
    case kOid: {
        int64_t value = 0;
        if (std::from_chars(text, text + length, value).ec == std::errc()) return Variant(value);
        break;
    }
    case kFloat4:
    case kFloat8:
    case kNumeric: {
        // Decimals as floating point, not as exact decimal values.
        double value = 0;
        if (std::from_chars(text, text + length, value).ec == std::errc()) return Variant(value);
        break;
    }
    case kDate:
    case kTimestamp:
    case kTimestampTz:
        return DateValue(text);
    default:
        break;
    }
    return Variant(std::string(text, size_t(length)));
}

// The text of a parameter as the server reads it; false for SQL NULL.
bool ParamText(const Variant& value, std::string& text) {
    switch (value.Kind()) {
    case VarKind::Empty:
    case VarKind::Null:
        return false;
    case VarKind::Boolean:
    case VarKind::Integer:
        text = std::to_string(value.AsInt64());
        return true;
    case VarKind::Float: {
        char buffer[32];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value.AsFloat());
        text.assign(buffer, end);
        return true;
    }
    case VarKind::Date:
        text = FormatDateTime("yyyy\"-\"mm\"-\"dd hh\":\"nn\":\"ss\".\"zzz", value.AsDate());
        return true;
    case VarKind::String:
    case VarKind::WideString:
        text = value.AsString();
        // Parameters travel as C strings: a zero byte would cut the text short unnoticed.
        if (text.find('\0') != std::string::npos)
            throw EDatabaseError("A text parameter holds a zero byte, which the database cannot store");
        return true;
    default:
        throw EDatabaseError("A parameter holds a value no column can take");
    }
}

class PostgresDriver : public TKrADODriver {
public:
    explicit PostgresDriver(PGconn* conn) : conn_(conn), dialect_(MakeDialect(PQdb(conn))) {}
    ~PostgresDriver() override { PQfinish(conn_); }  // the server rolls back what was left open

    const TSqlDialect& Dialect() const override { return dialect_; }
    bool Alive() const override { return PQstatus(conn_) == CONNECTION_OK; }

    TKrADOResult Run(const std::string& sql, const std::vector<const Variant*>& params) override {
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        for (size_t i = 0; i < params.size(); ++i)
            if (ParamText(*params[i], texts[i])) values[i] = texts[i].c_str();
        Result res(PQexecParams(conn_, sql.c_str(), int(params.size()), nullptr, values.data(), nullptr,
                                nullptr, 0));
        TKrADOResult result;
        switch (PQresultStatus(res.get())) {
        case PGRES_TUPLES_OK:
            Collect(res.get(), result);
            [[fallthrough]];
        case PGRES_COMMAND_OK: {
            const char* changed = PQcmdTuples(res.get());
            result.rowsAffected = changed && *changed ? std::atoll(changed) : 0;
            return result;
        }
        default:
            Fail(res.get());
        }
    }

    void Begin() override { Command("BEGIN"); }
    // COMMIT of a transaction in which a statement failed only rolls it back, and the server
    // answers that without an error: report it as the failure it is.
    void Commit() override {
        if (Command("COMMIT") != "COMMIT")
            throw EDatabaseError("The transaction was rolled back because a statement in it failed");
    }
    void Rollback() override { Command("ROLLBACK"); }

private:
    struct ClearResult {
        void operator()(PGresult* r) const { PQclear(r); }
    };
    using Result = std::unique_ptr<PGresult, ClearResult>;

    [[noreturn]] void Fail(const PGresult* res) const {
        if (!res) throw EDatabaseError(CleanMessage(PQerrorMessage(conn_)));
        const std::string message = CleanMessage(PQresultErrorMessage(res));
        const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
        if (state && std::strcmp(state, kUniqueViolation) == 0) throw EKeyViolation(message);
        throw EDatabaseError(message);
    }

    std::string Command(const char* sql) {
        Result res(PQexec(conn_, sql));
        if (PQresultStatus(res.get()) != PGRES_COMMAND_OK) Fail(res.get());
        return PQcmdStatus(res.get());
    }

    static void Collect(const PGresult* res, TKrADOResult& result) {
        const int columns = PQnfields(res);
        const int rows = PQntuples(res);
        for (int c = 0; c < columns; ++c) result.columns.emplace_back(PQfname(res, c));
        result.rows.resize(size_t(rows));
        for (int r = 0; r < rows; ++r) {
            std::vector<Variant>& row = result.rows[size_t(r)];
            row.reserve(size_t(columns));
            for (int c = 0; c < columns; ++c) row.push_back(CellValue(res, r, c));
        }
    }

    PGconn* conn_;
    TSqlDialect dialect_;
};

// The connection's encoding: the bytes as they are for a database that stores bytes
// (SQL_ASCII), else the system code page, which the server converts from and to.
void SetClientEncoding(PGconn* conn) {
    const char* server = PQparameterStatus(conn, "server_encoding");
    const char* client = server && std::strcmp(server, "SQL_ASCII") == 0 ? "SQL_ASCII"
                         : GetSystemCodePage() == 950                    ? "BIG5"
                                                                         : "GBK";
    if (PQsetClientEncoding(conn, client) != 0) {
        const std::string message = CleanMessage(PQerrorMessage(conn));
        PQfinish(conn);
        throw EDatabaseError(message);
    }
}

}  // namespace

std::unique_ptr<TKrADODriver> OpenPostgresDriver(const TKrADOConnectionString& settings) {
    const std::string timeout = settings.Value({"CONNECT TIMEOUT", "TIMEOUT"});
    // Literals are read as written (a backslash is no escape) and dates come back as ISO text.
    std::string options = "-c standard_conforming_strings=on -c datestyle=ISO,YMD";
    if (UpperCase(settings.Value({"MODE"})) == "READ") options += " -c default_transaction_read_only=on";
    const std::pair<const char*, std::string> params[] = {
        {"host", settings.Value({"HOST", "SERVER", "DATA SOURCE"})},
        {"port", settings.Value({"PORT"})},
        {"dbname", settings.Value({"DATABASE", "INITIAL CATALOG"})},
        {"user", settings.Value({"USER ID", "USER", "UID"})},
        {"password", settings.Value({"PASSWORD", "PWD"})},
        {"connect_timeout", timeout.empty() ? "5" : timeout},
        {"options", options},
    };
    std::vector<const char*> keys, values;
    for (const auto& [key, value] : params) {
        if (value.empty()) continue;
        keys.push_back(key);
        values.push_back(value.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // Each setting goes in as a value of its own (no expansion), so none can add further ones.
    PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!conn) throw EDatabaseError("Out of memory connecting to PostgreSQL");
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string message = CleanMessage(PQerrorMessage(conn));
        PQfinish(conn);
        throw EDatabaseError(message);
    }
    // Server notices ("table does not exist, skipping") are no errors; libpq would print them.
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    SetClientEncoding(conn);
    return std::make_unique<PostgresDriver>(conn);
}

}  // namespace krv
