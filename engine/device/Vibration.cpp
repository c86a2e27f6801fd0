/*
 * Filters vibration requests by duration and by the player's switch, then passes them to the
 * chosen back-end.
 */
#include "engine/device/Vibration.h"

#include <string>

#include "engine/core/Log.h"

namespace sp {

namespace {
VibrationBackend* g_backend = nullptr;
}  // namespace

void DesktopVibration::vibrate(int milliseconds) {
    Log::info("vibrate " + std::to_string(milliseconds) + " ms");
}

HeadlessVibration& Vibration::headless() {
    static HeadlessVibration recorder;
    return recorder;
}

// The pointer is kept without taking ownership, so the back-end must outlive its use here or be
// replaced first.
void Vibration::setBackend(VibrationBackend* backend) { g_backend = backend; }

VibrationBackend& Vibration::backend() { return g_backend ? *g_backend : headless(); }

namespace {
bool vibrationEnabled = true;
}  // namespace

void Vibration::setEnabled(bool on) { vibrationEnabled = on; }
bool Vibration::enabled() { return vibrationEnabled; }

void Vibration::vibrate(int milliseconds) {
    // Dropped requests never reach a back-end, so the headless recorder doesn't list them.
    if (milliseconds <= 0 || !vibrationEnabled) return;
    backend().vibrate(milliseconds);
}

}  // namespace sp
