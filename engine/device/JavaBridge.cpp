/*
 * Plays the part of a Java runtime from two maps, one of classes and one of objects, whose entries
 * hold fields and methods by name. Setters and JSON profiles write into those maps, adding to what
 * is there until clear() empties them. A member query checks its handle, records itself in calls_,
 * finds the owner by name, then goes through lookup, which raises for an absent member, and
 * answer, which returns the value or raises the stored message. Handles carry just a name or an
 * id, so later edits to the maps show through handles already given out.
 */
#include "engine/device/JavaBridge.h"

#include "engine/device/JavaException.h"
#include "engine/device/MissingObjectError.h"

namespace sp {
namespace {

constexpr std::string_view kBuildVersionClass = "android.os.Build$VERSION";
constexpr std::string_view kAdvertisingIdClient = "com.google.android.gms.ads.identifier.AdvertisingIdClient";

// A profile value: a String, an int, null, an object reference; nullopt for a shape we skip.
std::optional<JavaValue> profileValue(const JsonNode& node) {
    // A nullopt makes loadMembers leave the entry alone, so a value of an unsupported shape
    // neither adds a member nor overwrites one set earlier.
    switch (node.kind()) {
        case JsonNode::Kind::Null: return JavaValue();
        case JsonNode::Kind::String: return JavaValue(*node.asText());
        case JsonNode::Kind::Number: return JavaValue(node.asInt());
        case JsonNode::Kind::Object:
            if (node["object"].kind() == JsonNode::Kind::String) return JavaValue(JavaObject(*node["object"].asText()));
            return std::nullopt;
        default: return std::nullopt;
    }
}

}  // namespace

JavaBridge::JavaBridge() { useDesktopProfile(kDefaultVersionName); }

JavaBridge& JavaBridge::global() {
    static JavaBridge bridge;
    return bridge;
}

void JavaBridge::useDesktopProfile(std::string_view versionName) {
    // Starting from empty maps keeps members of the previous profile from leaking in. The recorded
    // calls and desktopPackageName_ survive, which is why the package name can be put back below.
    clear();
    setStaticField(kBuildVersionClass, "BASE_OS", "");
    setStaticField(kBuildVersionClass, "CODENAME", "REL");
    setStaticField(kBuildVersionClass, "INCREMENTAL", "desktop");
    // The literal 0 becomes an int value: an exact match on the integer constructor beats the null
    // pointer conversion to const char*.
    setStaticField(kBuildVersionClass, "PREVIEW_SDK_INT", 0);
    setStaticField(kBuildVersionClass, "RELEASE", "12");
    setStaticField(kBuildVersionClass, "SDK", "31");
    setStaticField(kBuildVersionClass, "SDK_INT", 31);
    setStaticField(kBuildVersionClass, "SECURITY_PATCH", "2022-01-05");
    // The ids below form a chain that callers walk: currentActivity gives "activity", its
    // getPackageManager gives "packageManager", getPackageInfo gives "packageInfo", and that
    // object's versionName field holds the version. An id must be spelled the same where it is
    // returned and where its members are set, or the next step raises "unknown object".
    setStaticField(kPlayerClass, "currentActivity", JavaObject("activity"));
    setMethod("activity", "getPackageManager", JavaObject("packageManager"));
    setMethod("activity", "getPackageName", JavaValue(desktopPackageName_));
    setMethod("packageManager", "getPackageInfo", JavaObject("packageInfo"));
    setField("packageInfo", "versionName", JavaValue(std::string(versionName)));
    setStaticMethod(kAdvertisingIdClient, "getAdvertisingIdInfo", JavaObject("advertisingIdInfo"));
    // A desktop has no advertising id; Android hands out the zeroed one when tracking is limited.
    setMethod("advertisingIdInfo", "getId", "00000000-0000-0000-0000-000000000000");
}

void JavaBridge::setDesktopPackageName(std::string_view packageName) {
    desktopPackageName_ = std::string(packageName);
    // Updates the current profile at once; the stored copy serves later useDesktopProfile calls.
    // If the profile has no "activity" object, this creates one.
    setMethod("activity", "getPackageName", JavaValue(desktopPackageName_));
}

void JavaBridge::clear() {
    classes_.clear();
    objects_.clear();
}

void JavaBridge::loadMembers(Members& into, const JsonNode& node) {
    // The pairs hold pointers because initializer list elements are const copies; through them the
    // writes reach the caller's maps.
    for (const auto& [section, target] : {std::pair{"fields", &into.fields}, std::pair{"methods", &into.methods}}) {
        for (const auto& [name, valueNode] : node[section].members()) {
            // Tested before profileValue, which would return nullopt for an object without an
            // "object" key and so drop the entry.
            if (valueNode.kind() == JsonNode::Kind::Object && valueNode["throws"].kind() == JsonNode::Kind::String) {
                (*target)[name] = Member{JavaValue(), *valueNode["throws"].asText()};
            } else if (const std::optional<JavaValue> value = profileValue(valueNode)) {
                (*target)[name] = Member{*value, std::nullopt};
            }
        }
    }
}

void JavaBridge::loadProfile(const JsonNode& profile) {
    // classMembers creates the class if needed and otherwise returns the existing one, so members
    // the profile doesn't name keep their values.
    for (const auto& [name, node] : profile["classes"].members()) loadMembers(classMembers(name), node);
    for (const auto& [id, node] : profile["objects"].members()) loadMembers(objectMembers(id), node);
    // Removal comes last, so a class listed under both "classes" and "remove_classes" ends up
    // absent.
    for (const JsonNode& name : profile["remove_classes"].children()) {
        if (name.kind() == JsonNode::Kind::String) removeClass(*name.asText());
    }
}

// Creating the entry is enough for findClass to succeed, even with no members; a class already
// defined keeps the members it has.
void JavaBridge::defineClass(std::string_view name) { classMembers(name); }
void JavaBridge::removeClass(std::string_view name) {
    if (auto it = classes_.find(name); it != classes_.end()) classes_.erase(it);
}

JavaBridge::Members& JavaBridge::classMembers(std::string_view name) {
    // The maps compare with std::less<>, so find takes the string_view directly and a std::string
    // is built only when the class is new. The returned reference stays valid while other classes
    // are added, but not after this one is erased.
    auto it = classes_.find(name);
    if (it == classes_.end()) it = classes_.emplace(std::string(name), Members{}).first;
    return it->second;
}
JavaBridge::Members& JavaBridge::objectMembers(std::string_view id) {
    auto it = objects_.find(id);
    if (it == objects_.end()) it = objects_.emplace(std::string(id), Members{}).first;
    return it->second;
}

void JavaBridge::setStaticField(std::string_view className, std::string_view field, JavaValue value) {
    // The whole Member is replaced, so setting a value also ends an earlier setStaticThrows on
    // that field.
    classMembers(className).fields[std::string(field)] = Member{std::move(value), std::nullopt};
}
void JavaBridge::setStaticMethod(std::string_view className, std::string_view method, JavaValue result) {
    classMembers(className).methods[std::string(method)] = Member{std::move(result), std::nullopt};
}
void JavaBridge::setField(std::string_view objectId, std::string_view field, JavaValue value) {
    objectMembers(objectId).fields[std::string(field)] = Member{std::move(value), std::nullopt};
}
void JavaBridge::setMethod(std::string_view objectId, std::string_view method, JavaValue result) {
    objectMembers(objectId).methods[std::string(method)] = Member{std::move(result), std::nullopt};
}

namespace {
// A template because Members is a private type of JavaBridge: a free function can't name it, but
// it can deduce it from the argument.
template <class MembersT>
void makeThrow(MembersT& members, std::string_view member, std::string message) {
    // The member raises whether it is read as a field or called as a method.
    if (auto it = members.fields.find(member); it != members.fields.end()) it->second.throws = message;
    // A field and a method may share a name, so both are marked; the message is copied because it
    // may be needed twice.
    if (auto it = members.methods.find(member); it != members.methods.end()) it->second.throws = message;
    if (!members.fields.contains(member) && !members.methods.contains(member)) {
        members.methods[std::string(member)].throws = message;
    }
}
}  // namespace

void JavaBridge::setStaticThrows(std::string_view className, std::string_view member, std::string message) {
    makeThrow(classMembers(className), member, std::move(message));
}
void JavaBridge::setThrows(std::string_view objectId, std::string_view member, std::string message) {
    makeThrow(objectMembers(objectId), member, std::move(message));
}

JavaValue JavaBridge::answer(const Member& member) {
    // A stored exception wins over the value, which is left untouched in the Member.
    if (member.throws) throw JavaException(*member.throws);
    return member.value;
}

const JavaBridge::Member& JavaBridge::lookup(const std::map<std::string, Member, std::less<>>& members,
                                             std::string_view owner, std::string_view name,
                                             const char* missingKind) {
    const auto it = members.find(name);
    if (it == members.end()) {
        // The message combines kind, owner and member, for example "java.lang.NoSuchMethodError:
        // activity.getFoo".
        throw JavaException(std::string("java.lang.") + missingKind + ": " + std::string(owner) + "." +
                            std::string(name));
    }
    return it->second;
}

JavaClass JavaBridge::findClass(std::string_view name) {
    // Recorded before the check, so a failed class lookup shows up in calls() too.
    calls_.push_back("class " + std::string(name));
    if (!classes_.contains(name)) throw JavaException("java.lang.ClassNotFoundException: " + std::string(name));
    return JavaClass(std::string(name));
}

JavaValue JavaBridge::staticField(const JavaClass& cls, std::string_view field) {
    // An absent handle raises before anything is recorded, and as MissingObjectError, so code that
    // catches only JavaException doesn't swallow it.
    if (!cls.exists()) throw MissingObjectError("Java class handle is absent");
    calls_.push_back("static field " + cls.name() + "." + std::string(field));
    // The class is looked up again because it may have been removed since the handle was obtained;
    // that raises NoClassDefFoundError here, where findClass would raise ClassNotFoundException.
    const auto it = classes_.find(cls.name());
    if (it == classes_.end()) throw JavaException("java.lang.NoClassDefFoundError: " + cls.name());
    return answer(lookup(it->second.fields, cls.name(), field, "NoSuchFieldError"));
}

// Arguments are neither matched nor recorded: overloads of one method name share a single answer.
JavaValue JavaBridge::callStatic(const JavaClass& cls, std::string_view method, const std::vector<JavaValue>&) {
    if (!cls.exists()) throw MissingObjectError("Java class handle is absent");
    calls_.push_back("static call " + cls.name() + "." + std::string(method));
    const auto it = classes_.find(cls.name());
    if (it == classes_.end()) throw JavaException("java.lang.NoClassDefFoundError: " + cls.name());
    return answer(lookup(it->second.methods, cls.name(), method, "NoSuchMethodError"));
}

JavaValue JavaBridge::field(const JavaObject& object, std::string_view field) {
    if (object.isNull()) throw MissingObjectError("Java object is null");
    calls_.push_back("field " + object.id() + "." + std::string(field));
    const auto it = objects_.find(object.id());
    // A profile may return an object id that it never defines; loading accepts that, and the
    // failure appears here or in call on first use.
    if (it == objects_.end()) throw JavaException("java.lang.IllegalStateException: unknown object " + object.id());
    return answer(lookup(it->second.fields, object.id(), field, "NoSuchFieldError"));
}

JavaValue JavaBridge::call(const JavaObject& object, std::string_view method, const std::vector<JavaValue>&) {
    if (object.isNull()) throw MissingObjectError("Java object is null");
    calls_.push_back("call " + object.id() + "." + std::string(method));
    const auto it = objects_.find(object.id());
    if (it == objects_.end()) throw JavaException("java.lang.IllegalStateException: unknown object " + object.id());
    return answer(lookup(it->second.methods, object.id(), method, "NoSuchMethodError"));
}

}  // namespace sp
