// One chat turn through the real tool-using agent: a scripted model behind the real gate, a real
// tool round with citations, and the memory database as conversation store. What the chat
// folded live must equal what it would show after reading the stored messages back.

#include "DaxelAITests/Agent/AgentTestSupport.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelUI/Chat/ViewModels/ChatViewModel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace daxel::ui {
namespace {

using namespace agenttest;

TEST(ChatAgentTurnTest, aRealAgentTurnFoldsLiveIntoWhatItsStoredMessagesBuild) {
    Fixture f;
    f.registry.registerTool(evidenceTool("search_memory", {citation("s1"), citation("s2", "m1")}));
    f.tools->script(toolRound("Looking.", {{"c1", "search_memory"}}));
    f.tools->script(answerRound("Found [2] and [1]."));

    ManualMainActor main;
    auto scheduler = std::make_shared<VirtualScheduler>();
    ChatDependencies d{std::make_shared<ToolUsingAgent>(f.agent().services()),
                       f.sqlite,
                       f.memory,
                       f.settings,
                       nullptr,
                       nullptr,
                       f.clock,
                       std::chrono::milliseconds(33),
                       &main,
                       scheduler,
                       nullptr};
    auto chat = std::make_shared<ChatViewModel>(d, ConversationOrigin::daxel(), f.conversation);
    std::vector<std::string> announced;
    chat->actions.announce = [&](const std::string& line) { announced.push_back(line); };
    chat->load();
    main.drainUntilIdle();

    chat->setComposerText("Atlas?");
    chat->send();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (*chat->isStreaming() && std::chrono::steady_clock::now() < deadline) {
        main.drain();
        std::this_thread::yield();
    }
    main.drainUntilIdle();
    ASSERT_FALSE(*chat->isStreaming());
    EXPECT_FALSE(chat->notice()->has_value());

    const ChatTranscript stored = ChatTranscript::build(f.stored());
    ASSERT_EQ(stored.turns.size(), 2u);
    ASSERT_EQ(chat->transcript().turns.size(), stored.turns.size());
    for (std::size_t i = 0; i < stored.turns.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(chat->transcript().turns[i].segments, stored.turns[i].segments);
        EXPECT_EQ(chat->transcript().turns[i].citations, stored.turns[i].citations);
        EXPECT_EQ(chat->transcript().turns[i].state, stored.turns[i].state);
        EXPECT_EQ(chat->transcript().turns[i].followUps, stored.turns[i].followUps);
        EXPECT_EQ(chat->transcript().turns[i].modelID, stored.turns[i].modelID);
        EXPECT_EQ(chat->transcript().turns[i].degradation, stored.turns[i].degradation);
    }
    const ChatTurn& answer = chat->transcript().turns.back();
    EXPECT_EQ(answer.toolSteps().size(), 1u);
    EXPECT_EQ(answer.citations.size(), 2u);
    EXPECT_EQ(answer.text(), "Looking.\n\nFound [1] and [2].") << "the round's text is shown once";
    // Two model responses of 10 tokens in and 5 out. (Read back, the answer is keyed by its
    // first stored message and its count adds the round's own usage to the reply's total.)
    EXPECT_EQ(answer.usage, (LLMUsage{20, 10}));
    EXPECT_EQ(chat->transcript().turns[0], stored.turns[0]);
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.back().rfind("Daxel said: ", 0), 0u);
    EXPECT_TRUE(announced.back().ends_with(". 2 sources.")) << "the count after the answer's own full stop: " << announced.back();
}

}  // namespace
}  // namespace daxel::ui
