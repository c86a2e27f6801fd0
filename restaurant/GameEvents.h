#pragma once
#include <algorithm>
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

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
    size_t subscriberCount() const {
        return static_cast<size_t>(std::count_if(onFoodDelivered.begin(), onFoodDelivered.end(),
                                                 [](const Subscriber& s) { return !s.removed; }));
    }

protected:
    void onCreated() override;
    void onDestroyed() override;

private:
    struct Subscriber {
        int id;
        RefBase owner;
        std::function<void()> callback;
        bool removed = false;
    };
    std::vector<Subscriber> onFoodDelivered;
    int nextId_ = 1;
    int raising_ = 0;  ///< nesting depth of FoodDelivered
};

}  // namespace sp
