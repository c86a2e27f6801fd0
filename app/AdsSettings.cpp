/*
 * Turns the "ads" JSON section into typed settings, or into one error text that names the
 * offending value by its path. The constructor supplies the defaults; parse lays the given keys
 * over them, handing values to small readers that check type and range and throw BadValue. The
 * four ad formats share readFormat. parse catches the exceptions itself and works on a copy, so a
 * caller sees either a message or a complete result.
 */
#include "app/AdsSettings.h"

#include <cmath>
#include <stdexcept>

#include "ads/OVAdmobManager.h"

namespace sp {
namespace {

/// A problem with one value, named by its path in the file.
struct BadValue : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// 86400 seconds, one day: the shared upper limit of the durations in this section.
constexpr double kMaxSeconds = 24.0 * 3600.0;
constexpr size_t kMaxUnitLength = 256;
constexpr size_t kMaxScriptLength = 10000;

void requireObject(const nlohmann::json& j, const std::string& path) {
    if (!j.is_object()) throw BadValue("\"" + path + "\" must be an object");
}

// Nothing is converted: 1, 0 and the text "true" are refused.
bool readBool(const nlohmann::json& j, const std::string& path) {
    if (!j.is_boolean()) throw BadValue("\"" + path + "\" must be true or false");
    return j.get<bool>();
}

double readNumber(const nlohmann::json& j, const std::string& path, double lo, double hi) {
    if (!j.is_number()) throw BadValue("\"" + path + "\" must be a number");
    const double v = j.get<double>();
    // Both limits are allowed values. The isfinite test is needed for NaN, which compares false
    // with everything and would pass the two range tests.
    if (!std::isfinite(v) || v < lo || v > hi)
        throw BadValue("\"" + path + "\" must be between " + std::to_string(lo) + " and " + std::to_string(hi));
    return v;
}

std::string readText(const nlohmann::json& j, const std::string& path, size_t maxLength) {
    if (!j.is_string()) throw BadValue("\"" + path + "\" must be a text");
    std::string s = j.get<std::string>();
    // size() counts bytes, so a character that takes several bytes in UTF-8 uses up more than one
    // of maxLength.
    if (s.empty() || s.size() > maxLength)
        throw BadValue("\"" + path + "\" must be 1 to " + std::to_string(maxLength) + " characters");
    // Read as unsigned, bytes from 0x80 up pass; as a signed char they would be negative and fail
    // the 0x20 test, refusing UTF-8 text.
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) throw BadValue("\"" + path + "\" must not hold control characters");
    return s;
}

// Overwrites only the fields whose keys are present. A throw can leave b half changed, which is
// harmless because parse passes a part of its working copy and drops that copy on an error.
void readFormat(const nlohmann::json& j, const std::string& path, AdFormatBehaviour& b) {
    requireObject(j, path);
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        const std::string at = path + "." + key;
        const nlohmann::json& v = it.value();
        if (key == "fill") b.fill = readBool(v, at);
        else if (key == "latency_seconds") b.latencySeconds = readNumber(v, at, 0.0, kMaxSeconds);
        else if (key == "show_fails") b.showFails = readBool(v, at);
        else if (key == "open_seconds") b.openSeconds = readNumber(v, at, 0.0, kMaxSeconds);
        else if (key == "closable_after_seconds") b.closableAfterSeconds = readNumber(v, at, 0.0, kMaxSeconds);
        else if (key == "watched_to_end") b.watchedToEnd = readBool(v, at);
        else if (key == "reward_amount") b.rewardAmount = readNumber(v, at, 0.0, 1e9);
        else if (key == "load_script" || key == "show_script") {
            // A list of exactly kMaxScriptLength items is still accepted.
            if (!v.is_array() || v.size() > kMaxScriptLength)
                throw BadValue("\"" + at + "\" must be a list of at most " + std::to_string(kMaxScriptLength) + " texts");
            const bool load = key == "load_script";
            // The words are gathered in fresh lists, so a script replaces the earlier one instead
            // of adding to it, and an empty list clears it.
            std::deque<LoadOutcome> loads;
            std::deque<ShowOutcome> shows;
            for (const auto& item : v) {
                // An item that is not a text becomes "", matches no word and ends in the error
                // below, where dump() shows it as written. The words belong to their own script:
                // "opens" in load_script is refused too.
                const std::string word = item.is_string() ? item.get<std::string>() : std::string();
                if (load && word == "fill") loads.push_back(LoadOutcome::Fill);
                else if (load && word == "error") loads.push_back(LoadOutcome::Error);
                else if (load && word == "neither") loads.push_back(LoadOutcome::Neither);
                else if (!load && word == "opens") shows.push_back(ShowOutcome::Opens);
                else if (!load && word == "fails") shows.push_back(ShowOutcome::Fails);
                else
                    throw BadValue("\"" + at + "\" holds " + item.dump() + "; use " +
                                   (load ? "\"fill\", \"error\" or \"neither\"" : "\"opens\" or \"fails\""));
            }
            if (load) b.loadScript = std::move(loads);
            else b.showScript = std::move(shows);
        } else {
            throw BadValue("unknown key \"" + at + "\"");
        }
    }
}

}  // namespace

// Only the unit ids are set here, taken from the ad manager so that they are defined in one place;
// the other fields keep their initialisers.
AdsSettings::AdsSettings() {
    const auto ids = ORVETH::OV::OVAdmobManager::BuiltInUnitIds();
    bannerUnit = ids.banner;
    interstitialUnit = ids.interstitial;
    rewardedUnit = ids.rewarded;
    appOpenUnit = ids.appOpen;
}

std::optional<std::string> AdsSettings::parse(const nlohmann::json& section, AdsSettings& out) {
    // The copy starts from out, not from the defaults, so keys left out of the section keep the
    // values out already had.
    AdsSettings s = out;
    try {
        requireObject(section, "ads");
        for (auto it = section.begin(); it != section.end(); ++it) {
            const std::string& key = it.key();
            const std::string at = "ads." + key;
            const nlohmann::json& v = it.value();
            if (key == "start_without_backend") {
                s.startWithoutBackend = readBool(v, at);
            } else if (key == "bot_reward_press_seconds") {
                s.botRewardPressSeconds = readNumber(v, at, 0.0, kMaxSeconds);
            } else if (key == "unit_ids") {
                requireObject(v, at);
                for (auto u = v.begin(); u != v.end(); ++u) {
                    const std::string uat = at + "." + u.key();
                    if (u.key() == "banner") s.bannerUnit = readText(u.value(), uat, kMaxUnitLength);
                    else if (u.key() == "interstitial") s.interstitialUnit = readText(u.value(), uat, kMaxUnitLength);
                    else if (u.key() == "rewarded") s.rewardedUnit = readText(u.value(), uat, kMaxUnitLength);
                    else if (u.key() == "app_open") s.appOpenUnit = readText(u.value(), uat, kMaxUnitLength);
                    else throw BadValue("unknown key \"" + uat + "\"");
                }
            } else if (key == "init_seconds") {
                s.network.initSeconds = readNumber(v, at, 0.0, kMaxSeconds);
            } else if (key == "currency_code") {
                s.network.currencyCode = readText(v, at, 16);
            } else if (key == "paid_value_micros") {
                // Fractions such as 1.5 are refused. An unsigned value above INT64_MAX would not
                // fit the signed field, so it is caught first; the unsigned test keeps negative
                // numbers out of the uint64_t conversion.
                if (!v.is_number_integer() || (v.is_number_unsigned() && v.get<uint64_t>() > INT64_MAX))
                    throw BadValue("\"" + at + "\" must be a whole number within 64 bits");
                s.network.paidValueMicros = v.get<int64_t>();
            } else if (key == "banner") {
                readFormat(v, at, s.network.banner);
            } else if (key == "interstitial") {
                readFormat(v, at, s.network.interstitial);
            } else if (key == "rewarded") {
                readFormat(v, at, s.network.rewarded);
            } else if (key == "app_open") {
                readFormat(v, at, s.network.appOpen);
            } else {
                throw BadValue("unknown key \"" + at + "\"");
            }
        }
    } catch (const BadValue& e) {
        return std::string(e.what());
    } catch (const nlohmann::json::exception& e) {
        // Errors of the JSON library itself, for example dump() on an item that is not valid
        // UTF-8, are returned the same way.
        return std::string(e.what());
    }
    // The one write to out, reached only when every key has passed.
    out = std::move(s);
    return std::nullopt;
}

}  // namespace sp
