// The REST client on the browser's fetch: the replay hooks keep the native contract (a recorded
// session replays), and a CA file, which the browser cannot be told to use, is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/net/RestClient.h"

namespace sp {
namespace {

HttpRequest get(std::string url) {
    HttpRequest r;
    r.url = std::move(url);
    return r;
}

TEST(FetchRestClient, ASourceAnswersInsteadOfTheNetwork) {
    RestClient client;
    // The source lambda captures these locals by reference, so the test can load a new batch into
    // next between dispatches. Returning it by move leaves next empty, and a later dispatch cannot
    // hand out the same batch twice.
    int asked = 0;
    std::vector<RestClient::Answer> next;
    client.setAnswerSource([&] {
        ++asked;
        return std::move(next);
    });
    std::vector<std::string> seen;
    // Requests are numbered from 1 in the order they are sent: /a is 1, /b is 2 and the ftp one is
    // 3. The answers below refer to them by these numbers.
    for (const char* url : {"https://example.invalid/a", "https://example.invalid/b", "ftp://refused/c"}) {
        client.send(
            get(url), [&seen, url](const std::string& body) { seen.push_back(std::string(url) + " ok " + body); },
            [&seen, url](const HttpError& e) { seen.push_back(std::string(url) + " failed " + e.message); });
    }
    EXPECT_EQ(client.pending(), 3u);
    EXPECT_EQ(client.dispatchCompletions(), 0);  // nothing answers but the source, not even a refusal
    // The source is asked once for the whole dispatch, not once per waiting request.
    EXPECT_EQ(asked, 1);
    // Request 2 is answered ahead of request 1, so the order in seen shows that callbacks follow
    // the source's order. The stray number 9 matches no request and is not counted, hence 2 from
    // three answers.
    RestClient::Answer b{2, false, "", HttpError{"HTTP status 503", "  at the record", 503}};
    RestClient::Answer a{1, true, "hello", {}};
    RestClient::Answer stray{9, true, "nobody waits", {}};
    next = {b, stray, a};
    EXPECT_EQ(client.dispatchCompletions(), 2);
    EXPECT_EQ(seen, (std::vector<std::string>{"https://example.invalid/b failed HTTP status 503",
                                              "https://example.invalid/a ok hello"}));
    // Request 3 has had no answer, so it goes on waiting.
    EXPECT_EQ(client.pending(), 1u);
    next = {a};  // already answered: dropped
    EXPECT_EQ(client.dispatchCompletions(), 0);
}

TEST(FetchRestClient, TheTapSeesEveryAnswerBeforeItsCallback) {
    RestClient client;
    std::vector<std::string> order;
    client.setAnswerTap([&](const RestClient::Answer& a) {
        order.push_back("tap " + std::to_string(a.request) + (a.ok ? " ok" : " failed: " + a.error.message));
    });
    client.send(get("ftp://example.invalid/x"), [&](const std::string&) { order.push_back("success"); },
                [&](const HttpError&) { order.push_back("failure"); });
    client.send(get("http://example.com/y"), [&](const std::string&) { order.push_back("success"); },
                [&](const HttpError&) { order.push_back("failure"); });
    // Both refusals are counted here, so they arrive through the dispatch like other answers.
    EXPECT_EQ(client.dispatchCompletions(), 2);
    // Stops the test on a wrong count, since the lines below index order directly.
    ASSERT_EQ(order.size(), 4u);
    // rfind with position 0 matches only at the start, making this a prefix test that leaves the
    // rest of the message open.
    EXPECT_EQ(order[0].rfind("tap 1 failed: request refused: ", 0), 0u) << order[0];
    EXPECT_EQ(order[1], "failure");
    EXPECT_EQ(order[2].rfind("tap 2 failed: request refused: plain http", 0), 0u) << order[2];
    EXPECT_EQ(order[3], "failure");
}

TEST(FetchRestClient, ACaFileIsRefusedWithTheReason) {
    // The marker text shows that a failed load leaves the output string alone.
    std::string pem = "untouched", why;
    EXPECT_FALSE(RestClient::loadCaFile("/etc/ssl/certs/ca-certificates.crt", pem, &why));
    EXPECT_EQ(pem, "untouched");
    EXPECT_NE(why.find("the browser's own certificate store"), std::string::npos) << why;
    EXPECT_FALSE(RestClient::loadCaFile("", pem, &why));
    EXPECT_EQ(why, "no file is named");
    EXPECT_FALSE(RestClient::loadCaFile("x.pem", pem));  // no reason asked for

    // A client given one anyway fails every request, before anything is sent.
    RestClientOptions options;
    options.caFile = "ca.pem";
    RestClient client(options);
    std::string failure;
    // The success callback writes a text that cannot pass the prefix check below, so a wrong
    // outcome shows up in the failure output.
    client.send(get("https://127.0.0.1:1/x"), [&](const std::string&) { failure = "succeeded"; },
                [&](const HttpError& e) { failure = e.message; });
    EXPECT_EQ(client.dispatchCompletions(), 1);
    EXPECT_EQ(failure.rfind("the CA file ca.pem cannot be used: the browser build trusts", 0), 0u) << failure;
}

}  // namespace
}  // namespace sp
