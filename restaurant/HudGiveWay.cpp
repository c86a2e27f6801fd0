/*
 * Moves HUD lines, price labels and the goal marker out of each other's way once a frame, after
 * the scene has updated. Guests, tables, dishes and prices are first projected to pixel boxes,
 * then each HUD line takes its first listed place that meets none of them. The rectangles of the
 * placed lines are handed on, so that prices sink out from under the HUD and the goal marker
 * slides along its edge. All comparisons are made in screen pixels with the origin at the bottom
 * left, so canvas sizes and offsets are multiplied by the canvas scale first.
 */
#include "restaurant/HudGiveWay.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/MainCamera.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/WorldPicture.h"
#include "engine/ui/WorldText.h"
#include "restaurant/Customer.h"
#include "restaurant/FoodSpawner.h"
#include "restaurant/Joystick.h"
#include "restaurant/NextGoalGuide.h"
#include "restaurant/Table.h"

namespace sp {
namespace {

// Strict comparisons: boxes that merely share an edge do not meet, so one from x 0 to 10 and one
// starting at x 10 can stand side by side.
bool meets(const ScreenRect& a, const ScreenRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

/// Projects world points to screen pixels (origin bottom-left) with the camera's matrices made
/// once, rather than once a point.
struct Projector {
    explicit Projector(const Camera& cam) : vp(cam.viewProjection()), screen(cam.viewport()) {}
    glm::mat4 vp;
    glm::vec2 screen;
    bool project(const glm::vec3& p, glm::vec2& out) const {
        const glm::vec4 clip = vp * glm::vec4(p, 1.f);
        // The divide by w below would mirror a point behind the camera onto the screen, or blow up
        // near zero.
        if (clip.w <= 1e-5f) return false;  // behind the camera
        // Clip coordinates run from -1 to 1 across the view: 0.5 becomes 0.75, which is pixel 1440
        // on a screen 1920 wide.
        out = (glm::vec2(clip.x, clip.y) / clip.w * 0.5f + 0.5f) * screen;
        return true;
    }
};

/// The screen box around the projections of a few world points (nothing when all lie behind).
void addBox(const Projector& pr, std::initializer_list<glm::vec3> points, std::vector<ScreenRect>& out) {
    glm::vec2 mn(1e9f), mx(-1e9f);
    bool any = false;
    for (const glm::vec3& p : points) {
        glm::vec2 s;
        // Points behind the camera are left out and the box spans the remaining ones, so something
        // partly behind the camera still blocks with the part in front.
        if (!pr.project(p, s)) continue;
        any = true;
        mn = glm::min(mn, s);
        mx = glm::max(mx, s);
    }
    if (!any) return;
    if (mx.x < 0.f || mx.y < 0.f || mn.x > pr.screen.x || mn.y > pr.screen.y) return;  // off screen
    out.push_back({mn.x, mn.y, mx.x - mn.x, mx.y - mn.y});
}

}  // namespace

// Collects the boxes in world units along the camera's right vector where a thing faces the
// viewer, so its width on screen holds from whichever side the camera looks.
std::vector<ScreenRect> HudGiveWay::keepClear(const World& world, const Camera& camera) {
    std::vector<ScreenRect> out;
    const Projector cam(camera);
    const glm::vec3 r = camera.right();
    world.forEachActive<Customer>([&](Customer* c) {
        // A guest counts as 0.8 wide and 1.9 tall, measured up from the object's position.
        const glm::vec3 p = c->object().position();
        addBox(cam, {p - 0.4f * r, p + 0.4f * r, p + glm::vec3(0.f, 1.9f, 0.f) - 0.4f * r, p + glm::vec3(0.f, 1.9f, 0.f) + 0.4f * r},
               out);
        if (const WorldPicture* bubble = c->orderedFoodSprite.get(); bubble && bubble->object().activeInHierarchy()) {
            const glm::vec3 b = bubble->object().position();
            const float h = 0.5f * bubble->size.y;
            // Two opposite corners are enough to span the bubble; its height serves as its width
            // too.
            addBox(cam, {b - h * r - glm::vec3(0.f, h, 0.f), b + h * r + glm::vec3(0.f, h, 0.f)}, out);
        }
    });
    world.forEachActive<Table>([&](Table* t) {
        const glm::vec3 p = t->object().position();
        addBox(cam, {p + glm::vec3(-0.85f, 0.9f, -0.6f), p + glm::vec3(0.85f, 0.9f, -0.6f), p + glm::vec3(-0.85f, 0.f, -0.6f),
                     p + glm::vec3(-0.35f, 1.2f, 1.4f), p + glm::vec3(0.35f, 1.2f, 1.4f)},
               out);
    });
    // The dishes on the food counters: round the spot each is put on.
    world.forEachActive<FoodSpawner>([&](FoodSpawner* station) {
        for (const Ref<SceneObject>& spot : station->foodSpawnPoint)
            if (const SceneObject* o = spot.get()) {
                const glm::vec3 p = o->position();
                addBox(cam, {p + glm::vec3(-0.35f, -0.05f, -0.2f), p + glm::vec3(0.35f, -0.05f, -0.2f), p + glm::vec3(-0.35f, -0.05f, 0.2f),
                             p + glm::vec3(0.35f, -0.05f, 0.2f), p + glm::vec3(0.f, 0.3f, 0.f)},
                       out);
            }
    });
    world.forEachActive<WorldText>([&](WorldText* label) {
        if (label->object().name() != "Price" || label->text.empty()) return;
        const glm::vec3 p = label->object().position();
        const float half = 0.5f * label->height;
        // The text's width is estimated from its length, not measured. For a height of 0.5 and
        // three characters, this half width is 0.45 + 0.25 = 0.7 to each side.
        const float width = 0.3f * label->height * static_cast<float>(label->text.size()) + half;
        addBox(cam, {p - width * r - glm::vec3(0.f, half, 0.f), p + width * r + glm::vec3(0.f, half, 0.f)}, out);
    });
    return out;
}

// Looks for the nearest free centre for a marker of the given pixel size. When it returns false,
// spot is left unwritten, so callers must test the result before reading it.
bool HudGiveWay::clearSpotOnEdge(glm::vec2 at, glm::vec2 size, glm::vec2 screen, const std::vector<ScreenRect>& blocked,
                                 glm::vec2& spot) {
    const glm::vec2 half = 0.5f * size;
    auto free = [&](const glm::vec2& c) {
        const ScreenRect r{c.x - half.x, c.y - half.y, size.x, size.y};
        return std::none_of(blocked.begin(), blocked.end(), [&](const ScreenRect& b) { return meets(r, b); });
    };
    if (free(at)) {
        spot = at;
        return true;
    }
    // Along the nearest edge, in steps of a quarter of the marker, nearest first, staying whole
    // on the screen.
    const bool sideEdge = std::min(at.x, screen.x - at.x) < std::min(at.y, screen.y - at.y);
    const int axis = sideEdge ? 1 : 0;
    const float lo = half[axis], hi = screen[axis] - half[axis];
    // The floor of 4 pixels keeps the loop below finite and short when the marker is tiny or has
    // no size.
    const float step = std::max(4.f, 0.25f * size[axis]);
    for (int k = 1; k * step <= screen[axis]; ++k)
        for (const float sign : {1.f, -1.f}) {
            glm::vec2 c = at;
            c[axis] += sign * step * static_cast<float>(k);
            if (c[axis] < lo || c[axis] > hi) continue;
            if (free(c)) {
                spot = c;
                return true;
            }
        }
    return false;
}

// Relies on boxes_ having been filled for this frame and on the final line rectangles, so it runs
// after the lines are placed.
void HudGiveWay::keepGoalMarkerClear(const Camera& camera, float scale, const std::vector<ScreenRect>& lineRects) {
    const NextGoalGuide* guide = world().findFirst<NextGoalGuide>();
    UiImageElement* marker = guide ? guide->edgeMarker.get() : nullptr;
    if (!marker || !marker->object().activeSelf()) return;
    std::vector<ScreenRect> blocked = boxes_;
    blocked.insert(blocked.end(), lineRects.begin(), lineRects.end());
    const glm::vec2 at(marker->object().position());
    glm::vec2 spot;
    if (!clearSpotOnEdge(at, marker->size * scale, glm::vec2(camera.viewport()), blocked, spot)) {
        marker->object().setActive(false);  // the guide shows it again next frame
        return;
    }
    // An exact comparison works here: a marker that was already free gets its own position back
    // unchanged.
    if (spot == at) return;
    marker->object().setPosition({spot.x, spot.y, 0.f});
    if (UiImageElement* icon = guide->edgeIcon.get()) icon->object().setPosition({spot.x, spot.y, 0.f});
}

void HudGiveWay::onLateUpdate() {
    // Where the lines go is only for the eye: a run that shows nothing leaves them where they are
    // (a button is pressed wherever it stands).
    if (!world().visualsWanted()) return;
    const MainCamera* main = MainCamera::findMain(world());
    UiCanvas* canvas = world().findFirst<UiCanvas>();
    if (!main || !canvas) return;
    boxes_ = keepClear(world(), main->camera());
    const Input& in = world().input();
    const SafeInsets& inset = in.safeInsets();
    const glm::vec2 safeMin(inset.left, inset.bottom);
    // Kept at one pixel or more, so insets larger than the screen cannot turn the area negative
    // and flip the anchors.
    const glm::vec2 safeSize = glm::max(in.screenSize() - safeMin - glm::vec2(inset.right, inset.top), glm::vec2(1.f));
    // The scale the canvas lays out at, worked out here: asking the canvas for it would lay a
    // canvas out that headless runs leave for later.
    const float scale = UiCanvas::scaleFor(in.screenSize(), in.screenDpi(), canvas->referenceSize);
    bool moved = false;
    chosen_.assign(lines.size(), -1);
    // Rectangles of lines placed earlier in this pass. The order of lines is therefore their
    // priority: a later line has to avoid the earlier ones.
    std::vector<ScreenRect> taken;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Line& line = lines[i];
        UiElement* e = line.element.get();
        if (!e || line.places.empty()) continue;
        // Done once, before the line is first moved, because the children's distances are taken
        // from the offsets they were laid out with. A line at (0, -40) with a child at (10, -60)
        // records (10, -20); moved to (0, -100), it puts the child at (10, -120).
        if (!line.childrenFound) {
            line.childrenFound = true;
            for (UiElement* c : e->object().getComponentsInChildren<UiElement>(true))
                if (c != e && c->layout) line.children.push_back({Ref<UiElement>(*c), c->offset - e->offset});
        }
        const glm::vec2 size = e->size * scale;
        auto rectAt = [&](const Place& p) {
            // The centre in pixels. With a safe area of 1000 by 1900 starting at (0, 50), anchor
            // (0.5, 1), offset (0, -40) and scale 2, it is (500, 1870).
            const glm::vec2 c = safeMin + p.anchor * safeSize + p.offset * scale;
            return ScreenRect{c.x - 0.5f * size.x, c.y - 0.5f * size.y, size.x, size.y};
        };
        int pick = -1;
        for (std::size_t k = 0; k < line.places.size() && pick < 0; ++k) {
            const ScreenRect r = rectAt(line.places[k]);
            const bool blocked = std::any_of(boxes_.begin(), boxes_.end(), [&](const ScreenRect& b) { return meets(r, b); }) ||
                                 std::any_of(taken.begin(), taken.end(), [&](const ScreenRect& b) { return meets(r, b); });
            if (!blocked) pick = static_cast<int>(k);
        }
        // A line that must stay visible falls back to its first place, even though something is
        // covered there.
        if (pick < 0 && line.alwaysShown) pick = 0;
        chosen_[i] = pick;
        const bool shown = pick >= 0;
        if (shown) {
            const Place& p = line.places[static_cast<std::size_t>(pick)];
            moved |= e->anchor != p.anchor || e->offset != p.offset;
            // Followers are shifted by the line's own change of offset, so this must come before
            // the line's offset is overwritten below; afterwards the difference would be zero.
            for (const Ref<UiElement>& ref : line.followers)
                if (UiElement* f = ref.get()) {
                    f->anchor = p.anchor;
                    f->offset += p.offset - e->offset;
                }
            if (e->anchor != p.anchor) e->anchor = p.anchor;
            if (e->offset != p.offset) e->offset = p.offset;
            for (auto& [ref, rel] : line.children)
                if (UiElement* c = ref.get()) {
                    moved |= c->anchor != p.anchor || c->offset != p.offset + rel;
                    if (c->anchor != p.anchor) c->anchor = p.anchor;
                    if (c->offset != p.offset + rel) c->offset = p.offset + rel;
                }
            // Hidden lines never get here, so they hold no space against the lines after them.
            if (line.reserves) taken.push_back(rectAt(p));
        }
        // Whoever writes the line's text goes on doing so while it is hidden.
        if (e->object().activeSelf() != shown) e->object().setActive(shown);
        if (SceneObject* standIn = line.standIn.get(); standIn && standIn->activeSelf() == shown) standIn->setActive(!shown);
    }
    // The canvas laid out before the camera moved this frame: the lines are drawn where they went.
    if (moved) canvas->layoutAfterChange();
    lowerCoveredPrices(main->camera(), scale, taken);
    keepGoalMarkerClear(main->camera(), scale, taken);
}

// Sinks a price label whose centre lies under a HUD rectangle. Each label starts again from its
// remembered home every frame, so it rises back once the HUD no longer covers it.
void HudGiveWay::lowerCoveredPrices(const Camera& camera, float scale, const std::vector<ScreenRect>& lineRects) {
    std::vector<ScreenRect> hud = lineRects;
    for (const Ref<UiElement>& ref : fixed) {
        const UiElement* e = ref.get();
        if (!e || !e->isActiveAndEnabled()) continue;
        glm::vec2 mn, mx;
        e->screenRect(scale, mn, mx);
        hud.push_back({mn.x, mn.y, mx.x - mn.x, mx.y - mn.y});
    }
    // The joystick's ring under the finger: a price under it drops towards its pad too.
    if (const Joystick* stick = world().findFirst<Joystick>())
        if (const UiElement* ring = stick->center.get(); ring && ring->isActiveAndEnabled()) {
            glm::vec2 mn, mx;
            ring->screenRect(scale, mn, mx);
            hud.push_back({mn.x, mn.y, mx.x - mn.x, mx.y - mn.y});
        }
    const Projector pr(camera);
    world().forEachActive<WorldText>([&](WorldText* label) {
        if (label->object().name() != "Price") return;
        SceneObject& o = label->object();
        // The home position is recorded the first time a label is met, before this method has
        // moved it. Reading it later would take a lowered place for the home and let the label
        // creep down.
        auto it = std::find_if(lowered_.begin(), lowered_.end(), [&](const Lowered& l) { return l.label.get() == &o; });
        if (it == lowered_.end()) {
            lowered_.push_back({o.ref(), o.localPosition()});
            it = lowered_.end() - 1;
        }
        const glm::vec3 home = it->home;
        const float margin = 0.25f * label->height;
        auto covered = [&](const glm::vec3& local) {
            const SceneObject* parent = o.parent();
            // Candidate places are in the parent's space, as the label's local position is, and
            // need its transform before they can be projected.
            const glm::vec3 at = parent ? glm::vec3(parent->localToWorld() * glm::vec4(local, 1.f)) : local;
            glm::vec2 s;
            // A label behind the camera counts as uncovered and so returns to its home.
            if (!pr.project(at, s)) return false;
            return std::any_of(hud.begin(), hud.end(), [&](const ScreenRect& r) {
                return s.x > r.x && s.x < r.x + r.w && s.y > r.y && s.y < r.y + r.h;
            });
        };
        glm::vec3 place = home;
        // Down in steps towards the pad, no lower than a little above the floor.
        for (float drop = 0.f; drop <= home.y - margin - 0.3f && covered(home - glm::vec3(0.f, drop, 0.f)); drop += 0.4f)
            place = home - glm::vec3(0.f, drop + 0.4f, 0.f);
        if (place.y < 0.3f) place.y = 0.3f;
        if (o.localPosition() != place) o.setLocalPosition(place);
    });
}

}  // namespace sp
