// The game's headless frame in the generated restaurant with 200 tables and 50 waiters, against
// a bare DetourCrowd with the same agents on the same navigation mesh (the floor of the frame's
// cost: the crowd alone). Both are timed in turns, in the same process.
//
// The game's crowd steps 20 times a second (every third 60 Hz frame) and leaves the agents it
// holds (stopped and at rest) out of its steps. The anchor does the same: a bare crowd that steps
// whenever the game's crowd stepped, by the same gathered time, with the same agents held out.
// Counter "ratio" compares the game's frames between two crowd steps (the step's frame and the
// ones before it) with that bare step, medians over the steps. Counter "ratio_every_frame" keeps
// the earlier anchor for comparison: a second bare crowd stepping on every frame with every agent
// taking part, against the median game frame.
#include <benchmark/benchmark.h>

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourObstacleAvoidance.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "app/GameSession.h"
#include "engine/core/Log.h"
#include "engine/nav/NavCrowd.h"
#include "engine/nav/NavSystem.h"
#include "restaurant/Table.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kFrame = 1.f / 60.f;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

/// DetourCrowd on its own with the agents of the game's crowd: before each of its updates it
/// takes over what the game asked of its crowd since (agents added and removed, their parameters,
/// move targets and velocity requests, and with holds on, which agents are held out of the steps),
/// on the same mesh with the same avoidance settings, and then moves its agents by itself. Taking
/// the requests over is not timed.
class BareCrowd {
public:
    BareCrowd(sp::World& world, bool holds) : world_(world), holds_(holds) { rebuild(); }

    /// Takes over the game crowd's agents and requests (call after a game frame).
    void mirror() {
        dtCrowd* game = gameCrowd();
        if (!game) return;
        if (game->getAgentCount() != crowd_->getAgentCount()) {
            rebuild();
            return;
        }
        for (int i = 0; i < game->getAgentCount(); ++i) {
            const dtCrowdAgent* g = game->getAgent(i);
            const dtCrowdAgent* b = crowd_->getAgent(i);
            if (g->active && !b->active) {
                crowd_->addAgent(g->npos, &g->params);
                requests_[static_cast<size_t>(i)] = {};
            } else if (!g->active && b->active) {
                crowd_->removeAgent(i);
                continue;
            }
            if (!g->active) continue;
            if (holds_) {
                // The game holds an agent out of its steps by marking it invalid.
                dtCrowdAgent* e = crowd_->getEditableAgent(i);
                const bool held = g->state == DT_CROWDAGENT_STATE_INVALID;
                if (held && e->state != DT_CROWDAGENT_STATE_INVALID) {
                    e->state = DT_CROWDAGENT_STATE_INVALID;
                    for (int k = 0; k < 3; ++k) e->vel[k] = e->nvel[k] = e->dvel[k] = 0.f;
                } else if (!held && e->state == DT_CROWDAGENT_STATE_INVALID) {
                    e->state = DT_CROWDAGENT_STATE_WALKING;
                }
            }
            if (std::memcmp(&g->params, &crowd_->getAgent(i)->params, sizeof g->params) != 0)
                crowd_->updateAgentParameters(i, &g->params);
            Request now{g->targetState == DT_CROWDAGENT_TARGET_VELOCITY, g->targetRef,
                        {g->targetPos[0], g->targetPos[1], g->targetPos[2]}};
            if (g->targetState == DT_CROWDAGENT_TARGET_NONE || g->targetState == DT_CROWDAGENT_TARGET_FAILED) continue;
            Request& last = requests_[static_cast<size_t>(i)];
            if (last.known && last.velocity == now.velocity && last.ref == now.ref && last.pos == now.pos) continue;
            if (now.velocity)
                crowd_->requestMoveVelocity(i, now.pos.data());
            else
                crowd_->requestMoveTarget(i, now.ref, now.pos.data());
            now.known = true;
            last = now;
        }
    }

    void update(float dt) { crowd_->update(dt, nullptr); }

    size_t heldAgents() {
        size_t n = 0;
        for (int i = 0; i < crowd_->getAgentCount(); ++i)
            n += crowd_->getAgent(i)->active && crowd_->getAgent(i)->state == DT_CROWDAGENT_STATE_INVALID ? 1 : 0;
        return n;
    }

    size_t activeAgents() {
        size_t n = 0;
        for (int i = 0; i < crowd_->getAgentCount(); ++i) n += crowd_->getAgent(i)->active ? 1 : 0;
        return n;
    }

private:
    struct Request {
        bool velocity = false;
        dtPolyRef ref = 0;
        std::array<float, 3> pos{};
        bool known = false;
    };
    struct Free {
        void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
    };
    dtCrowd* gameCrowd() { return world_.system<sp::NavSystem>()->crowd().detourCrowd(); }

    /// A new crowd of the game crowd's capacity, the same slots taken.
    void rebuild() {
        dtCrowd* game = gameCrowd();
        mesh_ = world_.system<sp::NavSystem>()->surface().detourMesh();
        // Sized as the game's crowd sizes its neighbour grid.
        float maxRadius = 0.1f;
        for (int i = 0; i < game->getAgentCount(); ++i)
            if (const dtCrowdAgent* ag = game->getAgent(i); ag->active) maxRadius = std::max(maxRadius, ag->params.radius);
        const sp::NavCrowdSettings settings;
        crowd_.reset(dtAllocCrowd());
        crowd_->init(game->getAgentCount(), std::max(maxRadius, maxRadius * settings.neighbourRangeRadii / 3.f),
                     mesh_.get());
        crowd_->setObstacleAvoidanceParams(0, game->getObstacleAvoidanceParams(0));
        requests_.assign(static_cast<size_t>(game->getAgentCount()), {});
        // Every slot is taken, then the ones the game does not use are given back: the slots match.
        for (int i = 0; i < game->getAgentCount(); ++i) crowd_->addAgent(game->getAgent(i)->npos, &game->getAgent(i)->params);
        for (int i = 0; i < game->getAgentCount(); ++i)
            if (!game->getAgent(i)->active) crowd_->removeAgent(i);
        mirror();
    }

    sp::World& world_;
    bool holds_ = false;
    std::shared_ptr<dtNavMesh> mesh_;
    std::unique_ptr<dtCrowd, Free> crowd_;
    std::vector<Request> requests_;
};

void BM_GameFrameOverBareCrowd(benchmark::State& state) {
    const int tables = static_cast<int>(state.range(0));
    const int waiters = static_cast<int>(state.range(1));
    sp::Log::setEchoInfo(false);
    sp::GameSession::Setup setup;
    setup.seed = 11;
    setup.visuals = false;  // as the headless game runs
    setup.scene.stressTables = tables;
    setup.scene.stressWaiters = waiters;
    sp::GameSession session(setup);
    // Warm up until nearly every table has had its guest seated (at most two minutes).
    int seatedOnce = 0;
    while (session.world().time().time < 120.0 && seatedOnce < 5) {
        session.runFor(session.world().time().time + 1.0);
        int seated = 0;
        for (sp::Table* t : session.world().findAll<sp::Table>()) seated += t->isFull ? 1 : 0;
        if (seated >= tables * 9 / 10) ++seatedOnce;
    }
    const sp::NavCrowd& gameCrowd = session.world().system<sp::NavSystem>()->crowd();
    BareCrowd sameRate(session.world(), true), everyFrame(session.world(), false);
    std::vector<double> game, crowd, gameSteps, crowdSteps;
    double gameSinceStep = 0.0;
    float bareGathered = 0.f;  // the bare crowd's frame times since its last step, gathered as the game's
    for (auto _ : state) {
        auto t0 = Clock::now();
        session.step(kFrame);
        auto t1 = Clock::now();
        const double gameUs = std::chrono::duration<double, std::micro>(t1 - t0).count();
        const bool stepped = gameCrowd.secondsSinceStep() == 0.f;
        state.PauseTiming();
        everyFrame.mirror();
        sameRate.mirror();
        state.ResumeTiming();
        t1 = Clock::now();
        everyFrame.update(kFrame);
        auto t2 = Clock::now();
        game.push_back(gameUs);
        crowd.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
        gameSinceStep += gameUs;
        bareGathered += kFrame;
        if (stepped) {
            t1 = Clock::now();
            sameRate.update(bareGathered);
            t2 = Clock::now();
            bareGathered = 0.f;
            gameSteps.push_back(gameSinceStep);
            crowdSteps.push_back(std::chrono::duration<double, std::micro>(t2 - t1).count());
            gameSinceStep = 0.0;
        }
        state.SetIterationTime(gameUs * 1e-6);
    }
    // The first step's frames began before the timing did.
    if (!gameSteps.empty()) {
        gameSteps.erase(gameSteps.begin());
        crowdSteps.erase(crowdSteps.begin());
    }
    const double g = median(game), c = median(crowd), gs = median(gameSteps), cs = median(crowdSteps);
    state.counters["game_us"] = g;
    state.counters["game_us_per_step"] = gs;
    state.counters["bare_crowd_step_us"] = cs;
    state.counters["ratio"] = cs > 0 ? gs / cs : 0.0;
    state.counters["steps"] = static_cast<double>(gameSteps.size());
    state.counters["bare_every_frame_us"] = c;
    state.counters["ratio_every_frame"] = c > 0 ? g / c : 0.0;
    state.counters["agents"] = static_cast<double>(sameRate.activeAgents());
    state.counters["held_agents"] = static_cast<double>(sameRate.heldAgents());
}

BENCHMARK(BM_GameFrameOverBareCrowd)
    ->ArgNames({"tables", "waiters"})
    ->Args({200, 50})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1800);

}  // namespace

BENCHMARK_MAIN();
