#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sp {

/// The maker's two web services and a remote-config document, served over HTTPS on a loopback port
/// for development and tests:
///  - GET  /ipAddress                     -> {"ip":"<the caller's address>"}
///  - POST /store-device-id               form fields radio_id, device_id -> {"ip":"<address>"}
///  - GET  /video_games/production/<id>   -> the file game-data-<id>.json of the data folder
///  - GET  /remote-config                 -> the file remote-config.json of the data folder
///  - GET  /<file>                        -> with a web folder: the browser build's page and files
/// Files are read on every request, so edits show at once. It listens on 127.0.0.1 unless told
/// another address.
class ServicesServer {
public:
    struct Config {
        std::string certPath;
        std::string keyPath;
        std::string dataDir;
        int port = 8443;  ///< 0: any free port
    };
    /// What one request asked (for the log and for tests).
    struct Seen {
        std::string method;
        std::string path;
        std::string contentType;
        std::string body;
    };

    explicit ServicesServer(Config config);
    ~ServicesServer();
    ServicesServer(const ServicesServer&) = delete;
    ServicesServer& operator=(const ServicesServer&) = delete;

    /// Binds and starts serving on its own thread. False (with why) when the certificate cannot be
    /// loaded or the port cannot be bound.
    bool start(std::string* error);
    /// Before start(): also serve the browser build's page folder at / ("" serves none).
    void serveWeb(std::string dir) { webDir_ = std::move(dir); }
    /// Before start(): listen on this address instead of 127.0.0.1 (another address opens the
    /// services, and the page, to that network).
    void listenOn(std::string address) { address_ = std::move(address); }
    const std::string& address() const { return address_; }
    void stop();
    int port() const { return port_; }
    std::vector<Seen> seen() const;

    /// Called (on a server thread) with one line per request; never with a device id.
    std::function<void(const std::string&)> onRequest;

private:
    struct Impl;
    Config config_;
    std::unique_ptr<Impl> impl_;
    std::thread thread_;
    int port_ = 0;
    std::string address_ = "127.0.0.1";
    std::string webDir_;
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
};

}  // namespace sp
