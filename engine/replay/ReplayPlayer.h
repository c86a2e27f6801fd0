#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "engine/replay/ReplayData.h"
#include "engine/replay/ReplayReader.h"

namespace sp {

class AdNetwork;
class Input;
class RestClient;
class World;

/// Plays a recorded session into a world built like the recorded one: before each frame it
/// applies the recorded pause, resume and screen changes and pushes the recorded input; the
/// REST client sends nothing and hands over the recorded answers at their frames; the ads
/// network takes the recorded outcomes; each frame is stepped with its recorded time step, and
/// the recorded checksums are compared. The first frame where the replay leaves the record (a
/// checksum that differs, an answer or an ad outcome at another frame) is kept with the reason.
class ReplayPlayer {
public:
    using Checksum = std::function<uint64_t()>;
    using Step = std::function<void(float dt)>;

    /// record must outlive the player. step runs one frame (the session's step).
    ReplayPlayer(const ReplayRecord& record, World& world, Input& input, RestClient& rest, AdNetwork& ads,
                 Checksum checksum, Step step);
    ~ReplayPlayer();
    ReplayPlayer(const ReplayPlayer&) = delete;
    ReplayPlayer& operator=(const ReplayPlayer&) = delete;

    /// All recorded frames have been played.
    bool done() const { return next_ >= record_.frames.size(); }
    /// The number of the next frame to play (= frames played).
    int64_t frame() const { return static_cast<int64_t>(next_); }
    int64_t frameCount() const { return static_cast<int64_t>(record_.frames.size()); }
    /// The time step of the next frame to play (0 when none is left).
    float nextStep() const { return done() ? 0.f : record_.frames[next_].dt; }
    /// Plays the next frame; false when there is none.
    bool stepFrame();

    /// The first frame where the replay left the record, or -1.
    int64_t divergedAt() const { return divergedAt_; }
    const std::string& divergence() const { return divergence_; }

private:
    void diverge(const std::string& why);

    const ReplayRecord& record_;
    World& world_;
    Input& input_;
    RestClient& rest_;
    AdNetwork& ads_;
    Checksum checksum_;
    Step step_;
    size_t next_ = 0;
    std::deque<ReplayAdOutcome> adsDue_;
    std::vector<ReplayAnswer> answersDue_;
    int64_t divergedAt_ = -1;
    std::string divergence_;
};

}  // namespace sp
