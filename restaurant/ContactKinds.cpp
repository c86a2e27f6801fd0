/*
 * Gives a collider its kind as layer number together with a bit mask of the kinds it meets. Both
 * come from one call, so layer and mask stay in step.
 */
#include "restaurant/ContactKinds.h"

#include "engine/physics/Collider.h"

namespace sp {

namespace {
constexpr uint32_t bitOf(ContactKind k) { return Collider::bit(static_cast<int>(k)); }
template <class... K>
constexpr uint32_t kinds(K... k) {
    // Finish is folded into each list, matching its own all-ones mask: kinds(K::Exit) yields Exit
    // and Finish.
    return (bitOf(k) | ... | bitOf(ContactKind::Finish));
}
}  // namespace

uint32_t contactMask(ContactKind kind) {
    using K = ContactKind;
    switch (kind) {
        case K::Default:
            return kinds(K::Default, K::Player);
        case K::Player:
            // Written as exclusions, so a newly added kind meets the player by default and must
            // list Player in its own case to stay symmetric.
            return ~(bitOf(K::Waiter) | bitOf(K::Guest) | bitOf(K::Exit));
        case K::Waiter:
            return kinds(K::Dish, K::Table, K::Bill, K::Pad);
        case K::Guest:
            return kinds(K::Exit);
        case K::Dish:
            return kinds(K::Player, K::Waiter, K::Table);
        case K::Table:
            return kinds(K::Player, K::Waiter, K::Dish);
        case K::Bill:
            return kinds(K::Player, K::Waiter);
        case K::Pad:
            return kinds(K::Player, K::Waiter);
        case K::Exit:
            return kinds(K::Guest);
        case K::Finish:
            return ~0u;
        case K::CashStack:
            return kinds(K::Player);
    }
    return ~0u;
}

void setContactKind(Collider& collider, ContactKind kind) {
    collider.layer = static_cast<uint8_t>(kind);
    collider.meets = contactMask(kind);
}

}  // namespace sp
