#include "bot/PlayerBot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/ads_sdk/AdNetwork.h"
#include "engine/ads_sdk/AdScreen.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/BoxCollider.h"
#include "restaurant/CashStack.h"
#include "engine/ui/UiButtonElement.h"
#include "engine/ui/UiCanvas.h"
#include "restaurant/BuyPoint.h"
#include "restaurant/Food.h"
#include "restaurant/FoodSpawner.h"
#include "restaurant/GameManager.h"
#include "restaurant/PlayerManager.h"
#include "restaurant/OfflineEarnings.h"
#include "restaurant/Table.h"
#include "restaurant/UpgradePad.h"
#include "restaurant/WaiterSpawner.h"

namespace sp {
namespace {

float flatDistance(const glm::vec3& a, const glm::vec3& b) {
    const glm::vec2 d(a.x - b.x, a.z - b.z);
    return std::sqrt(glm::dot(d, d));
}

constexpr int kMaxCarried = 3;
/// Seconds without getting closer to a target before it is left alone.
constexpr double kProgressSeconds = 6.0;

template <class T>
T* kept(World& world, Ref<T>& ref) {
    T* t = ref.get();
    if (!t || !t->isActiveAndEnabled()) {
        t = world.findFirst<T>();
        ref = Ref<T>(t);
    }
    return t;
}

}  // namespace

PlayerManager* PlayerBot::playerManager(World& world) { return kept(world, playerManager_); }
GameManager* PlayerBot::gameManager(World& world) { return kept(world, gameManager_); }

PlayerBot::Target PlayerBot::choose(World& world, const glm::vec3& player) {
    Target best;
    float bestDistance = std::numeric_limits<float>::max();
    forgetExpired(world);
    auto consider = [&](Goal goal, const glm::vec3& at, float reach, SceneObject& object, float bias = 0.f) {
        if (isGivenUp(object)) return;
        // Stick with the current target unless another is clearly nearer: two bills at about the
        // same distance would otherwise win in turns and the player would only turn on the spot.
        const float stickiness = target_.object.get() == &object ? 2.f : 0.f;
        const float d = flatDistance(player, at) + bias - stickiness;
        if (d < bestDistance) {
            bestDistance = d;
            best = Target{goal, at, reach, object.ref()};
        }
    };

    PlayerManager* pm = playerManager(world);
    GameManager* gm = gameManager(world);
    if (!pm || !gm) return best;
    std::vector<Table*> tables = world.findAll<Table>();

    // 0. Standing on a pad that is being paid: stay until it is paid or the money runs out (bills
    //    lying about wait; a person does not step off a pad halfway either).
    if (target_.goal == Goal::Buy && gm->collectedMoney >= 1)
        if (SceneObject* o = target_.object.get())
            if (o->activeInHierarchy() && flatDistance(player, o->position()) < 0.5f) {
                const BuyPoint* bp = o->getComponent<BuyPoint>();
                const UpgradePad* pad = o->getComponent<UpgradePad>();
                if ((bp && !bp->completed()) || (pad && pad->forSale())) return Target{Goal::Buy, o->position(), 0.3f, o->ref()};
            }

    // 1. The cheapest thing the money pays for now: a buy point (what is left of the part on
    //    show), an upgrade level, or a waiter while there are fewer waiters than tables.
    int cheapest = std::numeric_limits<int>::max();
    world.forEachActive<BuyPoint>([&](BuyPoint* bp) {
        if (bp->completed() || isGivenUp(bp->object())) return;
        const int price = bp->shownRemaining();
        if (price > gm->collectedMoney || price >= cheapest) return;
        cheapest = price;
        best = Target{Goal::Buy, bp->object().position(), 0.3f, bp->object().ref()};
    });
    world.forEachActive<UpgradePad>([&](UpgradePad* pad) {
        if (!pad->forSale() || isGivenUp(pad->object())) return;
        const int price = pad->remaining();
        if (price > gm->collectedMoney || price >= cheapest) return;
        cheapest = price;
        best = Target{Goal::Buy, pad->object().position(), 0.3f, pad->object().ref()};
    });
    const int wantedWaiters = static_cast<int>(tables.size());
    for (WaiterSpawner* ws : world.findAll<WaiterSpawner>()) {
        if (gm->collectedMoney >= ws->buyAmount && ws->buyAmount < cheapest && ws->waitersCount < wantedWaiters &&
            ws->HasRoom() && !isGivenUp(ws->object())) {
            cheapest = ws->buyAmount;
            best = Target{Goal::Hire, ws->object().position(), 0.3f, ws->object().ref()};
        }
    }
    if (best.goal != Goal::Idle) return best;

    // 2. Bills lying on the floor (collectable: their collider is on).
    world.forEachActive<BoxCollider>([&](BoxCollider* box) {
        SceneObject& o = box->object();
        if (o.compareTag("Money")) consider(Goal::Collect, o.position(), 0.3f, o);
    });
    //    Bills put away in a stack come back when the player walks into it.
    world.forEachActive<CashStack>([&](CashStack* stack) {
        if (stack->putAwayCount() > 0)
            consider(Goal::Collect, stack->nearestPutAway(player), 0.3f, stack->object());
    });
    if (best.goal != Goal::Idle) return best;

    // 3. A carried dish that a seated, unserved table ordered.
    for (auto& ref : pm->collectedFood) {
        Food* dish = ref.get();
        if (!dish) continue;
        for (Table* t : tables) {
            if (t->isFull && t->isCustomerSit && !t->isFoodDelivered && t->orderedFoodName == dish->foodName) {
                // Stand at the table's front edge, inside its trigger volume.
                consider(Goal::Serve, t->object().position() + glm::vec3(0.f, 0.f, -1.05f), 0.25f, t->object());
            }
        }
    }
    if (best.goal != Goal::Idle) return best;

    // 4. A dish that a seated customer waits for and nobody carries yet. Dishes picked up on the
    //    way past a counter do not count against the few the bot fetches on purpose.
    int carriedWanted = 0;
    for (auto& ref : pm->collectedFood)
        if (Food* dish = ref.get())
            for (Table* t : tables)
                if (t->isCustomerSit && !t->isFoodDelivered && t->orderedFoodName == dish->foodName) {
                    ++carriedWanted;
                    break;
                }
    // The carry upgrade lets the bot fetch more at once.
    const int maxFetched = kMaxCarried + std::max(0, pm->maxCarried - 5);
    if (carriedWanted < maxFetched && !pm->IsFull()) {
        std::vector<std::string> wanted;
        for (Table* t : tables)
            if (t->isCustomerSit && !t->isFoodDelivered) wanted.push_back(t->orderedFoodName);
        for (auto& ref : pm->collectedFood)
            if (Food* dish = ref.get()) {
                auto it = std::find(wanted.begin(), wanted.end(), dish->foodName);
                if (it != wanted.end()) wanted.erase(it);
            }
        if (!wanted.empty()) {
            for (Food* dish : world.findAll<Food>()) {
                if (!dish->goToPlayerBack) continue;
                if (std::find(wanted.begin(), wanted.end(), dish->foodName) == wanted.end()) continue;
                // The dish sits on a counter: walk up to the counter's front (towards the
                // counter's taking point). A dish that appeared around the cook is taken only
                // when the cook walks in again: step back out of it first.
                const glm::vec3 at = dish->object().position();
                glm::vec3 out(0.f, 0.f, -1.f);
                if (FoodSpawner* station = dish->_FoodSpawner.get()) {
                    const auto index = static_cast<size_t>(dish->foodIndex);
                    if (index < station->foodTakingPoint.size())
                        if (SceneObject* taking = station->foodTakingPoint[index].get()) {
                            const glm::vec3 d(taking->position().x - at.x, 0.f, taking->position().z - at.z);
                            if (glm::dot(d, d) > 1e-6f) out = glm::normalize(d);
                        }
                }
                const float backOff = dish->WasThereFirst(pm->object()) ? 1.75f : 0.45f;
                consider(Goal::Fetch, glm::vec3(at.x, 0.f, at.z) + out * backOff, 0.25f, dish->object());
            }
            if (best.goal != Goal::Idle) return best;
        }
    }

    return best;
}

void PlayerBot::forgetExpired(World& world) {
    const double now = world.time().time;
    givenUp_.erase(std::remove_if(givenUp_.begin(), givenUp_.end(),
                                  [now](const GivenUp& g) { return g.until <= now || !g.object.alive(); }),
                   givenUp_.end());
}

bool PlayerBot::isGivenUp(const SceneObject& object) const {
    for (const GivenUp& g : givenUp_)
        if (g.object.get() == &object) return true;
    return false;
}

void PlayerBot::release() {
    if (dragging_) input_.pushPointerUp(anchor_);
    dragging_ = false;
}

void PlayerBot::steerTowards(World& world, const glm::vec3& player, const glm::vec3& target) {
    // Follow the walkable surface's path around tables and counters.
    if (NavSystem* nav = world.system<NavSystem>()) {
        if (flatDistance(target, pathGoal_) > 0.05f || path_.empty() || --replanIn_ <= 0) {
            path_ = nav->surface().findPath(player, target);
            pathGoal_ = target;
            replanIn_ = 30;
            if (!path_.empty()) path_.erase(path_.begin());
        }
        while (!path_.empty() && flatDistance(player, path_.front()) < 0.2f) path_.erase(path_.begin());
    }
    const glm::vec3 next = path_.empty() ? target : (path_.size() == 1 ? target : path_.front());
    glm::vec2 dir(next.x - player.x, next.z - player.z);
    const float len = std::sqrt(glm::dot(dir, dir));
    if (len < 1e-4f) {
        release();
        return;
    }
    dir /= len;
    const glm::vec2 screen = input_.screenSize();
    if (!dragging_) {
        anchor_ = {screen.x * 0.5f, screen.y * 0.25f};
        input_.pushPointerDown(anchor_);
        dragging_ = true;
        return;
    }
    // Screen right is world +x, screen up is world +z.
    input_.pushPointerMove(anchor_ + dir * 40.f);
}

bool PlayerBot::tapHireButton(World& world) {
    for (WaiterSpawner* ws : world.findAll<WaiterSpawner>()) {
        SceneObject* menu = ws->buyWaiterMenu.get();
        UiButtonElement* button = ws->buyButton.get();
        UiCanvas* canvas = world.findFirst<UiCanvas>();
        if (!menu || !menu->activeInHierarchy() || !button || !button->interactable || !canvas) continue;
        glm::vec2 mn, mx;
        button->screenRect(canvas->scale(), mn, mx);
        tapAt_ = (mn + mx) * 0.5f;
        return true;
    }
    return false;
}

bool PlayerBot::tapAwayCollect(World& world) {
    // The "While you were away" panel: the bot takes the money as it is (COLLECT).
    OfflineEarnings* away = world.findFirst<OfflineEarnings>();
    SceneObject* panel = away ? away->panel.get() : nullptr;
    if (!panel || !panel->activeInHierarchy()) return false;
    release();
    if (tapCooldown_ > 0) return true;
    SceneObject* o = world.findObject("CollectButton");
    UiButtonElement* button = o ? o->getComponent<UiButtonElement>() : nullptr;
    UiCanvas* canvas = world.findFirst<UiCanvas>();
    if (!button || !canvas) return false;
    glm::vec2 mn, mx;
    button->screenRect(canvas->scale(), mn, mx);
    tap((mn + mx) * 0.5f);
    return true;
}

void PlayerBot::tap(glm::vec2 at) {
    release();
    tapAt_ = at;
    input_.pushPointerDown(tapAt_);
    tapPhase_ = 1;
}

bool PlayerBot::handleAds(World& world) {
    if (!adScreen_) return false;
    if (adScreen_->fullScreenOpen()) {
        release();
        // A rewarded ad is watched to the end (the reward is the point); any other is closed as
        // soon as its close control works.
        if (adScreen_->openFormat() != AdFormat::Rewarded && adScreen_->closable()) {
            const ScreenRect r = adScreen_->closeRect();
            tap({r.x + r.w * 0.5f, r.y + r.h * 0.5f});
            ++adsClosed_;
        }
        return true;
    }
    if (rewardPressSeconds_ > 0.0 && world.time().time >= nextRewardPress_ && tapCooldown_ == 0) {
        nextRewardPress_ = world.time().time + rewardPressSeconds_;
        SceneObject* o = world.findObject("RewardCashButton");
        UiButtonElement* button = o ? o->getComponent<UiButtonElement>() : nullptr;
        UiCanvas* canvas = world.findFirst<UiCanvas>();
        if (button && button->interactable && canvas) {
            glm::vec2 mn, mx;
            button->screenRect(canvas->scale(), mn, mx);
            tap((mn + mx) * 0.5f);
            return true;
        }
    }
    return false;
}

void PlayerBot::beginFrame(World& world) {
    PlayerManager* pm = playerManager(world);
    if (!pm) return;
    const glm::vec3 player = pm->object().position();

    // A tap in progress: down this frame, up the next.
    if (tapPhase_ == 1) {
        input_.pushPointerUp(tapAt_);
        tapPhase_ = 0;
        tapCooldown_ = 20;
        return;
    }
    if (tapCooldown_ > 0) --tapCooldown_;
    if (handleAds(world)) return;
    if (tapAwayCollect(world)) return;

    target_ = choose(world, player);
    goal_ = target_.goal;
    if (goal_ == Goal::Idle) {
        release();
        return;
    }
    const float d = flatDistance(player, target_.position);
    // A target the bot gets no closer to for a few seconds (a bill under a table, a spot pushed
    // against a counter) is left alone for a while.
    const double now = world.time().time;
    if (target_.object != progressObject_ || flatDistance(target_.position, progressPosition_) > 0.5f) {
        progressObject_ = target_.object;
        progressPosition_ = target_.position;
        bestDistance_ = d;
        progressUntil_ = now + kProgressSeconds;
    } else if (d < bestDistance_ - 0.1f || (goal_ == Goal::Buy && d < 0.5f)) {
        // Standing on a buy point pays it off bit by bit: that is progress too.
        bestDistance_ = d;
        progressUntil_ = now + kProgressSeconds;
    } else if (now > progressUntil_) {
        givenUp_.push_back({target_.object, now + 30.0});
        progressObject_ = Ref<SceneObject>();
        release();
        path_.clear();
        return;
    }
    if (goal_ == Goal::Hire && d < 0.9f) {
        release();
        if (tapCooldown_ == 0 && tapHireButton(world)) {
            input_.pushPointerDown(tapAt_);
            tapPhase_ = 1;
        }
        return;
    }
    if (d <= target_.reach || (goal_ == Goal::Buy && d < 0.5f)) {
        release();
        return;
    }
    // Unstick: a drag that moved nothing for a while starts over with a fresh path; a target
    // that stays out of reach for long is left alone for a while.
    if (dragging_ && flatDistance(player, lastPosition_) < 0.005f) {
        if (++stuckFrames_ > 20) {
            release();
            path_.clear();
            stuckFrames_ = 0;
            if (++stuckRounds_ > 6) {
                givenUp_.push_back({target_.object, world.time().time + 30.0});
                stuckRounds_ = 0;
            }
            return;
        }
    } else if (flatDistance(player, lastPosition_) > 0.02f) {
        stuckFrames_ = 0;
        stuckRounds_ = 0;
    }
    lastPosition_ = player;
    steerTowards(world, player, target_.position);
}

}  // namespace sp
