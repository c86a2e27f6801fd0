#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/ui/WorldText.h"
#include "restaurant/FloatingGain.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

FloatingGain& gainAt(test::TestWorld& tw, glm::vec3 at, const std::string& text) {
    SceneObject& o = tw.world().createObject("Gain");
    o.setPosition(at);
    o.addComponent<WorldText>().text = text;
    return o.addComponent<FloatingGain>();
}

// Labels of a quick run of bills close together merge into the first, which shows the sum; one
// far off, one that comes too late and one with another text stay on their own.
TEST(FloatingGain, LabelsCloseTogetherInAQuickRunShowTheirSum) {
    test::TestWorld tw;
    FloatingGain& first = gainAt(tw, {0.f, 1.f, 0.f}, "+$2");
    tw.step();
    FloatingGain& second = gainAt(tw, {0.5f, 1.f, 0.3f}, "+$2");
    FloatingGain& third = gainAt(tw, {-0.4f, 1.f, 0.f}, "+$3");
    FloatingGain& far = gainAt(tw, {8.f, 1.f, 0.f}, "+$2");
    FloatingGain& other = gainAt(tw, {0.f, 1.f, 0.f}, "MAX");
    tw.step();
    EXPECT_EQ(first.amount(), 7);
    EXPECT_EQ(first.object().getComponent<WorldText>()->text, "+$7");
    EXPECT_TRUE(second.merged());
    EXPECT_TRUE(third.merged());
    EXPECT_EQ(second.object().getComponent<WorldText>()->color.a, 0.f);
    EXPECT_FALSE(far.merged());
    EXPECT_EQ(far.object().getComponent<WorldText>()->text, "+$2");
    EXPECT_FALSE(other.merged());
    // Long after the first one started, a new label stands alone.
    tw.step(35);  // older than the merging age, still showing
    FloatingGain& late = gainAt(tw, {0.f, 1.f, 0.f}, "+$2");
    tw.step();
    EXPECT_FALSE(late.merged());
    EXPECT_EQ(late.amount(), 2);
}

}  // namespace
}  // namespace sp
