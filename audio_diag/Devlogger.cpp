/*
 * Keeps one panel reachable through a static pointer: creation claims it, destruction releases it,
 * and both Log and ToggleLogger go through it, doing nothing when it or its text element is
 * missing.
 */
#include "audio_diag/Devlogger.h"

#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"

Devlogger* Devlogger::instance = nullptr;

void Devlogger::onCreated() {
    if (instance != nullptr) {
        world().destroyImmediate(object());
        return;
    }
    instance = this;
    world().keepAcrossReload(object());
}

void Devlogger::onDestroyed() {
    // A duplicate turned away in onCreated never held the pointer, so its end must not clear the
    // survivor's.
    if (instance == this) instance = nullptr;
}

void Devlogger::Log(std::string_view text, bool append) {
    if (instance == nullptr) return;
    sp::UiTextElement* panel = instance->msg.get();
    if (!panel) return;
    if (append) {
        panel->text += text;
    } else {
        panel->text.clear();
        panel->text = std::string(text);
    }
}

void Devlogger::ToggleLogger() {
    if (instance == nullptr) return;
    sp::UiTextElement* panel = instance->msg.get();
    if (!panel) return;
    sp::SceneObject& panelObject = panel->object();
    panelObject.setActive(!panelObject.activeInHierarchy());
    // Visibility is read again after the switch, so the caption follows what the hierarchy now
    // shows, not the flag just set.
    if (sp::UiTextElement* caption = instance->buttonText.get())
        caption->text = panelObject.activeInHierarchy() ? "Close Log" : "Open Log";
}
