// Shared by the job form tests that run in this process and those that load the module as a host
// does: a loopback port nobody listens on, the texts of the dialogs shown, and a controller from the
// loaded module. They rest on the platform alone, so the host-side tests can use them without the
// module's own units.
#pragma once

#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "libs/interfaces/DLLBaseCtrller.h"
#include "platform/Dialogs.h"

namespace krv::testing {

// A port on loopback where nobody listens.
inline int UnusedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

// The texts of the dialogs the headless driver has recorded, oldest first.
inline std::vector<std::string> DialogTexts() {
    std::vector<std::string> texts;
    for (const TDialogRecord& shown : HeadlessDialogDriver().Records()) texts.push_back(shown.text);
    return texts;
}

// A new controller from ZPNR42C.so in KRV_BIN_DIR, loaded once and kept for the whole process as
// a host keeps it.
inline TDLLBaseController* NewController() {
    static const TGetControllerFunc getController = [] {
        const char* folder = std::getenv("KRV_BIN_DIR");
        const std::string path = std::string(folder ? folder : ".") + "/ZPNR42C.so";
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) throw std::runtime_error(dlerror());
        return reinterpret_cast<TGetControllerFunc>(dlsym(handle, "GetController"));
    }();
    return getController();
}

}  // namespace krv::testing
