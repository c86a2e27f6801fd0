/*
 * Decides from an already parsed scheme and host whether a URL may be fetched, and shortens URLs
 * for the log.
 */
#include "engine/net/UrlRules.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

namespace sp {

std::string UrlRules::lower(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool UrlRules::loopbackHost(const std::string& hostIn) {
    const std::string host = lower(hostIn);
    if (host == "localhost" || host == "[::1]") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    return false;
}

std::string UrlRules::loggable(const std::string& url) {
    const auto cut = url.find_first_of("?#");
    return cut == std::string::npos ? url : url.substr(0, cut);
}

std::string UrlRules::describe(const HttpRequest& request) {
    return std::string(HttpRequest::methodName(request.method)) + " " + loggable(request.url);
}

bool UrlRules::schemeAllowed(const std::string& scheme, const std::string& host, std::string* why) {
    const auto refuse = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    // The scheme is compared exactly, so callers pass it in lower case; loopbackHost() lowers the
    // host itself.
    if (scheme == "https") return true;
    if (scheme == "http") {
        if (loopbackHost(host)) return true;
        return refuse("plain http is allowed only to loopback hosts; use https");
    }
    return refuse("only https (and http to loopback hosts) is allowed");
}

}  // namespace sp
