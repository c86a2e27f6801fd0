/*
 * Turns one JSON root into four typed lists and joins their records into a single line of text.
 * Two templates do the shared work: one constructs the records, the other calls their ToString.
 */
#include "backend/GlobalGameData.h"

#include <stdexcept>

namespace ORVETH::OV {
namespace {

template <class Record>
std::vector<Record> readList(const sp::JsonNode& node) {
    std::vector<Record> list;
    // Constructing in place lets Record keep its explicit JsonNode constructor; each child adds
    // one record, in order.
    for (const sp::JsonNode& element : node.children()) list.emplace_back(element);
    return list;
}

template <class Record>
std::string listText(const std::vector<Record>& list) {
    // The leading separator stays even for an empty list, while tags a and b give " | tag: a |
    // tag: b | ".
    std::string out = " | ";
    for (const Record& r : list) out += r.ToString() + " | ";
    return out;
}

}  // namespace

GlobalGameData::GlobalGameData(const sp::JsonNode& root)
    : game(readList<Game>(root["game"])),
      score(readList<Score>(root["score"])),
      tags_regular(readList<TagRegular>(root["tags_regular"])),
      tags_reward(readList<TagReward>(root["tags_reward"])) {}

std::string GlobalGameData::ScoreList() const { return listText(score); }
std::string GlobalGameData::TagsRegularList() const { return listText(tags_regular); }
std::string GlobalGameData::TagsRewardList() const { return listText(tags_reward); }

std::string GlobalGameData::ToString() const {
    // Calling front() on an empty vector is undefined, hence the check; later game records aren't
    // printed.
    if (game.empty()) throw std::out_of_range("GlobalGameData: the document has no game record");
    return "Game: " + game.front().ToString() + " || Score: " + ScoreList() +
           " || TagsRegular: " + TagsRegularList() + " || TagsReward: " + TagsRewardList();
}

}  // namespace ORVETH::OV
