#pragma once
#include <string>

namespace sp {

class FontFace;

/// The faces every UI text is measured and drawn with: a regular and a bold one, read from the
/// font files the game names. The program loads them once at start, the same way headless and
/// windowed, so layout measures exactly what the renderer draws. Either face stands in for a
/// missing other; with neither, layout falls back to an estimate and texts are not drawn.
class UiFonts {
public:
    /// Reads the two files (a path already loaded is not read again). A file that cannot be
    /// read is an error line, once per path; false when neither face is there afterwards.
    static bool load(const std::string& regularPath, const std::string& boldPath);
    /// The face for a text, or null when no font is loaded.
    static const FontFace* face(bool bold);
    /// How many font files have been read since the start (or the last unload).
    static int filesRead();
    /// Forgets both faces (tests).
    static void unload();
};

}  // namespace sp
