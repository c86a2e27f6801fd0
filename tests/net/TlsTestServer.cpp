#include "net/TlsTestServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "services/SelfSignedCertificate.h"
#include "support/TempFolder.h"

namespace sp::test {
namespace {

int boundLoopbackSocket(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        throw std::runtime_error("bind");
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

}  // namespace

TlsTestServer::TlsTestServer(std::vector<std::string> dnsNames, std::vector<std::string> ipAddresses)
    : dir_(makeTempDir()) {
    SelfSignedCertificate cert;
    cert.dnsNames = std::move(dnsNames);
    cert.ipAddresses = std::move(ipAddresses);
    cert.commonName = cert.dnsNames.empty() ? "test" : cert.dnsNames.front();
    std::string error;
    if (!cert.write(caFile(), (dir_ / "key.pem").string(), &error)) throw std::runtime_error(error);
    server_ = std::make_unique<httplib::SSLServer>(caFile().c_str(), (dir_ / "key.pem").string().c_str());
    if (!server_->is_valid()) throw std::runtime_error("the test certificate does not load");
    server_->set_tcp_nodelay(true);
}

TlsTestServer::~TlsTestServer() {
    stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void TlsTestServer::start() {
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("cannot bind the test server");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!server_->is_running() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void TlsTestServer::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopSignal_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

bool TlsTestServer::waitForStop(double seconds) {
    std::unique_lock lock(mutex_);
    return stopSignal_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return stopping_; });
}

RawTcpServer::RawTcpServer(std::string reply, bool hold) : reply_(std::move(reply)), hold_(hold) {
    listenFd_ = boundLoopbackSocket(port_);
    ::listen(listenFd_, 8);
    thread_ = std::thread([this] {
        while (!stopping_) {
            pollfd p{listenFd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept(listenFd_, nullptr, nullptr);
            if (client < 0) continue;
            ++accepted_;
            if (hold_) {
                held_.push_back(client);
                continue;
            }
            ::send(client, reply_.data(), reply_.size(), MSG_NOSIGNAL);
            ::shutdown(client, SHUT_RDWR);
            ::close(client);
        }
    });
}

RawTcpServer::~RawTcpServer() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    for (int fd : held_) ::close(fd);
    ::close(listenFd_);
}

int closedLoopbackPort() {
    int port = 0;
    const int fd = boundLoopbackSocket(port);
    ::close(fd);
    return port;
}

}  // namespace sp::test
