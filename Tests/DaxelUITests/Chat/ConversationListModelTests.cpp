#include "DaxelUITests/Chat/ChatWorld.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>
#include <string>
#include <vector>

namespace daxel::ui {
namespace {

using namespace chatworld;
using std::chrono::milliseconds;

class ConversationListModelTest : public ::testing::Test {
protected:
    ChatWorld world;
    ConversationListModel list{world.main, *world.scheduler, world.conversations, world.clock, milliseconds(180)};

    void refresh() {
        list.refresh();
        world.main.drainUntilIdle();
    }
    std::vector<std::string> listedIDs() const {
        std::vector<std::string> ids;
        for (const auto& s : *list.items()) ids.push_back(s.id().rawValue);
        return ids;
    }
    std::string highlighted() const { return *list.highlightedID() ? (*list.highlightedID())->rawValue : "none"; }
};

TEST_F(ConversationListModelTest, theQueryCarriesTheTrimmedSearchAndAtMost200Rows) {
    struct Case {
        const char* typed;
        std::optional<std::string> sent;
        bool searching;
    };
    for (const Case& k : {Case{"", std::nullopt, false}, Case{"   \t ", std::nullopt, false},
                          Case{"  boiler \n", std::string("boiler"), true}, Case{"b", std::string("b"), true},
                          Case{"\n", std::nullopt, true}}) {
        SCOPED_TRACE(k.typed);
        list.setSearchText(k.typed);
        refresh();
        ASSERT_TRUE(world.conversations->lastQuery.has_value());
        EXPECT_EQ(world.conversations->lastQuery->text, k.sent);
        EXPECT_EQ(world.conversations->lastQuery->limit, 200);
        EXPECT_FALSE(world.conversations->lastQuery->updatedBefore.has_value());
        EXPECT_EQ(list.isSearching(), k.searching);
    }
}

TEST_F(ConversationListModelTest, aBurstOfTypingRunsOneSearchAfterTheLastKeystroke) {
    world.addConversation("c1", "Boiler");
    world.addConversation("c2", "Garden");
    for (const char* typed : {"b", "bo", "boi"}) {
        list.setSearchText(typed);
        world.scheduler->advance(milliseconds(100));
        world.main.drainUntilIdle();
    }
    EXPECT_EQ(world.conversations->listCalls, 0);
    world.scheduler->advance(milliseconds(80));
    world.main.drainUntilIdle();
    EXPECT_EQ(world.conversations->listCalls, 1);
    EXPECT_EQ(world.conversations->lastQuery->text, std::optional<std::string>("boi"));
    EXPECT_EQ(listedIDs(), (std::vector<std::string>{"c1"}));
    // The same text again schedules nothing.
    list.setSearchText("boi");
    world.scheduler->advance(milliseconds(500));
    world.main.drainUntilIdle();
    EXPECT_EQ(world.conversations->listCalls, 1);
}

TEST_F(ConversationListModelTest, aZeroDelaySearchesAsSoonAsTheMainActorRuns) {
    ConversationListModel immediate{world.main, *world.scheduler, world.conversations, world.clock, milliseconds(0)};
    immediate.setSearchText("x");
    world.main.drainUntilIdle();
    EXPECT_EQ(world.conversations->listCalls, 1);
}

TEST_F(ConversationListModelTest, aFailedRefreshKeepsTheRowsAndTheNextSuccessClearsTheError) {
    world.addConversation("c1", "One");
    refresh();
    world.conversations->failList = true;
    refresh();
    EXPECT_EQ(*list.errorMessage(), std::optional<std::string>("Couldn't load chats: the list is gone"));
    EXPECT_EQ(listedIDs(), (std::vector<std::string>{"c1"}));
    EXPECT_FALSE(*list.isLoading());
    world.conversations->failList = false;
    refresh();
    EXPECT_FALSE(list.errorMessage()->has_value());
}

TEST_F(ConversationListModelTest, theHighlightWalksTheDisplayedOrderAndStopsAtTheEnds) {
    refresh();
    list.moveHighlight(1);  // empty list: nothing
    EXPECT_EQ(highlighted(), "none");

    world.addConversation("old", "Old", std::nullopt, ConversationOrigin::daxel(), nowSeconds - 300);
    world.addConversation("new", "New", std::nullopt, ConversationOrigin::daxel(), nowSeconds - 100);
    auto pinned = world.addConversation("pin", "Pinned", std::nullopt, ConversationOrigin::daxel(), nowSeconds - 200);
    pinned.isPinned = true;
    world.sqlite->updateConversation(pinned);
    refresh();
    std::vector<std::string> order;
    for (const auto& section : list.sections())
        for (const auto& s : section.items) order.push_back(s.id().rawValue);
    ASSERT_EQ(order.front(), "pin");

    struct Step {
        int64_t offset;
        std::string expected;
    };
    for (const Step& step : {Step{1, order[0]}, Step{1, order[1]}, Step{5, order[2]}, Step{1, order[2]},
                             Step{-1, order[1]}, Step{-9, order[0]}}) {
        list.moveHighlight(step.offset);
        EXPECT_EQ(highlighted(), step.expected) << "offset " << step.offset;
    }
    ConversationListModel fresh{world.main, *world.scheduler, world.conversations, world.clock, milliseconds(180)};
    fresh.refresh();
    world.main.drainUntilIdle();
    fresh.moveHighlight(-1);
    EXPECT_EQ((*fresh.highlightedID())->rawValue, order.back());
}

TEST_F(ConversationListModelTest, aRefreshThatNoLongerListsTheHighlightClearsIt) {
    world.addConversation("c1", "Boiler");
    world.addConversation("c2", "Garden");
    refresh();
    list.moveHighlight(1);
    ASSERT_NE(highlighted(), "none");
    const std::string kept = highlighted() == "c1" ? "Boiler" : "Garden";
    list.setSearchText(kept);
    refresh();
    EXPECT_NE(highlighted(), "none");
    list.setSearchText(kept == "Boiler" ? "Garden" : "Boiler");
    refresh();
    EXPECT_EQ(highlighted(), "none");
}

TEST_F(ConversationListModelTest, renameTrimsAndCutsTheTitleAndSavesItAsUserSet) {
    world.addConversation("c1", "Old");
    refresh();
    std::vector<Conversation> changed;
    list.onChanged = [&](const Conversation& c) { changed.push_back(c); };

    list.rename(TypedID<Conversation>("c1"), "  \n ");
    list.rename(TypedID<Conversation>("unlisted"), "Name");
    world.main.drainUntilIdle();
    EXPECT_EQ(world.conversations->updateCalls, 0);

    std::string longTitle;
    for (int i = 0; i < 150; ++i) longTitle += "e\u0301";  // 150 graphemes of two code points
    list.rename(TypedID<Conversation>("c1"), "  " + longTitle + "  ");
    world.main.drainUntilIdle();
    const auto stored = world.sqlite->conversation(TypedID<Conversation>("c1"));
    ASSERT_TRUE(stored.has_value());
    std::string expected;
    for (int i = 0; i < 120; ++i) expected += "e\u0301";
    EXPECT_EQ(stored->title, expected);
    EXPECT_TRUE(stored->isTitleUserSet);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].title, expected);
    EXPECT_EQ((*list.items())[0].conversation.title, expected);
}

TEST_F(ConversationListModelTest, aFailedSaveShowsItsErrorWithoutRefreshing) {
    world.addConversation("c1", "Old");
    refresh();
    const int calls = world.conversations->listCalls;
    bool told = false;
    list.onChanged = [&](const Conversation&) { told = true; };
    world.conversations->failUpdate = true;
    list.togglePin(TypedID<Conversation>("c1"));
    world.main.drainUntilIdle();
    EXPECT_EQ(*list.errorMessage(), std::optional<std::string>("Couldn't save the change: read-only"));
    EXPECT_FALSE(told);
    EXPECT_EQ(world.conversations->listCalls, calls);
    EXPECT_FALSE((*list.items())[0].conversation.isPinned);

    world.conversations->failUpdate = false;
    list.togglePin(TypedID<Conversation>("c1"));
    world.main.drainUntilIdle();
    EXPECT_TRUE(world.sqlite->conversation(TypedID<Conversation>("c1"))->isPinned);
    EXPECT_TRUE((*list.items())[0].conversation.isPinned);
}

TEST_F(ConversationListModelTest, deletingRemovesTheRowClearsItsHighlightAndTellsOnce) {
    world.addConversation("c1", "One", std::nullopt, ConversationOrigin::daxel(), nowSeconds - 10);
    world.addConversation("c2", "Two", std::nullopt, ConversationOrigin::daxel(), nowSeconds - 20);
    refresh();
    list.moveHighlight(1);
    ASSERT_EQ(highlighted(), "c1");
    std::vector<std::string> deleted;
    list.onDeleted = [&](const TypedID<Conversation>& id) { deleted.push_back(id.rawValue); };
    const int calls = world.conversations->listCalls;
    list.remove(TypedID<Conversation>("c1"));
    world.main.drainUntilIdle();
    EXPECT_EQ(listedIDs(), (std::vector<std::string>{"c2"}));
    EXPECT_EQ(highlighted(), "none");
    EXPECT_EQ(deleted, (std::vector<std::string>{"c1"}));
    EXPECT_FALSE(world.sqlite->conversation(TypedID<Conversation>("c1")).has_value());
    EXPECT_EQ(world.conversations->listCalls, calls);  // no refresh follows

    world.conversations->failDelete = true;
    list.remove(TypedID<Conversation>("c2"));
    world.main.drainUntilIdle();
    EXPECT_EQ(listedIDs(), (std::vector<std::string>{"c2"}));
    EXPECT_EQ(*list.errorMessage(), std::optional<std::string>("Couldn't delete the chat: locked"));
    EXPECT_EQ(deleted.size(), 1u);
}

TEST_F(ConversationListModelTest, aListReadBeforeADeletionAndAnsweredAfterItDoesNotBringTheRowBack) {
    world.addConversation("c1", "One", std::nullopt, ConversationOrigin::daxel(), nowSeconds - 10);
    world.addConversation("c2", "Two", std::nullopt, ConversationOrigin::daxel(), nowSeconds - 20);
    refresh();
    // The refresh a rename starts has read the rows, c1 still among them, when c1 is deleted.
    std::promise<void> read, release;
    world.conversations->holdNextList([&] {
        read.set_value();
        release.get_future().wait();
    });
    list.rename(TypedID<Conversation>("c2"), "Second");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    auto readFuture = read.get_future();
    while (readFuture.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        world.main.drain();
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    }
    bool deleted = false;
    list.onDeleted = [&](const TypedID<Conversation>&) { deleted = true; };
    list.remove(TypedID<Conversation>("c1"));
    while (!deleted) {
        world.main.drain();
        std::this_thread::yield();
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
    }
    ASSERT_EQ(listedIDs(), (std::vector<std::string>{"c2"}));
    // The old answer arrives only now.
    release.set_value();
    world.main.drainUntilIdle();
    EXPECT_EQ(listedIDs(), (std::vector<std::string>{"c2"}));
    EXPECT_EQ((*list.items())[0].conversation.title, "Second");
    EXPECT_FALSE(*list.isLoading());
}

}  // namespace
}  // namespace daxel::ui
