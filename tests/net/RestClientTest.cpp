// The REST client against real servers on 127.0.0.1: HTTPS with a certificate made by the test
// (the client trusts only it), plain HTTP on loopback, raw TCP that answers garbage.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Log.h"
#include "engine/net/RestClient.h"
#include "net/TlsTestServer.h"

namespace sp {
namespace {

using Clock = std::chrono::steady_clock;
using test::TlsTestServer;

/// What one request ended with; exactly one of the two callbacks sets it.
struct Outcome {
    int calls = 0;
    std::optional<std::string> body;
    std::optional<HttpError> error;
};

void sendTo(RestClient& client, HttpRequest request, Outcome& out) {
    client.send(
        std::move(request),
        [&out](const std::string& body) {
            ++out.calls;
            out.body = body;
        },
        [&out](const HttpError& e) {
            ++out.calls;
            out.error = e;
        });
}

HttpRequest get(const std::string& url) {
    HttpRequest r;
    r.url = url;
    return r;
}

/// Dispatches completions (as frames would) until done() or the time limit.
bool pumpUntil(RestClient& client, const std::function<bool()>& done, double seconds = 10.0) {
    const auto limit = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < limit) {
        client.dispatchCompletions();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

RestClientOptions trusting(const TlsTestServer& server) {
    RestClientOptions o;
    o.caFile = server.caFile();
    o.connectTimeoutSeconds = 2;
    o.timeoutSeconds = 5;
    return o;
}

class RestClientTest : public ::testing::Test {
protected:
    void SetUp() override { Log::setEcho(false); }
};

TEST_F(RestClientTest, GetAndFormPostReachTheServerAsSent) {
    TlsTestServer server;
    std::string getContentType = "unset", postBody, postContentType;
    bool getHadBody = true;
    server.server().Get("/ipAddress", [&](const httplib::Request& req, httplib::Response& res) {
        getContentType = req.get_header_value("Content-Type");
        getHadBody = !req.body.empty();
        res.set_content("{\"ip\":\"127.0.0.1\"}", "application/json");
    });
    server.server().Post("/store-device-id", [&](const httplib::Request& req, httplib::Response& res) {
        postBody = req.body;
        postContentType = req.get_header_value("Content-Type");
        res.set_content("stored", "text/plain");
    });
    server.start();
    RestClient client(trusting(server));

    Outcome got, posted;
    sendTo(client, get(server.url("/ipAddress")), got);
    HttpRequest post;
    post.method = HttpRequest::Method::Post;
    post.url = server.url("/store-device-id");
    post.contentType = "application/x-www-form-urlencoded";
    post.formFields = {{"radio_id", "9999"}, {"device_id", "a b&c=d"}};
    sendTo(client, post, posted);
    // Callbacks never run inside send().
    EXPECT_EQ(got.calls + posted.calls, 0);
    ASSERT_TRUE(pumpUntil(client, [&] { return got.calls && posted.calls; }));

    EXPECT_EQ(got.calls, 1);
    ASSERT_TRUE(got.body);
    EXPECT_EQ(*got.body, "{\"ip\":\"127.0.0.1\"}");
    EXPECT_EQ(getContentType, "");
    EXPECT_FALSE(getHadBody);
    EXPECT_EQ(posted.calls, 1);
    ASSERT_TRUE(posted.body) << posted.error->message;
    EXPECT_EQ(*posted.body, "stored");
    EXPECT_EQ(postBody, "radio_id=9999&device_id=a%20b%26c%3Dd");
    EXPECT_EQ(postContentType, "application/x-www-form-urlencoded");
    EXPECT_EQ(client.pending(), 0u);
}

TEST_F(RestClientTest, ErrorStatusesAndRedirectsAreFailures) {
    TlsTestServer server;
    server.server().Get("/500", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("boom", "text/plain");
    });
    server.server().Get("/404", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    server.server().Get("/moved", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("http://example.invalid/elsewhere");
    });
    server.start();
    RestClient client(trusting(server));
    const struct {
        const char* path;
        long status;
    } cases[] = {{"/500", 500}, {"/404", 404}, {"/moved", 302}};
    std::vector<Outcome> outs(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) sendTo(client, get(server.url(cases[i].path)), outs[i]);
    ASSERT_TRUE(pumpUntil(client, [&] { return client.pending() == 0; }));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].path);
        EXPECT_EQ(outs[i].calls, 1);
        ASSERT_TRUE(outs[i].error);
        EXPECT_EQ(outs[i].error->status, cases[i].status);
        EXPECT_EQ(outs[i].error->message, "HTTP status " + std::to_string(cases[i].status));
        EXPECT_NE(outs[i].error->stackTrace.find(cases[i].path), std::string::npos);
    }
}

TEST_F(RestClientTest, BrokenPeersFailWithoutHangingOrCrashing) {
    TlsTestServer good;
    good.server().Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
        good.waitForStop(20);
        res.set_content("late", "text/plain");
    });
    good.server().Get("/half", [](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(1000, "application/json", [](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset > 0) return false;  // closes the connection after the first part
            sink.write("{\"game\": [", 10);
            return true;
        });
    });
    good.start();
    TlsTestServer otherHost({"other.example"}, {});
    otherHost.server().Get("/x", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
    otherHost.start();
    test::RawTcpServer garbage("HTTP/1.1 garbage garbage\r\n\r\n\x01\x02\x03");

    const int closedPort = test::closedLoopbackPort();
    const struct {
        const char* what;
        std::string url;
        std::string caFile;
    } cases[] = {
        {"stalls past the time-out", good.url("/stall"), good.caFile()},
        {"closes mid-body", good.url("/half"), good.caFile()},
        {"certificate for another host", otherHost.url("/x"), otherHost.caFile()},
        {"certificate not trusted", otherHost.url("/x"), good.caFile()},
        {"answers garbage instead of TLS", "https://127.0.0.1:" + std::to_string(garbage.port()) + "/", good.caFile()},
        {"nothing listens", "https://127.0.0.1:" + std::to_string(closedPort) + "/", good.caFile()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RestClientOptions options;
        options.caFile = c.caFile;
        options.connectTimeoutSeconds = 1;
        options.timeoutSeconds = 0.5;
        RestClient client(options);
        Outcome out;
        const auto start = Clock::now();
        sendTo(client, get(c.url), out);
        ASSERT_TRUE(pumpUntil(client, [&] { return out.calls > 0; }));
        EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 3.0);
        EXPECT_EQ(out.calls, 1);
        ASSERT_TRUE(out.error);
        EXPECT_FALSE(out.error->message.empty());
        EXPECT_FALSE(out.body);
    }
}

TEST_F(RestClientTest, RefusedUrlsFailAtTheNextDispatchWithoutNetwork) {
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://example.com/x", true},
        {"HTTPS://example.com/x", true},
        {"http://127.0.0.1:8080/x", true},
        {"http://127.1.2.3/x", true},
        {"http://localhost/x", true},
        {"http://[::1]:99/x", true},
        {"http://example.com/x", false},
        {"http://128.0.0.1/x", false},
        {"http://localhost.example.com/x", false},
        {"ftp://127.0.0.1/x", false},
        {"file:///etc/passwd", false},
        {"https://user:secret@example.com/x", false},
        {"/ipAddress", false},
        {"", false},
    };
    RestClient client;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::string why;
        EXPECT_EQ(RestClient::urlAllowed(c.url, &why), c.allowed) << why;
        if (c.allowed) continue;
        Outcome out;
        sendTo(client, get(c.url), out);
        EXPECT_EQ(out.calls, 0);
        client.dispatchCompletions();
        EXPECT_EQ(out.calls, 1);
        ASSERT_TRUE(out.error);
        EXPECT_EQ(out.error->message.rfind("request refused: ", 0), 0u) << out.error->message;
    }
}

TEST_F(RestClientTest, PlainHttpToLoopbackWorks) {
    httplib::Server plain;
    plain.Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("fine", "text/plain"); });
    const int port = plain.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { plain.listen_after_bind(); });
    Outcome out;
    bool done = false;
    {
        RestClient client;  // gone (its connections closed) before the server stops
        sendTo(client, get("http://127.0.0.1:" + std::to_string(port) + "/ok"), out);
        done = pumpUntil(client, [&] { return out.calls > 0; });
    }
    plain.stop();
    serving.join();
    ASSERT_TRUE(done);
    ASSERT_TRUE(out.body);
    EXPECT_EQ(*out.body, "fine");
}

TEST_F(RestClientTest, ThrowingSuccessCallbackReachesTheFailureCallback) {
    TlsTestServer server;
    server.server().Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    server.start();
    RestClient client(trusting(server));
    int successes = 0;
    std::optional<HttpError> failure;
    client.send(
        get(server.url("/ok")),
        [&](const std::string&) {
            ++successes;
            throw std::runtime_error("cannot use the answer");
        },
        [&](const HttpError& e) { failure = e; });
    ASSERT_TRUE(pumpUntil(client, [&] { return failure.has_value(); }));
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failure->message, "cannot use the answer");
    EXPECT_EQ(failure->status, 200);

    // A failure callback that throws is logged, not propagated.
    LogCapture log;
    client.send(get("http://example.com/"), nullptr, [](const HttpError&) { throw std::runtime_error("oops"); });
    EXPECT_NO_THROW(client.dispatchCompletions());
    EXPECT_EQ(log.errorCount(), 1);
}

TEST_F(RestClientTest, OversizedBodyFails) {
    TlsTestServer server;
    server.server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(10000, 'x'), "text/plain");
    });
    server.start();
    RestClientOptions options = trusting(server);
    options.maxBodyBytes = 4096;
    RestClient client(options);
    Outcome out;
    sendTo(client, get(server.url("/big")), out);
    ASSERT_TRUE(pumpUntil(client, [&] { return out.calls > 0; }));
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->message, "the response body is larger than 4096 bytes");
}

TEST_F(RestClientTest, AStalledTransferDoesNotHoldBackOthersAndQuitIsPrompt) {
    TlsTestServer server;
    server.server().Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
        server.waitForStop(30);
        res.set_content("late", "text/plain");
    });
    server.server().Get("/ok", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    server.start();
    auto client = std::make_unique<RestClient>(RestClientOptions{server.caFile(), 5, 60});
    Outcome stalled1, stalled2, quick;
    sendTo(*client, get(server.url("/stall")), stalled1);
    sendTo(*client, get(server.url("/stall")), stalled2);
    sendTo(*client, get(server.url("/ok")), quick);
    ASSERT_TRUE(pumpUntil(*client, [&] { return quick.calls > 0; }));
    ASSERT_TRUE(quick.body);
    EXPECT_EQ(client->pending(), 2u);
    // Give the stalled transfers time to be in flight, then quit.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = Clock::now();
    client.reset();
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.0);
    EXPECT_EQ(stalled1.calls + stalled2.calls, 0);

    // Sends after shutdown fail at the next dispatch.
    RestClient late;
    late.shutdown();
    Outcome after;
    sendTo(late, get(server.url("/ok")), after);
    late.dispatchCompletions();
    ASSERT_TRUE(after.error);
    EXPECT_EQ(after.error->message, "the REST client has shut down");
}

TEST_F(RestClientTest, DebugLoggingNamesTheRequestButNeverTheFormOrQuery) {
    TlsTestServer server;
    server.server().Post("/store", [](const httplib::Request&, httplib::Response& res) { res.set_content("k", "text/plain"); });
    server.start();
    RestClient client(trusting(server));
    LogCapture log;
    HttpRequest post;
    post.method = HttpRequest::Method::Post;
    post.url = server.url("/store?token=hidden");
    post.formFields = {{"device_id", "secret-id"}};
    post.debugLogging = true;
    Outcome out;
    sendTo(client, post, out);
    ASSERT_TRUE(pumpUntil(client, [&] { return out.calls > 0; }));
    EXPECT_TRUE(log.contains("rest: POST " + server.url("/store") + " -> ok, 1 bytes"));
    for (const auto& line : log.texts()) {
        EXPECT_EQ(line.find("secret-id"), std::string::npos);
        EXPECT_EQ(line.find("hidden"), std::string::npos);
    }
}

}  // namespace
}  // namespace sp
