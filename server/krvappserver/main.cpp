// krvappserver: serves the application server object "ZezuzuVavorarA.dmReportCounter" on the
// company database to socket connections, one object and one database connection per client.
//
//   krvappserver --db <SQLite file | connection string> [--address A] [--port N] [--log FILE]
//                [--max-clients N]
//
// Port 0 takes a free port. Once listening it prints "listening on <address>:<port>" on standard
// output, so that a caller can find the port. It logs one line per event (start, refused clients,
// failed calls, stop) to FILE or standard error and stops cleanly on SIGTERM or SIGINT: no new
// clients, calls in progress finish, exit code 0. A database that cannot be opened or written, or
// an address that cannot be bound, ends it at once with exit code 1 and the reason in the log.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>

#include "platform/CodePage.h"
#include "platform/KrADO.h"
#include "platform/SocketServer.h"
#include "platform/SysUtils.h"
#include "server/AppServer.h"
#include "server/CompanyDatabase.h"

namespace {

using namespace krv;

struct Settings {
    std::string database, address = "127.0.0.1", logFile;
    int port = 211;
    int maxClients = 64;
};

// One line per event with its time; texts are GB and the log is read by people, so UTF-8.
class TDaemonLog {
public:
    explicit TDaemonLog(const std::string& file) {
        if (!file.empty()) file_.open(file, std::ios::app);
        if (!file.empty() && !file_) std::cerr << "krvappserver: cannot write the log " << file << ", logging to standard error\n";
    }
    void Write(std::string text) {
        // One event, one line: drivers' messages may span several.
        for (char& c : text)
            if (c == '\n' || c == '\r' || c == '\t') c = ' ';
        const std::string line = "[" + FormatDateTime("yyyy/mm/dd hh:nn:ss.zzz", Now()) + "] " + AnsiToUtf8(Trim(text)) + "\n";
        std::lock_guard<std::mutex> hold(lock_);
        std::ostream& out = file_.is_open() ? static_cast<std::ostream&>(file_) : std::cerr;
        out << line << std::flush;
    }

private:
    std::mutex lock_;
    std::ofstream file_;
};

// False with the reason on standard error: a daemon started by a script must say what it refused.
bool Refuse(const std::string& reason) {
    std::cerr << "krvappserver: " << reason << "\n";
    return false;
}

bool ParseArguments(int argc, char** argv, Settings& settings) {
    for (int i = 1; i < argc; i += 2) {
        const std::string key = argv[i];
        if (i + 1 == argc) return Refuse(key + " needs a value");
        const std::string value = argv[i + 1];
        if (key == "--db") settings.database = value;
        else if (key == "--address") settings.address = value;
        else if (key == "--port") settings.port = StrToIntDef(value, -1);
        else if (key == "--log") settings.logFile = value;
        else if (key == "--max-clients") settings.maxClients = StrToIntDef(value, 0);
        else return Refuse("unknown option " + key);
    }
    if (settings.database.empty()) return Refuse("--db names no company database");
    if (settings.port < 0 || settings.port > 65535) return Refuse("--port takes a number from 0 to 65535");
    if (settings.maxClients <= 0) return Refuse("--max-clients takes a number above 0");
    return true;
}

// The database must hold the company tables and take writes; a write is tried and rolled back,
// so a read-only file or a read-only server shows now rather than at the first job.
void CheckDatabase(const std::string& connectionString) {
    TKrADOConnection connection(nullptr);
    connection.SetLoginPrompt(false);
    connection.SetConnectionString(connectionString);
    connection.Open();
    if (!HasCompanyTables(connection)) throw EDatabaseError("it holds no company database (no table ADMMB)");
    connection.BeginTrans();
    try {
        connection.Execute("INSERT INTO KRVJOBSEQ (QS001, QS002) VALUES ('00000000', 0)");
    } catch (...) {
        connection.RollbackTrans();
        throw;
    }
    connection.RollbackTrans();
}

// Names the database in the log without its password.
std::string DatabaseName(const std::string& connectionString) {
    const TKrADOConnectionString settings(connectionString);
    const std::string file = settings.Value({"DATA SOURCE", "DATABASE FILE", "FILENAME"});
    if (IsSQLiteConnection(connectionString)) return "SQLite " + file;
    return "PostgreSQL " + settings.Value({"DATABASE", "INITIAL CATALOG"}) + " on " +
           settings.Value({"HOST", "SERVER"}) + ":" + settings.Value({"PORT"});
}

int WaitForStopSignal(const sigset_t& signals) {
    int signal = 0;
    while (sigwait(&signals, &signal) != 0) {
    }
    return signal;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    if (!ParseArguments(argc, argv, settings)) {
        std::cerr << "usage: krvappserver --db <SQLite file | connection string> [--address A] [--port N] "
                     "[--log FILE] [--max-clients N]\n";
        return 2;
    }
    // Every thread started from here on inherits the blocked stop signals; main waits for them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    TDaemonLog log(settings.logFile);
    const std::string database = DatabaseName(settings.database);
    try {
        CheckDatabase(settings.database);
    } catch (const Exception& e) {
        log.Write("cannot use the company database " + database + ": " + e.Message());
        return 1;
    }
    const std::string connectionString = settings.database;
    TSocketServer::Options options;
    options.MaxClients = settings.maxClients;
    options.ConcurrentCalls = true;  // each client's object has its own database connection
    TSocketServer server(
        [&](const std::string& serverName) -> DispatchPtr {
            if (!SameText(serverName, kAppServerClassName)) {
                log.Write("refused a client asking for \"" + serverName + "\"");
                throw Exception("this server serves only " + std::string(kAppServerClassName));
            }
            try {
                return std::make_shared<TAppServer>(connectionString, [&log](const std::string& line) { log.Write(line); });
            } catch (const Exception& e) {
                log.Write("refused a client: the company database cannot be opened: " + e.Message());
                throw;
            }
        },
        options);
    try {
        server.Start(settings.address, settings.port);
    } catch (const Exception& e) {
        log.Write("cannot listen on " + settings.address + ":" + IntToStr(settings.port) + ": " + e.Message());
        return 1;
    }
    log.Write("serving " + std::string(kAppServerClassName) + " on " + settings.address + ":" + IntToStr(server.Port()) +
              " with the company database " + database);
    std::cout << "listening on " << settings.address << ":" << server.Port() << std::endl;

    const int signal = WaitForStopSignal(signals);
    log.Write(std::string("stopping on ") + (signal == SIGTERM ? "SIGTERM" : "SIGINT"));
    server.Stop();
    log.Write("stopped");
    return 0;
}
