/*
 * Drives the sound manager and the event hub in a small scene and checks the channels, the saved
 * prefs and the test device's record of played cues. A test loads soundScene and steps once before
 * it touches either. Two tests call Play and SoundToggle by hand; the other two raise
 * FoodDelivered and compare the order of the callbacks. The sound setting outlives tw.restart
 * through the store, while the scene is built again.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioChannel.h"
#include "engine/ui/UiImageElement.h"
#include "restaurant/AudioManager.h"
#include "restaurant/GameEvents.h"
#include "support/TestWorld.h"

namespace sp {
namespace {

void soundScene(World& w) {
    SceneObject& a = w.createObject("AudioManager");
    auto& cues = w.createObject("Cues", &a).addComponent<AudioChannel>();
    auto& music = w.createObject("Music", &a).addComponent<AudioChannel>();
    music.clip = AudioClip::make("Music", 10.f);
    auto& am = a.addComponent<AudioManager>();
    // "BuyPoint" sits at index 1 and again at 3, so a lookup by name has a duplicate to choose
    // from.
    for (const char* c : {"FoodCollect", "BuyPoint", "Unlock", "BuyPoint"}) am.audioClips.push_back(AudioClip::make(c, 1.f));
    am.audioSource = Ref<AudioChannel>(cues);
    am.bgAudioSource = Ref<AudioChannel>(music);
    am.audioOn = "on";
    am.audioOff = "off";
    auto& btn = w.createObject("Button").addComponent<UiImageElement>();
    // Neither "on" nor "off", which shows that a start with sound on leaves the picture alone
    // until the first toggle.
    btn.picture = "scene-picture";
    am.audioBtnImage = Ref<UiImageElement>(btn);
    w.createObject("Events").addComponent<GameEvents>();
}

class SoundTest : public ::testing::Test {
protected:
    // Looked up on each call, so it finds the new manager after a restart; a scene must be loaded
    // first.
    AudioManager& am() { return *tw.world().findFirst<AudioManager>(); }
    AudioChannel& cues() { return *am().audioSource; }
    AudioChannel& music() { return *am().bgAudioSource; }
    test::TestWorld tw;
};

TEST_F(SoundTest, ANewCueCutsOffTheOldOneAndAMissingNameClearsTheChannel) {
    tw.load(soundScene);
    tw.step();
    am().Play("BuyPoint");
    EXPECT_EQ(cues().clip, am().audioClips[1]) << "first match in array order";
    EXPECT_TRUE(cues().isPlaying());
    am().Play("Unlock");
    EXPECT_EQ(cues().clip->name, "Unlock");
    // An unknown name still reaches the channel: the clip becomes null and the device records an
    // empty name, the third of the four entries below.
    am().Play("NoSuchCue");
    EXPECT_EQ(cues().clip, nullptr);
    EXPECT_FALSE(cues().isPlaying());
    am().Play("FoodCollect");
    EXPECT_EQ(cues().clip->name, "FoodCollect");
    EXPECT_EQ(tw.audio().played(), (std::vector<std::string>{"BuyPoint", "Unlock", "", "FoodCollect"}));
}

TEST_F(SoundTest, SoundSwitchMirrorsTheStoreAndSurvivesARestart) {
    tw.load(soundScene);
    tw.step();
    EXPECT_TRUE(am().soundToggle);
    EXPECT_EQ(am().audioBtnImage->picture, "scene-picture");
    am().SoundToggle();
    EXPECT_FALSE(am().soundToggle);
    EXPECT_TRUE(cues().muted());
    EXPECT_TRUE(music().muted());
    EXPECT_EQ(am().audioBtnImage->picture, "off");
    EXPECT_TRUE(tw.store().hasKey("Sound"));
    am().Play("Unlock");
    EXPECT_TRUE(tw.audio().events().back().muted) << "a cue while off plays silently";
    tw.step();

    tw.restart(soundScene);
    EXPECT_FALSE(am().soundToggle) << "restored when created";
    EXPECT_TRUE(cues().muted());
    EXPECT_TRUE(music().muted());
    EXPECT_EQ(am().audioBtnImage->picture, "off");
    am().SoundToggle();
    EXPECT_TRUE(am().soundToggle);
    EXPECT_FALSE(tw.store().hasKey("Sound"));
    EXPECT_EQ(am().audioBtnImage->picture, "on");
    am().SoundToggle();
    am().SoundToggle();
    EXPECT_TRUE(am().soundToggle);
    EXPECT_FALSE(tw.store().hasKey("Sound"));
    EXPECT_FALSE(cues().muted());
}

TEST_F(SoundTest, EventHubCallsLiveSubscribersInOrder) {
    tw.load(soundScene);
    tw.step();
    ASSERT_TRUE(GameEvents::current.alive());
    GameEvents::current->FoodDelivered();  // nobody listens: nothing happens

    std::vector<int> calls;
    SceneObject& a = tw.world().createObject("A");
    auto& ca = a.addComponent<AudioChannel>();
    SceneObject& b = tw.world().createObject("B");
    auto& cb = b.addComponent<AudioChannel>();
    // The channels serve here just as owners of the subscriptions. Destroying A ends its
    // subscription, so the raise after that adds only a 2.
    GameEvents::current->subscribe(ca, [&] { calls.push_back(1); });
    GameEvents::current->subscribe(cb, [&] { calls.push_back(2); });
    GameEvents::current->FoodDelivered();
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    tw.world().destroyImmediate(a);
    GameEvents::current->FoodDelivered();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 2}));

    tw.world().destroyImmediate(*tw.world().findObject("Events"));
    EXPECT_FALSE(GameEvents::current.alive()) << "no dangling hub";
}

TEST_F(SoundTest, ASubscriberLeavingDuringARaiseDoesNotMakeTheNextOneMissIt) {
    tw.load(soundScene);
    tw.step();
    GameEvents& hub = *GameEvents::current;
    std::vector<int> calls;
    SceneObject& o = tw.world().createObject("Listeners");
    auto& owner = o.addComponent<AudioChannel>();
    // Declared ahead of the lambdas, which capture them by reference and read the ids during a
    // raise, after subscribe has filled them in.
    int first = 0, third = 0;
    first = hub.subscribe(owner, [&] {
        calls.push_back(1);
        // If the removal shifted the list under a running loop, callback 2 would slide into the
        // finished slot and be skipped.
        hub.unsubscribe(first);  // leaves itself
    });
    hub.subscribe(owner, [&] {
        calls.push_back(2);
        hub.unsubscribe(third);  // and takes a later one out: it is not called
    });
    third = hub.subscribe(owner, [&] { calls.push_back(3); });
    hub.subscribe(owner, [&] { calls.push_back(4); });
    hub.FoodDelivered();
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(hub.subscriberCount(), 2u);
    calls.clear();
    // Callback 2 unsubscribes the third id again here; an id already gone must leave the others in
    // place.
    hub.FoodDelivered();
    EXPECT_EQ(calls, (std::vector<int>{2, 4}));
}

}  // namespace
}  // namespace sp
