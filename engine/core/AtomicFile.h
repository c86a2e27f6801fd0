#pragma once
#include <string>
#include <string_view>

namespace sp {

/// Writes whole files so that a reader (or a crash) sees either the old file or the new one,
/// never a part: the bytes go to a temporary file in the same folder, are flushed to the disk,
/// and the temporary file is renamed over the target.
class AtomicFile {
public:
    /// Returns false and sets error (naming the path) when the file could not be written; the
    /// target is then unchanged and no temporary file is left behind.
    static bool write(const std::string& path, std::string_view bytes, std::string& error);
};

}  // namespace sp
