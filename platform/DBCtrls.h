// Data-aware controls: controls that show a field of the current record of a data source's data
// set and write what a person changes back into it.
#pragma once

#include <string>

#include "platform/DB.h"
#include "platform/StdCtrls.h"

namespace krv {

// A drop-down bound to a field. While it has a data source it shows the field's text of the
// current record (nothing when the data set is closed or has no field of that name) and follows
// every move. A person's choice is written to the field when the data set is in edit state; in
// any other state of an open data set the choice is refused and the field's text shown again.
// Without a data source it is a plain combo box.
class TDBComboBox : public TCustomComboBox {
    KRV_CLASS(TDBComboBox)
    explicit TDBComboBox(TComponent* owner);

    TDataSource* DataSource() const { return link_.DataSource(); }
    void SetDataSource(TDataSource* dataSource);
    const std::string& DataField() const { return dataField_; }
    void SetDataField(const std::string& dataField);
    // The field shown: nullptr without an open data set or without a field of that name.
    TField* Field() const;

    std::string GetText() const override;
    // A list style shows a text that no item holds (a field value missing from the list, the
    // display part of an item) and keeps its selection; other texts as the combo box does.
    void SetText(const std::string& text) override;

protected:
    void Loaded() override;
    void Change() override;
    void Select() override;
    void ItemIndexChanged() override;

private:
    void DataChanged();
    void ShowFieldText(const std::string& text);
    // Writes the choice to the field; false when the data set refuses it.
    bool UpdateField();
    void ShowOwnText(const std::string& text);
    void DropOwnText();

    TDataLink link_;
    std::string dataField_;
    // A list style shows the control's own text instead of the selected item.
    bool ownText_ = false;
};

}  // namespace krv
