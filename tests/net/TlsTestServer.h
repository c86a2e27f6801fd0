#pragma once
#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sp::test {

/// A real HTTPS server on 127.0.0.1 (a free port) with a certificate made for the test, for
/// clients that trust only that certificate (caFile()). Add routes to server() before start().
/// It stops by itself when destroyed; handlers that stall should wait with waitForStop().
class TlsTestServer {
public:
    /// The certificate names these hosts (by default the loopback names).
    explicit TlsTestServer(std::vector<std::string> dnsNames = {"localhost"},
                           std::vector<std::string> ipAddresses = {"127.0.0.1"});
    ~TlsTestServer();
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    httplib::SSLServer& server() { return *server_; }
    void start();
    /// Stops serving; later connections are refused.
    void stop();
    int port() const { return port_; }
    std::string url(const std::string& path) const { return "https://127.0.0.1:" + std::to_string(port_) + path; }
    std::string caFile() const { return (dir_ / "cert.pem").string(); }
    const std::filesystem::path& dir() const { return dir_; }

    /// Blocks a handler for up to seconds, or until the server is stopping. True when stopping.
    bool waitForStop(double seconds);

private:
    std::filesystem::path dir_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable stopSignal_;
    bool stopping_ = false;
};

/// A TCP server on 127.0.0.1 that answers every connection with fixed bytes and closes it, or,
/// with hold, accepts connections and never answers (a stalled peer) until it is destroyed.
class RawTcpServer {
public:
    explicit RawTcpServer(std::string reply, bool hold = false);
    ~RawTcpServer();
    int port() const { return port_; }
    /// Connections accepted so far.
    int accepted() const { return accepted_; }

private:
    int listenFd_ = -1;
    int port_ = 0;
    std::string reply_;
    bool hold_ = false;
    std::vector<int> held_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

/// A loopback port that nothing listens on (bound then closed).
int closedLoopbackPort();

}  // namespace sp::test
