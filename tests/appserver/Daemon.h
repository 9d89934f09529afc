// Runs krvappserver as a real process on loopback for a test or a benchmark: starts it on a free
// port, reads the port it reports, and stops it with a signal.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/FrameSocket.h"
#include "platform/SocketConnection.h"
#include "server/AppServer.h"

extern char** environ;

namespace apptest {

class Daemon {
public:
    // Starts the daemon on the database with its log in `logFile`; waits up to 20 s for it to
    // listen. When it ends instead, Running() is false and ExitCode() tells how.
    Daemon(const std::string& database, const std::string& logFile, std::vector<std::string> extra = {})
        : logFile_(logFile) {
        const std::string program = std::string(std::getenv("KRV_BIN_DIR")) + "/krvappserver";
        std::vector<std::string> args{program, "--db", database, "--port", "0", "--log", logFile};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        const int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        if (failed) {
            close(out[0]);
            throw std::runtime_error("cannot start " + program);
        }
        port_ = ReadPort(out[0]);
        close(out[0]);
        if (port_ == 0) Wait(20000);
    }
    ~Daemon() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            Wait(20000);
        }
    }
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    bool Running() const { return port_ != 0 && !exited_; }
    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    // The exit code, or 128 + signal; -1 while running.
    int ExitCode() const { return exitCode_; }

    // Sends the signal and waits up to `ms` for the process to end; false when it did not.
    bool Stop(int signal = SIGTERM, int ms = 20000) {
        kill(pid_, signal);
        return Wait(ms);
    }

    std::string Log() const {
        std::ifstream in(logFile_);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // A client connection to the daemon's server object.
    std::unique_ptr<krv::TSocketConnection> Connect(int callTimeoutMs = 30000) const {
        auto connection = std::make_unique<krv::TSocketConnection>();
        connection->Address = "127.0.0.1";
        connection->Port = port_;
        connection->ServerName = krv::kAppServerClassName;
        connection->CallTimeout = callTimeoutMs;
        connection->Open();
        return connection;
    }

private:
    // Reads "listening on 127.0.0.1:<port>" from the daemon's output; 0 when it ends first.
    static int ReadPort(int fd) {
        std::string text;
        const int64_t deadline = krv::DeadlineIn(20000);
        while (krv::MonotonicMs() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 200) <= 0) continue;
            char buffer[256];
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) return 0;
            text.append(buffer, size_t(n));
            const size_t colon = text.rfind(':');
            if (text.find("listening on") != std::string::npos && text.back() == '\n' && colon != std::string::npos)
                return std::atoi(text.c_str() + colon + 1);
        }
        return 0;
    }
    bool Wait(int ms) {
        const int64_t deadline = krv::DeadlineIn(ms);
        while (krv::MonotonicMs() < deadline) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return true;
            }
            usleep(10000);
        }
        return false;
    }

    std::string logFile_;
    pid_t pid_ = 0;
    int port_ = 0;
    bool exited_ = false;
    int exitCode_ = -1;
};

}  // namespace apptest
