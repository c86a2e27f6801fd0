#pragma once
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace sp {

class PlayerManager;

/// A bin for dishes nobody wants: while the cook stands on its spot (within `reach` of the
/// object, on the floor) for `holdSeconds`, every dish the cook carries goes into the bin, one
/// by one from the top of the stack, `dropEvery` seconds apart.
class DishBin : public Component {
  public:
    Ref<PlayerManager> player;
    Ref<SceneObject> lid;        ///< opens (tilts) while the cook stands on the spot (optional)
    float reach = 0.9f;          ///< metres on the floor
    float holdSeconds = 0.4f;
    float dropEvery = 0.12f;

    int dropped() const { return dropped_; }

    void visitRefs(RefVisitor& v) override {
        v(player);
        v(lid);
    }

  protected:
    void onUpdate() override;

  private:
    float standing_ = 0.f;
    float sinceDrop_ = 0.f;
    int dropped_ = 0;
    // The lid's tilt as last set, and the rotation that gave it: a lid already turned so is left
    // as it is (the same angles every frame make the same rotation).
    float lidTilt_ = 0.f;
    glm::quat lidRotation_{1.f, 0.f, 0.f, 0.f};
    const SceneObject* lidSet_ = nullptr;
};

}  // namespace sp
