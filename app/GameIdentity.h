#pragma once

namespace sp {

/// How this game names itself to the system: the window title, the folder of its per-user data and
/// settings (and the program's name), and the phone package name the device stand-in answers with.
/// The engine takes each of them from here as a parameter.
struct GameIdentity {
    static constexpr const char* kTitle = "Sunpetal Diner";
    static constexpr const char* kFolder = "sunpetal-diner";
    static constexpr const char* kPackageName = "com.sunpetal.diner";
    /// Shown on the screen while the save file takes no writes.
    static constexpr const char* kSaveNotice = "Progress is not being saved";
    /// The least real time between two writes of the save (PrefStore's pacing): under one frame
    /// of a 60 Hz window, so a window still writes every frame that changed something, while a
    /// headless run playing a thousand frames a second writes a hundred times, not a thousand.
    static constexpr double kSaveIntervalSeconds = 0.010;
};

}  // namespace sp
