/*
 * Holds the ad package's shared static state and decides which interstitial requests go ahead.
 * InitAdInterval turns a configuration text into AD_INTERVAL and a full countdown; each call of
 * AD_INTERVAL_COMPLETE then uses up one step, so pacing has no effect until a text has been read.
 * Init hands over to the ad facade, the first-merge flag goes through the current world's
 * preferences, and the last accessors read the backend client. The statics carry no lock.
 */
#include "ads/OV_GlobalRef.h"

#include <cctype>
#include <charconv>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "ads/OV_AdPlay.h"
#include "backend/API_Manager.h"
#include "backend/Game.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/World.h"
#include "engine/prefs/PrefStore.h"

namespace ORVETH::OV {

bool OV_GlobalRef::ADMOB_REWARDED = false;
int32_t OV_GlobalRef::AD_INTERVAL = 0;
int32_t OV_GlobalRef::current_interval_index = -1;

namespace {

// The cast is needed because std::isspace is undefined for negative values, which a plain char can
// hold.
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The result is a view into the caller's text, which must outlive it; blank text gives an empty
// view.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

/// A 32-bit signed decimal number with optional blanks around it and an optional leading sign.
std::optional<int32_t> parseInt32(std::string_view text) {
    text = trim(text);
    // std::from_chars takes a leading minus but no plus, so the plus is dropped first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    int32_t value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // ec reports missing digits and overflow, ptr reports leftover text: "12x" stops at the x and
    // is refused.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

/// Uniform over lo..hi inclusive (either order), without overflow at the ends of the 32-bit range.
int32_t drawInclusive(int32_t a, int32_t b) {
    // 64-bit ends keep hi - lo from overflowing; the full 32-bit range gives a span of 2^32.
    const int64_t lo = a < b ? a : b;
    const int64_t hi = a < b ? b : a;
    const uint64_t span = static_cast<uint64_t>(hi - lo) + 1u;
    sp::Random& random = sp::Random::global();
    // The limit is a multiple of span; draws from there up are repeated, since they would favour
    // the low remainders. For 2..4 the span is 3, and r = 7 gives 2 + 7 % 3 = 3.
    const uint64_t limit = std::numeric_limits<uint64_t>::max() - (std::numeric_limits<uint64_t>::max() % span);
    uint64_t r;
    do { r = random.next(); } while (r >= limit);
    return static_cast<int32_t>(lo + static_cast<int64_t>(r % span));
}

}  // namespace

bool OV_GlobalRef::InitAdInterval(const std::optional<std::string>& ad_interval) {
    AD_INTERVAL = 0;
    sp::Log::info("ad_interval from remote config = " + ad_interval.value_or(""));
    if (!ad_interval || ad_interval->empty()) return true;

    const std::string_view text = trim(*ad_interval);
    int32_t interval = 0;
    if (text.find('-') != std::string_view::npos) {
        std::vector<std::string_view> segments;
        size_t from = 0;
        for (;;) {
            const size_t dash = text.find('-', from);
            segments.push_back(text.substr(from, dash == std::string_view::npos ? std::string_view::npos : dash - from));
            if (dash == std::string_view::npos) break;
            from = dash + 1;
        }
        // The dash found above guarantees two segments. "3-5" splits into "3" and "5"; "-5" has an
        // empty first segment and returns false.
        const auto a = parseInt32(segments[0]);
        const auto b = parseInt32(segments[1]);
        if (!a || !b) return false;
        interval = drawInclusive(*a, *b);
        sp::Log::info("ad_interval from range(" + std::to_string(*a) + ", " + std::to_string(*b) + ") = " +
                      std::to_string(interval));
    } else {
        const auto n = parseInt32(text);
        if (!n) return false;
        interval = *n;
        sp::Log::info("ad_interval fixed = " + std::to_string(interval));
    }
    AD_INTERVAL = interval;
    current_interval_index = AD_INTERVAL;
    return true;
}

// With AD_INTERVAL 2 the countdown runs 2, 1, 0, -1: two calls return false, the third returns
// true and puts it back to 2.
bool OV_GlobalRef::AD_INTERVAL_COMPLETE() {
    if (AD_INTERVAL <= 0) return true;
    --current_interval_index;
    if (current_interval_index >= 0) return false;
    current_interval_index = AD_INTERVAL;
    return true;
}

void OV_GlobalRef::Init() {
    if (OV_AdPlay::instance == nullptr) {
        sp::Log::error("[ADMOB]: no ad facade in the scene; ads stay off");
        return;
    }
    OV_AdPlay::instance->LoadAdmobManager();
}

bool OV_GlobalRef::FirstMergeComplete() {
    sp::World* world = sp::World::current();
    if (world == nullptr || !world->hasPrefs()) return false;
    return world->prefs().getInt("firstmergecomplete", 0) == 1;
}

void OV_GlobalRef::FirstMergeComplete(bool value) {
    sp::World* world = sp::World::current();
    if (world == nullptr || !world->hasPrefs()) return;
    world->prefs().setInt("firstmergecomplete", value ? 1 : 0);
}

void OV_GlobalRef::OnMergeComplete() {
    // Tested before the flag is written below; in the other order the guide would never be hidden.
    if (!FirstMergeComplete()) {
        if (sp::World* world = sp::World::current()) {
            if (sp::SceneObject* guide = world->findObject("FirstMergeGuideMessage")) guide->setActive(false);
        }
    }
    FirstMergeComplete(true);
}

void OV_GlobalRef::ResetForNewRun() {
    ADMOB_REWARDED = false;
    AD_INTERVAL = 0;
    current_interval_index = -1;
}

// Accessors onto the backend client's game-data document and instance.

const Game& OV_GlobalRef::GDD_GAME() {
    const auto& document = API_Manager::GameData();
    if (!document) throw std::out_of_range("no game-data document has arrived");
    if (document->game.empty()) throw std::out_of_range("the game-data document has no game record");
    return document->game.front();
}

int32_t OV_GlobalRef::AD_TIMER() { return GDD_GAME().ad_timer; }

bool OV_GlobalRef::EditorRewardAdSucceeds() {
    return API_Manager::instance == nullptr || API_Manager::instance->EditorRewardAdSucceeds;
}

}  // namespace ORVETH::OV
