#include "scene/CharacterBuilder.h"

#include "scene/SceneBuilder.h"
#include "engine/anim/AnimationParams.h"
#include "engine/anim/ProceduralAnimator.h"
#include "engine/core/SceneObject.h"
#include "engine/render/BuiltinMeshes.h"

namespace sp {

CharacterLook CharacterLook::player() {
    CharacterLook l;
    // A tomato-red chef's jacket under the white hat and apron: the cook stands out from the
    // light floors and the white counters, and from every guest and waiter.
    l.shirt = {0.9f, 0.22f, 0.18f};
    l.pants = {0.16f, 0.17f, 0.24f};
    l.chefHat = true;
    l.apron = true;
    return l;
}

CharacterLook CharacterLook::waiter() {
    CharacterLook l;
    // A black waistcoat with a red bow tie and cap: no guest's outfit has black or this red.
    l.shirt = {0.1f, 0.1f, 0.12f};
    l.pants = {0.1f, 0.1f, 0.12f};
    l.hair = {0.1f, 0.08f, 0.06f};
    l.apron = true;
    l.bowTie = true;
    return l;
}

CharacterLook CharacterLook::customer(int variant) {
    static const glm::vec3 shirts[] = {{0.95f, 0.45f, 0.55f}, {0.4f, 0.75f, 0.5f}, {0.98f, 0.75f, 0.3f},
                                       {0.6f, 0.5f, 0.9f},   {0.35f, 0.7f, 0.85f}, {0.9f, 0.55f, 0.3f}};
    static const glm::vec3 hairs[] = {{0.35f, 0.22f, 0.12f}, {0.1f, 0.08f, 0.06f}, {0.85f, 0.7f, 0.35f},
                                      {0.6f, 0.3f, 0.15f}};
    static const glm::vec3 skins[] = {{0.98f, 0.8f, 0.66f}, {0.85f, 0.62f, 0.45f}, {0.6f, 0.42f, 0.3f}};
    CharacterLook l;
    l.shirt = shirts[variant % 6];
    l.hair = hairs[variant % 4];
    l.skin = skins[variant % 3];
    l.pants = variant % 2 ? glm::vec3(0.3f, 0.35f, 0.5f) : glm::vec3(0.45f, 0.35f, 0.3f);
    l.sitsWhenIdle = true;
    return l;
}

void buildCharacter(SceneBuilder& b, SceneObject& root, const CharacterLook& look) {
    SceneObject& figure = b.node("Figure", &root);
    const Material shirt = SceneBuilder::color("Shirt", look.shirt);
    const Material pants = SceneBuilder::color("Pants", look.pants);
    const Material skin = SceneBuilder::color("Skin", look.skin);
    const Material hair = SceneBuilder::color("Hair", look.hair);

    // Legs hang from hip pivots so they can swing, close together under the torso: the camera
    // looks down at a slant, and legs set wide read as a sprawl.
    SceneObject& hipL = b.node("LeftLeg", &figure, {-0.1f, 0.72f, 0.f});
    b.cube("Leg", &hipL, pants, {0.f, -0.36f, 0.f}, {0.17f, 0.72f, 0.2f});
    SceneObject& hipR = b.node("RightLeg", &figure, {0.1f, 0.72f, 0.f});
    b.cube("Leg", &hipR, pants, {0.f, -0.36f, 0.f}, {0.17f, 0.72f, 0.2f});
    // Torso and head.
    b.shape("Torso", &figure, BuiltinMeshes::capsule(), shirt, {0.f, 1.12f, 0.f}, {0.5f, 0.32f, 0.36f});
    if (look.apron) b.cube("Apron", &figure, SceneBuilder::color("Apron", {0.98f, 0.96f, 0.9f}), {0.f, 0.98f, 0.17f}, {0.4f, 0.5f, 0.04f});
    b.sphere("Head", &figure, skin, {0.f, 1.7f, 0.f}, {0.42f, 0.42f, 0.42f});
    b.sphere("Hair", &figure, hair, {0.f, 1.8f, -0.04f}, {0.44f, 0.3f, 0.44f});
    b.sphere("EyeL", &figure, SceneBuilder::color("Eye", {0.1f, 0.1f, 0.12f}), {-0.08f, 1.72f, 0.2f}, {0.06f, 0.08f, 0.04f});
    b.sphere("EyeR", &figure, SceneBuilder::color("Eye", {0.1f, 0.1f, 0.12f}), {0.08f, 1.72f, 0.2f}, {0.06f, 0.08f, 0.04f});
    if (look.chefHat) {
        const Material white = SceneBuilder::color("Hat", {1.f, 1.f, 1.f});
        b.cylinder("HatBand", &figure, white, {0.f, 1.95f, 0.f}, {0.36f, 0.16f, 0.36f});
        b.sphere("HatTop", &figure, white, {0.f, 2.12f, 0.f}, {0.46f, 0.3f, 0.46f});
    }
    if (look.bowTie) {
        const Material red = SceneBuilder::color("BowTie", {0.9f, 0.12f, 0.15f});
        b.cube("BowTie", &figure, red, {0.f, 1.45f, 0.2f}, {0.26f, 0.1f, 0.06f});
        b.cylinder("Cap", &figure, red, {0.f, 1.92f, -0.02f}, {0.4f, 0.1f, 0.4f});
    }
    // Arms hang from shoulder pivots against the torso's sides, short of the hips: from above
    // they stay within the figure's outline instead of sticking out.
    SceneObject& shoulderL = b.node("LeftArm", &figure, {-0.29f, 1.36f, 0.f});
    b.cube("Arm", &shoulderL, shirt, {0.f, -0.24f, 0.f}, {0.12f, 0.48f, 0.14f});
    b.sphere("Hand", &shoulderL, skin, {0.f, -0.5f, 0.f}, {0.13f, 0.13f, 0.13f});
    SceneObject& shoulderR = b.node("RightArm", &figure, {0.29f, 1.36f, 0.f});
    b.cube("Arm", &shoulderR, shirt, {0.f, -0.24f, 0.f}, {0.12f, 0.48f, 0.14f});
    b.sphere("Hand", &shoulderR, skin, {0.f, -0.5f, 0.f}, {0.13f, 0.13f, 0.13f});

    auto* params = root.getComponent<AnimationParams>();
    if (!params) params = &root.addComponent<AnimationParams>();
    auto& animator = root.addComponent<ProceduralAnimator>();
    animator.params = Ref<AnimationParams>(params);
    animator.figure = figure.ref();
    animator.leftArm = shoulderL.ref();
    animator.rightArm = shoulderR.ref();
    animator.leftLeg = hipL.ref();
    animator.rightLeg = hipR.ref();
    animator.sitsWhenIdle = look.sitsWhenIdle;
}

}  // namespace sp
