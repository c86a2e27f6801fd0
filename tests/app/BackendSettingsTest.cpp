// The "services" and "remote_config" sections of the settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "app/BackendSettings.h"
#include "services/SelfSignedCertificate.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

using nlohmann::json;

// One settings text that must be refused. The expected key includes its quotation marks, so
// "services" in quotes is not satisfied by an error that names "services.ca_file".
struct BadCase {
    const char* text;
    const char* key;  ///< what the error must name
};

/// Every case is refused with an error that names its key.
template <class Reader, size_t N>
void expectRefused(Reader read, const BadCase (&cases)[N]) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            // Only BackendSettingsError is caught below. Any other exception, whether from parsing
            // the case or from the reader, leaves this function and fails the test.
            read(json::parse(c.text));
            ADD_FAILURE() << "accepted";
        } catch (const BackendSettingsError& e) {
            EXPECT_NE(std::string(e.what()).find(c.key), std::string::npos) << e.what();
        }
    }
}

TEST(BackendSettings, ServicesSectionReadsEveryKey) {
    const auto dir = test::makeTempDir();
    const std::string ca = (dir / "ca.pem").string();
    std::string error;
    // The CA file is checked while the section is read, so the test needs a real certificate on
    // disk and not just a plausible path.
    ASSERT_TRUE(SelfSignedCertificate{}.write(ca, (dir / "key.pem").string(), &error)) << error;
    // The two timeouts are given as a fraction and as a whole number on purpose of coverage: both
    // JSON number kinds must be read as doubles.
    const ServicesSettings s = readServicesSettings(json{{"device_service", "https://127.0.0.1:8443"},
                                                         {"game_data_server", "https://games.example.com"},
                                                         {"ca_file", ca},
                                                         {"connect_timeout_seconds", 2.5},
                                                         {"timeout_seconds", 20}});
    EXPECT_EQ(s.deviceService, "https://127.0.0.1:8443");
    EXPECT_EQ(s.gameDataServer, "https://games.example.com");
    EXPECT_EQ(s.caFile, ca);
    EXPECT_DOUBLE_EQ(s.connectTimeoutSeconds, 2.5);
    EXPECT_DOUBLE_EQ(s.timeoutSeconds, 20.0);

    // Every key is optional: an empty section is accepted, and the timeouts fall back to 5 and 15
    // seconds.
    const ServicesSettings none = readServicesSettings(json::object());
    EXPECT_EQ(none.deviceService, "");
    EXPECT_EQ(none.gameDataServer, "");
    EXPECT_EQ(none.caFile, "");
    EXPECT_DOUBLE_EQ(none.connectTimeoutSeconds, 5.0);
    EXPECT_DOUBLE_EQ(none.timeoutSeconds, 15.0);
    std::filesystem::remove_all(dir);
}

TEST(BackendSettings, BadServicesValuesNameTheirKey) {
    // A list in place of the object is blamed on the section itself. An unknown key is refused,
    // not skipped, so a slip like device_servce cannot quietly leave the default in force. Plain
    // http to example.com, another scheme and a URL with a user name and password are refused, as
    // are timeouts of zero, below zero, far too large or written as text.
    const BadCase cases[] = {
        {R"([])", "\"services\""},
        {R"({"device_servce": "https://x"})", "\"services.device_servce\""},
        {R"({"device_service": 5})", "\"services.device_service\""},
        {R"({"device_service": "http://example.com"})", "\"services.device_service\""},
        {R"({"game_data_server": "ftp://127.0.0.1"})", "\"services.game_data_server\""},
        {R"({"game_data_server": "https://user:pw@example.com"})", "\"services.game_data_server\""},
        {R"({"ca_file": ""})", "\"services.ca_file\""},
        {R"({"ca_file": "/no/such/file.pem"})", "\"services.ca_file\""},
        {R"({"connect_timeout_seconds": 0})", "\"services.connect_timeout_seconds\""},
        {R"({"connect_timeout_seconds": "5"})", "\"services.connect_timeout_seconds\""},
        {R"({"timeout_seconds": -1})", "\"services.timeout_seconds\""},
        {R"({"timeout_seconds": 1e9})", "\"services.timeout_seconds\""},
    };
    expectRefused(readServicesSettings, cases);
}

// A CA file is checked at start-up: only a regular, readable file with a PEM certificate is taken.
// None of these may block (a FIFO without a writer, a device that never ends).
TEST(BackendSettings, ACaFileMustBeAReadableFileWithACertificate) {
    const auto dir = test::makeTempDir();
    const std::string fifo = (dir / "ca.fifo").string();
    // An ordinary open of a FIFO for reading waits for a writer, and none ever comes here, so a
    // reader that did that would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string empty = (dir / "empty.pem").string();
    std::ofstream(empty).flush();
    const std::string truncated = (dir / "truncated.pem").string();
    // A begin line with no end line; the next file has both lines but no base64 between them.
    // Finding the markers is therefore not enough to accept a file.
    std::ofstream(truncated) << "-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIU\n";
    const std::string notBase64 = (dir / "garbled.pem").string();
    std::ofstream(notBase64) << "-----BEGIN CERTIFICATE-----\nMII*not base64*\n-----END CERTIFICATE-----\n";
    const std::string huge = (dir / "huge.pem").string();
    std::ofstream(huge).flush();
    // 17 MiB, or 17,825,792 bytes, in length only. The expected reason is the size, not the
    // missing certificate, so the size has to be judged first.
    ASSERT_EQ(::truncate(huge.c_str(), 17 * 1024 * 1024), 0);  // sparse: nothing is written
    const std::string inMissingFolder = (dir / "missing-folder" / "ca.pem").string();

    // The reason is a fragment of the message, which leaves the wording around it free to change.
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {fifo, "a FIFO"},
        {dir.string(), "a folder"},
        {"/dev/zero", "a device"},
        {"/etc/passwd", "no PEM certificate"},
        {(dir / "absent.pem").string(), "does not exist"},
        {inMissingFolder, "does not exist"},
        {empty, "no PEM certificate"},
        {truncated, "no PEM certificate"},
        {notBase64, "no PEM certificate"},
        {huge, "larger than"},
    };
    // The message must carry three things, checked one by one: the key, the path as it was given,
    // and why that file was refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            readServicesSettings(json{{"ca_file", c.path}});
            ADD_FAILURE() << "accepted";
        } catch (const BackendSettingsError& e) {
            const std::string what = e.what();
            EXPECT_NE(what.find("\"services.ca_file\""), std::string::npos) << what;
            EXPECT_NE(what.find(c.path), std::string::npos) << what;
            EXPECT_NE(what.find(c.reason), std::string::npos) << what;
        }
    }
    // A file the player may not read (only meaningful when the tests do not run as root).
    if (::geteuid() != 0) {
        // The certificate itself is valid and loses its permissions only after it is written, so
        // the refusal can only come from the file being unreadable. Root passes over permission
        // bits, hence the check of the user above.
        const std::string locked = (dir / "locked.pem").string();
        std::string error;
        ASSERT_TRUE(SelfSignedCertificate{}.write(locked, (dir / "k.pem").string(), &error)) << error;
        ::chmod(locked.c_str(), 0);
        EXPECT_THROW(readServicesSettings(json{{"ca_file", locked}}), BackendSettingsError);
    }
    // This also removes the locked file: deleting needs rights on the folder, not on the file.
    std::filesystem::remove_all(dir);
}

TEST(BackendSettings, RemoteConfigSectionReadsEveryKey) {
    const RemoteConfigSettings s = readRemoteConfigSettings(json::parse(
        R"({"url": "https://127.0.0.1:8443/remote-config", "values": {"abl_sunpetal_diner": "2"}, "dependencies": "missing"})"));
    EXPECT_EQ(s.url, "https://127.0.0.1:8443/remote-config");
    // The values are optional as a whole, so a section without them differs from one with an empty
    // object. The assertion stops the test before an absent map is read.
    ASSERT_TRUE(s.values);
    EXPECT_EQ(s.values->at("abl_sunpetal_diner"), "2");
    EXPECT_EQ(s.dependencies, "missing");

    const RemoteConfigSettings none = readRemoteConfigSettings(json::object());
    EXPECT_EQ(none.url, "");
    EXPECT_FALSE(none.values);
    EXPECT_EQ(none.dependencies, "available");
}

TEST(BackendSettings, BadRemoteConfigValuesNameTheirKey) {
    // Remote values must be strings: the number 2 is refused where the text "2" is accepted above,
    // and the error names the full path down to the entry. The word for the dependencies is
    // matched with its case, so "Available" fails although "available" is the default.
    const BadCase cases[] = {
        {R"("x")", "\"remote_config\""},
        {R"({"uri": "https://x"})", "\"remote_config.uri\""},
        {R"({"url": "http://remote.example.com/rc"})", "\"remote_config.url\""},
        {R"({"values": []})", "\"remote_config.values\""},
        {R"({"values": {"abl_sunpetal_diner": 2}})", "\"remote_config.values.abl_sunpetal_diner\""},
        {R"({"dependencies": "Available"})", "\"remote_config.dependencies\""},
        {R"({"dependencies": true})", "\"remote_config.dependencies\""},
    };
    expectRefused(readRemoteConfigSettings, cases);
}

}  // namespace
}  // namespace sp
