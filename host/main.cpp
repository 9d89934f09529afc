// krvhost: the reference host. It loads the job module by path, obtains its controller, installs
// its services and a notification callback, creates and shows the job form with a default
// parameter array, processes messages, frees the form and prints each notification and the
// results. It frees the controller only after the form's last notification has returned.
//
//   krvhost [--modal] [--module PATH] [job options] [user company database]
//
// With job options the host runs the job without a person (see host/JobRunner.h): it enters the
// conditions, runs or submits the job and prints the job number, the boxes the form showed and
// what the run left in the company database.
//
// The installation is the one the registry file in use names (KRV_REGISTRY_FILE, else the default
// path); scripts/install.sh makes one. Its services answer from the company database the server
// settings name.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/CallTrace.h"
#include "host/HostServices.h"
#include "host/JobRunner.h"
#include "host/LedgerReport.h"
#include "libs/interfaces/DLLBaseCtrller.h"
#include "platform/CodePage.h"
#include "platform/ComObj.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/DynLib.h"
#include "platform/Forms.h"
#include "platform/IniFiles.h"
#include "platform/Registry.h"
#include "platform/SysUtils.h"
#include "server/AppServer.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

struct Options {
    bool modal = false;
    bool help = false;
    std::string modulePath;
    std::string user = "DS", company = "DEMO", database = "DEMO";
    TJobRequest job;
};

void PrintUsage(std::ostream& out = std::cerr) {
    out << "usage: krvhost [--modal] [--module PATH] [job options] [user company database]\n"
        << "job options (the job then runs without a person):\n"
        << JobOptionsUsage();
}

// GB text of the module, shown on a UTF-8 console.
std::string Console(const std::string& text) { return AnsiToUtf8(text); }

std::string HostFolder() {
    std::error_code ignored;
    return fs::read_symlink("/proc/self/exe", ignored).parent_path().string() + "/";
}

// A value follows the option unless the arguments end or the next one is itself an option: "--ym
// --direct" lacks its year-month rather than typing "--direct" into the form.
bool HasValue(int argc, char** argv, int i) { return i + 1 < argc && std::string(argv[i + 1]).rfind("--", 0) != 0; }

bool Refuse(const std::string& reason) {
    std::cerr << reason << "\n";
    PrintUsage();
    return false;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    std::vector<std::string> positional;
    bool direct = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return true;
        } else if (arg == "--modal") {
            options.modal = true;
        } else if (arg == "--direct") {
            direct = true;
        } else if (arg == "--module") {
            if (!HasValue(argc, argv, i)) return Refuse("--module needs a value");
            options.modulePath = argv[++i];
        } else if (arg.rfind("--", 0) == 0) {
            std::string error;
            const std::string value = HasValue(argc, argv, i) ? argv[i + 1] : "";
            if (TakeJobOption(arg, value, options.job, error)) {
                ++i;
                continue;
            }
            return Refuse(error.empty() ? "unknown option " + arg : error);
        } else {
            positional.push_back(arg);
        }
    }
    // Two ways of running, or a person's window with an unattended run, cannot both be meant.
    if (direct && options.job.run == TJobRequest::Run::Submit) return Refuse("--direct and --submit exclude each other");
    if (direct) options.job.run = TJobRequest::Run::Direct;
    if (options.modal && options.job.Wanted()) return Refuse("--modal shows the form to a person: it takes no job options");
    if (positional.size() > 3) return Refuse("too many arguments: " + positional[3] + " (only user, company and database)");
    if (positional.size() > 0) options.user = Utf8ToAnsi(positional[0]);
    if (positional.size() > 1) options.company = Utf8ToAnsi(positional[1]);
    if (positional.size() > 2) options.database = Utf8ToAnsi(positional[2]);
    if (options.modulePath.empty()) options.modulePath = HostFolder() + "ZPNR42C.so";
    return true;
}

// The installation the registry names: the server shell's folder holds CorvantisS.ini, whose
// "DBE Setting" names the company database by its connection string ("ConnectString"). The
// application server runs in this process on that database when the client settings name the
// local machine.
struct Installation {
    std::string serverFolder;
    std::string connectionString;
};

bool ReadInstallation(Installation& installation) {
    TRegistry registry;
    if (!fs::exists(RegistryFilePath())) {
        std::cerr << "no installation: there is no registry file " << RegistryFilePath()
                  << " (make one with scripts/install.sh, name it with KRV_REGISTRY_FILE)\n";
        return false;
    }
    if (!registry.OpenKeyReadOnly("Software\\KRV\\Corvantis")) {
        std::cerr << "no installation: the registry file " << RegistryFilePath()
                  << " has no key Software\\KRV\\Corvantis (make one with scripts/install.sh)\n";
        return false;
    }
    installation.serverFolder = IncludeTrailingPathDelimiter(registry.ReadString("ServerPath"));
    const TIniFile settings(installation.serverFolder + "CorvantisS.ini");
    installation.connectionString = settings.ReadString("DBE Setting", "ConnectString", "");
    if (installation.connectionString.empty()) {
        std::cerr << "no company database: " << settings.FileName() << " names none ([DBE Setting] ConnectString)\n";
        return false;
    }
    std::cout << "installation: " << installation.serverFolder << "\n"
              << "company database: " << installation.connectionString << "\n";
    return true;
}

const char* NotificationName(int32_t code) {
    switch (code) {
        case DLLNotifyFormCreated: return "form created";
        case DLLNotifyFormShown: return "form shown";
        case DLLNotifyFormHidden: return "form hidden";
        case DLLNotifyFormDestroyed: return "form destroyed";
        case DLLNotifyReserved: return "reserved";
        default: return "unknown";
    }
}

void PrintResults(const TDLLBaseController& controller) {
    std::cout << "ResultCode: " << controller.ResultCode << "\n"
              << "ResultValue: "
              << (controller.ResultValue.IsEmpty() ? std::string("(unassigned)")
                                                   : Console(VarToStr(controller.ResultValue)))
              << "\n";
}

void PrintJob(TDLLBaseController& controller) {
    std::u16string revision;
    controller.GetRevision(revision);
    std::cout << "revision: " << WideToUtf8(revision) << "\n";
    Variant info;
    if (controller.GetJobInfo(info) != DLLStatusOk) return;
    std::cout << "job: user " << Console(VarToStr(info[0])) << ", company " << Console(VarToStr(info[1]))
              << ", program " << Console(VarToStr(info[2])) << " " << Console(VarToStr(info[3])) << "\n";
}

void ProcessMessages() { Application->ProcessMessages(); }

// One line per call: line breaks inside a value (a scheme's saved values, a message text) are
// shown as \r and \n.
void PrintCall(const std::string& line) {
    std::string text;
    for (char c : Console(line)) text += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
    std::cout << "call " << text << "\n";
}

// The application server in this process, for settings that name the local machine; its calls
// are printed as the host's are.
void RegisterTracedAppServer(const std::string& connectionString) {
    RegisterComObjectFactory(kAppServerClassName, [connectionString] {
        PrintCall(std::string("new ") + kAppServerClassName);
        return TraceCalls(std::make_shared<TAppServer>(connectionString), "Server", PrintCall);
    });
}

void ShowModeless(TDLLBaseController& controller) {
    controller.SetFormVisible(1);
    std::cout << "form visible: " << (controller.IsFormVisible() == DLLTrue ? "yes" : "no") << "\n";
}

// The job and the caption of the live form.
void PrintForm(TDLLBaseController& controller) {
    if (!controller.FormIsNil()) PrintJob(controller);
    if (const TWinControl* form = FindControl(controller.GetFormHandle()))
        std::cout << "caption: " << Console(form->Caption()) << "\n";
}

// Shows the form as the shell does, lets it run and frees it.
void RunForm(TDLLBaseController& controller, const Options& options) {
    if (options.modal) {
        Variant result;
        controller.ShowFormModal(result);
        std::cout << "modal result: " << VarToStr(result) << "\n";
    } else {
        ShowModeless(controller);
        ProcessMessages();
    }
    PrintForm(controller);
    controller.FreeForm();
}

// Runs the job without a person; false when the form refused the request or the job did not run.
bool RunJob(TDLLBaseController& controller, THostServices& services, const Options& options) {
    ShowModeless(controller);
    PrintForm(controller);  // before the run: a form that ran at once has closed itself
    TJobRunner runner(controller, services, std::cout);
    bool done = runner.Apply(options.job);
    if (done && options.job.run != TJobRequest::Run::None) done = runner.Run(options.job);
    else if (done) std::cout << "conditions entered; the job was not run (--direct runs it, --submit queues it)\n";
    ProcessMessages();
    if (!controller.FormIsNil()) controller.FreeForm();
    return done;
}

int RunHost(const Options& options, const Installation& installation, const TConsoleDialogDriver& dialogs) {
    HMODULE module = LoadLibrary(options.modulePath);
    if (!module) {
        std::cerr << "cannot load " << options.modulePath << ": " << LastLibraryError() << "\n";
        return 1;
    }
    // The module stays loaded until the process ends: the platform may still hold its objects.
    auto getController = reinterpret_cast<TGetControllerFunc>(GetProcAddress(module, "GetController"));
    if (!getController) {
        std::cerr << options.modulePath << " has no export GetController\n";
        return 1;
    }
    std::unique_ptr<TDLLBaseController> controller(getController());
    auto services = std::make_shared<THostServices>(installation.connectionString);
    services->SetPackageFolder(installation.serverFolder + "S_PKG");
    controller->HostServices = Variant(TraceCalls(services, "Host", PrintCall));
    bool destroyed = false;
    controller->OnNotify = [&destroyed](int32_t code, TDLLBaseController* sender) {
        std::cout << "notification " << code << " (" << NotificationName(code) << ")\n";
        if (code != DLLNotifyFormDestroyed) return;
        PrintResults(*sender);
        destroyed = true;  // the controller is freed after this callback has returned
    };

    Variant params = VarArrayOf({options.user, options.company, options.database, 0, ""});
    const bool headless = options.job.Wanted();
    const std::set<std::string> noticesBefore =
        headless ? NoticeNumbers(installation.connectionString) : std::set<std::string>();
    const int32_t status = controller->CreateForm(params);
    std::cout << "CreateForm: " << status << "\n";
    ProcessMessages();  // a failed initialization has posted its close request
    bool done = !headless;
    if (!controller->FormIsNil()) {
        if (headless)
            done = RunJob(*controller, *services, options);
        else
            RunForm(*controller, options);
    }
    ProcessMessages();
    if (!destroyed) std::cout << "the form was never destroyed\n";
    PrintResults(*controller);
    if (headless) {
        const std::string jobNumber = controller->ResultValue.IsEmpty() ? "" : VarToStr(controller->ResultValue);
        PrintJobOutcome(installation.connectionString, jobNumber, noticesBefore, std::cout);
        // A run that was asked for and gave no job number did not happen.
        if (options.job.run != TJobRequest::Run::None && controller->ResultCode != 1) done = false;
        if (dialogs.ErrorsShown() > 0) done = false;
    }
    // What the run booked: the latest depreciation document and its voucher. An unattended run
    // that did not depreciate (refused, failed or only queued) booked nothing to show.
    if (!headless || (done && options.job.run == TJobRequest::Run::Direct)) {
        PrintLedgerReport(installation.connectionString, std::cout);
    }
    controller.reset();
    return done ? 0 : 1;
}

}  // namespace
}  // namespace krv

int main(int argc, char** argv) {
    krv::Options options;
    if (!krv::ParseOptions(argc, argv, options)) return 2;
    if (options.help) {
        krv::PrintUsage(std::cout);
        return 0;
    }
    krv::Installation installation;
    if (!krv::ReadInstallation(installation)) return 1;
    krv::RegisterTracedAppServer(installation.connectionString);
    krv::TConsoleDialogDriver dialogs(std::cout);
    krv::SetDialogDriver(&dialogs);
    int exitCode = 1;
    try {
        exitCode = krv::RunHost(options, installation, dialogs);
    } catch (const krv::Exception& e) {
        std::cerr << "error: " << krv::Console(e.Message()) << "\n";
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << "\n";
    }
    krv::SetDialogDriver(nullptr);
    return exitCode;
}
