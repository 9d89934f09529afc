// The generic job form as a host sees it through the loaded ZPNR42C.so: a form served by an
// application server over TCP, and a form whose server cannot be reached.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "libs/interfaces/DLLBaseCtrller.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/FrameSocket.h"
#include "platform/SocketServer.h"
#include "tests/HostSideKit.h"
#include "tests/forms/ScriptedPeers.h"

namespace krv {
namespace {

using testing::DialogTexts;
using testing::NewController;
using testing::UnusedPort;

// The TCP server's factory answers only this name; any other name gets null.
constexpr const char* kAppServerName = "ZezuzuVavorarA.dmReportCounter";

Variant HostParams() { return VarArrayOf({"DS", "DEMO", "DEMODB", 0, "extra"}); }

class JobFormHostTest : public ::testing::Test {
protected:
    // The scripted host and server both write to log_, and every notification code is kept in
    // notifications_.
    void SetUp() override {
        Application->ClearMessages();
        HeadlessDialogDriver().Reset();
        controller_.reset(NewController());
        controller_->HostServices = Variant(testing::MakeScriptedHost(log_));
        controller_->OnNotify = [this](int32_t code, TDLLBaseController*) { notifications_.push_back(code); };
    }
    // Resetting the controller frees any live form. ProcessMessages then carries out deferred
    // releases.
    void TearDown() override {
        controller_.reset();
        Application->ProcessMessages();
    }
    TCustomForm* Form() { return dynamic_cast<TCustomForm*>(FindControl(controller_->GetFormHandle())); }

    // Shared because the host and the server factory both hold on to it.
    std::shared_ptr<testing::CallLog> log_ = std::make_shared<testing::CallLog>();
    std::unique_ptr<TDLLBaseController> controller_;
    std::vector<int32_t> notifications_;
};

TEST_F(JobFormHostTest, FormServedOverTcpShowsItsProgramAndLetsGoOfTheServerWhenFreed) {
    TSocketServer server([this](const std::string& name) {
        return name == kAppServerName ? testing::MakeScriptedServer(log_) : nullptr;
    });
    // Port 0 lets the system choose a free port, and Port() reads it back. The installation points
    // the client settings at localhost on that port.
    server.Start("127.0.0.1", 0);
    const testing::Installation installation("localhost", server.Port());

    ASSERT_EQ(controller_->CreateForm(HostParams()), DLLStatusOk);
    EXPECT_TRUE(DialogTexts().empty());
    // CreateForm alone opens exactly one connection.
    EXPECT_EQ(server.ClientCount(), 1);
    controller_->SetFormVisible(1);
    ASSERT_NE(Form(), nullptr);
    EXPECT_EQ(Form()->Caption(), "自动摊提折旧作业[演示公司]");
    std::u16string revision;
    controller_->GetRevision(revision);
    EXPECT_EQ(revision, AnsiToWide("891031-1.4.2"));

    controller_->FreeForm();
    Application->ProcessMessages();
    EXPECT_TRUE(controller_->FormIsNil());
    // The server notices the disconnect asynchronously, so the test polls every 10 ms for up to
    // 2000 ms.
    const int64_t deadline = DeadlineIn(2000);
    while (server.ClientCount() > 0 && MonotonicMs() < deadline) usleep(10 * 1000);
    EXPECT_EQ(server.ClientCount(), 0) << "the form closed its connection";
}

TEST_F(JobFormHostTest, UnreachableServerShowsTheConnectionMessageAndTheFormGoes) {
    TSocketServer refusing([](const std::string&) -> DispatchPtr { return nullptr; });
    refusing.Start("127.0.0.1", 0);
    // One port has nothing listening, and the other is a server that answers no name. Both must
    // end in the single E000006 dialog, with the form created and then destroyed.
    for (const int port : {UnusedPort(), refusing.Port()}) {
        SCOPED_TRACE(port);
        HeadlessDialogDriver().Reset();
        notifications_.clear();
        const testing::Installation installation("localhost", port);
        EXPECT_EQ(controller_->CreateForm(HostParams()), DLLStatusFailed);
        EXPECT_EQ(DialogTexts(), (std::vector<std::string>{"E000006: "}));
        Application->ProcessMessages();
        EXPECT_TRUE(controller_->FormIsNil());
        EXPECT_EQ(notifications_, (std::vector<int32_t>{DLLNotifyFormCreated, DLLNotifyFormDestroyed}));
    }
}

}  // namespace
}  // namespace krv
