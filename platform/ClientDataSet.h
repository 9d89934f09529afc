// A data set filled from a provider of the application server. Open asks the server object of the
// remote server connection (the socket connection's proxy, or the object set on it in-process)
// for the provider's records with AS_GetRecords(provider) -> [field names, rows], and keeps them
// until the next Open or Refresh. Edit and Post change this local copy only.
//
// Fields outlive Close: a reopened data set keeps its fields, their labels and their text
// handlers, and adds fields for new names. A field it holds that the provider no longer answers
// makes Open fail.
#pragma once

#include <string>
#include <vector>

#include "platform/DB.h"
#include "platform/Variant.h"

namespace krv {

class TSocketConnection;

enum TIndexOption : unsigned { ixDescending = 1, ixCaseInsensitive = 2 };
using TIndexOptions = unsigned;

struct TIndexDef {
    std::string Name;
    std::string Fields;  // field names separated by ";"
    TIndexOptions Options = 0;  // none: ascending and case-sensitive
};

class TIndexDefs {
public:
    TIndexDef& Add(const std::string& name, const std::string& fields, TIndexOptions options = 0);
    // Ignoring case; nullptr when absent.
    const TIndexDef* Find(const std::string& name) const;
    int Count() const { return int(defs_.size()); }
    const TIndexDef& Items(int index) const;
    void Clear() { defs_.clear(); }

private:
    std::vector<TIndexDef> defs_;
};

class TClientDataSet : public TDataSet {
    KRV_CLASS(TClientDataSet)
    explicit TClientDataSet(TComponent* owner) : TDataSet(owner) {}

    // Not owned; it must outlive the data set's use of it.
    TSocketConnection* RemoteServer() const { return remoteServer_; }
    void SetRemoteServer(TSocketConnection* connection) { remoteServer_ = connection; }
    const std::string& ProviderName() const { return providerName_; }
    void SetProviderName(const std::string& name) { providerName_ = name; }
    TIndexDefs& IndexDefs() { return indexDefs_; }
    const std::string& IndexName() const { return indexName_; }
    // An open data set is re-sorted at once and stays on its current record; an unknown name
    // raises then (or at Open) and leaves the index as it was.
    void SetIndexName(const std::string& name);

    TDataSetState State() const override { return state_; }
    void SetActive(bool active) { active ? Open() : Close(); }
    // Fetches every record of the provider and moves to the first. Raises on a missing server or
    // provider, on the server's error and on an answer of the wrong shape; the data set then
    // stays closed.
    void Open();
    // Drops the records and any edit in progress.
    void Close();
    // Fetches the records again (local edits are dropped) and stays at the same record number
    // (the last when fewer).
    void Refresh();

    int RecordCount() const { return int(records_.size()); }
    // 1-based position in index order; 0 when empty or closed.
    int RecNo() const { return records_.empty() ? 0 : cursor_ + 1; }
    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    // Moving posts an edit in progress first.
    void First();
    void Last();
    void Next();
    void Prior();

    // Moves to the first record whose leading index fields equal the values, in the active
    // index's comparison; answers false and stays put when none does.
    bool FindKey(const std::vector<Variant>& keyValues);

    void Edit();
    // Keeps the edited record in the local copy, at its place in the index order.
    void Post();
    void Cancel();

protected:
    const Variant& FieldValue(const TField& field) const override;
    void SetFieldValue(const TField& field, const Variant& value) override;

private:
    using Record = std::vector<Variant>;
    struct Fetched;
    struct ActiveIndex {
        std::vector<int> columns;
        TIndexOptions options = 0;
    };

    Variant ServerObject() const;
    Fetched Fetch() const;
    void Load();
    ActiveIndex ResolveIndex(const std::string& name, const std::vector<std::string>& names) const;
    void CheckFieldsAnswered(const std::vector<std::string>& names) const;
    void BindFields(const std::vector<std::string>& names, const std::vector<Record>& rows);
    // The records' positions in index order; computed before anything changes, as comparing
    // values may raise.
    static std::vector<int> IndexOrder(const std::vector<Record>& records, const ActiveIndex& index);
    // Whether record a comes before record b in index order (ties: the provider's order).
    static bool Precedes(const std::vector<Record>& records, const ActiveIndex& index, int a, int b);
    void CheckActive() const;
    void CheckBrowseMode();
    void MoveTo(int position);

    TSocketConnection* remoteServer_ = nullptr;
    std::string providerName_;
    TIndexDefs indexDefs_;
    std::string indexName_;
    ActiveIndex index_;

    TDataSetState state_ = dsInactive;
    std::vector<std::string> columnNames_;  // of the last load
    std::vector<Record> records_;  // in the provider's order
    std::vector<int> order_;       // record numbers in index order
    int cursor_ = 0;               // position in order_
    bool bof_ = true;
    bool eof_ = true;
    Record editBuffer_;
};

}  // namespace krv
