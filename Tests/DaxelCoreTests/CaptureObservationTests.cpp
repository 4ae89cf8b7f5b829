#include <gtest/gtest.h>

#include "DaxelCore/Models/Memory/CaptureObservation.hpp"

namespace daxel {
namespace {

CaptureObservation bare() {
    return CaptureObservation{Date(5), AppIdentity{std::nullopt, "Notes", std::nullopt}, std::nullopt, std::nullopt,
                              std::nullopt, "hello", std::nullopt, std::nullopt, false, false,
                              AccessibilityCoverage::full()};
}

TEST(CaptureObservation, AbsentOptionalsAreLeftOutAndRoundTrip) {
    CaptureObservation o = bare();
    EXPECT_EQ(encodeToString(o),
              R"({"app":{"name":"Notes"},"coverage":{"full":{}},"isPrivateBrowsing":false,)"
              R"("isSecureFieldFocused":false,"observedAt":5,"visibleText":"hello"})");
    EXPECT_EQ(decodeFromJSON<CaptureObservation>(encodeToJSON(o)), o);
    o.url = "https://example.com/a";
    o.selectedText = "";
    o.app.processID = 42;
    o.coverage = AccessibilityCoverage::partial("Only the sidebar was readable.");
    EXPECT_EQ(decodeFromJSON<CaptureObservation>(encodeToJSON(o)), o);
}

TEST(CaptureObservation, DecodingRules) {
    auto o = decodeFromString<CaptureObservation>(
        R"({"app":{"name":"N"},"coverage":{"full":{}},"isPrivateBrowsing":false,"isSecureFieldFocused":false,)"
        R"("observedAt":0,"visibleText":"","windowTitle":null})");
    EXPECT_FALSE(o.windowTitle.has_value());
    EXPECT_THROW(decodeFromString<CaptureObservation>(
                     R"({"app":{"name":"N"},"coverage":{"full":{}},"isPrivateBrowsing":false,)"
                     R"("isSecureFieldFocused":false,"observedAt":0})"),
                 CodingError);
}

TEST(AccessibilityCoverage, OneKeyForms) {
    EXPECT_EQ(decodeFromString<AccessibilityCoverage>(R"({"full":{}})"), AccessibilityCoverage::full());
    EXPECT_EQ(decodeFromString<AccessibilityCoverage>(R"({"partial":{"reason":"r"}})"),
              AccessibilityCoverage::partial("r"));
    EXPECT_EQ(decodeFromString<AccessibilityCoverage>(R"({"none":{"reason":"r"},"x":1})"),
              AccessibilityCoverage::none("r"));
    for (const char* bad : {R"({"partial":{}})", R"({"full":{},"none":{"reason":"r"}})", R"({})", R"({"x":{}})",
                            R"({"full":true})"})
        EXPECT_THROW(decodeFromString<AccessibilityCoverage>(bad), CodingError) << bad;
    EXPECT_NE(AccessibilityCoverage::partial("r"), AccessibilityCoverage::none("r"));
}

TEST(CaptureObservation, EqualityIsFieldByField) {
    CaptureObservation a = bare(), b = bare();
    b.isPrivateBrowsing = true;
    EXPECT_NE(a, b);
    b = bare();
    b.selectedText = "";
    EXPECT_NE(a, b);
    EXPECT_EQ(std::hash<CaptureObservation>{}(bare()), std::hash<CaptureObservation>{}(bare()));
    EXPECT_NE((AppIdentity{"x", "N", 1}), (AppIdentity{"x", "N", std::nullopt}));
}

}  // namespace
}  // namespace daxel
