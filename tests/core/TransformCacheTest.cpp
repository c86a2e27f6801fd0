/*
 * Compares the world transforms that scene objects report with ones computed afresh from the local
 * values along the parent chain, bit for bit. The fixture builds a small tree, Root with the
 * children Mid and Other, and Leaf below Mid. The tests read the transforms first so that there is
 * something kept to go stale, then move, reparent, destroy or copy objects and read again. The
 * helper functions before the fixture supply the expected values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "engine/core/World.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

// The world transform worked out through the whole parent chain at every read, as the kept one
// must match to the bit.
glm::mat4 chainMatrix(const SceneObject& o) {
    // Applied to a point, this scales first, then turns, then moves. Floating-point products
    // depend on how they are grouped, so regrouping the factors could change the last bits and
    // break the comparison.
    const glm::mat4 m = glm::translate(glm::mat4(1.f), o.localPosition()) * glm::mat4_cast(o.localRotation()) *
                        glm::scale(glm::mat4(1.f), o.localScale());
    // The parent's matrix goes on the left, and the recursion ends at an object without a parent.
    return o.parent() ? chainMatrix(*o.parent()) * m : m;
}
// Multiplies the rotations alone, from the root down, so scale in the chain never enters the
// result.
glm::quat chainRotation(const SceneObject& o) {
    return o.parent() ? chainRotation(*o.parent()) * o.localRotation() : o.localRotation();
}
// A product per component that takes no account of rotation. For the leaf at the start it is (1,
// 1, 1) * (2, 1, 0.5) * (1, 1, 1) = (2, 1, 0.5).
glm::vec3 chainScale(const SceneObject& o) {
    return o.parent() ? chainScale(*o.parent()) * o.localScale() : o.localScale();
}
glm::vec3 chainPosition(const SceneObject& o) {
    // The 1 in the fourth component makes the parent's translation count. The object's own
    // rotation and scale play no part in where it stands.
    return o.parent() ? glm::vec3(chainMatrix(*o.parent()) * glm::vec4(o.localPosition(), 1.f)) : o.localPosition();
}

// Stricter than comparing with a tolerance or with ==: 0 and -0 count as different. It suits types
// made of floats alone, since padding bytes would be compared as well.
template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

class TransformCache : public ::testing::Test {
protected:
    void SetUp() override {
        tw.load([this](World& w) {
            root = &w.createObject("Root");
            mid = &w.createObject("Mid", root);
            leaf = &w.createObject("Leaf", mid);
            other = &w.createObject("Other", root);
            root->setLocalPosition({1.f, 2.f, 3.f});
            root->setLocalEulerAngles({0.f, 30.f, 0.f});
            mid->setLocalPosition({0.5f, 0.f, -1.f});
            // Uneven scale together with a rotation makes the order of the factors matter, so a
            // product taken the wrong way round shows up in the object and in the leaf below it.
            mid->setLocalScale({2.f, 1.f, 0.5f});
            mid->setLocalEulerAngles({10.f, 0.f, 5.f});
            leaf->setLocalPosition({0.f, 1.f, 0.25f});
            leaf->setLocalEulerAngles({0.f, 90.f, 0.f});
            other->setLocalPosition({-3.f, 0.f, 2.f});
            other->setLocalScale({1.5f, 1.5f, 1.5f});
            other->setLocalEulerAngles({0.f, 200.f, 0.f});
        });
        tw.step();
    }

    // Reads every object (so that each keeps its transform) and compares with the chain.
    void expectAllMatch(const std::string& label) {
        for (SceneObject* o : {root, mid, leaf, other}) {
            SCOPED_TRACE(label + ": " + o->name());
            EXPECT_TRUE(sameBits(o->localToWorld(), chainMatrix(*o)));
            // Inverts the chain matrix as a whole; multiplying the inverses of the single steps
            // could round differently.
            EXPECT_TRUE(sameBits(o->worldToLocal(), glm::inverse(chainMatrix(*o))));
            EXPECT_TRUE(sameBits(o->rotation(), chainRotation(*o)));
            EXPECT_TRUE(sameBits(o->lossyScale(), chainScale(*o)));
            EXPECT_TRUE(sameBits(o->position(), chainPosition(*o)));
        }
    }

    // The pointers below refer to objects in this world. Each test gets a new fixture, so
    // reparenting in one test does not reach the next.
    test::TestWorld tw;
    SceneObject* root = nullptr;
    SceneObject* mid = nullptr;
    SceneObject* leaf = nullptr;
    SceneObject* other = nullptr;
};

TEST_F(TransformCache, FollowsEveryChangeInTheChain) {
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The cases build on each other: each starts from the tree the one before left behind, so
    // their order matters. The expected values come from the local values after the change, which
    // is why no numbers are listed.
    const Case cases[] = {
        {"root moved", [&] { root->setLocalPosition({4.f, 0.f, -2.f}); }},
        {"root turned", [&] { root->setRotation(quatFromEuler({0.f, 75.f, 10.f})); }},
        {"root scaled", [&] { root->setLocalScale({0.5f, 3.f, 1.f}); }},
        {"middle moved in world", [&] { mid->setPosition({7.f, 1.f, 1.f}); }},
        {"middle turned by angles", [&] { mid->setEulerAngles({0.f, 45.f, 0.f}); }},
        {"leaf turned to look along", [&] { leaf->lookAlong({1.f, 0.f, 1.f}); }},
        {"leaf moved under the sibling, keeping its place", [&] { leaf->setParent(other, true); }},
        {"leaf moved under the middle, keeping its local values", [&] { leaf->setParent(mid, false); }},
        {"middle made a root", [&] { mid->setParent(nullptr, true); }},
        {"middle put back under the sibling", [&] { mid->setParent(other, true); }},
        {"sibling moved with the middle below it", [&] { other->setLocalPosition({0.f, 5.f, 0.f}); }},
        {"two changes between reads", [&] {
             // By now the chain is root, other, mid, leaf. Both changes lie above the leaf and
             // nothing is read between them, so the second one meets transforms that are already
             // out of date.
             root->setLocalPosition({-1.f, -1.f, -1.f});
             mid->setLocalRotation(quatFromEuler({0.f, 0.f, 30.f}));
         }},
    };
    // Without this first read nothing would be kept yet, and the first change could not reveal a
    // stale value. The check after each change does the same for the next one.
    expectAllMatch("at the start");
    for (const Case& c : cases) {
        c.change();
        expectAllMatch(c.what);
    }
}

TEST_F(TransformCache, ADestroyedObjectStillFollowsItsParent) {
    expectAllMatch("at the start");
    tw.world().destroyImmediate(*mid);  // freed at the end of the next frame
    // Changed after the destroy, so whatever mid and leaf kept from the first read is now out of
    // date. No frame is stepped in this test, which keeps both pointers valid.
    root->setLocalPosition({9.f, 0.f, 9.f});
    root->setRotation(quatFromEuler({0.f, 120.f, 0.f}));
    for (SceneObject* o : {mid, leaf}) {
        SCOPED_TRACE(o->name());
        EXPECT_TRUE(sameBits(o->localToWorld(), chainMatrix(*o)));
        EXPECT_TRUE(sameBits(o->position(), chainPosition(*o)));
        EXPECT_TRUE(sameBits(o->rotation(), chainRotation(*o)));
    }
}

TEST_F(TransformCache, TheVersionMovesOnOnlyWhenTheWorldTransformChanges) {
    struct Case {
        const char* what;
        std::function<void()> change;
        // Whether the leaf's version is expected to differ afterwards. Moving the sibling leaves
        // it alone because the leaf hangs below mid at that point.
        bool leafChanges;
    };
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"the same local position again", [&] { leaf->setLocalPosition(leaf->localPosition()); }, false},
        {"the sibling moved", [&] { other->setLocalPosition({1.f, 1.f, 1.f}); }, false},
        {"the root moved", [&] { root->setLocalPosition({0.f, 0.f, 1.f}); }, true},
        {"the leaf turned", [&] { leaf->setLocalRotation(quatFromEuler({0.f, 10.f, 0.f})); }, true},
        {"the leaf moved under the sibling", [&] { leaf->setParent(other, false); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        (void)leaf->localToWorld();
        const uint32_t before = leaf->transformVersion();
        c.change();
        // Asked before the matrix is read again, so the version has to show the change without
        // that read. Only a difference counts, not how far the number moved.
        EXPECT_EQ(leaf->transformVersion() != before, c.leafChanges);
        EXPECT_TRUE(sameBits(leaf->localToWorld(), chainMatrix(*leaf)));
    }
}

TEST_F(TransformCache, ACopyStartsWhereItIsPut) {
    // Fills the source's kept transforms first, so a copy that merely took them over would report
    // the old place.
    expectAllMatch("at the start");
    SceneObject& copy = tw.world().instantiate(*mid, {2.f, 2.f, 2.f}, quatFromEuler({0.f, 60.f, 0.f}), other);
    // Mid has the leaf as its one child. The test stops here if the copy lacks it, because the
    // loop below reads child 0.
    ASSERT_EQ(copy.childCount(), 1);
    for (const SceneObject* o : {&copy, copy.child(0)}) {
        SCOPED_TRACE(o->name());
        EXPECT_TRUE(sameBits(o->localToWorld(), chainMatrix(*o)));
        EXPECT_TRUE(sameBits(o->rotation(), chainRotation(*o)));
    }
}

}  // namespace
}  // namespace sp
