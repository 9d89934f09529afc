/*
 * Carries framed messages over a TCP socket, with every wait bounded by a deadline in milliseconds
 * on the monotonic clock. Connect resolves the address, tries each result with a non-blocking
 * socket under one shared deadline, and returns the first that connects. Send and ReceiveExactly
 * loop over partial transfers and fall back to Wait (poll) whenever the socket would block.
 * Receive reads a fixed header, sizes the payload from it, then reads the body. Failures are
 * raised as ESocketError; the object owns its descriptor, and a move leaves the source at -1.
 */
#include "platform/FrameSocket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>
#include <system_error>
#include <utility>

#include "platform/WireFrame.h"

namespace krv {

namespace {

std::string ErrorText(int error) { return std::generic_category().message(error); }

// Turns a deadline into a poll timeout: -1 (wait forever) for kNoDeadline, 0 once it has passed,
// otherwise the time left clamped to INT_MAX; e.g. deadline 5000 at time 4200 gives 800.
int RemainingMs(int64_t deadline) {
    if (deadline == kNoDeadline) return -1;
    const int64_t left = deadline - MonotonicMs();
    return left <= 0 ? 0 : left > INT_MAX ? INT_MAX : int(left);
}

// Small request frames must leave at once, not wait for an acknowledgement.
void SetNoDelay(int fd) {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace

int64_t MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // E.g. 3 s and 250000000 ns give 3250 ms.
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int64_t DeadlineIn(int milliseconds) { return MonotonicMs() + milliseconds; }

TFrameSocket::TFrameSocket(int fd, std::string peer) : fd_(fd), peer_(std::move(peer)) {
    SetNoDelay(fd_);
}

TFrameSocket::TFrameSocket(TFrameSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), peer_(std::move(other.peer_)) {}

TFrameSocket& TFrameSocket::operator=(TFrameSocket&& other) noexcept {
    if (this != &other) {
        // The current descriptor is closed first so it is not leaked when the other's is taken
        // over.
        Close();
        fd_ = std::exchange(other.fd_, -1);
        peer_ = std::move(other.peer_);
    }
    return *this;
}

void TFrameSocket::Close() {
    // fd_ becomes -1 before the close, so a second Close does nothing.
    if (fd_ >= 0) close(std::exchange(fd_, -1));
}

void TFrameSocket::Shutdown() {
    if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
}

void TFrameSocket::Fail(const std::string& what, int error) const {
    // E.g. "Sending failed (host:80): <error text>"; the peer part is left out when empty, the
    // error text when error is 0.
    throw ESocketError(what + (peer_.empty() ? "" : " (" + peer_ + ")") + (error ? ": " + ErrorText(error) : ""));
}

TFrameSocket TFrameSocket::Connect(const std::string& address, int port, int timeoutMs) {
    const std::string peer = address + ":" + std::to_string(port);
    if (port <= 0 || port > 65535) throw ESocketError("Invalid port " + std::to_string(port) + " for " + address);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int rc = getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found))
        throw ESocketError("Cannot resolve the address " + address + ": " + gai_strerror(rc));
    // One deadline covers all candidates, so timeoutMs bounds the whole attempt rather than each
    // address.
    const int64_t deadline = DeadlineIn(timeoutMs);
    std::string failure = "Cannot connect to " + peer;
    for (addrinfo* candidate = found; candidate; candidate = candidate->ai_next) {
        // Each attempt is wrapped in a TFrameSocket, so a candidate that fails has its descriptor
        // closed at the end of its iteration.
        TFrameSocket socket(::socket(candidate->ai_family, candidate->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                     candidate->ai_protocol), peer);
        if (!socket.IsOpen()) continue;
        int error = connect(socket.fd_, candidate->ai_addr, candidate->ai_addrlen) == 0 ? 0 : errno;
        // A non-blocking connect reports EINPROGRESS; once the socket is writable, SO_ERROR holds
        // the real outcome.
        if (error == EINPROGRESS) {
            if (!socket.Wait(POLLOUT, deadline)) {
                failure = "No answer from " + peer + " within " + std::to_string(timeoutMs) + " ms";
                continue;
            }
            socklen_t size = sizeof error;
            getsockopt(socket.fd_, SOL_SOCKET, SO_ERROR, &error, &size);
        }
        if (error == 0) {
            freeaddrinfo(found);
            return socket;
        }
        // Only the last candidate's reason survives and is thrown when none connects.
        failure = "Cannot connect to " + peer + ": " + ErrorText(error);
    }
    freeaddrinfo(found);
    throw ESocketError(failure);
}

bool TFrameSocket::Wait(short events, int64_t deadline) {
    if (fd_ < 0) Fail("The connection is closed");
    pollfd entry{fd_, events, 0};
    for (;;) {
        const int rc = poll(&entry, 1, RemainingMs(deadline));
        if (rc > 0) return true;  // ready, or an error or hang-up the next call reports
        if (rc == 0) return false;
        // EINTR repeats the poll with the remaining time recomputed.
        if (errno != EINTR) Fail("Waiting on the connection failed", errno);
    }
}

void TFrameSocket::Send(const std::string& frame, int64_t deadline) {
    size_t sent = 0;
    while (sent < frame.size()) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE.
        const ssize_t n = send(fd_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += size_t(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!Wait(POLLOUT, deadline)) Fail("The peer takes no more data; sending timed out");
        } else {
            Fail("Sending failed", errno);
        }
    }
}

bool TFrameSocket::WaitReadable(int64_t deadline) { return Wait(POLLIN, deadline); }

void TFrameSocket::ReceiveExactly(char* data, size_t size, int64_t deadline, bool frameStarted) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = recv(fd_, data + got, size - got, 0);
        if (n > 0) {
            got += size_t(n);
            // Once any byte has arrived, a close is reported as happening mid-frame.
            frameStarted = true;
        } else if (n == 0) {
            Fail(frameStarted ? "The connection was closed in the middle of a frame" : "The connection was closed by the peer");
        } else if (errno == EAGAIN || errno == EINTR) {
            if (!Wait(POLLIN, deadline)) Fail("No answer within the time-out");
        } else {
            Fail("Receiving failed", errno);
        }
    }
}

void TFrameSocket::Receive(std::string& payload, uint32_t maxBytes, int64_t deadline) {
    char header[kFrameHeaderBytes];
    // The header is read with frameStarted false, so a close before its first byte counts as an
    // ordinary close; the body read passes true.
    ReceiveExactly(header, sizeof header, deadline, false);
    payload.resize(FrameLength(std::string_view(header, sizeof header), maxBytes));
    ReceiveExactly(payload.data(), payload.size(), deadline, true);
}

}  // namespace krv
