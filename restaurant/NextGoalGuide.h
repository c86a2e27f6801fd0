#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/UiImageElement.h"
#include "restaurant/GoalChooser.h"

namespace sp {

class PlayerManager;
class GameManager;

/// The kinds of place the guide can point at.
enum class GuideGoal { None, Counter, Table, Cash, BuyPoint, Hire };

struct GuideChoice {
    GuideGoal goal = GuideGoal::None;
    glm::vec3 at{0.f};  ///< the place itself: the counter, the table, the bill, the pad
};

/// The guide's kind of place for a goal of the chooser.
GuideGoal guideGoalOf(GoalKind kind);

/// Points the player at the next goal (the one the `GoalChooser` chooses): a trail of pulsing dots on the floor along the walkable
/// path from the cook to the goal, and, while the goal is off screen, a marker with the goal's
/// icon at the screen edge in its direction. After the player has completed the loop a few times
/// (collected cash `fadeAfterLoops` times) the guide fades out; it comes back while the player
/// stands idle for `idleSeconds`.
class NextGoalGuide : public Component {
public:
    Ref<PlayerManager> player;
    Ref<GameManager> money;
    std::vector<Ref<SceneObject>> dots;  ///< the trail's dots, from the cook onwards
    Ref<SceneObject> goalRing;           ///< shown on the goal itself
    Ref<UiImageElement> edgeMarker;     ///< the marker at the screen edge
    Ref<UiImageElement> edgeIcon;       ///< the goal's icon inside the marker
    float dotSpacing = 0.9f;
    float dotSize = 0.32f;
    int fadeAfterLoops = 3;
    float idleSeconds = 4.f;
    float arrivedDistance = 1.2f;  ///< the guide steps aside once the cook is this close to the goal
    float edgeMargin = 70.f;  ///< pixels between the marker's centre and the screen edge

    /// The current goal (None until the first frame).
    const GuideChoice& current() const { return choice_; }
    /// The chooser's goal behind it.
    const NextGoal& next() const { return next_; }
    /// Chooses the goal now (the guide does so every few frames while it is looked at).
    void chooseNow();
    /// 0 (faded out) .. 1 (shown).
    float visibility() const { return visibility_; }
    int loopsCompleted() const { return loops_; }

    void visitRefs(RefVisitor& v) override {
        v(player);
        v(money);
        v(dots);
        v(goalRing);
        v(edgeMarker);
        v(edgeIcon);
    }

protected:
    void onUpdate() override;

private:
    void placeTrail(const glm::vec3& from, float pulse);
    void placeMarker();
    GoalChooser chooser_;
    NextGoal next_;
    GuideChoice choice_;
    std::vector<glm::vec3> path_;
    int replanIn_ = 0;
    int loops_ = 0;
    float idle_ = 0.f;
    float visibility_ = 1.f;
    float pulse_ = 0.f;
    glm::vec3 lastPlayer_{0.f};
};

}  // namespace sp
