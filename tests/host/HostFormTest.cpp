// The generic job form on the reference host's services and the application server on one company
// database: once with the server in this process and once with the daemon over TCP, the form
// learns the same and the same server calls give the same answers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "forms/BaseGene.h"
#include "forms/OuterServices.h"
#include "host/CallTrace.h"
#include "host/HostServices.h"
#include "platform/ComObj.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Registry.h"
#include "server/AppServer.h"
#include "tests/appserver/Daemon.h"
#include "tests/db/DbBackends.h"
#include "tests/forms/ScriptedPeers.h"
#include "tests/server/CompanyDb.h"

namespace krv {
namespace {

// A job form is named after its program; this one belongs to the asset acquisition job, so that
// it never meets the depreciation job's own form.
class TfrmZpnr41 : public TfrmBaseGene {
    KRV_CLASS(TfrmZpnr41)
    using TfrmBaseGene::TfrmBaseGene;
};

const TClassInfo& TfrmZpnr41::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TfrmZpnr41>("TfrmZpnr41", TfrmBaseGene::StaticClassInfo()).Build();
    return info;
}

class HostFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->ClearMessages();
        HeadlessDialogDriver().Reset();
        apptest::NewCompanyDatabase(database_);
    }
    void TearDown() override {
        SetRegistryFilePath("");
        UnregisterComObjectFactory(kAppServerClassName);
        Application->ProcessMessages();
    }
    // Client settings naming the application server.
    void PointAt(const std::string& address, int port) {
        SetRegistryFilePath(testing::WriteClientSettings(folder_.Path(), address, port));
    }

    // Initializes a form as the host does and makes the server calls of a scheme's life on its
    // server; every answer in order.
    std::vector<std::string> FormAndServerAnswers(bool& local) {
        std::vector<std::string> answers;
        TfrmZpnr41* form = Create<TfrmZpnr41>(nullptr);
        form->SetModuleFileName("/opt/krv/ZPNR41C.so");
        form->HostServices = Variant(DispatchPtr(std::make_shared<THostServices>(database_)));
        EXPECT_TRUE(form->Initialize(VarArrayOf({"DS", "DEMO", "DEMO", 0, ""}))) << form->MessageTextLog;
        local = form->LocalServer;
        answers.push_back(form->ProgramName + "|" + form->CompanyName + "|" + form->CaptionName + "|" +
                          std::to_string(form->WantLog) + "|" + std::to_string(form->GetDateStyle()));

        const Variant& server = form->AppServer;
        Variant scheme = VarArrayOf({"scheme'--", "DS", "20241231", "ZPNR42", "me01,sp02", "202412\x03", false});
        answers.push_back(TAppServerCall::InsertConTable(server, scheme));
        Variant oldKey = VarArrayOf({"scheme'--", "DS", "ZPNR42"}), newKey = VarArrayOf({"月底", "DS", "ZPNR42"});
        answers.push_back(TAppServerCall::ChangeConName(server, oldKey, newKey));
        answers.push_back(TAppServerCall::InsertConTable(server, scheme));
        Variant userAndProgram = VarArrayOf({"DS", "ZPNR42"});
        TAppServerCall::LoadTable(server, userAndProgram);
        answers.push_back(DescribeValue(DispatchCall(server, "AS_GetRecords", {"pvdConSave"})));
        for (Variant key : {oldKey, newKey}) answers.push_back(TAppServerCall::DeleteConTable(server, key));
        for (const char* user : {"DS", "GUEST", "ADMIN"})
            answers.push_back(DescribeValue(TAppServerCall::GetPower(server, "DEMO", user, "ZPNR42")));
        form->Free();
        return answers;
    }

    dbtest::TempFolder folder_;
    const std::string database_ = "Provider=SQLite;Data Source=" + folder_.Path() + "/DEMO.db";
};

TEST_F(HostFormTest, InProcessAndDaemonServersGiveTheFormTheSameAnswers) {
    RegisterAppServer(database_);
    apptest::Daemon daemon(database_, folder_.Path() + "/daemon.log");
    ASSERT_TRUE(daemon.Running());

    bool local = false;
    PointAt("127.0.0.1", 211);
    const std::vector<std::string> inProcess = FormAndServerAnswers(local);
    EXPECT_TRUE(local);
    PointAt("localhost", daemon.Port());
    const std::vector<std::string> overTcp = FormAndServerAnswers(local);
    EXPECT_FALSE(local);

    EXPECT_EQ(inProcess, overTcp);
    ASSERT_EQ(inProcess.size(), 10u);
    EXPECT_EQ(inProcess[0], "资产取得作业|示范实业股份有限公司|资产取得作业|1|1");
    EXPECT_EQ(inProcess[1], "");
    EXPECT_EQ(inProcess[2], "");
    EXPECT_NE(inProcess[4].find("scheme'--"), std::string::npos) << inProcess[4];
    EXPECT_NE(inProcess[4].find("月底"), std::string::npos) << inProcess[4];
    EXPECT_NE(inProcess[8], inProcess[7]) << "a user with a scope has other rights: " << inProcess[8];
    EXPECT_TRUE(HeadlessDialogDriver().Records().empty());
}

}  // namespace
}  // namespace krv
