// The job's server module run in this process: found in the server modules' folders, brought up
// to date from the server's copy, loaded, run with the argument array of the program type and
// unloaded; and every way that fails ends in a logged reason, not a crash or a hang.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "forms/BaseGene.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/KrADO.h"
#include "tests/batch/BatchKit.h"
#include "tests/download/TestZip.h"
#include "tests/server/CompanyDb.h"

namespace krv {
namespace {

namespace fs = std::filesystem;
using batchtest::BatchInstallation;
using batchtest::BinDir;
using batchtest::ReadFile;

constexpr const char* kUpgradeSwitch = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\PLNQ\\Quenmarrow]\r\n\"GoAhead\"=\"1\"\r\n";

// A host whose GetFileList describes the server's copy in `serverFolder` (or nothing) and records
// the names it was asked for.
std::shared_ptr<DispatchObject> FileListHost(const std::string& serverFolder, std::vector<std::string>& asked) {
    auto host = std::make_shared<DispatchObject>();
    host->RegisterMethod("GetFileList", [serverFolder, &asked](std::vector<Variant>& args) {
        const std::string name = VarToStr(args.at(0)[0]);
        asked.push_back(name);
        if (serverFolder.empty()) return Variant("");
        return Variant("<Modify>29991231235959</Modify><Path>" + serverFolder + "/" + name + "</Path>");
    });
    return host;
}

class ServerModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Application->ClearMessages();
        HeadlessDialogDriver().Reset();
        runLog_ = (fs::path(folder_.Path()) / "run.log").string();
        setenv("KRV_SERVER_RUN_LOG", runLog_.c_str(), 1);
        form_ = Create<TfrmBaseGene>(nullptr);
        form_->SetModuleFileName("/opt/krv/ZPNR42C.so");
        form_->ProductNumber = 7;
    }
    void TearDown() override {
        unsetenv("KRV_SERVER_RUN_LOG");
        form_->Free();
        Application->ProcessMessages();
        HeadlessDialogDriver().Reset();
    }
    bool Prepare(const std::string& programType = "B") {
        Variant jobNumber = "20261213000009";
        Variant values = VarArrayCreate(1, 8);
        const char* texts[] = {"", "", "", "", "N", "1", "Y", "20261213"};
        for (int i = 1; i <= 8; ++i) values[i] = texts[i - 1];
        return form_->PrepareServerModule(jobNumber, "ZPNR42", "", "DEMO", "DS", "ZPNR42S.Class1", programType,
                                          "DEMO", values, 1, "202612130001");
    }

    dbtest::TempFolder folder_;
    std::string runLog_;
    TfrmBaseGene* form_ = nullptr;
    std::vector<std::string> asked_;
};

TEST_F(ServerModuleTest, ArgumentArrayFollowsTheProgramType) {
    form_->OptionTextsBuilt = true;
    const Variant values = VarArrayOf({"A", "B"});
    const Variant batch = form_->ServerModuleArguments("J1", "CO", "US", "b", "DB", values, 1, "STEP");
    ASSERT_EQ(batch.ElementCount(), 7);
    const std::vector<std::string> batchTexts{"J1", "CO", "US", "", "DB", "STEP", "7"};
    for (int i = 0; i < 7; ++i) {
        if (i == 3) continue;
        EXPECT_EQ(VarToStr(batch[i]), batchTexts[size_t(i)]) << i;
    }
    EXPECT_TRUE(batch[3].IsArray()) << "the option values whole";

    const Variant other = form_->ServerModuleArguments("J1", "CO", "US", "r", "DB", values, 1, "STEP");
    ASSERT_EQ(other.ElementCount(), 12);
    const std::vector<std::string> otherTexts{"J1", "", "CO", "US", "DB", "", "1", "R", "STEP", "7", "1",
                                              form_->GetUICodePage()};
    for (int i = 0; i < 12; ++i) {
        if (i == 5) continue;
        EXPECT_EQ(VarToStr(other[i]), otherTexts[size_t(i)]) << i;
    }
    EXPECT_TRUE(other[5].IsArray());
}

TEST_F(ServerModuleTest, LocalModuleRunsTheJobWithTheBatchArgumentsAndLogsItsMessage) {
    const std::string database =
        apptest::NewCompanyDatabase("Provider=SQLite;Data Source=" + folder_.Path() + "/DEMO.db");
    setenv("KRV_COMPANY_DB", database.c_str(), 1);
    const BatchInstallation installation("127.0.0.1", 211);
    form_->HostServices = Variant(DispatchPtr(FileListHost("", asked_)));
    form_->ReportError("");
    const bool ran = Prepare();
    unsetenv("KRV_COMPANY_DB");
    ASSERT_TRUE(ran) << form_->MessageTextLog;
    EXPECT_EQ(asked_, std::vector<std::string>{"zpnr42s.so"}) << "the name without folder, lower-cased";
    EXPECT_NE(form_->MessageTextLog.find("折旧单"), std::string::npos) << "the job's message: " << form_->MessageTextLog;
    const std::string run = ReadFile(runLog_);
    EXPECT_NE(run.find("job 20261213000009 company DEMO user DS database DEMO step 202612130001 product 7"),
              std::string::npos)
        << run;
}

TEST_F(ServerModuleTest, FailuresAreLoggedAndAnswerFalse) {
    struct Case {
        const char* name;
        const char* module;  // linked into S_PKG as the job's module; "" none
        bool withHost;
        const char* runLog;  // where the job records its run
        const char* logged;  // part of the logged reason
    };
    const std::string unwritable = "/nonexistent-folder/run.log";
    const Case cases[] = {
        {"no module anywhere", "", true, nullptr, "not found"},
        {"module without the export", "libkrvplatform.so", true, nullptr, "GetSvrController"},
        {"no host to describe the server's copy", "ZPNR42S.so", false, nullptr, "automation object"},
        {"the job raises", "ZPNR42S.so", true, unwritable.c_str(), "cannot record the run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BatchInstallation installation("127.0.0.1", 211, c.module);
        form_->HostServices = c.withHost ? Variant(DispatchPtr(FileListHost("", asked_))) : Variant();
        if (c.runLog) setenv("KRV_SERVER_RUN_LOG", c.runLog, 1);
        form_->ReportError("");
        EXPECT_FALSE(Prepare());
        EXPECT_NE(form_->MessageTextLog.find(c.logged), std::string::npos) << form_->MessageTextLog;
        EXPECT_TRUE(HeadlessDialogDriver().Records().empty()) << "nothing shown: the caller shows the log";
        setenv("KRV_SERVER_RUN_LOG", runLog_.c_str(), 1);
    }
}

// The first folder lacks the module and the second is the server modules' folder: the server's
// copy is fetched into the second, then run from there.
TEST_F(ServerModuleTest, MissingModuleIsFetchedIntoTheServerModulesFolder) {
    const BatchInstallation installation("127.0.0.1", 211, "", kUpgradeSwitch);
    // Servers keep their folders in lower case, as the archive's name is asked for.
    const fs::path server = fs::temp_directory_path() / ("krvbatchserver_" + std::to_string(::getpid()));
    fs::create_directories(server);
    std::ofstream(server / "zpnr42s.so.zip", std::ios::binary)
        << test::MakeZip({{"ZPNR42S.so", ReadFile(BinDir() + "/ZPNR42S.so")}});
    form_->HostServices = Variant(DispatchPtr(FileListHost(server.string(), asked_)));
    const std::string first = folder_.Path() + "/modules/", second = installation.Folder() + "/S_PKG/";
    fs::create_directories(first);

    std::string path;
    ASSERT_TRUE(form_->FindServerModule("ZPNR42", {first, second}, path)) << form_->MessageTextLog;
    EXPECT_EQ(path, second + "ZPNR42S.so");
    EXPECT_TRUE(fs::exists(path));
    EXPECT_FALSE(fs::exists(first + "ZPNR42S.so"));
    fs::remove_all(server);
}

// Retry is the default answer of the download's failure box, and the headless host gives it every
// time: the retries end, the run fails with the download's reason.
TEST_F(ServerModuleTest, PersistentDownloadFailureEndsAfterTheRetries) {
    const BatchInstallation installation("127.0.0.1", 211, "", kUpgradeSwitch);
    form_->HostServices = Variant(DispatchPtr(FileListHost(folder_.Path() + "/no-such-server", asked_)));
    EXPECT_FALSE(Prepare());
    EXPECT_NE(form_->MessageTextLog.find("DownLoad new file["), std::string::npos) << form_->MessageTextLog;
    EXPECT_EQ(HeadlessDialogDriver().Records().size(), 5u) << "five retries, then the failure stands";
}

}  // namespace
}  // namespace krv
