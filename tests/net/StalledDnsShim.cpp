// Preloaded into the game (LD_PRELOAD) by the quit tests: a host-name lookup of
// SUNPETAL_TEST_STALLED_HOST hangs like one whose name server never answers. On entering, it
// creates the file SUNPETAL_TEST_STALL_MARK; should it ever give up waiting (60 s), it creates
// that name + ".gave-up" before returning. Every other name goes to the C library.
#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void touch(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) ::close(fd);
}

}  // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
    using Real = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "getaddrinfo"));
    const char* stalled = std::getenv("SUNPETAL_TEST_STALLED_HOST");
    if (node == nullptr || stalled == nullptr || std::strcmp(node, stalled) != 0) return real(node, service, hints, res);
    const char* mark = std::getenv("SUNPETAL_TEST_STALL_MARK");
    if (mark) touch(mark);
    for (int i = 0; i < 600; ++i) ::usleep(100 * 1000);
    if (mark) touch(std::string(mark) + ".gave-up");
    return EAI_AGAIN;
}
