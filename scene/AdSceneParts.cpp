#include "scene/AdSceneParts.h"

#include "scene/HudElement.h"
#include "ads/DisplayMessage.h"
#include "ads/OVAdBridge.h"
#include "ads/OV_AdPlay.h"
#include "scene/SceneParts.h"
#include "engine/core/World.h"
#include "engine/ui/UiButtonElement.h"
#include "engine/ui/UiImageElement.h"
#include "engine/ui/UiTextElement.h"
#include "restaurant/CanvasUiManager.h"

namespace sp {
void buildAdLayer(World& w, Hud& hud) {
    using namespace ORVETH::OV;
    w.createObject("OV_AdPlay").addComponent<OV_AdPlay>();
    auto& bridge = w.createObject("OVAdBridge").addComponent<OVAdBridge>();

    SceneObject& canvas = *hud.canvas;
    Ref<CanvasUiManager> ui(hud.manager);

    // Top left in the money counter's row, clear of the banner strip at the bottom (the reload
    // button is in the settings panel).
    auto& reward = hudElement<UiButtonElement>(w, canvas, "RewardCashButton", {0.f, 1.f}, {66.f, -60.f}, {96.f, 60.f});
    reward.picture = "";
    reward.color = {0.2f, 0.62f, 0.32f, 0.95f};
    reward.onClick = [ui] {
        if (auto* m = ui.get()) m->GetRewardCash();
    };
    auto& mark = hudElement<UiImageElement>(w, reward.object(), "VideoMark", {0.f, 1.f}, {37.f, -60.f}, {32.f, 32.f});
    mark.picture = "VideoMark";
    mark.order = 1;
    auto& amount = hudElement<UiTextElement>(w, reward.object(), "Amount", {0.f, 1.f}, {84.f, -60.f}, {58.f, 40.f});
    amount.text = "+300";
    amount.fontSize = 24.f;
    amount.order = 1;

    // The bridge's message when no rewarded ad can be shown; it hides itself after 2 s.
    auto& panel = hudElement<UiImageElement>(w, canvas, "DisplayMessage", {0.5f, 0.45f}, {0.f, 0.f}, {460.f, 84.f});
    panel.picture = "";
    panel.color = {0.18f, 0.16f, 0.25f, 0.92f};
    panel.order = 10;
    auto& text = hudElement<UiTextElement>(w, panel.object(), "Text", {0.5f, 0.45f}, {0.f, 0.f}, {440.f, 60.f});
    text.text = "No video available right now";
    text.fontSize = 30.f;
    panel.object().addComponent<DisplayMessage>();
    panel.object().setActive(false);

    // The bridge that survives a reload keeps pointing at the message panel of the scene on screen.
    bridge.displaymessage = panel.object().ref();
    if (OVAdBridge::instance != nullptr) OVAdBridge::instance->displaymessage = panel.object().ref();
}

}  // namespace sp
