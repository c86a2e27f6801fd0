/*
 * Tests hiring, restoring and the serving work of waiters in a small hand-built restaurant. The
 * fixture's build() fills a world with counters, tables, a station and the templates, and load()
 * or restart() runs it; the store outlives a restart, which is how saved counts and prices are
 * tested. The station cases drive SpawnWaiter and the timed restore, then compare money, price,
 * store and waiters. The work cases set table orders by hand and step the frames until a waiter
 * has picked up, delivered or changed its plan.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationParams.h"
#include "engine/audio/AudioChannel.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavFloor.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/UiButtonElement.h"
#include "engine/ui/UiTextElement.h"
#include "restaurant/AudioManager.h"
#include "restaurant/Food.h"
#include "restaurant/FoodSpawner.h"
#include "restaurant/GameEvents.h"
#include "restaurant/GameManager.h"
#include "restaurant/NavMeshBakeEditor.h"
#include "restaurant/RunStats.h"
#include "restaurant/Table.h"
#include "restaurant/Waiter.h"
#include "restaurant/WaiterSpawner.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

// The index is shared: dish i has foodIndex i, is taken at kTakeAt[i] and spawns beside that
// point. Reordering one array without the others would send waiters to the wrong counter.
const char* const kDishNames[2] = {"Burger", "Pizza"};
const glm::vec3 kTakeAt[2] = {{-4.f, 0.f, 10.f}, {4.f, 0.f, 10.f}};
const glm::vec3 kTableAt[2] = {{-6.f, 0.f, -14.f}, {6.f, 0.f, -14.f}};
const glm::vec3 kWaiterSpawn{0.f, 0.f, 7.f};

// Height is left out, because the points compared may lie at different heights while waiters move
// over a flat floor.
float flatDistance(glm::vec3 a, glm::vec3 b) { return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)); }

/// A floor with two counters (Burger, Pizza), two tables far from them, the waiter station with
/// its template and hire menu, money and sound cues; navigation, physics and tweens are real.
class WaiterTest : public ::testing::Test {
protected:
    // Runs inside the world's load, on first start and again after a restart. It replaces the
    // three systems with new ones tied to the given world, so it must not rely on objects from an
    // earlier one.
    void build(World& w) {
        physics = std::make_unique<PhysicsSystem>(w);
        tweens = std::make_unique<TweenSystem>(w);
        nav = std::make_unique<NavSystem>();
        w.addSystem(nav.get());

        w.createObject("Events").addComponent<GameEvents>();
        w.createObject("GameManager").addComponent<GameManager>();
        SceneObject& audio = w.createObject("AudioManager");
        auto& am = audio.addComponent<AudioManager>();
        am.audioSource = Ref<AudioChannel>(w.createObject("Cues", &audio).addComponent<AudioChannel>());
        am.bgAudioSource = Ref<AudioChannel>(w.createObject("Music", &audio).addComponent<AudioChannel>());
        // This is the cue a hire plays; the hire test looks for its name in the list of played
        // sounds.
        am.audioClips.push_back(AudioClip::make("WaiterSpawned", 0.2f));

        // Dish templates.
        SceneObject* dishes[2];
        for (int i = 0; i < 2; ++i) {
            SceneObject& t = w.createTemplate(kDishNames[i]);
            t.setTag("Food");
            auto& food = t.addComponent<Food>();
            food.foodName = kDishNames[i];
            food.foodIndex = i;
            auto& box = t.addComponent<BoxCollider>();
            box.size = {0.55f, 0.5f, 0.55f};
            box.center = {0.f, 0.15f, 0.f};
            box.isTrigger = true;
            dishes[i] = &t;
        }

        // The waiter template: tag "Player", figure as child 0, carrying anchor as child 1.
        SceneObject& waiter = w.createTemplate("Waiter");
        waiter.setTag("Player");
        auto& anim = waiter.addComponent<AnimationParams>();
        w.createObject("Figure", &waiter);
        w.createObject("BackAnchor", &waiter).setLocalPosition({0.f, 1.35f, -0.42f});
        waiter.addComponent<Waiter>().animator = Ref<AnimationParams>(anim);
        auto& agent = waiter.addComponent<NavAgent>();
        agent.speed = 3.6f;
        agent.radius = 0.35f;
        agent.stoppingDistance = 0.1f;
        agent.angularSpeed = 720.f;
        auto& body = waiter.addComponent<CapsuleCollider>();
        body.radius = 0.4f;
        body.height = 1.9f;
        body.center = {0.f, 0.95f, 0.f};
        body.isTrigger = true;

        SceneObject& root = w.createObject("Restaurant");
        SceneObject& floor = w.createObject("Floor", &root);
        // A slab 0.2 high with its centre at -0.1 has its top at 0, the height of the taking
        // points, the tables and the waiter spawn.
        floor.setPosition({0.f, -0.1f, 0.f});
        floor.addComponent<NavFloor>().size = {40.f, 0.2f, 40.f};
        root.addComponent<NavMeshBakeEditor>();

        SceneObject& kitchen = w.createObject("Kitchen", &root);
        auto& spawner = kitchen.addComponent<FoodSpawner>();
        for (int i = 0; i < 2; ++i) {
            spawner.food.emplace_back(dishes[i]->getComponent<Food>());
            SceneObject& spot = w.createObject(std::string("Spawn ") + kDishNames[i], &root);
            // The dish lies 0.5 behind the taking point, within a waiter's reach. For the burger,
            // the dish is at z = 10.5 and its box starts at 10.225, while a waiter standing at z =
            // 10 with radius 0.4 extends to 10.4, so the two triggers overlap.
            spot.setPosition(kTakeAt[i] + glm::vec3(0.f, 1.05f, 0.5f));
            SceneObject& take = w.createObject(std::string("Take ") + kDishNames[i], &root);
            take.setPosition(kTakeAt[i]);
            spawner.foodSpawnPoint.push_back(spot.ref());
            spawner.foodTakingPoint.push_back(take.ref());
        }

        for (int i = 0; i < 2; ++i) {
            SceneObject& t = w.createObject(i == 0 ? "TableA" : "TableB", &root);
            t.setTag("Table");
            t.setPosition(kTableAt[i]);
            auto& table = t.addComponent<Table>();
            auto& box = t.addComponent<BoxCollider>();
            // The box spans heights 0 to 1, so the table top at 0.9 is inside it and a dish placed
            // there touches the table's trigger.
            box.size = {2.7f, 1.f, 2.7f};
            box.center = {0.f, 0.5f, 0.f};
            box.isTrigger = true;
            SceneObject& top = w.createObject("TableTop", &t);
            top.setLocalPosition({0.f, 0.9f, -0.1f});
            table.tableTopTramsform = top.ref();
        }

        SceneObject& station = w.createObject("WaiterStation", &root);
        station.setTag("WaiterSpawner");
        station.setPosition({0.f, 0.f, 5.f});
        auto& ws = station.addComponent<WaiterSpawner>();
        ws.waiterPrefab = waiter.ref();
        SceneObject& spawnAt = w.createObject("WaiterSpawn", &root);
        spawnAt.setPosition(kWaiterSpawn);
        ws.spawnPos = spawnAt.ref();
        ws._FoodSpawner = Ref<FoodSpawner>(spawner);
        ws.srNo = 9;
        // Copied at build time, so a test must set the fixture's flag before load() or restart()
        // for it to count.
        ws.developerKeys = developerKeys;
        SceneObject& menu = w.createObject("HireMenu");
        auto& price = w.createObject("Price", &menu).addComponent<UiTextElement>();
        auto& button = w.createObject("HireButton", &menu).addComponent<UiButtonElement>();
        ws.buyWaiterMenu = menu.ref();
        ws.buyWaiterAmount = Ref<UiTextElement>(price);
        ws.buyButton = Ref<UiButtonElement>(button);
        menu.setActive(false);
    }

    void load() {
        // The extra step gives the components their first frame before a test touches them. Cases
        // that watch the restore from its beginning call tw.load directly instead, so that no
        // frame goes by unobserved.
        tw.load([this](World& w) { build(w); });
        tw.step();
    }
    void restart() {
        // The systems belong to the fixture and were built for the old world, so they are dropped
        // before it is replaced. Otherwise they would linger until build() overwrites them in the
        // middle of loading the new one.
        tweens.reset();
        physics.reset();
        nav.reset();
        tw.restart([this](World& w) { build(w); });
    }
    void setMoney(int32_t m) {
        gm().collectedMoney = m;
        gm().ShowAndSave();
    }
    /// Seats a guest at table k who ordered dish.
    void seat(int k, const char* dish) {
        // No guest object is created: these four fields are the state a waiter's search goes by.
        // Clearing isFoodDelivered lets a table that was served before count as waiting again.
        Table& t = table(k);
        t.isFull = true;
        t.isCustomerSit = true;
        t.isFoodDelivered = false;
        t.orderedFoodName = dish;
    }
    /// Steps until pred holds (true) or seconds have passed (false).
    bool runUntil(const std::function<bool()>& pred, double seconds) {
        // Seconds become frames at 60 per second, so 2.0 allows 120 steps. The condition is tested
        // before each step, so one that already holds costs no frame, and once more after the last
        // step.
        const int frames = static_cast<int>(seconds * 60.0);
        for (int f = 0; f < frames; ++f) {
            if (pred()) return true;
            tw.step();
        }
        return pred();
    }

    // These accessors look the object up on each call, because a restart replaces it. A reference
    // kept from before restart() must not be used afterwards, and the object has to exist since
    // the result is dereferenced unchecked.
    GameManager& gm() { return *tw.world().findFirst<GameManager>(); }
    WaiterSpawner& station() { return *tw.world().findFirst<WaiterSpawner>(); }
    std::vector<Waiter*> waiters() { return tw.world().findAll<Waiter>(); }
    Table& table(int k) {
        return *tw.world().findObject(k == 0 ? "TableA" : "TableB")->getComponent<Table>();
    }
    /// The dish waiting on counter i (none while it is being refilled).
    Food* counterDish(int i) {
        FoodSpawner& s = *tw.world().findFirst<FoodSpawner>();
        // Resting dishes are children of the spawner's object and have goToPlayerBack set; both
        // are needed to tell them from a dish that was taken. The result can be null, so callers
        // check it.
        for (SceneObject* c : s.object().children())
            if (Food* f = c->getComponent<Food>(); f && f->goToPlayerBack && f->foodIndex == i) return f;
        return nullptr;
    }
    static glm::vec3 destination(Waiter& w) { return w.agent->destination(); }
    // Reads the animator's flag rather than the agent's speed, so it tells what the waiter shows,
    // and tests check the agent separately where that matters.
    static bool walking(Waiter& w) { return w.animator->getBool("isWalking"); }

    // Declared before the systems on purpose: members are destroyed in reverse order, so the
    // systems go before the world they refer to.
    test::TestWorld tw;
    std::unique_ptr<PhysicsSystem> physics;
    std::unique_ptr<TweenSystem> tweens;
    std::unique_ptr<NavSystem> nav;
    bool developerKeys = false;
};

// ---------------------------------------------------------------- the station

TEST_F(WaiterTest, HiresCost50100150AndThePriceContinuesAfterARestart) {
    load();
    setMoney(1000);
    WaiterSpawner& ws = station();
    // Sounds from loading are discarded, so the list compared later holds just the cues of the
    // three hires.
    tw.audio().clear();
    struct Hire {
        int32_t moneyAfter;
        const char* priceText;
    };
    // The price starts at 50 and rises by 50 per hire: 1000 - 50 = 950, then - 100 = 850, then -
    // 150 = 700. The text is the price of the next hire.
    const Hire hires[] = {{950, "100"}, {850, "150"}, {700, "200"}};
    int n = 0;
    for (const Hire& h : hires) {
        ++n;
        ws.SpawnWaiter();
        // Money, price text and stored values are checked before the next step, so they must
        // change within the SpawnWaiter call itself.
        EXPECT_EQ(gm().collectedMoney, h.moneyAfter);
        EXPECT_EQ(ws.buyWaiterAmount->text, h.priceText);
        EXPECT_TRUE(ws.buyButton->interactable);
        EXPECT_EQ(tw.store().getInt("9WaitersCount"), n);
        EXPECT_EQ(tw.store().getInt("9WaiterSpawnerBuyAmount"), 50 * (n + 1));
        EXPECT_EQ(tw.store().getInt("MoneyAmount"), h.moneyAfter);
        EXPECT_TRUE(tw.log().contains(std::to_string(n) + "waitersCountplus"));
        tw.step();
        EXPECT_EQ(static_cast<int>(waiters().size()), n);
    }
    EXPECT_EQ(tw.audio().played(), (std::vector<std::string>{"WaiterSpawned", "WaiterSpawned", "WaiterSpawned"}));
    EXPECT_EQ(ws.tempCount, 3);

    // One short of the price of 200, the closest balance that must still be refused.
    setMoney(199);
    ws.SpawnWaiter();
    EXPECT_EQ(gm().collectedMoney, 199) << "not enough money: nothing happens";
    EXPECT_EQ(ws.waitersCount, 3);
    ws.CheckButtonActive();
    EXPECT_FALSE(ws.buyButton->interactable);
    tw.step();

    restart();
    tw.step();
    WaiterSpawner& again = station();
    EXPECT_EQ(again.buyAmount, 200);
    EXPECT_EQ(again.waitersCount, 3);
    EXPECT_TRUE(tw.log().contains("3waitersCount"));
    again.CheckButtonActive();
    EXPECT_EQ(again.buyWaiterAmount->text, "200");
    EXPECT_FALSE(again.buyButton->interactable);
    // Exactly the price must be enough, leaving 0. This also shows that the price read back from
    // the save goes on rising by 50.
    setMoney(200);
    again.SpawnWaiter();
    EXPECT_EQ(gm().collectedMoney, 0);
    EXPECT_EQ(again.buyAmount, 250);
}

TEST_F(WaiterTest, TheSKeyHiresOnlyWithDeveloperKeysAndWithTheMoneyCheck) {
    for (bool keys : {false, true}) {
        SCOPED_TRACE(keys);
        developerKeys = keys;
        // Without a cleared store, the second pass could start from what the first one saved. The
        // restart that follows is needed for build() to pass on the changed developerKeys.
        tw.store().deleteAll();
        restart();
        tw.step();
        // 120 pays for the first hire at 50 and leaves 70, which is below the second price of 100.
        // The second key press therefore tests the money check.
        setMoney(120);
        tw.key(Key::S);
        tw.step();
        EXPECT_EQ(station().waitersCount, keys ? 1 : 0);
        EXPECT_EQ(gm().collectedMoney, keys ? 70 : 120);
        tw.key(Key::S);  // 70 < 100
        tw.step();
        EXPECT_EQ(station().waitersCount, keys ? 1 : 0);
        EXPECT_EQ(gm().collectedMoney, keys ? 70 : 120);
    }
}

TEST_F(WaiterTest, ThreeSavedWaitersComeBackAtHalfSecondSteps) {
    tw.store().setInt("9WaitersCount", 3);
    tw.store().setInt("9WaiterSpawnerBuyAmount", 200);
    tw.store().commitFrame();
    tw.load([this](World& w) { build(w); });
    std::vector<double> at;
    double startedAt = -1.0;
    // 150 frames are 2.5 s, enough for three waiters due at 0.5, 1.0 and 1.5 s after the station's
    // start.
    for (int f = 0; f < 150; ++f) {
        const size_t before = waiters().size();
        tw.step();
        // The log line marks the moment the station starts its restore, so arrivals are measured
        // from there and not from the loading of the world.
        if (startedAt < 0 && tw.log().contains("testWaiter")) startedAt = tw.world().time().time;
        // Stamps each waiter that appeared during this step with the current time. Two arriving in
        // one frame would get two equal entries and fail the spacing check.
        for (size_t k = before; k < waiters().size(); ++k) at.push_back(tw.world().time().time);
    }
    ASSERT_GE(startedAt, 0.0);
    EXPECT_TRUE(tw.log().contains("3waitersCount"));
    ASSERT_EQ(at.size(), 3u);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(at[static_cast<size_t>(k)] - startedAt, 0.5 * (k + 1), test::TestWorld::kFrame + 1e-6) << k;
    EXPECT_FALSE(station().isInvoking("Spawn"));
    EXPECT_EQ(station().tempCount, 3);
    for (Waiter* w : waiters()) {
        EXPECT_EQ(w->_FoodSpawner.get(), tw.world().findFirst<FoodSpawner>());
        EXPECT_EQ(w->object().parent(), station().object().parent());
        EXPECT_LT(flatDistance(w->object().position(), kWaiterSpawn), 2.f);
    }
}

TEST_F(WaiterTest, SavedCountsAndPricesAreReadAsTheNearestStateAGameCanReach) {
    struct Row {
        const char* what;
        std::function<void(PrefStore&)> save;
        int32_t count;
        int32_t price;
    };
    // A price that is not positive is replaced by the one that fits the count, 50 * (count + 1):
    // two waiters give 150. A negative or non-numeric count is read as 0, which gives 50.
    const Row rows[] = {
        {"nothing saved", [](PrefStore&) {}, 0, 50},
        {"a normal game", [](PrefStore& s) { s.setInt("9WaitersCount", 3); s.setInt("9WaiterSpawnerBuyAmount", 200); }, 3, 200},
        {"a negative count", [](PrefStore& s) { s.setInt("9WaitersCount", -5); s.setInt("9WaiterSpawnerBuyAmount", 50); }, 0, 50},
        {"a zero price", [](PrefStore& s) { s.setInt("9WaitersCount", 2); s.setInt("9WaiterSpawnerBuyAmount", 0); }, 2, 150},
        {"the 32-bit minimum price", [](PrefStore& s) { s.setInt("9WaitersCount", 2); s.setInt("9WaiterSpawnerBuyAmount", INT32_MIN); }, 2, 150},
        {"a negative price, no count", [](PrefStore& s) { s.setInt("9WaiterSpawnerBuyAmount", -1); }, 0, 50},
        {"both negative", [](PrefStore& s) { s.setInt("9WaitersCount", INT32_MIN); s.setInt("9WaiterSpawnerBuyAmount", INT32_MIN); }, 0, 50},
        {"text for the count", [](PrefStore& s) { s.setString("9WaitersCount", "many"); }, 0, 50},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        tw.store().deleteAll();
        row.save(tw.store());
        tw.store().setInt("MoneyAmount", 5);
        tw.store().commitFrame();
        restart();
        // The restore needs 0.5 s per waiter and one second is added as slack, so a count of 3
        // gets 2.5 s.
        tw.advance(0.5 * row.count + 1.0);
        WaiterSpawner& ws = station();
        EXPECT_EQ(ws.waitersCount, row.count);
        EXPECT_EQ(ws.buyAmount, row.price);
        EXPECT_EQ(static_cast<int32_t>(waiters().size()), row.count);
        EXPECT_FALSE(ws.isInvoking("Spawn"));
        ws.SpawnWaiter();  // 5 is never enough: the price is positive
        EXPECT_EQ(gm().collectedMoney, 5);
        EXPECT_EQ(ws.waitersCount, row.count);
        setMoney(row.price);
        ws.SpawnWaiter();
        EXPECT_EQ(gm().collectedMoney, 0);
        EXPECT_EQ(ws.waitersCount, row.count + 1);
        EXPECT_EQ(ws.buyAmount, row.price + 50);
        tw.step();
    }
}

// The hire comes when two of three saved waiters are back. It raises the count to 4 and tempCount
// to 3, and the repeating restore stops there, leaving three waiters on the floor. The saved count
// stays at 4, and the hire costs the saved price of 200.
TEST_F(WaiterTest, AHireDuringTheRestoreEndsIt) {
    tw.store().setInt("9WaitersCount", 3);
    tw.store().setInt("9WaiterSpawnerBuyAmount", 200);
    tw.store().setInt("MoneyAmount", 1000);
    tw.store().commitFrame();
    tw.load([this](World& w) { build(w); });
    ASSERT_TRUE(runUntil([this] { return waiters().size() == 2; }, 2.0));
    station().SpawnWaiter();
    tw.step();
    EXPECT_EQ(waiters().size(), 3u);
    EXPECT_EQ(station().waitersCount, 4);
    EXPECT_EQ(station().tempCount, 3);
    EXPECT_FALSE(station().isInvoking("Spawn"));
    EXPECT_EQ(gm().collectedMoney, 800);
    // Long enough for four more restore ticks, so a timer that was still running would show up as
    // extra waiters.
    tw.advance(2.0);
    EXPECT_EQ(waiters().size(), 3u);
    EXPECT_EQ(tw.store().getInt("9WaitersCount"), 4);
}

// ---------------------------------------------------------------- the waiter's work

TEST_F(WaiterTest, AWaiterTakesOnlyTheDishItsTableOrderedAndDeliversIt) {
    load();
    setMoney(1000);
    seat(0, "Pizza");
    // RunStats is reached without going through the world, so the count is compared with its value
    // before the delivery instead of with a fixed number.
    const int64_t servedBefore = RunStats::get().dishesServedWaiters;
    station().SpawnWaiter();
    tw.step(2);
    Waiter& w = *waiters().at(0);
    EXPECT_EQ(w._table.get(), &table(0));
    EXPECT_TRUE(walking(w));
    EXPECT_LT(flatDistance(destination(w), kTakeAt[1]), 0.3f) << "off to the pizza counter";

    // Put it right into the burger on the other counter: it is not its order.
    Food* burger = counterDish(0);
    ASSERT_NE(burger, nullptr);
    // The offset brings the waiter down from counter height to the floor and 0.3 in front of the
    // dish. Its body radius is 0.4, so it is certain to touch the burger, and the refusal has to
    // come from the order and not from distance.
    w.agent->warp(burger->object().position() - glm::vec3(0.f, 1.05f, 0.3f));
    tw.step(3);
    EXPECT_FALSE(w.collectedFood);
    EXPECT_TRUE(burger->goToPlayerBack) << "the burger stays on its counter";
    EXPECT_NE(burger->object().parent(), &w.object());

    // It walks on to the pizza, takes it, and carries it to its table.
    ASSERT_TRUE(runUntil([&] { return static_cast<bool>(w.collectedFood); }, 8.0));
    EXPECT_EQ(w.collectedFood->foodName, "Pizza");
    EXPECT_LT(flatDistance(destination(w), kTableAt[0]), 0.5f);
    ASSERT_TRUE(runUntil([&] { return table(0).isFoodDelivered; }, 15.0));
    EXPECT_FALSE(w.collectedFood);
    EXPECT_EQ(RunStats::get().dishesServedWaiters, servedBefore + 1);
    EXPECT_TRUE(tw.log().contains("Check"));
    EXPECT_TRUE(tw.log().contains("CheckDelivered" + w.object().name()));
}

// Both waiters must carry a burger before the first arrives. The way from the counter to table A
// is about 24 m, nearly 7 s at 3.6 m/s, while the second waiter has only 5 m from its spawn point
// to the counter, so it picks up in time.
TEST_F(WaiterTest, TwoWaitersOnOneTableTheFirstDishWinsTheOtherReplans) {
    load();
    setMoney(1000);
    seat(0, "Burger");
    station().SpawnWaiter();
    tw.step();
    Waiter& first = *waiters().at(0);
    ASSERT_TRUE(runUntil([&] { return static_cast<bool>(first.collectedFood); }, 8.0));
    station().SpawnWaiter();
    tw.step();
    Waiter* second = nullptr;
    for (Waiter* w : waiters())
        if (w != &first) second = w;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->_table.get(), &table(0)) << "the same order: waiters do not coordinate";
    ASSERT_TRUE(runUntil([&] { return static_cast<bool>(second->collectedFood); }, 8.0));
    EXPECT_FALSE(table(0).isFoodDelivered) << "the second has its dish before the first delivers";

    ASSERT_TRUE(runUntil([&] { return table(0).isFoodDelivered; }, 15.0));
    EXPECT_FALSE(first.collectedFood) << "the first dish won";
    // Losing the race must not cost the waiter its dish: it keeps the burger and uses it for the
    // next matching order.
    ASSERT_TRUE(second->collectedFood);
    EXPECT_TRUE(second->agent->isStopped()) << "nobody else wants a burger: it waits";
    EXPECT_FALSE(walking(*second));
    // A waiter that holds a dish retries with FindTable, looking for a table that ordered it. One
    // with empty hands retries with FindAvailableTable.
    EXPECT_TRUE(second->isInvoking("FindTable"));

    // Another guest orders a burger: the retry (at most 2 s later) finds it.
    seat(1, "Burger");
    // The retry comes within 2 s, and the extra 0.1 s covers the frames around it. The waiter goes
    // straight to the table, since it already has the dish.
    ASSERT_TRUE(runUntil([&] { return second->_table.get() == &table(1); }, 2.1));
    EXPECT_TRUE(walking(*second));
    EXPECT_FALSE(second->agent->isStopped());
    EXPECT_LT(flatDistance(destination(*second), kTableAt[1]), 0.5f);
    ASSERT_TRUE(runUntil([&] { return table(1).isFoodDelivered; }, 15.0));
    EXPECT_FALSE(second->collectedFood);
}

TEST_F(WaiterTest, ATableServedByThePlayerTurnsTheFetchingWaiterToANewOrderAtOnce) {
    load();
    setMoney(1000);
    seat(0, "Burger");
    station().SpawnWaiter();
    tw.step();
    Waiter& w = *waiters().at(0);
    ASSERT_EQ(w._table.get(), &table(0));
    // The second order arrives while the waiter is on its way. It must not switch on its own, so
    // the later change can be put down to the delivery event.
    seat(1, "Pizza");
    tw.step();
    EXPECT_EQ(w._table.get(), &table(0)) << "still fetching the burger";

    // The player's dish lands on table A.
    Table& a = table(0);
    // A copy of the burger template is placed on the table top, inside the table's trigger. This
    // stands for a delivery by somebody else without needing a player in the world.
    tw.world().instantiate(tw.world().findFirst<FoodSpawner>()->food[0]->object(), a.tableTopTramsform->position(),
                           glm::quat(1, 0, 0, 0));
    tw.step();  // the next physics step: the table marks itself and raises the event
    ASSERT_TRUE(a.isFoodDelivered);
    EXPECT_EQ(w._table.get(), &table(1));
    EXPECT_LT(flatDistance(destination(w), kTakeAt[1]), 0.3f) << "off to the pizza counter at once";
    EXPECT_TRUE(walking(w));
}

TEST_F(WaiterTest, AWaiterWithNothingToDoKeepsOneRetryAndWaitsStanding) {
    load();
    setMoney(1000);
    station().SpawnWaiter();
    tw.step();
    Waiter& w = *waiters().at(0);
    EXPECT_FALSE(w._table);
    EXPECT_FALSE(walking(w));
    EXPECT_TRUE(w.isInvoking("FindAvailableTable"));
    tw.advance(2.5);  // the hire's other delayed call is done: only the waiter's retry is left
    // Taken once things are quiet, this is the number of scheduled calls with a single live retry,
    // and the baseline for the check after the burst of events.
    const size_t pending = tw.world().scheduler().size();
    for (int k = 0; k < 10; ++k) GameEvents::current->FoodDelivered();  // every event searches again
    // Two retry periods of 2 s and a little more, so calls left over from the burst have come due
    // and dropped out before the count is compared.
    tw.advance(4.1);  // the replaced retries fall due unrun; live chains would each have renewed
    EXPECT_EQ(tw.world().scheduler().size(), pending) << "a newer retry replaces the older one";
    EXPECT_TRUE(w.isInvoking("FindAvailableTable"));
    seat(1, "Burger");
    ASSERT_TRUE(runUntil([&] { return w._table.get() == &table(1); }, 2.1));
    EXPECT_TRUE(walking(w));
    EXPECT_FALSE(w.isInvoking("FindAvailableTable")) << "a search that finds an order drops the retry";
    EXPECT_LT(flatDistance(destination(w), kTakeAt[0]), 0.3f);
}

}  // namespace
}  // namespace sp
