// Web-service calls through the library: the portal's user query against the portal program, and
// the answers a service may give that the portal does not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/Dialogs.h"
#include "platform/SysUtils.h"
#include "runtime/WebServiceXml.h"
#include "tests/web/WebFixtures.h"

namespace krv {
namespace {

using std::chrono::milliseconds;
using test::HttpResponse;
using test::ScriptedHttpServer;

std::string PortalRequest(const std::string& company) {
    // The company text is inserted as given, so a caller that wants markup characters in it passes
    // them already escaped.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Request><Access><Authentication user=\"DS\" password=\"\"/> "
           "<Connection application=\"TOVAN\" source=\"\"/> <Organization name=\"" + company +
           "\"/> <Locale language=\"zh_CN\"/></Access> <RequestContent/></Request>";
}

class WebServiceCall : public testing::Test {
protected:
    void SetUp() override {
        // Answer files go to this test's own temporary folder, which must be empty afterwards.
        setenv("TMPDIR", temp_.Path().c_str(), 1);
    }
    void TearDown() override {
        EXPECT_TRUE(std::filesystem::is_empty(temp_.Path())) << "an answer file or folder was left behind";
        unsetenv("TMPDIR");
        // Limits set by single tests are cleared here so they cannot carry over to later tests in
        // this process.
        for (const char* name : {"KRV_WEBSERVICE_TIMEOUT_MS", "KRV_WEBSERVICE_MAX_ANSWER_BYTES"}) unsetenv(name);
    }
    std::string Call(const std::string& address, const std::string& request = PortalRequest("DEMO")) {
        // Starts as "stale" so a test can tell whether the call overwrote the answer.
        std::string answer = "stale";
        InvokeWebService(address, "PORTAL.getAllUser", request, answer);
        return answer;
    }
    // The error text of a call that must fail; its answer stays empty.
    std::string Failure(const std::string& address) {
        std::string answer = "stale";
        try {
            InvokeWebService(address, "PORTAL.getAllUser", PortalRequest("DEMO"), answer);
        } catch (const Exception& e) {
            // A failed call must clear the answer rather than leave "stale" in it.
            EXPECT_EQ(answer, "");
            return e.Message();
        }
        ADD_FAILURE() << "the call succeeded with " << answer;
        return {};
    }

    test::TempFolder temp_;
};

TEST_F(WebServiceCall, PortalListsTheCompanysUsers) {
    test::TempFolder data;
    // Each test starts its own portal on a fresh database in a folder of its own.
    test::PortalProcess portal(data.Path());

    const std::string answer = Call(portal.Address());
    // Answer lines are joined with CRLF, so even the last line ends with one.
    ASSERT_EQ(answer.substr(answer.size() - 2), "\r\n");
    XmlDocument document = LoadXmlText(answer);
    EXPECT_EQ(GetXmlAttr(document.Node().SelectSingleNode("//Status[@code]"), "code"), "0");
    XmlNodeList records = document.Node().SelectNodes("//Record");
    // The fresh database holds four user records, and Item(1) must be the one with Id DS.
    ASSERT_EQ(records.Length(), 4);
    EXPECT_EQ(GetXmlAttr(records.Item(1).SelectSingleNode("Field[@name='Id']"), "value"), "DS");
    EXPECT_EQ(GetXmlAttr(records.Item(1).SelectSingleNode("Field[@name='Name']"), "value"), "王小明");

    // A company the portal does not know: a status that is no success, and no records.
    document = LoadXmlText(Call(portal.Address(), PortalRequest("NOPE")));
    // An unknown company gets status code 2, no records and a Description that is not empty.
    EXPECT_EQ(GetXmlAttr(document.Node().SelectSingleNode("//Status[@code]"), "code"), "2");
    EXPECT_EQ(document.Node().SelectNodes("//Record").Length(), 0);
    EXPECT_NE(GetXmlAttr(document.Node().SelectSingleNode("//Status[@Description]"), "Description"), "");

    // The request's company name is data, never markup.
    document = LoadXmlText(Call(portal.Address(), PortalRequest("a&quot;/&gt;&lt;x")));
    // The escaped characters reach the portal as part of the name, so it is just an unknown
    // company and the answer still parses.
    EXPECT_EQ(GetXmlAttr(document.Node().SelectSingleNode("//Status[@code]"), "code"), "2");

    // A request past the portal's bound is refused, and the portal goes on serving.
    std::string refused;
    try {
        // 2 << 20 makes a name of 2 MiB; the call must raise with status 413, and a normal call
        // afterwards still lists four records.
        InvokeWebService(portal.Address(), "PORTAL.getAllUser", PortalRequest(std::string(2 << 20, 'x')), refused);
        ADD_FAILURE() << "an oversized request was served";
    } catch (const Exception& e) {
        EXPECT_NE(e.Message().find("HTTP status 413"), std::string::npos) << e.Message();
    }
    EXPECT_EQ(LoadXmlText(Call(portal.Address())).Node().SelectNodes("//Record").Length(), 4);
}

TEST_F(WebServiceCall, PortalThatIsDownIsAClearError) {
    test::TempFolder data;
    test::PortalProcess portal(data.Path());
    // After Stop nothing listens at the address, and the error text must name the address that
    // failed.
    portal.Stop();
    EXPECT_NE(Failure(portal.Address()).find(portal.Address()), std::string::npos);
}

TEST_F(WebServiceCall, AnswersThatAreNoSuccessRaise) {
    struct Case {
        const char* name;
        std::string response;
        const char* message;
    };
    // A 500 and a 302 raise with their status code, so the redirect is not followed; a body
    // shorter than its Content-Length and a reply that is not HTTP both raise with "failed".
    const Case cases[] = {
        {"server error", HttpResponse(500, "<Fault/>"), "HTTP status 500"},
        {"redirect", "HTTP/1.1 302 Found\r\nLocation: http://example.com/\r\nContent-Length: 0\r\n\r\n", "HTTP status 302"},
        {"broken connection", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<Resp", "failed"},
        {"no HTTP", "garbage\r\n\r\n", "failed"},
    };
    for (const Case& c : cases) {
        // Each case gets its own server, destroyed at the end of the pass.
        ScriptedHttpServer server(c.response);
        EXPECT_NE(Failure(server.Address()).find(c.message), std::string::npos) << c.name;
    }
}

TEST_F(WebServiceCall, ABrokenBodyArrivesAsTextAndLoadsAsNoDocument) {
    ScriptedHttpServer server(HttpResponse(200, "<Response><Status code=\"0\">\n<Record>"));
    const std::string answer = Call(server.Address());
    // The body is not checked as XML on arrival: its LF becomes CRLF, a final CRLF is added, and
    // only LoadXmlText finds no document element.
    EXPECT_EQ(answer, "<Response><Status code=\"0\">\r\n<Record>\r\n");
    EXPECT_FALSE(LoadXmlText(answer).DocumentElement());
}

TEST_F(WebServiceCall, RequestGoesOutAsUtf8AndTheAnswerComesBackInTheSystemCodePage) {
    ScriptedHttpServer server(HttpResponse(200, "<R N=\"\xE7\x8E\x8B\"/>"));  // 王 in UTF-8
    // The recorded request must hold the query as UTF-8 bytes and a SOAPAction header with the
    // method name in quotes.
    EXPECT_EQ(Call(server.Address(), "<Q N=\"王\"/>"), "<R N=\"王\"/>\r\n");
    EXPECT_NE(server.LastRequest().find("<Q N=\"\xE7\x8E\x8B\"/>"), std::string::npos);
    EXPECT_NE(server.LastRequest().find("SOAPAction: \"PORTAL.getAllUser\""), std::string::npos);

    // These body bytes are those of the source literal, sent with a GB2312 label, and the same
    // text is expected back.
    ScriptedHttpServer gb(HttpResponse(200, "<R N=\"王\"/>", "text/xml; charset=GB2312"));
    EXPECT_EQ(Call(gb.Address()), "<R N=\"王\"/>\r\n");
}

TEST_F(WebServiceCall, SlowAnswerTimesOutWithoutHanging) {
    // A 300 ms limit against a 2000 ms delay: the call must fail in under 1500 ms with "timed out"
    // in any letter case.
    setenv("KRV_WEBSERVICE_TIMEOUT_MS", "300", 1);
    ScriptedHttpServer server(HttpResponse(200, "<R/>"), milliseconds(2000));
    const auto start = std::chrono::steady_clock::now();
    const std::string message = Failure(server.Address());
    EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(1500));
    EXPECT_NE(LowerCase(message).find("timed out"), std::string::npos) << message;
}

TEST_F(WebServiceCall, OversizedAnswerIsRefused) {
    // A limit of 1000 bytes against a 5007-byte body, 3 + 5000 + 4.
    setenv("KRV_WEBSERVICE_MAX_ANSWER_BYTES", "1000", 1);
    const std::string big = "<R>" + std::string(5000, 'x') + "</R>";
    // Announced by its length, and sent without one.
    ScriptedHttpServer announced(HttpResponse(200, big));
    EXPECT_NE(Failure(announced.Address()).find("larger than 1000 bytes"), std::string::npos);
    // No Content-Length here, so the limit must hold while the body is read until the connection
    // closes.
    ScriptedHttpServer unannounced("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + big);
    EXPECT_NE(Failure(unannounced.Address()).find("larger than 1000 bytes"), std::string::npos);
}

TEST_F(WebServiceCall, HostileAnswerReadsBackWithoutReachingOutside) {
    ScriptedHttpServer server(HttpResponse(
        200, "<?xml version=\"1.0\"?><!DOCTYPE Response [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">"
             "<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
             "<Response><Status code=\"0\" Description=\"&xxe;&b;\"/></Response>"));
    // The DOCTYPE declares an external entity and a repeating one; the Description must keep both
    // references as plain text, so no file is read and no repeated text is built.
    XmlDocument document = LoadXmlText(Call(server.Address()));
    EXPECT_EQ(GetXmlAttr(document.Node().SelectSingleNode("//Status"), "Description"), "&xxe;&b;");
}

TEST_F(WebServiceCall, OnlyHttpAddressesAreCalled) {
    // A file address must fail with "failed" in the message instead of being read.
    EXPECT_NE(Failure("file:///etc/passwd").find("failed"), std::string::npos);
}

TEST(WebServiceAnswerLines, EveryLineEndsWithCrLf) {
    // Every kind of line end becomes CRLF, a missing final CRLF is added, empty input stays empty,
    // an empty line is kept, and the three leading bytes of the last case are dropped.
    EXPECT_EQ(JoinAnswerLines(""), "");
    EXPECT_EQ(JoinAnswerLines("a"), "a\r\n");
    EXPECT_EQ(JoinAnswerLines("a\r\nb\nc\rd\r\n"), "a\r\nb\r\nc\r\nd\r\n");
    EXPECT_EQ(JoinAnswerLines("\xEF\xBB\xBF<R/>\n\n"), "<R/>\r\n\r\n");
}

// Run by the test below in a child whose last argument is "t".
TEST(WebServicePause, DISABLED_ChildShowsTheMessageBeforeEveryCall) {
    ScriptedHttpServer server(HttpResponse(200, "<R/>"));
    // Reset clears earlier records, so exactly one record per call is counted.
    HeadlessDialogDriver().Reset();
    std::string answer;
    for (int call = 0; call < 2; ++call) InvokeWebService(server.Address(), "PORTAL.getAllUser", "<Q/>", answer);
    EXPECT_EQ(answer, "<R/>\r\n");
    // Two calls must show the message twice, once before each.
    ASSERT_EQ(HeadlessDialogDriver().Records().size(), 2u);
    for (const TDialogRecord& record : HeadlessDialogDriver().Records())
        EXPECT_EQ(record.text, "跟踪测试中断!可在此时设置Dll之Modules。点\"OK\"继续。");
}

TEST(WebServicePause, ProgramStartedWithTPausesEveryCall) {
    // Runs this same test program again with disabled tests allowed, filtered to the child test
    // and with "t" last; stderr is merged so a failure shows in the output.
    const std::string command = "'" + ApplicationExeName() +
                                "' --gtest_also_run_disabled_tests --gtest_filter='WebServicePause.DISABLED_*' t 2>&1";
    std::string output;
    FILE* child = popen(command.c_str(), "r");
    ASSERT_TRUE(child);
    char chunk[4096];
    while (size_t n = fread(chunk, 1, sizeof chunk, child)) output.append(chunk, n);
    // pclose gives the child's wait status, which is 0 only when it exited normally with code 0.
    EXPECT_EQ(pclose(child), 0) << output;
    // The summary is checked too, because a filter that matches no test also exits with 0.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

TEST(WebServicePause, OnlyALastArgumentTPausesTheCall) {
    // Only a last argument of "t" in either case pauses, and the first element is the program
    // itself; "TT", a later argument or an empty list do not.
    EXPECT_TRUE(WantsWebServicePause({"krvhost", "DS", "t"}));
    EXPECT_TRUE(WantsWebServicePause({"krvhost", "T"}));
    EXPECT_FALSE(WantsWebServicePause({"T"}));  // the program itself is no argument
    EXPECT_FALSE(WantsWebServicePause({"krvhost", "T", "x"}));
    EXPECT_FALSE(WantsWebServicePause({"krvhost", "TT"}));
    EXPECT_FALSE(WantsWebServicePause({}));
}

}  // namespace
}  // namespace krv
