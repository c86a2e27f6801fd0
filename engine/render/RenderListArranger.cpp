#include "engine/render/RenderListArranger.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <tuple>
#include <variant>

#include "engine/ui/TextMetrics.h"

namespace sp {
namespace {

auto drawKey(const MeshInstance& m) {
    return std::make_tuple(m.transparent(), m.mesh ? m.mesh->id() : 0, m.material.texture ? m.material.texture->id() : 0);
}

}  // namespace

bool RenderListArranger::sharesDraw(const MeshInstance& a, const MeshInstance& b) { return drawKey(a) == drawKey(b); }

void RenderListArranger::arrange(RenderList& list) {
    orderMeshes(list);
    // Billboards go far to near so their soft edges blend over each other.
    const glm::vec3 camPos = list.camera.position();
    std::stable_sort(list.billboards.begin(), list.billboards.end(), [&](const Billboard& a, const Billboard& b) {
        return glm::distance(a.position, camPos) > glm::distance(b.position, camPos);
    });
    for (WorldLabel& l : list.labels) {
        l.screen = list.camera.worldToScreen(l.position);
        l.box = placeText(l.text, {l.screen.x, l.screen.y}, l.pixelSize, true, TextAlign::Center);
    }
    for (UiItem& item : list.ui)
        if (auto* t = std::get_if<UiText>(&item)) t->box = placeText(t->text, t->position, t->pixelSize, t->bold, t->align);
}

ScreenRect RenderListArranger::placeText(const std::string& text, glm::vec2 anchor, float pixelSize, bool bold,
                                         TextAlign align) {
    const int px = static_cast<int>(std::lround(pixelSize));
    const float w = TextMetrics::width(text, px, bold, false), h = TextMetrics::lineHeight(px, bold);
    float x = anchor.x;
    if (align == TextAlign::Center) x -= w * 0.5f;
    if (align == TextAlign::Right) x -= w;
    // Whole pixels: the glyphs are drawn pixel for pixel.
    return {std::round(x), std::round(anchor.y - h * 0.5f), w, h};
}

void RenderListArranger::orderMeshes(RenderList& list) {
    const std::size_t n = list.meshes.size();
    if (n == 0) return;
    // Group by (transparent, mesh, texture): one instanced draw per group, opaque groups first.
    // Opaque groups go roughly front to back, and within a group the instances too, so that the
    // depth test spares the shading of hidden pixels. The sort distance is an instance's far
    // extent along the view axis: big pieces such as the floor and the walls come last.
    const glm::vec3 camPos = list.camera.position(), camFwd = list.camera.forward();
    far_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const glm::mat4& w = list.meshes[i].world;
        const float extent = std::max({glm::length(glm::vec3(w[0])), glm::length(glm::vec3(w[1])),
                                       glm::length(glm::vec3(w[2]))});
        far_[i] = glm::dot(glm::vec3(w[3]) - camPos, camFwd) + extent;
    }
    auto key = [&](std::uint32_t i) { return drawKey(list.meshes[i]); };
    order_.resize(n);
    std::iota(order_.begin(), order_.end(), 0u);
    std::stable_sort(order_.begin(), order_.end(), [&](std::uint32_t a, std::uint32_t b) {
        const auto ka = key(a), kb = key(b);
        if (ka != kb) return ka < kb;
        return !std::get<0>(ka) && far_[a] < far_[b];
    });
    // Each opaque group is ranked by its nearest instance (the first after the sort above).
    groups_.clear();  // [start, end) in `order_`
    for (std::size_t start = 0; start < n;) {
        std::size_t end = start + 1;
        while (end < n && key(order_[end]) == key(order_[start])) ++end;
        groups_.emplace_back(start, end);
        start = end;
    }
    std::stable_sort(groups_.begin(), groups_.end(), [&](const auto& a, const auto& b) {
        const bool ta = std::get<0>(key(order_[a.first])), tb = std::get<0>(key(order_[b.first]));
        if (ta != tb) return tb;
        return !ta && far_[order_[a.first]] < far_[order_[b.first]];
    });
    sorted_.clear();
    for (const auto& [start, end] : groups_) sorted_.insert(sorted_.end(), order_.begin() + start, order_.begin() + end);

    meshes_.clear();
    meshes_.reserve(n);
    for (std::uint32_t i : sorted_) meshes_.push_back(std::move(list.meshes[i]));
    list.meshes.swap(meshes_);
    meshes_.clear();
}

}  // namespace sp
