/*
 * Checks what a list of callbacks does when it is emitted and, above all, when it is changed while
 * an emit is still walking it. The callbacks write a mark into a local vector or add to a counter,
 * and each test compares that record with the calls it expects, in order. Plain connections,
 * connections bound to an owner and scoped ones are covered in turn, followed by copying,
 * destroying and clearing the signal itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Signal.h"
#include "engine/core/World.h"

namespace sp {
namespace {

// Has no behaviour of its own; it gives the owner test a component that can be destroyed while its
// object lives on.
class Listener : public Component {};

TEST(Signal, CallsEachCallbackOnceInConnectOrderWithTheArguments) {
    Signal<int, const std::string&> signal;
    std::vector<std::string> calls;
    // The letter tells the two callbacks apart and the rest shows the arguments, so emit(1, "x")
    // must leave "a1x" and then "b1x".
    signal.connect([&](int n, const std::string& s) { calls.push_back("a" + std::to_string(n) + s); });
    signal.connect([&](int n, const std::string& s) { calls.push_back("b" + std::to_string(n) + s); });
    signal.emit(1, "x");
    signal.emit(2, std::string("y"));
    EXPECT_EQ(calls, (std::vector<std::string>{"a1x", "b1x", "a2y", "b2y"}));
    EXPECT_EQ(signal.size(), 2u);
}

// Four callbacks 0..3; callback `actor` disconnects callback `target` while the signal emits.
struct DisconnectCase {
    const char* name;
    int actor;
    int target;
    std::vector<int> first;   // calls of the emit during which it happens
    std::vector<int> second;  // calls of the next emit
};

TEST(Signal, ACallbackTakenOutDuringAnEmitIsNotCalledAndNobodyElseMissesIt) {
    const DisconnectCase cases[] = {
        {"itself", 1, 1, {0, 1, 2, 3}, {0, 2, 3}},
        {"a later one", 1, 2, {0, 1, 3}, {0, 1, 3}},
        {"an earlier one", 2, 0, {0, 1, 2, 3}, {1, 2, 3}},
        {"the last one", 0, 3, {0, 1, 2}, {0, 1, 2}},
    };
    for (const DisconnectCase& c : cases) {
        Signal<> signal;
        std::vector<int> calls;
        // The callbacks capture this array by reference and look up their target only when they
        // run, so the emit has to wait until all four slots are filled.
        Connection connections[4];
        for (int i = 0; i < 4; ++i)
            connections[i] = signal.connect([&, i] {
                // Recorded before the disconnect, so a callback that takes itself out still shows
                // up in the first list. With actor 2 and target 0, callback 0 has already run: the
                // first emit gives 0, 1, 2, 3 and the next 1, 2, 3.
                calls.push_back(i);
                if (i == c.actor) connections[c.target].disconnect();
            });
        signal.emit();
        EXPECT_EQ(calls, c.first) << c.name;
        EXPECT_EQ(signal.size(), 3u) << c.name;
        EXPECT_FALSE(connections[c.target].connected()) << c.name;
        calls.clear();
        // Unless the actor took itself out, it runs again here and disconnects a target that is
        // already gone, which must change nothing.
        signal.emit();
        EXPECT_EQ(calls, c.second) << c.name;
    }
}

TEST(Signal, ACallbackConnectedDuringAnEmitIsCalledFromTheNextEmitOn) {
    Signal<> signal;
    std::vector<int> calls;
    bool added = false;
    signal.connect([&] {
        calls.push_back(1);
        // Without this guard every emit would connect one more callback, and the second emit would
        // no longer be a plain check that the new one has joined.
        if (!added) {
            added = true;
            signal.connect([&] { calls.push_back(2); });
        }
    });
    signal.emit();
    EXPECT_EQ(calls, (std::vector<int>{1}));
    signal.emit();
    EXPECT_EQ(calls, (std::vector<int>{1, 1, 2}));
}

TEST(Signal, ANestedEmitKeepsTheOuterOneWalkingTheSameCallbacks) {
    Signal<int> signal;
    std::vector<int> calls;
    Connection second;
    signal.connect([&](int depth) {
        calls.push_back(10 * depth + 1);
        // Only the outer emit, at depth 0, starts another one; without the test the callback would
        // recurse without end.
        if (depth == 0) signal.emit(1);
    });
    second = signal.connect([&](int depth) {
        calls.push_back(10 * depth + 2);
        second.disconnect();  // inside the inner emit
    });
    signal.connect([&](int depth) { calls.push_back(10 * depth + 3); });
    signal.emit(0);
    // The outer emit records 1 and the inner one runs 11, 12, 13, with the second callback
    // removing itself after 12. Back in the outer emit the second callback is gone, so 2 never
    // appears and 3 follows directly.
    EXPECT_EQ(calls, (std::vector<int>{1, 11, 12, 13, 3}));
    EXPECT_EQ(signal.size(), 2u);
}

TEST(Signal, ACallbackBoundToAnOwnerStopsWhenTheOwnerIsGone) {
    World world;
    SceneObject& a = world.createObject("A");
    Listener& la = a.addComponent<Listener>();
    SceneObject& b = world.createObject("B");
    Signal<> signal;
    std::vector<std::string> calls;
    // The first argument names the owner the callback depends on. Here that is the component, and
    // on the next line the object b, so both kinds of owner are covered.
    const Connection toComponent = signal.connect(la.refBase(), [&] { calls.push_back("component"); });
    const Connection toObject = signal.connect(b.refBase(), [&] { calls.push_back("object"); });
    signal.connect([&] { calls.push_back("free"); });
    signal.emit();
    EXPECT_EQ(calls, (std::vector<std::string>{"component", "object", "free"}));

    // Nothing disconnects by hand: destroying the owner alone must end the connection and lower
    // the size from 3 to 2.
    world.destroyImmediate(la);
    EXPECT_FALSE(toComponent.connected());
    EXPECT_EQ(signal.size(), 2u);
    calls.clear();
    signal.emit();
    EXPECT_EQ(calls, (std::vector<std::string>{"object", "free"}));

    // An owner destroyed by an earlier callback of the same emit is not called.
    signal.connect([&] { world.destroyImmediate(b); });
    // Connected after the callback that destroys b, so b is still alive when the emit begins and
    // gone when this one's turn comes. The older "object" callback stands before the destroying
    // one and is therefore still called.
    signal.connect(b.refBase(), [&] { calls.push_back("object again"); });
    calls.clear();
    signal.emit();
    EXPECT_EQ(calls, (std::vector<std::string>{"object", "free"}));
    EXPECT_FALSE(toObject.connected());
    // What remains is the "free" callback and the one that destroys b.
    EXPECT_EQ(signal.size(), 2u);
}

TEST(Signal, ScopedConnectionsDisconnectWithTheirHolder) {
    Signal<> signal;
    int calls = 0;
    {
        ScopedConnection scoped = signal.connect([&] { ++calls; });
        EXPECT_TRUE(scoped.connected());
        signal.emit();
        // Moving hands the callback over, so the end of the block disconnects it once, through the
        // new holder.
        ScopedConnection moved = std::move(scoped);
        EXPECT_FALSE(scoped.connected());
        EXPECT_TRUE(moved.connected());
        const ScopedConnection copy = moved;
        EXPECT_FALSE(copy.connected()) << "a copy does not take over the callback";
        // Second of the two emits in the block. The count reaches 2 only if neither the move nor
        // the copy dropped or doubled the callback.
        signal.emit();
    }
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(signal.empty());
    signal.emit();
    EXPECT_EQ(calls, 2);

    ScopedConnection kept = signal.connect([&] { ++calls; });
    // From here on kept holds nothing and the first callback lives on without a scope to end it.
    const Connection released = kept.release();
    kept = signal.connect([&] { calls += 10; });  // nothing to disconnect: released
    EXPECT_EQ(signal.size(), 2u);
    // Removes the callback that adds 10, the one held at this moment. The released one stays,
    // which leaves a size of 1.
    kept = ScopedConnection();  // assigning another disconnects the held one
    EXPECT_EQ(signal.size(), 1u);
    EXPECT_TRUE(released.connected());
}

TEST(Signal, ConnectionsOutliveTheirSignalSafelyAndCopiesHaveTheirOwnList) {
    // Both handles are declared outside the block so that they are still there after the signal
    // they point to has been destroyed.
    Connection connection;
    ScopedConnection scoped;
    int calls = 0;
    {
        auto signal = std::make_unique<Signal<>>();
        connection = signal->connect([&] { ++calls; });
        scoped = signal->connect([&] { ++calls; });
        Signal<> copy = *signal;
        // Done after the copy was made, so it takes the callback out of the original only. The
        // copy then calls two and the original one, which brings the count to 2 and then 3.
        connection.disconnect();
        copy.emit();
        EXPECT_EQ(calls, 2) << "the copy keeps both callbacks";
        signal->emit();
        EXPECT_EQ(calls, 3);
    }
    EXPECT_FALSE(connection.connected());
    EXPECT_FALSE(scoped.connected());
    // With the signal gone, disconnecting must simply do nothing, for the plain handle and the
    // scoped one alike.
    connection.disconnect();
    scoped.disconnect();
}

TEST(Signal, ClearDuringAnEmitStopsTheRest) {
    Signal<> signal;
    std::vector<int> calls;
    // The mark is written before the clear, so the single 1 shows that this callback ran once,
    // that the second was dropped in the middle of the emit, and that the next emit found nothing
    // to call.
    signal.connect([&] { calls.push_back(1); signal.clear(); });
    signal.connect([&] { calls.push_back(2); });
    signal.emit();
    signal.emit();
    EXPECT_EQ(calls, (std::vector<int>{1}));
    EXPECT_TRUE(signal.empty());
}

}  // namespace
}  // namespace sp
