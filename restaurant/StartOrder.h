#pragma once

namespace sp {

/// The order in which the restaurant's components start when the scene loads (lower first; every
/// other component starts after them, at 0). The money total is shown first; the saved purchases
/// are restored before the food stations fill their counters, before the customer spawners count
/// their tables and before the waiter station brings its waiters back.
enum StartOrder : int {
    kStartMoney = -50,         ///< GameManager
    kStartUpgrades = -45,      ///< Upgrades (read before anything applies them)
    kStartPurchases = -40,     ///< NavMeshBakeEditor (and the buy points it restores)
    kStartFoodStations = -30,  ///< FoodSpawner
    kStartCustomers = -20,     ///< CustomerSpawner
    kStartWaiters = -10,       ///< WaiterSpawner
    kStartAway = -5,           ///< OfflineEarnings (counts the staff and tables restored above)
};

}  // namespace sp
