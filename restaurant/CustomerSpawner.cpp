/*
 * Counts the tables under the spawner's parent at start and uses that number as a countdown for a
 * repeating spawn. Each spawn copies the template, moves the copy under the same parent and hands
 * it the exit. Leaving customers call the same method, so their replacements lower the count too.
 */
#include "restaurant/CustomerSpawner.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "restaurant/Customer.h"
#include "restaurant/RunStats.h"
#include "restaurant/Table.h"

namespace sp {

void CustomerSpawner::onStart() {
    SceneObject* area = object().parent() ? object().parent() : &object();
    tablesCount = static_cast<int32_t>(area->getComponentsInChildren<Table>().size());
    Log::debug(std::to_string(tablesCount) + "tableCount");
    // With no table the wave would never end; customers then come only with bought tables.
    if (tablesCount > 0) invokeRepeating("SpawnCustomer", 1.f, 1.f);
}

void CustomerSpawner::SpawnCustomer() {
    SceneObject* prefab = customerPrefab.get();
    SceneObject* at = spawnPos.get();
    if (!prefab) {
        Log::error("customer spawner has no customer template");
        return;
    }
    SceneObject& copy = world().instantiate(*prefab, at ? at->position() : object().position(),
                                           at ? at->rotation() : glm::quat(1, 0, 0, 0));
    // Customer looks for its tables and its spawner under its own parent.
    if (SceneObject* area = object().parent()) copy.setParent(area, true);
    if (auto* customer = copy.getComponent<Customer>()) customer->exitTransform = exitTransform;
    ++RunStats::get().customersSpawned;
    // Later calls take the count below zero, so it holds at INT32_MIN rather than overflow.
    tablesCount = tablesCount == INT32_MIN ? tablesCount : tablesCount - 1;
    Log::debug(std::to_string(tablesCount) + "count");
    if (tablesCount == 0) cancelInvoke("SpawnCustomer");
}

}  // namespace sp
