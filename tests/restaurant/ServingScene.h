#pragma once
// A small serving floor for the dish and carrying tests: a food station with three counters, a
// table, the player with its back anchor, the HUD with its money icon, a main camera, an audio
// manager that records the cues, and the event hub. Positions follow the shipped restaurant's
// proportions: carried dishes ride above the tables' trigger volumes, served dishes land inside.

#include <string>
#include <vector>

#include "engine/audio/AudioChannel.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/render/MainCamera.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiImageElement.h"
#include "engine/ui/UiTextElement.h"
#include "restaurant/AudioManager.h"
#include "restaurant/CanvasUiManager.h"
#include "restaurant/Food.h"
#include "restaurant/FoodSpawner.h"
#include "restaurant/GameEvents.h"
#include "restaurant/GameManager.h"
#include "restaurant/PlayerManager.h"
#include "restaurant/Table.h"

namespace sp::test {

struct ServingScene {
    static constexpr float kPaySpeed = 0.3f;
    static constexpr float kBackHeight = 1.35f;  ///< the back anchor's start height above the player
    inline static const char* const kDishNames[3] = {"Burger", "Pizza", "Soda"};
    inline static const glm::vec3 kTableAt{0.f, 0.f, -5.f};

    /// Counter k's dish spot.
    static glm::vec3 counterSpot(int k) { return {-3.f + 3.f * static_cast<float>(k), 1.05f, 5.2f}; }
    /// Where the player stands to touch counter k's dish (and nothing else).
    static glm::vec3 atCounter(int k) { return counterSpot(k) * glm::vec3(1, 0, 1) - glm::vec3(0, 0, 0.5f); }
    /// Inside the table's trigger volume, at its -z edge.
    static glm::vec3 atTable() { return kTableAt + glm::vec3(0.f, 0.f, -1.2f); }
    /// Away from everything.
    static glm::vec3 aside() { return {8.f, 0.f, 0.f}; }

    static SceneObject& dishTemplate(World& w, int k) {
        SceneObject& t = w.createTemplate(kDishNames[k]);
        t.setTag("Food");
        auto& food = t.addComponent<Food>();
        food.foodName = kDishNames[k];
        food.foodIndex = k;
        food.paySpeed = kPaySpeed;
        food.jumpPower = 1.2f;
        auto& box = t.addComponent<BoxCollider>();
        box.size = {0.55f, 0.5f, 0.55f};
        box.center = {0.f, 0.15f, 0.f};
        box.isTrigger = true;
        return t;
    }

    /// A table with its trigger volume, chair and table-top anchor.
    static Table& table(World& w, const std::string& name, glm::vec3 at, SceneObject* parent = nullptr) {
        SceneObject& o = w.createObject(name, parent);
        o.setLocalPosition(at);
        o.setTag("Table");
        auto& table = o.addComponent<Table>();
        auto& box = o.addComponent<BoxCollider>();
        box.size = {2.7f, 1.f, 2.7f};
        box.center = {0.f, 0.5f, 0.f};
        box.isTrigger = true;
        SceneObject& chair = w.createObject("Chair", &o);
        chair.setLocalPosition({0.f, 0.f, 1.05f});
        SceneObject& top = w.createObject("TableTop", &o);
        top.setLocalPosition({0.f, 0.9f, -0.1f});
        table.chairTransform = chair.ref();
        table.tableTopTramsform = top.ref();
        return table;
    }

    /// The character: tag "Player", the figure as child 0, the back anchor as child 1.
    static SceneObject& player(World& w, SceneObject& moneySprite, SceneObject& moneyIcon) {
        SceneObject& p = w.createObject("Player");
        p.setTag("Player");
        w.createObject("Figure", &p);
        w.createObject("BackAnchor", &p).setLocalPosition({0.f, kBackHeight, -0.42f});
        auto& capsule = p.addComponent<CharacterCapsule>();
        capsule.radius = 0.4f;
        capsule.height = 2.f;
        capsule.center = {0.f, 1.f, 0.f};
        auto& pm = p.addComponent<PlayerManager>();
        pm.cashCollectAnimDuration = 0.25f;
        pm.moneySpriteAnimSpeed = 0.5f;
        pm.moneySpriteScaleAnimDuration = 0.3f;
        pm.moneyUiVibrate = 6;
        pm.scaleValue = {0.3f, 0.3f, 0.3f};
        pm.moneySprite = moneySprite.ref();
        pm.moneyUiPos = moneyIcon.ref();
        p.setPosition(aside());
        return p;
    }

    static void build(World& w) {
        // Sound cues, recorded by the test world's null device.
        SceneObject& a = w.createObject("AudioManager");
        auto& cues = w.createObject("Cues", &a).addComponent<AudioChannel>();
        auto& music = w.createObject("Music", &a).addComponent<AudioChannel>();
        auto& am = a.addComponent<AudioManager>();
        for (const char* c : {"FoodCollect", "FoodServe", "MoneyCollect"}) am.audioClips.push_back(AudioClip::make(c, 0.2f));
        am.audioSource = Ref<AudioChannel>(cues);
        am.bgAudioSource = Ref<AudioChannel>(music);
        w.createObject("Events").addComponent<GameEvents>();

        // The HUD: canvas, money text and the icon the money pictures fly to.
        SceneObject& canvas = w.createObject("HUD");
        canvas.addComponent<UiCanvas>();
        auto& hud = canvas.addComponent<CanvasUiManager>();
        auto& text = w.createObject("MoneyText", &canvas).addComponent<UiTextElement>();
        hud.collectedMoney = Ref<UiTextElement>(text);
        auto& icon = w.createObject("MoneyIcon", &canvas).addComponent<UiImageElement>();
        icon.layout = false;
        icon.object().setPosition({200.f, 900.f, 0.f});
        w.createObject("GameManager").addComponent<GameManager>();

        SceneObject& sprite = w.createTemplate("MoneySprite");
        sprite.addComponent<UiImageElement>().layout = false;

        SceneObject& cam = w.createObject("MainCamera");
        cam.setPosition({0.f, 13.f, -9.f});
        cam.setLocalEulerAngles({55.f, 0.f, 0.f});
        cam.addComponent<MainCamera>();

        // The food station: one counter per kind.
        SceneObject& stationObject = w.createObject("FoodStation");
        auto& station = stationObject.addComponent<FoodSpawner>();
        for (int k = 0; k < 3; ++k) {
            station.food.emplace_back(dishTemplate(w, k).getComponent<Food>());
            SceneObject& spot = w.createObject(std::string("Spawn ") + kDishNames[k]);
            spot.setPosition(counterSpot(k));
            station.foodSpawnPoint.push_back(spot.ref());
        }

        table(w, "Table", kTableAt);
        player(w, sprite, icon.object());
    }
};

}  // namespace sp::test
