// The server side: many clients at once, a bound on them, clean stop, and raw clients sending
// what a well-behaved client never sends, while a good client goes on unharmed.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "SocketTestKit.h"
#include "platform/WireFrame.h"

namespace krv {
namespace {

using namespace sockettest;

// A raw client that has opened the test object.
TFrameSocket RawClient(int port) {
    // The open request names kServerName with kWireVersion, so the server makes this connection's
    // test object before any case's raw bytes arrive.
    TFrameSocket socket = TFrameSocket::Connect("127.0.0.1", port, 1000);
    std::string frame;
    EncodeRequest(frame, WireOp::Open, kServerName, {Variant(kWireVersion)});
    socket.Send(frame, DeadlineIn(1000));
    std::string payload;
    socket.Receive(payload, kDefaultMaxFrameBytes, DeadlineIn(1000));
    // EXPECT and not ASSERT, because gtest's ASSERT cannot be used in a function that returns a
    // value; a refused open is recorded and the socket is still returned.
    EXPECT_FALSE(DecodeReply(payload).failed);
    return socket;
}

WireReply Answer(TFrameSocket& socket) {
    std::string payload;
    // Reads one whole frame within two seconds; a payload that is not a valid reply makes
    // DecodeReply throw EWireFormatError instead of returning a failed reply.
    socket.Receive(payload, kDefaultMaxFrameBytes, DeadlineIn(2000));
    return DecodeReply(payload);
}

// Whether the server has closed this connection (within a second).
bool ClosedByServer(TFrameSocket& socket) {
    std::string payload;
    try {
        socket.Receive(payload, kDefaultMaxFrameBytes, DeadlineIn(1000));
    } catch (const ESocketError& error) {
        // Only an error whose text contains "closed" counts; a time-out, any other socket error,
        // or a frame that does arrive all give false.
        return std::string(error.what()).find("closed") != std::string::npos;
    }
    return false;
}

struct BadRequestCase {
    const char* name;
    std::string bytes;
    bool closes;        // whether the server ends this connection rather than answering an error
    const char* error;  // part of the error answered
};
// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const BadRequestCase& c, std::ostream* os) { *os << c.name; }

class BadRequest : public ::testing::TestWithParam<BadRequestCase> {};

// A fresh server per case with a 300 ms frame time-out, so a frame left half sent is dropped well
// inside the one-second wait of ClosedByServer.
TEST_P(BadRequest, FailsOnlyThatClient) {
    const BadRequestCase& c = GetParam();
    TSocketServer::Options options;
    options.FrameTimeout = 300;
    TestServer server(options);
    // The good client opens before the bad one sends anything, so the final Echo shows that an
    // existing session outlives another client's bad bytes.
    auto good = OpenConnection(server.Port());
    TFrameSocket bad = RawClient(server.Port());
    bad.Send(c.bytes, DeadlineIn(1000));
    if (c.closes) {
        EXPECT_TRUE(ClosedByServer(bad));
    } else {
        const WireReply reply = Answer(bad);
        EXPECT_TRUE(reply.failed);
        EXPECT_NE(reply.error.find(c.error), std::string::npos) << reply.error;
        // The connection is still in step: a proper request gets its answer.
        std::string frame;
        EncodeRequest(frame, WireOp::Invoke, "Echo", {Variant(8)});
        bad.Send(frame, DeadlineIn(1000));
        // Echo returns its argument, so getting 8 back shows the reply belongs to this request and
        // not to a leftover frame.
        EXPECT_EQ(Answer(bad).result, Variant(8));
    }
    // Non-ASCII text checks that the good connection still carries strings intact after the bad
    // one was handled.
    EXPECT_EQ(DispatchCall(good->AppServer(), "Echo", {Variant("仍然")}), Variant("仍然"));
}

std::string DeepRequest() {
    // The explicit lengths are needed because these literals contain zero bytes, where a plain
    // C-string constructor would stop; the 3-byte group is repeated 1000 times and one zero byte
    // closes the payload.
    std::string payload("\x02\x04" "Echo\x01", 7);
    for (int i = 0; i < 1000; ++i) payload += std::string("\x09\x00\x01", 3);
    return payload + std::string(1, '\0');
}

// AbsurdLength sends a bare header with no Frame around it, and TruncatedThenSilent keeps only the
// first 8 bytes of a longer frame, so the server waits for bytes that never come; the last lambda
// makes each name the test name, so names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Socket, BadRequest,
    ::testing::Values(
        BadRequestCase{"UnknownKind", Frame(std::string("\x02\x04" "Echo\x01\x63", 8)), false, "Malformed"},
        BadRequestCase{"UnknownOperation", Frame(std::string("\x2A\x00\x00", 3)), false, "Malformed"},
        BadRequestCase{"EmptyFrame", Frame(""), false, "Malformed"},
        BadRequestCase{"AbsurdArgumentCount", Frame(std::string("\x02\x04" "Echo\xFF\xFF\xFF\xFF\x0F", 11)), false, "Malformed"},
        BadRequestCase{"DeepNesting", Frame(DeepRequest()), false, "Malformed"},
        BadRequestCase{"OpenTwice", Frame(std::string("\x01\x00\x01\x02\x02", 5)), false, "already open"},
        BadRequestCase{"AbsurdLength", std::string("\xFF\xFF\xFF\xFF", 4), true, ""},
        BadRequestCase{"TruncatedThenSilent", Frame(std::string("\x02\x04" "Echo\x00", 7)).substr(0, 8), true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Each first frame gets a failed answer and then the connection is closed, so a client that was
// not opened cannot go on to send requests.
TEST(SocketServer, AClientMustOpenFirstWithTheSameVersion) {
    TestServer server;
    for (const std::string& first : {Frame(std::string("\x02\x04" "Echo\x00", 7)),
                                     Frame(std::string("\x01\x0BTest.Server\x01\x02\x09", 15))}) {
        TFrameSocket socket = TFrameSocket::Connect("127.0.0.1", server.Port(), 1000);
        socket.Send(first, DeadlineIn(1000));
        EXPECT_TRUE(Answer(socket).failed);
        EXPECT_TRUE(ClosedByServer(socket));
    }
}

// Twelve threads each open a connection, set Count to their id and echo 40 arrays whose text grows
// by 100 bytes per call, up to 3900; every mismatch or exception adds to the shared atomic.
TEST(SocketServer, ServesManyClientsAtOnceEachWithItsOwnObject) {
    TestServer server;
    constexpr int kClients = 12, kCalls = 40;
    std::atomic<int> wrong{0};
    std::vector<std::thread> clients;
    for (int id = 0; id < kClients; ++id) {
        clients.emplace_back([&, id] {
            try {
                auto connection = OpenConnection(server.Port());
                DispatchSet(connection->AppServer(), "Count", Variant(id));
                for (int call = 0; call < kCalls; ++call) {
                    const Variant sent = VarArrayOf({Variant(id), Variant(call), Variant(std::string(call * 100, 'x'))});
                    if (DispatchCall(connection->AppServer(), "Echo", {sent}) != sent) ++wrong;
                }
                // Reading Count back last shows that no other client's set reached this
                // connection's object.
                if (DispatchGet(connection->AppServer(), "Count") != Variant(id)) ++wrong;
            } catch (const std::exception&) {
                ++wrong;
            }
        });
    }
    for (std::thread& client : clients) client.join();
    EXPECT_EQ(wrong, 0);
}

TEST(SocketServer, ClientsBeyondTheLimitAreToldTheServerIsBusy) {
    TSocketServer::Options options;
    options.MaxClients = 2;
    TestServer server(options);
    auto first = OpenConnection(server.Port());
    auto second = OpenConnection(server.Port());
    // With MaxClients at 2, two connections fill the server, so a third open must throw
    // EOleException with "busy" in its message.
    EXPECT_EQ(server.Server().ClientCount(), 2);
    try {
        OpenConnection(server.Port());
        FAIL() << "a third client was served";
    } catch (const EOleException& error) {
        EXPECT_NE(error.Message().find("busy"), std::string::npos) << error.Message();
    }
    // A client leaving frees its place.
    first.reset();
    const int64_t start = MonotonicMs();
    while (server.Server().ClientCount() > 1 && ElapsedSince(start) < 2000) std::this_thread::yield();
    EXPECT_NO_THROW(OpenConnection(server.Port()));
}

TEST(SocketServer, StopEndsIdleConnectionsAndTheirClientsSeeAClearError) {
    // Held by unique_ptr so the server can be destroyed while the connection still exists.
    auto server = std::make_unique<TestServer>();
    auto connection = OpenConnection(server->Port());
    const int64_t start = MonotonicMs();
    // The server must stop within a second even with an idle connection open; after that a call
    // throws ESocketError and the connection reports it is no longer connected.
    server.reset();
    EXPECT_LT(ElapsedSince(start), 1000);
    EXPECT_THROW(DispatchCall(connection->AppServer(), "Echo", {Variant(1)}), ESocketError);
    EXPECT_FALSE(connection->Connected());
}

}  // namespace
}  // namespace krv
