// Statement texts and connection strings: the rewriter maps T-SQL forms and parameter names but
// never touches a literal, and with nothing to map it gives its input back unchanged; the
// connection-string reader takes any text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/KrADO.h"
#include "platform/KrADODialect.h"

namespace {

// Replacements without quotes, so that every quote of the output is one of the input's.
const krv::TSqlDialect& MarkedDialect() {
    static const krv::TSqlDialect dialect = [] {
        krv::TSqlDialect d;
        d.placeholder = [](int n) { return "$" + std::to_string(n); };
        d.isNullFunction = "COALESCE";
        d.currentTime = "NOW()";
        d.fixedChar = [](const std::string& x, int n) { return "RPAD(" + x + ", " + std::to_string(n) + ")"; };
        d.qualifier = [](const std::string& db) { return "[" + db + "]."; };
        return d;
    }();
    return dialect;
}

size_t CountQuotes(const std::string& text) {
    size_t n = 0;
    for (char c : text) n += c == '\'';
    return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    if (krv::PrepareSql(input, krv::TSqlDialect()).text != input) std::abort();
    const krv::TPreparedSql mapped = krv::PrepareSql(input, MarkedDialect());
    if (CountQuotes(mapped.text) != CountQuotes(input)) std::abort();
    if (krv::SqlParamNames(input) != mapped.paramNames) std::abort();

    const krv::TKrADOConnectionString settings(input);
    settings.Value({"PROVIDER", "DATA SOURCE", "HOST", "PASSWORD"});
    return 0;
}
