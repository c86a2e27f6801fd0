#pragma once
#include <cstdint>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/Component.h"
#include "engine/nav/NavCrowd.h"

namespace sp {

class NavSystem;

/// Walks its object over the world's navigation surface as one agent of the NavSystem's crowd.
/// After every crowd step the object is put at the agent's position (plus baseOffset) and, with
/// updateRotation on, turned towards its direction of travel at up to angularSpeed.
///
/// The crowd agent is made the first time it is needed after the component is enabled, at the
/// object's position at that moment; disabling or destroying the component removes it. Moving the
/// object by hand does not move the agent: use warp(). Without a NavSystem in the world the
/// component stands still and answers "no path".
class NavAgent : public Component {
public:
    NavAgent() = default;
    NavAgent(const NavAgent& other);  ///< copies the settings, not the crowd agent

    // Settings (scene data); changes through the setters reach a walking agent at once.
    float radius = 0.3f;
    float height = 2.0f;
    float speed = 3.5f;             ///< top speed, m/s
    float acceleration = 8.0f;      ///< m/s^2
    float angularSpeed = 120.0f;    ///< degrees per second, for updateRotation
    float stoppingDistance = 0.0f;  ///< halts this far from the end of the path
    float baseOffset = 0.0f;        ///< height of the object above the surface point
    bool updateRotation = true;     ///< turn the object along the path
    bool avoidance = true;          ///< steer around other agents

    /// Sends the agent to the reachable surface point nearest to target. False when no surface
    /// is near the target (or the world has no navigation).
    bool setDestination(const glm::vec3& target);
    /// The last destination given.
    glm::vec3 destination() const;
    void clearDestination();

    bool isStopped() const;
    void setStopped(bool stopped);
    bool pathPending() const;
    bool hasPath() const;
    /// Along the path to its end point; infinity while unknown (see NavCrowd::remainingDistance).
    float remainingDistance() const;
    /// The same for a caller that only compares it with enough: exact up to enough, above it
    /// some distance above enough (see NavCrowd::remainingDistance).
    float remainingDistance(float enough) const;
    glm::vec3 velocity() const;
    NavRoute route() const;
    /// Moves agent and object at once to the surface point nearest to position.
    void warp(const glm::vec3& position);

    void setSpeed(float value);
    void setAcceleration(float value);
    void setAngularSpeed(float value);
    void setStoppingDistance(float value);
    void setRadius(float value);

    /// The crowd agent's handle (invalid before first use or without navigation).
    NavAgentId agentId() const { return id_; }

    /// Called by the NavSystem after each frame's crowd update: moves and turns the object.
    void followCrowd(NavCrowd& crowd, float dt);

    /// eulerFromQuat(q).y to the bit, without working out the other two angles.
    static float yawOf(const glm::quat& q);
    /// std::fmod(degrees, 360) to the bit, without its cost for angles below two whole turns.
    static float remainderOfTurn(float degrees);
    /// quatFromEuler(glm::vec3(0, yaw, 0)) to the bit.
    static glm::quat rotationOfYaw(float yaw);

protected:
    void onEnabled() override;
    void onDisabled() override;
    void onDestroyed() override;

private:
    NavCrowd* crowd() const;
    /// The crowd and this component's agent in it, made on first use.
    NavCrowd* ensureAgent();
    NavAgentParams agentParams() const;
    void pushParams();
    void release();

    NavAgentId id_{};
    // The last placement of the object: where it was put, the local position that gave, and its
    // parent with that parent's transform count at the time. While all of them still hold, putting
    // the object at the same point again would change nothing (a seated guest, a waiting waiter).
    glm::vec3 placedAt_{0.f};
    glm::vec3 placedLocal_{0.f};
    Ref<SceneObject> placedParent_;
    std::uint32_t placedParentVersion_ = 0;
    bool placedKnown_ = false;
    // The turn's angle work, kept while its input stays the same to the bit (walking straight
    // ahead sets the rotation it read): the yaw of the last rotation read; the heading, yaw and
    // largest turn that last gave a new yaw, and the rotation of the last new yaw.
    glm::quat yawOf_{1.f, 0.f, 0.f, 0.f};
    float yaw_ = 0.f;
    bool yawKnown_ = false;
    float turnTarget_ = 0.f;
    float turnCurrent_ = 0.f;
    float turnMax_ = 0.f;
    float turnYaw_ = 0.f;
    glm::quat turnRotation_{1.f, 0.f, 0.f, 0.f};
    bool turnKnown_ = false;
    // The heading of the last velocity (the crowd steps less often than frames come, so the
    // velocity stays the same to the bit for a few frames in a row).
    float headingVx_ = 0.f;
    float headingVz_ = 0.f;
    float heading_ = 0.f;
    bool headingKnown_ = false;
    // The last rotation set, the parent and its rotation then, and the local rotation that gave.
    glm::quat setRotation_{1.f, 0.f, 0.f, 0.f};
    glm::quat setParentRotation_{1.f, 0.f, 0.f, 0.f};
    glm::quat setLocal_{1.f, 0.f, 0.f, 0.f};
    const SceneObject* setParent_ = nullptr;
    bool setKnown_ = false;
};

}  // namespace sp
