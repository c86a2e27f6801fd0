/*
 * Gives tests a throwaway folder and whole-file access in binary mode, so bytes pass through
 * without line-ending translation.
 */
#include "TempDir.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace sp::test {

TempDir::TempDir() {
    static int counter = 0;
    // The process id keeps parallel test processes apart, the counter the folders of one process:
    // process 412 gets 412-0, then 412-1.
    path_ = (std::filesystem::temp_directory_path() /
             ("sunpetal-prefs-" + std::to_string(getpid()) + "-" + std::to_string(counter++)))
                .string();
    // Process ids recur, so a killed run may have left this folder behind.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
    // With an error_code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace sp::test
