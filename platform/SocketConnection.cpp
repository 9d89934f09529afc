#include "platform/SocketConnection.h"

#include <utility>

namespace krv {

class TSocketChannel {
public:
    TSocketChannel(TFrameSocket socket, int callTimeout, uint32_t maxFrameBytes)
        : socket_(std::move(socket)), callTimeout_(callTimeout), maxFrameBytes_(maxFrameBytes) {}

    bool IsOpen() const { return socket_.IsOpen(); }
    void SetCallTimeout(int milliseconds) { callTimeout_ = milliseconds; }
    void Close() { socket_.Close(); }

    // One request and its reply. Changed arguments are written back into `args` before the
    // callee's error is raised, so by-reference arguments arrive in both cases.
    Variant Call(WireOp op, std::string_view name, std::vector<Variant>& args) {
        if (!socket_.IsOpen()) throw ESocketError("Not connected to the application server");
        EncodeRequest(frame_, op, name, args);  // a value that cannot travel fails before sending
        Exchange();
        WireReply reply = DecodeReply(payload_);
        for (const auto& [index, value] : reply.changedArgs) {
            if (index >= args.size())
                throw EWireFormatError("Malformed data on the connection: the answer changes argument " +
                                       std::to_string(index + 1) + " of " + std::to_string(args.size()));
        }
        for (auto& [index, value] : reply.changedArgs) args[index] = std::move(value);
        if (reply.failed) throw EOleException(reply.error);
        return std::move(reply.result);
    }

private:
    // Sends the request frame and receives the reply frame. On any failure here the byte stream
    // can no longer be trusted to pair answers with calls, so the connection closes.
    void Exchange() {
        try {
            const int64_t deadline = DeadlineIn(callTimeout_);
            socket_.Send(frame_, deadline);
            socket_.Receive(payload_, maxFrameBytes_, deadline);
        } catch (...) {
            socket_.Close();
            throw;
        }
    }

    TFrameSocket socket_;
    int callTimeout_;
    uint32_t maxFrameBytes_;
    std::string frame_;    // reused between calls
    std::string payload_;  // reused between calls
};

namespace {

// The server object of an open connection: calls by name go over the wire.
class TSocketDispatch : public IDispatch {
public:
    explicit TSocketDispatch(std::shared_ptr<TSocketChannel> channel) : channel_(std::move(channel)) {}

    Variant Invoke(const std::string& name, std::vector<Variant>& args) override {
        return channel_->Call(WireOp::Invoke, name, args);
    }
    Variant GetProperty(const std::string& name) override {
        std::vector<Variant> none;
        return channel_->Call(WireOp::GetProperty, name, none);
    }
    void SetProperty(const std::string& name, const Variant& value) override {
        std::vector<Variant> args{value};
        channel_->Call(WireOp::SetProperty, name, args);
    }
    bool HasMember(const std::string& name) const override {
        std::vector<Variant> none;
        return channel_->Call(WireOp::HasMember, name, none).AsBoolean();
    }

private:
    std::shared_ptr<TSocketChannel> channel_;
};

}  // namespace

TSocketConnection::~TSocketConnection() { Close(); }

bool TSocketConnection::Connected() const { return channel_ && channel_->IsOpen(); }

std::shared_ptr<TSocketChannel> TSocketConnection::OpenChannel(const TServerAddress& server) const {
    // Until the server has created its object, the connect time-out bounds the wait.
    auto channel = std::make_shared<TSocketChannel>(
        TFrameSocket::Connect(server.Address, server.Port, ConnectTimeout), ConnectTimeout, MaxFrameBytes);
    std::vector<Variant> hello{Variant(kWireVersion)};
    channel->Call(WireOp::Open, ServerName, hello);
    channel->SetCallTimeout(CallTimeout);
    return channel;
}

void TSocketConnection::Open() {
    if (Connected()) return;
    Close();
    if (SupportCallbacks) throw ESocketError("Call-backs from the application server are not supported");
    if (ServerName.empty()) throw ESocketError("No server name given for the connection");
    std::vector<TServerAddress> servers = ObjectBroker ? ObjectBroker->Servers
                                                       : std::vector<TServerAddress>{{Address, Port}};
    if (servers.empty() || servers.front().Address.empty())
        throw ESocketError("No application server address configured");
    // The first server that accepts serves; when none does, the last one's reason is the error.
    for (size_t i = 0;; ++i) {
        try {
            channel_ = OpenChannel(servers[i]);
            break;
        } catch (const Exception&) {
            if (i + 1 == servers.size()) throw;
        }
    }
    appServer_ = Variant(DispatchPtr(std::make_shared<TSocketDispatch>(channel_)));
}

void TSocketConnection::Close() {
    if (!channel_) return;
    channel_->Close();
    channel_.reset();
    appServer_.Clear();
}

}  // namespace krv
