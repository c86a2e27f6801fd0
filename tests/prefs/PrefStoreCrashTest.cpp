// Kills a writing child process at random moments and checks that the store file is sound, that
// every acknowledged frame is there and that no frame was split.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/TempFolder.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/prefs/PrefStore.h"

extern char** environ;

namespace sp {
namespace {

std::string integrityCheck(const std::string& path) {
    sqlite3* db = nullptr;
    std::string verdict = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            verdict = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        else
            verdict = sqlite3_errmsg(db);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return verdict;
}

// Runs the writer until it has acknowledged `acks` frames, waits `extraMicros`, kills it with
// SIGKILL and returns the last frame it acknowledged (-1 when it stopped by itself).
int runAndKill(const std::string& path, int acks, int extraMicros) {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::string exe = PREFS_WRITER_PATH;
    char* argv[] = {exe.data(), const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return -1;
    }

    int seen = 0;
    int last = -1;
    std::string partial;
    auto consume = [&](const char* data, ssize_t n) {
        for (ssize_t i = 0; i < n; ++i) {
            if (data[i] != '\n') {
                partial += data[i];
                continue;
            }
            last = std::stoi(partial);
            partial.clear();
            ++seen;
        }
    };
    char buf[4096];
    bool ended = false;
    while (seen < acks) {
        ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) {
            ended = true;
            break;
        }
        consume(buf, n);
    }
    if (!ended) {
        std::this_thread::sleep_for(std::chrono::microseconds(extraMicros));
        kill(pid, SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Everything the writer wrote before it died is an acknowledgement.
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) consume(buf, n);
    close(fds[0]);
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) return -1;
    return last;
}

TEST(PrefStoreCrash, KilledWriterNeverLosesOrSplitsAFrame) {
    test::TempFolder dir;
    const std::string path = dir.file("prefs.db");
    Random random(20240611);
    LogCapture log;
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const int lastAck = runAndKill(path, random.range(1, 400), random.range(0, 3000));
        ASSERT_GE(lastAck, 1) << "the writer did not run until killed";
        ASSERT_EQ(integrityCheck(path), "ok");

        PrefStore store(path);
        EXPECT_EQ(store.movedAsidePath(), "");
        const int32_t frame = store.getInt("frame", -1);
        // The acknowledged frame is there; at most the one after it also landed before the kill.
        EXPECT_GE(frame, lastAck);
        EXPECT_LE(frame, lastAck + 1);
        EXPECT_EQ(store.getString("frameText"), std::to_string(frame));
        EXPECT_EQ(store.getInt("frameHalf", -1), frame / 2);
        EXPECT_EQ(store.getInt("slot" + std::to_string(frame % 16), -1), frame);
    }
    EXPECT_EQ(log.errorCount(), 0);
}

}  // namespace
}  // namespace sp
