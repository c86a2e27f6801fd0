/*
 * Encodes RGBA8 pixels as a PNG through stb_image_write and can reverse the row order of such a
 * buffer in place.
 */
#include "engine/backends/desktop/PngWriter.h"

#include <stb_image_write.h>

#include <algorithm>

namespace sp {

bool PngWriter::write(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4) return false;
    return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

void PngWriter::flipRows(std::vector<std::uint8_t>& rgba, int width, int height) {
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    if (rgba.size() < stride * height) return;
    // Each swap settles two rows, so half the height is enough: with 5 rows, 0 and 1 trade with 4
    // and 3, and row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        std::swap_ranges(rgba.begin() + y * stride, rgba.begin() + (y + 1) * stride,
                         rgba.begin() + (height - 1 - y) * stride);
    }
}

}  // namespace sp
