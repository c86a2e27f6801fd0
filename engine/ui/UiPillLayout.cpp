/*
 * Fits a pill around one row of optional icon and label, shrinking the text when screen edges or
 * neighbouring buttons leave too little room. UiCanvas calls apply after placing the anchored
 * elements, because the pill's centre and the buttons' rectangles are read from their current
 * positions. The text fitted there is remembered, and stale compares the label with it so that the
 * canvas can lay out again in the same frame.
 */
#include "engine/ui/UiPillLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/TextMetrics.h"
#include "engine/ui/UiButtonElement.h"
#include "engine/ui/UiElement.h"
#include "engine/ui/UiTextElement.h"

namespace sp {

bool UiPillLayout::stale() const {
    const UiTextElement* label = text.get();
    return label && label->text != laidOut_;
}

void UiPillLayout::apply(float scale, glm::vec2 screen, const SafeInsets& insets,
                         const std::vector<UiElement*>& elements) {
    auto* pill = getComponent<UiElement>();
    UiTextElement* label = text.get();
    if (!pill || !label || scale <= 0.f) return;
    UiElement* iconElement = icon.get();
    const glm::vec3 at = object().position();
    const float height = pill->size.y * scale;
    const float top = at.y + height * 0.5f, bottom = at.y - height * 0.5f;

    // Room: a half-width, as the pill stays centred on its anchor point.
    float half = std::min(at.x - insets.left, screen.x - insets.right - at.x) - margin * scale;
    for (UiElement* e : elements) {
        auto* button = dynamic_cast<UiButtonElement*>(e);
        if (!button || e == pill) continue;
        glm::vec2 mn, mx;
        e->screenRect(scale, mn, mx);
        if (mn.y >= top + margin * scale || mx.y <= bottom - margin * scale) continue;  // another row
        // A button that spans the pill's centre line matches neither branch and leaves the room
        // unchanged.
        if (mn.x >= at.x) half = std::min(half, mn.x - at.x - margin * scale);
        else if (mx.x <= at.x) half = std::min(half, at.x - mx.x - margin * scale);
    }
    const float iconWidth = iconElement ? iconElement->size.x * scale : 0.f;
    const float fixed = (2.f * padding + (iconElement ? gap : 0.f)) * scale + iconWidth;
    const float room = std::max(0.f, 2.f * half - fixed);

    // The text at its own size, or the largest size that fits the room.
    const int minPx = std::max(1, static_cast<int>(std::lround(minFontSize * scale)));
    // Starts from the pill's own fontSize, not the label's, which is overwritten below; text
    // shrunk once can therefore grow back.
    int px = std::max(minPx, static_cast<int>(std::lround(fontSize * scale)));
    float width = TextMetrics::width(label->text, px, label->bold, label->outline);
    if (width > room && width > 0.f) {
        // Scales by the overshoot: 30 px text 120 wide in a room of 90 gives floor(22.5) = 22 px.
        // Width need not follow size exactly, so it is measured again and stepped down, stopping
        // at minPx even if the text still overflows.
        px = std::max(minPx, static_cast<int>(std::floor(static_cast<float>(px) * room / width)));
        width = TextMetrics::width(label->text, px, label->bold, label->outline);
        while (width > room && px > minPx) width = TextMetrics::width(label->text, --px, label->bold, label->outline);
    }
    pixelSize_ = px;
    fits_ = width <= room;
    laidOut_ = label->text;

    // The smallest width gives way to neighbours; the content never does.
    const float pillWidth = std::max(std::min(minWidth * scale, 2.f * half), fixed + width);
    const glm::vec3 s = object().lossyScale();
    // Divides out the factors screenRect multiplies by, so the rectangle comes out pillWidth
    // pixels wide; a zero object scale counts as 1.
    pill->size.x = pillWidth / (scale * (s.x != 0.f ? s.x : 1.f));
    const float left = at.x - pillWidth * 0.5f;
    float textLeft = left + padding * scale;
    if (iconElement) {
        const glm::vec3 p = iconElement->object().position();
        iconElement->object().setPosition({textLeft + iconWidth * 0.5f, at.y, p.z});
        textLeft += iconWidth + gap * scale;
    }
    // Centred in what is left of the pill when the pill is wider than its content.
    const float textRight = at.x + pillWidth * 0.5f - padding * scale;
    const float centre = (textLeft + textRight) * 0.5f;
    label->fontSize = static_cast<float>(px) / scale;
    label->size.x = width / scale;
    label->align = UiTextElement::Align::Center;
    const glm::vec3 p = label->object().position();
    label->object().setPosition({centre, at.y, p.z});
}

}  // namespace sp
