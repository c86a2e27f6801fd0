/*
 * Each frame finds the room under the player, counts its bought points, and passes both to the HUD
 * label and bar. Outside every room the index is -1, which progress and textFor accept, so the
 * label goes blank and the bar shrinks to zero width.
 */
#include "restaurant/AreaProgress.h"

#include "restaurant/BuyPoint.h"

namespace sp {

int AreaProgress::areaAt(const glm::vec3& at) const {
    for (size_t i = 0; i < areas.size(); ++i) {
        const Area& a = areas[i];
        // The rectangle is two-dimensional, so its y is compared with world z. Edges are
        // inclusive, and where rooms overlap the first in the list wins.
        if (at.x >= a.min.x && at.x <= a.max.x && at.z >= a.min.y && at.z <= a.max.y) return static_cast<int>(i);
    }
    return -1;
}

std::pair<int, int> AreaProgress::progress(int area) const {
    if (area < 0 || area >= static_cast<int>(areas.size())) return {0, 0};
    int bought = 0;
    const auto& points = areas[static_cast<size_t>(area)].buyPoints;
    for (const Ref<BuyPoint>& ref : points) {
        const BuyPoint* bp = ref.get();
        // An empty reference counts as bought too, including an entry that was never assigned.
        if (!bp || bp->completed() || bp->object().isDestroyed()) ++bought;
    }
    return {bought, static_cast<int>(points.size())};
}

std::string AreaProgress::textFor(int area) const {
    if (area < 0 || area >= static_cast<int>(areas.size())) return "";
    const auto [bought, total] = progress(area);
    const std::string& name = areas[static_cast<size_t>(area)].name;
    if (bought >= total) return name + ": all bought";
    return name + " " + std::to_string(bought) + "/" + std::to_string(total) + " bought";
}

void AreaProgress::onUpdate() {
    UiTextElement* text = label.get();
    const SceneObject* p = player.get();
    if (!text || !p) return;
    const int area = areaAt(p->position());
    const std::pair<int, int> counts = progress(area);
    const bool named = area >= 0 && area < static_cast<int>(areas.size());
    // labelArea_ starts at -2, which areaAt never returns, so the first update builds the text.
    if (area != labelArea_ || counts != labelProgress_ ||
        (named && areas[static_cast<size_t>(area)].name != labelName_)) {
        labelText_ = textFor(area);
        labelArea_ = area;
        labelProgress_ = counts;
        labelName_ = named ? areas[static_cast<size_t>(area)].name : std::string();
    }
    if (text->text != labelText_) text->text = labelText_;
    if (UiElement* b = bar.get()) {
        const auto [bought, total] = counts;
        const float share = total > 0 ? static_cast<float>(bought) / static_cast<float>(total) : 0.f;
        const float width = barWidth * share;
        if (b->size.x != width) {
            // Half the width change goes into the offset: growing from 40 to 60 shifts it by 10.
            b->offset.x += 0.5f * (width - b->size.x);  // grows from the track's left end
            b->size.x = width;
        }
    }
}

}  // namespace sp
