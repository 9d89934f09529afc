// Statements are written in the company database's original dialect (T-SQL) with named `:NAME`
// parameters. Before a driver runs one, this rewriter maps the few T-SQL forms the callers use to
// the driver's own and turns the parameter names into the driver's numbered placeholders.
// It works on tokens: text inside quoted literals, quoted identifiers and comments is copied
// unchanged, so a parameter-like or function-like word inside a literal is never touched.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// How one driver writes the mapped forms. An empty member keeps that form as written.
struct TSqlDialect {
    // The placeholder of the 1-based parameter number n ("?1", "$1").
    std::function<std::string(int n)> placeholder;
    // Replaces the name of `ISNULL(a, b)`.
    std::string isNullFunction;
    // Replaces `GETDATE()`: the local date and time as text "YYYY-MM-DD HH:NN:SS.ZZZ".
    std::string currentTime;
    // `CONVERT(CHAR(n), x)`: x as text, padded with blanks to n (and cut to n), from the already
    // mapped text of x.
    std::function<std::string(const std::string& x, int n)> fixedChar;
    // `db..table`: the text put before the table for that database name ("" for the connected
    // database, a quoted schema name otherwise). The name consists of identifier bytes only.
    std::function<std::string(const std::string& database)> qualifier;
};

struct TPreparedSql {
    std::string text;
    // Parameter names in placeholder order (upper-cased); a repeated name keeps its first number.
    std::vector<std::string> paramNames;
};

// Maps `sql` for `dialect`. A form the rewriter does not recognise stays as written, and the
// database then reports it.
TPreparedSql PrepareSql(std::string_view sql, const TSqlDialect& dialect);

// The parameter names of `sql` in order of first use (upper-cased), without mapping anything.
std::vector<std::string> SqlParamNames(std::string_view sql);

// A database name that may be spliced into a statement before "..": one or more ASCII letters,
// digits, "_", "$", "#", "@" or bytes of 0x80 and above, at most 128 bytes. Anything else (blanks,
// quotes, dots, semicolons, comment marks) is refused, so the name cannot end the identifier.
bool IsPlainDatabaseName(std::string_view name);

}  // namespace krv
