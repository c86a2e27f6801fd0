#include "backend/Score.h"

namespace ORVETH::OV {

namespace {
// An absent text prints as nothing.
std::string text(const std::optional<std::string>& t) { return t.value_or(std::string()); }
}  // namespace

Score::Score(const sp::JsonNode& node) {
    player = node["player"].asText();
    score = node["score"].asInt();
}

std::string Score::ToString() const { return "player: " + text(player) + ", score: " + std::to_string(score); }

}  // namespace ORVETH::OV
