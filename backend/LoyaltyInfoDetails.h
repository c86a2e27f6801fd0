#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "engine/json/JsonNode.h"

namespace ORVETH::OV {

/// A player's loyalty actions for one title as the maker's service describes them. No request of the game
/// fills it.
class LoyaltyInfoDetails {
public:
    std::int32_t id = 0;
    std::int32_t video_game_id = 0;
    std::optional<std::string> email;
    std::int32_t twitter_share = 0;
    std::int32_t review_app = 0;
    std::int32_t facebook_share = 0;
    std::optional<std::string> created_at;
    std::optional<std::string> updated_at;

    /// A record with every field at its missing-key value.
    LoyaltyInfoDetails() = default;
    /// Reads every field from the object that holds its keys, in declaration order.
    explicit LoyaltyInfoDetails(const sp::JsonNode& node);

    /// Field list for the record serialiser (engine/json/JsonSerializer.h).
    template <class Self, class Visit>
    static void visitFields(Self& self, Visit&& visit) {
        visit("id", self.id);
        visit("video_game_id", self.video_game_id);
        visit("email", self.email);
        visit("twitter_share", self.twitter_share);
        visit("review_app", self.review_app);
        visit("facebook_share", self.facebook_share);
        visit("created_at", self.created_at);
        visit("updated_at", self.updated_at);
    }
};

}  // namespace ORVETH::OV
