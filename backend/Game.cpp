/*
 * Fills a flat settings record from one JSON object and renders it as a single line of text. The
 * constructor looks up each key on its own, so key order in the document doesn't matter.
 * GlobalGameData builds these records through this constructor and prints the first one through
 * ToString.
 */
#include "backend/Game.h"

namespace ORVETH::OV {

namespace {
// An absent text prints as nothing.
std::string text(const std::optional<std::string>& t) { return t.value_or(std::string()); }
}  // namespace

// The assignments replace the in-class initial values, which therefore last only in a
// default-constructed record. The key strings match those in visitFields; renaming one in a single
// place would make the two ways of reading disagree.
Game::Game(const sp::JsonNode& node) {
    id = node["id"].asInt();
    name = node["name"].asText();
    ads_between_levels = node["ads_between_levels"].asText();
    flag_ad_volume = node["flag_ad_volume"].asInt();
    flag_admob = node["flag_admob"].asInt();
    flag_loyalty_android = node["flag_loyalty_android"].asInt();
    flag_loyalty_ios = node["flag_loyalty_ios"].asInt();
    // Testing for null before converting keeps an explicit 0 distinct from a missing value: 0
    // stays 0, 45 gives 45, and null gives 30. The fallback equals the header's initial value, so
    // change both together.
    const sp::JsonNode adTimer = node["ad_timer"];  // missing or null: 30; any other value: its integer
    ad_timer = adTimer.isNull() ? 30 : adTimer.asInt();
    android_link = node["android_link"].asText();
    ios_link = node["ios_link"].asText();
    android_text = node["android_text"].asText();
    ios_text = node["ios_text"].asText();
    social_media_image = node["social_media_image"].asText();
    social_media_text = node["social_media_text"].asText();
    twitter_points = node["twitter_points"].asInt();
    facebook_points = node["facebook_points"].asInt();
    share_points = node["share_points"].asInt();
    tac_link = node["tac_link"].asText();
    google_play_link = node["google_play_link"].asText();
    app_store_link = node["app_store_link"].asText();
    play_timer = node["play_timer"].asInt();
    reward_timer = node["reward_timer"].asInt();
    reward_highscore = node["reward_highscore"].asInt();
    device = node["device"].asText();
}

// Some labels differ from the JSON keys, such as tnclink for tac_link. Texts are inserted
// unescaped, so a comma inside one looks like a separator.
std::string Game::ToString() const {
    // ads_between_levels, play_timer, reward_timer and reward_highscore are not part of the text.
    return "id: " + std::to_string(id) + ", name: " + text(name) +
           ", flag_advolume: " + std::to_string(flag_ad_volume) + ", flag_admob: " + std::to_string(flag_admob) +
           ", flag_loyalty_android: " + std::to_string(flag_loyalty_android) +
           ", flag_loyalty_ios: " + std::to_string(flag_loyalty_ios) + ", ad_timer: " + std::to_string(ad_timer) +
           ", androidlink: " + text(android_link) + ", ioslink: " + text(ios_link) +
           ", androidtext: " + text(android_text) + ", iostext: " + text(ios_text) +
           ", socialmediaimage: " + text(social_media_image) + ", socialmediatext: " + text(social_media_text) +
           ", twitterpoints: " + std::to_string(twitter_points) + ", fbpoints: " + std::to_string(facebook_points) +
           ", sharepoints: " + std::to_string(share_points) + ", tnclink: " + text(tac_link) +
           ", google_play_link: " + text(google_play_link) + ", app_store_link: " + text(app_store_link) +
           ", device: " + text(device);
}

}  // namespace ORVETH::OV
