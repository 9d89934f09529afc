// What the batch form asks of the application server during direct processing, and how it takes
// the answers: a server over TCP on loopback whose Request1, ErrorDescript, ExecSvrDLL and
// UpdateStatus1 are scripted, the rest of it real on a seeded SQLite company database. Also when
// direct processing is offered, and the host's preset that runs it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/ComObj.h"
#include "platform/Dispatch.h"
#include "platform/SocketServer.h"
#include "platform/UserDriver.h"
#include "server/AppServer.h"
#include "tests/batch/BatchKit.h"
#include "tests/server/CompanyDb.h"

namespace krv {
namespace {

using namespace batchtest;

// Calls the scripted methods received, each with its arguments.
struct ServerScript {
    // Empty makes Request1 raise instead of answering, so the form's handling of a failed call is
    // exercised rather than a refused answer.
    Variant request1;              // the answer of Request1; empty: Request1 raises
    std::string execFailure;       // ExecSvrDLL raises this when not empty
    // Each scripted call in order; Request1 entries carry the second argument's text and
    // UpdateStatus1 entries the first, the job number.
    std::vector<std::string> calls;
    // The arguments of the last ExecSvrDLL call, kept whole so all twelve can be checked.
    std::vector<Variant> execArgs;
    std::vector<Variant> statusArgs;
};

// Each test gets a freshly seeded SQLite company database in its own temporary folder.
class BatchServerCallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        apptest::NewCompanyDatabase(database_);
        driver_.Reset();
    }
    // Unregisters the factory in case a test registered it, and handles pending messages before
    // the driver is reset.
    void TearDown() override {
        UnregisterComObjectFactory(kAppServerClassName);
        Application->ProcessMessages();
        driver_.Reset();
    }

    // The real server with the direct-run calls scripted.
    DispatchPtr ScriptedServer() {
        // A new server is built per connection; each captures the address of script_, which stays
        // the same when a case assigns a fresh ServerScript, so each case's script reaches the
        // server built for it.
        auto server = std::make_shared<TAppServer>(database_);
        ServerScript* script = &script_;
        server->RegisterMethod("Request1", [script](std::vector<Variant>& args) {
            // at(1) throws if the form sends fewer than two arguments, failing the call.
            script->calls.push_back("Request1(" + VarToStr(args.at(1)) + ")");
            // The exception reaches the client as a failed call, and its text is the reason the
            // form shows in the raised case.
            if (script->request1.IsEmpty()) throw EOleException("link down; try later");
            return script->request1;
        });
        // The reason for a refused answer; the cases below show it is used only when Request1
        // answered rather than raised.
        server->RegisterMethod("ErrorDescript", [script](std::vector<Variant>&) {
            script->calls.push_back("ErrorDescript");
            return Variant("disk full; try later");
        });
        server->RegisterMethod("ExecSvrDLL", [script](std::vector<Variant>& args) {
            script->calls.push_back("ExecSvrDLL");
            script->execArgs = args;
            // The arguments are kept before raising, so a failed run can still be inspected.
            if (!script->execFailure.empty()) throw EOleException(script->execFailure);
            return Variant();
        });
        server->RegisterMethod("UpdateStatus1", [script](std::vector<Variant>& args) {
            script->calls.push_back("UpdateStatus1(" + VarToStr(args.at(0)) + ")");
            script->statusArgs = args;
            return Variant();
        });
        return server;
    }

    dbtest::TempFolder folder_;
    // folder_ is declared first, so its path exists when this member is initialized in declaration
    // order.
    const std::string database_ = "Provider=SQLite;Data Source=" + folder_.Path() + "/DEMO.db";
    ServerScript script_;
    TUserDriver driver_;
};

TEST_F(BatchServerCallsTest, RefusedRequestShowsTheServersReasonAndStillRecordsTheStatus) {
    TSocketServer remote([this](const std::string&) { return ScriptedServer(); });
    // Port 0 lets the system pick a free port, read back with Port() for the client settings.
    remote.Start("127.0.0.1", 0);
    const BatchInstallation installation("localhost", remote.Port());
    struct Case {
        const char* name;
        Variant answer;
        const char* jobNumber;
        const char* reason;
    };
    // "Error" in another letter case still counts as refused and is recorded as answered; a blank
    // answer and a raised call both record "ERROR"; the reason comes from ErrorDescript when
    // Request1 answered and from the exception when it raised.
    const Case cases[] = {
        {"answered error in any case", Variant("Error"), "Error", "disk full; try later"},
        {"answered blank", Variant("   "), "ERROR", "disk full; try later"},
        {"raised", Variant(), "ERROR", "link down; try later"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh script clears the call log, so each case sees only its own calls.
        script_ = ServerScript();
        script_.request1 = c.answer;
        TfrmBaseBatch* form = StartBatchForm(database_, "DEMO");
        // Cleared before the click, so exactly the click's dialogs remain.
        driver_.ClearDialogs();
        form->btnQuery->Click();
        ASSERT_EQ(DialogTexts().size(), 1u);
        EXPECT_EQ(DialogTexts()[0], std::string("服务器执行错误: ") + c.reason) << "the text whole, ';' and all";
        ASSERT_FALSE(script_.calls.empty());
        // Even a refused request ends with UpdateStatus1 carrying the job number, and ExecSvrDLL
        // is never reached.
        EXPECT_EQ(script_.calls.back(), std::string("UpdateStatus1(") + c.jobNumber + ")");
        EXPECT_EQ(std::count(script_.calls.begin(), script_.calls.end(), "ExecSvrDLL"), 0);
        EXPECT_EQ(form->ResultState, 0);
        // The status call's second argument carries the form's whole message log.
        EXPECT_EQ(VarToStr(script_.statusArgs.at(1)), form->MessageTextLog);
        form->Free();
    }
}

TEST_F(BatchServerCallsTest, AcceptedRequestRunsOnTheServerWithTheTwelveArguments) {
    TSocketServer remote([this](const std::string&) { return ScriptedServer(); });
    remote.Start("127.0.0.1", 0);
    const BatchInstallation installation("localhost", remote.Port());
    script_.request1 = Variant("123");
    TfrmBaseBatch* form = StartBatchForm(database_, "DEMO");
    driver_.ClearDialogs();
    form->btnQuery->Click();
    EXPECT_EQ(DialogTexts(), std::vector<std::string>{"处理完毕! "});
    EXPECT_EQ(form->ResultState, 1);
    EXPECT_EQ(VarToStr(form->ResultText), "123");
    ASSERT_EQ(script_.execArgs.size(), 12u);
    // Texts of the twelve ExecSvrDLL arguments; the ninth, the option values, is an array checked
    // on its own, and "1230001" is the job number "123" followed by "0001".
    const std::vector<std::string> expected{"123", "ZPNR42", "", "DEMO", "DS", "ZPNR42S.Class1", "B", "DEMO",
                                            "",    "1",      "1230001", IntToStr(form->ProductNumber)};
    for (size_t i = 0; i < expected.size(); ++i) {
        if (i == 8) continue;
        EXPECT_EQ(VarToStr(script_.execArgs[i]), expected[i]) << "argument " << i + 1;
    }
    const Variant& values = script_.execArgs[8];
    ASSERT_TRUE(values.IsArray());
    // With options of its own, the form sends the log option as the next-to-last value, "N" when
    // unticked.
    EXPECT_EQ(values[values.HighBound() - 1].AsString(), "N") << "the log option, narrow again";
    EXPECT_EQ(script_.calls.back(), "UpdateStatus1(123)");
    // The third UpdateStatus1 argument is a date above zero, so a time is recorded with the
    // status.
    EXPECT_GT(script_.statusArgs.at(2).AsDate(), 0);
    // The seeded notice definition yields one completion notice on success.
    EXPECT_EQ(Notices(database_).size(), 1u) << "the seeded definition's notice";
    form->Free();
}

// A batch form with no options of its own still sends the log option and the print date.
TEST_F(BatchServerCallsTest, BareBatchFormSendsTheFrameworkOptions) {
    TSocketServer remote([this](const std::string&) { return ScriptedServer(); });
    remote.Start("127.0.0.1", 0);
    const BatchInstallation installation("localhost", remote.Port());
    script_.request1 = Variant("20261213000001");
    auto* form = Create<TfrmBaseBatch>(nullptr);
    form->SetModuleFileName("/opt/krv/ZPNR42C.so");
    form->HostServices = Variant(DispatchPtr(std::make_shared<THostServices>(database_)));
    ASSERT_TRUE(form->Initialize(VarArrayOf({"DS", "DEMO", "DEMO", 0, ""})));
    form->Show();
    driver_.ClearDialogs();
    form->btnQuery->Click();
    ASSERT_EQ(script_.execArgs.size(), 12u) << form->MessageTextLog;
    const Variant& values = script_.execArgs[8];
    // With no options of its own the values hold only the framework's two, the log option first.
    ASSERT_EQ(values.ElementCount(), 2);
    EXPECT_EQ(VarToStr(values[values.LowBound()]), "N");
    form->Free();
}

// The reason shows as the interface shows texts: a traditional-Chinese interface reads the
// server's GB text in BIG5, converted once.
TEST_F(BatchServerCallsTest, FailedServerRunShowsTheReasonAndEndsThere) {
    TSocketServer remote([this](const std::string&) { return ScriptedServer(); });
    remote.Start("127.0.0.1", 0);
    // The same server serves both code pages; only the client settings change per iteration.
    for (const int codePage : {936, 950}) {
        SCOPED_TRACE(codePage);
        const BatchInstallation installation("localhost", remote.Port(), "ZPNR42S.so", "",
                                             "[CodePage]\r\nUICodePage=" + std::to_string(codePage) + "\r\n");
        script_ = ServerScript();
        script_.request1 = Variant("20261213000001");
        script_.execFailure = "模块崩溃";
        TfrmBaseBatch* form = StartBatchForm(database_, "DEMO");
        driver_.ClearDialogs();
        form->btnQuery->Click();
        ASSERT_EQ(DialogTexts().size(), 1u);
        const std::u16string heading = codePage == 936 ? u"有问题! 原因: " : u"有問題! 原因: ";
        const std::u16string reason = codePage == 936 ? u"模块崩溃; " : u"模塊崩潰; ";
        // Heading, carriage return, then the exception text followed by "; ", converted from wide
        // to the interface code page once.
        EXPECT_EQ(DialogTexts()[0], WideToAnsi(heading + u"\r" + reason, codePage));
        // After ExecSvrDLL fails no UpdateStatus1 follows.
        EXPECT_EQ(script_.calls.back(), "ExecSvrDLL") << "no status recorded";
        EXPECT_EQ(form->ResultState, 1) << "the request was accepted";
        EXPECT_TRUE(Notices(database_).empty());
        form->Free();
    }
}

TEST_F(BatchServerCallsTest, DirectProcessingIsOfferedOnlyWhereItMayRun) {
    // Registered so the local cases can build an in-process server.
    RegisterAppServer(database_);
    TSocketServer remote([this](const std::string&) { return DispatchPtr(std::make_shared<TAppServer>(database_)); });
    remote.Start("127.0.0.1", 0);
    struct Case {
        const char* name;
        bool local;
        const char* program;
        bool periodic;
        bool offered;
    };
    const Case cases[] = {
        {"local server", true, "ZPNR42", false, true},
        {"remote server", false, "ZPNR42", false, false},
        {"periodic job", true, "ZPNR42", true, false},
        {"program forbids it", true, "ZPNR43", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BatchInstallation installation(c.local ? "127.0.0.1" : "localhost", c.local ? 211 : remote.Port());
        auto* form = Create<TfrmBaseBatch>(nullptr);
        // The program is taken from the module file name; ZPNR43 is the case where direct
        // processing must not be offered.
        form->SetModuleFileName(std::string("/opt/krv/") + c.program + "C.so");
        form->HostServices = Variant(DispatchPtr(std::make_shared<THostServices>(database_)));
        ASSERT_TRUE(form->Initialize(VarArrayOf({"DS", "DEMO", "DEMO", 0, ""})));
        form->Show();
        if (c.periodic) {
            EXPECT_TRUE(driver_.Click(form->btnPeriod));
            EXPECT_TRUE(form->btnPeriod->Down());
        }
        EXPECT_EQ(form->btnQuery->Enabled(), c.offered);
        // Releasing the period button offers direct processing again; only the periodic case,
        // which is local, reaches this.
        if (c.periodic) {
            EXPECT_TRUE(driver_.Click(form->btnPeriod));
            EXPECT_TRUE(form->btnQuery->Enabled()) << "offered again once the job is no longer periodic";
        }
        form->Free();
    }
}

// Watches a component go.
class FreeWatch : public TComponent {
public:
    using TComponent::TComponent;
    bool freed = false;

protected:
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        // Set on removal of any other component; the form's FreeNotification below routes its
        // destruction here.
        if (operation == opRemove && component != this) freed = true;
    }
};

TEST_F(BatchServerCallsTest, PresetModeFiveRunsDirectlyThenEveryPresetCloses) {
    RegisterAppServer(database_);
    setenv("KRV_COMPANY_DB", database_.c_str(), 1);
    const BatchInstallation installation("127.0.0.1", 211);
    // Mode 5 runs the job directly and adds one notice; mode 3 must still close the form but write
    // none.
    for (const int mode : {5, 3}) {
        SCOPED_TRACE(mode);
        TfrmBaseBatch* form = StartBatchForm(database_, "DEMO");
        FreeWatch watch(nullptr);
        form->FreeNotification(&watch);
        const size_t before = Notices(database_).size();
        form->RunPreset(mode);
        // Pending messages are handled before freed is checked.
        Application->ProcessMessages();
        EXPECT_TRUE(watch.freed) << "the form closed";
        EXPECT_EQ(Notices(database_).size(), before + (mode == 5 ? 1 : 0));
    }
    // The loop holds only EXPECT checks, so this line is always reached and the variable unset.
    unsetenv("KRV_COMPANY_DB");
}

}  // namespace
}  // namespace krv
