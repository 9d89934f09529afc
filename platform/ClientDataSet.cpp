/*
 * Loads a provider's records from the application server into a local copy, then browses, sorts,
 * searches and edits that copy. Open and Refresh go through Load, which fetches and checks the
 * answer, resolves the index, checks existing fields and computes the sort order before any member
 * changes; only then are fields bound and records, index and order swapped in. records_ keeps the
 * provider's order while order_ maps cursor positions to record numbers, so every read goes
 * through order_[cursor_]. Edit copies the current record into editBuffer_, field writes go there,
 * and Post writes it back and re-places the record in order_; moving the cursor posts a pending
 * edit first.
 */
#include "platform/ClientDataSet.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <set>

#include "platform/Dispatch.h"
#include "platform/SocketConnection.h"

namespace krv {

namespace {

// The longest text a string field holds; longer texts make the field a memo.
constexpr size_t kMaxStringFieldBytes = 255;

bool IsList(const Variant& v) { return v.IsArray() && v.DimCount() == 1; }

// Booleans and dates count as numbers, so they compare by their AsFloat value alongside integers
// and floats.
bool IsNumber(const Variant& v) {
    switch (v.Kind()) {
        case VarKind::Integer:
        case VarKind::Float:
        case VarKind::Boolean:
        case VarKind::Date:
            return true;
        default:
            return false;
    }
}

// Folds any comparison result to -1, 0 or 1, e.g. Sign(-7) is -1.
int Sign(int value) { return (value > 0) - (value < 0); }

// Byte order, optionally with ASCII letters folded; a trail byte is never folded. Both texts
// share their lead/trail state up to the first difference, so one state serves both.
int CompareBytes(const std::string& a, const std::string& b, bool caseInsensitive) {
    if (!caseInsensitive) return Sign(a.compare(b));
    const size_t common = std::min(a.size(), b.size());
    bool trail = false;
    for (size_t i = 0; i < common; ++i) {
        unsigned char x = a[i], y = b[i];
        if (!trail) {
            // Only lowercase letters fold, e.g. 'a' becomes 'A', so "abc" and "ABC" compare equal.
            if (x >= 'a' && x <= 'z') x -= 'a' - 'A';
            if (y >= 'a' && y <= 'z') y -= 'a' - 'A';
        }
        if (x != y) return x < y ? -1 : 1;
        // Reaching here means the two bytes matched, so a's byte decides for both texts: the byte
        // after a lead byte is a trail, and the byte after that starts fresh.
        trail = !trail && IsLeadByte(static_cast<unsigned char>(a[i]));
    }
    // On an equal common prefix the shorter text comes first, e.g. "AB" before "ABC".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Nulls first, numbers by value (not-a-number after every other number, as sorting needs one
// order), everything else as text.
int CompareCells(const Variant& a, const Variant& b, bool caseInsensitive) {
    const bool aNull = a.IsNull() || a.IsEmpty(), bNull = b.IsNull() || b.IsEmpty();
    // A null before a non-null gives 0 - 1 = -1; two nulls give 0.
    if (aNull || bNull) return int(bNull) - int(aNull);
    if (IsNumber(a) && IsNumber(b)) {
        const double x = a.AsFloat(), y = b.AsFloat();
        // With x not-a-number and y = 2 this gives 1 - 0 = 1; two not-a-numbers give 0.
        if (std::isnan(x) || std::isnan(y)) return int(std::isnan(x)) - int(std::isnan(y));
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Two narrow texts are compared directly; any other mix is compared through its VarToStr text.
    if (a.IsNarrowText() && b.IsNarrowText()) return CompareBytes(a.NarrowRef(), b.NarrowRef(), caseInsensitive);
    return CompareBytes(VarToStr(a), VarToStr(b), caseInsensitive);
}

// Compares a record's first `count` index fields with the values keyAt(0 .. count-1).
template <class KeyAt>
int CompareOnIndex(const std::vector<int>& columns, TIndexOptions options, const std::vector<Variant>& record,
                   KeyAt keyAt, size_t count) {
    // count may be smaller than the index's field count, which lets FindKey match on leading
    // fields only.
    for (size_t i = 0; i < count; ++i) {
        const int c = CompareCells(record[size_t(columns[i])], keyAt(i), options & ixCaseInsensitive);
        // Descending negates each field's result, so nulls come last as well.
        if (c != 0) return options & ixDescending ? -c : c;
    }
    return 0;
}

// Case-insensitive lookup; the first match wins and -1 means absent.
int ColumnOf(const std::vector<std::string>& names, const std::string& fieldName) {
    for (size_t i = 0; i < names.size(); ++i)
        if (SameText(names[i], fieldName)) return int(i);
    return -1;
}

// A column's kind from its values: the first non-null value decides; text that a string field
// cannot hold makes it a memo.
TFieldType ColumnType(const std::vector<std::vector<Variant>>& rows, size_t column) {
    TFieldType type = ftUnknown;
    for (const auto& row : rows) {
        const Variant& v = row[column];
        // Narrow text is measured in bytes, wide text in its own units.
        if (v.IsText()) {
            const size_t length = v.IsNarrowText() ? v.NarrowRef().size() : v.WideRef().size();
            // The length test runs for every row, even after the type is decided, so one 300-byte
            // text anywhere makes the column a memo.
            if (length > kMaxStringFieldBytes) return ftMemo;
        }
        // Only the first non-null value sets the type: for null, 5, "x" the column is ftInteger.
        if (type != ftUnknown || v.IsNull() || v.IsEmpty()) continue;
        switch (v.Kind()) {
            case VarKind::Integer: type = ftInteger; break;
            case VarKind::Float: type = ftFloat; break;
            case VarKind::Boolean: type = ftBoolean; break;
            case VarKind::Date: type = ftDateTime; break;
            default: type = ftString; break;
        }
    }
    // A column with no rows or only nulls becomes a string field.
    return type == ftUnknown ? ftString : type;
}

std::vector<std::string> SplitFieldNames(const std::string& fields) {
    std::vector<std::string> names;
    size_t start = 0;
    // The `<=` takes the piece after the last ';'; for "A; ;B;" the pieces are "A", "", "B" and
    // "", and only "A" and "B" are kept.
    while (start <= fields.size()) {
        const size_t end = std::min(fields.find(';', start), fields.size());
        if (std::string name = Trim(fields.substr(start, end - start)); !name.empty()) names.push_back(name);
        start = end + 1;
    }
    return names;
}

}  // namespace

// ---- index definitions -------------------------------------------------------------------------

TIndexDef& TIndexDefs::Add(const std::string& name, const std::string& fields, TIndexOptions options) {
    // Duplicate names are not checked; Find answers the first.
    return defs_.emplace_back(TIndexDef{name, fields, options});
}

const TIndexDef* TIndexDefs::Find(const std::string& name) const {
    auto it = std::find_if(defs_.begin(), defs_.end(), [&](const TIndexDef& d) { return SameText(d.Name, name); });
    return it == defs_.end() ? nullptr : &*it;
}

const TIndexDef& TIndexDefs::Items(int index) const {
    // Raises EListError for an index outside 0 .. Count()-1.
    if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    return defs_[size_t(index)];
}

// ---- the data set -------------------------------------------------------------------------------

struct TClientDataSet::Fetched {
    std::vector<std::string> names;
    std::vector<Record> rows;
};

const TClassInfo& TClientDataSet::StaticClassInfo() {
    // Built once, on first call; registers the class under its parent with the two string
    // properties and their setters.
    static const TClassInfo info =
        TClassBuilder<TClientDataSet>("TClientDataSet", TDataSet::StaticClassInfo())
            .Creatable()
            .Str("ProviderName", &TClientDataSet::ProviderName, &TClientDataSet::SetProviderName)
            .Str("IndexName", &TClientDataSet::IndexName, &TClientDataSet::SetIndexName)
            .Build();
    return info;
}

Variant TClientDataSet::ServerObject() const {
    if (!remoteServer_) DatabaseError("Missing RemoteServer");
    if (providerName_.empty()) DatabaseError("Missing ProviderName");
    const Variant& server = remoteServer_->AppServer();
    // Rejects both a non-dispatch value and a null dispatch.
    if (!server.IsDispatch() || !server.AsDispatch()) DatabaseError("The remote server has no application server object");
    return server;
}

TClientDataSet::Fetched TClientDataSet::Fetch() const {
    Variant answer = DispatchCall(ServerObject(), "AS_GetRecords", {Variant(providerName_)});
    const std::string provider = "Provider \"" + providerName_ + "\"";
    // A text answer is taken as the server's error message.
    if (answer.IsText()) DatabaseError(provider + " answered: " + VarToStr(answer));
    if (!IsList(answer) || answer.ElementCount() != 2)
        DatabaseError(provider + " answered no [field names, rows]");

    Fetched fetched;
    const Variant& names = answer.Elements()[0];
    if (!IsList(names) || names.ElementCount() == 0) DatabaseError(provider + " answered no field names");
    std::set<std::string> seen;
    for (const Variant& name : names.Elements()) {
        // Names are compared in upper case, so "Id" and "ID" count as a repeat; this keeps
        // ColumnOf's case-insensitive lookup unambiguous.
        if (!name.IsText() || Trim(VarToStr(name)).empty() || !seen.insert(UpperCase(VarToStr(name))).second)
            DatabaseError(provider + " answered an empty, repeated or non-text field name");
        fetched.names.push_back(VarToStr(name));
    }

    Variant& rows = answer.Elements()[1];
    // Empty rows still give names, so fields are bound and the set opens with no records.
    if (rows.IsEmpty()) return fetched;  // nothing was loaded into the provider yet
    if (!IsList(rows)) DatabaseError(provider + " answered rows that are no list");
    fetched.rows.reserve(size_t(rows.ElementCount()));
    for (Variant& row : rows.Elements()) {
        // Rows are counted from 1 in messages, e.g. the third row is "row 3".
        const std::string which = provider + " row " + IntToStr(int64_t(fetched.rows.size()) + 1);
        if (!IsList(row) || size_t(row.ElementCount()) != fetched.names.size())
            DatabaseError(which + " does not hold one value per field");
        for (const Variant& cell : row.Elements())
            if (cell.IsArray() || cell.IsDispatch()) DatabaseError(which + " holds a value that is no field value");
        // Moves the cells out of the answer, which is dropped when Fetch returns.
        fetched.rows.push_back(std::move(row.Elements()));
    }
    return fetched;
}

TClientDataSet::ActiveIndex TClientDataSet::ResolveIndex(const std::string& name,
                                                         const std::vector<std::string>& names) const {
    ActiveIndex index;
    // No index name gives no columns: the provider's order, and FindKey refuses.
    if (name.empty()) return index;
    const TIndexDef* def = indexDefs_.Find(name);
    if (!def) DatabaseError("Index '" + name + "' not found");
    for (const std::string& field : SplitFieldNames(def->Fields)) {
        const int column = ColumnOf(names, field);
        // An unknown field raises here, before Load changes anything.
        if (column < 0) DatabaseError("Field '" + field + "' not found");
        index.columns.push_back(column);
    }
    index.options = def->Options;
    return index;
}

void TClientDataSet::CheckFieldsAnswered(const std::vector<std::string>& names) const {
    // Fields already held, e.g. from an earlier Open, must all be answered.
    for (int i = 0; i < FieldCount(); ++i)
        if (ColumnOf(names, Fields(i)->FieldName()) < 0) DatabaseError("Field '" + Fields(i)->FieldName() + "' not found");
}

void TClientDataSet::BindFields(const std::vector<std::string>& names, const std::vector<Record>& rows) {
    for (size_t column = 0; column < names.size(); ++column) {
        // An existing field is reused, so it keeps its settings; the column is its position among
        // the answered names.
        TField* field = FindField(names[column]);
        if (!field) field = AddField(names[column]);
        BindField(*field, int(column), ColumnType(rows, column));
    }
}

// Everything that can fail runs before the data set changes, so a failed load leaves it as it was.
void TClientDataSet::Load() {
    Fetched fetched = Fetch();
    ActiveIndex index = ResolveIndex(indexName_, fetched.names);
    CheckFieldsAnswered(fetched.names);
    std::vector<int> order = IndexOrder(fetched.rows, index);
    // The first step that changes the data set, so it must follow every check above.
    BindFields(fetched.names, fetched.rows);
    columnNames_ = std::move(fetched.names);
    records_ = std::move(fetched.rows);
    index_ = std::move(index);
    order_ = std::move(order);
    editBuffer_.clear();
    state_ = dsBrowse;
}

void TClientDataSet::Open() {
    // Only a closed set fetches; Open on an open set does nothing.
    if (state_ != dsInactive) return;
    Load();
    // Load leaves cursor_ untouched; First puts it on position 0 and sets the flags.
    First();
}

void TClientDataSet::Close() {
    state_ = dsInactive;
    records_.clear();
    order_.clear();
    editBuffer_.clear();
    cursor_ = 0;
    // A closed set reports both Bof and Eof.
    bof_ = eof_ = true;
    DataEvent();
}

void TClientDataSet::Refresh() {
    // A pending edit is posted first, then dropped by Load along with the other local changes.
    CheckBrowseMode();
    const int recNo = RecNo();
    Load();
    First();
    // At record 5 of 8 and a reload of 3, this moves to position 2, the last record; at record 1
    // First already placed it.
    if (recNo > 1 && !records_.empty()) MoveTo(std::min(recNo, RecordCount()) - 1);
    DataEvent();
}

void TClientDataSet::SetIndexName(const std::string& name) {
    // A closed set only stores the name; it is resolved at the next Open.
    if (state_ == dsInactive) {
        indexName_ = name;
        return;
    }
    CheckBrowseMode();
    ActiveIndex index = ResolveIndex(name, columnNames_);
    std::vector<int> order = IndexOrder(records_, index);
    // The record number, not the position, is kept so the cursor can follow the same record after
    // re-sorting.
    const int current = records_.empty() ? -1 : order_[size_t(cursor_)];
    indexName_ = name;
    index_ = std::move(index);
    order_ = std::move(order);
    if (current >= 0) MoveTo(int(std::find(order_.begin(), order_.end(), current) - order_.begin()));
    DataEvent();
}

bool TClientDataSet::Precedes(const std::vector<Record>& records, const ActiveIndex& index, int a, int b) {
    const Record& other = records[size_t(b)];
    const int c = CompareOnIndex(index.columns, index.options, records[size_t(a)],
                                 [&](size_t i) -> const Variant& { return other[size_t(index.columns[i])]; },
                                 index.columns.size());
    // Ties fall to the lower record number, so equal keys keep the provider's order even though
    // std::sort is not stable, e.g. records 2 and 5 with equal keys give 2 first.
    return c < 0 || (c == 0 && a < b);
}

std::vector<int> TClientDataSet::IndexOrder(const std::vector<Record>& records, const ActiveIndex& index) {
    std::vector<int> order(records.size());
    std::iota(order.begin(), order.end(), 0);
    // Without index columns the order stays 0, 1, 2, ..., the provider's order.
    if (!index.columns.empty())
        std::sort(order.begin(), order.end(), [&](int a, int b) { return Precedes(records, index, a, b); });
    return order;
}

void TClientDataSet::CheckActive() const {
    if (state_ == dsInactive) DatabaseError("Cannot perform this operation on a closed dataset");
}

void TClientDataSet::CheckBrowseMode() {
    CheckActive();
    // Moving while editing keeps the edit by posting it.
    if (state_ == dsEdit) Post();
}

void TClientDataSet::MoveTo(int position) {
    cursor_ = position;
    // Clears both flags; callers at an end set the one they need afterwards.
    bof_ = eof_ = false;
}

void TClientDataSet::First() {
    CheckBrowseMode();
    cursor_ = 0;
    bof_ = true;
    // An empty set is then at both Bof and Eof.
    eof_ = records_.empty();
    DataEvent();
}

void TClientDataSet::Last() {
    CheckBrowseMode();
    // std::max keeps the cursor at 0 for an empty set instead of -1.
    cursor_ = std::max(RecordCount() - 1, 0);
    eof_ = true;
    bof_ = records_.empty();
    DataEvent();
}

void TClientDataSet::Next() {
    CheckBrowseMode();
    // At the last record Next stays put and only sets Eof.
    if (cursor_ + 1 < RecordCount())
        MoveTo(cursor_ + 1);
    else
        eof_ = true;
    DataEvent();
}

void TClientDataSet::Prior() {
    CheckBrowseMode();
    if (cursor_ > 0)
        MoveTo(cursor_ - 1);
    else
        bof_ = true;
    DataEvent();
}

bool TClientDataSet::FindKey(const std::vector<Variant>& keyValues) {
    CheckBrowseMode();
    if (index_.columns.empty()) DatabaseError("No index currently active");
    // Fewer values than index fields are allowed and match the leading fields.
    if (keyValues.size() > index_.columns.size()) DatabaseError("Too many key values for index '" + indexName_ + "'");
    auto compare = [&](int record) {
        return CompareOnIndex(index_.columns, index_.options, records_[size_t(record)],
                              [&](size_t i) -> const Variant& { return keyValues[i]; }, keyValues.size());
    };
    // order_ is sorted by the index, so the records below the keys form a prefix; the binary
    // search finds its end. With keys {"B"} over A, B, B, C it lands on position 1, the first "B".
    auto found = std::partition_point(order_.begin(), order_.end(), [&](int record) { return compare(record) < 0; });
    // No equal record: cursor and flags stay as they were.
    if (found == order_.end() || compare(*found) != 0) return false;
    MoveTo(int(found - order_.begin()));
    DataEvent();
    return true;
}

void TClientDataSet::Edit() {
    CheckActive();
    // A second Edit keeps the buffer and its changes.
    if (state_ == dsEdit) return;
    if (records_.empty()) DatabaseError("Cannot edit an empty dataset");
    // The buffer copies the current record; FieldValue reads from it while editing.
    editBuffer_ = records_[size_t(order_[size_t(cursor_)])];
    state_ = dsEdit;
    DataEvent();
}

void TClientDataSet::Post() {
    // Raises outside edit mode; CheckBrowseMode calls Post only while editing.
    if (state_ != dsEdit) DatabaseError("Dataset not in edit or insert mode");
    const int record = order_[size_t(cursor_)];
    records_[size_t(record)] = std::move(editBuffer_);
    editBuffer_.clear();
    state_ = dsBrowse;
    // The edited key may move the record: take it out and put it back at its place.
    order_.erase(order_.begin() + cursor_);
    auto place = std::partition_point(order_.begin(), order_.end(), [&](int other) { return Precedes(records_, index_, other, record); });
    // The cursor follows the record to its new position.
    MoveTo(int(order_.insert(place, record) - order_.begin()));
    DataEvent();
}

void TClientDataSet::Cancel() {
    // Cancel outside edit mode does nothing; the record was never touched, only the buffer.
    if (state_ != dsEdit) return;
    editBuffer_.clear();
    state_ = dsBrowse;
    DataEvent();
}

const Variant& TClientDataSet::FieldValue(const TField& field) const {
    // A static null so the empty case can still be returned by reference.
    static const Variant kNull = Variant::Null();
    CheckActive();
    // The field must be bound to a column of the last load, whatever the state.
    if (field.FieldNo() < 0 || size_t(field.FieldNo()) >= columnNames_.size())
        DatabaseError("Field '" + field.FieldName() + "' is not bound to the data");
    // While editing, reads see the unposted values.
    if (state_ == dsEdit) return editBuffer_[size_t(field.FieldNo())];
    if (records_.empty()) return kNull;
    return records_[size_t(order_[size_t(cursor_)])][size_t(field.FieldNo())];
}

void TClientDataSet::SetFieldValue(const TField& field, const Variant& value) {
    CheckActive();
    if (state_ != dsEdit) DatabaseError("Dataset not in edit or insert mode");
    // Called only for its checks; the value is discarded.
    FieldValue(field);  // checks the binding
    // Only the buffer changes; Post keeps it and Cancel drops it.
    editBuffer_[size_t(field.FieldNo())] = value;
    DataEvent();
}

}  // namespace krv
