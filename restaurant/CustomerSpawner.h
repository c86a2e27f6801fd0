#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "restaurant/StartOrder.h"
#include "engine/core/SceneObject.h"

namespace sp {

/// Creates customers at its spawn anchor: one per active table at start, one per second; then one
/// for every table bought and every customer that leaves. With no active table at start it
/// creates nobody until a table is bought.
class CustomerSpawner : public Component {
public:
    static constexpr int startOrder = kStartCustomers;
    int32_t tablesCount = 0;
    Ref<SceneObject> customerPrefab;
    Ref<SceneObject> spawnPos;
    Ref<SceneObject> exitTransform;
    std::vector<std::string> orderedFoodSprites;  ///< order pictures, index-parallel to foodNames
    std::vector<std::string> foodNames;

    /// Creates one customer as a child of the spawner's parent.
    void SpawnCustomer();

    static const MethodTable<CustomerSpawner>& methods() {
        static const MethodTable<CustomerSpawner> t{{"SpawnCustomer", &CustomerSpawner::SpawnCustomer}};
        return t;
    }
    void visitRefs(RefVisitor& v) override {
        v(customerPrefab);
        v(spawnPos);
        v(exitTransform);
    }

protected:
    void onStart() override;
};

}  // namespace sp
