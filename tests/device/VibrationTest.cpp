/*
 * Checks that vibration requests go to the back end currently set, and that a null back end
 * selects the shared headless recorder.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Log.h"
#include "engine/device/Vibration.h"

namespace sp {
namespace {

TEST(VibrationTest, HeadlessBackEndRecordsEachRequestAndIgnoresEmptyOnes) {
    Vibration::setBackend(nullptr);
    // The recorder outlives a single test, so earlier requests must be dropped first.
    Vibration::headless().clear();
    Vibration::vibrate(30);
    Vibration::vibrate(0);
    Vibration::vibrate(-5);
    Vibration::vibrate(30);
    EXPECT_EQ(Vibration::headless().calls(), (std::vector<int>{30, 30}));
}

TEST(VibrationTest, DesktopBackEndLogsARequest) {
    Log::setEcho(false);
    LogCapture log;
    DesktopVibration desktop;
    Vibration::setBackend(&desktop);
    Vibration::vibrate(30);
    // The back end is held by pointer, so it is unset before the local object goes away.
    Vibration::setBackend(nullptr);
    EXPECT_TRUE(log.contains("vibrate 30 ms"));
}

}  // namespace
}  // namespace sp
