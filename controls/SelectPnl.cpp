/*
 * Implements a condition-entry panel with three styles: a begin/end range in two masked edits, a
 * list of chosen rows, or a user-chosen one of the two. It also provides the helpers that order a
 * range, compare rows, and turn a condition into saved text or server values. TSelectPanel creates
 * its children once in the constructor and routes their events to its own. The style and the
 * user-choice check decide which of two stacked inner panels is visible and how LayoutFor places
 * the children. On exit, the range texts are trimmed and swapped into order by value type.
 * TOruListView batches row loading, optional sorting and duplicate removal.
 */
#include "controls/SelectPnl.h"

#include <algorithm>
#include <unordered_set>

#include "platform/Forms.h"
#include "platform/SysUtils.h"
#include "runtime/LibStrs.h"

namespace krv {

// Gives the enumerator's own name, which is the text FormatSaveValue writes and RestoreSaveValue
// matches. A value outside the three gives an empty text.
const char* SelectStyleName(TSelectStyle style) {
    switch (style) {
    case sp_Range: return "sp_Range";
    case sp_Discrete: return "sp_Discrete";
    case sp_UserChoice: return "sp_UserChoice";
    }
    return "";
}

namespace {

// An optional sign and decimal digits, nothing around them; false on overflow too.
bool ReadWholeNumber(const std::string& text, int64_t& value) {
    // Requires Trim to change nothing, so " 12" is refused even though the number conversion sees
    // a valid value.
    return Trim(text).size() == text.size() && TryStrToInt64(text, value);
}

// Unreadable or overflowing text counts as 0, so in range ordering it sorts as zero.
int64_t WholeNumberOrZero(const std::string& text) {
    int64_t value = 0;
    return ReadWholeNumber(text, value) ? value : 0;
}

// Accepts only ASCII digits, at least one of them. There is no sign, so "-5" and "" are both
// false.
bool IsDigitRun(const std::string& text) {
    if (text.empty()) return false;
    for (unsigned char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Trims before converting. Unreadable text counts as 0.
double DecimalValueOrZero(const std::string& text) {
    double value = 0;
    return TryStrToFloat(Trim(text), value) ? value : 0;
}

// "whole part.digits"; a side without a point, or a readable number whose rewriting would change
// its value (a sign before a zero whole part, an exponent), stays as typed.
std::string NormalisedDecimal(const std::string& text) {
    // Pos is 1-based and gives 0 when there is no point, so a text without a point is returned
    // unchanged.
    int point = Pos(".", text);
    if (point == 0) return text;
    std::string before = Trim(Copy(text, 1, point - 1));
    std::string after = Trim(Copy(text, point + 1, static_cast<int>(text.size())));
    // For example, "007.50" becomes "7.50", ".5" becomes "0.5", and "3." becomes "3.0", because a
    // fraction that is not all digits is replaced by "0".
    std::string rewritten =
        IntToStr(WholeNumberOrZero(before)) + "." + (IsDigitRun(after) ? after : std::string("0"));
    double original = 0;
    // Compares the typed value with the rewritten value. "-0.5" rewrites to "0.5", so the typed
    // text is kept. Text that is not a number at all, such as "abc.x", falls through to the
    // rewrite "0.0".
    if (TryStrToFloat(Trim(text), original) && original != DecimalValueOrZero(rewritten))
        return text;
    return rewritten;
}

// A text counts as empty when it trims to nothing or to the mask's trimmed blank text.
bool IsFilledIn(const std::string& text, const std::string& trimmedBlank) {
    std::string trimmed = Trim(text);
    return !trimmed.empty() && trimmed != trimmedBlank;
}

// With the discard rule on, a side that trims to the discard text blocks reordering.
bool DiscardAllows(const RangeRules& rules, const RangeTexts& texts) {
    return !rules.useDiscard ||
           (Trim(texts.begin) != rules.discard && Trim(texts.end) != rules.discard);
}

// String and time texts compare byte-wise, while numbers, dates and decimals compare by value.
// vt_OtherMask never reorders, and the number and float cases do not consult the discard rule. The
// float case rewrites both texts in place, so the caller gets them back normalised even when no
// swap follows.
bool BeginOrdersAfterEnd(const RangeRules& rules, RangeTexts& texts) {
    switch (rules.valueType) {
    case vt_String:
    case vt_Time:
        return DiscardAllows(rules, texts) && texts.begin > texts.end;
    case vt_Number:
        return WholeNumberOrZero(texts.begin) > WholeNumberOrZero(texts.end);
    case vt_Date:
        // Dates reorder only with autoChangeDateSite set. With dt_NoneCare they compare as plain
        // text.
        if (!rules.autoChangeDateSite || !DiscardAllows(rules, texts)) return false;
        if (rules.dateType == dt_NoneCare) return texts.begin > texts.end;
        return DateNumber(texts.begin, rules.dateType, rules.dateSign, rules.blankText) >
               DateNumber(texts.end, rules.dateType, rules.dateSign, rules.blankText);
    case vt_Float:
        texts.begin = NormalisedDecimal(texts.begin);
        texts.end = NormalisedDecimal(texts.end);
        return DecimalValueOrZero(texts.begin) > DecimalValueOrZero(texts.end);
    case vt_OtherMask:
        return false;
    }
    return false;
}

// Counts non-overlapping matches, since the search resumes after each match: "--" in "---" counts
// once. The sign must not be empty, and DateNumber checks this before calling.
int CountOccurrences(const std::string& text, const std::string& sign) {
    int count = 0;
    for (size_t at = text.find(sign); at != std::string::npos; at = text.find(sign, at + sign.size()))
        ++count;
    return count;
}

// A year-month text gets the first day in the position its field order puts the day.
std::string WithImpliedDay(const std::string& text, TDateType dateType, const std::string& sign) {
    // For example, with "/" as the sign, "12/2023" becomes "12/01/2023", "12/2023" under
    // dt_DDMMYYYY becomes "01/12/2023", and "2023/12" becomes "2023/12/01". The month-first case
    // assumes a two-character month.
    switch (dateType) {
    case dt_MMDDYYYY: return Copy(text, 1, 2) + sign + "01" + Copy(text, 3, 5);
    case dt_DDMMYYYY: return "01" + sign + text;
    default: return text + sign + "01";
    }
}

// Returns a static empty text for missing cells, so rows of different lengths compare as if
// padded.
const std::string& CellOrEmpty(const SelectRow& row, size_t column) {
    static const std::string empty;
    return column < row.size() ? row[column] : empty;
}

}  // namespace

// ---- value strings ---------------------------------------------------------------------------

std::string RowsToText(const SelectRows& rows) {
    // Joins each row's cells with kCellSep and ends every row, the last included, with kRowEnd. An
    // empty row contributes only kRowEnd.
    std::string text;
    for (const SelectRow& row : rows) {
        for (size_t cell = 0; cell < row.size(); ++cell) {
            if (cell > 0) text += kCellSep;
            text += row[cell];
        }
        text += kRowEnd;
    }
    return text;
}

// Empty pieces are skipped, so the final kRowEnd adds no row. An empty row written by RowsToText
// does not come back on reading.
SelectRows RowsFromText(const std::string& text) {
    SelectRows rows;
    for (const std::string& piece : SplitItems(text, kRowEnd))
        if (!piece.empty()) rows.push_back(SplitItems(piece, kCellSep));
    return rows;
}

// Writes the style name followed by kSaveFieldSep-joined fields. A range adds begin and end, and a
// discrete list adds the rows text. User choice adds "True" or "False" first, then the range or
// the rows. RestoreSaveValue reads these same positions.
std::string FormatSaveValue(const SelectCondition& condition) {
    std::string value = SelectStyleName(condition.style);
    value += kSaveFieldSep;
    switch (condition.style) {
    case sp_Range:
        return value + condition.beginText + kSaveFieldSep + condition.endText;
    case sp_Discrete:
        return value + RowsToText(condition.rows);
    case sp_UserChoice:
        if (condition.userChoice)
            return value + "True" + kSaveFieldSep + condition.beginText + kSaveFieldSep +
                   condition.endText;
        return value + "False" + kSaveFieldSep + RowsToText(condition.rows);
    }
    return value;
}

// The first element tags the shape. A one-character kRowEnd text is followed by begin and end;
// kListMarker is followed by one array per row, each holding that row's cells.
Variant FormatServerValue(const SelectCondition& condition) {
    if (condition.IsRangeMode())
        return VarArrayOf({std::string(1, kRowEnd), condition.beginText, condition.endText});
    std::vector<Variant> elements;
    elements.reserve(condition.rows.size() + 1);
    elements.emplace_back(std::string(1, kListMarker));
    for (const SelectRow& row : condition.rows)
        elements.push_back(VarArrayOf(std::vector<Variant>(row.begin(), row.end())));
    return VarArrayOf(std::move(elements));
}

// ---- exit ordering ---------------------------------------------------------------------------

bool TrimsRangeTexts(const std::string& editMask) {
    // A mask starting with '!' turns trimming off, and an empty mask trims.
    return editMask.empty() || editMask[0] != '!';
}

// Returns the texts only trimmed when either side is empty or equals the mask's blank text.
// Otherwise it swaps them when begin orders after end: numbers "20" and "5" come back as "5" and
// "20".
RangeTexts OrderRangeTexts(const RangeRules& rules, RangeTexts texts) {
    if (TrimsRangeTexts(rules.editMask)) {
        texts.begin = Trim(texts.begin);
        texts.end = Trim(texts.end);
    }
    const std::string blank = Trim(rules.blankText);
    if (!IsFilledIn(texts.begin, blank) || !IsFilledIn(texts.end, blank)) return texts;
    if (BeginOrdersAfterEnd(rules, texts)) std::swap(texts.begin, texts.end);
    return texts;
}

// Turns a date text into a day count used only for ordering. Anything that is not a complete valid
// date gives 0. The text must contain the separator once or twice; with one, a first day is
// implied.
int64_t DateNumber(const std::string& text, TDateType dateType, const std::string& dateSign,
                   const std::string& blankText) {
    std::string date = Trim(text);
    if (date.empty() || date == Trim(blankText) || dateSign.empty()) return 0;
    switch (CountOccurrences(date, dateSign)) {
    case 1: date = WithImpliedDay(date, dateType, dateSign); break;
    case 2: break;
    default: return 0;
    }
    int64_t fields[3];
    size_t start = 0;
    // Splits at the first two separators, and the third field runs to the end. Each field must be
    // a whole number after trimming, so "2023/1a/05" gives 0.
    for (int i = 0; i < 3; ++i) {
        size_t at = i < 2 ? date.find(dateSign, start) : date.size();
        if (at == std::string::npos || !ReadWholeNumber(Trim(date.substr(start, at - start)), fields[i]))
            return 0;
        start = at + dateSign.size();
    }
    int64_t year, month, day;
    switch (dateType) {
    case dt_MMDDYYYY: year = fields[2]; month = fields[0]; day = fields[1]; break;
    case dt_DDMMYYYY: year = fields[2]; month = fields[1]; day = fields[0]; break;
    case dt_YYMMDD:
    // Adds 1911 to the first field: "112/05/01" yields year 2023.
    case dt_YYYMMDD: year = fields[0] + 1911; month = fields[1]; day = fields[2]; break;
    default: year = fields[0]; month = fields[1]; day = fields[2]; break;
    }
    // Allows day 31 for every month here, so "2023/02/30" passes this check and is refused by
    // TryEncodeDate instead.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return 0;
    double serial = 0;
    if (!TryEncodeDate(int(year), int(month), int(day), serial)) return 0;
    // Day 1 is 0001-01-01, so that every real date counts above "no date".
    return static_cast<int64_t>(serial) + 693594;
}

// ---- rows ------------------------------------------------------------------------------------

namespace {

unsigned char UpperAscii(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c; }

// As comparing the two texts upper-cased (ASCII letters only, never a double-byte character's
// trail byte), without making the upper-cased copies: sorting compares rows many times.
int CompareFolded(const std::string& a, const std::string& b) {
    // The flags record that the previous byte of each text was a lead byte. The current byte is
    // then a trail byte, which is compared without folding and cannot start a new pair.
    bool trailA = false, trailB = false;
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        const unsigned char fa = trailA ? ca : UpperAscii(ca);
        const unsigned char fb = trailB ? cb : UpperAscii(cb);
        trailA = !trailA && IsLeadByte(ca);
        trailB = !trailB && IsLeadByte(cb);
        // Bytes compare unsigned, so bytes above 127 order after all ASCII.
        if (fa != fb) return fa < fb ? -1 : 1;
    }
    // When the common prefix is equal, the shorter text sorts first.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// The sort keys over rows of any shape; `text(row, column)` is a row's text of a column, "" beyond
// its cells.
template <class Row, class Text>
int CompareByKeys(const Row& a, const Row& b, Text text, int sortColumn, bool ascending) {
    // Keys run from the sort column to column 0 and then to column 1, skipping repeats. Sorting by
    // 3 compares 3, 0, 1; by 0 compares 0, 1; by 1 compares 1, 0. A negative column compares only
    // column 0.
    int key = sortColumn;
    int result = 0;
    for (;;) {
        const size_t column = static_cast<size_t>(key < 0 ? 0 : key);
        result = CompareFolded(text(a, column), text(b, column));
        if (result != 0) break;
        if (key == 0 && sortColumn != 1) key = 1;
        else if (sortColumn > 0 && key == sortColumn) key = 0;
        else break;
    }
    // Descending order negates the whole result, tie-break columns included.
    return ascending ? result : -result;
}

// Column 0 is the caption and column n is sub-item n-1; beyond the sub-items it returns an empty
// text. This matches CellOrEmpty, so list items and SelectRows order alike.
std::string ItemText(const TListItem& item, size_t column) {
    if (column == 0) return item.Caption();
    const TStrings& subItems = *item.SubItems();
    return column <= static_cast<size_t>(subItems.Count()) ? subItems.Strings(static_cast<int>(column) - 1)
                                                           : std::string();
}

}  // namespace

// Uses the same key order as CompareItems, so SortedPosition agrees with what Sort produces.
int CompareRows(const SelectRow& a, const SelectRow& b, int sortColumn, bool ascending) {
    return CompareByKeys(a, b, CellOrEmpty, sortColumn, ascending);
}

// Only cd_CaseInsensitive folds case. cd_CheckCase and cd_None both use the caption as it is, and
// RemoveDuplicates skips cd_None altogether.
std::string DuplicateKey(const std::string& caption, TCheckDuplicate rule) {
    return rule == cd_CaseInsensitive ? AnsiUpperCase(caption) : caption;
}


const TTypeInfo& TypeInfoSelectStyle() {
    static const TTypeInfo info = MakeEnumType("TSelectStyle", {"sp_Range", "sp_Discrete", "sp_UserChoice"});
    return info;
}

const TTypeInfo& TypeInfoValueType() {
    static const TTypeInfo info =
        MakeEnumType("TValueType", {"vt_String", "vt_Number", "vt_Date", "vt_Time", "vt_Float", "vt_OtherMask"});
    return info;
}

const TTypeInfo& TypeInfoDateType() {
    static const TTypeInfo info = MakeEnumType(
        "TDateType", {"dt_NoneCare", "dt_YYYYMMDD", "dt_MMDDYYYY", "dt_DDMMYYYY", "dt_YYMMDD", "dt_YYYMMDD"});
    return info;
}

const TTypeInfo& TypeInfoCheckDuplicate() {
    static const TTypeInfo info = MakeEnumType("TCheckDuplicate", {"cd_None", "cd_CheckCase", "cd_CaseInsensitive"});
    return info;
}

// ---- TOruListView ----------------------------------------------------------------------------

const TClassInfo& TOruListView::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TOruListView>("TOruListView", TListView::StaticClassInfo())
            .Bool("ColumnsAutoSize", &TOruListView::ColumnsAutoSize, &TOruListView::SetColumnsAutoSize)
            .Build();
    return info;
}

// Report view, so that columns and sub-items are shown.
TOruListView::TOruListView(TComponent* owner) : TListView(owner) { SetViewStyle(vsReport); }

// Gives the caption as cell 0 followed by every sub-item, the same shape that AddRow and AddRows
// accept.
SelectRow TOruListView::CellsOf(const TListItem& item) {
    SelectRow cells;
    const TStrings& subItems = *item.SubItems();
    cells.reserve(static_cast<size_t>(subItems.Count()) + 1);
    cells.push_back(item.Caption());
    for (int i = 0; i < subItems.Count(); ++i) cells.push_back(subItems[i]);
    return cells;
}

SelectRows TOruListView::Rows() const {
    SelectRows rows;
    rows.reserve(static_cast<size_t>(Items()->Count()));
    for (int i = 0; i < Items()->Count(); ++i) rows.push_back(CellsOf(*Items()->Item(i)));
    return rows;
}

// Refuses an empty row with false. Otherwise the row goes straight to its sorted place when
// sorting is on.
bool TOruListView::AddRow(const SelectRow& cells) {
    if (cells.empty()) return false;
    return Append({&cells, 1}, true);
}

// Appends rows in order and, when sorting is on, sorts once at the end.
bool TOruListView::AddRows(const SelectRows& rows) { return Append(rows, false); }

// Padding, duplicate removal and column sizing run once for all the rows, so that loading n rows
// walks the list a few times instead of once per row. The rows end where adding them one by one
// would leave them: a stable sort keeps equal rows in their arrival order, as placing each after
// the rows it does not order before does.
bool TOruListView::Append(std::span<const SelectRow> rows, bool placeEach) {
    size_t widest = 0;
    for (const SelectRow& row : rows) widest = std::max(widest, row.size());
    // When there are no rows, or every row is empty, nothing changes and the result is success.
    if (widest == 0) return true;
    try {
        while (Columns()->Count() < static_cast<int>(widest))
            Columns()->Add()->SetCaption("Data" + IntToStr(Columns()->Count()));
        // Rows share one number of sub-items: the new rows are padded, or all others grow to them.
        const int subItems = std::max(static_cast<int>(widest) - 1,
                                      Items()->Count() > 0 ? Items()->Item(0)->SubItems()->Count() : 0);
        for (const SelectRow& row : rows) {
            // Empty rows inside a batch are skipped.
            if (row.empty()) continue;
            // Only single adds with sorting on binary-search their place. Batch rows go to the end
            // and are sorted once below.
            const int at = sortRows_ && placeEach ? SortedPosition(row) : Items()->Count();
            FillItem(*Items()->Insert(at), row, subItems);
        }
        // Pads old items too, for the case where the new rows widened the common count.
        for (int i = 0; i < Items()->Count(); ++i) PadSubItems(*Items()->Item(i), subItems);
        if (sortRows_ && !placeEach) Sort();
        // Runs after sorting, so the first of several equal captions in the final order is the one
        // kept.
        RemoveDuplicates();
        if (columnsAutoSize_) AutoSizeColumns();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The cells must not be empty, since cells[0] becomes the caption; Append skips empty rows before
// calling. The update bracket batches the sub-item change notices.
void TOruListView::FillItem(TListItem& item, const SelectRow& cells, int subItems) {
    item.SetCaption(cells[0]);
    TStrings& own = *item.SubItems();
    own.BeginUpdate();
    for (size_t i = 1; i < cells.size(); ++i) own.Add(cells[i]);
    own.EndUpdate();
    PadSubItems(item, subItems);
}

// Only grows the sub-items, never trims them.
void TOruListView::PadSubItems(TListItem& item, int subItems) {
    TStrings& own = *item.SubItems();
    if (own.Count() >= subItems) return;
    own.BeginUpdate();
    while (own.Count() < subItems) own.Add("");
    own.EndUpdate();
}

// Each width is the longest text's byte length, captions included, times the width of "W". For
// example, 10 bytes with "W" 11 pixels wide gives 110 pixels, and a double-byte character counts
// twice.
void TOruListView::AutoSizeColumns() {
    const int w = StringWidth("W");
    for (int k = 0; k < Columns()->Count(); ++k) {
        TListColumn* column = Columns()->Items(k);
        size_t longest = column->Caption().size();
        for (int i = 0; i < Items()->Count(); ++i) {
            const TListItem& item = *Items()->Item(i);
            if (k == 0)
                longest = std::max(longest, item.Caption().size());
            else if (k - 1 < item.SubItems()->Count())
                longest = std::max(longest, item.SubItems()->Strings(k - 1).size());
        }
        column->SetWidth(w * static_cast<int>(longest));
    }
}

// Keeps the first item of each caption key; other cells play no part. Later items are deleted from
// the back so the collected indices stay valid.
void TOruListView::RemoveDuplicates() {
    if (checkDuplicate_ == cd_None) return;
    std::unordered_set<std::string> seen;
    std::vector<int> repeated;
    for (int i = 0; i < Items()->Count(); ++i)
        if (!seen.insert(DuplicateKey(Items()->Item(i)->Caption(), checkDuplicate_)).second) repeated.push_back(i);
    for (auto it = repeated.rbegin(); it != repeated.rend(); ++it) Items()->Delete(*it);
}

// Turning sorting off leaves the current order as it is.
void TOruListView::SetSortRows(bool sortRows) {
    sortRows_ = sortRows;
    if (sortRows_) Sort();
}

int TOruListView::CompareItems(const TListItem& a, const TListItem& b) const {
    return CompareByKeys(a, b, ItemText, sortColumn_, sortAscending_);
}

void TOruListView::Sort() {
    CustomSort([this](TListItem* a, TListItem* b, intptr_t) { return CompareItems(*a, *b); });
}

// A second click on the same column reverses the order, and a new column starts ascending.
void TOruListView::SortByColumn(int column) {
    if (column == sortColumn_) {
        sortAscending_ = !sortAscending_;
    } else {
        sortColumn_ = column;
        sortAscending_ = true;
    }
    Sort();
}

int TOruListView::SortedPosition(const SelectRow& cells) const {
    // After the rows it does not order before, so that equal rows keep their arrival order.
    int low = 0, high = Items()->Count();
    // For example, with key order "A", "B", "B", "C", inserting "B" compares below only "C", so
    // low ends at 3, after both existing B rows.
    while (low < high) {
        const int middle = (low + high) / 2;
        if (CompareRows(cells, CellsOf(*Items()->Item(middle)), sortColumn_, sortAscending_) < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// Reports whether focus actually arrived, since SetFocus can leave it elsewhere.
bool TOruListView::TakeFocus() {
    if (!Focused()) SetFocus();
    return Focused();
}

void TOruListView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    // A left press is dropped when focus cannot be taken, while other buttons pass straight
    // through.
    if (button == mbLeft && !TakeFocus()) return;
    TListView::MouseDown(button, shift, x, y);
}

// Selection is ignored unless focus can be taken.
void TOruListView::UserSelect(TListItem* item, TShiftState shift) {
    if (TakeFocus()) TListView::UserSelect(item, shift);
}

// ---- TOruMaskEdit, TOruCheckBox --------------------------------------------------------------

const TClassInfo& TOruMaskEdit::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TOruMaskEdit>("TOruMaskEdit", TMaskEdit::StaticClassInfo()).Build();
    return info;
}

// muted_ suppresses OnChange while SetEditMask swaps the begin text.
void TOruMaskEdit::Change() {
    if (!muted_) TMaskEdit::Change();
}

const TClassInfo& TOruCheckBox::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TOruCheckBox>("TOruCheckBox", TCheckBox::StaticClassInfo()).Build();
    return info;
}


// ---- TSelectPanel ----------------------------------------------------------------------------

namespace {

// The number of hint lines mapped to children; it must match the array size in HintsChanged.
constexpr int kChildHintCount = 9;

std::unique_ptr<TStringList> MakeList(std::initializer_list<std::string> lines) {
    auto list = std::make_unique<TStringList>();
    list->AddStrings(lines);
    return list;
}

}  // namespace

const TClassInfo& TSelectPanel::StaticClassInfo() {
    static const TClassInfo info = [] {
        using P = TSelectPanel;
        TClassBuilder<P> b("TSelectPanel", TGroupBox::StaticClassInfo());
        PublishWinControl(b);
        PublishCaption(b);
        return b.Creatable()
            .Bool("AutoChangeDateSite", &P::AutoChangeDateSite, &P::SetAutoChangeDateSite)
            .Object("BeginWords", &P::BeginWords, &P::SetBeginWords)
            .Bool("ColumnsAutoSize", &P::ColumnsAutoSize, &P::SetColumnsAutoSize)
            .Bool("CanOpenWin", &P::CanOpenWin, &P::SetCanOpenWin)
            .Enum("CheckDuplicate", TypeInfoCheckDuplicate(), &P::CheckDuplicate, &P::SetCheckDuplicate)
            .Object("ChildHints", &P::ChildHints, &P::SetChildHints)
            .Object("ColumnCaptions", &P::ColumnCaptions, &P::SetColumnCaptions)
            .Object("Columns", &P::Columns, &P::SetColumns)
            .Enum("DateType", TypeInfoDateType(), &P::DateType, &P::SetDateType)
            .Str("DateSign", &P::DateSign, &P::SetDateSign)
            .Str("Discard", &P::Discard, &P::SetDiscard)
            .Str("EditMask", &P::EditMask, &P::SetEditMask)
            .Object("FinalWords", &P::FinalWords, &P::SetFinalWords)
            .Int("GlyphIndex", &P::GlyphIndex, &P::SetGlyphIndex)
            .Str("HintWord", &P::HintWord, &P::SetHintWord)
            .Bool("HideSelection", &P::HideSelection, &P::SetHideSelection)
            .Object("Items", &P::Items, &P::SetItems)
            .Int("OtherHeight", &P::OtherHeight, &P::SetOtherHeight)
            .Int("OtherWidth", &P::OtherWidth, &P::SetOtherWidth)
            .Bool("ShowColumnHeader", &P::ShowColumnHeader, &P::SetShowColumnHeader)
            .Bool("SortListBox", &P::SortListBox, &P::SetSortListBox)
            .Enum("Style", TypeInfoSelectStyle(), &P::Style, &P::SetStyle)
            .Bool("UseDiscard", &P::UseDiscard, &P::SetUseDiscard)
            .Bool("UserChoice", &P::UserChoice, &P::SetUserChoice)
            .Bool("UseVertical", &P::UseVertical, &P::SetUseVertical)
            .Enum("ValueType", TypeInfoValueType(), &P::ValueType, &P::SetValueType)
            .Event("OnOpenWinClick", &P::OnOpenWinClick)
            .Event("OnClearClick", &P::OnClearClick)
            .Event("OnDeleteClick", &P::OnDeleteClick)
            .Event("OnTypeClick", &P::OnTypeClick)
            .Event("OnStyleChanging", &P::OnStyleChanging)
            .Event("OnStyleChange", &P::OnStyleChange)
            .Event("OnItemSelect", &P::OnItemSelect)
            .Event("OnItemChange", &P::OnItemChange)
            .Event("OnItemChanging", &P::OnItemChanging)
            .Build();
    }();
    return info;
}

// Order matters here: the word lists are filled before their OnChange handlers are attached, so
// the initial lines trigger no relayout. Children exist before ForwardEvents and HintsChanged use
// them. Entry 0 of each word list is the horizontal caption and entry 1 the vertical one.
TSelectPanel::TSelectPanel(TComponent* owner)
    : TGroupBox(owner),
      beginWords_(MakeList({"起", "起"})),
      finalWords_(MakeList({"止", "止"})),
      childHints_(MakeList({"用户自定输入方式", "区间选择-起始信息", "区间选择-起始信息开窗", "区间选择-截止信息",
                            "区间选择-截止信息开窗", "多选-己选择的信息", "多选-信息开窗", "多选-删除一笔信息",
                            "多选-删除己选信息"})),
      columnCaptions_(std::make_unique<TStringList>()) {
    // Keeps the position and sets the default size of 353 by 45.
    SetBounds(Left(), Top(), 353, 45);
    CreateChildren();
    ForwardEvents();
    HintsChanged(nullptr);
    beginWords_->OnChange = TNotifyEvent(this, &TSelectPanel::WordsChanged);
    finalWords_->OnChange = TNotifyEvent(this, &TSelectPanel::WordsChanged);
    childHints_->OnChange = TNotifyEvent(this, &TSelectPanel::HintsChanged);
    ShowStyleControls(style_);
    Relayout();
}

// The lists are members destroyed after this body, so their handlers are cleared first to keep
// them from calling back into the panel.
TSelectPanel::~TSelectPanel() {
    beginWords_->OnChange.Clear();
    finalWords_->OnChange.Clear();
    childHints_->OnChange.Clear();
}

template <class T>
T* TSelectPanel::MakeChild(TWinControl* parent) {
    // Owned by the panel, so it appears in ComponentList, and shown inside the given parent.
    T* child = Create<T>(this);
    child->SetParent(parent);
    return child;
}

void TSelectPanel::CreateChildren() {
    chkUserChoice_ = MakeChild<TOruCheckBox>(this);
    chkUserChoice_->SetBounds(16, 17, chkUserChoice_->Width(), chkUserChoice_->Height());
    chkUserChoice_->SetCaption("区间选择");
    // The check starts out mirroring userChoice_.
    chkUserChoice_->SetChecked(userChoice_);

    pnlRange_ = MakeChild<TPanel>(this);
    lblBegin_ = MakeChild<TLabel>(pnlRange_);
    edBegin_ = MakeChild<TOruMaskEdit>(pnlRange_);
    btnBegin_ = MakeChild<TF2Button>(pnlRange_);
    lblFinal_ = MakeChild<TLabel>(pnlRange_);
    edFinal_ = MakeChild<TOruMaskEdit>(pnlRange_);
    btnFinal_ = MakeChild<TF2Button>(pnlRange_);
    pnlList_ = MakeChild<TPanel>(this);
    btnList_ = MakeChild<TF2Button>(pnlList_);
    btnDeleteRow_ = MakeChild<TGSpeedButton>(pnlList_);
    btnClearRows_ = MakeChild<TGSpeedButton>(pnlList_);
    listBox_ = MakeChild<TOruListView>(pnlList_);

    for (TPanel* container : {pnlRange_, pnlList_}) {
        container->SetBevelInner(bvNone);
        container->SetBevelOuter(bvNone);
        container->SetCaption(" ");
    }
    lblBegin_->SetAutoSize(true);
    lblFinal_->SetAutoSize(true);
    // Labels start with entry 1 of the word lists; the layout methods replace these captions with
    // the entry their orientation uses.
    lblBegin_->SetCaption(Words(*beginWords_, 1));
    lblFinal_->SetCaption(Words(*finalWords_, 1));
    for (TOruMaskEdit* edit : {edBegin_, edFinal_}) edit->SetHeight(24);
    for (TF2Button* button : {btnBegin_, btnFinal_, btnList_}) {
        button->SetFlat(true);
        button->SetBounds(0, 0, 23, 23);
        // The three lookup buttons share the panel's glyph index, and SetGlyphIndex keeps them in
        // step later.
        button->SetGlyphIndex(glyphIndex_);
        button->SetNumGlyphs(1);
    }
    btnDeleteRow_->SetFlat(true);
    btnDeleteRow_->SetBounds(0, 0, 23, 23);
    btnDeleteRow_->SetGlyphIndex(47);
    btnClearRows_->SetFlat(true);
    btnClearRows_->SetBounds(0, 0, 23, 23);
    btnClearRows_->SetGlyphIndex(4);

    listBox_->SetCursor(crHandPoint);
    listBox_->SetMultiSelect(true);
    listBox_->SetRowSelect(true);
    listBox_->SetShowColumnHeaders(false);
    listBox_->SetReadOnly(true);
    listBox_->SetHideSelection(false);

    // Children take the panel's ShowHint only at creation.
    for (TControl* child : {static_cast<TControl*>(chkUserChoice_), static_cast<TControl*>(edBegin_),
                            static_cast<TControl*>(edFinal_), static_cast<TControl*>(btnBegin_),
                            static_cast<TControl*>(btnFinal_), static_cast<TControl*>(btnList_),
                            static_cast<TControl*>(btnDeleteRow_), static_cast<TControl*>(btnClearRows_),
                            static_cast<TControl*>(listBox_)})
        child->SetShowHint(ShowHint());
}

// Children report their keys, clicks, mouse and drag events as the panel's own. The edits and
// the list keep themselves as Sender with their own coordinates; for the others the panel is
// Sender and the coordinates are the panel's.
void TSelectPanel::ForwardEvents() {
    // The value controls keep themselves as Sender and keep their own coordinates; key events are
    // forwarded only from them.
    TWinControl* valueControls[] = {edBegin_, edFinal_, listBox_};
    for (TWinControl* child : valueControls) {
        child->OnKeyDown = [this](TObject* sender, Word& key, TShiftState shift) { OnKeyDown(sender, key, shift); };
        child->OnKeyUp = [this](TObject* sender, Word& key, TShiftState shift) { OnKeyUp(sender, key, shift); };
        child->OnKeyPress = [this](TObject* sender, char& key) { OnKeyPress(sender, key); };
    }
    auto isValueControl = [valueControls](const TObject* child) {
        return std::find(std::begin(valueControls), std::end(valueControls), child) != std::end(valueControls);
    };
    auto senderFor = [this, isValueControl](TObject* child) -> TObject* { return isValueControl(child) ? child : this; };
    auto pointFor = [this, isValueControl](TObject* child, int x, int y) {
        if (isValueControl(child)) return TPoint{x, y};
        return static_cast<TControl*>(child)->ClientToParent({x, y}, this);
    };
    auto panelPoint = [this](TObject* child, int x, int y) {
        return static_cast<TControl*>(child)->ClientToParent({x, y}, this);
    };

    for (TControl* child : {static_cast<TControl*>(pnlRange_), static_cast<TControl*>(pnlList_),
                            static_cast<TControl*>(lblBegin_), static_cast<TControl*>(lblFinal_),
                            static_cast<TControl*>(edBegin_), static_cast<TControl*>(edFinal_),
                            static_cast<TControl*>(listBox_)})
        child->OnClick = [this, senderFor](TObject* sender) { OnClick(senderFor(sender)); };
    for (TControl* child : {static_cast<TControl*>(chkUserChoice_), static_cast<TControl*>(pnlRange_),
                            static_cast<TControl*>(pnlList_), static_cast<TControl*>(edBegin_),
                            static_cast<TControl*>(edFinal_), static_cast<TControl*>(listBox_)})
        child->OnDblClick = [this, senderFor](TObject* sender) { OnDblClick(senderFor(sender)); };

    // Every owned control, panels and labels included, gets mouse and drag forwarding. Drag and
    // dock events always report the panel and panel coordinates, even for the value controls.
    for (TComponent* component : ComponentList()) {
        auto* child = dynamic_cast<TControl*>(component);
        if (!child) continue;
        child->OnMouseDown = [=, this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
            TPoint p = pointFor(s, x, y);
            OnMouseDown(senderFor(s), b, sh, p.X, p.Y);
        };
        child->OnMouseUp = [=, this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
            TPoint p = pointFor(s, x, y);
            OnMouseUp(senderFor(s), b, sh, p.X, p.Y);
        };
        child->OnMouseMove = [=, this](TObject* s, TShiftState sh, int x, int y) {
            TPoint p = pointFor(s, x, y);
            OnMouseMove(senderFor(s), sh, p.X, p.Y);
        };
        child->OnDragDrop = [=, this](TObject* s, TObject* source, int x, int y) {
            TPoint p = panelPoint(s, x, y);
            OnDragDrop(this, source, p.X, p.Y);
        };
        child->OnDragOver = [=, this](TObject* s, TObject* source, int x, int y, TDragState state, bool& accept) {
            TPoint p = panelPoint(s, x, y);
            OnDragOver(this, source, p.X, p.Y, state, accept);
        };
        child->OnEndDrag = [=, this](TObject* s, TObject* target, int x, int y) {
            TPoint p = panelPoint(s, x, y);
            OnEndDrag(this, target, p.X, p.Y);
        };
        child->OnEndDock = [=, this](TObject* s, TObject* target, int x, int y) {
            TPoint p = panelPoint(s, x, y);
            OnEndDock(this, target, p.X, p.Y);
        };
        child->OnStartDrag = [this](TObject*, TDragObject*& object) { OnStartDrag(this, object); };
        child->OnStartDock = [this](TObject*, TDragDockObject*& object) { OnStartDock(this, object); };
        if (auto* windowed = dynamic_cast<TWinControl*>(child)) {
            windowed->OnGetSiteInfo = [this](TObject*, TControl* client, TRect& rect, TPoint pos, bool& canDock) {
                OnGetSiteInfo(this, client, rect, pos, canDock);
            };
            windowed->OnUnDock = [this](TObject*, TControl* client, TWinControl* target, bool& allow) {
                OnUnDock(this, client, target, allow);
            };
        }
    }

    // Specific actions for the check, the buttons and the list, each wired to one handler.
    chkUserChoice_->OnClick = TNotifyEvent(this, &TSelectPanel::UserChoiceClick);
    btnBegin_->OnClick = [this](TObject*) { LookupClick(edBegin_); };
    btnFinal_->OnClick = [this](TObject*) { LookupClick(edFinal_); };
    btnList_->OnClick = [this](TObject*) { LookupClick(listBox_); };
    btnDeleteRow_->OnClick = TNotifyEvent(this, &TSelectPanel::DeleteRowClick);
    btnClearRows_->OnClick = TNotifyEvent(this, &TSelectPanel::ClearRowsClick);
    // A header click sorts by that column; a second click on the same header reverses the order.
    listBox_->OnColumnClick = [this](TObject*, TListColumn* column) { listBox_->SortByColumn(column->Index()); };
    listBox_->OnSelectItem = [this](TObject*, TListItem* item, bool selected) {
        // Adds the item's index to what the list reports.
        OnItemSelect(this, item, item->Index(), selected);
    };
    listBox_->OnChange = [this](TObject*, TListItem* item, TItemChange change) { OnItemChange(this, item, change); };
    listBox_->OnChanging = [this](TObject*, TListItem* item, TItemChange change, bool& allow) {
        OnItemChanging(this, item, change, allow);
    };
}

// ---- the condition ---------------------------------------------------------------------------

bool TSelectPanel::IsRangeMode() const {
    // The range edits are in use for sp_Range, and for sp_UserChoice when the choice is checked.
    return style_ == sp_Range || (style_ == sp_UserChoice && userChoice_);
}

// Carries the range texts for every style but discrete and the rows for every style but range, so
// a user-choice condition holds both.
SelectCondition TSelectPanel::Condition() const {
    SelectCondition condition;
    condition.style = style_;
    condition.userChoice = userChoice_;
    if (style_ != sp_Discrete) {
        condition.beginText = BeginText();
        condition.endText = EndText();
    }
    if (style_ != sp_Range) condition.rows = listBox_->Rows();
    return condition;
}

// Clears first, so the loaded rows replace the list instead of joining it.
void TSelectPanel::LoadRowsText(const std::string& text) {
    ClearRows();
    listBox_->AddRows(RowsFromText(text));
}

// Field 1 is the style name, and an unknown name changes nothing. The saved style itself is not
// applied, and SetUserChoice has effect only when the panel already has the user-choice style.
void TSelectPanel::RestoreSaveValue(const std::string& value) {
    const std::string kind = GetDelimitedItem(value, std::string(1, kSaveFieldSep), 1);
    auto field = [&](int index) { return GetDelimitedItem(value, std::string(1, kSaveFieldSep), index); };
    if (kind == "sp_Range") {
        SetBeginText(field(2));
        SetEndText(field(3));
    } else if (kind == "sp_Discrete") {
        try {
            LoadRowsText(field(2));
        } catch (const std::exception&) {
            throw Exception("parse spSaveValue error");
        }
    } else if (kind == "sp_UserChoice") {
        const std::string choice = field(2);
        // Only "True" or "False", in any case, are accepted; other flags leave the panel
        // unchanged.
        if (!SameText(choice, "True") && !SameText(choice, "False")) return;
        const bool range = SameText(choice, "True");
        SetUserChoice(range);
        if (range) {
            SetBeginText(field(3));
            SetEndText(field(4));
        } else {
            try {
                LoadRowsText(field(3));
            } catch (const std::exception&) {
            }
        }
    }
}

// A snapshot of the settings, so the ordering functions work on plain data.
RangeRules TSelectPanel::Rules() const {
    RangeRules rules;
    rules.valueType = valueType_;
    rules.dateType = dateType_;
    rules.dateSign = dateSign_;
    rules.editMask = editMask_;
    rules.blankText = blankText_;
    rules.autoChangeDateSite = autoChangeDateSite_;
    rules.useDiscard = useDiscard_;
    rules.discard = discard_;
    return rules;
}

void TSelectPanel::OrderRange() {
    // Writes only when the text differs, so unchanged texts cause no edit change.
    auto store = [](TOruMaskEdit* edit, const std::string& text) {
        if (edit->Text() != text) edit->SetText(text);
    };
    // The trimmed texts are stored first so the edits show them even when ordering finds a side
    // empty and returns the texts unswapped.
    if (TrimsRangeTexts(editMask_)) {
        store(edBegin_, Trim(BeginText()));
        store(edFinal_, Trim(EndText()));
    }
    RangeTexts ordered = OrderRangeTexts(Rules(), {BeginText(), EndText()});
    store(edBegin_, ordered.begin);
    store(edFinal_, ordered.end);
}

void TSelectPanel::DoExit() {
    // Orders the range before the base exit runs, so exit handlers see the final texts.
    OrderRange();
    TGroupBox::DoExit();
}

// ---- style, user choice, orientation ---------------------------------------------------------

void TSelectPanel::SetStyle(TSelectStyle style) {
    if (style == style_) return;
    TSelectStyle newStyle = style;
    bool accept = true;
    // The handler may veto the change or replace the new style. A replacement equal to the current
    // style still lays out again.
    OnStyleChanging(this, style_, newStyle, accept);
    if (!accept) return;
    ShowStyleControls(newStyle);
    // Swaps in the stored size only when moving into or out of sp_Range with horizontal layout, so
    // each of the two shapes keeps its own size.
    if (newStyle != style_ && (newStyle == sp_Range || style_ == sp_Range) && !useVertical_) ExchangeSize();
    LayoutFor(newStyle);
    // Runs while style_ still holds the old style; the new style is assigned only after the
    // handler returns.
    OnStyleChange(this, style_, newStyle);
    style_ = newStyle;
}

// Ignored outside the user-choice style. When the check already matches, the choice is re-applied
// directly, so layout and OnTypeClick still run.
void TSelectPanel::SetUserChoice(bool userChoice) {
    if (style_ != sp_UserChoice) return;
    if (chkUserChoice_->Checked() != userChoice)
        chkUserChoice_->SetChecked(userChoice);  // its click applies the choice
    else
        ApplyUserChoice();
}

// Outside the user-choice style, the check is put back to match userChoice_.
void TSelectPanel::UserChoiceClick(TObject*) {
    if (style_ == sp_UserChoice)
        ApplyUserChoice();
    else
        chkUserChoice_->SetChecked(userChoice_);  // only the user-choice style changes the choice
}

void TSelectPanel::ApplyUserChoice() {
    // The check is the source of the choice; userChoice_ follows it.
    userChoice_ = chkUserChoice_->Checked();
    LayoutFor(style_);
    ShowStyleControls(style_);
    OnTypeClick(this);
}

void TSelectPanel::SetUseVertical(bool vertical) {
    // Applies only in sp_Range. While loading, only the flag is stored, so the streamed size and
    // layout stay as read.
    if (style_ != sp_Range || vertical == useVertical_) return;
    useVertical_ = vertical;
    if (IsLoading()) return;
    ExchangeSize();
    Relayout();
}

// For example, 353×45 with a stored 200×90 becomes 200×90, and 353×45 is stored. While loading,
// nothing is swapped.
void TSelectPanel::ExchangeSize() {
    if (IsLoading()) return;
    const int width = Width(), height = Height();
    SetBounds(Left(), Top(), otherWidth_, otherHeight_);
    otherWidth_ = width;
    otherHeight_ = height;
}

void TSelectPanel::ShowStyleControls(TSelectStyle style) {
    chkUserChoice_->SetVisible(style == sp_UserChoice);
    // Uses the check's state, not userChoice_, so the two can differ only between a check change
    // and ApplyUserChoice.
    const bool range = style == sp_Range || (chkUserChoice_->Visible() && chkUserChoice_->Checked());
    pnlRange_->SetVisible(range);
    pnlList_->SetVisible(!range);
}

// ---- settings --------------------------------------------------------------------------------

void TSelectPanel::SetBeginWords(const TStrings* words) {
    // The flag keeps WordsChanged from relaying out during Assign, so layout runs once afterwards.
    assigningWords_ = true;
    beginWords_->Assign(words);
    assigningWords_ = false;
    Relayout();
}

void TSelectPanel::SetFinalWords(const TStrings* words) {
    assigningWords_ = true;
    finalWords_->Assign(words);
    assigningWords_ = false;
    Relayout();
}

void TSelectPanel::WordsChanged(TObject* sender) {
    // Outside Assign, edits relayout only once the list holds at least two lines.
    if (!assigningWords_ && static_cast<TStrings*>(sender)->Count() >= 2) Relayout();
}

// Falls back to entry 0, and then to an empty text. A one-line list therefore gives its only line
// to both orientations.
std::string TSelectPanel::Words(const TStrings& words, int entry) const {
    if (entry < words.Count()) return words[entry];
    return words.Count() > 0 ? words[0] : std::string();
}

void TSelectPanel::HintsChanged(TObject*) {
    TControl* children[kChildHintCount] = {chkUserChoice_, edBegin_, btnBegin_, edFinal_, btnFinal_,
                                           listBox_, btnList_, btnDeleteRow_, btnClearRows_};
    const int count = std::min(childHints_->Count(), kChildHintCount);
    for (int i = 0; i < count; ++i) children[i]->SetHint(childHints_->Strings(i));
}

void TSelectPanel::SetCanOpenWin(bool canOpenWin) {
    canOpenWin_ = canOpenWin;
    // Hides or shows all three lookup buttons; the layouts then widen the edits into the buttons'
    // room.
    for (TF2Button* button : {btnBegin_, btnFinal_, btnList_}) button->SetVisible(canOpenWin);
    Relayout();
}

void TSelectPanel::SetCheckDuplicate(TCheckDuplicate rule) {
    // Turning the rule on also turns list sorting on and removes existing duplicates at once,
    // except in range mode. Turning it off restores nothing.
    listBox_->SetCheckDuplicate(rule);
    if (rule == cd_None) return;
    SetSortListBox(true);
    if (!IsRangeMode()) listBox_->RemoveDuplicates();
}

TStrings* TSelectPanel::ColumnCaptions() {
    // Rebuilt from the current columns on each read. The returned list belongs to the panel and is
    // overwritten on the next call.
    columnCaptions_->Clear();
    for (int i = 0; i < Columns()->Count(); ++i) columnCaptions_->Add(Columns()->Items(i)->Caption());
    return columnCaptions_.get();
}

void TSelectPanel::SetColumnCaptions(const TStrings* captions) {
    // A null list leaves no columns.
    Columns()->Clear();
    if (captions)
        for (int i = 0; i < captions->Count(); ++i) Columns()->Add()->SetCaption(captions->Strings(i));
    listBox_->AutoSizeColumns();
}

// The begin edit is cleared under the new mask: an edit losing its mask keeps its text as it
// stands, and the old mask's blanks would count as the blank text of no mask.
void TSelectPanel::SetEditMask(const std::string& mask) {
    editMask_ = mask;
    const std::string beginText = edBegin_->Text();
    // Muted so that swapping the text through the mask change fires no OnChange.
    edBegin_->SetMuted(true);
    edBegin_->SetEditMask(mask);
    edFinal_->SetEditMask(mask);
    edBegin_->SetText("");
    // What an empty edit shows under the new mask becomes the blank text that range ordering and
    // DateNumber treat as empty.
    blankText_ = edBegin_->Text();
    edBegin_->SetText(beginText);
    edBegin_->SetMuted(false);
}

void TSelectPanel::SetGlyphIndex(int index) {
    if (index == glyphIndex_) return;
    glyphIndex_ = index;
    // Only the three lookup buttons follow the index; the delete and clear buttons keep their own
    // glyphs.
    for (TF2Button* button : {btnBegin_, btnFinal_, btnList_}) button->SetGlyphIndex(index);
}

void TSelectPanel::SetHintWord(const std::string& word) {
    chkUserChoice_->SetCaption(word);
    // Widens by 24 pixels beyond the caption for the check box, and makes it 2 pixels taller than
    // one text line.
    chkUserChoice_->SetBounds(chkUserChoice_->Left(), chkUserChoice_->Top(),
                              FontTextWidth(*chkUserChoice_->Font(), word) + 24,
                              FontLineHeight(*chkUserChoice_->Font()) + 2);
}

// ---- focus and state -------------------------------------------------------------------------

void TSelectPanel::SetEnabled(bool enabled) {
    TGroupBox::SetEnabled(enabled);
    // Every owned control, panels and labels included, is set to the same state.
    for (TComponent* component : ComponentList())
        if (auto* child = dynamic_cast<TControl*>(component)) child->SetEnabled(enabled);
}

void TSelectPanel::SetFocus() {
    TGroupBox::SetFocus();
    // In list mode, focus moves on to the list.
    if (!IsRangeMode()) listBox_->SetFocus();
}

// ---- buttons ---------------------------------------------------------------------------------

void TSelectPanel::LookupClick(TWinControl* target) {
    target->SetFocus();
    // The form gets WM_OPENWIN, with the target as its last argument, only when focus reached the
    // target. OnOpenWinClick fires either way.
    if (target->Focused())
        if (TCustomForm* form = FormOfControl(this))
            Application->SendMessage(form, WM_OPENWIN, 0, reinterpret_cast<intptr_t>(target));
    OnOpenWinClick(this, target);
}

void TSelectPanel::DeleteRowClick(TObject*) {
    bool accept = true;
    // The handler may veto the deletion.
    OnDeleteClick(this, accept);
    if (!accept) return;
    TListItems& items = *listBox_->Items();
    // The index advances only past kept items, since each deletion shifts the later items down.
    for (int i = 0; i < items.Count();) {
        if (items[i]->Selected())
            items.Delete(i);
        else
            ++i;
    }
}

void TSelectPanel::ClearRowsClick(TObject*) {
    ClearRows();
    // Focus returns to the list before OnClearClick fires.
    listBox_->SetFocus();
    OnClearClick(this);
}

// ---- layout ----------------------------------------------------------------------------------

// The children end their loading first: the labels size themselves to their words only then, and
// the layout places the edits after the labels.
void TSelectPanel::Loaded() {
    TGroupBox::Loaded();
    for (TComponent* child : std::vector<TComponent*>(ComponentList())) child->EndLoading();
    ShowStyleControls(style_);
    Relayout();
}

void TSelectPanel::Resize() {
    TGroupBox::Resize();
    Relayout();
}

void TSelectPanel::FontChanged() {
    TGroupBox::FontChanged();
    Relayout();
}

// Lays out for the current style; SetStyle calls LayoutFor directly with the style not yet stored.
void TSelectPanel::Relayout() { LayoutFor(style_); }

void TSelectPanel::LayoutFor(TSelectStyle style) {
    // Base-class events can arrive before the children exist.
    if (!listBox_) return;  // still being built
    const TFont& chkFont = *chkUserChoice_->Font();
    chkUserChoice_->SetBounds(chkUserChoice_->Left(), chkUserChoice_->Top(),
                              FontTextWidth(chkFont, chkUserChoice_->Caption()) + 24, FontLineHeight(chkFont) + 2);
    switch (style) {
    case sp_Range:
        chkUserChoice_->SetVisible(false);
        ContainerLayout(pnlRange_, pnlList_);
        if (useVertical_)
            VerticalRangeLayout();
        else
            HorizontalRangeLayout();
        break;
    case sp_Discrete:
        chkUserChoice_->SetVisible(false);
        ContainerLayout(pnlList_, pnlRange_);
        ListLayout();
        break;
    case sp_UserChoice:
        chkUserChoice_->SetVisible(true);
        // Lays out both panels, so switching the choice needs no new layout of the hidden one.
        UserChoiceLayout();
        VerticalRangeLayout();
        ListLayout();
        break;
    }
}

void TSelectPanel::ContainerLayout(TPanel* front, TPanel* back) {
    chkUserChoice_->SendToBack();
    front->BringToFront();
    back->SendToBack();
    const int left = 2;
    // Leaves room for the group caption line. For example, at 353×45 with a 13-pixel line and a
    // 1-pixel bevel, both panels get 2,16 and a size of 348×26.
    const int top = FontLineHeight(*Font()) + 3;
    const int bevel = front->BevelWidth();
    const TRect bounds = Bounds(left, top, Width() - left - bevel - 2, Height() - top - bevel - 2);
    front->SetBoundsRect(bounds);
    back->SetBoundsRect(bounds);
}

void TSelectPanel::UserChoiceLayout() {
    chkUserChoice_->BringToFront();
    chkUserChoice_->SetBounds(16, FontLineHeight(*Font()) + 1, chkUserChoice_->Width(), chkUserChoice_->Height());
    // Both panels share one rectangle below the check; the one for the current choice is raised.
    TPanel* active = userChoice_ ? pnlRange_ : pnlList_;
    TPanel* other = userChoice_ ? pnlList_ : pnlRange_;
    active->BringToFront();
    other->SendToBack();
    const int left = 2;
    const int top = FontLineHeight(*chkUserChoice_->Font()) + chkUserChoice_->Top() + 2;
    const TRect bounds = Bounds(left, top, Width() - left - 2, Height() - top - 2);
    active->SetBoundsRect(bounds);
    other->SetBoundsRect(bounds);
}

void TSelectPanel::HorizontalRangeLayout() {
    lblBegin_->SetCaption(Words(*beginWords_, 0));
    lblFinal_->SetCaption(Words(*finalWords_, 0));
    const int W = pnlRange_->Width(), H = pnlRange_->Height();
    const int BW = btnBegin_->Width(), FW = btnFinal_->Width(), LW = lblFinal_->Width();
    const int top = (H - edBegin_->Height()) / 2;
    lblBegin_->SetBounds(2, top, lblBegin_->Width(), lblBegin_->Height());
    const int room = W - lblBegin_->Left() - lblBegin_->Width();
    // For example, with 334 pixels of room, 23-pixel buttons and a 12-pixel end label, each edit
    // is (334-23-12-23-8)/2-1 = 133 wide.
    const int editWidth = canOpenWin_ ? (room - BW - LW - FW - 8) / 2 - 1 : (room - LW - 4) / 2 - 1;
    edBegin_->SetBounds(lblBegin_->Right() + 1, top, editWidth, edBegin_->Height());
    if (canOpenWin_) btnBegin_->SetBounds(edBegin_->Right() + 2, top, BW, btnBegin_->Height());
    const int finalLeft = canOpenWin_ ? btnBegin_->Right() + 2 : edBegin_->Right() + 4;
    lblFinal_->SetBounds(finalLeft, top, lblFinal_->Width(), lblFinal_->Height());
    // The end edit copies the begin edit's width, so both sides match.
    edFinal_->SetBounds(lblFinal_->Right() + 2, top, edBegin_->Width(), edFinal_->Height());
    if (canOpenWin_) btnFinal_->SetBounds(edFinal_->Right() + 2, top, FW, btnFinal_->Height());
}

void TSelectPanel::VerticalRangeLayout() {
    lblBegin_->SetCaption(Words(*beginWords_, 1));
    lblFinal_->SetCaption(Words(*finalWords_, 1));
    const int W = pnlRange_->Width(), H = pnlRange_->Height();
    const int BW = btnBegin_->Width();
    // Splits the spare height into three gaps. With H 80 and 24-pixel edits, the gap is 10, the
    // begin row sits at 10 and the end row at 44.
    const int gap = (H - edBegin_->Height() - edFinal_->Height()) / 3;
    lblBegin_->SetBounds(2, gap, lblBegin_->Width(), lblBegin_->Height());
    const int room = W - lblBegin_->Left() - lblBegin_->Width();
    const int editWidth = canOpenWin_ ? room - BW - 4 : room - 2;
    edBegin_->SetBounds(lblBegin_->Right() + 2, lblBegin_->Top(), editWidth, edBegin_->Height());
    if (canOpenWin_) btnBegin_->SetBounds(edBegin_->Right() + 1, lblBegin_->Top(), BW, btnBegin_->Height());
    lblFinal_->SetBounds(lblBegin_->Left(), gap + lblBegin_->Top() + edBegin_->Height(), lblFinal_->Width(),
                         lblFinal_->Height());
    edFinal_->SetBounds(edBegin_->Left(), lblFinal_->Top(), edBegin_->Width(), edFinal_->Height());
    if (canOpenWin_) btnFinal_->SetBounds(btnBegin_->Left(), lblFinal_->Top(), btnFinal_->Width(), btnFinal_->Height());
}

void TSelectPanel::ListLayout() {
    // The list fills the panel's height. A right-hand column of lookup, delete and clear buttons
    // is stacked from the top, starting 2 pixels past the list's width.
    listBox_->SetBounds(listBox_->Left(), 0, pnlList_->Width() - listBox_->Left() - btnList_->Width() - 3,
                        pnlList_->Height());
    btnList_->SetBounds(listBox_->Width() + 2, listBox_->Top(), btnList_->Width(), btnList_->Height());
    btnDeleteRow_->SetBounds(btnList_->Left(), btnList_->Bottom(), btnDeleteRow_->Width(), btnDeleteRow_->Height());
    btnClearRows_->SetBounds(btnList_->Left(), btnDeleteRow_->Bottom(), btnClearRows_->Width(),
                             btnClearRows_->Height());
}

}  // namespace krv
