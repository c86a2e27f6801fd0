#include "audio_diag/Devlogger.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

Devlogger* Devlogger::instance = nullptr;

void Devlogger::onCreated() {
    if (instance != nullptr) {
        world().destroyImmediate(gameObject());
        return;
    }
    instance = this;
    world().keepAcrossReload(gameObject());
}

void Devlogger::onDestroyed() {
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
    sp::GameObject& panelObject = panel->gameObject();
    panelObject.setActive(!panelObject.activeInHierarchy());
    if (sp::UiTextElement* caption = instance->buttonText.get())
        caption->text = panelObject.activeInHierarchy() ? "Close Log" : "Open Log";
}
