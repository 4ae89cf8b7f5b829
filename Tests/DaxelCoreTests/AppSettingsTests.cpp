#include <gtest/gtest.h>

#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelCoreTests/RecordCodingCheck.hpp"

namespace daxel {
namespace {

using testing::expectDecodingFails;
using testing::roundTrip;
using testing::withKey;
using testing::withoutKey;

JSONValue defaultsJSON() { return encodeToJSON(AppSettings::defaults()); }

/// The defaults with one section member replaced (or removed, for an absent value).
std::string withMember(const std::string& section, const std::string& key, std::optional<JSONValue> value) {
    JSONValue json = defaultsJSON();
    JSONValue inner = *json.find(section);
    inner = value ? withKey(inner, key, *value) : withoutKey(inner, key);
    return withKey(json, section, inner).compact();
}

TEST(AppSettings, AbsentOptionalsAreNotWritten) {
    JSONValue json = defaultsJSON();
    EXPECT_EQ(json.find("userDisplayName"), nullptr);
    EXPECT_EQ(json.find("privacy")->find("sourceRetentionDays"), nullptr);
    EXPECT_EQ(json.find("shortcuts")->find("toggleCapture"), nullptr);
    EXPECT_EQ(json.find("shortcuts")->find("openChatWindow"), nullptr);
    EXPECT_EQ(json.objectValue()->size(), 11u);
    EXPECT_EQ(roundTrip(AppSettings::defaults()), AppSettings::defaults());
}

TEST(AppSettings, DecodingIsAllOrNothing) {
    JSONValue json = defaultsJSON();
    auto nulled = decodeFromString<AppSettings>(withKey(json, "userDisplayName", JSONValue()).compact());
    EXPECT_FALSE(nulled.userDisplayName);
    EXPECT_FALSE(decodeFromString<AppSettings>(withMember("shortcuts", "toggleCapture", std::nullopt)).shortcuts.toggleCapture);

    expectDecodingFails<AppSettings>(withMember("capture", "captureFocusedFields", std::nullopt),
                                     CodingError::Kind::keyNotFound);
    expectDecodingFails<AppSettings>(withMember("capture", "isEnabled", JSONValue()), CodingError::Kind::valueNotFound);
    expectDecodingFails<AppSettings>(withMember("capture", "isEnabled", JSONValue("true")),
                                     CodingError::Kind::typeMismatch);
    expectDecodingFails<AppSettings>(withMember("capture", "maxCharactersPerObservation", JSONValue(1.5)),
                                     CodingError::Kind::dataCorrupted);
    expectDecodingFails<AppSettings>(withMember("voice", "excludedCategories", JSONValue::array({"chat", "games"})),
                                     CodingError::Kind::dataCorrupted);
    expectDecodingFails<AppSettings>(withoutKey(json, "dictation").compact(), CodingError::Kind::keyNotFound);
}

TEST(AppSettings, ExtraKeysAreIgnoredAndSetsCollapse) {
    JSONValue json = withKey(defaultsJSON(), "future", JSONValue(1));
    JSONValue capture = withKey(*json.find("capture"), "alsoFuture", JSONValue(true));
    capture = withKey(capture, "excludedHosts", JSONValue::array({"bank.example", "bank.example"}));
    auto settings = decodeFromJSON<AppSettings>(withKey(json, "capture", capture));
    EXPECT_EQ(settings.capture.excludedHosts, std::set<std::string>{"bank.example"});
    JSONValue written = encodeToJSON(settings);
    EXPECT_EQ(written.find("future"), nullptr);
    EXPECT_EQ(written.find("capture")->find("alsoFuture"), nullptr);
    EXPECT_EQ(written.find("capture")->find("excludedHosts")->compact(), R"(["bank.example"])");

    auto versioned = decodeFromString<AppSettings>(withKey(defaultsJSON(), "schemaVersion", JSONValue(7)).compact());
    EXPECT_EQ(versioned.schemaVersion, 7);
    EXPECT_EQ(encodeToJSON(versioned).find("schemaVersion")->compact(), "7");
}

TEST(KeyboardShortcut, CodesAndMasks) {
    EXPECT_EQ(decodeFromString<KeyboardShortcut>(R"({"keyCode":49,"modifiers":2048})"), KeyboardShortcut::defaultToggle());
    EXPECT_EQ(decodeFromString<KeyboardShortcut>(R"({"keyCode":49.0,"modifiers":2048})"), KeyboardShortcut::defaultToggle());
    for (const char* bad : {R"({"keyCode":-1,"modifiers":0})", R"({"keyCode":4294967296,"modifiers":0})",
                            R"({"keyCode":1,"modifiers":0.5})"})
        expectDecodingFails<KeyboardShortcut>(bad, CodingError::Kind::dataCorrupted);
    EXPECT_EQ(decodeFromString<KeyboardShortcut>(R"({"keyCode":4294967295,"modifiers":0})").keyCode, 4294967295u);
    EXPECT_EQ(KeyboardShortcut::defaultOpenMainWindow(), (KeyboardShortcut{2, 2560}));
    EXPECT_EQ(KeyboardShortcut::defaultFillFocusedField(), (KeyboardShortcut{49, 2560}));
}

TEST(PrivacySettings, InitialiserOrderIsNotTheStoredOrder) {
    PrivacySettings p(true, false, 30, true);
    EXPECT_TRUE(p.cloudProcessingEnabled);
    EXPECT_FALSE(p.confirmEachCloudSend);
    EXPECT_EQ(p.sourceRetentionDays, 30);
    EXPECT_TRUE(p.managedDefaultApplied);
    EXPECT_EQ(roundTrip(p), p);
}

TEST(AppSettings, EveryFieldTakesPartInEquality) {
    AppSettings a = AppSettings::defaults();
    AppSettings b = a;
    b.fieldAssist.undoChipSeconds = 7;
    EXPECT_NE(a, b);
    b = a;
    b.voice.excludedCategories.insert(AppCategory::terminal);
    EXPECT_NE(a, b);
    EXPECT_EQ(std::hash<AppSettings>{}(a), std::hash<AppSettings>{}(AppSettings::defaults()));
}

}  // namespace
}  // namespace daxel
