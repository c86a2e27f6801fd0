#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/UiImageElement.h"

namespace sp {

class PlayerManager;
class GameManager;
class FoodSpawner;

/// The kinds of place the guide can point at.
enum class GuideGoal { None, Counter, Table, Cash, BuyPoint };

/// What the guide reads from the restaurant to pick the player's next goal. Each flag says
/// whether such a place exists; its position is then the one to go to.
struct GuideState {
    bool orderWaiting = false;       ///< a seated guest waits for a dish the cook does not carry
    glm::vec3 counterAt{0.f};        ///< the counter that makes it
    std::string dishName;            ///< that dish
    bool carriesOrderedDish = false; ///< the cook carries a dish a seated guest waits for
    glm::vec3 tableAt{0.f};          ///< that guest's table
    std::string tableDish;           ///< the dish it waits for
    bool cashLying = false;          ///< bills lie on the floor or in a stack
    glm::vec3 cashAt{0.f};           ///< the nearest of them
    bool buyAffordable = false;      ///< a buy point (else an upgrade level) costs no more than the money held
    glm::vec3 buyAt{0.f};            ///< the cheapest such buy point
};

struct GuideChoice {
    GuideGoal goal = GuideGoal::None;
    glm::vec3 at{0.f};
};

/// The next goal for a state. A carried dish goes to its table first, then lying cash is
/// collected, then an affordable purchase is made; with nothing of that to do, the counter of a
/// waiting order. This runs the loop counter -> table -> cash -> buy point in that order.
GuideChoice chooseGuideGoal(const GuideState& state);

/// Points the player at the next goal: a trail of pulsing dots on the floor along the walkable
/// path from the cook to the goal, and, while the goal is off screen, a marker with the goal's
/// icon at the screen edge in its direction. After the player has completed the loop a few times
/// (collected cash `fadeAfterLoops` times) the guide fades out; it comes back while the player
/// stands idle for `idleSeconds`.
class NextGoalGuide : public Component {
public:
    Ref<PlayerManager> player;
    Ref<GameManager> money;
    Ref<FoodSpawner> station;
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

    /// Reads the state of the scene the guide chooses from.
    GuideState readState() const;
    /// The current goal (None until the first frame).
    const GuideChoice& current() const { return choice_; }
    /// 0 (faded out) .. 1 (shown).
    float visibility() const { return visibility_; }
    int loopsCompleted() const { return loops_; }

    void visitRefs(RefVisitor& v) override {
        v(player);
        v(money);
        v(station);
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
    GuideChoice choice_;
    std::vector<glm::vec3> path_;
    int replanIn_ = 0;
    int loops_ = 0;
    float idle_ = 0.f;
    float visibility_ = 1.f;
    float pulse_ = 0.f;
    glm::vec3 lastPlayer_{0.f};
    std::string dishName_;
    std::string tableDish_;
};

}  // namespace sp
