/*
 * Matches finished answers to the requests waiting for them. add() files a request's callbacks
 * under a fresh number; dispatch() looks each answer up by that number, takes the entry out and
 * runs its callbacks. refusal() touches no stored state and only words the reason why a request
 * may not go out.
 */
#include "engine/net/RestAnswers.h"

#include <exception>
#include <utility>

#include "engine/core/Log.h"
#include "engine/net/UrlRules.h"

namespace sp {

std::uint64_t RestAnswers::add(const HttpRequest& request, RestClient::Success onSuccess,
                               RestClient::Failure onFailure) {
    const std::uint64_t id = nextId_++;
    callbacks_[id] = Callbacks{std::move(onSuccess), std::move(onFailure), UrlRules::describe(request),
                               request.debugLogging};
    return id;
}

std::optional<std::string> RestAnswers::refusal(const HttpRequest& request, bool stopped,
                                                const std::string& caError) {
    if (stopped) return std::string("the REST client has shut down");
    std::string why;
    if (!RestClient::urlAllowed(request.url, &why)) return "request refused: " + why;
    if (!caError.empty()) return caError;
    return std::nullopt;
}

int RestAnswers::dispatch(const std::function<std::vector<Answer>()>& takeFinished) {
    std::vector<Answer> finished = source_ ? source_() : takeFinished();
    int count = 0;
    for (Answer& c : finished) {
        auto it = callbacks_.find(c.request);
        if (it == callbacks_.end()) continue;
        // The entry leaves the map before a callback runs, so a callback may add or clear requests
        // without upsetting this loop, and a second answer with the same number finds nothing and
        // is skipped.
        Callbacks cb = std::move(it->second);
        callbacks_.erase(it);
        ++count;
        if (tap_) tap_(c);
        if (cb.debug) {
            Log::info("rest: " + cb.what + (c.ok ? " -> ok, " + std::to_string(c.body.size()) + " bytes"
                                                 : " -> failed: " + c.error.message));
        }
        // Moved only now, because the tap and the log line above still read the error. The status
        // travels with it: when a success callback throws after a 200, the failure callback gets
        // status 200.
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

}  // namespace sp
