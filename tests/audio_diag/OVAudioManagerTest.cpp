/*
 * Checks an audio manager that plays music on one channel and effects on another. The tests call
 * the manager and then read the events the null audio device recorded, which give the kind,
 * channel, clip and pitch of a sound without any output. The first manager registers itself as
 * instance when it is added; a later one removes its own object. Effects are looked up in a table
 * built on the first frame, so tests that play them fill sfxClip and then step the world. Random
 * choices come from the world's generator, and a copy of it taken beforehand predicts them.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "audio_diag/OVAudioManager.h"
#include "engine/core/World.h"
#include "support/TestWorld.h"

namespace {

using ORVETH::OV::OVAudioManager;
using ORVETH::OV::SFX;
using ORVETH::OV::SFXClip;
using Event = sp::NullAudioDevice::Event;

/// A manager object with two child channels, "Music" and "SFX", as a scene would set it up.
struct AudioScene {
    OVAudioManager* manager = nullptr;
    sp::AudioChannel* music = nullptr;
    sp::AudioChannel* sfx = nullptr;
};

// The channels sit on child objects of the manager's object, so destroying that object takes them
// along. Their object names come back as the channel field of recorded events.
AudioScene buildManager(sp::World& w, const std::string& name = "AudioManager") {
    AudioScene s;
    sp::SceneObject& root = w.createObject(name);
    s.music = &w.createObject("Music", &root).addComponent<sp::AudioChannel>();
    s.sfx = &w.createObject("SFX", &root).addComponent<sp::AudioChannel>();
    s.manager = &root.addComponent<OVAudioManager>();
    s.manager->aSourceMusic = s.music;
    s.manager->aSourceSFX = s.sfx;
    return s;
}

class OVAudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // instance is static and can outlive a world, so a manager left from an earlier test would
        // make this one remove itself.
        ASSERT_EQ(OVAudioManager::instance, nullptr);
        // The setup also runs on a reload and then overwrites scene, which is why the reload test
        // keeps a Ref to the first manager.
        tw.load([&](sp::World& w) { scene = buildManager(w); });
    }
    /// Events recorded since the last clear.
    const std::vector<Event>& events() { return tw.audio().events(); }

    sp::test::TestWorld tw;
    AudioScene scene;
    sp::ClipRef bullet = sp::AudioClip::make("bullet", 0.2f);
    sp::ClipRef kick = sp::AudioClip::make("kick", 0.2f);
    sp::ClipRef upgrade = sp::AudioClip::make("upgrade", 0.2f);
    sp::ClipRef blastFirst = sp::AudioClip::make("blast-first", 0.2f);
    sp::ClipRef blastLast = sp::AudioClip::make("blast-last", 0.2f);
    // The lengths matter to the timing tests: a track lasts 1 s, so a restart can be told from a
    // play that ran on, and the 0.5 s stings end within the 1 s that their test waits.
    sp::ClipRef trackA = sp::AudioClip::make("track-a", 1.0f);
    sp::ClipRef trackB = sp::AudioClip::make("track-b", 1.0f);
    sp::ClipRef trackC = sp::AudioClip::make("track-c", 1.0f);
    sp::ClipRef menu = sp::AudioClip::make("menu", 1.0f);
    sp::ClipRef win = sp::AudioClip::make("win", 0.5f);
    sp::ClipRef lose = sp::AudioClip::make("lose", 0.5f);
};

TEST_F(OVAudioManagerTest, FirstManagerRegistersSurvivesReloadAndLogsItsObjectName) {
    EXPECT_EQ(OVAudioManager::instance, scene.manager);
    EXPECT_TRUE(tw.log().contains("ov_adplay in AudioManager"));
    sp::Ref<OVAudioManager> first(scene.manager);
    tw.step();

    // The reloaded scene builds a second manager; it removes its own object at once.
    tw.world().requestReload();
    tw.step();
    EXPECT_TRUE(first.alive());
    EXPECT_EQ(OVAudioManager::instance, first.get());
    EXPECT_EQ(tw.world().findAll<OVAudioManager>().size(), 1u);
    // The second manager's object has the same name, so a count of 1 shows that it did not log
    // before going.
    EXPECT_EQ(tw.log().count("ov_adplay in AudioManager"), 1);
}

TEST_F(OVAudioManagerTest, SecondManagerDestroysItsWholeObjectAtOnce) {
    tw.step();
    const size_t before = tw.world().objectCount();
    sp::Ref<sp::SceneObject> second;
    sp::Ref<sp::SceneObject> child;
    tw.load([&](sp::World& w) {
        sp::SceneObject& o = w.createObject("Second");
        // The child is made before the manager is added, so it is already there when the manager
        // removes the object and has to go with it.
        child = w.createObject("SecondChild", &o).ref();
        o.addComponent<OVAudioManager>();
        second = o.ref();
    });
    EXPECT_FALSE(second.alive());
    EXPECT_FALSE(child.alive());
    EXPECT_EQ(OVAudioManager::instance, scene.manager);
    EXPECT_FALSE(tw.log().contains("ov_adplay in Second"));
    EXPECT_EQ(tw.world().objectCount(), before);
}

TEST_F(OVAudioManagerTest, EffectTablePlaysMappedClipsLaterDuplicatesWinAndPitchOnlyForListedKinds) {
    scene.manager->sfxClip = {{SFX::Bullet, bullet},
                              {SFX::Kick, kick},
                              {SFX::Blast, blastFirst},
                              {SFX::Upgrade, upgrade},
                              {SFX::Blast, blastLast}};
    scene.manager->RandomizePitchFor = {SFX::Kick};
    tw.step();  // first frame: the table is built
    // Five entries give four keys because Blast is listed twice; the later entry, blast-last,
    // replaces blast-first.
    EXPECT_EQ(scene.manager->sfxClipCached.size(), 4u);

    struct Case {
        SFX kind;
        const char* clip;  // "" = nothing plays
        bool drawsPitch;
    };
    // The order matters: Explosion has no clip and must leave the pitch alone, and the second
    // Bullet comes after a Kick, so it must still carry the pitch drawn for that Kick.
    const Case cases[] = {
        {SFX::Bullet, "bullet", false},     {SFX::Explosion, "", false}, {SFX::Blast, "blast-last", false},
        {SFX::Upgrade, "upgrade", false},   {SFX::Kick, "kick", true},   {SFX::Explosion, "", false},
        {SFX::Bullet, "bullet", false},     {SFX::Kick, "kick", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        tw.audio().clear();
        const float pitchBefore = scene.sfx->pitch();
        sp::Random expected = tw.world().random();  // the same draw the manager will make
        scene.manager->PlaySFX(c.kind);
        if (*c.clip == '\0') {
            EXPECT_TRUE(events().empty());
            EXPECT_EQ(scene.sfx->pitch(), pitchBefore);
            continue;
        }
        ASSERT_EQ(events().size(), 1u);
        EXPECT_EQ(events()[0].kind, Event::OneShot);
        EXPECT_EQ(events()[0].channel, "SFX");
        EXPECT_EQ(events()[0].clip, c.clip);
        const float wantPitch = c.drawsPitch ? expected.range(0.7f, 1.3f) : pitchBefore;
        EXPECT_FLOAT_EQ(events()[0].pitch, wantPitch);
        EXPECT_FLOAT_EQ(scene.sfx->pitch(), wantPitch);
    }
}

TEST_F(OVAudioManagerTest, RandomPitchStaysWithinBothEnds) {
    scene.manager->sfxClip = {{SFX::Kick, kick}};
    scene.manager->RandomizePitchFor = {SFX::Kick};
    tw.step();
    for (int i = 0; i < 500; ++i) {
        scene.manager->PlaySFX(SFX::Kick);
        EXPECT_GE(scene.sfx->pitch(), 0.7f);
        EXPECT_LE(scene.sfx->pitch(), 1.3f);
    }
}

TEST_F(OVAudioManagerTest, DrawnPitchCarriesOverToUnlistedKindsStingsAndOneShots) {
    scene.manager->sfxClip = {{SFX::Kick, kick}, {SFX::Upgrade, upgrade}};
    scene.manager->RandomizePitchFor = {SFX::Kick};
    scene.manager->winClip = win;
    tw.step();
    scene.manager->PlaySFX(SFX::Kick);
    const float kickPitch = scene.sfx->pitch();
    // A draw of exactly 1 would let the checks below pass even if the pitch were reset after the
    // effect.
    EXPECT_NE(kickPitch, 1.f);
    scene.manager->PlaySFX(SFX::Upgrade);
    scene.manager->PlayWin();
    scene.manager->PlayOneShotAudio(bullet);
    const std::vector<Event>& ev = events();
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(tw.audio().played(), (std::vector<std::string>{"kick", "upgrade", "win", "bullet"}));
    for (const Event& e : ev) EXPECT_FLOAT_EQ(e.pitch, kickPitch);
}

TEST_F(OVAudioManagerTest, TableIsBuiltOnTheFirstFrameOnlyAndEarlyPlaySFXDoesNothing) {
    scene.manager->sfxClip = {{SFX::Bullet, bullet}};
    scene.manager->RandomizePitchFor = {SFX::Bullet};
    scene.manager->PlaySFX(SFX::Bullet);  // before the first frame: no table yet
    EXPECT_TRUE(events().empty());
    // A kind missing from the table leaves the pitch alone even when it is listed for random
    // pitch, so the lookup has to come before the pitch is set.
    EXPECT_EQ(scene.sfx->pitch(), 1.f);

    tw.step();
    scene.manager->sfxClip = {{SFX::Bullet, kick}, {SFX::Blast, blastFirst}};  // too late to matter
    tw.step(3);
    scene.manager->PlaySFX(SFX::Bullet);
    scene.manager->PlaySFX(SFX::Blast);
    EXPECT_EQ(tw.audio().played(), (std::vector<std::string>{"bullet"}));
}

TEST_F(OVAudioManagerTest, PlayBGWithTheClipAlreadyPlayingRestartsIt) {
    scene.manager->PlayBG(trackA);
    EXPECT_TRUE(scene.music->isPlaying());
    tw.advance(0.5);
    tw.audio().clear();
    scene.manager->PlayBG(trackA);
    ASSERT_EQ(events().size(), 2u);
    EXPECT_EQ(events()[0].kind, Event::Stop);
    EXPECT_EQ(events()[0].channel, "Music");
    EXPECT_EQ(events()[1].kind, Event::Play);
    EXPECT_EQ(events()[1].clip, "track-a");
    // Played from the start again: still playing past where the first play would have ended.
    tw.advance(0.75);
    // This is 1.25 s after the first play, which would have ended at 1 s. The second, begun at 0.5
    // s, ends at 1.5 s, before the next check at 1.75 s.
    EXPECT_TRUE(scene.music->isPlaying());
    tw.advance(0.5);
    EXPECT_FALSE(scene.music->isPlaying());
}

TEST_F(OVAudioManagerTest, PlayBGWhileSilentDoesNotStopAndSwitchesTheMusicClip) {
    scene.manager->bgMenu = menu;
    scene.manager->PlayBGMenu();
    // A single event shows that a silent channel is not stopped first, unlike the restart of a
    // playing one.
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].kind, Event::Play);
    EXPECT_EQ(events()[0].clip, "menu");
    EXPECT_EQ(scene.music->clip, menu);
    scene.manager->PlayBG(trackB);
    EXPECT_EQ(tw.audio().played(), (std::vector<std::string>{"menu", "track-b"}));
    EXPECT_EQ(scene.music->clip, trackB);
}

TEST_F(OVAudioManagerTest, WinAndLoseStingsStopTheMusicWhichStaysStopped) {
    scene.manager->winClip = win;
    scene.manager->loseClip = lose;
    struct Case {
        bool win;
        const char* sting;
    };
    const Case cases[] = {{true, "win"}, {false, "lose"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sting);
        // Each case needs the music started anew, since the sting of the case before left it
        // stopped.
        scene.manager->PlayBG(trackA);
        tw.step();
        tw.audio().clear();
        if (c.win) {
            scene.manager->PlayWin();
        } else {
            scene.manager->PlayLose();
        }
        ASSERT_EQ(events().size(), 2u);
        EXPECT_EQ(events()[0].kind, Event::Stop);
        EXPECT_EQ(events()[0].channel, "Music");
        EXPECT_EQ(events()[1].kind, Event::OneShot);
        EXPECT_EQ(events()[1].channel, "SFX");
        EXPECT_EQ(events()[1].clip, c.sting);
        EXPECT_FALSE(scene.music->isPlaying());
        tw.advance(1.0);  // after the sting
        EXPECT_FALSE(scene.music->isPlaying());
        // Still two events after the sting has ended: nothing starts the music again.
        EXPECT_EQ(events().size(), 2u);
    }
    // Without music playing, a sting plays alone.
    tw.audio().clear();
    scene.manager->PlayWin();
    EXPECT_EQ(events().size(), 1u);
}

TEST_F(OVAudioManagerTest, RandomBGWithOneTrackAlwaysPlaysThatTrack) {
    scene.manager->bgMusic = {trackA};
    for (int i = 0; i < 20; ++i) scene.manager->PlayRandomBG();
    for (const std::string& clip : tw.audio().played()) EXPECT_EQ(clip, "track-a");
    // Drawing the same track again still restarts it: twenty calls make twenty plays, not one that
    // keeps running.
    EXPECT_EQ(scene.music->plays(), 20);
}

TEST_F(OVAudioManagerTest, RandomBGDrawsEveryTrackOfTheListFromTheSeededSource) {
    scene.manager->bgMusic = {trackA, trackB, trackC};
    // One copy serves the whole loop, so it stays in step with the world's generator as long as
    // PlayRandomBG makes exactly one draw per call; an extra draw would shift the two sequences
    // apart.
    sp::Random expected = tw.world().random();
    std::set<std::string> seen;
    for (int i = 0; i < 60; ++i) {
        scene.manager->PlayRandomBG();
        // The upper bound of the integer range is excluded: range(0, 3) gives an index of 0, 1 or
        // 2.
        const std::string want = scene.manager->bgMusic[static_cast<size_t>(expected.range(0, 3))]->name;
        EXPECT_EQ(scene.music->clip->name, want);
        seen.insert(want);
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(OVAudioManagerTest, RandomBGWithAnEmptyListDoesNothing) {
    scene.manager->PlayBG(trackA);
    tw.audio().clear();
    sp::Random before = tw.world().random();
    scene.manager->PlayRandomBG();
    // The empty list is noticed before the current music is stopped, so the track goes on.
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(scene.music->isPlaying());
    EXPECT_EQ(tw.world().random().next(), before.next());  // no draw made
}

TEST_F(OVAudioManagerTest, NamedEntryPointsResolveForDelayedCalls) {
    scene.manager->winClip = win;
    tw.step();
    // The delay is 0.1 s and the world then advances 0.2 s, which leaves time for the call made by
    // name.
    scene.manager->invoke("PlayWin", 0.1f);
    tw.advance(0.2);
    EXPECT_EQ(tw.audio().played(), (std::vector<std::string>{"win"}));
    for (const char* name : {"PlayBGMenu", "PlayRandomBG", "PlayWin", "PlayLose"})
        EXPECT_GE(scene.manager->type().findMethod(name), 0) << name;
}

}  // namespace
