/*
 * Drives a buy point through the real engine systems in a small world built in code, and checks
 * how it takes money unit by unit, saves what is left, unlocks its target and comes back after a
 * restart. A test loads a scene, moves the player onto the pad, steps frames and then reads the
 * game objects, the preference store and the recorded sounds, vibrations and log lines. The store
 * outlives each rebuilt world, so a restart continues from what was saved. The second fixture
 * covers the start pass over several buy points and the navigation surface built during it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/ParticleEffect.h"
#include "engine/audio/AudioChannel.h"
#include "engine/core/SceneObject.h"
#include "engine/core/World.h"
#include "engine/device/Vibration.h"
#include "engine/nav/NavFloor.h"
#include "engine/nav/NavSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/tween/TweenSystem.h"
#include "engine/ui/UiButtonElement.h"
#include "engine/ui/UiTextElement.h"
#include "engine/ui/WorldText.h"
#include "restaurant/AudioManager.h"
#include "restaurant/BuyPoint.h"
#include "restaurant/CanvasUiManager.h"
#include "restaurant/CustomerSpawner.h"
#include "restaurant/GameManager.h"
#include "restaurant/NavMeshBakeEditor.h"
#include "restaurant/PlayerController.h"
#include "restaurant/PlayerManager.h"
#include "restaurant/Table.h"
#include "restaurant/WaiterSpawner.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

/// Marks the customers the spawner creates (the test's customer template carries it).
class Guest : public Component {};

// Decides which one of the buy point's three flags build() sets. Table also gives the target its
// tag, a Table component and a trigger box that starts disabled.
enum class Kind { Table, Area, Station };

// The three spots lie far enough apart that the player touches at most one trigger. The pad's box
// covers z from -1 to 1 and the station's from 7 to 9, while the player waits at z = -6 with a
// radius of 0.4.
const glm::vec3 kPad{0.f, 0.f, 0.f};
const glm::vec3 kAway{0.f, 0.f, -6.f};
const glm::vec3 kStationAt{0.f, 0.f, 8.f};

// What a test can vary about the world. Tests fill it with designated initialisers, which must
// keep the order of these fields.
struct Scene {
    int price = 100;
    Kind kind = Kind::Table;
    bool withSpawner = true;
};

/// One buy point on the floor of an area, the thing it guards (hidden), the player away from it,
/// money, HUD counter, sound cues, a customer spawner and a waiter station with its hire menu.
class BuyPointTest : public ::testing::Test {
protected:
    // The vibration record is reached through a static accessor and not through the test world, so
    // it is emptied here to keep calls from an earlier test out of the counts.
    void SetUp() override { Vibration::headless().clear(); }

    // Runs for every new world, on a first load and on a restart alike. It writes the unspoiled
    // scene values each time, so any difference after a restart comes from the store.
    void build(World& w, const Scene& s) {
        physics = std::make_unique<PhysicsSystem>(w);
        tweens = std::make_unique<TweenSystem>(w);

        SceneObject& hudObject = w.createObject("Hud");
        auto& moneyText = w.createObject("MoneyText", &hudObject).addComponent<UiTextElement>();
        hudObject.addComponent<CanvasUiManager>().collectedMoney = Ref<UiTextElement>(moneyText);
        w.createObject("GameManager").addComponent<GameManager>();

        SceneObject& audio = w.createObject("AudioManager");
        auto& cues = w.createObject("Cues", &audio).addComponent<AudioChannel>();
        auto& music = w.createObject("Music", &audio).addComponent<AudioChannel>();
        auto& am = audio.addComponent<AudioManager>();
        // These names are what the played-sound list reports, so the expectations on "BuyPoint"
        // and "Unlock" depend on them.
        for (const char* c : {"BuyPoint", "Unlock", "WaiterSpawned", "MoneyCollect"})
            am.audioClips.push_back(AudioClip::make(c, 0.2f));
        am.audioSource = Ref<AudioChannel>(cues);
        am.bgAudioSource = Ref<AudioChannel>(music);

        // The spawner copies this template. The template itself does not show up in guests(): a
        // test expects 0 before the first customer is spawned.
        SceneObject& guest = w.createTemplate("Guest");
        guest.addComponent<Guest>();

        SceneObject& area = w.createObject("Area");
        // The spawner sits under the same area as the pad and the target. Leaving it out gives the
        // case of a table bought where no customer can be sent.
        if (s.withSpawner) {
            auto& spawner = w.createObject("CustomerSpawner", &area).addComponent<CustomerSpawner>();
            spawner.customerPrefab = guest.ref();
        }

        SceneObject& target = w.createObject("Unlockable", &area);
        // Ten units from the pad, so the table's box (x from 9 to 11) stays clear of the player
        // even after the side-step of 2.5.
        target.setPosition({10.f, 0.f, 0.f});
        if (s.kind == Kind::Table) {
            target.setTag("Table");
            target.addComponent<Table>();
            auto& box = target.addComponent<BoxCollider>();
            box.size = {2.f, 1.f, 2.f};
            box.isTrigger = true;
            // A locked table's trigger starts off. The completion test can then tell that the
            // purchase switched it on, and when.
            box.setEnabled(false);
        }
        w.createObject("ParticleSpot", &target).addComponent<ParticleEffect>();
        // Hidden once its parts are in place, so a target seen active later was shown by the buy
        // point.
        target.setActive(false);

        SceneObject& pad = w.createObject("BuyPoint", &area);
        pad.setTag("BuyPoint");
        pad.setPosition(kPad);
        auto& trigger = pad.addComponent<BoxCollider>();
        trigger.size = {2.f, 1.f, 2.f};
        trigger.center = {0.f, 0.5f, 0.f};
        trigger.isTrigger = true;
        w.createObject("Price", &pad).addComponent<WorldText>();
        auto& bp = pad.addComponent<BuyPoint>();
        // The number is the prefix of this pad's store keys, giving "1PurchaseAmount" and
        // "1Unlocked". The station below uses 9, so the two share no keys.
        bp.srNo = 1;
        // The full price as the scene has it. A saved remaining price replaces it when the buy
        // point starts, and values above it are read as this price.
        bp.purchaseAmount = s.price;
        bp.objectToUnlock = target.ref();
        bp.tableBuyPoint = s.kind == Kind::Table;
        bp.areaBuyPoint = s.kind == Kind::Area;
        bp.waiterSpawnerBuyPoint = s.kind == Kind::Station;

        // The waiter station (already bought here) with its hire menu.
        SceneObject& station = w.createObject("WaiterStation");
        station.setTag("WaiterSpawner");
        station.setPosition(kStationAt);
        auto& stationBox = station.addComponent<BoxCollider>();
        stationBox.size = {2.f, 1.f, 2.f};
        stationBox.center = {0.f, 0.5f, 0.f};
        stationBox.isTrigger = true;
        auto& ws = station.addComponent<WaiterSpawner>();
        ws.srNo = 9;
        SceneObject& menu = w.createObject("HireMenu", &hudObject);
        auto& price = w.createObject("Price", &menu).addComponent<UiTextElement>();
        // A text no price could produce, so finding "50" here later proves that the station wrote
        // the label.
        price.text = "scene text";
        auto& button = w.createObject("HireButton", &menu).addComponent<UiButtonElement>();
        ws.buyWaiterMenu = menu.ref();
        ws.buyWaiterAmount = Ref<UiTextElement>(price);
        ws.buyButton = Ref<UiButtonElement>(button);
        // The menu starts closed and opens when the player enters the station's trigger.
        menu.setActive(false);

        SceneObject& player = w.createObject("Player");
        player.setTag("Player");
        player.setPosition(kAway);
        auto& capsule = player.addComponent<CharacterCapsule>();
        capsule.radius = 0.4f;
        capsule.height = 2.f;
        capsule.center = {0.f, 1.f, 0.f};
        auto& controller = player.addComponent<PlayerController>();
        controller.gravity = 0.f;  // no floor here: the player stays where it is put
        controller.controller = Ref<CharacterCapsule>(capsule);
        player.addComponent<PlayerManager>();
    }

    /// A fresh world on an empty store.
    void load(Scene s = {}) {
        // Stored in the fixture so that a later restart() rebuilds the same scene.
        scene = s;
        // Both systems were made for the old world, so they are dropped before it is replaced.
        // build() then makes new ones for the new world.
        tweens.reset();
        physics.reset();
        tw.store().deleteAll();
        // The wipe is committed before the new world is built, so the buy point starts from the
        // scene price and not from a leftover of the previous case.
        tw.store().commitFrame();
        tw.restart([this](World& w) { build(w, scene); });
        tw.step();
    }
    // Same steps as load() but with the store left alone: this is the game being closed and opened
    // again.
    void restart() {
        tweens.reset();
        physics.reset();
        tw.restart([this](World& w) { build(w, scene); });
        tw.step();
    }
    // Sets the field directly and then shows and saves it. Without the second call the HUD and the
    // store would keep the old amount, and a restart would bring that back.
    void setMoney(int32_t m) {
        gm().collectedMoney = m;
        gm().ShowAndSave();
    }

    GameManager& gm() { return *tw.world().findFirst<GameManager>(); }
    // Null once the purchase is complete, because the buy point removes itself. Tests use this as
    // the sign of completion and must check it before reading fields.
    BuyPoint* bp() { return tw.world().findFirst<BuyPoint>(); }
    SceneObject& player() { return *tw.world().findObject("Player"); }
    // Walks down from the area to find the target, which works while the target is still hidden.
    // Throws if the scene has none, which fails the test instead of returning a bad reference.
    SceneObject& target() {
        for (SceneObject* o : tw.world().roots())
            if (o->name() == "Area")
                for (SceneObject* c : o->children())
                    if (c->name() == "Unlockable") return *c;
        throw std::runtime_error("no unlockable");
    }
    WaiterSpawner& station() { return *tw.world().findFirst<WaiterSpawner>(); }
    int guests() { return static_cast<int>(tw.world().findAll<Guest>().size()); }
    // Needs a live buy point, so it must not be called after a completed purchase.
    std::string label() { return bp()->moneyAmountText->text; }
    /// The amount the HUD counter shows once its count is over.
    std::string hudMoney() { return tw.world().findFirst<CanvasUiManager>()->targetText(); }

    void stepOn() {
        player().setPosition(kPad);
        tw.step();  // the next physics step sees the contact
    }
    void stepOff() {
        player().setPosition(kAway);
        tw.step();
    }
    /// Steps frame by frame and returns the game times at which the remaining price went down.
    std::vector<double> tickTimes(double seconds) {
        std::vector<double> times;
        // Adding 0.5 rounds to the nearest whole frame, so a product just under an integer does
        // not lose one: 0.2 s gives 12.5, cut to 12 frames.
        const int frames = static_cast<int>(seconds * 60.0 + 0.5);
        for (int f = 0; f < frames && bp(); ++f) {
            const int32_t before = bp()->purchaseAmount;
            tw.step();
            // A frame that pays several units adds its time once per unit, so the count of times
            // equals the units paid. The frame that completes the purchase adds nothing, since the
            // buy point is gone by then.
            if (bp() && bp()->purchaseAmount < before)
                for (int32_t k = bp()->purchaseAmount; k < before; ++k) times.push_back(tw.world().time().time);
        }
        return times;
    }
    // Ticks are only seen at frame ends, so a single gap may be off by one frame. The mean over
    // all gaps must be within a millisecond, which catches a slow drift that the wide per-gap
    // tolerance would let through.
    static void expectPeriod(const std::vector<double>& times, double period) {
        // Three times give two gaps, the least for a useful mean. A failed assertion here leaves
        // this helper and not the calling test.
        ASSERT_GE(times.size(), 3u);
        for (size_t i = 1; i < times.size(); ++i)
            EXPECT_NEAR(times[i] - times[i - 1], period, test::TestWorld::kFrame + 1e-6) << "tick " << i;
        const double mean = (times.back() - times.front()) / static_cast<double>(times.size() - 1);
        EXPECT_NEAR(mean, period, 1e-3);
    }

    // Declared before the systems, so it is destroyed after them: members go in reverse order, and
    // the physics and tween systems end while their world still exists.
    test::TestWorld tw;
    std::unique_ptr<PhysicsSystem> physics;
    std::unique_ptr<TweenSystem> tweens;
    Scene scene;
};

// The price is high enough not to run out: about 10 of 50 units go in the first second. The second
// after leaving must change nothing, and the money gone must equal the price paid down.
TEST_F(BuyPointTest, EnteringStartsSpendingAndLeavingStopsIt) {
    load({.price = 50});
    setMoney(1000);
    EXPECT_EQ(label(), "50");
    stepOn();
    EXPECT_EQ(tw.log().count("BuyPointEnter"), 1);
    EXPECT_EQ(tw.log().count("StartSpend"), 1);
    EXPECT_TRUE(bp()->isInvoking("Spend"));
    tw.advance(1.0);
    const int32_t left = bp()->purchaseAmount;
    EXPECT_LT(left, 50);
    stepOff();
    EXPECT_FALSE(bp()->isInvoking("Spend"));
    tw.advance(1.0);
    EXPECT_EQ(bp()->purchaseAmount, left);
    EXPECT_EQ(gm().collectedMoney, 1000 - (50 - left));
    EXPECT_EQ(tw.log().count("StartSpend"), 1) << "standing still on it does not start it again";
}

TEST_F(BuyPointTest, EachUnitSavesPriceAndMoneyPlaysTheCueAndVibrates) {
    load({.price = 50});
    setMoney(10);
    // Cleared after loading, so the list holds just the cues of the ticks that follow.
    tw.audio().clear();
    stepOn();
    // At 0.1 s per unit the ticks fall at 0.1, 0.2 and 0.3 s, and the fourth would come at 0.4.
    // That leaves a price of 47 and takes the money from 10 to 7.
    tw.advance(0.35);  // three ticks
    EXPECT_EQ(bp()->purchaseAmount, 47);
    EXPECT_EQ(label(), "47");
    EXPECT_EQ(hudMoney(), "$7");
    EXPECT_EQ(tw.store().getInt("1PurchaseAmount"), 47);
    EXPECT_EQ(tw.store().getInt("MoneyAmount"), 7);
    EXPECT_FALSE(tw.store().hasKey("1Unlocked"));
    EXPECT_EQ(tw.audio().played(), (std::vector<std::string>{"BuyPoint", "BuyPoint", "BuyPoint"}));
    EXPECT_EQ(Vibration::headless().calls(), (std::vector<int>{30, 30, 30}));
    EXPECT_EQ(tw.log().count("TestSpend"), 3);
}

// Stepping on must not pay at once, or hopping on and off the pad would spend faster than standing
// still. Prices 100 and 101 sit on either side of the change in speed.
TEST_F(BuyPointTest, TheFirstUnitIsPaidOneIntervalAfterSteppingOn) {
    for (int price : {100, 101}) {
        SCOPED_TRACE(price);
        load({.price = price});
        setMoney(1000);
        stepOn();
        // Read after stepOn() has stepped its frame, so this is the time at which the contact was
        // seen.
        const double enteredAt = tw.world().time().time;
        const std::vector<double> t = tickTimes(0.2);
        ASSERT_FALSE(t.empty());
        const double interval = price > 100 ? 0.05 : 0.1;
        EXPECT_NEAR(t.front() - enteredAt, interval, test::TestWorld::kFrame + 1e-6);
    }
}

TEST_F(BuyPointTest, Price100TicksEveryTenthOfASecondAndPrice101EveryTwentieth) {
    struct Case {
        int price;
        double period;
        float speed;
    };
    for (const Case c : {Case{100, 0.1, 0.1f}, Case{101, 0.05, 0.05f}, Case{30, 0.1, 0.1f}}) {
        SCOPED_TRACE(c.price);
        load({.price = c.price});
        setMoney(1000);
        stepOn();
        // Five periods: 0.5 s at the slow speed and 0.25 s at the fast one. That gives enough
        // ticks for expectPeriod() while even the price of 30 is far from paid off.
        expectPeriod(tickTimes(0.5 * c.period * 10), c.period);
        ASSERT_NE(bp(), nullptr);
        EXPECT_FLOAT_EQ(bp()->countAnimSpeed, c.speed);
    }
}

TEST_F(BuyPointTest, TheFastSpeedStaysForTheRunAndEndsWithARestartAtOneHundredOrLess) {
    load({.price = 110});
    setMoney(1000);
    stepOn();
    tw.advance(1.0);  // 20 units: 90 left
    stepOff();
    ASSERT_LE(bp()->purchaseAmount, 100);
    stepOn();
    expectPeriod(tickTimes(0.5), 0.05);
    stepOff();
    const int32_t left = bp()->purchaseAmount;
    tw.step();

    restart();
    EXPECT_EQ(bp()->purchaseAmount, left);
    EXPECT_FLOAT_EQ(bp()->countAnimSpeed, 0.1f);
    stepOn();
    expectPeriod(tickTimes(0.5), 0.1);
}

TEST_F(BuyPointTest, LeavingAt37AndRestartingContinuesFrom37) {
    load({.price = 50});
    setMoney(13);
    stepOn();
    // Two seconds would allow about 20 units, so the money is what stops the count: 50 - 13 = 37.
    tw.advance(2.0);  // 13 units paid, then no more money
    EXPECT_EQ(bp()->purchaseAmount, 37);
    stepOff();
    // Given after leaving the pad, otherwise the running ticks would start to spend it and the
    // remainder would no longer be 37.
    setMoney(500);
    tw.step();

    restart();
    EXPECT_EQ(bp()->purchaseAmount, 37);
    EXPECT_EQ(label(), "37");
    EXPECT_EQ(gm().collectedMoney, 500);
    stepOn();
    tw.advance(0.35);
    EXPECT_EQ(bp()->purchaseAmount, 34);
    EXPECT_EQ(gm().collectedMoney, 497);
}

TEST_F(BuyPointTest, FiveDollarsOnAPriceOfEightPayFiveThenWaitForMoney) {
    load({.price = 8});
    setMoney(5);
    stepOn();
    tw.advance(1.0);
    EXPECT_EQ(bp()->purchaseAmount, 3);
    EXPECT_EQ(label(), "3");
    EXPECT_EQ(gm().collectedMoney, 0);
    EXPECT_EQ(hudMoney(), "$0");
    // The next second holds about ten ticks, and the check below asks for nine more so that one
    // falling on the edge does not matter.
    const int ticksBefore = tw.log().count("TestSpend");
    tw.advance(1.0);
    EXPECT_EQ(bp()->purchaseAmount, 3) << "ticks without money pay nothing";
    EXPECT_GE(tw.log().count("TestSpend"), ticksBefore + 9) << "but the ticks go on";
    EXPECT_EQ(gm().collectedMoney, 0);
    // The player has not moved, so it is the tick already running that must pick up the new dollar
    // and take the price from 3 to 2.
    gm().AddMoney(1);
    tw.advance(0.2);
    EXPECT_EQ(bp()->purchaseAmount, 2);
    EXPECT_EQ(gm().collectedMoney, 0);
}

TEST_F(BuyPointTest, CompletingATablePurchase) {
    load({.price = 3});
    setMoney(100);
    const int guestsBefore = guests();
    // A reference taken while the buy point exists can tell later that it was destroyed, without
    // touching the dead object.
    Ref<BuyPoint> ref(*bp());
    stepOn();
    // Read after the move onto the pad, so the difference is just the side-step.
    const float xBefore = player().position().x;
    tw.audio().clear();
    tw.advance(0.3);
    ASSERT_FALSE(ref.alive()) << "the buy point is gone";
    EXPECT_EQ(tw.store().getString("1Unlocked"), "True");
    EXPECT_EQ(tw.store().getInt("1PurchaseAmount", -1), 0);
    EXPECT_EQ(gm().collectedMoney, 97);
    EXPECT_NEAR(player().position().x - xBefore, 2.5f, 1e-4f);
    EXPECT_TRUE(target().activeSelf());
    EXPECT_EQ(guests(), guestsBefore + 1) << "exactly one customer at once";
    EXPECT_EQ(tweens->countOf(target()), 1) << "the punch";
    auto* box = target().getComponent<BoxCollider>();
    EXPECT_FALSE(box->enabled()) << "off during the punch";
    EXPECT_EQ(target().getComponentInChildren<ParticleEffect>()->plays(), 1);
    EXPECT_EQ(tw.audio().played().back(), "Unlock");
    // The punch ends 0.5 s after the last tick: the collider comes on then.
    tw.advance(0.3);
    // About 0.3 s into the punch the collider must still be off. The next advance brings the total
    // to about 0.65 s, past the 0.5 s end.
    EXPECT_FALSE(box->enabled());
    tw.advance(0.35);
    EXPECT_EQ(tweens->countOf(target()), 0);
    EXPECT_TRUE(box->enabled());
    // The end of the punch must not send a second customer.
    EXPECT_EQ(guests(), guestsBefore + 1);
}

TEST_F(BuyPointTest, EachKindUnlocksItsOwnWay) {
    struct Case {
        Kind kind;
        bool withSpawner;
        bool sideStep;
        bool punch;
        int newGuests;
    };
    // Side-step and punch go together for tables and the station, while an area has neither. Only
    // a table with a spawner brings a customer.
    const Case cases[] = {
        {Kind::Table, true, true, true, 1},
        {Kind::Table, false, true, true, 0},  // no customer spawner in reach: no customer
        {Kind::Area, true, false, false, 0},
        {Kind::Station, true, true, true, 0},
    };
    for (const Case& c : cases) {
        // Gives each row its own number: 1 and 0 for the table with and without a spawner, 11 for
        // the area, 21 for the station.
        SCOPED_TRACE(static_cast<int>(c.kind) * 10 + c.withSpawner);
        load({.price = 2, .kind = c.kind, .withSpawner = c.withSpawner});
        setMoney(10);
        stepOn();
        const float xBefore = player().position().x;
        // Two units take 0.2 s. Stopping at 0.25 s is past completion but well inside the punch,
        // so its tween can still be counted.
        tw.advance(0.25);
        ASSERT_EQ(bp(), nullptr);
        EXPECT_TRUE(target().activeSelf());
        EXPECT_NEAR(player().position().x - xBefore, c.sideStep ? 2.5f : 0.f, 1e-4f);
        EXPECT_EQ(tweens->countOf(target()), c.punch ? 1 : 0);
        EXPECT_EQ(guests(), c.newGuests);
        EXPECT_EQ(target().getComponentInChildren<ParticleEffect>()->plays(), 1);
        EXPECT_EQ(tw.log().errorCount(), 0);
    }
}

// The seven ticks left over must not take money, push the saved price below 0 or unlock a second
// time. Money of 97, one guest and one particle play show that they did not.
TEST_F(BuyPointTest, ATickDueAfterCompletionInTheSameFrameDoesNothing) {
    load({.price = 3});
    setMoney(100);
    stepOn();
    tw.world().step(1.0f);  // one long frame: ten ticks fall due, three are needed
    EXPECT_EQ(bp(), nullptr);
    EXPECT_EQ(gm().collectedMoney, 97);
    EXPECT_EQ(tw.store().getInt("1PurchaseAmount", -1), 0);
    EXPECT_EQ(guests(), 1);
    EXPECT_EQ(target().getComponentInChildren<ParticleEffect>()->plays(), 1);
}

TEST_F(BuyPointTest, ARestartWithACompletedTableShowsItQuietly) {
    load({.price = 2});
    setMoney(10);
    stepOn();
    // Covers the 0.2 s of paying and the 0.5 s punch, so the first run has nothing left in motion.
    tw.advance(1.0);
    ASSERT_EQ(bp(), nullptr);
    tw.step();

    // Written out instead of calling restart(), which would step a frame: the next checks look at
    // the target before any frame has run.
    tweens.reset();
    physics.reset();
    // Sounds and vibrations from the purchase itself are dropped here, so the checks for silence
    // cover just the restored game.
    Vibration::headless().clear();
    tw.audio().clear();
    tw.restart([this](World& w) { build(w, scene); });
    EXPECT_TRUE(target().activeSelf());
    EXPECT_TRUE(target().getComponent<BoxCollider>()->enabled()) << "collider on at once, no punch";
    tw.step();
    EXPECT_EQ(bp(), nullptr) << "the restored buy point removes itself";
    EXPECT_EQ(guests(), 0) << "no customer at once";
    // Long enough for the spawner's start wave to arrive, and for any late punch, cue or effect to
    // show itself.
    tw.advance(3.0);
    EXPECT_EQ(tweens->countOf(target()), 0);
    EXPECT_TRUE(tw.audio().played().empty());
    EXPECT_TRUE(Vibration::headless().calls().empty());
    EXPECT_EQ(target().getComponentInChildren<ParticleEffect>()->plays(), 0);
    EXPECT_EQ(guests(), 1) << "only the spawner's start wave: one per active table";
    EXPECT_EQ(gm().collectedMoney, 8);
    EXPECT_NEAR(player().position().x, kAway.x, 1e-5f) << "no side-step";
}

TEST_F(BuyPointTest, SavedValuesAreReadAsTheNearestStateAGameCanReach) {
    // The scene price is 100 and the player holds 500 when the game starts on each saved state.
    struct Row {
        const char* what;
        std::function<void(PrefStore&)> save;
        bool completed;
        int32_t remaining;  // when not completed
    };
    // A remainder of 0 or less, or the Unlocked key with any remainder, counts as bought. A
    // remainder above the full price, or one that is not a number, falls back to the full 100.
    const Row rows[] = {
        {"nothing saved", [](PrefStore&) {}, false, 100},
        {"a normal remaining price", [](PrefStore& s) { s.setInt("1PurchaseAmount", 37); }, false, 37},
        {"the full price", [](PrefStore& s) { s.setInt("1PurchaseAmount", 100); }, false, 100},
        {"above the full price", [](PrefStore& s) { s.setInt("1PurchaseAmount", 150); }, false, 100},
        {"the 32-bit maximum", [](PrefStore& s) { s.setInt("1PurchaseAmount", INT32_MAX); }, false, 100},
        {"text where a number belongs", [](PrefStore& s) { s.setString("1PurchaseAmount", "abc"); }, false, 100},
        {"0 without Unlocked", [](PrefStore& s) { s.setInt("1PurchaseAmount", 0); }, true, 0},
        {"-7 without Unlocked", [](PrefStore& s) { s.setInt("1PurchaseAmount", -7); }, true, 0},
        {"the 32-bit minimum", [](PrefStore& s) { s.setInt("1PurchaseAmount", INT32_MIN); }, true, 0},
        {"Unlocked with a price left", [](PrefStore& s) {
             s.setInt("1PurchaseAmount", 37);
             s.setString("1Unlocked", "True");
         }, true, 0},
        {"Unlocked alone", [](PrefStore& s) { s.setString("1Unlocked", "True"); }, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        tweens.reset();
        physics.reset();
        tw.store().deleteAll();
        row.save(tw.store());
        // Set after the row's own values, so every row starts with the same money and the amount
        // paid can be worked out as 500 minus what is left.
        tw.store().setInt("MoneyAmount", 500);
        tw.store().commitFrame();
        tw.restart([this](World& w) { build(w, scene); });
        tw.step();
        EXPECT_EQ(bp() == nullptr, row.completed);
        EXPECT_EQ(target().activeSelf(), row.completed);
        if (!row.completed) {
            ASSERT_NE(bp(), nullptr);
            EXPECT_EQ(bp()->purchaseAmount, row.remaining);
            EXPECT_EQ(label(), std::to_string(row.remaining));
        }
        // Standing on it for a while never takes more than what is left, never a price below 0.
        stepOn();
        // At 0.1 s per unit about 20 units can go, so no unfinished row completes here: the
        // smallest remainder, 37, still leaves about 17.
        tw.advance(2.0);
        const int32_t paid = 500 - gm().collectedMoney;
        EXPECT_GE(paid, 0);
        if (row.completed) {
            EXPECT_EQ(paid, 0) << "a completed purchase takes no money";
        }
        if (bp()) {
            EXPECT_GE(bp()->purchaseAmount, 1);
            // Price left plus money paid must give back the remainder read at the start, for
            // example 17 + 20 = 37.
            EXPECT_EQ(bp()->purchaseAmount + paid, row.remaining);
        } else {
            EXPECT_LE(paid, row.remaining);
        }
        stepOff();
    }
}

// The first hire costs 50, so 40 leaves the button disabled and 60 enables it. The amount is
// compared when the player enters, so new money shows on the button after leaving and coming back.
TEST_F(BuyPointTest, TheWaiterStationShowsAndHidesItsHireMenuWithARefreshedButton) {
    load();
    WaiterSpawner& ws = station();
    setMoney(40);
    player().setPosition(kStationAt);
    tw.step();
    EXPECT_TRUE(ws.buyWaiterMenu->activeSelf());
    EXPECT_EQ(ws.buyWaiterAmount->text, "50");
    EXPECT_FALSE(ws.buyButton->interactable);
    setMoney(60);
    tw.step();
    EXPECT_FALSE(ws.buyButton->interactable) << "not refreshed while the menu is open";
    player().setPosition(kAway);
    tw.step();
    EXPECT_FALSE(ws.buyWaiterMenu->activeSelf());
    player().setPosition(kStationAt);
    tw.step();
    EXPECT_TRUE(ws.buyWaiterMenu->activeSelf());
    EXPECT_TRUE(ws.buyButton->interactable) << "refreshed on entering";
}

// ---------------------------------------------------------------- the start pass

/// Three buy points (table, area, table) prepared by the start pass, on a floor that exists only
/// while the area is shown, so the surface shows whether the build saw it.
class StartPassTest : public ::testing::Test {
protected:
    // Sets up targets at x = 20, 40 and 60 with prices 10, 20 and 30. The middle one is the area,
    // and the other two are tables.
    void build(World& w) {
        nav = std::make_unique<NavSystem>();
        w.addSystem(nav.get());
        w.createObject("GameManager").addComponent<GameManager>();
        SceneObject& root = w.createObject("Restaurant");
        SceneObject& floor = w.createObject("Floor", &root);
        // The slab is 0.2 high and centred at -0.1, which puts its top at height 0. The garden
        // floor below uses the same offset.
        floor.setPosition({0.f, -0.1f, 0.f});
        floor.addComponent<NavFloor>().size = {10.f, 0.2f, 10.f};
        auto& bake = root.addComponent<NavMeshBakeEditor>();
        for (int k = 0; k < 3; ++k) {
            SceneObject& target = w.createObject("Target" + std::to_string(k), &root);
            target.setPosition({20.f * static_cast<float>(k + 1), 0.f, 0.f});
            if (k != 1) {
                target.addComponent<Table>();
                target.addComponent<BoxCollider>().isTrigger = true;
            } else {
                // The garden floor is a child of the hidden target and covers x from 37 to 43. The
                // main floor ends at x = 5, so a hit at x = 40 can come from this piece alone.
                SceneObject& garden = w.createObject("GardenFloor", &target);
                garden.setLocalPosition({0.f, -0.1f, 0.f});
                garden.addComponent<NavFloor>().size = {6.f, 0.2f, 6.f};
            }
            target.setActive(false);
            SceneObject& pad = w.createObject("Pad" + std::to_string(k), &root);
            pad.setTag("BuyPoint");
            pad.setPosition({static_cast<float>(k) * 2.f, 0.f, 0.f});
            w.createObject("Price", &pad).addComponent<WorldText>();
            auto& bp = pad.addComponent<BuyPoint>();
            bp.srNo = k + 1;
            bp.purchaseAmount = 10 * (k + 1);
            bp.objectToUnlock = target.ref();
            bp.tableBuyPoint = k != 1;
            bp.areaBuyPoint = k == 1;
            // With false the start pass has to activate the pads; with true they are active from
            // the beginning. The result must be the same both ways.
            pad.setActive(padsActive);
            // The order of this list decides the names: the entry at index k becomes "BuyPoint k".
            bake.buyPoints.emplace_back(bp);
        }
    }
    void load() {
        tw.load([this](World& w) { build(w); });
        tw.step();
    }
    // Drops the old navigation system before the world is replaced, and build() makes the next
    // one. It also serves as a first start, since resetting an empty pointer does nothing.
    void restart() {
        nav.reset();
        tw.restart([this](World& w) { build(w); });
        tw.step();
    }
    SceneObject* target(int k) {
        SceneObject* root = tw.world().findObject("Restaurant");
        for (SceneObject* c : root->children())
            if (c->name() == "Target" + std::to_string(k)) return c;
        return nullptr;
    }
    // The small search reach makes a miss mean that no walkable surface lies at this spot, as the
    // two floors are more than 30 units apart.
    bool onSurface(glm::vec3 p) {
        return nav->surface().nearestPoint(p, {0.5f, 1.f, 0.5f}).has_value();
    }

    test::TestWorld tw;
    // Declared after the test world, so it is destroyed first.
    std::unique_ptr<NavSystem> nav;
    bool padsActive = false;
};

TEST_F(StartPassTest, NamesAndNumbersTheBuyPointsAndBuildsOnceWithEverythingPresent) {
    load();
    const auto bps = tw.world().findAll<BuyPoint>();
    ASSERT_EQ(bps.size(), 3u);
    auto& bake = *tw.world().findFirst<NavMeshBakeEditor>();
    for (int k = 0; k < 3; ++k) {
        BuyPoint* bp = bake.buyPoints[static_cast<size_t>(k)].get();
        ASSERT_NE(bp, nullptr);
        EXPECT_EQ(bp->object().name(), "BuyPoint " + std::to_string(k));
        EXPECT_EQ(bp->srNo, k + 1);
        EXPECT_TRUE(bp->object().activeSelf());
        EXPECT_EQ(bp->moneyAmountText->text, std::to_string(10 * (k + 1)));
        // The target ends up hidden, yet its floor is on the surface checked below. The build must
        // therefore have run while the target was shown, before it was hidden again.
        EXPECT_FALSE(target(k)->activeSelf());
    }
    EXPECT_EQ(bake.i, 3);
    EXPECT_FALSE(target(0)->getComponent<BoxCollider>()->enabled()) << "a locked table's collider is off";
    EXPECT_EQ(nav->builds(), 1);
    EXPECT_TRUE(onSurface({40.f, 0.f, 0.f})) << "the hidden area's floor is walkable already";
    // Waiting a second shows that no later frame triggers another build.
    tw.advance(1.0);
    EXPECT_EQ(nav->builds(), 1);
}

TEST_F(StartPassTest, AFinishedPurchaseStaysShownWhateverTheActivationOrder) {
    for (bool active : {false, true}) {
        SCOPED_TRACE(active);
        padsActive = active;
        // The second and third purchases are finished and the first has 4 of its 10 left, so one
        // start pass has to handle both kinds of saved state.
        tw.store().deleteAll();
        tw.store().setString("2Unlocked", "True");
        tw.store().setString("3Unlocked", "True");
        tw.store().setInt("1PurchaseAmount", 4);
        tw.store().commitFrame();
        restart();
        EXPECT_FALSE(target(0)->activeSelf());
        EXPECT_TRUE(target(1)->activeSelf()) << "the area bought earlier";
        EXPECT_TRUE(target(2)->activeSelf()) << "the table bought earlier";
        EXPECT_TRUE(target(2)->getComponent<BoxCollider>()->enabled());
        const auto bps = tw.world().findAll<BuyPoint>();
        // The two finished pads have removed themselves, which leaves the unfinished first one.
        ASSERT_EQ(bps.size(), 1u);
        EXPECT_EQ(bps[0]->object().name(), "BuyPoint 0");
        EXPECT_EQ(bps[0]->purchaseAmount, 4);
        EXPECT_EQ(bps[0]->moneyAmountText->text, "4");
        // Further steps check that nothing running after the start pass hides the bought targets
        // again.
        tw.step(5);
        EXPECT_TRUE(target(1)->activeSelf());
        EXPECT_TRUE(target(2)->activeSelf());
    }
}

}  // namespace
}  // namespace sp
