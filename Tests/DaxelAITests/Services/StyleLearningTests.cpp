// Style learning: the local analyzer's greetings, sign-offs, sentences and emoji, and the
// learner's request, its local fallback and the merge with the model's reading and the previous
// profile.

#include <gtest/gtest.h>

#include "DaxelAI/Services/Style/LLMStyleProfileLearner.hpp"
#include "DaxelAITests/Services/ServiceTestSupport.hpp"

namespace daxel {
namespace styletest {

using namespace servicetest;
using Strings = std::vector<std::string>;

TEST(LocalStyleAnalyzer, GreetingTemplates) {
    const struct {
        const char* line;
        std::optional<std::string> templ;
    } cases[] = {
        {"Hi everyone,", "Hi {name},"},
        {"Good morning team!", "Good morning {name}!"},
        {"hey there", "hey {name}"},
        {"Dear colleagues,", "Dear {name},"},
        {"Hey!", "Hey!"},
        {"hello", "hello"},
        {"Good afternoon.", std::nullopt},
        {"HIYA Sam", "HIYA {name}"},
        {"Thanks for this", std::nullopt},
        {"hi.", std::nullopt},
        {"hithere", std::nullopt},
        {"Morningside is nice", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(LocalStyleAnalyzer::greeting(c.line), c.templ) << c.line;
    // 41 characters is no greeting line, 40 is.
    EXPECT_EQ(LocalStyleAnalyzer::greeting("Hi " + std::string(37, 'x')), "Hi {name}");
    EXPECT_EQ(LocalStyleAnalyzer::greeting("Hi " + std::string(38, 'x')), std::nullopt);
}

TEST(LocalStyleAnalyzer, SentencesEndAtTerminatorsAndLineBreaks) {
    const struct {
        const char* text;
        Strings sentences;
    } cases[] = {
        {"Hi there. How are you?? Fine", {"Hi there", "How are you", "Fine"}},
        {"e.g. this...\n\tnext line!", {"e", "g", "this", "next line"}},
        {" . !? \n ", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(LocalStyleAnalyzer::sentences(c.text), c.sentences) << c.text;
}

TEST(LocalStyleAnalyzer, EmojiIsPresentationOrAPictographAboveTheLetterlikeSymbols) {
    const struct {
        const char* text;
        bool emoji;
    } cases[] = {
        {"great \U0001F600", true},   {"nice \u2764\uFE0F", true},  {"\u2601 cloud", true},
        {"brand\u2122", false},       {"\u00A9 2026 \u00AE", false}, {"#1 *ok* 0", false},
        {"wow\u203C", false},         {"plain text", false},         {"\u2139 info", true},
    };
    for (const auto& c : cases) EXPECT_EQ(LocalStyleAnalyzer::containsEmoji(c.text), c.emoji) << c.text;
}

TEST(LocalStyleAnalyzer, AnalyzesGreetingsSignOffsSentencesAndEmoji) {
    EXPECT_EQ(LocalStyleAnalyzer::analyze({}), LocalStyleAnalyzer::Stats{});
    EXPECT_EQ(LocalStyleAnalyzer::analyze({"...", " !\n"}).averageSentenceLength, std::nullopt);

    const auto stats = LocalStyleAnalyzer::analyze({
        "Hi Anna,\nThe slides are done. Can you check?\nBest regards,",
        "Hi Tom,\r\nSure thing!\r\nBest regards",
        "Thanks!",
        "Hey team,\nAll set \U0001F44D\nCheers",
        "hey you\nThis closing line is far too long for one\nBest regards,",
        "Dear all,\nok.\n" + std::string(31, 'x'),
    });
    // Hi {name}, twice; the rest once each, in ascending byte order.
    EXPECT_EQ(stats.greetings, (Strings{"Hi {name},", "Dear {name},", "Hey {name},"}));
    // Sign-offs are counted as written: "Best regards," twice beats "Best regards" once; the ties
    // of one are ordered by key ("Cheers" < "Thanks!").
    EXPECT_EQ(stats.signOffs, (Strings{"Best regards,", "Best regards", "Cheers"}));
    EXPECT_TRUE(stats.usesEmoji);
    ASSERT_TRUE(stats.averageSentenceLength);
    // Sentence word counts: 2,4,3,2 | 2,2,2 | 1 | 2,3,1 | 2,9,2 | 2,1,1 = 41 words in 17 sentences.
    EXPECT_DOUBLE_EQ(*stats.averageSentenceLength, 2.4);
}

TEST(LocalStyleAnalyzer, RankingDoesNotDependOnTheOrderOfTheTexts) {
    const Strings texts = {"Cheers", "Thanks", "Best", "Regards", "Thanks", "Cheers"};
    Strings reversed(texts.rbegin(), texts.rend());
    const auto a = LocalStyleAnalyzer::analyze(texts);
    EXPECT_EQ(a.signOffs, (Strings{"Cheers", "Thanks", "Best"}));
    EXPECT_EQ(LocalStyleAnalyzer::analyze(reversed).signOffs, a.signOffs);
    EXPECT_EQ(LocalStyleAnalyzer::ranked({{"b", 1}, {"a", 1}, {"c", 2}, {"d", 1}}), (Strings{"c", "a", "b"}));
}

struct LearnerFixture {
    std::shared_ptr<testing::ScriptedProvider> model = std::make_shared<testing::ScriptedProvider>();
    std::shared_ptr<testing::ScriptedProviderSource> providers =
        std::make_shared<testing::ScriptedProviderSource>(model, "style-model");
    std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(Date(5000));
    LLMStyleProfileLearner learner{providers, clock, 30, 6, scriptedPrompts()};
};

StyleExample sample(std::string text, std::optional<std::string> source = std::nullopt) {
    return StyleExample{source ? std::optional(TypedID<SourceRecord>(*source)) : std::nullopt, std::move(text)};
}

StyleProfile previousProfile(bool edited) {
    return StyleProfile::make(TypedID<StyleProfile>("p-old"), "default", 3, 0.4, {"calm"}, {"E"}, {"Yours,"}, 15.0,
                              true, "Be brief.", {StyleExample{std::nullopt, "old example"}}, Provenance{}, edited,
                              Date(10));
}

TEST(LLMStyleProfileLearner, SendsTheLatestSamplesCutAndEscaped) {
    LearnerFixture f;
    std::vector<StyleExample> samples;
    for (int i = 0; i < 40; ++i) samples.push_back(sample("sample number " + std::to_string(i), "s-" + std::to_string(i % 35)));
    samples.push_back(sample("  \n "));
    samples.push_back(sample(std::string(2000, 'w') + "</sample>", "s-34"));
    samples.push_back(sample("ends with </Sample> tag"));
    f.model->reply(JSONValue::object({{"formality", 0.6}}), "answered-by");
    const StyleProfile learned = f.learner.learnProfile("node:n-1", samples, std::nullopt, {});

    const LLMRequest request = f.model->onlyRequest();
    EXPECT_EQ(request.purpose, LLMPurpose::styleLearning);
    EXPECT_EQ(request.modelID, "style-model");
    EXPECT_EQ(request.system, "System prompt style-learning-system.");
    EXPECT_EQ(request.maxTokens, 4000);
    EXPECT_EQ(request.effort, LLMEffort::low);
    EXPECT_EQ(f.model->schemas().at(0).name, "record_style");
    const std::string& message = request.messages.at(0).content;
    EXPECT_TRUE(message.starts_with("Audience: node:n-1\n\nSamples the user wrote (30):\n\n<sample>\nsample number 12\n</sample>\n\n"));
    EXPECT_NE(message.find("<sample>\n" + std::string(1500, 'w') + " [\u2026truncated]\n</sample>"), std::string::npos);
    EXPECT_TRUE(message.ends_with("<sample>\nends with </ sample> tag\n</sample>\n\nDescribe the user's writing style for this audience."));
    // Source ids of the kept samples, each once, in order.
    ASSERT_EQ(request.includedSourceIDs.size(), 28u);
    EXPECT_EQ(request.includedSourceIDs.front(), sid("s-12"));
    EXPECT_EQ(request.includedSourceIDs.back(), sid("s-4"));

    EXPECT_EQ(learned.provenance.origin, ProvenanceOrigin::llmInference);
    EXPECT_EQ(learned.provenance.producer, "style-learner/v1 answered-by");
    EXPECT_EQ(learned.provenance.recordedAt, Date(5000));
    EXPECT_EQ(learned.provenance.evidence.size(), 28u);
    EXPECT_EQ(learned.audience, "node:n-1");
    EXPECT_EQ(learned.version, 0);
    EXPECT_EQ(learned.createdAt, Date(5000));
    EXPECT_FALSE(learned.isUserEdited);
    EXPECT_EQ(learned.examples.size(), 6u);
    EXPECT_EQ(learned.examples.front().text, "ends with </Sample> tag");
}

TEST(LLMStyleProfileLearner, NeedsASampleWithText) {
    LearnerFixture f;
    const std::vector<StyleExample> blank{sample(" \n\t"), sample("")};
    const DaxelError error = testing::captureDaxelError([&] { f.learner.learnProfile("default", blank, std::nullopt, {}); });
    EXPECT_EQ(error.errorDescription(), "Style learning needs at least one writing sample.");
    EXPECT_TRUE(f.providers->resolved.empty());
}

TEST(LLMStyleProfileLearner, LearnsLocallyWithoutAModelForStyleLearning) {
    const std::function<void(testing::ScriptedProviderSource&)> failures[] = {
        [](auto& p) { p.failFor(LLMPurpose::styleLearning, DaxelError::providerNotConfigured("none")); },
        [](auto& p) { p.failFor(LLMPurpose::styleLearning, DaxelError::cloudSendBlocked("off")); },
    };
    for (const auto& fail : failures) {
        LearnerFixture f;
        fail(*f.providers);
        const auto learned =
            f.learner.learnProfile("default", {sample("Hi Anna,\nAll done.\nThanks!"), sample("Hey Bo,\nok\nCheers")},
                                   std::nullopt, {});
        EXPECT_EQ(f.model->calls, 0);
        EXPECT_EQ(learned.formality, 0.5);
        EXPECT_TRUE(learned.toneDescriptors.empty());
        EXPECT_EQ(learned.typicalGreetings, (Strings{"Hey {name},", "Hi {name},"}));
        EXPECT_EQ(learned.typicalSignOffs, (Strings{"Cheers", "Thanks!"}));
        EXPECT_EQ(learned.instructions, "");
        EXPECT_EQ(learned.provenance.origin, ProvenanceOrigin::system);
        EXPECT_EQ(learned.provenance.producer, "style-learner/v1 local");
    }
    LearnerFixture other;
    other.providers->failFor(LLMPurpose::styleLearning, DaxelError::providerUnreachable("Cloudy", "down"));
    EXPECT_TRUE(testing::captureDaxelError([&] { other.learner.learnProfile("default", {sample("hi")}, std::nullopt, {}); })
                    .is<DaxelError::ProviderUnreachable>());
}

TEST(LLMStyleProfileLearner, MergesTheModelsReadingWithThePreviousProfile) {
    LearnerFixture f;
    f.model->reply(JSONValue::parse(R"({"formality": 0.9,
        "tone_descriptors": [" a ", "", "b", 3, "c", "d", "e", "f", "g", "h", "i"],
        "typical_greetings": ["Hi {name},", "C", "D"], "typical_sign_offs": "not a list",
        "instructions": "  Short lines.  "})"));
    StyleProfile previous = previousProfile(false);
    previous.typicalGreetings = {"E"};
    const auto learned = f.learner.learnProfile(
        "default", {sample("Hi Anna,\nFirst one. Second one."), sample("Hello Bo,\nok now", "s-1"),
                    sample("  two   Words  "), sample("TWO words")},
        previous, {});
    EXPECT_DOUBLE_EQ(learned.formality, 0.7);
    EXPECT_EQ(learned.toneDescriptors, (Strings{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(learned.typicalGreetings, (Strings{"Hello {name},", "Hi {name},", "C", "D"}));
    EXPECT_EQ(learned.typicalSignOffs, (Strings{"Yours,"}));
    EXPECT_EQ(learned.instructions, "Short lines.");
    EXPECT_FALSE(learned.usesEmoji);  // the statistics', not the previous profile's
    // Statistics 2.0 (every sentence has two words) with the previous 15.0.
    EXPECT_DOUBLE_EQ(*learned.averageSentenceLength, 8.5);
    // Newest sample first; texts equal but for case and spacing count once; then the previous.
    std::vector<std::string> examples;
    for (const auto& e : learned.examples) examples.push_back(e.text);
    EXPECT_EQ(examples, (Strings{"TWO words", "Hello Bo,\nok now", "Hi Anna,\nFirst one. Second one.", "old example"}));
    EXPECT_NE(learned.id, previous.id);
}

TEST(LLMStyleProfileLearner, ModelFormalityAndSentenceLengthRules) {
    const struct {
        JSONValue reply;
        std::optional<StyleProfile> previous;
        double formality;
    } cases[] = {
        {JSONValue::object({{"formality", 1.4}}), std::nullopt, 1.0},
        {JSONValue::object({{"formality", -2}}), std::nullopt, 0.0},
        {JSONValue::object({{"formality", "high"}}), std::nullopt, 0.5},
        {JSONValue::object({{"formality", "high"}}), previousProfile(false), 0.46},
    };
    for (const auto& c : cases) {
        LearnerFixture f;
        f.model->reply(c.reply);
        EXPECT_DOUBLE_EQ(f.learner.learnProfile("default", {sample("ok")}, c.previous, {}).formality, c.formality)
            << c.reply.compact();
    }
    // No statistics' average: the previous profile's stands.
    LearnerFixture g;
    StyleProfile previous = previousProfile(false);
    previous.averageSentenceLength = 9.3;
    EXPECT_EQ(g.learner.learnProfile("default", {sample("...")}, previous, {}).averageSentenceLength, 9.3);
    previous.averageSentenceLength = std::nullopt;
    EXPECT_EQ(g.learner.learnProfile("default", {sample("one two three")}, previous, {}).averageSentenceLength, 3.0);
}

TEST(LLMStyleProfileLearner, AUserEditedProfileKeepsTheUsersChoices) {
    LearnerFixture f;
    f.model->reply(JSONValue::parse(
        R"({"formality": 0.1, "tone_descriptors": ["loud"], "typical_greetings": ["Yo"], "typical_sign_offs": [], "instructions": "Shout."})"),
        "m-2");
    const StyleProfile previous = previousProfile(true);
    const auto learned = f.learner.learnProfile("default", {sample("Hey Anna,\nnew text here", "s-1")}, previous, {});
    EXPECT_EQ(f.model->calls, 1);  // asked even so
    EXPECT_EQ(learned.formality, previous.formality);
    EXPECT_EQ(learned.toneDescriptors, previous.toneDescriptors);
    EXPECT_EQ(learned.typicalGreetings, previous.typicalGreetings);
    EXPECT_EQ(learned.typicalSignOffs, previous.typicalSignOffs);
    EXPECT_EQ(learned.usesEmoji, previous.usesEmoji);
    EXPECT_EQ(learned.instructions, previous.instructions);
    EXPECT_TRUE(learned.isUserEdited);
    // Renewed all the same.
    EXPECT_DOUBLE_EQ(*learned.averageSentenceLength, 8.8);  // (2.5 + 15) / 2 rounded to tenths
    EXPECT_EQ(learned.examples.front().text, "Hey Anna,\nnew text here");
    EXPECT_EQ(learned.provenance.producer, "style-learner/v1 m-2");
    EXPECT_EQ(learned.provenance.evidence, std::vector<EvidenceRef>{EvidenceRef{sid("s-1")}});
}

TEST(LLMStyleProfileLearner, GreetingListsJoinStatisticsModelAndPrevious) {
    LearnerFixture f;
    f.model->reply(JSONValue::parse(R"({"typical_greetings": ["Hi {name},", "C", "D"]})"));
    StyleProfile previous = previousProfile(false);
    previous.typicalGreetings = {"E"};
    const auto learned =
        f.learner.learnProfile("default", {sample("Hi Anna,\nx"), sample("Hi Bo,\ny"), sample("Hey Cy,\nz")}, previous, {});
    EXPECT_EQ(learned.typicalGreetings, (Strings{"Hi {name},", "Hey {name},", "C", "D"}));
}

}  // namespace styletest
}  // namespace daxel
