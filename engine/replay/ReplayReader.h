#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/replay/ReplayData.h"

namespace sp {

/// A replay file read in full.
struct ReplayRecord {
    ReplayHeader header;
    std::vector<ReplayFrame> frames;
    /// The file ends with the session's end mark. False: it was cut off (a crash, a kill) and
    /// frames holds every frame up to the last one written whole.
    bool complete = false;
};

/// Why a file cannot be replayed: not a replay file, another format version, or damaged (a
/// block whose checksum does not match, a record that cannot be read). One line.
struct ReplayReadError {
    std::string message;
};

/// Reads replay files (docs/replay.md). Never throws and never reads past the data.
class ReplayReader {
public:
    /// Largest replay file read.
    static constexpr uint64_t kMaxFileBytes = 1ull << 30;

    /// Reads bytes; on failure returns false with *error set.
    static bool parse(std::string_view bytes, ReplayRecord& out, ReplayReadError* error);
    /// Reads the file at path (a regular file).
    static bool load(const std::string& path, ReplayRecord& out, ReplayReadError* error);
};

}  // namespace sp
