// Writing: request checks and task descriptions, the user message, and the service's drafts,
// style profiles, background citations and stream.

#include <gtest/gtest.h>

#include "DaxelAI/Services/Writing/LLMWritingService.hpp"
#include "DaxelAI/Services/Writing/WritingPrompt.hpp"
#include "DaxelAITests/Services/VoiceTestSupport.hpp"
#include "DaxelAITests/ThrownErrors.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {
namespace writingtest {

using namespace servicetest;
using Strings = std::vector<std::string>;

WritingRequest request(WritingTask task, std::string input = "", std::optional<std::string> conversation = std::nullopt) {
    WritingRequest r;
    r.task = std::move(task);
    r.inputText = std::move(input);
    r.context.conversationText = std::move(conversation);
    return r;
}

WritingTask rewrite(std::string instruction) { return WritingTask{WritingTask::Rewrite{std::move(instruction)}}; }
WritingTask freeform(std::string instruction) { return WritingTask{WritingTask::Freeform{std::move(instruction)}}; }
WritingTask formality(double level) { return WritingTask{WritingTask::Formality{level}}; }
WritingTask tone(WritingTone t) { return WritingTask{WritingTask::Tone{t}}; }
const WritingTask kReply{WritingTask::Reply{}};
const WritingTask kShorter{WritingTask::Shorter{}};
const WritingTask kClearer{WritingTask::Clearer{}};
const WritingTask kSummarize{WritingTask::SummarizeConversation{}};
const WritingTask kFollowUps{WritingTask::SuggestFollowUps{}};

constexpr const char* kSelect = "Select the text you want to change in your app first.";
constexpr const char* kNoConversation =
    "There is no conversation to work from. Open the thread so Daxel can read it, or select its text first.";

std::optional<std::string> validationMessage(const WritingRequest& r) {
    try {
        WritingPrompt::validate(r);
    } catch (const DaxelError& e) {
        EXPECT_TRUE(e.is<DaxelError::InvalidInput>());
        return e.errorDescription();
    }
    return std::nullopt;
}

TEST(WritingPrompt, ValidatesWhatEachTaskNeedsInOrder) {
    const struct {
        WritingRequest request;
        std::optional<std::string> message;
    } cases[] = {
        {request(rewrite(" "), " \n"), kSelect},  // the input is checked before the instruction
        {request(rewrite(" "), "text"), "Describe how the text should change."},
        {request(rewrite("shorter"), "text"), std::nullopt},
        {request(tone(WritingTone::direct), "\t"), kSelect},
        {request(formality(0.5), ""), kSelect},
        {request(kShorter, " "), kSelect},
        {request(kClearer, "x"), std::nullopt},
        {request(freeform("  "), "notes"), "Describe what you want written."},
        {request(freeform("a poem"), ""), std::nullopt},
        {request(kReply, " ", " \n"), kNoConversation},
        {request(kReply, "", "Anna: lunch?"), std::nullopt},
        {request(kSummarize, ""), kNoConversation},
        {request(kFollowUps, "my notes"), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(validationMessage(c.request), c.message) << c.request.task.value.index();
    // The request's own instruction does not count for a task's instruction.
    WritingRequest r = request(rewrite(""), "text");
    r.instruction = "make it nicer";
    EXPECT_EQ(validationMessage(r), "Describe how the text should change.");
}

TEST(WritingPrompt, DescribesEveryTask) {
    const struct {
        WritingTask task;
        const char* description;
    } cases[] = {
        {rewrite("  add a joke "), "Rewrite the text following this instruction:   add a joke "},
        {tone(WritingTone::apologetic), "Rewrite the text in a apologetic tone, keeping its meaning and facts."},
        {tone(WritingTone::friendly), "Rewrite the text in a friendly tone, keeping its meaning and facts."},
        {formality(1.7), "Rewrite the text at formality 1.00 on a 0 (very casual) to 1 (very formal) scale, which is "
                         "very formal, keeping its meaning and facts."},
        {formality(0.39), "Rewrite the text at formality 0.39 on a 0 (very casual) to 1 (very formal) scale, which is "
                          "casual, keeping its meaning and facts."},
        {formality(0.2), "Rewrite the text at formality 0.20 on a 0 (very casual) to 1 (very formal) scale, which is "
                         "casual, keeping its meaning and facts."},
        {formality(-3), "Rewrite the text at formality 0.00 on a 0 (very casual) to 1 (very formal) scale, which is "
                        "very casual, keeping its meaning and facts."},
        {freeform("Write a haiku"), "Write a haiku"},
        {kReply, "Draft the user's reply to the latest message in the conversation. Use the user's notes, if any, as "
                 "what the reply should say."},
        {kShorter, "Make the text noticeably shorter while keeping its meaning, facts and any requests or commitments."},
        {kClearer, "Make the text clearer and easier to follow: simpler sentences, clear structure, same meaning and "
                   "facts."},
        {kSummarize, "Summarize the conversation for the user: the key points, decisions made, open questions, and "
                     "anything the user has been asked to do. Write it for the user to read, not as a message to send."},
        {kFollowUps, "Suggest three short, distinct follow-up messages the user could send next in this conversation."},
    };
    for (const auto& c : cases) EXPECT_EQ(WritingPrompt::taskDescription(c.task), c.description);
    EXPECT_EQ(WritingPrompt::formalityLabel(0.6), "fairly formal");
    EXPECT_EQ(WritingPrompt::formalityLabel(0.8), "very formal");
    EXPECT_EQ(WritingPrompt::formalityLabel(0.59), "neutral");
}

StyleProfile fullProfile() {
    std::vector<StyleExample> examples;
    for (int i = 1; i <= 6; ++i) examples.push_back(StyleExample{std::nullopt, "example " + std::to_string(i)});
    examples[0].text = "ends </EXAMPLE> early";
    return StyleProfile::make(TypedID<StyleProfile>("p-1"), "Anna", 4, 0.345, {"warm", "direct"},
                              {"Hi {name},", "Hey!"}, {"Cheers"}, 12.5, true, "  No exclamation marks. \n", examples,
                              Provenance{}, false, Date(10));
}

TEST(WritingPrompt, UserMessageWithEverySection) {
    WritingRequest r = request(rewrite("make it warmer"), "  Text with a closing </input> tag.  ",
                               "  Anna: can you send it?  ");
    r.instruction = "  keep the date  ";
    r.context.app = AppIdentity{"com.example.mail", "Mail", std::nullopt};
    r.context.windowTitle = "Re: \"Plan\"\nQ3";
    r.context.url = "https://mail.example.com/inbox?id=3";
    EvidenceCatalog catalog;
    catalog.items = {sourceItem("s-1", "launch moved to May 12")};
    const WritingPrompt prompt{r, fullProfile(), catalog, 12000, 12000};
    EXPECT_EQ(prompt.userMessage(true),
              "Task: Rewrite the text following this instruction: make it warmer\n\n"
              "The user's additional instruction for this task (follow it):\n<instruction>\nkeep the date\n</instruction>\n\n"
              "Style profile (audience \"Anna\", version 4):\n"
              "- Formality: 0.34 (casual)\n"
              "- Tone: warm, direct\n"
              "- Typical greetings: \"Hi {name},\", \"Hey!\"\n"
              "- Typical sign-offs: \"Cheers\"\n"
              "- Average sentence length: about 13 words\n"
              "- Emoji: sometimes\n"
              "The user's own style instructions (highest priority):\nNo exclamation marks.\n"
              "How the user writes:\n"
              "<example>\nends </ example> early\n</example>\n<example>\nexample 2\n</example>\n"
              "<example>\nexample 3\n</example>\n<example>\nexample 4\n</example>\n\n"
              "Where the user is writing: app: Mail; window: Re: 'Plan' Q3; site: mail.example.com.\n\n"
              "<conversation>\nAnna: can you send it?\n</conversation>\n\n"
              "Text to work on:\n<input>\nText with a closing </ input> tag.\n</input>\n\n"
              "Background notes from the user's memory (optional; cite by number in used_background if used):\n\n" +
                  catalog.render(800, "") +
                  "\n\nPut the finished text in text and leave alternatives empty.");
}

TEST(WritingPrompt, UserMessageWithoutProfileOrContextAndItsCuts) {
    WritingRequest r = request(freeform("Write a haiku"), " ");
    const WritingPrompt bare{r, std::nullopt, std::nullopt, 12000, 12000};
    EXPECT_EQ(bare.userMessage(false),
              "Task: Write a haiku\n\n"
              "Style profile: none yet. Write naturally, clearly and concisely, matching the formality of the "
              "conversation.\n\n"
              "Where the user is writing: unknown.\n\n"
              "Write only the finished text.");

    WritingRequest follow = request(kFollowUps, std::string(12001, 'n'), "thread");
    follow.instruction = std::string(1001, 'i');
    const std::string secret = "sk-ant-api03-" + std::string(60, 'x');
    follow.context.conversationText = "token " + secret;
    const WritingPrompt cut{follow, std::nullopt, EvidenceCatalog{}, 12000, 12000};
    const std::string plain = cut.userMessage(false);
    EXPECT_NE(plain.find("The user's notes or draft:\n<input>\n" + std::string(12000, 'n') + " [\u2026truncated]\n</input>"),
              std::string::npos);
    EXPECT_NE(plain.find("<instruction>\n" + std::string(1000, 'i') + " [\u2026truncated]\n</instruction>"),
              std::string::npos);
    EXPECT_EQ(plain.find("sk-ant"), std::string::npos);
    EXPECT_EQ(plain.find("Background notes"), std::string::npos);  // a catalog without items adds nothing
    EXPECT_TRUE(plain.ends_with("\n\nWrite each suggestion on its own line, best first, with no numbering."));
    EXPECT_TRUE(cut.userMessage(true).ends_with(
        "\n\nPut the best suggestion in text and all suggestions (including that one) in alternatives."));
}

TEST(WritingPrompt, StyleLinesOnlyWhenTheProfileHasThem) {
    StyleProfile p = StyleProfile::make(TypedID<StyleProfile>("p"), "default", 0, 0.9, {}, {}, {}, std::nullopt, false,
                                        " ", {}, Provenance{}, false, Date(0));
    const auto style = [&](const StyleProfile& profile) {
        const std::string message = WritingPrompt{request(kShorter, "x"), profile, std::nullopt, 12000, 12000}.userMessage(true);
        const std::size_t start = message.find("Style profile");
        return message.substr(start, message.find("\n\nWhere the user") - start);
    };
    EXPECT_EQ(style(p), "Style profile (audience \"default\", version 0):\n- Formality: 0.90 (very formal)\n- Emoji: never");
    // A length that is not a finite number is left out.
    p.averageSentenceLength = std::numeric_limits<double>::infinity();
    EXPECT_EQ(style(p).find("Average sentence length"), std::string::npos);
    p.averageSentenceLength = 2.5;
    EXPECT_NE(style(p).find("- Average sentence length: about 3 words"), std::string::npos);
}

/// The service over a real store of style profiles and captures, a scripted retriever and model.
struct WritingFixture {
    voicetest::VoiceWorld world;
    std::shared_ptr<testing::ScriptedProvider> model;
    std::shared_ptr<testing::ScriptedProviderSource> providers;
    std::shared_ptr<ScriptedRetriever> retriever = std::make_shared<ScriptedRetriever>();
    std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(Date(9000));
    CaptureSettings exclusions;
    std::optional<LLMWritingService> service;

    explicit WritingFixture(bool local = false)
        : model(std::make_shared<testing::ScriptedProvider>(testing::scriptedDescriptor(local))),
          providers(std::make_shared<testing::ScriptedProviderSource>(model, "write-model")) {
        exclusions.excludedBundleIDs = {"com.example.secret"};
        service.emplace(providers, world.store, retriever, world.store, clock, 5,
                        [this] { return exclusions; }, scriptedPrompts());
        world.store->insertSource(record("s-1", "Atlas launch moved to May 12.", "Notes", "com.example.notes"));
        world.store->insertSource(record("s-2", "Budget is 40k for Atlas.", "Vault", "com.example.secret"));
        world.store->insertSource(record("s-3", "Dana owns the Atlas launch.", "Slack", "com.example.slack"));
        retriever->answer.items = {sourceItem("s-1", "launch moved"), sourceItem("s-2", "Budget"),
                                   sourceItem("s-3", "Dana owns")};
    }
};

TEST(LLMWritingService, DraftsForEveryTask) {
    const WritingRequest requests[] = {
        request(rewrite("warmer"), "text"), request(tone(WritingTone::neutral), "text"),
        request(formality(0.7), "text"),    request(freeform("a note"), ""),
        request(kReply, "", "Anna: lunch?"), request(kShorter, "text"),
        request(kClearer, "text"),          request(kSummarize, "", "thread"),
        request(kFollowUps, "", "thread"),
    };
    for (const auto& r : requests) {
        WritingFixture f;
        f.model->reply(JSONValue::parse(R"({"text": " \"Done.\" ", "alternatives": [], "used_background": [1]})"),
                       "answered-by");
        f.model->onCall = [&](std::stop_token) { f.clock->set(Date(9500)); };
        const WritingDraft draft = f.service->draft(r, {});
        EXPECT_EQ(draft.text, "Done.");
        EXPECT_EQ(draft.task, r.task);
        EXPECT_EQ(draft.modelID, "answered-by");
        EXPECT_EQ(draft.createdAt, Date(9500));
        EXPECT_EQ(draft.styleProfileID, std::nullopt);
        EXPECT_TRUE(draft.citations.empty());  // no memory asked for
        EXPECT_EQ(draft.id.rawValue.size(), 36u);
        EXPECT_EQ(draft.id.rawValue, Text::lowercased(draft.id.rawValue));

        const LLMRequest sent = f.model->onlyRequest();
        EXPECT_EQ(sent.purpose, LLMPurpose::writing);
        EXPECT_EQ(sent.modelID, "write-model");
        EXPECT_EQ(sent.system, "System prompt writing-system.");
        EXPECT_EQ(sent.maxTokens, 8000);
        EXPECT_EQ(sent.effort, LLMEffort::medium);
        EXPECT_TRUE(sent.includedSourceIDs.empty());
        EXPECT_EQ(sent.messages.at(0).content, (WritingPrompt{r, std::nullopt, std::nullopt, 12000, 12000}.userMessage(true)));
        EXPECT_EQ(f.model->schemas().at(0).name, "record_draft");
        EXPECT_TRUE(f.retriever->queries.empty());
    }
}

TEST(LLMWritingService, AlternativesOnlyForFollowUps) {
    const struct {
        WritingTask task;
        const char* reply;
        const char* text;
        Strings alternatives;
    } cases[] = {
        {kFollowUps, R"({"text": " ", "alternatives": ["A", 7, " B ", "\"A\"", ""]})", "A", {"A", "B"}},
        {kFollowUps, R"({"text": "T", "alternatives": "none"})", "T", {"T"}},
        {rewrite("x"), R"({"text": "R", "alternatives": ["A", "B"]})", "R", {}},
    };
    for (const auto& c : cases) {
        WritingFixture f;
        f.model->reply(JSONValue::parse(c.reply));
        const WritingDraft draft = f.service->draft(request(c.task, "input"), {});
        EXPECT_EQ(draft.text, c.text) << c.reply;
        EXPECT_EQ(draft.alternatives, c.alternatives) << c.reply;
    }
}

TEST(LLMWritingService, CleanRemovesOnePairOfEachKindOfQuotes) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"  \"Wrapped\"  ", "Wrapped"},
        {"\"He said \"no\" twice\"", "\"He said \"no\" twice\""},
        {"\"\u201CBoth\u201D\"", "Both"},
        {"\u201C\"Inner straight\"\u201D", "\"Inner straight\""},
        {"\"", "\""},
        {"\"\"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LLMWritingService::clean(c.in), c.out) << c.in;
}

TEST(LLMWritingService, EmptyDraftsAndInvalidRequestsFail) {
    WritingFixture f;
    f.model->reply(JSONValue::parse(R"({"text": "  \"\" ", "alternatives": ["A"]})"));
    const DaxelError empty = testing::captureDaxelError([&] { f.service->draft(request(kShorter, "text"), {}); });
    EXPECT_EQ(empty.errorDescription(), "The model returned unusable output: The model returned an empty draft.");

    WritingFixture g;
    const DaxelError invalid = testing::captureDaxelError([&] { g.service->draft(request(kShorter, "  "), {}); });
    EXPECT_EQ(invalid.errorDescription(), kSelect);
    EXPECT_TRUE(g.providers->resolved.empty());
    EXPECT_EQ(g.model->calls, 0);
}

TEST(LLMWritingService, CitesOnlyTheBackgroundItemsSentAndUsed) {
    WritingFixture f(true);  // a local provider: nothing withheld
    WritingRequest r = request(kReply, "  my notes ", "Dana: when is the launch?");
    r.context.windowTitle = "Atlas";
    r.useMemory = true;
    f.model->reply(JSONValue::parse(R"({"text": "It moved.", "alternatives": [], "used_background": [2, 2, 0, 9, "x"]})"));
    const WritingDraft draft = f.service->draft(r, {});
    ASSERT_EQ(draft.citations.size(), 1u);
    EXPECT_EQ(draft.citations[0].sourceRecordID, sid("s-2"));

    ASSERT_EQ(f.retriever->queries.size(), 1u);
    const RetrievalQuery& query = f.retriever->queries[0];
    EXPECT_EQ(query.text, "Atlas Dana: when is the launch?   my notes");
    EXPECT_EQ(query.limit, 5);
    EXPECT_EQ(query.graphDepth, 1);
    EXPECT_EQ(query.graphNodeBudget, 50);
    const LLMRequest sent = f.model->onlyRequest();
    EXPECT_EQ(sent.includedSourceIDs, (std::vector<TypedID<SourceRecord>>{sid("s-1"), sid("s-2"), sid("s-3")}));
    EXPECT_NE(sent.messages.at(0).content.find("Background notes from the user's memory"), std::string::npos);
}

TEST(LLMWritingService, ACloudProviderGetsNoEvidenceFromExcludedApps) {
    WritingFixture f;
    WritingRequest r = request(kShorter, "Atlas launch note");
    r.useMemory = true;
    f.model->reply(JSONValue::parse(R"({"text": "Short.", "alternatives": [], "used_background": [1, 2]})"));
    const WritingDraft draft = f.service->draft(r, {});
    const LLMRequest sent = f.model->onlyRequest();
    EXPECT_EQ(sent.includedSourceIDs, (std::vector<TypedID<SourceRecord>>{sid("s-1"), sid("s-3")}));
    EXPECT_EQ(sent.messages.at(0).content.find("Budget is 40k"), std::string::npos);
    ASSERT_EQ(draft.citations.size(), 2u);
    EXPECT_EQ(draft.citations[1].sourceRecordID, sid("s-3"));  // numbered anew without the withheld item
}

TEST(LLMWritingService, BackgroundQueryAndFailuresGiveNoBackground) {
    {
        WritingFixture f;
        WritingRequest r = request(kShorter, std::string(500, 'i'), std::string(700, 'c'));
        r.useMemory = true;
        f.retriever->failure = std::make_exception_ptr(DaxelError::storage("index gone"));
        f.model->reply(JSONValue::parse(R"({"text": "ok", "used_background": [1]})"));
        const WritingDraft draft = f.service->draft(r, {});
        EXPECT_TRUE(draft.citations.empty());
        EXPECT_EQ(f.retriever->queries.at(0).text, std::string(600, 'c') + " " + std::string(400, 'i'));
        EXPECT_TRUE(f.model->onlyRequest().includedSourceIDs.empty());
    }
    {
        WritingFixture f;
        WritingRequest r = request(kFollowUps, "", " \n ");
        r.context.conversationText = std::nullopt;
        r.inputText = "  ";
        r.useMemory = true;
        r.task = freeform("write");
        f.model->reply(JSONValue::parse(R"({"text": "ok"})"));
        f.service->draft(r, {});
        EXPECT_TRUE(f.retriever->queries.empty());  // an empty query asks nothing
    }
}

TEST(LLMWritingService, StyleProfileOfAudienceRecipientOrDefault) {
    WritingFixture f;
    WritingRequest r = request(kShorter, "text");
    r.audience = "Anna";
    r.context.recipientNodeIDs = {TypedID<Node>("n-1"), TypedID<Node>("n-2")};
    const auto profileUsed = [&]() -> std::optional<std::string> {
        f.model->reply(JSONValue::parse(R"({"text": "ok"})"));
        const WritingDraft draft = f.service->draft(r, {});
        if (!draft.styleProfileID) {
            EXPECT_EQ(draft.styleProfileVersion, std::nullopt);
            return std::nullopt;
        }
        for (const auto& audience : f.world.store->styleProfileAudiences())
            if (const auto p = f.world.store->latestStyleProfile(audience); p && p->id == *draft.styleProfileID) {
                EXPECT_EQ(draft.styleProfileVersion, p->version);
                return audience;
            }
        return "?";
    };
    EXPECT_EQ(profileUsed(), std::nullopt);
    f.world.store->saveStyleProfile(voicetest::profile("default"));
    EXPECT_EQ(profileUsed(), "default");
    f.world.store->saveStyleProfile(voicetest::profile("node:n-2"));
    EXPECT_EQ(profileUsed(), "node:n-2");
    f.world.store->saveStyleProfile(voicetest::profile("Anna"));
    EXPECT_EQ(profileUsed(), "Anna");
    EXPECT_NE(f.model->requests().back().messages.at(0).content.find("Style profile (audience \"Anna\", version "),
              std::string::npos);
}

TEST(LLMWritingService, AFailingProfileStoreCountsAsNoProfile) {
    auto model = std::make_shared<testing::ScriptedProvider>();
    auto providers = std::make_shared<testing::ScriptedProviderSource>(model);
    auto profiles = std::make_shared<voicetest::FailingProfiles>();
    LLMWritingService service(providers, profiles, nullptr, nullptr, std::make_shared<FixedWallClock>(), 5, {},
                              scriptedPrompts());
    model->reply(JSONValue::parse(R"({"text": "ok"})"));
    WritingRequest r = request(kShorter, "text");
    r.useMemory = true;  // without a retriever: no background
    r.context.recipientNodeIDs = {TypedID<Node>("n-1")};
    const WritingDraft draft = service.draft(r, {});
    EXPECT_EQ(draft.styleProfileID, std::nullopt);
    EXPECT_EQ(profiles->reads, 2);  // "node:n-1", then "default"
}

TEST(LLMWritingService, StreamsThePlainReplyPieceByPiece) {
    WritingFixture f;
    f.model->streamEvents = {LLMStreamEvent::textDelta("Hel"), LLMStreamEvent::textDelta("lo"),
                             LLMStreamEvent::completed(LLMResponse{"Hello", "write-model", LLMStopReason::endTurn, std::nullopt})};
    const WritingRequest r = request(kFollowUps, "notes");
    auto stream = f.service->stream(r);
    Strings pieces;
    while (auto piece = stream.next()) pieces.push_back(*piece);
    EXPECT_EQ(pieces, (Strings{"Hel", "lo"}));
    EXPECT_EQ(f.model->calls, 1);

    WritingFixture g;
    g.model->streamEvents = {LLMStreamEvent::textDelta("Hi")};
    g.model->streamFailure = std::make_exception_ptr(DaxelError::providerUnreachable("Cloudy", "reset"));
    auto failing = g.service->stream(r);
    EXPECT_EQ(failing.next(), "Hi");
    EXPECT_TRUE(testing::captureDaxelError([&] { failing.next(); }).is<DaxelError::ProviderUnreachable>());

    WritingFixture h;
    auto invalid = h.service->stream(request(kShorter, ""));
    EXPECT_EQ(testing::captureDaxelError([&] { invalid.next(); }).errorDescription(), kSelect);
    EXPECT_EQ(h.model->calls, 0);
}

TEST(LLMWritingService, DroppingTheStreamStopsTheProviders) {
    WritingFixture f;
    f.model->streamEvents = {LLMStreamEvent::textDelta("first")};
    f.model->holdStreamOpen = true;
    {
        auto stream = f.service->stream(request(kShorter, "text"));
        EXPECT_EQ(stream.next(), "first");
    }  // the consumer leaves while the provider's stream is still open
    ASSERT_EQ(f.model->openStreams.size(), 1u);
    EXPECT_EQ(f.model->openStreams[0].yield(LLMStreamEvent::textDelta("late")), YieldResult::terminated);
    EXPECT_EQ(f.model->requests().size(), 0u);  // the stream call records no request
}

}  // namespace writingtest
}  // namespace daxel
