// The generic job form initialized against a scripted host, with the application server in this
// process (the settings name 127.0.0.1) or served over TCP on loopback (any other address), and
// against servers that are absent, refuse, or stop answering.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "forms/BaseGene.h"
#include "forms/OuterServices.h"
#include "platform/ClientDataSet.h"
#include "platform/CodePage.h"
#include "platform/ComObj.h"
#include "platform/DB.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/FrameSocket.h"
#include "platform/SocketServer.h"
#include "tests/HostSideKit.h"
#include "tests/forms/ScriptedPeers.h"

namespace krv {
namespace {

using testing::CallLog;
using testing::DialogTexts;
using testing::Installation;
using testing::UnusedPort;

constexpr const char* kAppServerName = "ZezuzuVavorarA.dmReportCounter";

// The job's own form (named after the program) with short time-outs set where a job form sets up
// its connection, and a way to see that it went.
class TfrmZpnr42 : public TfrmBaseGene {
    KRV_CLASS(TfrmZpnr42)
    using TfrmBaseGene::TfrmBaseGene;
    // The destructor sets the flag so a test can see exactly when a deferred free takes place.
    ~TfrmZpnr42() override {
        if (destroyed) *destroyed = true;
    }
    // The 300 ms limits keep the failure cases short: they are well under the 3000 ms bound in the
    // unreachable-server test and the 1200 ms sleep of the slow server.
    void ConfigureConnection(TSocketConnection& connection) override {
        connection.ConnectTimeout = 300;
        connection.CallTimeout = 300;
    }
    // This stays null unless NewForm sets it; forms created any other way report nothing.
    bool* destroyed = nullptr;
};

const TClassInfo& TfrmZpnr42::StaticClassInfo() {
    // The class info is built with the base form's info as its parent, and the static local builds
    // it once on first use.
    static const TClassInfo info = TClassBuilder<TfrmZpnr42>("TfrmZpnr42", TfrmBaseGene::StaticClassInfo()).Build();
    return info;
}

// A listener that takes connections (the kernel completes them) but never reads or answers.
class SilentListener {
public:
    // Binding loopback to port 0 lets the kernel pick a free port, and getsockname reads that port
    // back. Because of listen, connects complete without any accept.
    SilentListener() {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        listen(fd_, 4);
        socklen_t size = sizeof address;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener() { close(fd_); }
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// Parameters in order: user id, company id, database name, 0, and an extra value.
Variant HostParams() { return VarArrayOf({"DS", "DEMO", "DEMODB", 0, "extra"}); }

class BaseGeneServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Queued messages and recorded boxes from earlier tests are cleared, so each test sees
        // only its own.
        Application->ClearMessages();
        HeadlessDialogDriver().Reset();
    }
    void TearDown() override {
        // Forms whose free was deferred are destroyed here, before the factory goes away.
        Application->ProcessMessages();
        UnregisterComObjectFactory(kAppServerName);
    }
    TfrmZpnr42* NewForm() {
        auto* form = Create<TfrmZpnr42>(nullptr);
        // The .so suffix makes a library build, and "ZPNR42C" yields the program code ZPNR42.
        form->SetModuleFileName("/opt/krv/ZPNR42C.so");
        form->HostServices = Variant(testing::MakeScriptedHost(log_));
        form->destroyed = &destroyed_;
        return form;
    }

    std::shared_ptr<CallLog> log_ = std::make_shared<CallLog>();
    bool destroyed_ = false;
};

TEST_F(BaseGeneServerTest, LocalAndRemoteServersReceiveTheSameCalls) {
    // Both paths serve a scripted server writing to the same log_, so their call lines can be
    // compared directly.
    RegisterComObjectFactory(kAppServerName, [this] { return testing::MakeScriptedServer(log_); });
    // The TCP server resolves only the application server's name; any other name gets null.
    TSocketServer remote([this](const std::string& name) {
        return name == kAppServerName ? testing::MakeScriptedServer(log_) : nullptr;
    });
    // Port 0 picks a free port, which the cases read back through remote.Port().
    remote.Start("127.0.0.1", 0);

    struct Case {
        const char* address;
        int port;
        bool local;
    };
    const Case cases[] = {{"127.0.0.1", 211, true}, {"localhost", remote.Port(), false}};
    std::vector<std::vector<std::string>> calls;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // The log is cleared for each case, so calls[i] holds only that case's lines.
        log_->Clear();
        const Installation installation(c.address, c.port);
        TfrmZpnr42* form = NewForm();
        ASSERT_TRUE(form->Initialize(HostParams())) << form->MessageTextLog;
        EXPECT_EQ(form->LocalServer, c.local);
        EXPECT_EQ(form->MainMidas.Connected(), !c.local) << "the local server opens no connection";
        EXPECT_EQ(form->ProductNumber, 7);
        EXPECT_EQ(form->CompanyName, "演示公司");
        EXPECT_EQ(form->ProgramName, "自动摊提折旧作业");
        EXPECT_TRUE(form->WantLog);
        EXPECT_EQ(form->GetDateStyle(), 2);
        // The setting is stored under an upper-case name but found with "krv002".
        EXPECT_EQ(form->GetSystemSetting("krv002"), "演示公司") << "names ignore case";
        EXPECT_TRUE(DialogTexts().empty());

        // LoadTable gets the array by reference. The server sees [DS,ZPNR42], as logged, and
        // writes "loaded" back into the first element.
        Variant userAndProgram = VarArrayOf({form->UserId, form->ProgramCode});
        TAppServerCall::LoadTable(form->AppServer, userAndProgram);
        EXPECT_EQ(testing::Describe(userAndProgram), "[loaded,ZPNR42]") << "by-reference answer";
        const Variant rights = TAppServerCall::GetPower(form->AppServer, form->DatabaseName, form->UserId,
                                                        form->ProgramCode);
        EXPECT_EQ(testing::Describe(rights), "[YYYYYYYY,,0,0,0,0]");
        calls.push_back(log_->Lines());
        form->Free();
    }
    // The order is the host counter, system info, the validator, the product id, the program
    // check, then the two calls made by the test. Both cases must match this exactly, so the TCP
    // path may add or reorder nothing.
    const std::vector<std::string> expected{
        "Host.Com_Counter()",
        "Counter.GetSysInfo(DEMO)",
        "Host.Com_Validator()",
        "Host.ProductID()",
        "Validator.CheckValue(ADMMB,01,DEMODB,[ZPNR42],<empty>)",
        "Server.LoadTable([DS,ZPNR42])",
        "Server.GetPower([DEMODB,DS,ZPNR42,])",
    };
    EXPECT_EQ(calls[0], expected);
    EXPECT_EQ(calls[1], expected);
}

TEST_F(BaseGeneServerTest, MissingHostServicesDegradeAndTheFormStillServes) {
    RegisterComObjectFactory(kAppServerName, [] { return std::make_shared<DispatchObject>(); });
    const Installation installation("127.0.0.1", 211);

    // A host that offers no services at all.
    TfrmBaseGene* bare = Create<TfrmBaseGene>(nullptr);
    bare->SetModuleFileName("/opt/krv/ZPNR42C.so");
    // A bare dispatch object answers no service request, so every lookup of a host service comes
    // back empty.
    bare->HostServices = Variant(std::make_shared<DispatchObject>());
    EXPECT_TRUE(bare->Initialize(HostParams()));
    EXPECT_TRUE(bare->CounterService.IsEmpty());
    EXPECT_TRUE(bare->ValidatorService.IsEmpty());
    // Without a host answer the product number is 3, against 7 from the scripted host.
    EXPECT_EQ(bare->ProductNumber, 3);
    EXPECT_EQ(bare->CompanyName, "");
    EXPECT_EQ(bare->ProgramName, "ZPNR42") << "the code stands in when the name cannot be asked for";
    EXPECT_EQ(bare->GetSystemSetting("Sys001"), "");
    // With no message service, the box falls back to a text that names the type and id taken from
    // "E;000013".
    bare->ReportMessage("E;000013");
    EXPECT_EQ(DialogTexts().back(), "Can not Get Message\rType= E, ID= 000013 ") << "GetMessage failed";
    bare->Free();

    // A host whose validator knows no master row for the program.
    TfrmBaseGene* unknown = Create<TfrmBaseGene>(nullptr);
    // The scripted validator has no master row for ABCD12, so the name, caption and log wish all
    // stay unset.
    unknown->SetModuleFileName("/opt/krv/ABCD12C.so");
    unknown->HostServices = Variant(testing::MakeScriptedHost(log_));
    EXPECT_TRUE(unknown->Initialize(HostParams()));
    EXPECT_EQ(unknown->ProgramName, "");
    EXPECT_EQ(unknown->CaptionName, "");
    EXPECT_FALSE(unknown->WantLog);
    unknown->Free();
}

// A job form that uses the host's lookup windows says so in its program settings.
class TfrmLookupJob : public TfrmBaseGene {
    KRV_CLASS(TfrmLookupJob)
    using TfrmBaseGene::TfrmBaseGene;
    void InitProgramSettings() override {
        // The flag is set after the base call, so the base's own setting cannot overwrite it.
        TfrmBaseGene::InitProgramSettings();
        ServiceFlags = 4;
    }
};

const TClassInfo& TfrmLookupJob::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TfrmLookupJob>("TfrmLookupJob", TfrmBaseGene::StaticClassInfo()).Build();
    return info;
}

TEST_F(BaseGeneServerTest, LookupServiceIsAttachedOnlyForFormsThatAskForIt) {
    RegisterComObjectFactory(kAppServerName, [] { return std::make_shared<DispatchObject>(); });
    const Installation installation("127.0.0.1", 211);
    // One host serves both cases; Com_F2Window is scripted to return a fresh dispatch object.
    auto host = std::static_pointer_cast<DispatchObject>(testing::MakeScriptedHost(log_));
    testing::Script(*host, "Host", "Com_F2Window", log_,
                    [](std::vector<Variant>&) { return Variant(DispatchPtr(std::make_shared<DispatchObject>())); });

    for (const bool asks : {false, true}) {
        SCOPED_TRACE(asks ? "asks" : "does not ask");
        log_->Clear();
        // The base form never asks for the lookup window. The derived form asks last, after its
        // program settings.
        TfrmBaseGene* form = asks ? Create<TfrmLookupJob>(nullptr) : Create<TfrmBaseGene>(nullptr);
        form->SetModuleFileName("/opt/krv/LOOKUPJOBC.so");
        form->HostServices = Variant(DispatchPtr(host));
        ASSERT_TRUE(form->Initialize(HostParams()));
        EXPECT_EQ(form->LookupService.IsDispatch(), asks);
        const std::vector<std::string> calls = log_->Lines();
        EXPECT_EQ(calls.back() == "Host.Com_F2Window()", asks) << "asked for after the program settings";
        form->Free();
    }
}

// A job form whose scheme data set has a field when the form is created.
class TfrmDataJob : public TfrmBaseGene {
    KRV_CLASS(TfrmDataJob)
    explicit TfrmDataJob(TComponent* owner) : TfrmBaseGene(owner) { ClientDataSet1->AddField("NCONDITION", "方案名称"); }
};

const TClassInfo& TfrmDataJob::StaticClassInfo() {
    static const TClassInfo info = TClassBuilder<TfrmDataJob>("TfrmDataJob", TfrmBaseGene::StaticClassInfo()).Build();
    return info;
}

TEST_F(BaseGeneServerTest, TraditionalInterfaceShowsServerTextsAndBoxButtonsInBig5) {
    RegisterComObjectFactory(kAppServerName, [] { return std::make_shared<DispatchObject>(); });
    // Code page 950 in the settings selects the traditional interface.
    const Installation installation("127.0.0.1", 211, "[CodePage]\r\nUICodePage=950\r\n");
    TfrmZpnr42* form = NewForm();
    ASSERT_TRUE(form->Initialize(HostParams()));
    EXPECT_EQ(form->GetSystemSetting("KRV002"), "演示公司") << "as stored, until the form is translated";

    form->TranslateForm();
    // After translation, the stored text is converted from code page 936 to 950.
    EXPECT_EQ(form->GetSystemSetting("KRV002"), WideToAnsi(AnsiToWide("演示公司", 936), 950));
    form->ShowDialog("?", mtInformation, {mbOK});
    ASSERT_EQ(HeadlessDialogDriver().Records().size(), 1u);
    // The OK button's caption is converted to code page 950 as well.
    EXPECT_EQ(HeadlessDialogDriver().Records()[0].buttonList[0].caption, WideToAnsi(u"\u78BA\u5B9A", 950))
        << "the Chinese caption as the interface shows it";
    form->Free();

    TfrmDataJob* dataForm = Create<TfrmDataJob>(nullptr);
    // The data form is still created under the 950 settings, so its field labels are expected in
    // that code page.
    auto* data = dynamic_cast<TDataSet*>(dataForm->FindComponent("ClientDataSet1"));
    EXPECT_EQ(data->FieldByName("NCONDITION")->DisplayLabel(), WideToAnsi(u"\u65B9\u6848\u540D\u7A31", 950))
        << "display labels of the form's data sets show as the interface does";
    dataForm->Free();
}

TEST_F(BaseGeneServerTest, UnreachableServerEndsInConnectionMessageAndAClosedForm) {
    // This server resolves no name, so every client is refused.
    TSocketServer refusing([](const std::string&) -> DispatchPtr { return nullptr; });
    refusing.Start("127.0.0.1", 0);
    const SilentListener silent;

    struct Case {
        const char* what;
        int port;
    };
    // Three causes: no listener, so the connect fails; a server that resolves nothing; and a
    // silent listener, where only the 300 ms time-out ends the wait.
    const Case cases[] = {
        {"nobody listens", UnusedPort()},
        {"the server refuses every client", refusing.Port()},
        {"the server never answers", silent.Port()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeadlessDialogDriver().Reset();
        destroyed_ = false;
        // Each case points the settings at localhost, so the TCP path is taken.
        const Installation installation("localhost", c.port);
        TfrmZpnr42* form = NewForm();

        const int64_t started = MonotonicMs();
        EXPECT_FALSE(form->Initialize(HostParams()));
        EXPECT_LT(MonotonicMs() - started, 3000) << "bounded by the time-out";
        // Exactly one box is shown, while the cause is written to MessageIdLog as "E;-1".
        EXPECT_EQ(DialogTexts(), (std::vector<std::string>{"E000006: "}));
        EXPECT_TRUE(form->AppServer.IsEmpty());
        EXPECT_NE(form->MessageIdLog.find("E;-1; "), std::string::npos) << "the cause is in the error log";

        EXPECT_FALSE(destroyed_) << "the form goes at the next message processing";
        Application->ProcessMessages();
        EXPECT_TRUE(destroyed_);
    }
}

TEST_F(BaseGeneServerTest, ServerThatStopsAnsweringFailsTheCallWithinTheTimeout) {
    auto slow = std::make_shared<DispatchObject>();
    // The handler sleeps 1200 ms, four times the 300 ms call time-out.
    slow->RegisterMethod("SQLType", [](std::vector<Variant>&) {
        usleep(1200 * 1000);
        return Variant(1);
    });
    TSocketServer remote([slow](const std::string&) { return DispatchPtr(slow); });
    remote.Start("127.0.0.1", 0);
    const Installation installation("localhost", remote.Port());
    TfrmZpnr42* form = NewForm();
    // Initialization never calls SQLType, so it succeeds over the same connection.
    ASSERT_TRUE(form->Initialize(HostParams())) << form->MessageTextLog;

    const int64_t started = MonotonicMs();
    EXPECT_THROW(TAppServerCall::SQLType(form->AppServer), Exception);
    // The call throws within 1000 ms, well before the handler's 1200 ms sleep ends.
    EXPECT_LT(MonotonicMs() - started, 1000);
    // After the time-out the connection is dropped, so a late reply cannot be read as the answer
    // to the next call.
    EXPECT_FALSE(form->MainMidas.Connected()) << "an answer arriving late must not pair with the next call";
    EXPECT_THROW(TAppServerCall::SQLType(form->AppServer), Exception) << "later calls fail at once";

    // Closing frees the form at the next round of message processing, which sets destroyed_.
    form->Close();
    Application->ProcessMessages();
    EXPECT_TRUE(destroyed_);
}

}  // namespace
}  // namespace krv
