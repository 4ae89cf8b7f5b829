#include <gtest/gtest.h>

#include "RecordCodingCheck.hpp"
#include "DaxelCore/Models/FieldAssist/FieldAssistSettings.hpp"
#include "DaxelCore/Models/FieldAssist/FieldFocusEvent.hpp"

namespace daxel {
namespace {

using Reason = FieldSuppressionReason;

TEST(FieldSuppressionReason, OneKeyForms) {
    struct Case {
        Reason reason;
        const char* json;
    } cases[] = {
        {Reason::disabledGlobally(), R"({"disabledGlobally":{}})"},
        {Reason::disabledForApp("com.a"), R"({"disabledForApp":{"bundleID":"com.a"}})"},
        {Reason::disabledForSite("example.com"), R"({"disabledForSite":{"host":"example.com"}})"},
        {Reason::secureField(), R"({"secureField":{}})"},
        {Reason::excluded(DropReason::userExcludedHost("bank.example")),
         R"({"excluded":{"_0":{"userExcludedHost":{"_0":"bank.example"}}}})"},
        {Reason::excluded(DropReason::privateBrowsing()), R"({"excluded":{"_0":{"privateBrowsing":{}}}})"},
        {Reason::unverifiedPage(), R"({"unverifiedPage":{}})"},
        {Reason::notEditable(), R"({"notEditable":{}})"},
        {Reason::noAccessibility(), R"({"noAccessibility":{}})"},
        {Reason::accessibilityPermissionMissing(), R"({"accessibilityPermissionMissing":{}})"},
        {Reason::ownApp(), R"({"ownApp":{}})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeToJSON(c.reason).compact(), c.json);
        EXPECT_EQ(decodeFromString<Reason>(c.json), c.reason) << c.json;
    }
    EXPECT_EQ(decodeFromString<Reason>(R"({"ownApp":{},"note":1})"), Reason::ownApp());
    EXPECT_EQ(decodeFromString<Reason>(R"({"ownApp":{"anything":true}})"), Reason::ownApp());
    EXPECT_EQ(decodeFromString<Reason>(R"({"disabledForSite":{"host":"","extra":2}})"), Reason::disabledForSite(""));
    for (const char* bad : {R"({})", R"({"ownApp":{},"secureField":{}})", R"({"nothing":{}})"})
        testing::expectInvalidNumberOfKeys<Reason>(bad);
    testing::expectDecodingFails<Reason>(R"({"ownApp":true})", CodingError::Kind::typeMismatch);
    testing::expectDecodingFails<Reason>(R"({"disabledForSite":{}})", CodingError::Kind::keyNotFound);
    testing::expectDecodingFails<Reason>(R"({"excluded":{"reason":{"empty":{}}}})", CodingError::Kind::keyNotFound);
    testing::expectInvalidNumberOfKeys<Reason>(R"({"excluded":{"_0":{}}})");

    EXPECT_NE(Reason::disabledForApp("com.a"), Reason::disabledForApp("com.b"));
    EXPECT_EQ(Reason::disabledGlobally(), Reason::disabledGlobally());
    EXPECT_NE(std::hash<Reason>{}(Reason::disabledForApp("x")), std::hash<Reason>{}(Reason::disabledForSite("x")));
}

TEST(FieldFocusEvent, EqualityByCaseAndPayload) {
    const TypedID<FieldDescriptor> id("f");
    EXPECT_NE(FieldFocusEvent::moved(id, {1, 2, 3, 4}), FieldFocusEvent::moved(id, {1, 2, 3, 5}));
    EXPECT_EQ(FieldFocusEvent::moved(id, {1, 2, 3, 4}), FieldFocusEvent::moved(id, {1, 2, 3, 4}));
    EXPECT_NE(FieldFocusEvent::blurred(), FieldFocusEvent::blurred(id));
    EXPECT_NE(FieldFocusEvent::suppressed(Reason::ownApp()), FieldFocusEvent::suppressed(Reason::notEditable()));
    EXPECT_EQ(std::hash<FieldFocusEvent>{}(FieldFocusEvent::blurred(id)),
              std::hash<FieldFocusEvent>{}(FieldFocusEvent::blurred(id)));
}

FieldAssistSettings listing(std::set<std::string> apps, std::set<std::string> hosts) {
    FieldAssistSettings s;
    s.disabledBundleIDs = std::move(apps);
    s.disabledHosts = std::move(hosts);
    return s;
}

TEST(FieldAssistSettings, SuppressionRules) {
    const AppIdentity listed{"com.example.Bank", "Bank", 7};
    const AppIdentity other{"com.example.notes", "Notes", std::nullopt};
    const AppIdentity unnamed{std::nullopt, "Tool", std::nullopt};
    const auto settings = listing({"com.example.Bank"}, {"Example.COM", "mail.site.org", ""});
    using H = std::optional<std::string>;
    struct Case {
        AppIdentity app;
        H host;
        std::optional<Reason> expected;
    } cases[] = {
        {listed, "example.com", Reason::disabledForApp("com.example.Bank")},
        {AppIdentity{"com.example.bank", "Bank", 7}, std::nullopt, std::nullopt},
        {unnamed, std::nullopt, std::nullopt},
        {other, "Docs.EXAMPLE.com", Reason::disabledForSite("example.com")},
        {other, "example.com", Reason::disabledForSite("example.com")},
        {other, "badexample.com", std::nullopt},
        {other, "site.org", std::nullopt},
        {other, "inbox.mail.site.org", Reason::disabledForSite("mail.site.org")},
        {other, "", Reason::disabledForSite("")},
        {other, "unlisted.net", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(settings.suppression(c.app, c.host), c.expected)
            << c.app.bundleID.value_or("-") << " " << c.host.value_or("-");

    auto off = settings;
    off.isEnabled = false;
    EXPECT_EQ(off.suppression(listed, "example.com"), Reason::disabledGlobally());
    EXPECT_EQ(listing({}, {"example.com"}).suppression(other, ""), std::nullopt);
    EXPECT_EQ(listing({}, {"example.com"}).suppression(unnamed, std::nullopt), std::nullopt);
}

TEST(FieldAssistSettings, StoredFormHasEveryKeyRequired) {
    const FieldAssistSettings defaults;
    EXPECT_TRUE(defaults.isEnabled);
    EXPECT_EQ(defaults.maxSurroundingCharacters, 1500);
    EXPECT_EQ(defaults.undoChipSeconds, 6.0);
    EXPECT_FALSE(defaults.showOptionsWhenMemoryMissing);
    testing::checkRecordCoding(
        defaults,
        R"({"disabledBundleIDs":[],"disabledHosts":[],"includeSurroundingFormText":true,"isEnabled":true,)"
        R"("maxSurroundingCharacters":1500,"playsSounds":true,"showOptionsWhenMemoryMissing":false,)"
        R"("undoChipSeconds":6})");
    auto listed = listing({"b", "a"}, {"x.org"});
    listed.undoChipSeconds = 7.5;
    EXPECT_EQ(testing::roundTrip(listed), listed);
    EXPECT_EQ(decodeFromString<FieldAssistSettings>(
                  R"({"disabledBundleIDs":["a","b","a"],"disabledHosts":["x.org"],"includeSurroundingFormText":true,)"
                  R"("isEnabled":true,"maxSurroundingCharacters":1500,"playsSounds":true,)"
                  R"("showOptionsWhenMemoryMissing":false,"undoChipSeconds":7.5})"),
              listed);
    testing::expectDecodingFails<FieldAssistSettings>(R"({"isEnabled":false})", CodingError::Kind::keyNotFound);
}

}  // namespace
}  // namespace daxel
