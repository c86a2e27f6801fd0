#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/HandleTable.h"

class dtCrowd;
class dtNavMesh;

namespace sp {

class NavSurface;

/// Handle of an agent in a NavCrowd: slot index plus generation. A removed agent's handle
/// answers "gone" (contains() false) and every call with it is a safe no-op.
struct NavAgentId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;  ///< 0 never names an agent
    bool valid() const { return generation != 0; }
    friend bool operator==(const NavAgentId&, const NavAgentId&) = default;
};

/// Per-agent movement settings. Lengths in metres, speeds in metres per second.
struct NavAgentParams {
    float radius = 0.3f;
    float height = 2.0f;
    float maxSpeed = 3.5f;
    float acceleration = 8.0f;       ///< m/s^2, limits speeding up, braking and turning
    float angularSpeed = 120.0f;     ///< degrees per second; used by whoever turns the agent's object
    float stoppingDistance = 0.0f;   ///< the agent halts this far (along the path) from the end point
    bool avoidance = true;           ///< steer around other agents
};

/// Where an agent stands with its destination.
enum class NavRoute : std::uint8_t {
    None,     ///< no destination
    Pending,  ///< the path is being computed (may walk a first stretch meanwhile)
    Walking,  ///< following a computed path
    Arrived,  ///< came within its stopping distance of the end point
    Failed,   ///< no surface near the destination, or no path at all
};

/// Settings of a crowd.
struct NavCrowdSettings {
    int initialCapacity = 32;              ///< agents before the first growth (the capacity doubles)
    float neighbourRangeRadii = 6.0f;      ///< neighbours and walls are looked for within this many radii
    float pathOptimizationRadii = 30.0f;   ///< visibility shortcuts are looked for this many radii ahead
    float separationWeight = 2.0f;
    /// Velocity sampling of the avoidance: divisions per ring, rings, refinement depth.
    int avoidanceDivisions = 5;
    int avoidanceRings = 2;
    int avoidanceDepth = 1;
    /// The crowd moves its agents in steps of at least this many seconds, gathering the frame
    /// times given to update until a step is due (0: a step on every update). A step's length is
    /// the time gathered, so agents keep their speeds. NavSystem's crowd steps 20 times a second.
    float stepSeconds = 0.0f;
};

/// Many agents walking on one NavSurface, steering around each other (DetourCrowd). The crowd
/// follows its surface: after a rebuild of the surface each agent is put back on the new surface
/// at its last position (the nearest surface point) and asks again for its destination.
/// Each agent looks at a bounded number of neighbours, so the cost per agent stays flat.
/// Deterministic: the outcome depends only on the calls made and the frame times given.
class NavCrowd {
public:
    /// Agents closer than this to their end point count as there (remaining distance 0).
    static constexpr float kArriveTolerance = 0.01f;

    explicit NavCrowd(const NavSurface& surface, NavCrowdSettings settings = {});
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    /// Adds an agent at the surface point nearest to position (or exactly there, off the surface,
    /// when no surface is near: it then stands still until a surface reaches it).
    NavAgentId addAgent(const glm::vec3& position, const NavAgentParams& params = {});
    void removeAgent(NavAgentId id);
    bool contains(NavAgentId id) const;
    int agentCount() const { return static_cast<int>(agents_.size()); }

    /// Gives the crowd dt more seconds; advances every agent by the time gathered once a step is due.
    void update(float dt);

    /// Sends the agent towards the surface point nearest to destination (searched generously);
    /// when the destination cannot be reached the path ends at the nearest reachable point.
    /// Returns false (route Failed) when no surface is anywhere near the destination. The same
    /// destination again while the agent is still heading there keeps its current path.
    bool setDestination(NavAgentId id, const glm::vec3& destination);
    /// Forgets the destination; the agent brakes to a halt.
    void clearDestination(NavAgentId id);
    /// The destination last given (as given).
    glm::vec3 destination(NavAgentId id) const;
    /// Where the current path ends: the surface point nearest to the destination that can be
    /// reached. Meaningful in routes Walking and Arrived.
    glm::vec3 endPoint(NavAgentId id) const;
    NavRoute route(NavAgentId id) const;

    /// A stopped agent brakes and stands, keeping its destination and path; resuming walks on.
    void setStopped(NavAgentId id, bool stopped);
    bool isStopped(NavAgentId id) const;

    /// True while the path to a new destination is still being computed.
    bool pathPending(NavAgentId id) const;
    /// True while the agent has a computed path it has not finished (route Walking).
    bool hasPath(NavAgentId id) const;
    /// Distance along the path to its end point; for an arrived agent the straight distance to
    /// the end point (0 within kArriveTolerance); infinity while unknown (no destination,
    /// pending, failed).
    float remainingDistance(NavAgentId id) const;
    /// remainingDistance for a caller that only compares it with enough: the exact distance while
    /// it is at most enough, otherwise some distance above enough (the start of the path already
    /// exceeding it), without working out the rest of the path.
    float remainingDistance(NavAgentId id, float enough) const;

    glm::vec3 position(NavAgentId id) const;
    /// Where the agent is by now: its position at the crowd's last step carried on along the
    /// ground by its velocity for the time gathered since (the position itself right after a step).
    glm::vec3 positionNow(NavAgentId id) const;
    /// positionNow and velocity with one look-up; false (both left as they are) for an agent that
    /// is not in the crowd.
    bool motionNow(NavAgentId id, glm::vec3& positionNow, glm::vec3& velocity) const;
    /// Frame time given to update since the crowd's last step.
    float secondsSinceStep() const { return pendingSeconds_; }
    glm::vec3 velocity(NavAgentId id) const;
    /// Moves the agent at once to the surface point nearest to position. A pending or walking
    /// agent then plans again from there.
    void warp(NavAgentId id, const glm::vec3& position);

    const NavAgentParams& params(NavAgentId id) const;
    void setParams(NavAgentId id, const NavAgentParams& params);
    void setMaxSpeed(NavAgentId id, float speed);
    void setAcceleration(NavAgentId id, float acceleration);
    void setAngularSpeed(NavAgentId id, float degreesPerSecond);
    void setStoppingDistance(NavAgentId id, float distance);

    /// Capacity of the underlying crowd (grows by doubling).
    int capacity() const { return capacity_; }
    /// The underlying Detour crowd (null while off any surface): benchmarks copy its agents.
    dtCrowd* detourCrowd() { return crowd_.get(); }

private:
    /// The last full path length worked out for an agent, with what it was worked out from: the
    /// crowd's update and the corridor's ends (the corridor changes only in an update, or when the
    /// agent is placed again, which moves its ends).
    struct PathLengthMemo {
        bool known = false;
        std::uint64_t update = 0;
        float pos[3] = {0.f, 0.f, 0.f};
        float target[3] = {0.f, 0.f, 0.f};
        int pathCount = 0;
        unsigned int firstPoly = 0;
        unsigned int lastPoly = 0;
        float length = 0.f;
    };
    struct Agent {
        int slot = -1;  // index in the Detour crowd; -1 while off any surface
        NavAgentParams params;
        glm::vec3 position{0.0f};
        glm::vec3 velocity{0.0f};
        glm::vec3 destination{0.0f};
        glm::vec3 endPoint{0.0f};
        bool hasDestination = false;
        bool stopped = false;
        bool finalApproach = false;  // wall avoidance off for the last stretch
        float speedCap = -1.0f;      // braking towards the end point; < 0 when not braking
        NavRoute route = NavRoute::None;
        glm::vec3 restPosition{0.0f};  // where an arrived agent came to rest
        bool steering = false;       // avoidance and separation on, as last given to the crowd
        bool standing = false;       // given to the crowd as standing (with a smaller radius)
        bool held = false;           // stopped and at rest: out of the crowd's own steps (see hold)
        float stuckSeconds = 0.0f;     // how long the avoidance has held the agent still
        float unsteeredSeconds = 0.0f; // left of a walk without avoidance after being stuck
        mutable PathLengthMemo pathLength;  // asked again before the next update: the same answer
    };
    struct CrowdDeleter {
        void operator()(dtCrowd* c) const;
    };

    Agent* find(NavAgentId id) { return agents_.get(Handle{id.index, id.generation}); }
    const Agent* find(NavAgentId id) const { return agents_.get(Handle{id.index, id.generation}); }
    void syncWithSurface();
    void rebind();
    void place(Agent& a);
    /// Asks the crowd for a path to a.destination. Unless force is set, a walk already heading
    /// for the same end point is left as it is.
    void requestRoute(Agent& a, bool force);
    void pushParams(Agent& a);
    /// A stopped agent that has come to rest stays out of the crowd's own steps (no corridor,
    /// boundary, neighbour or move work) until it is resumed: the walkers still steer round it
    /// and are pushed off it, but it is not pushed itself (a seated guest keeps to the chair).
    void hold(Agent& a, bool held);
    /// Whether the agent should steer around the others now (only while under way).
    static bool steers(const Agent& a);
    /// Whether the agent stands (no walk under way, or stopped).
    static bool standing(const Agent& a);
    /// Remaining path length; once it is known to exceed enough, that lower bound is returned.
    float distanceAlongPath(const Agent& a, float enough) const;

    const NavSurface& surface_;
    NavCrowdSettings settings_;
    std::shared_ptr<dtNavMesh> boundMesh_;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd_;
    std::uint32_t boundGeneration_ = 0;
    int capacity_ = 0;
    float pendingSeconds_ = 0.0f;  ///< frame time given to update since the crowd's last step
    std::uint64_t updates_ = 0;  ///< crowd updates and rebinds so far (the path length memo's clock)
    float crowdMaxRadius_ = 0.0f;
    HandleTable<Agent> agents_;  // walked in slot order
};

// Asked for every agent on every frame: kept in the header so the caller's loop has it inline.
inline bool NavCrowd::motionNow(NavAgentId id, glm::vec3& positionNow, glm::vec3& velocity) const {
    const Agent* a = find(id);
    if (!a) return false;
    positionNow = a->position;
    if (a->slot >= 0 && pendingSeconds_ > 0.0f)
        positionNow += glm::vec3(a->velocity.x, 0.0f, a->velocity.z) * pendingSeconds_;
    velocity = a->velocity;
    return true;
}

}  // namespace sp
