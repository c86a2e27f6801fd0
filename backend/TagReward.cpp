#include "backend/TagReward.h"

namespace ORVETH::OV {

namespace {
// An absent text prints as nothing.
std::string text(const std::optional<std::string>& t) { return t.value_or(std::string()); }
}  // namespace

TagReward::TagReward(const sp::JsonNode& node) {
    tag = node["tag"].asText();
}

std::string TagReward::ToString() const { return "tag: " + text(tag); }

}  // namespace ORVETH::OV
