#include "scene/RestaurantScene.h"

#include <algorithm>
#include <string>
#include <vector>

#include "scene/AdSceneParts.h"
#include "scene/CharacterBuilder.h"
#include "scene/CustomerOutfit.h"
#include "scene/DishBinParts.h"
#include "scene/EconomySceneParts.h"
#include "scene/HudPlacement.h"
#include "scene/LevelDressing.h"
#include "scene/LockedRoomParts.h"
#include "scene/SettingsParts.h"
#include "scene/SceneBuilder.h"
#include "scene/SceneParts.h"
#include "scene/StressScene.h"
#include "engine/anim/AnimationParams.h"
#include "engine/anim/ParticleEffect.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavFloor.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/render/GeneratedTextures.h"
#include "engine/render/MainCamera.h"
#include "engine/render/SceneLight.h"
#include "engine/render/ShadowBlob.h"
#include "engine/ui/UiButtonElement.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiImageElement.h"
#include "engine/ui/UiTextElement.h"
#include "engine/ui/WorldPicture.h"
#include "engine/ui/WorldText.h"
#include "restaurant/AreaProgress.h"
#include "restaurant/art/GamePictures.h"
#include "restaurant/GameManager.h"
#include "restaurant/NextGoalGuide.h"
#include "restaurant/BuyPadFill.h"
#include "restaurant/BuyPoint.h"
#include "restaurant/CameraFollow.h"
#include "restaurant/CashBatch.h"
#include "restaurant/ContactKinds.h"
#include "restaurant/Customer.h"
#include "restaurant/CustomerSpawner.h"
#include "restaurant/Food.h"
#include "restaurant/FoodSpawner.h"
#include "restaurant/Joystick.h"
#include "restaurant/NavMeshBakeEditor.h"
#include "restaurant/PlayerController.h"
#include "restaurant/PlayerManager.h"
#include "restaurant/Table.h"
#include "restaurant/UpgradePad.h"
#include "restaurant/Upgrades.h"
#include "restaurant/Waiter.h"
#include "restaurant/WaiterSpawner.h"

namespace sp {
namespace {

// ---------------------------------------------------------------- scene data

/// The dishes of the food station, in counter order.
struct DishKind {
    const char* name;
    glm::vec3 color;
};
const DishKind kDishes[] = {{"Burger", {0.85f, 0.55f, 0.25f}}, {"Pizza", {0.95f, 0.75f, 0.3f}}, {"Soda", {0.9f, 0.25f, 0.3f}}};
constexpr int kDishCount = 3;

const glm::vec3 kSpawnPoint{-11.f, 0.f, -9.f};
const glm::vec3 kExitPoint{35.f, 0.f, -9.f};  // past the lounge, at the street's far end
const glm::vec3 kPlayerStart{0.f, 0.f, 2.5f};

/// The camera: where it stays behind and above the cook, how steeply it looks down (steep enough
/// that a portrait screen shows the room from the back wall to the street, little outside), its
/// vertical field of view, and the narrowest screen shown with it (a narrower one widens it).
struct CameraRig {
    float height, distance, pitch, fieldOfViewY, minAspect;
};
const CameraRig kCamera{15.f, 7.5f, 64.f, 50.f, 9.f / 16.f};

/// Prices of the buy points, in numbering order (srNo = index + 1). A large price is paid in
/// parts (partPrice above 0), the pad moving between its position and secondSpot after each.
struct BuyPointData {
    const char* name;
    int price;
    glm::vec3 position;
    int partPrice = 0;
    glm::vec3 secondSpot{0.f};
};
const BuyPointData kTable3{"Table 3", 30, {-4.f, 0.f, -3.5f}};
const BuyPointData kTable4{"Table 4", 80, {0.5f, 0.f, -3.5f}};
const BuyPointData kStation{"Waiter Station", 150, {4.5f, 0.f, 5.f}};
const BuyPointData kArea2{"Garden Room", 400, {8.5f, 0.f, -5.5f}};
const BuyPointData kTable8{"Table 8", 300, {15.f, 0.f, -3.5f}};
const BuyPointData kArea3{"Sun Terrace", 2000, {-8.5f, 0.f, -5.5f}, 500, {-11.5f, 0.f, -5.5f}};
const BuyPointData kTable12{"Table 12", 1500, {-15.f, 0.f, -3.5f}, 500, {-17.5f, 0.f, -5.5f}};
const BuyPointData kTable13{"Table 13", 2000, {-10.5f, 0.f, -5.5f}, 500, {-13.f, 0.f, -5.8f}};
// The lounge (right of the garden room) and the patio (left of the terrace), with srNo 10 on
// (9 is the waiter station's key prefix).
const BuyPointData kArea4{"Lounge", 15000, {17.5f, 0.f, -5.5f}, 600, {12.5f, 0.f, -5.5f}};
const BuyPointData kTable16{"Table 16", 9000, {22.5f, 0.f, -1.5f}, 600, {20.5f, 0.f, -4.5f}};
const BuyPointData kTable17{"Table 17", 12000, {27.f, 0.f, -1.5f}, 600, {29.f, 0.f, -4.5f}};
const BuyPointData kArea5{"Patio", 30000, {-17.5f, 0.f, -1.f}, 600, {-17.5f, 0.f, 1.5f}};
const BuyPointData kTable20{"Table 20", 15000, {-22.5f, 0.f, -1.5f}, 600, {-20.5f, 0.f, -4.5f}};
const BuyPointData kTable21{"Table 21", 30000, {-27.f, 0.f, -1.5f}, 600, {-29.f, 0.f, -4.5f}};
/// The upgrade pads: a row along the front of the dining room.
const float kUpgradeRowZ = -6.f;

struct Palette {
    Material floor = SceneBuilder::textured("Floor", GeneratedTextures::floorTiles());
    Material garden = SceneBuilder::textured("GardenFloor", GeneratedTextures::woodPlanks(), {1.f, 0.95f, 0.9f});
    Material terrace = SceneBuilder::textured("TerraceFloor", GeneratedTextures::floorTiles(), {0.78f, 0.88f, 1.f});
    Material street = SceneBuilder::textured("Street", GeneratedTextures::floorTiles(), {0.72f, 0.72f, 0.74f});  // paving
    Material wall = SceneBuilder::textured("Wall", GeneratedTextures::wall());
    Material counter = SceneBuilder::textured("Counter", GeneratedTextures::marble());
    Material counterFront = SceneBuilder::color("CounterFront", {0.42f, 0.62f, 0.85f});
    Material wood = SceneBuilder::textured("Wood", GeneratedTextures::woodPlanks());
    Material cloth = SceneBuilder::textured("Cloth", GeneratedTextures::gingham());
    Material chair = SceneBuilder::color("Chair", {0.93f, 0.58f, 0.36f});
    TableLook table{cloth, wood, chair};
    Material pot = SceneBuilder::color("Pot", {0.8f, 0.45f, 0.3f});
    Material leaves = SceneBuilder::color("Leaves", {0.35f, 0.7f, 0.35f});
    Material plate = SceneBuilder::color("Plate", {0.97f, 0.97f, 0.95f});
    Material bill = SceneBuilder::color("Bill", {0.45f, 0.8f, 0.4f});
    Material padBase = SceneBuilder::color("BuyPad", {0.98f, 0.85f, 0.3f});
    Material station = SceneBuilder::color("Station", {0.55f, 0.45f, 0.8f});
    Material awning = SceneBuilder::color("Awning", {0.95f, 0.4f, 0.4f});
};

// ---------------------------------------------------------------- templates

SceneObject& dishTemplate(SceneBuilder& b, const Palette& p, int index) {
    const DishKind& kind = kDishes[index];
    SceneObject& t = b.world().createTemplate(kind.name);
    t.setTag("Food");
    auto& food = t.addComponent<Food>();
    food.foodName = kind.name;
    food.foodIndex = index;
    food.paySpeed = 0.3f;
    food.jumpPower = 1.2f;
    setContactKind(b.trigger(t, {0.55f, 0.5f, 0.9f}, {0.f, 0.15f, 0.f}), ContactKind::Dish);  // deep enough for a waiter at the counter
    b.cylinder("Plate", &t, p.plate, {0.f, 0.f, 0.f}, {0.6f, 0.05f, 0.6f});
    const Material m = SceneBuilder::color(kind.name, kind.color);
    switch (index) {
        case 0:  // a burger: bun, patty, bun
            b.cylinder("Bun", &t, m, {0.f, 0.08f, 0.f}, {0.42f, 0.1f, 0.42f});
            b.cylinder("Patty", &t, SceneBuilder::color("Patty", {0.45f, 0.25f, 0.15f}), {0.f, 0.17f, 0.f}, {0.44f, 0.07f, 0.44f});
            b.sphere("Top", &t, m, {0.f, 0.25f, 0.f}, {0.42f, 0.2f, 0.42f});
            break;
        case 1:  // a pizza: a flat disc with toppings
            b.cylinder("Base", &t, m, {0.f, 0.06f, 0.f}, {0.55f, 0.05f, 0.55f});
            b.sphere("Pepperoni", &t, SceneBuilder::color("Pepperoni", {0.8f, 0.2f, 0.15f}), {0.12f, 0.1f, 0.05f}, {0.12f, 0.03f, 0.12f});
            b.sphere("Pepperoni2", &t, SceneBuilder::color("Pepperoni", {0.8f, 0.2f, 0.15f}), {-0.1f, 0.1f, -0.1f}, {0.12f, 0.03f, 0.12f});
            break;
        default:  // a soda cup with a straw
            b.cylinder("Cup", &t, m, {0.f, 0.2f, 0.f}, {0.28f, 0.38f, 0.28f});
            b.cylinder("Straw", &t, SceneBuilder::color("Straw", {1.f, 1.f, 1.f}), {0.05f, 0.45f, 0.f}, {0.04f, 0.3f, 0.04f});
            break;
    }
    return t;
}

SceneObject& cashPileTemplate(SceneBuilder& b, const Palette& p) {
    SceneObject& t = b.world().createTemplate("CashPile");
    t.setLocalPosition({0.f, 0.5f, 0.f});
    auto& pile = t.addComponent<CashBatch>();
    pile.val = 0.3f;
    pile.jumpPower = 0.9f;
    pile.duration = 0.5f;
    pile.durationRot = 2.f;
    pile.stackAfter = 15.f;  // bills nobody comes for are put away in their spot's stack
    const glm::vec2 corners[4] = {{-0.18f, 0.16f}, {0.18f, 0.16f}, {-0.18f, -0.16f}, {0.18f, -0.16f}};
    for (int i = 0; i < 4; ++i) {
        SceneObject& billObject = b.node("Bill" + std::to_string(i), &t, {corners[i].x, 0.1f * static_cast<float>(i), corners[i].y});
        billObject.setTag("Money");
        auto& box = billObject.addComponent<BoxCollider>();
        box.size = {0.8f, 1.2f, 0.8f};
        box.isTrigger = true;
        setContactKind(box, ContactKind::Bill);
        box.setEnabled(false);  // collectable only once it has landed
        b.cube("Note", &billObject, p.bill, {0.f, 0.f, 0.f}, {0.72f, 0.08f, 0.4f});  // big enough to see on a phone
        pile.money.push_back(billObject.ref());
    }
    return t;
}

/// A character that walks the navigation surface and meets trigger volumes with its body.
void makeWalker(SceneObject& t, ContactKind kind, float speed, float stoppingDistance, float bodyRadius, float bodyHeight) {
    auto& agent = t.addComponent<NavAgent>();
    agent.speed = speed;
    agent.radius = 0.35f;
    agent.stoppingDistance = stoppingDistance;
    agent.angularSpeed = 600.f;
    auto& body = t.addComponent<CapsuleCollider>();
    body.radius = bodyRadius;
    body.height = bodyHeight;
    body.center = {0.f, bodyHeight * 0.5f, 0.f};
    body.isTrigger = true;
    setContactKind(body, kind);
    t.addComponent<ShadowBlob>().radius = 0.45f;
}

SceneObject& customerTemplate(SceneBuilder& b, SceneObject& cashPile, int variant) {
    SceneObject& t = b.world().createTemplate("Customer");
    auto& anim = t.addComponent<AnimationParams>();
    auto& customer = t.addComponent<Customer>();
    customer.eatingTime = 3.f;
    customer.anim = Ref<AnimationParams>(anim);
    customer.moneyPrefab = cashPile.ref();
    makeWalker(t, ContactKind::Guest, 3.2f, 0.05f, 0.35f, 1.8f);
    buildCharacter(b, t, CharacterLook::customer(variant));  // child 0: the figure
    t.addComponent<CustomerOutfit>();                        // every guest dressed differently
    SceneObject& bubble = b.node("OrderBubble", &t, {0.f, 2.55f, 0.f});
    auto& picture = bubble.addComponent<WorldPicture>();
    picture.size = {0.95f, 0.95f};
    bubble.setActive(false);  // shown once the customer has ordered
    customer.orderedFoodSprite = Ref<WorldPicture>(picture);
    anim.setBool("isWalking", true);  // the template's initial state: walking in
    return t;
}

SceneObject& waiterTemplate(SceneBuilder& b) {
    SceneObject& t = b.world().createTemplate("Waiter");
    t.setTag("Player");
    auto& anim = t.addComponent<AnimationParams>();
    buildCharacter(b, t, CharacterLook::waiter());  // child 0: the figure
    b.node("BackAnchor", &t, kCarryAnchor);  // child 1: the carrying anchor
    auto& waiter = t.addComponent<Waiter>();
    waiter.animator = Ref<AnimationParams>(anim);
    makeWalker(t, ContactKind::Waiter, 3.6f, 0.1f, 0.4f, 1.9f);
    return t;
}

SceneObject& moneySpriteTemplate(World& w) {
    SceneObject& t = w.createTemplate("MoneySprite");
    auto& img = t.addComponent<UiImageElement>();
    img.picture = "MoneyBill";
    img.size = {54.f, 54.f};
    img.layout = false;
    img.order = 10;
    return t;
}

// ---------------------------------------------------------------- the building

/// The burst played when a purchase appears: a fountain of golden sparks, bright on the peach
/// floor and the wooden planks alike.
void unlockEffect(SceneBuilder& b, SceneObject& parent, glm::vec3 at) {
    auto& fx = b.node("ParticleSpot", &parent, at).addComponent<ParticleEffect>();
    fx.color = {1.f, 0.78f, 0.18f, 1.f};
    fx.size = 0.26f;
    fx.speed = 6.5f;
    fx.count = 70;
}

void buildEnvironment(SceneBuilder& b, const Palette& p, SceneObject& root) {
    // Inside floor of the three rooms and the street in front; the floors are walkable surfaces and
    // solid ground for the player.
    auto floor = [&](const char* name, const Material& m, glm::vec3 center, glm::vec3 size) {
        SceneObject& f = b.tiledCube(name, &root, m, center, size);
        b.solid(f);
        f.addComponent<NavFloor>();
        return &f;
    };
    floor("DiningFloor", p.floor, {0.f, -0.25f, 0.f}, {14.f, 0.5f, 14.f});
    floor("GardenFloor", p.garden, {13.f, -0.25f, 0.f}, {12.f, 0.5f, 14.f});
    floor("TerraceFloor", p.terrace, {-13.f, -0.25f, 0.f}, {12.f, 0.5f, 14.f});
    floor("LoungeFloor", p.floor, {25.f, -0.25f, 0.f}, {12.f, 0.5f, 14.f});
    floor("PatioFloor", p.garden, {-25.f, -0.25f, 0.f}, {12.f, 0.5f, 14.f});
    floor("Street", p.street, {1.f, -0.25f, -9.5f}, {70.f, 0.5f, 5.f});

    // Walls: back, left, right and the dividers between the rooms (each with a wide doorway).
    auto wall = [&](const char* name, glm::vec3 center, glm::vec3 size) {
        SceneObject& w = b.tiledCube(name, &root, p.wall, center, size);
        b.solid(w);
    };
    wall("BackWall", {0.f, 1.25f, 7.25f}, {62.5f, 2.5f, 0.5f});
    wall("LeftWall", {-31.25f, 1.25f, 0.f}, {0.5f, 2.5f, 14.5f});
    wall("PatioDivider", {-19.25f, 1.25f, 3.5f}, {0.5f, 2.5f, 7.f});
    wall("TerraceDivider", {-7.f, 1.25f, 3.5f}, {0.5f, 2.5f, 7.f});
    wall("RightWall", {31.25f, 1.25f, 0.f}, {0.5f, 2.5f, 14.5f});
    wall("LoungeDivider", {19.25f, 1.25f, 3.5f}, {0.5f, 2.5f, 7.f});
    wall("Divider", {7.f, 1.25f, 3.5f}, {0.5f, 2.5f, 7.f});

    // A hedge along the street's outer edge and at both of its ends: nobody walks off the ground.
    auto hedge = [&](glm::vec3 center, glm::vec3 size) {
        SceneObject& h = b.cube("Hedge", &root, p.leaves, center, size);
        b.solid(h);
    };
    hedge({1.f, 0.4f, -12.25f}, {70.5f, 0.8f, 0.5f});
    hedge({-34.25f, 0.4f, -9.5f}, {0.5f, 0.8f, 5.5f});
    hedge({36.25f, 0.4f, -9.5f}, {0.5f, 0.8f, 5.5f});

    // Decoration: plants by the walls, a striped awning along the front.
    auto plant = [&](glm::vec3 at) {
        SceneObject& potObject = b.cylinder("Pot", &root, p.pot, at + glm::vec3(0.f, 0.3f, 0.f), {0.6f, 0.6f, 0.6f});
        b.solid(potObject);
        b.sphere("Leaves", &potObject, p.leaves, {0.f, 1.1f, 0.f}, {1.6f, 1.5f, 1.6f});
    };
    plant({-30.3f, 0.f, 6.3f});
    plant({-30.3f, 0.f, -6.3f});
    plant({30.3f, 0.f, 6.3f});
    plant({30.3f, 0.f, -6.3f});
    for (int i = 0; i < 31; ++i) {
        const Material& m = i % 2 ? p.awning : p.plate;
        b.cube("Awning", &root, m, {-30.f + 2.f * static_cast<float>(i), 0.08f, -7.2f}, {2.f, 0.16f, 0.4f});
    }
}

FoodSpawner& buildFoodStation(SceneBuilder& b, const Palette& p, SceneObject& root, SceneObject* templates[kDishCount]) {
    SceneObject& stationObject = b.node("FoodStation", &root, {0.f, 0.f, 0.f});
    auto& station = stationObject.addComponent<FoodSpawner>();
    for (int i = 0; i < kDishCount; ++i) {
        const float x = -4.5f + 3.f * static_cast<float>(i);
        SceneObject& counter = b.tiledCube("Counter", &root, p.counter, {x, 0.5f, 5.8f}, {2.4f, 1.f, 1.4f});
        b.solid(counter);
        b.cube("CounterFront", &counter, p.counterFront, {0.f, -0.05f, -0.51f}, {0.98f, 0.8f, 0.02f});
        // A sign with the dish's colour above each counter.
        b.cube("Sign", &root, SceneBuilder::color("Sign", kDishes[i].color), {x, 2.2f, 6.9f}, {1.6f, 0.7f, 0.1f});
        // ... with the dish's picture on it.
        auto& icon = b.node(std::string("SignIcon ") + kDishes[i].name, &root, {x, 2.25f, 6.6f}).addComponent<WorldPicture>();
        icon.picture = kDishes[i].name;
        icon.size = {0.95f, 0.95f};
        SceneObject& spot = b.node(std::string("Spawn ") + kDishes[i].name, &root, {x, 1.05f, 5.2f});
        SceneObject& taking = b.node(std::string("Take ") + kDishes[i].name, &root, {x, 0.f, 4.7f});
        station.food.emplace_back(templates[i]->getComponent<Food>());
        station.foodSpawnPoint.push_back(spot.ref());
        station.foodTakingPoint.push_back(taking.ref());
    }
    return station;
}

/// A round pad on the floor with its price above it.
BuyPoint& buildBuyPoint(SceneBuilder& b, const Palette& p, SceneObject& parent, const BuyPointData& data, int srNo,
                        SceneObject& unlocks) {
    SceneObject& o = b.node(std::string("BuyPoint ") + data.name, &parent, data.position);
    o.setTag("BuyPoint");
    setContactKind(b.trigger(o, {1.6f, 1.f, 1.6f}, {0.f, 0.5f, 0.f}), ContactKind::Pad);
    auto& bp = o.addComponent<BuyPoint>();
    bp.srNo = srNo;
    bp.purchaseAmount = data.price;
    bp.objectToUnlock = unlocks.ref();
    if (data.partPrice > 0) {
        bp.partPrice = data.partPrice;
        bp.partSpots = {data.position, data.secondSpot};
    }
    bp.title = data.name;
    b.cylinder("Pad", &o, p.padBase, {0.f, 0.03f, 0.f}, {1.7f, 0.06f, 1.7f});
    b.cylinder("PadInner", &o, SceneBuilder::color("PadInner", {1.f, 0.97f, 0.8f}), {0.f, 0.05f, 0.f}, {1.3f, 0.05f, 1.3f});
    // The fill: a green disc that grows over the pad as the price is paid off.
    SceneObject& fill = b.cylinder("PadFill", &o, SceneBuilder::color("PadFill", {0.3f, 0.85f, 0.35f}), {0.f, 0.07f, 0.f},
                                  {0.01f, 0.05f, 0.01f});
    fill.setActive(false);
    auto& padFill = o.addComponent<BuyPadFill>();
    padFill.buyPoint = Ref<BuyPoint>(bp);
    padFill.fill = fill.ref();
    padFill.fullSize = 1.6f;
    // The price floats above head height, clear of the cook standing on the pad.
    SceneObject& labelObject = b.node("Price", &o, {0.f, 2.9f, 0.f});
    auto& label = labelObject.addComponent<WorldText>();
    label.height = 0.8f;
    label.color = {1.f, 1.f, 1.f, 1.f};
    SceneObject& caption = b.node("Caption", &o, {0.f, 0.2f, -0.9f});
    auto& captionText = caption.addComponent<WorldText>();
    captionText.text = data.name;
    captionText.height = 0.35f;
    bp.caption = Ref<WorldText>(captionText);
    o.setActive(false);  // shown by the start pass, which also runs its creation step
    return bp;
}

CustomerSpawner& buildSpawner(SceneBuilder& b, SceneObject& area, SceneObject& customerTemplate,
                              SceneObject& spawnAt, SceneObject& exitAt) {
    SceneObject& o = b.node("CustomerSpawner", &area);
    auto& spawner = o.addComponent<CustomerSpawner>();
    spawner.customerPrefab = customerTemplate.ref();
    spawner.spawnPos = spawnAt.ref();
    spawner.exitTransform = exitAt.ref();
    for (const DishKind& d : kDishes) {
        spawner.foodNames.emplace_back(d.name);
        spawner.orderedFoodSprites.push_back(std::string("Order ") + d.name);
    }
    return spawner;
}

}  // namespace

std::function<void(World&)> restaurantScene(const SceneConfig& config) {
    GamePictures::registerAll();
    return [config](World& w) {
        SceneBuilder b(w);
        const Palette p;
        Hud hud = buildHud(w);
        buildServices(w, config, hud);
        buildDiagnostics(w, config);
        buildAdLayer(w, hud);
        buildSettings(w, hud);

        // Camera and light.
        SceneObject& camObject = b.node("MainCamera", nullptr, kPlayerStart + glm::vec3(0.f, kCamera.height, -kCamera.distance));
        camObject.setLocalEulerAngles({kCamera.pitch, 0.f, 0.f});
        auto& mainCamera = camObject.addComponent<MainCamera>();
        mainCamera.fieldOfViewY = kCamera.fieldOfViewY;
        mainCamera.minAspect = kCamera.minAspect;  // taller phones see as wide as a 9:16 one
        SceneObject& sun = b.node("Sun", nullptr);
        sun.setLocalEulerAngles({55.f, -35.f, 0.f});
        sun.addComponent<SceneLight>();

        // Templates.
        SceneObject& pile = cashPileTemplate(b, p);
        SceneObject* dishes[kDishCount];
        for (int i = 0; i < kDishCount; ++i) dishes[i] = &dishTemplate(b, p, i);
        SceneObject& customer = customerTemplate(b, pile, 0);
        SceneObject& waiter = waiterTemplate(b);
        SceneObject& moneySprite = moneySpriteTemplate(w);
        if (config.stressTables >= 0) {  // a generated restaurant for benchmarks, with the same templates
            buildStressRestaurant(b, config, hud, {{dishes, dishes + kDishCount}, &customer, &waiter, &moneySprite, &camObject});
            return;
        }

        SceneObject& root = b.node("Restaurant", nullptr);
        buildEnvironment(b, p, root);
        buildBackdrop(b, root);
        buildStreetEdge(b, root);
        FoodSpawner& station = buildFoodStation(b, p, root, dishes);

        // Where customers come from and go to; the exit trigger lies on the way out.
        SceneObject& spawnAt = b.node("CustomerSpawn", &root, kSpawnPoint, 90.f);
        SceneObject& exitAt = b.node("CustomerExit", &root, kExitPoint);
        SceneObject& exitTrigger = b.node("ExitTrigger", &root, kExitPoint - glm::vec3(3.f, 0.f, 0.f));
        exitTrigger.setTag("ExitPoint");
        setContactKind(b.trigger(exitTrigger, {1.f, 2.f, 5.f}, {0.f, 1.f, 0.f}), ContactKind::Exit);

        // The first room: two tables from the start, two more to buy.
        SceneObject& area1 = b.node("DiningRoom", &root);
        buildSpawner(b, area1, customer, spawnAt, exitAt);
        buildTable(b, p.table, area1, "Table 1", {-4.f, 0.f, 0.5f});
        buildTable(b, p.table, area1, "Table 2", {0.5f, 0.f, 0.5f});
        Table& table3 = buildTable(b, p.table, area1, "Table 3", kTable3.position);
        Table& table4 = buildTable(b, p.table, area1, "Table 4", kTable4.position);

        // The waiter station with its hire menu.
        SceneObject& stationObject = b.node("WaiterStation", &root, kStation.position);
        stationObject.setTag("WaiterSpawner");
        setContactKind(b.trigger(stationObject, {2.f, 1.f, 2.f}, {0.f, 0.5f, 0.f}), ContactKind::Pad);
        b.cylinder("Podium", &stationObject, p.station, {0.f, 0.05f, 0.f}, {1.8f, 0.1f, 1.8f});
        SceneObject& desk = b.cube("Desk", &stationObject, p.wood, {0.f, 0.55f, 1.f}, {1.6f, 1.1f, 0.5f});
        b.solid(desk);
        unlockEffect(b, stationObject, {0.f, 1.f, 0.f});
        auto& stationSign = b.node("StationSign", &stationObject, {0.f, 1.75f, 1.f}).addComponent<WorldText>();
        stationSign.text = "WAITERS";
        stationSign.height = 0.5f;
        stationSign.color = {1.f, 0.95f, 0.7f, 1.f};
        auto& ws = stationObject.addComponent<WaiterSpawner>();
        ws.waiterPrefab = waiter.ref();
        ws.spawnPos = b.node("WaiterSpawn", &root, kStation.position + glm::vec3(0.f, 0.f, -0.15f)).ref();
        ws._FoodSpawner = Ref<FoodSpawner>(station);
        ws.srNo = 9;
        ws.developerKeys = config.developerKeys;
        // Idle waiters wait in the pocket between the station, the second table and the divider,
        // clear of the aisles to the chairs and of the way through to the garden room: three
        // files of five, with free lanes between them (at x 3.85 and 5.45, 0.9 m wide) and a
        // free passage along the station, by which waiters come and go.
        const glm::vec3 spawnSpot = ws.spawnPos.get()->position();
        std::vector<glm::vec3> spots;
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 3; ++column)
                spots.push_back({3.05f + 1.6f * static_cast<float>(column), 0.f, 3.9f - 0.8f * static_cast<float>(row)});
        std::stable_sort(spots.begin(), spots.end(), [&](const glm::vec3& a, const glm::vec3& c) {
            return glm::distance(a, spawnSpot) < glm::distance(c, spawnSpot);
        });
        SceneObject& waitingArea = b.node("WaitingArea", &root);
        for (const glm::vec3& at : spots) ws.waitingSpots.push_back(b.node("WaitingSpot", &waitingArea, at).ref());
        buildHireMenu(w, hud, ws);

        // The garden room, bought as a whole: its own spawner and three tables, and one more table to buy.
        SceneObject& area2 = b.node("GardenRoom", &root);
        buildSpawner(b, area2, customer, spawnAt, exitAt);
        buildTable(b, p.table, area2, "Table 5", {10.5f, 0.f, 3.f});
        buildTable(b, p.table, area2, "Table 6", {15.f, 0.f, 3.f});
        buildTable(b, p.table, area2, "Table 7", {10.5f, 0.f, -1.5f});
        Table& table8 = buildTable(b, p.table, area2, "Table 8", kTable8.position);

        // The sun terrace, the third room: its own spawner and three tables, and two more to buy.
        SceneObject& area3 = b.node("SunTerrace", &root);
        buildSpawner(b, area3, customer, spawnAt, exitAt);
        buildTable(b, p.table, area3, "Table 9", {-10.5f, 0.f, 3.f});
        buildTable(b, p.table, area3, "Table 10", {-15.f, 0.f, 3.f});
        buildTable(b, p.table, area3, "Table 11", {-10.5f, 0.f, -1.5f});
        Table& table12 = buildTable(b, p.table, area3, "Table 12", kTable12.position);
        Table& table13 = buildTable(b, p.table, area3, "Table 13", kTable13.position);

        // The lounge, right of the garden room: two tables with it, two more to buy.
        SceneObject& area4 = b.node("Lounge", &root);
        buildSpawner(b, area4, customer, spawnAt, exitAt);
        buildTable(b, p.table, area4, "Table 14", {22.5f, 0.f, 3.f});
        buildTable(b, p.table, area4, "Table 15", {27.f, 0.f, 3.f});
        Table& table16 = buildTable(b, p.table, area4, "Table 16", kTable16.position);
        Table& table17 = buildTable(b, p.table, area4, "Table 17", kTable17.position);

        // The patio, left of the terrace: two tables with it, two more to buy.
        SceneObject& area5 = b.node("Patio", &root);
        buildSpawner(b, area5, customer, spawnAt, exitAt);
        buildTable(b, p.table, area5, "Table 18", {-22.5f, 0.f, 3.f});
        buildTable(b, p.table, area5, "Table 19", {-27.f, 0.f, 3.f});
        Table& table20 = buildTable(b, p.table, area5, "Table 20", kTable20.position);
        Table& table21 = buildTable(b, p.table, area5, "Table 21", kTable21.position);

        for (Table* t : {&table3, &table4, &table8, &table12, &table13, &table16, &table17, &table20, &table21})
            unlockEffect(b, t->object(), {0.f, 1.f, 0.f});
        unlockEffect(b, area2, {13.f, 1.f, 0.f});
        unlockEffect(b, area3, {-13.f, 1.f, 0.f});
        unlockEffect(b, area4, {25.f, 1.f, 0.f});
        unlockEffect(b, area5, {-25.f, 1.f, 0.f});

        // What can be bought is hidden until it is (the start pass shows it once for the surfaces).
        for (SceneObject* o : {&table3.object(), &table4.object(), &table8.object(), &stationObject, &area2,
                              &table12.object(), &table13.object(), &area3, &table16.object(), &table17.object(), &area4,
                              &table20.object(), &table21.object(), &area5})
            o->setActive(false);

        // The upgrades, sold on a row of pads along the front of the dining room.
        Upgrades& upgrades = buildUpgrades(w, hud);
        SceneObject& upgradeRow = b.node("UpgradeRow", &root);
        for (int k = 0; k < kUpgradeKinds; ++k)
            buildUpgradePad(b, upgradeRow, static_cast<UpgradeKind>(k), {-3.f + 2.3f * static_cast<float>(k), 0.f, kUpgradeRowZ},
                            upgrades);
        // What the staff earned while the player was away.
        buildAwayPanel(w, hud, config);

        // Buy points, numbered in this order by the start pass.
        auto& bake = root.addComponent<NavMeshBakeEditor>();
        BuyPoint& bp1 = buildBuyPoint(b, p, area1, kTable3, 1, table3.object());
        bp1.tableBuyPoint = true;
        BuyPoint& bp2 = buildBuyPoint(b, p, area1, kTable4, 2, table4.object());
        bp2.tableBuyPoint = true;
        BuyPoint& bp3 = buildBuyPoint(b, p, root, kStation, 3, stationObject);
        bp3.waiterSpawnerBuyPoint = true;
        BuyPoint& bp4 = buildBuyPoint(b, p, root, kArea2, 4, area2);
        bp4.areaBuyPoint = true;
        BuyPoint& bp5 = buildBuyPoint(b, p, area2, kTable8, 5, table8.object());
        bp5.tableBuyPoint = true;
        // Added later, so numbered after the first five: saved games keep their numbers.
        BuyPoint& bp6 = buildBuyPoint(b, p, root, kArea3, 6, area3);
        bp6.areaBuyPoint = true;
        BuyPoint& bp7 = buildBuyPoint(b, p, area3, kTable12, 7, table12.object());
        bp7.tableBuyPoint = true;
        BuyPoint& bp8 = buildBuyPoint(b, p, area3, kTable13, 8, table13.object());
        bp8.tableBuyPoint = true;
        // The lounge and the patio, numbered from 10 on (9 is the waiter station's key prefix).
        BuyPoint& bp10 = buildBuyPoint(b, p, root, kArea4, 10, area4);
        bp10.areaBuyPoint = true;
        BuyPoint& bp11 = buildBuyPoint(b, p, area4, kTable16, 11, table16.object());
        bp11.tableBuyPoint = true;
        BuyPoint& bp12 = buildBuyPoint(b, p, area4, kTable17, 12, table17.object());
        bp12.tableBuyPoint = true;
        BuyPoint& bp13 = buildBuyPoint(b, p, root, kArea5, 13, area5);
        bp13.areaBuyPoint = true;
        BuyPoint& bp14 = buildBuyPoint(b, p, area5, kTable20, 14, table20.object());
        bp14.tableBuyPoint = true;
        BuyPoint& bp15 = buildBuyPoint(b, p, area5, kTable21, 15, table21.object());
        bp15.tableBuyPoint = true;
        for (BuyPoint* bp : {&bp1, &bp2, &bp3, &bp4, &bp5, &bp6, &bp7, &bp8}) bake.buyPoints.emplace_back(bp);
        bake.buyPoints.emplace_back();  // number 9 is the waiter station's
        for (BuyPoint* bp : {&bp10, &bp11, &bp12, &bp13, &bp14, &bp15}) bake.buyPoints.emplace_back(bp);
        // Rooms still to buy show their tables' outlines and a sign with the price.
        std::vector<BuyPoint*> allPoints;
        for (const Ref<BuyPoint>& r : bake.buyPoints) allPoints.push_back(r.get());
        buildLockedRoomPreviews(b, root, allPoints);

        // The player and the camera that follows it.
        SceneObject& player = buildPlayer(b, hud, &moneySprite, &camObject, kPlayerStart);
        if (auto* follow = camObject.getComponent<CameraFollow>()) {
            follow->height = kCamera.height;
            follow->distance = kCamera.distance;
            follow->bounds = restaurantCameraBounds();
            follow->hasOpeningLook = true;  // the opening frame shows the first pad to buy
            follow->openingLook = kTable3.position;
        }

        // The bin for unwanted dishes, left of the first counter.
        buildDishBin(b, root, *player.getComponent<PlayerManager>(), {-6.1f, 0.f, 4.3f}, {-6.3f, 0.f, 5.75f});

        // How much of each room is bought, for the room the player stands in (x and z of its floor).
        auto& rooms = root.addComponent<AreaProgress>();
        rooms.areas = {{"Dining Room", {-7.f, -12.f}, {7.f, 7.f}, {Ref<BuyPoint>(bp1), Ref<BuyPoint>(bp2), Ref<BuyPoint>(bp3)}},
                       {"Garden Room", {7.f, -12.f}, {19.f, 7.f}, {Ref<BuyPoint>(bp4), Ref<BuyPoint>(bp5)}},
                       {"Sun Terrace", {-19.f, -12.f}, {-7.f, 7.f}, {Ref<BuyPoint>(bp6), Ref<BuyPoint>(bp7), Ref<BuyPoint>(bp8)}},
                       {"Lounge", {19.f, -12.f}, {37.f, 7.f}, {Ref<BuyPoint>(bp10), Ref<BuyPoint>(bp11), Ref<BuyPoint>(bp12)}},
                       {"Patio", {-35.f, -12.f}, {-19.f, 7.f}, {Ref<BuyPoint>(bp13), Ref<BuyPoint>(bp14), Ref<BuyPoint>(bp15)}}};
        rooms.player = player.ref();
        rooms.label = Ref<UiTextElement>(buildAreaLabel(w, hud));
        placeHudLines(w, hud, rooms);

        // The guide to the next goal: a trail of glowing dots on the floor, a ring on the goal
        // and a marker at the screen edge while the goal is off screen.
        SceneObject& guideObject = b.node("Guide", nullptr);
        auto& guide = guideObject.addComponent<NextGoalGuide>();
        guide.player = Ref<PlayerManager>(player.getComponent<PlayerManager>());
        guide.money = Ref<GameManager>(w.findFirst<GameManager>());
        Material trail = SceneBuilder::color("GuideTrail", {0.2f, 0.95f, 1.f});
        trail.emissive = 1.f;
        for (int i = 0; i < 14; ++i) {
            SceneObject& dot = b.cylinder("GuideDot", nullptr, trail, {0.f, 0.06f, 0.f}, {0.3f, 0.03f, 0.3f});
            dot.setActive(false);
            guide.dots.push_back(dot.ref());
        }
        Material ringMaterial = SceneBuilder::color("GuideRing", {0.2f, 0.95f, 1.f});
        ringMaterial.emissive = 0.8f;
        SceneObject& ring = b.cylinder("GuideRing", nullptr, ringMaterial, {0.f, 0.07f, 0.f}, {1.3f, 0.03f, 1.3f});
        ring.setActive(false);
        guide.goalRing = ring.ref();
        const EdgeMarker edge = buildEdgeMarker(w, hud);
        guide.edgeMarker = Ref<UiImageElement>(edge.marker);
        guide.edgeIcon = Ref<UiImageElement>(edge.icon);
    };
}

}  // namespace sp
