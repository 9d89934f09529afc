/*
 * Builds a console report of the latest depreciation document. LedgerReport reads the newest ASTTA
 * row and uses its first two columns as the key for two more reports: the document lines (ASTTB
 * joined to ASTMB) and the voucher (ASTTC head, ASTTD lines). Each report is laid out by
 * TTextTable. TReportQuery binds its parameters by position and opens the query as it is built.
 * The whole text is put together first and converted with AnsiToUtf8 once. PrintLedgerReport opens
 * its own connection.
 */
#include "host/LedgerReport.h"

#include <vector>

#include "platform/CodePage.h"
#include "platform/SysUtils.h"
#include "server/Money.h"

namespace krv {
namespace {

// A table of GB texts whose columns are padded to their widest cell. A double-byte character is
// two bytes and two columns wide, so byte lengths line up on the console.
class TTextTable {
public:
    // Every column width starts at zero, one per alignment flag, so the flag vector also fixes the
    // column count.
    explicit TTextTable(std::vector<bool> rightAligned) : right_(std::move(rightAligned)), widths_(right_.size()) {}

    void Add(std::vector<std::string> row) {
        // A width is the longest byte length seen in that column. For example, cells "12" and
        // "1234" give a width of 4.
        for (size_t i = 0; i < row.size() && i < widths_.size(); ++i) widths_[i] = std::max(widths_[i], row[i].size());
        rows_.push_back(std::move(row));
    }

    std::string Text() const {
        std::string text;
        for (const auto& row : rows_) {
            std::string line;
            for (size_t i = 0; i < row.size(); ++i) {
                // The pad is never negative, since widths_ holds the maximum. For a width of 4 and
                // the cell "12" it is two spaces, so a right-aligned cell gives "  12".
                const std::string pad(widths_[i] - row[i].size(), ' ');
                line += (i ? "  " : "") + (right_[i] ? pad + row[i] : row[i] + pad);
            }
            // Trimming drops the padding of a left-aligned last column, so no line ends in blanks.
            text += TrimRight(line) + "\n";
        }
        return text;
    }

private:
    std::vector<bool> right_;
    std::vector<size_t> widths_;
    std::vector<std::vector<std::string>> rows_;
};

class TReportQuery {
public:
    // Parameters are bound by index, so their order must match the order of :T and :N in the SQL.
    TReportQuery(TKrADOConnection& database, const std::string& sql, const std::vector<Variant>& params)
        : query_(nullptr) {
        query_.SetConnection(&database);
        query_.SetSQL(sql);
        for (size_t i = 0; i < params.size(); ++i) query_.Parameters().Items(int(i)).SetValue(params[i]);
        query_.Open();
    }
    bool Eof() const { return query_.Eof(); }
    void Next() { query_.Next(); }
    std::string Text(int column) const { return Trim(query_.Fields(column).AsString()); }
    // Amounts go through MoneyFromValue, so every column is formatted the same way.
    std::string Amount(int column) const { return MoneyFromValue(query_.Fields(column).Value()).ToString(); }

private:
    TKrADOQuery query_;
};

std::string DocumentLinesTable(TKrADOConnection& database, const std::vector<Variant>& key) {
    // The line number and the four amount columns are right-aligned, and the text columns are
    // left-aligned.
    TTextTable table({true, false, false, false, true, true, true, true});
    table.Add({"行", "资产编号", "资产名称", "部门", "本月折旧", "折旧前累计", "折旧后累计", "净值"});
    // The LEFT JOIN keeps a line even when ASTMB has no matching asset.
    TReportQuery lines(database,
                       "SELECT TB003, TB004, MB002, TB012, TB005, TB006, TB007, TB008 FROM ASTTB "
                       "LEFT JOIN ASTMB ON MB001 = TB004 WHERE TB001 = :T AND TB002 = :N ORDER BY TB003",
                       key);
    for (; !lines.Eof(); lines.Next())
        table.Add({lines.Text(0), lines.Text(1), lines.Text(2), lines.Text(3), lines.Amount(4), lines.Amount(5),
                   lines.Amount(6), lines.Amount(7)});
    return table.Text();
}

std::string VoucherText(TKrADOConnection& database, const std::vector<Variant>& key) {
    TReportQuery head(database, "SELECT TC003, TC004, TC005, TC006 FROM ASTTC WHERE TC001 = :T AND TC002 = :N", key);
    // With no voucher head, a single line is returned and no table is built.
    if (head.Eof()) return "凭证: 无\n";
    std::string text = "凭证 " + VarToStr(key[0]) + "-" + VarToStr(key[1]) + "  日期 " + head.Text(0) + "  摘要 " +
                       head.Text(3) + "  借方合计 " + head.Amount(1) + "  贷方合计 " + head.Amount(2) + "\n";
    TTextTable table({true, false, false, true, true});
    table.Add({"行", "科目", "部门", "借方", "贷方"});
    TReportQuery lines(database,
                       "SELECT TD003, TD004, TD005, TD006, TD007 FROM ASTTD WHERE TD001 = :T AND TD002 = :N "
                       "ORDER BY TD003",
                       key);
    for (; !lines.Eof(); lines.Next())
        table.Add({lines.Text(0), lines.Text(1), lines.Text(2), lines.Amount(3), lines.Amount(4)});
    return text + table.Text();
}

}  // namespace

std::string LedgerReport(TKrADOConnection& database) {
    // Only the newest document by TA003 is reported.
    TReportQuery head(database,
                      "SELECT TA001, TA002, TA003, TA004, TA005, TA006 FROM ASTTA ORDER BY TA003 DESC LIMIT 1", {});
    if (head.Eof()) return AnsiToUtf8("折旧单: 尚无\n");
    // The key is the trimmed document type and number, used as :T and :N in both sub-reports.
    const std::vector<Variant> key{head.Text(0), head.Text(1)};
    const std::string text = "折旧单 " + head.Text(0) + "-" + head.Text(1) + "  折旧年月 " + head.Text(2) +
                             "  日期 " + head.Text(3) + "  资产 " + head.Text(4) + " 项  折旧合计 " +
                             head.Amount(5) + "\n" + DocumentLinesTable(database, key) + VoucherText(database, key);
    return AnsiToUtf8(text);
}

void PrintLedgerReport(const std::string& connectionString, std::ostream& out) {
    try {
        TKrADOConnection database(nullptr);
        database.SetLoginPrompt(false);
        database.SetConnectionString(connectionString);
        database.Open();
        out << LedgerReport(database);
    } catch (const std::exception& e) {
        out << "depreciation report: " << AnsiToUtf8(e.what()) << "\n";
    }
}

}  // namespace krv
