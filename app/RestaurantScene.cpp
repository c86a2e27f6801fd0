/*
 * Builds the restaurant in code: templates for dishes, cash, guests and waiters, then the
 * building, tables, spawners, waiter station and buy points. restaurantScene returns a function
 * that does this in the World it is given, with helpers that each add one part through a shared
 * SceneBuilder. Order matters: the HUD and the templates come first because later parts refer to
 * them, and things for sale are finished before they are switched off. When stress tables are
 * configured, a generated restaurant replaces everything after the templates. Floor tops lie at y
 * 0, and the street is at negative z.
 */
#include "app/RestaurantScene.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/AdSceneParts.h"
#include "app/CharacterBuilder.h"
#include "app/CustomerOutfit.h"
#include "app/SceneBuilder.h"
#include "app/SceneParts.h"
#include "app/StressScene.h"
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
#include "restaurant/Waiter.h"
#include "restaurant/WaiterSpawner.h"

namespace sp {
namespace {

// ---------------------------------------------------------------- scene data

/// The dishes of the food station, in counter order.
struct DishKind {
    // Serves as the template's name and as Food::foodName, and with "Order " in front as the name
    // of the order picture.
    const char* name;
    glm::vec3 color;
};
// A dish's place in this array is its identity: it becomes foodIndex, picks the shape in
// dishTemplate and orders the lists of the food station and the customer spawners. Adding or
// moving a row means adapting kDishCount and that switch as well.
const DishKind kDishes[] = {{"Burger", {0.85f, 0.55f, 0.25f}}, {"Pizza", {0.95f, 0.75f, 0.3f}}, {"Soda", {0.9f, 0.25f, 0.3f}}};
constexpr int kDishCount = 3;

// Guests come and go on the street floor, which covers x -14 to 24 and z -12 to -7. This point and
// the exit have to stay on it, as it is the walkable surface out there.
const glm::vec3 kSpawnPoint{-11.f, 0.f, -9.f};
const glm::vec3 kExitPoint{22.f, 0.f, -9.f};
const glm::vec3 kPlayerStart{0.f, 0.f, 2.5f};

/// Prices of the buy points, in numbering order (srNo = index + 1).
struct BuyPointData {
    const char* name;
    int price;
    glm::vec3 position;
};
// The position is used twice, for the pad and for the table it sells, which stand on the same
// spot; the table is switched off at first. Table 4, Table 8 and the waiter station work the same
// way.
const BuyPointData kTable3{"Table 3", 30, {-4.f, 0.f, -3.5f}};
const BuyPointData kTable4{"Table 4", 80, {0.5f, 0.f, -3.5f}};
const BuyPointData kStation{"Waiter Station", 150, {4.5f, 0.f, 5.f}};
// Stands on the garden floor, which starts at x 7. That floor belongs to the building and not to
// the room for sale, so the pad can be reached through the doorway before the room is bought.
const BuyPointData kArea2{"Garden Room", 400, {8.5f, 0.f, -5.5f}};
const BuyPointData kTable8{"Table 8", 300, {15.f, 0.f, -3.5f}};

// Materials shared by the parts of one build. The scene function makes a fresh set each time it
// runs and passes it on by reference.
struct Palette {
    Material floor = SceneBuilder::textured("Floor", GeneratedTextures::floorTiles());
    Material garden = SceneBuilder::textured("GardenFloor", GeneratedTextures::woodPlanks(), {1.f, 0.95f, 0.9f});
    Material street = SceneBuilder::textured("Street", GeneratedTextures::grass());
    Material wall = SceneBuilder::textured("Wall", GeneratedTextures::wall());
    Material counter = SceneBuilder::textured("Counter", GeneratedTextures::marble());
    Material counterFront = SceneBuilder::color("CounterFront", {0.42f, 0.62f, 0.85f});
    Material wood = SceneBuilder::textured("Wood", GeneratedTextures::woodPlanks());
    Material cloth = SceneBuilder::textured("Cloth", GeneratedTextures::gingham());
    Material chair = SceneBuilder::color("Chair", {0.93f, 0.58f, 0.36f});
    // Members are initialised in the order of declaration, so this has to stay below cloth, wood
    // and chair.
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

GameObject& dishTemplate(SceneBuilder& b, const Palette& p, int index) {
    // index must lie within kDishes, from 0 to kDishCount - 1.
    const DishKind& kind = kDishes[index];
    GameObject& t = b.world().createTemplate(kind.name);
    t.setTag("Food");
    auto& food = t.addComponent<Food>();
    food.foodName = kind.name;
    food.foodIndex = index;
    food.paySpeed = 0.3f;
    food.jumpPower = 1.2f;
    // For a dish on its spawn spot at z 5.2, the depth of 0.9 brings the front of the trigger to z
    // 4.75. A waiter at the taking point, z 4.7, has a body radius of 0.4 and reaches z 5.1, so
    // the two overlap.
    setContactKind(b.trigger(t, {0.55f, 0.5f, 0.9f}, {0.f, 0.15f, 0.f}), ContactKind::Dish);  // deep enough for a waiter at the counter
    b.cylinder("Plate", &t, p.plate, {0.f, 0.f, 0.f}, {0.6f, 0.05f, 0.6f});
    const Material m = SceneBuilder::color(kind.name, kind.color);
    // Shapes hang on the index, not on the name, so the cases have to keep the order of kDishes.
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

GameObject& cashPileTemplate(SceneBuilder& b, const Palette& p) {
    GameObject& t = b.world().createTemplate("CashPile");
    t.setLocalPosition({0.f, 0.5f, 0.f});
    auto& pile = t.addComponent<CashBatch>();
    pile.val = 0.3f;
    pile.jumpPower = 0.9f;
    pile.duration = 0.5f;
    pile.durationRot = 2.f;
    pile.stackAfter = 15.f;  // bills nobody comes for are put away in their spot's stack
    const glm::vec2 corners[4] = {{-0.12f, 0.12f}, {0.12f, 0.12f}, {-0.12f, -0.12f}, {0.12f, -0.12f}};
    for (int i = 0; i < 4; ++i) {
        // Each bill lies 0.1 above the one before, at y 0, 0.1, 0.2 and 0.3 over the pile's
        // origin.
        GameObject& billObject = b.node("Bill" + std::to_string(i), &t, {corners[i].x, 0.1f * static_cast<float>(i), corners[i].y});
        billObject.setTag("Money");
        auto& box = billObject.addComponent<BoxCollider>();
        // Much larger than the drawn note of 0.5 by 0.05 by 0.28, so a body meets the trigger
        // before it reaches the note.
        box.size = {0.8f, 1.2f, 0.8f};
        box.isTrigger = true;
        setContactKind(box, ContactKind::Bill);
        box.setEnabled(false);  // collectable only once it has landed
        b.cube("Note", &billObject, p.bill, {0.f, 0.f, 0.f}, {0.5f, 0.05f, 0.28f});
        pile.money.push_back(billObject.ref());
    }
    return t;
}

/// A character that walks the navigation surface and meets trigger volumes with its body.
void makeWalker(GameObject& t, ContactKind kind, float speed, float stoppingDistance, float bodyRadius, float bodyHeight) {
    auto& agent = t.addComponent<NavAgent>();
    agent.speed = speed;
    // The same for guests and waiters, and separate from bodyRadius: this one is for navigation,
    // the capsule below for contacts. A waiter has 0.35 here and 0.4 there.
    agent.radius = 0.35f;
    agent.stoppingDistance = stoppingDistance;
    agent.angularSpeed = 600.f;
    auto& body = t.addComponent<CapsuleCollider>();
    body.radius = bodyRadius;
    body.height = bodyHeight;
    // The origin is at the feet, so the centre goes up by half the height: a guest 1.8 tall has it
    // at 0.9 and the capsule reaches from 0 to 1.8.
    body.center = {0.f, bodyHeight * 0.5f, 0.f};
    // As a trigger the body reports overlaps without being an obstacle to others.
    body.isTrigger = true;
    setContactKind(body, kind);
    t.addComponent<ShadowBlob>().radius = 0.45f;
}

// Template of a guest, built after the cash pile because it keeps a reference to that template.
// The order of calls fixes the order of children: makeWalker adds components and no child, so the
// figure still comes first and the bubble after it.
GameObject& customerTemplate(SceneBuilder& b, GameObject& cashPile, int variant) {
    GameObject& t = b.world().createTemplate("Customer");
    auto& anim = t.addComponent<AnimationParams>();
    auto& customer = t.addComponent<Customer>();
    customer.eatingTime = 3.f;
    customer.anim = Ref<AnimationParams>(anim);
    customer.moneyPrefab = cashPile.ref();
    makeWalker(t, ContactKind::Guest, 3.2f, 0.05f, 0.35f, 1.8f);
    buildCharacter(b, t, CharacterLook::customer(variant));  // child 0: the figure
    t.addComponent<CustomerOutfit>();                        // every guest dressed differently
    GameObject& bubble = b.node("OrderBubble", &t, {0.f, 2.55f, 0.f});
    auto& picture = bubble.addComponent<WorldPicture>();
    picture.size = {0.95f, 0.95f};
    bubble.setActive(false);  // shown once the customer has ordered
    customer.orderedFoodSprite = Ref<WorldPicture>(picture);
    anim.setBool("isWalking", true);  // the template's initial state: walking in
    return t;
}

// Template of a waiter, faster than a guest (3.6 against 3.2). The figure and the anchor are the
// first two children in that order, so a further child belongs after them.
GameObject& waiterTemplate(SceneBuilder& b) {
    GameObject& t = b.world().createTemplate("Waiter");
    // Tagged "Player" while the contact kind set in makeWalker is Waiter. Code that has to single
    // out a waiter by contact needs the kind, not the tag.
    t.setTag("Player");
    auto& anim = t.addComponent<AnimationParams>();
    buildCharacter(b, t, CharacterLook::waiter());  // child 0: the figure
    // 0.42 behind the origin is just outside the body radius of 0.4, so the anchor lies clear of
    // the capsule.
    b.node("BackAnchor", &t, {0.f, 1.35f, -0.42f});  // child 1: the carrying anchor
    auto& waiter = t.addComponent<Waiter>();
    waiter.animator = Ref<AnimationParams>(anim);
    makeWalker(t, ContactKind::Waiter, 3.6f, 0.1f, 0.4f, 1.9f);
    return t;
}

// A canvas picture, not a thing in the room, so it is made from the World without the
// SceneBuilder. Both the normal and the generated restaurant receive it.
GameObject& moneySpriteTemplate(World& w) {
    GameObject& t = w.createTemplate("MoneySprite");
    auto& img = t.addComponent<UiImageElement>();
    img.picture = "MoneyBill";
    img.size = {54.f, 54.f};
    img.layout = false;
    img.order = 10;
    return t;
}

// ---------------------------------------------------------------- the building

void buildEnvironment(SceneBuilder& b, const Palette& p, GameObject& root) {
    // Inside floor of both rooms and the street in front; the floors are walkable surfaces and
    // solid ground for the player.
    auto floor = [&](const char* name, const Material& m, glm::vec3 center, glm::vec3 size) {
        GameObject& f = b.tiledCube(name, &root, m, center, size);
        b.solid(f);
        f.addComponent<NavFloor>();
        return &f;
    };
    // A centre at y -0.25 and a height of 0.5 put each top at y 0. The three floors meet without a
    // gap: dining room x -7 to 7, garden x 7 to 19, and the street's edge at z -7 touches both.
    // Moving one edge means moving its neighbour, or the walkable surface comes apart.
    floor("DiningFloor", p.floor, {0.f, -0.25f, 0.f}, {14.f, 0.5f, 14.f});
    floor("GardenFloor", p.garden, {13.f, -0.25f, 0.f}, {12.f, 0.5f, 14.f});
    floor("Street", p.street, {5.f, -0.25f, -9.5f}, {38.f, 0.5f, 5.f});

    // Walls: back, left, right and the divider between the two rooms (with a wide doorway).
    auto wall = [&](const char* name, glm::vec3 center, glm::vec3 size) {
        GameObject& w = b.tiledCube(name, &root, p.wall, center, size);
        b.solid(w);
    };
    // The inner face falls on the edge of the floor: 7.25 less half of 0.5 is z 7. No wall stands
    // at z -7, which leaves the front open for guests from the street.
    wall("BackWall", {6.f, 1.25f, 7.25f}, {26.5f, 2.5f, 0.5f});
    wall("LeftWall", {-7.25f, 1.25f, 0.f}, {0.5f, 2.5f, 14.5f});
    wall("RightWall", {19.25f, 1.25f, 0.f}, {0.5f, 2.5f, 14.5f});
    // Covers z 0 to 7 on the seam between the rooms. The other half, z -7 to 0, is the doorway.
    wall("Divider", {7.f, 1.25f, 3.5f}, {0.5f, 2.5f, 7.f});

    // Decoration: plants by the walls, a striped awning along the front.
    auto plant = [&](glm::vec3 at) {
        GameObject& potObject = b.cylinder("Pot", &root, p.pot, at + glm::vec3(0.f, 0.3f, 0.f), {0.6f, 0.6f, 0.6f});
        // Applies to the pot; the leaves above it get no such call.
        b.solid(potObject);
        b.sphere("Leaves", &potObject, p.leaves, {0.f, 1.1f, 0.f}, {1.6f, 1.5f, 1.6f});
    };
    plant({-6.3f, 0.f, 6.3f});
    plant({-6.3f, 0.f, -6.3f});
    plant({18.3f, 0.f, 6.3f});
    plant({18.3f, 0.f, -6.3f});
    // Thirteen pieces, 2 wide and with centres from x -6 to 18 in steps of 2, cover x -7 to 19,
    // the front of both rooms. They are not made solid, so the open front stays passable.
    for (int i = 0; i < 13; ++i) {
        const Material& m = i % 2 ? p.awning : p.plate;
        b.cube("Awning", &root, m, {-6.f + 2.f * static_cast<float>(i), 0.08f, -7.2f}, {2.f, 0.16f, 0.4f});
    }
}

// Adds one counter per dish and fills three lists in step, so index i means the same dish in food,
// foodSpawnPoint and foodTakingPoint. templates must be in the order of kDishes, since signs and
// names are taken from there by the same index.
FoodSpawner& buildFoodStation(SceneBuilder& b, const Palette& p, GameObject& root, GameObject* templates[kDishCount]) {
    GameObject& stationObject = b.node("FoodStation", &root, {0.f, 0.f, 0.f});
    auto& station = stationObject.addComponent<FoodSpawner>();
    for (int i = 0; i < kDishCount; ++i) {
        // Gives x -4.5, -1.5 and 1.5; counters 2.4 wide then leave gaps of 0.6.
        const float x = -4.5f + 3.f * static_cast<float>(i);
        GameObject& counter = b.tiledCube("Counter", &root, p.counter, {x, 0.5f, 5.8f}, {2.4f, 1.f, 1.4f});
        b.solid(counter);
        b.cube("CounterFront", &counter, p.counterFront, {0.f, -0.05f, -0.51f}, {0.98f, 0.8f, 0.02f});
        // A sign with the dish's colour above each counter.
        b.cube("Sign", &root, SceneBuilder::color("Sign", kDishes[i].color), {x, 2.2f, 6.9f}, {1.6f, 0.7f, 0.1f});
        // Slightly above the counter top at y 1 and 0.1 behind its front face.
        GameObject& spot = b.node(std::string("Spawn ") + kDishes[i].name, &root, {x, 1.05f, 5.2f});
        // The counter's face is at z 5.8 - 0.7 = 5.1, so this point lies 0.4 in front of it. That
        // is more than the agent radius of 0.35, so a walker can stand here without cutting into
        // the counter.
        GameObject& taking = b.node(std::string("Take ") + kDishes[i].name, &root, {x, 0.f, 4.7f});
        station.food.emplace_back(templates[i]->getComponent<Food>());
        station.foodSpawnPoint.push_back(spot.ref());
        station.foodTakingPoint.push_back(taking.ref());
    }
    return station;
}

/// A round pad on the floor with its price above it.
BuyPoint& buildBuyPoint(SceneBuilder& b, const Palette& p, GameObject& parent, const BuyPointData& data, int srNo,
                        GameObject& unlocks) {
    // The parent decides when the pad can show: under a room that is switched off, it is hidden
    // along with the room. The caller still has to set one kind flag on the BuyPoint it gets back.
    GameObject& o = b.node(std::string("BuyPoint ") + data.name, &parent, data.position);
    o.setTag("BuyPoint");
    setContactKind(b.trigger(o, {1.6f, 1.f, 1.6f}, {0.f, 0.5f, 0.f}), ContactKind::Pad);
    auto& bp = o.addComponent<BuyPoint>();
    bp.srNo = srNo;
    bp.purchaseAmount = data.price;
    // The object for sale was built earlier and is already switched off when the scene makes its
    // pad.
    bp.objectToUnlock = unlocks.ref();
    b.cylinder("Pad", &o, p.padBase, {0.f, 0.03f, 0.f}, {1.7f, 0.06f, 1.7f});
    b.cylinder("PadInner", &o, SceneBuilder::color("PadInner", {1.f, 0.97f, 0.8f}), {0.f, 0.05f, 0.f}, {1.3f, 0.05f, 1.3f});
    GameObject& labelObject = b.node("Price", &o, {0.f, 1.7f, 0.f});
    // Gets its height and colour here but no text, while the caption below has its fixed name at
    // once.
    auto& label = labelObject.addComponent<WorldText>();
    label.height = 0.7f;
    label.color = {1.f, 1.f, 1.f, 1.f};
    GameObject& caption = b.node("Caption", &o, {0.f, 0.2f, -0.9f});
    auto& captionText = caption.addComponent<WorldText>();
    captionText.text = data.name;
    captionText.height = 0.35f;
    o.setActive(false);  // shown by the start pass, which also runs its creation step
    return bp;
}

// Puts a spawner under one area, so each room brings its own guests. Both rooms use the same
// customer template, entry and exit.
CustomerSpawner& buildSpawner(SceneBuilder& b, GameObject& area, GameObject& customerTemplate,
                              GameObject& spawnAt, GameObject& exitAt) {
    GameObject& o = b.node("CustomerSpawner", &area);
    auto& spawner = o.addComponent<CustomerSpawner>();
    spawner.customerPrefab = customerTemplate.ref();
    spawner.spawnPos = spawnAt.ref();
    spawner.exitTransform = exitAt.ref();
    // The two lists grow together, so a dish's name and its order picture share an index, the same
    // one as foodIndex.
    for (const DishKind& d : kDishes) {
        spawner.foodNames.emplace_back(d.name);
        spawner.orderedFoodSprites.push_back(std::string("Order ") + d.name);
    }
    return spawner;
}

}  // namespace

// Captures config by value, so the returned function can be kept and run later, or run again for a
// reload, when the caller's config is gone. Each run builds a new palette, HUD and set of
// templates.
std::function<void(World&)> restaurantScene(const SceneConfig& config) {
    return [config](World& w) {
        SceneBuilder b(w);
        const Palette p;
        // Comes first because the services, the ad layer, the hire menu and the player are all
        // handed the HUD.
        Hud hud = buildHud(w);
        buildServices(w, config, hud);
        buildDiagnostics(w, config);
        buildAdLayer(w, hud);

        // Camera and light.
        GameObject& camObject = b.node("MainCamera", nullptr, kPlayerStart + glm::vec3(0.f, 16.f, -11.5f));
        // The camera starts at (0, 16, -9), which is 16 above the player's start and 11.5 in front
        // of it. The angle for 16 / 11.5 is about 54.3 degrees, so a pitch of 54 looks nearly
        // straight at the player. Change offset and angle together.
        camObject.setLocalEulerAngles({54.f, 0.f, 0.f});
        auto& mainCamera = camObject.addComponent<MainCamera>();
        mainCamera.fieldOfViewY = 50.f;
        mainCamera.minAspect = 9.f / 16.f;  // taller phones see as wide as a 16:9 one
        GameObject& sun = b.node("Sun", nullptr);
        sun.setLocalEulerAngles({55.f, -35.f, 0.f});
        sun.addComponent<SceneLight>();

        // Templates.
        GameObject& pile = cashPileTemplate(b, p);
        GameObject* dishes[kDishCount];
        for (int i = 0; i < kDishCount; ++i) dishes[i] = &dishTemplate(b, p, i);
        GameObject& customer = customerTemplate(b, pile, 0);
        GameObject& waiter = waiterTemplate(b);
        GameObject& moneySprite = moneySpriteTemplate(w);
        // 0 is a request too and also leads to the generated restaurant; a negative value selects
        // the normal one. HUD, services, camera and light exist by now, so both kinds share them.
        if (config.stressTables >= 0) {  // a generated restaurant for benchmarks, with the same templates
            buildStressRestaurant(b, config, hud, {{dishes, dishes + kDishCount}, &customer, &waiter, &moneySprite, &camObject});
            return;
        }

        GameObject& root = b.node("Restaurant", nullptr);
        buildEnvironment(b, p, root);
        FoodSpawner& station = buildFoodStation(b, p, root, dishes);

        // Where customers come from and go to; the exit trigger lies on the way out.
        GameObject& spawnAt = b.node("CustomerSpawn", &root, kSpawnPoint, 90.f);
        GameObject& exitAt = b.node("CustomerExit", &root, kExitPoint);
        // Lies at x 19, 3 before the exit point, and its depth of 5 covers z -11.5 to -6.5, nearly
        // the full width of the street. The tables are all further left, so guests on their way to
        // x 22 pass through it.
        GameObject& exitTrigger = b.node("ExitTrigger", &root, kExitPoint - glm::vec3(3.f, 0.f, 0.f));
        exitTrigger.setTag("ExitPoint");
        setContactKind(b.trigger(exitTrigger, {1.f, 2.f, 5.f}, {0.f, 1.f, 0.f}), ContactKind::Exit);

        // The first room: two tables from the start, two more to buy.
        GameObject& area1 = b.node("DiningRoom", &root);
        buildSpawner(b, area1, customer, spawnAt, exitAt);
        buildTable(b, p.table, area1, "Table 1", {-4.f, 0.f, 0.5f});
        buildTable(b, p.table, area1, "Table 2", {0.5f, 0.f, 0.5f});
        // Kept by reference, unlike the first two, because the table is switched off and tied to a
        // buy point further down.
        Table& table3 = buildTable(b, p.table, area1, "Table 3", kTable3.position);
        Table& table4 = buildTable(b, p.table, area1, "Table 4", kTable4.position);

        // The waiter station with its hire menu.
        GameObject& stationObject = b.node("WaiterStation", &root, kStation.position);
        stationObject.setTag("WaiterSpawner");
        setContactKind(b.trigger(stationObject, {2.f, 1.f, 2.f}, {0.f, 0.5f, 0.f}), ContactKind::Pad);
        b.cylinder("Podium", &stationObject, p.station, {0.f, 0.05f, 0.f}, {1.8f, 0.1f, 1.8f});
        GameObject& desk = b.cube("Desk", &stationObject, p.wood, {0.f, 0.55f, 1.f}, {1.6f, 1.1f, 0.5f});
        b.solid(desk);
        b.node("ParticleSpot", &stationObject, {0.f, 1.f, 0.f}).addComponent<ParticleEffect>();
        auto& ws = stationObject.addComponent<WaiterSpawner>();
        ws.waiterPrefab = waiter.ref();
        // A child of root and not of the station, so it is not switched off with it. It lies at
        // (4.5, 0, 4.85) and is also the point from which the waiting spots are sorted.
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
        // Puts the spots nearest to the spawn first. The middle of the front row, (4.65, 3.9), is
        // about 0.96 away and leads; the left spot of that row follows at 1.73, then the middle of
        // the second row at 1.76. Equal distances would keep their row order.
        std::stable_sort(spots.begin(), spots.end(), [&](const glm::vec3& a, const glm::vec3& c) {
            return glm::distance(a, spawnSpot) < glm::distance(c, spawnSpot);
        });
        GameObject& waitingArea = b.node("WaitingArea", &root);
        for (const glm::vec3& at : spots) ws.waitingSpots.push_back(b.node("WaitingSpot", &waitingArea, at).ref());
        // Called once the station's fields are filled, as the menu is given the spawner itself.
        buildHireMenu(w, hud, ws);

        // The garden room, bought as a whole: its own spawner and three tables, and one more table to buy.
        GameObject& area2 = b.node("GardenRoom", &root);
        // Under area2, so this spawner is switched off together with the room and its tables.
        buildSpawner(b, area2, customer, spawnAt, exitAt);
        buildTable(b, p.table, area2, "Table 5", {10.5f, 0.f, 3.f});
        buildTable(b, p.table, area2, "Table 6", {15.f, 0.f, 3.f});
        buildTable(b, p.table, area2, "Table 7", {10.5f, 0.f, -1.5f});
        // Switched off by itself as well as with the room, so that opening the garden brings
        // tables 5 to 7 and leaves this one for sale.
        Table& table8 = buildTable(b, p.table, area2, "Table 8", kTable8.position);

        for (Table* t : {&table3, &table4, &table8})
            b.node("ParticleSpot", &t->gameObject(), {0.f, 1.f, 0.f}).addComponent<ParticleEffect>();
        // The middle of the garden floor, 1 above the ground. With the station's own, each of the
        // five things for sale now has a ParticleSpot child.
        b.node("ParticleSpot", &area2, {13.f, 1.f, 0.f}).addComponent<ParticleEffect>();

        // What can be bought is hidden until it is (the start pass shows it once for the surfaces).
        for (GameObject* o : {&table3.gameObject(), &table4.gameObject(), &table8.gameObject(), &stationObject, &area2})
            o->setActive(false);

        // Buy points, numbered in this order by the start pass.
        auto& bake = root.addComponent<NavMeshBakeEditor>();
        BuyPoint& bp1 = buildBuyPoint(b, p, area1, kTable3, 1, table3.gameObject());
        // Each pad gets exactly one kind flag: table for 1, 2 and 5, waiter station for 3, area
        // for 4.
        bp1.tableBuyPoint = true;
        BuyPoint& bp2 = buildBuyPoint(b, p, area1, kTable4, 2, table4.gameObject());
        bp2.tableBuyPoint = true;
        // Under root and not under the station: a pad inside the thing it sells would be switched
        // off with it and could not be stepped on. The garden's pad is under root for the same
        // reason.
        BuyPoint& bp3 = buildBuyPoint(b, p, root, kStation, 3, stationObject);
        bp3.waiterSpawnerBuyPoint = true;
        BuyPoint& bp4 = buildBuyPoint(b, p, root, kArea2, 4, area2);
        bp4.areaBuyPoint = true;
        // Under the garden room, so Table 8 is not on offer while the room itself is switched off.
        BuyPoint& bp5 = buildBuyPoint(b, p, area2, kTable8, 5, table8.gameObject());
        bp5.tableBuyPoint = true;
        // Hands over the pads in srNo order; a new buy point has to be added to this list too.
        for (BuyPoint* bp : {&bp1, &bp2, &bp3, &bp4, &bp5}) bake.buyPoints.emplace_back(bp);

        // The player and the camera that follows it.
        buildPlayer(b, hud, &moneySprite, &camObject, kPlayerStart);
    };
}

}  // namespace sp
