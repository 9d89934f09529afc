/*
 * Parses connection strings into upper-cased key/value pairs, picks an SQLite or PostgreSQL driver
 * from the Provider key, and wraps that driver in a connection that tracks one transaction and
 * caches mapped statement texts. A query maps its T-SQL through the connection (Prepare, then
 * Mapped), binds its parameters by name in placeholder order, runs the statement and keeps every
 * row; its fields read the current row through ValueAt. A session counter ties cached mappings to
 * one connect: reconnecting clears the connection's cache and makes each query map its text again.
 * StaticClassInfo registers both components with their published properties.
 */
#include "platform/KrADO.h"

#include <algorithm>

#include "platform/KrADOPostgres.h"
#include "platform/KrADOSQLite.h"
#include "platform/SysUtils.h"

namespace krv {

// ---- connection strings ---------------------------------------------------------------------

namespace {

// A doubled quote inside stands for one: 'it''s' gives it's. The loop stops before the closing
// quote.
std::string Unquote(const std::string& value) {
    if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') || value.back() != value.front())
        return value;
    const char quote = value.front();
    std::string out;
    for (size_t i = 1; i + 1 < value.size(); ++i) {
        out.push_back(value[i]);
        if (value[i] == quote && value[i + 1] == quote) ++i;
    }
    return out;
}

// The end of the value starting at i: the next ";" outside quotes.
size_t EndOfValue(const std::string& text, size_t i) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // A quoted value is scanned to its closing quote first, so a ";" inside the quotes does not
    // end it; an unclosed quote runs to the end of the text.
    if (i < text.size() && (text[i] == '"' || text[i] == '\'')) {
        const char quote = text[i];
        for (++i; i < text.size(); ++i) {
            if (text[i] != quote) continue;
            if (i + 1 < text.size() && text[i + 1] == quote) {
                ++i;
                continue;
            }
            break;
        }
    }
    // The search starts after the closing quote, so text between that quote and the next ";" still
    // belongs to the value.
    size_t end = text.find(';', i);
    return end == std::string::npos ? text.size() : end;
}

bool IsPostgresProvider(const std::string& provider) {
    const std::string p = UpperCase(provider);
    return p == "POSTGRESQL" || p == "POSTGRES" || p == "PGSQL" || p == "LIBPQ";
}

}  // namespace

TKrADOConnectionString::TKrADOConnectionString(const std::string& text) {
    // Text without any "=" cannot hold key=value pairs.
    if (text.find('=') == std::string::npos) {
        // A bare path names an SQLite file.
        if (!Trim(text).empty()) items_.emplace_back("DATA SOURCE", Trim(text));
        return;
    }
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ';') {  // an empty entry
            ++i;
            continue;
        }
        const size_t eq = text.find('=', i);
        // Trailing text with no "=" is ignored.
        if (eq == std::string::npos) break;
        const size_t end = EndOfValue(text, eq + 1);
        std::string key = UpperCase(Trim(text.substr(i, eq - i)));
        // Example: "Data Source = 'a;b.db' ;Mode=Read" gives DATA SOURCE = a;b.db and MODE = Read.
        // Duplicate keys are all kept; Value returns the first.
        if (!key.empty()) items_.emplace_back(std::move(key), Unquote(Trim(text.substr(eq + 1, end - eq - 1))));
        i = end + 1;
    }
}

// The keys are tried in the order given, so Value({"HOST", "SERVER"}) prefers HOST even when
// SERVER comes earlier in the text.
std::string TKrADOConnectionString::Value(std::initializer_list<const char*> keys) const {
    for (const char* key : keys)
        for (const auto& [k, v] : items_)
            if (k == key) return v;
    return {};
}


// ---- connection -----------------------------------------------------------------------------

const TClassInfo& TKrADOConnection::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TKrADOConnection>("TKrADOConnection", TComponent::StaticClassInfo())
            .Creatable()
            .Str("ConnectionString", &TKrADOConnection::ConnectionString,
                 &TKrADOConnection::SetConnectionString)
            .Bool("LoginPrompt", &TKrADOConnection::LoginPrompt, &TKrADOConnection::SetLoginPrompt)
            .Bool("Connected", &TKrADOConnection::Connected, &TKrADOConnection::SetConnected)
            .Build();
    return info;
}

TKrADOConnection::TKrADOConnection(TComponent* owner) : TComponent(owner) {}

TKrADOConnection::~TKrADOConnection() {
    // Close rolls back an open transaction and may throw from the driver.
    try {
        Close();
    } catch (...) {
        // A destructor must not throw; the server rolls back what was left open.
    }
}

void TKrADOConnection::SetConnectionString(const std::string& text) {
    if (Connected()) throw EDatabaseError("Cannot change the connection string of an open connection");
    connectionString_ = text;
}

bool TKrADOConnection::Connected() const { return driver_ && driver_->Alive(); }

void TKrADOConnection::SetConnected(bool connected) {
    // Connecting while already connected changes nothing; every other case first drops the current
    // driver, even a dead one.
    if (connected && Connected()) return;
    // A driver whose server went away is dropped too, so that connecting again starts afresh.
    DropDriver();
    if (!connected) return;
    // When OpenDriver throws, driver_ stays null and the session number is unchanged.
    driver_ = OpenDriver(TKrADOConnectionString(connectionString_));
    mapped_.clear();
    // Queries compare this number with the one they mapped under, so each maps its text again
    // after a reconnect.
    ++session_;
}

std::shared_ptr<const TPreparedSql> TKrADOConnection::Mapped(const std::string& sql) {
    // Texts built with values inside (a day, a name) would grow the map without end.
    constexpr size_t kMappedTexts = 64;
    // Driver() comes first, so an unconnected call throws before the cache is touched.
    TKrADODriver& driver = Driver();
    if (auto it = mapped_.find(sql); it != mapped_.end()) return it->second;
    // A full cache is emptied whole; queries still holding a mapping keep it alive through their
    // shared pointer.
    if (mapped_.size() >= kMappedTexts) mapped_.clear();
    auto prepared = std::make_shared<const TPreparedSql>(PrepareSql(sql, driver.Dialect()));
    mapped_.emplace(sql, prepared);
    return prepared;
}

std::unique_ptr<TKrADODriver> TKrADOConnection::OpenDriver(const TKrADOConnectionString& settings) {
    const std::string provider = settings.Value({"PROVIDER"});
    // No provider at all, as with a bare file path, means SQLite.
    if (provider.empty() || SameText(provider, "SQLite") || SameText(provider, "SQLite3"))
        return OpenSQLiteDriver(settings);
    if (IsPostgresProvider(provider)) return OpenPostgresDriver(settings);
    throw EDatabaseError("Provider not supported: " + provider);
}

void TKrADOConnection::DropDriver() {
    if (!driver_) return;
    // Moving the driver out first leaves driver_ null even if Rollback throws; the driver is
    // destroyed when this scope ends.
    const std::unique_ptr<TKrADODriver> driver = std::move(driver_);
    const bool rollback = inTransaction_ && driver->Alive();
    inTransaction_ = false;
    if (rollback) driver->Rollback();  // closing the handle would roll back anyway
}

TKrADODriver& TKrADOConnection::Driver() {
    if (!Connected()) throw EDatabaseError("The connection is not open");
    return *driver_;
}

void TKrADOConnection::BeginTrans() {
    TKrADODriver& driver = Driver();
    if (inTransaction_) throw EDatabaseError("A transaction is already active");
    driver.Begin();
    inTransaction_ = true;
}

void TKrADOConnection::CommitTrans() {
    TKrADODriver& driver = Driver();
    if (!inTransaction_) throw EDatabaseError("No transaction is active");
    inTransaction_ = false;  // a failed commit ends the transaction too
    driver.Commit();
}

void TKrADOConnection::RollbackTrans() {
    TKrADODriver& driver = Driver();
    if (!inTransaction_) throw EDatabaseError("No transaction is active");
    inTransaction_ = false;
    driver.Rollback();
}

void TKrADOConnection::RunInTransaction(const std::function<void()>& work) {
    BeginTrans();
    try {
        work();
    } catch (...) {
        // The work may have ended the transaction itself or lost the server; checking Connected
        // keeps RollbackTrans from throwing about a closed connection.
        if (inTransaction_ && Connected()) {
            try {
                RollbackTrans();
            } catch (...) {
                // The first error is the one worth reporting.
            }
        }
        // Cleared even when the rollback failed, so the next BeginTrans is not refused.
        inTransaction_ = false;
        throw;
    }
    // Outside the try: a failing commit is not rolled back here, and CommitTrans has already
    // cleared the flag.
    CommitTrans();
}

int64_t TKrADOConnection::Execute(const std::string& sql) {
    TKrADODriver& driver = Driver();
    // Mapped afresh on each call, without the session cache; any parameter in the text is refused.
    const TPreparedSql prepared = PrepareSql(sql, driver.Dialect());
    if (!prepared.paramNames.empty())
        throw EDatabaseError("Parameter '" + prepared.paramNames.front() + "' has no value");
    return driver.Run(prepared.text, {}).rowsAffected;
}

// ---- fields and parameters ------------------------------------------------------------------

const Variant& TKrADOField::Value() const { return query_->ValueAt(index_); }

// Null reads as the empty or zero value rather than whatever the variant conversion would give.
std::string TKrADOField::AsString() const { return Value().IsNull() ? std::string() : Value().AsString(); }
int TKrADOField::AsInteger() const { return Value().IsNull() ? 0 : Value().AsInteger(); }
int64_t TKrADOField::AsLargeInt() const { return Value().IsNull() ? 0 : Value().AsInt64(); }
double TKrADOField::AsFloat() const { return Value().IsNull() ? 0.0 : Value().AsFloat(); }

double TKrADOField::AsDateTime() const {
    const Variant& value = Value();
    if (value.IsNull()) return 0.0;
    // Non-text values convert through the variant; text must parse as a date and time.
    if (!value.IsText()) return value.AsDate();
    double date = 0;
    const std::string text = value.AsString();
    if (!TryStrToDateTime(text, date)) throw EConvertError("'" + text + "' is not a valid date and time");
    return date;
}

TKrADOParameter& TKrADOParameters::Items(int index) {
    if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    return items_[size_t(index)];
}

TKrADOParameter* TKrADOParameters::FindParam(const std::string& name) {
    // The stored name is compared exactly with the upper-cased name asked for.
    const std::string upper = AnsiUpperCase(name);
    auto it = std::find_if(items_.begin(), items_.end(), [&](const auto& p) { return p.Name() == upper; });
    return it == items_.end() ? nullptr : &*it;
}

TKrADOParameter& TKrADOParameters::ParamByName(const std::string& name) {
    if (TKrADOParameter* param = FindParam(name)) return *param;
    throw EDatabaseError("Parameter '" + name + "' not found");
}

void TKrADOParameters::Unassign() {
    // Rebuilding each parameter under its own name clears both its value and its assigned flag.
    for (TKrADOParameter& param : items_) param = TKrADOParameter(param.Name());
}

void TKrADOParameters::Reset(const std::vector<std::string>& names) {
    items_.clear();
    items_.reserve(names.size());
    for (const std::string& name : names) items_.emplace_back(name);
}

// ---- query ----------------------------------------------------------------------------------

const TClassInfo& TKrADOQuery::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TKrADOQuery>("TKrADOQuery", TComponent::StaticClassInfo())
            .Creatable()
            .Object("Connection", &TKrADOQuery::Connection, &TKrADOQuery::SetConnection)
            .Str("SQL", &TKrADOQuery::SQL, &TKrADOQuery::SetSQL)
            .Bool("Active", &TKrADOQuery::Active, &TKrADOQuery::SetActive)
            .Build();
    return info;
}

TKrADOQuery::TKrADOQuery(TComponent* owner) : TComponent(owner) {}

TKrADOQuery::~TKrADOQuery() = default;

void TKrADOQuery::SetConnection(TKrADOConnection* connection) {
    if (connection_ == connection) return;
    Close();
    // The free notification makes Notification clear connection_ when the connection is destroyed.
    if (connection_) connection_->RemoveFreeNotification(this);
    connection_ = connection;
    if (connection_) connection_->FreeNotification(this);
}

void TKrADOQuery::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == connection_) {
        connection_ = nullptr;
        // Forgetting preparedFor_ forces a new mapping even if a later connection shares the old
        // address.
        preparedFor_ = nullptr;
    }
}

void TKrADOQuery::SetSQL(const std::string& sql) {
    Close();
    // The same text again (a statement run once per row) keeps its mapping; the values go.
    if (sql == sql_) {
        parameters_.Unassign();
        return;
    }
    sql_ = sql;
    // A null preparedFor_ makes the next Prepare map the new text.
    preparedFor_ = nullptr;
    // Connected, the mapping names the parameters too; otherwise they are read from the text.
    if (connection_ && connection_->Connected()) {
        // Prepare needs a connected connection_; the mapped text gives the parameter names in
        // placeholder order.
        Prepare();
        parameters_.Reset(prepared_->paramNames);
    } else {
        parameters_.Reset(SqlParamNames(sql_));
    }
}

void TKrADOQuery::Prepare() {
    // Needs connection_ set. A mapping is reused only for the same connection and the same
    // session.
    if (preparedFor_ == connection_ && preparedSession_ == connection_->Session()) return;
    prepared_ = connection_->Mapped(sql_);
    preparedFor_ = connection_;
    preparedSession_ = connection_->Session();
}

TKrADOResult TKrADOQuery::Run() {
    if (!connection_) throw EDatabaseError(Name() + ": Missing Connection or ConnectionString");
    // Driver() runs before Prepare, so a closed connection raises "not open" rather than failing
    // inside the mapping.
    TKrADODriver& driver = connection_->Driver();
    Prepare();
    std::vector<const Variant*> values;
    values.reserve(prepared_->paramNames.size());
    for (const std::string& name : prepared_->paramNames) {
        const TKrADOParameter& param = parameters_.ParamByName(name);
        // An unset parameter would otherwise write or match NULL without anyone noticing.
        if (!param.Assigned()) throw EDatabaseError("Parameter '" + name + "' has no value");
        // Pointers into parameters_ stay valid for the driver call below because nothing changes
        // the list meanwhile.
        values.push_back(&param.Value());
    }
    return driver.Run(prepared_->text, values);
}

void TKrADOQuery::TakeResult(TKrADOResult&& result) {
    result_ = std::move(result);
    fields_.clear();
    fieldIndex_.clear();
    fields_.reserve(result_.columns.size());
    for (size_t i = 0; i < result_.columns.size(); ++i) {
        // Each field keeps a pointer to this query and reads from result_ through ValueAt.
        fields_.emplace_back(*this, result_.columns[i], i);
        // emplace keeps the first column when two columns share a name.
        fieldIndex_.emplace(AnsiUpperCase(result_.columns[i]), i);
    }
    row_ = 0;
}

void TKrADOQuery::Open() {
    Close();
    TakeResult(Run());
    active_ = true;
}

void TKrADOQuery::Close() {
    active_ = false;
    // An empty result also clears the fields and resets the row.
    TakeResult({});
}

int64_t TKrADOQuery::ExecSQL() {
    Close();
    // Any rows the statement returns are discarded; only the count is kept.
    return Run().rowsAffected;
}

void TKrADOQuery::Next() {
    // Next stops at Eof, so row_ never passes the row count.
    if (!Eof()) ++row_;
}

const TKrADOField& TKrADOQuery::Fields(int index) const {
    if (index < 0 || index >= FieldCount()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    return fields_[size_t(index)];
}

const TKrADOField* TKrADOQuery::FindField(const std::string& name) const {
    auto it = fieldIndex_.find(AnsiUpperCase(name));
    return it == fieldIndex_.end() ? nullptr : &fields_[it->second];
}

const TKrADOField& TKrADOQuery::FieldByName(const std::string& name) const {
    if (const TKrADOField* field = FindField(name)) return *field;
    throw EDatabaseError("Field '" + name + "' not found");
}

const Variant& TKrADOQuery::ValueAt(size_t index) const {
    static const Variant kNull = Variant::Null();
    // Past the last row, or for a column the row lacks, the shared null is returned.
    if (Eof() || index >= result_.rows[row_].size()) return kNull;
    return result_.rows[row_][index];
}

}  // namespace krv
