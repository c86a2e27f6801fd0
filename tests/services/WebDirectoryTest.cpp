/*
 * Checks over real TLS requests which files the services server hands out, and on which address it
 * listens. The fixture first writes a certificate, a key, a page folder and a secret file beside
 * that folder into a temporary folder. Each test then calls start, which sets the page folder and
 * the address before starting the server, and asks for paths through get. The returned pointer
 * owns the server, so a test keeps it for as long as it sends requests.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "services/SelfSignedCertificate.h"
#include "services/ServicesServer.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

// Binary mode keeps every byte as given, zero bytes included. The temporary stream closes at the
// end of the statement, so the file is complete on return.
void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A server with a page folder (index.html, a WebAssembly file, a script) next to a file that
// must stay out of reach, and a certificate of its own.
class WebDirectory : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(SelfSignedCertificate{}.write((dir_ / "cert.pem").string(), (dir_ / "key.pem").string(), &error))
            << error;
        std::filesystem::create_directories(dir_ / "page");
        writeFile(dir_ / "page" / "index.html", "<!doctype html><title>page</title>");
        // The length 8 is needed because the text begins with a zero byte: built from the bare
        // literal, the string would end there and be empty.
        writeFile(dir_ / "page" / "game.wasm", std::string("\0asm\1\0\0\0", 8));
        writeFile(dir_ / "page" / "game.js", "var Module = {};");
        writeFile(dir_ / "secret.txt", "not for the network");
    }
    // Port 0 lets the system pick a free port, so tests must ask port() after the start. A failed
    // start gives a null pointer, and the reason goes to error if the caller passed one.
    std::unique_ptr<ServicesServer> start(const std::string& web, const std::string& address = "127.0.0.1",
                                          std::string* error = nullptr) {
        auto server = std::make_unique<ServicesServer>(ServicesServer::Config{
            (dir_ / "cert.pem").string(), (dir_ / "key.pem").string(), SUNPETAL_SERVICES_DATA, 0});
        server->serveWeb(web);
        server->listenOn(address);
        std::string why;
        if (!server->start(&why)) {
            if (error) *error = why;
            return nullptr;
        }
        return server;
    }
    // A result that tests false means no answer came at all; a 404 is still an answer and tests
    // true.
    static httplib::Result get(const std::string& host, int port, const std::string& path) {
        httplib::SSLClient client(host, port);
        client.enable_server_certificate_verification(false);  // the test's own certificate
        client.set_connection_timeout(5);
        client.set_read_timeout(5);
        return client.Get(path.c_str());
    }

    std::filesystem::path dir_ = test::makeTempDir();
};

TEST_F(WebDirectory, ServesThePageFolderBesideTheServicesAndNothingOutsideIt) {
    auto server = start((dir_ / "page").string());
    ASSERT_TRUE(server);
    struct Case {
        const char* path;
        int status;
        const char* type;  // "" when not checked
        const char* body;  // "" when not checked
    };
    const Case cases[] = {
        {"/", 200, "text/html; charset=utf-8", "<!doctype html><title>page</title>"},
        {"/index.html", 200, "text/html; charset=utf-8", "<!doctype html><title>page</title>"},
        {"/game.wasm", 200, "application/wasm", ""},
        {"/game.js", 200, "text/javascript", "var Module = {};"},
        {"/missing.js", 404, "", ""},
        {"/../secret.txt", 404, "", ""},
        {"/%2e%2e/secret.txt", 404, "", ""},
        {"/remote-config", 200, "application/json", ""},  // the services answer as before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto res = get("127.0.0.1", server->port(), c.path);
        ASSERT_TRUE(res) << httplib::to_string(res.error());
        EXPECT_EQ(res->status, c.status);
        if (*c.type) {
            EXPECT_EQ(res->get_header_value("Content-Type"), c.type);
        }
        if (*c.body) {
            EXPECT_EQ(res->body, c.body);
        }
        // Checked for every case, so an error page that leaked the secret would fail as well.
        EXPECT_EQ(res->body.find("not for the network"), std::string::npos);
    }
}

TEST_F(WebDirectory, WithoutAPageFolderNoFileIsServed) {
    auto server = start("");
    ASSERT_TRUE(server);
    auto res = get("127.0.0.1", server->port(), "/index.html");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
}

TEST_F(WebDirectory, AMissingPageFolderStopsTheStartWithAClearError) {
    std::string error;
    EXPECT_FALSE(start((dir_ / "no-such-folder").string(), "127.0.0.1", &error));
    EXPECT_NE(error.find("is not a folder"), std::string::npos) << error;
}

// Both requests use the same port, so only the address differs. A server bound to all addresses
// would answer the last request too and fail the test.
TEST_F(WebDirectory, ListensOnTheAddressItIsGivenOnly) {
    auto server = start((dir_ / "page").string(), "127.0.0.2");
    ASSERT_TRUE(server);
    EXPECT_EQ(server->address(), "127.0.0.2");
    auto there = get("127.0.0.2", server->port(), "/index.html");
    ASSERT_TRUE(there) << httplib::to_string(there.error());
    EXPECT_EQ(there->status, 200);
    EXPECT_FALSE(get("127.0.0.1", server->port(), "/index.html"));
}

}  // namespace
}  // namespace sp
