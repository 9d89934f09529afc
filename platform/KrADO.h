// Connection and query components for the company database.
//
// The connection string picks the driver:
//   - a plain file path, or "Provider=SQLite;Data Source=<path>[;Database=<name>][;Mode=Read]":
//     the embedded SQLite database in that file, which must exist (an empty file is an empty
//     database). Its name for `name..table` is Database, else the file name without extension;
//   - "Provider=PostgreSQL;Host=<name or socket folder>;Port=<n>;Database=<name>;User ID=<user>;
//     Password=<password>[;Mode=Read][;Connect Timeout=<s>]": a PostgreSQL server through libpq.
// Keys ignore case; a value may be quoted with " or ' (doubling the quote inside) to hold ";".
//
// Text is stored as the bytes the program hands over (the code page of the company database, GB
// by default) and read back unchanged: SQLite keeps the bytes as they are; a PostgreSQL database
// created with the SQL_ASCII encoding does the same, while one with a real encoding converts
// from and to the system code page on the connection (GBK for 936, BIG5 for 950), once each way.
//
// Statements are written in T-SQL with named parameters ":NAME" (see KrADODialect.h for the forms
// that are mapped); parameters are always bound, never pasted into the text. Every failure raises
// EDatabaseError carrying the driver's message.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/Classes.h"
#include "platform/DB.h"
#include "platform/KrADODialect.h"
#include "platform/Variant.h"

namespace krv {

// A row would repeat the value of a primary or unique key: a caller that numbers rows itself
// (highest number + 1) can tell this apart and number again.
KRV_DECLARE_EXCEPTION(EKeyViolation, EDatabaseError);

// ---- connection strings and drivers ---------------------------------------------------------

class TKrADOConnectionString {
public:
    explicit TKrADOConnectionString(const std::string& text);
    // The value of the first of `keys` (written in upper case) that the text names in any case,
    // or "".
    std::string Value(std::initializer_list<const char*> keys) const;

private:
    std::vector<std::pair<std::string, std::string>> items_;  // keys upper-cased
};

struct TKrADOResult {
    std::vector<std::string> columns;
    std::vector<std::vector<Variant>> rows;
    int64_t rowsAffected = 0;
};

// What one database engine does for the components. Parameters come in placeholder order.
class TKrADODriver {
public:
    virtual ~TKrADODriver() = default;
    virtual const TSqlDialect& Dialect() const = 0;
    // Runs one statement. More than one statement in the text is refused.
    virtual TKrADOResult Run(const std::string& sql, const std::vector<const Variant*>& params) = 0;
    virtual void Begin() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    // False once the server has gone away; the connection then counts as closed.
    virtual bool Alive() const { return true; }
};

// ---- connection -----------------------------------------------------------------------------

class TKrADOConnection : public TComponent {
    KRV_CLASS(TKrADOConnection)
    explicit TKrADOConnection(TComponent* owner);
    ~TKrADOConnection() override;

    const std::string& ConnectionString() const { return connectionString_; }
    // Raises EDatabaseError while connected.
    void SetConnectionString(const std::string& text);
    // No dialog is ever shown: the credentials come from the connection string.
    bool LoginPrompt() const { return loginPrompt_; }
    void SetLoginPrompt(bool prompt) { loginPrompt_ = prompt; }

    bool Connected() const;
    void SetConnected(bool connected);
    void Open() { SetConnected(true); }
    // Rolls back a transaction still open.
    void Close() { SetConnected(false); }

    // One transaction at a time; BeginTrans on SQLite takes the write lock at once, so that a
    // value read inside the transaction cannot change before the transaction writes.
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const { return inTransaction_; }
    // Runs `work` inside a transaction: committed when it returns, rolled back when it throws.
    void RunInTransaction(const std::function<void()>& work);

    // Runs a statement without parameters, as written in T-SQL; the number of rows changed.
    int64_t Execute(const std::string& sql);

    // The open driver; raises EDatabaseError when not connected.
    TKrADODriver& Driver();
    // `sql` mapped for the driver, kept for the session: a statement run once per row is
    // mapped once.
    std::shared_ptr<const TPreparedSql> Mapped(const std::string& sql);
    // Changes with every connect, so that statements mapped for one session are mapped again.
    uint64_t Session() const { return session_; }

private:
    static std::unique_ptr<TKrADODriver> OpenDriver(const TKrADOConnectionString& settings);
    void DropDriver();

    std::string connectionString_;
    bool loginPrompt_ = true;
    bool inTransaction_ = false;
    uint64_t session_ = 0;
    std::unique_ptr<TKrADODriver> driver_;
    std::unordered_map<std::string, std::shared_ptr<const TPreparedSql>> mapped_;
};

// ---- query ----------------------------------------------------------------------------------

class TKrADOQuery;

// A column of the open query, read from the current row; before the first row and at the end of
// the data it reads as null.
class TKrADOField {
public:
    TKrADOField(const TKrADOQuery& query, std::string name, size_t index)
        : query_(&query), name_(std::move(name)), index_(index) {}
    const std::string& FieldName() const { return name_; }
    const Variant& Value() const;
    bool IsNull() const { return Value().IsNull(); }
    // Null reads as "" and 0.
    std::string AsString() const;
    int AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    // Text in the form "yyyy-mm-dd hh:nn:ss.zzz" (what GETDATE() gives) converts; other text that
    // is no date raises EConvertError.
    double AsDateTime() const;

private:
    const TKrADOQuery* query_;
    std::string name_;
    size_t index_;
};

class TKrADOParameter {
public:
    explicit TKrADOParameter(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }
    const Variant& Value() const { return value_; }
    void SetValue(Variant value) { value_ = std::move(value); assigned_ = true; }
    bool Assigned() const { return assigned_; }

private:
    std::string name_;
    Variant value_;
    bool assigned_ = false;
};

class TKrADOParameters {
public:
    int Count() const { return int(items_.size()); }
    TKrADOParameter& Items(int index);
    TKrADOParameter* FindParam(const std::string& name);
    // Raises EDatabaseError "Parameter '<name>' not found".
    TKrADOParameter& ParamByName(const std::string& name);
    void Reset(const std::vector<std::string>& names);
    // Every parameter back to "no value".
    void Unassign();

private:
    std::vector<TKrADOParameter> items_;
};

class TKrADOQuery : public TComponent {
    KRV_CLASS(TKrADOQuery)
    explicit TKrADOQuery(TComponent* owner);
    ~TKrADOQuery() override;

    TKrADOConnection* Connection() const { return connection_; }
    void SetConnection(TKrADOConnection* connection);

    const std::string& SQL() const { return sql_; }
    // Closes an open query; the parameters become those named in the new text, unassigned.
    void SetSQL(const std::string& sql);
    TKrADOParameters& Parameters() { return parameters_; }

    // Runs the statement and keeps every row it gives, so that another query may run on the
    // same connection while this one is open. Every parameter must have a value.
    void Open();
    void Close();
    bool Active() const { return active_; }
    void SetActive(bool active) { active ? Open() : Close(); }
    // Runs a statement that gives no rows; the number of rows changed.
    int64_t ExecSQL();

    void First() { row_ = 0; }
    void Next();
    bool Eof() const { return row_ >= result_.rows.size(); }
    int RecordCount() const { return int(result_.rows.size()); }

    int FieldCount() const { return int(fields_.size()); }
    const TKrADOField& Fields(int index) const;
    const TKrADOField* FindField(const std::string& name) const;
    // Raises EDatabaseError "Field '<name>' not found".
    const TKrADOField& FieldByName(const std::string& name) const;

    // The current row's value of column `index`; null when there is no current row.
    const Variant& ValueAt(size_t index) const;

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    // Maps the text for the connection's driver unless that is done for this session.
    void Prepare();
    TKrADOResult Run();
    void TakeResult(TKrADOResult&& result);

    TKrADOConnection* connection_ = nullptr;
    std::string sql_;
    TKrADOParameters parameters_;
    // The text mapped for the connection's driver, kept while the text and the session last.
    std::shared_ptr<const TPreparedSql> prepared_;
    const TKrADOConnection* preparedFor_ = nullptr;
    uint64_t preparedSession_ = 0;

    bool active_ = false;
    TKrADOResult result_;
    size_t row_ = 0;
    std::vector<TKrADOField> fields_;
    std::unordered_map<std::string, size_t> fieldIndex_;  // upper-cased name -> first column
};

}  // namespace krv
