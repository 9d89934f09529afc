// The portal peer: it answers the portal's user query from the company database's users, and
// serves it over HTTP on one thread.
//
// Protocol: an HTTP POST whose SOAPAction header names the operation and whose body is the
// request XML (UTF-8). The answer (UTF-8 XML) is
//   <Response><Status code="0" Description="OK"/><Record><Field name="Id" value="…"/>
//   <Field name="Name" value="…"/></Record>…</Response>
// with code "1" for a request that is not XML, "2" for an unknown organization, "3" for an unknown
// operation and "9" for a database failure; the Description then says why.
#pragma once

#include <csignal>
#include <memory>
#include <string>

#include "platform/KrADO.h"

namespace krv {

inline constexpr const char* kPortalUsersOperation = "PORTAL.getAllUser";

class TPortalService {
public:
    // Opens the company database; raises when it cannot be opened or holds no company tables.
    explicit TPortalService(const std::string& connectionString);

    // The answer body (UTF-8) for one call.
    std::string Answer(const std::string& operation, const std::string& requestUtf8);

private:
    std::string UsersOf(const std::string& organization);

    std::unique_ptr<TKrADOConnection> database_;
    std::unique_ptr<TKrADOQuery> users_;
};

// An HTTP listener on a loopback or other local address; port 0 takes a free port.
class TPortalListener {
public:
    TPortalListener(const std::string& address, int port);
    ~TPortalListener();
    TPortalListener(const TPortalListener&) = delete;
    TPortalListener& operator=(const TPortalListener&) = delete;
    int Port() const { return port_; }

    // Serves one connection at a time until `stop` is set. Requests are bounded: 16 KiB of head,
    // 1 MiB of body, 5 seconds without progress.
    void Serve(TPortalService& service, const volatile std::sig_atomic_t& stop);

private:
    int socket_ = -1;
    int port_ = 0;
};

}  // namespace krv
