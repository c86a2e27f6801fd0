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
#include "net/StallingPeer.h"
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
using test::StallingPeer;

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
