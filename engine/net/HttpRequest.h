#pragma once
#include <string>
#include <utility>
#include <vector>

namespace sp {

/// One HTTP(S) request for the RestClient: method, URL, content type, form fields and switches.
struct HttpRequest {
    enum class Method { Get, Post };

    Method method = Method::Get;
    std::string url;
    /// The Content-Type header; empty sends none.
    std::string contentType;
    /// Sent URL-encoded as the body, in this order (a POST with no fields sends an empty body).
    std::vector<std::pair<std::string, std::string>> formFields;
    /// Writes one line per finished request to the log (method, URL without its query, outcome).
    /// Bodies and form values are never logged.
    bool debugLogging = false;
    /// Keep the response body; when false the body is read and dropped, and success gets "".
    bool readBody = true;

    static const char* methodName(Method m) { return m == Method::Get ? "GET" : "POST"; }
};

/// Why a request failed: a one-line message and a stack-trace text that says where.
struct HttpError {
    std::string message;
    std::string stackTrace;
    /// The HTTP status when the server answered (0 when it did not).
    long status = 0;
};

}  // namespace sp
