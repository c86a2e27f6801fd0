/*
 * Mounts a folder of web files at the root of an httplib server, after checking that it exists and
 * setting the content types.
 */
#include "services/WebDirectory.h"

#include <httplib.h>

#include <filesystem>

namespace sp {

bool serveWebDirectory(httplib::Server& server, const std::string& dir, std::string* error) {
    std::error_code ec;
    // With the error_code overload, a missing or unreadable path gives false instead of throwing.
    if (!std::filesystem::is_directory(dir, ec)) {
        if (error) *error = "the web folder " + dir + " is not a folder (build it with scripts/build-web.sh)";
        return false;
    }
    // Browsers compile wasm while it downloads only when it arrives as application/wasm.
    server.set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
    server.set_file_extension_and_mimetype_mapping("js", "text/javascript");
    server.set_file_extension_and_mimetype_mapping("html", "text/html; charset=utf-8");
    // "/" serves index.html. The mount point rejects paths that leave the folder ("..") before reading any file.
    if (!server.set_mount_point("/", dir, {{"Cache-Control", "no-cache"}})) {
        if (error) *error = "the web folder " + dir + " cannot be served";
        return false;
    }
    return true;
}

}  // namespace sp
