#pragma once
// Scene parts shared by the table, spawner and customer tests: a table with chair and top anchor,
// the customer template, the spawner and the exit trigger.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/anim/AnimationParams.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/ui/WorldPicture.h"
#include "restaurant/Customer.h"
#include "restaurant/CustomerSpawner.h"
#include "restaurant/Table.h"

namespace sp::test {

inline const std::vector<std::string> kDishNames{"Burger", "Pizza", "Soda"};

/// A table at `at` (yaw tableYaw) with its trigger volume, a solid body, a chair 1.05 in front of
/// it (+z, local yaw chairYaw) and the table-top anchor.
inline Table& addTable(World& w, SceneObject& parent, const std::string& name, glm::vec3 at, float chairYaw = 0.f,
                       float tableYaw = 0.f) {
    SceneObject& t = w.createObject(name, &parent);
    t.setTag("Table");
    t.setLocalPosition(at);
    t.setLocalEulerAngles({0.f, tableYaw, 0.f});
    auto& table = t.addComponent<Table>();
    auto& zone = t.addComponent<BoxCollider>();
    zone.isTrigger = true;
    zone.size = {2.7f, 1.f, 2.7f};
    zone.center = {0.f, 0.5f, 0.f};
    SceneObject& body = w.createObject("Body", &t);
    auto& solid = body.addComponent<BoxCollider>();
    solid.size = {1.7f, 0.9f, 1.2f};
    solid.center = {0.f, 0.45f, 0.f};
    SceneObject& chair = w.createObject("Chair", &t);
    chair.setLocalPosition({0.f, 0.f, 1.05f});
    chair.setLocalEulerAngles({0.f, chairYaw, 0.f});
    SceneObject& top = w.createObject("TableTop", &t);
    top.setLocalPosition({0.f, 0.9f, -0.1f});
    table.chairTransform = chair.ref();
    table.tableTopTramsform = top.ref();
    return table;
}

/// The cash pile left by a leaving customer: a plain template 0.25 above the floor.
inline SceneObject& addCashPileTemplate(World& w) {
    SceneObject& t = w.createTemplate("CashPile");
    t.setLocalPosition({0.f, 0.25f, 0.f});
    return t;
}

/// Live cash piles (copies of the template are roots named like it).
inline int countCashPiles(const World& w) {
    int n = 0;
    for (SceneObject* o : w.roots())
        if (o->name() == "CashPile" && o->activeInHierarchy()) ++n;
    return n;
}

/// The customer template: animation parameters, the customer, optionally a navigation agent, a
/// trigger capsule (to meet the exit trigger) and the hidden order bubble.
inline SceneObject& addCustomerTemplate(World& w, SceneObject& cashPile, bool withAgent, float eatingTime = 1.f) {
    SceneObject& t = w.createTemplate("Customer");
    auto& anim = t.addComponent<AnimationParams>();
    anim.setBool("isWalking", true);
    auto& customer = t.addComponent<Customer>();
    customer.eatingTime = eatingTime;
    customer.anim = Ref<AnimationParams>(anim);
    customer.moneyPrefab = cashPile.ref();
    if (withAgent) {
        auto& agent = t.addComponent<NavAgent>();
        agent.speed = 3.2f;
        agent.radius = 0.35f;
        agent.stoppingDistance = 0.05f;
        agent.angularSpeed = 540.f;
    }
    auto& body = t.addComponent<CapsuleCollider>();
    body.radius = 0.35f;
    body.height = 1.8f;
    body.center = {0.f, 0.9f, 0.f};
    body.isTrigger = true;
    SceneObject& bubble = w.createObject("OrderBubble", &t);
    bubble.setLocalPosition({0.f, 2.55f, 0.f});
    customer.orderedFoodSprite = Ref<WorldPicture>(bubble.addComponent<WorldPicture>());
    bubble.setActive(false);
    return t;
}

/// A spawner in area, with the dish names and their order pictures ("Order " + name).
inline CustomerSpawner& addSpawner(World& w, SceneObject& area, SceneObject& customerTemplate, SceneObject& spawnAt,
                                   SceneObject& exitAt) {
    SceneObject& o = w.createObject("CustomerSpawner", &area);
    auto& spawner = o.addComponent<CustomerSpawner>();
    spawner.customerPrefab = customerTemplate.ref();
    spawner.spawnPos = spawnAt.ref();
    spawner.exitTransform = exitAt.ref();
    for (const std::string& name : kDishNames) {
        spawner.foodNames.push_back(name);
        spawner.orderedFoodSprites.push_back("Order " + name);
    }
    return spawner;
}

/// A trigger box tagged "ExitPoint".
inline SceneObject& addExitTrigger(World& w, SceneObject* parent, glm::vec3 at, glm::vec3 size) {
    SceneObject& o = w.createObject("ExitTrigger", parent);
    o.setTag("ExitPoint");
    o.setLocalPosition(at);
    auto& box = o.addComponent<BoxCollider>();
    box.isTrigger = true;
    box.size = size;
    box.center = {0.f, size.y * 0.5f, 0.f};
    return o;
}

/// A plain anchor object.
inline SceneObject& addAnchor(World& w, SceneObject* parent, const std::string& name, glm::vec3 at, float yaw = 0.f) {
    SceneObject& o = w.createObject(name, parent);
    o.setLocalPosition(at);
    o.setLocalEulerAngles({0.f, yaw, 0.f});
    return o;
}

}  // namespace sp::test
