/*
 * A combo box tied to a field through a TDataLink whose callback is DataChanged. Data reaches the
 * screen through DataChanged and ShowFieldText; a person's edits reach the field through Change
 * and Select, both of which pass through UpdateField before the inherited events fire. In list
 * styles, ownText_ lets the control show a text that no item holds while keeping the current
 * selection. Reads are skipped while the control is loading or being destroyed, and Loaded catches
 * up afterwards.
 */
#include "platform/DBCtrls.h"

namespace krv {

const TClassInfo& TDBComboBox::StaticClassInfo() {
    static const TClassInfo info = [] {
        TClassBuilder<TDBComboBox> b("TDBComboBox", TCustomComboBox::StaticClassInfo());
        // The published properties, including DataSource and DataField, are the ones forms stream
        // for this control.
        return PublishWinControl(b)
            .Creatable()
            .Enum("Style", TypeInfoComboBoxStyle(), &TDBComboBox::Style, &TDBComboBox::SetStyle)
            .Object("Items", &TDBComboBox::Items, &TDBComboBox::SetItems)
            .Int("ItemIndex", &TDBComboBox::ItemIndex, &TDBComboBox::SetItemIndex)
            .Str("Text", &TDBComboBox::Text, &TDBComboBox::SetText)
            .Object("DataSource", &TDBComboBox::DataSource, &TDBComboBox::SetDataSource)
            .Str("DataField", &TDBComboBox::DataField, &TDBComboBox::SetDataField)
            .Int("ItemHeight", &TDBComboBox::ItemHeight, &TDBComboBox::SetItemHeight)
            .Int("DropDownCount", &TDBComboBox::DropDownCount, &TDBComboBox::SetDropDownCount)
            .Int("MaxLength", &TDBComboBox::MaxLength, &TDBComboBox::SetMaxLength)
            .Bool("Sorted", &TDBComboBox::Sorted, &TDBComboBox::SetSorted)
            .Str("ImeName", &TDBComboBox::ImeName, &TDBComboBox::SetImeName)
            .Event("OnChange", &TDBComboBox::OnChange)
            .Event("OnSelect", &TDBComboBox::OnSelect)
            .Event("OnDropDown", &TDBComboBox::OnDropDown)
            .Event("OnCloseUp", &TDBComboBox::OnCloseUp)
            .Event("OnDrawItem", &TDBComboBox::OnDrawItem)
            .Event("OnMeasureItem", &TDBComboBox::OnMeasureItem)
            .Build();
    }();
    return info;
}

// The link's callback captures this. The link is a member, so it leaves its source when the
// control is destroyed.
TDBComboBox::TDBComboBox(TComponent* owner) : TCustomComboBox(owner), link_([this] { DataChanged(); }) {}

void TDBComboBox::SetDataSource(TDataSource* dataSource) {
    if (dataSource == link_.DataSource()) return;
    link_.SetDataSource(dataSource);
    // The link does not call back when its source changes, so the control refreshes itself here.
    DataChanged();
}

void TDBComboBox::SetDataField(const std::string& dataField) {
    if (dataField == dataField_) return;
    dataField_ = dataField;
    // Without a source there is nothing to show yet; with one, the new field's text appears at
    // once.
    if (DataSource()) DataChanged();
}

TField* TDBComboBox::Field() const {
    TDataSet* dataSet = link_.ActiveDataSet();
    // An empty DataField yields nullptr even when the data set is open.
    return dataSet && !dataField_.empty() ? dataSet->FindField(dataField_) : nullptr;
}

std::string TDBComboBox::GetText() const { return ownText_ && IsListStyle() ? TControl::GetText() : TCustomComboBox::GetText(); }

// With items "Red" and "Blue" in a list style, "Green" becomes the control's own text and the
// selection stays. "Blue" drops any own text and is set the way the combo box sets it.
void TDBComboBox::SetText(const std::string& text) {
    if (IsListStyle() && Items()->IndexOf(text) < 0) {
        ShowOwnText(text);
        return;
    }
    DropOwnText();
    TCustomComboBox::SetText(text);
}

void TDBComboBox::Loaded() {
    TCustomComboBox::Loaded();
    // Properties were only stored while loading: show the record now that the binding is complete.
    if (DataSource()) DataChanged();
}

void TDBComboBox::Change() {
    // OnChange runs only when there is no field or the field accepted the text.
    if (UpdateField()) TCustomComboBox::Change();
}

void TDBComboBox::Select() {
    // A person's choice shows the item itself, also when it was already selected.
    DropOwnText();
    if (UpdateField()) TCustomComboBox::Select();
}

void TDBComboBox::ItemIndexChanged() {
    // Any change of selection ends the own text, so the selected item shows again.
    ownText_ = false;
    TCustomComboBox::ItemIndexChanged();
}

void TDBComboBox::DataChanged() {
    // A control being freed or still being read has nothing to show yet.
    if (IsDestroying() || IsLoading()) return;
    const TField* field = Field();
    // No field means an empty text.
    ShowFieldText(field ? field->Text() : std::string());
}

void TDBComboBox::ShowFieldText(const std::string& text) {
    // Always the record's value, never a selection left over from another record.
    if (IsListStyle()) TCustomComboBox::SetItemIndex(Items()->IndexOf(text));
    SetText(text);
}

bool TDBComboBox::UpdateField() {
    TField* field = Field();
    if (!field) return true;
    // Outside edit state the choice is not written: the field's text is shown again and the
    // caller's event is suppressed.
    if (field->DataSet()->State() != dsEdit) {
        DataChanged();
        return false;
    }
    const std::string chosen = Text();
    // An unchanged text is not written again, so no OnSetText handler runs for it.
    if (field->Text() == chosen) return true;
    try {
        field->SetText(chosen);
    } catch (...) {
        // What the field refused must not stay on screen as if it were stored.
        DataChanged();
        throw;
    }
    return true;
}

void TDBComboBox::ShowOwnText(const std::string& text) {
    // The text is stored directly, bypassing the item lookup, and then the text-change, peer and
    // repaint steps run as they would for any text change.
    ownText_ = true;
    SetTextDirect(text);
    TextChanged();
    NotifyPeer(TPeerChange::Text);
    Invalidate();
}

void TDBComboBox::DropOwnText() {
    // Does nothing unless an own text is showing.
    if (!ownText_) return;
    ownText_ = false;
    NotifyPeer(TPeerChange::Text);
    Invalidate();
}

}  // namespace krv
