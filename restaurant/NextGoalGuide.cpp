#include "restaurant/NextGoalGuide.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/World.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/MainCamera.h"
#include "engine/ui/UiCanvas.h"
#include "restaurant/BuyPoint.h"
#include "restaurant/CashStack.h"
#include "restaurant/Food.h"
#include "restaurant/FoodSpawner.h"
#include "restaurant/GameManager.h"
#include "restaurant/PlayerManager.h"
#include "restaurant/Table.h"
#include "restaurant/UpgradePad.h"

namespace sp {
namespace {

float flatDistance(const glm::vec3& a, const glm::vec3& b) {
    const glm::vec2 d(a.x - b.x, a.z - b.z);
    return std::sqrt(glm::dot(d, d));
}

bool waits(const Table& t) { return t.isFull && t.isCustomerSit && !t.isFoodDelivered; }

/// Frames between two choices of the goal (and path queries): the scan of the scene stays cheap.
constexpr int kReplanFrames = 10;

}  // namespace

GuideChoice chooseGuideGoal(const GuideState& s) {
    if (s.carriesOrderedDish) return {GuideGoal::Table, s.tableAt};
    if (s.cashLying) return {GuideGoal::Cash, s.cashAt};
    if (s.buyAffordable) return {GuideGoal::BuyPoint, s.buyAt};
    if (s.orderWaiting) return {GuideGoal::Counter, s.counterAt};
    return {};
}

GuideState NextGoalGuide::readState() const {
    GuideState s;
    const PlayerManager* pm = player.get();
    if (!pm) return s;
    const glm::vec3 at = pm->object().position();
    World& w = const_cast<NextGoalGuide*>(this)->world();
    const std::vector<Table*> tables = w.findAll<Table>();

    // A carried dish that a waiting guest ordered: the nearest such table.
    float best = std::numeric_limits<float>::max();
    std::vector<std::string> carried;
    for (const Ref<Food>& ref : pm->collectedFood) {
        const Food* dish = ref.get();
        if (!dish) continue;
        carried.push_back(dish->foodName);
        for (const Table* t : tables)
            if (waits(*t) && t->orderedFoodName == dish->foodName) {
                const float d = flatDistance(at, t->object().position());
                if (d < best) {
                    best = d;
                    s.carriesOrderedDish = true;
                    s.tableAt = t->object().position();
                    s.tableDish = dish->foodName;
                }
            }
    }

    // Bills on the floor (collectable once their collider is on) and stacks with put-away bills.
    best = std::numeric_limits<float>::max();
    auto cash = [&](const glm::vec3& p) {
        const float d = flatDistance(at, p);
        if (d < best) {
            best = d;
            s.cashLying = true;
            s.cashAt = p;
        }
    };
    w.forEachActive<BoxCollider>([&](const BoxCollider* box) {
        if (box->object().compareTag("Money")) cash(box->object().position());
    });
    w.forEachActive<CashStack>([&](const CashStack* stack) {
        if (stack->putAwayCount() > 0) cash(stack->object().position());
    });

    // The cheapest buy point the money pays for now.
    if (const GameManager* gm = money.get()) {
        int cheapest = std::numeric_limits<int>::max();
        w.forEachActive<BuyPoint>([&](const BuyPoint* bp) {
            if (bp->completed() || bp->purchaseAmount > gm->collectedMoney || bp->purchaseAmount >= cheapest) return;
            cheapest = bp->purchaseAmount;
            s.buyAffordable = true;
            s.buyAt = bp->object().position();
        });
        // With no buy point in reach, the cheapest upgrade level the money pays for.
        if (!s.buyAffordable)
            w.forEachActive<UpgradePad>([&](const UpgradePad* pad) {
                if (!pad->forSale() || pad->remaining() > gm->collectedMoney || pad->remaining() >= cheapest) return;
                cheapest = pad->remaining();
                s.buyAffordable = true;
                s.buyAt = pad->object().position();
            });
    }

    // An order that no carried dish answers: the counter of that dish. The guest the player can
    // see comes first (its bubble shows the same dish as the guide), then the nearest one.
    if (const FoodSpawner* fs = station.get()) {
        const MainCamera* cam = MainCamera::findMain(w);
        auto onScreen = [&](const Table* t) {
            if (!cam) return false;
            const glm::vec2 view = glm::vec2(cam->viewport());
            const glm::vec3 p = cam->worldToScreen(t->object().position() + glm::vec3(0.f, 1.f, 1.f));
            return p.z > 0.f && p.x >= 0.f && p.y >= 0.f && p.x <= view.x && p.y <= view.y;
        };
        struct Waiting {
            const Table* table;
            bool seen;
            float distance;
        };
        std::vector<Waiting> order;
        for (const Table* t : tables)
            if (waits(*t)) order.push_back({t, onScreen(t), flatDistance(at, t->object().position())});
        std::stable_sort(order.begin(), order.end(), [](const Waiting& a, const Waiting& b) {
            if (a.seen != b.seen) return a.seen;
            return a.distance < b.distance;
        });
        for (const Waiting& wt : order) {
            const Table* t = wt.table;
            if (std::find(carried.begin(), carried.end(), t->orderedFoodName) != carried.end()) continue;
            for (size_t i = 0; i < fs->food.size() && i < fs->foodTakingPoint.size(); ++i) {
                const Food* kind = fs->food[i].get();
                const SceneObject* taking = fs->foodTakingPoint[i].get();
                if (!kind || !taking || kind->foodName != t->orderedFoodName) continue;
                s.orderWaiting = true;
                s.counterAt = taking->position();
                s.dishName = kind->foodName;
                break;
            }
            if (s.orderWaiting) break;
        }
    }
    return s;
}

void NextGoalGuide::onUpdate() {
    // The guide is only ever looked at: with nothing shown it neither chooses nor places.
    if (!world().visualsWanted()) return;
    const PlayerManager* pm = player.get();
    if (!pm) return;
    if (!money) money = Ref<GameManager>(world().findFirst<GameManager>());
    const float dt = world().time().deltaTime;
    const glm::vec3 at = pm->object().position();

    if (--replanIn_ <= 0) {
        replanIn_ = kReplanFrames;
        const GuideState state = readState();
        const GuideChoice next = chooseGuideGoal(state);
        // Cash gone from under the guide's arrow: one round of the loop is complete.
        if (choice_.goal == GuideGoal::Cash && next.goal != GuideGoal::Cash) ++loops_;
        choice_ = next;
        dishName_ = state.dishName;
        tableDish_ = state.tableDish;
        path_.clear();
        if (choice_.goal != GuideGoal::None) {
            if (NavSystem* nav = world().system<NavSystem>()) path_ = nav->surface().findPath(at, choice_.at);
            if (path_.size() < 2) path_ = {at, choice_.at};
        }
    }

    // Standing still brings the guide back; after a few rounds of the loop it fades out.
    idle_ = flatDistance(at, lastPlayer_) < 0.01f ? idle_ + dt : 0.f;
    lastPlayer_ = at;
    // Nothing to show the way to while the cook is already there.
    const bool arrived = flatDistance(at, choice_.at) < arrivedDistance;
    const bool wanted =
        choice_.goal != GuideGoal::None && !arrived && (loops_ < fadeAfterLoops || idle_ >= idleSeconds);
    const float step = dt * 2.f;
    visibility_ = wanted ? std::min(1.f, visibility_ + step) : std::max(0.f, visibility_ - step);

    pulse_ += dt;
    placeTrail(at, pulse_);
    placeMarker();
}

void NextGoalGuide::placeTrail(const glm::vec3& from, float pulse) {
    // Walk the path from the cook's current position, a dot every dotSpacing metres, skipping the
    // first metre (under the cook) and stopping short of the goal, where the ring is.
    std::vector<glm::vec3> points;
    if (visibility_ > 0.f && !path_.empty()) {
        std::vector<glm::vec3> line = path_;
        line.front() = from;
        float next = 1.f;
        float walked = 0.f;
        const float total = [&] {
            float t = 0.f;
            for (size_t i = 1; i < line.size(); ++i) t += flatDistance(line[i - 1], line[i]);
            return t;
        }();
        for (size_t i = 1; i < line.size() && points.size() < dots.size(); ++i) {
            const float len = flatDistance(line[i - 1], line[i]);
            while (next <= walked + len && next < total - 0.8f && points.size() < dots.size()) {
                const float f = len > 1e-4f ? (next - walked) / len : 0.f;
                points.push_back(glm::mix(line[i - 1], line[i], f));
                next += dotSpacing;
            }
            walked += len;
        }
    }
    for (size_t i = 0; i < dots.size(); ++i) {
        SceneObject* dot = dots[i].get();
        if (!dot) continue;
        const bool shown = i < points.size();
        if (dot->activeSelf() != shown) dot->setActive(shown);
        if (!shown) continue;
        // A wave runs along the trail towards the goal.
        const float wave = 0.5f + 0.5f * std::sin(pulse * 6.f - static_cast<float>(i) * 0.9f);
        const float size = dotSize * visibility_ * (0.7f + 0.5f * wave);
        dot->setPosition({points[i].x, 0.06f, points[i].z});
        dot->setLocalScale({size, 0.03f, size});
    }
    if (SceneObject* ring = goalRing.get()) {
        const bool shown = visibility_ > 0.f && choice_.goal != GuideGoal::None;  // fades with the trail
        if (ring->activeSelf() != shown) ring->setActive(shown);
        if (shown) {
            const float size = (1.3f + 0.25f * std::sin(pulse * 5.f)) * visibility_;
            ring->setPosition({choice_.at.x, 0.07f, choice_.at.z});
            ring->setLocalScale({size, 0.03f, size});
        }
    }
}

void NextGoalGuide::placeMarker() {
    UiImageElement* marker = edgeMarker.get();
    if (!marker) return;
    const MainCamera* cam = MainCamera::findMain(world());
    bool show = false;
    glm::vec2 p(0.f);
    if (cam && visibility_ > 0.f && choice_.goal != GuideGoal::None) {
        const glm::vec2 view = glm::vec2(cam->viewport());
        const glm::vec3 s = cam->worldToScreen(choice_.at + glm::vec3(0.f, 0.5f, 0.f));
        const bool onScreen = s.z > 0.f && s.x >= 0.f && s.x <= view.x && s.y >= 0.f && s.y <= view.y;
        if (!onScreen) {
            // From the screen's centre towards the goal, to where that line meets the margin.
            const glm::vec2 centre = view * 0.5f;
            glm::vec2 dir = glm::vec2(s) - centre;
            if (s.z <= 0.f) dir = -dir;  // behind the camera: the projection is mirrored
            if (glm::dot(dir, dir) < 1e-6f) dir = {0.f, -1.f};
            const glm::vec2 half = glm::max(centre - glm::vec2(edgeMargin), glm::vec2(1.f));
            const float k = std::min(half.x / std::max(std::abs(dir.x), 1e-4f), half.y / std::max(std::abs(dir.y), 1e-4f));
            p = centre + dir * k;
            show = true;
        }
    }
    SceneObject& o = marker->object();
    if (o.activeSelf() != show) o.setActive(show);
    if (!show) return;
    o.setPosition({p.x, p.y, 0.f});
    marker->color.a = visibility_;
    if (UiImageElement* icon = edgeIcon.get()) {
        icon->object().setPosition({p.x, p.y, 0.f});
        icon->color.a = visibility_;
        switch (choice_.goal) {
            case GuideGoal::Counter: icon->picture = dishName_.empty() ? "Coin" : dishName_; break;
            case GuideGoal::Table: icon->picture = tableDish_.empty() ? "Coin" : "Order " + tableDish_; break;
            case GuideGoal::Cash: icon->picture = "MoneyBill"; break;
            default: icon->picture = "Coin"; break;
        }
    }
}

}  // namespace sp
