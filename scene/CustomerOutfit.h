#pragma once
#include "engine/core/Component.h"

namespace sp {

/// Dresses a customer when it is created: shirt, trousers, hair and skin colours drawn from the
/// world's seeded random source, so the guests of one template look different (and the same in
/// every run with the same seed). Looks only; nothing of the game reads it.
class CustomerOutfit : public Component {
protected:
    void onCreated() override;
};

}  // namespace sp
