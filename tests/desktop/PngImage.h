#pragma once
#include <string>
#include <vector>

#include <stb_image.h>

namespace sp::test {

/// A PNG file read back as RGBA pixels.
struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
    // Pixel at (x, y) with y from the top.
    const unsigned char* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * w + x) * 4]; }
};

inline bool load(const std::string& path, Image& out) {
    int n = 0;
    unsigned char* data = stbi_load(path.c_str(), &out.w, &out.h, &n, 4);
    if (!data) return false;
    out.rgba.assign(data, data + static_cast<size_t>(out.w) * out.h * 4);
    stbi_image_free(data);
    return true;
}

}  // namespace sp::test
