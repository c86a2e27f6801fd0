#pragma once
#include <string>

namespace httplib {
class Server;
}

namespace sp {

/// Serves the browser build's page folder at / on server: its files only (no listing, no path
/// outside it), with the types browsers need for a WebAssembly page, and never cached, so a new
/// build shows on the next reload. False (with why) when dir is not a folder.
bool serveWebDirectory(httplib::Server& server, const std::string& dir, std::string* error);

}  // namespace sp
