// The desktop shell's verbs on files ("properties" shows a file's properties window). Headless
// there is no shell: a verb goes to the handler the host or a desktop widget set installs, and
// without one nothing happens. The path is handed over as it is, never through a command line.
#pragma once

#include <functional>
#include <string>

namespace krv {

using TShellVerbHandler = std::function<void(const std::string& verb, const std::string& path)>;

// Runs the verb on the file through the installed handler; false when none is installed.
bool ShellExecuteVerb(const std::string& verb, const std::string& path);
// nullptr removes the handler.
void SetShellVerbHandler(TShellVerbHandler handler);

}  // namespace krv
