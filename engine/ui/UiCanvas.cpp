#include "engine/ui/UiCanvas.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/UiButtonElement.h"
#include "engine/ui/UiElement.h"

namespace sp {

namespace {
void collect(GameObject& o, std::vector<UiElement*>& out) {
    if (!o.activeInHierarchy()) return;
    if (auto* e = o.getComponent<UiElement>()) out.push_back(e);
    std::vector<GameObject*> kids(o.children().begin(), o.children().end());
    std::stable_sort(kids.begin(), kids.end(), [](GameObject* a, GameObject* b) {
        auto* ea = a->getComponent<UiElement>();
        auto* eb = b->getComponent<UiElement>();
        return (ea ? ea->order : 0) < (eb ? eb->order : 0);
    });
    for (auto* k : kids) collect(*k, out);
}
}  // namespace

std::vector<UiElement*> UiCanvas::elementsInOrder() const {
    std::vector<UiElement*> out;
    collect(gameObject(), out);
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

void UiCanvas::layoutNow() {
    const glm::vec2 screen = world().input().screenSize();
    scale_ = std::min(screen.x / referenceSize.x, screen.y / referenceSize.y);
    for (UiElement* e : elementsInOrder()) {
        if (!e->layout) continue;
        const glm::vec2 p = e->anchor * screen + e->offset * scale_;
        glm::vec3 pos = e->gameObject().position();
        e->gameObject().setPosition({p.x, p.y, pos.z});
    }
}

void UiCanvas::onUpdate() {
    layoutNow();
    Input& in = world().input();
    if (in.pointerDown()) pressed_ = Ref<UiButtonElement>(buttonAt(in.pointerPosition()));
    if (in.pointerUp()) {
        UiButtonElement* b = pressed_.get();
        pressed_ = nullptr;
        if (b && b->interactable && buttonAt(in.pointerPosition()) == b) {
            ++b->clicks;
            if (b->onClick) b->onClick();
        }
    }
}

}  // namespace sp
