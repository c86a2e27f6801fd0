#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace sp {

/// How texture coordinates outside 0..1 are treated.
enum class WrapMode { Clamp, Repeat };

/// An RGBA8 picture held in memory (rows from the bottom up, as GL expects). The wrap mode
/// belongs to the texture, so every material that shows it samples it the same way. Changing
/// pixels or the wrap mode bumps the revision so a renderer refreshes its copy.
class Texture {
public:
    Texture(std::string name, int width, int height, glm::u8vec4 fill = {255, 255, 255, 255});

    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }

    glm::u8vec4 pixel(int x, int y) const;
    void setPixel(int x, int y, glm::u8vec4 rgba);
    /// Blends `rgba` over the pixel with coverage `alpha` (0..1) times the colour's own alpha.
    void blendPixel(int x, int y, glm::vec4 rgba, float alpha = 1.0f);

    WrapMode wrapMode() const { return wrap_; }
    void setWrapMode(WrapMode mode);

    /// Smooth (linear, mipmapped) sampling or pixel-exact sampling.
    bool smooth() const { return smooth_; }
    void setSmooth(bool smooth);

    std::uint64_t id() const { return id_; }
    std::uint64_t revision() const { return revision_; }
    /// Call after a batch of setPixel/blendPixel writes so the renderer uploads the new pixels.
    void markChanged() { ++revision_; }

private:
    std::string name_;
    int width_;
    int height_;
    std::vector<std::uint8_t> pixels_;
    WrapMode wrap_ = WrapMode::Clamp;
    bool smooth_ = true;
    std::uint64_t id_;
    std::uint64_t revision_ = 1;
};

}  // namespace sp
