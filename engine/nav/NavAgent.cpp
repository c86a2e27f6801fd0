#include "engine/nav/NavAgent.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <glm/glm.hpp>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavSystem.h"

namespace sp {
namespace {

// Below this horizontal speed the heading is left as it is (a halted agent keeps facing on).
constexpr float kTurnMinSpeed = 0.05f;

// As wrapDegrees360, with its remainder taken the cheap way.
float wrap360(float d) {
    float r = NavAgent::remainderOfTurn(d);
    if (r < 0.f) r += 360.f;
    if (r >= 360.f) r -= 360.f;
    return r;
}

// As the rounding of eulerFromQuat: within a thousandth of a whole degree reads as that degree.
float snapDegrees(float d) {
    const float w = wrap360(d);
    const float r = std::round(w);
    const float out = std::fabs(w - r) < 1e-3f ? r : w;
    return out >= 360.f ? out - 360.f : out;
}

}  // namespace

float NavAgent::remainderOfTurn(float degrees) {
    // Below a whole turn the remainder is the angle itself; from one whole turn up to two it is
    // the angle less a turn, a difference of two floats within a factor of two of each other and
    // so exact. The angles these agents meet are nearly always one or the other.
    if (std::fabs(degrees) < 360.f) return degrees;
    if (degrees >= 360.f && degrees < 720.f) return degrees - 360.f;
    return std::fmod(degrees, 360.f);
}

glm::quat NavAgent::rotationOfYaw(float yaw) {
    // quatFromEuler's product with the pitch and roll left at 0 (their turns worked out here once,
    // not on every call); the product itself stays, so the result is the same to the bit.
    const float r = glm::radians(yaw);
    return glm::angleAxis(r, glm::vec3(0, 1, 0)) * glm::angleAxis(0.0f, glm::vec3(1, 0, 0)) *
           glm::angleAxis(0.0f, glm::vec3(0, 0, 1));
}

float NavAgent::yawOf(const glm::quat& q) {
    // The steps of eulerFromQuat that lead to its y, in the same order on the same values.
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    const float y = std::fabs(m[2][1]) < 0.99999f ? std::atan2(m[2][0], m[2][2]) : std::atan2(-m[0][2], m[0][0]);
    return snapDegrees(glm::degrees(y));
}

NavAgent::NavAgent(const NavAgent& other)
    : Component(other),
      radius(other.radius),
      height(other.height),
      speed(other.speed),
      acceleration(other.acceleration),
      angularSpeed(other.angularSpeed),
      stoppingDistance(other.stoppingDistance),
      baseOffset(other.baseOffset),
      updateRotation(other.updateRotation),
      avoidance(other.avoidance) {}

NavCrowd* NavAgent::crowd() const {
    NavSystem* nav = world().system<NavSystem>();
    return nav ? &nav->crowd() : nullptr;
}

NavAgentParams NavAgent::agentParams() const {
    NavAgentParams p;
    p.radius = radius;
    p.height = height;
    p.maxSpeed = speed;
    p.acceleration = acceleration;
    p.angularSpeed = angularSpeed;
    p.stoppingDistance = stoppingDistance;
    p.avoidance = avoidance;
    return p;
}

NavCrowd* NavAgent::ensureAgent() {
    NavSystem* nav = world().system<NavSystem>();
    if (!nav || !isActiveAndEnabled()) return nullptr;
    NavCrowd& c = nav->crowd();
    if (!c.contains(id_)) {
        glm::vec3 at = object().position();
        at.y -= baseOffset;
        id_ = c.addAgent(at, agentParams());
        nav->enlist(*this);  // also when the system joined the world after this component
    }
    return &c;
}

void NavAgent::pushParams() {
    NavCrowd* c = crowd();
    if (c && c->contains(id_)) c->setParams(id_, agentParams());
}

void NavAgent::release() {
    if (NavSystem* nav = world().system<NavSystem>()) {
        nav->delist(*this);
        nav->crowd().removeAgent(id_);
    }
    id_ = NavAgentId{};
}

void NavAgent::onEnabled() {
    if (NavSystem* nav = world().system<NavSystem>()) nav->enlist(*this);
}

void NavAgent::onDisabled() { release(); }

void NavAgent::onDestroyed() { release(); }

bool NavAgent::setDestination(const glm::vec3& target) {
    NavCrowd* c = ensureAgent();
    return c && c->setDestination(id_, target);
}

glm::vec3 NavAgent::destination() const {
    const NavCrowd* c = crowd();
    return c ? c->destination(id_) : glm::vec3(0.0f);
}

void NavAgent::clearDestination() {
    if (NavCrowd* c = crowd()) c->clearDestination(id_);
}

bool NavAgent::isStopped() const {
    const NavCrowd* c = crowd();
    return c && c->isStopped(id_);
}

void NavAgent::setStopped(bool stopped) {
    if (NavCrowd* c = ensureAgent()) c->setStopped(id_, stopped);
}

bool NavAgent::pathPending() const {
    const NavCrowd* c = crowd();
    return c && c->pathPending(id_);
}

bool NavAgent::hasPath() const {
    const NavCrowd* c = crowd();
    return c && c->hasPath(id_);
}

float NavAgent::remainingDistance() const {
    const NavCrowd* c = crowd();
    return c ? c->remainingDistance(id_) : std::numeric_limits<float>::infinity();
}

float NavAgent::remainingDistance(float enough) const {
    const NavCrowd* c = crowd();
    return c ? c->remainingDistance(id_, enough) : std::numeric_limits<float>::infinity();
}

glm::vec3 NavAgent::velocity() const {
    const NavCrowd* c = crowd();
    return c ? c->velocity(id_) : glm::vec3(0.0f);
}

NavRoute NavAgent::route() const {
    const NavCrowd* c = crowd();
    return c ? c->route(id_) : NavRoute::None;
}

void NavAgent::warp(const glm::vec3& position) {
    NavCrowd* c = ensureAgent();
    if (!c) return;
    c->warp(id_, position - glm::vec3(0.0f, baseOffset, 0.0f));
    object().setPosition(c->position(id_) + glm::vec3(0.0f, baseOffset, 0.0f));
}

void NavAgent::setSpeed(float value) {
    speed = value;
    pushParams();
}

void NavAgent::setAcceleration(float value) {
    acceleration = value;
    pushParams();
}

void NavAgent::setAngularSpeed(float value) {
    angularSpeed = value;
    pushParams();
}

void NavAgent::setStoppingDistance(float value) {
    stoppingDistance = value;
    pushParams();
}

void NavAgent::setRadius(float value) {
    radius = value;
    pushParams();
}

void NavAgent::followCrowd(NavCrowd& c, float dt) {
    glm::vec3 now(0.0f), v(0.0f);
    if (!c.motionNow(id_, now, v)) {
        if (!ensureAgent()) return;
        c.motionNow(id_, now, v);
    }
    SceneObject& self = object();
    const bool turns = updateRotation && v.x * v.x + v.z * v.z >= kTurnMinSpeed * kTurnMinSpeed;
    SceneObject* parent = self.parent();
    // The world rotation as the object works it out (its parent's kept one times its own local
    // one, the same product on the same values), without bringing the object's whole world matrix
    // up to date only to read its rotation: the object stays out of date from the last frame's
    // move, so this frame's move and turn do not mark its subtree again either.
    const glm::quat parentRotation = turns && parent ? parent->rotation() : glm::quat(1.f, 0.f, 0.f, 0.f);
    const glm::quat rotation =
        !turns ? glm::quat(1.f, 0.f, 0.f, 0.f) : parent ? parentRotation * self.localRotation() : self.localRotation();
    // Between two crowd steps the object walks on at the agent's last velocity.
    const glm::vec3 at = now + glm::vec3(0.0f, baseOffset, 0.0f);
    // The parent by its handle, not its address: a parent removed and another made where it was
    // is another parent.
    const Ref<SceneObject> parentRef(parent);
    const bool asPlaced = placedKnown_ && std::memcmp(&at, &placedAt_, sizeof at) == 0 &&
                          std::memcmp(&self.localPosition(), &placedLocal_, sizeof placedLocal_) == 0 &&
                          parentRef == placedParent_ && (!parent || parent->transformVersion() == placedParentVersion_);
    if (!asPlaced) {
        self.setPosition(at);  // brings the parent's transform up to date: its count moves on with any change
        placedAt_ = at;
        placedLocal_ = self.localPosition();
        placedParent_ = parentRef;
        placedParentVersion_ = parent ? parent->transformVersion() : 0;
        placedKnown_ = true;
    }
    if (!turns) return;
    // Yaw that points the object's +z along the velocity; turn towards it by at most
    // angularSpeed * dt along the shorter way.
    if (!headingKnown_ || std::memcmp(&v.x, &headingVx_, sizeof v.x) != 0 ||
        std::memcmp(&v.z, &headingVz_, sizeof v.z) != 0) {
        headingVx_ = v.x;
        headingVz_ = v.z;
        heading_ = glm::degrees(std::atan2(v.x, v.z));
        headingKnown_ = true;
    }
    const float target = heading_;
    if (!yawKnown_ || std::memcmp(&rotation, &yawOf_, sizeof rotation) != 0) {
        yawOf_ = rotation;
        yaw_ = yawOf(rotation);  // as self.eulerAngles().y
        yawKnown_ = true;
    }
    const float current = yaw_;
    const float maxTurn = angularSpeed * dt;
    // The same heading, yaw and largest turn as last frame give the same new yaw and rotation.
    if (!turnKnown_ || std::memcmp(&target, &turnTarget_, sizeof target) != 0 ||
        std::memcmp(&current, &turnCurrent_, sizeof current) != 0 ||
        std::memcmp(&maxTurn, &turnMax_, sizeof maxTurn) != 0) {
        float delta = remainderOfTurn(target - current + 540.0f) - 180.0f;
        if (delta > maxTurn) delta = maxTurn;
        if (delta < -maxTurn) delta = -maxTurn;
        const float yaw = current + delta;
        if (!turnKnown_ || std::memcmp(&yaw, &turnYaw_, sizeof yaw) != 0) {
            turnYaw_ = yaw;
            turnRotation_ = rotationOfYaw(yaw);  // as self.setEulerAngles
        }
        turnTarget_ = target;
        turnCurrent_ = current;
        turnMax_ = maxTurn;
        turnKnown_ = true;
    }
    // Setting the rotation set last time, under the parent's same rotation, onto the local
    // rotation that gave would change nothing: the work of turning it into a local one is skipped.
    if (setKnown_ && parent == setParent_ && std::memcmp(&turnRotation_, &setRotation_, sizeof turnRotation_) == 0 &&
        std::memcmp(&parentRotation, &setParentRotation_, sizeof parentRotation) == 0 &&
        std::memcmp(&self.localRotation(), &setLocal_, sizeof setLocal_) == 0)
        return;
    self.setRotation(turnRotation_);
    setRotation_ = turnRotation_;
    setParent_ = parent;
    setParentRotation_ = parentRotation;
    setLocal_ = self.localRotation();
    setKnown_ = true;
}

}  // namespace sp
