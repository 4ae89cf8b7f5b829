// Which embedded sections exist, and when a section request is a new one.
#include "DaxelUI/MainWindow/Window/MainWindowEmbeds.hpp"

#include "DaxelUITests/MainWindow/MainWindowFixtures.hpp"

#include <gtest/gtest.h>

using namespace daxel;
using namespace daxel::ui;

namespace {
EmbeddedView nothing() { return {}; }
}  // namespace

TEST(MainWindowEmbeds, availabilityFollowsTheBuildersAndForChatTheAgentAndConversationStore) {
    MainWindowEmbeds embeds;
    embeds.chat = [](const MainWindowEmbedContext&, const ChatSectionRequest&) { return nothing(); };
    const auto agent = std::make_shared<test::IdleAgent>();
    struct Case {
        DaxelServices services;
        bool hasChat;
    } cases[] = {
        {test::services(nullptr, nullptr, agent), false},
        {test::services(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(embeds.availability(c.services).hasChat, c.hasChat);

    MainWindowEmbeds graphOnly;
    graphOnly.graph = [](const MainWindowEmbedContext&, const GraphSectionRequest&) { return nothing(); };
    EXPECT_EQ(graphOnly.availability(test::services(nullptr, nullptr, agent)),
              (MainWindowAvailability{false, true, false}));
    MainWindowEmbeds fieldAssist;
    fieldAssist.fieldAssist = [](const MainWindowEmbedContext&) { return nothing(); };
    EXPECT_EQ(fieldAssist.availability(test::services()), (MainWindowAvailability{false, false, true}));
}

TEST(MainWindowEmbeds, requestsCompareAndHashByIdentifierTextAndNumber) {
    const TypedID<Node> x("x");
    const GraphSectionRequest a{x, 3}, sameAsA{TypedID<Node>("x"), 3}, otherSerial{x, 4}, noFocus{std::nullopt, 3};
    EXPECT_EQ(a, sameAsA);
    EXPECT_EQ(std::hash<GraphSectionRequest>{}(a), std::hash<GraphSectionRequest>{}(sameAsA));
    EXPECT_NE(a, otherSerial);
    EXPECT_NE(a, noFocus);
    EXPECT_NE(noFocus, (GraphSectionRequest{TypedID<Node>(""), 3}));
    const ChatSectionRequest c{TypedID<Conversation>("c"), 1};
    EXPECT_NE(c, (ChatSectionRequest{TypedID<Conversation>("c"), 2}));
    EXPECT_EQ(std::hash<ChatSectionRequest>{}(c), std::hash<ChatSectionRequest>{}({TypedID<Conversation>("c"), 1}));
}
