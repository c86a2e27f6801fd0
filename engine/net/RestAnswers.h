#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/net/RestClient.h"

namespace sp {

/// The answering side of the REST client, one for every build (the desktop client on libcurl,
/// the browser's on fetch): each request's two callbacks, kept from send() until its answer, the
/// recording tap, the replay source, and the hand-over of the finished answers at the start of a
/// frame with RestClient's callback contract (a success callback that throws hands its error to
/// the failure callback, a failure callback that throws is logged). Main thread only.
class RestAnswers {
public:
    using Answer = RestClient::Answer;

    /// Keeps the callbacks of a new request; returns its number (from 1, in the order of sending).
    std::uint64_t add(const HttpRequest& request, RestClient::Success onSuccess, RestClient::Failure onFailure);

    /// Runs the callbacks of the finished answers: those takeFinished hands over, or while a
    /// replay source is set, the source's (takeFinished is then not asked). An answer whose
    /// request is not waiting is dropped. Returns how many requests it completed.
    int dispatch(const std::function<std::vector<Answer>()>& takeFinished);

    /// Requests whose callbacks have not run yet.
    std::size_t pending() const { return callbacks_.size(); }
    /// Drops every waiting request's callbacks (at shutdown).
    void clear() { callbacks_.clear(); }

    void setTap(std::function<void(const Answer&)> tap) { tap_ = std::move(tap); }
    void setSource(std::function<std::vector<Answer>()> source) { source_ = std::move(source); }
    /// Whether a replay source answers instead of the network.
    bool replaying() const { return static_cast<bool>(source_); }

    /// Why a request must fail without being sent, checked in this order: the client has shut
    /// down, the URL is refused (RestClient::urlAllowed), the CA file cannot be used (caError, ""
    /// when it can). Empty when it may be sent.
    static std::optional<std::string> refusal(const HttpRequest& request, bool stopped, const std::string& caError);

private:
    struct Callbacks {
        RestClient::Success onSuccess;
        RestClient::Failure onFailure;
        std::string what;  // method and loggable URL
        bool debug = false;
    };
    std::unordered_map<std::uint64_t, Callbacks> callbacks_;
    std::uint64_t nextId_ = 1;
    std::function<void(const Answer&)> tap_;
    std::function<std::vector<Answer>()> source_;
};

}  // namespace sp
