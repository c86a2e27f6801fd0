#pragma once
#include <string>

namespace sp::test {

/// A fresh folder under the system temp folder, removed with everything in it on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    /// path() + "/" + name.
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

/// Whole contents of a file ("" when it does not exist).
std::string readFile(const std::string& path);
/// Replaces a file's contents.
void writeFile(const std::string& path, const std::string& bytes);

}  // namespace sp::test
