/*
 * Builds the bin in two separate nodes under one root: the visible body with its hinged lid, and
 * the floor spot that carries the DishBin component. The component reaches across to the body only
 * through its Ref to the hinge.
 */
#include "scene/DishBinParts.h"

#include "engine/ui/WorldText.h"
#include "restaurant/DishBin.h"
#include "restaurant/PlayerManager.h"
#include "scene/SceneBuilder.h"

namespace sp {

void buildDishBin(SceneBuilder& b, SceneObject& root, PlayerManager& player, glm::vec3 spot, glm::vec3 binAt) {
    // No collider: it carves no walkway and nobody bumps into it; the cook only stands in front.
    const Material body = SceneBuilder::color("BinBody", {0.42f, 0.45f, 0.5f});
    const Material rim = SceneBuilder::color("BinRim", {0.25f, 0.27f, 0.32f});
    SceneObject& bin = b.node("DishBinBody", &root, binAt);
    b.cylinder("Bin", &bin, body, {0.f, 0.45f, 0.f}, {0.7f, 0.9f, 0.7f});
    b.cylinder("Rim", &bin, rim, {0.f, 0.92f, 0.f}, {0.76f, 0.06f, 0.76f});
    // The pivot sits at the rim's edge, and the lid's offset of -0.36 cancels the hinge's 0.36, so
    // the closed lid is centred over the bin while turning the hinge swings it from that edge.
    SceneObject& hinge = b.node("LidHinge", &bin, {0.f, 0.96f, 0.36f});
    b.cylinder("Lid", &hinge, rim, {0.f, 0.03f, -0.36f}, {0.74f, 0.05f, 0.74f});

    SceneObject& o = b.node("DishBin", &root, spot);
    b.cylinder("BinSpot", &o, SceneBuilder::color("BinSpot", {0.62f, 0.2f, 0.22f}), {0.f, 0.03f, 0.f}, {1.4f, 0.05f, 1.4f});
    // Its top lies at 0.07, just above the outer disc's 0.055, so the lighter centre stays
    // visible.
    b.cylinder("BinSpotInner", &o, SceneBuilder::color("BinSpotInner", {0.85f, 0.42f, 0.4f}), {0.f, 0.05f, 0.f},
               {1.05f, 0.04f, 1.05f});
    auto& caption = b.node("BinCaption", &o, {0.f, 0.2f, -0.85f}).addComponent<WorldText>();
    caption.text = "BIN";
    caption.height = 0.4f;
    caption.color = {1.f, 0.85f, 0.8f, 1.f};
    auto& dishBin = o.addComponent<DishBin>();
    dishBin.player = Ref<PlayerManager>(player);
    dishBin.lid = hinge.ref();
}

}  // namespace sp
