#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "DaxelCoreTests/RecordCodingCheck.hpp"
#include "DaxelCore/Voice/StyleProfile.hpp"

namespace daxel {
namespace {

StyleProfile profile(double formality) {
    return StyleProfile::make(TypedID<StyleProfile>("p1"), std::string(StyleProfile::defaultAudience), 2, formality,
                              {"warm"}, {"hey"}, {"cheers"}, std::nullopt, true, "Keep it short.",
                              {StyleExample{std::nullopt, "see you"}, StyleExample{TypedID<SourceRecord>("s1"), "ok"}},
                              Provenance{ProvenanceOrigin::llmInference, "style-learner", Date(3), {}}, false, Date(9));
}

TEST(StyleProfile, FormalityIsLimitedWhenMade) {
    struct Case {
        double given, held;
    } cases[] = {{1.7, 1}, {-0.2, 0}, {std::numeric_limits<double>::quiet_NaN(), 0}, {0.35, 0.35},
                 {std::numeric_limits<double>::infinity(), 1}};
    for (const auto& c : cases) EXPECT_EQ(profile(c.given).formality, c.held) << c.given;
    EXPECT_EQ(StyleProfile::defaultAudience, "default");
}

TEST(StyleProfile, Coding) {
    StyleProfile p = profile(0.5);
    testing::checkRecordCoding(
        p,
        R"({"audience":"default","createdAt":9,"examples":[{"text":"see you"},{"sourceRecordID":"s1","text":"ok"}],)"
        R"("formality":0.5,"id":"p1","instructions":"Keep it short.","isUserEdited":false,)"
        R"("provenance":{"evidence":[],"origin":"llm_inference","producer":"style-learner","recordedAt":3},)"
        R"("toneDescriptors":["warm"],"typicalGreetings":["hey"],"typicalSignOffs":["cheers"],"usesEmoji":true,)"
        R"("version":2})",
        {"averageSentenceLength"});
    p.averageSentenceLength = 7.5;
    EXPECT_EQ(decodeFromJSON<StyleProfile>(encodeToJSON(p)), p);

    JSONValue j = encodeToJSON(profile(0.5));
    EXPECT_EQ(decodeFromJSON<StyleProfile>(testing::withKey(j, "formality", JSONValue(1.7))).formality, 1.7);
    EXPECT_THROW(decodeFromJSON<StyleProfile>(testing::withoutKey(j, "usesEmoji")), CodingError);
    EXPECT_EQ(encodeToString(StyleExample{std::nullopt, "hi"}), R"({"text":"hi"})");
    EXPECT_EQ(decodeFromString<StyleExample>(R"({"sourceRecordID":null,"text":"hi"})"), (StyleExample{std::nullopt, "hi"}));
}

TEST(StyleProfile, EqualityCoversEveryField) {
    StyleProfile a = profile(0.5), b = profile(0.5);
    EXPECT_EQ(a, b);
    b.createdAt = Date(10);
    EXPECT_NE(a, b);
    b = a;
    b.version = 3;
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace daxel
