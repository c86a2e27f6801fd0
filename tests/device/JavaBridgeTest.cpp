#include <gtest/gtest.h>

#include <string>

#include "engine/device/JavaBridge.h"
#include "engine/device/JavaException.h"
#include "engine/device/MissingObjectError.h"
#include "engine/json/JsonNode.h"

namespace {

using sp::JavaBridge;
using sp::JavaClass;
using sp::JavaObject;
using sp::JavaValue;

constexpr const char* kVersion = "android.os.Build$VERSION";

TEST(JavaBridge, DesktopProfileAnswersTheDeviceQueries) {
    JavaBridge bridge;
    bridge.useDesktopProfile("2.0.1");
    const JavaClass version = bridge.findClass(kVersion);
    EXPECT_EQ(bridge.staticField(version, "RELEASE").text(), "12");
    EXPECT_EQ(bridge.staticField(version, "SDK_INT").toInt(), 31);

    const JavaObject activity =
        bridge.staticField(bridge.findClass(JavaBridge::kPlayerClass), "currentActivity").object();
    const JavaObject pm = bridge.call(activity, "getPackageManager").object();
    // The argument list mixes a text and a number, each turned into a JavaValue of its own kind.
    const JavaObject info = bridge.call(pm, "getPackageInfo", {"com.sunpetal.diner", 0}).object();
    EXPECT_EQ(bridge.field(info, "versionName").text(), "2.0.1");

    const JavaObject ad = bridge.callStatic(bridge.findClass("com.google.android.gms.ads.identifier.AdvertisingIdClient"),
                                            "getAdvertisingIdInfo", {JavaValue(activity)})
                              .object();
    EXPECT_EQ(bridge.call(ad, "getId").text(), "00000000-0000-0000-0000-000000000000");
    // Four class lookups, three static fields, two calls on objects, one instance field and one
    // static call before getId would be miscounted easily: it is 4 + 3 + 3 + 1 = 11, with the
    // static call among neither calls nor fields.
    EXPECT_EQ(bridge.calls().size(), 11u);  // every lookup, field read and call
    EXPECT_EQ(bridge.calls().front(), std::string("class ") + kVersion);
}

TEST(JavaBridge, FailuresRaiseTheRightErrors) {
    JavaBridge bridge;
    EXPECT_THROW(bridge.findClass("com.example.Missing"), sp::JavaException);
    // An empty handle raises MissingObjectError, while a real handle asked for something unknown
    // raises JavaException.
    EXPECT_THROW(bridge.staticField(JavaClass(), "RELEASE"), sp::MissingObjectError);
    EXPECT_THROW(bridge.call(JavaObject(), "getId"), sp::MissingObjectError);
    EXPECT_THROW(bridge.staticField(bridge.findClass(kVersion), "NOPE"), sp::JavaException);
    EXPECT_THROW(bridge.call(JavaObject("ghost"), "getId"), sp::JavaException);
    // Values are not converted between kinds: RELEASE holds a text, so toInt() throws even though
    // its characters are digits, and SDK_INT refuses text() likewise.
    EXPECT_THROW(bridge.staticField(bridge.findClass(kVersion), "RELEASE").toInt(), sp::JavaException);
    EXPECT_THROW(bridge.staticField(bridge.findClass(kVersion), "SDK_INT").text(), sp::JavaException);

    bridge.setThrows("activity", "getPackageName", "java.lang.SecurityException: denied");
    // An object handle is just its profile id, so this one reaches the entry that setThrows
    // changed above.
    const JavaObject activity("activity");
    try {
        bridge.call(activity, "getPackageName");
        FAIL() << "no exception";
    } catch (const sp::JavaException& e) {
        EXPECT_STREQ(e.what(), "java.lang.SecurityException: denied");
    }

    const JavaClass version = bridge.findClass(kVersion);
    // The handle taken before the removal holds no copy of the class, so its next use fails as a
    // new lookup does.
    bridge.removeClass(kVersion);
    EXPECT_THROW(bridge.staticField(version, "RELEASE"), sp::JavaException);  // a handle to a class now gone
    EXPECT_THROW(bridge.findClass(kVersion), sp::JavaException);
}

TEST(JavaBridge, ProfileSectionMergesOntoTheCurrentProfile) {
    JavaBridge bridge;
    // Merging works per field: RELEASE and SDK_INT are replaced, while SDK, which the section does
    // not name, keeps its default.
    bridge.loadProfile(sp::JsonNode::parse(R"({
        "classes": {"android.os.Build$VERSION": {"fields": {"RELEASE": "14", "SDK_INT": 34, "CODENAME": null,
                                                            "BAD": true}}},
        "objects": {"advertisingIdInfo": {"methods": {"getId": {"throws": "java.io.IOException: offline"}}},
                    "extra": {"fields": {"self": {"object": "extra"}}}},
        "remove_classes": ["sp.engine.Player"]})"));
    const JavaClass version = bridge.findClass(kVersion);
    EXPECT_EQ(bridge.staticField(version, "RELEASE").text(), "14");
    EXPECT_EQ(bridge.staticField(version, "SDK_INT").toInt(), 34);
    // A null field is present and reads as a text without a value; it does not throw as an unknown
    // field would.
    EXPECT_FALSE(bridge.staticField(version, "CODENAME").text().has_value());
    EXPECT_THROW(bridge.staticField(version, "BAD"), sp::JavaException);       // skipped shape
    EXPECT_EQ(bridge.staticField(version, "SDK").text(), "31");                 // untouched default
    EXPECT_THROW(bridge.call(JavaObject("advertisingIdInfo"), "getId"), sp::JavaException);
    // An object may refer to itself, because the reference is resolved by id when the field is
    // read.
    EXPECT_EQ(bridge.field(JavaObject("extra"), "self").object(), JavaObject("extra"));
    EXPECT_THROW(bridge.findClass(JavaBridge::kPlayerClass), sp::JavaException);
}

TEST(JavaBridge, ClearForgetsEverythingAndCallsCanBeReset) {
    JavaBridge bridge;
    bridge.clear();
    EXPECT_THROW(bridge.findClass(kVersion), sp::JavaException);
    // The failed lookup is logged too.
    EXPECT_EQ(bridge.calls().size(), 1u);
    bridge.clearCalls();
    EXPECT_TRUE(bridge.calls().empty());
}

}  // namespace
