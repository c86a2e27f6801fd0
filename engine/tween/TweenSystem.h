#pragma once
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <unordered_map>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/core/HandleTable.h"
#include "engine/core/Ref.h"
#include "engine/tween/Easing.h"
#include "engine/tween/TweenHandle.h"

namespace sp {

class SceneObject;
class World;
class TweenSystem;

/// Whether a tween works on the world transform or on the transform relative to the parent.
enum class TweenSpace { World, Local };

/// Returned by the start functions of TweenSystem to configure the new tween at once:
///     tweens.jump(item, target, 2.f, 1, 0.3f, TweenSpace::Local).onComplete([..] { .. });
class TweenBuilder {
  public:
    TweenBuilder(TweenSystem& system, TweenHandle handle) : system_(&system), handle_(handle) {}
    TweenBuilder& ease(Ease ease);
    /// Number of runs; -1 restarts from the beginning forever (its completion never fires).
    TweenBuilder& loops(int count);
    /// Called once when the tween ends by itself (not when it is killed or its target dies).
    TweenBuilder& onComplete(std::function<void()> callback);
    TweenHandle handle() const { return handle_; }
    operator TweenHandle() const { return handle_; }

  private:
    TweenSystem* system_;
    TweenHandle handle_;
};

/// Tweens of scene objects, advanced after the frame's per-frame moments (afterUpdate) by the
/// frame's game time: at time scale 0 every tween stands still.
///
/// Each tween is bound to its target's handle. A tween whose target no longer exists ends
/// silently, without its completion; destroying an object kills its tweens at once. A kill
/// (kill, killTarget) never fires the completion either. Start values are taken when the tween
/// is started; a tween started inside a completion callback first moves in the next update.
class TweenSystem : public EngineSystem {
  public:
    /// Adds itself to the world's systems and listens for destroyed objects.
    explicit TweenSystem(World& world);
    ~TweenSystem() override;
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    static constexpr Ease kDefaultEase = Ease::OutQuad;

    /// Moves the target's position (world) or local position (local) to `to`.
    TweenBuilder move(SceneObject& target, const glm::vec3& to, float duration,
                      TweenSpace space = TweenSpace::World);
    /// Moves to `to` while hopping `jumps` times up to `height` above the straight path (along
    /// +Y of the space). The end point is met exactly.
    TweenBuilder jump(SceneObject& target, const glm::vec3& to, float height, int jumps, float duration,
                      TweenSpace space = TweenSpace::World);
    /// Turns the target towards Euler angles (degrees), counting every degree from the start
    /// angles: a target of 360 from 0 is one full turn, not none.
    TweenBuilder rotate(SceneObject& target, const glm::vec3& eulerDegrees, float duration,
                        TweenSpace space = TweenSpace::World);
    /// Bounces the local scale: it reaches start + punch at the first peak, swings back and
    /// forth `vibrato` half-swings in all (the backward swings scaled by elasticity 0..1), fading
    /// out to exactly the start scale. Easing does not apply.
    TweenBuilder punchScale(SceneObject& target, const glm::vec3& punch, float duration, int vibrato,
                            float elasticity);

    bool isActive(TweenHandle handle) const;
    /// Stops a tween where it is; its completion does not fire.
    void kill(TweenHandle handle);
    /// Stops every tween of the target where it is; no completion fires. Returns how many.
    int killTarget(const SceneObject& target);
    /// Running tweens of the target.
    int countOf(const SceneObject& target) const;
    size_t activeCount() const { return pool_.size(); }

    void afterUpdate(World& world) override;
    /// Advances every tween by dt seconds (afterUpdate passes the frame's game time).
    void update(float dt);

  private:
    friend class TweenBuilder;
    enum class Kind { Move, Jump, Rotate, Punch };
    struct Tween {
        Kind kind = Kind::Move;
        TweenSpace space = TweenSpace::World;
        Ease ease = kDefaultEase;
        Ref<SceneObject> target;
        uint64_t targetKey = 0;
        int loops = 1;
        int loopsDone = 0;
        float duration = 0.f;
        float elapsed = 0.f;
        glm::vec3 from{0.f};
        glm::vec3 to{0.f};
        float height = 0.f;    // jump
        int count = 1;         // jump: number of hops; punch: half-swings
        float elasticity = 1;  // punch
        std::function<void()> onComplete;
    };

    TweenBuilder start(SceneObject& target, Kind kind, float duration, TweenSpace space);
    Tween* find(TweenHandle handle);
    void apply(Tween& t, SceneObject& object, float progress) const;
    void release(TweenHandle handle);
    void compact();

    World* world_;
    int listener_ = 0;
    HandleTable<Tween> pool_;
    std::vector<TweenHandle> active_;  // in start order; handles of ended ones are dropped by compact
    size_t ended_ = 0;                 // ended handles still in active_
    std::unordered_map<uint64_t, std::vector<TweenHandle>> byTarget_;
    bool updating_ = false;
};

}  // namespace sp
