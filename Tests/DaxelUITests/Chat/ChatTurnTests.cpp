#include "DaxelUITests/Chat/ChatWorld.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace daxel::ui {
namespace {

using namespace chatworld;
using Ending = ScriptedAgent::Ending;

class ChatTurnTest : public ::testing::Test {
protected:
    ChatWorld world;
    std::shared_ptr<ChatSessionStore> store = std::make_shared<ChatSessionStore>(world.dependencies());
    std::vector<std::string> announced;

    void SetUp() override {
        ChatActions actions;
        actions.announce = [this](const std::string& text) { announced.push_back(text); };
        store->setActions(actions);
    }
    std::shared_ptr<ChatViewModel> chat() { return *store->current(); }
    void idle() { world.main.drainUntilIdle(); }
    /// While a held stream is open its reader never ends: drain until the condition holds (ten
    /// seconds of real time at most, whatever the machine's load).
    bool drainUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            world.main.drain();
            std::this_thread::yield();
        }
        return true;
    }

    /// The events of a saved question and a finished answer with one citation in conversation `id`.
    static std::vector<AgentEvent> answered(const TypedID<Conversation>& id, const std::string& question,
                                            const std::vector<std::string>& deltas) {
        auto q = ChatMessage::make(TypedID<ChatMessage>("q-" + question), id, ChatRole::user,
                                   {ChatContentBlock::text(question)}, {}, std::nullopt, std::nullopt,
                                   ChatMessageStatus::complete(), std::nullopt, {}, Date(nowSeconds));
        std::string whole;
        for (const auto& d : deltas) whole += d;
        auto a = ChatMessage::make(TypedID<ChatMessage>("a-" + question), id, ChatRole::assistant,
                                   {ChatContentBlock::text(whole)}, {chatfixtures::citation("s1", "excerpt")},
                                   std::nullopt, std::nullopt, ChatMessageStatus::complete(), std::nullopt, {},
                                   Date(nowSeconds));  // the agent stamps by the same clock
        std::vector<AgentEvent> events{AgentEvent::userMessageSaved(q), AgentEvent::assistantMessageStarted(a.id)};
        for (const auto& d : deltas) events.push_back(AgentEvent::textDelta(d));
        events.push_back(AgentEvent::citation(a.citations.front()));
        events.push_back(AgentEvent::finished(a));
        return events;
    }
    /// A first question whose stream ends at once, unsaved: the chat gets its conversation (whose
    /// identifier the later scripts need) and its question back.
    TypedID<Conversation> bindCurrentChat() {
        world.agent->script({{}, Ending::finish});
        chat()->setComposerText("hello");
        chat()->send();
        idle();
        return *chat()->conversationID();
    }
};

TEST_F(ChatTurnTest, theFirstQuestionCreatesOneConversationBeforeTheRequestAndTheLiveFoldEqualsTheStoredOne) {
    int created = 0;
    auto c = chat();
    c->onConversationCreated = [&created, inner = c->onConversationCreated](ChatViewModel& v) {
        ++created;
        inner(v);
    };
    const auto id = bindCurrentChat();
    EXPECT_EQ(created, 1);
    EXPECT_EQ(world.agent->started, 1);
    ASSERT_EQ(world.agent->requests().size(), 1u);
    EXPECT_EQ(world.agent->requests()[0].conversationID, id);
    EXPECT_EQ(world.agent->requests()[0].kind, AgentTurnKind::send("hello"));
    EXPECT_FALSE(world.agent->requests()[0].modelID.has_value());
    EXPECT_EQ(store->session(id), c);
    EXPECT_EQ(*c->composerText(), "hello");  // the unsaved question came back
    EXPECT_TRUE(c->isEmpty());

    world.agent->script({answered(id, "hello", {"Hi ", "there"}), Ending::finish});
    c->send();
    EXPECT_TRUE(*c->isStreaming());
    EXPECT_EQ(*c->composerText(), "");
    idle();
    EXPECT_FALSE(*c->isStreaming());
    EXPECT_EQ(world.agent->started, 1);
    EXPECT_EQ(created, 1);
    const auto stored = ChatTranscript::build(world.sqlite->messages(id, 400, std::nullopt));
    ASSERT_EQ(c->transcript().turns.size(), stored.turns.size());
    for (std::size_t i = 0; i < stored.turns.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c->transcript().turns[i].id, stored.turns[i].id);
        EXPECT_EQ(c->transcript().turns[i].segments, stored.turns[i].segments);
        EXPECT_EQ(c->transcript().turns[i].state, stored.turns[i].state);
        EXPECT_EQ(c->transcript().turns[i].citations, stored.turns[i].citations);
        EXPECT_EQ(c->transcript().turns[i], stored.turns[i]);
    }
    EXPECT_EQ(c->transcript().turns.back().text(), "Hi there");
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.back(), "Daxel said: Hi there, 1 source");
}

TEST_F(ChatTurnTest, streamedTextWaitsForTheIntervalAndLandsInOneChange) {
    const auto id = bindCurrentChat();
    auto c = chat();
    auto events = answered(id, "q", {"a", "b", "c"});
    events.resize(events.size() - 2);  // no citation and no finish: the stream stays open
    world.agent->script({events, Ending::hold});
    c->setComposerText("q");
    c->send();
    ASSERT_TRUE(drainUntil([&] { return c->transcript().turns.size() == 2 && c->transcript().turns.back().isLive(); }));
    // The three deltas follow the start on the same reader; wait until they are pending.
    ASSERT_TRUE(drainUntil([&] { return world.main.pending() == 0; }));
    world.main.drain();
    const auto before = *c->transcriptRevision();
    ASSERT_TRUE(*c->isStreaming());
    EXPECT_EQ(c->transcript().turns.back().text(), "");
    world.scheduler->advance(std::chrono::milliseconds(33));
    ASSERT_TRUE(drainUntil([&] { return *c->transcriptRevision() != before; }));
    EXPECT_EQ(*c->transcriptRevision(), before + 1);
    EXPECT_EQ(c->transcript().turns.back().text(), "abc");
    c->stop();
    idle();
    EXPECT_FALSE(*c->isStreaming());
    EXPECT_TRUE(c->transcript().turns.back().state.is<ChatTurn::State::Cancelled>());
    EXPECT_TRUE(announced.empty()) << "a stopped turn announces nothing";
}

TEST_F(ChatTurnTest, stoppingBeforeTheQuestionIsSavedPutsItBackIntoAnEmptyComposer) {
    bindCurrentChat();
    auto c = chat();
    world.agent->script({{}, Ending::hold});
    c->setComposerText("  where is the invoice?\n");
    c->send();
    ASSERT_TRUE(drainUntil([&] { return world.agent->requests().size() == 2; }));
    ASSERT_TRUE(*c->isStreaming());
    c->stop();
    idle();
    EXPECT_FALSE(*c->isStreaming());
    EXPECT_TRUE(c->isEmpty());
    EXPECT_EQ(*c->composerText(), "where is the invoice?");
    EXPECT_FALSE(c->notice()->has_value());
}

TEST_F(ChatTurnTest, aStreamBreakingAfterTheSaveLeavesNothingStreaming) {
    const auto id = bindCurrentChat();
    auto c = chat();
    auto events = answered(id, "q", {"partial"});
    events.resize(events.size() - 2);
    world.agent->script({events, Ending::fail});
    c->setComposerText("q");
    c->send();
    idle();
    EXPECT_FALSE(*c->isStreaming());
    ASSERT_EQ(c->transcript().turns.size(), 2u);
    EXPECT_TRUE(c->transcript().turns.back().state.is<ChatTurn::State::Cancelled>());
    EXPECT_FALSE(c->transcript().turns.back().isLive());
    EXPECT_EQ(c->transcript().turns.back().text(), "partial");
    ASSERT_TRUE(c->notice()->has_value());
    EXPECT_EQ((*c->notice())->message, "The reply failed: connection reset");
    EXPECT_TRUE((*c->notice())->isProblem);
}

TEST_F(ChatTurnTest, aFailedStartLeavesTheChatUnboundWithTheQuestionBack) {
    world.agent->failStart = true;
    auto c = chat();
    c->setComposerText("hi");
    c->send();
    idle();
    EXPECT_FALSE(c->conversation()->has_value());
    EXPECT_EQ(*c->composerText(), "hi");
    EXPECT_TRUE(c->isEmpty());
    ASSERT_TRUE(c->notice()->has_value());
    EXPECT_EQ((*c->notice())->message, "The reply failed: database is locked");
    EXPECT_TRUE(world.agent->requests().empty());
    world.agent->failStart = false;
    c->send();
    idle();
    EXPECT_TRUE(c->conversation()->has_value());
    EXPECT_FALSE(c->notice()->has_value());
}

TEST_F(ChatTurnTest, sendIgnoresBlankTextAndASecondSendWhileStreaming) {
    auto c = chat();
    c->setComposerText(" \n\t");
    c->send();
    EXPECT_FALSE(*c->isStreaming());
    EXPECT_EQ(*c->composerText(), " \n\t");
    world.agent->script({{}, Ending::hold});
    c->setComposerText("one");
    c->send();
    c->setComposerText("two");
    c->send();
    EXPECT_EQ(*c->composerText(), "two");
    ASSERT_TRUE(drainUntil([&] { return world.agent->requests().size() == 1; }));
    c->stop();
    idle();
    EXPECT_EQ(world.agent->requests().size(), 1u);
    EXPECT_EQ(*c->composerText(), "two") << "the unsent question is dropped when the composer holds text";
}

}  // namespace
}  // namespace daxel::ui
