#pragma once
#include <cstdint>

namespace sp {

class Collider;

/// The kinds of collider in the restaurant, for the physics contact filter: each collider meets
/// only the kinds some component listens to, so nothing else is ever searched for (walker
/// against walker, bill against bill, bill against table, a dish against a counter).
///
///  kind      carried by                                  meets
///  Default   floors, walls, counters, furniture bodies   Default, Player, Finish
///  Player    the player character ("Player")             everything but Waiter, Guest and Exit
///  Waiter    every hired waiter ("Player")                Dish, Table, Bill, Pad, Finish
///  Guest     every customer                              Exit, Finish
///  Dish      every dish ("Food")                         Player, Waiter, Table, Finish
///  Table     every table's trigger ("Table")             Player, Waiter, Dish, Finish
///  Bill      every bill of a cash pile ("Money")         Player, Waiter, Finish
///  Pad       buy points, the waiter station              Player, Waiter, Finish
///  Exit      the exit trigger ("ExitPoint")              Guest, Finish
///  Finish    finish zones ("Finish")                     every kind
///  CashStack the put-away bills of one spot              Player, Finish
///
/// The table is symmetric: kind a meets kind b exactly when b meets a.
enum class ContactKind : uint8_t { Default, Player, Waiter, Guest, Dish, Table, Bill, Pad, Exit, Finish, CashStack };

/// The mask of kinds that `kind` meets.
uint32_t contactMask(ContactKind kind);
/// Gives a collider its kind and the kinds it meets.
void setContactKind(Collider& collider, ContactKind kind);

}  // namespace sp
