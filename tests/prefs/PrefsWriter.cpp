// Child process of the crash test. Opens the store at argv[1] and commits frames until it is
// killed. Frame n sets "frame" = n, "frameText" = "n", "frameHalf" = n / 2 and "slot<n % 16>" = n;
// every 97th frame first deletes all keys. After each commit it writes "n\n" to stdout as the
// acknowledgement that frame n has ended.
#include <unistd.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    sp::PrefStore store(argv[1]);
    if (sp::Log::errorCount() != 0) return 3;
    for (int32_t n = store.getInt("frame", 0) + 1;; ++n) {
        if (n % 97 == 0) store.deleteAll();
        store.setInt("frame", n);
        store.setString("frameText", std::to_string(n));
        store.setInt("frameHalf", n / 2);
        store.setInt("slot" + std::to_string(n % 16), n);
        store.commitFrame();
        std::string ack = std::to_string(n) + "\n";
        if (write(STDOUT_FILENO, ack.data(), ack.size()) != static_cast<ssize_t>(ack.size())) return 4;
    }
}
