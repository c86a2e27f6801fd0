#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sp {

/// One line of the game's log.
struct LogLine {
    /// From the least to the most important; echo levels compare in this order.
    enum class Channel { Debug, Info, Warning, Error };
    Channel channel;
    std::string text;
};

/// The process-wide log with a debug, an info, a warning and an error channel. Lines at or above the
/// echo level go to stderr (unless muted); every line, whatever its level, goes to every sink and
/// active capture. Game code logs on the main thread; an engine worker (an SDK
/// continuation) may log too: writes are serialised, and sinks run inside that lock.
class Log {
public:
    /// Detail written many times a second (a marker per physics step or per frame): kept for
    /// captures and for `--log debug`, below the default echo level.
    static void debug(std::string_view text);
    static void info(std::string_view text);
    static void error(std::string_view text);
    /// Something the player or the person running the game should know about that does not stop
    /// anything: echoed like an error (with "[warning] "), never counted as one.
    static void warning(std::string_view text);

    /// Number of error lines written since start (or since resetCounters()).
    static long errorCount();
    static void resetCounters();

    /// When false, lines are not echoed to stderr (captures still see them).
    static void setEcho(bool echo);
    static bool echo();
    /// The lowest level echoed to stderr (default: Info). Sinks and captures see every level.
    static void setEchoLevel(LogLine::Channel lowest);
    static LogLine::Channel echoLevel();
    /// Shorthand: false echoes warnings and errors only, true info and above.
    static void setEchoInfo(bool echo);
    /// The level named "debug", "info", "warning" or "error", or nullopt for any other text.
    static std::optional<LogLine::Channel> levelNamed(std::string_view name);

    /// Extra sink for every line (the desktop log file, the developer log). Returns an id.
    static int addSink(std::function<void(const LogLine&)> sink);
    static void removeSink(int id);
};

/// Collects every log line written while it lives. Used by tests.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /// The lines so far. Read it only while no other thread logs; snapshot() copies under the lock.
    const std::vector<LogLine>& lines() const { return lines_; }
    std::vector<LogLine> snapshot() const;
    /// Texts of the lines of every level in order.
    std::vector<std::string> texts() const;
    /// True when some line equals text exactly.
    bool contains(std::string_view text) const;
    /// Number of lines whose text equals text exactly.
    int count(std::string_view text) const;
    int errorCount() const;
    void clear();

private:
    int sinkId_;
    std::vector<LogLine> lines_;
};

}  // namespace sp
