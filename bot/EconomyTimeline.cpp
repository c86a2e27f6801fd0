/*
 * Samples the game's economy at the end of frames and appends it to a CSV file. The file and its
 * header are made together on opening, each frame's end checks whether the next sample is due, and
 * destruction closes the file. The header's column order and the order of the values printed per
 * line must be kept in step by hand.
 */
#include "bot/EconomyTimeline.h"

#include <cerrno>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "restaurant/GameManager.h"
#include "restaurant/RunStats.h"
#include "restaurant/Upgrades.h"
#include "restaurant/WaiterSpawner.h"

namespace sp {

std::unique_ptr<EconomyTimeline> EconomyTimeline::open(const std::string& path, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        error = "--timeline: cannot write " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    std::fputs(header(), f);
    std::fputc('\n', f);
    return std::unique_ptr<EconomyTimeline>(new EconomyTimeline(f));
}

EconomyTimeline::~EconomyTimeline() {
    // Closing flushes buffered lines, so a write error may show only here, where a destructor can
    // do no more than log it.
    if (file_ && std::fclose(file_) != 0) Log::error("--timeline: the file could not be completed");
}

const char* EconomyTimeline::header() {
    return "seconds,money,earned,spent,customers_served,purchases,waiters,cook_speed,cook_carry,bill_value,"
           "waiter_speed,offline_cap";
}

void EconomyTimeline::endFrame(World& world) {
    // The slack lets a time summed from frame steps, such as 9.9999999999, count as 10. Since
    // next_ starts at 0, the first call writes a line.
    if (world.time().time + 1e-9 < next_) return;
    writeLine(world);
    // Stepping from the scheduled time keeps lines on multiples of ten. After a jump from 9 s to
    // 25 s, this call writes 10 and the next one 20.
    next_ += periodSeconds;
}

void EconomyTimeline::writeLine(World& world) {
    const RunStats& s = RunStats::get();
    const GameManager* gm = world.findFirst<GameManager>();
    int waiters = 0;
    if (const WaiterSpawner* ws = world.findFirst<WaiterSpawner>()) waiters = ws->waitersCount;
    const Upgrades* up = world.findFirst<Upgrades>();
    // The time printed is the scheduled one, not the frame's own. A missing manager or spawner
    // gives 0, so the column count stays the same.
    std::fprintf(file_, "%.0f,%d,%lld,%lld,%lld,%zu,%d", next_, gm ? gm->collectedMoney : 0,
                 static_cast<long long>(s.moneyEarned), static_cast<long long>(s.moneySpent),
                 static_cast<long long>(s.customersServed), s.purchaseTimes.size(), waiters);
    // Levels come out in enum order, which must match the five names after waiters in the header.
    for (int k = 0; k < kUpgradeKinds; ++k) std::fprintf(file_, ",%d", up ? up->level(static_cast<UpgradeKind>(k)) : 0);
    std::fputc('\n', file_);
}

}  // namespace sp
