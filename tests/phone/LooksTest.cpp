// Moments of play as a phone shows them, on the tall screen with a notch: the settings panel and
// an interstitial's close control lie inside the safe area, a room bought gets its reward moment
// (the camera looks at it, then gives the cook back), and the cook put on a seated guest's chair
// stands beside it. With SUNPETAL_SHOT_DIR set, each moment is written as a picture there (the
// pictures of docs/looks.md).
#include <gtest/gtest.h>

#include <string>

#include "ads/OVAdBridge.h"
#include "engine/ui/UiButtonElement.h"
#include "phone/PhoneGame.h"
#include "restaurant/BuyPoint.h"
#include "restaurant/CameraFollow.h"
#include "restaurant/Customer.h"
#include "restaurant/GameManager.h"
#include "restaurant/PlayerController.h"
#include "restaurant/PlayerManager.h"
#include "restaurant/Table.h"

namespace sp::test {
namespace {

const Screen kLooksTall{1080, 2400, 420.f, 110.f};

ScreenRect looksSafeArea(const Screen& s) {
    return {0.f, 0.f, static_cast<float>(s.width), static_cast<float>(s.height) - s.notch};
}

void looksShot(PhoneGame& game, const std::string& file) {
    if (const std::string path = shotPath(file); !path.empty()) {
        EXPECT_TRUE(game.screenshot(path, 0, 0, true));
    }
}

void looksTap(PhoneGame& game, const std::string& name) {
    const ScreenRect r = game.rectOf(name);
    const glm::vec2 at{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    game.finger(SDL_FINGERDOWN, 1, at);
    game.frame(true);
    game.finger(SDL_FINGERUP, 1, at);
    game.frames(3, true);
}

TEST(Looks, TheSettingsPanelLiesInsideTheSafeArea) {
    PhoneGame game;
    if (!game.open(kLooksTall, "", 1)) GTEST_SKIP() << game.error;
    game.frames(30, true);
    looksTap(game, "SettingsButton");
    SceneObject* panel = game.world().findObject("SettingsPanel");
    ASSERT_TRUE(panel && panel->activeSelf());
    const ScreenRect p = game.rectOf("SettingsPanel");
    EXPECT_TRUE(inside(p, looksSafeArea(kLooksTall))) << str(p);
    for (const char* row : {"SoundSwitch", "MusicSwitch", "VibrationSwitch", "ReloadButton", "DoneButton"}) {
        const ScreenRect r = game.rectOf(row);
        EXPECT_TRUE(inside(r, p)) << row << " " << str(r) << " in " << str(p);
    }
    looksTap(game, "MusicSwitch");  // a switch shown off
    looksShot(game, "looks-settings.png");
}

TEST(Looks, AnInterstitialsCloseControlLiesBelowTheNotch) {
    PhoneGame game;
    if (!game.open(kLooksTall, "", 1)) GTEST_SKIP() << game.error;
    game.frames(90, true);
    ORVETH::OV::OVAdBridge::instance->LoadAdNormal(0.f);
    // The close control's place comes from the screen and its insets, not from drawing: the
    // wait for it is stepped undrawn, and the frame it shows up in is drawn.
    for (int i = 0; i < 60 * 6 && !game.session().adScreen().closable(); ++i) game.frame(false);
    game.frame(true);
    ASSERT_TRUE(game.session().adScreen().fullScreenOpen());
    const ScreenRect close = game.session().adScreen().closeRect();
    EXPECT_GT(close.w, 0.f);
    EXPECT_TRUE(inside(close, looksSafeArea(kLooksTall))) << str(close);
    looksShot(game, "looks-ad-close.png");
}

TEST(Looks, ABoughtRoomGetsItsMomentThenTheCameraComesBack) {
    PhoneGame game;
    if (!game.open(kLooksTall, "", 1)) GTEST_SKIP() << game.error;
    game.frames(10, true);
    // The dining room bought, money for the garden room, the cook on its pad.
    GameManager& gm = *game.world().findFirst<GameManager>();
    SceneObject& cook = game.world().findFirst<PlayerManager>()->object();
    for (const char* pad : {"Table 3", "Table 4", "Garden Room"}) {
        BuyPoint* point = nullptr;
        for (BuyPoint* b : game.world().findAll<BuyPoint>())
            if (!b->completed() && b->title == pad) point = b;
        ASSERT_NE(point, nullptr) << pad;
        gm.AddMoney(point->fullPrice() + 10);
        cook.setPosition(point->object().position());
        Ref<BuyPoint> ref(*point);
        for (int i = 0; i < 60 * 60 && ref.get() && !ref->completed(); ++i) game.frame(false);
        ASSERT_TRUE(!ref.get() || ref->completed()) << pad << " was not bought; money " << gm.collectedMoney;
    }
    CameraFollow* follow = game.world().findFirst<CameraFollow>();
    ASSERT_NE(follow, nullptr);
    int lookFrames = 0;
    for (int i = 0; i < 60 * 3 && !follow->looking(); ++i) game.frame(false);
    ASSERT_TRUE(follow->looking()) << "the camera did not look at the room bought";
    for (; lookFrames < 40 && follow->looking(); ++lookFrames) game.frame(lookFrames == 39);
    ASSERT_EQ(lookFrames, 40) << "the look was over at once";
    looksShot(game, "looks-reward.png");
    for (int i = 0; i < 60 * 10 && follow->looking(); ++i) game.frame(false);
    EXPECT_FALSE(follow->looking()) << "the camera did not come back to the cook";
}

TEST(Looks, TheCookPutOnASeatedGuestsChairStandsBesideIt) {
    PhoneGame game;
    if (!game.open(kLooksTall, "", 1)) GTEST_SKIP() << game.error;
    Table* seated = nullptr;
    for (int i = 0; i < 60 * 30 && !seated; ++i) {
        game.frame(false);
        for (Table* t : game.world().findAll<Table>())
            if (t->isCustomerSit) seated = t;
    }
    ASSERT_NE(seated, nullptr) << "nobody sat down";
    SceneObject& cook = game.world().findFirst<PlayerManager>()->object();
    const glm::vec3 chair = seated->chairTransform->position();
    cook.setPosition(chair + glm::vec3(0.3f, 0.f, -0.2f));
    game.frames(30, true);
    const PlayerController& pc = *game.world().findFirst<PlayerController>();
    const glm::vec3 at = cook.position();
    EXPECT_GT(glm::length(glm::vec2(at.x - chair.x, at.z - chair.z)), pc.seatClearance - 0.05f);
    looksShot(game, "looks-no-clipping.png");
}

}  // namespace
}  // namespace sp::test
