// Direct processing driven as a user clicks "直接处理" on the seeded company database (SQLite and
// PostgreSQL): the job is requested, run by the server module in this process or by the daemon,
// the completion notices land in ADMTC numbered per day, the completion message shows and the
// server records the run; and the faults on the way end as documented.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "controls/ExtPage.h"
#include "platform/ComObj.h"
#include "platform/KrADO.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/UserDriver.h"
#include "server/AppServer.h"
#include "tests/appserver/Daemon.h"
#include "tests/batch/BatchKit.h"
#include "tests/server/CompanyDb.h"

namespace krv {
namespace {

using namespace batchtest;

constexpr const char* kDone = "处理完毕! ";
constexpr const char* kSecondDefinition =
    "<MD007><Receiver><R1 ID=\"FA01\" Name=\"李会计\"/></Receiver><Title Value=\"折旧凭证待审\"/></MD007>"
    "||凭证已生成[**********]  ||  请审核 ";

template <class Backend>
class DirectRunTest : public apptest::CompanyDb<Backend> {
protected:
    void SetUp() override {
        apptest::CompanyDb<Backend>::SetUp();
        if (this->IsSkipped()) return;
        driver_.Reset();
        runLog_ = folder_.Path() + "/run.log";
        setenv("KRV_SERVER_RUN_LOG", runLog_.c_str(), 1);
        setenv("KRV_COMPANY_DB", this->ConnectionString().c_str(), 1);
        AddDefinition(this->ConnectionString(), "N043", kSecondDefinition);
    }
    void TearDown() override {
        unsetenv("KRV_SERVER_RUN_LOG");
        unsetenv("KRV_COMPANY_DB");
        UnregisterComObjectFactory(kAppServerClassName);
        Application->ProcessMessages();
        driver_.Reset();
    }
    std::string Db() const { return Backend::MainName(); }

    // Clicks direct processing with the log option ticked; the job number it got.
    std::string ClickDirectRun(TfrmBaseBatch* form) {
        EXPECT_TRUE(form->btnQuery->Enabled());
        if (!form->chkLog->Checked()) {
            // The log option is on the system page.
            EXPECT_TRUE(driver_.ClickTab(form->pgOption, 1));
            EXPECT_TRUE(driver_.Click(form->chkLog));
        }
        driver_.ClearDialogs();
        EXPECT_TRUE(driver_.Click(form->btnQuery));
        EXPECT_TRUE(form->btnQuery->Enabled()) << "offered again once the run is over";
        EXPECT_EQ(form->ResultState, 1);
        return VarToStr(form->ResultText);
    }

    // A successful run: its notices, the completion message and the server's record.
    void ExpectRecordedRun(TfrmBaseBatch* form, const std::string& jobNumber, const std::string& firstNumber) {
        ASSERT_EQ(jobNumber.size(), 14u) << jobNumber;
        ASSERT_EQ(DialogTexts().size(), 1u);
        EXPECT_EQ(DialogTexts()[0], kDone + form->MessageTextLog);
        EXPECT_NE(ReadFile(runLog_).find("job " + jobNumber + " company DEMO user DS database " + Db() + " step " +
                                         jobNumber.substr(0, 8) + "0001"),
                  std::string::npos)
            << ReadFile(runLog_);

        TAppServer server(this->ConnectionString());
        const auto job = server.FindJob(jobNumber);
        ASSERT_TRUE(job);
        EXPECT_EQ(job->status, "done");
        // The job's message reaches the form's log when it runs here; the daemon keeps it.
        const std::string& message = form->LocalServer ? form->MessageTextLog : job->moduleMessage;
        EXPECT_NE(message.find("折旧单"), std::string::npos) << message;
        EXPECT_EQ(job->messageLog, form->MessageTextLog);
        EXPECT_GT(job->endedAt, 0);
        EXPECT_FALSE(job->computerName.empty());
        EXPECT_LE(job->computerName.size(), 15u);
        const Variant& values = job->package[2];
        EXPECT_EQ(VarToStr(values[values.HighBound() - 1]), "Y") << "the log option, ticked";

        // The seeded definition and the test's own, numbered one after the other.
        std::map<std::string, std::vector<std::string>> byTitle;
        for (const auto& row : Notices(this->ConnectionString()))
            if (row[0] >= firstNumber && row[0] <= NextNumber(firstNumber)) byTitle[row[5]] = row;
        ASSERT_EQ(byTitle.size(), 2u);
        const auto& seeded = byTitle["自动摊提折旧作业完成"];
        const auto& own = byTitle["折旧凭证待审"];
        std::vector<std::string> numbers{seeded[0], own[0]};
        std::sort(numbers.begin(), numbers.end());
        EXPECT_EQ(numbers, std::vector<std::string>({firstNumber, NextNumber(firstNumber)}));
        const std::string time = seeded[3];
        ASSERT_EQ(time.size(), 17u);
        EXPECT_EQ(time.substr(0, 8), firstNumber.substr(0, 8)) << "numbered by the database's day";
        const std::vector<std::string> expected{
            seeded[0],
            "DS",
            "<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><R1 ID=\"DS\" Name=\"王小明\" Mob=\"13800000002\" "
            "Mail=\"ds@example.com\" Type=\"1\" Msg=\"YNY\"/><R2 ID=\"FA01\" Name=\"李会计\" Type=\"1\" "
            "Msg=\"YNN\"/></Root>",
            time,
            "N",
            "自动摊提折旧作业完成",
            "折旧作业通知",
            "本月资产折旧已完成, 请核对折旧凭证。",
            "4",
            "DEMO",
            "DS",
            time,
            "1"};
        EXPECT_EQ(seeded, expected);
        EXPECT_EQ(own[6], "  请审核 ") << "field 3 as it stands";
        EXPECT_EQ(own[7], "凭证已生成") << "field 2 without the marker, trimmed";
    }

    static std::string NextNumber(const std::string& number) {
        return number.substr(0, 8) + Digits(std::stoll(number.substr(8)) + 1);
    }
    static std::string Digits(long long value) {
        std::string text = std::to_string(value);
        return std::string(6 - text.size(), '0') + text;
    }
    static std::string Today() { return FormatDateTime("YYYYMMDD", Now()); }

    dbtest::TempFolder folder_;
    std::string runLog_;
    TUserDriver driver_;
};

TYPED_TEST_SUITE(DirectRunTest, apptest::Backends, apptest::BackendNames);

TYPED_TEST(DirectRunTest, InProcessAndDaemonRunsWriteNumberedNoticesAndRecordTheRun) {
    const std::string& database = this->ConnectionString();
    RegisterAppServer(database);
    {
        SCOPED_TRACE("in-process");
        const BatchInstallation installation("127.0.0.1", 211);
        TfrmBaseBatch* form = StartBatchForm(database, this->Db());
        EXPECT_TRUE(form->LocalServer);
        const std::string first = this->ClickDirectRun(form);
        this->ExpectRecordedRun(form, first, this->Today() + "000001");
        // The next run of the day goes on after the first one's notices.
        const std::string second = this->ClickDirectRun(form);
        EXPECT_NE(second, first);
        this->ExpectRecordedRun(form, second, this->Today() + "000003");
        form->Free();
    }
    {
        SCOPED_TRACE("daemon");
        apptest::Daemon daemon(database, this->folder_.Path() + "/daemon.log");
        ASSERT_TRUE(daemon.Running());
        const BatchInstallation installation("localhost", daemon.Port());
        TfrmBaseBatch* form = StartBatchForm(database, this->Db());
        EXPECT_FALSE(form->LocalServer);
        EXPECT_FALSE(form->btnQuery->Enabled()) << "direct processing is offered only on the server's machine";
        // The host's preset mode 5 runs it all the same.
        EXPECT_TRUE(this->driver_.ClickTab(form->pgOption, 1));
        EXPECT_TRUE(this->driver_.Click(form->chkLog));
        this->driver_.ClearDialogs();
        form->btnQuery->Click();
        const std::string jobNumber = VarToStr(form->ResultText);
        this->ExpectRecordedRun(form, jobNumber, this->Today() + "000005");
        form->Free();
    }
}

TYPED_TEST(DirectRunTest, DayNumberingGoesOnAfterTheDeliveredNotices) {
    const std::string& database = this->ConnectionString();
    Execute(database, "INSERT INTO ADMTD (TD001, TD002, TD003, TD004, TD005, TD006, TD007, TD008, TD009, COMPANY, "
                      "CREATOR, CREATE_DATE, FLAG) VALUES ('" + this->Today() + "000041', 'DS', '', '" + this->Today() +
                      "000000000', 'Y', '', '', '', '4', 'DEMO', 'DS', '', 1)");
    RegisterAppServer(database);
    const BatchInstallation installation("127.0.0.1", 211);
    TfrmBaseBatch* form = StartBatchForm(database, this->Db());
    this->ExpectRecordedRun(form, this->ClickDirectRun(form), this->Today() + "000042");
    form->Free();
}

// Two clients writing the notices of their runs at the same moment never take the same number and
// lose no notice.
TYPED_TEST(DirectRunTest, TwoClientsWritingNoticesAtOnceGetEveryNumberOnce) {
    const std::string& database = this->ConnectionString();
    RegisterAppServer(database);
    const BatchInstallation installation("127.0.0.1", 211);
    TfrmBaseBatch* forms[] = {StartBatchForm(database, this->Db()), StartBatchForm(database, this->Db())};
    for (TfrmBaseBatch* form : forms) form->ReportError("");
    constexpr int kRuns = 15;
    std::vector<std::thread> writers;
    for (TfrmBaseBatch* form : forms)
        writers.emplace_back([form] {
            for (int run = 0; run < kRuns; ++run) form->WriteCompletionNotices();
        });
    for (auto& writer : writers) writer.join();
    for (TfrmBaseBatch* form : forms) {
        EXPECT_EQ(form->MessageTextLog, "") << "no notice failed";
        form->Free();
    }
    const auto rows = Notices(database);
    ASSERT_EQ(rows.size(), size_t(2 * kRuns * 2));
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i][0], this->Today() + this->Digits(i + 1));
}

// A definition whose XML does not load or lacks its elements is passed over with an alert line;
// the others are written, numbered without a gap.
TYPED_TEST(DirectRunTest, BrokenDefinitionsArePassedOver) {
    const std::string& database = this->ConnectionString();
    AddDefinition(database, "N050", "<MD007><Receiver>||body||subject");
    AddDefinition(database, "N051", "<MD007><Title Value=\"t\"/></MD007>||b||s");
    AddDefinition(database, "N052", "<MD007><Receiver/><Title/></MD007>||b||s");
    RegisterAppServer(database);
    const BatchInstallation installation("127.0.0.1", 211);
    TfrmBaseBatch* form = StartBatchForm(database, this->Db());
    this->ExpectRecordedRun(form, this->ClickDirectRun(form), this->Today() + "000001");
    EXPECT_EQ(Notices(database).size(), 2u);
    const std::string alerts =
        ReadFile(installation.Folder() + "/Log/Alert_TfrmBaseBatch_" + this->Today() + ".log");
    for (const char* skipped : {"N050/0001 skipped: its XML does not load", "N051/0001 skipped: it has no element",
                                "N052/0001 skipped: it has no attribute"})
        EXPECT_NE(alerts.find(skipped), std::string::npos) << alerts;
    form->Free();
}

// The run fails: the reason shows, no notice is written and the server's record stays as the
// request left it; the request stands.
TYPED_TEST(DirectRunTest, FailedRunShowsTheReasonAndWritesNothing) {
    struct Case {
        const char* name;
        const char* module;
        std::string runLog;
        const char* reason;
    };
    const Case cases[] = {
        {"module without its export", "libkrvplatform.so", this->runLog_, "GetSvrController"},
        {"job raises", "ZPNR42S.so", "/nonexistent-folder/run.log", "cannot record the run"},
    };
    const std::string& database = this->ConnectionString();
    RegisterAppServer(database);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BatchInstallation installation("127.0.0.1", 211, c.module);
        setenv("KRV_SERVER_RUN_LOG", c.runLog.c_str(), 1);
        TfrmBaseBatch* form = StartBatchForm(database, this->Db());
        const std::string jobNumber = this->ClickDirectRun(form);
        ASSERT_EQ(DialogTexts().size(), 1u);
        EXPECT_EQ(DialogTexts()[0].rfind("有问题! 原因: \r", 0), 0u) << DialogTexts()[0];
        EXPECT_NE(DialogTexts()[0].find(c.reason), std::string::npos) << DialogTexts()[0];
        EXPECT_EQ(HeadlessDialogDriver().Records()[0].type, mtError);
        EXPECT_TRUE(Notices(database).empty());
        TAppServer server(database);
        EXPECT_EQ(server.FindJob(jobNumber)->status, "running") << "no status recorded";
        form->Free();
    }
}

// The notice database cannot be opened: the run itself stands, the completion message tells why
// no notice was written, and the server records the run with that message.
TYPED_TEST(DirectRunTest, NoticeDatabaseMissingIsReportedAfterTheRun) {
    const std::string& database = this->ConnectionString();
    RegisterAppServer(database);
    const BatchInstallation installation("127.0.0.1", 211);
    auto host = std::make_shared<THostServices>(database);
    auto counter = std::static_pointer_cast<DispatchObject>(DispatchGet(Variant(DispatchPtr(host)), "Com_Counter").AsDispatch());
    const std::string missing = "Provider=SQLite;Data Source=" + this->folder_.Path() + "/missing.db";
    counter->RegisterMethod("GetCounter", [missing](std::vector<Variant>&) { return Variant(missing); });
    TfrmBaseBatch* form = StartBatchForm(database, this->Db(), host);
    const std::string jobNumber = this->ClickDirectRun(form);
    ASSERT_EQ(DialogTexts().size(), 1u);
    EXPECT_EQ(DialogTexts()[0].rfind(kDone, 0), 0u) << DialogTexts()[0];
    EXPECT_NE(DialogTexts()[0].find("missing.db"), std::string::npos) << DialogTexts()[0];
    EXPECT_TRUE(Notices(database).empty());
    TAppServer server(database);
    EXPECT_EQ(server.FindJob(jobNumber)->status, "done");
    EXPECT_NE(server.FindJob(jobNumber)->messageLog.find("missing.db"), std::string::npos);
    form->Free();
}

// The daemon dies while it runs the job: the failure shows, the form stays usable, the request's
// record and the notices of earlier runs stay.
TYPED_TEST(DirectRunTest, DaemonKilledDuringTheRun) {
    const std::string& database = this->ConnectionString();
    // The job blocks opening its run log (a pipe nobody reads) until the daemon is killed.
    const std::string pipe = this->folder_.Path() + "/run.fifo";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    setenv("KRV_SERVER_RUN_LOG", pipe.c_str(), 1);
    apptest::Daemon daemon(database, this->folder_.Path() + "/daemon.log");
    ASSERT_TRUE(daemon.Running());
    Execute(database, "INSERT INTO ADMTC (TC001, TC002, TC003, TC004, TC005, TC006, TC007, TC008, TC009, COMPANY, "
                      "CREATOR, CREATE_DATE, FLAG) VALUES ('20241201000001', 'DS', '', '20241201000000000', 'N', '', "
                      "'', '', '4', 'DEMO', 'DS', '', 1)");
    const BatchInstallation installation("localhost", daemon.Port());
    TfrmBaseBatch* form = StartBatchForm(database, this->Db());
    std::thread killer([&daemon] {
        usleep(700000);
        daemon.Stop(SIGKILL);
    });
    this->driver_.ClearDialogs();
    form->btnQuery->Click();
    killer.join();
    ASSERT_EQ(DialogTexts().size(), 1u);
    EXPECT_EQ(DialogTexts()[0].rfind("有问题! 原因: \r", 0), 0u) << DialogTexts()[0];
    EXPECT_EQ(form->ResultState, 1);
    const std::string jobNumber = VarToStr(form->ResultText);
    TAppServer server(database);
    ASSERT_TRUE(server.FindJob(jobNumber));
    EXPECT_EQ(server.FindJob(jobNumber)->status, "running");
    EXPECT_EQ(Notices(database).size(), 1u) << "the earlier notice kept, none added";
    form->Free();
}

}  // namespace
}  // namespace krv
