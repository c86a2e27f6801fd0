// Loads arbitrary bytes as the save file. An input that starts like an SQLite file is used as
// it is; any other input is a list of byte patches (two offset bytes, one value byte) applied to
// a healthy save made at start-up, which reaches far deeper into SQLite's file reading.
// Whatever the file holds: no crash; a file the store moves aside is kept byte for byte, and so
// is one it refuses as another program's database; a store that opened writes and reads back a
// value across a reopen.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"

namespace {

namespace fs = std::filesystem;

void check(bool condition) {
    if (!condition) std::abort();
}

std::string gFolder;
std::string gTemplate;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sp::Log::setEcho(std::getenv("SUNPETAL_FUZZ_LOG") != nullptr);  // the store's lines, when asked for
    const char* shm = "/dev/shm";
    std::string base = fs::is_directory(shm) ? shm : fs::temp_directory_path().string();
    gFolder = base + "/sunpetal-save-fuzz-" + std::to_string(::getpid());
    fs::create_directories(gFolder);
    const std::string path = gFolder + "/template.db";
    {
        sp::PrefStore store(path);
        store.setInt("MoneyAmount", 1234);
        store.setString("Sound", "");
        for (int i = 0; i < 40; ++i) store.setInt(std::to_string(i) + "PurchaseAmount", i * 7);
        store.commitFrame();
    }
    gTemplate = readAll(path);
    fs::remove(path);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string bytes;
    const std::string magic("SQLite format 3\0", 16);
    if (size >= magic.size() && std::string(reinterpret_cast<const char*>(data), magic.size()) == magic) {
        bytes.assign(reinterpret_cast<const char*>(data), size);
    } else {
        bytes = gTemplate;
        for (std::size_t i = 0; i + 2 < size; i += 3) {
            const std::size_t offset = (static_cast<std::size_t>(data[i]) << 8 | data[i + 1]) % bytes.size();
            bytes[offset] = static_cast<char>(data[i + 2]);
        }
    }
    fs::remove_all(gFolder + "/run");
    fs::create_directories(gFolder + "/run");
    const std::string path = gFolder + "/run/prefs.db";
    writeAll(path, bytes);
    {
        sp::PrefStore store(path);
        // A regular file nobody else holds is always used, unless it reads as another program's
        // database: that one is left exactly as it was.
        if (store.refused()) {
            check(store.refusal().find(" is another program's SQLite database") != std::string::npos);
            check(store.movedAsidePath().empty());
            check(readAll(path) == bytes);
            return 0;
        }
        if (!store.movedAsidePath().empty()) check(readAll(store.movedAsidePath()) == bytes);
        (void)store.getInt("MoneyAmount");
        (void)store.getString("Sound");
        (void)store.hasKey("0PurchaseAmount");
        store.setInt("MoneyAmount", 77);
        store.commitFrame();
        if (!store.saving()) return 0;
    }
    sp::PrefStore reopened(path);
    check(!reopened.refused());
    check(reopened.getInt("MoneyAmount") == 77);
    return 0;
}
