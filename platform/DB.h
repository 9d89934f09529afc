// Data-set basics the data-aware controls bind to: fields with display labels and text handlers,
// a data set that holds them, and the data source that controls name in their "DataSource"
// property.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "platform/TypInfo.h"
#include "platform/Variant.h"

namespace krv {

KRV_DECLARE_EXCEPTION(EDatabaseError, Exception);

class TDataSet;
class TDataSource;
class TField;

enum TFieldType { ftUnknown, ftString, ftMemo, ftInteger, ftBoolean, ftFloat, ftDateTime };

// (Sender, var Text, DisplayText): Text arrives holding the field's value as text.
using TFieldGetTextEvent = TEvent<TField*, std::string&, bool>;
// (Sender, Text): the handler stores the value itself.
using TFieldSetTextEvent = TEvent<TField*, const std::string&>;

enum TDataSetState { dsInactive, dsBrowse, dsEdit };

class TField : public TComponent {
    KRV_CLASS(TField)
    explicit TField(TComponent* owner) : TComponent(owner) {}

    const std::string& FieldName() const { return fieldName_; }
    void SetFieldName(const std::string& name) { fieldName_ = name; }
    // The field name until a label of its own is set.
    std::string DisplayLabel() const { return displayLabel_.empty() ? fieldName_ : displayLabel_; }
    void SetDisplayLabel(const std::string& label) { displayLabel_ = label; }
    TDataSet* DataSet() const;
    TFieldType DataType() const { return dataType_; }
    // The column of the data set's records that holds this field's values; -1 while unbound.
    int FieldNo() const { return fieldNo_; }

    // The value of the current record (or of the record being edited). Writing needs the data
    // set in edit state.
    Variant Value() const;
    void SetValue(const Variant& value);
    // Null gives "".
    std::string AsString() const;
    void SetAsString(const std::string& text) { SetValue(Variant(text)); }
    bool IsNull() const { return Value().IsNull(); }

    // The text for editing and for display: through OnGetText when it is set, else AsString.
    std::string Text() const { return GetText(false); }
    std::string DisplayText() const { return GetText(true); }
    // Through OnSetText when it is set, else AsString.
    void SetText(const std::string& text);

    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;

private:
    friend class TDataSet;
    std::string GetText(bool displayText) const;
    TDataSet& BoundDataSet() const;

    std::string fieldName_;
    std::string displayLabel_;
    TFieldType dataType_ = ftString;
    int fieldNo_ = -1;
};

// A data set owns its fields; lookups by name ignore case. This one holds no records: data sets
// that do override the record access below.
class TDataSet : public TComponent {
    KRV_CLASS(TDataSet)
    explicit TDataSet(TComponent* owner) : TComponent(owner) {}

    TField* AddField(const std::string& fieldName, const std::string& displayLabel = {});
    int FieldCount() const { return int(fields_.size()); }
    TField* Fields(int index) const;
    TField* FindField(const std::string& fieldName) const;
    // Raises EDatabaseError "Field '<name>' not found" when absent.
    TField* FieldByName(const std::string& fieldName) const;

    virtual TDataSetState State() const { return dsInactive; }
    bool Active() const { return State() != dsInactive; }

    // Controls bound to the data set stop following it until as many EnableControls as
    // DisableControls were called; the last EnableControls brings them up to date.
    void DisableControls() { ++disableCount_; }
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }

protected:
    void Notification(TComponent* component, TOperation operation) override;
    // The value of a field of the current record; the base raises, having no records.
    virtual const Variant& FieldValue(const TField& field) const;
    virtual void SetFieldValue(const TField& field, const Variant& value);
    static void BindField(TField& field, int fieldNo, TFieldType dataType);
    // "<name>: <message>", naming the data set as the errors of the library do.
    [[noreturn]] void DatabaseError(const std::string& message) const;
    // Data sets that hold records call this after every change a bound control shows: opening,
    // closing, moving, a change of state, a value written.
    void DataEvent();

private:
    friend class TField;
    friend class TDataSource;
    std::vector<TField*> fields_;
    std::vector<TDataSource*> dataSources_;
    int disableCount_ = 0;
};

class TDataLink;

class TDataSource : public TComponent {
    KRV_CLASS(TDataSource)
    explicit TDataSource(TComponent* owner) : TComponent(owner) {}
    // Its links are left without a source and told so.
    ~TDataSource() override;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);

protected:
    void Notification(TComponent* component, TOperation operation) override;

private:
    friend class TDataSet;
    friend class TDataLink;
    void DataChanged() const;

    TDataSet* dataSet_ = nullptr;
    std::vector<TDataLink*> links_;
};

// A data-aware control's tie to its data source: the control is told whenever what it shows may
// have changed (its data set opened, closed, moved, changed state or had a value written; the
// source took another data set or was freed). The link leaves its source when destroyed.
class TDataLink {
public:
    explicit TDataLink(std::function<void()> onDataChange) : onDataChange_(std::move(onDataChange)) {}
    ~TDataLink() { SetDataSource(nullptr); }
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return dataSource_; }
    // Does not call back: the control shows the new source itself.
    void SetDataSource(TDataSource* dataSource);
    // The source's data set while it is open, else nullptr.
    TDataSet* ActiveDataSet() const;

private:
    friend class TDataSource;
    std::function<void()> onDataChange_;
    TDataSource* dataSource_ = nullptr;
};

}  // namespace krv
