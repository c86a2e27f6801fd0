#include "restaurant/GoalChooser.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/ColliderShape.h"
#include "restaurant/BuyPoint.h"
#include "restaurant/CashStack.h"
#include "restaurant/Food.h"
#include "restaurant/FoodSpawner.h"
#include "restaurant/GameManager.h"
#include "restaurant/PlayerManager.h"
#include "restaurant/Table.h"
#include "restaurant/UpgradePad.h"
#include "restaurant/WaiterSpawner.h"

namespace sp {
namespace {

/// The carry upgrade's dishes beyond the five of level 0.
constexpr int kBaseCarried = 5;

/// The candidate while it is in the scene, switched on (what a walk over the scene would visit).
template <class T>
T* live(const Ref<T>& ref) {
    T* t = ref.get();
    return t && t->isActiveAndEnabled() ? t : nullptr;
}

/// Whether the dish appeared around `carrier` and the carrier has not left it since (it is taken
/// only when the carrier walks in again). Reads what Food::WasThereFirst reads, changing nothing.
bool wasThereFirst(const Food& dish, const SceneObject& carrier) {
    const auto& inside = dish.carriersInsideAtSpawn;
    if (std::none_of(inside.begin(), inside.end(), [&](const Ref<SceneObject>& r) { return r.get() == &carrier; }))
        return false;
    const Collider* own = dish.object().getComponent<Collider>();
    if (!own) return false;
    const WorldShape shape = own->worldShape();
    for (const auto& c : carrier.components()) {
        const auto* collider = dynamic_cast<const Collider*>(c.get());
        if (collider && collider->isActiveAndEnabled() && shapesOverlap(collider->worldShape(), shape)) return true;
    }
    return false;
}

}  // namespace

NextGoal GoalChooser::choose(World& world, const PlayerManager& cook, const GameManager& money,
                             const NextGoal& current, const std::vector<const SceneObject*>& leftAlone) const {
    GoalCandidates candidates;
    scan(world, candidates);
    return pick(candidates, cook, money, current, leftAlone);
}

void GoalChooser::scan(const World& world, GoalCandidates& out) const {
    out.buyPoints.clear();
    out.upgradePads.clear();
    out.stations.clear();
    out.tables.clear();
    out.bills.clear();
    out.stacks.clear();
    out.dishes.clear();
    world.forEachActive<BuyPoint>([&](BuyPoint* bp) { out.buyPoints.emplace_back(bp); });
    world.forEachActive<UpgradePad>([&](UpgradePad* up) { out.upgradePads.emplace_back(up); });
    world.forEachActive<WaiterSpawner>([&](WaiterSpawner* ws) { out.stations.emplace_back(ws); });
    world.forEachActive<Table>([&](Table* t) { out.tables.emplace_back(t); });
    world.forEachActive<BoxCollider>([&](BoxCollider* box) {
        if (box->object().compareTag("Money")) out.bills.emplace_back(box);
    });
    world.forEachActive<CashStack>([&](CashStack* stack) { out.stacks.emplace_back(stack); });
    world.forEachActive<Food>([&](Food* dish) {
        if (dish->goToPlayerBack) out.dishes.emplace_back(dish);  // a dish taken never comes back
    });
}

NextGoal GoalChooser::pick(const GoalCandidates& candidates, const PlayerManager& cook, const GameManager& money,
                           const NextGoal& current, const std::vector<const SceneObject*>& leftAlone) const {
    const glm::vec3 from = cook.object().position();
    auto isLeftAlone = [&](const SceneObject& o) {
        return std::find(leftAlone.begin(), leftAlone.end(), &o) != leftAlone.end();
    };
    NextGoal best;
    float bestDistance = std::numeric_limits<float>::max();
    // The nearest of several candidates; the current goal's object counts as `stickiness` nearer.
    auto consider = [&](GoalKind kind, const glm::vec3& at, const glm::vec3& place, float reach, SceneObject& object,
                        const std::string& dish) {
        if (isLeftAlone(object)) return;
        const float keep = current.object.get() == &object ? stickiness : 0.f;
        const float d = flatDistance(from, at) - keep;
        if (d < bestDistance) {
            bestDistance = d;
            best = NextGoal{kind, at, place, reach, object.ref(), dish};
        }
    };
    auto pad = [](GoalKind kind, SceneObject& o) { return NextGoal{kind, o.position(), o.position(), 0.3f, o.ref(), {}}; };
    const int32_t held = money.collectedMoney;

    // 0. Standing on a pad that is being paid: stay until it is paid or the money runs out (bills
    //    lying about wait).
    if (current.kind == GoalKind::Buy && held >= 1)
        if (SceneObject* o = current.object.get())
            if (o->activeInHierarchy() && flatDistance(from, o->position()) < 0.5f) {
                const BuyPoint* bp = o->getComponent<BuyPoint>();
                const UpgradePad* up = o->getComponent<UpgradePad>();
                if ((bp && !bp->completed()) || (up && up->forSale())) return pad(GoalKind::Buy, *o);
            }

    // 1. The cheapest thing the money pays for now.
    std::vector<Table*>& tables = tables_;
    tables.clear();
    for (const Ref<Table>& ref : candidates.tables)
        if (Table* t = live(ref)) tables.push_back(t);
    int cheapest = std::numeric_limits<int>::max();
    for (const Ref<BuyPoint>& ref : candidates.buyPoints) {
        BuyPoint* bp = live(ref);
        if (!bp || bp->completed() || isLeftAlone(bp->object())) continue;
        const int price = bp->shownRemaining();
        if (price > held || price >= cheapest) continue;
        cheapest = price;
        best = pad(GoalKind::Buy, bp->object());
    }
    for (const Ref<UpgradePad>& ref : candidates.upgradePads) {
        UpgradePad* up = live(ref);
        if (!up || !up->forSale() || isLeftAlone(up->object())) continue;
        const int price = up->remaining();
        if (price > held || price >= cheapest) continue;
        cheapest = price;
        best = pad(GoalKind::Buy, up->object());
    }
    const int wantedWaiters = static_cast<int>(tables.size());
    for (const Ref<WaiterSpawner>& ref : candidates.stations) {
        WaiterSpawner* ws = live(ref);
        if (ws && held >= ws->buyAmount && ws->buyAmount < cheapest && ws->waitersCount < wantedWaiters &&
            ws->HasRoom() && !isLeftAlone(ws->object())) {
            cheapest = ws->buyAmount;
            best = pad(GoalKind::Hire, ws->object());
        }
    }
    if (best.kind != GoalKind::None) return best;

    // 2. Bills lying on the floor (collectable: their collider is on), and bills put away in a
    //    stack, which come back when the cook walks into them.
    static const std::string kNoDish;
    for (const Ref<BoxCollider>& ref : candidates.bills) {
        BoxCollider* box = live(ref);
        if (!box) continue;
        SceneObject& o = box->object();
        if (o.compareTag("Money")) consider(GoalKind::Collect, o.position(), o.position(), 0.3f, o, kNoDish);
    }
    for (const Ref<CashStack>& ref : candidates.stacks) {
        CashStack* stack = live(ref);
        if (!stack || stack->putAwayCount() == 0) continue;
        // A stack none of whose bills can come nearer than the best so far would change nothing.
        const float keep = current.object.get() == &stack->object() ? stickiness : 0.f;
        if (stack->putAwayNoNearerThan(from) - keep >= bestDistance) continue;
        const glm::vec3 at = stack->nearestPutAway(from);
        consider(GoalKind::Collect, at, at, 0.3f, stack->object(), kNoDish);
    }
    if (best.kind != GoalKind::None) return best;

    // 3. A carried dish that a seated, unserved guest ordered: stand at the table's front edge,
    //    inside its trigger volume.
    for (const Ref<Food>& ref : cook.collectedFood) {
        const Food* dish = ref.get();
        if (!dish) continue;
        for (Table* t : tables)
            if (t->isFull && t->isCustomerSit && !t->isFoodDelivered && t->orderedFoodName == dish->foodName) {
                const glm::vec3 place = t->object().position();
                consider(GoalKind::Serve, place + glm::vec3(0.f, 0.f, -1.05f), place, 0.25f, t->object(), dish->foodName);
            }
    }
    if (best.kind != GoalKind::None) return best;

    // 4. A dish that a seated guest waits for and nobody carries yet. Dishes picked up on the way
    //    past a counter do not count against the few fetched on purpose.
    int carriedWanted = 0;
    for (const Ref<Food>& ref : cook.collectedFood)
        if (const Food* dish = ref.get())
            for (const Table* t : tables)
                if (t->isCustomerSit && !t->isFoodDelivered && t->orderedFoodName == dish->foodName) {
                    ++carriedWanted;
                    break;
                }
    const int fetched = maxFetched + std::max(0, cook.maxCarried - kBaseCarried);
    if (carriedWanted >= fetched || cook.IsFull()) return best;
    std::vector<std::string> wanted;
    for (const Table* t : tables)
        if (t->isCustomerSit && !t->isFoodDelivered) wanted.push_back(t->orderedFoodName);
    for (const Ref<Food>& ref : cook.collectedFood)
        if (const Food* dish = ref.get()) {
            auto it = std::find(wanted.begin(), wanted.end(), dish->foodName);
            if (it != wanted.end()) wanted.erase(it);
        }
    if (wanted.empty()) return best;
    for (const Ref<Food>& ref : candidates.dishes) {
        Food* dish = live(ref);
        if (!dish || !dish->goToPlayerBack) continue;
        if (std::find(wanted.begin(), wanted.end(), dish->foodName) == wanted.end()) continue;
        // The dish sits on a counter: walk up to the counter's front (towards its taking point).
        // A dish that appeared around the cook is taken only when the cook walks in again: step
        // back out of it first.
        const glm::vec3 on = dish->object().position();
        glm::vec3 out(0.f, 0.f, -1.f);
        glm::vec3 place(on.x, 0.f, on.z);
        if (FoodSpawner* station = dish->_FoodSpawner.get()) {
            const auto index = static_cast<size_t>(dish->foodIndex);
            if (index < station->foodTakingPoint.size())
                if (SceneObject* taking = station->foodTakingPoint[index].get()) {
                    place = taking->position();
                    const glm::vec3 d(place.x - on.x, 0.f, place.z - on.z);
                    if (glm::dot(d, d) > 1e-6f) out = glm::normalize(d);
                }
        }
        const bool first = settleDishVisits ? dish->WasThereFirst(cook.object()) : wasThereFirst(*dish, cook.object());
        const float backOff = first ? 1.75f : 0.45f;
        consider(GoalKind::Fetch, glm::vec3(on.x, 0.f, on.z) + out * backOff, place, 0.25f, dish->object(),
                 dish->foodName);
    }
    return best;
}

}  // namespace sp
