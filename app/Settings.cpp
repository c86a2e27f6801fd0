/*
 * Reads the JSON settings file into a Settings and refuses anything it does not fully understand.
 * Settings::load reads the file within a size limit and hands the text to parse, which checks the
 * syntax, nesting and duplicate keys and then passes each top-level member to its reader in
 * kSections. The readers lean on the checks in the settings namespace, which take a value with its
 * dotted key and throw a SettingsError naming that key. Errors end the load at once, so a caller
 * never gets a half-filled Settings.
 */
#include "app/Settings.h"

#include "app/GameIdentity.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/FileKind.h"

namespace sp {
namespace {

using nlohmann::json;
using settings::child;

// ---- The sections -------------------------------------------------------------------------
// One reader per top-level key. A reader checks its whole value (types, ranges, unknown keys)
// and stores what the game needs in Settings.

void readDeveloperKeys(const json& value, Settings& out) {
    out.developerKeys = settings::boolean(value, "developer_keys");
}

// A member value of the device profile: a string, an int, null, {"object": ID} or {"throws": TEXT}.
void checkProfileValue(const json& value, const std::string& key) {
    if (value.is_string() || value.is_null()) return;
    if (value.is_number()) {
        // Called for its check alone; the result is dropped because readDevice stores the JSON
        // itself. A whole float such as 5.0 passes too.
        settings::integer(value, key, INT32_MIN, INT32_MAX);
        return;
    }
    // The size test refuses an object that holds both "object" and "throws", or either one with an
    // extra member.
    if (value.is_object() && value.size() == 1 && (value.contains("object") || value.contains("throws"))) {
        const auto member = value.begin();
        settings::text(member.value(), child(key, member.key()));
        return;
    }
    throw SettingsError("\"" + key +
                        "\" must be a string, a whole number, null, {\"object\": ID} or {\"throws\": TEXT}, not " +
                        settings::typeName(value));
}

// Walks owner, then "fields" or "methods", then member name, extending the key at each step. A bad
// value is thus reported by its full path, such as "device.classes.Foo.fields.bar".
void checkProfileOwners(const json& owners, const std::string& key) {
    for (const auto& [owner, members] : settings::object(owners, key).items()) {
        const std::string ownerKey = child(key, owner);
        settings::onlyKeys(members, ownerKey, {"fields", "methods"});
        for (const auto& [kind, table] : members.items()) {
            const std::string tableKey = child(ownerKey, kind);
            for (const auto& [name, value] : settings::object(table, tableKey).items())
                checkProfileValue(value, child(tableKey, name));
        }
    }
}

// Checks the whole profile before storing it. What goes into out.device is the original JSON,
// unconverted, so its later users can rely on the shapes checked here.
void readDevice(const json& value, Settings& out) {
    settings::onlyKeys(value, "device", {"classes", "objects", "remove_classes"});
    if (value.contains("classes")) checkProfileOwners(value["classes"], "device.classes");
    if (value.contains("objects")) checkProfileOwners(value["objects"], "device.objects");
    if (value.contains("remove_classes")) {
        const json& names = value["remove_classes"];
        if (!names.is_array())
            throw SettingsError("\"device.remove_classes\" must be an array, not " + settings::typeName(names));
        for (std::size_t i = 0; i < names.size(); ++i)
            settings::text(names[i], "device.remove_classes[" + std::to_string(i) + "]");
    }
    out.device = value;
}

// Sections that their own parts of the game read in full: here they must be objects.
void readAds(const json& value, Settings& out) { out.ads = settings::object(value, "ads"); }
void readServices(const json& value, Settings& out) { out.services = settings::object(value, "services"); }
void readRemoteConfig(const json& value, Settings& out) {
    out.remoteConfig = settings::object(value, "remote_config");
}

void readGles(const json& value, Settings& out) { out.gles = settings::boolean(value, "gles"); }

// Every key is optional, and one left out keeps the default already in out.display. The limits are
// inclusive: a width of 64 passes and 63 throws.
void readDisplay(const json& value, Settings& out) {
    settings::onlyKeys(value, "display", {"width", "height", "dpi", "notch_inset", "msaa"});
    if (value.contains("width")) out.display.width = static_cast<int>(settings::integer(value["width"], "display.width", 64, 8192));
    if (value.contains("height"))
        out.display.height = static_cast<int>(settings::integer(value["height"], "display.height", 64, 8192));
    if (value.contains("dpi")) out.display.dpi = static_cast<float>(settings::number(value["dpi"], "display.dpi", 0, 2000));
    if (value.contains("notch_inset"))
        out.display.notchInset = static_cast<float>(settings::number(value["notch_inset"], "display.notch_inset", 0, 1000));
    if (value.contains("msaa")) {
        const auto samples = settings::integer(value["msaa"], "display.msaa", 0, 4);
        // The range check lets 0 to 4 through, so the two odd counts inside it have to be refused
        // separately.
        if (samples == 1 || samples == 3) throw SettingsError("\"display.msaa\" must be 0, 2 or 4, not " + std::to_string(samples));
        out.display.msaa = static_cast<int>(samples);
    }
}

using SectionReader = void (*)(const json& value, Settings& out);

// The top-level keys of the settings file. A new section is one reader and one row here.
constexpr std::pair<std::string_view, SectionReader> kSections[] = {
    {"developer_keys", readDeveloperKeys},
    {"device", readDevice},
    {"gles", readGles},
    {"display", readDisplay},
    {"ads", readAds},
    {"services", readServices},
    {"remote_config", readRemoteConfig},
};

// ---- Reading the file ---------------------------------------------------------------------

std::string readBounded(const std::string& path) {
    // The kind is tested before opening so that each failure gets its own message. The descriptor
    // is tested again after opening, because the path may point to something else by then.
    const FileKind kind = fileKindAt(path);
    if (kind == FileKind::Missing) throw SettingsError("settings file " + path + " does not exist");
    // This kind also covers a path that could not be looked up, so the reason is asked for first;
    // an empty reason means the path was reached but is no regular file.
    if (kind == FileKind::Other) {
        const std::string why = unreachableReason(path);
        if (!why.empty()) throw SettingsError("settings file " + path + " cannot be reached (" + why + ")");
        throw SettingsError("settings file " + path + " is not a regular file");
    }
    if (kind != FileKind::Regular)
        throw SettingsError("settings file " + path + " is " + describeFileKind(kind) + ", not a regular file");
    // O_NONBLOCK: should the path turn into a FIFO after the check, opening it does not hang.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) throw SettingsError("settings file " + path + " cannot be read (" + std::strerror(errno) + ")");
    // Closes the descriptor on every way out, including the throws below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    // fstat asks about the file actually opened, not about whatever the path names now.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw SettingsError("settings file " + path + " is not a regular file");
    const auto tooLarge = [&] {
        return SettingsError("settings file " + path + " is larger than " + std::to_string(Settings::kMaxBytes) +
                             " bytes");
    };
    // Refuses a file already known to be too large before reading any of it. The check inside the
    // loop covers growth after this point.
    if (static_cast<std::size_t>(st.st_size) > Settings::kMaxBytes) throw tooLarge();
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal interrupted the read before it delivered data, so it is simply tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw SettingsError("settings file " + path + " cannot be read (" + std::strerror(errno) + ")");
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > Settings::kMaxBytes) throw tooLarge();  // the file grew while being read
    }
    return text;
}

}  // namespace

namespace settings {

// The article is part of the result because it completes messages of the form "must be X, not Y".
std::string typeName(const json& value) {
    switch (value.type()) {
        case json::value_t::object: return "an object";
        case json::value_t::array: return "an array";
        case json::value_t::string: return "a string";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::null: return "null";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float: return "a number";
        default: return "an unknown value";
    }
}

// An empty key stands for the document's root and adds no dot: child("", "ads") is "ads", and
// child("device", "classes") is "device.classes".
std::string child(std::string_view key, std::string_view member) {
    std::string out(key);
    if (!out.empty()) out += '.';
    out += member;
    return out;
}

namespace {
[[noreturn]] void wrongType(const json& value, std::string_view key, std::string_view expected) {
    throw SettingsError("\"" + std::string(key) + "\" must be " + std::string(expected) + ", not " + typeName(value));
}
}  // namespace

// Returns the very reference it was given, so the check can wrap an expression in a loop or an
// assignment. The value must outlive the use of the result.
const json& object(const json& value, std::string_view key) {
    if (!value.is_object()) wrongType(value, key, "an object");
    return value;
}

bool boolean(const json& value, std::string_view key) {
    if (!value.is_boolean()) wrongType(value, key, "a boolean (true or false)");
    return value.get<bool>();
}

std::string text(const json& value, std::string_view key) {
    if (!value.is_string()) wrongType(value, key, "a string");
    return value.get<std::string>();
}

// Both limits are inclusive. The range text is built up front because the wrong-type and the
// out-of-range messages both quote it.
double number(const json& value, std::string_view key, double min, double max) {
    const std::string range = "a number from " + json(min).dump() + " to " + json(max).dump();
    if (!value.is_number()) wrongType(value, key, range);
    const double d = value.get<double>();
    // Written as a negated "inside the range" test so that a NaN, for which every comparison is
    // false, is refused as well.
    if (!(d >= min && d <= max))
        throw SettingsError("\"" + std::string(key) + "\" must be " + range + ", not " + value.dump());
    return d;
}

// The JSON library keeps signed, unsigned and floating numbers apart, and each needs its own range
// test to avoid a lossy conversion. The result is used only if inRange holds.
int64_t integer(const json& value, std::string_view key, int64_t min, int64_t max) {
    const std::string range = "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    if (!value.is_number()) wrongType(value, key, range);
    bool inRange = false;
    int64_t out = 0;
    // is_number_integer is also true for unsigned values, hence the second condition.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        out = value.get<int64_t>();
        inRange = out >= min && out <= max;
    } else if (value.is_number_unsigned()) {
        const uint64_t u = value.get<uint64_t>();
        // The order matters: a negative max cast to unsigned would become huge and let everything
        // through, so its sign is tested first. Once u is at most max it fits int64_t, and the
        // comparison with min is sound. With max 8192, 18446744073709551615 already fails at the
        // second test.
        inRange = max >= 0 && u <= static_cast<uint64_t>(max) && static_cast<int64_t>(u) >= min;
        out = static_cast<int64_t>(u);
    } else {
        // A float is accepted only when it is whole and within the range (say 5.0).
        const double d = value.get<double>();
        // 5.5 fails because its floor is 5, and 1e300 is whole but above max. The cast waits for
        // this result, since converting a double that does not fit int64_t is undefined behaviour.
        inRange = std::floor(d) == d && d >= static_cast<double>(min) && d <= static_cast<double>(max);
        if (inRange) out = static_cast<int64_t>(d);
    }
    if (!inRange) throw SettingsError("\"" + std::string(key) + "\" must be " + range + ", not " + value.dump());
    return out;
}

// Also throws when value is not an object, so callers need no separate check. It tests names only;
// the members' values are left to the caller.
void onlyKeys(const json& value, std::string_view key, std::initializer_list<std::string_view> known) {
    object(value, key);
    for (const auto& [name, member] : value.items()) {
        bool found = false;
        for (std::string_view k : known) found = found || k == name;
        if (!found) throw SettingsError("unknown key \"" + child(key, name) + "\"");
    }
}

}  // namespace settings

namespace {

// Where byte offset sits in text: "line L, column C" (both from 1).
std::string placeOf(std::string_view text, std::size_t offset) {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Follows the parse to name the place of a duplicate key: one frame per open object or array.
class KeyTracker {
public:
    // Must see every parse event in order, since frames_ mirrors the nesting at that moment. For
    // {"a":[{"b":1},{"b":2,"b":3}]} the first inner object's end moves the array index to 1, so
    // the second "b" of the next object is reported as "a[1].b".
    void onEvent(json::parse_event_t event, const json& parsed) {
        using E = json::parse_event_t;
        switch (event) {
            case E::object_start:
            case E::array_start: frames_.push_back(Frame{event == E::object_start, {}, {}, 0}); break;
            case E::key: {
                Frame& f = frames_.back();
                const std::string key = parsed.get<std::string>();
                // Stored before the duplicate test, because path() reads it to name the offending
                // key.
                f.key = key;
                if (!f.keys.insert(key).second) throw SettingsError("duplicate key \"" + path() + "\"");
                break;
            }
            case E::object_end:
            case E::array_end:
                // The closed container was itself a value in its parent, so its frame goes first
                // and elementDone then acts on the parent.
                frames_.pop_back();
                elementDone();
                break;
            case E::value: elementDone(); break;
        }
    }

private:
    struct Frame {
        bool object = true;
        std::set<std::string> keys;
        std::string key;        // objects: the member being read
        std::size_t index = 0;  // arrays: the element being read
    };
    // Advances the index only when the innermost open container is an array. Objects need nothing
    // here, as their next key event replaces the current key. After the root closes there is no
    // frame left.
    void elementDone() {
        if (!frames_.empty() && !frames_.back().object) ++frames_.back().index;
    }
    // Joins the frames from the outermost inwards: a dot and name for objects, a bracketed index
    // from 0 for arrays.
    std::string path() const {
        std::string out;
        for (const Frame& f : frames_) {
            if (f.object) out = settings::child(out, f.key);
            else out += "[" + std::to_string(f.index) + "]";
        }
        return out;
    }
    std::vector<Frame> frames_;
};

}  // namespace

// Works on text alone and leaves the path to load. Sections absent from the text keep their
// defaults. The readers run in the sorted key order of the JSON object, not the order in the file,
// which decides which of several bad sections is reported.
Settings Settings::parse(std::string_view text) {
    // The JSON reader stops at a NUL byte as if the text ended there: whatever follows would be
    // ignored without a word.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
        throw SettingsError("a NUL byte at " + placeOf(text, nul) + " (byte " + std::to_string(nul) + ")");
    // The reader itself is not recursive; the depth limit keeps every later recursive walk
    // (dumping, copying into the device profile) far from the stack limit. A key given twice in one
    // object is an error (the reader would keep the last one silently).
    KeyTracker keys;
    const json::parser_callback_t check = [&keys](int depth, json::parse_event_t event, json& parsed) {
        // This runs during the parse, so the throw stops it before the deeper levels are built.
        // Returning true below keeps every value in the document.
        if (depth > kMaxDepth) throw SettingsError("nested deeper than " + std::to_string(kMaxDepth) + " levels");
        keys.onEvent(event, parsed);
        return true;
    };
    json doc;
    try {
        doc = json::parse(text.begin(), text.end(), check);
    } catch (const json::exception& e) {
        // Syntax errors are turned into SettingsError so that load can add the file's path to them
        // like to the rest.
        throw SettingsError(std::string("not JSON: ") + e.what());
    }
    if (!doc.is_object()) throw SettingsError("must hold a JSON object, not " + settings::typeName(doc));
    Settings out;
    for (const auto& [key, value] : doc.items()) {
        // Stays null when no row in kSections matches, which is how an unknown or misspelt
        // top-level key is caught.
        SectionReader reader = nullptr;
        for (const auto& [name, read] : kSections) {
            if (name == key) reader = read;
        }
        if (reader == nullptr) throw SettingsError("unknown key \"" + key + "\"");
        reader(value, out);
    }
    return out;
}

Settings Settings::load(const std::string& path) {
    // Kept outside the try block: the messages of readBounded already name the file, and the
    // handler would put the path in twice.
    const std::string text = readBounded(path);
    try {
        Settings out = parse(text);
        out.path = path;
        return out;
    } catch (const SettingsError& e) {
        throw SettingsError("settings file " + path + ": " + e.what());
    }
}

// Only composes the path; whether a file exists there is not tested. XDG_CONFIG_HOME goes before
// HOME, and without an absolute path in either the result is nullopt.
std::optional<std::string> Settings::defaultPath() {
    const std::string inFolder = std::string("/") + GameIdentity::kFolder + "/settings.json";
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // The XDG rules ignore a relative XDG_CONFIG_HOME.
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + inFolder;
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.config" + inFolder;
    return std::nullopt;
}

}  // namespace sp
