#include "engine/nav/NavCrowd.h"

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourObstacleAvoidance.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "engine/core/Log.h"
#include "engine/nav/NavSurface.h"

namespace sp {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr int kMaxStraightPoints = 256;
// First, cheap search box around a point before searching the whole surface.
const glm::vec3 kNearSearch(2.0f, 4.0f, 2.0f);
// Length of the last stretch of a path, in agent radii, walked without wall avoidance.
constexpr float kFinalApproachRadii = 4.0f;
// Share of an agent's acceleration used for braking before the end point (the rest is margin).
constexpr float kBrakeShare = 0.8f;
// An arrived agent pushed farther than this from its end point walks back to it.
constexpr float kReturnDistance = 0.5f;
// Share of its radius that a standing agent keeps for the others' steering and collisions.
constexpr float kStandingRadiusShare = 0.3f;
// An agent that wants to walk at least kStuckDesiredSpeed but whose avoidance gives less than
// kStuckSpeed for kStuckSeconds walks its path without avoidance for kUnsteeredSeconds.
constexpr float kStuckDesiredSpeed = 0.2f;
constexpr float kStuckSpeed = 0.05f;
constexpr float kStuckSeconds = 0.5f;
constexpr float kUnsteeredSeconds = 1.0f;
// Below this speed an arrived agent counts as standing.
constexpr float kSettledSpeed = 0.05f;

glm::vec3 toVec(const float* v) { return glm::vec3(v[0], v[1], v[2]); }

const NavAgentParams& noParams() {
    static const NavAgentParams none{};
    return none;
}

// Nearest surface polygon to p: a small box first, then one covering the whole surface.
bool nearestOnSurface(const dtNavMeshQuery& query, const dtQueryFilter& filter, const glm::vec3& p,
                      const glm::vec3& wholeExtents, dtPolyRef& ref, glm::vec3& out) {
    float nearest[3];
    ref = 0;
    query.findNearestPoly(&p.x, &kNearSearch.x, &filter, &ref, nearest);
    if (ref == 0) query.findNearestPoly(&p.x, &wholeExtents.x, &filter, &ref, nearest);
    if (ref == 0) return false;
    out = toVec(nearest);
    return true;
}

}  // namespace

void NavCrowd::CrowdDeleter::operator()(dtCrowd* c) const { dtFreeCrowd(c); }

NavCrowd::NavCrowd(const NavSurface& surface, NavCrowdSettings settings)
    : surface_(surface), settings_(settings), capacity_(std::max(1, settings.initialCapacity)) {
    rebind();
}

NavCrowd::~NavCrowd() {
    crowd_.reset();  // before the mesh it points into
    boundMesh_.reset();
}

void NavCrowd::syncWithSurface() {
    if (surface_.generation() != boundGeneration_) rebind();
}

void NavCrowd::rebind() {
    crowd_.reset();
    boundMesh_.reset();
    ++updates_;
    boundGeneration_ = surface_.generation();
    for (Agent& a : agents_) a.slot = -1;

    if (surface_.ready()) {
        float maxRadius = 0.1f;
        for (const Agent& a : agents_) maxRadius = std::max(maxRadius, a.params.radius);
        crowdMaxRadius_ = maxRadius;
        boundMesh_ = surface_.detourMesh();
        crowd_.reset(dtAllocCrowd());
        // Detour sizes the cells of its neighbour grid at three times the radius given here;
        // cells about as wide as the neighbour range make the neighbour lookups cheapest.
        const float gridRadius = std::max(crowdMaxRadius_, crowdMaxRadius_ * settings_.neighbourRangeRadii / 3.0f);
        if (!crowd_ || !crowd_->init(capacity_, gridRadius, boundMesh_.get())) {
            Log::error("NavCrowd: could not set up the crowd");
            crowd_.reset();
            boundMesh_.reset();
        } else {
            dtObstacleAvoidanceParams avoid{};
            avoid.velBias = 0.5f;
            avoid.weightDesVel = 2.0f;
            avoid.weightCurVel = 0.75f;
            avoid.weightSide = 0.75f;
            avoid.weightToi = 2.5f;
            avoid.horizTime = 2.5f;
            avoid.gridSize = 33;
            avoid.adaptiveDivs = static_cast<unsigned char>(std::clamp(settings_.avoidanceDivisions, 1, DT_MAX_PATTERN_DIVS));
            avoid.adaptiveRings = static_cast<unsigned char>(std::clamp(settings_.avoidanceRings, 1, DT_MAX_PATTERN_RINGS));
            avoid.adaptiveDepth = static_cast<unsigned char>(std::clamp(settings_.avoidanceDepth, 1, 8));
            crowd_->setObstacleAvoidanceParams(0, &avoid);
        }
    }

    for (Agent& a : agents_) {
        place(a);
        if (a.slot < 0 || !a.hasDestination) continue;
        if (a.route == NavRoute::Arrived) {
            const float zero[3] = {0.0f, 0.0f, 0.0f};
            crowd_->requestMoveVelocity(a.slot, zero);
        } else {
            requestRoute(a, true);
        }
    }
}

void NavCrowd::place(Agent& a) {
    a.pathLength.known = false;
    a.held = false;  // a fresh crowd agent takes part in the steps
    a.slot = -1;
    if (!crowd_) return;
    const dtNavMeshQuery* query = crowd_->getNavMeshQuery();
    dtPolyRef ref = 0;
    glm::vec3 snapped;
    if (!nearestOnSurface(*query, *crowd_->getFilter(0), a.position, surface_.wholeSurfaceExtents(), ref, snapped)) {
        return;
    }
    dtCrowdAgentParams p{};
    const int slot = crowd_->addAgent(&snapped.x, &p);  // real parameters follow in pushParams
    if (slot < 0) return;
    a.slot = slot;
    a.position = snapped;
    pushParams(a);
    dtCrowdAgent* ag = crowd_->getEditableAgent(slot);
    ag->vel[0] = a.velocity.x;
    ag->vel[1] = a.velocity.y;
    ag->vel[2] = a.velocity.z;
}

bool NavCrowd::standing(const Agent& a) {
    return !(a.route == NavRoute::Pending || a.route == NavRoute::Walking) || a.stopped;
}

bool NavCrowd::steers(const Agent& a) {
    // Only an agent on its way steers around the others. One that stands (arrived, stopped, without
    // a destination) holds its place and lets the walkers find their way round it; when one of
    // them bumps it, the collision push moves it aside, as people in a crowd step aside.
    const bool underway = a.route == NavRoute::Pending || a.route == NavRoute::Walking;
    return a.params.avoidance && !a.finalApproach && underway && !a.stopped && a.unsteeredSeconds <= 0.0f;
}

void NavCrowd::pushParams(Agent& a) {
    if (!crowd_ || a.slot < 0) return;
    a.steering = steers(a);
    const NavAgentParams& s = a.params;
    dtCrowdAgentParams p{};
    // A standing agent takes up less room, so that the others squeeze past it (touching it
    // pushes it aside) instead of walking round a whole group of standing agents.
    a.standing = standing(a);
    p.radius = a.standing ? s.radius * kStandingRadiusShare : s.radius;
    p.height = s.height;
    p.maxAcceleration = s.acceleration;
    p.maxSpeed = a.stopped ? 0.0f : (a.speedCap >= 0.0f ? std::min(s.maxSpeed, a.speedCap) : s.maxSpeed);
    p.collisionQueryRange = std::max(0.1f, s.radius * settings_.neighbourRangeRadii);
    p.pathOptimizationRange = std::max(0.1f, s.radius * settings_.pathOptimizationRadii);
    p.separationWeight = settings_.separationWeight;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    if (steers(a)) p.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = 0;
    p.queryFilterType = 0;
    p.userData = nullptr;
    crowd_->updateAgentParameters(a.slot, &p);
}

void NavCrowd::hold(Agent& a, bool held) {
    if (a.held == held) return;
    a.held = held;
    if (!crowd_ || a.slot < 0) return;
    dtCrowdAgent* ag = crowd_->getEditableAgent(a.slot);
    ag->state = held ? DT_CROWDAGENT_STATE_INVALID : DT_CROWDAGENT_STATE_WALKING;
    if (held) {
        for (int i = 0; i < 3; ++i) ag->vel[i] = ag->nvel[i] = ag->dvel[i] = 0.0f;
        a.velocity = glm::vec3(0.0f);
    }
}

void NavCrowd::requestRoute(Agent& a, bool force) {
    a.pathLength.known = false;
    if (!a.hasDestination) return;
    if (a.slot < 0) {
        a.route = NavRoute::Pending;  // planned once a surface reaches the agent
        return;
    }
    hold(a, false);  // a new route is planned in the crowd's steps
    const dtNavMeshQuery* query = crowd_->getNavMeshQuery();
    dtPolyRef ref = 0;
    glm::vec3 snapped;
    const bool found =
        nearestOnSurface(*query, *crowd_->getFilter(0), a.destination, surface_.wholeSurfaceExtents(), ref, snapped);
    if (found && !force && (a.route == NavRoute::Pending || a.route == NavRoute::Walking) &&
        glm::distance(snapped, a.endPoint) < 1e-4f) {
        return;  // the same destination again: keep walking the path there
    }
    if (!found || !crowd_->requestMoveTarget(a.slot, ref, &snapped.x)) {
        a.route = NavRoute::Failed;
        const float zero[3] = {0.0f, 0.0f, 0.0f};
        crowd_->requestMoveVelocity(a.slot, zero);
        return;
    }
    a.endPoint = snapped;
    a.route = NavRoute::Pending;
    if (a.finalApproach || a.speedCap >= 0.0f || !a.steering) {
        a.finalApproach = false;
        a.speedCap = -1.0f;
        pushParams(a);
    }
}

NavAgentId NavCrowd::addAgent(const glm::vec3& position, const NavAgentParams& params) {
    syncWithSurface();
    const Handle handle = agents_.insert(Agent{});
    Agent& a = *agents_.get(handle);
    a.params = params;
    a.position = position;

    const int liveCount = agentCount();
    if (liveCount > capacity_) {
        while (capacity_ < liveCount) capacity_ *= 2;
        rebind();
    } else if (crowd_ && params.radius > crowdMaxRadius_) {
        rebind();
    } else {
        place(a);
    }
    return NavAgentId{handle.slot, handle.gen};
}

void NavCrowd::removeAgent(NavAgentId id) {
    Agent* a = find(id);
    if (!a) return;
    if (crowd_ && a->slot >= 0) crowd_->removeAgent(a->slot);
    agents_.erase(Handle{id.index, id.generation});
}

bool NavCrowd::contains(NavAgentId id) const { return find(id) != nullptr; }

void NavCrowd::update(float dt) {
    syncWithSurface();
    if (!crowd_ || !(dt > 0.0f)) return;
    pendingSeconds_ += dt;
    // A step is due once the gathered time reaches the step length (within float rounding).
    if (pendingSeconds_ < settings_.stepSeconds * 0.999f) return;
    dt = pendingSeconds_;
    pendingSeconds_ = 0.0f;
    crowd_->update(dt, nullptr);
    ++updates_;
    const float zero[3] = {0.0f, 0.0f, 0.0f};
    for (Agent& a : agents_) {
        if (a.slot < 0 || a.held) continue;
        const dtCrowdAgent* ag = crowd_->getAgent(a.slot);
        a.position = toVec(ag->npos);
        a.velocity = toVec(ag->vel);
        if (a.stopped && a.route != NavRoute::Pending &&
            a.velocity.x * a.velocity.x + a.velocity.z * a.velocity.z < kSettledSpeed * kSettledSpeed)
            hold(a, true);
        // The avoidance can settle on standing still (its samples all look blocked, next to a
        // corner or hemmed in by others) while the path leads on: after a moment of that the agent
        // walks its path without avoidance for a while, the collision push still keeping it
        // clear of the others.
        if (a.route == NavRoute::Walking && a.steering && glm::length(toVec(ag->dvel)) > kStuckDesiredSpeed &&
            glm::length(toVec(ag->nvel)) < kStuckSpeed) {
            a.stuckSeconds += dt;
            if (a.stuckSeconds > kStuckSeconds) {
                a.stuckSeconds = 0.0f;
                a.unsteeredSeconds = kUnsteeredSeconds;
            }
        } else {
            a.stuckSeconds = 0.0f;
        }
        if (a.unsteeredSeconds > 0.0f) a.unsteeredSeconds = std::max(0.0f, a.unsteeredSeconds - dt);
        if (a.steering != steers(a) || a.standing != standing(a)) pushParams(a);
        if (a.route == NavRoute::Arrived) {
            // Where the agent came to rest; pushed farther than kReturnDistance from there by
            // passers-by, it walks back to its end point.
            if (a.velocity.x * a.velocity.x + a.velocity.z * a.velocity.z > kSettledSpeed * kSettledSpeed) {
                a.restPosition = a.position;
            } else if (a.hasDestination && !a.stopped && glm::distance(a.position, a.restPosition) > kReturnDistance) {
                requestRoute(a, true);
                pushParams(a);
                continue;
            }
        }
        if (a.route == NavRoute::Pending) {
            if (ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
                a.route = NavRoute::Walking;
            } else if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
                a.route = NavRoute::Failed;
                crowd_->requestMoveVelocity(a.slot, zero);
            }
        }
        if (a.route == NavRoute::Walking) {
            if (ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
                a.route = NavRoute::Failed;
                crowd_->requestMoveVelocity(a.slot, zero);
                continue;
            }
            // Beyond this the walk needs no attention: no final approach, no braking yet.
            const float watch = a.params.stoppingDistance +
                                std::max(kFinalApproachRadii * a.params.radius,
                                         a.params.maxSpeed * a.params.maxSpeed /
                                             (2.0f * kBrakeShare * std::max(a.params.acceleration, 1e-3f)));
            const float remaining = distanceAlongPath(a, watch);
            // Detour's avoidance also shies away from the surface's edges, which holds agents
            // back from end points that lie on an edge (next to a table, by a wall), and its
            // separation keeps agents in a group short of their points. On the last stretch only
            // the collision push between agents stays on, so agents still never overlap.
            bool changed = false;
            if (!a.finalApproach && remaining <= a.params.stoppingDistance + kFinalApproachRadii * a.params.radius) {
                a.finalApproach = true;
                changed = true;
            }
            // Brake in time to halt at the stopping distance: Detour's own slow-down only starts
            // two radii before the end, too late for a fast agent. Detour scales the speed by
            // (distance / two radii) over those last two radii; the cap allows for that factor
            // so that the two do not compound into a crawl.
            const float toStop = std::max(0.0f, remaining - a.params.stoppingDistance);
            const float detourScale = std::clamp(remaining / (2.0f * a.params.radius), 1e-3f, 1.0f);
            const float brakeSpeed =
                std::sqrt(2.0f * kBrakeShare * a.params.acceleration * toStop) / detourScale;
            if (brakeSpeed < a.params.maxSpeed) {
                a.speedCap = brakeSpeed;
                changed = true;
            } else if (a.speedCap >= 0.0f) {
                a.speedCap = -1.0f;
                changed = true;
            }
            if (changed) pushParams(a);
            if (remaining <= std::max(a.params.stoppingDistance, kArriveTolerance)) {
                a.route = NavRoute::Arrived;
                a.restPosition = a.position;
                a.endPoint = toVec(ag->corridor.getTarget());
                crowd_->requestMoveVelocity(a.slot, zero);
                pushParams(a);
            }
        }
    }
}

float NavCrowd::distanceAlongPath(const Agent& a, float enough) const {
    if (!crowd_ || a.slot < 0) return kInfinity;
    const dtCrowdAgent* ag = crowd_->getAgent(a.slot);
    const dtPathCorridor& corridor = ag->corridor;
    const glm::vec3 pos = toVec(corridor.getPos());
    const glm::vec3 target = toVec(corridor.getTarget());
    if (ag->ncorners == 0) return glm::distance(pos, target);

    // The steering corners are the start of the straight path: when they include its end, their
    // length is the answer; when they are already longer than what the caller compares with,
    // the exact length is not needed either.
    float length = 0.0f;
    glm::vec3 from = pos;
    for (int i = 0; i < ag->ncorners; ++i) {
        const glm::vec3 corner = toVec(&ag->cornerVerts[i * 3]);
        length += glm::distance(from, corner);
        from = corner;
    }
    if ((ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END) || length > enough) return length;

    // The whole straight path: worked out once per crowd update (the crowd's own pass and the
    // game's questions in the frame after it ask for the same corridor).
    PathLengthMemo& memo = a.pathLength;
    const dtPolyRef* path = corridor.getPath();
    const int pathCount = corridor.getPathCount();
    const dtPolyRef firstPoly = pathCount > 0 ? path[0] : 0, lastPoly = pathCount > 0 ? path[pathCount - 1] : 0;
    if (memo.known && memo.update == updates_ && memo.pathCount == pathCount && memo.firstPoly == firstPoly &&
        memo.lastPoly == lastPoly && std::memcmp(memo.pos, corridor.getPos(), sizeof memo.pos) == 0 &&
        std::memcmp(memo.target, corridor.getTarget(), sizeof memo.target) == 0)
        return memo.length;
    memo.known = true;
    memo.update = updates_;
    memo.pathCount = pathCount;
    memo.firstPoly = firstPoly;
    memo.lastPoly = lastPoly;
    std::memcpy(memo.pos, corridor.getPos(), sizeof memo.pos);
    std::memcpy(memo.target, corridor.getTarget(), sizeof memo.target);

    std::array<float, kMaxStraightPoints * 3> points{};
    std::array<unsigned char, kMaxStraightPoints> flags{};
    int count = 0;
    crowd_->getNavMeshQuery()->findStraightPath(corridor.getPos(), corridor.getTarget(), corridor.getPath(),
                                                corridor.getPathCount(), points.data(), flags.data(), nullptr,
                                                &count, kMaxStraightPoints);
    if (count == 0) return memo.length = glm::distance(pos, target);
    float exact = 0.0f;
    from = pos;
    for (int i = 0; i < count; ++i) {
        const glm::vec3 p = toVec(&points[static_cast<std::size_t>(i) * 3]);
        exact += glm::distance(from, p);
        from = p;
    }
    if (!(flags[static_cast<std::size_t>(count - 1)] & DT_STRAIGHTPATH_END)) exact += glm::distance(from, target);
    return memo.length = std::max(exact, length);
}

bool NavCrowd::setDestination(NavAgentId id, const glm::vec3& destination) {
    syncWithSurface();
    Agent* a = find(id);
    if (!a) return false;
    a->hasDestination = true;
    a->destination = destination;
    requestRoute(*a, false);
    return a->route != NavRoute::Failed;
}

void NavCrowd::clearDestination(NavAgentId id) {
    syncWithSurface();
    Agent* a = find(id);
    if (!a) return;
    a->hasDestination = false;
    a->route = NavRoute::None;
    pushParams(*a);
    if (crowd_ && a->slot >= 0) {
        const float zero[3] = {0.0f, 0.0f, 0.0f};
        crowd_->requestMoveVelocity(a->slot, zero);
    }
}

glm::vec3 NavCrowd::destination(NavAgentId id) const {
    const Agent* a = find(id);
    return a ? a->destination : glm::vec3(0.0f);
}

glm::vec3 NavCrowd::endPoint(NavAgentId id) const {
    const Agent* a = find(id);
    if (!a) return glm::vec3(0.0f);
    if (a->route == NavRoute::Walking && crowd_ && a->slot >= 0) {
        return toVec(crowd_->getAgent(a->slot)->corridor.getTarget());  // the reachable end
    }
    return a->endPoint;
}

NavRoute NavCrowd::route(NavAgentId id) const {
    const Agent* a = find(id);
    return a ? a->route : NavRoute::None;
}

void NavCrowd::setStopped(NavAgentId id, bool stopped) {
    syncWithSurface();
    Agent* a = find(id);
    if (!a || a->stopped == stopped) return;
    a->stopped = stopped;
    if (!stopped) hold(*a, false);
    pushParams(*a);
}

bool NavCrowd::isStopped(NavAgentId id) const {
    const Agent* a = find(id);
    return a && a->stopped;
}

bool NavCrowd::pathPending(NavAgentId id) const {
    const Agent* a = find(id);
    return a && a->route == NavRoute::Pending;
}

bool NavCrowd::hasPath(NavAgentId id) const {
    const Agent* a = find(id);
    return a && a->route == NavRoute::Walking;
}

float NavCrowd::remainingDistance(NavAgentId id) const { return remainingDistance(id, kInfinity); }

float NavCrowd::remainingDistance(NavAgentId id, float enough) const {
    const Agent* a = find(id);
    if (!a) return kInfinity;
    switch (a->route) {
        case NavRoute::Walking: {
            // A rebuilt surface not yet taken over still answers from the old corridor.
            return distanceAlongPath(*a, enough);
        }
        case NavRoute::Arrived: {
            const float d = glm::distance(a->position, a->endPoint);
            return d <= kArriveTolerance ? 0.0f : d;
        }
        default:
            return kInfinity;
    }
}

glm::vec3 NavCrowd::position(NavAgentId id) const {
    const Agent* a = find(id);
    return a ? a->position : glm::vec3(0.0f);
}

glm::vec3 NavCrowd::positionNow(NavAgentId id) const {
    const Agent* a = find(id);
    if (!a) return glm::vec3(0.0f);
    if (a->slot < 0 || !(pendingSeconds_ > 0.0f)) return a->position;
    return a->position + glm::vec3(a->velocity.x, 0.0f, a->velocity.z) * pendingSeconds_;
}

glm::vec3 NavCrowd::velocity(NavAgentId id) const {
    const Agent* a = find(id);
    return a ? a->velocity : glm::vec3(0.0f);
}

void NavCrowd::warp(NavAgentId id, const glm::vec3& position) {
    syncWithSurface();
    Agent* a = find(id);
    if (!a) return;
    if (crowd_ && a->slot >= 0) crowd_->removeAgent(a->slot);
    a->position = position;
    a->velocity = glm::vec3(0.0f);
    place(*a);
    a->restPosition = a->position;  // a warp is no push: an arrived agent stays where it was put
    if (a->slot < 0) return;
    if (a->route == NavRoute::Pending || a->route == NavRoute::Walking) {
        requestRoute(*a, true);
    } else if (a->hasDestination) {
        const float zero[3] = {0.0f, 0.0f, 0.0f};
        crowd_->requestMoveVelocity(a->slot, zero);
    }
}

const NavAgentParams& NavCrowd::params(NavAgentId id) const {
    const Agent* a = find(id);
    return a ? a->params : noParams();
}

void NavCrowd::setParams(NavAgentId id, const NavAgentParams& params) {
    syncWithSurface();
    Agent* a = find(id);
    if (!a) return;
    a->params = params;
    if (crowd_ && params.radius > crowdMaxRadius_) {
        rebind();
    } else {
        pushParams(*a);
    }
}

void NavCrowd::setMaxSpeed(NavAgentId id, float speed) {
    if (const Agent* a = find(id)) {
        NavAgentParams p = a->params;
        p.maxSpeed = std::max(0.0f, speed);
        setParams(id, p);
    }
}

void NavCrowd::setAcceleration(NavAgentId id, float acceleration) {
    if (const Agent* a = find(id)) {
        NavAgentParams p = a->params;
        p.acceleration = std::max(0.0f, acceleration);
        setParams(id, p);
    }
}

void NavCrowd::setAngularSpeed(NavAgentId id, float degreesPerSecond) {
    if (Agent* a = find(id)) a->params.angularSpeed = std::max(0.0f, degreesPerSecond);
}

void NavCrowd::setStoppingDistance(NavAgentId id, float distance) {
    if (Agent* a = find(id)) a->params.stoppingDistance = std::max(0.0f, distance);
}

}  // namespace sp
