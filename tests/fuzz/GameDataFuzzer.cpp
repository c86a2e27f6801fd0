// Feeds arbitrary bytes to the game-data reader, the record text forms, JsonHelper2 and URL escaping,
// and checks the properties that must hold for every input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "backend/GlobalGameData.h"
#include "backend/JsonHelper2.h"
#include "backend/LoyaltyBalance.h"
#include "backend/LoyaltyInfoDetails.h"
#include "engine/json/JsonError.h"
#include "engine/json/JsonNode.h"
#include "engine/net/UrlEscape.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// Reads every node the way the records do, bounded so one input cannot run for long.
void walk(const sp::JsonNode& node, int& budget) {
    if (--budget < 0) return;
    (void)node.asText();
    (void)node.asDouble();
    (void)node.asBool();
    const std::int32_t n = node.asInt();
    if (node.kind() == sp::JsonNode::Kind::String) {
        const auto number = sp::parseNumericText(*node.asText());
        check(n == (number ? sp::saturateToInt32(*number) : 0));
    }
    if (node.isNull()) check(n == 0 && !node.asText());
    for (const auto& [key, child] : node.members()) {
        check(!node[key].isMissing());
        walk(child, budget);
    }
    if (node.kind() == sp::JsonNode::Kind::Array) {
        for (const sp::JsonNode& child : node.children()) walk(child, budget);
    }
}

bool sameScores(const std::vector<ORVETH::OV::Score>& a, const std::vector<ORVETH::OV::Score>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].player != b[i].player || a[i].score != b[i].score) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const std::string escaped = sp::urlEscape(text);
    check(escaped.size() >= text.size());
    for (char c : escaped) check(c > 0x20 && c < 0x7F);

    (void)sp::parseNumericText(text);

    try {
        const sp::JsonNode root = sp::JsonNode::parse(text);
        int budget = 20000;
        walk(root, budget);
        (void)root.dump(true);

        const ORVETH::OV::GlobalGameData document(root);
        (void)document.ScoreList();
        (void)document.TagsRegularList();
        (void)document.TagsRewardList();
        try {
            (void)document.ToString();
            check(!document.game.empty());
        } catch (const std::out_of_range&) {
            check(document.game.empty());
        }
        (void)ORVETH::OV::LoyaltyBalance(root);
        (void)ORVETH::OV::LoyaltyInfoDetails(root);

        // Whatever FromJson makes of the text survives a round trip unchanged.
        const auto scores = JsonHelper2::FromJson<ORVETH::OV::Score>(text);
        check(sameScores(JsonHelper2::FromJson<ORVETH::OV::Score>(JsonHelper2::ToJson(scores)), scores));
        check(sameScores(JsonHelper2::FromJson<ORVETH::OV::Score>(JsonHelper2::ToJson(scores, true)), scores));
        const auto games = JsonHelper2::FromJson<ORVETH::OV::Game>(text);
        const auto gamesBack = JsonHelper2::FromJson<ORVETH::OV::Game>(JsonHelper2::ToJson(games));
        check(gamesBack.size() == games.size());
        for (std::size_t i = 0; i < games.size(); ++i) check(gamesBack[i].ToString() == games[i].ToString());
    } catch (const sp::JsonError&) {
        // Not JSON: reported to the caller, nothing else to check.
    }
    return 0;
}
