/*
 * Holds RGBA8 pixels in one array and tells renderers about changes through an id and a revision.
 * Pixel writes leave the revision alone, so a batch must end with markChanged(); the sampling
 * setters bump it themselves, and only on a real change.
 */
#include "engine/render/Texture.h"

#include <algorithm>
#include <atomic>

namespace sp {
namespace {
// Starts at 1, so 0 is free to mean no texture, and is atomic so that threads creating textures
// get different ids.
std::uint64_t nextTextureId() {
    static std::atomic<std::uint64_t> counter{1};
    return counter.fetch_add(1);
}
}  // namespace

// Sizes below 1 become 1, so the pixel array is never empty.
Texture::Texture(std::string name, int width, int height, glm::u8vec4 fill)
    : name_(std::move(name)),
      width_(std::max(1, width)),
      height_(std::max(1, height)),
      pixels_(static_cast<std::size_t>(width_) * height_ * 4),
      id_(nextTextureId()) {
    for (std::size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i] = fill.r;
        pixels_[i + 1] = fill.g;
        pixels_[i + 2] = fill.b;
        pixels_[i + 3] = fill.a;
    }
}

glm::u8vec4 Texture::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return {0, 0, 0, 0};
    // Four bytes per pixel, row by row: x 2, y 1 in a texture 4 wide starts at byte 24.
    const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 4;
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]};
}

void Texture::setPixel(int x, int y, glm::u8vec4 rgba) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 4;
    pixels_[i] = rgba.r;
    pixels_[i + 1] = rgba.g;
    pixels_[i + 2] = rgba.b;
    pixels_[i + 3] = rgba.a;
}

// Source-over blending on colours not premultiplied by alpha. Points outside the picture are
// ignored.
void Texture::blendPixel(int x, int y, glm::vec4 rgba, float alpha) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const float a = std::clamp(rgba.a * alpha, 0.0f, 1.0f);
    if (a <= 0.0f) return;
    const std::size_t i = (static_cast<std::size_t>(y) * width_ + x) * 4;
    const float dstA = pixels_[i + 3] / 255.0f;
    const float outA = a + dstA * (1.0f - a);
    for (int c = 0; c < 3; ++c) {
        const float dst = pixels_[i + c] / 255.0f;
        const float src = std::clamp(rgba[c], 0.0f, 1.0f);
        // Dividing by the new alpha keeps the stored colour at full strength: white at 0.25 over
        // an empty pixel stays white, with alpha 0.25.
        const float out = outA > 0 ? (src * a + dst * dstA * (1.0f - a)) / outA : 0.0f;
        // Adding 0.5 rounds to nearest: half-covered white over opaque black gives 0.5, stored as
        // 128.
        pixels_[i + c] = static_cast<std::uint8_t>(std::clamp(out, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
    pixels_[i + 3] = static_cast<std::uint8_t>(std::clamp(outA, 0.0f, 1.0f) * 255.0f + 0.5f);
}

void Texture::setWrapMode(WrapMode mode) {
    if (mode != wrap_) {
        wrap_ = mode;
        ++revision_;
    }
}

void Texture::setSmooth(bool smooth) {
    if (smooth != smooth_) {
        smooth_ = smooth;
        ++revision_;
    }
}

}  // namespace sp
