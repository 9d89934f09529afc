/*
 * Posts one request to a web service for the exported CallWebServiceFx, which writes the answer to
 * a file. Post converts the request from the system code page to UTF-8 and sends it on the calling
 * thread's reused curl handle, with a SOAPAction header naming the operation. CollectAnswer
 * gathers the answer up to a size limit. Post then rejects transfer failures and non-2xx statuses,
 * and converts the answer back unless it names a charset other than UTF-8. Timeouts and the size
 * limit are read from the environment on every call.
 */
#include "libs/interfaces/CallWebService.h"

#include <curl/curl.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "platform/CodePage.h"
#include "platform/SysUtils.h"

namespace {

using krv::Exception;

// The environment value is used only when it parses as an integer above zero. A missing value,
// text, "0" or a negative number gives the fallback.
long LimitFromEnvironment(const char* name, long fallback) {
    const char* text = std::getenv(name);
    int64_t value = 0;
    return text && krv::TryStrToInt64(text, value) && value > 0 ? long(value) : fallback;
}

struct Limits {
    // Post builds a fresh Limits on each call, so a changed environment takes effect on the next
    // request.
    long connectTimeoutMs = LimitFromEnvironment("KRV_WEBSERVICE_CONNECT_TIMEOUT_MS", 10000);
    long totalTimeoutMs = LimitFromEnvironment("KRV_WEBSERVICE_TIMEOUT_MS", 60000);
    // 8L << 20 is 8388608 bytes, that is 8 MiB.
    size_t maxAnswerBytes = size_t(LimitFromEnvironment("KRV_WEBSERVICE_MAX_ANSWER_BYTES", 8L << 20));
};

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// One handle per thread, reset between calls, so that connections to the same service are reused.
CURL* ThreadHandle() {
    static std::once_flag globalInit;
    // Global curl initialisation runs once per process, before any thread's handle is made.
    std::call_once(globalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // Each thread creates its handle on its first call and frees it at thread exit.
    thread_local std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    // If curl_easy_init fails, the handle stays null for that thread, so every later call on that
    // thread throws as well.
    if (!handle) throw Exception("The web-service library cannot start its HTTP client");
    // The reset clears the previous call's options, such as the header list and sink pointers,
    // which no longer exist.
    curl_easy_reset(handle.get());
    return handle.get();
}

struct AnswerSink {
    std::string body;
    size_t limit = 0;
    bool overflow = false;
};

size_t CollectAnswer(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<AnswerSink*>(user);
    const size_t bytes = size * count;
    // Example: with the 8388608-byte limit, a body of 8388000 bytes plus a 1000-byte chunk would
    // pass the limit, so the whole chunk is refused.
    if (sink->body.size() + bytes > sink->limit) {
        sink->overflow = true;
        return 0;  // makes the transfer fail instead of growing without bound
    }
    sink->body.append(data, bytes);
    return bytes;
}

// A header value must not carry line breaks, or it could add headers of its own.
void CheckHeaderValue(const std::string& value) {
    // The operation name is inserted into the SOAPAction header, so it is checked before the
    // handle is touched.
    if (value.find_first_of("\r\n") != std::string::npos)
        throw Exception("Invalid web-service operation name: " + value);
}

// Answers arrive as UTF-8 unless the service names another charset; a GB answer is taken as is.
std::string AnswerInSystemCodePage(std::string body, const char* contentType) {
    // A leading UTF-8 byte-order mark is dropped before any conversion.
    if (body.compare(0, 3, "\xEF\xBB\xBF") == 0) body.erase(0, 3);
    const std::string type = krv::LowerCase(contentType ? contentType : "");
    const size_t charset = type.find("charset=");
    // A missing charset counts as UTF-8. The search starts at "charset=", so "text/xml;
    // charset=gb2312" returns the body unchanged.
    const bool utf8 = charset == std::string::npos || type.find("utf-8", charset) != std::string::npos ||
                      type.find("utf8", charset) != std::string::npos;
    return utf8 ? krv::Utf8ToAnsi(body) : body;
}

void WriteAnswerFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), std::streamsize(text.size()));
    file.close();
    // The file is closed before the check, so a failure while flushing also raises.
    if (!file) throw Exception("Cannot write the web-service answer to " + path);
}

std::string Post(const std::string& address, const std::string& operation, const std::string& request) {
    const Limits limits;
    CheckHeaderValue(operation);
    CURL* curl = ThreadHandle();
    const std::string body = krv::AnsiToUtf8(request);
    std::unique_ptr<curl_slist, SlistDeleter> headers(
        curl_slist_append(nullptr, "Content-Type: text/xml; charset=utf-8"));
    // The list is released for the append and then taken back, so it is freed once, when Post
    // returns after the transfer.
    headers.reset(curl_slist_append(headers.release(), ("SOAPAction: \"" + operation + "\"").c_str()));

    AnswerSink sink;
    sink.limit = limits.maxAnswerBytes;
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    // Only http and https addresses are accepted.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed, so a 3xx answer fails the status check below.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Stops libcurl from using signals for its timeouts, which matters on worker threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, limits.totalTimeoutMs);
    // The size is checked twice: here against a size the server announces, and in CollectAnswer
    // against the bytes that actually arrive.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limits.maxAnswerBytes));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    // body is a local that lives until Post returns, so it outlasts curl_easy_perform.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectAnswer);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);

    const CURLcode code = curl_easy_perform(curl);
    // Either limit check gives the same message.
    if (sink.overflow || code == CURLE_FILESIZE_EXCEEDED)
        throw Exception("The answer of web service " + address + " is larger than " +
                        krv::IntToStr(int64_t(limits.maxAnswerBytes)) + " bytes");
    if (code != CURLE_OK)
        throw Exception("Web service " + address + " failed: " + (error[0] ? error : curl_easy_strerror(code)));
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299)
        throw Exception("Web service " + address + " answered HTTP status " + krv::IntToStr(status));
    char* contentType = nullptr;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &contentType);
    return AnswerInSystemCodePage(std::move(sink.body), contentType);
}

}  // namespace

extern "C" CALLWEBSERVICE_API void CallWebServiceFx(const char* address, const char* operation,
                                                    const char* request, const char* answerFile) {
    // All four pointers are required, and the answer file name must not be empty. Exceptions from
    // this check, from Post or from the write pass to the caller.
    if (!address || !operation || !request || !answerFile || !*answerFile)
        throw Exception("CallWebServiceFx: missing argument");
    // The file is written only after Post succeeds, so a failed call leaves any existing file
    // untouched.
    WriteAnswerFile(answerFile, Post(address, operation, request));
}
