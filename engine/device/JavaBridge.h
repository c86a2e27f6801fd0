#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/device/JavaClass.h"
#include "engine/device/JavaObject.h"
#include "engine/device/JavaValue.h"
#include "engine/json/JsonNode.h"

namespace sp {

/// Stand-in for the phone's Java bridge. It answers class lookups, static fields, static and
/// instance method calls and instance fields from a device profile: a set of Java classes (static
/// members) and objects (instance members) whose members hold values or raise Java exceptions.
///
/// Profile JSON (the "device" section of the settings file), merged onto the current profile:
///
///     {"classes": {"android.os.Build$VERSION": {"fields": {"RELEASE": "12", "SDK_INT": 31}}},
///      "objects": {"activity": {"methods": {"getPackageName": "com.example.game"}}},
///      "remove_classes": ["com.google.android.gms.ads.identifier.AdvertisingIdClient"]}
///
/// A member's value is a string (String), an integer (int), null, {"object": "<object id>"} or
/// {"throws": "<exception message>"}. Methods answer by name whatever their arguments.
/// Every bridge operation is recorded in calls() so tests can tell whether the bridge was used.
/// Main thread only.
class JavaBridge {
public:
    /// The engine's Android player class; its static field "currentActivity" is the activity.
    static constexpr std::string_view kPlayerClass = "sp.engine.Player";
    static constexpr std::string_view kDefaultVersionName = "1.0.0";

    /// Starts with the desktop profile for kDefaultVersionName.
    JavaBridge();

    /// The process-wide bridge.
    static JavaBridge& global();

    /// Replaces the profile by the desktop one: Android 12 (SDK 31), the desktop package name (see
    /// setDesktopPackageName) with the given version name, a zeroed advertising id.
    void useDesktopProfile(std::string_view versionName);
    /// The package name the desktop profile answers with (the game gives its own at start; empty
    /// until then). Sets it on the current profile's activity too.
    void setDesktopPackageName(std::string_view packageName);
    /// Forgets every class and object.
    void clear();
    /// Merges a profile section (format above) onto the current profile. Entries of the wrong shape
    /// are skipped.
    void loadProfile(const JsonNode& profile);

    // Profile edits, mostly for tests. owner is a class name for static members, an object id otherwise.
    void defineClass(std::string_view name);
    void removeClass(std::string_view name);
    void setStaticField(std::string_view className, std::string_view field, JavaValue value);
    void setStaticMethod(std::string_view className, std::string_view method, JavaValue result);
    void setField(std::string_view objectId, std::string_view field, JavaValue value);
    void setMethod(std::string_view objectId, std::string_view method, JavaValue result);
    /// Makes a static member (field or method) of a class raise a Java exception with the message.
    void setStaticThrows(std::string_view className, std::string_view member, std::string message);
    /// Makes a member (field or method) of an object raise a Java exception with the message.
    void setThrows(std::string_view objectId, std::string_view member, std::string message);

    // The bridge operations. A missing class or member raises JavaException, an absent handle
    // MissingObjectError.
    JavaClass findClass(std::string_view name);
    JavaValue staticField(const JavaClass& cls, std::string_view field);
    JavaValue callStatic(const JavaClass& cls, std::string_view method, const std::vector<JavaValue>& args = {});
    JavaValue field(const JavaObject& object, std::string_view field);
    JavaValue call(const JavaObject& object, std::string_view method, const std::vector<JavaValue>& args = {});

    /// One line per bridge operation since the last clearCalls(), e.g. "call activity.getPackageName".
    const std::vector<std::string>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

private:
    struct Member {
        JavaValue value;
        std::optional<std::string> throws;
    };
    struct Members {
        std::map<std::string, Member, std::less<>> fields;
        std::map<std::string, Member, std::less<>> methods;
    };
    using Owners = std::map<std::string, Members, std::less<>>;

    static void loadMembers(Members& into, const JsonNode& node);
    static JavaValue answer(const Member& member);
    static const Member& lookup(const std::map<std::string, Member, std::less<>>& members, std::string_view owner,
                                std::string_view name, const char* missingKind);
    Members& classMembers(std::string_view name);
    Members& objectMembers(std::string_view id);

    Owners classes_;
    Owners objects_;
    std::vector<std::string> calls_;
    std::string desktopPackageName_;
};

}  // namespace sp
