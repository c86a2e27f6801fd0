/*
 * Encodes RGBA bytes as a PNG in memory before handing them to AtomicFile, and can mirror a
 * picture's rows in place. In write, success returns early and the failures meet at the end, where
 * the reason is reported.
 */
#include "engine/render/PngWriter.h"

#include <stb/stb_image_write.h>

#include <algorithm>

#include "engine/core/AtomicFile.h"

namespace sp {

bool PngWriter::write(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
                      std::string* error) {
    std::string why;
    // The cast makes the product size_t, so large pictures do not overflow int. A longer buffer is
    // accepted.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * height * 4) {
        why = "no picture to write";
    } else {
        // Encoded in memory, then written whole through a temporary file beside the target.
        std::string png;
        // Appends because the encoder may deliver its output in pieces.
        const auto append = [](void* out, void* data, int size) {
            static_cast<std::string*>(out)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
        };
        if (stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4) == 0) {
            why = "the PNG encoder failed";
        } else if (AtomicFile::write(path, png, why)) {
            return true;
        }
    }
    if (error) *error = why;
    return false;
}

void PngWriter::flipRows(std::vector<std::uint8_t>& rgba, int width, int height) {
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    // A buffer that is too short is left unchanged.
    if (rgba.size() < stride * height) return;
    // Stops at half height, so pairs are swapped once: height 5 swaps rows 0 with 4 and 1 with 3,
    // and row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        std::swap_ranges(rgba.begin() + y * stride, rgba.begin() + (y + 1) * stride,
                         rgba.begin() + (height - 1 - y) * stride);
    }
}

}  // namespace sp
