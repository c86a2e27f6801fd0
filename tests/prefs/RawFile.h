#pragma once
#include <optional>
#include <string>

namespace sp::test {

/// The value of key in the prefs table of the SQLite file at path, read through a connection
/// of its own (nullopt when the key or the table is absent or the file cannot be read).
std::optional<std::string> rawValue(const std::string& path, const std::string& key);
/// Runs sql on the file at path through a connection of its own; "" on success, else the error.
std::string rawExec(const std::string& path, const std::string& sql);
/// An integer the file's PRAGMA answers (-1 when it answers nothing).
int rawPragma(const std::string& path, const std::string& pragma);

}  // namespace sp::test
