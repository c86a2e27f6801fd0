/*
 * Empties a frame's item lists for refilling and appends UI items, whose order of adding is their
 * drawing order.
 */
#include "engine/render/RenderList.h"

namespace sp {

void RenderList::clearItems() {
    meshes.clear();
    shadows.clear();
    particles.clear();
    billboards.clear();
    labels.clear();
    ui.clear();
}

// The in_place_type tag names the variant's alternative outright.
void RenderList::addUi(const UiPanel& panel) { ui.emplace_back(std::in_place_type<UiPanel>, panel); }
void RenderList::addUi(const UiImage& image) { ui.emplace_back(std::in_place_type<UiImage>, image); }
void RenderList::addUi(const UiText& text) { ui.emplace_back(std::in_place_type<UiText>, text); }

}  // namespace sp
