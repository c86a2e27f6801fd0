/*
 * Goes to a preferences database directly through SQLite instead of through the store. Each call
 * opens a connection, uses it and closes it, so no lock or cached page of it outlives the call.
 */
#include "RawFile.h"

#include <sqlite3.h>

namespace sp::test {

std::optional<std::string> rawValue(const std::string& path, const std::string& key) {
    sqlite3* db = nullptr;
    std::optional<std::string> out;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &s, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            // The text belongs to the statement, so it is copied into out before the finalize
            // below frees it.
            if (sqlite3_step(s) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        }
        sqlite3_finalize(s);
    }
    // A failed open can still leave a handle behind, so the close stands outside the success
    // branch.
    sqlite3_close(db);
    return out;
}

std::string rawExec(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string error;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK || sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return error;
}

int rawPragma(const std::string& path, const std::string& pragma) {
    sqlite3* db = nullptr;
    int out = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, ("PRAGMA " + pragma).c_str(), -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            out = sqlite3_column_int(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

}  // namespace sp::test
