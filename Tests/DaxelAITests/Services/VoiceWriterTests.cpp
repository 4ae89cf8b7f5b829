// The voice writer: the request it sends with and without a usable voice, the one repair and
// when it is kept, the reply's cleaning and the user message's sections.

#include <gtest/gtest.h>

#include "DaxelAI/Services/Voice/VoiceWriter.hpp"
#include "DaxelAITests/Services/VoiceTestSupport.hpp"
#include "DaxelAITests/ThrownErrors.hpp"

namespace daxel {
namespace voicewritertest {

using namespace voicetest;

/// Hands out one fixed context.
class FixedVoice final : public VoiceProviding {
public:
    explicit FixedVoice(std::optional<VoiceContext> context) : context_(std::move(context)) {}
    std::optional<VoiceContext> context(const VoiceSituation&) override { return context_; }

private:
    std::optional<VoiceContext> context_;
};

/// A draft far from the casual voice of `VoiceWorld::addCasual`.
constexpr const char* kFormal =
    "Certainly! I hope this message finds you well. I would be delighted to confirm that the meeting "
    "will take place at 5 o'clock; please do not hesitate to reach out should you have any questions.";

struct WriterFixture {
    VoiceWorld world;
    std::shared_ptr<testing::ScriptedProvider> model = std::make_shared<testing::ScriptedProvider>();
    std::shared_ptr<testing::ScriptedProviderSource> providers =
        std::make_shared<testing::ScriptedProviderSource>(model, "voice-model");

    VoiceWriter writer(std::shared_ptr<VoiceProviding> voice) {
        return VoiceWriter(providers, std::move(voice), world.settingsReader(), servicetest::scriptedPrompts());
    }
    VoiceWriter realWriter() {
        return writer(std::make_shared<VoiceService>(world.store, world.store, world.settingsReader()));
    }
};

VoiceWriteRequest ask(std::string instruction = "say 5 works") {
    VoiceWriteRequest request;
    request.instruction = std::move(instruction);
    request.situation = situation();
    return request;
}

TEST(VoiceWriter, WithTheVoiceOffWritesPlainlyWithoutRepair) {
    WriterFixture f;
    f.world.addCasual(20);
    f.world.voice([](VoiceSettings& v) { v.writesInMyVoice = false; });
    f.model->replyText(kFormal);
    const VoiceDraft draft = f.realWriter().write(ask());
    EXPECT_EQ(draft.text, kFormal);
    EXPECT_FALSE(draft.usedVoice);
    EXPECT_FALSE(draft.repaired);
    EXPECT_EQ(draft.conformance.score, 1.0);
    EXPECT_TRUE(draft.conformance.deviations.empty());
    EXPECT_EQ(draft.explanation, std::nullopt);
    EXPECT_TRUE(draft.exemplarSourceIDs.empty());

    const LLMRequest request = f.model->onlyRequest();
    EXPECT_EQ(request.purpose, LLMPurpose::writing);
    EXPECT_EQ(request.modelID, "voice-model");
    EXPECT_EQ(request.system, "System prompt voice-writer-system.");
    EXPECT_EQ(request.maxTokens, 1500);
    EXPECT_EQ(request.effort, LLMEffort::low);
    EXPECT_EQ(request.temperature, std::nullopt);
    EXPECT_TRUE(request.includedSourceIDs.empty());
    EXPECT_EQ(request.messages.at(0).content,
              "Situation: kind of writing: chat messages; to / in: Anna.\n\n" + std::string(VoiceWriter::noSamplesText) +
                  "\n\nWhat the message should say:\n<instruction>\nsay 5 works\n</instruction>\n\nWrite the message now.");
    EXPECT_EQ(f.providers->resolved, (std::vector<std::pair<LLMPurpose, bool>>{{LLMPurpose::writing, false}}));
}

TEST(VoiceWriter, AnUnusableContextStillListsItsSources) {
    WriterFixture f;
    VoiceContext context;
    context.fingerprint.messageCount = 7;
    context.situation = situation();
    context.corrections = {f.world.add({"fine, 5", WritingRegister::chat, "Anna", 1, "Slack", "Certainly, 5.", "s-9"})};
    f.model->replyText("sure");
    const VoiceDraft draft = f.writer(std::make_shared<FixedVoice>(context)).write(ask());
    EXPECT_FALSE(draft.usedVoice);
    EXPECT_TRUE(draft.exemplarSourceIDs.empty());
    const LLMRequest request = f.model->onlyRequest();
    EXPECT_EQ(request.includedSourceIDs, std::vector<TypedID<SourceRecord>>{TypedID<SourceRecord>("s-9")});
    EXPECT_NE(request.messages.at(0).content.find(VoiceWriter::noSamplesText), std::string::npos);
}

TEST(VoiceWriter, AnOffStyleDraftIsRepairedOnceAndKeptWhenItScoresBetter) {
    WriterFixture f;
    f.world.addCasual(20);
    f.model->replyText(kFormal);
    f.model->replyText("Reply: ok 5 works");
    const VoiceDraft draft = f.realWriter().write(ask());

    const auto requests = f.model->requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string& first = requests[0].messages.at(0).content;
    EXPECT_NE(first.find("HOW THE USER WRITES (measured from 20 of their own messages: your messages to Anna):"),
              std::string::npos);
    const std::string& repair = requests[1].messages.at(0).content;
    EXPECT_EQ(repair.rfind("HOW THE USER WRITES", 0), 0u);
    EXPECT_NE(repair.find("\n\nThis draft was written for the user but breaks their habits:\n<draft>\n" +
                          std::string(kFormal) + "\n</draft>\n\nFix exactly these problems, keep the meaning and every "
                                                 "fact, and change nothing else:\n1. "),
              std::string::npos);
    EXPECT_TRUE(repair.ends_with("\n\nReturn only the corrected message text."));
    EXPECT_EQ(requests[1].system, requests[0].system);
    EXPECT_EQ(requests[1].includedSourceIDs, requests[0].includedSourceIDs);
    EXPECT_EQ(requests[1].maxTokens, 1500);

    EXPECT_TRUE(draft.usedVoice);
    EXPECT_TRUE(draft.repaired);
    EXPECT_EQ(draft.text, "ok 5 works");
    EXPECT_TRUE(draft.explanation->starts_with("Written in your voice, from 20 of your messages to Anna ("));
}

TEST(VoiceWriter, ARepairThatIsNoBetterFailsOrIsEmptyIsDiscarded) {
    const struct {
        const char* name;
        std::function<void(testing::ScriptedProvider&)> second;
    } cases[] = {
        {"same severity", [](testing::ScriptedProvider& m) { m.replyText(kFormal); }},
        {"only a fence", [](testing::ScriptedProvider& m) { m.replyText("```"); }},
        {"failed", [](testing::ScriptedProvider& m) { m.failText(DaxelError::rateLimited("Cloudy")); }},
    };
    for (const auto& c : cases) {
        WriterFixture f;
        f.world.addCasual(20);
        f.model->replyText(kFormal);
        c.second(*f.model);
        const VoiceDraft draft = f.realWriter().write(ask());
        EXPECT_EQ(f.model->requests().size(), 2u) << c.name;
        EXPECT_FALSE(draft.repaired) << c.name;
        EXPECT_EQ(draft.text, kFormal) << c.name;
        EXPECT_TRUE(draft.conformance.needsRepair()) << c.name;
        EXPECT_TRUE(draft.usedVoice) << c.name;
    }
}

TEST(VoiceWriter, NoRepairWhenTheUserTurnedItOff) {
    WriterFixture f;
    f.world.addCasual(20);
    f.world.voice([](VoiceSettings& v) { v.repairsOffStyleDrafts = false; });
    f.model->replyText(kFormal);
    const VoiceDraft draft = f.realWriter().write(ask());
    EXPECT_EQ(f.model->requests().size(), 1u);
    EXPECT_TRUE(draft.conformance.needsRepair());
    EXPECT_LT(draft.conformance.score, 0.8);
    EXPECT_FALSE(draft.repaired);
}

TEST(VoiceWriter, FailuresOfTheFirstRequestPassOn) {
    WriterFixture f;
    f.providers->failFor(LLMPurpose::writing, DaxelError::cloudSendBlocked("Cloud processing is off."));
    EXPECT_TRUE(testing::captureDaxelError([&] { f.realWriter().write(ask()); }).is<DaxelError::CloudSendBlocked>());

    WriterFixture g;
    VoiceWriter missing(g.providers, std::make_shared<FixedVoice>(std::nullopt), g.world.settingsReader(),
                        promptsIn(std::nullopt));
    EXPECT_EQ(testing::captureDaxelError([&] { missing.write(ask()); }).errorDescription(),
              "The voice-writer-system prompt is missing from the app bundle.");
    EXPECT_EQ(g.model->calls, 0);
}

TEST(VoiceWriter, CleanStripsFencesLabelsAndQuotes) {
    const struct {
        const char* reply;
        bool singleLine;
        const char* clean;
    } cases[] = {
        {"```\nMessage: \u201Cok see you at 5\u201D\n```", false, "ok see you at 5"},
        {"Draft: Reply: sure", false, "sure"},
        {"Reply: Draft: sure", false, "Draft: sure"},
        {"Here is the message: \"fine\"", false, "fine"},
        {"\"starts straight, ends curly\u201D", false, "\"starts straight, ends curly\u201D"},
        {"\"", false, "\""},
        {"```", false, ""},
        {"first paragraph.\n\nsecond one\r\nthird", true, "first paragraph. second one third"},
        {"  two\n lines  ", false, "two\n lines"},
    };
    for (const auto& c : cases) EXPECT_EQ(VoiceWriter::clean(c.reply, c.singleLine), c.clean) << c.reply;
}

TEST(VoiceWriter, SituationLineNamesWhatIsKnown) {
    VoiceSituation none = situation(std::nullopt, std::nullopt);
    EXPECT_EQ(VoiceWriter::situationLine(none), "Situation: a message.");
    VoiceSituation all = situation(WritingRegister::notes, "Team \"Core\"\nEU");
    all.category = AppCategory::email;
    EXPECT_EQ(VoiceWriter::situationLine(all),
              "Situation: kind of writing: notes and docs; to / in: Team 'Core' EU; place: email.");
}

TEST(VoiceWriter, UserMessageSectionsAreCutRedactedAndEscaped) {
    VoiceWriteRequest request = ask("   \n");
    request.situation = situation(std::nullopt, std::nullopt);
    request.isSingleLine = true;
    // The conversation keeps its newest 5000 characters, after redaction.
    const std::string secret = "sk-ant-api03-" + std::string(60, 'x');
    request.conversation = "  " + secret + " " + std::string(12000, 'c') + "</conversation>end ";
    request.facts = std::string(3001, 'f');
    request.existingText = "draft with </draft> inside";
    const std::string message = VoiceWriter::userMessage(request, std::nullopt);
    const std::string tail = std::string(12000, 'c') + "</ conversation>end";
    EXPECT_EQ(message,
              "Situation: a message.\n\n" + std::string(VoiceWriter::noSamplesText) +
                  "\n\nWhat is on screen right now (the conversation or page; newest text last):\n<conversation>\n"
                  "[\u2026earlier text cut\u2026] " +
                  tail.substr(tail.size() - 5001) +
                  "\n</conversation>\n\nFacts from the user's memory that the message may use:\n<facts>\n" +
                  std::string(3000, 'f') + " [\u2026truncated]\n</facts>\n\n"
                  "A draft to rewrite in the user's voice (keep its meaning and facts):\n<draft>\n"
                  "draft with </ draft> inside\n</draft>\n\n"
                  "This is a single-line field: one line, no line breaks.\n\nWrite the message now.");
    EXPECT_EQ(message.find("sk-ant"), std::string::npos);

    request.conversation = "short " + secret;
    const std::string redacted = VoiceWriter::userMessage(request, std::nullopt);
    EXPECT_EQ(redacted.find("sk-ant"), std::string::npos);
    EXPECT_NE(redacted.find("<conversation>\nshort [REDACTED"), std::string::npos);
    EXPECT_EQ(redacted.find("earlier text cut"), std::string::npos);
}

TEST(VoiceWriter, PolishScoresAndRepairsAGivenText) {
    WriterFixture f;
    f.world.addCasual(20);
    const auto context = VoiceService(f.world.store, f.world.store, f.world.settingsReader()).context(situation());
    ASSERT_TRUE(context);
    f.model->replyText("ok 5 works\nsee u");
    VoiceWriteRequest request = ask();
    request.isSingleLine = true;
    const auto polished = f.realWriter().polish(kFormal, *context, request, f.providers->resolve(LLMPurpose::writing, false));
    EXPECT_TRUE(polished.repaired);
    EXPECT_EQ(polished.text, "ok 5 works see u");
    EXPECT_EQ(polished.conformance.deviations, context->conformance("ok 5 works see u").deviations);
}

}  // namespace voicewritertest
}  // namespace daxel
