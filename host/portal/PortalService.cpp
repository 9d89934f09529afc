/*
 * Answers an XML request/response service over HTTP. TPortalListener binds an IPv4 socket, and
 * Serve accepts clients one at a time. TConnection reads one POST request whose body length comes
 * from Content-Length. TPortalService::Answer turns the SOAPAction operation and the body into a
 * Response document that lists the users of the named organization. Every answer starts with a
 * Status element: code 0 means ok, 1 a bad request, 2 an unknown organization, 3 an unknown
 * operation and 9 a failure. One database connection and one prepared query serve every request,
 * and each connection is closed after a single answer.
 */
#include "host/portal/PortalService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/CodePage.h"
#include "platform/DB.h"
#include "platform/XmlDom.h"
#include "server/CompanyDatabase.h"

namespace krv {

namespace {

// The head is refused with 431 once the buffered bytes pass this limit and no blank line has been
// found.
constexpr size_t kMaxHeadBytes = 16 * 1024;
constexpr size_t kMaxBodyBytes = 1024 * 1024;
// This is used as both the receive and the send timeout. A recv that waits longer fails, so Read
// returns -1 and the client is dropped.
constexpr int kIdleSeconds = 5;

// The answer's root element with its status; records follow the status.
XmlNode NewAnswer(XmlDocument& document, const std::string& code, const std::string& description) {
    // Status is the first child of Response, and UsersOf appends its Record elements after it.
    XmlNode root = document.AppendChild(document.CreateElement("Response"));
    XmlNode status = root.AppendChild(document.CreateElement("Status"));
    status.SetAttribute("code", code);
    status.SetAttribute("Description", description);
    return root;
}

std::string AnswerText(const XmlNode& root) {
    // The XML declaration is added as text in front of the node's XML, which is converted from
    // wide text to UTF-8.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + WideToUtf8(root.Xml());
}

std::string StatusAnswer(const std::string& code, const std::string& description) {
    XmlDocument document;
    return AnswerText(NewAnswer(document, code, description));
}

// ---- HTTP ------------------------------------------------------------------------------------

struct HttpRequest {
    std::string method;
    std::string operation;
    std::string body;
};

class TConnection {
public:
    explicit TConnection(int socket) : socket_(socket) {
        timeval idle{kIdleSeconds, 0};
        setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof idle);
        setsockopt(socket_, SOL_SOCKET, SO_SNDTIMEO, &idle, sizeof idle);
    }
    // Copying is deleted so that only one object closes the socket.
    ~TConnection() { ::close(socket_); }
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    // 0 when the request was read, else the HTTP status that refuses it (-1: no answer at all).
    int Read(HttpRequest& request) {
        size_t headEnd;
        // Bytes received past the blank line belong to the body and stay in buffer_.
        while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
            // The limit is checked before each receive, so the buffer can pass it by up to one
            // 8192-byte chunk before the request is refused.
            if (buffer_.size() > kMaxHeadBytes) return 431;
            if (!Receive()) return -1;
        }
        // The head keeps the CRLF of its last header line so that Header finds the end of every
        // line. The erase also removes the blank line, which leaves only body bytes.
        const std::string head = buffer_.substr(0, headEnd + 2);
        buffer_.erase(0, headEnd + 4);
        request.method = head.substr(0, head.find(' '));
        const std::string length = Header(head, "content-length");
        int64_t bodyBytes = 0;
        // The method is checked first, so a non-POST request gets 405 whatever its length. A
        // missing Content-Length header gives an empty text, which fails to parse and gives 411.
        if (request.method != "POST") return 405;
        if (!TryStrToInt64(length, bodyBytes) || bodyBytes < 0) return 411;
        if (size_t(bodyBytes) > kMaxBodyBytes) return 413;
        // Only the declared number of body bytes is used; any bytes past them are ignored.
        while (buffer_.size() < size_t(bodyBytes))
            if (!Receive()) return -1;
        request.body = buffer_.substr(0, size_t(bodyBytes));
        request.operation = Header(head, "soapaction");
        // Surrounding quotes are stripped only when both ends are quotes. For example, "\"Users\""
        // becomes Users.
        if (request.operation.size() >= 2 && request.operation.front() == '"' && request.operation.back() == '"')
            request.operation = request.operation.substr(1, request.operation.size() - 2);
        return 0;
    }

    void Send(int status, const std::string& body) {
        // Every status other than 200 is given the reason phrase "Refused".
        const std::string reason = status == 200 ? "OK" : "Refused";
        const std::string message = "HTTP/1.1 " + IntToStr(status) + " " + reason +
                                    "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                                    IntToStr(int64_t(body.size())) + "\r\nConnection: close\r\n\r\n" + body;
        // Partial sends continue from the offset reached until the whole message has gone.
        for (size_t sent = 0; sent < message.size();) {
            // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of a
            // SIGPIPE.
            const ssize_t n = ::send(socket_, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;  // the client went away: nothing to tell it
            sent += size_t(n);
        }
    }

private:
    bool Receive() {
        char chunk[8192];
        const ssize_t n = ::recv(socket_, chunk, sizeof chunk, 0);
        if (n <= 0) return false;
        buffer_.append(chunk, size_t(n));
        return true;
    }

    // The value of a header line, "" when absent (names compared without case).
    static std::string Header(const std::string& head, const std::string& name) {
        // The loop starts at the first CRLF, which skips the request line, and each pass takes the
        // text up to the next CRLF.
        for (size_t at = head.find("\r\n"); at != std::string::npos;) {
            const size_t end = head.find("\r\n", at + 2);
            const std::string line = head.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
            const size_t colon = line.find(':');
            // Names are trimmed and compared without case, and the first matching line wins.
            if (colon != std::string::npos && SameText(Trim(line.substr(0, colon)), name))
                return Trim(line.substr(colon + 1));
            at = end;
        }
        return {};
    }

    int socket_;
    std::string buffer_;
};

}  // namespace

// ---- the service -----------------------------------------------------------------------------

TPortalService::TPortalService(const std::string& connectionString)
    : database_(std::make_unique<TKrADOConnection>(nullptr)), users_(std::make_unique<TKrADOQuery>(nullptr)) {
    database_->SetLoginPrompt(false);
    database_->SetConnectionString(connectionString);
    database_->Open();
    // Databases without the company tables are refused before any request is served.
    if (!HasCompanyTables(*database_)) throw EDatabaseError("The database holds no company tables");
    users_->SetConnection(database_.get());
    // The query is prepared once and reused; its parameter C is the organization.
    users_->SetSQL("SELECT US001, US002 FROM KRVUSR WHERE US005 = :C ORDER BY US001");
}

std::string TPortalService::Answer(const std::string& operation, const std::string& requestUtf8) {
    // The operation must match kPortalUsersOperation exactly, so any other value gets status 3.
    if (operation != kPortalUsersOperation) return StatusAnswer("3", "Unknown operation " + operation);
    XmlDocument request;
    if (!request.LoadXml(Utf8ToWide(requestUtf8)))
        return StatusAnswer("1", "The request is not XML: " + request.ParseError().Reason);
    // The name comes from the name attribute of the first Organization element anywhere in the
    // document.
    const std::string organization = request.Node().SelectSingleNode("//Organization/@name").TextA();
    try {
        return UsersOf(organization);
    } catch (const Exception& e) {
        return StatusAnswer("9", e.Message());
    }
}

std::string TPortalService::UsersOf(const std::string& organization) {
    // The query is closed before the parameter is rebound, because it stays open from the previous
    // request.
    users_->Close();
    users_->Parameters().ParamByName("C").SetValue(Variant(organization));
    users_->Open();
    // An organization that has no users gets the same status 2 as one that does not exist.
    if (users_->Eof()) return StatusAnswer("2", "Unknown organization " + organization);
    XmlDocument document;
    XmlNode root = NewAnswer(document, "0", "OK");
    for (; !users_->Eof(); users_->Next()) {
        XmlNode record = root.AppendChild(document.CreateElement("Record"));
        // Columns 0 and 1 are US001 and US002 in the SELECT, given the names Id and Name.
        const char* names[] = {"Id", "Name"};
        for (int column = 0; column < 2; ++column) {
            XmlNode field = record.AppendChild(document.CreateElement("Field"));
            field.SetAttribute("name", names[column]);
            field.SetAttribute("value", users_->Fields(column).AsString());
        }
    }
    return AnswerText(root);
}

// ---- the listener ----------------------------------------------------------------------------

TPortalListener::TPortalListener(const std::string& address, int port) {
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(uint16_t(port));
    // Only dotted IPv4 text is accepted here.
    if (inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1)
        throw Exception("Not an IPv4 address: " + address);
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // SO_REUSEADDR lets a restarted listener bind the port while old connections are still in
    // TIME_WAIT.
    setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    socklen_t size = sizeof where;
    // This one test covers failures of socket, bind, listen and getsockname. errno is read before
    // close can change it.
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
        ::listen(socket_, 16) != 0 || ::getsockname(socket_, reinterpret_cast<sockaddr*>(&where), &size) != 0) {
        const std::string reason = std::strerror(errno);
        if (socket_ >= 0) ::close(socket_);
        throw Exception("Cannot listen on " + address + ":" + IntToStr(port) + ": " + reason);
    }
    // This stores the port actually bound. For example, asking for port 0 stores the port the
    // system chose.
    port_ = ntohs(where.sin_port);
}

TPortalListener::~TPortalListener() { ::close(socket_); }

void TPortalListener::Serve(TPortalService& service, const volatile std::sig_atomic_t& stop) {
    while (!stop) {
        pollfd waiting{socket_, POLLIN, 0};
        // The 200 ms timeout means stop is checked at least five times a second even when no
        // client connects.
        if (::poll(&waiting, 1, 200) <= 0) continue;  // a signal or the tick: look at `stop` again
        const int client = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // The client socket is closed when this object goes out of scope at the end of the
        // iteration.
        TConnection connection(client);
        HttpRequest request;
        const int refused = connection.Read(request);
        // A positive refusal is answered with that HTTP status and an XML status of 1. At -1
        // nothing is sent, and the connection is just closed.
        if (refused > 0) connection.Send(refused, StatusAnswer("1", "Bad HTTP request"));
        if (refused == 0) connection.Send(200, service.Answer(request.operation, request.body));
    }
}

}  // namespace krv
