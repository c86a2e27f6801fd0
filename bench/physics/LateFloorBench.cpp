// The physics step of a late restaurant's floor, built from colliders alone: 21 tables (a trigger
// zone each, four solid chairs), bills resting around them, guests walking between the tables
// (they meet only the exit and the finish zone) and waiters walking with a dish each (they meet
// tables and bills). The filters are the game's: a walking guest has nothing to meet among the
// tables, chairs and bills it passes. Counters: colliders, contacts, and how many moved a step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsSystem.h"

namespace {

// Kinds as the game's contact filter has them (only the bits matter here).
enum Kind : uint8_t { Solid = 0, Waiter = 2, Guest = 3, Dish = 4, Table = 5, Bill = 6, Exit = 8, Finish = 9 };
constexpr uint32_t bit(int k) { return sp::Collider::bit(k); }

void setKind(sp::Collider& c, Kind kind) {
    c.layer = kind;
    switch (kind) {
        case Solid:
            c.meets = bit(Solid) | bit(Finish);
            break;
        case Waiter:
            c.meets = bit(Dish) | bit(Table) | bit(Bill) | bit(Finish);
            break;
        case Guest:
            c.meets = bit(Exit) | bit(Finish);
            break;
        case Dish:
            c.meets = bit(Waiter) | bit(Table) | bit(Finish);
            break;
        case Table:
            c.meets = bit(Waiter) | bit(Dish) | bit(Finish);
            break;
        case Bill:
            c.meets = bit(Waiter) | bit(Finish);
            break;
        case Exit:
            c.meets = bit(Guest) | bit(Finish);
            break;
        case Finish:
            c.meets = ~0u;
            break;
    }
}

struct Walker {
    sp::SceneObject* object;
    glm::vec3 velocity;
};

void LateFloorStep(benchmark::State& state) {
    sp::Log::setEcho(false);
    const int billsPerTable = static_cast<int>(state.range(0));
    sp::World world;
    sp::PhysicsSystem physics(world);
    sp::Random rng(5);
    constexpr int kTables = 21, kGuests = 24, kWaiters = 15;
    constexpr float kSpacing = 5.f;
    world.loadScene([&](sp::World& w) {
        for (int t = 0; t < kTables; ++t) {
            sp::SceneObject& table = w.createObject("table");
            table.setPosition(
                {static_cast<float>(t % 7) * kSpacing, 0.f, static_cast<float>(t / 7) * kSpacing});
            auto& zone = table.addComponent<sp::BoxCollider>();
            zone.size = {2.6f, 1.f, 2.6f};
            zone.isTrigger = true;
            setKind(zone, Table);
            for (int c = 0; c < 4; ++c) {
                sp::SceneObject& chair = w.createObject("chair", &table);
                chair.setLocalPosition({c % 2 == 0 ? -1.f : 1.f, 0.4f, c < 2 ? -1.f : 1.f});
                auto& body = chair.addComponent<sp::BoxCollider>();
                body.size = {0.5f, 0.8f, 0.5f};
                setKind(body, Solid);
            }
            for (int b = 0; b < billsPerTable; ++b) {
                sp::SceneObject& bill = w.createObject("bill", &table);
                bill.setLocalPosition({rng.range(-1.5f, 1.5f), 0.05f, rng.range(-1.5f, 1.5f)});
                auto& box = bill.addComponent<sp::BoxCollider>();
                box.size = {0.8f, 1.2f, 0.8f};
                box.isTrigger = true;
                setKind(box, Bill);
            }
        }
        sp::SceneObject& exit = w.createObject("exit");
        exit.setPosition({-4.f, 0.f, 5.f});
        auto& door = exit.addComponent<sp::BoxCollider>();
        door.size = {1.f, 2.f, 3.f};
        door.isTrigger = true;
        setKind(door, Exit);
    });
    std::vector<Walker> walkers;
    const float width = 6.f * kSpacing, depth = 2.f * kSpacing;
    for (int i = 0; i < kGuests + kWaiters; ++i) {
        const bool waiter = i >= kGuests;
        sp::SceneObject& o = world.createObject(waiter ? "waiter" : "guest");
        o.setPosition({rng.range(0.f, width), 0.f, rng.range(0.f, depth)});
        auto& body = o.addComponent<sp::CapsuleCollider>();
        body.radius = 0.35f;
        body.height = 1.8f;
        body.center = {0.f, 0.9f, 0.f};
        body.isTrigger = true;
        setKind(body, waiter ? Waiter : Guest);
        if (waiter) {
            sp::SceneObject& dish = world.createObject("dish", &o);
            dish.setLocalPosition({0.f, 1.1f, 0.5f});
            auto& box = dish.addComponent<sp::BoxCollider>();
            box.size = {0.55f, 0.5f, 0.9f};
            box.isTrigger = true;
            setKind(box, Dish);
        }
        const float a = rng.range(0.f, 6.2832f);
        walkers.push_back({&o, glm::vec3(std::cos(a), 0.f, std::sin(a)) * (3.f / 50.f)});  // 3 m/s
    }
    world.step(0.f);  // activates everything
    physics.step();
    // Moving the walkers is timed too: it is a few stores next to the step.
    for (auto _ : state) {
        for (Walker& w : walkers) {
            glm::vec3 p = w.object->position() + w.velocity;
            if (p.x < 0.f || p.x > width) w.velocity.x = -w.velocity.x;
            if (p.z < 0.f || p.z > depth) w.velocity.z = -w.velocity.z;
            w.object->setPosition(w.object->position() + w.velocity);
        }
        physics.step();
    }
    state.counters["colliders"] = static_cast<double>(physics.colliderCount());
    state.counters["contacts"] = static_cast<double>(physics.contactCount());
}

// Bills resting at each table: none, a few, and a pile nobody came for.
BENCHMARK(LateFloorStep)->ArgName("bills_per_table")->Arg(0)->Arg(8)->Arg(40)->Unit(benchmark::kMicrosecond);

}  // namespace
