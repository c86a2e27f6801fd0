#pragma once
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/UiTextElement.h"

namespace sp {

class WaiterSpawner;
class GameManager;

/// The texts of the hire menu that change while it is open: how many waiters work, and how much
/// money is missing for the next hire ("need $30 more"; empty once the money is there).
class HireSheet : public Component {
public:
    Ref<WaiterSpawner> station;
    Ref<GameManager> money;
    Ref<UiTextElement> waiterCount;
    Ref<UiTextElement> shortfall;

    /// The shortfall's text for a price and the money held.
    static std::string shortfallText(int price, int held);

    void visitRefs(RefVisitor& v) override {
        v(station);
        v(money);
        v(waiterCount);
        v(shortfall);
    }

protected:
    void onUpdate() override;
};

}  // namespace sp
