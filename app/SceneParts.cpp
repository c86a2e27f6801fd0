/*
 * Fills a World with the HUD and with the objects behind it: game manager, game events and audio.
 * buildHud runs first, since buildServices takes its Hud and ties the sound button in it to the
 * AudioManager it creates. The Hud carries plain pointers between the two steps, while the manager
 * components keep Ref handles to the elements they work with.
 */
#include "app/SceneParts.h"

#include "engine/audio/AudioChannel.h"
#include "engine/core/World.h"
#include "engine/ui/UiButtonElement.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiImageElement.h"
#include "engine/ui/UiTextElement.h"
#include "restaurant/AudioManager.h"
#include "restaurant/CanvasUiManager.h"
#include "restaurant/GameEvents.h"
#include "restaurant/GameManager.h"

namespace sp {
namespace {

// Creates the object under parent, adds a T and sets its placement; T needs anchor, offset and
// size members. The reference returned lets the caller set whatever is particular to that element.
template <class T>
T& uiChild(World& w, GameObject& parent, const char* name, glm::vec2 anchor, glm::vec2 offset, glm::vec2 size) {
    GameObject& o = w.createObject(name, &parent);
    T& e = o.addComponent<T>();
    e.anchor = anchor;
    e.offset = offset;
    e.size = size;
    return e;
}

}  // namespace

Hud buildHud(World& w) {
    Hud hud;
    GameObject& canvas = w.createObject("HUD");
    canvas.addComponent<UiCanvas>();
    hud.canvas = &canvas;
    hud.manager = &canvas.addComponent<CanvasUiManager>();

    // Money counter: a pill at the top with the coin icon and the total.
    auto& pill = uiChild<UiImageElement>(w, canvas, "MoneyPanel", {0.5f, 1.f}, {0.f, -60.f}, {220.f, 64.f});
    pill.picture = "pill";
    pill.color = {0.18f, 0.16f, 0.25f, 0.85f};
    auto& icon = uiChild<UiImageElement>(w, canvas, "MoneyIcon", {0.5f, 1.f}, {-75.f, -60.f}, {56.f, 56.f});
    icon.picture = "coin";
    icon.order = 1;
    hud.moneyIcon = &icon.gameObject();
    auto& money = uiChild<UiTextElement>(w, canvas, "MoneyText", {0.5f, 1.f}, {20.f, -60.f}, {150.f, 56.f});
    money.text = "$0";
    money.fontSize = 40.f;
    money.order = 1;
    hud.manager->collectedMoney = Ref<UiTextElement>(money);

    // The drag-to-move hint, shown until the first touch of the first launch.
    auto& hint = uiChild<UiImageElement>(w, canvas, "DragToMove", {0.5f, 0.3f}, {0.f, 0.f}, {360.f, 150.f});
    hint.picture = "panel";
    hint.color = {0.18f, 0.16f, 0.25f, 0.8f};
    hint.order = 2;
    // The hand and the text hang under the hint, not the canvas, so the one handle in
    // dragToMoveWindow stands for the whole group.
    auto& hand = uiChild<UiImageElement>(w, hint.gameObject(), "Hand", {0.5f, 0.3f}, {0.f, 20.f}, {70.f, 70.f});
    hand.picture = "hand";
    auto& hintText = uiChild<UiTextElement>(w, hint.gameObject(), "HintText", {0.5f, 0.3f}, {0.f, -40.f}, {340.f, 40.f});
    hintText.text = "Drag to move";
    hintText.fontSize = 34.f;
    hud.manager->dragToMoveWindow = hint.gameObject().ref();

    // Sound switch, top right.
    auto& sound = uiChild<UiButtonElement>(w, canvas, "SoundButton", {1.f, 1.f}, {-50.f, -60.f}, {64.f, 64.f});
    sound.picture = "sound_on";
    hud.soundButton = &sound;
    return hud;
}

// Needs a Hud from buildHud: soundButton is dereferenced below without a null test.
void buildServices(World& w, const SceneConfig& config, Hud& hud) {
    GameObject& gmObject = w.createObject("GameManager");
    gmObject.addComponent<GameManager>().developerKeys = config.developerKeys;
    gmObject.addComponent<GameEvents>();

    GameObject& audioObject = w.createObject("AudioManager");
    // Cues and music get a channel each, so the loop flag and the lower volume set for the music
    // leave the cue channel alone.
    auto& cues = w.createObject("Cues", &audioObject).addComponent<AudioChannel>();
    auto& music = w.createObject("Music", &audioObject).addComponent<AudioChannel>();
    music.loop = true;
    music.playOnStart = true;
    music.setVolume(0.45f);
    music.clip = AudioClip::make("Music", 16.f);
    auto& am = audioObject.addComponent<AudioManager>();
    for (const char* cue : {"FoodCollect", "FoodServe", "MoneyCollect", "BuyPoint", "Unlock", "WaiterSpawned"})
        am.audioClips.push_back(AudioClip::make(cue, 0.3f));
    am.audioSource = Ref<AudioChannel>(cues);
    am.bgAudioSource = Ref<AudioChannel>(music);
    am.audioOn = "sound_on";
    am.audioOff = "sound_off";
    // The button itself serves as the image here. It starts with the picture "sound_on", the same
    // name that audioOn holds.
    am.audioBtnImage = Ref<UiImageElement>(hud.soundButton);
    Ref<AudioManager> amRef(am);
    // The callback outlives this function, so it captures a Ref by value instead of the local
    // reference. A click does nothing once get() yields null.
    hud.soundButton->onClick = [amRef] {
        if (auto* a = amRef.get()) a->SoundToggle();
    };
}

}  // namespace sp
