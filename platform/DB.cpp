/*
 * Fields read and write their values through the data set that owns them, and this base data set
 * raises on every such access because it holds no records. The data set keeps its fields and its
 * data sources in lists, and free notification prunes those lists when a member is destroyed
 * elsewhere. Change flows one way: DataEvent tells each data source, and each source calls the
 * callback of each of its data links. DisableControls and EnableControls hold that flow back until
 * the counts balance.
 */
#include "platform/DB.h"

#include <algorithm>

namespace krv {

const TClassInfo& TField::StaticClassInfo() {
    // Publishes the field's name, label and text events so that forms can stream them, and lets
    // the class be created by name.
    static const TClassInfo info = TClassBuilder<TField>("TField", TComponent::StaticClassInfo())
                                       .Creatable()
                                       .Str("FieldName", &TField::FieldName, &TField::SetFieldName)
                                       .Str("DisplayLabel", &TField::DisplayLabel,
                                            &TField::SetDisplayLabel)
                                       .Event("OnGetText", &TField::OnGetText, "TFieldGetTextEvent")
                                       .Event("OnSetText", &TField::OnSetText, "TFieldSetTextEvent")
                                       .Build();
    return info;
}

// The owner, or nullptr when the field is owned by something other than a data set.
TDataSet* TField::DataSet() const { return dynamic_cast<TDataSet*>(Owner()); }

// Every value access passes through here, so an unowned field raises an error that names the
// field.
TDataSet& TField::BoundDataSet() const {
    TDataSet* dataSet = DataSet();
    if (!dataSet) throw EDatabaseError("Field '" + fieldName_ + "' has no dataset");
    return *dataSet;
}

Variant TField::Value() const { return BoundDataSet().FieldValue(*this); }

void TField::SetValue(const Variant& value) { BoundDataSet().SetFieldValue(*this, value); }

std::string TField::AsString() const { return VarToStr(BoundDataSet().FieldValue(*this)); }

// The handler receives AsString's result and may replace it. The const_cast is there because the
// event takes a non-const sender.
std::string TField::GetText(bool displayText) const {
    std::string text = AsString();
    if (OnGetText) OnGetText(const_cast<TField*>(this), text, displayText);
    return text;
}

// A handler replaces storing altogether, so it must write the value itself.
void TField::SetText(const std::string& text) {
    if (OnSetText)
        OnSetText(this, text);
    else
        SetAsString(text);
}

const TClassInfo& TDataSet::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TDataSet>("TDataSet", TComponent::StaticClassInfo()).Build();
    return info;
}

// The data set owns the field, so the field is freed with it. FreeNotification makes a field freed
// elsewhere leave fields_ through Notification. Names are not checked for duplicates, and
// FindField returns the first match.
TField* TDataSet::AddField(const std::string& fieldName, const std::string& displayLabel) {
    TField* field = Create<TField>(this);
    field->SetFieldName(fieldName);
    field->SetDisplayLabel(displayLabel);
    field->FreeNotification(this);
    fields_.push_back(field);
    return field;
}

TField* TDataSet::Fields(int index) const {
    // With three fields, any index from 0 to 2 is valid; -1 or 3 raises EListError.
    if (index < 0 || index >= FieldCount()) throw EListError("List index out of bounds (" + IntToStr(index) + ")");
    return fields_[size_t(index)];
}

TField* TDataSet::FindField(const std::string& fieldName) const {
    auto it = std::find_if(fields_.begin(), fields_.end(),
                           [&](const TField* f) { return SameText(f->FieldName(), fieldName); });
    return it == fields_.end() ? nullptr : *it;
}

TField* TDataSet::FieldByName(const std::string& fieldName) const {
    if (TField* field = FindField(fieldName)) return field;
    throw EDatabaseError("Field '" + fieldName + "' not found");
}

// Data sets that hold records override this and SetFieldValue. Here DatabaseError never returns,
// so no value is ever produced.
const Variant& TDataSet::FieldValue(const TField&) const { DatabaseError("Cannot perform this operation on a closed dataset"); }

void TDataSet::SetFieldValue(const TField&, const Variant&) {
    DatabaseError("Cannot perform this operation on a closed dataset");
}

// Static, so that derived data sets can set a field's private column and type through TDataSet's
// friendship.
void TDataSet::BindField(TField& field, int fieldNo, TFieldType dataType) {
    field.fieldNo_ = fieldNo;
    field.dataType_ = dataType;
}

void TDataSet::DatabaseError(const std::string& message) const {
    // A data set named "Orders" gives "Orders: Cannot perform this operation on a closed dataset";
    // an unnamed one gives the message alone.
    throw EDatabaseError(Name().empty() ? message : Name() + ": " + message);
}

void TDataSet::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    if (operation != opRemove) return;
    // Any removed component is erased from both lists; erasing a component that is not listed
    // changes nothing.
    std::erase(fields_, component);
    std::erase(dataSources_, component);
}

void TDataSet::EnableControls() {
    // A surplus EnableControls at zero is ignored. After two DisableControls calls, only the
    // second EnableControls fires the catch-up DataEvent.
    if (disableCount_ > 0 && --disableCount_ == 0) DataEvent();
}

void TDataSet::DataEvent() {
    // While controls are disabled, events are dropped rather than queued; the final EnableControls
    // sends a single event instead.
    if (ControlsDisabled()) return;
    // A control told of the change may rebind and so change the list.
    const std::vector<TDataSource*> sources = dataSources_;
    for (const TDataSource* source : sources) source->DataChanged();
}

const TClassInfo& TDataSource::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TDataSource>("TDataSource", TComponent::StaticClassInfo())
            .Creatable()
            .Object("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet)
            .Build();
    return info;
}

TDataSource::~TDataSource() {
    // Out of the data set's list first: a link told below may move the data set.
    if (dataSet_) std::erase(dataSet_->dataSources_, this);
    // The list is cleared before any callback runs, so a link that sets a new source cannot touch
    // the dying list. Every link loses its source before the first link is told.
    const std::vector<TDataLink*> links = links_;
    links_.clear();
    for (TDataLink* link : links) link->dataSource_ = nullptr;
    for (TDataLink* link : links) link->onDataChange_();
}

// The old data set is unregistered before the new one is registered. DataChanged then runs even
// when the new data set is nullptr, so the links show the empty state.
void TDataSource::SetDataSet(TDataSet* dataSet) {
    if (dataSet_ == dataSet) return;
    if (dataSet_) {
        dataSet_->RemoveFreeNotification(this);
        std::erase(dataSet_->dataSources_, this);
    }
    dataSet_ = dataSet;
    if (dataSet_) {
        dataSet_->FreeNotification(this);
        dataSet_->dataSources_.push_back(this);
    }
    DataChanged();
}

void TDataSource::Notification(TComponent* component, TOperation operation) {
    TComponent::Notification(component, operation);
    // Only the removal of this source's own data set concerns it.
    if (operation != opRemove || component != dataSet_) return;
    dataSet_ = nullptr;
    DataChanged();
}

void TDataSource::DataChanged() const {
    // A control told of the change may free or rebind another: only links still here are told.
    const std::vector<TDataLink*> links = links_;
    for (TDataLink* link : links)
        if (std::find(links_.begin(), links_.end(), link) != links_.end()) link->onDataChange_();
}

// Keeps both sides in step: a link is in a source's links_ exactly when its dataSource_ points to
// that source.
void TDataLink::SetDataSource(TDataSource* dataSource) {
    if (dataSource_ == dataSource) return;
    if (dataSource_) std::erase(dataSource_->links_, this);
    dataSource_ = dataSource;
    if (dataSource_) dataSource_->links_.push_back(this);
}

TDataSet* TDataLink::ActiveDataSet() const {
    TDataSet* dataSet = dataSource_ ? dataSource_->DataSet() : nullptr;
    // A closed data set counts as no data set.
    return dataSet && dataSet->Active() ? dataSet : nullptr;
}

}  // namespace krv
