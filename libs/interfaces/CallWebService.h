// The C entry point of the web-service library. It posts a request to a web service and leaves
// the answer text in a file the caller names; the caller reads and deletes that file.
#pragma once

#define CALLWEBSERVICE_API __attribute__((visibility("default")))

extern "C" {

// The shape of the entry, for callers that bind it by name.
using CallWebServiceFxProc = void(const char* address, const char* operation, const char* request,
                                  const char* answerFile);

// Posts `request` (narrow text in the system code page, sent as UTF-8) to the HTTP or HTTPS
// service `address`, naming `operation` in the SOAPAction header, and writes the answer body to
// `answerFile` in the system code page. Redirects are not followed. A failed transfer, a time-out,
// an answer that is no success (HTTP status other than 2xx), an answer larger than the bound or a
// file that cannot be written raise the platform's Exception, which crosses this boundary: the
// entry is deliberately not noexcept. Limits come from the environment when set:
// KRV_WEBSERVICE_CONNECT_TIMEOUT_MS (default 10000), KRV_WEBSERVICE_TIMEOUT_MS (default 60000)
// and KRV_WEBSERVICE_MAX_ANSWER_BYTES (default 8 MiB).
CALLWEBSERVICE_API void CallWebServiceFx(const char* address, const char* operation,
                                         const char* request, const char* answerFile);
}
