#pragma once
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace sp::test {

/// A peer on 127.0.0.1 that holds every connection it takes until it is destroyed:
///  - NeverAccepting: listens with a full queue, so a new connection is never taken;
///  - NeverAnswering: takes the connection, reads what comes, writes nothing;
///  - Dripping: answers a header that promises a large body, then one byte every 20 ms.
/// peerClosed() tells whether the client has since closed the connection it held.
class StallingPeer {
public:
    enum class Mode { NeverAccepting, NeverAnswering, Dripping };

    explicit StallingPeer(Mode mode);
    ~StallingPeer();
    StallingPeer(const StallingPeer&) = delete;
    StallingPeer& operator=(const StallingPeer&) = delete;

    /// A plain-http base URL of the peer (loopback http is allowed to the game's client).
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::string url() const { return base() + "/video_games/production/59"; }
    bool holdsConnection() const { return holding_; }
    bool peerClosed() const { return peerClosed_; }

private:
    void serve();

    Mode mode_;
    int listenFd_ = -1;
    int port_ = 0;
    int client_ = -1;
    std::vector<int> fillers_;
    std::atomic<bool> stopping_{false}, holding_{false}, peerClosed_{false};
    std::thread thread_;
};

}  // namespace sp::test
