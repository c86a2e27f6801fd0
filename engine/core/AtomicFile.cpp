/*
 * Replaces a file in a fixed order: create a temporary sibling, write it, set its permissions,
 * sync, close, rename, then sync the folder. The error text is built from errno, so the write and
 * rename failure paths save errno before their cleanup calls can change it.
 */
#include "engine/core/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace sp {

bool AtomicFile::write(const std::string& path, std::string_view bytes, std::string& error) {
    const auto fail = [&](const std::string& what) {
        error = "cannot write " + path + ": " + what + " (" + std::strerror(errno) + ")";
        return false;
    };
    const std::size_t slash = path.rfind('/');
    // "a.txt" gives ".", "/a.txt" gives "/", and "data/a.txt" gives "data".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    struct stat st {};
    // A missing target passes, because stat fails for it. Without this check the rename could
    // replace a FIFO or device node with a plain file.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = EEXIST;
        return fail("something other than a regular file is there");
    }
    std::string pattern = path + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkostemp fills in the X characters in place, so it needs a writable, terminated buffer.
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return fail("cannot create a temporary file in " + folder);
    const std::string temp(name.data());
    const auto abandon = [&](const std::string& what) {
        const int saved = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        errno = saved;
        return fail(what);
    };
    std::size_t done = 0;
    // write may accept fewer bytes than asked, so the loop continues from done; an interrupted
    // call is simply repeated.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return abandon("writing failed");
        done += static_cast<std::size_t>(n);
    }
    // Readable like a file made with the usual permissions (mkstemp makes 0600).
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A umask of 022 gives mode 0644. The sync must come before the rename, or a crash could leave
    // the new name on incomplete contents.
    if (::fchmod(fd, 0666 & ~mask) != 0 || ::fsync(fd) != 0) return abandon("flushing failed");
    if (::close(fd) != 0) {
        ::unlink(temp.c_str());
        return fail("closing failed");
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return fail("renaming the temporary file failed");
    }
    // The rename itself reaches the disk with the folder.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

}  // namespace sp
