#include "restaurant/Customer.h"

#include <algorithm>

#include <cmath>
#include <cstring>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/Collider.h"
#include "engine/render/MainCamera.h"
#include "restaurant/CustomerSpawner.h"
#include "restaurant/RunStats.h"
#include "restaurant/Table.h"

namespace sp {
namespace {

/// Turns from toward to by at most maxDegrees.
glm::quat rotateTowards(const glm::quat& from, const glm::quat& to, float maxDegrees) {
    const float d = glm::clamp(std::fabs(glm::dot(from, to)), 0.f, 1.f);
    const float angle = glm::degrees(2.f * std::acos(d));
    if (angle <= 1e-4f) return to;
    const float t = std::min(1.f, maxDegrees / angle);
    return glm::normalize(glm::slerp(from, to, t));
}

template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

glm::quat parentRotation(const SceneObject& o) {
    return o.parent() ? o.parent()->rotation() : glm::quat(1.f, 0.f, 0.f, 0.f);
}

}  // namespace

void Customer::onStart() {
    SceneObject* area = object().parent();
    if (area) {
        // The area holds every customer and its characters' parts: the few spawners are looked
        // up through their own list instead.
        if (CustomerSpawner* spawner = world().firstInSubtree<CustomerSpawner>(*area))
            _CustomerSpawner = Ref<CustomerSpawner>(spawner);
    }
    agent = Ref<NavAgent>(getComponent<NavAgent>());
    if (auto* a = agent.get()) a->updateRotation = true;
    tables.clear();
    if (area)
        for (Table* t : world().allInSubtree<Table>(*area)) tables.emplace_back(t);
    if (Table* t = CheckTableAvalable()) {
        claim(*t);
    } else {
        // Nobody may loop for ever on a full restaurant: wait at the spawn point and look again.
        invokeRepeating("FindFreeTable", 1.f, 1.f);
    }
}

void Customer::FindFreeTable() {
    if (table) {
        cancelInvoke("FindFreeTable");
        return;
    }
    tables.clear();
    if (SceneObject* area = object().parent())
        for (Table* t : world().allInSubtree<Table>(*area)) tables.emplace_back(t);
    if (Table* t = CheckTableAvalable()) {
        cancelInvoke("FindFreeTable");
        claim(*t);
    }
}

void Customer::claim(Table& t) {
    table = Ref<Table>(t);
    walkStartedAt_ = time().time;
    if (auto* a = agent.get()) {
        if (SceneObject* chair = t.chairTransform.get()) a->setDestination(chair->position());
    }
    t.isFull = true;
}

Table* Customer::CheckTableAvalable() {
    // The draw repeats until it finds a free table; it is only started when one exists.
    bool anyFree = false;
    for (auto& t : tables)
        if (t && !t->isFull) anyFree = true;
    if (!anyFree) return nullptr;
    const int n = static_cast<int>(tables.size());
    for (;;) {
        Table* t = tables[static_cast<size_t>(world().random().range(0, n))].get();
        if (t && !t->isFull) return t;
    }
}

bool Customer::ReachedDestinationOrGaveUp() const {
    const NavAgent* a = agent.get();
    if (!a) return false;
    if (a->pathPending()) return false;
    const float remaining = a->remainingDistance(a->stoppingDistance);
    if (std::isnan(remaining) || remaining > a->stoppingDistance) return false;
    if (!a->hasPath()) return true;
    const glm::vec3 v = a->velocity();
    return glm::dot(v, v) == 0.f;
}

void Customer::onUpdate() {
    Table* t = table.get();
    // Once on its way out a customer never sits again: by then its table may be someone else's.
    // (The path query is asked only while the table is not sat at yet: it changes nothing.)
    if (t && !headingOut_ && !t->isCustomerSit && ReachedDestinationOrGaveUp()) Sit();
    // The order bubble faces the camera only for the eye.
    if (world().visualsWanted())
        if (WorldPicture* bubble = orderedFoodSprite.get()) faceBubbleToCamera(*bubble);
    if (rotationSpeed != 0.f) turnTowardsTable();
}

void Customer::faceBubbleToCamera(WorldPicture& bubble) {
    MainCamera* cam = camera_.get();
    if (!cam || !cam->isActiveAndEnabled()) {
        cam = MainCamera::findMain(world());
        camera_ = Ref<MainCamera>(cam);
    }
    if (!cam) return;
    SceneObject& o = bubble.object();
    const Billboard now{cam->object().rotation(), parentRotation(o), o.localRotation()};
    // Turning it again for the same camera and parent would set the rotation it has.
    if (billboarded_.get() == &o && sameBits(now.camera, billboard_.camera) && sameBits(now.parent, billboard_.parent) &&
        sameBits(now.local, billboard_.local))
        return;
    o.setRotation(now.camera);
    billboarded_ = Ref<SceneObject>(&o);
    billboard_ = {now.camera, now.parent, o.localRotation()};
}

void Customer::turnTowardsTable() {
    if (!targetKnown_ || targetYaw_ != yRotationPos) {
        targetRotation_ = quatFromEuler({0.f, static_cast<float>(yRotationPos), 0.f});
        targetYaw_ = yRotationPos;
        targetKnown_ = true;
    }
    SceneObject& o = object();
    const Turn now{o.localRotation(), parentRotation(o), targetRotation_, rotationSpeed * time().deltaTime};
    // A step from the same rotation, parent, target and speed that changed nothing before would
    // change nothing again.
    if (turnSettled_ && sameBits(now.local, settledTurn_.local) && sameBits(now.parent, settledTurn_.parent) &&
        sameBits(now.target, settledTurn_.target) && sameBits(now.maxDegrees, settledTurn_.maxDegrees))
        return;
    o.setRotation(rotateTowards(o.rotation(), targetRotation_, now.maxDegrees));
    turnSettled_ = sameBits(o.localRotation(), now.local);
    settledTurn_ = now;
}

void Customer::Sit() {
    Table* t = table.get();
    if (!t) return;
    t->isCustomerSit = true;
    tableFreed_ = false;
    if (walkStartedAt_ >= 0.0) {
        const double walk = time().time - walkStartedAt_;
        RunStats& stats = RunStats::get();
        ++stats.seatWalks;
        stats.seatWalkSeconds += walk;
        stats.seatWalkMaxSeconds = std::max(stats.seatWalkMaxSeconds, walk);
        walkStartedAt_ = -1.0;
    }
    if (auto* a = anim.get()) a->setBool("isWalking", false);
    if (auto* a = agent.get()) a->setStopped(true);
    t->_Customer = Ref<Customer>(this);
    if (SceneObject* chair = t->chairTransform.get()) {
        const float yaw = chair->eulerAngles().y;
        if (yaw == 270.f) yRotationPos = 90;
        else if (yaw == 0.f) yRotationPos = 180;
        else if (yaw == 90.f) yRotationPos = -90;
    }
    rotationSpeed = 150.f;
    CustomerSpawner* spawner = _CustomerSpawner.get();
    if (spawner && !spawner->foodNames.empty()) {
        const int k = world().random().range(0, static_cast<int>(spawner->foodNames.size()));
        t->orderedFoodName = spawner->foodNames[static_cast<size_t>(k)];
        if (WorldPicture* bubble = orderedFoodSprite.get()) {
            if (static_cast<size_t>(k) < spawner->orderedFoodSprites.size())
                bubble->picture = spawner->orderedFoodSprites[static_cast<size_t>(k)];
            bubble->object().setActive(true);
        }
    }
}

void Customer::Eat() {
    if (WorldPicture* bubble = orderedFoodSprite.get()) world().destroy(bubble->object());
    if (auto* a = anim.get()) a->setBool("isEating", true);
    invoke("EatingTime", eatingTime);
}

void Customer::EatingTime() {
    if (SceneObject* dish = food.get()) world().destroy(*dish);
    if (auto* a = anim.get()) {
        a->setBool("isVictory", true);
        a->setBool("isWalking", true);
    }
    invoke("GotoExit", 2.f);
}

void Customer::GotoExit() {
    if (SceneObject* pile = moneyPrefab.get()) {
        const glm::vec3 p = object().position();
        world().instantiate(*pile, {p.x, pile->localPosition().y, p.z}, object().rotation());
    }
    if (!tableFreed_) ++RunStats::get().customersServed;  // a second meal is the same customer
    headingOut_ = true;
    rotationSpeed = 0.f;
    if (auto* a = agent.get()) {
        if (SceneObject* exit = exitTransform.get()) a->setDestination(exit->position());
        a->setStopped(false);
        a->updateRotation = true;
    }
    releaseTable();
}

void Customer::releaseTable() {
    // A second meal (two dishes landed) runs GotoExit twice; the table is freed only the first
    // time, since by the second run a new customer may have claimed it.
    Table* t = tableFreed_ ? nullptr : table.get();
    tableFreed_ = true;
    if (t) {
        t->isFoodDelivered = false;
        t->isFull = false;
        t->isCustomerSit = false;
        t->_Customer = nullptr;
        t->orderedFoodName = "None";
    }
}

void Customer::onTriggerEnter(Collider& other) {
    if (leaving_ || !other.object().compareTag("ExitPoint")) return;
    leaving_ = true;
    // One that reaches the exit before its meal (on the way to its chair) gives its table back.
    releaseTable();
    if (auto* spawner = _CustomerSpawner.get()) spawner->SpawnCustomer();
    world().destroy(object());
}

}  // namespace sp
