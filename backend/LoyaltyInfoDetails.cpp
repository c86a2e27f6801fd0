/*
 * Copies one JSON object into a flat record, key by key; the three action fields stay plain
 * integers, not narrowed to true or false.
 */
#include "backend/LoyaltyInfoDetails.h"

namespace ORVETH::OV {

LoyaltyInfoDetails::LoyaltyInfoDetails(const sp::JsonNode& node) {
    id = node["id"].asInt();
    video_game_id = node["video_game_id"].asInt();
    email = node["email"].asText();
    twitter_share = node["twitter_share"].asInt();
    review_app = node["review_app"].asInt();
    facebook_share = node["facebook_share"].asInt();
    created_at = node["created_at"].asText();
    updated_at = node["updated_at"].asText();
}

}  // namespace ORVETH::OV
