/*
 * Opens the SDL audio device with a working and with an unknown driver, chosen through the
 * environment, and checks the result and the log.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/platform/sdl2/SdlAudioDevice.h"
#include "engine/core/Log.h"

namespace sp {
namespace {

TEST(SdlAudioDevice, OpensTheDummyDriver) {
    // Set before open(), since SDL reads the variable when it starts audio. The dummy driver needs
    // no sound hardware.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    LogCapture log;
    SdlAudioDevice device;
    EXPECT_TRUE(device.open());
    EXPECT_EQ(log.lines().size(), 0u);
}

TEST(SdlAudioDevice, WithoutADeviceItRunsSilentlyAfterOneLogLine) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    Log::setEcho(false);
    LogCapture log;
    {
        SdlAudioDevice device;
        EXPECT_FALSE(device.open());
        // The mixer must accept a clip even though no device was opened.
        device.mixer().play(1, AudioClip::fromSamples("x", std::vector<float>(10, 0.5f), 44100));
    }
    // Counted after the device is destroyed, so closing must not log either.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text.rfind("No audio device, running silently", 0), 0u);
    // Puts the working driver back for later tests in this process.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
}  // namespace sp
