#pragma once
#include <cstdio>
#include <memory>
#include <string>

#include "engine/core/EngineSystem.h"

namespace sp {

/// Writes the economy of a run as CSV for whoever balances the game: a header, then one line
/// every `periodSeconds` of game time (and one at the start) with the game time, the money held,
/// everything earned and spent so far, customers served, purchases made, waiters on the payroll
/// and each upgrade's level.
class EconomyTimeline : public EngineSystem {
public:
    /// Opens (creates or truncates) the file; null with error set when it cannot be written.
    static std::unique_ptr<EconomyTimeline> open(const std::string& path, std::string& error);
    ~EconomyTimeline() override;
    EconomyTimeline(const EconomyTimeline&) = delete;
    EconomyTimeline& operator=(const EconomyTimeline&) = delete;

    static constexpr double periodSeconds = 10.0;
    static const char* header();

    void endFrame(World& world) override;

private:
    explicit EconomyTimeline(std::FILE* file) : file_(file) {}
    void writeLine(World& world);
    std::FILE* file_;
    double next_ = 0.0;
};

}  // namespace sp
