#pragma once
#include <atomic>
#include <cstddef>
#include <deque>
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
///
/// Limits, so that no client can make it grow or stall it for others: a request with more than
/// maxHeaderCount headers or more than maxHeaderBytes of them is answered 431, a body over
/// maxBodyBytes 413 (before it is read), both with the connection closed. Connections are served by
/// a fixed pool of workers; one that sends nothing is dropped after readTimeoutSeconds, one kept
/// alive after keepAliveSeconds of silence, so idle connections free their worker within a second or
/// two. Memory stays bounded: it keeps counts and the last kSeenKept requests, never a body.
class ServicesServer {
public:
    struct Config {
        std::string certPath;
        std::string keyPath;
        std::string dataDir;
        int port = 8443;  ///< 0: any free port
        std::size_t maxHeaderCount = 64;
        std::size_t maxHeaderBytes = 16 * 1024;  ///< names and values together
        std::size_t maxBodyBytes = 64 * 1024;
        std::size_t workers = 32;
        int readTimeoutSeconds = 1;   ///< waiting for a request (or the TLS handshake) to arrive
        int writeTimeoutSeconds = 2;
        int keepAliveSeconds = 1;     ///< a kept-alive connection that stays silent this long is closed
    };
    /// Requests kept for seen().
    static constexpr std::size_t kSeenKept = 64;
    /// What one request asked (for the log and for tests); the body only by its size.
    struct Seen {
        std::string method;
        std::string path;
        std::string contentType;
        std::size_t bodyBytes = 0;
        int status = 0;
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
    /// The last requests answered (at most kSeenKept), oldest first.
    std::vector<Seen> seen() const;
    /// Requests answered since the start, and how many of them were refused by a limit.
    std::size_t requestCount() const;
    std::size_t refusedCount() const;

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
    std::deque<Seen> seen_;
    std::size_t requests_ = 0;
    std::size_t refused_ = 0;
};

}  // namespace sp
