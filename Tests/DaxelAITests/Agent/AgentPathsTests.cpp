#include "DaxelAITests/Agent/AgentTestSupport.hpp"
#include "DaxelAITests/SmokeServer.hpp"
#include "DaxelStore/Settings/JSONAboutYouStore.hpp"

namespace daxel::agentpathstest {

using namespace agenttest;
using Lines = std::vector<std::string>;

/// Stores a message directly, one second after the previous one.
struct Seeder {
    Fixture& f;
    double at = 763000000;
    ChatMessage add(ChatRole role, std::vector<ChatContentBlock> blocks,
                    ChatMessageStatus status = ChatMessageStatus::complete(), std::vector<Citation> citations = {}) {
        at += 1;
        auto m = ChatMessage::make(TypedID<ChatMessage>(makeUUIDString()), f.conversation.id, role, std::move(blocks),
                                   std::move(citations), std::nullopt, std::nullopt, std::move(status), std::nullopt, {},
                                   Date(at));
        return f.sqlite->saveMessage(m);
    }
    ChatMessage question(std::string text) { return add(ChatRole::user, {ChatContentBlock::text(std::move(text))}); }
    ChatMessage answer(std::string text, ChatMessageStatus status = ChatMessageStatus::complete()) {
        return add(ChatRole::assistant, {ChatContentBlock::text(std::move(text))}, std::move(status));
    }
};

gatetest::ScriptedProvider& plain(Fixture& f) { return dynamic_cast<gatetest::ScriptedProvider&>(*f.base); }

void streamAnswer(Fixture& f, std::string text, LLMStopReason stop = LLMStopReason::endTurn) {
    auto& p = plain(f);
    p.streamEvents.clear();
    if (!text.empty()) p.streamEvents.push_back(LLMStreamEvent::textDelta(text));
    p.streamEvents.push_back(LLMStreamEvent::completed(LLMResponse{text, "model-b", stop, LLMUsage{3, 4}}));
}

std::string contextNow(Fixture& f) {
    return AgentPrompt::context(f.clock->now(), GregorianCalendar(TimeZone{"Europe/Berlin"}), std::nullopt, {});
}

TEST(AgentWithoutToolsTest, SearchesOnceAndAnswersFromTheEvidence) {
    Fixture f(false);
    const Citation a = citation("s1");
    f.registry.registerTool(evidenceTool("search_memory", {a}));
    Seeder seed{f};
    seed.question("First?");
    seed.answer("Answer [1].");
    seed.question("Second?");
    seed.answer("Broken", ChatMessageStatus::failed("boom"));
    streamAnswer(f, "It is May 12 [1].");

    const auto events = f.ask("Third?");
    const auto all = lines(events);
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all[0], "user");
    EXPECT_EQ(all[2].rfind("tool+:local_", 0), 0u) << all[2];
    EXPECT_EQ(all[3], "cite:s1");
    EXPECT_EQ(all[4].substr(all[4].size() - 10), ":succeeded");
    EXPECT_EQ((Lines(all.begin() + 5, all.end())), (Lines{"text:It is May 12 [1].", "usage", "finished"}));

    const auto requests = plain(f).streamRequests();
    ASSERT_EQ(requests.size(), 1u);
    const LLMRequest& r = requests[0];
    EXPECT_EQ(r.maxTokens, 4096);
    EXPECT_EQ(r.effort, LLMEffort::medium);
    EXPECT_EQ(r.system, AgentPrompt::system() +
                            "\n\nTools are not available with the current model provider. The relevant evidence from "
                            "memory has already been retrieved and is included in the user's latest message, numbered "
                            "for citation. Answer from it alone.");
    EXPECT_EQ(r.includedSourceIDs, std::vector<TypedID<SourceRecord>>{a.sourceRecordID});
    ASSERT_EQ(r.messages.size(), 3u);
    EXPECT_EQ(r.messages[0].content, "First?");
    EXPECT_EQ(r.messages[1].content, "Answer.");
    // The unanswered question and this one were joined, then replaced as a whole.
    EXPECT_EQ(r.messages[2].content, contextNow(f) + "\n\nEvidence from memory (cite by number):\nResults:\n[1] excerpt "
                                                     "of s1\n\nUser: Third?");
    EXPECT_TRUE(f.tools == nullptr);

    const auto stored = f.stored();
    ASSERT_EQ(stored.size(), 6u);  // no tool-round messages on this path
    const ChatMessage& reply = stored.back();
    ASSERT_EQ(reply.blocks.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<ChatContentBlock::ToolCallBlock>(reply.blocks[0].value));
    EXPECT_TRUE(std::holds_alternative<ChatContentBlock::ToolResultBlock>(reply.blocks[1].value));
    EXPECT_EQ(reply.blocks[2], ChatContentBlock::text("It is May 12 [1]."));
    EXPECT_EQ(reply.citations, std::vector<Citation>{a});
    EXPECT_EQ(reply.modelID, "model-b");
    EXPECT_EQ(f.ledger->only().includedSourceIDs, std::vector<TypedID<SourceRecord>>{a.sourceRecordID});
}

TEST(AgentWithoutToolsTest, WithoutASearchToolAndOtherEndings) {
    {
        Fixture f(false);
        streamAnswer(f, "");
        EXPECT_EQ(lines(f.ask("Hi?")), (Lines{"user", "started", "usage", "finished"}));
        const auto r = plain(f).streamRequests().at(0);
        EXPECT_EQ(r.messages.back().content,
                  contextNow(f) + "\n\nEvidence from memory (cite by number):\nNo search was possible.\n\nUser: Hi?");
        EXPECT_EQ(f.stored().back().blocks,
                  std::vector<ChatContentBlock>{ChatContentBlock::text(std::string(AgentTurn::emptyAnswer))});
    }
    {
        Fixture f(false);
        streamAnswer(f, "No", LLMStopReason::refusal);
        EXPECT_EQ(lines(f.ask("Hi?")).back(), "failed:{\"refused\":{}}");
        EXPECT_EQ(f.stored().back().status, ChatMessageStatus::failed("The model declined this request."));
    }
    {
        Fixture f(false);
        plain(f).streamFailure = std::make_exception_ptr(DaxelError::rateLimited("Cloudy"));
        EXPECT_EQ(lines(f.ask("Hi?")), (Lines{"user", "started", "degraded", "finished"}));
        EXPECT_EQ(f.stored().back().degradation, RecallDegradation::rateLimited("Cloudy"));
    }
    {
        // A reply cut after it began fails; only one that never began falls back.
        Fixture f(false);
        plain(f).streamEvents = {LLMStreamEvent::textDelta("")};
        plain(f).streamFailure =
            std::make_exception_ptr(DaxelError::providerUnavailable("Cloudy", "the response stream ended early"));
        EXPECT_EQ(lines(f.ask("Hi?")).back(),
                  "failed:" + encodeToJSON(AgentFailure::modelUnavailable(RecallDegradation::providerUnavailable(
                                               "Cloudy", "the response stream ended early")))
                                  .compact());
        EXPECT_TRUE(std::holds_alternative<ChatMessageStatus::Failed>(f.stored().back().status.value));
    }
    {
        // The search tool's error ends the turn: its step started and never finished.
        Fixture f(false);
        f.registry.registerTool(std::make_shared<ScriptedTool>("search_memory", [](const JSONValue&, const AgentToolContext&) -> AgentToolOutput {
            throw DaxelError::storage("database is locked");
        }));
        const auto all = lines(f.ask("Hi?"));
        ASSERT_EQ(all.size(), 4u);
        EXPECT_EQ(all[2].rfind("tool+:local_", 0), 0u);
        EXPECT_EQ(all[3], "failed:" + encodeToJSON(AgentFailure::storage("database is locked")).compact());
    }
}

TEST(AgentWithoutToolsTest, AProviderThatSaysItCannotUseToolsAnswersWithout) {
    struct NoTools final : gatetest::ScriptedToolProvider, ToolUseCapabilityReporting {
        using ScriptedToolProvider::ScriptedToolProvider;
        bool supportsToolUse() const override { return false; }
    };
    Fixture f;
    auto provider = std::make_shared<NoTools>(gatetest::descriptor(false));
    provider->streamEvents = {LLMStreamEvent::textDelta("Plain."),
                              LLMStreamEvent::completed(LLMResponse{"Plain.", "m", LLMStopReason::endTurn, std::nullopt})};
    f.source->provider = provider;
    EXPECT_EQ(lines(f.ask("Hi?")), (Lines{"user", "started", "text:Plain.", "finished"}));
    EXPECT_TRUE(provider->toolRequests().empty());
    EXPECT_EQ(provider->streamRequests().size(), 1u);
}

/// `questions` questions, each answered, with answers of `answerLength` characters.
std::vector<ChatMessage> seedChat(Seeder& seed, int questions, size_t answerLength = 10, int first = 1) {
    std::vector<ChatMessage> all;
    for (int i = first; i < first + questions; ++i) {
        all.push_back(seed.question("Question " + std::to_string(i)));
        all.push_back(seed.answer(std::string(answerLength, 'a')));
    }
    return all;
}

TEST(AgentPreparationTest, EditAndRegenerateFindOnlyRealQuestions) {
    {
        // Only a tool-result carrier among the user messages: nothing to edit, nothing deleted.
        Fixture f;
        Seeder seed{f};
        seed.add(ChatRole::user, {ChatContentBlock::toolResult(ToolResult{"c1", "[1] x", false, {}, {}})});
        EXPECT_EQ(lines(f.run(f.request(AgentTurnKind::editLastUserMessage("New")))),
                  Lines{"failed:" + encodeToJSON(AgentFailure::other("There is no message to edit.")).compact()});
        EXPECT_EQ(f.stored().size(), 1u);
    }
    {
        // Regenerating right after a question deletes nothing and answers it.
        Fixture f;
        Seeder seed{f};
        seed.question("Still open?");
        f.tools->script(answerRound("Yes."));
        EXPECT_EQ(lines(f.run(f.request(AgentTurnKind::regenerate()))), (Lines{"started", "text:Yes.", "usage", "finished"}));
        const auto stored = f.stored();
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_EQ(stored[0].text(), "Still open?");
        EXPECT_EQ(f.tools->toolRequests().at(0).messages.at(0).content,
                  std::vector<LLMContentBlock>{LLMContentBlock::text("Still open?")});
    }
}

TEST(AgentCompactionTest, FoldsAllButTheLastSixQuestions) {
    Fixture f;
    f.settings->update([](AppSettings& s) { s.agent.contextCharacterBudget = 100; });
    Seeder seed{f};
    const auto chat = seedChat(seed, 8);
    f.tools->script(answerRound("Ok."));
    f.ask("Question 9");  // nine questions, over the budget

    const Conversation c = f.storedConversation();
    EXPECT_EQ(c.summary, "answer");
    EXPECT_EQ(c.summaryThrough, chat[5].id);  // the answer before the fourth question
    const auto summaries = f.tools->requests();
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(summaries[0].purpose, LLMPurpose::summarization);
    EXPECT_EQ(summaries[0].maxTokens, 4000);
    EXPECT_EQ(summaries[0].effort, LLMEffort::low);
    EXPECT_EQ(summaries[0].system->rfind("You compress the earlier part of a chat", 0), 0u);
    EXPECT_TRUE(summaries[0].includedSourceIDs.empty());
    EXPECT_EQ(summaries[0].messages.at(0).content,
              "Transcript to fold into the summary:\n<transcript>\nUser: Question 1\nAssistant: aaaaaaaaaa\nUser: "
              "Question 2\nAssistant: aaaaaaaaaa\nUser: Question 3\nAssistant: aaaaaaaaaa\n</transcript>");
    // The first request already starts at the new boundary, behind the summary.
    const auto first = f.tools->toolRequests().at(0);
    EXPECT_EQ(first.messages.at(0).content.at(0),
              LLMContentBlock::text("Summary of the earlier conversation:\nanswer"));
    EXPECT_EQ(first.messages.at(0).content.at(1), LLMContentBlock::text("Question 4"));
}

TEST(AgentCompactionTest, WhenNothingIsFolded) {
    struct Case {
        const char* name;
        int questions;
        int64_t budget;
        std::function<void(Fixture&)> change;
    } cases[] = {
        {"eight questions over the budget", 7, 10, nullptr},
        {"under the budget and at most forty messages", 12, 60000, nullptr},
        {"a blank summary", 8, 10, [](Fixture& f) { f.tools->completeText = " \n\n "; }},
        {"no summarisation provider", 8, 10,
         [](Fixture& f) { f.source->failFor(LLMPurpose::summarization, DaxelError::providerNotConfigured("none")); }},
        {"the summariser fails", 8, 10,
         [](Fixture& f) { f.tools->failure = std::make_exception_ptr(DaxelError::rateLimited("Cloudy")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.settings->update([&](AppSettings& s) { s.agent.contextCharacterBudget = c.budget; });
        Seeder seed{f};
        seedChat(seed, c.questions);
        if (c.change) c.change(f);
        f.tools->script(answerRound("Ok."));
        EXPECT_EQ(lines(f.ask("Last question")).back(), "finished");
        EXPECT_EQ(f.storedConversation().summary, std::nullopt);
        EXPECT_EQ(f.storedConversation().summaryThrough, std::nullopt);
    }
}

TEST(AgentCompactionTest, ManyShortMessagesAPreviousSummaryAndThinkingBlocks) {
    Fixture f;
    Seeder seed{f};
    const auto older = seedChat(seed, 2, 10, 101);
    f.conversation.summary = "Old summary.";
    f.conversation.summaryThrough = older.back().id;
    f.conversation = f.sqlite->updateConversation(f.conversation);
    const auto chat = seedChat(seed, 20);  // 40 counted messages in the window, then 2 more: over 40
    const auto thinking = JSONValue::object({{"type", "thinking"}, {"thinking", "hmm"}});
    const auto later = seed.add(ChatRole::assistant, {ChatContentBlock::providerOpaque(thinking), ChatContentBlock::text("x")});
    const auto kept = chat[chat.size() - 3];  // an answer after the sixth question from the end
    ChatMessage withThinking = kept;
    withThinking.blocks.insert(withThinking.blocks.begin(), ChatContentBlock::providerOpaque(thinking));
    f.sqlite->saveMessage(withThinking);
    ChatMessage earlyThinking = chat[1];
    earlyThinking.blocks.insert(earlyThinking.blocks.begin(), ChatContentBlock::providerOpaque(thinking));
    f.sqlite->saveMessage(earlyThinking);
    f.tools->script(answerRound("Ok."));
    f.ask("Question 20");

    const Conversation c = f.storedConversation();
    EXPECT_EQ(c.summary, "answer");
    const auto summaryRequest = f.tools->requests().at(0).messages.at(0).content;
    EXPECT_EQ(summaryRequest.rfind("Summary of the conversation before this part:\nOld summary.\n\nTranscript", 0), 0u);
    EXPECT_EQ(summaryRequest.find("Question 101"), std::string::npos);  // only what the old summary did not cover
    for (const auto& m : f.stored()) {
        if (m.id == kept.id || m.id == later.id) {
            EXPECT_FALSE(AgentHistory::hasThinking(m));
        }
        if (m.id == earlyThinking.id) {
            EXPECT_TRUE(AgentHistory::hasThinking(m));
        }
    }
}

TEST(AgentCompactionTest, ALongTranscriptKeepsItsEnd) {
    Fixture f;
    f.settings->update([](AppSettings& s) { s.agent.contextCharacterBudget = 10; });
    Seeder seed{f};
    seed.question("Question 0");
    seed.answer(std::string(70000, 'b') + "END");
    seedChat(seed, 7);
    f.tools->script(answerRound("Ok."));
    f.ask("Question 8");
    const std::string request = f.tools->requests().at(0).messages.at(0).content;
    const std::string open = "<transcript>\n";
    const size_t start = request.find(open) + open.size();
    const size_t end = request.find("\n</transcript>");
    const std::string transcript = request.substr(start, end - start);
    EXPECT_EQ(transcript.rfind("\u2026", 0), 0u);
    EXPECT_EQ(Text::graphemeCount(transcript), 60001u);
    EXPECT_NE(transcript.find("END\nUser: Question 1"), std::string::npos);
}

TEST(AgentTitlesTest, DeterministicThenRefined) {
    struct Case {
        const char* name;
        std::function<void(Fixture&)> change;
        std::string title;
        size_t titleRequests;
    } cases[] = {
        {"refined after the first answer", nullptr, "answer", 1},
        {"a refined title of one character is not taken", [](Fixture& f) { f.tools->completeText = "\"A.\""; },
         "When does Atlas launch", 1},
        {"a refused title is not taken", [](Fixture& f) { f.tools->completeText = "New chat"; }, "When does Atlas launch",
         1},
        {"no title request while each cloud send is confirmed",
         [](Fixture& f) { f.settings->update([](AppSettings& s) { s.privacy.confirmEachCloudSend = true; }); },
         "When does Atlas launch", 0},
        {"a title the user set stays",
         [](Fixture& f) {
             f.conversation.title = "Mine";
             f.conversation.isTitleUserSet = true;
             f.conversation = f.sqlite->updateConversation(f.conversation);
         },
         "Mine", 0},
        {"no deterministic title over another title, the refined one still comes",
         [](Fixture& f) {
             f.conversation.title = "Launch";
             f.conversation = f.sqlite->updateConversation(f.conversation);
         },
         "answer", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.generatesTitles = true;
        if (c.change) c.change(f);
        f.tools->script(answerRound("May 12."));
        EXPECT_EQ(lines(f.ask("When does Atlas launch? Tell me.")).back(), "finished");
        EXPECT_EQ(f.storedConversation().title, c.title);
        const auto requests = f.tools->requests();
        EXPECT_EQ(requests.size(), c.titleRequests);
        if (!requests.empty()) {
            EXPECT_EQ(requests[0].maxTokens, 1024);
            EXPECT_EQ(requests[0].messages.at(0).content, "User: When does Atlas launch? Tell me.\nAssistant: May 12.");
        }
    }
    // A second question gets no refined title.
    Fixture f;
    f.generatesTitles = true;
    f.tools->script(answerRound("One."));
    f.ask("First question");
    f.tools->script(answerRound("Two."));
    f.ask("Second question");
    EXPECT_EQ(f.tools->requests().size(), 1u);
}

TEST(ToolUsingAgentTest, ProfileLinesFromAboutYou) {
    Fixture f;
    auto about = std::make_shared<JSONAboutYouStore>(f.folder / "about-you.json", f.clock);
    for (const auto& [category, text] : std::vector<std::pair<AboutCategory, std::string>>{
             {AboutCategory::work, std::string(14, 'w')},      // "Work: " + 14 = 20
             {AboutCategory::identity, std::string(15, 'i')},  // "You: " + 15 = 20
             {AboutCategory::people, std::string(10, 'p')},    // 18: over a budget of 50
             {AboutCategory::goals, "G"}})                     // 8: would fit, not tried
        about->add(category, text, AboutFactOrigin::user, {}, std::nullopt);
    f.aboutYou = about;
    auto agent = f.agent();
    // In the store's order: by category.
    EXPECT_EQ(agent.profileLines(40, 50), (Lines{"You: " + std::string(15, 'i'), "Work: " + std::string(14, 'w')}));
    EXPECT_EQ(agent.profileLines(1, 2000).size(), 1u);
    f.settings->update([](AppSettings& s) { s.aboutYou.agentUses = false; });
    EXPECT_TRUE(agent.profileLines(40, 2000).empty());
    f.aboutYou = nullptr;
    EXPECT_TRUE(f.agent().profileLines(40, 2000).empty());

    // The lines open every question's context block.
    f.aboutYou = about;
    f.settings->update([](AppSettings& s) { s.aboutYou.agentUses = true; });
    f.tools->script(answerRound("Ok."));
    f.ask("Hi");
    const auto context = std::get<ChatContentBlock::ProviderOpaque>(f.stored()[0].blocks[0].value).json;
    EXPECT_NE(context.find("text")->stringValue()->find("\n- Work: " + std::string(14, 'w') + "\n"), std::string::npos);
}

TEST(ToolUsingAgentTest, ConversationsErrorsAndThePrompt) {
    Fixture f;
    auto agent = f.agent();
    const auto started = agent.startConversation(ConversationOrigin::mainWindow(), std::string(" claude-x \n"));
    EXPECT_EQ(started.modelID, "claude-x");
    EXPECT_EQ(started.title, "New chat");
    EXPECT_EQ(started.id.rawValue, Text::lowercased(started.id.rawValue));
    EXPECT_EQ(f.sqlite->conversation(started.id), started);
    EXPECT_EQ(agent.startConversation(ConversationOrigin::daxel(), std::string("  ")).modelID, std::nullopt);

    const auto e = [](auto error) { return std::make_exception_ptr(error); };
    EXPECT_TRUE(ToolUsingAgent::isCancellation(e(DaxelError::cancelled())));
    EXPECT_TRUE(ToolUsingAgent::isCancellation(e(CancellationError())));
    EXPECT_FALSE(ToolUsingAgent::isCancellation(e(DaxelError::cloudSendDeclined())));
    EXPECT_EQ(ToolUsingAgent::degrades(e(DaxelError::cloudSendDeclined())), RecallDegradation::sendDeclined());
    EXPECT_EQ(ToolUsingAgent::degrades(e(DaxelError::keychain(-25300))), RecallDegradation::noProvider());
    EXPECT_EQ(ToolUsingAgent::degrades(e(DaxelError::storage("x"))), std::nullopt);
    EXPECT_EQ(ToolUsingAgent::degrades(e(std::runtime_error("x"))), std::nullopt);

    const std::string key = "sk-ant-api03-" + std::string(40, 'Z');
    struct Case {
        std::exception_ptr error;
        AgentFailure failure;
    } cases[] = {
        {e(DaxelError::storage("disk full")), AgentFailure::storage("disk full")},
        {e(DaxelError::migrationFailed("v3")), AgentFailure::storage("v3")},
        {e(DaxelError::invalidModelOutput("x")), AgentFailure::modelUnavailable(RecallDegradation::unusableModelOutput())},
        {e(DaxelError::cloudSendDeclined()), AgentFailure::modelUnavailable(RecallDegradation::sendDeclined())},
        {e(DaxelError::cancelled()), AgentFailure::cancelled()},
        {e(DaxelError::invalidInput("Type a message first.")), AgentFailure::other("Type a message first.")},
        {e(AgentToolInputError("`q` is required.")), AgentFailure::other("`q` is required.")},
    };
    for (const auto& c : cases) EXPECT_EQ(AgentTurn::failure(c.error), c.failure);
    const auto foreign = AgentTurn::failure(e(std::runtime_error("leaked " + key)));
    const auto* other = std::get_if<AgentFailure::Other>(&foreign.value);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->message.find(key), std::string::npos);
    EXPECT_NE(other->message.find("[REDACTED:"), std::string::npos);

    EXPECT_NO_THROW(agent.verifyBundledPrompt());  // the prompt ships in the build tree
    auto missing = ToolUsingAgent::Services(agent.services());
    servicetest::PromptBundle empty(std::map<std::string, std::string>{});
    missing.promptBundle = empty.folder.path();
    EXPECT_THROW(ToolUsingAgent(missing).verifyBundledPrompt(), DaxelError);
    f.tools->script(answerRound("never"));
    Fixture g;
    g.tools->script(answerRound("never"));
    auto services = g.agent().services();
    services.promptBundle = empty.folder.path();
    auto stream = ToolUsingAgent(services).send(g.request(AgentTurnKind::send("Hi")));
    Lines got;
    while (auto ev = stream.next()) got.push_back(line(*ev));
    EXPECT_EQ(got.back(), "failed:" + encodeToJSON(AgentFailure::other(
                                          "The agent-system prompt is missing from the app bundle.")).compact());
    EXPECT_TRUE(g.tools->toolRequests().empty());
}

}  // namespace daxel::agentpathstest

namespace daxel::agentpathstest {

TEST(AgentSmoke, RealModelAnswersWithoutTools) {
    const auto server = testing::smokeServer();
    if (!server) GTEST_SKIP() << "set DAXEL_OPENAI_SMOKE_URL and DAXEL_OPENAI_SMOKE_MODEL to run";
    Fixture f;
    f.source->provider = std::make_shared<TransmissionGatedProvider>(server->provider, f.gate, f.ledger, f.clock,
                                                                     [s = f.settings] { return s->current().privacy; });
    f.source->modelID = server->model;
    const auto all = lines(f.ask("Reply with the single word: ok"));
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), "finished");
    EXPECT_FALSE(f.stored().back().text().empty());
    EXPECT_EQ(f.ledger->outcomes(), std::vector<std::string>{"sent"});
}

}  // namespace daxel::agentpathstest
