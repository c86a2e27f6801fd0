#pragma once
#include <cstdint>
#include <string>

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

    void StartSpend();
    void StopSpend();
    void Spend();
    void UnlockObject();
    void ShowPurchaseAmount();
    /// True once the purchase is complete (this run or an earlier one).
    bool completed() const { return completed_; }
    /// The full price the scene gave it.
    int32_t fullPrice() const { return fullPrice_; }

    static const MethodTable<BuyPoint>& methods() {
        static const MethodTable<BuyPoint> t{{"Spend", &BuyPoint::Spend}};
        return t;
    }
    void visitRefs(RefVisitor& v) override {
        v(_GameManager);
        v(moneyAmountText);
        v(objectToUnlock);
        v(_PlayerController);
    }

protected:
    void onCreated() override;

private:
    std::string key(const char* suffix) const { return std::to_string(srNo) + suffix; }
    void lookUpPlayerAndMoney();
    void punchObject(bool colliderOnAtEnd);
    /// Counts the purchase for the run report, with the times of the first and of the last one.
    void recordPurchaseTimes();
    bool completed_ = false;
    int32_t fullPrice_ = 0;
};

}  // namespace sp
