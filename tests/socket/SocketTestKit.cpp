/*
 * Serves the registered test object under kServerName on a loopback port picked by the system, and
 * opens connections to it with fixed time-outs. Frame wraps raw payload bytes for tests that send
 * by hand. ScriptedPeer runs a thread that accepts one client and answers each received frame with
 * the next scripted bytes, then waits on an eventfd until its destructor signals it. RefusingPort
 * binds a port without listening, so connects to it fail. Both peers bind port 0 and read the
 * chosen port back with getsockname.
 */
#include "SocketTestKit.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "platform/WireFrame.h"

namespace krv::sockettest {

namespace {

class TestObject : public DispatchObject {
public:
    TestObject() {
        // Arguments are read with at(), so a call with too few arguments throws out_of_range
        // instead of reading past the vector.
        RegisterMethod("Echo", [](std::vector<Variant>& args) { return args.at(0); });
        RegisterMethod("Swap", [](std::vector<Variant>& args) {
            std::swap(args.at(0), args.at(1));
            return Variant("swapped");
        });
        RegisterMethod("FailWith", [](std::vector<Variant>& args) -> Variant {
            // The argument is changed before the throw, so a test can see what happens to changed
            // arguments when the call fails.
            args.at(0) = Variant("touched");
            throw Exception(args.at(1).AsString());
        });
        RegisterMethod("Sleep", [](std::vector<Variant>& args) {
            const int ms = args.at(0).AsInteger();
            // Splits milliseconds into seconds and nanoseconds: 1500 ms gives {1, 500000000}.
            const timespec pause{ms / 1000, (ms % 1000) * 1000000L};
            nanosleep(&pause, nullptr);
            return Variant(true);
        });
        RegisterMethod("Object", [](std::vector<Variant>&) { return Variant(DispatchPtr(std::make_shared<DispatchObject>())); });
        // Count belongs to each TestObject, so every new object starts at 0.
        RegisterProperty("Count", [this] { return Variant(count_); }, [this](const Variant& v) { count_ = v.AsInteger(); });
    }

private:
    int count_ = 0;
};

}  // namespace

DispatchPtr MakeTestObject() { return std::make_shared<TestObject>(); }

TestServer::TestServer(TSocketServer::Options options)
    : server_([](const std::string& name) { return name == kServerName ? MakeTestObject() : nullptr; }, options) {
    // Port 0 lets the system pick a free port, which Port() reports.
    server_.Start("127.0.0.1", 0);
}

std::unique_ptr<TSocketConnection> OpenConnection(int port, int callTimeoutMs) {
    auto connection = std::make_unique<TSocketConnection>();
    connection->Address = "127.0.0.1";
    connection->Port = port;
    connection->ServerName = kServerName;
    connection->ConnectTimeout = 2000;
    connection->CallTimeout = callTimeoutMs;
    connection->Open();
    return connection;
}

std::string Frame(const std::string& payload) {
    std::string frame(kFrameHeaderBytes, '\0');
    // Writes the payload length least significant byte first: a 300-byte payload gives 0x2C, 0x01,
    // then zeros.
    for (size_t i = 0; i < kFrameHeaderBytes; ++i) frame[i] = char(uint8_t(payload.size() >> (8 * i)));
    return frame + payload;
}

std::string OpenAccepted() { return Frame(std::string("\x00\x00\x00", 3)); }

ScriptedPeer::ScriptedPeer(std::vector<std::string> answers, Ending ending) {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listenFd_, 4) != 0)
        ADD_FAILURE() << "scripted peer cannot listen";
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this, ending, answers = std::move(answers)] {
        pollfd watched[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        // Returns without accepting when poll fails or the stop eventfd fires first, so a peer
        // destroyed before any client connects does not block in accept.
        if (poll(watched, 2, -1) <= 0 || watched[1].revents) return;
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        TFrameSocket client(fd, "scripted client");
        try {
            std::string request;
            for (const std::string& answer : answers) {
                // With no deadline the peer waits as long as the client takes; if the client
                // closes early, the exception ends the script.
                client.Receive(request, kDefaultMaxFrameBytes, kNoDeadline);
                client.Send(answer, kNoDeadline);
            }
        } catch (const std::exception&) {
        }
        if (ending == CloseAtEnd) client.Close();
        pollfd stop{stopFd_, POLLIN, 0};
        // The thread then waits for the destructor's signal, so with SilentAtEnd the client socket
        // stays open and silent until then.
        poll(&stop, 1, -1);
    });
}

ScriptedPeer::~ScriptedPeer() {
    const uint64_t one = 1;
    // Writing 1 makes the eventfd readable and it stays so, which wakes whichever poll the thread
    // is in or reaches next.
    [[maybe_unused]] ssize_t written = write(stopFd_, &one, sizeof one);
    thread_.join();
    // Descriptors are closed only after join, so the thread never polls a closed descriptor.
    close(listenFd_);
    close(stopFd_);
}

RefusingPort::RefusingPort() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0) ADD_FAILURE() << "cannot bind";
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
}

RefusingPort::~RefusingPort() { close(fd_); }

int64_t ElapsedSince(int64_t startMs) { return MonotonicMs() - startMs; }

}  // namespace krv::sockettest
