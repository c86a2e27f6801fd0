/*
 * Classifies what stat() finds at a path, words that kind for messages, and explains why a path
 * could not be examined.
 */
#include "engine/core/FileKind.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace sp {

FileKind fileKindAt(const std::string& path) {
    struct stat st {};
    // Only ENOENT counts as Missing. Any other failure, such as ENOTDIR when a regular file stands
    // where a folder should be, gives Other.
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT ? FileKind::Missing : FileKind::Other;
    if (S_ISREG(st.st_mode)) return FileKind::Regular;
    if (S_ISDIR(st.st_mode)) return FileKind::Directory;
    if (S_ISFIFO(st.st_mode)) return FileKind::Fifo;
    if (S_ISSOCK(st.st_mode)) return FileKind::Socket;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return FileKind::Device;
    return FileKind::Other;
}

std::string unreachableReason(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 || errno == ENOENT) return "";
    // strerror reads the errno that stat just set, so no other call may come between them.
    return std::strerror(errno);
}

std::string describeFileKind(FileKind kind) {
    switch (kind) {
        case FileKind::Missing: return "missing";
        case FileKind::Regular: return "a regular file";
        case FileKind::Directory: return "a directory";
        case FileKind::Fifo: return "a FIFO";
        case FileKind::Socket: return "a socket";
        case FileKind::Device: return "a device";
        // Other leaves the switch to share the fallback text below.
        case FileKind::Other: break;
    }
    return "not a regular file";
}

}  // namespace sp
