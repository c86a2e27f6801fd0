#pragma once
// Steering the shipped restaurant's player with a held finger, for tests that play through the
// real input path.

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <glm/glm.hpp>

#include "app/GameSession.h"
#include "engine/nav/NavSystem.h"
#include "restaurant/PlayerManager.h"

namespace sp::test {

inline float flatDistance(const glm::vec3& a, const glm::vec3& b) {
    return glm::length(glm::vec2(a.x - b.x, a.z - b.z));
}

/// Steers the player with a held finger, like a person would: press once, then keep the finger
/// off the press point in the wanted direction (screen right = world +x, screen up = world +z).
/// Waypoints come from the walkable surface, so the player walks around tables and counters.
class FingerSteering {
public:
    /// Where the finger's presses, moves and lifts go (screen pixels, origin bottom-left) and
    /// how one frame passes. By default: Input's injection and a 1/60 s step of the session.
    struct Hooks {
        std::function<void(glm::vec2)> down, move, up;
        std::function<void()> frame;
    };

    explicit FingerSteering(GameSession& game) : FingerSteering(game, Hooks{}) {}
    FingerSteering(GameSession& game, Hooks hooks) : game_(game), hooks_(std::move(hooks)) {
        if (!hooks_.down) hooks_.down = [this](glm::vec2 p) { game_.input().pushPointerDown(p); };
        if (!hooks_.move) hooks_.move = [this](glm::vec2 p) { game_.input().pushPointerMove(p); };
        if (!hooks_.up) hooks_.up = [this](glm::vec2 p) { game_.input().pushPointerUp(p); };
        if (!hooks_.frame) hooks_.frame = [this] { game_.step(1.f / 60.f); };
    }
    FingerSteering(const FingerSteering&) = delete;
    FingerSteering& operator=(const FingerSteering&) = delete;

    /// One frame towards target; true (and the finger lifted) once within reach.
    bool toward(const glm::vec3& target, float reach) {
        const glm::vec3 at = player();
        if (flatDistance(at, target) <= reach) {
            release();
            hooks_.frame();
            return true;
        }
        if (flatDistance(target, goal_) > 0.05f || --replanIn_ <= 0) {
            path_ = game_.world().system<NavSystem>()->surface().findPath(at, target);
            if (!path_.empty()) path_.erase(path_.begin());
            goal_ = target;
            replanIn_ = 20;
        }
        while (path_.size() > 1 && flatDistance(at, path_.front()) < 0.2f) path_.erase(path_.begin());
        const glm::vec3 next = path_.size() > 1 ? path_.front() : target;
        glm::vec2 dir(next.x - at.x, next.z - at.z);
        const float len = glm::length(dir);
        Input& input = game_.input();
        if (!held_) {
            press_ = {input.screenSize().x * 0.5f, input.screenSize().y * 0.25f};
            hooks_.down(press_);
            held_ = true;
        } else if (len > 1e-4f) {
            hooks_.move(press_ + dir / len * 40.f);
        }
        hooks_.frame();
        return false;
    }
    /// Lifts the finger (if it is down) and lets one frame pass.
    void idle() {
        release();
        hooks_.frame();
    }

private:
    glm::vec3 player() { return game_.world().findFirst<PlayerManager>()->object().position(); }
    void release() {
        if (held_) hooks_.up(press_);
        held_ = false;
        goal_ = glm::vec3(std::numeric_limits<float>::max());
    }

    GameSession& game_;
    Hooks hooks_;
    std::vector<glm::vec3> path_;
    glm::vec3 goal_{std::numeric_limits<float>::max()};
    int replanIn_ = 0;
    bool held_ = false;
    glm::vec2 press_{0.f};
};

}  // namespace sp::test
