// sunpetal-services: the device service, the game-data server and a remote-config document over
// HTTPS on a loopback port, for playing and testing the game on this machine.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "services/SelfSignedCertificate.h"
#include "services/ServicesServer.h"

#ifndef SUNPETAL_SERVICES_DATA
// A relative path, so the default data folder is looked up from the directory the program is
// started in, unless the build defines the macro itself.
#define SUNPETAL_SERVICES_DATA "services/data"
#endif

namespace {

// A signal handler may portably write little more than a volatile sig_atomic_t, so the handler
// only sets this flag and the loop in main polls it.
volatile std::sig_atomic_t quit = 0;
void onSignal(int) { quit = 1; }

// Returns 2 so that a caller can print the reason and leave main in one statement; a null why
// prints the help text alone.
int usage(const char* why) {
    if (why) std::fprintf(stderr, "sunpetal-services: %s\n", why);
    std::fprintf(stderr,
                 "usage: sunpetal-services [--port N] [--address A] [--tls-dir DIR] [--data DIR] [--web DIR]\n"
                 "  --port N      port on 127.0.0.1 (default 8443; 0 picks a free one)\n"
                 "  --address A   listen on address A instead of 127.0.0.1 (0.0.0.0: every network of\n"
                 "                this machine; anyone on them reaches the services and the page)\n"
                 "  --tls-dir DIR folder of cert.pem and key.pem; a self-signed pair for 127.0.0.1 and\n"
                 "                localhost is made there when missing (default sunpetal-services-tls)\n"
                 "  --data DIR    folder of game-data-<id>.json and remote-config.json\n"
                 "  --web DIR     also serve the browser build's page folder at / (build-web/page)\n"
                 "The game trusts the server with \"services\": {\"ca_file\": \"DIR/cert.pem\"}.\n");
    return 2;
}

// Accepts a whole decimal number from 0 to 65535 and leaves port untouched otherwise. "8443x"
// fails because end stops at the x, an empty string because end never moves, and a number too big
// for long because strtol then returns its largest value, which is above 65535.
bool parsePort(const char* text, int& port) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 65535) return false;
    port = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    sp::ServicesServer::Config config;
    std::string webDir;
    std::string address = "127.0.0.1";
    config.dataDir = SUNPETAL_SERVICES_DATA;
    std::string tlsDir = "sunpetal-services-tls";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value but comes last matches none of the branches below and ends
        // in the final else, hence "incomplete" in its message.
        const bool hasValue = i + 1 < argc;
        // The comma operator drops the 2 from usage, so asking for help exits with 0.
        if (arg == "--help" || arg == "-h") return usage(nullptr), 0;
        if (arg == "--port" && hasValue) {
            if (!parsePort(argv[++i], config.port)) return usage("--port needs a number from 0 to 65535");
        } else if (arg == "--tls-dir" && hasValue) {
            tlsDir = argv[++i];
        } else if (arg == "--data" && hasValue) {
            config.dataDir = argv[++i];
        } else if (arg == "--web" && hasValue) {
            webDir = argv[++i];
        } else if (arg == "--address" && hasValue) {
            address = argv[++i];
        } else {
            return usage(("unknown or incomplete option " + arg).c_str());
        }
    }

    std::error_code ec;
    // This overload reports a failure through ec instead of throwing; a folder that is already
    // there is no error.
    std::filesystem::create_directories(tlsDir, ec);
    config.certPath = (std::filesystem::path(tlsDir) / "cert.pem").string();
    config.keyPath = (std::filesystem::path(tlsDir) / "key.pem").string();
    // A certificate works only with the key it was made from, so when either file is missing both
    // paths go to write.
    if (!std::filesystem::exists(config.certPath) || !std::filesystem::exists(config.keyPath)) {
        std::string error;
        if (!sp::SelfSignedCertificate{}.write(config.certPath, config.keyPath, &error)) {
            std::fprintf(stderr, "sunpetal-services: %s\n", error.c_str());
            return 1;
        }
        std::printf("sunpetal-services: made a self-signed certificate %s\n", config.certPath.c_str());
    }

    sp::ServicesServer server(config);
    server.serveWeb(webDir);
    server.listenOn(address);
    // The flush makes each line appear at once even when stdout is a pipe or a file, where it
    // would otherwise wait in the buffer.
    server.onRequest = [](const std::string& line) {
        std::printf("sunpetal-services: %s\n", line.c_str());
        std::fflush(stdout);
    };
    std::string error;
    if (!server.start(&error)) {
        std::fprintf(stderr, "sunpetal-services: %s\n", error.c_str());
        return 1;
    }
    // Installed after a successful start; until then SIGINT and SIGTERM keep their default action
    // and end the process.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    // The port is asked from the server, not from config, because with --port 0 the number is
    // known only after start.
    std::printf("sunpetal-services: listening on https://%s:%d (CA file %s, data %s)\n", address.c_str(),
                server.port(), config.certPath.c_str(), config.dataDir.c_str());
    if (!webDir.empty()) {
        std::printf("sunpetal-services: the page is at https://%s:%d/ (folder %s)\n", address.c_str(),
                    server.port(), webDir.c_str());
    }
    std::fflush(stdout);
    while (!quit) ::usleep(100 * 1000);
    // Stopping happens here and not in the handler, which may call only async-signal-safe
    // functions. The loop above notices the flag within about a tenth of a second.
    server.stop();
    std::printf("sunpetal-services: stopped\n");
    return 0;
}
