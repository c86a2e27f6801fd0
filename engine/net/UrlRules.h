#pragma once
#include <string>

#include "engine/net/HttpRequest.h"

namespace sp {

/// The REST client's rules for the URLs it fetches and for how it names them in the log, one set
/// for every build: the desktop client (libcurl's URL parser) and the browser's (its own parse of
/// the address) hand their scheme and host to the same checks.
class UrlRules {
public:
    /// localhost, [::1] or an IPv4 address of 127.0.0.0/8 (any letter case).
    static bool loopbackHost(const std::string& host);
    /// The URL as it may appear in the log: no query and no fragment.
    static std::string loggable(const std::string& url);
    /// The method and the loggable URL, as the log and the stack-trace texts name a request.
    static std::string describe(const HttpRequest& request);
    /// The last check of a parsed URL with a host: https is allowed, http only to a loopback
    /// host, any other scheme is refused. On refusal, why (when asked for).
    static bool schemeAllowed(const std::string& scheme, const std::string& host, std::string* why);
    /// text in lower case (ASCII letters only).
    static std::string lower(std::string text);
};

}  // namespace sp
