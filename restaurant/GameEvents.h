#pragma once
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Signal.h"

namespace sp {

/// The scene-wide event hub with one event, onFoodDelivered, raised whenever a dish lands on a
/// table. Callers go through GameEvents::current.
class GameEvents : public Component {
public:
    /// The single instance (the last one created). Empty once that instance is gone.
    static Ref<GameEvents> current;

    /// Subscribes callback; it is called until its owner no longer exists (a subscriber that is
    /// destroyed is dropped instead of being called). Returns an id for unsubscribe.
    int subscribe(const Component& owner, std::function<void()> callback);
    void unsubscribe(int id);
    /// Raises onFoodDelivered: each live subscriber once, in subscription order.
    void FoodDelivered();
    size_t subscriberCount() const { return onFoodDelivered.size(); }

protected:
    void onCreated() override;
    void onDestroyed() override;

private:
    /// Subscribers added while raising are called from the next raise on; one removed while
    /// raising is not called again, and the others are each called once.
    Signal<> onFoodDelivered;
};

}  // namespace sp
