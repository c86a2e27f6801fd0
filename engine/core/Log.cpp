#include "engine/core/Log.h"

#include <cstdio>
#include <map>

namespace sp {
namespace {
struct LogState {
    long errors = 0;
    long infos = 0;
    bool echo = true;
    bool echoInfo = true;
    int nextSink = 1;
    std::map<int, std::function<void(const LogLine&)>> sinks;
};
LogState& state() {
    static LogState s;
    return s;
}
void write(LogLine::Channel channel, std::string_view text) {
    LogState& s = state();
    if (channel == LogLine::Channel::Error) ++s.errors; else ++s.infos;
    if (s.echo && (s.echoInfo || channel == LogLine::Channel::Error)) {
        std::fprintf(stderr, "%s%.*s\n", channel == LogLine::Channel::Error ? "[error] " : "",
                     static_cast<int>(text.size()), text.data());
    }
    if (s.sinks.empty()) return;
    LogLine line{channel, std::string(text)};
    // Copy the ids first: a sink may remove itself while it runs.
    std::vector<int> ids;
    for (auto& [id, fn] : s.sinks) ids.push_back(id);
    for (int id : ids) {
        auto it = s.sinks.find(id);
        if (it != s.sinks.end()) it->second(line);
    }
}
}  // namespace

void Log::info(std::string_view text) { write(LogLine::Channel::Info, text); }
void Log::error(std::string_view text) { write(LogLine::Channel::Error, text); }
long Log::errorCount() { return state().errors; }
long Log::infoCount() { return state().infos; }
void Log::resetCounters() { state().errors = 0; state().infos = 0; }
void Log::setEcho(bool echo) { state().echo = echo; }
bool Log::echo() { return state().echo; }
void Log::setEchoInfo(bool echo) { state().echoInfo = echo; }
int Log::addSink(std::function<void(const LogLine&)> sink) {
    int id = state().nextSink++;
    state().sinks[id] = std::move(sink);
    return id;
}
void Log::removeSink(int id) { state().sinks.erase(id); }

LogCapture::LogCapture() {
    sinkId_ = Log::addSink([this](const LogLine& l) { lines_.push_back(l); });
}
LogCapture::~LogCapture() { Log::removeSink(sinkId_); }
std::vector<std::string> LogCapture::texts() const {
    std::vector<std::string> out;
    for (auto& l : lines_) out.push_back(l.text);
    return out;
}
bool LogCapture::contains(std::string_view text) const { return count(text) > 0; }
int LogCapture::count(std::string_view text) const {
    int n = 0;
    for (auto& l : lines_) if (l.text == text) ++n;
    return n;
}
int LogCapture::errorCount() const {
    int n = 0;
    for (auto& l : lines_) if (l.channel == LogLine::Channel::Error) ++n;
    return n;
}

}  // namespace sp
