// Shared by the conversion library tests: the environment and the reference commands they compare
// against.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace krv::test {

inline std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Runs a shell pipeline and answers its standard output; empty when the shell cannot be started.
inline std::string Pipe(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}

}  // namespace krv::test
