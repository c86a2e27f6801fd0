// One physics step over a restaurant-like scene: static colliders spread over the floor (solid
// boxes and trigger boxes, spheres, capsules) and moving ones (trigger spheres and character
// capsules) that shift a little every step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/SphereCollider.h"

namespace {

void PhysicsStep(benchmark::State& state) {
    sp::Log::setEcho(false);
    const int statics = static_cast<int>(state.range(0));
    const int moving = static_cast<int>(state.range(1));
    sp::World world;
    sp::PhysicsSystem physics(world);
    sp::Random rng(42);
    // Same density at every size: statics stand on a jittered 2 m lattice (like furniture and
    // floor spots), so the floor grows with the number of colliders.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(statics))));
    const float half = static_cast<float>(side);
    world.loadScene([&](sp::World& w) {
        for (int i = 0; i < statics; ++i) {
            sp::SceneObject& o = w.createObject("static");
            const float x = static_cast<float>(i % side) * 2.f - half + rng.range(-0.2f, 0.2f);
            const float z = static_cast<float>(i / side) * 2.f - half + rng.range(-0.2f, 0.2f);
            o.setPosition({x, 0.5f, z});
            o.setEulerAngles({0.f, rng.range(0.f, 360.f), 0.f});
            switch (i % 4) {
                case 0:
                    o.addComponent<sp::BoxCollider>().size = {1.f, 1.f, 1.f};
                    break;
                case 1: {
                    auto& b = o.addComponent<sp::BoxCollider>();
                    b.size = {1.5f, 1.f, 1.5f};
                    b.isTrigger = true;
                    break;
                }
                case 2: {
                    auto& s = o.addComponent<sp::SphereCollider>();
                    s.radius = 0.4f;
                    s.isTrigger = true;
                    break;
                }
                default:
                    o.addComponent<sp::CapsuleCollider>().radius = 0.3f;
                    break;
            }
        }
    });
    std::vector<sp::SceneObject*> movers;
    std::vector<glm::vec3> velocity;
    for (int i = 0; i < moving; ++i) {
        sp::SceneObject& o = world.createObject("mover");
        o.setPosition({rng.range(-half, half), 1.f, rng.range(-half, half)});
        if (i % 2 == 0) {
            auto& s = o.addComponent<sp::SphereCollider>();
            s.radius = 0.4f;
            s.isTrigger = true;
        } else {
            auto& c = o.addComponent<sp::CharacterCapsule>();
            c.radius = 0.4f;
            c.height = 1.8f;
        }
        movers.push_back(&o);
        velocity.push_back({rng.range(-0.05f, 0.05f), 0.f, rng.range(-0.05f, 0.05f)});
    }
    world.step(0.f);  // activates everything
    physics.step();
    int steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (++steps % 50 == 0)
            for (auto& v : velocity) v = -v;
        for (size_t i = 0; i < movers.size(); ++i)
            movers[i]->setPosition(movers[i]->position() + velocity[i]);
        state.ResumeTiming();
        physics.step();
    }
    state.counters["colliders"] = static_cast<double>(physics.colliderCount());
    state.counters["contacts"] = static_cast<double>(physics.contactCount());
}

BENCHMARK(PhysicsStep)->Args({2000, 200})->Args({8000, 800})->Unit(benchmark::kMicrosecond);
// Only resting colliders: the cost of checking that nothing moved.
BENCHMARK(PhysicsStep)->Args({2000, 0})->Args({8000, 0})->Unit(benchmark::kMicrosecond);

// Piles of bills lying at 8 spots (trigger boxes on top of each other and inside a table's
// trigger box at each spot), and one character walking past them. With the filter (range(1) = 1)
// a bill meets only the character's kind, so bill against bill and bill against table are never
// searched; without it (0) every overlap is a contact that stays at every step.
void RestingPiles(benchmark::State& state) {
    sp::Log::setEcho(false);
    const int bills = static_cast<int>(state.range(0));
    const bool filtered = state.range(1) != 0;
    constexpr uint8_t kCharacter = 1, kTable = 2, kBill = 3;
    sp::World world;
    sp::PhysicsSystem physics(world);
    sp::SceneObject* walker = nullptr;
    world.loadScene([&](sp::World& w) {
        for (int t = 0; t < 8; ++t) {
            sp::SceneObject& table = w.createObject("table");
            table.setPosition({static_cast<float>(t) * 4.5f, 0.5f, 0.f});
            auto& zone = table.addComponent<sp::BoxCollider>();
            zone.size = {2.7f, 1.f, 2.7f};
            zone.isTrigger = true;
            if (filtered) {
                zone.layer = kTable;
                zone.meets = sp::Collider::bit(kCharacter);
            }
        }
        for (int i = 0; i < bills; ++i) {
            sp::SceneObject& bill = w.createObject("bill");
            const float corner = (i % 4 < 2 ? -0.42f : 0.42f);
            bill.setPosition({static_cast<float>(i / 4 % 8) * 4.5f + corner, 0.04f, 1.05f + ((i % 2) ? 0.42f : -0.42f)});
            auto& box = bill.addComponent<sp::BoxCollider>();
            box.size = {0.8f, 1.2f, 0.8f};
            box.isTrigger = true;
            if (filtered) {
                box.layer = kBill;
                box.meets = sp::Collider::bit(kCharacter);
            }
        }
        walker = &w.createObject("walker");
        walker->setPosition({-3.f, 1.f, -2.f});
        auto& c = walker->addComponent<sp::CharacterCapsule>();
        c.radius = 0.4f;
        c.height = 1.8f;
        if (filtered) {
            c.layer = kCharacter;
            c.meets = sp::Collider::bit(kTable) | sp::Collider::bit(kBill);
        }
    });
    world.step(0.f);
    physics.step();
    float x = -3.f, dx = 0.05f;
    for (auto _ : state) {
        x += dx;
        if (x > 35.f || x < -3.f) dx = -dx;
        walker->setPosition({x, 1.f, -2.f});
        physics.step();
    }
    state.counters["colliders"] = static_cast<double>(physics.colliderCount());
    state.counters["contacts"] = static_cast<double>(physics.contactCount());
}

BENCHMARK(RestingPiles)
    ->ArgNames({"bills", "filtered"})
    ->ArgsProduct({{0, 400, 4000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
