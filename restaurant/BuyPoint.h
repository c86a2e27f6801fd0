#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/WorldText.h"

namespace sp {

class GameManager;
class PlayerController;

/// A spot that takes money while the player stands on it, one unit per tick, until its price is
/// paid; then it shows what it guards (an area, a table or the waiter station) and vanishes.
/// The remaining price and the completion are saved after every unit.
class BuyPoint : public Component {
public:
    int32_t srNo = 0;
    int32_t purchaseAmount = 0;
    Ref<GameManager> _GameManager;
    float countAnimSpeed = 0.1f;
    float animDuration = 0.5f;
    Ref<WorldText> moneyAmountText;
    Ref<SceneObject> objectToUnlock;
    Ref<PlayerController> _PlayerController;
    bool areaBuyPoint = false;
    bool tableBuyPoint = false;
    bool waiterSpawnerBuyPoint = false;
    /// Scene data: above 0, a large price is paid in parts of this size (the last may be
    /// smaller). The pad shows what is left of the current part; a paid part moves the pad to the
    /// next spot of partSpots (world positions, taken in turns, the first part's first), so no single stand pays
    /// more than one part. The saved remaining price is the whole purchase's, as without parts.
    int32_t partPrice = 0;
    std::vector<glm::vec3> partSpots;
    /// Scene data: the caption under the pad and its title ("Sun Terrace", shown as
    /// "Sun Terrace 2/4" while paid in parts).
    Ref<WorldText> caption;
    std::string title;

    void StartSpend();
    void StopSpend();
    void Spend();
    void UnlockObject();
    void ShowPurchaseAmount();
    /// True once the purchase is complete (this run or an earlier one).
    bool completed() const { return completed_; }
    /// The full price the scene gave it.
    int32_t fullPrice() const { return fullPrice_; }
    /// Number of parts (1 without parts) and how many are paid.
    int32_t partsTotal() const;
    int32_t partsPaid() const;
    /// The price of the part on show and what is left of it (the whole price without parts).
    int32_t shownPrice() const;
    int32_t shownRemaining() const;

    static const MethodTable<BuyPoint>& methods() {
        static const MethodTable<BuyPoint> t{{"Spend", &BuyPoint::Spend}};
        return t;
    }
    void visitRefs(RefVisitor& v) override {
        v(_GameManager);
        v(moneyAmountText);
        v(objectToUnlock);
        v(_PlayerController);
        v(caption);
    }

protected:
    void onCreated() override;

private:
    std::string key(const char* suffix) const { return std::to_string(srNo) + suffix; }
    void lookUpPlayerAndMoney();
    void punchObject(bool colliderOnAtEnd);
    /// Puts the pad on the spot of the part on show.
    void placeForPart();
    /// Counts the purchase for the run report, with the times of the first and of the last one.
    void recordPurchaseTimes();
    bool completed_ = false;
    int32_t fullPrice_ = 0;
};

}  // namespace sp
