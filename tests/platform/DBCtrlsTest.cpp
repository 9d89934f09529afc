// The data-aware drop-down bound to a client data set: it follows the current record, writes a
// person's choice back only while the record is edited, and stays a plain combo box whenever the
// binding is incomplete.
#include "platform/DBCtrls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ClientDataSet.h"
#include "platform/Dispatch.h"
#include "platform/SocketConnection.h"
#include "platform/UserDriver.h"
#include "tests/FormFixture.h"

namespace krv {
namespace {

// Shared by the item list and the records, so the combo's matches are exact string comparisons.
constexpr const char* kSystemUser = "1.系统用户";
constexpr const char* kPortalUser = "5.Portal用户";

// A shown form with a drop-down on the field KIND of three records served by a scripted provider:
// two kinds the list holds and one it does not.
class DBComboBoxTest : public ShownFormFixture {
protected:
    void SetUp() override {
        ShownFormFixture::SetUp();
        auto provider = std::make_shared<DispatchObject>();
        // Answers AS_GetRecords with a row of field names followed by three data rows; the third
        // KIND value is not among the combo's items.
        provider->RegisterMethod("AS_GetRecords", [](std::vector<Variant>&) {
            return VarArrayOf({VarArrayOf({"NAME", "KIND"}),
                               VarArrayOf({VarArrayOf({"甲", kSystemUser}), VarArrayOf({"乙", kPortalUser}),
                                           VarArrayOf({"丙", "9.其他"})})});
        });
        // Set as the connection's app server, so opening the data set fetches these rows through
        // it.
        connection.SetAppServer(Variant(DispatchPtr(provider)));
        data = Create<TClientDataSet>(form);
        data->SetRemoteServer(&connection);
        data->SetProviderName("pvdUsers");
        source = Create<TDataSource>(form);
        source->SetDataSet(data);
        combo = Make<TDBComboBox>();
        // Only the first two KIND values are items, at index 0 and 1.
        combo->Items()->AddStrings({kSystemUser, kPortalUser});
        // changes counts only OnChange calls, so following the data can be told apart from a
        // person's choice.
        combo->OnChange = [this](TObject*) { ++changes; };
    }
    void Bind(const std::string& field = "KIND") {
        combo->SetDataSource(source);
        combo->SetDataField(field);
    }
    std::string Kind() const { return data->FieldByName("KIND")->AsString(); }

    TSocketConnection connection;
    TClientDataSet* data = nullptr;
    TDataSource* source = nullptr;
    TDBComboBox* combo = nullptr;
    int changes = 0;
};

TEST_F(DBComboBoxTest, FollowsTheCurrentRecordInEveryStyle) {
    // Each style starts from a closed data set, so binding alone shows an empty text.
    for (TComboBoxStyle style : {csDropDown, csDropDownList, csOwnerDrawFixed}) {
        SCOPED_TRACE(int(style));
        combo->SetStyle(style);
        data->Close();
        Bind();
        EXPECT_EQ(combo->Text(), "");
        data->Open();
        EXPECT_EQ(combo->Text(), kSystemUser);
        EXPECT_EQ(combo->ItemIndex(), 0);
        data->Next();
        EXPECT_EQ(combo->ItemIndex(), 1);
        data->Next();  // a value the list does not hold is shown, with nothing selected
        EXPECT_EQ(combo->Text(), "9.其他");
        EXPECT_EQ(combo->ItemIndex(), -1);

        data->DisableControls();
        data->First();
        EXPECT_EQ(combo->Text(), "9.其他") << "held back while controls are disabled";
        data->EnableControls();
        // EnableControls brings the held-back first record onto the screen.
        EXPECT_EQ(combo->ItemIndex(), 0);

        data->Close();
        EXPECT_EQ(combo->Text(), "");
        EXPECT_EQ(combo->ItemIndex(), -1);
    }
    EXPECT_EQ(changes, 0) << "following the data is no change of the user's";
}

TEST_F(DBComboBoxTest, WritesAPersonsChoiceOnlyWhileTheRecordIsEdited) {
    combo->SetStyle(csDropDownList);
    data->Open();
    Bind();

    ASSERT_TRUE(user.ChooseItem(combo, 1));  // browsing: refused, the record's value comes back
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(Kind(), kSystemUser);
    EXPECT_EQ(changes, 0);

    // Once the record is being edited, choosing item 1 writes its text to KIND and fires OnChange
    // once; Cancel restores the record's value and shows it again.
    data->Edit();
    ASSERT_TRUE(user.ChooseItem(combo, 1));
    EXPECT_EQ(Kind(), kPortalUser);
    EXPECT_EQ(changes, 1);
    data->Cancel();
    EXPECT_EQ(combo->Text(), kSystemUser) << "the cancelled value is shown again";

    data->Edit();
    // The down arrow moves from item 0 to item 1, and Post keeps that value.
    user.PressKey(VK_DOWN);
    data->Post();
    EXPECT_EQ(Kind(), kPortalUser);

    // Typed text in an edit style goes to the field as it is typed.
    combo->SetStyle(csDropDown);
    data->Edit();
    // The text is cleared first so the typed characters replace the value instead of following it;
    // the field ends up as "7x".
    combo->SetText("");
    user.Type("7x");
    EXPECT_EQ(Kind(), "7x");
    EXPECT_EQ(data->FieldByName("NAME")->AsString(), "甲") << "only the bound field";
}

TEST_F(DBComboBoxTest, AFieldThatRefusesTheTextLeavesItsValueOnScreen) {
    combo->SetStyle(csDropDownList);
    data->Open();
    // OnSetText throwing EDatabaseError leaves one dialog with the message plus a period, the
    // field's unchanged value on screen and no OnChange.
    data->FieldByName("KIND")->OnSetText = [](TField*, const std::string&) { throw EDatabaseError("refused"); };
    Bind();
    data->Edit();
    user.ChooseItem(combo, 1);
    ASSERT_EQ(user.Dialogs().size(), 1u);
    EXPECT_EQ(user.Dialogs()[0].text, "refused.");
    EXPECT_EQ(combo->Text(), kSystemUser);
    EXPECT_EQ(Kind(), kSystemUser);
    EXPECT_EQ(changes, 0);
}

TEST_F(DBComboBoxTest, AnIncompleteBindingWritesNothingAndActsAsAComboBox) {
    struct Case {
        const char* name;
        bool withSource;
        bool withDataSet;
        bool open;
        const char* field;
    };
    // Each row breaks the binding in one way; Field() is then null, a choice still shows and fires
    // OnChange, and an open, edited record keeps its KIND value.
    for (const Case& c : {Case{"no data source", false, true, true, "KIND"},
                          Case{"a source without data set", true, false, true, "KIND"},
                          Case{"a closed data set", true, true, false, "KIND"},
                          Case{"no field", true, true, true, ""},
                          Case{"an unknown field", true, true, true, "NOSUCH"}}) {
        SCOPED_TRACE(c.name);
        changes = 0;
        // Unbinding and closing first give every case the same starting state.
        combo->SetDataSource(nullptr);
        data->Close();
        if (c.open) {
            data->Open();
            data->Edit();
        }
        source->SetDataSet(c.withDataSet ? data : nullptr);
        combo->SetDataSource(c.withSource ? source : nullptr);
        combo->SetDataField(c.field);
        EXPECT_EQ(combo->Field(), nullptr);
        ASSERT_TRUE(user.ChooseItem(combo, 1));
        EXPECT_EQ(combo->Text(), kPortalUser);
        EXPECT_EQ(changes, 1);
        if (c.open) {
            EXPECT_EQ(Kind(), kSystemUser);
        }
    }
}

TEST_F(DBComboBoxTest, FreeingTheSourceOrTheDataSetUnbinds) {
    data->Open();
    Bind();
    // Freeing the source clears the combo's DataSource and text, and after that record moves no
    // longer change the selection.
    source->Free();
    EXPECT_EQ(combo->DataSource(), nullptr);
    EXPECT_EQ(combo->Text(), "");
    combo->SetItemIndex(1);
    data->Next();  // no longer followed
    EXPECT_EQ(combo->ItemIndex(), 1);

    source = Create<TDataSource>(form);
    source->SetDataSet(data);
    // Rebinding shows the current record, still the second one, so item 1 is selected again;
    // freeing the data set then clears the source's DataSet and the text.
    Bind();
    EXPECT_EQ(combo->ItemIndex(), 1) << "the second record";
    data->Free();
    EXPECT_EQ(source->DataSet(), nullptr);
    EXPECT_EQ(combo->Text(), "");
}

TEST_F(DBComboBoxTest, AListStyleShowsATextNoItemHoldsAndKeepsItsSelection) {
    // In an owner-draw list style a text that no item holds is shown while the selection stays at
    // item 1; choosing that item again replaces the text with the item's, and setting an item's
    // text selects that item.
    combo->SetStyle(csOwnerDrawFixed);
    combo->SetItemIndex(1);
    combo->SetText("5");
    EXPECT_EQ(combo->Text(), "5");
    EXPECT_EQ(combo->ItemIndex(), 1);
    combo->SetStyle(csDropDown);  // an edit style keeps showing it
    EXPECT_EQ(combo->Text(), "5");
    combo->SetStyle(csOwnerDrawFixed);
    combo->SetText("5");
    ASSERT_TRUE(user.ChooseItem(combo, 1));  // choosing the selected item again shows the item
    EXPECT_EQ(combo->Text(), kPortalUser);
    combo->SetText("1.系统用户");
    EXPECT_EQ(combo->ItemIndex(), 0);
}

TEST_F(DBComboBoxTest, FormDescriptionsBindItByPropertyName) {
    // Registered so FindClass can create the control by name, and unregistered again before the
    // checks.
    RegisterClass(TDBComboBox::StaticClassInfo());
    data->Open();
    data->Next();
    // Properties are set between BeginLoading and EndLoading, as a form description sets them; the
    // binding takes effect by EndLoading, selecting the item of the current, second record.
    form->BeginLoading();
    auto* built = static_cast<TDBComboBox*>(FindClass("TDBComboBox").CreateInstance(form));
    built->SetParent(form);
    SetOrdProp(built, "Style", csDropDownList);
    static_cast<TStrings*>(GetObjectProp(built, "Items"))->AddStrings({kSystemUser, kPortalUser});
    SetObjectProp(built, "DataSource", source);
    SetStrProp(built, "DataField", "kind");  // field names ignore case
    form->EndLoading();
    UnRegisterClass(TDBComboBox::StaticClassInfo());
    EXPECT_EQ(GetOrdProp(built, "ItemIndex"), 1);
    EXPECT_EQ(GetStrProp(built, "Text"), kPortalUser);
    EXPECT_EQ(GetObjectProp(built, "DataSource"), source);
}

}  // namespace
}  // namespace krv
