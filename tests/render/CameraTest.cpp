/*
 * Checks the camera's projection from world to screen, the ray back from a pixel, and the
 * direction of its axes. Most tests share one camera that looks down at the floor, with a 540 by
 * 960 viewport whose centre is (270, 480). Screen positions carry the depth in z, and a negative
 * depth marks a point behind the camera.
 */
#include <gtest/gtest.h>

#include "engine/render/Camera.h"

namespace sp {
namespace {

Camera downLookingCamera() {
    Camera cam;
    cam.setViewport(540, 960);
    cam.setPosition({0, 12, -9});
    cam.setPitchYaw(55, 0);
    return cam;
}

TEST(Camera, PointAheadMapsToViewportCentreWithDistance) {
    const Camera cam = downLookingCamera();
    // The point lies on the view axis, so it lands in the centre whatever the pitch, and its depth
    // is the 7 units walked.
    const glm::vec3 p = cam.position() + cam.forward() * 7.0f;
    const glm::vec3 s = cam.worldToScreen(p);
    EXPECT_NEAR(s.x, 270.0f, 1e-2f);
    EXPECT_NEAR(s.y, 480.0f, 1e-2f);
    EXPECT_NEAR(s.z, 7.0f, 1e-4f);
}

TEST(Camera, ScreenOriginIsBottomLeftWithYUp) {
    const Camera cam = downLookingCamera();
    const glm::vec3 centre = cam.position() + cam.forward() * 10.0f;
    struct Case {
        glm::vec3 offset;
        int dx, dy;  // expected sign of the screen offset from the centre
    };
    const Case cases[] = {{cam.right(), 1, 0}, {-cam.right(), -1, 0}, {cam.up(), 0, 1}, {-cam.up(), 0, -1}};
    for (const Case& c : cases) {
        const glm::vec3 s = cam.worldToScreen(centre + c.offset);
        // A 0 means that this axis is not checked, since rounding could put the result on either
        // side of the centre.
        if (c.dx != 0) {
            EXPECT_EQ(s.x > 270.0f ? 1 : -1, c.dx);
        }
        if (c.dy != 0) {
            EXPECT_EQ(s.y > 480.0f ? 1 : -1, c.dy);
        }
    }
    // Further away on the floor means higher on the screen for a camera looking down (along +z),
    // and +x is to the right.
    EXPECT_GT(cam.worldToScreen({0, 0, 4}).y, cam.worldToScreen({0, 0, -2}).y);
    EXPECT_GT(cam.worldToScreen({3, 0, 0}).x, cam.worldToScreen({-3, 0, 0}).x);
}

TEST(Camera, FrustumCornerMapsToViewportCorner) {
    Camera cam;
    cam.setViewport(800, 600);
    cam.setFieldOfViewY(60);
    const float d = 5.0f;
    // Half of the 60 degree view at distance 5 is 5 * tan(30) = 2.89 high and, with the aspect of
    // 800 / 600, 3.85 wide. Right and down from the axis is therefore pixel (800, 0).
    const float halfH = d * std::tan(glm::radians(30.0f));
    const float halfW = halfH * cam.aspect();
    const glm::vec3 s = cam.worldToScreen({halfW, -halfH, d});
    EXPECT_NEAR(s.x, 800.0f, 1e-2f);
    EXPECT_NEAR(s.y, 0.0f, 1e-2f);
}

TEST(Camera, PointBehindHasNegativeDepth) {
    const Camera cam = downLookingCamera();
    EXPECT_LT(cam.worldToScreen(cam.position() - cam.forward() * 3.0f).z, 0.0f);
}

TEST(Camera, ScreenRayGoesBackThroughTheSamePixel) {
    const Camera cam = downLookingCamera();
    const glm::vec2 pixels[] = {{0, 0}, {540, 960}, {100, 700}, {270, 480}, {530, 10}};
    for (const glm::vec2& px : pixels) {
        const Ray ray = cam.screenPointToRay(px);
        EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f);
        // Every point ahead on the ray projects to the same pixel, so the 6 units are an arbitrary
        // choice.
        const glm::vec3 s = cam.worldToScreen(ray.origin + ray.direction * 6.0f);
        EXPECT_NEAR(s.x, px.x, 1e-2f);
        EXPECT_NEAR(s.y, px.y, 1e-2f);
    }
}

// Without rotation the camera looks along +z. Positive yaw turns it towards +x, and positive pitch
// tips it down.
TEST(Camera, AxesFollowTheEngineConvention) {
    Camera cam;
    EXPECT_EQ(cam.forward(), glm::vec3(0, 0, 1));
    EXPECT_EQ(cam.right(), glm::vec3(1, 0, 0));
    cam.setPitchYaw(0, 90);
    EXPECT_NEAR(cam.forward().x, 1.0f, 1e-6f);
    cam.setPitchYaw(90, 0);
    EXPECT_NEAR(cam.forward().y, -1.0f, 1e-6f);
}

TEST(Camera, LookAtPointsForwardAtTarget) {
    Camera cam;
    cam.setPosition({3, 10, 8});
    cam.lookAt({0, 0, 0});
    // The direction is target minus position. Two unit vectors have a dot product of 1 only when
    // they point the same way.
    EXPECT_NEAR(glm::dot(cam.forward(), glm::normalize(glm::vec3(-3, -10, -8))), 1.0f, 1e-5f);
    // The direction alone would also hold for a camera rolled upside down.
    EXPECT_GT(cam.up().y, 0.0f);
}

}  // namespace
}  // namespace sp
