/*
 * Draws shapes from signed distances: a shape method passes a bounding box and a distance function
 * to shape, which converts the distance at each pixel centre into coverage and blends the colour
 * by it. fill and verticalGradient bypass shape and blend whole rows. Call order matters, because
 * later shapes blend over earlier ones.
 */
#include "engine/render/PixelPainter.h"

#include <algorithm>
#include <cmath>

namespace sp {

template <class Dist>
void PixelPainter::shape(glm::vec2 min, glm::vec2 max, glm::vec4 color, Dist dist) {
    // The box grows by a pixel because soft edges reach half a pixel outside the shape. Clamping
    // to the texture leaves the loops empty for a shape wholly outside it.
    const int x0 = std::max(0, static_cast<int>(std::floor(min.x - 1)));
    const int y0 = std::max(0, static_cast<int>(std::floor(min.y - 1)));
    const int x1 = std::min(tex_.width() - 1, static_cast<int>(std::ceil(max.x + 1)));
    const int y1 = std::min(tex_.height() - 1, static_cast<int>(std::ceil(max.y + 1)));
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const glm::vec2 p(x + 0.5f, y + 0.5f);
            const float d = dist(p);  // signed distance, negative inside
            // A distance of -0.5 or less covers fully, 0 covers half and 0.5 or more not at all.
            const float coverage = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (coverage > 0.0f) tex_.blendPixel(x, y, color, coverage);
        }
    }
}

void PixelPainter::fill(glm::vec4 color) {
    for (int y = 0; y < tex_.height(); ++y)
        for (int x = 0; x < tex_.width(); ++x) tex_.blendPixel(x, y, color);
}

void PixelPainter::circle(glm::vec2 c, float r, glm::vec4 color) {
    shape(c - r, c + r, color, [&](glm::vec2 p) { return glm::length(p - c) - r; });
}

void PixelPainter::ring(glm::vec2 c, float r, float t, glm::vec4 color) {
    // The band is centred on radius r: r = 10 and t = 4 covers distances 8 to 12.
    shape(c - r - t, c + r + t, color, [&](glm::vec2 p) { return std::abs(glm::length(p - c) - r) - t * 0.5f; });
}

void PixelPainter::ellipse(glm::vec2 c, glm::vec2 radii, glm::vec4 color) {
    shape(c - radii, c + radii, color, [&](glm::vec2 p) {
        // Scales the ellipse to a unit circle, so both radii must be non-zero.
        const glm::vec2 q = (p - c) / radii;
        const float k = glm::length(q);
        // First-order distance estimate, good enough for smooth edges.
        return (k - 1.0f) * std::min(radii.x, radii.y);
    });
}

void PixelPainter::roundedRect(glm::vec2 mn, glm::vec2 mx, float radius, glm::vec4 color) {
    const glm::vec2 c = (mn + mx) * 0.5f;
    const glm::vec2 half = (mx - mn) * 0.5f;
    // Capping the radius at half the shorter side keeps opposite corners from overlapping.
    const float r = std::min({radius, half.x, half.y});
    shape(mn, mx, color, [&](glm::vec2 p) {
        // q is measured from the centre of the nearest corner's arc: both parts positive means the
        // rounded corner region.
        const glm::vec2 q = glm::abs(p - c) - half + r;
        return glm::length(glm::max(q, glm::vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - r;
    });
}

void PixelPainter::line(glm::vec2 a, glm::vec2 b, float thickness, glm::vec4 color) {
    const float h = thickness * 0.5f;
    shape(glm::min(a, b) - h, glm::max(a, b) + h, color, [&](glm::vec2 p) {
        const glm::vec2 pa = p - a, ba = b - a;
        const float len2 = glm::dot(ba, ba);
        // Clamping t to the segment gives the round ends; a zero-length line becomes a dot of
        // radius h.
        const float t = len2 > 0 ? std::clamp(glm::dot(pa, ba) / len2, 0.0f, 1.0f) : 0.0f;
        return glm::length(pa - ba * t) - h;
    });
}

void PixelPainter::triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec4 color) {
    // The sign of the area flips the edge normals outwards, so either winding order works.
    const float orient = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x) >= 0 ? 1.0f : -1.0f;
    auto edge = [&](glm::vec2 p, glm::vec2 e0, glm::vec2 e1) {
        const glm::vec2 e = e1 - e0;
        const glm::vec2 n = glm::normalize(glm::vec2(e.y, -e.x)) * orient;
        return glm::dot(p - e0, n);
    };
    shape(glm::min(a, glm::min(b, c)), glm::max(a, glm::max(b, c)), color, [&](glm::vec2 p) {
        // The largest edge distance is negative only when the point is inside all three edges.
        return std::max({edge(p, a, b), edge(p, b, c), edge(p, c, a)});
    });
}

void PixelPainter::verticalGradient(glm::vec4 bottom, glm::vec4 top) {
    for (int y = 0; y < tex_.height(); ++y) {
        // Dividing by height - 1 lets the last row reach top exactly; a one-row texture takes
        // bottom.
        const float t = tex_.height() > 1 ? static_cast<float>(y) / (tex_.height() - 1) : 0.0f;
        const glm::vec4 c = glm::mix(bottom, top, t);
        for (int x = 0; x < tex_.width(); ++x) tex_.blendPixel(x, y, c);
    }
}

}  // namespace sp
