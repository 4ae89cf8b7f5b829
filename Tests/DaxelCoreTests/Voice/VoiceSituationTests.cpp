#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DaxelCore/Voice/ExemplarSelector.hpp"
#include "DaxelCore/Voice/VoiceSituation.hpp"

namespace daxel {
namespace {

using std::nullopt;
constexpr double kDay = 86400;

AuthoredSample situationSample(std::string text, std::optional<std::string> audience = nullopt,
                      WritingRegister r = WritingRegister::chat, double writtenAt = 0, bool excluded = false) {
    return AuthoredSample::make(TypedID<AuthoredSample>::make(), nullopt, std::move(text),
                                AppIdentity{"vud.tinyspeck.slackmacgap", "Slack", nullopt}, AppCategory::chat, r,
                                std::move(audience), nullopt, nullopt, Date(writtenAt), nullopt,
                                AuthoredSample::Origin::typed(), excluded);
}

VoiceSituation situation(std::string topic = "", std::optional<std::string> audience = nullopt,
                         std::optional<WritingRegister> r = nullopt) {
    VoiceSituation s;
    s.topicText = std::move(topic);
    s.audience = std::move(audience);
    s.register_ = r;
    return s;
}

TEST(VoiceSituation, ForField) {
    auto mail = VoiceSituation::forField(AppIdentity{"vud.apple.mail", "Mail", 3}, "Re: lunch", nullopt, "lunch",
                                         Date(5));
    EXPECT_EQ(mail, (VoiceSituation{WritingRegister::email, AppCategory::email, "Mail", "vud.apple.mail", nullopt,
                                    "lunch", nullopt, Date(5)}));

    auto code = VoiceSituation::forField(AppIdentity{"dev.zed.Zed", "Zed", nullopt}, "main.cpp", nullopt, "", Date(0));
    EXPECT_EQ(code.category, AppCategory::code);
    EXPECT_EQ(code.register_, nullopt);
    EXPECT_EQ(code.audience, nullopt);
    EXPECT_EQ(code.appBundleID, "dev.zed.Zed");  // case unchanged

    auto page = VoiceSituation::forField(AppIdentity{"vud.google.chrome", "Chrome", nullopt}, "A page",
                                         "https://Blog.Example.org/post?id=1", "", Date(0));
    EXPECT_EQ(page.category, AppCategory::browser);
    EXPECT_EQ(page.register_, WritingRegister::other);
    EXPECT_EQ(page.audience, "blog.example.org");
    EXPECT_EQ(page.host, "blog.example.org");

    auto chat = VoiceSituation::forField(AppIdentity{"whatsapp", "", nullopt}, "(2)", nullopt, "", Date(0));
    EXPECT_EQ(chat.audience, "");
    EXPECT_EQ(chat.targetWords, nullopt);
}

TEST(VoiceScope, Levels) {
    std::vector<AuthoredSample> samples;
    for (int i = 0; i < 11; ++i) samples.push_back(situationSample("to anna", "Anna"));
    samples.push_back(situationSample("excluded", "Anna", WritingRegister::chat, 0, true));
    for (int i = 0; i < 19; ++i) samples.push_back(situationSample("to others"));
    auto s = situation("", "Anna", WritingRegister::chat);

    VoiceScope scope = VoiceScope::select(samples, s);
    EXPECT_EQ(scope.level, VoiceScope::Level::register_);
    EXPECT_EQ(scope.samples.size(), 30u);
    EXPECT_EQ(scope.label, "chat messages");

    samples.push_back(situationSample("to anna", "Anna", WritingRegister::email));
    EXPECT_EQ(VoiceScope::select(samples, s).level, VoiceScope::Level::register_);  // another register
    scope = VoiceScope::select(samples, situation("", "Anna"));                      // no register: every register
    EXPECT_EQ(scope.level, VoiceScope::Level::audience);
    EXPECT_EQ(scope.samples.size(), 12u);
    EXPECT_EQ(scope.label, "your messages to Anna");

    samples.push_back(situationSample("to anna", "Anna"));
    scope = VoiceScope::select(samples, s);
    EXPECT_EQ(scope.level, VoiceScope::Level::audience);
    EXPECT_EQ(scope.samples.size(), 12u);

    scope = VoiceScope::select(samples, situation("", "anna", WritingRegister::notes));
    EXPECT_EQ(scope.level, VoiceScope::Level::everything);
    EXPECT_EQ(scope.label, "everything you've written");
    EXPECT_EQ(scope.samples.size(), 32u);

    scope = VoiceScope::select({}, s);
    EXPECT_EQ(scope.level, VoiceScope::Level::everything);
    EXPECT_TRUE(scope.samples.empty());

    const char* labels[] = {"chat messages", "email", "social posts", "notes and docs", "other writing"};
    for (size_t i = 0; i < 5; ++i) {
        auto r = allCases<WritingRegister>()[i];
        std::vector<AuthoredSample> inRegister(12, situationSample("x", nullopt, r));
        EXPECT_EQ(VoiceScope::select(inRegister, situation("", nullopt, r)).label, labels[i]);
    }
    EXPECT_EQ(enumText(VoiceScope::Level::register_), "register");
}

TEST(ExemplarSelector, Relevance) {
    auto s = situation("", nullopt, nullopt);
    s.now = Date(0);
    // Unrelated, written now, no target: 0.04 + 0 + 0.2 + 0.1.
    EXPECT_NEAR(ExemplarSelector::relevance(situationSample("hello"), s), 0.34, 1e-12);

    struct Case {
        int64_t wordCount;
        double length;
    } lengths[] = {{20, 0.2}, {40, 0.1}, {10, 0.1}, {80, 0}, {5, 0}, {0, 0}, {200, 0}};
    s.targetWords = 20;
    for (const auto& c : lengths) {
        AuthoredSample a = situationSample("x");
        a.wordCount = c.wordCount;
        EXPECT_NEAR(ExemplarSelector::relevance(a, s), 0.24 + c.length, 1e-12) << c.wordCount;
    }
    s.targetWords = 0;
    EXPECT_NEAR(ExemplarSelector::relevance(situationSample("x"), s), 0.34, 1e-12);
    s.targetWords = nullopt;

    // Recency halves every 60 days; a sample dated after now counts as new.
    s.now = Date(120 * kDay);
    EXPECT_NEAR(ExemplarSelector::relevance(situationSample("x", nullopt, WritingRegister::chat, 60 * kDay), s), 0.24, 1e-12);
    EXPECT_NEAR(ExemplarSelector::relevance(situationSample("x"), s), 0.19, 1e-12);
    EXPECT_NEAR(ExemplarSelector::relevance(situationSample("x", nullopt, WritingRegister::chat, 500 * kDay), s), 0.34, 1e-12);
    s.now = Date(0);

    // Match by the first rule that holds.
    AuthoredSample a = situationSample("x", "Anna");
    a.host = "app.slack.com";
    VoiceSituation m = s;
    m.audience = "Anna";
    m.appBundleID = "vud.tinyspeck.slackmacgap";
    EXPECT_NEAR(ExemplarSelector::relevance(a, m), 0.7, 1e-12);
    m.audience = "Bob";
    EXPECT_NEAR(ExemplarSelector::relevance(a, m), 0.54, 1e-12);
    m.appBundleID = nullopt;
    m.host = "app.slack.com";
    EXPECT_NEAR(ExemplarSelector::relevance(a, m), 0.54, 1e-12);
    m.host = nullopt;
    m.register_ = WritingRegister::chat;
    EXPECT_NEAR(ExemplarSelector::relevance(a, m), 0.46, 1e-12);

    // Topic: shared words over the topic's size limited to 3 to 8; stop words left out.
    VoiceSituation t = s;
    t.topicText = "the budget meeting";  // two topic words, q = 3
    EXPECT_NEAR(ExemplarSelector::relevance(situationSample("Budget is fine"), t), 0.34 + 0.2 / 3, 1e-12);
    t.topicText = "the and of";
    EXPECT_NEAR(ExemplarSelector::relevance(situationSample("the and of"), t), 0.34, 1e-12);
    t.topicText = "a1 a2 a3 a4 a5 a6 a7 a8 a9 a10";
    EXPECT_NEAR(ExemplarSelector::relevance(situationSample("a1 a2 a3 a4"), t), 0.34 + 0.1, 1e-12);

    AuthoredSample correction = situationSample("x");
    correction.origin = AuthoredSample::Origin::editedFromAI("y");
    EXPECT_NEAR(ExemplarSelector::relevance(correction, s), 0.34 * 1.35, 1e-12);
}

std::vector<std::string> texts(const std::vector<AuthoredSample>& samples) {
    std::vector<std::string> out;
    for (const auto& s : samples) out.push_back(s.text);
    return out;
}

TEST(ExemplarSelector, Selection) {
    using ExemplarSelector::select;
    auto s = situation("lunch plans");
    s.now = Date(100 * kDay);
    std::vector<AuthoredSample> none = {situationSample("x", nullopt, WritingRegister::chat, 0, true), situationSample("")};
    EXPECT_TRUE(select(none, s, 5, 0.7).empty());
    EXPECT_TRUE(select({situationSample("a")}, s, 0, 0.7).empty());
    EXPECT_EQ(select({situationSample("a"), situationSample("b"), situationSample("c")}, s, 5, 0.7).size(), 3u);

    // λ = 1: by relevance, highest first; equal relevance goes to the later-written sample.
    std::vector<AuthoredSample> samples = {
        situationSample("old note", nullopt, WritingRegister::chat, 0),
        situationSample("lunch plans today", nullopt, WritingRegister::chat, 40 * kDay),
        situationSample("twin a", nullopt, WritingRegister::chat, 90 * kDay),
        situationSample("twin b", nullopt, WritingRegister::chat, 90 * kDay),
    };
    samples[3].writtenAt = Date(90 * kDay);  // equal relevance to "twin a"
    EXPECT_EQ(texts(select(samples, s, 4, 1)),
              (std::vector<std::string>{"lunch plans today", "twin a", "twin b", "old note"}));
    samples[3].writtenAt = Date(90 * kDay + 1);
    EXPECT_EQ(texts(select(samples, s, 2, 1)), (std::vector<std::string>{"lunch plans today", "twin b"}));

    // λ below 1: a second copy of a chosen text loses (1 − λ) and falls behind a different sample.
    std::vector<AuthoredSample> copies = {
        situationSample("lunch plans at noon", nullopt, WritingRegister::chat, 100 * kDay),
        situationSample("lunch plans at noon", nullopt, WritingRegister::chat, 99 * kDay),
        situationSample("see you later", nullopt, WritingRegister::chat, 98 * kDay),
    };
    EXPECT_EQ(texts(select(copies, s, 2, 1)),
              (std::vector<std::string>{"lunch plans at noon", "lunch plans at noon"}));
    EXPECT_EQ(texts(select(copies, s, 2, 0.7)), (std::vector<std::string>{"lunch plans at noon", "see you later"}));

    // A correction of otherwise equal relevance comes first.
    std::vector<AuthoredSample> pair = {situationSample("typed one"), situationSample("fixed one")};
    pair[1].origin = AuthoredSample::Origin::editedFromAI("inserted one");
    EXPECT_EQ(texts(select(pair, s, 1, 0.7)), (std::vector<std::string>{"fixed one"}));
}

TEST(ExemplarSelector, MarginalRelevanceWorkedChoice) {
    // All written now, no target, no topic: a matches the audience (0.4 + 0.2 + 0.1), b the app
    // (0.24 + 0.2 + 0.1), c nothing (0.04 + 0.2 + 0.1). After a, the second pick weighs b
    // (Jaccard 1/3 with a) against c (Jaccard 0).
    auto s = situation("", "Anna");
    s.appBundleID = "vud.tinyspeck.slackmacgap";
    s.now = Date(0);
    AuthoredSample a = situationSample("one two", "Anna");
    AuthoredSample b = situationSample("two three", "Bob");
    AuthoredSample c = situationSample("four five", "Bob");
    c.app.bundleID = "other";
    const double ra = 0.7, rb = 0.54, rc = 0.34;
    ASSERT_NEAR(ExemplarSelector::relevance(a, s), ra, 1e-12);
    ASSERT_NEAR(ExemplarSelector::relevance(b, s), rb, 1e-12);
    ASSERT_NEAR(ExemplarSelector::relevance(c, s), rc, 1e-12);
    // λ = 0.7: m(b) = 0.7·0.54 − 0.3·(1/3) = 0.278 > m(c) = 0.238.
    EXPECT_EQ(texts(ExemplarSelector::select({c, b, a}, s, 3, 0.7)),
              (std::vector<std::string>{"one two", "two three", "four five"}));
    // λ = 0.4: m(b) = 0.216 − 0.2 = 0.016 < m(c) = 0.136, so c comes second.
    EXPECT_EQ(texts(ExemplarSelector::select({c, b, a}, s, 3, 0.4)),
              (std::vector<std::string>{"one two", "four five", "two three"}));
}

}  // namespace
}  // namespace daxel
