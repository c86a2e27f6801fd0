#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/replay/ReplayData.h"
#include "engine/replay/ReplayWriter.h"

namespace sp {

class AdNetwork;
class Input;
class RestClient;

/// Records what a running session takes from outside into a ReplayWriter: the input each frame
/// latches and the screen it saw, the REST client's answers, the ads network's outcomes, the
/// app's pause and resume, each frame's time step and, every checkPeriod frames, a checksum of
/// the game's state. It hooks onto the input, the REST client and the ads network at
/// construction and lets go at destruction.
class ReplayRecorder {
public:
    using Checksum = std::function<uint64_t()>;

    ReplayRecorder(std::unique_ptr<ReplayWriter> writer, Input& input, RestClient& rest, AdNetwork& ads,
                   uint32_t checkPeriod, Checksum checksum);
    ~ReplayRecorder();
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;

    /// The app went to the background (true) or came back, between frames.
    void notePause(bool paused);
    /// The frame that was just stepped with dt has ended.
    void frameDone(float dt);
    /// Writes what is collected (before the file is copied, say).
    void flush() { writer_->flush(); }
    /// The session ended normally: the end mark is written.
    void finish() { writer_->finish(); }

    ReplayWriter& writer() { return *writer_; }

private:
    std::unique_ptr<ReplayWriter> writer_;
    Input& input_;
    RestClient& rest_;
    AdNetwork& ads_;
    uint32_t checkPeriod_;
    Checksum checksum_;
    ReplayScreen lastScreen_;
    bool haveScreen_ = false;
};

}  // namespace sp
