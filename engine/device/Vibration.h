#pragma once
#include <vector>

namespace sp {

/// Where vibration requests go: the headless back-end records them, the desktop one logs them.
class VibrationBackend {
  public:
    virtual ~VibrationBackend() = default;
    virtual void vibrate(int milliseconds) = 0;
};

/// Records every request (tests and headless runs).
class HeadlessVibration : public VibrationBackend {
  public:
    void vibrate(int milliseconds) override { calls_.push_back(milliseconds); }
    const std::vector<int>& calls() const { return calls_; }
    void clear() { calls_.clear(); }

  private:
    std::vector<int> calls_;
};

/// A desktop has no motor: writes one log line per request.
class DesktopVibration : public VibrationBackend {
  public:
    void vibrate(int milliseconds) override;
};

/// The device's vibration at its default strength. Main thread only.
class Vibration {
  public:
    /// Vibrates for the given time; a time of 0 or less, or vibration switched off, does nothing.
    static void vibrate(int milliseconds);
    /// The player's switch (on by default).
    static void setEnabled(bool on);
    static bool enabled();
    /// The back-end in use (null: the built-in headless recorder).
    static void setBackend(VibrationBackend* backend);
    static VibrationBackend& backend();
    /// The built-in headless recorder (the back-end until another one is set).
    static HeadlessVibration& headless();
};

}  // namespace sp
