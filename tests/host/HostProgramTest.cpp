// The reference host program, run as a person runs it from the console, on an installation made
// by the one install command: with the application server in its process and through the daemon.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "tests/appserver/Daemon.h"
#include "tests/db/DbBackends.h"
#include "tests/db/OwnQuery.h"

namespace {

namespace fs = std::filesystem;

// Reads a variable set for the test run, such as the build or the source folder.
std::string Env(const char* name) { return dbtest::Env(name); }

struct ProcessRun {
    int exitCode = -1;
    // One string, because Shell appends " 2>&1" to the command.
    std::string output;  // standard output and standard error
};

// Runs the command through the shell and keeps all of its output; exitCode stays -1 when popen
// fails or the child does not exit normally, for instance when it is killed by a signal.
ProcessRun Shell(const std::string& command) {
    ProcessRun run;
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        char buffer[4096];
        while (size_t read = std::fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, read);
        const int status = ::pclose(pipe);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Console text of a GB literal.
std::string Utf8(const char* gb) { return krv::AnsiToUtf8(gb); }

// The lines of the output that start with `prefix`.
std::vector<std::string> Lines(const std::string& output, const std::string& prefix) {
    // Only lines that end in '\n' are seen: for "call a\nx\ncall b" and the prefix "call ", the
    // result is just "call a".
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1)
        if (output.compare(start, prefix.size(), prefix) == 0) lines.push_back(output.substr(start, end - start));
    return lines;
}

class HostProgramTest : public ::testing::Test {
protected:
    // The installation goes into a "krv" folder below the temporary folder, and install.sh makes
    // it.
    std::string Folder() const { return folder_.Path() + "/krv"; }
    std::string Database() const { return "Provider=SQLite;Data Source=" + Folder() + "/DEMO.db;Database=DEMO"; }

    // install.sh takes the installation folder first, then any extra arguments.
    ProcessRun Install(const std::string& arguments = "") {
        return Shell("KRV_BIN_DIR='" + Env("KRV_BIN_DIR") + "' bash '" + Env("KRV_SOURCE_DIR") +
                     "/scripts/install.sh' '" + Folder() + "' " + arguments);
    }
    ProcessRun Host(const std::string& arguments = "") {
        // KRV_REGISTRY_FILE makes the host read this installation's settings.
        return Shell("KRV_REGISTRY_FILE='" + Folder() + "/registry.reg' '" + Env("KRV_BIN_DIR") + "/krvhost' " +
                     arguments);
    }

    dbtest::TempFolder folder_;
};

// What every run that reaches the job form prints, in order.
void ExpectTheJobRan(const ProcessRun& run) {
    // An ASSERT here returns only from this helper; the calling test goes on.
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // Notification 256 must be the first notification printed, "CreateForm: 0" must come after it,
    // and a "ResultCode: " line must follow notification 304.
    const size_t created = run.output.find("notification 256 (form created)");
    const size_t status = run.output.find("CreateForm: 0");
    const size_t destroyed = run.output.find("notification 304 (form destroyed)");
    ASSERT_NE(created, std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("notification "), created) << "256 comes before any other notification";
    EXPECT_LT(created, status);
    ASSERT_NE(destroyed, std::string::npos) << run.output;
    EXPECT_NE(run.output.find("ResultCode: ", destroyed), std::string::npos) << "the results are printed on 304";
    EXPECT_TRUE(Contains(run.output, "program ZPNR42 " + Utf8("自动摊提折旧作业"))) << run.output;
    EXPECT_TRUE(Contains(run.output, "caption: " + Utf8("自动摊提折旧作业[示范实业股份有限公司]"))) << run.output;
    EXPECT_TRUE(Contains(run.output, "call Validator.CheckValue(ADMMB,01,DEMO,[ZPNR42],<empty>) -> True")) << run.output;
    // No "dialog [" line means the run showed no box.
    EXPECT_FALSE(Contains(run.output, "dialog [")) << run.output;
}

TEST_F(HostProgramTest, OneCommandMakesAnInstallationTheHostRunsTheJobOnAgainAndAgain) {
    const ProcessRun first = Install();
    ASSERT_EQ(first.exitCode, 0) << first.output;
    EXPECT_TRUE(Contains(first.output, "company database created")) << first.output;
    // What install.sh must leave in the folder.
    for (const char* made : {"registry.reg", "CorvantisC.ini", "CorvantisS.ini", "DEMO.db", "MultiLanguage/CHS",
                             "MultiLanguage/CHT", "MultiLanguage/ENG", "S_PKG/ZPNR42S.so"})
        EXPECT_TRUE(fs::exists(Folder() + "/" + made)) << made;

    const ProcessRun local = Host();
    ExpectTheJobRan(local);
    // The new data module in the call list shows that the server was made in the host's process.
    EXPECT_TRUE(Contains(local.output, "call new ZezuzuVavorarA.dmReportCounter")) << "the server runs in the host";

    // A second installation over the first keeps the database and runs the same.
    const ProcessRun again = Install();
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_TRUE(Contains(again.output, "company database kept")) << again.output;
    // Both runs must make the same calls: the second installation kept the settings and the
    // database.
    EXPECT_EQ(Lines(Host().output, "call "), Lines(local.output, "call "));

    // The installation says the upgrader is off, so a run that loads the server module writes no
    // alert about a missing switch below the host's folder.
    const auto alerts = [] {
        uintmax_t size = 0;
        std::error_code none;
        for (const auto& entry : fs::directory_iterator(Env("KRV_BIN_DIR") + "/Log", none))
            if (entry.path().filename().string().rfind("Alert_KRDownLoadNewFileU_", 0) == 0) size += entry.file_size();
        return size;
    };
    const uintmax_t alertsBefore = alerts();
    const ProcessRun direct = Host("--direct --ym 202601");
    ASSERT_EQ(direct.exitCode, 0) << direct.output;
    // An equal total means no alert file was written or grown by the direct run.
    EXPECT_EQ(alerts(), alertsBefore);
}

TEST_F(HostProgramTest, PointedAtTheDaemonTheHostRunsTheJobThroughIt) {
    ASSERT_EQ(Install().exitCode, 0);
    // The calls of an in-process run, taken before the daemon starts.
    const std::vector<std::string> inProcess = Lines(Host().output, "call ");
    ProcessRun remote;
    {
        apptest::Daemon daemon(Database(), folder_.Path() + "/daemon.log");
        ASSERT_TRUE(daemon.Running());
        // The new installation names the daemon's port and keeps naming it after the daemon stops.
        ASSERT_EQ(Install("--server localhost:" + std::to_string(daemon.Port())).exitCode, 0);
        remote = Host();
        ExpectTheJobRan(remote);
    }
    EXPECT_FALSE(Contains(remote.output, "call new ZezuzuVavorarA")) << "no server in the host's process";
    std::vector<std::string> hostCalls = inProcess;
    // Server calls and server creations happen in the daemon and are not printed by the host; the
    // host-service calls left must match in content and order.
    std::erase_if(hostCalls, [](const std::string& line) {
        return line.rfind("call Server.", 0) == 0 || line.rfind("call new ", 0) == 0;
    });
    EXPECT_EQ(Lines(remote.output, "call "), hostCalls) << "the same host services answer the same";

    // With the daemon gone the form says it cannot reach its server: it went over the network.
    const ProcessRun orphan = Host();
    EXPECT_TRUE(Contains(orphan.output, Utf8("无法连接应用服务器!"))) << orphan.output;
}

TEST_F(HostProgramTest, MissingSettingsBadModulesAndOptionsEndWithAClearError) {
    // Before any installation the host stops with exit code 1.
    const ProcessRun none = Host();
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(Contains(none.output, "no installation")) << none.output;

    ASSERT_EQ(Install().exitCode, 0);
    // Exit code 2 marks a bad command line; 1 marks a module that cannot be used.
    const struct {
        std::string arguments;
        int exitCode;
        const char* says;
    } cases[] = {
        {"--module /nonexistent/ZPNR42C.so", 1, "cannot load /nonexistent/ZPNR42C.so"},
        {"--module '" + Env("KRV_BIN_DIR") + "/ZPNR42S.so'", 1, "has no export GetController"},
        {"--colour", 2, "unknown option --colour"},
        {"--module", 2, "--module needs a value"},
        {"--direct --ym", 2, "--ym needs a value"},
        {"--scheme --direct", 2, "--scheme needs a value"},
        {"--ym '' --direct", 2, "--ym needs a value"},
        {"--direct --submit queue --ym 202601", 2, "--direct and --submit exclude each other"},
        {"--submit now --direct --ym 202601", 2, "--direct and --submit exclude each other"},
        {"--modal --ym 202601", 2, "--modal shows the form to a person"},
        {"DS DEMO DEMO EXTRA", 2, "too many arguments: EXTRA"},
    };
    for (const auto& c : cases) {
        const ProcessRun run = Host(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_TRUE(Contains(run.output, c.says)) << run.output;
    }

    // The server settings are overwritten with a file that names no company database.
    std::ofstream(Folder() + "/CorvantisS.ini") << "[DBE Setting]\r\nMainAlias=Vantor\r\n";
    const ProcessRun noDatabase = Host();
    EXPECT_EQ(noDatabase.exitCode, 1);
    EXPECT_TRUE(Contains(noDatabase.output, "no company database")) << noDatabase.output;

    // install.sh refuses each with exit code 2: no port, a port that is no number, no host, a port
    // above 65535, --db without a value, an unknown option, and a ';' in the --db value.
    for (const char* bad : {"--server localhost", "--server localhost:x", "--server :211", "--server localhost:70000",
                            "--db", "--colour", "--db 'a;b.db'"}) {
        const ProcessRun run = Install(bad);
        EXPECT_EQ(run.exitCode, 2) << bad << "\n" << run.output;
    }
}

TEST_F(HostProgramTest, AnInstallationWhoseDatabaseCannotBeMadeKeepsItsSettings) {
    ASSERT_EQ(Install().exitCode, 0);
    // The failed installation exits with 1 and names the path, and the earlier installation still
    // runs the job.
    const ProcessRun failed = Install("--db 'Provider=SQLite;Data Source=/nonexistent/x.db;Database=DEMO'");
    EXPECT_EQ(failed.exitCode, 1) << failed.output;
    EXPECT_TRUE(Contains(failed.output, "/nonexistent/x.db")) << failed.output;
    ExpectTheJobRan(Host());

    // A new folder is not left behind half made.
    const std::string fresh = folder_.Path() + "/fresh";
    // A new folder whose database cannot be made must not exist afterwards.
    const ProcessRun none = Shell("KRV_BIN_DIR='" + Env("KRV_BIN_DIR") + "' bash '" + Env("KRV_SOURCE_DIR") +
                                  "/scripts/install.sh' '" + fresh + "' --db /nonexistent/x.db");
    EXPECT_EQ(none.exitCode, 1) << none.output;
    EXPECT_FALSE(fs::exists(fresh));
}

// A database given by its file path, relative to where install.sh runs, is found by a host started
// anywhere else.
TEST_F(HostProgramTest, AnSQLiteFileNamedByItsPathServesAHostStartedElsewhere) {
    // Run from the temporary folder, so that "krv" and "own.db" are taken relative to it.
    const ProcessRun made = Shell("cd '" + folder_.Path() + "' && KRV_BIN_DIR='" + Env("KRV_BIN_DIR") + "' bash '" +
                                  Env("KRV_SOURCE_DIR") + "/scripts/install.sh' krv --db own.db");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    EXPECT_TRUE(fs::exists(folder_.Path() + "/own.db"));
    const ProcessRun run = Host();
    ExpectTheJobRan(run);
    // The host prints the database as an absolute path, so its own working folder does not matter.
    EXPECT_TRUE(Contains(run.output, "company database: Provider=SQLite;Data Source=" + folder_.Path() + "/own.db"))
        << run.output;
}

// ---- the scripts a newcomer starts with ------------------------------------------------------------

class RunScriptTest : public HostProgramTest {
protected:
    // run.sh on this test's installation, building in this test program's build folder (a path
    // relative to the sources, as run.sh takes it).
    ProcessRun RunScript(const std::string& arguments) {
        // The build folder is the parent of the binaries' folder, and run.sh takes it relative to
        // the sources.
        const fs::path build = fs::path(Env("KRV_BIN_DIR")).parent_path();
        const std::string relative = fs::relative(build, Env("KRV_SOURCE_DIR")).string();
        return Shell("KRV_RUN_BUILD='" + relative + "' KRV_INSTALL='" + Folder() + "' bash '" +
                     Env("KRV_SOURCE_DIR") + "/scripts/run.sh' " + arguments);
    }
};

TEST_F(RunScriptTest, MistakesAreRefusedBeforeAnythingIsBuilt) {
    const struct {
        std::string command;
        const char* says;
    } cases[] = {
        {"bash '" + Env("KRV_SOURCE_DIR") + "/scripts/run.sh' --daemon --pg", "--daemon and --pg do not go together"},
        {"bash '" + Env("KRV_SOURCE_DIR") + "/scripts/run.sh' --ym 202601 --pg --daemon", "--daemon and --pg do not go"},
        {"bash '" + Env("KRV_SOURCE_DIR") + "/scripts/bench.sh' nosuch", "no benchmark nosuch; there are: "},
        {"bash '" + Env("KRV_SOURCE_DIR") + "/scripts/install.sh' --db x.db", "the FOLDER comes first, not --db"},
    };
    for (const auto& c : cases) {
        const ProcessRun run = Shell(c.command);
        EXPECT_EQ(run.exitCode, 2) << c.command << "\n" << run.output;
        EXPECT_TRUE(Contains(run.output, c.says)) << run.output;
        // "Built target" is build output; its absence shows that the refusal came first.
        EXPECT_FALSE(Contains(run.output, "Built target")) << run.output;
    }
}

TEST(CommandHelp, EveryCommandAnswersHelpWithItsUsageAndDoesNothingElse) {
    const std::string source = Env("KRV_SOURCE_DIR");
    const struct {
        std::string command;
        const char* says;
    } cases[] = {
        {"bash '" + source + "/scripts/run.sh' --help", "bash scripts/run.sh --daemon"},
        {"bash '" + source + "/scripts/install.sh' --help", "usage: install.sh FOLDER"},
        {"'" + Env("KRV_BIN_DIR") + "/krvhost' --help", "--submit queue|now"},
    };
    // Each command runs in an empty temporary folder, which must stay empty afterwards.
    const dbtest::TempFolder here;
    for (const auto& c : cases) {
        const ProcessRun run = Shell("cd '" + here.Path() + "' && " + c.command);
        EXPECT_EQ(run.exitCode, 0) << c.command << "\n" << run.output;
        EXPECT_TRUE(Contains(run.output, c.says)) << run.output;
        // A line starting "install.sh: " would be an error from the installer.
        EXPECT_FALSE(Contains(run.output, "Built target") || Contains(run.output, "install.sh: ")) << run.output;
        EXPECT_TRUE(fs::is_empty(here.Path())) << c.command << " made something";
    }
}

TEST(DaemonCommandLine, BadArgumentsAreRefusedByName) {
    const struct {
        const char* arguments;
        const char* says;
    } cases[] = {
        {"", "--db names no company database"},
        {"--db", "--db needs a value"},
        {"--db x.db --port abc", "--port takes a number from 0 to 65535"},
        {"--db x.db --port 70000", "--port takes a number from 0 to 65535"},
        {"--db x.db --max-clients 0", "--max-clients takes a number above 0"},
        {"--db x.db --colour red", "unknown option --colour"},
    };
    for (const auto& c : cases) {
        // krvappserver prefixes each error with its own name, which the check includes.
        const ProcessRun run = Shell("'" + Env("KRV_BIN_DIR") + "/krvappserver' " + c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments << "\n" << run.output;
        EXPECT_TRUE(Contains(run.output, std::string("krvappserver: ") + c.says)) << c.arguments << "\n" << run.output;
    }
}

TEST_F(RunScriptTest, TheDaemonRunLeavesAnInstallationThatStillWorksWithoutIt) {
    fs::create_directories(Folder());
    // A line left from an earlier run; the script must show only this run's log.
    std::ofstream(Folder() + "/krvappserver.log") << "[earlier] serving on an earlier run\n";
    const ProcessRun daemon = RunScript("--direct --ym 202601 --daemon");
    ASSERT_EQ(daemon.exitCode, 0) << daemon.output;
    EXPECT_TRUE(Contains(daemon.output, "run.sh: daemon listening on ")) << daemon.output;
    // The log is printed after a "daemon log:" line, and its lines begin with '['.
    EXPECT_TRUE(Contains(daemon.output, "daemon log:\n[")) << daemon.output;
    EXPECT_FALSE(Contains(daemon.output, "[earlier]")) << "only this run's log is shown";
    EXPECT_FALSE(Contains(daemon.output, "call new ZezuzuVavorarA")) << "the job went to the daemon";

    // Afterwards the installation no longer points at the daemon: the host makes the server in its
    // own process again.
    const ProcessRun after = Host("--direct --ym 202601");
    EXPECT_EQ(after.exitCode, 0) << after.output;
    EXPECT_TRUE(Contains(after.output, "call new ZezuzuVavorarA.dmReportCounter")) << after.output;
}

// ---- the job run without a person --------------------------------------------------------------

// The first cell of every row the statement gives, on the installation's database.
std::vector<std::string> Column(const std::string& database, const std::string& sql) {
    dbtest::OwnQuery own(database, sql);
    own.Query().Open();
    std::vector<std::string> cells;
    // The first field of each row as text, in row order.
    for (; !own.Query().Eof(); own.Query().Next()) cells.push_back(own.Query().Fields(0).AsString());
    return cells;
}

// The value after "prefix" on the first line that starts with it.
std::string After(const std::string& output, const std::string& prefix) {
    // An empty string when no line has the prefix, so a missing line fails the comparison instead
    // of throwing.
    const std::vector<std::string> lines = Lines(output, prefix);
    return lines.empty() ? "" : lines.front().substr(prefix.size());
}

TEST_F(HostProgramTest, HeadlessRunDepreciatesTheMonthInProcessAndThroughTheDaemon) {
    ASSERT_EQ(Install().exitCode, 0);
    const ProcessRun local = Host("--direct --ym 202601");
    ASSERT_EQ(local.exitCode, 0) << local.output;
    const std::string first = After(local.output, "job number: ");
    // A job number has 14 characters, and the same number is printed as the ResultValue.
    ASSERT_EQ(first.size(), 14u) << local.output;
    EXPECT_EQ(After(local.output, "ResultValue: "), first);
    EXPECT_TRUE(Contains(local.output, Utf8("]: 处理完毕! 折旧单 ZJ01-2026010001: 资产 "))) << local.output;
    EXPECT_TRUE(Contains(local.output, "job " + first + ": done")) << local.output;
    EXPECT_EQ(Lines(local.output, "notice ").size(), 1u) << local.output;
    EXPECT_TRUE(Contains(local.output, "notices written: 1")) << local.output;
    EXPECT_TRUE(Contains(local.output, Utf8("折旧单 ZJ01-2026010001  折旧年月 202601"))) << "the document as booked";
    // One depreciation row for 202601 and one month mark, with DS as the user.
    EXPECT_EQ(Column(Database(), "SELECT TA003 FROM ASTTA"), std::vector<std::string>{"202601"});
    EXPECT_EQ(Column(Database(), "SELECT ME003 FROM ASTME"), std::vector<std::string>{"202601"});
    EXPECT_EQ(Column(Database(), "SELECT TC002 FROM ADMTC"), std::vector<std::string>{"DS"});

    // A saved scheme brings its conditions (the write-off switch off); the command line adds the month.
    const ProcessRun scheme = Host("--scheme " + Utf8("月底折旧") + " --ym 202601 --direct ADMIN DEMO DEMO");
    ASSERT_EQ(scheme.exitCode, 0) << scheme.output;
    EXPECT_TRUE(Contains(scheme.output, "scheme " + Utf8("月底折旧") + " opened")) << scheme.output;
    // The scheme's saved values hold line breaks; its call still prints on one line.
    const std::vector<std::string> schemes = Lines(scheme.output, "call Server.AS_GetRecords(pvdConSave) -> ");
    ASSERT_EQ(schemes.size(), 1u) << scheme.output;
    EXPECT_TRUE(Contains(schemes[0], Utf8("月底折旧")) && Contains(schemes[0], "\\r\\n")) << schemes[0];
    EXPECT_EQ(schemes[0].back(), ']') << schemes[0];
    // "ADMIN" followed by "N": the user given on the command line and the scheme's write-off
    // switch, which is off.
    EXPECT_EQ(Column(Database(), "SELECT TA008 || TA009 FROM ASTTA"), std::vector<std::string>{"ADMINN"});

    // The same month again, through the daemon: it runs the module there and books the month anew.
    ProcessRun remote;
    {
        apptest::Daemon daemon(Database(), folder_.Path() + "/daemon.log");
        ASSERT_TRUE(daemon.Running());
        ASSERT_EQ(Install("--server localhost:" + std::to_string(daemon.Port())).exitCode, 0);
        // --categories 01..02 limits the depreciation to those two categories.
        remote = Host("--direct --ym 202601 --categories 01..02 --write-off N");
    }
    ASSERT_EQ(remote.exitCode, 0) << remote.output;
    const std::string second = After(remote.output, "job number: ");
    EXPECT_NE(second, first);
    EXPECT_TRUE(Contains(remote.output, "job " + second + ": done, runs 1")) << remote.output;
    EXPECT_TRUE(Contains(After(remote.output, "job message: "), Utf8("(已取代原单)"))) << remote.output;
    // Still one row for 202601: the new document replaced the earlier one.
    EXPECT_EQ(Column(Database(), "SELECT TA003 FROM ASTTA"), std::vector<std::string>{"202601"});
    EXPECT_EQ(Column(Database(), "SELECT COUNT(*) FROM ASTTB WHERE TB004 NOT LIKE 'FA01-%' AND TB004 NOT LIKE 'FA02-%'"),
              std::vector<std::string>{"0"})
        << "only the two categories were depreciated";
    const std::vector<std::string> jobs = Column(Database(), "SELECT JB001 FROM KRVJOB ORDER BY JB001");
    // Three jobs, and ordering by number gives the order in which they ran.
    EXPECT_EQ(jobs, (std::vector<std::string>{first, After(scheme.output, "job number: "), second}));
}

TEST_F(HostProgramTest, HeadlessRunStopsAtWhatTheFormRefusesAndRunsNothing) {
    ASSERT_EQ(Install().exitCode, 0);
    // Exit code 1 for what the form refuses, 2 for a bad command line, and 0 for a run without
    // --direct or --submit, which runs nothing.
    const struct {
        const char* arguments;
        int exitCode;
        std::string says;
    } cases[] = {
        {"--direct --ym 202601 --doctype ZZ99", 1, Utf8("单据性质不存在!")},
        {"--direct --ym 202613", 1, Utf8("执行时间设定错误")},
        {"--direct --scheme nosuch --ym 202601", 1, "no scheme nosuch"},
        {"--direct --ym 202601 --categories 01,99", 1, "offers no 99"},
        {"--direct", 1, Utf8("必要栏位不可空白!")},
        {"--direct --date-rule 3", 2, "--date-rule takes 1"},
        {"--submit later", 2, "--submit takes queue or now"},
        {"--ym 202601", 0, "the job was not run"},
    };
    for (const auto& c : cases) {
        const ProcessRun run = Host(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments << "\n" << run.output;
        EXPECT_TRUE(Contains(run.output, c.says)) << c.arguments << "\n" << run.output;
        EXPECT_FALSE(Contains(run.output, Utf8("折旧单 "))) << "no document to show: " << c.arguments;
    }
    // No refused run left a job or a document on the server.
    EXPECT_TRUE(Column(Database(), "SELECT JB001 FROM KRVJOB").empty()) << "no job reached the server";
    EXPECT_TRUE(Column(Database(), "SELECT TA003 FROM ASTTA").empty());
}

TEST_F(HostProgramTest, HeadlessSubmissionQueuesTheJobWithItsRunModeAndBooksNothingYet) {
    ASSERT_EQ(Install().exitCode, 0);
    for (const char* mode : {"queue", "now"}) {
        const ProcessRun run = Host(std::string("--submit ") + mode + " --ym 202601");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        const std::string number = After(run.output, "job number: ");
        EXPECT_TRUE(Contains(run.output, "job " + number + ": queued, runs 0")) << run.output;
        EXPECT_TRUE(Lines(run.output, "dialog [").empty()) << "a preset submission shows no message";
    }
    // Status Q for both jobs, followed by run mode 0 for "queue" and 1 for "now".
    EXPECT_EQ(Column(Database(), "SELECT JB002 || JB011 FROM KRVJOB ORDER BY JB001"),
              (std::vector<std::string>{"Q0", "Q1"}))
        << "queued, then to run at once";
    EXPECT_TRUE(Column(Database(), "SELECT TA003 FROM ASTTA").empty());
}

}  // namespace
