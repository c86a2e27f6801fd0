// The REST client of the browser build: RestClient's interface and callback contract on
// Emscripten's fetch (the browser's own HTTP stack, so the page's origin rules apply). There is
// no worker thread: the browser runs the transfers and reports them between frames; the finished
// ones wait in a queue until dispatchCompletions() at the start of the next frame, as natively.
// The browser decides which certificate authorities it trusts: a CA file cannot narrow that
// here, so one is refused (loadCaFile) and a client given one fails every request.
#include "engine/net/RestClient.h"

#include <emscripten/fetch.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/net/RestAnswers.h"
#include "engine/net/UrlEscape.h"
#include "engine/net/UrlRules.h"

namespace sp {
namespace {

// A finished transfer, waiting for the next dispatch.
using Completion = RestClient::Answer;

}  // namespace

struct RestClient::Impl {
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
    RestAnswers answers;
    std::unordered_map<std::uint64_t, Flight*> flights;
    bool stopped = false;
    std::string caError;  // why the CA file cannot be used ("" when none is set)

    void fail(std::uint64_t id, std::string message, std::string trace, long status = 0) {
        Completion c;
        c.request = id;
        c.error = HttpError{std::move(message), std::move(trace), status};
        done.push_back(std::move(c));
    }

    static void finished(emscripten_fetch_t* fetch) {
        auto* f = static_cast<Flight*>(fetch->userData);
        Impl* impl = f->impl;
        const std::string where = std::string("  at RestClient transfer ") + UrlRules::loggable(fetch->url ? fetch->url : "");
        const long status = fetch->status;
        if (status >= 200 && status < 300) {
            if (static_cast<std::size_t>(fetch->numBytes) > f->maxBody) {
                impl->fail(f->id, "the response body is larger than " + std::to_string(f->maxBody) + " bytes", where,
                           status);
            } else {
                Completion c;
                c.request = f->id;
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
    impl_->answers.clear();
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
    const std::string scheme = UrlRules::lower(url.substr(0, schemeEnd));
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
    return UrlRules::schemeAllowed(scheme, host, why);
}

void RestClient::send(HttpRequest request, Success onSuccess, Failure onFailure) {
    const std::uint64_t id = impl_->answers.add(request, std::move(onSuccess), std::move(onFailure));
    if (impl_->answers.replaying()) return;  // a replay: the recorded answer comes at its frame
    if (auto why = RestAnswers::refusal(request, impl_->stopped, impl_->caError)) {
        impl_->fail(id, std::move(*why), "  at RestClient.send " + UrlRules::describe(request));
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
    return impl_->answers.dispatch([this] {
        std::vector<Completion> finished;
        finished.swap(impl_->done);
        return finished;
    });
}

void RestClient::setAnswerTap(std::function<void(const Answer&)> tap) { impl_->answers.setTap(std::move(tap)); }

void RestClient::setAnswerSource(std::function<std::vector<Answer>()> source) {
    impl_->answers.setSource(std::move(source));
}

std::size_t RestClient::pending() const { return impl_->answers.pending(); }

bool RestClient::waitForFinished(double) {
    // A page cannot block: the browser delivers transfers only between frames.
    return !impl_->done.empty();
}

}  // namespace sp
