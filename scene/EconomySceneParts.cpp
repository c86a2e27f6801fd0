/*
 * Builds the objects behind upgrades and time-away earnings and wires them together by Ref.
 * buildUpgrades fills the price tracks and must run before buildUpgradePad, which reads a track's
 * key and points its pad at the shared Upgrades component. buildAwayPanel stands apart: it creates
 * the OfflineEarnings component, then a hidden panel whose buttons call back into it.
 */
#include "scene/EconomySceneParts.h"

#include "engine/anim/ParticleEffect.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/ui/UiButtonElement.h"
#include "engine/ui/UiImageElement.h"
#include "engine/ui/UiTextElement.h"
#include "engine/ui/WorldText.h"
#include "restaurant/ContactKinds.h"
#include "restaurant/OfflineEarnings.h"
#include "restaurant/UpgradePad.h"
#include "scene/HudElement.h"
#include "scene/SceneBuilder.h"

namespace sp {

Upgrades& buildUpgrades(World& w, Hud& hud) {
    SceneObject& o = w.createObject("Upgrades");
    auto& up = o.addComponent<Upgrades>();
    // Five levels each (ten for the time away); no level costs more than 600, half a minute on the pad.
    up.tracks[static_cast<size_t>(UpgradeKind::CookSpeed)] = {"CookSpeed", "Speed", {40, 120, 250, 400, 600}};
    // Each track is stored at its enum value, so the order of these lines is free, but a new kind
    // needs its own entry here. The braces hold the key, the short label and the price list.
    up.tracks[static_cast<size_t>(UpgradeKind::CookCarry)] = {"CookCarry", "Carry", {60, 150, 300, 450, 600}};
    up.tracks[static_cast<size_t>(UpgradeKind::BillValue)] = {"BillValue", "Bill", {100, 250, 400, 500, 600}};
    up.tracks[static_cast<size_t>(UpgradeKind::WaiterSpeed)] = {"WaiterSpeed", "Staff", {150, 300, 450, 550, 600}};
    up.tracks[static_cast<size_t>(UpgradeKind::OfflineCap)] = {"OfflineCap", "Away", {150, 200, 250, 300, 350, 400, 450, 500, 550, 600}};
    // placeHudLines finds this element by name among the canvas's direct children, so renaming it
    // or giving it another parent drops it from that layout.
    auto& text = hudElement<UiTextElement>(w, *hud.canvas, "UpgradeLevels", {0.5f, 1.f}, {0.f, -228.f}, {460.f, 28.f});
    text.fontSize = 22.f;
    text.color = {0.75f, 0.95f, 1.f, 1.f};
    text.order = 1;
    up.hudText = Ref<UiTextElement>(text);
    return up;
}

UpgradePad& buildUpgradePad(SceneBuilder& b, SceneObject& parent, UpgradeKind kind, glm::vec3 at, Upgrades& upgrades) {
    // The key becomes part of the object's name, for example "UpgradePad CookSpeed".
    SceneObject& o = b.node("UpgradePad " + upgrades.track(kind).key, &parent, at);
    o.setTag("UpgradePad");
    // The box is 1 high and centred at 0.5, so it stands on the floor; at 1.6 wide it stays
    // slightly inside the 1.7 disc.
    setContactKind(b.trigger(o, {1.6f, 1.f, 1.6f}, {0.f, 0.5f, 0.f}), ContactKind::Pad);
    auto& pad = o.addComponent<UpgradePad>();
    pad.kind = kind;
    pad._Upgrades = Ref<Upgrades>(upgrades);
    b.cylinder("Pad", &o, SceneBuilder::color("UpgradePad", {0.35f, 0.8f, 0.95f}), {0.f, 0.03f, 0.f}, {1.7f, 0.06f, 1.7f});
    b.cylinder("PadInner", &o, SceneBuilder::color("UpgradePadInner", {0.85f, 0.97f, 1.f}), {0.f, 0.05f, 0.f},
               {1.3f, 0.05f, 1.3f});
    // The three discs are stacked with tops at 0.06, 0.075 and 0.095, so the fill covers the inner
    // disc as it widens. It starts almost at zero width and inactive, and the pad gets a Ref to
    // it.
    SceneObject& fill = b.cylinder("PadFill", &o, SceneBuilder::color("UpgradeFill", {0.2f, 0.5f, 0.95f}), {0.f, 0.07f, 0.f},
                                  {0.01f, 0.05f, 0.01f});
    fill.setActive(false);
    pad.fill = fill.ref();
    // Neither this text nor the caption gets its wording here; the pad holds a Ref to both.
    auto& price = b.node("Price", &o, {0.f, 2.9f, 0.f}).addComponent<WorldText>();
    price.height = 0.8f;
    price.color = {0.8f, 0.95f, 1.f, 1.f};
    pad.priceText = Ref<WorldText>(price);
    auto& caption = b.node("Caption", &o, {0.f, 0.2f, -0.9f}).addComponent<WorldText>();
    caption.height = 0.28f;
    pad.captionText = Ref<WorldText>(caption);
    auto& fx = b.node("ParticleSpot", &o, {0.f, 1.f, 0.f}).addComponent<ParticleEffect>();
    fx.color = {0.2f, 0.6f, 1.f, 1.f};
    fx.size = 0.25f;
    fx.speed = 4.f;
    fx.count = 30;
    return pad;
}

OfflineEarnings& buildAwayPanel(World& w, Hud& hud, const SceneConfig& config) {
    // The component lives on its own object rather than on the panel, so deactivating the panel
    // does not deactivate it too.
    SceneObject& holder = w.createObject("OfflineEarnings");
    auto& away = holder.addComponent<OfflineEarnings>();
    // A negative value in the config means "not set" and leaves the component's own default; zero
    // counts as a real value and is copied.
    if (config.awaySeconds >= 0.0) away.awaySeconds = config.awaySeconds;
    if (config.startWallClock >= 0) away.startWallClock = config.startWallClock;
    // Every element of the panel uses this same anchor, and offsets count from that screen point,
    // not from the parent. Moving a button therefore means moving its label and mark as well: the
    // COLLECT label repeats its button's {-110, -95}.
    const glm::vec2 mid{0.5f, 0.66f};
    auto& panel = hudElement<UiImageElement>(w, *hud.canvas, "AwayPanel", mid, {0.f, 0.f}, {500.f, 330.f});
    panel.picture = "";
    panel.color = {0.18f, 0.16f, 0.25f, 0.95f};
    panel.order = 8;
    panel.modal = true;  // presses reach only the panel while it is open
    auto& title = hudElement<UiTextElement>(w, panel.object(), "Title", mid, {0.f, 120.f}, {460.f, 44.f});
    title.text = "While you were away";
    title.fontSize = 34.f;
    auto& coin = hudElement<UiImageElement>(w, panel.object(), "Coin", mid, {-120.f, 50.f}, {60.f, 60.f});
    coin.picture = "Coin";
    auto& amount = hudElement<UiTextElement>(w, panel.object(), "Amount", mid, {30.f, 50.f}, {260.f, 64.f});
    amount.text = "$0";
    amount.fontSize = 52.f;
    auto& note = hudElement<UiTextElement>(w, panel.object(), "Note", mid, {0.f, -8.f}, {460.f, 32.f});
    note.fontSize = 24.f;
    note.color = {0.85f, 0.85f, 0.95f, 1.f};
    Ref<OfflineEarnings> ref(away);
    auto& collect = hudElement<UiButtonElement>(w, panel.object(), "CollectButton", mid, {-110.f, -95.f}, {200.f, 76.f});
    collect.picture = "";
    collect.color = {0.35f, 0.75f, 0.4f, 1.f};
    // The handler keeps a copy of the Ref, not a reference to the local variable, which is gone by
    // the time of a press. If the component no longer exists, get() gives null and the press does
    // nothing.
    collect.onClick = [ref] {
        if (auto* a = ref.get()) a->Collect();
    };
    auto& collectLabel = hudElement<UiTextElement>(w, collect.object(), "Label", mid, {-110.f, -95.f}, {180.f, 50.f});
    collectLabel.text = "COLLECT";
    collectLabel.fontSize = 30.f;
    auto& twice = hudElement<UiButtonElement>(w, panel.object(), "DoubleButton", mid, {110.f, -95.f}, {200.f, 76.f});
    twice.picture = "";
    twice.color = {0.95f, 0.6f, 0.2f, 1.f};
    twice.onClick = [ref] {
        if (auto* a = ref.get()) a->CollectDouble();
    };
    // The button spans x from 10 to 210 around its centre at 110; the mark takes 38 to 82 and the
    // label is centred to its right at 125.
    auto& mark = hudElement<UiImageElement>(w, twice.object(), "VideoMark", mid, {60.f, -95.f}, {44.f, 44.f});
    mark.picture = "VideoMark";
    mark.order = 1;
    auto& twiceLabel = hudElement<UiTextElement>(w, twice.object(), "Label", mid, {125.f, -95.f}, {110.f, 50.f});
    // The two bytes are the UTF-8 multiplication sign. The literal is split because a hex escape
    // takes in every hex digit that follows, so a joined "2" would become part of the second
    // escape.
    twiceLabel.text = "\xC3\x97" "2";
    twiceLabel.fontSize = 34.f;
    twiceLabel.order = 1;
    away.panel = panel.object().ref();
    away.amountText = Ref<UiTextElement>(amount);
    away.noteText = Ref<UiTextElement>(note);
    // Hidden only after all children exist and the Refs are handed over; the component can reopen
    // it through its panel Ref.
    panel.object().setActive(false);
    return away;
}

}  // namespace sp
