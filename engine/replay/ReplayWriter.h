#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/replay/ReplayData.h"

namespace sp {

/// Writes a replay file as the session runs. Records of the frame in progress are collected in
/// memory; endFrame closes the frame, and every kFramesPerBlock frames (and at flush, finish)
/// the collected frames go to the file as one block with a single write, so a crash or a kill
/// leaves a file that replays up to the last block written: at 60 frames a second, it loses at
/// most the last second of play. (A write costs a few microseconds, a third of a headless frame;
/// once a second it stays far under 1 % of the frame time.) A write that fails is logged once;
/// recording stops there and the game plays on.
class ReplayWriter {
public:
    /// Frames collected before they are written.
    static constexpr int kFramesPerBlock = 60;

    /// Creates (or replaces) the file at path and writes its header. Null with *error set when the
    /// file cannot be written.
    static std::unique_ptr<ReplayWriter> create(const std::string& path, const ReplayHeader& header,
                                                std::string* error);
    ~ReplayWriter();
    ReplayWriter(const ReplayWriter&) = delete;
    ReplayWriter& operator=(const ReplayWriter&) = delete;

    // ---- records of the frame in progress, in the order they happen ----
    /// The app went to the background (true; what is collected is written at once, as the
    /// system may end a backgrounded app without a word) or came back.
    void pause(bool paused);
    void screen(const ReplayScreen& screen);
    void input(const ReplayInput& event);
    void answer(const ReplayAnswer& answer);
    void adOutcome(const ReplayAdOutcome& outcome);
    void check(uint64_t checksum);
    /// Ends the frame that was stepped with dt.
    void endFrame(float dt);

    /// Writes the frames collected so far.
    void flush();
    /// Marks the end of the session and writes everything; later records are ignored.
    void finish();

    const std::string& path() const { return path_; }
    int64_t frames() const { return frames_; }
    /// Bytes in the file so far (what flush has written).
    uint64_t bytesWritten() const { return written_; }
    bool failed() const { return fd_ < 0; }

private:
    ReplayWriter(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    bool writeBlock(uint8_t kind, const std::string& payload);

    std::string path_;
    int fd_ = -1;
    std::string pending_;  ///< records not written yet
    int pendingFrames_ = 0;
    int64_t frames_ = 0;
    float lastDt_ = -1.f;
    uint64_t written_ = 0;
    bool finished_ = false;
};

}  // namespace sp
