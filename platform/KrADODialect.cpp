/*
 * Rewrites T-SQL statement text for one driver in a single left-to-right pass. SqlRewriter
 * advances a position through the text: it copies quoted literals, bracketed identifiers and
 * comments unchanged, turns `:NAME` parameters into numbered placeholders, and swaps ISNULL,
 * GETDATE(), CONVERT(CHAR(n), x) and `db..table` for the dialect's forms where it gives them.
 * Parameter names go into a vector held by reference, so a nested rewriter for a CONVERT argument
 * continues the outer numbering. PrepareSql runs it for a dialect; SqlParamNames runs it with an
 * empty dialect to gather names only.
 */
#include "platform/KrADODialect.h"

#include <algorithm>

#include "platform/SysUtils.h"

namespace krv {

namespace {

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Bytes a T-SQL name is made of; bytes of 0x80 and above belong to double-byte characters.
bool IsNameByte(unsigned char c) {
    return IsAsciiLetter(c) || IsDigit(c) || c == '_' || c == '$' || c == '#' || c == '@' || c >= 0x80;
}
// A parameter cannot start with a digit, so ":1" is copied as ordinary text.
bool IsParamStart(unsigned char c) { return IsAsciiLetter(c) || c == '_' || c >= 0x80; }
bool IsParamByte(unsigned char c) { return IsParamStart(c) || IsDigit(c); }

// Holds only a view of the text, so the text must outlive Run; names_ is the caller's vector and
// is appended to as parameters appear.
class SqlRewriter {
public:
    SqlRewriter(std::string_view sql, const TSqlDialect& dialect, std::vector<std::string>& names)
        : s_(sql), dialect_(dialect), names_(names) {}

    std::string Run() {
        std::string out;
        out.reserve(s_.size() + 16);
        while (pos_ < s_.size()) Step(out);
        return out;
    }

private:
    // Yields 0 past the end, and 0 passes no byte test, so look-ahead such as At(pos_ + 2) needs
    // no bounds check.
    unsigned char At(size_t i) const { return i < s_.size() ? static_cast<unsigned char>(s_[i]) : 0; }

    // The end of a quoted literal, quoted identifier or comment starting at i; i when none does.
    // An unterminated one runs to the end, where the database reports it.
    size_t EndOfOpaque(size_t i) const {
        const unsigned char c = At(i);
        if (c == '\'' || c == '"') {
            for (size_t j = i + 1; j < s_.size(); ++j) {
                if (At(j) != c) continue;
                // A quote followed by the same quote is an escaped one; in 'it''s' the pair is
                // skipped and the closing quote returns the index after it.
                if (At(j + 1) != c) return j + 1;
                ++j;  // doubled quote inside
            }
            return s_.size();
        }
        if (c == '[') {
            size_t j = s_.find(']', i + 1);
            return j == std::string_view::npos ? s_.size() : j + 1;
        }
        if (c == '-' && At(i + 1) == '-') {
            size_t j = s_.find('\n', i + 2);
            return j == std::string_view::npos ? s_.size() : j + 1;
        }
        if (c == '/' && At(i + 1) == '*') {
            size_t j = s_.find("*/", i + 2);
            return j == std::string_view::npos ? s_.size() : j + 2;
        }
        return i;
    }

    // A run of name bytes from i. Bytes are taken one by one, as the databases' own tokenizers
    // take them, so that this scanner and the database always agree on where a literal starts.
    size_t EndOfName(size_t i, bool (*isByte)(unsigned char)) const {
        while (i < s_.size() && isByte(At(i))) ++i;
        return i;
    }

    size_t SkipBlanks(size_t i) const {
        while (i < s_.size() && IsBlank(At(i))) ++i;
        return i;
    }

    void Step(std::string& out) {
        const unsigned char c = At(pos_);
        // Opaque text is tested first so ":x" inside a literal or comment stays as written; "::"
        // is tested before parameters so "a::int" keeps its cast.
        if (size_t end = EndOfOpaque(pos_); end != pos_) {
            out.append(s_.substr(pos_, end - pos_));
            pos_ = end;
        } else if (c == ':' && At(pos_ + 1) == ':') {
            out.append("::");  // a cast, not a parameter
            pos_ += 2;
        } else if (c == ':' && IsParamStart(At(pos_ + 1))) {
            Parameter(out);
        } else if (IsNameByte(c)) {
            Word(out);
        } else {
            out.push_back(char(c));
            ++pos_;
        }
    }

    void Parameter(std::string& out) {
        const size_t end = EndOfName(pos_ + 1, IsParamByte);
        // Upper-cased so that :id and :ID share one number.
        const std::string name = AnsiUpperCase(std::string(s_.substr(pos_ + 1, end - pos_ - 1)));
        auto it = std::find(names_.begin(), names_.end(), name);
        // Computed before any push: for a new name the iterator is end, so the number is size + 1,
        // the slot it is about to take. With names {A}, ":b" gives 2 and ":a" gives 1.
        const int number = int(it - names_.begin()) + 1;
        if (it == names_.end()) names_.push_back(name);
        // Without a placeholder function the parameter is copied as written, which is how
        // SqlParamNames leaves the text unchanged.
        if (dialect_.placeholder)
            out.append(dialect_.placeholder(number));
        else
            out.append(s_.substr(pos_, end - pos_));
        pos_ = end;
    }

    void Word(std::string& out) {
        const size_t start = pos_;
        const size_t end = EndOfName(pos_, IsNameByte);
        const std::string word(s_.substr(start, end - start));
        pos_ = end;
        // A word directly followed by ".." and a name byte is taken as a database name, whatever
        // it spells.
        if (TryQualifiedTable(word, out)) return;
        const std::string upper = AnsiUpperCase(word);
        // Only the name is replaced; the parenthesised arguments are copied or mapped by the
        // following Steps.
        if (upper == "ISNULL" && !dialect_.isNullFunction.empty() && At(SkipBlanks(pos_)) == '(') {
            out.append(dialect_.isNullFunction);
        } else if (upper == "GETDATE" && !dialect_.currentTime.empty() && TryEmptyArguments()) {
            out.append(dialect_.currentTime);
        } else if (!(upper == "CONVERT" && dialect_.fixedChar && TryConvert(out))) {
            out.append(word);
        }
    }

    // `db..table`
    bool TryQualifiedTable(const std::string& database, std::string& out) {
        // A name byte is required right after "..", so "db.. t" or a trailing "db.." is copied
        // unchanged.
        if (!dialect_.qualifier || At(pos_) != '.' || At(pos_ + 1) != '.' || !IsNameByte(At(pos_ + 2)))
            return false;
        const size_t end = EndOfName(pos_ + 2, IsNameByte);
        out.append(dialect_.qualifier(database));
        out.append(s_.substr(pos_ + 2, end - pos_ - 2));
        pos_ = end;
        return true;
    }

    // "( )" after a function name.
    bool TryEmptyArguments() {
        // pos_ moves only on success; "GETDATE(x)" keeps the word and its arguments.
        size_t i = SkipBlanks(pos_);
        if (At(i) != '(') return false;
        i = SkipBlanks(i + 1);
        if (At(i) != ')') return false;
        pos_ = i + 1;
        return true;
    }

    // The arguments of the call whose "(" is at open, split at top-level commas; false when the
    // parentheses do not close.
    bool SplitArguments(size_t open, std::vector<std::string_view>& args, size_t& close) const {
        // The scan starts on the "(" itself, so depth becomes 1 there and only commas at that
        // depth split. CONVERT(CHAR(10), f(a,b)) gives "CHAR(10)" and " f(a,b)". Commas inside
        // literals are skipped with the opaque text.
        int depth = 0;
        size_t argStart = open + 1;
        for (size_t i = open; i < s_.size();) {
            if (size_t end = EndOfOpaque(i); end != i) {
                i = end;
                continue;
            }
            const unsigned char c = At(i);
            if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                args.push_back(s_.substr(argStart, i - argStart));
                close = i;
                return true;
            } else if (c == ',' && depth == 1) {
                args.push_back(s_.substr(argStart, i - argStart));
                argStart = i + 1;
            }
            ++i;
        }
        return false;
    }

    // "CHAR(n)" with blanks anywhere between the tokens; n from 1 to 8000 as T-SQL allows.
    static bool TryCharLength(std::string_view type, int& length) {
        std::string t;
        for (char ch : type)
            if (!IsBlank(static_cast<unsigned char>(ch))) t.push_back(ch);
        t = UpperCase(t);
        // "CHAR(n)" with one digit is 7 bytes, the shortest accepted text.
        if (t.size() < 7 || t.compare(0, 5, "CHAR(") != 0 || t.back() != ')') return false;
        const std::string digits = t.substr(5, t.size() - 6);
        // At most four digits, so stoi cannot overflow; "CHAR(0008)" gives 8, and 9999 fails the
        // range test.
        if (digits.empty() || digits.size() > 4 ||
            !std::all_of(digits.begin(), digits.end(), [](char d) { return IsDigit(d); }))
            return false;
        length = std::stoi(digits);
        return length >= 1 && length <= 8000;
    }

    // `CONVERT(CHAR(n), x)`; x is mapped in turn and shares the parameter numbering.
    bool TryConvert(std::string& out) {
        const size_t open = SkipBlanks(pos_);
        std::vector<std::string_view> args;
        size_t close = 0;
        int length = 0;
        if (At(open) != '(' || !SplitArguments(open, args, close) || args.size() != 2 ||
            !TryCharLength(args[0], length))
            return false;
        std::string_view x = args[1];
        while (!x.empty() && IsBlank(static_cast<unsigned char>(x.front()))) x.remove_prefix(1);
        while (!x.empty() && IsBlank(static_cast<unsigned char>(x.back()))) x.remove_suffix(1);
        // The nested rewriter shares names_, so parameters in x are numbered after those already
        // seen.
        const std::string value = SqlRewriter(x, dialect_, names_).Run();
        out.append(dialect_.fixedChar(value, length));
        // The whole call up to its ")" is consumed, since fixedChar has already written it.
        pos_ = close + 1;
        return true;
    }

    std::string_view s_;
    const TSqlDialect& dialect_;
    std::vector<std::string>& names_;
    size_t pos_ = 0;
};

}  // namespace

TPreparedSql PrepareSql(std::string_view sql, const TSqlDialect& dialect) {
    TPreparedSql prepared;
    // paramNames is filled during Run through the reference passed in.
    prepared.text = SqlRewriter(sql, dialect, prepared.paramNames).Run();
    return prepared;
}

std::vector<std::string> SqlParamNames(std::string_view sql) {
    // Every member is empty, so no form is mapped and only names are collected.
    static const TSqlDialect kAsWritten;
    return PrepareSql(sql, kAsWritten).paramNames;
}

bool IsPlainDatabaseName(std::string_view name) {
    // Uses the same byte test as the scanner's words, so a spliced name reads back as a single
    // word before "..".
    return !name.empty() && name.size() <= 128 &&
           std::all_of(name.begin(), name.end(),
                       [](char c) { return IsNameByte(static_cast<unsigned char>(c)); });
}

}  // namespace krv
