/*
 * Builds the sample diner anew for each frame: frame() refills the one RenderList it owns through
 * build(), passes the finished list to the arranger and returns a reference to it. Every moving
 * thing is placed from the time given, so no animation state is carried from frame to frame.
 * Textures and tiled meshes are the exception to rebuilding: they sit in one Assets object shared
 * by all scenes and made when the first frame is built. The small helpers in the anonymous
 * namespace each append items to the list they are given.
 */
#include "SampleScene.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/BuiltinMeshes.h"
#include "engine/render/GeneratedTextures.h"
#include "engine/text/UiFonts.h"
#include "restaurant/art/UiImages.h"

namespace sp {
namespace {

struct Assets {
    std::shared_ptr<Texture> floor = GeneratedTextures::floorTiles();
    std::shared_ptr<Texture> wood = GeneratedTextures::woodPlanks();
    std::shared_ptr<Texture> wall = GeneratedTextures::wall();
    std::shared_ptr<Texture> grass = GeneratedTextures::grass();
    std::shared_ptr<Texture> marble = GeneratedTextures::marble();
    std::shared_ptr<Texture> cloth = GeneratedTextures::gingham();
    std::shared_ptr<Texture> coin = UiImages::coin();
    std::shared_ptr<Texture> soundOn = UiImages::soundOn();
    std::shared_ptr<Texture> ring = UiImages::joystickRing();
    std::shared_ptr<Texture> knob = UiImages::joystickKnob();
    std::shared_ptr<Texture> hand = UiImages::hintHand();
    std::shared_ptr<Texture> button = UiImages::roundButton();
    std::shared_ptr<Texture> bill = UiImages::moneyBill();
    std::vector<std::shared_ptr<Texture>> bubbles;
    std::vector<std::shared_ptr<Texture>> dishes;
    std::map<std::string, std::shared_ptr<const Mesh>> tiled;
    Assets() {
        for (const auto& n : UiImages::knownDishes()) {
            bubbles.push_back(UiImages::orderBubble(n));
            dishes.push_back(UiImages::dishPicture(n));
        }
        // tiledCube() gives texture coordinates beyond 1, so these textures must repeat. The UI
        // pictures are left as they come.
        for (auto* t : {&floor, &wood, &wall, &grass, &marble, &cloth}) (*t)->setWrapMode(WrapMode::Repeat);
    }
    // A cube whose texture repeats once per unit of scale, as the game's tiling does.
    std::shared_ptr<const Mesh> tiledCube(glm::vec3 s) {
        // The size is the cache key, printed by %g with six significant digits: the floor becomes
        // "12,0.2,18". A box of the same size in a later frame finds its mesh here instead of
        // building another.
        char key[96];
        std::snprintf(key, sizeof key, "%g,%g,%g", s.x, s.y, s.z);
        auto& slot = tiled[key];
        if (!slot) {
            // Works on a copy, because the built-in cube is shared and must keep its own
            // coordinates.
            Mesh m = *BuiltinMeshes::cube();
            // One pair for each of the cube's 24 vertices, in the order BuiltinMeshes::cube()
            // stores them; a change of that order has to be followed here. Each face takes the two
            // sizes it spans, so the floor's top repeats its texture 12 by 18 times.
            std::vector<glm::vec2> uv = {{0, 0},     {s.x, 0},   {0, s.y},   {s.x, s.y}, {s.x, 0},   {0, 0},
                                         {s.x, 0},   {0, 0},     {s.x, s.z}, {0, s.z},   {s.x, s.y}, {0, s.y},
                                         {s.x, s.z}, {s.x, 0},   {0, 0},     {0, s.z},   {0, 0},     {0, s.y},
                                         {s.z, s.y}, {s.z, 0},   {0, 0},     {0, s.y},   {s.z, s.y}, {s.z, 0}};
            m.setUvs(uv);
            m.setName("Cube Instance");
            slot = std::make_shared<const Mesh>(std::move(m));
        }
        return slot;
    }
};

// Made on the first call rather than at program start, and kept until exit, so a scene recreated
// after a resize reuses the same textures and meshes.
Assets& assets() {
    static Assets a;
    return a;
}

// Colour channels run from 0 to 255, but alpha is already a fraction from 0 to 1.
glm::vec4 rgb(int r, int g, int b, float a = 1.0f) { return {r / 255.0f, g / 255.0f, b / 255.0f, a}; }

// A vertex is scaled first, then turned about the y axis, then moved, so the scale follows the
// object's own axes and the position is unaffected by both.
glm::mat4 trs(glm::vec3 p, float yawDeg, glm::vec3 s) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), p);
    m = glm::rotate(m, glm::radians(yawDeg), glm::vec3(0, 1, 0));
    return glm::scale(m, s);
}

void add(RenderList& l, std::shared_ptr<const Mesh> mesh, glm::mat4 world, glm::vec4 color,
         std::shared_ptr<Texture> tex = nullptr) {
    MeshInstance mi;
    mi.mesh = std::move(mesh);
    mi.world = world;
    mi.material.color = color;
    mi.material.texture = std::move(tex);
    l.meshes.push_back(std::move(mi));
}

// The size goes in twice, as the scale of the cube and as its texture repeats. The two must agree
// to keep one repeat per world unit.
void tiledBox(RenderList& l, glm::vec3 centre, glm::vec3 size, glm::vec4 color, std::shared_ptr<Texture> tex) {
    add(l, assets().tiledCube(size), trs(centre, 0, size), color, std::move(tex));
}

// A character from primitives: capsule body, sphere head, little eyes, and a shadow.
void character(RenderList& l, glm::vec3 feet, float yaw, glm::vec4 body, glm::vec4 skin, bool seated, float bob) {
    // Only the body rises with the seat and the bob. A customer passed in with feet at 0.25 has
    // its body based at 0.5, before the bob.
    const float y = feet.y + (seated ? 0.25f : 0.0f) + bob;
    const glm::mat4 base = glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(feet.x, y, feet.z)),
                                       glm::radians(yaw), glm::vec3(0, 1, 0));
    // The base matrix holds no scale, so the offsets of the body parts are in world units; each
    // part adds its own scale last.
    add(l, BuiltinMeshes::capsule(), glm::scale(glm::translate(base, {0, 0.62f, 0}), {0.62f, 0.5f, 0.5f}), body);
    add(l, BuiltinMeshes::sphere(), glm::scale(glm::translate(base, {0, 1.38f, 0}), glm::vec3(0.58f)), skin);
    // The eyes sit on the +z side, which makes +z the front at yaw 0.
    for (float side : {-0.11f, 0.11f}) {
        add(l, BuiltinMeshes::sphere(), glm::scale(glm::translate(base, {side, 1.42f, 0.26f}), glm::vec3(0.08f)),
            rgb(40, 36, 60));
    }
    if (!seated) {
        for (float side : {-0.16f, 0.16f}) {
            add(l, BuiltinMeshes::capsule(), glm::scale(glm::translate(base, {side, 0.14f, 0}), {0.18f, 0.14f, 0.18f}),
                rgb(70, 70, 100));
        }
    }
    // Uses the feet and not the bobbing height, so the shadow stays still while the body moves.
    l.shadows.push_back({{feet.x, feet.y, feet.z}, 0.6f, 0.42f});
}

}  // namespace

// The viewport is fixed for the life of the scene; a resized window needs a new one.
SampleScene::SampleScene(glm::ivec2 viewport) : viewport_(viewport) {
    // The HUD's font, as the game loads it.
    UiFonts::load("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
}

// The reference points at the scene's own list, which the next call overwrites. Arranging comes
// last because it needs the complete list.
const RenderList& SampleScene::frame(float seconds) {
    build(seconds);
    arranger_.arrange(list_);
    return list_;
}

void SampleScene::build(float t) {
    Assets& a = assets();
    RenderList& l = list_;
    // The list lives on between frames, so without this each frame would pile its items on top of
    // the previous ones.
    l.clearItems();
    l.clearColor = rgb(150, 214, 120);

    // An oval around (0, 0, 1.5), 2 units to each side in x and 1.2 in z; one lap takes 2π / 0.8,
    // about 7.9 seconds.
    const glm::vec3 player(2.0f * std::sin(t * 0.8f), 0.0f, 1.5f + 1.2f * std::cos(t * 0.8f));
    l.camera.setViewport(viewport_.x, viewport_.y);
    l.camera.setFieldOfViewY(42.0f);
    l.camera.setPitchYaw(52.0f, 180.0f);
    // The camera follows 30% of the player's movement, which keeps the diner in view: at t = 0 the
    // player is at z = 2.7 and the camera at 0.81 + 13 = 13.81.
    l.camera.setPosition(player * glm::vec3(0.3f, 0, 0.3f) + glm::vec3(0, 17.5f, 13.0f));

    // Ground, floor and walls.
    tiledBox(l, {0, -0.3f, 0}, {40, 0.4f, 40}, glm::vec4(1), a.grass);
    // The floor's top lies at -0.1 + 0.1 = 0, the height everything stands on, and 0.1 above the
    // grass, so the two surfaces never coincide.
    tiledBox(l, {0, -0.1f, -1}, {12, 0.2f, 18}, glm::vec4(1), a.floor);
    tiledBox(l, {0, 1.2f, -10.1f}, {12.4f, 2.6f, 0.4f}, glm::vec4(1), a.wall);
    tiledBox(l, {-6.2f, 1.2f, -1}, {0.4f, 2.6f, 18.6f}, glm::vec4(1), a.wall);
    tiledBox(l, {6.2f, 0.3f, -1}, {0.4f, 0.8f, 18.6f}, rgb(255, 200, 150), a.wood);

    // Tables with cloths, stools and seated customers with their orders.
    const glm::vec3 tables[] = {{-3, 0, -5}, {1.5f, 0, -5}, {-3, 0, -1}, {1.5f, 0, -1}};
    const glm::vec4 shirts[] = {rgb(255, 120, 130), rgb(120, 170, 255), rgb(255, 190, 70), rgb(170, 120, 230)};
    for (int i = 0; i < 4; ++i) {
        const glm::vec3 c = tables[i];
        tiledBox(l, c + glm::vec3(0, 0.95f, 0), {1.8f, 0.12f, 1.4f}, glm::vec4(1), a.cloth);
        add(l, BuiltinMeshes::cylinder(), trs(c + glm::vec3(0, 0.45f, 0), 0, {0.25f, 0.9f, 0.25f}), rgb(120, 80, 60));
        add(l, BuiltinMeshes::cylinder(), trs(c + glm::vec3(0, 0.03f, 0), 0, {0.9f, 0.06f, 0.9f}), rgb(120, 80, 60));
        l.shadows.push_back({c, 1.25f, 0.34f});
        const glm::vec3 seat = c + glm::vec3(0, 0, 1.25f);
        add(l, BuiltinMeshes::cylinder(), trs(seat + glm::vec3(0, 0.25f, 0), 0, {0.6f, 0.5f, 0.6f}), rgb(240, 110, 90));
        // The last table gets no customer; the cash goes there.
        if (i != 3) {
            // The seat is on the +z side of the table, so a yaw of 180 turns the customer towards
            // it. Adding i to the phase keeps the customers from bobbing in step.
            character(l, seat + glm::vec3(0, 0.25f, 0), 180.0f, shirts[i], rgb(255, 214, 180), true,
                      0.03f * std::sin(t * 3 + i));
            Billboard b;
            b.position = seat + glm::vec3(0, 2.6f + 0.08f * std::sin(t * 2.5f + i), 0);
            b.size = {1.1f, 1.1f};
            // Wraps round when there are fewer dishes than customers; at least one known dish is
            // required, or the remainder would divide by zero.
            b.texture = a.bubbles[static_cast<std::size_t>(i) % a.bubbles.size()];
            l.billboards.push_back(b);
        }
    }
    // A cash pile on the free table's seat.
    for (int k = 0; k < 4; ++k) {
        // The lowest bill starts at 1.04 - 0.025 = 1.015, just over the cloth's top at 1.01. Steps
        // of 0.06 for bills 0.05 thick leave a thin gap, and each is turned 17 degrees further.
        add(l, BuiltinMeshes::cube(), trs(tables[3] + glm::vec3(0.0f, 1.04f + k * 0.06f, 0.0f), k * 17.0f, {0.6f, 0.05f, 0.32f}),
            glm::vec4(1), a.bill);
    }

    // The food counter along the back with dishes waiting.
    tiledBox(l, {-2.0f, 0.55f, -8.6f}, {6.0f, 1.1f, 1.0f}, rgb(255, 190, 140), a.wood);
    // The slab rests on the counter's top at 1.1 and ends at 1.18, the height the plates below
    // start from.
    tiledBox(l, {-2.0f, 1.14f, -8.6f}, {6.2f, 0.08f, 1.2f}, glm::vec4(1), a.marble);
    const glm::vec4 foodColours[] = {rgb(230, 150, 70), rgb(250, 200, 80), rgb(230, 70, 90)};
    for (int k = 0; k < 3; ++k) {
        const glm::vec3 p(-4.0f + k * 2.0f, 1.18f, -8.5f);
        add(l, BuiltinMeshes::cylinder(), trs(p + glm::vec3(0, 0.03f, 0), 0, {0.8f, 0.05f, 0.8f}), rgb(250, 250, 255));
        add(l, BuiltinMeshes::sphere(), trs(p + glm::vec3(0, 0.2f, 0), 0, {0.6f, 0.35f, 0.6f}), foodColours[k]);
    }
    // A buy point: a soft square with its price floating above.
    add(l, BuiltinMeshes::cube(), trs({3.5f, 0.02f, 3.5f}, 0, {1.6f, 0.04f, 1.6f}), rgb(80, 200, 255, 0.75f));
    WorldLabel price;
    price.position = {3.5f, 0.3f, 3.5f};
    price.text = "$50";
    price.pixelSize = 30;
    l.labels.push_back(price);

    // The player, with two dishes stacked on its back.
    const float yaw = glm::degrees(std::atan2(std::cos(t * 0.8f), -std::sin(t * 0.8f)));
    // The yaw comes from atan2(x, z) of the walking direction, as yaw 0 faces +z: at t = 0 it is
    // 90 degrees, towards +x. The absolute sine keeps the bob between 0 and 0.05, never under the
    // floor.
    character(l, player, yaw, rgb(80, 190, 150), rgb(255, 220, 190), false, 0.05f * std::abs(std::sin(t * 8)));
    // Steps 0.45 against the facing direction, so the carried dishes stay behind the player as it
    // turns.
    const glm::vec3 back = player - glm::vec3(std::sin(glm::radians(yaw)), 0, std::cos(glm::radians(yaw))) * 0.45f;
    for (int k = 0; k < 2; ++k) {
        add(l, BuiltinMeshes::cylinder(), trs(back + glm::vec3(0, 1.0f + k * 0.3f, 0), yaw, {0.6f, 0.05f, 0.6f}),
            rgb(250, 250, 255));
        add(l, BuiltinMeshes::sphere(), trs(back + glm::vec3(0, 1.14f + k * 0.3f, 0), yaw, {0.45f, 0.25f, 0.45f}),
            foodColours[k]);
    }

    // A burst of coins over the last served table.
    ParticleBurst burst;
    burst.position = tables[1] + glm::vec3(0, 1.4f, 0);
    // The age starts again every 1.2 seconds, the burst's duration, so the burst loops: t = 3.0
    // gives an age of 0.6.
    burst.age = std::fmod(t, 1.2f);
    burst.duration = 1.2f;
    burst.count = 30;
    simulateParticles(burst, l.particles);

    // HUD.
    const float w = static_cast<float>(viewport_.x), h = static_cast<float>(viewport_.y);
    // The panel is 220 wide and starts 110 left of the middle. Its vertical centre is h - 86 + 32
    // = h - 54, which the coin and the money text share.
    l.addUi(UiPanel{{w * 0.5f - 110, h - 86, 220, 64}, rgb(40, 40, 70, 0.55f), 32});
    l.addUi(UiImage{{w * 0.5f - 104, h - 82, 56, 56}, a.coin, glm::vec4(1)});
    UiText money;
    money.text = "$125";
    money.position = {w * 0.5f + 20, h - 54};
    money.pixelSize = 40;
    money.outlineColor = rgb(60, 40, 20);
    l.addUi(money);
    l.addUi(UiImage{{w - 84, h - 86, 64, 64}, a.button, glm::vec4(1)});
    l.addUi(UiImage{{w - 74, h - 76, 44, 44}, a.soundOn, glm::vec4(1)});
    const glm::vec2 stick(w * 0.5f, h * 0.16f);
    l.addUi(UiImage{{stick.x - 90, stick.y - 90, 180, 180}, a.ring, glm::vec4(1)});
    // The knob circles 40 pixels from the centre; with its own half width of 40 it reaches 80,
    // inside the ring's 90. The hand is placed from the knob and moves with it.
    const glm::vec2 k = stick + glm::vec2(std::sin(t * 0.8f), std::cos(t * 0.8f)) * 40.0f;
    l.addUi(UiImage{{k.x - 40, k.y - 40, 80, 80}, a.knob, glm::vec4(1)});
    l.addUi(UiImage{{k.x + 10, k.y - 70, 70, 70}, a.hand, glm::vec4(1)});
    UiText hint;
    hint.text = "Drag to move";
    hint.position = {w * 0.5f, h * 0.3f};
    hint.pixelSize = 30;
    hint.outlineColor = rgb(40, 40, 70);
    l.addUi(hint);
}

}  // namespace sp
