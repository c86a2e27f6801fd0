#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/WorldText.h"
#include "restaurant/Upgrades.h"

namespace sp {

class GameManager;

/// A pad that sells the levels of one upgrade. It takes money like a buy point: while the player
/// stands on it, one unit per tick (every 0.1 s, or 0.05 s when more than 100 is left as spending
/// starts), with the "BuyPoint" cue; the unpaid rest of the level is saved after every unit under
/// the upgrade's "Left" key. A paid level raises the upgrade at once ("Unlock" cue, a burst) and
/// the pad goes on with the next level's price; at the highest level it shows "MAX" and takes
/// nothing more.
class UpgradePad : public Component {
public:
    UpgradeKind kind = UpgradeKind::CookSpeed;
    Ref<Upgrades> _Upgrades;
    Ref<GameManager> _GameManager;
    Ref<WorldText> priceText;    ///< the price left, above the pad
    Ref<WorldText> captionText;  ///< "Speed 1>2" on the floor
    Ref<SceneObject> fill;       ///< the disc that grows as the level is paid (optional)
    float fullFillSize = 1.6f;
    float countAnimSpeed = 0.1f;

    /// Unpaid rest of the next level; 0 at the highest level.
    int32_t remaining() const { return remaining_; }
    /// True while there is a level left to buy.
    bool forSale() const;

    void StartSpend();
    void StopSpend();
    void Spend();
    void Show();

    static const MethodTable<UpgradePad>& methods() {
        static const MethodTable<UpgradePad> t{{"Spend", &UpgradePad::Spend}};
        return t;
    }
    void visitRefs(RefVisitor& v) override {
        v(_Upgrades);
        v(_GameManager);
        v(priceText);
        v(captionText);
        v(fill);
    }

protected:
    void onStart() override;

private:
    void lookUp();
    int32_t remaining_ = 0;
};

}  // namespace sp
