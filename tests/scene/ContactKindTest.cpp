/*
 * Checks the contact filter that decides which colliders may meet, first as a bare table of masks
 * and then on real colliders. The second test writes a save file, starts a seeded session from it,
 * runs it for a few seconds and gathers one collider per role into a map by name. A list of name
 * pairs then says which should meet, and each pair is asked in both directions. The order matters:
 * the save must be written before the session starts, and the session must run before its objects
 * are looked up.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "app/GameSession.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/prefs/PrefStore.h"
#include "restaurant/BuyPoint.h"
#include "restaurant/CashBatch.h"
#include "restaurant/ContactKinds.h"
#include "restaurant/Customer.h"
#include "restaurant/Food.h"
#include "restaurant/PlayerManager.h"
#include "restaurant/Table.h"
#include "restaurant/Waiter.h"
#include "restaurant/WaiterSpawner.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

TEST(ContactKinds, TheTableIsSymmetric) {
    // CashStack is the upper bound of both loops, so a kind numbered after it would go unchecked
    // until the bound is moved.
    for (int a = 0; a <= static_cast<int>(ContactKind::CashStack); ++a)
        for (int b = 0; b <= static_cast<int>(ContactKind::CashStack); ++b) {
            // With a = 0 and b = 1, ab reads bit 1 of kind 0's mask and ba reads bit 0 of kind 1's
            // mask; a rule entered on one side only makes them differ.
            const bool ab = (contactMask(static_cast<ContactKind>(a)) & Collider::bit(b)) != 0;
            const bool ba = (contactMask(static_cast<ContactKind>(b)) & Collider::bit(a)) != 0;
            EXPECT_EQ(ab, ba) << a << " " << b;
        }
}

// The colliders of the shipped restaurant, one of each kind, and whether each pair meets: every
// pair some component tests meets, the pairs no component tests are filtered out.
TEST(ContactKinds, TaggedCollidersOfTheShippedRestaurantMeetWhereARuleListens) {
    Log::setEcho(false);
    const std::filesystem::path dir = test::makeTempDir();
    const std::string save = (dir / "prefs.db").string();
    {
        // The inner block destroys this store before the session opens the same path.
        PrefStore seed(save);
        seed.setString("3Unlocked", "True");  // the waiter station, with one waiter
        seed.setInt("9WaitersCount", 1);
    }
    {
        GameSession::Setup setup;
        setup.savePath = save;
        setup.seed = 3;
        GameSession session(setup);
        // The lookups below need a customer already in the world, so a shorter run could fail the
        // guest assertion.
        session.runFor(6.0);  // customers walk in, the waiter is back
        World& w = session.world();

        std::map<std::string, Collider*> c;
        c["Player"] = w.findFirst<PlayerManager>()->object().getComponent<CharacterCapsule>();
        c["waiter"] = w.findFirst<Waiter>()->object().getComponent<CapsuleCollider>();
        Customer* guest = w.findFirst<Customer>();
        ASSERT_NE(guest, nullptr);
        c["customer"] = guest->object().getComponent<CapsuleCollider>();
        c["Food"] = w.findFirst<Food>()->object().getComponent<BoxCollider>();
        c["Table"] = w.findFirst<Table>()->object().getComponent<BoxCollider>();
        // The pile comes from the guest's prefab reference, so the test needn't wait for a guest
        // to pay.
        SceneObject* pile = guest->moneyPrefab.get();
        ASSERT_NE(pile, nullptr);
        c["Money"] = pile->getComponent<CashBatch>()->money[0]->getComponent<BoxCollider>();
        c["BuyPoint"] = w.findFirst<BuyPoint>()->object().getComponent<BoxCollider>();
        c["WaiterSpawner"] = w.findFirst<WaiterSpawner>()->object().getComponent<BoxCollider>();
        // Found by tag among all the boxes; if several carry it, the last one visited is kept.
        for (BoxCollider* box : w.findAll<BoxCollider>())
            if (box->object().compareTag("ExitPoint")) c["ExitPoint"] = box;
        c["floor"] = w.findObject("DiningFloor")->getComponent<BoxCollider>();
        c["counter"] = w.findObject("Counter")->getComponent<BoxCollider>();
        // This zone is built by hand, with its tag and its contact kind set separately. No step
        // follows, so only its filter is exercised.
        SceneObject& finishZone = w.createObject("FinishZone");
        finishZone.setTag("Finish");
        auto& finish = finishZone.addComponent<BoxCollider>();
        finish.isTrigger = true;
        setContactKind(finish, ContactKind::Finish);
        c["Finish"] = &finish;
        for (const auto& [name, collider] : c) ASSERT_NE(collider, nullptr) << name;

        struct Case {
            const char* a;
            const char* b;
            bool meet;
        };
        // Names must match the map keys exactly, because operator[] inserts a null collider for an
        // unknown name and the loop below dereferences it.
        const Case cases[] = {
            // Tested by a component.
            {"Food", "Player", true},
            {"Food", "waiter", true},
            {"Table", "Food", true},
            {"Player", "Table", true},
            {"waiter", "Table", true},
            {"Player", "Money", true},
            {"waiter", "Money", true},
            {"Player", "BuyPoint", true},
            {"waiter", "BuyPoint", true},
            {"Player", "WaiterSpawner", true},
            {"waiter", "WaiterSpawner", true},
            {"customer", "ExitPoint", true},
            {"Player", "Finish", true},
            {"waiter", "Finish", true},
            {"customer", "Finish", true},
            {"Player", "floor", true},
            // Tested by nobody.
            {"waiter", "waiter", false},
            {"waiter", "customer", false},
            {"customer", "customer", false},
            {"Player", "waiter", false},
            {"Player", "customer", false},
            {"Money", "Money", false},
            {"Money", "Table", false},
            {"Money", "Food", false},
            {"Money", "customer", false},
            {"Food", "Food", false},
            {"Food", "counter", false},
            {"Food", "customer", false},
            {"customer", "Table", false},
            {"Player", "ExitPoint", false},
            {"waiter", "ExitPoint", false},
            {"waiter", "floor", false},
            {"customer", "counter", false},
            {"Table", "BuyPoint", false},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.a) + " / " + k.b);
            // For a pair such as waiter / waiter, both sides are the same collider, standing for
            // two of that kind.
            EXPECT_EQ(c[k.a]->meetsCollider(*c[k.b]), k.meet);
            EXPECT_EQ(c[k.b]->meetsCollider(*c[k.a]), k.meet);
        }
    }
    // Runs after the session's block has closed, so the save's folder is deleted only once the
    // session is gone.
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace sp
