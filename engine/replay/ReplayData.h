#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sp {

/// What a session took from outside, in plain data: the replay file's content (docs/replay.md).
/// Frames are numbered from 0, as the world counts them (the frame being stepped).

/// One input event as the frame latched it (pointer positions in screen pixels, y up).
struct ReplayInput {
    enum class Kind : uint8_t { Down, Move, Up, Cancel, Key };
    Kind kind = Kind::Move;
    float x = 0.f, y = 0.f;
    uint8_t key = 0;  ///< Kind::Key: the engine's key number
};

/// The screen as the frame saw it: size and density in pixels, the safe insets.
struct ReplayScreen {
    float width = 0.f, height = 0.f, dpi = 0.f;
    float left = 0.f, right = 0.f, bottom = 0.f, top = 0.f;
    bool operator==(const ReplayScreen&) const = default;
};

/// A finished network request as it was handed to its callbacks.
struct ReplayAnswer {
    uint64_t request = 0;  ///< the client's request number (requests are numbered as they are sent)
    bool ok = false;
    long status = 0;
    std::string body, message, trace;
};

/// An outcome of the ads network's stand-in (load or show), as it was decided.
struct ReplayAdOutcome {
    uint8_t format = 0;
    bool show = false;
    uint8_t outcome = 0;
    bool operator==(const ReplayAdOutcome&) const = default;
};

/// Something that happened before the frame was stepped, in order.
struct ReplayBeforeStep {
    enum class Kind : uint8_t { Pause, Resume, Screen };
    Kind kind = Kind::Screen;
    ReplayScreen screen;
};

/// One stepped frame: what came before its step, its time step, its input, the network answers
/// it handed over, the ad outcomes decided in it, and (every few frames) a state checksum.
struct ReplayFrame {
    float dt = 0.f;
    std::vector<ReplayBeforeStep> before;
    std::vector<ReplayInput> input;
    std::vector<ReplayAnswer> answers;
    std::vector<ReplayAdOutcome> ads;
    std::optional<uint64_t> check;
};

/// A key of the starting save.
struct ReplaySaveEntry {
    enum class Kind : uint8_t { Other, Int, Text };
    std::string key;
    Kind kind = Kind::Other;
    int32_t number = 0;
    std::string text;
};

/// The file's header: who wrote it, the seed, the game's own set-up text, the starting save.
struct ReplayHeader {
    std::string gameVersion;
    uint64_t seed = 0;
    /// Opaque to the engine: the game writes what steers it (options, settings) and reads it back.
    std::string setup;
    /// A checksum is recorded after every frame whose number + 1 is a multiple of this (0: none).
    uint32_t checkPeriod = 0;
    std::vector<ReplaySaveEntry> save;
};

}  // namespace sp
