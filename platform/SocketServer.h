// Serves late-bound objects to socket connections: a client opens a connection naming a server
// object, the factory creates that object for this connection alone, and the client's calls run
// on it until the client leaves. An object per connection keeps per-connection state (a
// provider's records, the last error) apart, as clients expect of their own server object.
//
// One thread per client, at most MaxClients at once (a client beyond that is told the server is
// busy). Calls run one at a time across all clients unless ConcurrentCalls is set, because the
// objects served here share stores that are not made for parallel use; reading, decoding and
// answering still run in parallel. A client that sends garbage gets an error for that request, or
// loses its connection when its frames cannot be trusted; other clients never notice.
#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Dispatch.h"
#include "platform/FrameSocket.h"
#include "platform/WireFrame.h"

namespace krv {

class TSocketServer {
public:
    // Creates the object served under a name; null or an exception refuses the client with that
    // reason. Runs on the client's thread, under the call lock unless ConcurrentCalls is set.
    using Factory = std::function<DispatchPtr(const std::string& serverName)>;

    struct Options {
        int MaxClients = 64;
        // Once a frame has begun, the rest must arrive within this many milliseconds.
        int FrameTimeout = 30000;
        uint32_t MaxFrameBytes = kDefaultMaxFrameBytes;
        bool ConcurrentCalls = false;
    };

    explicit TSocketServer(Factory factory) : TSocketServer(std::move(factory), Options()) {}
    TSocketServer(Factory factory, Options options);
    ~TSocketServer();
    TSocketServer(const TSocketServer&) = delete;
    TSocketServer& operator=(const TSocketServer&) = delete;

    // Listens on the address and port (0: a free port, see Port()) and starts accepting.
    // Raises ESocketError when the address cannot be bound.
    void Start(const std::string& address = "127.0.0.1", int port = 0);
    int Port() const { return port_; }
    // Stops accepting, ends every connection and waits for the calls in progress to return.
    void Stop();
    int ClientCount() const;

private:
    struct Session;
    void AcceptLoop();
    void Accept();
    void Serve(Session& session);
    bool OpenObject(Session& session, const std::string& payload);
    void Answer(Session& session, WireRequest& request);
    Variant Run(Session& session, WireRequest& request);
    void Reject(TFrameSocket socket, const std::string& reason);
    void ReapFinished();
    void Wake();

    Factory factory_;
    Options options_;
    int listenFd_ = -1;
    int wakeFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    mutable std::mutex sessionsLock_;
    std::list<std::unique_ptr<Session>> sessions_;
    std::mutex callLock_;
};

}  // namespace krv
