// The windowed game holds its frame rate where the swap does not wait for the display (SDL's
// offscreen driver never waits). The rate is measured in this process: the game writes one log
// line after its first frame (when its schedule starts) and one when its loop ends, with the
// number of frames paced in between, and this test notes the time each line arrives. That time
// is the wall clock's, not the game's.
//
// Why the bounds are what they are, on a shared or loaded machine:
// - Upper: a pacer never runs ahead of its schedule, whatever the load; more than 5% above the
//   target is a fault on any machine, so it is always asserted.
// - Lower: a machine too slow or too busy to give the game its frames cannot reach the target
//   however well the game paces. Two things are checked before the lower bound is judged:
//   * the game's frames fit in a period: a short `--timing` run (unthrottled, each frame waited
//     for to the end, so an upper estimate of a frame's cost) has a median frame under the
//     target's period;
//   * the game had the CPU it asked for during the paced run: how long each of its threads was
//     runnable but not running is read from /proc. A frame waits for the main thread and, while
//     it draws, for each of the GL driver's threads; so the main thread's wait plus the longest
//     wait of any other thread bounds what the machine took from the frames, give or take, and
//     it must stay under 5% of the run.
//   Otherwise the figures are printed and the lower bound is not judged.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/TestWorld.h"

namespace {

using Clock = std::chrono::steady_clock;

/// Nanoseconds each thread of a process has waited on a run queue so far, by thread id.
std::map<int, long long> runQueueWaits(pid_t pid) {
    std::map<int, long long> out;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(dir.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        std::ifstream in(dir + "/" + e->d_name + "/schedstat");
        long long running = 0, waiting = 0;
        if (in >> running >> waiting) out[std::atoi(e->d_name)] = waiting;
    }
    closedir(d);
    return out;
}

struct PacedRun {
    int status = -1;
    double targetFps = 0;           ///< from the game's first pacing line
    long long framesPaced = -1;     ///< frames after the first, from its last one
    double loopSeconds = 0;         ///< between the two lines, on this process's clock
    double mainWaitSeconds = 0;     ///< the main thread runnable but not running, meanwhile
    double otherWaitSeconds = 0;    ///< the longest such wait of any other thread
    std::string log;
};

PacedRun runWindowedFor(double seconds, const std::filesystem::path& dir) {
    PacedRun run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return run;
    const std::string save = (dir / "p.db").string(), out = (dir / "out.txt").string();
    const std::string secondsText = std::to_string(seconds);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 2);
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (outFd >= 0) dup2(outFd, 1);
        close(pipeFds[0]);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_CONFIG_HOME", (dir / "no-config").c_str(), 1);
        execl(SUNPETAL_BINARY, SUNPETAL_BINARY, "--seconds", secondsText.c_str(), "--seed", "1", "--save", save.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        return run;
    }
    std::optional<Clock::time_point> start, end;
    std::map<int, long long> atStart, last;
    std::string pending;
    for (;;) {
        pollfd p{pipeFds[0], POLLIN, 0};
        const int ready = poll(&p, 1, 50);
        // Each thread's last reading; threads that end keep theirs.
        for (const auto& [tid, ns] : runQueueWaits(pid))
            if (!end) last[tid] = ns;
        if (ready <= 0) continue;
        char buf[4096];
        const ssize_t n = read(pipeFds[0], buf, sizeof buf);
        if (n <= 0) break;  // the game closed its end: it has exited
        const Clock::time_point now = Clock::now();
        pending.append(buf, static_cast<std::size_t>(n));
        for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos; pending.erase(0, eol + 1)) {
            const std::string line = pending.substr(0, eol);
            run.log += line + "\n";
            if (line.rfind("frame pacing: at most ", 0) == 0 && !start) {
                start = now;
                atStart = runQueueWaits(pid);
                run.targetFps = std::atof(line.c_str() + 22);
            } else if (line.rfind("frame pacing: ", 0) == 0 && start && !end) {
                end = now;
                for (const auto& [tid, ns] : runQueueWaits(pid)) last[tid] = ns;
                run.framesPaced = std::atoll(line.c_str() + 14);
            }
        }
    }
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (start && end) run.loopSeconds = std::chrono::duration<double>(*end - *start).count();
    for (const auto& [tid, ns] : last) {
        const auto before = atStart.find(tid);
        const double waited = static_cast<double>(ns - (before != atStart.end() ? before->second : 0)) * 1e-9;
        if (tid == pid) {
            run.mainWaitSeconds = waited;
        } else {
            run.otherWaitSeconds = std::max(run.otherWaitSeconds, waited);
        }
    }
    return run;
}

/// The median of an unthrottled windowed second's frames (`--timing`), in milliseconds; -1
/// when the run fails.
double timedFrameMs(const std::filesystem::path& dir) {
    const std::string out = (dir / "timing.txt").string();
    const std::string cmd = "SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=offscreen XDG_CONFIG_HOME=" +
                            (dir / "no-config").string() + " " + SUNPETAL_BINARY +
                            " --timing --seconds 1 --seed 1 --save " + (dir / "t.db").string() + " >" + out +
                            " 2>/dev/null";
    const int st = std::system(cmd.c_str());
    if (!WIFEXITED(st) || WEXITSTATUS(st) != 0) return -1;
    std::ifstream in(out);
    std::string line;
    double ms = -1;
    while (std::getline(in, line)) {
        const auto at = line.find("\"frame_ms_median\": ");
        if (at != std::string::npos) ms = std::atof(line.c_str() + at + 19);
    }
    return ms;
}

TEST(FramePacing, HoldsTheTargetRateWhenTheSwapDoesNotWait) {
    const auto dir = sp::test::makeTempDir();
    const double frameMs = timedFrameMs(dir);  // also fills the shader cache for the paced run
    ASSERT_GT(frameMs, 0.0) << "the timing run failed";
    const PacedRun run = runWindowedFor(10.0, dir);
    ASSERT_EQ(run.status, 0) << run.log;
    ASSERT_GT(run.framesPaced, 0) << "no pacing lines in the log:\n" << run.log;
    ASSERT_GT(run.loopSeconds, 5.0);
    // No display rate under the offscreen driver: 60, plus the half hertz of headroom.
    EXPECT_DOUBLE_EQ(run.targetFps, 60.5);
    const double fps = static_cast<double>(run.framesPaced) / run.loopSeconds;
    const double waited = run.mainWaitSeconds + run.otherWaitSeconds;
    const bool framesFit = frameMs < 1000.0 / run.targetFps;
    const bool hadTheCpu = waited <= 0.05 * run.loopSeconds;
    std::printf("%lld frames in %.3f s: %.2f frames a second (target %.1f); an unthrottled frame %.2f ms; "
                "waits to run: main thread %.3f s, longest other %.3f s%s\n",
                run.framesPaced, run.loopSeconds, fps, run.targetFps, frameMs, run.mainWaitSeconds,
                run.otherWaitSeconds,
                !framesFit   ? ": frames longer than a period here, the lower bound is not judged"
                : !hadTheCpu ? ": the machine is too busy to judge the lower bound"
                             : "");
    EXPECT_LE(fps, run.targetFps * 1.05);
    if (framesFit && hadTheCpu) {
        EXPECT_GE(fps, run.targetFps * 0.95);
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
