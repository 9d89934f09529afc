/*
 * Runs a TCP listener whose acceptor thread admits clients, plus one thread per client that opens
 * a single server object and answers that client's frames until it leaves. The acceptor polls both
 * the listening socket and an eventfd. Stop writes to the eventfd to end the loop; each session
 * that finishes writes to it so the acceptor joins and frees it. Sessions live in a list guarded
 * by sessionsLock_, and calls into server objects take callLock_ unless ConcurrentCalls is set.
 * Stop closes the eventfd only after every session thread has been joined, because each session
 * signals it on exit.
 */
#include "platform/SocketServer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <system_error>

namespace krv {

// State of one client connection, owned through sessions_. Its address stays fixed while its
// thread runs, because the list holds unique_ptrs.
struct TSocketServer::Session {
    TFrameSocket socket;   // closed only when the session is reaped, so Stop can always shut it down
    DispatchPtr object;
    std::thread thread;
    std::atomic<bool> finished{false};
    std::string frame;     // reused between answers
    std::string payload;   // reused between requests
};

namespace {

// Prefers the library's own Exception message over what(), so the callee's text reaches the client
// unchanged.
std::string MessageOf(const std::exception& error) {
    const auto* own = dynamic_cast<const Exception*>(&error);
    return own ? own->Message() : error.what();
}

std::string PeerName(const sockaddr_storage& address, socklen_t size) {
    char host[NI_MAXHOST] = "", service[NI_MAXSERV] = "";
    getnameinfo(reinterpret_cast<const sockaddr*>(&address), size, host, sizeof host, service, sizeof service,
                NI_NUMERICHOST | NI_NUMERICSERV);
    return std::string(host) + ":" + service;
}

int PortOf(const sockaddr_storage& address) {
    // The port lies at the same place in both address families.
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

// Turns an errno value into the message of the ESocketError it throws.
[[noreturn]] void FailStart(const std::string& what, int error) {
    throw ESocketError(what + ": " + std::generic_category().message(error));
}

// An open request is small; the limit for it stops a client from sending a large one unasked.
constexpr uint32_t kOpenFrameBytes = 64 * 1024;
// How long a refused client gets to send its open request and read the reason.
constexpr int kRejectTimeoutMs = 200;

}  // namespace

TSocketServer::TSocketServer(Factory factory, Options options)
    : factory_(std::move(factory)), options_(options) {}

// Stopping here joins every thread before the members they use are destroyed.
TSocketServer::~TSocketServer() { Stop(); }

void TSocketServer::Start(const std::string& address, int port) {
    if (listenFd_ >= 0) throw ESocketError("The server is already listening on port " + std::to_string(port_));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    // An empty address passes null, which AI_PASSIVE turns into the wildcard address.
    if (const int rc = getaddrinfo(address.empty() ? nullptr : address.c_str(), std::to_string(port).c_str(), &hints, &found))
        throw ESocketError("Cannot resolve the address " + address + ": " + gai_strerror(rc));
    // Only the first resolved address is tried.
    const int fd = socket(found->ai_family, found->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, found->ai_protocol);
    const int on = 1;
    const bool listening = fd >= 0 && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
                           bind(fd, found->ai_addr, found->ai_addrlen) == 0 && listen(fd, SOMAXCONN) == 0;
    // errno is saved before freeaddrinfo, which may change it.
    const int error = errno;
    freeaddrinfo(found);
    if (!listening) {
        if (fd >= 0) close(fd);
        FailStart("Cannot listen on " + address + ":" + std::to_string(port), error);
    }
    sockaddr_storage bound{};
    socklen_t size = sizeof bound;
    // With port 0 the system picks the port; reading it back here is what makes Port() report it.
    getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
    port_ = PortOf(bound);
    wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) {
        close(fd);
        FailStart("Cannot start the server", errno);
    }
    // listenFd_ is set only once everything has succeeded, so a failed Start leaves the server
    // stopped. Stop resets both descriptors to -1, so a later Start can listen again.
    listenFd_ = fd;
    // Reset so the new acceptor's loop runs after an earlier Stop.
    stopping_ = false;
    acceptor_ = std::thread([this] { AcceptLoop(); });
}

void TSocketServer::Stop() {
    // Not listening: nothing to stop, so a second Stop (or the one in the destructor) returns at
    // once.
    if (listenFd_ < 0) return;
    stopping_ = true;
    // The wake makes poll return, so the acceptor sees stopping_ and leaves its loop.
    Wake();
    if (acceptor_.joinable()) acceptor_.join();
    // Closed only after the join, so the acceptor never polls a closed descriptor.
    close(std::exchange(listenFd_, -1));
    std::list<std::unique_ptr<Session>> sessions;
    {
        std::lock_guard lock(sessionsLock_);
        // Taken under the lock, but the acceptor is already joined, so nothing reaps these
        // sessions meanwhile.
        sessions.swap(sessions_);
    }
    // Shutting every socket down first ends sessions blocked in WaitReadable or Receive, so the
    // joins below return. A call still running finishes before its thread notices.
    for (auto& session : sessions) session->socket.Shutdown();
    for (auto& session : sessions) session->thread.join();
    // Closed last: each session thread calls Wake as it ends.
    close(std::exchange(wakeFd_, -1));
}

int TSocketServer::ClientCount() const {
    std::lock_guard lock(sessionsLock_);
    int count = 0;
    // Finished sessions not yet reaped are not counted, so a slot frees up as soon as a session
    // ends.
    for (const auto& session : sessions_) count += session->finished ? 0 : 1;
    return count;
}

void TSocketServer::Wake() {
    const uint64_t one = 1;
    // Adds one to the eventfd counter. Any number of wakes before the acceptor reads them collapse
    // into one poll wake-up.
    [[maybe_unused]] ssize_t written = write(wakeFd_, &one, sizeof one);
}

void TSocketServer::AcceptLoop() {
    pollfd watched[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    while (!stopping_) {
        // No timeout; only a client, Stop or a finished session wakes the loop.
        if (poll(watched, 2, -1) < 0) continue;  // interrupted
        if (watched[1].revents) {
            uint64_t count;
            // Reading an eventfd resets its counter to zero, so one drain covers every pending
            // wake.
            [[maybe_unused]] ssize_t drained = read(wakeFd_, &count, sizeof count);
            ReapFinished();
        }
        // Checked again after the drain, so no client is admitted once Stop has begun.
        if (!stopping_ && watched[0].revents) Accept();
    }
}

void TSocketServer::Accept() {
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    const int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&address), &size, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        // Out of descriptors: the pending client stays queued; pause instead of spinning on it.
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // The listening socket stays readable while the client waits, so without this 100 ms
            // pause poll would return at once, again and again.
            const timespec pause{0, 100 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
        return;
    }
    TFrameSocket socket(fd, PeerName(address, size));
    // Checked before the session is added. With MaxClients 64 and 64 live sessions, the 65th
    // client is refused.
    if (ClientCount() >= options_.MaxClients) {
        Reject(std::move(socket), "The application server is busy: " + std::to_string(options_.MaxClients) +
                                      " clients are connected");
        return;
    }
    auto session = std::make_unique<Session>();
    session->socket = std::move(socket);
    Session& serving = *session;
    // The lock is held while the thread is created, so the list and the new thread's start stay
    // consistent with any concurrent reap or stop.
    std::lock_guard lock(sessionsLock_);
    sessions_.push_back(std::move(session));
    try {
        serving.thread = std::thread([this, &serving] { Serve(serving); });
    } catch (const std::system_error&) {
        // The session was just pushed at the back under this same lock, so pop_back removes
        // exactly it.
        sessions_.pop_back();  // the client sees its connection closed
    }
}

void TSocketServer::Reject(TFrameSocket socket, const std::string& reason) {
    // Take the client's open request first: closing with unread data would reset the connection
    // before the client reads the reason.
    try {
        std::string frame;
        // Waits at most 200 ms for the request and 200 ms to read it. A silent client just gets
        // the reply.
        if (socket.WaitReadable(DeadlineIn(kRejectTimeoutMs)))
            socket.Receive(frame, kOpenFrameBytes, DeadlineIn(kRejectTimeoutMs));
        // The received frame is overwritten by the error reply; nullptr means the reply answers no
        // particular request.
        EncodeErrorReply(frame, nullptr, reason);
        socket.Send(frame, DeadlineIn(kRejectTimeoutMs));
    } catch (const std::exception&) {
        // The client is gone or silent; it is refused either way.
    }
}

void TSocketServer::ReapFinished() {
    std::list<std::unique_ptr<Session>> finished;
    {
        std::lock_guard lock(sessionsLock_);
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            auto next = std::next(it);
            // splice moves the node without destroying it, so the join below runs outside the
            // lock.
            if ((*it)->finished) finished.splice(finished.end(), sessions_, it);
            it = next;
        }
    }
    for (auto& session : finished) session->thread.join();
}

void TSocketServer::Serve(Session& session) {
    try {
        // The open request must arrive whole within FrameTimeout, and at most kOpenFrameBytes
        // long. Anything else ends the session in the catch below.
        session.socket.Receive(session.payload, kOpenFrameBytes, DeadlineIn(options_.FrameTimeout));
        // OpenObject has already sent the refusal when it returns false, so the session just ends.
        if (OpenObject(session, session.payload)) {
            while (!stopping_) {
                // No deadline: an idle client may wait as long as it likes between calls. Stop
                // wakes it by shutting the socket down.
                session.socket.WaitReadable(kNoDeadline);
                // A request may be up to MaxFrameBytes, larger than the open request.
                session.socket.Receive(session.payload, options_.MaxFrameBytes, DeadlineIn(options_.FrameTimeout));
                WireRequest request;
                try {
                    request = DecodeRequest(session.payload);
                    // A second Open is answered as a format error rather than passed to Run.
                    if (request.op == WireOp::Open) throw EWireFormatError("The connection is already open");
                } catch (const EWireFormatError& error) {
                    // The frame was read whole, so the stream is still in step: answer and go on.
                    EncodeErrorReply(session.frame, nullptr, error.Message());
                    session.socket.Send(session.frame, DeadlineIn(options_.FrameTimeout));
                    continue;
                }
                Answer(session, request);
            }
        }
    } catch (const std::exception&) {
        // The client left, went silent mid-frame, or sent frames that cannot be trusted: this
        // connection ends, the others go on.
    }
    {
        // The object may share state with other connections' objects.
        std::unique_lock lock(callLock_, std::defer_lock);
        if (!options_.ConcurrentCalls) lock.lock();
        session.object.reset();
    }
    // Set only after the object is gone, so a reaped session never still holds one. The Wake then
    // makes the acceptor join this thread.
    session.finished = true;
    Wake();
}

bool TSocketServer::OpenObject(Session& session, const std::string& payload) {
    try {
        const WireRequest request = DecodeRequest(payload);
        if (request.op != WireOp::Open) throw EWireFormatError("The connection must be opened first");
        // The single argument must equal kWireVersion exactly; any other count or value is
        // refused.
        if (request.args.size() != 1 || request.args[0] != Variant(kWireVersion))
            throw EWireFormatError("The client speaks another version of the connection protocol");
        std::unique_lock lock(callLock_, std::defer_lock);
        // The factory runs under the same lock as calls, as the header's Factory comment promises.
        if (!options_.ConcurrentCalls) lock.lock();
        session.object = factory_(request.name);
        if (!session.object) throw EOleError("The server object '" + request.name + "' is not served here");
        // A successful open is answered with an empty value.
        EncodeReply(session.frame, request, Variant());
    } catch (const std::exception& error) {
        EncodeErrorReply(session.frame, nullptr, MessageOf(error));
        // The refusal is sent here; if sending fails, the exception reaches Serve's catch and the
        // session ends the same way.
        session.socket.Send(session.frame, DeadlineIn(options_.FrameTimeout));
        return false;
    }
    // Sent outside the try, so a send failure after a successful open ends the session instead of
    // being reported as a refusal.
    session.socket.Send(session.frame, DeadlineIn(options_.FrameTimeout));
    return true;
}

void TSocketServer::Answer(Session& session, WireRequest& request) {
    try {
        const Variant result = Run(session, request);
        // The reply carries the request, so the client can match it to its call.
        EncodeReply(session.frame, request, result);
    } catch (const std::exception& error) {
        EncodeErrorReply(session.frame, &request, MessageOf(error));
    } catch (...) {
        // Exceptions not derived from std::exception still get an answer, so the client's call
        // never waits for one that will not come.
        EncodeErrorReply(session.frame, &request, "The server object failed with an unknown error");
    }
    // A send failure propagates to Serve and ends the session.
    session.socket.Send(session.frame, DeadlineIn(options_.FrameTimeout));
}

Variant TSocketServer::Run(Session& session, WireRequest& request) {
    std::unique_lock lock(callLock_, std::defer_lock);
    // The lock spans the whole call into the object, so one call at a time runs across every
    // session.
    if (!options_.ConcurrentCalls) lock.lock();
    IDispatch& object = *session.object;
    switch (request.op) {
        case WireOp::Invoke: return object.Invoke(request.name, request.args);
        case WireOp::GetProperty: return object.GetProperty(request.name);
        case WireOp::SetProperty:
            // A count other than one raises before the object is touched; Answer turns this into
            // an error reply.
            if (request.args.size() != 1) throw EWireFormatError("A property is set to exactly one value");
            object.SetProperty(request.name, request.args[0]);
            return Variant();
        case WireOp::HasMember: return Variant(object.HasMember(request.name));
        case WireOp::Open: break;
    }
    // Reached only for Open, which Serve already filters out.
    throw EWireFormatError("The connection is already open");
}

}  // namespace krv
