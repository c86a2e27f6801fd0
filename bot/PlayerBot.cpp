#include "bot/PlayerBot.h"

#include <algorithm>
#include <cmath>

#include "engine/ads_sdk/AdNetwork.h"
#include "engine/ads_sdk/AdScreen.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/nav/NavSystem.h"
#include "engine/ui/UiButtonElement.h"
#include "engine/ui/UiCanvas.h"
#include "restaurant/GameManager.h"
#include "restaurant/PlayerManager.h"
#include "restaurant/OfflineEarnings.h"
#include "restaurant/WaiterSpawner.h"

namespace sp {
namespace {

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

NextGoal PlayerBot::decide(World& world) {
    PlayerManager* pm = playerManager(world);
    GameManager* gm = gameManager(world);
    if (!pm || !gm) return {};
    forgetExpired(world);
    leftAlone_.clear();
    for (const GivenUp& g : givenUp_)
        if (const SceneObject* o = g.object.get()) leftAlone_.push_back(o);
    // The walk over the scene is redone only when it could find more: when a component has been
    // made or switched on since. The pick among what it found reads everything else that can
    // change about them (and passes over what is gone), so it equals a choice after a fresh walk.
    const uint64_t switchedOn = world.switchedOnCount();
    if (!scanned_ || switchedOn != scannedAt_) {
        chooser_.scan(world, candidates_);
        scanned_ = true;
        scannedAt_ = switchedOn;
        ++scans_;
    }
    return chooser_.pick(candidates_, *pm, *gm, target_, leftAlone_);
}

NextGoal PlayerBot::freshChoice(World& world) {
    PlayerManager* pm = playerManager(world);
    GameManager* gm = gameManager(world);
    if (!pm || !gm) return {};
    forgetExpired(world);
    std::vector<const SceneObject*> leftAlone;
    for (const GivenUp& g : givenUp_)
        if (const SceneObject* o = g.object.get()) leftAlone.push_back(o);
    return chooser_.choose(world, *pm, *gm, target_, leftAlone);
}

void PlayerBot::forgetExpired(World& world) {
    const double now = world.time().time;
    givenUp_.erase(std::remove_if(givenUp_.begin(), givenUp_.end(),
                                  [now](const GivenUp& g) { return g.until <= now || !g.object.alive(); }),
                   givenUp_.end());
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
    OfflineEarnings* away = kept(world, offlineEarnings_);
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

    target_ = decide(world);
    goal_ = target_.kind;
    if (goal_ == Goal::None) {
        release();
        return;
    }
    const float d = flatDistance(player, target_.at);
    // A target the bot gets no closer to for a few seconds (a bill under a table, a spot pushed
    // against a counter) is left alone for a while.
    const double now = world.time().time;
    if (target_.object != progressObject_ || flatDistance(target_.at, progressPosition_) > 0.5f) {
        progressObject_ = target_.object;
        progressPosition_ = target_.at;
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
    steerTowards(world, player, target_.at);
}

}  // namespace sp
