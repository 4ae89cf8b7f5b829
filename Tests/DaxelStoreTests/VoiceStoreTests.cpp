#include <gtest/gtest.h>

#include "DaxelCore/Privacy/SHA256Digest.hpp"
#include "DerivedRecordFixture.hpp"

namespace daxel {
namespace {

using testing::captureDaxelError;
using V = std::vector<std::string>;

constexpr double kDay = 86400;

class VoiceStoreTest : public testing::DerivedRecordTest {
protected:
    int next = 0;
    AuthoredSample sample(const std::string& text, double writtenAt = 1000, std::optional<std::string> bundle = "com.mail",
                          std::optional<std::string> audience = "bob") {
        return AuthoredSample::make(TypedID<AuthoredSample>("sample-" + std::to_string(++next)), std::nullopt, text,
                                    AppIdentity{std::move(bundle), "Mail", std::nullopt}, AppCategory::email,
                                    WritingRegister::email, std::move(audience), "mail.example.com", "Inbox",
                                    Date::fromUnixSeconds(writtenAt), std::nullopt, AuthoredSample::Origin::typed(),
                                    false);
    }
    V list(const std::function<void(VoiceSampleQuery&)>& set) {
        VoiceSampleQuery q;
        q.limit = 50;
        set(q);
        V out;
        for (const auto& s : store->samples(q)) out.push_back(s.text);
        return out;
    }
};

TEST_F(VoiceStoreTest, SamplesRoundTripWithEveryField) {
    addSource("s1", "source of the sample");
    AuthoredSample s = sample("Thanks, see you Monday.");
    s.sourceRecordID = TypedID<SourceRecord>("s1");
    s.origin = AuthoredSample::Origin::editedFromAI("Thank you, see you on Monday.");
    s.isExcluded = true;
    s.wordCount = 99;
    EXPECT_TRUE(store->addSample(s));
    EXPECT_EQ(store->sample(s.id), s);
    EXPECT_EQ(store->sample(TypedID<AuthoredSample>("none")), std::nullopt);
    AuthoredSample typed = sample("Typed text.", 5000);
    store->addSample(typed);
    EXPECT_EQ(column("SELECT origin_json FROM authored_samples ORDER BY written_at"),
              (V{"{\"editedFromAI\":{\"original\":\"Thank you, see you on Monday.\"}}", "{\"typed\":{}}"}));
    EXPECT_EQ(column("SELECT content_hash FROM authored_samples WHERE id = '" + s.id.rawValue + "'"),
              V{SHA256Digest::hexString("thanks see you monday|com.mail|bob|0")});
    EXPECT_EQ(column("SELECT created_at FROM authored_samples LIMIT 1"), V{"2001-01-01 00:16:40.000"});

    exec("UPDATE authored_samples SET category = 'fax', register = 'sonnet' WHERE id = '" + typed.id.rawValue + "'");
    EXPECT_EQ(store->sample(typed.id)->category, AppCategory::other);
    EXPECT_EQ(store->sample(typed.id)->register_, WritingRegister::other);
    exec("UPDATE authored_samples SET origin_json = '{}' WHERE id = '" + typed.id.rawValue + "'");
    VoiceSampleQuery all;
    all.includeExcluded = true;
    all.limit = 5;
    std::string message = captureDaxelError([&] { store->samples(all); }).what();
    EXPECT_EQ(message.rfind("Local database error: Corrupt JSON column for Origin: ", 0), 0u) << message;
}

TEST_F(VoiceStoreTest, TheSameWordsInOneContextAndDayAreKeptOnce) {
    ASSERT_TRUE(store->addSample(sample("See you at the Café!", 1000)));
    struct Case {
        AuthoredSample sample;
        bool stored;
    } cases[] = {
        {sample("  see   YOU at the café", 2 * 3600), false},
        {sample("See you... at the café?", kDay - 1), false},
        {sample("See you at the café", kDay), true},
        {sample("See you at the café", 1000, "com.mail", "alice"), true},
        {sample("See you at the café", 1000, "com.chat"), true},
        {sample("See you at the café", 1000, "com.mail", std::nullopt), true},
        {sample("See you at the café", 1000, std::nullopt), true},
    };
    for (const auto& c : cases) EXPECT_EQ(store->addSample(c.sample), c.stored) << c.sample.text;
    // Without a bundle identifier the application is its name.
    AuthoredSample named = sample("See you at the café", 1000, std::nullopt);
    named.app.bundleID = "Mail";
    EXPECT_FALSE(store->addSample(named));
    EXPECT_EQ(count("SELECT COUNT(*) FROM authored_samples"), 6);
}

TEST_F(VoiceStoreTest, ListingsFilterAndComeNewestFirst) {
    AuthoredSample excluded = sample("Excluded note", 500);
    excluded.isExcluded = true;
    AuthoredSample chat = sample("Chat reply", 300, "com.chat", "team");
    chat.register_ = WritingRegister::chat;
    for (const auto& s : {sample("Offer: 50%_off today", 100), sample("offer: 50%Xoff today", 200), chat, excluded})
        store->addSample(s);
    EXPECT_EQ(list([](VoiceSampleQuery&) {}), (V{"Chat reply", "offer: 50%Xoff today", "Offer: 50%_off today"}));
    EXPECT_EQ(list([](VoiceSampleQuery& q) { q.limit = 0; }), V{});
    EXPECT_EQ(list([](VoiceSampleQuery& q) { q.includeExcluded = true; q.limit = 2; }),
              (V{"Excluded note", "Chat reply"}));
    EXPECT_EQ(list([](VoiceSampleQuery& q) { q.containing = "50%_OFF"; }), V{"Offer: 50%_off today"});
    EXPECT_EQ(list([](VoiceSampleQuery& q) { q.containing = " \n "; }).size(), 3u);
    EXPECT_EQ(list([](VoiceSampleQuery& q) { q.register_ = WritingRegister::chat; }), V{"Chat reply"});
    EXPECT_EQ(list([](VoiceSampleQuery& q) { q.audience = "team"; }), V{"Chat reply"});
    EXPECT_EQ(list([](VoiceSampleQuery& q) { q.appBundleID = "com.mail"; q.includeExcluded = true; }),
              (V{"Excluded note", "offer: 50%Xoff today", "Offer: 50%_off today"}));
    EXPECT_EQ(list([](VoiceSampleQuery& q) { q.since = Date::fromUnixSeconds(200); }),
              (V{"Chat reply", "offer: 50%Xoff today"}));
}

TEST_F(VoiceStoreTest, ExcludingAndDeleting) {
    AuthoredSample a = sample("First");
    AuthoredSample b = sample("Second");
    b.category = AppCategory::chat;
    store->addSample(a);
    store->addSample(b);
    store->setSampleExcluded(a.id, true);
    EXPECT_TRUE(store->sample(a.id)->isExcluded);
    store->setSampleExcluded(a.id, false);
    EXPECT_FALSE(store->sample(a.id)->isExcluded);
    store->setSampleExcluded(TypedID<AuthoredSample>("none"), true);
    store->deleteSample(TypedID<AuthoredSample>("none"));
    EXPECT_EQ(store->deleteSamples(AppCategory::notes), 0);
    EXPECT_EQ(store->deleteSamples(AppCategory::chat), 1);
    store->deleteSample(a.id);
    EXPECT_EQ(store->sample(a.id), std::nullopt);
    EXPECT_EQ(store->deleteAllSamples(), 0);
    store->addSample(sample("Third"));
    EXPECT_EQ(store->deleteAllSamples(), 1);
}

TEST_F(VoiceStoreTest, TheSummaryCountsIncludedSamplesPerRegisterAndApplication) {
    EXPECT_EQ(store->voiceSummary(), VoiceCorpusSummary{});
    for (int app = 0; app < 13; ++app)
        for (int i = 0; i <= app; ++i) {
            AuthoredSample s = sample("text " + std::to_string(i), 1000 + app * 10 + i, "com.app" + std::to_string(app));
            s.app.name = "App " + std::to_string(app);
            store->addSample(s);
        }
    AuthoredSample correction = sample("corrected", 50, "com.mail");
    correction.origin = AuthoredSample::Origin::editedFromAI("original");
    correction.isExcluded = true;
    correction.register_ = WritingRegister::notes;
    store->addSample(correction);

    VoiceCorpusSummary summary = store->voiceSummary();
    EXPECT_EQ(summary.total, 92);
    EXPECT_EQ(summary.included, 91);
    EXPECT_EQ(summary.corrections, 1);
    EXPECT_EQ(summary.byRegister, (std::map<WritingRegister, int64_t>{{WritingRegister::email, 91}}));
    EXPECT_EQ(summary.byApp.size(), 12u);
    EXPECT_FALSE(summary.byApp.contains("App 0")) << "the application with the fewest samples is left out";
    EXPECT_EQ(summary.byApp.at("App 12"), 13);
    EXPECT_EQ(summary.oldest, Date::fromUnixSeconds(50)) << "excluded samples count for the dates";
    EXPECT_EQ(summary.newest, Date::fromUnixSeconds(1000 + 120 + 12));
}

TEST_F(VoiceStoreTest, ReadOnlyStoresRefuseWritesAndAnswerReads) {
    AuthoredSample s = sample("Stored");
    store->addSample(s);
    auto readOnly = readOnlyStore();
    const DaxelError refused = DaxelError::storage("The database is open read-only.");
    std::vector<std::function<void()>> writes = {
        [&] { readOnly->addSample(sample("New")); },
        [&] { readOnly->setSampleExcluded(s.id, true); },
        [&] { readOnly->deleteSample(s.id); },
        [&] { readOnly->deleteSamples(AppCategory::email); },
        [&] { readOnly->deleteAllSamples(); },
    };
    for (const auto& w : writes) EXPECT_EQ(captureDaxelError(w), refused);
    EXPECT_EQ(readOnly->sample(s.id), s);
    VoiceSampleQuery query;
    query.limit = 5;
    EXPECT_EQ(readOnly->samples(query).size(), 1u);
    EXPECT_EQ(readOnly->voiceSummary().total, 1);
}

}  // namespace
}  // namespace daxel
