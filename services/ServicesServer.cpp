/*
 * Runs an HTTPS server that answers a few fixed routes and records what was asked. start() builds
 * the server, sets its limits and handlers, binds on the caller's thread and only then listens on
 * thread_; stop() ends that loop and joins. A request first meets the header check, then a route,
 * and error answers without a body end in the error handler. These report through the shared
 * record lambda, which updates the counters and the recent list under mutex_, the lock the reading
 * methods take too.
 */
#include "services/ServicesServer.h"
#include "services/WebDirectory.h"

#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string_view>

#include "engine/json/JsonWriter.h"

namespace sp {
namespace {

// False means the file could not be opened, and out is then unchanged; an empty file succeeds with
// empty text.
bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

// A one-member JSON object, e.g. {"ip":"127.0.0.1"}.
std::string oneMember(std::string_view key, std::string_view text) {
    JsonWriter w;
    w.beginObject();
    w.key(key);
    w.value(text);
    w.endObject();
    return w.text();
}

std::string ipBody(const httplib::Request& req) { return oneMember("ip", req.remote_addr); }

}  // namespace

struct ServicesServer::Impl {
    // The server's constructor loads the certificate and key; a failure shows only through
    // is_valid(), which start() checks first.
    explicit Impl(const Config& c) : server(c.certPath.c_str(), c.keyPath.c_str()) {}
    httplib::SSLServer server;
};

ServicesServer::ServicesServer(Config config) : config_(std::move(config)) {}

// The listening thread uses this object, and destroying a joinable std::thread ends the program,
// so it is joined first.
ServicesServer::~ServicesServer() { stop(); }

bool ServicesServer::start(std::string* error) {
    impl_ = std::make_unique<Impl>(config_);
    httplib::SSLServer& s = impl_->server;
    if (!s.is_valid()) {
        if (error) *error = "cannot load the certificate " + config_.certPath + " and key " + config_.keyPath;
        return false;
    }
    s.set_tcp_nodelay(true);
    s.set_keep_alive_max_count(20);
    s.set_keep_alive_timeout(config_.keepAliveSeconds);
    s.set_read_timeout(config_.readTimeoutSeconds, 0);
    s.set_write_timeout(config_.writeTimeoutSeconds, 0);
    // A longer body is answered 413 from its Content-Length, before it is read (or as soon as a
    // chunked one grows past it).
    s.set_payload_max_length(config_.maxBodyBytes);
    // Zero workers would leave connections unserved, so 0 becomes 1. The server owns the pool this
    // factory returns.
    const std::size_t workers = std::max<std::size_t>(1, config_.workers);
    s.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    const auto record = [this](const httplib::Request& req, int status, const std::string& note) {
        {
            std::lock_guard lock(mutex_);
            ++requests_;
            if (status == 413 || status == 431) ++refused_;
            seen_.push_back(Seen{req.method, req.path, req.get_header_value("Content-Type"), req.body.size(), status});
            while (seen_.size() > kSeenKept) seen_.pop_front();
        }
        // Called after the lock is released, so the callback may use seen() or the counters
        // without deadlock. Several workers can be in it at once.
        if (onRequest) onRequest(req.method + " " + req.path + " -> " + std::to_string(status) + note);
    };
    // Headers are checked before any body is read or any route runs.
    const std::size_t maxCount = config_.maxHeaderCount, maxBytes = config_.maxHeaderBytes;
    // Both limits are inclusive: with the defaults, 64 headers totalling 16384 bytes pass and a
    // 65th is refused. Repeated headers count separately. Handled ends the request here, so no
    // route sees it.
    s.set_pre_routing_handler([record, maxCount, maxBytes](const httplib::Request& req, httplib::Response& res) {
        std::size_t bytes = 0;
        for (const auto& [name, value] : req.headers) bytes += name.size() + value.size();
        if (req.headers.size() <= maxCount && bytes <= maxBytes) return httplib::Server::HandlerResponse::Unhandled;
        res.status = 431;
        res.set_header("Connection", "close");
        res.set_content(oneMember("error", "too many or too large headers"), "application/json");
        record(req, 431, " (" + std::to_string(req.headers.size()) + " headers, " + std::to_string(bytes) + " bytes)");
        return httplib::Server::HandlerResponse::Handled;
    });
    // Answers that the library makes itself (413 for a body over the limit, 404, 400: those without
    // a body yet) are recorded too; the routes' own error answers were recorded by their route.
    s.set_error_handler([record](const httplib::Request& req, httplib::Response& res) {
        if (!res.body.empty()) return;
        if (res.status == 413) {
            res.set_header("Connection", "close");
            res.set_content(oneMember("error", "the body is too large"), "application/json");
        }
        record(req, res.status, "");
    });
    s.Get("/ipAddress", [record](const httplib::Request& req, httplib::Response& res) {
        res.set_content(ipBody(req), "application/json");
        record(req, 200, "");
    });
    // has_param also accepts URL query parameters and values that are present but empty. Nothing
    // is stored; the reply is the caller's address, as for /ipAddress.
    s.Post("/store-device-id", [record](const httplib::Request& req, httplib::Response& res) {
        if (!req.has_param("radio_id") || !req.has_param("device_id")) {
            res.status = 400;
            res.set_content(oneMember("error", "radio_id and device_id are required"), "application/json");
            record(req, 400, "");
            return;
        }
        // The advertising id is personal: only its length goes to the log.
        const std::string note = " (radio_id " + req.get_param_value("radio_id") + ", device_id of " +
                                 std::to_string(req.get_param_value("device_id").size()) + " characters)";
        res.set_content(ipBody(req), "application/json");
        record(req, 200, note);
    });
    const std::string dataDir = config_.dataDir;
    // One to nine digits are all the pattern lets through, so the id cannot add a path to the file
    // name. Leading zeros stay: 007 reads game-data-007.json.
    s.Get(R"(/video_games/production/(\d{1,9}))", [record, dataDir](const httplib::Request& req, httplib::Response& res) {
        std::string body;
        if (!readFile(dataDir + "/game-data-" + req.matches[1].str() + ".json", body)) {
            res.status = 404;
            res.set_content(oneMember("error", "no such title"), "application/json");
            record(req, 404, "");
            return;
        }
        res.set_content(body, "application/json");
        record(req, 200, "");
    });
    s.Get("/remote-config", [record, dataDir](const httplib::Request& req, httplib::Response& res) {
        std::string body;
        if (!readFile(dataDir + "/remote-config.json", body)) {
            res.status = 404;
            record(req, 404, "");
            return;
        }
        res.set_content(body, "application/json");
        record(req, 200, "");
    });

    // A web folder that cannot be served fails the start before a port is bound.
    if (!webDir_.empty() && !serveWebDirectory(s, webDir_, error)) return false;

    // With port 0 the system picks one, and port_ holds the real number before start() returns.
    if (config_.port == 0) {
        port_ = s.bind_to_any_port(address_);
        if (port_ <= 0) {
            if (error) *error = "cannot bind a port on " + address_;
            return false;
        }
    } else {
        if (!s.bind_to_port(address_, config_.port)) {
            if (error) *error = "cannot bind " + address_ + ":" + std::to_string(config_.port);
            return false;
        }
        port_ = config_.port;
    }
    thread_ = std::thread([this] { impl_->server.listen_after_bind(); });
    return true;
}

// The server must stop first, or join() would wait forever on the listening loop. A second call
// finds no joinable thread and does not wait. Do not call it from onRequest: the loop's end waits
// for the workers.
void ServicesServer::stop() {
    if (impl_) impl_->server.stop();
    if (thread_.joinable()) thread_.join();
}

std::vector<ServicesServer::Seen> ServicesServer::seen() const {
    std::lock_guard lock(mutex_);
    return std::vector<Seen>(seen_.begin(), seen_.end());
}

std::size_t ServicesServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t ServicesServer::refusedCount() const {
    std::lock_guard lock(mutex_);
    return refused_;
}

}  // namespace sp
