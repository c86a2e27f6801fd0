/*
 * Funnels the log calls of all four channels into write(), which counts errors, echoes to stderr
 * and hands the line to the sinks, all under one recursive lock. The counter, echo settings and
 * sink table live in a single LogState, and the public setters and getters take the same lock to
 * reach it. LogCapture is itself a sink: its vector grows inside write(), and its copying and
 * counting readers take that lock too.
 */
#include "engine/core/Log.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace sp {
namespace {
struct LogState {
    long errors = 0;
    bool echo = true;
    LogLine::Channel echoLevel = LogLine::Channel::Info;
    int nextSink = 1;
    std::map<int, std::function<void(const LogLine&)>> sinks;
};
LogState& state() {
    static LogState s;
    return s;
}
// Lines may come from a worker thread (an SDK continuation); one lock keeps the counters, the echo
// and the sinks whole. Recursive, so a sink that logs does not deadlock.
std::recursive_mutex& logMutex() {
    // Being a function-local static, the mutex is built on first use, so logging already works
    // while other globals are being constructed.
    static std::recursive_mutex m;
    return m;
}
void write(LogLine::Channel channel, std::string_view text) {
    std::lock_guard lock(logMutex());
    LogState& s = state();
    if (channel == LogLine::Channel::Error) ++s.errors;
    // Relies on the declaration order of Channel: with the level at Warning, Info compares lower
    // and is not echoed, while Error is.
    if (s.echo && channel >= s.echoLevel) {
        const char* prefix = channel == LogLine::Channel::Error     ? "[error] "
                             : channel == LogLine::Channel::Warning ? "[warning] "
                             : channel == LogLine::Channel::Debug   ? "[debug] "
                                                                    : "";
        // A string_view need not end in a null character, hence the explicit length.
        std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
    }
    if (s.sinks.empty()) return;
    LogLine line{channel, std::string(text)};
    // Copy the ids first: a sink may remove itself while it runs.
    std::vector<int> ids;
    for (auto& [id, fn] : s.sinks) ids.push_back(id);
    for (int id : ids) {
        // Each id is looked up again because an earlier sink may have removed it. A sink added
        // during this loop is not in ids and first sees the next line.
        auto it = s.sinks.find(id);
        if (it != s.sinks.end()) it->second(line);
    }
}
}  // namespace

void Log::debug(std::string_view text) { write(LogLine::Channel::Debug, text); }
void Log::info(std::string_view text) { write(LogLine::Channel::Info, text); }
void Log::error(std::string_view text) { write(LogLine::Channel::Error, text); }
void Log::warning(std::string_view text) { write(LogLine::Channel::Warning, text); }
long Log::errorCount() {
    std::lock_guard lock(logMutex());
    return state().errors;
}
void Log::resetCounters() {
    std::lock_guard lock(logMutex());
    state().errors = 0;
}
void Log::setEcho(bool echo) {
    std::lock_guard lock(logMutex());
    state().echo = echo;
}
bool Log::echo() {
    std::lock_guard lock(logMutex());
    return state().echo;
}
void Log::setEchoLevel(LogLine::Channel lowest) {
    std::lock_guard lock(logMutex());
    state().echoLevel = lowest;
}
LogLine::Channel Log::echoLevel() {
    std::lock_guard lock(logMutex());
    return state().echoLevel;
}
void Log::setEchoInfo(bool echo) { setEchoLevel(echo ? LogLine::Channel::Info : LogLine::Channel::Warning); }
std::optional<LogLine::Channel> Log::levelNamed(std::string_view name) {
    if (name == "debug") return LogLine::Channel::Debug;
    if (name == "info") return LogLine::Channel::Info;
    if (name == "warning") return LogLine::Channel::Warning;
    if (name == "error") return LogLine::Channel::Error;
    return std::nullopt;
}
int Log::addSink(std::function<void(const LogLine&)> sink) {
    std::lock_guard lock(logMutex());
    // Ids count up from 1 and are not handed out again, so a late removeSink() with an old id
    // cannot hit a newer sink.
    int id = state().nextSink++;
    state().sinks[id] = std::move(sink);
    return id;
}
void Log::removeSink(int id) {
    std::lock_guard lock(logMutex());
    state().sinks.erase(id);
}

LogCapture::LogCapture() {
    // The sink keeps this, so the capture must stay at its address until the destructor has
    // removed it. The push_back needs no lock of its own because write() already holds it.
    sinkId_ = Log::addSink([this](const LogLine& l) { lines_.push_back(l); });
}
// removeSink() waits for the lock, so a line being delivered by another thread is finished before
// lines_ is destroyed.
LogCapture::~LogCapture() { Log::removeSink(sinkId_); }
std::vector<LogLine> LogCapture::snapshot() const {
    std::lock_guard lock(logMutex());
    return lines_;
}
void LogCapture::clear() {
    std::lock_guard lock(logMutex());
    lines_.clear();
}
std::vector<std::string> LogCapture::texts() const {
    std::lock_guard lock(logMutex());
    std::vector<std::string> out;
    for (auto& l : lines_) out.push_back(l.text);
    return out;
}
bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }
int LogCapture::count(std::string_view text) const {
    // contains() gets here without locking, so the lock is taken once, for the whole scan.
    std::lock_guard lock(logMutex());
    int n = 0;
    for (auto& l : lines_) if (l.text == text) ++n;
    return n;
}
int LogCapture::errorCount() const {
    std::lock_guard lock(logMutex());
    int n = 0;
    for (auto& l : lines_) if (l.channel == LogLine::Channel::Error) ++n;
    return n;
}

}  // namespace sp
