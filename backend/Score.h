#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "engine/json/JsonNode.h"

namespace ORVETH::OV {

/// One entry of the game-data document's score list.
class Score {
public:
    std::optional<std::string> player;
    std::int32_t score = 0;

    /// A record with every field at its missing-key value.
    Score() = default;
    /// Reads every field from the object that holds its keys, in declaration order.
    explicit Score(const sp::JsonNode& node);

    /// One-line text form; absent texts print as nothing.
    std::string ToString() const;

    /// Field list for the record serialiser (engine/json/JsonSerializer.h).
    template <class Self, class Visit>
    static void visitFields(Self& self, Visit&& visit) {
        visit("player", self.player);
        visit("score", self.score);
    }
};

}  // namespace ORVETH::OV
