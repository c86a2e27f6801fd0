#pragma once
#include <string>

namespace sp {

/// What is found at a path, following symbolic links.
enum class FileKind { Missing, Regular, Directory, Fifo, Socket, Device, Other };

/// The kind of the file at path (a dangling symbolic link is Missing; a path that cannot be
/// examined, for example behind a folder without search permission, is Other).
FileKind fileKindAt(const std::string& path);

/// Why the path cannot be examined ("Permission denied" for a folder on the way that may not be
/// searched, ...), or "" when it can be (or simply does not exist).
std::string unreachableReason(const std::string& path);

/// "a directory", "a FIFO", ... for error lines.
std::string describeFileKind(FileKind kind);

}  // namespace sp
