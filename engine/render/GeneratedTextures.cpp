/*
 * Computes surface textures in loops over rows and columns: a colour is chosen from the pixel's
 * position, in several textures varied by hash2 or valueNoise, then converted by toBytes and
 * stored with setPixel. Colours are floats with 1 as full intensity, and a tint may push them past
 * 1 until toBytes clamps them. The looping painters call markChanged once, after the last pixel.
 * Different salts keep the random patterns unrelated to each other.
 */
#include "engine/render/GeneratedTextures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/render/PixelPainter.h"

namespace sp {
namespace {

// Integer hash to [0, 1): a fixed function of its inputs, so textures are the same every run.
float hash2(int x, int y, std::uint32_t salt) {
    // Unsigned arithmetic makes overflow wrap by definition, and negative coordinates convert
    // modulo 2^32.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u +
                      salt * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Keeps 24 bits, which a float holds exactly, so the largest result is 16777215 / 16777216 and
    // 1 is never reached.
    return static_cast<float>(h & 0xffffff) / static_cast<float>(0x1000000);
}

// Smooth value noise on a grid of `period` cells that wraps around (so tiles repeat seamlessly).
float valueNoise(float x, float y, int period, std::uint32_t salt) {
    // floor, unlike a plain cast, puts -0.5 in cell -1, so fx and fy stay fractions measured
    // upwards from the cell's corner.
    const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
    const float fx = x - xi, fy = y - yi;
    auto at = [&](int a, int b) {
        // The second modulo handles negative remainders: with period 16, -1 becomes 15 and 16
        // becomes 0. The period must be above zero.
        return hash2(((a % period) + period) % period, ((b % period) + period) % period, salt);
    };
    // This smoothing has zero slope at 0 and 1, so neighbouring cells join without a crease; 0.25
    // becomes 0.15625.
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float top = at(xi, yi) + (at(xi + 1, yi) - at(xi, yi)) * sx;
    const float bottom = at(xi, yi + 1) + (at(xi + 1, yi + 1) - at(xi, yi + 1)) * sx;
    return top + (bottom - top) * sy;
}

glm::u8vec4 toBytes(glm::vec3 c) {
    // Clamping comes first because converting a float outside the byte range is undefined; adding
    // 0.5 then rounds to nearest.
    c = glm::clamp(c, glm::vec3(0), glm::vec3(1));
    return {static_cast<std::uint8_t>(c.r * 255 + 0.5f), static_cast<std::uint8_t>(c.g * 255 + 0.5f),
            static_cast<std::uint8_t>(c.b * 255 + 0.5f), 255};
}

glm::vec3 rgb(int r, int g, int b) { return glm::vec3(r, g, b) / 255.0f; }

}  // namespace

std::shared_ptr<Texture> GeneratedTextures::floorTiles(int size) {
    auto tex = std::make_shared<Texture>("FloorTiles", size, size);
    const glm::vec3 a = rgb(252, 242, 226), b = rgb(243, 203, 168), grout = rgb(226, 196, 168);
    // At size 128 a tile is 64 pixels. The size must be at least 8, since size / 8 is the noise
    // period below.
    const int tile = size / 2;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int tx = x / tile, ty = y / tile;
            glm::vec3 c = ((tx + ty) % 2 == 0) ? a : b;
            // At size 128 the noise spans 16 cells with period 16, so the right edge meets the
            // left and the top meets the bottom.
            const float n = valueNoise(x / 8.0f, y / 8.0f, size / 8, 11);
            c *= 0.97f + 0.05f * n;
            const int lx = x % tile, ly = y % tile;
            // Pixels to the nearest tile side: 0 is grout and 1 or 2 a blend towards it. These
            // cases are tested before the glint, which therefore shows only as a 5 x 5 patch
            // inside its 8 x 8 corner.
            const int edge = std::min({lx, ly, tile - 1 - lx, tile - 1 - ly});
            if (edge < 1) c = grout;
            else if (edge < 3) c = glm::mix(grout, c, 0.6f);
            else if (lx < 8 && ly > tile - 9) c = glm::mix(c, glm::vec3(1), 0.25f);  // glint
            tex->setPixel(x, y, toBytes(c));
        }
    }
    tex->markChanged();
    return tex;
}

std::shared_ptr<Texture> GeneratedTextures::woodPlanks(int size) {
    auto tex = std::make_shared<Texture>("WoodPlanks", size, size);
    const int planks = 4;
    const int plankH = size / planks;
    for (int y = 0; y < size; ++y) {
        const int p = y / plankH;
        // Hashing the plank number alone gives all its rows one brightness, between 0.9 and 1.1.
        const float tone = 0.9f + 0.2f * hash2(p, 0, 21);
        for (int x = 0; x < size; ++x) {
            // Dividing x by 24 but y by 3 stretches the noise eightfold along the plank. The salt
            // differs per plank, and the fallback period of 1 avoids a modulo by zero below size
            // 24.
            const float grain = valueNoise(x / 24.0f, y / 3.0f, size / 24 > 0 ? size / 24 : 1, 7 + p);
            // The noise shifts the sine's phase by up to 18 rows, which bends straight stripes
            // into wavy grain.
            const float rings = 0.5f + 0.5f * std::sin((y + grain * 18.0f) * 0.9f);
            glm::vec3 c = glm::mix(rgb(196, 134, 82), rgb(222, 164, 106), rings * 0.6f + grain * 0.4f) * tone;
            const int ly = y % plankH;
            // Plank seams, and an end joint at a different place on each plank.
            const int joint = static_cast<int>(hash2(p, 1, 5) * size);
            // With whole numbers, a difference below 1 means exactly the joint column, so the
            // joint is one pixel wide.
            if (ly == 0 || ly == plankH - 1 || std::abs(x - joint) < 1) c *= 0.72f;
            tex->setPixel(x, y, toBytes(c));
        }
    }
    tex->markChanged();
    return tex;
}

std::shared_ptr<Texture> GeneratedTextures::wall(int size) {
    auto tex = std::make_shared<Texture>("Wall", size, size);
    const glm::vec3 paint = rgb(255, 236, 210), stripe = rgb(250, 226, 198);
    const glm::vec3 panel = rgb(129, 200, 182), trim = rgb(255, 255, 255);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            glm::vec3 c = ((x / (size / 8)) % 2 == 0) ? paint : stripe;
            // At size 128 the panel fills rows 0 to 47, with a darker two-pixel groove every 32
            // columns.
            if (y < size * 3 / 8) {
                c = panel * (0.96f + 0.05f * valueNoise(x / 16.0f, y / 16.0f, size / 16, 3));
                if ((x % (size / 4)) < 2) c *= 0.85f;
            }
            // Tested last so that the trim covers both wall and panel; at size 128 it takes rows
            // 46 to 50.
            if (std::abs(y - size * 3 / 8) < 3) c = trim;
            tex->setPixel(x, y, toBytes(c));
        }
    }
    tex->markChanged();
    return tex;
}

std::shared_ptr<Texture> GeneratedTextures::grass(int size) {
    auto tex = std::make_shared<Texture>("Grass", size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float n = valueNoise(x / 10.0f, y / 10.0f, size / 10 > 0 ? size / 10 : 1, 31);
            const float d = hash2(x, y, 77);
            glm::vec3 c = glm::mix(rgb(120, 196, 92), rgb(150, 214, 110), n);
            // The per-pixel hash passes this limit for roughly 3 pixels in 100, which become lone
            // bright specks.
            if (d > 0.97f) c = rgb(176, 228, 130);
            tex->setPixel(x, y, toBytes(c));
        }
    }
    tex->markChanged();
    return tex;
}

std::shared_ptr<Texture> GeneratedTextures::marble(int size) {
    auto tex = std::make_shared<Texture>("Marble", size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const float n = valueNoise(x / 20.0f, y / 20.0f, size / 20 > 0 ? size / 20 : 1, 41);
            // v falls to zero along diagonal lines that the noise bends; those lines become the
            // veins.
            const float v = std::abs(std::sin((x + y) * 0.05f + n * 6.0f));
            // The sixth power keeps veins thin: v = 0 gives the full vein colour, v = 0.5 only
            // about 1.6 percent of it.
            glm::vec3 c = glm::mix(rgb(250, 250, 252), rgb(222, 224, 232), std::pow(1.0f - v, 6.0f));
            tex->setPixel(x, y, toBytes(c));
        }
    }
    tex->markChanged();
    return tex;
}

std::shared_ptr<Texture> GeneratedTextures::gingham(int size) {
    auto tex = std::make_shared<Texture>("Gingham", size, size);
    const int band = size / 8;
    const glm::vec3 red = rgb(232, 76, 80), white = rgb(255, 250, 245);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool bx = (x / band) % 2 == 0, by = (y / band) % 2 == 0;
            // One band gives half red, two crossing bands full red and neither gives white, as in
            // woven cloth.
            const float k = (bx ? 0.5f : 0.0f) + (by ? 0.5f : 0.0f);
            tex->setPixel(x, y, toBytes(glm::mix(white, red, k)));
        }
    }
    tex->markChanged();
    return tex;
}

std::shared_ptr<Texture> GeneratedTextures::white() {
    return std::make_shared<Texture>("White", 1, 1, glm::u8vec4(255, 255, 255, 255));
}

}  // namespace sp
