#pragma once
#include <glm/glm.hpp>
#include <cstdint>
#include <vector>

#include "engine/core/EngineSystem.h"
#include "engine/core/SceneObject.h"
#include "restaurant/GoalChooser.h"

namespace sp {

class Input;
class AdScreen;
class GameManager;
class PlayerManager;
class OfflineEarnings;

/// Plays the game like a person, through the same input path: it drags on the screen to steer
/// the joystick and taps buttons at their place on screen. Where to go next is the
/// `GoalChooser`'s choice (the same the on-screen guide shows); the bot adds only how to get there:
/// the walkable path, leaving alone for a while what it cannot reach, tapping the hire button.
class PlayerBot : public EngineSystem {
public:
    explicit PlayerBot(Input& input) : input_(input) { chooser_.settleDishVisits = true; }

    void beginFrame(World& world) override;

    /// The ads' views on the screen: the bot waits out a rewarded ad, closes the other full-screen
    /// ads once it may, and presses the reward-cash button every rewardPressSeconds of game time
    /// (0: never).
    void setAds(AdScreen* screen, double rewardPressSeconds) {
        adScreen_ = screen;
        rewardPressSeconds_ = rewardPressSeconds;
        nextRewardPress_ = rewardPressSeconds;
    }
    int adsClosed() const { return adsClosed_; }

    /// What the bot is doing (diagnostics).
    using Goal = GoalKind;
    Goal goal() const { return goal_; }
    /// The goal being worked on.
    const NextGoal& target() const { return target_; }

    /// The chooser's goal for now, passing over what the bot has given up for a while: a pick
    /// among what the last walk over the scene found, walking it again first when a component
    /// has been made or switched on since (the bot asks this every frame).
    NextGoal decide(World& world);
    /// The same choice after a fresh walk over the scene (for tests: always equal to decide).
    NextGoal freshChoice(World& world);
    /// Walks over the scene so far.
    int64_t scans() const { return scans_; }

private:
    void steerTowards(World& world, const glm::vec3& player, const glm::vec3& target);
    void release();
    /// Drops the targets whose time out is over or that are gone.
    void forgetExpired(World& world);
    bool tapHireButton(World& world);
    /// Taps COLLECT while the "While you were away" panel is open.
    bool tapAwayCollect(World& world);
    bool handleAds(World& world);
    void tap(glm::vec2 at);
    /// The scene's single player and game manager, looked up once and kept while they are
    /// active (looked up again when one is gone or switched off).
    PlayerManager* playerManager(World& world);
    GameManager* gameManager(World& world);

    Input& input_;
    Ref<PlayerManager> playerManager_;
    Ref<GameManager> gameManager_;
    Ref<OfflineEarnings> offlineEarnings_;  ///< the earnings while away, looked up as the others
    GoalChooser chooser_;
    GoalCandidates candidates_;  ///< what the last walk over the scene found
    bool scanned_ = false;
    uint64_t scannedAt_ = 0;  ///< the world's switched-on count at that walk
    int64_t scans_ = 0;
    Goal goal_ = Goal::None;
    NextGoal target_;
    std::vector<glm::vec3> path_;
    glm::vec3 pathGoal_{1e9f};
    bool dragging_ = false;
    glm::vec2 anchor_{0.f};
    int replanIn_ = 0;
    int tapCooldown_ = 0;
    int tapPhase_ = 0;
    glm::vec2 tapAt_{0.f};
    glm::vec3 lastPosition_{0.f};
    int stuckFrames_ = 0;
    int stuckRounds_ = 0;
    Ref<SceneObject> progressObject_;  ///< the target whose approach is being watched
    glm::vec3 progressPosition_{0.f};
    float bestDistance_ = 0.f;
    double progressUntil_ = 0.0;
    struct GivenUp {
        Ref<SceneObject> object;
        double until;
    };
    std::vector<GivenUp> givenUp_;
    std::vector<const SceneObject*> leftAlone_;  ///< the given-up objects, for the chooser
    AdScreen* adScreen_ = nullptr;
    double rewardPressSeconds_ = 0.0;
    double nextRewardPress_ = 0.0;
    int adsClosed_ = 0;
};

}  // namespace sp
