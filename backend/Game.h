#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "engine/json/JsonNode.h"

namespace ORVETH::OV {

/// The settings record of one title in the game-data document. `ad_timer` reads as 30 when
/// its key is missing or null; every other integer reads as 0 and every text as absent.
class Game {
public:
    std::int32_t id = 0;
    std::optional<std::string> name;
    std::optional<std::string> ads_between_levels;
    std::int32_t flag_ad_volume = 0;
    std::int32_t flag_admob = 0;
    std::int32_t flag_loyalty_android = 0;
    std::int32_t flag_loyalty_ios = 0;
    std::int32_t ad_timer = 30;
    std::optional<std::string> android_link;
    std::optional<std::string> ios_link;
    std::optional<std::string> android_text;
    std::optional<std::string> ios_text;
    std::optional<std::string> social_media_image;
    std::optional<std::string> social_media_text;
    std::int32_t twitter_points = 0;
    std::int32_t facebook_points = 0;
    std::int32_t share_points = 0;
    std::optional<std::string> tac_link;
    std::optional<std::string> google_play_link;
    std::optional<std::string> app_store_link;
    std::int32_t play_timer = 0;
    std::int32_t reward_timer = 0;
    std::int32_t reward_highscore = 0;
    std::optional<std::string> device;

    /// A record with every field at its missing-key value.
    Game() = default;
    /// Reads every field from the object that holds its keys, in declaration order.
    explicit Game(const sp::JsonNode& node);

    /// One-line text form; absent texts print as nothing.
    std::string ToString() const;

    /// Field list for the record serialiser (engine/json/JsonSerializer.h).
    template <class Self, class Visit>
    static void visitFields(Self& self, Visit&& visit) {
        visit("id", self.id);
        visit("name", self.name);
        visit("ads_between_levels", self.ads_between_levels);
        visit("flag_ad_volume", self.flag_ad_volume);
        visit("flag_admob", self.flag_admob);
        visit("flag_loyalty_android", self.flag_loyalty_android);
        visit("flag_loyalty_ios", self.flag_loyalty_ios);
        visit("ad_timer", self.ad_timer);
        visit("android_link", self.android_link);
        visit("ios_link", self.ios_link);
        visit("android_text", self.android_text);
        visit("ios_text", self.ios_text);
        visit("social_media_image", self.social_media_image);
        visit("social_media_text", self.social_media_text);
        visit("twitter_points", self.twitter_points);
        visit("facebook_points", self.facebook_points);
        visit("share_points", self.share_points);
        visit("tac_link", self.tac_link);
        visit("google_play_link", self.google_play_link);
        visit("app_store_link", self.app_store_link);
        visit("play_timer", self.play_timer);
        visit("reward_timer", self.reward_timer);
        visit("reward_highscore", self.reward_highscore);
        visit("device", self.device);
    }
};

}  // namespace ORVETH::OV
