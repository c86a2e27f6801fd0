#include "restaurant/NextGoalGuide.h"

#include <algorithm>
#include <cmath>

#include "engine/core/World.h"
#include "engine/nav/NavSystem.h"
#include "engine/render/MainCamera.h"
#include "engine/ui/UiCanvas.h"
#include "restaurant/GameManager.h"
#include "restaurant/PlayerManager.h"

namespace sp {
namespace {

/// Frames between two choices of the goal (and path queries): the scan of the scene stays cheap.
constexpr int kReplanFrames = 10;

}  // namespace

GuideGoal guideGoalOf(GoalKind kind) {
    switch (kind) {
        case GoalKind::Fetch: return GuideGoal::Counter;
        case GoalKind::Serve: return GuideGoal::Table;
        case GoalKind::Collect: return GuideGoal::Cash;
        case GoalKind::Buy: return GuideGoal::BuyPoint;
        case GoalKind::Hire: return GuideGoal::Hire;
        case GoalKind::None: break;
    }
    return GuideGoal::None;
}

void NextGoalGuide::chooseNow() {
    const PlayerManager* pm = player.get();
    if (!money) money = Ref<GameManager>(world().findFirst<GameManager>());
    const GameManager* gm = money.get();
    next_ = pm && gm ? chooser_.choose(world(), *pm, *gm, next_) : NextGoal{};
    const GuideChoice was = choice_;
    choice_ = {guideGoalOf(next_.kind), next_.place};
    // Cash gone from under the guide's arrow: one round of the loop is complete.
    if (was.goal == GuideGoal::Cash && choice_.goal != GuideGoal::Cash) ++loops_;
}

void NextGoalGuide::onUpdate() {
    // The guide is only ever looked at: with nothing shown it neither chooses nor places (and is
    // not called again until visuals are wanted).
    if (!world().visualsWanted()) {
        restUntilSeen();
        return;
    }
    const PlayerManager* pm = player.get();
    if (!pm) return;
    const float dt = world().time().deltaTime;
    const glm::vec3 at = pm->object().position();

    if (--replanIn_ <= 0) {
        replanIn_ = kReplanFrames;
        chooseNow();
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
            // On a pad the ring lies on the pad's top; round a bill it lies under the notes, which
            // it would otherwise hide.
            const float height = choice_.goal == GuideGoal::Cash ? 0.02f : 0.07f;
            ring->setPosition({choice_.at.x, height, choice_.at.z});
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
            case GuideGoal::Counter: icon->picture = next_.dish.empty() ? "Coin" : next_.dish; break;
            case GuideGoal::Table: icon->picture = next_.dish.empty() ? "Coin" : "Order " + next_.dish; break;
            case GuideGoal::Cash: icon->picture = "MoneyBill"; break;
            default: icon->picture = "Coin"; break;
        }
    }
}

}  // namespace sp
