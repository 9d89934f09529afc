// Peers for the web-service tests: the portal program on loopback with its own company database,
// and a scripted HTTP server for the answers a real portal never gives.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/server/CompanyDb.h"

namespace krv::test {

// A folder of its own, removed at the end.
class TempFolder {
public:
    // mkdtemp fills in the XXXXXX in place, so it needs a writable buffer; data() of a non-const
    // string gives one.
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "krvweb.XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    // remove_all deletes everything still inside, so tests need not remove files they created.
    ~TempFolder() { std::filesystem::remove_all(path_); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// krvportal on a free loopback port, serving a fresh company database; stopped with SIGTERM.
class PortalProcess {
public:
    // Creates the database, starts the portal program with --db and the connection text and its
    // standard output sent into a pipe, then reads the first line of that output to learn where it
    // listens.
    explicit PortalProcess(const std::string& folder) {
        const std::string connection = apptest::NewCompanyDatabase(folder + "/DEMO.db");
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's stdout becomes the pipe's write end and its copy of the read end is closed,
        // so only this process reads.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        // KRV_BIN_DIR must name the folder holding the built programs.
        const std::string program = std::string(std::getenv("KRV_BIN_DIR")) + "/krvportal";
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--db"),
                        const_cast<char*>(connection.c_str()), nullptr};
        const int failed = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes its write end so that reading sees end of file if the child exits
        // without writing.
        close(out[1]);
        if (failed) throw std::runtime_error("cannot start " + program);
        FILE* stream = fdopen(out[0], "r");
        char line[128] = {};
        // Blocks until the child writes its first line; a child that ends first gives end of file
        // and the constructor throws.
        if (!fgets(line, sizeof line, stream)) throw std::runtime_error("krvportal did not start");
        fclose(stream);
        const std::string text = line;
        address_ = "http://" + text.substr(text.find("on ") + 3, text.find('\n') - text.find("on ") - 3) + "/portal";
    }
    ~PortalProcess() { Stop(); }
    const std::string& Address() const { return address_; }
    // SIGTERM, then waitpid to reap the child; pid_ is reset so the destructor after an explicit
    // Stop does nothing.
    void Stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
    std::string address_;
};

// Answers every request with the same raw HTTP response, after a delay; one connection at a time.
class ScriptedHttpServer {
public:
    // Binds port 0 on loopback, listens and reads the chosen port into the address before the
    // accept thread starts.
    explicit ScriptedHttpServer(std::string response, std::chrono::milliseconds delay = {})
        : response_(std::move(response)), delay_(delay) {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in where{};
        where.sin_family = AF_INET;
        where.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof where;
        if (::bind(socket_, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || ::listen(socket_, 4) != 0 ||
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&where), &size) != 0)
            throw std::runtime_error("cannot listen");
        address_ = "http://127.0.0.1:" + std::to_string(ntohs(where.sin_port)) + "/service";
        thread_ = std::thread([this] { Run(); });
    }
    // Shutting down the listening socket makes the blocked accept fail so Run returns; stopping_
    // is set first so a loop between clients also ends.
    ~ScriptedHttpServer() {
        stopping_ = true;
        ::shutdown(socket_, SHUT_RDWR);
        thread_.join();
        ::close(socket_);
    }
    const std::string& Address() const { return address_; }
    // The last request as received (head and body).
    std::string LastRequest() const { return lastRequest_; }

private:
    // Serves one client at a time: read the whole request, keep it, wait the delay, send the fixed
    // response, close.
    void Run() {
        while (!stopping_) {
            const int client = ::accept(socket_, nullptr, nullptr);
            // A failed accept, as after the destructor's shutdown, ends the thread.
            if (client < 0) return;
            std::string request = ReadRequest(client);
            lastRequest_ = request;
            std::this_thread::sleep_for(delay_);
            ::send(client, response_.data(), response_.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }
    // Reads until the blank line ending the head, then until the body announced by Content-Length
    // is in; with no such header the head alone is the request, and a peer that closes early
    // yields what arrived.
    static std::string ReadRequest(int client) {
        std::string data;
        char chunk[4096];
        size_t headEnd = std::string::npos;
        size_t wanted = 0;
        while (true) {
            if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
                const size_t length = data.find("Content-Length: ");
                // The header name must match exactly and lie before the head's end: with
                // "Content-Length: 12" and the blank line at offset 100, wanted is 100 + 4 + 12 =
                // 116.
                wanted = headEnd + 4 + (length < headEnd ? std::stoul(data.substr(length + 16)) : 0);
            }
            if (headEnd != std::string::npos && data.size() >= wanted) return data;
            const ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            if (n <= 0) return data;
            data.append(chunk, size_t(n));
        }
    }

    std::string response_;
    std::chrono::milliseconds delay_;
    int socket_ = -1;
    std::string address_;
    std::atomic<bool> stopping_{false};
    std::string lastRequest_;
    std::thread thread_;
};

// A complete HTTP response with the body.
inline std::string HttpResponse(int status, const std::string& body,
                                const std::string& contentType = "text/xml; charset=utf-8") {
    // The Content-Length comes from body.size(), so HttpResponse(200, "<R/>") announces 4 bytes;
    // the status text is always X.
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace krv::test
