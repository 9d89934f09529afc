// The client side against a real server on loopback: values, by-reference arguments and the
// callee's errors travel; servers that are absent, refuse, fall silent or answer garbage give a
// clear error within the time-out.
#include <gtest/gtest.h>

#include <string>

#include "SocketTestKit.h"
#include "platform/WireFrame.h"

namespace krv {
namespace {

using namespace sockettest;

// Six cells, with bounds -1..1 by 5..6, each holding i*10+j; for example (-1,5) holds -5 and (1,6)
// holds 16. Cell (0,6) is then replaced by wide text, so the grid mixes kinds.
Variant TwoDimensional() {
    Variant grid = VarArrayCreate(-1, 1, 5, 6);  // non-zero bounds in both dimensions
    for (int i = -1; i <= 1; ++i)
        for (int j = 5; j <= 6; ++j) grid.At(i, j) = Variant(i * 10 + j);
    grid.At(0, 6) = Variant(u"格");
    return grid;
}

struct RoundTripCase {
    const char* name;
    Variant value;
};
// Lets gtest print a case by its name rather than by the Variant's bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

// One server and one connection serve every case in the suite; release hands the connection to a
// raw pointer, and TearDownTestSuite deletes it before the server it talks to.
class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {
protected:
    static void SetUpTestSuite() {
        server_ = new TestServer();
        connection_ = OpenConnection(server_->Port()).release();
    }
    static void TearDownTestSuite() {
        delete connection_;
        delete server_;
    }
    static TestServer* server_;
    static TSocketConnection* connection_;
};
TestServer* RoundTrip::server_ = nullptr;
TSocketConnection* RoundTrip::connection_ = nullptr;

TEST_P(RoundTrip, ValueComesBackAsSent) {
    const Variant& sent = GetParam().value;
    const Variant back = DispatchCall(connection_->AppServer(), "Echo", {sent});
    // The kind is compared on its own, so a value that returns as another kind fails even where
    // the two would compare equal.
    EXPECT_EQ(back.Kind(), sent.Kind());
    EXPECT_EQ(back, sent);
}

// The name generator uses each case's name, which must therefore stay a valid identifier.
// EmptyArray's upper bound 2 is below its lower bound 3, giving no elements; LargeText is 3 << 20
// = 3,145,728 bytes.
INSTANTIATE_TEST_SUITE_P(
    Socket, RoundTrip,
    ::testing::Values(
        RoundTripCase{"Empty", Variant()},
        RoundTripCase{"Null", Variant::Null()},
        RoundTripCase{"Integer", Variant(int64_t(-1234567890123))},
        RoundTripCase{"Boolean", Variant(true)},
        RoundTripCase{"Float", Variant(3.25)},
        RoundTripCase{"Date", Variant::FromDate(45292.75)},
        RoundTripCase{"GbText", Variant("自动摊提折旧作业\r\n")},
        RoundTripCase{"TextWithZeroByte", Variant(std::string("a\0b", 3))},
        RoundTripCase{"WideText", Variant(u"折旧 ok")},
        RoundTripCase{"EmptyArray", VarArrayCreate(3, 2)},
        RoundTripCase{"NestedArrays", VarArrayOf({Variant(1), VarArrayOf({Variant("子"), VarArrayOf({Variant(2.5), Variant::Null()})}),
                                                  Variant(false)})},
        RoundTripCase{"TwoDimensional", TwoDimensional()},
        RoundTripCase{"ArrayOfTwoDimensional", VarArrayOf({TwoDimensional(), Variant(u"")})},
        // More than a socket buffer holds: sent and received in parts.
        RoundTripCase{"LargeText", Variant(std::string(3 << 20, 'x'))}),
    [](const auto& info) { return std::string(info.param.name); });

// Members are built in declaration order, so server_ is listening before connection_ asks for its
// port.
class SocketConnectionTest : public ::testing::Test {
protected:
    TestServer server_;
    std::unique_ptr<TSocketConnection> connection_ = OpenConnection(server_.Port());
    const Variant& App() { return connection_->AppServer(); }
};

// The vector is passed by reference: Swap exchanges the first two arguments and leaves the third
// as sent.
TEST_F(SocketConnectionTest, ByReferenceArgumentsComeBackChanged) {
    std::vector<Variant> args{Variant("左"), VarArrayOf({1, 2}), Variant(7)};
    EXPECT_EQ(DispatchCall(App(), "Swap", args), Variant("swapped"));
    EXPECT_EQ(args[0], VarArrayOf({1, 2}));
    EXPECT_EQ(args[1], Variant("左"));
    EXPECT_EQ(args[2], Variant(7));
}

// A callee error still brings back the arguments it changed and leaves the connection open. An
// unknown method is reported by the server as a normal error.
TEST_F(SocketConnectionTest, CalleeErrorArrivesWithItsTextAndChangedArguments) {
    std::vector<Variant> args{Variant("before"), Variant("方案名称重复; code 7")};
    try {
        DispatchCall(App(), "FailWith", args);
        FAIL() << "no error";
    } catch (const EOleException& error) {
        EXPECT_EQ(error.Message(), "方案名称重复; code 7");
    }
    EXPECT_EQ(args[0], Variant("touched"));
    EXPECT_TRUE(connection_->Connected());

    try {
        DispatchCall(App(), "NoSuchMethod", {});
        FAIL() << "no error";
    } catch (const EOleException& error) {
        EXPECT_EQ(error.Message(), "Method 'NoSuchMethod' not supported by automation object");
    }
}

// Setting "count" and reading "COUNT" shows that names match regardless of case.
TEST_F(SocketConnectionTest, PropertiesAndMembersByName) {
    DispatchSet(App(), "count", Variant(41));
    EXPECT_EQ(DispatchGet(App(), "COUNT"), Variant(41));
    EXPECT_TRUE(App().AsDispatch()->HasMember("Echo"));
    EXPECT_FALSE(App().AsDispatch()->HasMember("Nothing"));
}

// A local object is refused before anything is sent (EWireFormatError), while an object the server
// tries to return comes back as a server error. The final Echo shows the stream is still in step.
TEST_F(SocketConnectionTest, ObjectsCannotTravelButTheConnectionStaysUsable) {
    auto local = Variant(DispatchPtr(std::make_shared<DispatchObject>()));
    EXPECT_THROW(DispatchCall(App(), "Echo", {local}), EWireFormatError);
    try {
        DispatchCall(App(), "Object", {});
        FAIL() << "no error";
    } catch (const EOleException& error) {
        EXPECT_NE(error.Message().find("Dispatch"), std::string::npos) << error.Message();
    }
    EXPECT_EQ(DispatchCall(App(), "Echo", {Variant(1)}), Variant(1));
}

// A 300 ms time-out against a 1000 ms sleep must fail well under 1500 ms and leave the connection
// closed.
TEST_F(SocketConnectionTest, SilentServerMidCallTimesOutAndClosesTheConnection) {
    connection_ = OpenConnection(server_.Port(), 300);
    const Variant proxy = App();
    const int64_t start = MonotonicMs();
    EXPECT_THROW(DispatchCall(proxy, "Sleep", {Variant(1000)}), ESocketError);
    EXPECT_LT(ElapsedSince(start), 1500);
    EXPECT_FALSE(connection_->Connected());
    // A proxy kept from before fails cleanly; opening again gives a working one.
    EXPECT_THROW(DispatchCall(proxy, "Echo", {Variant(1)}), ESocketError);
    // Reopening gives a new proxy, read here through App(), not the stale one held above.
    connection_->Open();
    EXPECT_EQ(DispatchCall(App(), "Echo", {Variant(2)}), Variant(2));
}

// Close empties a proxy that Open obtained, but an object given through SetAppServer survives
// Close and is still callable.
TEST_F(SocketConnectionTest, CloseDropsTheProxyButKeepsAnObjectSetFromOutside) {
    connection_->Close();
    EXPECT_FALSE(connection_->Connected());
    EXPECT_TRUE(App().IsEmpty());
    connection_->SetAppServer(Variant(MakeTestObject()));
    connection_->Close();
    EXPECT_EQ(DispatchCall(App(), "Echo", {Variant(3)}), Variant(3));
}

TEST(SocketConnectionOpen, FailuresAreClearAndQuick) {
    TestServer server;
    RefusingPort closed;
    struct Case {
        const char* name;
        std::string address;
        int port;
        std::string serverName;
        const char* expected;
    } cases[] = {
        {"NoAddress", "", server.Port(), kServerName, "No application server address"},
        {"BadPort", "127.0.0.1", 70000, kServerName, "Invalid port"},
        {"Refused", "127.0.0.1", closed.Port(), kServerName, "refused"},
        {"UnknownObject", "127.0.0.1", server.Port(), "Other.Server", "'Other.Server' is not served"},
        {"NoServerName", "127.0.0.1", server.Port(), "", "No server name"},
        {"Unresolvable", "no-such-host.invalid", server.Port(), kServerName, "Cannot resolve"},
    };
    for (const Case& c : cases) {
        TSocketConnection connection;
        connection.Address = c.address;
        connection.Port = c.port;
        connection.ServerName = c.serverName;
        connection.ConnectTimeout = 1000;
        try {
            connection.Open();
            ADD_FAILURE() << c.name << ": opened";
        } catch (const Exception& error) {
            EXPECT_NE(error.Message().find(c.expected), std::string::npos) << c.name << ": " << error.Message();
        }
        EXPECT_FALSE(connection.Connected()) << c.name;
        EXPECT_TRUE(connection.AppServer().IsEmpty()) << c.name;
    }
}

TEST(SocketConnectionOpen, UnreachableOrSilentServerGivesUpWithinTheConnectTimeout) {
    ScriptedPeer silent({}, ScriptedPeer::SilentAtEnd);  // accepts, never answers the open request
    for (const std::string& address : {std::string("192.0.2.1"), std::string("127.0.0.1")}) {
        TSocketConnection connection;
        connection.Address = address;
        connection.Port = address == "127.0.0.1" ? silent.Port() : 9;
        connection.ServerName = kServerName;
        connection.ConnectTimeout = 300;
        const int64_t start = MonotonicMs();
        EXPECT_THROW(connection.Open(), ESocketError) << address;
        EXPECT_LT(ElapsedSince(start), 1500) << address;
    }
}

// The first entry, port 1 on loopback, is expected to fail, so the open must fall through to the
// second entry, the real server.
TEST(SocketConnectionOpen, BrokerServersAreTriedInOrder) {
    TestServer server;
    TSimpleObjectBroker broker;
    broker.Servers = {{"127.0.0.1", 1}, {"127.0.0.1", server.Port()}};
    TSocketConnection connection;
    connection.ObjectBroker = &broker;
    connection.ServerName = kServerName;
    connection.Open();
    EXPECT_EQ(DispatchCall(connection.AppServer(), "Echo", {Variant(5)}), Variant(5));
}

// `depth` one-element arrays, one inside the other, around an empty value.
std::string NestedArrays(int depth) {
    // Depth 100 gives 300 prefix bytes followed by one zero byte, 301 in all.
    std::string bytes;
    for (int i = 0; i < depth; ++i) bytes += std::string("\x09\x00\x01", 3);
    return bytes + std::string(1, '\0');
}

// Answers a misbehaving server may give to a call, after accepting the open request.
struct BadAnswerCase {
    const char* name;
    std::string answer;
    ScriptedPeer::Ending ending;
    bool staysConnected;
};
void PrintTo(const BadAnswerCase& c, std::ostream* os) { *os << c.name; }

class BadAnswer : public ::testing::TestWithParam<BadAnswerCase> {};

// Each case gets its own scripted peer and a 500 ms time-out.
TEST_P(BadAnswer, FailsThatCallClearly) {
    const BadAnswerCase& c = GetParam();
    // The call after the bad answer is answered properly, to show a connection kept is in step.
    ScriptedPeer peer({OpenAccepted(), c.answer, Frame(std::string("\x00\x02\x0A\x00", 4))}, c.ending);
    auto connection = OpenConnection(peer.Port(), 500);
    const int64_t start = MonotonicMs();
    EXPECT_THROW(DispatchCall(connection->AppServer(), "Echo", {Variant(1)}), Exception);
    EXPECT_LT(ElapsedSince(start), 1500);
    EXPECT_EQ(connection->Connected(), c.staysConnected);
    if (c.staysConnected) {
        // Echo sent 1 but expects 5, which shows the reply is the peer's third scripted frame and
        // not a stale or mixed-up answer.
        EXPECT_EQ(DispatchCall(connection->AppServer(), "Echo", {Variant(1)}), Variant(5));
    }
}

// The two MidFrame cases send the first 7 bytes of one frame and differ only in how the peer ends.
// AbsurdLength is sent raw, without Frame. The cases marked true send whole frames, so only that
// call fails.
INSTANTIATE_TEST_SUITE_P(
    Socket, BadAnswer,
    ::testing::Values(
        BadAnswerCase{"ClosedMidFrame", Frame(std::string("\x00\x07\x05xy", 5)).substr(0, 7), ScriptedPeer::CloseAtEnd, false},
        BadAnswerCase{"SilentMidFrame", Frame(std::string("\x00\x07\x05xy", 5)).substr(0, 7), ScriptedPeer::SilentAtEnd, false},
        BadAnswerCase{"AbsurdLength", std::string("\xFF\xFF\xFF\x7F", 4), ScriptedPeer::SilentAtEnd, false},
        BadAnswerCase{"UnknownKind", Frame(std::string("\x00\x63\x00", 3)), ScriptedPeer::SilentAtEnd, true},
        BadAnswerCase{"ChangesAnArgumentNeverSent", Frame(std::string("\x00\x00\x05\x00\x00", 5)),
                      ScriptedPeer::SilentAtEnd, true},
        BadAnswerCase{"DeepNesting", Frame(std::string(1, '\0') + NestedArrays(100) + std::string(1, '\0')),
                      ScriptedPeer::SilentAtEnd, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace krv
