// The browser build's PngWriter: a page has no files to write (screenshots of it are the
// browser's), so write() says so; flipRows is the desktop one's.
#include "engine/render/PngWriter.h"

#include <algorithm>

namespace sp {

bool PngWriter::write(const std::string&, int, int, const std::vector<std::uint8_t>&, std::string* error) {
    if (error) *error = "the browser build writes no files (take the screenshot with the browser)";
    return false;
}

void PngWriter::flipRows(std::vector<std::uint8_t>& rgba, int width, int height) {
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    if (rgba.size() < row * static_cast<std::size_t>(height)) return;
    for (int y = 0; y < height / 2; ++y) {
        std::swap_ranges(rgba.begin() + static_cast<std::ptrdiff_t>(y * row),
                         rgba.begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                         rgba.begin() + static_cast<std::ptrdiff_t>((height - 1 - y) * row));
    }
}

}  // namespace sp
