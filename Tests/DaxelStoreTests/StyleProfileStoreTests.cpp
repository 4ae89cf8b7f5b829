#include <gtest/gtest.h>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/TypedID.hpp"
#include "DerivedRecordFixture.hpp"

namespace daxel {
namespace {

using testing::captureDaxelError;
using testing::ref;
using V = std::vector<std::string>;

class StyleProfileStoreTest : public testing::DerivedRecordTest {
protected:
    void SetUp() override {
        DerivedRecordTest::SetUp();
        addSource("s1", "one");
        addSource("s2", "two");
    }
    static StyleProfile profile(const std::string& audience, std::vector<StyleExample> examples = {},
                                std::vector<EvidenceRef> evidence = {}) {
        return StyleProfile::make(TypedID<StyleProfile>("caller-id"), audience, 42, 0.7, {"warm", "direct"},
                                  {"Hi"}, {"Cheers"}, 14.5, true, "Keep it short.", std::move(examples),
                                  testing::provenance(ProvenanceOrigin::llmInference, std::move(evidence)), true,
                                  Date(300));
    }
    static StyleExample example(std::optional<std::string> source, std::string text) {
        StyleExample e;
        if (source) e.sourceRecordID = TypedID<SourceRecord>(*source);
        e.text = std::move(text);
        return e;
    }
};

TEST_F(StyleProfileStoreTest, EverySaveAddsTheAudiencesNextVersion) {
    StyleProfile first = store->saveStyleProfile(profile("team"));
    StyleProfile second = store->saveStyleProfile(profile("team"));
    EXPECT_EQ(first.version, 1);
    EXPECT_EQ(second.version, 2);
    EXPECT_NE(first.id, second.id);
    EXPECT_TRUE(isUUIDText(first.id.rawValue));
    EXPECT_EQ(first.id.rawValue, Text::lowercased(first.id.rawValue));
    StyleProfile expected = profile("team");
    expected.id = first.id;
    expected.version = 1;
    EXPECT_EQ(first, expected) << "every other field, creation time and user flag included, is the caller's";
    EXPECT_EQ(store->latestStyleProfile("team"), second);
    std::vector<int64_t> versions;
    for (const auto& p : store->styleProfileHistory("team")) versions.push_back(p.version);
    EXPECT_EQ(versions, (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(store->saveStyleProfile(profile("other")).version, 1);
}

TEST_F(StyleProfileStoreTest, AudiencesAreTrimmedListedOnceAndInByteOrder) {
    store->saveStyleProfile(profile("  team \n"));
    for (const char* a : {"team", "team", "Boss", "alpha"}) store->saveStyleProfile(profile(a));
    EXPECT_EQ(store->latestStyleProfile("  team \n"), std::nullopt);
    ASSERT_TRUE(store->latestStyleProfile("team"));
    EXPECT_EQ(store->latestStyleProfile("team")->version, 3);
    EXPECT_EQ(store->styleProfileAudiences(), (V{"Boss", "alpha", "team"}));
    EXPECT_EQ(store->latestStyleProfile("never"), std::nullopt);
    EXPECT_TRUE(store->styleProfileHistory("never").empty());

    const DaxelError empty = DaxelError::invalidInput("A style profile needs an audience.");
    EXPECT_EQ(captureDaxelError([&] { store->saveStyleProfile(profile(" \t\n")); }), empty);
    auto readOnly = readOnlyStore();
    EXPECT_EQ(captureDaxelError([&] { readOnly->saveStyleProfile(profile("  ")); }), empty);
    EXPECT_EQ(captureDaxelError([&] { readOnly->saveStyleProfile(profile("team")); }),
              DaxelError::storage("The database is open read-only."));
    EXPECT_EQ(readOnly->styleProfileHistory("team").size(), 3u);
}

TEST_F(StyleProfileStoreTest, BodiesAreStoredWithTheirKeysAndReadByTheirRules) {
    StyleProfile noLength = profile("team");
    noLength.averageSentenceLength = std::nullopt;
    store->saveStyleProfile(noLength);
    std::string body = column("SELECT body_json FROM style_profiles")[0];
    EXPECT_EQ(body,
              "{\"examples\":[],\"formality\":0.7,\"toneDescriptors\":[\"warm\",\"direct\"],\"typicalGreetings\":[\"Hi\"],"
              "\"typicalSignOffs\":[\"Cheers\"],\"usesEmoji\":true}");
    EXPECT_EQ(store->latestStyleProfile("team")->averageSentenceLength, std::nullopt);

    exec("UPDATE style_profiles SET body_json = "
         "'{\"examples\":[],\"formality\":1.5,\"toneDescriptors\":[],\"typicalGreetings\":[],\"typicalSignOffs\":[],"
         "\"usesEmoji\":false}'");
    EXPECT_EQ(store->latestStyleProfile("team")->formality, 1.0);

    exec("UPDATE style_profiles SET body_json = '{\"examples\":[],\"formality\":0.5,\"toneDescriptors\":[],"
         "\"typicalGreetings\":[],\"typicalSignOffs\":[]}'");
    DaxelError error = captureDaxelError([&] { store->styleProfileHistory("team"); });
    EXPECT_EQ(std::string(error.what()).rfind("Local database error: Corrupt JSON column for StyleProfileBody: ", 0), 0u)
        << error.what();
}

TEST_F(StyleProfileStoreTest, ExamplesWithASourceBecomeEvidenceOnce) {
    StyleProfile saved = store->saveStyleProfile(
        profile("team", {example("s2", "from two"), example(std::nullopt, "free"), example("s1", "from one"),
                         example("gone", "missing source")},
                {ref("s1"), ref("s1", "quoted"), ref("missing")}));
    EXPECT_EQ(saved.provenance.evidence, (std::vector<EvidenceRef>{ref("s1"), ref("s1", "quoted"), ref("s2")}));
    EXPECT_EQ(saved.examples.size(), 4u) << "examples themselves are kept as given";
    EXPECT_EQ(column("SELECT DISTINCT created_at FROM evidence_refs"), V{"2001-01-01 00:05:00.000"});
}

}  // namespace
}  // namespace daxel
