#include "DaxelAITests/Agent/AgentTestSupport.hpp"

namespace daxel::agenttest {

using Lines = std::vector<std::string>;

const ChatContentBlock* blockAt(const ChatMessage& m, size_t i) { return i < m.blocks.size() ? &m.blocks[i] : nullptr; }

/// Creation times strictly increase in store order.
void expectIncreasingStamps(const std::vector<ChatMessage>& messages) {
    for (size_t i = 1; i < messages.size(); ++i)
        EXPECT_LT(TurnStamps::millisecond(messages[i - 1].createdAt), TurnStamps::millisecond(messages[i].createdAt)) << i;
}

TEST(AgentTurnTest, PlainAnswer) {
    Fixture f;
    f.tools->script(Round{{Tool::textDelta("Hello "), Tool::textDelta("there [1]."),
                           Tool::completed(response({LLMContentBlock::text("Hello there [1].")}))},
                          nullptr, false});
    const auto events = f.ask("  What is new?  ");
    EXPECT_EQ(lines(events), (Lines{"user", "started", "text:Hello ", "text:there [1].", "usage", "finished"}));

    const auto stored = f.stored();
    ASSERT_EQ(stored.size(), 2u);
    const ChatMessage& question = stored[0];
    EXPECT_EQ(question.role, ChatRole::user);
    EXPECT_EQ(question.text(), "What is new?");
    ASSERT_EQ(question.blocks.size(), 2u);
    const auto& context = std::get<ChatContentBlock::ProviderOpaque>(question.blocks[0].value).json;
    EXPECT_EQ(*context.find("text")->stringValue(),
              "<context>\nNow: 2025-03-14 14:10 (Friday), Europe/Berlin\n</context>");
    const ChatMessage& reply = stored[1];
    EXPECT_EQ(reply.id, std::get<AgentEvent::AssistantMessageStarted>(events[1].value).messageID);
    EXPECT_EQ(reply.text(), "Hello there.");  // the model saw no evidence: the marker goes
    EXPECT_EQ(reply.status, ChatMessageStatus::complete());
    EXPECT_EQ(reply.usage, (LLMUsage{10, 5}));
    EXPECT_EQ(reply.modelID, "model-a");
    EXPECT_EQ(std::get<AgentEvent::Finished>(events.back().value).message, reply);
    expectIncreasingStamps(stored);
    EXPECT_NEAR(question.createdAt.unixSeconds(), Date(763650605).unixSeconds(), 0.0011);

    const auto requests = f.tools->toolRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].purpose, LLMPurpose::agentChat);
    EXPECT_EQ(requests[0].maxTokens, 32000);
    EXPECT_EQ(requests[0].effort, LLMEffort::medium);
    EXPECT_EQ(requests[0].system, AgentPrompt::system());
    ASSERT_EQ(requests[0].messages.size(), 1u);
    EXPECT_EQ(requests[0].messages[0].content.size(), 2u);  // the context block, then the question
    EXPECT_EQ(f.storedConversation().title, "What is new");
}

TEST(AgentTurnTest, TwoRoundsWithToolsSeparatedByABlankLine) {
    Fixture f;
    const Citation a = citation("s1"), b = citation("s2", "m1");
    f.registry.registerTool(evidenceTool("search_memory", {a, b, a}));
    f.tools->script(toolRound("Looking.", {{"c1", "search_memory"}}));
    f.tools->script(answerRound("Found [2] and [1, 2]."));
    const auto events = f.ask("Atlas?");
    EXPECT_EQ(lines(events), (Lines{"user", "started", "text:Looking.", "tool+:c1", "usage", "cite:s1", "cite:s2",
                                    "tool=:c1:succeeded", "text:\n\n", "text:Found [2] and [1, 2].", "usage",
                                    "finished"}));

    const auto stored = f.stored();
    ASSERT_EQ(stored.size(), 4u);
    const ChatMessage& round = stored[1];
    EXPECT_EQ(round.role, ChatRole::assistant);
    ASSERT_EQ(round.blocks.size(), 2u);
    EXPECT_EQ(round.blocks[0], ChatContentBlock::providerOpaque(AgentHistory::textObject("Looking.")));
    const auto& call = std::get<ChatContentBlock::ToolCallBlock>(round.blocks[1].value).call;
    EXPECT_EQ(call.status, ToolCallStatus::succeeded);
    EXPECT_EQ(call.displayTitle, "Running search_memory");
    EXPECT_EQ(call.displayResult, "Found");
    EXPECT_TRUE(call.finishedAt);
    const ChatMessage& carrier = stored[2];
    EXPECT_TRUE(carrier.isToolResultCarrier());
    const auto& result = std::get<ChatContentBlock::ToolResultBlock>(carrier.blocks.at(0).value).result;
    EXPECT_EQ(result.content, "Results:\n[1] excerpt of s1\n[2] excerpt of s2\n[1] excerpt of s1");
    EXPECT_EQ(result.citations, (std::vector<Citation>{a, b}));
    EXPECT_EQ(result.includedSourceIDs, (std::vector<TypedID<SourceRecord>>{a.sourceRecordID, b.sourceRecordID}));
    const ChatMessage& reply = stored[3];
    EXPECT_EQ(reply.text(), "Looking.\n\nFound [1] and [2][1].");
    EXPECT_EQ(reply.citations, (std::vector<Citation>{b, a}));
    EXPECT_EQ(reply.usage, (LLMUsage{20, 10}));
    expectIncreasingStamps(stored);

    // The second request carries the round and its results, and declares the sources shown.
    const auto requests = f.tools->toolRequests();
    ASSERT_EQ(requests.size(), 2u);
    ASSERT_EQ(requests[1].messages.size(), 3u);
    EXPECT_EQ(requests[1].messages[2].content.at(0),
              LLMContentBlock::toolResult("c1", result.content, false));
    EXPECT_EQ(requests[1].includedSourceIDs, result.includedSourceIDs);
    EXPECT_TRUE(requests[0].includedSourceIDs.empty());
    const auto sent = f.ledger->transmissions(10, std::nullopt);
    ASSERT_EQ(sent.size(), 2u);
    // The ledger keeps what each request declared (both rows share the fixed clock's time).
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [&](const OutboundTransmission& t) { return t.includedSourceIDs == result.includedSourceIDs; }),
              1);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const OutboundTransmission& t) { return t.includedSourceIDs.empty(); }),
              1);
}

TEST(AgentTurnTest, BudgetConcurrencyAndUnknownTools) {
    Fixture f;
    Concurrency concurrency;
    concurrency.total = 8;
    f.registry.registerTool(std::make_shared<ScriptedTool>("work", [&](const JSONValue&, const AgentToolContext&) {
        concurrency.enter();
        concurrency.leave();
        return evidence({}, "Done");
    }));
    std::vector<std::pair<std::string, std::string>> calls;
    for (int i = 1; i <= 10; ++i) {
        calls.emplace_back("w" + std::to_string(i), "work");
        if (i == 3) calls.emplace_back("u1", "nope");
    }
    f.tools->script(toolRound("", calls));
    f.tools->script(toolRound("", {{"w11", "work"}}));
    f.tools->script(answerRound("Done."));
    const auto events = f.ask("Do it all");

    EXPECT_EQ(concurrency.most, 4);
    Lines finished;
    for (const auto& l : lines(events))
        if (l.rfind("tool=:", 0) == 0) finished.push_back(l);
    EXPECT_EQ(finished, (Lines{"tool=:w1:succeeded", "tool=:w2:succeeded", "tool=:w3:succeeded", "tool=:u1:failed",
                               "tool=:w4:succeeded", "tool=:w5:succeeded", "tool=:w6:succeeded", "tool=:w7:succeeded",
                               "tool=:w8:succeeded", "tool=:w9:skipped_budget", "tool=:w10:skipped_budget",
                               "tool=:w11:skipped_budget"}));
    const auto stored = f.stored();
    ASSERT_EQ(stored.size(), 6u);
    const auto& results = stored[2].blocks;
    ASSERT_EQ(results.size(), 11u);
    const auto content = [&](size_t i) { return std::get<ChatContentBlock::ToolResultBlock>(results[i].value).result; };
    EXPECT_EQ(content(3).content, "Unknown tool `nope`. Available tools: work.");
    EXPECT_TRUE(content(3).isError);
    EXPECT_EQ(content(10).content, "Tool budget for this turn is used up; answer with what you have.");
    const auto& skipped = std::get<ChatContentBlock::ToolCallBlock>(stored[1].blocks[10].value).call;
    EXPECT_EQ(skipped.displayResult, "Skipped: step limit");
}

TEST(AgentTurnTest, ToolErrorsGoBackToTheModel) {
    Fixture f;
    f.registry.registerTool(std::make_shared<ScriptedTool>("bad_input", [](const JSONValue&, const AgentToolContext&) -> AgentToolOutput {
        throw AgentToolInputError("`query` is required and must be a non-empty string.");
    }));
    f.registry.registerTool(std::make_shared<ScriptedTool>("broken", [](const JSONValue&, const AgentToolContext&) -> AgentToolOutput {
        throw DaxelError::storage("database is locked");
    }));
    f.tools->script(toolRound("", {{"c1", "bad_input"}, {"c2", "broken"}}));
    f.tools->script(answerRound("Sorry."));
    const auto events = f.ask("Try");
    EXPECT_EQ(lines(events).back(), "finished");
    const auto stored = f.stored();
    const auto result = [&](size_t i) { return std::get<ChatContentBlock::ToolResultBlock>(stored[2].blocks.at(i).value).result; };
    EXPECT_EQ(result(0).content, "The tool failed: `query` is required and must be a non-empty string.");
    EXPECT_EQ(result(1).content, "The tool failed: " + std::string(DaxelError::storage("database is locked").what()));
    EXPECT_TRUE(result(0).isError && result(1).isError);
    const auto& call = std::get<ChatContentBlock::ToolCallBlock>(stored[1].blocks.at(0).value).call;
    EXPECT_EQ(call.status, ToolCallStatus::failed);
    EXPECT_EQ(call.displayResult, "Failed");
}

TEST(AgentTurnTest, RefusalAfterText) {
    Fixture f;
    f.tools->script(Round{{Tool::textDelta("I would"), Tool::completed(response({}, LLMStopReason::refusal))}, nullptr, false});
    const auto events = f.ask("Something");
    EXPECT_EQ(lines(events), (Lines{"user", "started", "text:I would", "usage", "failed:{\"refused\":{}}"}));
    const auto reply = f.stored().back();
    EXPECT_EQ(reply.blocks, std::vector<ChatContentBlock>{ChatContentBlock::text("I would")});
    EXPECT_EQ(reply.status, ChatMessageStatus::failed("The model declined this request."));
    EXPECT_TRUE(reply.followUpSuggestions.empty());
}

TEST(AgentTurnTest, StepLimitClosesWithTheNoteAfterTheSixthRequest) {
    Fixture f;
    f.registry.registerTool(evidenceTool("search_memory", {}));
    f.settings->update([](AppSettings& s) { s.agent.maxToolCallsPerTurn = 20; });
    for (int i = 1; i <= 7; ++i) f.tools->script(toolRound("", {{"c" + std::to_string(i), "search_memory"}}));
    const auto events = f.ask("Keep going");
    EXPECT_EQ(f.tools->toolRequests().size(), 6u);
    const std::string note(AgentTurn::stepLimitNote);
    const auto all = lines(events);
    EXPECT_EQ(all[all.size() - 2], "text:" + note);
    EXPECT_EQ(all.back(), "finished");
    const auto reply = f.stored().back();
    EXPECT_EQ(reply.blocks, (std::vector<ChatContentBlock>{ChatContentBlock::providerOpaque(AgentHistory::textObject(note)),
                                                           ChatContentBlock::text(note)}));
    EXPECT_EQ(f.stored().size(), 2u + 12 + 1 - 1);  // question, six rounds with results, reply
}

TEST(AgentTurnTest, ProviderFailures) {
    struct Case {
        const char* name;
        std::vector<Round> rounds;
        Lines expected;
        std::optional<ChatMessageStatus> status;  // none: failed, whatever the text
        std::string shown;
        bool ungated = false;
    } cases[] = {
        {"a stream without its end after text, from a provider that does not report it",
         {Round{{Tool::textDelta("Part")}, nullptr, false}},
         {"user", "started", "text:Part",
          "failed:" + encodeToJSON(AgentFailure::modelUnavailable(RecallDegradation::providerUnavailable(
                                       "Cloudy", "the reply ended without completing")))
                          .compact()},
         ChatMessageStatus::failed(DaxelError::providerUnavailable("Cloudy", "the reply ended without completing").what()),
         "Part",
         true},
        {"a stream without its end before any text fails rather than degrades",
         {Round{{}, nullptr, false}},
         {"user", "started",
          "failed:" + encodeToJSON(AgentFailure::modelUnavailable(RecallDegradation::providerUnavailable(
                                       "Cloudy", "the reply ended without completing")))
                          .compact()},
         ChatMessageStatus::failed(DaxelError::providerUnavailable("Cloudy", "the reply ended without completing").what()),
         "",
         true},
        {"a stream without its end after text (the gate reports it)",
         {Round{{Tool::textDelta("Part")}, nullptr, false}},
         {"user", "started", "text:Part",
          "failed:" + encodeToJSON(AgentFailure::modelUnavailable(RecallDegradation::unusableModelOutput())).compact()},
         std::nullopt,
         "Part"},
        {"an error after the first request",
         {toolRound("Looking.", {{"c1", "search_memory"}}),
          Round{{}, std::make_exception_ptr(DaxelError::rateLimited("Cloudy")), false}},
         {"user", "started", "text:Looking.", "tool+:c1", "usage", "tool=:c1:succeeded",
          "failed:" + encodeToJSON(AgentFailure::modelUnavailable(RecallDegradation::rateLimited("Cloudy"))).compact()},
         ChatMessageStatus::failed(DaxelError::rateLimited("Cloudy").what()),
         "Looking."},
        {"an error that is no provider problem, on the first request",
         {Round{{}, std::make_exception_ptr(DaxelError::invalidModelOutput("bad")), false}},
         {"user", "started",
          "failed:" + encodeToJSON(AgentFailure::modelUnavailable(RecallDegradation::unusableModelOutput())).compact()},
         ChatMessageStatus::failed(DaxelError::invalidModelOutput("bad").what()),
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.registry.registerTool(evidenceTool("search_memory", {}));
        for (const auto& r : c.rounds) f.tools->script(r);
        if (c.ungated) f.source->provider = f.tools;
        EXPECT_EQ(lines(f.ask("Question")), c.expected);
        const auto reply = f.stored().back();
        if (c.status)
            EXPECT_EQ(reply.status, *c.status);
        else
            EXPECT_TRUE(std::holds_alternative<ChatMessageStatus::Failed>(reply.status.value));
        EXPECT_EQ(reply.text(), c.shown);
    }
}

/// A reply that broke off after the model began it (a tool call announced, no text yet) is no
/// model that could not be used: the turn fails with the provider's error, keeps nothing as a
/// complete answer, and the tool it never ran is stored cancelled or not at all.
TEST(AgentTurnTest, AStreamCutAfterAToolCallFailsInsteadOfFallingBack) {
    const DaxelError cut = DaxelError::providerUnavailable("Cloudy", "the response stream ended early");
    Fixture f;
    f.registry.registerTool(evidenceTool("search_memory", {}));
    f.tools->script(Round{{Tool::toolUseStarted("c1", "search_memory"),
                           Tool::toolUseReady("c1", "search_memory", JSONValue::object({{"query", "boat"}}))},
                          std::make_exception_ptr(cut), false});
    const auto events = f.ask("Where is the boat?");
    EXPECT_EQ(lines(events),
              (Lines{"user", "started", "tool+:c1",
                     "failed:" + encodeToJSON(AgentFailure::modelUnavailable(
                                                  RecallDegradation::providerUnavailable("Cloudy", "the response stream ended early")))
                                     .compact()}));
    const ChatMessage reply = f.stored().back();
    EXPECT_EQ(reply.status, ChatMessageStatus::failed(cut.what()));
    EXPECT_EQ(reply.degradation, std::nullopt);
    EXPECT_TRUE(f.retriever->queries.empty()) << "no fallback retrieval";
}

/// The question reaches the model, and the chat, with the secrets in it redacted.
TEST(AgentTurnTest, TheStoredAndSentQuestionHoldsNoSecret) {
    Fixture f;
    f.tools->script(Round{{Tool::textDelta("Noted."), Tool::completed(response({LLMContentBlock::text("Noted.")}))}, nullptr, false});
    f.ask("Keep AKIAIOSFODNN7EXAMPLE and sk-ant-api03-abcdefghijklmnopqrstuvwxyz0123 safe");
    const std::string redacted = "Keep [REDACTED:aws_access_key] and [REDACTED:api_key] safe";
    EXPECT_EQ(f.stored().front().text(), redacted);
    const auto requests = f.tools->toolRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(std::get<LLMContentBlock::Text>(requests[0].messages.at(0).content.back().value).text, redacted);
}

TEST(AgentTurnTest, FirstRequestProviderProblemDegradesWithTheClosestSources) {
    Fixture f;
    f.memory->insertSource(servicetest::record("s1", "The Atlas launch is on May 12."));
    f.memory->insertSource(servicetest::record("s2", "Secret chat", "Chat", "com.example.chat"));
    f.settings->update([](AppSettings& s) { s.capture.excludedBundleIDs.insert("com.example.chat"); });
    f.retriever->answer.items = {servicetest::sourceItem("s1", "The Atlas launch"), servicetest::sourceItem("s2", "Secret"),
                                 servicetest::sourceItem("s1", "The Atlas launch")};
    f.tools->script(Round{{}, std::make_exception_ptr(DaxelError::providerRejected("Cloudy", 401, "bad key")), false});
    const auto events = f.ask("When is the launch?");
    EXPECT_EQ(lines(events), (Lines{"user", "started", "degraded", "cite:s1", "finished"}));
    const auto reply = f.stored().back();
    // Without the application's own words, the reply says no model answered and lists the match.
    ASSERT_EQ(reply.blocks.size(), 1u);
    EXPECT_EQ(reply.text().rfind("No model answered this question. Matching memories:\n- ", 0), 0u) << reply.text();
    EXPECT_NE(reply.text().find(reply.citations.at(0).excerpt), std::string::npos) << reply.text();
    EXPECT_EQ(reply.degradation, RecallDegradation::providerRejected("Cloudy", 401, "bad key"));
    ASSERT_EQ(reply.citations.size(), 1u);
    EXPECT_EQ(reply.citations[0].sourceRecordID.rawValue, "s1");
    EXPECT_EQ(reply.status, ChatMessageStatus::complete());
    ASSERT_EQ(f.retriever->queries.size(), 1u);
    EXPECT_EQ(f.retriever->queries[0], (RetrievalQuery{"When is the launch?", SearchFilters::unfiltered(), 8, 1, 50}));
    EXPECT_EQ(f.storedConversation().title, "When is the launch");
}

/// A question no model answered is part of the conversation: stored with what the user saw, and
/// sent as it was with the next question once a model answers.
TEST(AgentTurnTest, TheFallbackReplyIsStoredAsShownAndTheNextTurnSendsIt) {
    Fixture f;
    f.memory->insertSource(servicetest::record("s1", "Sam promised the report by Friday."));
    f.retriever->answer.items = {servicetest::sourceItem("s1", "Sam promised the report")};
    std::vector<std::pair<RecallDegradation, std::size_t>> asked;
    f.fallbackText = [&](const RecallDegradation& reason, const std::vector<Citation>& citations) {
        asked.emplace_back(reason, citations.size());
        return "No AI model is set up. Showing matching memories instead.\n\nSam promised the report";
    };
    f.source->failFor(LLMPurpose::agentChat, DaxelError::providerNotConfigured("none"));
    EXPECT_EQ(lines(f.ask("What did Sam promise?")), (Lines{"user", "started", "degraded", "cite:s1", "finished"}));
    EXPECT_EQ(asked, (std::vector<std::pair<RecallDegradation, std::size_t>>{{RecallDegradation::noProvider(), 1}}));
    const std::string shown = "No AI model is set up. Showing matching memories instead.\n\nSam promised the report";
    EXPECT_EQ(f.stored().back().text(), shown);
    EXPECT_EQ(f.stored().back().status, ChatMessageStatus::complete());

    // A provider is added; the follow-up reaches it after the first question and its fallback.
    {
        std::lock_guard lock(f.source->mutex);
        f.source->failures.clear();
    }
    f.tools->script(Round{{Tool::textDelta("By Friday."), Tool::completed(response({LLMContentBlock::text("By Friday.")}))},
                          nullptr, false});
    f.ask("And by when?");
    const auto requests = f.tools->toolRequests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& messages = requests[0].messages;
    ASSERT_EQ(messages.size(), 3u);
    const auto texts = [](const LLMBlockMessage& m) {
        std::string out;
        for (const auto& b : m.content)
            if (auto* t = std::get_if<LLMContentBlock::Text>(&b.value)) out += t->text + "|";
        return out;
    };
    EXPECT_EQ(messages[0].role, LLMRole::user);
    EXPECT_NE(texts(messages[0]).find("What did Sam promise?"), std::string::npos) << texts(messages[0]);
    EXPECT_EQ(messages[1].role, LLMRole::assistant);
    EXPECT_EQ(texts(messages[1]), shown + "|");
    EXPECT_EQ(messages[2].role, LLMRole::user);
    EXPECT_NE(texts(messages[2]).find("And by when?"), std::string::npos) << texts(messages[2]);
}

TEST(AgentTurnTest, UnresolvableProviderAndDeclinedSendsDegrade) {
    {
        Fixture f;
        f.source->failFor(LLMPurpose::agentChat, DaxelError::providerNotConfigured("none"));
        f.retriever->failure = std::make_exception_ptr(DaxelError::storage("gone"));
        EXPECT_EQ(lines(f.ask("Hi")), (Lines{"user", "started", "degraded", "finished"}));
        EXPECT_EQ(f.stored().back().degradation, RecallDegradation::noProvider());
        EXPECT_TRUE(f.stored().back().citations.empty());
    }
    {
        Fixture f(true, gatetest::descriptor(false));
        f.gate->answer = false;
        f.settings->update([](AppSettings& s) { s.privacy.confirmEachCloudSend = true; });
        EXPECT_EQ(lines(f.ask("Hi")), (Lines{"user", "started", "degraded", "finished"}));
        EXPECT_EQ(f.stored().back().degradation, RecallDegradation::sendDeclined());
        EXPECT_EQ(f.ledger->outcomes(), Lines{"declined_by_user"});
        EXPECT_TRUE(f.tools->toolRequests().empty());
    }
}

TEST(AgentTurnTest, PreparationFailures) {
    struct Case {
        const char* name;
        std::function<AgentTurnRequest(Fixture&)> request;
        std::string failure;
    } cases[] = {
        {"conversation not found",
         [](Fixture& f) {
             auto r = f.request(AgentTurnKind::send("Hi"));
             r.conversationID = TypedID<Conversation>("missing");
             return r;
         },
         encodeToJSON(AgentFailure::storage(DaxelError::notFound("conversation", "missing").what())).compact()},
        {"blank question", [](Fixture& f) { return f.request(AgentTurnKind::send(" \n\t")); },
         encodeToJSON(AgentFailure::other("Type a message first.")).compact()},
        {"nothing to edit", [](Fixture& f) { return f.request(AgentTurnKind::editLastUserMessage("New")); },
         encodeToJSON(AgentFailure::other("There is no message to edit.")).compact()},
        {"nothing to regenerate", [](Fixture& f) { return f.request(AgentTurnKind::regenerate()); },
         encodeToJSON(AgentFailure::other("There is nothing to regenerate yet.")).compact()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        EXPECT_EQ(lines(f.run(c.request(f))), Lines{"failed:" + c.failure});
        EXPECT_TRUE(f.stored().empty());
        EXPECT_TRUE(f.tools->toolRequests().empty());
    }
}

TEST(AgentTurnTest, EditAndRegenerate) {
    Fixture f;
    f.registry.registerTool(evidenceTool("search_memory", {citation("s1")}));
    f.tools->script(answerRound("First answer."));
    f.ask("First question");
    f.tools->script(toolRound("", {{"c1", "search_memory"}}));
    f.tools->script(answerRound("Second answer."));
    f.ask("Second question");
    ASSERT_EQ(f.stored().size(), 6u);

    // Regenerate: everything after the last real question goes, the question stays.
    f.tools->script(answerRound("Again."));
    EXPECT_EQ(lines(f.run(f.request(AgentTurnKind::regenerate()))),
              (Lines{"started", "text:Again.", "usage", "finished"}));
    auto stored = f.stored();
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[2].text(), "Second question");
    EXPECT_EQ(stored[3].text(), "Again.");
    const auto lastRequest = f.tools->toolRequests().back();
    EXPECT_EQ(lastRequest.messages.size(), 3u);  // first question, its answer, the second question

    // Edit: the last question and what follows are replaced.
    f.tools->script(answerRound("Edited answer."));
    EXPECT_EQ(lines(f.run(f.request(AgentTurnKind::editLastUserMessage("Changed question")))),
              (Lines{"user", "started", "text:Edited answer.", "usage", "finished"}));
    stored = f.stored();
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[2].text(), "Changed question");
    EXPECT_EQ(stored[3].text(), "Edited answer.");
    expectIncreasingStamps(stored);

    // A blank edit deletes nothing.
    EXPECT_EQ(lines(f.run(f.request(AgentTurnKind::editLastUserMessage("  ")))),
              Lines{"failed:" + encodeToJSON(AgentFailure::other("Type a message first.")).compact()});
    EXPECT_EQ(f.stored().size(), 4u);
}

TEST(AgentTurnTest, ModelChoice) {
    struct Case {
        ProviderKind kind;
        std::optional<std::string> requested, conversation, fallback;
        std::string expected;
    } cases[] = {
        {ProviderKind::anthropic, " claude-x ", std::nullopt, std::nullopt, "claude-x"},
        // The request's id becomes the conversation's before the choice.
        {ProviderKind::anthropic, "gpt-4o", "claude-conv", "claude-default", "claude-default"},
        {ProviderKind::anthropic, std::nullopt, "claude-conv", "claude-default", "claude-conv"},
        {ProviderKind::anthropic, "gpt-4o", std::nullopt, "claude-default", "claude-default"},
        {ProviderKind::anthropic, "gpt-4o", std::nullopt, "llama", "model-a"},
        {ProviderKind::openAICompatible, std::nullopt, "llama3", std::nullopt, "llama3"},
        {ProviderKind::openAICompatible, "claude-x", "llama3", std::nullopt, "model-a"},
        {ProviderKind::openAICompatible, "   ", std::nullopt, "qwen", "qwen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        auto d = gatetest::descriptor(false);
        d.kind = c.kind;
        Fixture f(true, d);
        if (c.conversation) {
            f.conversation.modelID = c.conversation;
            f.conversation = f.sqlite->updateConversation(f.conversation);
        }
        f.settings->update([&](AppSettings& s) { s.agent.defaultModelID = c.fallback; });
        f.tools->script(answerRound("Ok."));
        f.run(f.request(AgentTurnKind::send("Hi"), c.requested));
        ASSERT_EQ(f.tools->toolRequests().size(), 1u);
        EXPECT_EQ(f.tools->toolRequests()[0].modelID, c.expected);
        // A request's model id (when not blank) is kept on the conversation.
        const auto trimmed = Text::trimmedNonEmpty(c.requested);
        EXPECT_EQ(f.storedConversation().modelID, trimmed ? trimmed : c.conversation);
    }
}

TEST(AgentTurnTest, CancelWhileToolsRunSavesTheRoundAndTheReply) {
    Fixture f;
    Gate gate;
    f.registry.registerTool(std::make_shared<ScriptedTool>("slow", [&](const JSONValue&, const AgentToolContext& context) {
        gate.pass(context.stopToken);
        return evidence({});
    }));
    f.registry.registerTool(evidenceTool("quick", {citation("s1")}));
    f.tools->script(toolRound("Checking.", {{"c1", "slow"}, {"c2", "quick"}}));
    AgentTurnRequest request = f.request(AgentTurnKind::send("Slow one"));
    std::mutex mutex;
    std::vector<AgentEvent> events;
    std::stop_source stop;
    AgentTurn turn(f.agent(), request, [&](AgentEvent e) {
        std::lock_guard lock(mutex);
        events.push_back(std::move(e));
    });
    std::thread runner([&] { turn.run(stop.get_token()); });
    gate.waitUntilEntered();
    stop.request_stop();
    runner.join();

    EXPECT_EQ(lines(events), (Lines{"user", "started", "text:Checking.", "tool+:c1", "tool+:c2", "usage",
                                    "failed:{\"cancelled\":{}}"}));
    const auto stored = f.stored();
    ASSERT_EQ(stored.size(), 3u);  // question, the round, the reply; no results
    const ChatMessage& round = stored[1];
    const ChatMessage& reply = stored[2];
    for (size_t i : {1u, 2u}) {
        const auto& call = std::get<ChatContentBlock::ToolCallBlock>(round.blocks.at(i).value).call;
        EXPECT_EQ(call.status, ToolCallStatus::cancelled);
        ASSERT_TRUE(call.finishedAt);
        EXPECT_NEAR(call.finishedAt->unixSeconds(), reply.createdAt.unixSeconds(), 0.0011);
    }
    EXPECT_EQ(reply.status, ChatMessageStatus::cancelled());
    EXPECT_EQ(reply.blocks, (std::vector<ChatContentBlock>{ChatContentBlock::providerOpaque(AgentHistory::textObject("Checking.")),
                                                           ChatContentBlock::text("Checking.")}));
}

TEST(AgentTurnTest, DroppingTheStreamCancelsTheTurn) {
    Fixture f;
    f.tools->script(Round{{Tool::textDelta("Thinking")}, nullptr, true});
    {
        auto stream = f.agent().send(f.request(AgentTurnKind::send("Hold on")));
        while (auto e = stream.next())
            if (std::holds_alternative<AgentEvent::TextDelta>(e->value)) break;
    }  // the consumer leaves; leaving waits for the turn to store what it has
    const auto reply = f.stored().back();
    EXPECT_EQ(reply.status, ChatMessageStatus::cancelled());
    EXPECT_EQ(reply.blocks, (std::vector<ChatContentBlock>{ChatContentBlock::providerOpaque(AgentHistory::textObject("Thinking")),
                                                           ChatContentBlock::text("Thinking")}));
    EXPECT_EQ(f.ledger->outcomes(), Lines{"failed"});
}

TEST(AgentTurnTest, DraftsAreCompletedAndStored) {
    Fixture f;
    const Citation a = citation("s1");
    f.registry.registerTool(evidenceTool("search_memory", {a}));
    f.registry.registerTool(std::make_shared<ScriptedTool>("propose_draft", [](const JSONValue& input, const AgentToolContext&) {
        AgentToolOutputBuilder b;
        b.lines.push_back("Draft ready.");
        return b.output("Draft", DraftProposal{*input.find("text")->stringValue(), "Reply", std::nullopt, {}});
    }));
    f.tools->script(toolRound("", {{"c1", "search_memory"}}));
    f.tools->script(toolRound("", {{"c2", "propose_draft"}},
                              JSONValue::parse(R"({"text": "See you", "evidence": [1, 1, 2.9, 99999999999999999999999, 7, "x"]})")));
    f.tools->script(Round{{Tool::completed(response({}))}, nullptr, false});
    const auto events = f.ask("Draft a reply");
    const auto all = lines(events);
    EXPECT_NE(std::find(all.begin(), all.end(), "draft:See you"), all.end());
    const auto reply = f.stored().back();
    ASSERT_EQ(reply.blocks.size(), 2u);
    EXPECT_EQ(reply.blocks[0], ChatContentBlock::text(""));  // an empty answer with a draft keeps it empty
    const auto& draft = std::get<ChatContentBlock::Draft>(reply.blocks[1].value).draft;
    EXPECT_EQ(draft.citations, std::vector<Citation>{a});
}

TEST(AgentTurnTest, EmptyAnswerWithoutDraftGetsTheFixedText) {
    Fixture f;
    f.tools->script(Round{{Tool::completed(response({}, LLMStopReason::toolUse))}, nullptr, false});
    f.ask("Anything");
    EXPECT_EQ(f.stored().back().text(), AgentTurn::emptyAnswer);
}

TEST(AgentTurnTest, AnEqualReadyInputIsAnnouncedOnce) {
    Fixture f;
    f.registry.registerTool(evidenceTool("search_memory", {}));
    Round round = toolRound("", {{"c1", "search_memory"}, {"c2", "search_memory"}});
    // c2 was announced with another input than the one the response carries.
    round.events[1] = Tool::toolUseReady("c2", "search_memory", JSONValue::object({{"query", "draft"}}));
    f.tools->script(round);
    f.tools->script(answerRound("Ok."));
    const auto all = lines(f.ask("Twice"));
    EXPECT_EQ(std::count(all.begin(), all.end(), "tool+:c1"), 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), "tool+:c2"), 2);
}

TEST(TurnStampsTest, StrictlyIncreasingWhateverTheClockDoes) {
    auto clock = std::make_shared<FixedWallClock>(Date::fromUnixSeconds(1000.0004));
    TurnStamps stamps{clock, std::nullopt};
    // The middle of each millisecond handed out (to the precision of a date).
    EXPECT_NEAR(stamps.next().unixSeconds(), 1000.0005, 1e-6);
    EXPECT_NEAR(stamps.next().unixSeconds(), 1000.0015, 1e-6);  // same millisecond
    clock->set(Date::fromUnixSeconds(900));                      // backwards
    const Date third = stamps.next();
    EXPECT_NEAR(third.unixSeconds(), 1000.0025, 1e-6);
    EXPECT_EQ(TurnStamps::millisecond(third), 1000002);
    clock->set(Date::fromUnixSeconds(2000.25));
    EXPECT_NEAR(stamps.next().unixSeconds(), 2000.2505, 1e-6);
    TurnStamps behind{clock, TurnStamps::millisecond(Date::fromUnixSeconds(3000))};
    EXPECT_EQ(TurnStamps::millisecond(behind.next()), 3000001);
}

TEST(AgentTurnTest, NewMessagesFollowTheNewestStoredOneWhenTheClockIsBehind) {
    Fixture f;
    f.tools->script(answerRound("One."));
    f.ask("First");
    f.clock->advance(-3600);
    f.tools->script(answerRound("Two."));
    f.ask("Second");
    const auto stored = f.stored();
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[2].text(), "Second");
    expectIncreasingStamps(stored);
}

}  // namespace daxel::agenttest
