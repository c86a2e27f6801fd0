#include "engine/ui/UiCanvas.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/UiButtonElement.h"
#include "engine/ui/UiElement.h"
#include "engine/ui/UiPillLayout.h"

namespace sp {

namespace {
void collect(SceneObject& o, std::vector<UiElement*>& out) {
    if (!o.activeInHierarchy()) return;
    if (auto* e = o.getComponent<UiElement>()) out.push_back(e);
    std::vector<SceneObject*> kids(o.children().begin(), o.children().end());
    std::stable_sort(kids.begin(), kids.end(), [](SceneObject* a, SceneObject* b) {
        auto* ea = a->getComponent<UiElement>();
        auto* eb = b->getComponent<UiElement>();
        return (ea ? ea->order : 0) < (eb ? eb->order : 0);
    });
    for (auto* k : kids) collect(*k, out);
}
}  // namespace

std::vector<UiElement*> UiCanvas::elementsInOrder() const {
    std::vector<UiElement*> out;
    collect(object(), out);
    return out;
}

UiButtonElement* UiCanvas::buttonAt(glm::vec2 p) const {
    auto all = elementsInOrder();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        auto* b = dynamic_cast<UiButtonElement*>(*it);
        if (!b || !b->isActiveAndEnabled()) continue;
        glm::vec2 mn, mx;
        b->screenRect(scale_, mn, mx);
        if (p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y) return b;
    }
    return nullptr;
}

float UiCanvas::scaleFor(glm::vec2 screen, float dpi, glm::vec2 reference) {
    if (screen.x <= 0.f || screen.y <= 0.f || reference.x <= 0.f || reference.y <= 0.f) return 1.f;
    // The reference is portrait; a landscape screen is matched with its sides swapped, so the
    // HUD keeps its size when the phone turns.
    const float shortSide = std::min(screen.x, screen.y), longSide = std::max(screen.x, screen.y);
    const float shortRef = std::min(reference.x, reference.y), longRef = std::max(reference.x, reference.y);
    float scale = std::min(shortSide / shortRef, longSide / longRef);
    // With a known density, a canvas unit is at most one density-independent pixel (1/160 inch):
    // a tablet shows the HUD at a phone's physical size instead of blowing it up.
    if (dpi > 0.f) scale = std::min(scale, std::max(dpi / 160.f, 0.5f));
    return scale;
}

void UiCanvas::layoutNow() {
    const Input& in = world().input();
    const glm::vec2 screen = in.screenSize();
    const SafeInsets& inset = in.safeInsets();
    scale_ = scaleFor(screen, in.screenDpi(), referenceSize);
    // Anchors are fractions of the safe area: the part of the screen no notch or bar covers.
    const glm::vec2 safeMin(inset.left, inset.bottom);
    const glm::vec2 safeSize = glm::max(screen - safeMin - glm::vec2(inset.right, inset.top), glm::vec2(1.f));
    const std::vector<UiElement*> elements = elementsInOrder();
    for (UiElement* e : elements) {
        if (!e->layout) continue;
        const glm::vec2 p = safeMin + e->anchor * safeSize + e->offset * scale_;
        glm::vec3 pos = e->object().position();
        e->object().setPosition({p.x, p.y, pos.z});
    }
    pills_.clear();
    for (UiElement* e : elements) {
        if (auto* pill = e->object().getComponent<UiPillLayout>(); pill && pill->isActiveAndEnabled()) {
            pill->apply(scale_, screen, inset, elements);
            pills_.emplace_back(*pill);
        }
    }
}

void UiCanvas::onLateUpdate() {
    // Again when a pill's text changed during the frame (a new money total), so that the frame
    // is drawn laid out.
    for (const Ref<UiPillLayout>& pill : pills_) {
        if (const UiPillLayout* p = pill.get(); p && p->stale()) {
            layoutNow();
            return;
        }
    }
}

void UiCanvas::onUpdate() {
    layoutNow();
    Input& in = world().input();
    if (in.pointerDown()) pressed_ = Ref<UiButtonElement>(buttonAt(in.pointerPosition()));
    if (in.pointerUp()) {
        UiButtonElement* b = pressed_.get();
        pressed_ = nullptr;
        if (b && b->interactable && !in.pointerCancelled() && buttonAt(in.pointerPosition()) == b) {
            ++b->clicks;
            if (b->onClick) b->onClick();
        }
    }
}

}  // namespace sp
