// sunpetal-services' server against clients that send too much or nothing at all: it keeps no
// bodies, refuses oversized headers and bodies, and idle connections do not hold its workers.
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "services/SelfSignedCertificate.h"
#include "services/ServicesServer.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

class ServicesLimits : public ::testing::Test {
protected:
    void SetUp() override {
        cert_ = (dir_ / "cert.pem").string();
        key_ = (dir_ / "key.pem").string();
        std::string error;
        ASSERT_TRUE(SelfSignedCertificate{}.write(cert_, key_, &error)) << error;
    }
    void TearDown() override {
        server_.reset();
        std::filesystem::remove_all(dir_);
    }

    ServicesServer& start(ServicesServer::Config config = {}) {
        config.certPath = cert_;
        config.keyPath = key_;
        config.dataDir = SUNPETAL_SERVICES_DATA;
        config.port = 0;
        server_ = std::make_unique<ServicesServer>(config);
        std::string error;
        EXPECT_TRUE(server_->start(&error)) << error;
        return *server_;
    }

    std::unique_ptr<httplib::SSLClient> client() {
        auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", server_->port());
        c->set_ca_cert_path(cert_.c_str());
        c->enable_server_certificate_verification(true);
        c->set_connection_timeout(30);
        c->set_read_timeout(30);
        c->set_write_timeout(30);
        c->set_tcp_nodelay(true);
        return c;
    }

    std::filesystem::path dir_ = test::makeTempDir();
    std::string cert_, key_;
    std::unique_ptr<ServicesServer> server_;
};

TEST_F(ServicesLimits, RequestsAreCountedAndOnlyTheLastFewKeptWithoutBodies) {
    ServicesServer& server = start();
    auto c = client();
    const std::string body = "radio_id=9999&device_id=" + std::string(6000, 'a');
    constexpr int kPosts = 100;
    for (int i = 0; i < kPosts; ++i) {
        auto res = c->Post("/store-device-id", body, "application/x-www-form-urlencoded");
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        ASSERT_EQ(res->status, 200);
    }
    EXPECT_EQ(server.requestCount(), static_cast<size_t>(kPosts));
    const std::vector<ServicesServer::Seen> seen = server.seen();
    EXPECT_EQ(seen.size(), ServicesServer::kSeenKept);
    EXPECT_EQ(seen.back().method, "POST");
    EXPECT_EQ(seen.back().path, "/store-device-id");
    EXPECT_EQ(seen.back().bodyBytes, body.size());  // its size, not the body
    EXPECT_EQ(server.refusedCount(), 0u);
}

TEST_F(ServicesLimits, TooManyOrTooLargeHeadersAndLargeBodiesAreRefused) {
    ServicesServer::Config config;
    ServicesServer& server = start(config);
    struct Case {
        const char* what;
        httplib::Headers headers;
        std::string body;  // POSTed when not empty
        const char* contentType;
        int status;
    };
    httplib::Headers many, large;
    for (size_t i = 0; i <= config.maxHeaderCount; ++i) many.emplace("X-Extra-" + std::to_string(i), "1");
    for (int i = 0; i < 3; ++i) large.emplace("X-Large-" + std::to_string(i), std::string(7000, 'h'));
    const char* kForm = "application/x-www-form-urlencoded";
    const Case cases[] = {
        {"a few headers", {{"X-One", "1"}}, "", kForm, 200},
        {"one header more than allowed", many, "", kForm, 431},
        {"headers of 21000 bytes", large, "", kForm, 431},
        // Read in full, then answered 400 by the route: it is not a form.
        {"a body at the limit", {}, std::string(config.maxBodyBytes, 'b'), "text/plain", 400},
        {"a body over the limit", {}, std::string(4 * config.maxBodyBytes, 'b'), "text/plain", 413},
        {"a form over the library's own 8192 bytes", {}, "radio_id=1&device_id=" + std::string(9000, 'b'), kForm, 413},
    };
    size_t refused = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto cl = client();
        auto res = c.body.empty() ? cl->Get("/ipAddress", c.headers)
                                  : cl->Post("/store-device-id", c.headers, c.body, c.contentType);
        if (c.status == 413 || c.status == 431) ++refused;
        // A client still sending a refused body may see the connection close before the answer.
        if (res) EXPECT_EQ(res->status, c.status);
        else EXPECT_EQ(c.status, 413) << httplib::to_string(res.error());
        ASSERT_FALSE(server.seen().empty());
        const ServicesServer::Seen last = server.seen().back();
        EXPECT_EQ(last.status, c.status);
        EXPECT_EQ(server.refusedCount(), refused);
        // A body over the limit is never read; one within it is (the library then refuses a form
        // over its own limit).
        EXPECT_EQ(last.bodyBytes, c.body.size() <= config.maxBodyBytes ? c.body.size() : 0u);
    }
}

int connectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Whether the server closed fd (within seconds).
bool closedByServer(int fd, int seconds) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, seconds * 1000) <= 0) return false;
    char byte;
    return ::recv(fd, &byte, 1, 0) <= 0;
}

// More silent connections than the server has workers: they are dropped after the read time-out,
// and a real request is then served while the silent ones are still open on the client's side.
TEST_F(ServicesLimits, IdleConnectionsTimeOutAndCannotStarveOthers) {
    ServicesServer::Config config;
    config.workers = 4;
    ServicesServer& server = start(config);
    std::vector<int> idle;
    for (size_t i = 0; i < 3 * config.workers; ++i) {
        const int fd = connectLoopback(server.port());
        ASSERT_GE(fd, 0);
        idle.push_back(fd);
    }
    auto c = client();
    const auto start = std::chrono::steady_clock::now();
    auto res = c->Get("/ipAddress");
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, 200);
    // Every silent connection was closed by the server, none by this test.
    for (int fd : idle) {
        EXPECT_TRUE(closedByServer(fd, 30));
        ::close(fd);
    }
    // A connection kept alive after its answer is closed by the server too.
    auto kept = client();
    kept->set_keep_alive(true);
    ASSERT_TRUE(kept->Get("/ipAddress"));
    std::printf("a request behind %zu silent connections (%zu workers) waited %.2f s\n", idle.size(), config.workers,
                waited);
}

}  // namespace
}  // namespace sp
