#include "DaxelAITests/FieldFill/ScriptedFieldServices.hpp"
#include "DaxelUITests/Chat/ChatWorld.hpp"

#include <gtest/gtest.h>

#include <algorithm>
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
    /// Drains until the live answer reads `text`, letting the flush interval pass each round: the
    /// deltas reach the main actor from the reader's thread, on a loaded machine after a first
    /// interval has passed with nothing to flush.
    bool flushUntilText(const std::shared_ptr<ChatViewModel>& c, const std::string& text) {
        return drainUntil([&] {
            world.scheduler->advance(std::chrono::milliseconds(33));
            return c->transcript().turns.back().text() == text;
        });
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
    ASSERT_TRUE(drainUntil([&] { return world.main.pending() == 0; }));
    world.main.drain();
    const auto before = *c->transcriptRevision();
    ASSERT_TRUE(*c->isStreaming());
    EXPECT_EQ(c->transcript().turns.back().text(), "");
    // The deltas reach the main actor from the reader's thread, on a loaded machine not always
    // all within the first interval: however they arrive, nothing lands before an interval has
    // passed, and each interval lands what arrived before it as one change.
    auto revision = before;
    int intervals = 0;
    ASSERT_TRUE(drainUntil([&] {
        world.scheduler->advance(std::chrono::milliseconds(33));
        ++intervals;
        world.main.drain();
        const auto now = *c->transcriptRevision();
        EXPECT_LE(now - revision, 1u) << "more than one change in one interval";
        revision = now;
        return c->transcript().turns.back().text() == "abc";
    }));
    EXPECT_GE(*c->transcriptRevision(), before + 1);
    EXPECT_LE(*c->transcriptRevision() - before, static_cast<unsigned>(intervals));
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

TEST_F(ChatTurnTest, regenerateAndEditLastAskTheAgentForTheirKindAndDropTheTurnsTheyReplaceAtOnce) {
    const auto id = bindCurrentChat();
    auto c = chat();
    world.agent->script({answered(id, "q1", {"first answer"}), Ending::finish});
    c->send();
    idle();
    ASSERT_EQ(c->transcript().turns.size(), 2u);
    ASSERT_TRUE(c->canRegenerate());

    auto again = answered(id, "q1", {"second answer"});
    again.erase(again.begin());  // a regenerated answer saves no question
    for (auto& e : again)
        if (auto* f = std::get_if<AgentEvent::Finished>(&e.value)) f->message.id = TypedID<ChatMessage>("a-q1-again");
    again.front() = AgentEvent::assistantMessageStarted(TypedID<ChatMessage>("a-q1-again"));
    world.agent->script({again, Ending::finish});
    c->run(AgentTurnKind::regenerate());
    EXPECT_EQ(c->transcript().turns.size(), 1u) << "the old answer goes before the request";
    idle();
    EXPECT_EQ(world.agent->requests().back().kind, AgentTurnKind::regenerate());
    ASSERT_EQ(c->transcript().turns.size(), 2u);
    EXPECT_EQ(c->transcript().turns.back().text(), "second answer");

    c->beginEditingLast();
    EXPECT_TRUE(*c->isEditingLastMessage());
    EXPECT_EQ(*c->composerText(), "q1");
    c->setComposerText("  q1, but shorter ");
    world.agent->script({answered(id, "q1, but shorter", {"short"}), Ending::finish});
    c->send();
    EXPECT_FALSE(*c->isEditingLastMessage());
    ASSERT_EQ(c->transcript().turns.size(), 1u) << "the edited question replaces the old one and its answer";
    EXPECT_TRUE(c->transcript().turns[0].state.is<ChatTurn::State::Pending>());
    EXPECT_EQ(c->transcript().turns[0].text(), "q1, but shorter");
    idle();
    EXPECT_EQ(world.agent->requests().back().kind, AgentTurnKind::editLastUserMessage("q1, but shorter"));
    EXPECT_EQ(c->transcript().turns.back().text(), "short");
}

TEST_F(ChatTurnTest, theRequestNamesAModelOnlyForTheStrongerModeOrAConversationOnAnotherModel) {
    world.useAnthropic();
    const std::string standard(ModelDefaults::anthropicAgent);
    const std::string stronger(ModelDefaults::anthropicAgentEscalated);
    struct Case {
        std::optional<std::string> stored;
        std::optional<std::string> requested;
    };
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt},
        {"some-older-model", standard},
        {stronger, stronger},
    };
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.stored.value_or("<none>"));
        const std::string name = "m" + std::to_string(n++);
        world.addConversation(name, "Talk", k.stored);
        auto c = store->open(TypedID<Conversation>(name));
        idle();
        world.agent->script({{}, Ending::finish});
        c->setComposerText("hi");
        c->send();
        idle();
        EXPECT_EQ(world.agent->requests().back().conversationID, TypedID<Conversation>(name));
        EXPECT_EQ(world.agent->requests().back().modelID, k.requested);
    }
}

TEST_F(ChatTurnTest, aFieldChatSendsTheFocusedFieldOnlyWhenItIsTheSameField) {
    auto focus = std::make_shared<fieldfilltest::ScriptedFocus>();
    ChatDependencies d = world.dependencies();
    d.fieldFocus = focus;
    auto fieldStore = std::make_shared<ChatSessionStore>(d);
    FieldDescriptor context;
    context.id = TypedID<FieldDescriptor>("f-1");
    context.app = AppIdentity{"org.example.mail", "Mail", 7};
    context.role = "AXTextArea";
    context.label = "Message";
    context.currentText = "Dear";
    auto fresher = [&](std::string id, auto change) {
        FieldDescriptor f = context;
        f.id = TypedID<FieldDescriptor>(std::move(id));
        f.currentText = "Dear Ann,";
        change(f);
        return f;
    };
    auto same = [](FieldDescriptor&) {};
    struct Case {
        const char* name;
        std::optional<FieldDescriptor> focused;
        bool sendsFocused;
    };
    const std::vector<Case> cases{
        {"equal id", fresher("f-1", [](FieldDescriptor& f) { f.label = "Renamed"; }), true},
        {"new id, same app, label and role", fresher("f-2", same), true},
        {"other label", fresher("f-2", [](FieldDescriptor& f) { f.label = "Subject"; }), false},
        {"other role", fresher("f-2", [](FieldDescriptor& f) { f.role = "AXTextField"; }), false},
        {"other application", fresher("f-2", [](FieldDescriptor& f) { f.app.bundleID = "org.example.chat"; }), false},
        {"nothing focused", std::nullopt, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        focus->set(k.focused);
        auto c = fieldStore->startFieldAssistChat(context);
        idle();
        world.agent->script({{}, Ending::finish});
        c->setComposerText("write it");
        c->send();
        idle();
        ASSERT_TRUE(world.agent->requests().back().field.has_value());
        EXPECT_EQ(*world.agent->requests().back().field, k.sendsFocused ? *k.focused : context);
    }
}

TEST_F(ChatTurnTest, eachToolStepIsAnnouncedOnceAndFailuresOtherThanAStopAreDescribed) {
    using chatfixtures::call;
    using chatfixtures::result;
    const auto id = bindCurrentChat();
    auto c = chat();
    auto events = answered(id, "q", {"looking"});
    events.resize(3);  // saved, started, one delta
    events.push_back(AgentEvent::toolStarted(call("t1")));
    events.push_back(AgentEvent::toolFinished(call("t1", ToolCallStatus::succeeded, "Searching memory", "3 found"),
                                              result("t1")));
    events.push_back(AgentEvent::toolFinished(call("t1", ToolCallStatus::succeeded, "Searching memory", "3 found"),
                                              result("t1")));
    events.push_back(AgentEvent::failed(AgentFailure::other("the model stopped answering")));
    world.agent->script({events, Ending::finish});
    // The views show each announced line in turn, for screen readers.
    std::vector<std::string> spoken;
    const auto following = c->spokenLine().observe([&](const auto& line) { spoken.push_back(line.text); });
    c->setComposerText("q");
    c->send();
    idle();
    const ChatTurn& answer = c->transcript().turns.back();
    ASSERT_EQ(answer.toolSteps().size(), 1u);
    const std::vector<std::string> expected{answer.toolSteps()[0].line(),
                                            ChatTranscript::describe(AgentFailure::other("the model stopped answering"))};
    EXPECT_EQ(announced, expected);
    EXPECT_EQ(spoken, expected);
    EXPECT_TRUE(answer.state.is<ChatTurn::State::Failed>());
    EXPECT_FALSE(c->notice()->has_value()) << "a failed event is shown on the turn, not as a notice";

    announced.clear();
    auto stopped = answered(id, "q2", {"x"});
    stopped.resize(3);
    stopped.push_back(AgentEvent::failed(AgentFailure::cancelled()));
    world.agent->script({stopped, Ending::finish});
    c->setComposerText("q2");
    c->send();
    idle();
    EXPECT_TRUE(announced.empty());
}

TEST_F(ChatTurnTest, withoutADeltaIntervalEachDeltaIsShownAtOnce) {
    ChatDependencies d = world.dependencies();
    d.deltaInterval = MonotonicClock::Duration::zero();
    auto immediate = std::make_shared<ChatSessionStore>(d);
    auto c = *immediate->current();
    world.agent->script({{}, Ending::finish});
    c->setComposerText("hello");
    c->send();
    idle();
    const auto id = *c->conversationID();
    auto events = answered(id, "q", {"a", "b", "c"});
    events.resize(5);  // no citation and no finish: the stream stays open
    world.agent->script({events, Ending::hold});
    std::vector<std::string> seen;
    auto watch = c->transcriptRevision().observe([&](uint64_t) {
        if (c->transcript().turns.size() == 2) seen.push_back(c->transcript().turns.back().text());
    });
    c->setComposerText("q");
    c->send();
    ASSERT_TRUE(drainUntil([&] { return !c->transcript().turns.empty() && c->transcript().turns.back().text() == "abc"; }));
    EXPECT_EQ(world.scheduler->pendingTimerCount(), 0u) << "no flush timer was needed";
    const std::vector<std::string> tail(seen.end() - 3, seen.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"a", "ab", "abc"}));
    c->stop();
    idle();
}

TEST_F(ChatTurnTest, aStreamingChatOutlivesEvictionAndShowsItsAnswerWhenReopened) {
    for (int i = 0; i < 13; ++i)
        world.addConversation("e" + std::to_string(i), "Talk " + std::to_string(i), std::nullopt,
                              ConversationOrigin::daxel(), nowSeconds - 1000 + i);
    auto eid = [](int i) { return TypedID<Conversation>("e" + std::to_string(i)); };
    auto streaming = store->open(eid(0));
    idle();
    auto events = answered(eid(0), "long question", {"still ", "writing"});
    events.resize(4);
    world.agent->script({events, Ending::hold});
    streaming->setComposerText("long question");
    streaming->send();
    ASSERT_TRUE(drainUntil([&] { return streaming->transcript().turns.size() == 2; }));
    // While the held turn reads, the main actor never goes idle: drain until the loads are done.
    std::vector<std::shared_ptr<ChatViewModel>> opened;
    for (int i = 1; i < 12; ++i) opened.push_back(store->open(eid(i)));
    auto loaded = [&] {
        return std::none_of(opened.begin(), opened.end(), [](const auto& c) { return *c->isLoading(); });
    };
    ASSERT_TRUE(drainUntil(loaded));
    ASSERT_EQ(store->keptCount(), 12u);
    opened.push_back(store->open(eid(12)));  // e0 is the least recent, but it is streaming
    EXPECT_EQ(store->session(eid(0)), streaming);
    EXPECT_EQ(store->session(eid(1)), nullptr) << "the least recent idle chat goes";
    EXPECT_EQ(store->keptCount(), 12u);
    ASSERT_TRUE(drainUntil(loaded));

    ASSERT_TRUE(flushUntilText(streaming, "still writing"));
    std::vector<bool> loading;
    auto watch = streaming->isLoading().observe([&](bool v) { loading.push_back(v); });
    EXPECT_EQ(store->open(eid(0)), streaming);
    world.main.drain();
    EXPECT_TRUE(loading.empty()) << "a kept chat is not reloaded";
    EXPECT_TRUE(*streaming->isStreaming());
    EXPECT_EQ(streaming->transcript().turns.back().text(), "still writing");
    streaming->stop();
    idle();
    EXPECT_TRUE(streaming->transcript().turns.back().state.is<ChatTurn::State::Cancelled>());
}

TEST_F(ChatTurnTest, loadingWhileATurnStreamsTakesTheRecordButKeepsTheLiveTranscript) {
    const auto id = bindCurrentChat();
    auto c = chat();
    auto events = answered(id, "q", {"live ", "text"});
    events.resize(4);
    world.agent->script({events, Ending::hold});
    c->setComposerText("q");
    c->send();
    ASSERT_TRUE(drainUntil([&] { return c->transcript().turns.size() == 2; }));
    ASSERT_TRUE(flushUntilText(c, "live text"));
    auto renamed = *world.sqlite->conversation(id);
    renamed.title = "Renamed elsewhere";
    world.sqlite->updateConversation(renamed);

    bool loaded = false;
    c->load([&] { loaded = true; });
    ASSERT_TRUE(drainUntil([&] { return loaded; }));
    EXPECT_EQ(c->title(), "Renamed elsewhere");
    ASSERT_EQ(c->transcript().turns.size(), 2u) << "the stored messages lack the live answer";
    EXPECT_TRUE(c->transcript().turns.back().isLive());
    EXPECT_EQ(c->transcript().turns.back().text(), "live text");
    c->stop();
    idle();
}

}  // namespace
}  // namespace daxel::ui
