#include "scene/SceneParts.h"

#include "scene/HudElement.h"

#include "audio_diag/Devlogger.h"
#include "audio_diag/OVAudioManager.h"
#include "scene/BackendObjects.h"

#include "engine/audio/AudioChannel.h"
#include "engine/core/World.h"
#include "engine/ui/UiButtonElement.h"
#include "engine/ui/UiCanvas.h"
#include "engine/ui/UiImageElement.h"
#include "engine/ui/UiPillLayout.h"
#include "engine/ui/UiTextElement.h"
#include "engine/ui/WorldText.h"
#include "restaurant/AudioManager.h"
#include "restaurant/CanvasUiManager.h"
#include "restaurant/GameEvents.h"
#include "restaurant/FloatingGain.h"
#include "restaurant/GameManager.h"
#include "restaurant/HireSheet.h"
#include "restaurant/Joystick.h"
#include "scene/CharacterBuilder.h"
#include "scene/SceneBuilder.h"
#include "engine/anim/AnimationParams.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/render/ShadowBlob.h"
#include "restaurant/CameraFollow.h"
#include "engine/physics/BoxCollider.h"
#include "restaurant/ContactKinds.h"
#include "restaurant/PlayerController.h"
#include "restaurant/PlayerManager.h"
#include "restaurant/Table.h"
#include "restaurant/WaiterSpawner.h"
#include "restaurant/art/SoundSynth.h"

namespace sp {
Hud buildHud(World& w) {
    Hud hud;
    SceneObject& canvas = w.createObject("HUD");
    canvas.addComponent<UiCanvas>();
    hud.canvas = &canvas;
    hud.manager = &canvas.addComponent<CanvasUiManager>();

    // Money counter: a pill at the top with the coin icon and the total.
    auto& pill = hudElement<UiImageElement>(w, canvas, "MoneyPanel", {0.5f, 1.f}, {0.f, -60.f}, {220.f, 64.f});
    pill.picture = "";
    pill.color = {0.18f, 0.16f, 0.25f, 0.85f};
    auto& icon = hudElement<UiImageElement>(w, canvas, "MoneyIcon", {0.5f, 1.f}, {-75.f, -60.f}, {56.f, 56.f});
    icon.picture = "Coin";
    icon.order = 1;
    icon.layout = false;  // placed by the pill
    hud.moneyIcon = &icon.object();
    auto& money = hudElement<UiTextElement>(w, canvas, "MoneyText", {0.5f, 1.f}, {20.f, -60.f}, {150.f, 56.f});
    money.text = "$0";
    money.fontSize = 40.f;
    money.order = 1;
    money.layout = false;
    hud.manager->collectedMoney = Ref<UiTextElement>(money);
    // Every amount from -2147483648 to 2147483647 fits: the pill grows with the text between the
    // screen's edges and the buttons of its row, and the text shrinks only beyond that.
    auto& fit = pill.object().addComponent<UiPillLayout>();
    fit.icon = Ref<UiElement>(icon);
    fit.text = Ref<UiTextElement>(money);
    fit.fontSize = 40.f;
    fit.minWidth = 220.f;

    // The drag-to-move hint, shown until the first touch of the first launch: a compact card in
    // the free floor between the first tables and the first pads to buy.
    auto& hint = hudElement<UiImageElement>(w, canvas, "DragToMove", {0.5f, 0.42f}, {0.f, 0.f}, {250.f, 96.f});
    hint.picture = "";
    hint.color = {0.18f, 0.16f, 0.25f, 0.8f};
    hint.order = 2;
    auto& hand = hudElement<UiImageElement>(w, hint.object(), "Hand", {0.5f, 0.42f}, {-85.f, 0.f}, {60.f, 60.f});
    hand.picture = "HintHand";
    auto& hintText = hudElement<UiTextElement>(w, hint.object(), "HintText", {0.5f, 0.42f}, {30.f, 0.f}, {180.f, 36.f});
    hintText.text = "Drag to move";
    hintText.fontSize = 28.f;
    hud.manager->dragToMoveWindow = hint.object().ref();

    // Sound switch, top right.
    auto& sound = hudElement<UiButtonElement>(w, canvas, "SoundButton", {1.f, 1.f}, {-50.f, -60.f}, {64.f, 64.f});
    sound.picture = "SoundOn";
    hud.soundButton = &sound;
    return hud;
}

void buildServices(World& w, const SceneConfig& config, Hud& hud) {
    buildBackendObjects(w);
    SceneObject& gmObject = w.createObject("GameManager");
    gmObject.addComponent<GameManager>().developerKeys = config.developerKeys;
    gmObject.addComponent<GameEvents>();

    SceneObject& audioObject = w.createObject("AudioManager");
    auto& cues = w.createObject("Cues", &audioObject).addComponent<AudioChannel>();
    auto& music = w.createObject("Music", &audioObject).addComponent<AudioChannel>();
    music.loop = true;
    music.playOnStart = true;  // its level is the clip's own (SoundSynth)
    auto& am = audioObject.addComponent<AudioManager>();
    const char* cueNames[] = {"FoodCollect", "FoodServe", "MoneyCollect", "BuyPoint", "Unlock", "WaiterSpawned"};
    // The generated sounds are plain code: every build that opens an audio output has them.
    if (config.withSoundSamples) {
        music.clip = SoundSynth::music();
        am.audioClips = SoundSynth::allCues();
    }
    if (!music.clip) music.clip = AudioClip::make("Music", 16.f);
    if (am.audioClips.empty())
        for (const char* cue : cueNames) am.audioClips.push_back(AudioClip::make(cue, 0.3f));
    am.audioSource = Ref<AudioChannel>(cues);
    am.bgAudioSource = Ref<AudioChannel>(music);
    am.audioOn = "SoundOn";
    am.audioOff = "SoundOff";
    am.audioBtnImage = Ref<UiImageElement>(hud.soundButton);
    Ref<AudioManager> amRef(am);
    hud.soundButton->onClick = [amRef] {
        if (auto* a = amRef.get()) a->SoundToggle();
    };
}

void buildDiagnostics(World& w, const SceneConfig& config) {
    // The package's music and effects manager with its own two channels. Nothing in the game plays
    // through it; it is there for the package's own entry points. A reloaded scene makes a second
    // one, which removes itself.
    SceneObject& audioObject = w.createObject("OVAudioManager");
    auto& music = w.createObject("Music", &audioObject).addComponent<AudioChannel>();
    music.loop = true;
    auto& effects = w.createObject("Effects", &audioObject).addComponent<AudioChannel>();
    auto& manager = audioObject.addComponent<ORVETH::OV::OVAudioManager>();
    manager.aSourceMusic = Ref<AudioChannel>(music);
    manager.aSourceSFX = Ref<AudioChannel>(effects);

    // The developer log on its own canvas (it survives reloads, the HUD does not). Its panel and
    // the button that shows and hides it exist only with the developer keys on.
    SceneObject& logObject = w.createObject("Devlogger");
    auto& logger = logObject.addComponent<Devlogger>();
    if (!config.developerKeys) return;
    logObject.addComponent<UiCanvas>();
    // The panel text's own object is what the toggle shows and hides; its backdrop is its child.
    auto& text = hudElement<UiTextElement>(w, logObject, "LogText", {0.5f, 0.5f}, {0.f, 120.f}, {480.f, 280.f});
    text.fontSize = 20.f;
    text.order = 21;
    auto& backdrop = hudElement<UiImageElement>(w, text.object(), "LogPanel", {0.5f, 0.5f}, {0.f, 120.f}, {500.f, 300.f});
    backdrop.picture = "";
    backdrop.color = {0.05f, 0.05f, 0.08f, 0.8f};
    backdrop.order = 20;
    // Top right under the sound switch and the gear: the left side's second row is the "+300"
    // button, and a press lands on every canvas, so a toggle there would open the log with every
    // reward press.
    auto& toggle = hudElement<UiButtonElement>(w, logObject, "LogToggle", {1.f, 1.f}, {-70.f, -200.f}, {120.f, 44.f});
    toggle.picture = "";
    toggle.color = {0.18f, 0.16f, 0.25f, 0.85f};
    toggle.order = 20;
    auto& caption = hudElement<UiTextElement>(w, toggle.object(), "Caption", {1.f, 1.f}, {-70.f, -200.f}, {110.f, 36.f});
    caption.text = "Open Log";
    caption.fontSize = 20.f;
    caption.order = 21;
    logger.msg = Ref<UiTextElement>(text);
    logger.buttonText = Ref<UiTextElement>(caption);
    Ref<Devlogger> ref(logger);
    toggle.onClick = [ref] {
        if (auto* l = ref.get()) l->ToggleLogger();
    };
    text.object().setActive(false);
}

void buildHireMenu(World& w, Hud& hud, WaiterSpawner& station) {
    // A sheet along the bottom of the screen, above the banner strip: the cook and the station
    // stay in view while it is open.
    SceneObject& canvas = *hud.canvas;
    const glm::vec2 bottom{0.5f, 0.f};
    const float y = 185.f;  // the sheet's centre above the bottom edge
    auto& panel = hudElement<UiImageElement>(w, canvas, "HireMenu", bottom, {0.f, y}, {520.f, 230.f});
    panel.picture = "";
    panel.color = {0.18f, 0.16f, 0.25f, 0.92f};
    panel.order = 3;
    panel.modal = true;  // presses reach only the sheet while it is open
    auto& title = hudElement<UiTextElement>(w, panel.object(), "Title", bottom, {0.f, y + 82.f}, {480.f, 40.f});
    title.text = "Hire a waiter";
    title.fontSize = 32.f;
    auto& count = hudElement<UiTextElement>(w, panel.object(), "WaiterCount", bottom, {-120.f, y + 30.f}, {220.f, 34.f});
    count.text = "0 waiters";
    count.fontSize = 26.f;
    count.color = {0.85f, 0.85f, 0.95f, 1.f};
    auto& coin = hudElement<UiImageElement>(w, panel.object(), "Coin", bottom, {-175.f, y - 22.f}, {44.f, 44.f});
    coin.picture = "Coin";
    auto& price = hudElement<UiTextElement>(w, panel.object(), "Price", bottom, {-100.f, y - 22.f}, {120.f, 44.f});
    price.fontSize = 36.f;
    price.text = "50";
    auto& button = hudElement<UiButtonElement>(w, panel.object(), "HireButton", bottom, {125.f, y - 5.f}, {200.f, 72.f});
    button.picture = "";
    button.color = {0.35f, 0.75f, 0.4f, 1.f};
    auto& label = hudElement<UiTextElement>(w, button.object(), "Label", bottom, {125.f, y - 5.f}, {180.f, 50.f});
    label.text = "HIRE";
    label.fontSize = 32.f;
    auto& note = hudElement<UiTextElement>(w, panel.object(), "Shortfall", bottom, {0.f, y - 85.f}, {480.f, 34.f});
    note.fontSize = 26.f;
    note.color = {1.f, 0.62f, 0.55f, 1.f};
    station.buyWaiterMenu = panel.object().ref();
    station.buyWaiterAmount = Ref<UiTextElement>(price);
    station.buyButton = Ref<UiButtonElement>(button);
    Ref<WaiterSpawner> ref(station);
    button.onClick = [ref] {
        if (auto* s = ref.get()) s->SpawnWaiter();
    };
    auto& sheet = panel.object().addComponent<HireSheet>();
    sheet.station = ref;
    sheet.waiterCount = Ref<UiTextElement>(count);
    sheet.shortfall = Ref<UiTextElement>(note);
    panel.object().setActive(false);
}

UiTextElement& buildAreaLabel(World& w, Hud& hud) {
    auto& text = hudElement<UiTextElement>(w, *hud.canvas, "AreaProgress", {0.5f, 1.f}, {0.f, -190.f}, {440.f, 34.f});
    text.fontSize = 28.f;
    text.color = {1.f, 0.97f, 0.85f, 1.f};
    text.order = 1;
    return text;
}

EdgeMarker buildEdgeMarker(World& w, Hud& hud) {
    auto& marker = hudElement<UiImageElement>(w, *hud.canvas, "GoalMarker", {0.5f, 0.5f}, {0.f, 0.f}, {92.f, 92.f});
    marker.picture = "RoundButton";
    marker.color = {1.f, 0.55f, 0.15f, 1.f};
    marker.layout = false;
    marker.order = 4;
    auto& icon = hudElement<UiImageElement>(w, marker.object(), "GoalIcon", {0.5f, 0.5f}, {0.f, 0.f}, {60.f, 60.f});
    icon.picture = "Coin";
    icon.layout = false;
    icon.order = 1;
    marker.object().setActive(false);
    return {&marker, &icon};
}

Joystick& buildJoystick(World& w, Hud& hud) {
    SceneObject& canvas = *hud.canvas;
    auto& base = hudElement<UiImageElement>(w, canvas, "JoystickBase", {0.5f, 0.25f}, {0.f, 0.f}, {170.f, 170.f});
    base.picture = "JoystickRing";
    base.layout = false;
    base.order = 5;
    auto& knob = hudElement<UiImageElement>(w, canvas, "JoystickKnob", {0.5f, 0.25f}, {0.f, 0.f}, {80.f, 80.f});
    knob.picture = "JoystickKnob";
    knob.layout = false;
    knob.order = 6;
    SceneObject& holder = w.createObject("Joystick", &canvas);
    auto& joystick = holder.addComponent<Joystick>();
    joystick.center = Ref<UiElement>(base);
    joystick.knob = Ref<UiElement>(knob);
    joystick.range = 0.5f;
    joystick.fixedJoystick = false;
    return joystick;
}

Table& buildTable(SceneBuilder& b, const TableLook& look, SceneObject& parent, const std::string& name, glm::vec3 at) {
    SceneObject& t = b.node(name, &parent, at);
    t.setTag("Table");
    auto& table = t.addComponent<Table>();
    setContactKind(b.trigger(t, {2.7f, 1.f, 2.7f}, {0.f, 0.5f, 0.f}), ContactKind::Table);
    SceneObject& body = b.node("Body", &t);
    b.solid(body, {1.7f, 0.9f, 1.2f}, {0.f, 0.45f, 0.f});
    b.cube("Top", &body, look.cloth, {0.f, 0.82f, 0.f}, {1.7f, 0.08f, 1.2f});
    b.cylinder("Leg", &body, look.wood, {0.f, 0.4f, 0.f}, {0.25f, 0.8f, 0.25f});
    b.cylinder("Foot", &body, look.wood, {0.f, 0.03f, 0.f}, {0.9f, 0.06f, 0.9f});
    SceneObject& chair = b.node("Chair", &t, {0.f, 0.f, 1.05f}, 0.f);
    b.cube("Seat", &chair, look.chair, {0.f, 0.45f, 0.1f}, {0.7f, 0.1f, 0.6f});
    b.cube("Back", &chair, look.chair, {0.f, 0.85f, 0.38f}, {0.7f, 0.7f, 0.08f});
    SceneObject& top = b.node("TableTop", &t, {0.f, 0.9f, -0.1f});
    table.chairTransform = chair.ref();
    table.tableTopTramsform = top.ref();
    t.addComponent<ShadowBlob>().radius = 1.f;
    return table;
}

SceneObject& buildPlayer(SceneBuilder& b, Hud& hud, SceneObject* moneySprite, SceneObject* camera, glm::vec3 at) {
    SceneObject& player = b.node("Player", nullptr, at);
    player.setTag("Player");
    auto& anim = player.addComponent<AnimationParams>();
    buildCharacter(b, player, CharacterLook::player());  // child 0: the figure
    b.node("BackAnchor", &player, kCarryAnchor);  // child 1: the back stack
    auto& capsule = player.addComponent<CharacterCapsule>();
    capsule.radius = 0.4f;
    capsule.height = 2.f;
    capsule.center = {0.f, 1.f, 0.f};
    setContactKind(capsule, ContactKind::Player);
    auto& controller = player.addComponent<PlayerController>();
    controller.speed = 5.5f;
    controller.gravity = 25.f;
    controller.controller = Ref<CharacterCapsule>(capsule);
    controller.anim = Ref<AnimationParams>(anim);
    controller.joystick = Ref<Joystick>(buildJoystick(b.world(), hud));
    auto& pm = player.addComponent<PlayerManager>();
    pm.maxCarried = 5;
    SceneObject& full = b.node("MaxLabel", &player, {0.f, 2.5f, -0.42f});  // placed over the stack while shown
    auto& fullText = full.addComponent<WorldText>();
    fullText.text = "MAX";
    fullText.height = 0.55f;
    fullText.color = {1.f, 0.35f, 0.3f, 1.f};
    full.setActive(false);
    pm.maxLabel = full.ref();
    if (moneySprite) pm.moneySprite = moneySprite->ref();
    // "+$2" rising over each collected bill.
    SceneObject& gain = b.world().createTemplate("GainLabel");
    auto& gainText = gain.addComponent<WorldText>();
    gainText.text = "+$2";
    gainText.height = 0.8f;  // large, bright and outlined: it reads on peach tiles and wood alike
    gainText.color = {0.6f, 1.f, 0.35f, 1.f};
    gain.addComponent<FloatingGain>();
    pm.gainLabel = gain.ref();
    if (hud.moneyIcon) pm.moneyUiPos = hud.moneyIcon->ref();
    player.addComponent<ShadowBlob>().radius = 0.5f;
    if (camera) {
        auto& follow = camera->addComponent<CameraFollow>();
        follow.distance = 11.5f;
        follow.height = 16.f;
        follow.smoothness = 0.12f;
        follow.camTarget = player.ref();
    }
    return player;
}

}  // namespace sp
