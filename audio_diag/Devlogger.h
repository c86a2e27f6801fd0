#pragma once
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/ComponentType.h"
#include "engine/core/Ref.h"
#include "engine/ui/UiTextElement.h"

/// The on-screen developer panel: one text element that shows a message, and the caption of the
/// button that shows and hides it. One live panel at a time (`instance`); it survives scene reloads.
class Devlogger : public sp::Component {
public:
    /// The one live panel, or null. Cleared when that panel is destroyed.
    static Devlogger* instance;

    sp::Ref<sp::UiTextElement> msg;         ///< the panel text; its object is what the toggle shows and hides
    sp::Ref<sp::UiTextElement> buttonText;  ///< caption of the toggle button

    /// Writes to the live panel: replaces its text (append false) or adds msg right after it
    /// (append true, no separator). Nothing happens without a live panel.
    static void Log(std::string_view msg, bool append);

    /// Flips the panel's own active flag against its current visibility, then sets the caption to
    /// "Close Log" when the panel is visible and "Open Log" when it is not. Works on `instance`.
    void ToggleLogger();

    static const sp::MethodTable<Devlogger>& methods() {
        static const sp::MethodTable<Devlogger> table{{"ToggleLogger", &Devlogger::ToggleLogger}};
        return table;
    }

    void visitRefs(sp::RefVisitor& v) override {
        v(msg);
        v(buttonText);
    }

protected:
    void onCreated() override;
    void onDestroyed() override;
};
