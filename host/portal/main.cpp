// krvportal: the portal peer.
//
//   krvportal --db <SQLite file | connection string> [--address A] [--port N]
//
// Port 0 (the default) takes a free port. Once listening it prints "listening on <address>:<port>"
// on standard output, so that a caller can find the port, and serves until SIGTERM or SIGINT.
#include <csignal>
#include <iostream>

#include "host/portal/PortalService.h"
#include "platform/CodePage.h"
#include "server/CompanyDatabase.h"

using namespace krv;

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) { stopRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
    std::string database, address = "127.0.0.1";
    int port = 0;
    bool valid = argc % 2 == 1;
    for (int i = 1; valid && i + 1 < argc; i += 2) {
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--db") database = value;
        else if (key == "--address") address = value;
        else if (key == "--port") port = StrToIntDef(value, -1);
        else valid = false;
    }
    if (!valid || database.empty() || port < 0 || port > 65535) {
        std::cerr << "usage: krvportal --db <SQLite file | connection string> [--address A] [--port N]\n";
        return 2;
    }
    std::signal(SIGTERM, RequestStop);
    std::signal(SIGINT, RequestStop);
    std::signal(SIGPIPE, SIG_IGN);
    try {
        TPortalService service(FileExists(database) ? PrepareCompanyDatabase(database) : database);
        TPortalListener listener(address, port);
        std::cout << "listening on " << address << ":" << listener.Port() << std::endl;
        listener.Serve(service, stopRequested);
    } catch (const Exception& e) {
        std::cerr << "krvportal: " << AnsiToUtf8(e.Message()) << "\n";
        return 1;
    }
    return 0;
}
