#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "engine/json/JsonNode.h"

namespace ORVETH::OV {

/// A player's loyalty balance as the maker's service describes it. No request of the game fills it.
class LoyaltyBalance {
public:
    std::int32_t id = 0;
    std::optional<std::string> email;
    std::int32_t coins = 0;
    std::optional<std::string> created_at;
    std::optional<std::string> updated_at;

    /// A record with every field at its missing-key value.
    LoyaltyBalance() = default;
    /// Reads every field from the object that holds its keys, in declaration order.
    explicit LoyaltyBalance(const sp::JsonNode& node);

    /// Field list for the record serialiser (engine/json/JsonSerializer.h).
    template <class Self, class Visit>
    static void visitFields(Self& self, Visit&& visit) {
        visit("id", self.id);
        visit("email", self.email);
        visit("coins", self.coins);
        visit("created_at", self.created_at);
        visit("updated_at", self.updated_at);
    }
};

}  // namespace ORVETH::OV
