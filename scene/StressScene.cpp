#include "scene/StressScene.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "scene/CharacterBuilder.h"
#include "scene/SceneBuilder.h"
#include "scene/SceneParts.h"
#include "engine/anim/AnimationParams.h"
#include "engine/core/World.h"
#include "engine/nav/NavFloor.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/render/ShadowBlob.h"
#include "restaurant/CameraFollow.h"
#include "engine/physics/BoxCollider.h"
#include "restaurant/ContactKinds.h"
#include "restaurant/Customer.h"
#include "restaurant/CustomerSpawner.h"
#include "restaurant/Food.h"
#include "restaurant/FoodSpawner.h"
#include "restaurant/NavMeshBakeEditor.h"
#include "restaurant/PlayerController.h"
#include "restaurant/PlayerManager.h"
#include "restaurant/Table.h"
#include "restaurant/WaiterSpawner.h"

namespace sp {
namespace {

constexpr int kTablesPerRow = 10;
constexpr float kColumnStep = 4.f;  // table to table along a row
constexpr float kRowStep = 4.5f;    // row to row; the aisle between rows is about 2.3 m
constexpr float kFirstRowZ = 4.f;   // the food station's counters stand along z = 0
/// The generated station's number: its saved keys never meet the shipped station's.
constexpr int kStationNumber = 900;
/// The waiting yard behind the counters: spots for this many idle waiters on the floor.
constexpr int kYardColumns = 16;
constexpr int kYardRows = 16;
constexpr float kSpotStep = 0.8f;  // file to file
constexpr float kLaneStep = 2.4f;  // lane to lane
constexpr float kLaneHalf = 0.75f; // lane middle to the files beside it

struct Look {
    Material floor = SceneBuilder::color("StressFloor", {0.82f, 0.78f, 0.7f});
    Material wood = SceneBuilder::color("StressWood", {0.6f, 0.42f, 0.26f});
    Material cloth = SceneBuilder::color("StressCloth", {0.95f, 0.9f, 0.85f});
    Material chair = SceneBuilder::color("StressChair", {0.93f, 0.58f, 0.36f});
    Material counter = SceneBuilder::color("StressCounter", {0.42f, 0.62f, 0.85f});
    TableLook table{cloth, wood, chair};
    Material station = SceneBuilder::color("StressStation", {0.55f, 0.45f, 0.8f});
};

/// One counter per dish kind along z = 0, their fronts facing the tables (+z).
FoodSpawner& buildFoodStation(SceneBuilder& b, const Look& look, SceneObject& root, const StressTemplates& t,
                              float middleX) {
    SceneObject& stationObject = b.node("FoodStation", &root);
    auto& station = stationObject.addComponent<FoodSpawner>();
    const int kinds = static_cast<int>(t.dishes.size());
    for (int i = 0; i < kinds; ++i) {
        const float x = middleX + 3.f * (static_cast<float>(i) - 0.5f * static_cast<float>(kinds - 1));
        SceneObject& counter = b.cube("Counter", &root, look.counter, {x, 0.5f, 0.f}, {2.4f, 1.f, 1.4f});
        b.solid(counter);
        SceneObject& spot = b.node("Spawn " + std::to_string(i), &root, {x, 1.05f, 0.6f});
        SceneObject& taking = b.node("Take " + std::to_string(i), &root, {x, 0.f, 1.1f});
        station.food.emplace_back(t.dishes[static_cast<size_t>(i)]->getComponent<Food>());
        station.foodSpawnPoint.push_back(spot.ref());
        station.foodTakingPoint.push_back(taking.ref());
    }
    return station;
}

}  // namespace

void buildStressRestaurant(SceneBuilder& b, const SceneConfig& config, Hud& hud, const StressTemplates& t) {
    World& w = b.world();
    const Look look;
    const int tables = std::max(0, config.stressTables);
    const int waiters = std::max(0, config.stressWaiters);
    const int rows = (tables + kTablesPerRow - 1) / kTablesPerRow;
    const int columns = std::min(std::max(tables, 1), kTablesPerRow);
    const float width = kColumnStep * static_cast<float>(columns - 1);
    const float middleX = 0.5f * width;
    const float lastRowZ = kFirstRowZ + kRowStep * static_cast<float>(std::max(rows - 1, 0));
    // Customers come in on the left of each row and leave on the right.
    const float spawnX = -4.f;
    const float exitX = width + 5.f;

    // Guests here leave no cash: nobody collects it, and piles that only grow (each with four
    // spinning bills) would make every frame dearer than the one before.
    if (t.customer)
        if (auto* guest = t.customer->getComponent<Customer>()) guest->moneyPrefab = Ref<SceneObject>();

    SceneObject& root = b.node("StressRestaurant", nullptr);
    // The walkable floor first: the surface build below runs in the first start moment.
    // Behind the counters, a yard where idle waiters wait (kYardRows rows of spots from z = -1.5).
    const float minX = spawnX - 2.f, maxX = std::max(exitX + 3.f, middleX + 8.f + 0.5f * kLaneStep * static_cast<float>(kYardColumns / 2) + 2.f);
    // (The yard adds a whole number of metres, so the cells of the walkable surface over the
    // dining floor stay where they were without it.)
    const float minZ = -3.f - std::ceil(kSpotStep * static_cast<float>(kYardRows)), maxZ = lastRowZ + 4.f;
    SceneObject& floor = b.cube("StressFloor", &root, look.floor, {0.5f * (minX + maxX), -0.25f, 0.5f * (minZ + maxZ)},
                               {maxX - minX, 0.5f, maxZ - minZ});
    b.solid(floor);
    floor.addComponent<NavFloor>();
    root.addComponent<NavMeshBakeEditor>();  // no buy points: it only builds the surface

    SceneObject& exitTrigger = b.node("ExitTrigger", &root, {exitX, 0.f, 0.5f * (minZ + maxZ)});
    exitTrigger.setTag("ExitPoint");
    setContactKind(b.trigger(exitTrigger, {1.f, 2.f, maxZ - minZ}, {0.f, 1.f, 0.f}), ContactKind::Exit);

    FoodSpawner& station = buildFoodStation(b, look, root, t, middleX);

    for (int r = 0; r < rows; ++r) {
        SceneObject& block = b.node("Row " + std::to_string(r + 1), &root);
        const float rowZ = kFirstRowZ + kRowStep * static_cast<float>(r);
        const float aisleZ = rowZ - 0.5f * kRowStep;
        SceneObject& spawnAt = b.node("CustomerSpawn", &block, {spawnX, 0.f, aisleZ}, 90.f);
        SceneObject& exitAt = b.node("CustomerExit", &block, {exitX + 1.5f, 0.f, aisleZ});
        SceneObject& spawnerObject = b.node("CustomerSpawner", &block);
        auto& spawner = spawnerObject.addComponent<CustomerSpawner>();
        if (t.customer) spawner.customerPrefab = t.customer->ref();
        spawner.spawnPos = spawnAt.ref();
        spawner.exitTransform = exitAt.ref();
        for (SceneObject* dish : t.dishes)
            if (Food* f = dish->getComponent<Food>()) {
                spawner.foodNames.push_back(f->foodName);
                spawner.orderedFoodSprites.push_back("Order " + f->foodName);
            }
        const int inRow = std::min(kTablesPerRow, tables - r * kTablesPerRow);
        for (int c = 0; c < inRow; ++c)
            buildTable(b, look.table, block, "Table " + std::to_string(r * kTablesPerRow + c + 1), {kColumnStep * static_cast<float>(c), 0.f, rowZ});
    }

    // The waiter station, already bought, beside the counters; its waiters work every row.
    const glm::vec3 stationAt{middleX + 8.f, 0.f, 0.f};
    SceneObject& stationObject = b.node("WaiterStation", &root, stationAt);
    stationObject.setTag("WaiterSpawner");
    setContactKind(b.trigger(stationObject, {2.f, 1.f, 2.f}, {0.f, 0.5f, 0.f}), ContactKind::Pad);
    b.cylinder("Podium", &stationObject, look.station, {0.f, 0.05f, 0.f}, {1.8f, 0.1f, 1.8f});
    auto& ws = stationObject.addComponent<WaiterSpawner>();
    if (t.waiter) ws.waiterPrefab = t.waiter->ref();
    SceneObject& waiterSpawn = b.node("WaiterSpawn", &root, stationAt + glm::vec3(0.f, 0.f, 2.f));
    ws.spawnPos = waiterSpawn.ref();
    ws._FoodSpawner = Ref<FoodSpawner>(station);
    ws.srNo = kStationNumber;
    ws.developerKeys = config.developerKeys;
    buildHireMenu(w, hud, ws);
    SceneObject& yard = b.node("WaitingYard", &root);
    std::vector<glm::vec3> spots;
    // Files of spots in pairs, each pair either side of a free lane by which waiters come and go.
    for (int row = 0; row < kYardRows; ++row)
        for (int column = 0; column < kYardColumns; ++column) {
            const float lane = kLaneStep * (static_cast<float>(column / 2) - 0.5f * static_cast<float>(kYardColumns / 2 - 1));
            const float side = column % 2 ? kLaneHalf : -kLaneHalf;
            spots.push_back({stationAt.x + lane + side, 0.f, -1.5f - kSpotStep * static_cast<float>(row)});
        }
    std::stable_sort(spots.begin(), spots.end(), [&](const glm::vec3& a, const glm::vec3& c) {
        return glm::distance(a, stationAt) < glm::distance(c, stationAt);
    });
    for (const glm::vec3& at : spots) ws.waitingSpots.push_back(b.node("WaitingSpot", &yard, at).ref());
    // The hired staff: the station's own spawn, each at its own spot along the front aisle.
    for (int i = 0; i < waiters; ++i) {
        const float x = middleX - 0.5f * width + (width + 8.f) * (static_cast<float>(i) + 0.5f) / static_cast<float>(waiters);
        waiterSpawn.setLocalPosition({x, 0.f, 2.f});
        ws.Spawn();
    }
    waiterSpawn.setLocalPosition(stationAt + glm::vec3(0.f, 0.f, 2.f));

    buildPlayer(b, hud, t.moneySprite, t.camera, {middleX, 0.f, 2.f});
}

}  // namespace sp
