#include "net/StallingPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace sp::test {
namespace {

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

}  // namespace

StallingPeer::StallingPeer(Mode mode) : mode_(mode) {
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

StallingPeer::~StallingPeer() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    for (int fd : fillers_) ::close(fd);
    if (client_ >= 0) ::close(client_);
    ::close(listenFd_);
}

void StallingPeer::serve() {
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
            if (::recv(client_, buffer, sizeof buffer, 0) <= 0) peerClosed_ = true;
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

}  // namespace sp::test
