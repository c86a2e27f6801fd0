/*
 * Replays a recorded session, one frame per stepFrame() call. The constructor puts callbacks into
 * the REST client and the ads network; stepFrame() fills answersDue_ and adsDue_ from the record,
 * and the callbacks drain them. Anything left over or asked for out of order marks a divergence,
 * as does a differing checksum. The client and the network must outlive the player, whose
 * destructor takes the callbacks out again.
 */
#include "engine/replay/ReplayPlayer.h"

#include "engine/ads_sdk/AdNetwork.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/net/RestClient.h"
#include "engine/prefs/PrefStore.h"

namespace sp {

ReplayPlayer::ReplayPlayer(const ReplayRecord& record, World& world, Input& input, RestClient& rest, AdNetwork& ads,
                           Checksum checksum, Step step)
    : record_(record), world_(world), input_(input), rest_(rest), ads_(ads), checksum_(std::move(checksum)),
      step_(std::move(step)) {
    rest_.setAnswerSource([this] {
        std::vector<RestClient::Answer> out;
        // One call takes every answer due, so a second call in the same frame gets an empty list.
        for (ReplayAnswer& a : answersDue_)
            out.push_back(RestClient::Answer{a.request, a.ok, std::move(a.body),
                                             HttpError{std::move(a.message), std::move(a.trace), a.status}});
        answersDue_.clear();
        return out;
    });
    AdNetwork::OutcomeHooks hooks;
    hooks.supply = [this](AdFormat format, bool show) -> std::optional<int> {
        // Outcomes are matched strictly in order: the front entry alone counts, and a mismatch
        // leaves it in the queue.
        if (adsDue_.empty() || adsDue_.front().format != static_cast<uint8_t>(format) || adsDue_.front().show != show) {
            diverge(std::string("the ads network was asked for a ") + (show ? "show" : "load") +
                    " outcome the record does not have here");
            return std::nullopt;
        }
        const int outcome = adsDue_.front().outcome;
        adsDue_.pop_front();
        return outcome;
    };
    ads_.setOutcomeHooks(std::move(hooks));
}

ReplayPlayer::~ReplayPlayer() {
    rest_.setAnswerSource(nullptr);
    ads_.setOutcomeHooks({});
}

void ReplayPlayer::diverge(const std::string& why) {
    // The first divergence is kept, as later ones may just follow from it. next_ still names the
    // frame being played, since stepFrame() raises it last.
    if (divergedAt_ >= 0) return;
    divergedAt_ = static_cast<int64_t>(next_);
    divergence_ = why;
}

bool ReplayPlayer::stepFrame() {
    if (done()) return false;
    const ReplayFrame& f = record_.frames[next_];
    // Filled before the pause and screen changes, so an outcome asked for during those finds its
    // entry. Assigning also drops what the previous frame left over.
    adsDue_.assign(f.ads.begin(), f.ads.end());
    for (const ReplayBeforeStep& b : f.before) {
        switch (b.kind) {
            case ReplayBeforeStep::Kind::Pause:
            case ReplayBeforeStep::Kind::Resume: {
                // As the window does it: the world's moments, the sound, and the store written.
                const bool paused = b.kind == ReplayBeforeStep::Kind::Pause;
                world_.setPaused(paused);
                if (world_.audio()) world_.audio()->setPaused(paused);
                // Comes after setPaused(), so that values stored while the world is being paused
                // are in the store by then.
                if (paused && world_.hasPrefs()) world_.prefs().commitFrame();
                break;
            }
            case ReplayBeforeStep::Kind::Screen:
                input_.setScreenSize({b.screen.width, b.screen.height});
                input_.setScreenDpi(b.screen.dpi);
                input_.setSafeInsets(SafeInsets{b.screen.left, b.screen.right, b.screen.bottom, b.screen.top});
                break;
        }
    }
    answersDue_ = f.answers;
    for (const ReplayInput& e : f.input) {
        const glm::vec2 p(e.x, e.y);
        switch (e.kind) {
            case ReplayInput::Kind::Down: input_.pushPointerDown(p); break;
            case ReplayInput::Kind::Move: input_.pushPointerMove(p); break;
            case ReplayInput::Kind::Up: input_.pushPointerUp(p); break;
            case ReplayInput::Kind::Cancel: input_.pushPointerCancel(p); break;
            case ReplayInput::Kind::Key:
                // The reader accepts any byte as a key number, so one above Key::Other is turned
                // into Key::Other here.
                input_.pushKey(e.key <= static_cast<uint8_t>(Key::Other) ? static_cast<Key>(e.key) : Key::Other);
                break;
        }
    }
    step_(f.dt);
    if (!answersDue_.empty()) {
        diverge("a recorded network answer was not asked for in this frame");
        answersDue_.clear();
    }
    if (!adsDue_.empty()) diverge("a recorded ad outcome was not asked for in this frame");
    // Compared after the step, and just for frames with a recorded check. A mismatch does not stop
    // playback: the frame still counts and true is returned.
    if (f.check && checksum_ && checksum_() != *f.check) diverge("the game's state differs from the recorded one");
    ++next_;
    return true;
}

}  // namespace sp
