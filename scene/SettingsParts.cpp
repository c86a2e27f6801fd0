/*
 * Builds the settings panel and its gear button on the HUD canvas, then connects both to a
 * SettingsPanel component. Rows are created first and looked up by name afterwards to get their
 * click handlers. The handlers keep Ref copies and test them on each press, since they run long
 * after this function's locals are gone.
 */
#include "scene/SettingsParts.h"

#include "engine/audio/AudioChannel.h"
#include "engine/core/World.h"
#include "engine/ui/UiButtonElement.h"
#include "engine/ui/UiImageElement.h"
#include "engine/ui/UiTextElement.h"
#include "restaurant/AudioManager.h"
#include "restaurant/CanvasUiManager.h"
#include "restaurant/SettingsPanel.h"
#include "scene/HudElement.h"
#include "scene/SceneParts.h"

namespace sp {

void buildSettings(World& w, Hud& hud) {
    SceneObject& canvas = *hud.canvas;
    auto& gear = hudElement<UiButtonElement>(w, canvas, "SettingsButton", {1.f, 1.f}, {-50.f, -136.f}, {60.f, 60.f});
    gear.picture = "Gear";

    // A little above the middle, compact enough that DONE stays clear of the banner on a phone
    // held sideways.
    const glm::vec2 mid{0.5f, 0.55f};
    auto& panel = hudElement<UiImageElement>(w, canvas, "SettingsPanel", mid, {0.f, 0.f}, {420.f, 430.f});
    panel.picture = "";
    panel.color = {0.18f, 0.16f, 0.25f, 0.95f};
    panel.order = 8;
    panel.modal = true;  // presses reach only the panel while it is open
    auto& title = hudElement<UiTextElement>(w, panel.object(), "Title", mid, {0.f, 168.f}, {380.f, 44.f});
    title.text = "Settings";
    title.fontSize = 34.f;

    auto& settings = panel.object().addComponent<SettingsPanel>();
    settings.panel = panel.object().ref();
    // Without an AudioManager in the world at this moment, both audio links keep their defaults;
    // nothing here looks for one later.
    if (AudioManager* audio = w.findFirst<AudioManager>()) {
        settings.audio = Ref<AudioManager>(audio);
        settings.music = audio->bgAudioSource;
    }
    Ref<SettingsPanel> ref(settings);
    // Button and label share one anchor and y, so a row moves by changing that single number. Only
    // the label is returned, which is why the buttons need the lookup below.
    auto row = [&](const char* name, float y, glm::vec4 color) -> UiTextElement& {
        auto& button = hudElement<UiButtonElement>(w, panel.object(), name, mid, {0.f, y}, {340.f, 58.f});
        button.picture = "";
        button.color = color;
        auto& label = hudElement<UiTextElement>(w, button.object(), "Label", mid, {0.f, y}, {320.f, 40.f});
        label.fontSize = 28.f;
        return label;
    };
    const glm::vec4 toggle{0.3f, 0.42f, 0.7f, 1.f};
    // Switch rows sit 68 apart (105, 37, -31) and are 58 high, leaving gaps of 10. Their text is
    // not set here; the component gets the labels instead.
    settings.soundLabel = Ref<UiTextElement>(row("SoundSwitch", 105.f, toggle));
    settings.musicLabel = Ref<UiTextElement>(row("MusicSwitch", 37.f, toggle));
    settings.vibrationLabel = Ref<UiTextElement>(row("VibrationSwitch", -31.f, toggle));
    UiTextElement& reloadLabel = row("ReloadButton", -103.f, {0.85f, 0.5f, 0.2f, 1.f});
    reloadLabel.text = "Reload restaurant";
    UiTextElement& doneLabel = row("DoneButton", -165.f, {0.35f, 0.75f, 0.4f, 1.f});
    doneLabel.text = "DONE";
    // Names passed here must match those given to row() exactly.
    auto button = [&](const char* name) -> UiButtonElement& {
        for (SceneObject* c : panel.object().children())
            if (c->name() == name) return *c->getComponent<UiButtonElement>();
        return gear;  // not reached: every row is made above
    };
    button("SoundSwitch").onClick = [ref] {
        if (auto* s = ref.get()) s->ToggleSound();
    };
    button("MusicSwitch").onClick = [ref] {
        if (auto* s = ref.get()) s->ToggleMusic();
    };
    button("VibrationSwitch").onClick = [ref] {
        if (auto* s = ref.get()) s->ToggleVibration();
    };
    Ref<CanvasUiManager> ui(hud.manager);
    // Toggles the panel before reloading; each Ref is tested alone, so one missing object does not
    // stop the other step.
    button("ReloadButton").onClick = [ui, ref] {
        if (auto* s = ref.get()) s->Toggle();
        if (auto* m = ui.get()) m->Reload();
    };
    button("DoneButton").onClick = [ref] {
        if (auto* s = ref.get()) s->Toggle();
    };
    gear.onClick = [ref] {
        if (auto* s = ref.get()) s->Toggle();
    };
    panel.object().setActive(false);
}

}  // namespace sp
