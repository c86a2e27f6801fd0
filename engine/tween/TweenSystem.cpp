/*
 * Runs timed changes of position, rotation and scale on scene objects. The start methods put a
 * tween into the pool and list its handle twice: in active_ for the update order and in byTarget_
 * for lookup by object. The world drives update through afterUpdate, which advances each live
 * tween, writes its value to the object and, at the end, releases it before calling its
 * completion. Release clears the pool and byTarget_ at once but leaves dead handles in active_
 * until compact, so indices hold still during an update.
 */
#include "engine/tween/TweenSystem.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

namespace sp {

namespace {
// Slot and generation share one number: slot 2 with generation 5 gives 0x200000005. An object of
// another generation in the same slot therefore has a different key.
uint64_t keyOf(const SceneObject& object) {
    const RefBase r = object.refBase();
    return (static_cast<uint64_t>(r.slot) << 32) | r.gen;
}
}  // namespace

// ---------------------------------------------------------------- builder

TweenBuilder& TweenBuilder::ease(Ease ease) {
    // The builder holds only a handle, so a setting made after the tween has ended is ignored.
    if (auto* t = system_->find(handle_)) t->ease = ease;
    return *this;
}

TweenBuilder& TweenBuilder::loops(int count) {
    // A negative count means endless and is stored as -1; 0 is raised to a single play.
    if (auto* t = system_->find(handle_)) t->loops = count < 0 ? -1 : std::max(1, count);
    return *this;
}

TweenBuilder& TweenBuilder::onComplete(std::function<void()> callback) {
    if (auto* t = system_->find(handle_)) t->onComplete = std::move(callback);
    return *this;
}

// ---------------------------------------------------------------- system

TweenSystem::TweenSystem(World& world) : world_(&world) {
    world.addSystem(this);
    // The listener captures this, so the destructor has to remove it while the world is still
    // running.
    listener_ = world.addDestroyListener([this](SceneObject& object) { killTarget(object); });
}

TweenSystem::~TweenSystem() {
    // Only a world that is still running knows this system; a torn-down world is left alone.
    if (World::current() == world_) {
        world_->removeDestroyListener(listener_);
        world_->removeSystem(this);
    }
}

TweenBuilder TweenSystem::start(SceneObject& target, Kind kind, float duration, TweenSpace space) {
    const TweenHandle handle = pool_.insert(Tween{});
    // This reference holds only until the pool changes again, which is why the callers look the
    // tween up anew by handle.
    Tween& t = *pool_.get(handle);
    t.kind = kind;
    t.space = space;
    t.target = Ref<SceneObject>(target);
    t.targetKey = keyOf(target);
    // A negative duration becomes 0, and such a tween reaches its end value on the next update.
    t.duration = std::max(0.f, duration);
    active_.push_back(handle);
    byTarget_[t.targetKey].push_back(handle);
    return TweenBuilder(*this, handle);
}

TweenBuilder TweenSystem::move(SceneObject& target, const glm::vec3& to, float duration, TweenSpace space) {
    TweenBuilder b = start(target, Kind::Move, duration, space);
    Tween& t = *find(b.handle());
    // The starting point is read now, not at the first update, and in the same space the tween
    // will write to.
    t.from = space == TweenSpace::World ? target.position() : target.localPosition();
    t.to = to;
    return b;
}

TweenBuilder TweenSystem::jump(SceneObject& target, const glm::vec3& to, float height, int jumps,
                               float duration, TweenSpace space) {
    TweenBuilder b = start(target, Kind::Jump, duration, space);
    Tween& t = *find(b.handle());
    t.from = space == TweenSpace::World ? target.position() : target.localPosition();
    t.to = to;
    t.height = height;
    t.count = std::max(1, jumps);
    return b;
}

TweenBuilder TweenSystem::rotate(SceneObject& target, const glm::vec3& eulerDegrees, float duration,
                                 TweenSpace space) {
    TweenBuilder b = start(target, Kind::Rotate, duration, space);
    Tween& t = *find(b.handle());
    t.from = space == TweenSpace::World ? target.eulerAngles() : target.localEulerAngles();
    t.to = eulerDegrees;
    return b;
}

TweenBuilder TweenSystem::punchScale(SceneObject& target, const glm::vec3& punch, float duration, int vibrato,
                                     float elasticity) {
    TweenBuilder b = start(target, Kind::Punch, duration, TweenSpace::Local);
    Tween& t = *find(b.handle());
    t.from = target.localScale();
    // For a punch, `to` holds the offset added to the starting scale, not a scale to arrive at.
    t.to = punch;
    t.count = std::max(1, vibrato);
    t.elasticity = std::clamp(elasticity, 0.f, 1.f);
    return b;
}

TweenSystem::Tween* TweenSystem::find(TweenHandle h) {
    return pool_.get(h);
}

bool TweenSystem::isActive(TweenHandle h) const { return const_cast<TweenSystem*>(this)->find(h) != nullptr; }

// A kill does not fire the completion.
void TweenSystem::kill(TweenHandle h) {
    if (find(h)) release(h);
}

// A kill does not fire the completion.
int TweenSystem::killTarget(const SceneObject& target) {
    auto it = byTarget_.find(keyOf(target));
    if (it == byTarget_.end()) return 0;
    // A copy, because release removes handles from the list and erases the list once it is empty.
    const std::vector<TweenHandle> handles = it->second;
    int killed = 0;
    for (TweenHandle h : handles)
        if (find(h)) {
            release(h);
            ++killed;
        }
    return killed;
}

int TweenSystem::countOf(const SceneObject& target) const {
    auto it = byTarget_.find(keyOf(target));
    return it == byTarget_.end() ? 0 : static_cast<int>(it->second.size());
}

void TweenSystem::release(TweenHandle handle) {
    Tween* found = find(handle);
    if (!found) return;
    const Tween& t = *found;
    // The key saved at the start finds the list even when the object itself is gone. It is read
    // before pool_.erase, since t refers into the pool.
    auto it = byTarget_.find(t.targetKey);
    if (it != byTarget_.end()) {
        auto& list = it->second;
        list.erase(std::remove(list.begin(), list.end(), handle), list.end());
        if (list.empty()) byTarget_.erase(it);
    }
    pool_.erase(handle);  // the handle answers "gone" from now on, also once the slot is reused
    ++ended_;
}

void TweenSystem::compact() {
    if (ended_ == 0) return;
    active_.erase(
        std::remove_if(active_.begin(), active_.end(), [this](TweenHandle h) { return !find(h); }),
        active_.end());
    ended_ = 0;
}

void TweenSystem::afterUpdate(World& world) { update(world.time().deltaTime); }

void TweenSystem::update(float dt) {
    compact();
    updating_ = true;
    const size_t count = active_.size();  // tweens started by callbacks wait for the next update
    for (size_t k = 0; k < count; ++k) {
        // The handle is copied because a callback may start tweens and make active_ reallocate.
        const TweenHandle handle = active_[k];
        Tween* found = find(handle);
        // An earlier callback in this pass may have killed this tween.
        if (!found) continue;
        Tween& t = *found;
        SceneObject* object = t.target.get();
        if (!object || object->isDestroyed()) {  // the target is gone: end silently
            release(handle);
            continue;
        }
        t.elapsed += dt;
        const float progress = t.duration > 0.f ? t.elapsed / t.duration : 1.f;
        if (progress < 1.f) {
            apply(t, *object, progress);
            continue;
        }
        // With loops = 3, loopsDone goes to 1 and then 2; the third time 2 + 1 < 3 fails and the
        // tween completes.
        if (t.loops < 0 || t.loopsDone + 1 < t.loops) {  // restart from the beginning
            ++t.loopsDone;
            // Time past the end carries over: 1.3 s of a 1 s tween restarts at 0.3 s. A duration
            // of 0 skips fmod, which would return NaN, and holds the end value.
            t.elapsed = t.duration > 0.f ? std::fmod(t.elapsed, t.duration) : 0.f;
            apply(t, *object, t.duration > 0.f ? t.elapsed / t.duration : 1.f);
            continue;
        }
        apply(t, *object, 1.f);
        // The callback is moved out first because release destroys the tween that holds it. When
        // it runs, the handle is already gone, so it can start or kill tweens freely.
        std::function<void()> done = std::move(t.onComplete);
        release(handle);  // `t` may move once the callback starts tweens
        if (done) done();
    }
    updating_ = false;
    compact();
}

void TweenSystem::apply(Tween& t, SceneObject& object, float progress) const {
    const float e = evaluateEase(t.ease, progress);
    switch (t.kind) {
        case Kind::Move:
        case Kind::Jump: {
            glm::vec3 p = t.from + (t.to - t.from) * e;
            if (t.kind == Kind::Jump && progress < 1.f) {
                // Hops follow raw progress and so take equal time, while the path along the ground
                // is eased. With 2 jumps, progress 0.25 gives phase 0.5, where 4 * 0.5 * 0.5 = 1
                // lifts by the full height.
                const float hop = progress * static_cast<float>(t.count);
                const float phase = hop - std::floor(hop);
                p.y += t.height * 4.f * phase * (1.f - phase);
            }
            if (progress >= 1.f) p = t.to;  // the end point is met exactly
            if (t.space == TweenSpace::World)
                object.setPosition(p);
            else
                object.setLocalPosition(p);
            break;
        }
        case Kind::Rotate: {
            // Each angle is interpolated as a plain number: 350 to 10 passes through 180, not
            // through 360.
            const glm::vec3 angles = progress >= 1.f ? t.to : t.from + (t.to - t.from) * e;
            if (t.space == TweenSpace::World)
                object.setEulerAngles(angles);
            else
                object.setLocalEulerAngles(angles);
            break;
        }
        case Kind::Punch: {
            // `count` half-swings of a sine; full strength up to the first peak, then a linear fade.
            const float p = std::clamp(progress, 0.f, 1.f);
            // For 4 half-swings the first peak is at 0.125. At 0.375 the sine is -1; elasticity
            // 0.5 halves it and the envelope of 0.625 / 0.875 leaves about -0.36 of the punch. The
            // count is at least 1, so the divisor below stays at 0.5 or more. The ease has no
            // effect here.
            const float firstPeak = 0.5f / static_cast<float>(t.count);
            float wave = std::sin(glm::pi<float>() * static_cast<float>(t.count) * p);
            if (wave < 0.f) wave *= t.elasticity;
            const float envelope = p <= firstPeak ? 1.f : (1.f - p) / (1.f - firstPeak);
            // The end writes the starting scale itself, so no rounding error remains.
            object.setLocalScale(p >= 1.f ? t.from : t.from + t.to * wave * envelope);
            break;
        }
    }
}

}  // namespace sp
