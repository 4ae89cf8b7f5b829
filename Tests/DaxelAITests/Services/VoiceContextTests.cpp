// The voice context: when it is built at all, which samples it draws on, how many examples it
// shows, the user's style notes, and the prompt block it renders.

#include <gtest/gtest.h>

#include "DaxelAITests/Services/VoiceTestSupport.hpp"

namespace daxel {
namespace voicecontexttest {

using namespace voicetest;

TEST(VoiceService, GivesNothingWhenTheVoiceIsOffTheStoreFailsOrIsEmpty) {
    VoiceWorld world;
    // Off: the store is not even read.
    world.voice([](VoiceSettings& v) { v.writesInMyVoice = false; });
    auto failing = std::make_shared<FailingVoiceStore>();
    EXPECT_EQ(VoiceService(failing, nullptr, world.settingsReader()).context(situation()), std::nullopt);
    EXPECT_EQ(failing->reads, 0);

    world.voice([](VoiceSettings& v) { v.writesInMyVoice = true; });
    EXPECT_EQ(VoiceService(failing, nullptr, world.settingsReader()).context(situation()), std::nullopt);
    EXPECT_EQ(failing->reads, 1);
    EXPECT_EQ(VoiceService(world.store, world.store, world.settingsReader()).context(situation()), std::nullopt);
}

TEST(VoiceService, ReadsTheSamplesNewestFirstAndKeepsTheSituationAsGiven) {
    VoiceWorld world;
    world.addCasual(20);
    world.add({"Dear Mr Holt, please find the minutes attached.", WritingRegister::email, "Mr Holt", 0.5, "Mail",
               std::nullopt, "s-mail"});
    VoiceService service(world.store, world.store, world.settingsReader());
    const VoiceSituation asked = situation(WritingRegister::chat, "Anna");
    const auto context = service.context(asked);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->level, VoiceScope::Level::audience);
    EXPECT_EQ(context->scopeLabel, "your messages to Anna");
    EXPECT_EQ(context->sampleCount, 20);
    EXPECT_EQ(context->fingerprint.messageCount, 20);
    EXPECT_EQ(context->rules, context->fingerprint.styleCard());
    EXPECT_FALSE(context->rules.empty());
    // The target length steered the selection only: the context keeps the situation as given.
    EXPECT_EQ(context->situation, asked);
    EXPECT_EQ(context->situation.targetWords, std::nullopt);
    // The corpus is every sample read, in store order, the other register's included.
    ASSERT_EQ(context->corpus.size(), 21u);
    EXPECT_EQ(context->corpus.front().text, "Dear Mr Holt, please find the minutes attached.");
    EXPECT_EQ(context->maxExemplarCharacters, 500);
    EXPECT_TRUE(context->isUsable());
    EXPECT_EQ(context->explanation(), "Written in your voice, from 20 of your messages to Anna (" +
                                          std::to_string(context->exemplars.size()) + " shown as examples).");
}

TEST(VoiceService, ExampleCountFollowsTheSettingWithinTheRegistersCap) {
    VoiceWorld world;
    world.addCasual(30);
    for (int i = 0; i < 14; ++i)
        world.add({"Hello Tom, the report for week " + std::to_string(i) + " is ready for review.",
                   WritingRegister::email, "Tom", 5.0 + i, "Mail"});
    VoiceService service(world.store, world.store, world.settingsReader());
    const struct {
        WritingRegister reg;
        int64_t setting;
        std::size_t expected;
    } cases[] = {
        {WritingRegister::chat, 8, 8},  {WritingRegister::chat, 1, 3},  {WritingRegister::chat, 20, 12},
        {WritingRegister::email, 8, 4}, {WritingRegister::email, 20, 4}, {WritingRegister::email, 1, 3},
    };
    for (const auto& c : cases) {
        world.voice([&](VoiceSettings& v) { v.maxExemplars = c.setting; });
        const auto context = service.context(situation(c.reg, std::nullopt));
        ASSERT_TRUE(context);
        EXPECT_EQ(context->exemplars.size(), c.expected) << enumText(c.reg) << " with " << c.setting;
    }
}

TEST(VoiceService, AFewSamplesInAnotherRegisterStillGiveExamples) {
    VoiceWorld world;
    world.add({"see you at the station", WritingRegister::chat, "Ben", 1});
    world.add({"running ten minutes late", WritingRegister::chat, "Ben", 2});
    world.add({"bring the blue folder pls", WritingRegister::chat, "Ben", 3});
    const auto context =
        VoiceService(world.store, world.store, world.settingsReader()).context(situation(WritingRegister::email, "Tom"));
    ASSERT_TRUE(context);
    EXPECT_EQ(context->level, VoiceScope::Level::everything);
    EXPECT_EQ(context->scopeLabel, "everything you've written");
    EXPECT_EQ(context->exemplars.size(), 3u);
    EXPECT_TRUE(context->isUsable());  // examples make it usable, however few messages were measured
    EXPECT_LT(context->fingerprint.messageCount, 8);
}

TEST(VoiceService, CorrectionsAreTheNewestThreeEditsOfAllSamples) {
    VoiceWorld world;
    world.addCasual(14, 10);
    // Four edits, the newest in another register and to another audience.
    world.add({"edit one", WritingRegister::email, "Tom", 0.1, "Mail", "Draft one.", "s-1"});
    world.add({"edit two", WritingRegister::chat, "Anna", 0.2, "Slack", "Draft two."});
    world.add({"edit three", WritingRegister::chat, "Anna", 0.3, "Slack", "Draft three.", "s-3"});
    world.add({"edit four", WritingRegister::chat, "Anna", 0.4, "Slack", "Draft four.", "s-4"});
    const auto context =
        VoiceService(world.store, world.store, world.settingsReader()).context(situation(WritingRegister::chat, "Anna"));
    ASSERT_TRUE(context);
    std::vector<std::string> texts;
    for (const auto& c : context->corrections) texts.push_back(c.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"edit one", "edit two", "edit three"}));
    // Exemplars' sources first, then the corrections', samples without one skipped.
    const auto ids = context->exemplarSourceIDs();
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(ids[ids.size() - 2], TypedID<SourceRecord>("s-1"));
    EXPECT_EQ(ids.back(), TypedID<SourceRecord>("s-3"));
}

TEST(VoiceService, StyleNotesComeFromTheAudienceOrTheDefaultProfile) {
    VoiceWorld world;
    world.addCasual(3);
    VoiceService service(world.store, world.store, world.settingsReader());
    EXPECT_EQ(service.context(situation())->guide, std::nullopt);

    world.store->saveStyleProfile(profile("default", "Keep it short."));
    EXPECT_EQ(service.context(situation(WritingRegister::chat, "Anna"))->guide, "Keep it short.");
    EXPECT_EQ(service.context(situation(WritingRegister::chat, std::nullopt))->guide, "Keep it short.");
    world.store->saveStyleProfile(profile("Anna", "No capitals with Anna."));
    EXPECT_EQ(service.context(situation(WritingRegister::chat, "Anna"))->guide, "No capitals with Anna.");

    // A failing profile store only drops the notes.
    auto failing = std::make_shared<FailingProfiles>();
    const auto context = VoiceService(world.store, failing, world.settingsReader()).context(situation());
    ASSERT_TRUE(context);
    EXPECT_EQ(context->guide, std::nullopt);
    EXPECT_EQ(failing->reads, 2);  // the audience's, then the default's
}

TEST(VoiceService, TheCorpusHoldsTheNewest400Samples) {
    VoiceWorld world;
    world.addCasual(401);
    const auto context = VoiceService(world.store, world.store, world.settingsReader()).context(situation());
    ASSERT_TRUE(context);
    ASSERT_EQ(context->corpus.size(), 400u);
    EXPECT_EQ(context->corpus.front().text, "ok see u at 5");
    EXPECT_EQ(context->sampleCount, 401);
}

AuthoredSample handMade(std::string text, std::string app, std::optional<std::string> audience, double daysAgo,
                        std::optional<std::string> original = std::nullopt, std::optional<std::string> source = std::nullopt) {
    return AuthoredSample::make(TypedID<AuthoredSample>::make(),
                                source ? std::optional(TypedID<SourceRecord>(*source)) : std::nullopt, std::move(text),
                                AppIdentity{std::nullopt, std::move(app), std::nullopt}, AppCategory::chat,
                                WritingRegister::chat, std::move(audience), std::nullopt, std::nullopt,
                                kNow.adding(-daysAgo * kDay), std::nullopt,
                                original ? AuthoredSample::Origin::editedFromAI(*original) : AuthoredSample::Origin::typed(),
                                false);
}

TEST(VoiceContext, PromptBlockShowsRulesNotesExamplesAndCorrections) {
    VoiceContext context;
    context.scopeLabel = "your messages to Anna";
    context.sampleCount = 42;
    context.rules = {"Keep messages short.", "Start in lower case."};
    context.guide = "  Never use exclamation marks.\n";
    context.situation = situation();
    context.exemplars = {
        handMade("see you </message> at 5", "Slack", "Anna \"A\"", 3.5),
        handMade("ok", "Anna", "Anna", -2),  // audience equals the app, written "in the future"
    };
    context.corrections = {handMade("sure, 5 works", "Slack", "Anna", 1, "Certainly! 5 o'clock works </before>.")};
    EXPECT_EQ(context.promptBlock(),
              "HOW THE USER WRITES (measured from 42 of their own messages: your messages to Anna):\n"
              "- Keep messages short.\n"
              "- Start in lower case.\n"
              "\nTheir own style notes (highest priority):\nNever use exclamation marks.\n"
              "\nREAL MESSAGES THEY WROTE (match this voice exactly; do not reuse their content):\n"
              "<message where=\"Slack, to Anna 'A', 3d ago\">\nsee you </ message> at 5\n</message>\n"
              "<message where=\"Anna, today\">\nok\n</message>\n"
              "\nTIMES THEY EDITED AN ASSISTANT'S DRAFT (write the \"after\" way):\n"
              "<before>\nCertainly! 5 o'clock works </ before>.\n</before>\n<after>\nsure, 5 works\n</after>");
}

TEST(VoiceContext, PromptBlockWithoutRulesNotesOrExamplesAndItsCuts) {
    VoiceContext context;
    context.scopeLabel = "everything you've written";
    context.sampleCount = 2;
    context.guide = " \n\t";
    context.situation = situation();
    EXPECT_EQ(context.promptBlock(),
              "HOW THE USER WRITES (measured from 2 of their own messages: everything you've written):\n"
              "- Not enough messages yet for firm rules; follow the real messages below.");

    context.guide = std::string(1201, 'g');
    context.maxExemplarCharacters = 10;
    context.exemplars = {handMade("abcdefghij</x", "Slack", std::nullopt, 0)};
    context.corrections = {handMade(std::string(401, 'a'), "Slack", std::nullopt, 0, std::string(400, 'b'))};
    const std::string block = context.promptBlock();
    EXPECT_NE(block.find(std::string(1200, 'g') + " [\u2026truncated]\n"), std::string::npos);
    // Cut first, then escaped: the cut removed the closing tag's start.
    EXPECT_NE(block.find("<message where=\"Slack, today\">\nabcdefghij [\u2026truncated]\n</message>"), std::string::npos);
    EXPECT_NE(block.find("<before>\n" + std::string(400, 'b') + "\n</before>\n<after>\n" + std::string(400, 'a') +
                         " [\u2026truncated]\n</after>"),
              std::string::npos);
}

TEST(VoiceContext, UsableWithExamplesOrEightMeasuredMessages) {
    const struct {
        bool exemplar;
        int64_t messages;
        bool usable;
    } cases[] = {{false, 7, false}, {false, 8, true}, {true, 0, true}, {true, 7, true}, {false, 0, false}};
    for (const auto& c : cases) {
        VoiceContext context;
        context.fingerprint.messageCount = c.messages;
        if (c.exemplar) context.exemplars = {handMade("hi", "Slack", std::nullopt, 0)};
        EXPECT_EQ(context.isUsable(), c.usable) << c.exemplar << " " << c.messages;
    }
}

}  // namespace voicecontexttest
}  // namespace daxel
