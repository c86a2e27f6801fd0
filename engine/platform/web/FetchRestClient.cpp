// The REST client of the browser build: RestClient's interface and callback contract on
// Emscripten's fetch (the browser's own HTTP stack, so the page's origin rules apply). There is
// no worker thread: the browser runs the transfers and reports them between frames; the finished
// ones wait in a queue until dispatchCompletions() at the start of the next frame, as natively.
// The browser decides which certificate authorities it trusts: a CA file cannot narrow that
// here, so one is refused (loadCaFile) and a client given one fails every request.
#include "engine/net/RestClient.h"

#include <emscripten/fetch.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <exception>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/net/UrlEscape.h"

namespace sp {
namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool loopbackHost(const std::string& hostIn) {
    const std::string host = lower(hostIn);
    if (host == "localhost" || host == "[::1]") return true;
    // 127.0.0.0/8 written as four decimal numbers.
    int parts[4];
    char tail = 0;
    if (std::sscanf(host.c_str(), "%d.%d.%d.%d%c", &parts[0], &parts[1], &parts[2], &parts[3], &tail) != 4) return false;
    for (int p : parts)
        if (p < 0 || p > 255) return false;
    return parts[0] == 127;
}

std::string loggableUrl(const std::string& url) {
    const auto cut = url.find_first_of("?#");
    return cut == std::string::npos ? url : url.substr(0, cut);
}

std::string describe(const HttpRequest& request) {
    return std::string(HttpRequest::methodName(request.method)) + " " + loggableUrl(request.url);
}

struct Completion {
    std::uint64_t id = 0;
    bool ok = false;
    std::string body;
    HttpError error;
};

}  // namespace

struct RestClient::Impl {
    struct Callbacks {
        Success onSuccess;
        Failure onFailure;
        std::string what;
        bool debug = false;
    };
    // What a transfer in flight needs when the browser reports it.
    struct Flight {
        Impl* impl = nullptr;
        std::uint64_t id = 0;
        std::size_t maxBody = 0;
        bool readBody = true;
        std::string body;  // the form, kept alive while the browser sends it
        emscripten_fetch_t* fetch = nullptr;
    };

    RestClientOptions options;
    std::vector<Completion> done;
    std::unordered_map<std::uint64_t, Callbacks> callbacks;
    std::unordered_map<std::uint64_t, Flight*> flights;
    std::uint64_t nextId = 1;
    bool stopped = false;
    std::string caError;  // why the CA file cannot be used ("" when none is set)
    std::function<void(const Answer&)> answerTap;
    std::function<std::vector<Answer>()> answerSource;

    void fail(std::uint64_t id, std::string message, std::string trace, long status = 0) {
        Completion c;
        c.id = id;
        c.error = HttpError{std::move(message), std::move(trace), status};
        done.push_back(std::move(c));
    }

    static void finished(emscripten_fetch_t* fetch) {
        auto* f = static_cast<Flight*>(fetch->userData);
        Impl* impl = f->impl;
        const std::string where = std::string("  at RestClient transfer ") + loggableUrl(fetch->url ? fetch->url : "");
        const long status = fetch->status;
        if (status >= 200 && status < 300) {
            if (static_cast<std::size_t>(fetch->numBytes) > f->maxBody) {
                impl->fail(f->id, "the response body is larger than " + std::to_string(f->maxBody) + " bytes", where,
                           status);
            } else {
                Completion c;
                c.id = f->id;
                c.ok = true;
                if (f->readBody && fetch->data) c.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
                impl->done.push_back(std::move(c));
            }
        } else if (status == 0) {
            impl->fail(f->id, "the request failed (no answer: network, time-out or refused by the browser)", where);
        } else {
            impl->fail(f->id, "HTTP status " + std::to_string(status), where, status);
        }
        impl->flights.erase(f->id);
        delete f;
        emscripten_fetch_close(fetch);
    }
};

RestClient::RestClient(RestClientOptions options) : options_(std::move(options)), impl_(std::make_unique<Impl>()) {
    impl_->options = options_;
    std::string pem;
    if (!options_.caFile.empty() && !loadCaFile(options_.caFile, pem, &impl_->caError)) {
        impl_->caError = "the CA file " + options_.caFile + " cannot be used: " + impl_->caError;
        Log::error("rest: " + impl_->caError + "; every request fails");
    }
}

RestClient::~RestClient() { shutdown(); }

void RestClient::shutdown() {
    if (impl_->stopped) return;
    impl_->stopped = true;
    for (auto& [id, f] : impl_->flights) {
        emscripten_fetch_close(f->fetch);  // aborts the transfer; its callbacks do not run
        delete f;
    }
    impl_->flights.clear();
    impl_->done.clear();
    impl_->callbacks.clear();
}

bool RestClient::workerEnded() const { return true; }  // there is no worker

bool RestClient::loadCaFile(const std::string& path, std::string&, std::string* why) {
    if (why) {
        *why = path.empty() ? "no file is named"
                            : "the browser build trusts the browser's own certificate store; a CA file cannot be "
                              "used there (leave ca_file out)";
    }
    return false;
}

bool RestClient::urlAllowed(const std::string& url, std::string* why) {
    const auto refuse = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos || schemeEnd == 0) return refuse("the URL is not a full http(s) address with a host");
    const std::string scheme = lower(url.substr(0, schemeEnd));
    const auto authorityEnd = url.find_first_of("/?#", schemeEnd + 3);
    std::string authority = url.substr(schemeEnd + 3, authorityEnd == std::string::npos ? std::string::npos
                                                                                          : authorityEnd - schemeEnd - 3);
    if (authority.find_first_of(" \t\r\n") != std::string::npos) return refuse("the URL cannot be parsed");
    const auto at = authority.rfind('@');
    if (at != std::string::npos) {
        if (at > 0) return refuse("user credentials in the URL are refused");
        authority = authority.substr(1);
    }
    std::string host = authority;
    if (!host.empty() && host[0] == '[') {
        const auto close = host.find(']');
        if (close == std::string::npos) return refuse("the URL cannot be parsed");
        host = host.substr(0, close + 1);
    } else if (const auto colon = host.find(':'); colon != std::string::npos) {
        host = host.substr(0, colon);
    }
    if (host.empty()) return refuse("the URL is not a full http(s) address with a host");
    if (scheme == "https") return true;
    if (scheme == "http") {
        if (loopbackHost(host)) return true;
        return refuse("plain http is allowed only to loopback hosts; use https");
    }
    return refuse("only https (and http to loopback hosts) is allowed");
}

void RestClient::send(HttpRequest request, Success onSuccess, Failure onFailure) {
    const std::uint64_t id = impl_->nextId++;
    const std::string where = "  at RestClient.send " + describe(request);
    impl_->callbacks[id] = Impl::Callbacks{std::move(onSuccess), std::move(onFailure), describe(request),
                                           request.debugLogging};
    std::string why;
    if (impl_->answerSource) return;  // a replay: the recorded answer comes at its frame
    if (impl_->stopped) {
        impl_->fail(id, "the REST client has shut down", where);
        return;
    }
    if (!urlAllowed(request.url, &why)) {
        impl_->fail(id, "request refused: " + why, where);
        return;
    }
    if (!impl_->caError.empty()) {
        impl_->fail(id, impl_->caError, where);
        return;
    }
    auto* f = new Impl::Flight;
    f->impl = impl_.get();
    f->id = id;
    f->maxBody = options_.maxBodyBytes;
    f->readBody = request.readBody;
    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, HttpRequest::methodName(request.method));
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(std::max(1.0, options_.timeoutSeconds * 1000.0));
    attr.onsuccess = &Impl::finished;
    attr.onerror = &Impl::finished;
    attr.userData = f;
    const char* headers[3] = {nullptr, nullptr, nullptr};
    if (!request.contentType.empty()) {
        headers[0] = "Content-Type";
        headers[1] = request.contentType.c_str();
        attr.requestHeaders = headers;
    }
    if (request.method == HttpRequest::Method::Post) {
        for (const auto& [name, value] : request.formFields) {
            if (!f->body.empty()) f->body += '&';
            f->body += urlEscape(name) + "=" + urlEscape(value);
        }
        attr.requestData = f->body.c_str();
        attr.requestDataSize = f->body.size();
    }
    impl_->flights[id] = f;
    f->fetch = emscripten_fetch(&attr, request.url.c_str());  // headers are copied by the call
}

int RestClient::dispatchCompletions() {
    std::vector<Completion> finished;
    if (impl_->answerSource) {
        for (Answer& a : impl_->answerSource()) {
            Completion c;
            c.id = a.request;
            c.ok = a.ok;
            c.body = std::move(a.body);
            c.error = std::move(a.error);
            finished.push_back(std::move(c));
        }
    } else {
        finished.swap(impl_->done);
    }
    int count = 0;
    for (Completion& c : finished) {
        auto it = impl_->callbacks.find(c.id);
        if (it == impl_->callbacks.end()) continue;
        Impl::Callbacks cb = std::move(it->second);
        impl_->callbacks.erase(it);
        ++count;
        if (impl_->answerTap) impl_->answerTap(Answer{c.id, c.ok, c.body, c.error});
        if (cb.debug) {
            Log::info("rest: " + cb.what + (c.ok ? " -> ok, " + std::to_string(c.body.size()) + " bytes"
                                                 : " -> failed: " + c.error.message));
        }
        HttpError error = std::move(c.error);
        bool failed = !c.ok;
        if (c.ok) {
            try {
                if (cb.onSuccess) cb.onSuccess(c.body);
            } catch (const std::exception& e) {
                failed = true;
                error = HttpError{e.what(), "  at the success callback of " + cb.what, error.status};
            } catch (...) {
                failed = true;
                error = HttpError{"unknown error", "  at the success callback of " + cb.what, error.status};
            }
        }
        if (!failed) continue;
        try {
            if (cb.onFailure) cb.onFailure(error);
        } catch (const std::exception& e) {
            Log::error("rest: the failure callback of " + cb.what + " raised: " + e.what());
        } catch (...) {
            Log::error("rest: the failure callback of " + cb.what + " raised an unknown error");
        }
    }
    return count;
}

void RestClient::setAnswerTap(std::function<void(const Answer&)> tap) { impl_->answerTap = std::move(tap); }

void RestClient::setAnswerSource(std::function<std::vector<Answer>()> source) {
    impl_->answerSource = std::move(source);
}

std::size_t RestClient::pending() const { return impl_->callbacks.size(); }

bool RestClient::waitForFinished(double) {
    // A page cannot block: the browser delivers transfers only between frames.
    return !impl_->done.empty();
}

}  // namespace sp
