// The form's connection to a remote application server over TCP: where the server is, which
// object it serves (its server name), and the server object it yields once open, a late-bound
// proxy whose calls travel as frames. On the local machine a server object is set from outside
// instead, while the connection stays closed.
//
// Calls are synchronous (the module starts no threads). Every wait is bounded: opening by
// ConnectTimeout, each call by CallTimeout. A call that times out or loses the connection closes
// it (its answer could otherwise arrive as the answer to the next call); a malformed answer fails
// only that call. The callee's errors arrive as EOleException with the callee's text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Dispatch.h"
#include "platform/FrameSocket.h"
#include "platform/Variant.h"
#include "platform/WireFrame.h"

namespace krv {

// One open TCP link to a server object (defined with the connection).
class TSocketChannel;

struct TServerAddress {
    std::string Address;
    int Port = 0;
};

// Names the application servers a connection may use; the connection tries them in order.
class TSimpleObjectBroker {
public:
    std::vector<TServerAddress> Servers;
};

class TSocketConnection {
public:
    TSocketConnection() = default;
    ~TSocketConnection();
    TSocketConnection(const TSocketConnection&) = delete;
    TSocketConnection& operator=(const TSocketConnection&) = delete;

    std::string Address;
    int Port = 0;
    std::string ServerName;
    TSimpleObjectBroker* ObjectBroker = nullptr;  // when set, its servers replace Address and Port
    bool SupportCallbacks = false;                // the server never calls back; true is refused
    int ConnectTimeout = 10000;                   // milliseconds
    int CallTimeout = 300000;                     // milliseconds, a whole call
    uint32_t MaxFrameBytes = kDefaultMaxFrameBytes;

    bool Connected() const;
    // Raises when no server can be reached or the server refuses to serve ServerName.
    void Open();
    void Close();
    // The server object: the proxy while open, or the object set from outside; unassigned else.
    const Variant& AppServer() const { return appServer_; }
    void SetAppServer(const Variant& server) { appServer_ = server; }

private:
    std::shared_ptr<TSocketChannel> OpenChannel(const TServerAddress& server) const;

    // Shared with the proxy, which may outlive the connection: calls on it then fail cleanly.
    std::shared_ptr<TSocketChannel> channel_;
    Variant appServer_;
};

}  // namespace krv
