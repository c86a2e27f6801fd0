#pragma once
#include <glm/glm.hpp>

#include "engine/anim/AnimationParams.h"
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace sp {

/// Animates a figure built from shapes by its animation parameters: a walking or running bob
/// with swinging arms and legs ("Run", "isWalking"), sitting (a seated guest: "isWalking" off
/// after having walked), eating arm movement ("isEating") and a victory hop ("isVictory", for
/// `victorySeconds`).
/// It only moves the limbs under `figure`; the object itself is moved by game code. When the
/// world wants no visual work (nothing is shown) it does nothing.
class ProceduralAnimator : public Component {
public:
    Ref<AnimationParams> params;
    Ref<SceneObject> figure;  ///< the root of the shapes (lowered when sitting, bobbing when walking)
    Ref<SceneObject> leftArm, rightArm, leftLeg, rightLeg;
    /// Characters that sit down when they stop walking (seated guests); others just stand.
    bool sitsWhenIdle = false;
    float strideRate = 9.f;  ///< radians per second of the swing
    /// How long the victory hop lasts once "isVictory" is set; a figure walking on after that
    /// takes the walk's stride (the flag may stay set).
    float victorySeconds = 2.f;

    void visitRefs(RefVisitor& v) override {
        v(params);
        v(figure);
        v(leftArm);
        v(rightArm);
        v(leftLeg);
        v(rightLeg);
    }

protected:
    void onUpdate() override;

private:
    /// A limb's last angle and its rotation: a held pose (sitting) is not worked out again.
    struct Swing {
        bool known = false;
        float degrees = 0.f;
        glm::quat rotation{1.f, 0.f, 0.f, 0.f};
    };
    void swing(SceneObject* limb, Swing& memo, float degrees);
    float phase_ = 0.f;
    float victoryTime_ = 0.f;  ///< seconds since "isVictory" was set
    Swing leftLeg_, rightLeg_, leftArm_, rightArm_;
};

}  // namespace sp
