/*
 * Marks a table's order delivered when a dish touches it, even if no GameEvents is current to
 * announce it.
 */
#include "restaurant/Table.h"

#include "engine/physics/Collider.h"
#include "restaurant/GameEvents.h"

namespace sp {

void Table::onTriggerEnter(Collider& other) {
    if (!other.object().compareTag("Food")) return;
    isFoodDelivered = true;
    if (auto* events = GameEvents::current.get()) events->FoodDelivered();
}

}  // namespace sp
