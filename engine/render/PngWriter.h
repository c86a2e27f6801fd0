#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sp {

/// Writes RGBA8 pixels as a PNG file.
class PngWriter {
public:
    /// `rgba` rows run from the top of the picture down. The file is written whole (a temporary
    /// file beside it, flushed, then renamed). Returns false, with the reason in error, when it
    /// cannot be written; the target is then unchanged.
    static bool write(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
                      std::string* error = nullptr);
    /// Reverses the row order in place (GL reads rows from the bottom up).
    static void flipRows(std::vector<std::uint8_t>& rgba, int width, int height);
};

}  // namespace sp
