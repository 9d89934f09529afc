// The dialog base shown as a host shows it: with a converted interface, a bound drop-down shows
// only the part of its selected item before the tab; any drop-down short of that is left alone,
// and nothing is written to the data.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "forms/KRDialogCF.h"
#include "platform/ClientDataSet.h"
#include "platform/DBCtrls.h"
#include "platform/Dispatch.h"
#include "platform/SocketConnection.h"
#include "platform/StdCtrls.h"
#include "platform/UserDriver.h"
#include "tests/runtime/LangFixtures.h"

namespace krv {
namespace {

constexpr const char* kItem = "A\tB";

// A dialog with one drop-down for each way of (not) being bound to a record whose KIND is the
// item "A<Tab>B", whose PLAIN is an item without a tab and whose OTHER is a value the list does not
// hold.
class TfrmBoundDropDowns : public TfrmKRDialog {
    KRV_CLASS(TfrmBoundDropDowns)
    explicit TfrmBoundDropDowns(TComponent* owner) : TfrmKRDialog(owner) {
        auto provider = std::make_shared<DispatchObject>();
        provider->RegisterMethod("AS_GetRecords", [](std::vector<Variant>&) {
            return VarArrayOf({VarArrayOf({"KIND", "PLAIN", "OTHER"}), VarArrayOf({VarArrayOf({kItem, "E", "Z"})})});
        });
        connection.SetAppServer(Variant(DispatchPtr(provider)));
        data = MakeData();
        closedData = MakeData();
        source = new TDataSource(this);
        source->SetDataSet(data);
        closedSource = new TDataSource(this);
        closedSource->SetDataSet(closedData);
        for (const char* name :
             {"bound", "boundWithoutTab", "onClosedData", "withoutSource", "withoutField", "withoutSelection"})
            drops[name] = AddDropDown<TDBComboBox>(name);
        plain = AddDropDown<TComboBox>("plain");
    }
    TClientDataSet* MakeData() {
        auto* dataSet = new TClientDataSet(this);
        dataSet->SetRemoteServer(&connection);
        dataSet->SetProviderName("pvdKinds");
        return dataSet;
    }
    template <class T>
    T* AddDropDown(const char* name) {
        T* combo = new T(this);
        combo->SetName(name);
        combo->SetParent(this);
        combo->Items()->AddStrings({kItem, "C\tD", "E"});
        return combo;
    }
    // What a host does between creating the dialog and showing it: opens the data and binds.
    void Prepare() {
        data->Open();
        data->Edit();  // even while the record is edited, showing writes nothing
        Bind("bound", source, "KIND");
        Bind("boundWithoutTab", source, "PLAIN");
        Bind("onClosedData", closedSource, "KIND");
        Bind("withoutSource", nullptr, "KIND");
        Bind("withoutField", source, "");
        Bind("withoutSelection", source, "OTHER");
        for (const char* name : {"onClosedData", "withoutSource", "withoutField"}) drops[name]->SetItemIndex(0);
        plain->SetItemIndex(0);
    }
    void Bind(const char* name, TDataSource* dataSource, const char* field) {
        drops[name]->SetDataSource(dataSource);
        drops[name]->SetDataField(field);
    }

    TSocketConnection connection;
    TClientDataSet* data;
    TClientDataSet* closedData;
    TDataSource* source;
    TDataSource* closedSource;
    std::map<std::string, TDBComboBox*> drops;
    TComboBox* plain;
};

const TClassInfo& TfrmBoundDropDowns::StaticClassInfo() {
    static const TClassInfo info =
        TClassBuilder<TfrmBoundDropDowns>("TfrmBoundDropDowns", TfrmKRDialog::StaticClassInfo()).Build();
    return info;
}

class DialogShowTest : public ::testing::Test {
protected:
    void SetUp() override {
        user.Reset();
        owner = Create<TForm>(nullptr);
        owner->SetCaption("自动摊提折旧作业");
    }
    void TearDown() override { owner->Free(); }

    // Shows the prepared dialog modally and reads every drop-down's text and selection inside it.
    std::map<std::string, std::pair<std::string, int>> ShownDropDowns() {
        auto* dialog = Create<TfrmBoundDropDowns>(owner);
        dialog->Prepare();
        std::map<std::string, std::pair<std::string, int>> shown;
        user.OnNextModal([&](TCustomForm&) {
            for (const auto& [name, combo] : dialog->drops) shown[name] = {combo->Text(), combo->ItemIndex()};
            shown["plain"] = {dialog->plain->Text(), dialog->plain->ItemIndex()};
            fieldAfterShow = dialog->data->FieldByName("KIND")->AsString();
            dialog->SetModalResult(mrOk);
        });
        dialog->ShowModal();
        dialog->Free();
        return shown;
    }

    TUserDriver user;
    TForm* owner = nullptr;
    std::string fieldAfterShow;
};

TEST_F(DialogShowTest, AConvertedInterfaceShowsTheDisplayPartOfBoundSelectedItemsOnly) {
    test::ScopedLangSettings settings(test::SettingsFor("950"));
    const std::map<std::string, std::pair<std::string, int>> expected = {
        {"bound", {"A", 0}},
        {"boundWithoutTab", {"E", 2}},
        {"onClosedData", {kItem, 0}},
        {"withoutSource", {kItem, 0}},
        {"withoutField", {kItem, 0}},
        {"withoutSelection", {"Z", -1}},
        {"plain", {kItem, 0}},
    };
    EXPECT_EQ(ShownDropDowns(), expected);
    EXPECT_EQ(fieldAfterShow, kItem) << "showing is no edit";
}

TEST_F(DialogShowTest, WithoutConversionEveryDropDownKeepsItsText) {
    test::ScopedLangSettings settings(test::SettingsFor("936"));
    EXPECT_EQ(ShownDropDowns().at("bound"), std::make_pair(std::string(kItem), 0));
}

}  // namespace
}  // namespace krv
