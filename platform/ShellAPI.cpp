#include "platform/ShellAPI.h"

#include <utility>

namespace krv {

namespace {

TShellVerbHandler& InstalledHandler() {
    static TShellVerbHandler handler;
    return handler;
}

}  // namespace

bool ShellExecuteVerb(const std::string& verb, const std::string& path) {
    // A copy: the handler may install another while it runs.
    const TShellVerbHandler handler = InstalledHandler();
    if (!handler) return false;
    handler(verb, path);
    return true;
}

void SetShellVerbHandler(TShellVerbHandler handler) { InstalledHandler() = std::move(handler); }

}  // namespace krv
