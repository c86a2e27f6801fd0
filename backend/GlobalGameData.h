#pragma once
#include <string>
#include <vector>

#include "backend/Game.h"
#include "backend/Score.h"
#include "backend/TagRegular.h"
#include "backend/TagReward.h"
#include "engine/json/JsonNode.h"

namespace ORVETH::OV {

/// The game-data document of one title: four lists in document order. A list whose key is missing,
/// null or not a collection is empty; an element that is not an object reads as a record with every
/// field at its missing-key value.
class GlobalGameData {
public:
    std::vector<Game> game;
    std::vector<Score> score;
    std::vector<TagRegular> tags_regular;
    std::vector<TagReward> tags_reward;

    GlobalGameData() = default;
    /// Builds the lists from the document's root, in the order game, score, tags_regular, tags_reward.
    explicit GlobalGameData(const sp::JsonNode& root);

    /// " | " followed by each score's text and " | ".
    std::string ScoreList() const;
    std::string TagsRegularList() const;
    std::string TagsRewardList() const;

    /// The document's one-line text form. Throws std::out_of_range when there is no game record.
    std::string ToString() const;
};

}  // namespace ORVETH::OV
