// A TCP socket that carries length-prefixed frames, with every wait bounded by a deadline, so
// that a peer that stops answering gives an error instead of a hang. Used by the client side of
// the application-server connection and by the socket server alike.
#pragma once

#include <cstdint>
#include <string>

#include "platform/SysUtils.h"

namespace krv {

// The connection failed, was closed by the peer, or a deadline passed.
KRV_DECLARE_EXCEPTION(ESocketError, Exception);

// Deadlines are milliseconds on the monotonic clock; kNoDeadline waits as long as it takes.
inline constexpr int64_t kNoDeadline = -1;
int64_t MonotonicMs();
int64_t DeadlineIn(int milliseconds);

class TFrameSocket {
public:
    TFrameSocket() = default;
    // Takes over a connected socket; `peer` names it in error texts.
    TFrameSocket(int fd, std::string peer);
    ~TFrameSocket() { Close(); }
    TFrameSocket(TFrameSocket&& other) noexcept;
    TFrameSocket& operator=(TFrameSocket&& other) noexcept;
    TFrameSocket(const TFrameSocket&) = delete;
    TFrameSocket& operator=(const TFrameSocket&) = delete;

    // Raises ESocketError when the address does not resolve, the peer refuses, or the time-out
    // passes first.
    static TFrameSocket Connect(const std::string& address, int port, int timeoutMs);

    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Peer() const { return peer_; }
    void Close();
    // Ends both directions without releasing the descriptor: wakes a thread waiting on it.
    void Shutdown();

    // Sends a whole frame (header included).
    void Send(const std::string& frame, int64_t deadline);
    // Waits for the first byte of the next frame; false when the deadline passes first.
    bool WaitReadable(int64_t deadline);
    // Receives one frame's payload into `payload`. Raises ESocketError when the peer closes or
    // the deadline passes, and EWireFormatError for a frame above `maxBytes`.
    void Receive(std::string& payload, uint32_t maxBytes, int64_t deadline);

private:
    // Waits for `events`; false on time-out.
    bool Wait(short events, int64_t deadline);
    void ReceiveExactly(char* data, size_t size, int64_t deadline, bool frameStarted);
    [[noreturn]] void Fail(const std::string& what, int error = 0) const;

    int fd_ = -1;
    std::string peer_;
};

}  // namespace krv
