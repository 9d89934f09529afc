// The depreciation job form driven as a user drives it, on the reference host's services and the
// application server in this process, both on a seeded company database.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/F2Button.h"
#include "controls/KrRadioGroup.h"
#include "controls/SelectPnl.h"
#include "host/HostServices.h"
#include "platform/ComCtrls.h"
#include "job/Zpnr42CF.h"
#include "platform/ComObj.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/KrADO.h"
#include "platform/Registry.h"
#include "platform/UserDriver.h"
#include "server/AppServer.h"
#include "tests/HostSideKit.h"
#include "tests/db/DbBackends.h"
#include "tests/forms/ScriptedPeers.h"
#include "tests/server/CompanyDb.h"

namespace krv {
namespace {

using testing::Describe;
using testing::DialogTexts;

// The exact dialog text shown when a document type fails its check; tests compare the recorded
// dialog texts against it.
constexpr const char* kUnknownType = "单据性质不存在!";

// Each test gets a freshly seeded company database in a temporary folder, client settings pointing
// at a local server, and the application server registered for this process; TearDown undoes the
// registration and the settings path.
class Zpnr42Test : public ::testing::Test {
protected:
    void SetUp() override {
        // Queued messages and recorded dialogs are cleared first, so nothing left from an earlier
        // test shows up in DialogTexts.
        Application->ClearMessages();
        HeadlessDialogDriver().Reset();
        // The database is created before database_ opens it, so SetSystemSetting and the scheme
        // insert work on the seeded tables.
        apptest::NewCompanyDatabase(connectionString_);
        database_.SetConnectionString(connectionString_);
        database_.Open();
        SetRegistryFilePath(testing::WriteClientSettings(folder_.Path(), "127.0.0.1", 211));
        // Registered with the same connection string, so the in-process server and the host
        // services read one database.
        RegisterAppServer(connectionString_);
    }
    void TearDown() override {
        // form_ is null when a test never started the form or freed it itself, as the date-style
        // test does after each case.
        if (form_) form_->Free();
        // Messages posted while the form is freed are handled before the server factory is
        // unregistered.
        Application->ProcessMessages();
        UnregisterComObjectFactory(kAppServerClassName);
        SetRegistryFilePath("");
    }

    void SetSystemSetting(const std::string& name, const std::string& value) {
        // Delete then insert leaves exactly one row for the name; name and value are pasted into
        // the statements, so neither may contain a single quote.
        database_.Execute("DELETE FROM KRVSYS WHERE SY001 = '" + name + "'");
        database_.Execute("INSERT INTO KRVSYS (SY001, SY002, SY003) VALUES ('" + name + "', '" + value + "', '')");
    }

    // The form as the host starts it, shown.
    TfrmZpnr42& Start() {
        // Created with no owner; the date-style test calls Start once per case, so it frees and
        // nulls the previous form first.
        form_ = Create<TfrmZpnr42>(nullptr);
        form_->SetModuleFileName(folder_.Path() + "/ZPNR42C.so");
        // The shared services_ object is handed over as a dispatch variant; the F2 test's chooser
        // lives on it.
        form_->HostServices = Variant(DispatchPtr(services_));
        // A failed Initialize prints the form's message log, which holds the reason.
        EXPECT_TRUE(form_->Initialize(VarArrayOf({"DS", "DEMO", "DEMO", 0, ""}))) << form_->MessageTextLog;
        form_->Show();
        // Pumping messages lets the form's show-time handlers run before a test reads its
        // controls.
        user_.ProcessMessages();
        return *form_;
    }

    // The form's own six option values, 1-based, as they go to the server.
    std::vector<std::string> OwnValues(bool* built = nullptr) {
        // Sized to the full OptionCount (8 in the start test) with a lower bound of 1; only the
        // first kOwnOptionCount slots are read back.
        Variant values = VarArrayCreate(1, form_->OptionCount);
        // ok is false when the form refuses to build the job, as with an empty document type; the
        // slots are read either way.
        const bool ok = form_->GetOptionValues(values, TfrmZpnr42::kOwnOptionCount);
        if (built) *built = ok;
        std::vector<std::string> own;
        // Describe writes arrays in brackets with comma-separated elements, as in "[FA02,]".
        for (int i = 1; i <= TfrmZpnr42::kOwnOptionCount; ++i) own.push_back(Describe(values[i]));
        return own;
    }

    // Types into the field and tabs away.
    void TypeAndLeave(TWinControl* field, const std::string& text) {
        // A failed ASSERT returns only from this helper, so the calling test carries on.
        ASSERT_TRUE(user_.Focus(field));
        // Clearing first makes the typed text the whole value instead of being appended.
        SetStrProp(field, "Text", "");
        // The trailing tab moves focus away, which runs the field's exit check.
        user_.Type(text + "\t");
    }

    dbtest::TempFolder folder_;
    // Relies on folder_ being declared first, since members initialize in declaration order;
    // services_ likewise needs connectionString_.
    const std::string connectionString_ = "Provider=SQLite;Data Source=" + folder_.Path() + "/DEMO.db;Database=DEMO";
    TKrADOConnection database_{nullptr};
    std::shared_ptr<THostServices> services_ = std::make_shared<THostServices>(connectionString_);
    TUserDriver user_;
    TfrmZpnr42* form_ = nullptr;
};

TEST_F(Zpnr42Test, StartsWithTheCompanysDefaultDocumentTypeAndTheJobsSettings) {
    TfrmZpnr42& form = Start();
    EXPECT_EQ(form.Revision, "891031-1.4.2");
    EXPECT_EQ(form.Caption(), "自动摊提折旧作业[示范实业股份有限公司]");
    EXPECT_EQ(form.ServerClassName, "ZPNR42S.Class1");
    EXPECT_EQ(form.OptionCount, 8);
    EXPECT_EQ(form.ed04->Text(), "ZJ01") << "the default type of the fixed-asset parameters";
    EXPECT_EQ(form.lbl04_1->Caption(), "折旧凭证");
    EXPECT_TRUE(form.chk05->Checked());
    EXPECT_EQ(form.rg06->ItemIndex(), 0);
    EXPECT_TRUE(form.rg06->Enabled()) << "no sys087 setting";
    EXPECT_FALSE(form.sp02->UserChoice());
    EXPECT_TRUE(form.sp03->UserChoice());
    EXPECT_TRUE(DialogTexts().empty());

    // Field lengths, typed as a user types.
    const struct {
        TWinControl* field;
        std::string typed;
        std::string kept;
    } lengths[] = {
        {form.sp03->edBegin(), std::string(21, 'A'), std::string(20, 'A')},
        {form.sp03->edFinal(), std::string(21, 'B'), std::string(20, 'B')},
        {form.ed04, "ZJ012", "ZJ01"},
    };
    for (const auto& c : lengths) {
        ASSERT_TRUE(user_.Focus(c.field)) << c.field->Name();
        SetStrProp(c.field, "Text", "");
        // No tab here, so no exit check runs on the truncated text.
        user_.Type(c.typed);
        EXPECT_EQ(GetStrProp(c.field, "Text"), c.kept) << c.field->Name();
    }
}

TEST_F(Zpnr42Test, ScreenPlacesTheJobsControlsAndTheInheritedOnesItMoves) {
    TfrmZpnr42& form = Start();
    const struct {
        const char* name;
        int left, top, width, height;  // -1: not placed by this form
    } placements[] = {
        {"me01", 131, 11, 62, -1},   {"lbl01", 26, 14, -1, -1},   {"rg06", 26, 48, 185, 75},
        {"sp02", 26, 138, 185, 107}, {"sp03", 250, 6, 176, 101},  {"ed04", 357, 113, 43, -1},
        {"lbl04", 251, 116, -1, -1}, {"btn04", 402, 113, 21, 21}, {"lbl04_1", 427, 117, -1, -1},
        {"chk05", 250, 143, 235, -1}, {"Label1", 63, 270, 358, 26}, {"btnQuery", 67, -1, -1, -1},
        {"btnOk", 187, -1, -1, -1},  {"btnCancel", 306, -1, -1, -1}, {"btnPeriod", 426, -1, -1, -1},
        {"chkLog", 8, 212, -1, -1},  {"pnWeek", 128, 6, -1, -1},     {"btnPrintDate", 147, -1, -1, -1},
    };
    for (const auto& p : placements) {
        auto* control = dynamic_cast<TControl*>(form.FindComponent(p.name));
        ASSERT_NE(control, nullptr) << p.name;
        EXPECT_EQ(control->Left(), p.left) << p.name;
        // -1 skips a check, so only Left is checked for every control.
        if (p.top >= 0) {
            EXPECT_EQ(control->Top(), p.top) << p.name;
        }
        if (p.width >= 0) {
            EXPECT_EQ(control->Width(), p.width) << p.name;
        }
        if (p.height >= 0) {
            EXPECT_EQ(control->Height(), p.height) << p.name;
        }
    }
    // btn04 is bound to ed04 as the field it serves.
    EXPECT_EQ(form.btn04->F2Control(), form.ed04);
    EXPECT_EQ(form.Label1->Font()->Color(), clRed);

    Variant texts = VarArrayCreate(1, form.OptionCount);
    // Texts come as "[caption,control name]" pairs in the same order as the values from OwnValues.
    ASSERT_TRUE(form.GetOptionTexts(texts, TfrmZpnr42::kOwnOptionCount));
    std::vector<std::string> own;
    for (int i = 1; i <= TfrmZpnr42::kOwnOptionCount; ++i) own.push_back(Describe(texts[i]));
    EXPECT_EQ(own, (std::vector<std::string>{"[选择摊提折旧年月,me01]", "[选择资产类别,sp02]", "[选择资产编号,sp03]",
                                             "[输入摊提折旧单别,ed04]", "[残值为零的资产自动列为已销账,chk05]",
                                             "[选择生成摊提折旧单日期,rg06]"}));
}

// The company's date style and separator decide how the year-month is typed; the server always
// gets year and month as six digits.
TEST_F(Zpnr42Test, YearMonthTypedInEveryDateStyleIsSentAsSixDigits) {
    // Styles 4 and 5 take a three-digit year, shown as 115/01, and still send 202601.
    const struct {
        const char* style;
        const char* separator;
        const char* typed;
        const char* shown;
    } cases[] = {
        {"1", "/", "202601", "2026/01"}, {"2", "-", "012026", "01-2026"}, {"3", ".", "012026", "01.2026"},
        {"4", "/", "11501", "115/01"},   {"5", "/", "11501", "115/01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("style ") + c.style);
        // Settings are written before Start, because a fresh form reads them during
        // initialization.
        SetSystemSetting("Sys001", c.style);
        SetSystemSetting("Sys002", c.separator);
        TfrmZpnr42& form = Start();
        TypeAndLeave(form.me01, c.typed);
        EXPECT_EQ(form.me01->Text(), c.shown);
        // A rejected year-month would keep the focus in me01.
        EXPECT_NE(user_.FocusedControl(), form.me01) << "a good year-month lets the focus go";
        EXPECT_EQ(OwnValues()[0], "202601");
        // Freed by hand so the next case starts a new form on the new settings; nulling form_
        // stops TearDown from freeing it again.
        form.Free();
        form_ = nullptr;
        user_.ProcessMessages();
    }
    // The streamed front() is evaluated only when the expectation fails, that is when the list is
    // not empty.
    EXPECT_TRUE(DialogTexts().empty()) << DialogTexts().front();
}

TEST_F(Zpnr42Test, OptionValuesCarryEveryConditionAsTheUserSetIt) {
    TfrmZpnr42& form = Start();
    TypeAndLeave(form.me01, "202601");
    // sp03 in range mode: two typed ends, put in order when the panel is left.
    TypeAndLeave(form.sp03->edBegin(), "FA02-006");
    TypeAndLeave(form.sp03->edFinal(), "FA01-001");
    user_.Click(form.rg06->Buttons(1));
    user_.Click(form.chk05);
    // The ends come back sorted, FA01-001 before FA02-006; the second rg06 button sends "2" and
    // unchecking chk05 sends "N".
    EXPECT_EQ(OwnValues(), (std::vector<std::string>{"202601", "[\x05]", "[\x04,FA01-001,FA02-006]", "ZJ01", "N", "2"}));

    // The other mode of each panel.
    user_.Click(form.sp02->chkUserChoice());
    ASSERT_TRUE(form.sp02->UserChoice());
    TypeAndLeave(form.sp02->edBegin(), "01");
    TypeAndLeave(form.sp02->edFinal(), "03");
    user_.Click(form.sp03->chkUserChoice());
    // A row added to the list is sent as a nested [code,name] pair.
    form.sp03->AddRow({"FA03-001", "货车1号"});
    const std::vector<std::string> values = OwnValues();
    EXPECT_EQ(values[1], "[\x04,01,03]");
    EXPECT_EQ(values[2], "[\x05,[FA03-001,货车1号]]");
}

TEST_F(Zpnr42Test, DocumentTypeIsCheckedWhenLeftWhenASchemeOpensAndWhenTheJobIsBuilt) {
    TfrmZpnr42& form = Start();
    // ZJ09 passes the check, and its name fills lbl04_1.
    TypeAndLeave(form.ed04, "ZJ09");
    EXPECT_EQ(form.lbl04_1->Caption(), "折旧调整凭证");
    EXPECT_FALSE(form.CheckFailed);

    // A type of another kind, or none at all, is no depreciation document type.
    for (const char* unknown : {"QD01", "XX99"}) {
        HeadlessDialogDriver().ClearRecords();
        TypeAndLeave(form.ed04, unknown);
        // Each failure keeps the focus in ed04 and sets CheckFailed.
        EXPECT_EQ(DialogTexts(), std::vector<std::string>{kUnknownType}) << unknown;
        EXPECT_EQ(user_.FocusedControl(), form.ed04) << unknown;
        EXPECT_TRUE(form.CheckFailed) << unknown;
    }
    // Leaving towards Cancel checks nothing.
    HeadlessDialogDriver().ClearRecords();
    user_.Focus(form.btnCancel);
    EXPECT_TRUE(DialogTexts().empty());

    // Building the job reports the unknown type and still sends it.
    TypeAndLeave(form.me01, "202601");
    HeadlessDialogDriver().ClearRecords();
    bool built = false;
    // The build shows the unknown-type dialog yet still succeeds and sends XX99.
    EXPECT_EQ(OwnValues(&built)[3], "XX99");
    EXPECT_TRUE(built);
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{kUnknownType});

    // An empty type builds nothing and names nothing.
    SetStrProp(form.ed04, "Text", "");
    // A stale caption shows that an empty type clears the name instead of leaving it.
    form.lbl04_1->SetCaption("stale");
    OwnValues(&built);
    EXPECT_FALSE(built);
    EXPECT_EQ(form.lbl04_1->Caption(), "");

}

TEST_F(Zpnr42Test, OpeningASchemeShowsTheNameOfTheDocumentTypeItHolds) {
    // A saved scheme for ZPNR42: SCONDITION names the property and VCONDITION holds its value line
    // ending in CRLF, so opening it sets ed04 to ZJ02.
    database_.Execute("INSERT INTO GENES (NCONDITION, CREATOR, PROGRAMME, SCONDITION, VCONDITION, CREATE_DATE) "
                      "VALUES ('摊提', 'DS', 'ZPNR42', 'ed04.text;', 'ZJ02\r\n', '20260101')");
    TfrmZpnr42& form = Start();
    ASSERT_EQ(form.lstCondition->Items()->Count(), 1);
    form.lstCondition->SetSelected(form.lstCondition->Items()->Item(0));
    // Opening the scheme also runs the type lookup that fills lbl04_1.
    ASSERT_TRUE(user_.Click(form.btnOpen));
    EXPECT_EQ(form.ed04->Text(), "ZJ02");
    EXPECT_EQ(form.lbl04_1->Caption(), "摊提凭证");
    EXPECT_TRUE(DialogTexts().empty());
}

TEST_F(Zpnr42Test, DateRuleIsFixedWhenTheCompanySettingSaysN) {
    // With this setting the form disables rg06 and keeps index 0, which is sent as "1".
    SetSystemSetting("sys087", "N");
    TfrmZpnr42& form = Start();
    EXPECT_FALSE(form.rg06->Enabled());
    // A click on a disabled group changes nothing.
    user_.Click(form.rg06->Buttons(1));
    EXPECT_EQ(form.rg06->ItemIndex(), 0);
    EXPECT_EQ(OwnValues()[5], "1");
}

// F2 opens the host's lookup windows on the company database; the chooser stands for the user.
TEST_F(Zpnr42Test, F2LooksUpCategoriesAssetsAndDocumentTypesInTheHostsWindows) {
    std::vector<std::string> asked;
    std::string pick;
    // Records each request as first;second;described third element, and returns every row when
    // pick is empty, otherwise only rows whose first column equals pick.
    services_->SetChooser([&](const Variant& request, const Variant& rows) {
        asked.push_back(VarToStr(request[0]) + ";" + VarToStr(request[1]) + ";" + Describe(request[2]));
        std::vector<Variant> chosen;
        for (const Variant& row : rows.Elements())
            if (pick.empty() || VarToStr(row[0]) == pick) chosen.push_back(row);
        return VarArrayOf(chosen);
    });
    TfrmZpnr42& form = Start();

    pick = "";  // every category into the list
    ASSERT_TRUE(user_.Focus(form.sp02->ListBox()));
    user_.PressKey(VK_F2);
    // With nothing filtered, all six seeded categories land in the list.
    EXPECT_EQ(form.sp02->Items()->Count(), 6);

    pick = "FA02-003";
    ASSERT_TRUE(user_.Focus(form.sp03->edBegin()));
    // The typed prefix travels in the request, described as [FA02,].
    user_.Type("FA02");
    user_.PressKey(VK_F2);
    EXPECT_EQ(form.sp03->BeginText(), "FA02-003");

    pick = "ZJ09";
    ASSERT_TRUE(user_.Focus(form.ed04));
    user_.PressKey(VK_F2);
    EXPECT_EQ(form.ed04->Text(), "ZJ09");
    EXPECT_EQ(form.lbl04_1->Caption(), "折旧调整凭证");

    // Nothing chosen changes nothing.
    pick = "none";
    // "none" matches no row, so an empty array comes back and ed04 keeps ZJ09; the request is
    // still recorded, hence CMSMQ twice below.
    user_.PressKey(VK_F2);
    EXPECT_EQ(form.ed04->Text(), "ZJ09");

    EXPECT_EQ(asked, (std::vector<std::string>{"ASTMA;01;[]", "ASTMB;01;[FA02,]", "CMSMQ;02;[C6]", "CMSMQ;02;[C6]"}));
    EXPECT_TRUE(DialogTexts().empty());
}

}  // namespace
}  // namespace krv
