// Quitting the REST client in every network state: the server is down, never accepts, never
// answers, drips its answer, or the host-name lookup itself hangs. In each, shutdown() must end the
// worker without waiting for the transfer: the peers below hold on until after shutdown() returned.
//
// The hanging lookup: libcurl here resolves with its threaded resolver (getaddrinfo on a thread of
// its own; it is not built with c-ares, so a resolver address cannot be set per transfer). This
// program therefore brings its own getaddrinfo, which the dynamic linker prefers to the C
// library's: for kStalledHost it blocks until the test lets it go, like a name server that never
// answers; every other name goes to the C library.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/net/RestClient.h"
#include "net/TlsTestServer.h"

namespace {

constexpr const char* kStalledHost = "stalled-dns.test";

/// The state of the hanging lookup, shared with getaddrinfo below.
struct StalledLookup {
    std::mutex mutex;
    std::condition_variable changed;
    int entered = 0;
    int returned = 0;
    bool released = false;
    bool gaveUp = false;  // set when it waited its longest without being let go
};
StalledLookup& stalled() {
    static StalledLookup s;
    return s;
}

}  // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
    using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (node == nullptr || std::strcmp(node, kStalledHost) != 0) return real(node, service, hints, res);
    StalledLookup& s = stalled();
    std::unique_lock lock(s.mutex);
    ++s.entered;
    s.changed.notify_all();
    if (!s.changed.wait_for(lock, std::chrono::seconds(30), [&] { return s.released; })) s.gaveUp = true;
    ++s.returned;
    s.changed.notify_all();
    return EAI_AGAIN;
}

namespace sp {
namespace {

using Clock = std::chrono::steady_clock;

int loopbackListener(int backlog, int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return -1;
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    ::listen(fd, backlog);
    return fd;
}

/// A peer on 127.0.0.1 that holds every connection it takes until it is destroyed:
///  - NeverAccepting: listens with a full queue, so a new connection is never taken;
///  - NeverAnswering: takes the connection, reads what comes, writes nothing;
///  - Dripping: answers a header that promises a large body, then one byte every 20 ms.
/// peerClosed() tells whether the client has since closed the connection it held.
class StallingPeer {
public:
    enum class Mode { NeverAccepting, NeverAnswering, Dripping };

    explicit StallingPeer(Mode mode) : mode_(mode) {
        listenFd_ = loopbackListener(mode == Mode::NeverAccepting ? 0 : 8, port_);
        if (mode == Mode::NeverAccepting) {
            // Fill the accept queue: later handshakes get no answer at all.
            for (int i = 0; i < 4; ++i) {
                const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
                sockaddr_in addr{};
                addr.sin_family = AF_INET;
                addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                addr.sin_port = htons(static_cast<uint16_t>(port_));
                ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
                fillers_.push_back(fd);
            }
            return;
        }
        thread_ = std::thread([this] { serve(); });
    }
    ~StallingPeer() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
        for (int fd : fillers_) ::close(fd);
        if (client_ >= 0) ::close(client_);
        ::close(listenFd_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/video_games/production/59"; }
    bool holdsConnection() const { return holding_; }
    bool peerClosed() const { return peerClosed_; }

private:
    void serve() {
        while (!stopping_ && client_ < 0) {
            pollfd p{listenFd_, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) client_ = ::accept(listenFd_, nullptr, nullptr);
        }
        if (client_ < 0) return;
        holding_ = true;
        bool answered = false;
        while (!stopping_) {
            pollfd p{client_, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                char buffer[4096];
                const ssize_t n = ::recv(client_, buffer, sizeof buffer, 0);
                if (n <= 0) peerClosed_ = true;
            }
            if (mode_ == Mode::Dripping && !peerClosed_) {
                static constexpr char kHead[] = "HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n";
                const ssize_t sent = answered ? ::send(client_, "x", 1, MSG_NOSIGNAL)
                                              : ::send(client_, kHead, sizeof kHead - 1, MSG_NOSIGNAL);
                answered = true;
                if (sent < 0) peerClosed_ = true;
            }
        }
    }

    Mode mode_;
    int listenFd_ = -1;
    int port_ = 0;
    int client_ = -1;
    std::vector<int> fillers_;
    std::atomic<bool> stopping_{false}, holding_{false}, peerClosed_{false};
    std::thread thread_;
};

bool waitFor(const std::function<bool()>& done, double seconds = 10.0) {
    const auto limit = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < limit) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
}

/// Sends one GET; counts its callbacks (none may run: shutdown drops them).
void sendCounted(RestClient& client, const std::string& url, int& calls) {
    HttpRequest request;
    request.url = url;
    client.send(std::move(request), [&calls](const std::string&) { ++calls; }, [&calls](const HttpError&) { ++calls; });
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

class RestClientQuit : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setEcho(false);
        // A proxy from the environment would take the lookups of the stalled host's name.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            ::unsetenv(name);
    }
};

TEST_F(RestClientQuit, ShutdownLeavesAHangingHostNameLookupBehind) {
    RestClient client(RestClientOptions{"", 30, 60});
    int calls = 0;
    sendCounted(client, std::string("https://") + kStalledHost + "/video_games/production/59", calls);
    StalledLookup& s = stalled();
    {
        std::unique_lock lock(s.mutex);
        ASSERT_TRUE(s.changed.wait_for(lock, std::chrono::seconds(10), [&] { return s.entered == 1; }));
    }
    const auto start = Clock::now();
    client.shutdown();
    const double quit = secondsSince(start);
    {
        std::lock_guard lock(s.mutex);
        // shutdown() returned while the lookup still hangs, and the worker had ended.
        EXPECT_EQ(s.returned, 0);
        EXPECT_FALSE(s.gaveUp);
        s.released = true;
    }
    EXPECT_TRUE(client.workerEnded());
    EXPECT_EQ(calls, 0);
    s.changed.notify_all();
    {
        // The resolver's thread, left behind by libcurl, ends by itself once the lookup returns.
        std::unique_lock lock(s.mutex);
        ASSERT_TRUE(s.changed.wait_for(lock, std::chrono::seconds(10), [&] { return s.returned == 1; }));
    }
    std::printf("quit with a hanging lookup: %.3f s\n", quit);
}

TEST_F(RestClientQuit, ShutdownEndsTransfersToPeersThatStall) {
    struct Case {
        const char* name;
        StallingPeer::Mode mode;
    };
    const Case cases[] = {
        {"never accepting", StallingPeer::Mode::NeverAccepting},
        {"never answering", StallingPeer::Mode::NeverAnswering},
        {"dripping", StallingPeer::Mode::Dripping},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StallingPeer peer(c.mode);
        RestClient client(RestClientOptions{"", 30, 60});
        int calls = 0;
        sendCounted(client, peer.url(), calls);
        if (c.mode == StallingPeer::Mode::NeverAccepting) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the handshake is under way
        } else {
            ASSERT_TRUE(waitFor([&] { return peer.holdsConnection(); }));
        }
        client.dispatchCompletions();
        ASSERT_EQ(client.pending(), 1u);  // still in flight
        const auto start = Clock::now();
        client.shutdown();
        const double quit = secondsSince(start);
        EXPECT_TRUE(client.workerEnded());
        EXPECT_EQ(calls, 0);
        // The transfer was ended, not left running: the client closed its side.
        if (c.mode != StallingPeer::Mode::NeverAccepting) {
            EXPECT_TRUE(waitFor([&] { return peer.peerClosed(); }));
        }
        std::printf("quit, server %s: %.3f s\n", c.name, quit);
    }
}

TEST_F(RestClientQuit, ShutdownWithTheServerDownOrNothingSent) {
    {
        RestClient client(RestClientOptions{"", 30, 60});
        int calls = 0;
        sendCounted(client, "http://127.0.0.1:" + std::to_string(test::closedLoopbackPort()) + "/x", calls);
        client.shutdown();
        EXPECT_TRUE(client.workerEnded());
    }
    RestClient idle;
    idle.shutdown();
    EXPECT_TRUE(idle.workerEnded());
}

}  // namespace
}  // namespace sp
