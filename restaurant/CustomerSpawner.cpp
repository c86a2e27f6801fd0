#include "restaurant/CustomerSpawner.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "restaurant/Customer.h"
#include "restaurant/RunStats.h"
#include "restaurant/Table.h"

namespace sp {

void CustomerSpawner::onStart() {
    GameObject* area = gameObject().parent() ? gameObject().parent() : &gameObject();
    tablesCount = static_cast<int32_t>(area->getComponentsInChildren<Table>().size());
    Log::info(std::to_string(tablesCount) + "tableCount");
    // With no table the wave would never end; customers then come only with bought tables.
    if (tablesCount > 0) invokeRepeating("SpawnCustomer", 1.f, 1.f);
}

void CustomerSpawner::SpawnCustomer() {
    GameObject* prefab = customerPrefab.get();
    GameObject* at = spawnPos.get();
    if (!prefab) {
        Log::error("customer spawner has no customer template");
        return;
    }
    GameObject& copy = world().instantiate(*prefab, at ? at->position() : gameObject().position(),
                                           at ? at->rotation() : glm::quat(1, 0, 0, 0));
    if (GameObject* area = gameObject().parent()) copy.setParent(area, true);
    if (auto* customer = copy.getComponent<Customer>()) customer->exitTransform = exitTransform;
    ++RunStats::get().customersSpawned;
    tablesCount = tablesCount == INT32_MIN ? tablesCount : tablesCount - 1;
    Log::info(std::to_string(tablesCount) + "count");
    if (tablesCount == 0) cancelInvoke("SpawnCustomer");
}

}  // namespace sp
