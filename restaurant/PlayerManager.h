#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace sp {

class Food;
class GameManager;
class CanvasUiManager;

/// The player character's contact logic: serves carried dishes at tables, collects bills (each
/// worth billValue, 2 without upgrades, when its money picture reaches the HUD counter), starts and stops buy points, and
/// opens and closes the waiter station's hire menu.
class PlayerManager : public Component {
public:
    std::vector<Ref<Food>> collectedFood;  ///< index 0 lowest on the back
    Ref<GameManager> _GameManager;
    Ref<CanvasUiManager> _CanvasUiManager;
    float cashCollectAnimDuration = 0.25f;
    float moneySpriteAnimSpeed = 0.5f;
    float moneySpriteScaleAnimDuration = 0.3f;
    int32_t moneyUiVibrate = 6;
    glm::vec3 scaleValue{0.3f, 0.3f, 0.3f};
    Ref<SceneObject> moneySprite;
    Ref<SceneObject> gainLabel;  ///< template of the label that rises over a collected bill (optional)
    Ref<SceneObject> moneyUiPos;
    bool canAnimate = true;
    /// Money per collected bill (2; raised by the bill upgrade).
    int32_t billValue = 2;
    /// Scene data: the most dishes the cook carries at once; at the limit it takes no more.
    int32_t maxCarried = 5;
    /// Scene data: the "MAX" label, shown above the stack while it is full.
    Ref<SceneObject> maxLabel;
    /// Scene data: height of the label above the place where the next dish would land.
    float maxLabelLift = 0.35f;

    /// True when the stack holds maxCarried dishes (those still jumping on included).
    bool IsFull() const { return static_cast<int64_t>(collectedFood.size()) >= maxCarried; }

    void visitRefs(RefVisitor& v) override {
        v(collectedFood);
        v(_GameManager);
        v(_CanvasUiManager);
        v(moneySprite);
        v(gainLabel);
        v(moneyUiPos);
        v(maxLabel);
    }

protected:
    void onStart() override;
    void onLateUpdate() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerStay(Collider& other) override;
    void onTriggerExit(Collider& other) override;

private:
    void serveAt(SceneObject& tableObject);
    void collectBill(SceneObject& bill);
    void billArrived();
    void pictureArrived(SceneObject& picture);
};

}  // namespace sp
