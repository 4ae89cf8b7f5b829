#include <atomic>

#include "DaxelAI/Agent/Tools/AgentToolDefinitions.hpp"
#include "DaxelAI/Agent/Tools/GetSourceTool.hpp"
#include "DaxelAI/Agent/Tools/StandardAgentTools.hpp"
#include "DaxelAITests/Agent/AgentTestSupport.hpp"
#include "DaxelAITests/Agent/ToolFixture.hpp"

namespace daxel::standardtoolstest {

using agenttest::Fixture;
using tooltest::Lines;

Lines names(const AgentToolRegistry& registry) {
    Lines out;
    for (const auto& d : registry.definitions()) out.push_back(d.name);
    return out;
}

/// A video service that reads nothing.
struct NoVideos final : VideoTranscriptProviding {
    bool supports(std::string_view) const override { return false; }
    VideoTranscript transcript(std::string_view, std::stop_token) override { throw VideoTranscriptError::unsupported(); }
};

struct CountingScreen {
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
    ScreenObservation observation() const {
        return [reads = reads] {
            ++*reads;
            CaptureObservation o;
            o.observedAt = tooltest::oct(12, 9);
            o.app = AppIdentity{"com.example.mail", "Mail", std::nullopt};
            o.visibleText = "Launch on Friday";
            return std::optional(o);
        };
    }
};

TEST(StandardAgentToolsTest, TheAgentsOwnToolsInOrderAndTheVideoToolOnlyWithAService) {
    const Lines seven{"search_memory",  "get_entity",      "recent_activity", "get_source",
                      "timeline",       "current_context", "propose_draft"};
    Fixture f;
    auto services = f.agent().services();
    services.tools.reset();
    const ToolUsingAgent withoutVideo(services);
    EXPECT_EQ(names(withoutVideo.tools()), seven);

    services.video = std::make_shared<NoVideos>();
    const ToolUsingAgent withVideo(services);
    Lines eight = seven;
    eight.push_back("get_video_transcript");
    EXPECT_EQ(names(withVideo.tools()), eight);
    // Each tool offers the definition the model is documented to read.
    EXPECT_EQ(withVideo.tools().definitions(), AgentToolDefinitions::all());

    // A registry given to the agent is used unchanged: no screen, voice or video tool added.
    services.tools = AgentToolRegistry({agenttest::evidenceTool("search_memory", {})});
    services.screenContext = CountingScreen().observation();
    EXPECT_EQ(names(ToolUsingAgent(services).tools()), Lines{"search_memory"});
    services.tools = AgentToolRegistry();
    EXPECT_TRUE(ToolUsingAgent(services).tools().tools.empty());
}

TEST(StandardAgentToolsTest, ScreenPermissionIsReadFromTheSettingsAtEveryCall) {
    Fixture f;
    CountingScreen screen;
    auto services = f.agent().services();
    services.tools.reset();
    services.screenContext = screen.observation();
    const ToolUsingAgent agent(services);
    const auto tool = agent.tools().tool(AgentToolName::currentContext);
    ASSERT_TRUE(tool);
    AgentToolContext context = tooltest::ToolStore().context();
    f.settings->update([](AppSettings& s) { s.agent.allowScreenContext = false; });

    EXPECT_EQ(tool->run(JSONValue::emptyObject(), context).displayResult, "Screen context is off");
    EXPECT_EQ(*screen.reads, 0);
    f.settings->update([](AppSettings& s) { s.agent.allowScreenContext = true; });
    EXPECT_EQ(tool->run(JSONValue::emptyObject(), context).displayResult, "Read the current window");
    EXPECT_EQ(*screen.reads, 1);
    f.settings->update([](AppSettings& s) { s.agent.allowScreenContext = false; });
    EXPECT_EQ(tool->run(JSONValue::emptyObject(), context).displayResult, "Screen context is off");
    EXPECT_EQ(*screen.reads, 1);
}

TEST(StandardAgentToolsTest, OneTurnSearchesTheStoreAndProposesACitedDraft) {
    Fixture f;
    tooltest::ToolStore memory;
    memory.fill();
    auto services = f.agent().services();
    services.tools.reset();
    services.store = memory.store;
    services.retriever = memory.retriever;

    f.tools->script(agenttest::toolRound("", {{"call-search", "search_memory"}},
                                         JSONValue::object({{"query", "beta rollout"}})));
    f.tools->script(agenttest::toolRound(
        "", {{"call-draft", "propose_draft"}},
        JSONValue::parse(R"({"purpose": "Reply to Zaz", "text": "We ship the beta on Friday [1].", "evidence": [1]})")));
    f.tools->script(agenttest::answerRound("The beta ships on Friday [1]."));

    auto stream = ToolUsingAgent(services).send(f.request(AgentTurnKind::send("When does the beta ship?")));
    std::vector<AgentEvent> events;
    while (auto e = stream.next()) events.push_back(std::move(*e));
    ASSERT_EQ(agenttest::line(events.back()), "finished");

    // The search result the model read numbers its evidence for the conversation.
    const auto requests = f.tools->toolRequests();
    ASSERT_EQ(requests.size(), 3u);
    const std::string second = encodeToJSON(requests[1].messages).compact();
    EXPECT_NE(second.find("[1] captured screen text"), std::string::npos) << second;
    EXPECT_EQ(second.find("\u27E6"), std::string::npos);

    const DraftProposal* draft = nullptr;
    for (const auto& e : events)
        if (const auto* d = std::get_if<AgentEvent::DraftProposed>(&e.value)) draft = &d->draft;
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->text, "We ship the beta on Friday.");
    EXPECT_EQ(draft->purpose, "Reply to Zaz");
    ASSERT_FALSE(draft->citations.empty());
    EXPECT_EQ(draft->citations.front().sourceRecordID.rawValue, "src-mail");

    const auto& reply = std::get<AgentEvent::Finished>(events.back().value).message;
    EXPECT_EQ(reply.text(), "The beta ships on Friday [1].");
    ASSERT_FALSE(reply.citations.empty());
    EXPECT_EQ(reply.citations.front().sourceRecordID.rawValue, "src-mail");
}

TEST(StandardAgentToolsTest, AStoreErrorFailsTheCallWithItsDescriptionAndAnInputErrorIsTheSentence) {
    Fixture f;
    f.registry = AgentToolRegistry({std::make_shared<GetSourceTool>(std::make_shared<servicetest::FailingSources>())});
    f.tools->script(agenttest::Round{
        {agenttest::Tool::toolUseReady("c1", "get_source", JSONValue::object({{"source_id", "src-1"}})),
         agenttest::Tool::toolUseReady("c2", "get_source", JSONValue::emptyObject()),
         agenttest::Tool::completed(agenttest::response(
             {LLMContentBlock::toolUse("c1", "get_source", JSONValue::object({{"source_id", "src-1"}})),
              LLMContentBlock::toolUse("c2", "get_source", JSONValue::emptyObject())},
             LLMStopReason::toolUse))},
        nullptr, false});
    f.tools->script(agenttest::answerRound("The source could not be read."));
    Lines finished;
    for (const auto& l : agenttest::lines(f.ask("Open it")))
        if (l.starts_with("tool=:")) finished.push_back(l);
    // Both steps show as failed; the model reads the store's error and the input sentence.
    EXPECT_EQ(finished, (Lines{"tool=:c1:failed", "tool=:c2:failed"}));
    const auto stored = f.stored();
    const auto& results = stored.at(2).blocks;
    const auto result = [&](size_t i) { return std::get<ChatContentBlock::ToolResultBlock>(results.at(i).value).result; };
    EXPECT_TRUE(result(0).isError);
    EXPECT_EQ(result(0).content, "The tool failed: " + AgentTurn::describe(std::make_exception_ptr(
                                                             DaxelError::storage("database disk image is malformed"))));
    EXPECT_TRUE(result(1).isError);
    EXPECT_EQ(result(1).content, "`source_id` is required and must be a non-empty string.");
}

}  // namespace daxel::standardtoolstest
