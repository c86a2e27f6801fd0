#pragma once
#include <cmath>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/SceneObject.h"

namespace sp {

/// The distance between two points along the floor (their heights left out): how the goal
/// chooser, the guide and the bot measure the way to a goal.
inline float flatDistance(const glm::vec3& a, const glm::vec3& b) {
    const glm::vec2 d(a.x - b.x, a.z - b.z);
    return std::sqrt(glm::dot(d, d));
}

class World;
class PlayerManager;
class GameManager;
class BuyPoint;
class UpgradePad;
class WaiterSpawner;
class Table;
class BoxCollider;
class CashStack;
class Food;

/// The things of the scene that can become goals, as one walk over it found them (in the order
/// of that walk): what `GoalChooser::pick` chooses among. Whether each still qualifies is read
/// again at every pick; only what joined the scene since (made, or switched on) is missing.
struct GoalCandidates {
    std::vector<Ref<BuyPoint>> buyPoints;
    std::vector<Ref<UpgradePad>> upgradePads;
    std::vector<Ref<WaiterSpawner>> stations;
    std::vector<Ref<Table>> tables;
    std::vector<Ref<BoxCollider>> bills;  ///< colliders of objects tagged "Money"
    std::vector<Ref<CashStack>> stacks;
    std::vector<Ref<Food>> dishes;  ///< dishes still to be picked up
};

/// The kinds of thing the cook can do next.
enum class GoalKind { None, Collect, Serve, Fetch, Buy, Hire };

/// One thing to do: where to stand for it and what it belongs to.
struct NextGoal {
    GoalKind kind = GoalKind::None;
    glm::vec3 at{0.f};        ///< where the cook stands to do it
    glm::vec3 place{0.f};     ///< the thing itself: the pad, the bill, the table, the dish's counter
    float reach = 0.3f;       ///< close enough to `at` at this distance
    Ref<SceneObject> object;  ///< the pad, bill, cash stack, table, dish or waiter station
    std::string dish;         ///< Serve and Fetch: the dish
};

/// Decides what the cook does next, from the restaurant as it stands. The on-screen guide points
/// at the goal it chooses and the player bot walks to it; both ask the same chooser.
///
/// In this order, the first kind that has a goal wins:
/// 0. standing on a pad that is being paid: stay on it while there is money (a person does not
///    step off a pad halfway either);
/// 1. the cheapest thing the money pays for now: a buy point (what is left of the part on show),
///    an upgrade level, or a waiter while there are fewer waiters than tables;
/// 2. the nearest bill lying on the floor or put away in a stack;
/// 3. the nearest table whose seated guest waits for a carried dish;
/// 4. the nearest dish on a counter that a seated guest waits for and nobody carries yet, while
///    the cook carries fewer than `maxFetched` (plus the carry upgrade's extra dishes) of those.
/// Among bills, tables and dishes the current goal is kept unless another is clearly (2 m)
/// nearer: two bills at about the same distance would otherwise win in turns.
class GoalChooser {
public:
    /// Ordered dishes fetched at once (more with the carry upgrade).
    int maxFetched = 3;
    /// How much nearer another bill, table or dish must be to replace the current goal.
    float stickiness = 2.f;
    /// Whether the cook still stands where a dish appeared is asked through Food::WasThereFirst,
    /// which also forgets a visit that ended unreported (the bot, which walks in on the strength
    /// of the answer); false: the same answer, read without changing anything (the guide, which
    /// is only looked at).
    bool settleDishVisits = false;

    /// The next goal of the cook `cook` with the money `money`. `current` is the goal being
    /// worked on (None at first); objects in `leftAlone` are passed over (for a caller that
    /// could not reach them). The same as `scan` and then `pick`.
    NextGoal choose(World& world, const PlayerManager& cook, const GameManager& money, const NextGoal& current,
                    const std::vector<const SceneObject*>& leftAlone = {}) const;

    /// Walks the scene for the things that can become goals (the costly part of a choice).
    void scan(const World& world, GoalCandidates& out) const;
    /// The next goal among `candidates` (see `choose`). Equal to `choose` as long as nothing has
    /// joined the scene since the scan: what left it, or stopped qualifying, is passed over.
    NextGoal pick(const GoalCandidates& candidates, const PlayerManager& cook, const GameManager& money,
                  const NextGoal& current, const std::vector<const SceneObject*>& leftAlone = {}) const;

private:
    mutable std::vector<Table*> tables_;  ///< the tables of a pick (kept for its memory)
};

}  // namespace sp
