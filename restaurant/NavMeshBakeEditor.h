#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "restaurant/StartOrder.h"

namespace sp {

class BuyPoint;
class NavSystem;

/// Prepares the buy points when the scene starts: builds the walkable surfaces once with every
/// purchasable object present, then hides those objects again, shows the buy points and numbers
/// them (BuyPoint 0, 1, ...; srNo = position + 1).
class NavMeshBakeEditor : public Component {
public:
    static constexpr int startOrder = kStartPurchases;
    /// The surfaces to build. Both default to the world's navigation; the second is skipped when it
    /// is the same as the first.
    NavSystem* navMeshSurface = nullptr;
    NavSystem* navMeshSurface1 = nullptr;
    std::vector<Ref<BuyPoint>> buyPoints;
    int32_t i = 0;

    void visitRefs(RefVisitor& v) override { v(buyPoints); }

protected:
    void onStart() override;
};

}  // namespace sp
