#pragma once
#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace sp {

class BuyPoint;

/// A disc on a buy pad that grows from the centre as the price is paid off: empty at the full
/// price, the whole pad once paid. It lives on the pad and goes with it.
class BuyPadFill : public Component {
public:
    Ref<BuyPoint> buyPoint;
    Ref<SceneObject> fill;  ///< the disc; its x and z scale are set, its y scale is kept
    float fullSize = 1.6f;  ///< the disc's diameter at the end

    /// 0 (nothing paid) .. 1 (all paid).
    float fraction() const;

    void visitRefs(RefVisitor& v) override {
        v(buyPoint);
        v(fill);
    }

protected:
    void onUpdate() override;
};

}  // namespace sp
