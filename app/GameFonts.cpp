/*
 * Picks the first folder in a fixed list that has at least one of the two font files and hands the
 * paths to the engine.
 */
#include "app/GameFonts.h"

#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/text/UiFonts.h"

namespace sp {
namespace {

constexpr const char* kFolders[] = {
#ifdef __EMSCRIPTEN__
    "/fonts",  // embedded in the page
#endif
    "/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF",
    "/usr/share/fonts/dejavu-sans-fonts"};
constexpr const char* kRegular = "DejaVuSans.ttf";
constexpr const char* kBold = "DejaVuSans-Bold.ttf";

}  // namespace

bool GameFonts::load() {
    static bool reported = false;
    for (const char* folder : kFolders) {
        const std::filesystem::path dir(folder);
        std::error_code ec;
        // One face is enough, so a later folder with both is not reached; the error_code overload
        // makes an unreadable folder count as lacking the file instead of throwing.
        if (!std::filesystem::exists(dir / kBold, ec) && !std::filesystem::exists(dir / kRegular, ec)) continue;
        const auto path = [&](const char* file) {
            std::error_code e;
            return std::filesystem::exists(dir / file, e) ? (dir / file).string() : std::string();
        };
        // This result is final: if it is false, no further folder is tried.
        return UiFonts::load(path(kRegular), path(kBold));
    }
    // Later sessions in the process fail without repeating the line.
    if (!reported) {
        reported = true;
        Log::error("the UI font (DejaVu Sans) is not installed (fonts-dejavu-core); texts are measured by estimate "
                   "and not drawn");
    }
    return false;
}

}  // namespace sp
