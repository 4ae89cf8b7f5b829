// The command palette's model over a real store: built-in rows, the paused search, the groups
// of the store's answers and the selection that follows its row.
#include "DaxelUI/MainWindow/Palette/CommandPaletteModel.hpp"

#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "DaxelUITests/MainWindow/FixtureStore.hpp"
#include "DaxelUITests/MainWindow/MainWindowFixtures.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace daxel;
using namespace daxel::ui;
using daxel::test::ids;
using namespace std::chrono_literals;

namespace {


/// The palette over the fixture store.
struct PaletteBench : test::FixtureStore {
    VirtualScheduler scheduler;
    ManualMainActor main;
    MainWindowAvailability availability = MainWindowAvailability::everything();
    std::unique_ptr<CommandPaletteModel> palette;

    explicit PaletteBench(std::shared_ptr<ConversationStore> conversations = nullptr) {
        palette = std::make_unique<CommandPaletteModel>(
            test::services(store, conversations ? conversations : sqlite, std::make_shared<test::IdleAgent>()),
            [this] { return availability; }, main, scheduler);
    }
    /// Lets the pause pass and every search finish.
    void settle(MonotonicClock::Duration pause = 140ms) {
        main.drainUntilIdle();
        scheduler.advance(pause);
        main.drainUntilIdle();
    }
    std::vector<std::string> items() { return ids(*palette->items()); }
};

const std::vector<std::string> builtInRows = {
    "section.dashboard", "section.chat",      "section.memory",     "section.graph",    "section.activity",
    "section.writing",   "section.about_you", "section.wiki",       "section.field_assist", "section.privacy",
    "section.settings",  "action.newChat",    "action.chatWindow",  "action.capture",   "action.export",
    "action.setup"};

std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(CommandPaletteModel, opensOnTheRowsWithoutSubtitleThenAppendsFiveRecentConversations) {
    PaletteBench b;
    EXPECT_TRUE(b.palette->items()->empty());
    b.palette->reset();
    EXPECT_EQ(b.items(), builtInRows);
    EXPECT_EQ(b.palette->selectedItem()->id, "section.dashboard");
    b.main.drainUntilIdle();  // no pause for the empty query
    EXPECT_EQ(b.items(), plus(builtInRows, {"conversation.c5", "conversation.c4", "conversation.c3",
                                             "conversation.c2", "conversation.c1"}));
    EXPECT_FALSE(*b.palette->isSearching());
    const auto& memoryRow = b.palette->items()->at(2);
    EXPECT_EQ(memoryRow.shortcut, "⌘3");
    EXPECT_EQ(memoryRow.action, PaletteAction::navigate(NavigationDestination::memoryList()));
    EXPECT_EQ(b.palette->items()->at(12).shortcut, "⇧⌘O");
}

TEST(CommandPaletteModel, aConversationsSubtitleIsItsLastAnswerWithoutMarkdown) {
    PaletteBench b;
    b.sqlite->saveMessage(ChatMessage::make(
        TypedID<ChatMessage>("a1"), TypedID<Conversation>("c5"), ChatRole::assistant,
        {ChatContentBlock::text("Notes:\n- **item** one\n- item ~~two~~\n### Next steps\n1. first step")}, {},
        std::nullopt, std::nullopt, ChatMessageStatus::complete(), std::nullopt, {}, Date(700000100)));
    b.palette->reset();
    b.main.drainUntilIdle();
    const auto& rows = *b.palette->items();
    const auto row = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.id == "conversation.c5"; });
    ASSERT_NE(row, rows.end());
    EXPECT_EQ(row->subtitle, "Notes: \u2022 item one \u2022 item two Next steps 1. first step");
}

TEST(CommandPaletteModel, withoutAgentChatThereIsNoChatRowNoChatCommandAndNoConversation) {
    PaletteBench b;
    b.availability = {false, true, true};
    b.palette->reset();
    b.main.drainUntilIdle();
    const auto rows = b.items();
    EXPECT_EQ(rows.size(), 13u);
    for (const auto& id : rows) {
        EXPECT_NE(id, "section.chat");
        EXPECT_NE(id, "action.newChat");
        EXPECT_NE(id, "action.chatWindow");
        EXPECT_FALSE(id.starts_with("conversation."));
    }
    EXPECT_EQ(b.palette->items()->at(1).shortcut, "⌘3");
}

TEST(CommandPaletteModel, typingRanksAtOnceAndTheStoreRowsFollowThePause) {
    PaletteBench b;
    b.palette->reset();
    b.main.drainUntilIdle();
    const auto opening = b.items();
    const auto recent = std::vector<std::string>(opening.end() - 5, opening.end());
    b.palette->setQuery("gen");
    // Ranked built-in rows at once, the previous search's rows kept at the end.
    EXPECT_EQ(b.items(), plus({"settings.general", "section.chat"}, recent));
    b.main.drainUntilIdle();
    b.scheduler.advance(139ms);
    b.main.drainUntilIdle();
    EXPECT_EQ(b.items(), plus({"settings.general", "section.chat"}, recent));
    b.scheduler.advance(1ms);
    b.main.drainUntilIdle();
    EXPECT_EQ(b.items(), (std::vector<std::string>{"settings.general", "section.chat", "conversation.c0", "entity.n1",
                                                   "entity.n2", "memory.m1"}));
    const auto& rows = *b.palette->items();
    EXPECT_EQ(rows[3].subtitle, "Organization");
    EXPECT_EQ(rows[3].symbolName, "building.2");
    EXPECT_EQ(rows[5].subtitle, "Fact");
    EXPECT_EQ(rows[5].title, "The generator needs a new belt");
    EXPECT_EQ(rows[5].action, PaletteAction::navigate(NavigationDestination::memory(TypedID<Memory>("m1"))));
}

TEST(CommandPaletteModel, aNewKeystrokeCancelsThePendingSearchWhichThenWritesNothing) {
    PaletteBench b;
    b.palette->setQuery("gen");
    b.scheduler.advance(100ms);
    b.palette->setQuery("form");
    b.scheduler.advance(100ms);
    b.main.drainUntilIdle();
    EXPECT_TRUE(b.palette->remote().empty());
    b.scheduler.advance(40ms);
    b.main.drainUntilIdle();
    EXPECT_EQ(b.palette->remote().size(), 1u);
    EXPECT_EQ(b.palette->remote()[0].id, "entity.n3");
    EXPECT_EQ(b.palette->remote()[0].subtitle, "Style profile");
}

TEST(CommandPaletteModel, aQueryOfSpacesIsTheEmptyQuery) {
    PaletteBench b;
    b.palette->setQuery("   ");
    EXPECT_EQ(b.items(), builtInRows);
    b.main.drainUntilIdle();
    EXPECT_EQ(b.items().size(), builtInRows.size() + 5);
}

TEST(CommandPaletteModel, theSelectionFollowsItsRowThroughRebuildsAndReset) {
    PaletteBench b;
    b.palette->reset();
    b.main.drainUntilIdle();
    // Select Agent Chat, then type: it moves to position 1 of the ranked rows.
    b.palette->moveSelection(1);
    ASSERT_EQ(b.palette->selectedItem()->id, "section.chat");
    b.palette->setQuery("gen");
    EXPECT_EQ(*b.palette->selectedIndex(), 1);
    // Gone from the rows: the first row.
    b.palette->setQuery("wiki");
    EXPECT_EQ(*b.palette->selectedIndex(), 0);
    EXPECT_EQ(b.palette->selectedItem()->id, "section.wiki");
    // A section row is always among the opening rows, so a later opening keeps it selected.
    b.palette->reset();
    EXPECT_EQ(b.palette->selectedItem()->id, "section.wiki");
    b.palette->setQuery("zzzzqqq");
    b.settle();
    EXPECT_TRUE(b.palette->items()->empty());
    EXPECT_FALSE(b.palette->selectedItem());
    b.palette->moveSelection(1);
    EXPECT_EQ(*b.palette->selectedIndex(), 0);
}

TEST(CommandPaletteModel, movingWrapsAtBothEndsAndSelectingAMissingRowChangesNothing) {
    PaletteBench b;
    b.palette->reset();
    const auto count = static_cast<int64_t>(b.palette->items()->size());
    b.palette->moveSelection(-1);
    EXPECT_EQ(*b.palette->selectedIndex(), count - 1);
    b.palette->moveSelection(1);
    EXPECT_EQ(*b.palette->selectedIndex(), 0);
    b.palette->moveSelection(3);
    PaletteItem stranger = b.palette->items()->at(5);
    stranger.title = "Not shown";
    b.palette->select(stranger);
    EXPECT_EQ(*b.palette->selectedIndex(), 3);
    b.palette->select(b.palette->items()->at(7));
    EXPECT_EQ(*b.palette->selectedIndex(), 7);
}

TEST(CommandPaletteModel, theSameQueryAgainNeitherRebuildsNorSearches) {
    PaletteBench b;
    b.palette->setQuery("gen");
    b.settle();
    int changes = 0;
    auto o = b.palette->items().observe([&](const auto&) { ++changes; });
    b.palette->setQuery("gen");
    b.settle();
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(b.scheduler.pendingTimerCount(), 0u);
}

TEST(CommandPaletteModel, aFailingStoreCallEmptiesOnlyItsOwnGroup) {
    PaletteBench b;
    b.sqlite->write([](Database& db) { db.execute("ALTER TABLE nodes RENAME TO nodes_gone"); });
    EXPECT_EQ(ids(b.palette->search("gen")),
              (std::vector<std::string>{"conversation.c0", "memory.m1"}));
}

TEST(CommandPaletteModel, searchAsksTheStoreOnlyForWhatTheQueryAndAvailabilityAllow) {
    PaletteBench b;
    EXPECT_EQ(ids(b.palette->search("")), (std::vector<std::string>{"conversation.c5", "conversation.c4",
                                                                    "conversation.c3", "conversation.c2",
                                                                    "conversation.c1"}));
    b.availability.hasChat = false;
    EXPECT_EQ(ids(b.palette->search("gen")), (std::vector<std::string>{"entity.n1", "entity.n2", "memory.m1"}));
    EXPECT_TRUE(b.palette->search("").empty());
}
