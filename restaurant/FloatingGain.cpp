/*
 * Makes a money label rise, fade and vanish, and joins labels that start near each other. At start
 * a label reads its amount and looks for a recent one close by. If it finds one, it passes its
 * amount on and hides, while the other rewrites its text and swells briefly.
 */
#include "restaurant/FloatingGain.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "engine/core/World.h"
#include "engine/ui/WorldText.h"

namespace sp {
namespace {

/// N of a "+$N" text (0 when it has another form).
int amountOf(const std::string& text) {
    if (text.size() < 3 || text.compare(0, 2, "+$") != 0) return 0;
    int n = 0;
    // Parsing stops at the first character that is no digit, so the end check turns "+$2x" into 0;
    // a number too big for int sets err and also gives 0.
    const auto [end, err] = std::from_chars(text.data() + 2, text.data() + text.size(), n);
    return err == std::errc() && end == text.data() + text.size() ? n : 0;
}

}  // namespace

void FloatingGain::onStart() {
    auto* text = object().getComponent<WorldText>();
    if (!text) return;
    baseHeight_ = text->height;
    amount_ = amountOf(text->text);
    if (amount_ <= 0) return;
    const glm::vec3 at = object().position();
    FloatingGain* host = nullptr;
    for (FloatingGain* g : world().findAll<FloatingGain>()) {
        // A label that has not started yet still has amount 0 and is skipped, so two new labels
        // cannot join each other.
        if (g == this || g->merged_ || g->amount_ <= 0 || g->age_ > mergeAge) continue;
        const glm::vec3 d = g->object().position() - at;
        if (d.x * d.x + d.z * d.z > mergeWithin * mergeWithin) continue;
        host = g;
        break;
    }
    if (!host) return;
    host->absorb(amount_);
    merged_ = true;
    text->color.a = 0.f;
}

void FloatingGain::absorb(int amount) {
    amount_ += amount;
    if (auto* text = object().getComponent<WorldText>()) text->text = "+$" + std::to_string(amount_);
    pop_ = 1.f;  // its lifetime stays: every label goes when it would have on its own
}

void FloatingGain::onUpdate() {
    const float dt = world().time().deltaTime;
    age_ += dt;
    SceneObject& o = object();
    o.setPosition(o.position() + glm::vec3(0.f, riseSpeed * dt, 0.f));
    const float left = lifetime > 0.f ? std::clamp(1.f - age_ / lifetime, 0.f, 1.f) : 0.f;
    // The swell lasts 0.2 s at most: at 0.5 the text is 1.175 times its base height.
    pop_ = std::max(0.f, pop_ - dt * 5.f);
    if (auto* text = o.getComponent<WorldText>()) {
        text->color.a = merged_ ? 0.f : left;
        if (baseHeight_ > 0.f) text->height = baseHeight_ * (1.f + 0.35f * pop_);
    }
    if (age_ >= lifetime) world().destroy(o);
}

}  // namespace sp
