// OV_GlobalRef's accessors onto the backend client's game-data document and instance.
#include <stdexcept>

#include "ads/OV_GlobalRef.h"
#include "backend/API_Manager.h"
#include "backend/Game.h"

namespace ORVETH::OV {

// Returns a reference into the document, not a copy. Both checks come first because reading
// through a missing document or calling front() on an empty list is undefined.
const Game& OV_GlobalRef::GDD_GAME() {
    const auto& document = API_Manager::GameData();
    if (!document) throw std::out_of_range("no game-data document has arrived");
    if (document->game.empty()) throw std::out_of_range("the game-data document has no game record");
    return document->game.front();
}

int32_t OV_GlobalRef::AD_TIMER() { return GDD_GAME().ad_timer; }

// The null test comes first, so the field is read only when a client exists.
bool OV_GlobalRef::EditorRewardAdSucceeds() {
    return API_Manager::instance == nullptr || API_Manager::instance->EditorRewardAdSucceeds;
}

}  // namespace ORVETH::OV
