#include "engine/ui/UiCanvas.h"

#include <algorithm>
#include <typeinfo>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/ui/UiButtonElement.h"
#include "engine/ui/UiElement.h"
#include "engine/ui/UiPillLayout.h"
#include "engine/ui/UiTextElement.h"

namespace sp {

namespace {
template <class T>
void put(std::string& out, const T& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

// An object's place: its parent's world matrix and its own local transform.
void putTransform(std::string& out, const SceneObject& o) {
    put(out, o.parent() ? o.parent()->localToWorld() : glm::mat4(1.f));
    put(out, o.localPosition());
    put(out, o.localRotation());
    put(out, o.localScale());
}

void putElement(std::string& out, const UiElement& e) {
    put(out, &e);
    put(out, e.size);
    put(out, e.anchor);
    put(out, e.offset);
    put(out, e.layout);
    putTransform(out, e.object());
}
}  // namespace

const UiCanvas::Kinds& UiCanvas::kindsOf(const Component& c) const {
    const auto id = static_cast<std::size_t>(c.type().id);
    if (id >= kinds_.size()) kinds_.resize(id + 1);
    Kinds& k = kinds_[id];
    if (!k.known) {
        k.element = dynamic_cast<const UiElement*>(&c) != nullptr;
        k.pill = dynamic_cast<const UiPillLayout*>(&c) != nullptr;
        k.button = dynamic_cast<const UiButtonElement*>(&c) != nullptr;
        k.known = true;
    }
    return k;
}

UiElement* UiCanvas::elementOf(const SceneObject& o) const {
    for (const auto& c : o.components())
        if (!c->isDestroyed() && kindsOf(*c).element) return static_cast<UiElement*>(c.get());
    return nullptr;
}

UiPillLayout* UiCanvas::pillOf(const SceneObject& o) const {
    for (const auto& c : o.components())
        if (!c->isDestroyed() && kindsOf(*c).pill) return static_cast<UiPillLayout*>(c.get());
    return nullptr;
}

void UiCanvas::collect(SceneObject& o, UiElement* element, std::vector<UiElement*>& out) const {
    if (!o.activeInHierarchy()) return;
    if (element) out.push_back(element);
    // Each child's element and order are looked up once, then the children are sorted on it.
    // The children of every level wait in one buffer: a level's stretch starts at the end of its
    // parent's.
    const size_t first = kids_.size();
    for (SceneObject* k : o.children()) {
        if (!k->activeInHierarchy()) continue;
        UiElement* e = elementOf(*k);
        kids_.push_back({e ? e->order : 0, k, e});
    }
    const size_t last = kids_.size();
    // Mostly the children are in order already; a stable sort would still take a buffer for it.
    const auto byOrder = [](const Kid& a, const Kid& b) { return a.order < b.order; };
    const auto from = kids_.begin() + static_cast<std::ptrdiff_t>(first);
    if (!std::is_sorted(from, kids_.end(), byOrder)) std::stable_sort(from, kids_.end(), byOrder);
    for (size_t i = first; i < last; ++i) collect(*kids_[i].object, kids_[i].element, out);
    kids_.resize(first);
}

std::vector<UiElement*> UiCanvas::elementsInOrder() const {
    std::vector<UiElement*> out;
    collect(object(), elementOf(object()), out);
    return out;
}

void UiCanvas::describeInputs(const std::vector<UiElement*>& elements, std::string& out) const {
    out.clear();
    const Input& in = world().input();
    put(out, in.screenSize());
    put(out, in.screenDpi());
    put(out, in.safeInsets());
    put(out, referenceSize);
    put(out, scale_);
    // The layout places the elements that ask for it and fits the pills; a pill makes room for
    // the buttons beside it. Any other element neither moves nor is looked at, so it is left out
    // (a marker that code moves every frame does not make the canvas lay out again).
    for (const UiElement* e : elements) {
        const bool button = kindsOf(*e).button;
        const UiPillLayout* pill = pillOf(e->object());
        if (!e->layout && !button && !pill) continue;
        putElement(out, *e);
        put(out, button);
        put(out, pill);
        put(out, pill && pill->isActiveAndEnabled());
    }
    put(out, pills_.size());
    for (const Ref<UiPillLayout>& ref : pills_) {
        const UiPillLayout* pill = ref.get();
        put(out, pill);
        if (!pill) continue;
        put(out, pill->padding);
        put(out, pill->gap);
        put(out, pill->margin);
        put(out, pill->fontSize);
        put(out, pill->minFontSize);
        put(out, pill->minWidth);
        const UiElement* icon = pill->icon.get();
        put(out, icon);
        if (icon) putElement(out, *icon);
        const UiTextElement* label = pill->text.get();
        put(out, label);
        if (label) {
            putElement(out, *label);
            put(out, label->text.size());
            out.append(label->text);
            put(out, label->fontSize);
            put(out, label->align);
            put(out, label->bold);
            put(out, label->outline);
        }
    }
}

UiElement* UiCanvas::activeModal(const World& world) {
    UiElement* modal = nullptr;
    for (UiCanvas* canvas : world.findAll<UiCanvas>()) {
        if (!canvas->isActiveAndEnabled()) continue;
        for (UiElement* e : canvas->elementsInOrder())
            if (e->modal && e->isActiveAndEnabled()) modal = e;
    }
    return modal;
}

UiButtonElement* UiCanvas::buttonAt(glm::vec2 p) const {
    const UiElement* modal = activeModal(world());
    auto all = elementsInOrder();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (!kindsOf(**it).button) continue;
        auto* b = static_cast<UiButtonElement*>(*it);
        if (!b->isActiveAndEnabled()) continue;
        if (modal && !b->object().isDescendantOf(modal->object())) continue;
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
    const std::vector<UiElement*> elements = elementsInOrder();
    std::string before;
    describeInputs(elements, before);
    layout(elements, std::move(before));
}

void UiCanvas::layout(const std::vector<UiElement*>& elements, std::string inputsBefore) {
    ++layoutCount_;
    const Input& in = world().input();
    const glm::vec2 screen = in.screenSize();
    const SafeInsets& inset = in.safeInsets();
    scale_ = scaleFor(screen, in.screenDpi(), referenceSize);
    // Anchors are fractions of the safe area: the part of the screen no notch or bar covers.
    const glm::vec2 safeMin(inset.left, inset.bottom);
    const glm::vec2 safeSize = glm::max(screen - safeMin - glm::vec2(inset.right, inset.top), glm::vec2(1.f));
    for (UiElement* e : elements) {
        if (!e->layout) continue;
        const glm::vec2 p = safeMin + e->anchor * safeSize + e->offset * scale_;
        glm::vec3 pos = e->object().position();
        e->object().setPosition({p.x, p.y, pos.z});
    }
    pills_.clear();
    for (UiElement* e : elements) {
        if (UiPillLayout* pill = pillOf(e->object()); pill && pill->isActiveAndEnabled()) {
            pill->apply(scale_, screen, inset, elements);
            pills_.emplace_back(*pill);
        }
    }
    // A layout that changed nothing it reads is where the canvas rests: the same inputs give
    // the same result, so frames that find them unchanged need no layout.
    describeInputs(elements, inputs_);
    settled_ = inputs_ == inputsBefore;
}

void UiCanvas::layoutAfterChange() {
    if (!world().visualsWanted()) {
        owed_ = true;
        return;
    }
    layoutIfChanged();
}

float UiCanvas::scale() const {
    catchUp();
    return scale_;
}

void UiCanvas::catchUp() const {
    if (!owed_) return;
    owed_ = false;
    // The frames skipped would each have laid out once more while the inputs changed; the layout
    // rests after a few rounds (a pill reads the buttons the round before placed).
    auto* self = const_cast<UiCanvas*>(this);
    for (int round = 0; round < 8; ++round) {
        const int before = layoutCount_;
        self->layoutIfChanged();
        if (layoutCount_ == before) break;
    }
}

void UiCanvas::layoutIfChanged() {
    std::vector<UiElement*>& elements = elements_;
    elements.clear();
    collect(object(), elementOf(object()), elements);
    describeInputs(elements, scratch_);
    if (!settled_ || scratch_ != inputs_) layout(elements, scratch_);
}

void UiCanvas::onLateUpdate() {
    if (!world().visualsWanted()) {
        owed_ = true;
        return;
    }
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
    Input& in = world().input();
    if (world().visualsWanted()) {
        owed_ = false;
        layoutIfChanged();
    } else {
        owed_ = true;
        // A press is tested against the buttons where a frame's layout would have put them.
        if (in.pointerDown() || in.pointerUp()) catchUp();
    }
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
