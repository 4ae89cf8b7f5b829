#include <gtest/gtest.h>

#include <thread>

#include "DaxelCore/Voice/AIInsertionLedger.hpp"
#include "DaxelCore/Voice/AuthoredSample.hpp"

namespace daxel {
namespace {

using std::nullopt;

AuthoredSample sample(std::string text, std::optional<int64_t> wordCount = nullopt) {
    return AuthoredSample::make(TypedID<AuthoredSample>("6f1c8f0e-2a4b-4c1d-9e3f-0a1b2c3d4e5f"), nullopt,
                                std::move(text), AppIdentity{"vud.hnc.discord", "Discord", nullopt},
                                AppCategory::chat, WritingRegister::chat, nullopt, nullopt, nullopt, Date(1000),
                                wordCount, AuthoredSample::Origin::typed(), false);
}

TEST(AuthoredSample, WordCountComesFromTheTextUnlessGiven) {
    EXPECT_EQ(sample("see you soon").wordCount, 3);
    EXPECT_EQ(sample("see you soon", 7).wordCount, 7);
}

TEST(AuthoredSample, AbsentOptionalsAreLeftOutAndRoundTrip) {
    AuthoredSample s = sample("hi there");
    EXPECT_EQ(encodeToString(s, {}, JSONWriteOptions{.escapeSlashes = false}),
              R"({"app":{"bundleID":"vud.hnc.discord","name":"Discord"},"category":"chat",)"
              R"("id":"6f1c8f0e-2a4b-4c1d-9e3f-0a1b2c3d4e5f","isExcluded":false,"origin":{"typed":{}},)"
              R"("register":"chat","text":"hi there","wordCount":2,"writtenAt":1000})");
    EXPECT_EQ(decodeFromJSON<AuthoredSample>(encodeToJSON(s)), s);

    s.sourceRecordID = TypedID<SourceRecord>("a0");
    s.audience = "design";
    s.host = "app.slack.com";
    s.windowTitle = "design | Acme";
    s.origin = AuthoredSample::Origin::editedFromAI("hello there");
    s.isExcluded = true;
    JSONValue j = encodeToJSON(s);
    EXPECT_EQ(j.objectValue()->at("origin").compact(), R"({"editedFromAI":{"original":"hello there"}})");
    EXPECT_EQ(j.objectValue()->at("sourceRecordID").compact(), R"("a0")");
    EXPECT_EQ(decodeFromJSON<AuthoredSample>(j), s);
    EXPECT_EQ(std::hash<AuthoredSample>{}(decodeFromJSON<AuthoredSample>(j)), std::hash<AuthoredSample>{}(s));

    auto o = *j.objectValue();
    o.insert_or_assign("audience", JSONValue());
    EXPECT_EQ(decodeFromJSON<AuthoredSample>(JSONValue(o)).audience, nullopt);
    o.erase("register");
    EXPECT_THROW(decodeFromJSON<AuthoredSample>(JSONValue(o)), CodingError);
}

TEST(AuthoredSampleOrigin, OneKeyForm) {
    using Origin = AuthoredSample::Origin;
    EXPECT_EQ(decodeFromString<Origin>(R"({"typed":{},"extra":1})"), Origin::typed());
    EXPECT_EQ(decodeFromString<Origin>(R"({"editedFromAI":{"original":"x"}})"), Origin::editedFromAI("x"));
    for (const char* bad : {R"({"typed":{},"editedFromAI":{"original":"x"}})", R"({})", R"({"other":{}})"}) {
        try {
            decodeFromString<Origin>(bad);
            ADD_FAILURE() << bad;
        } catch (const CodingError& e) {
            EXPECT_EQ(e.debugDescription(), "Invalid number of keys found, expected one.") << bad;
        }
    }
    EXPECT_THROW(decodeFromString<Origin>(R"({"typed":true})"), CodingError);
    EXPECT_THROW(decodeFromString<Origin>(R"({"editedFromAI":{}})"), CodingError);
    EXPECT_TRUE(Origin::editedFromAI("x").isCorrection());
    EXPECT_FALSE(Origin::typed().isCorrection());
    EXPECT_EQ(*Origin::editedFromAI("x").original(), "x");
    EXPECT_EQ(Origin::typed().original(), nullptr);
}

TEST(VoiceCorpusSummary, Coding) {
    VoiceCorpusSummary empty;
    EXPECT_EQ(encodeToString(empty),
              R"({"byApp":{},"byRegister":[],"corrections":0,"included":0,"total":0})");
    VoiceCorpusSummary s{5, 4, 1, {{WritingRegister::chat, 3}, {WritingRegister::email, 1}},
                         {{"Slack", 3}, {"Mail", 1}}, Date(10), Date(20)};
    JSONValue j = encodeToJSON(s);
    EXPECT_EQ(j.objectValue()->at("byRegister").compact(), R"(["chat",3,"email",1])");
    EXPECT_EQ(j.objectValue()->at("byApp").compact(), R"({"Mail":1,"Slack":3})");
    EXPECT_EQ(decodeFromJSON<VoiceCorpusSummary>(j), s);
    EXPECT_EQ(decodeFromString<VoiceCorpusSummary>(
                  R"({"byApp":{},"byRegister":["email",2,"chat",1],"corrections":0,"included":3,"total":3})")
                  .byRegister,
              (std::map<WritingRegister, int64_t>{{WritingRegister::chat, 1}, {WritingRegister::email, 2}}));
}

AIInsertion insertion(std::string text, double at) {
    return AIInsertion{std::move(text), AppIdentity{"vud.apple.mail", "Mail", nullopt}, nullopt, Date(at)};
}

TEST(InMemoryAIInsertionLedger, KeepsTheNewestUpToItsLimit) {
    InMemoryAIInsertionLedger ledger(40);
    EXPECT_TRUE(ledger.recent(1200, Date(0)).empty());
    for (int i = 1; i <= 41; ++i) ledger.record(insertion(std::to_string(i), i));
    auto all = ledger.recent(1e9, Date(100));
    ASSERT_EQ(all.size(), 40u);
    EXPECT_EQ(all.front().text, "2");
    EXPECT_EQ(all.back().text, "41");

    InMemoryAIInsertionLedger none(0);
    none.record(insertion("x", 0));
    EXPECT_TRUE(none.recent(1e9, Date(0)).empty());
}

TEST(InMemoryAIInsertionLedger, RecentByAge) {
    InMemoryAIInsertionLedger ledger(40);
    ledger.record(insertion("old", 100));
    ledger.record(insertion("edge", 200));
    ledger.record(insertion("future", 5000));
    auto recent = ledger.recent(1200, Date(1400));
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0].text, "edge");  // exactly as old as the window
    EXPECT_EQ(recent[1].text, "future");
    EXPECT_EQ(ledger.recent(1200, Date(1400.001)).size(), 1u);
}

TEST(InMemoryAIInsertionLedger, ConcurrentCallsKeepTheLimit) {
    InMemoryAIInsertionLedger ledger(40);
    std::vector<std::jthread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                ledger.record(insertion(std::to_string(t), i));
                EXPECT_LE(ledger.recent(1e9, Date(0)).size(), 40u);
            }
        });
    threads.clear();
    EXPECT_EQ(ledger.recent(1e9, Date(0)).size(), 40u);
}

}  // namespace
}  // namespace daxel
