// The cost of one headless 1/60 s frame of the shipped restaurant, bought out, with 5 hired
// waiters serving on their own:
//  - after N cash piles have been left at the tables' chairs and nobody has come to collect them
//    (the player stands aside);
//  - after a stretch of idle play from the start.
// The frame should cost about the same whatever N or the length of the stretch.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/GameSession.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/prefs/PrefStore.h"
#include "restaurant/CashBatch.h"
#include "restaurant/CashStack.h"
#include "restaurant/Customer.h"
#include "restaurant/PlayerManager.h"
#include "restaurant/Table.h"

namespace {

using sp::GameSession;

constexpr float kFrame = 1.f / 60.f;

std::string boughtOutSave(int piles) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("sunpetal-soak-" + std::to_string(::getpid()) + "-" + std::to_string(piles));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "prefs.db").string();
    std::filesystem::remove(path);
    sp::PrefStore store(path);
    for (int n = 1; n <= 5; ++n) {
        store.setString(std::to_string(n) + "Unlocked", "True");
        store.setInt(std::to_string(n) + "PurchaseAmount", 0);
    }
    store.setInt("9WaitersCount", 5);
    store.setInt("9WaiterSpawnerBuyAmount", 300);
    return path;
}

/// Leaves `piles` cash piles at the chairs, round the tables, as leaving guests do.
void leavePiles(GameSession& s, int piles) {
    sp::World& w = s.world();
    const sp::Customer* guest = nullptr;
    for (int i = 0; i < 600 && !guest; ++i) {
        s.step(kFrame);
        guest = w.findFirst<sp::Customer>();
    }
    const sp::SceneObject* pile = guest ? guest->moneyPrefab.get() : nullptr;
    const auto tables = w.findAll<sp::Table>();
    if (!pile || tables.empty()) return;
    for (int i = 0; i < piles; ++i) {
        const sp::Table& t = *tables[static_cast<size_t>(i) % tables.size()];
        const sp::SceneObject* chair = t.chairTransform.get();
        const glm::vec3 at = chair ? chair->position() : t.object().position();
        w.instantiate(*pile, {at.x, pile->localPosition().y, at.z}, glm::quat(1, 0, 0, 0));
    }
}

struct Soak {
    std::unique_ptr<GameSession> session;
};

GameSession& soakSession(int piles) {
    static std::map<int, Soak> sessions;
    Soak& slot = sessions[piles];
    if (!slot.session) {
        sp::Log::setEchoInfo(false);
        GameSession::Setup setup;
        setup.savePath = boughtOutSave(piles);
        setup.seed = 5;
        slot.session = std::make_unique<GameSession>(setup);
        GameSession& s = *slot.session;
        s.step(kFrame);
        // The player stands aside, out of reach of every table and its bills.
        if (sp::PlayerManager* pm = s.world().findFirst<sp::PlayerManager>()) pm->object().setPosition({-5.5f, 0.f, -6.f});
        leavePiles(s, piles);
        s.runFor(s.world().time().time + 60.0);  // the bills land, lie, and nobody comes
    }
    return *slot.session;
}

void BM_FrameWithUncollectedPiles(benchmark::State& state) {
    const int piles = static_cast<int>(state.range(0));
    GameSession& session = soakSession(piles);
    for (auto _ : state) session.step(kFrame);
    size_t lying = 0, putAway = 0, stacks = 0;
    for (sp::CashStack* st : session.world().findAll<sp::CashStack>()) {
        ++stacks;
        lying += st->lyingCount();
        putAway += st->putAwayCount();
    }
    state.counters["objects"] = static_cast<double>(session.world().objectCount());
    state.counters["piles"] = static_cast<double>(session.world().findAll<sp::CashBatch>().size());
    state.counters["stacks"] = static_cast<double>(stacks);
    state.counters["bills_lying"] = static_cast<double>(lying);
    state.counters["bills_put_away"] = static_cast<double>(putAway);
}

/// The same restaurant played from the start as the game does (the player standing where it
/// starts, nobody collecting on purpose), measured after `seconds` of idle play.
void BM_FrameAfterIdle(benchmark::State& state) {
    const int seconds = static_cast<int>(state.range(0));
    static std::map<int, std::unique_ptr<GameSession>> sessions;
    auto& slot = sessions[seconds];
    if (!slot) {
        sp::Log::setEchoInfo(false);
        GameSession::Setup setup;
        setup.savePath = boughtOutSave(100000 + seconds);
        setup.seed = 1;
        slot = std::make_unique<GameSession>(setup);
        slot->runFor(static_cast<double>(seconds));
    }
    GameSession& session = *slot;
    for (auto _ : state) session.step(kFrame);
    size_t putAway = 0;
    for (sp::CashStack* st : session.world().findAll<sp::CashStack>()) putAway += st->putAwayCount();
    state.counters["objects"] = static_cast<double>(session.world().objectCount());
    state.counters["bills_put_away"] = static_cast<double>(putAway);
}

BENCHMARK(BM_FrameAfterIdle)->ArgName("idle_s")->Arg(300)->Arg(1800)->Arg(3600)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

BENCHMARK(BM_FrameWithUncollectedPiles)->ArgName("piles")->Arg(0)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
