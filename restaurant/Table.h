#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace sp {

class Customer;

/// A table: the record that customers, dishes, the player and waiters read and write, plus one
/// reaction of its own: a dish (an object tagged "Food") entering its trigger volume marks the
/// order delivered and raises the food-delivered event.
class Table : public Component {
public:
    std::string orderedFoodName = "None";
    bool isFoodDelivered = false;
    bool isFull = false;
    bool isCustomerSit = false;
    Ref<SceneObject> chairTransform;
    Ref<SceneObject> tableTopTramsform;
    Ref<Customer> _Customer;

    void visitRefs(RefVisitor& v) override {
        v(chairTransform);
        v(tableTopTramsform);
        v(_Customer);
    }

protected:
    void onTriggerEnter(Collider& other) override;
};

}  // namespace sp
