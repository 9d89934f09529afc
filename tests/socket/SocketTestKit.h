// A loopback server with a scriptable test object, raw peers for what a well-behaved peer never
// sends, and a clock for "within the time-out".
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/FrameSocket.h"
#include "platform/SocketConnection.h"
#include "platform/SocketServer.h"

namespace krv::sockettest {

inline constexpr const char* kServerName = "Test.Server";

// Echo(v) -> v; Swap(var a, var b) exchanges them; FailWith(var a, text) sets a and raises text;
// Sleep(ms); Object() returns a dispatch object; property Count.
DispatchPtr MakeTestObject();

// A server of the test object on an ephemeral loopback port.
class TestServer {
public:
    explicit TestServer(TSocketServer::Options options = {});
    int Port() const { return server_.Port(); }
    TSocketServer& Server() { return server_; }

private:
    TSocketServer server_;
};

// A connection opened to the server with short time-outs.
std::unique_ptr<TSocketConnection> OpenConnection(int port, int callTimeoutMs = 5000);

// A frame around raw payload bytes; the answer that accepts an open request.
std::string Frame(const std::string& payload);
std::string OpenAccepted();

// A listener that accepts one client and answers its frames with scripted raw bytes, one script
// entry per received frame (the open request included); then it closes the connection, or keeps
// it open and silent until destroyed.
class ScriptedPeer {
public:
    enum Ending { CloseAtEnd, SilentAtEnd };
    ScriptedPeer(std::vector<std::string> answers, Ending ending);
    ~ScriptedPeer();
    int Port() const { return port_; }

private:
    int listenFd_ = -1;
    int port_ = 0;
    std::thread thread_;
    int stopFd_ = -1;
};

// A loopback port held bound but not listening, so connections to it are refused.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    int Port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

int64_t ElapsedSince(int64_t startMs);

}  // namespace krv::sockettest
