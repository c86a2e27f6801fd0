#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "engine/json/JsonNode.h"

namespace ORVETH::OV {

/// One entry of the game-data document's reward tag list.
class TagReward {
public:
    std::optional<std::string> tag;

    /// A record with every field at its missing-key value.
    TagReward() = default;
    /// Reads every field from the object that holds its keys, in declaration order.
    explicit TagReward(const sp::JsonNode& node);

    /// One-line text form; absent texts print as nothing.
    std::string ToString() const;

    /// Field list for the record serialiser (engine/json/JsonSerializer.h).
    template <class Self, class Visit>
    static void visitFields(Self& self, Visit&& visit) {
        visit("tag", self.tag);
    }
};

}  // namespace ORVETH::OV
