#include "scene/HudPlacement.h"

#include "engine/core/World.h"
#include "engine/ui/UiImageElement.h"
#include "engine/ui/UiTextElement.h"
#include "restaurant/AreaProgress.h"
#include "restaurant/HudGiveWay.h"
#include "scene/HudElement.h"
#include "scene/SceneParts.h"

namespace sp {
namespace {

UiElement* childElement(SceneObject& canvas, const char* name) {
    for (SceneObject* c : canvas.children())
        if (c->name() == name) return c->getComponent<UiElement>();
    return nullptr;
}

}  // namespace

void placeHudLines(World& w, Hud& hud, AreaProgress& rooms) {
    SceneObject& canvas = *hud.canvas;
    const glm::vec2 top{0.5f, 1.f}, bottom{0.5f, 0.f};
    // The small bar: a dark track with a green fill, inside the money counter's lower edge.
    const float barWidth = 120.f;
    auto& track = hudElement<UiImageElement>(w, canvas, "RoomBar", top, {0.f, -85.f}, {barWidth + 4.f, 8.f});
    track.picture = "";
    track.color = {0.08f, 0.07f, 0.12f, 0.95f};
    track.order = 2;
    auto& fill = hudElement<UiImageElement>(w, track.object(), "RoomBarFill", top, {-0.5f * barWidth, -85.f}, {0.f, 4.f});
    fill.picture = "";
    fill.color = {0.35f, 0.9f, 0.4f, 1.f};
    fill.order = 3;
    track.object().setActive(false);
    rooms.bar = Ref<UiElement>(fill);
    rooms.barWidth = barWidth;

    auto& giveWay = canvas.addComponent<HudGiveWay>();
    for (const char* name : {"SoundButton", "RewardCashButton"})
        if (UiElement* e = childElement(canvas, name)) giveWay.fixed.push_back(Ref<UiElement>(*e));
    if (UiElement* reward = childElement(canvas, "RewardCashButton")) {
        HudGiveWay::Line line;
        line.element = Ref<UiElement>(*reward);
        line.places = {{{0.f, 1.f}, {66.f, -60.f}}};  // in the money counter's row: covers nothing more
        line.alwaysShown = true;
        giveWay.lines.push_back(line);
    }
    if (UiElement* money = childElement(canvas, "MoneyPanel")) {
        // The counter's pill (its coin and total follow it): at the top's middle, else beside
        // the reward button, beside the sound switch or under the reward button, where the food
        // counters lie under the middle (the cook at the counters on a wide screen).
        HudGiveWay::Line line;
        line.element = Ref<UiElement>(*money);
        line.places = {{top, {0.f, -60.f}},
                       {{0.f, 1.f}, {244.f, -60.f}},
                       {{1.f, 1.f}, {-214.f, -60.f}},
                       {{0.f, 1.f}, {130.f, -136.f}}};
        line.alwaysShown = true;
        line.followers = {Ref<UiElement>(track), Ref<UiElement>(fill)};  // the room's bar, inside its lower edge
        giveWay.lines.push_back(line);
    }
    if (UiElement* gear = childElement(canvas, "SettingsButton")) {
        HudGiveWay::Line line;
        line.element = Ref<UiElement>(*gear);
        line.places = {{{1.f, 1.f}, {-50.f, -136.f}}, {{1.f, 1.f}, {-126.f, -60.f}}};  // under or beside the sound switch
        line.alwaysShown = true;
        line.reserves = false;  // the lines below it may reach under its corner, as they always did
        giveWay.lines.push_back(line);
    }
    if (UiTextElement* label = rooms.label.get()) {
        HudGiveWay::Line line;
        line.element = Ref<UiElement>(*label);
        // Under the money counter, else a little lower (clear of the dishes on the counters under
        // the top of a wide screen), else at the bottom.
        line.places = {{top, {0.f, -114.f}}, {top, {0.f, -170.f}}, {bottom, {0.f, 110.f}}};
        line.standIn = track.object().ref();
        giveWay.lines.push_back(line);
    }
    if (UiElement* levels = childElement(canvas, "UpgradeLevels")) {
        HudGiveWay::Line line;
        line.element = Ref<UiElement>(*levels);
        line.places = {{top, {0.f, -143.f}}};  // each pad's caption shows its level too
        giveWay.lines.push_back(line);
    }
}

}  // namespace sp
