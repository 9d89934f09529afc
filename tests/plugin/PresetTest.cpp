// Preset values as a host hands them to the job form through the loaded ZPNR42C.so: every mode of
// the package through SetPresetValues and SendCommand, on the reference host's services and the
// application server in this process over the seeded company database.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/HostServices.h"
#include "libs/interfaces/DLLBaseCtrller.h"
#include "platform/ComObj.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/KrADO.h"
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
using testing::NewController;

class PresetTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->ClearMessages();
        HeadlessDialogDriver().Reset();
        apptest::NewCompanyDatabase(database_);
        RegisterAppServer(database_);
        StartForm();
    }
    // A new controller with a form on screen, as the host starts the job.
    void StartForm() {
        controller_.reset(NewController());
        controller_->HostServices = Variant(DispatchPtr(std::make_shared<THostServices>(database_)));
        controller_->OnNotify = [this](int32_t code, TDLLBaseController*) { notifications_.push_back(code); };
        ASSERT_EQ(controller_->CreateForm(VarArrayOf({"DS", "DEMO", "DEMO", 0, ""})), DLLStatusOk) << Texts();
        controller_->SetFormVisible(1);
        HeadlessDialogDriver().Reset();
        notifications_.clear();
    }
    void TearDown() override {
        controller_.reset();
        Application->ProcessMessages();
        UnregisterComObjectFactory(kAppServerClassName);
    }
    static std::string Texts() {
        std::string all;
        for (const std::string& text : DialogTexts()) all += text + " | ";
        return all;
    }
    // Jobs the application server has been asked to run, of either kind.
    int QueuedJobs() const {
        TKrADOConnection connection(nullptr);
        connection.SetConnectionString(database_);
        connection.Open();
        TKrADOQuery query(nullptr);
        query.SetConnection(&connection);
        query.SetSQL("SELECT COUNT(*) FROM KRVJOB");
        query.Open();
        return query.Fields(0).AsInteger();
    }
    // The values are not written into the form: what it shows is what a run submits. A person
    // types the required period first, as when the host hands over presets to a form on screen.
    void TypePeriod() {
        auto* form = dynamic_cast<TCustomForm*>(FindControl(controller_->GetFormHandle()));
        ASSERT_NE(form, nullptr);
        auto* period = dynamic_cast<TWinControl*>(form->FindComponent("me01"));
        ASSERT_NE(period, nullptr);
        ASSERT_TRUE(user_.TypeInto(period, "202601"));
    }
    // [mode, [by name, [[[caption, control]], [value]]]] naming the job form's own period field.
    static Variant Package(const Variant& mode, const char* control = "me01") {
        return VarArrayOf({mode, VarArrayOf({true, VarArrayOf({VarArrayOf({VarArrayOf({"折旧年月", control})}),
                                                                 VarArrayOf({"202601"})})})});
    }

    dbtest::TempFolder folder_;
    const std::string database_ = "Provider=SQLite;Data Source=" + folder_.Path() + "/DEMO.db";
    const testing::Installation installation_{"127.0.0.1", 211};
    std::unique_ptr<TDLLBaseController> controller_;
    std::vector<int32_t> notifications_;
    TUserDriver user_;
};

TEST_F(PresetTest, ModeZeroOnlyKeepsThePackage) {
    EXPECT_EQ(controller_->SetPresetValues(VarArrayOf({false, Package(0)})), DLLStatusOk);
    EXPECT_EQ(controller_->SendCommand(5, Package(0)), DLLStatusOk);
    Application->ProcessMessages();
    EXPECT_EQ(QueuedJobs(), 0);
    EXPECT_FALSE(controller_->FormIsNil());
    EXPECT_TRUE(DialogTexts().empty()) << Texts();
}

TEST_F(PresetTest, ModesOneAndTwoSubmitTheJobWithAndWithoutTheMessage) {
    struct Case {
        int mode;
        bool byCommand;
        size_t messages;
    };
    for (const Case& c : {Case{1, false, 1}, Case{2, true, 0}}) {
        SCOPED_TRACE(c.mode);
        if (controller_->FormIsNil()) StartForm();
        TypePeriod();
        const int32_t status = c.byCommand ? controller_->SendCommand(5, Package(c.mode))
                                           : controller_->SetPresetValues(VarArrayOf({false, Package(c.mode)}));
        EXPECT_EQ(status, DLLStatusOk);
        Application->ProcessMessages();
        EXPECT_EQ(DialogTexts().size(), c.messages) << "the submission message: " << Texts();
        EXPECT_TRUE(controller_->FormIsNil()) << "submitted, the form closes";
        EXPECT_EQ(controller_->ResultCode, 1);
    }
    EXPECT_EQ(QueuedJobs(), 2);
}

TEST_F(PresetTest, ModeFiveRunsTheJobAtOnceAndTheFormCloses) {
    TypePeriod();
    EXPECT_EQ(controller_->SendCommand(5, Package(5)), DLLStatusOk);
    Application->ProcessMessages();
    EXPECT_TRUE(controller_->FormIsNil()) << Texts();
    EXPECT_EQ(notifications_.back(), DLLNotifyFormDestroyed);
    EXPECT_EQ(controller_->ResultCode, 1) << Texts();
    EXPECT_EQ(QueuedJobs(), 1);
}

TEST_F(PresetTest, PackagesOfWrongShapesAreRefusedOrWarnedAndRunNothing) {
    struct Case {
        const char* name;
        Variant package;
        int32_t status;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"null", Variant::Null(), DLLStatusOk, {}},
        {"not an array", Variant("1"), DLLStatusOk, {}},
        {"mode only", VarArrayOf({2}), DLLStatusOk, {}},
        {"names of controls the form lacks", Package(2, "edNoSuch"), DLLStatusOk, {"预设值的栏位名称不符!"}},
        {"a mode that is no number", VarArrayOf({"two"}), DLLStatusFailed, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeadlessDialogDriver().Reset();
        EXPECT_EQ(controller_->SendCommand(5, c.package), c.status);
        EXPECT_EQ(controller_->SetPresetValues(VarArrayOf({false, c.package})), c.status);
        EXPECT_EQ(DialogTexts().size(), 2 * c.shown.size()) << Texts();
        if (!c.shown.empty()) {
            EXPECT_EQ(DialogTexts()[0], c.shown[0]);
        }
    }
    // Arrays the controller cannot take the package from.
    for (const Variant& values : {VarArrayOf({false}), VarArrayCreate(0, 1, 0, 1)})
        EXPECT_EQ(controller_->SetPresetValues(values), DLLStatusFailed) << Describe(values);
    EXPECT_EQ(controller_->SendCommand(4, Package(2)), DLLStatusFailed);
    Application->ProcessMessages();
    EXPECT_EQ(QueuedJobs(), 0);
    EXPECT_FALSE(controller_->FormIsNil());
}

}  // namespace
}  // namespace krv
