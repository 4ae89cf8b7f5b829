#include "DaxelUI/Chat/Model/ChatKeyMapper.hpp"

#include <gtest/gtest.h>

namespace chat_keys_tests {

using namespace daxel::ui;

const KeyModifiers none{};
const KeyModifiers cmd = KeyModifiers::command;
const KeyModifiers shift = KeyModifiers::shift;
const KeyModifiers opt = KeyModifiers::option;
const KeyModifiers ctrl = KeyModifiers::control;

TEST(ChatKeyMapper, commands) {
    using C = ChatKeyCommand;
    struct Case {
        uint16_t key;
        KeyModifiers modifiers;
        bool composerIsEmpty;
        std::optional<C> command;
    };
    const Case cases[] = {
        {KeyCode::returnKey, none, false, C::send},
        {KeyCode::returnKey, cmd, false, C::send},
        {KeyCode::returnKey, shift, false, std::nullopt},
        {KeyCode::returnKey, opt, false, std::nullopt},
        {KeyCode::returnKey, ctrl, false, std::nullopt},
        {KeyCode::returnKey, cmd | shift, false, std::nullopt},
        {KeyCode::keypadEnter, none, true, C::send},
        {KeyCode::keypadEnter, cmd, true, C::send},
        {KeyCode::keypadEnter, shift, true, std::nullopt},
        {ChatKeyMapper::o, cmd | shift, false, C::openInWindow},
        {ChatKeyMapper::o, cmd, false, std::nullopt},
        {ChatKeyMapper::o, cmd | shift | opt, false, std::nullopt},
        {KeyCode::k, cmd, false, C::focusSearch},
        {KeyCode::k, cmd | opt, false, std::nullopt},
        {KeyCode::k, cmd | shift, false, std::nullopt},
        {KeyCode::k, none, true, std::nullopt},
        {ChatKeyMapper::n, cmd, false, C::newChat},
        {ChatKeyMapper::n, ctrl, false, std::nullopt},
        {ChatKeyMapper::period, cmd, false, C::stop},
        {ChatKeyMapper::period, none, false, std::nullopt},
        {KeyCode::tab, none, false, C::nextMode},
        {KeyCode::tab, shift, false, C::previousMode},
        {KeyCode::tab, cmd, false, std::nullopt},
        {KeyCode::tab, opt, false, std::nullopt},
        {KeyCode::escape, none, false, C::escape},
        {KeyCode::escape, cmd, false, std::nullopt},
        {KeyCode::upArrow, none, true, C::editLast},
        {KeyCode::upArrow, none, false, std::nullopt},
        {KeyCode::upArrow, shift, true, std::nullopt},
        {KeyCode::downArrow, none, true, std::nullopt},
        {KeyCode::space, none, true, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChatKeyMapper::command(c.key, c.modifiers, c.composerIsEmpty), c.command)
            << "key " << c.key << " modifiers " << int(c.modifiers.rawValue) << " empty " << c.composerIsEmpty;
    EXPECT_EQ(ChatKeyMapper::n, 45);
    EXPECT_EQ(ChatKeyMapper::o, 31);
    EXPECT_EQ(ChatKeyMapper::period, 47);
}

TEST(ChatKeyMapper, menuEquivalents) {
    using C = ChatKeyCommand;
    for (auto c : {C::send, C::editLast, C::escape, C::nextMode, C::previousMode})
        EXPECT_FALSE(ChatKeyMapper::isMenuEquivalent(c));
    for (auto c : {C::newChat, C::focusSearch, C::stop, C::openInWindow}) EXPECT_TRUE(ChatKeyMapper::isMenuEquivalent(c));
}

TEST(ChatScrollAnchor, pinsAndUnpinsByDistanceAndSteadyHeight) {
    ChatScrollAnchor anchor;
    EXPECT_TRUE(anchor.isPinned());
    EXPECT_FALSE(anchor.hasUnseenContent());
    EXPECT_EQ(anchor, ChatScrollAnchor());

    anchor.viewportChanged(500, 1000);
    EXPECT_TRUE(anchor.isPinned()) << "no previous height: the first report never unpins";
    anchor.viewportChanged(37, 1000);
    EXPECT_FALSE(anchor.isPinned()) << "scrolled away at a steady height";
    EXPECT_FALSE(anchor.contentDidGrow());
    EXPECT_TRUE(anchor.hasUnseenContent());
    anchor.viewportChanged(300, 1000.4);
    EXPECT_TRUE(anchor.hasUnseenContent()) << "unpinning again leaves unseen content as it is";
    anchor.viewportChanged(36, 1000.4);
    EXPECT_TRUE(anchor.isPinned()) << "36 points is still at the bottom";
    EXPECT_FALSE(anchor.hasUnseenContent());

    // A height that moved by more than half a point never unpins, whatever the distance.
    anchor.viewportChanged(800, 1001);
    EXPECT_TRUE(anchor.isPinned());
    anchor.viewportChanged(800, 1001.6);
    EXPECT_TRUE(anchor.isPinned());
    anchor.viewportChanged(800, 1001.0);
    EXPECT_TRUE(anchor.isPinned()) << "shrinking by 0.6 points does not unpin either";
    anchor.viewportChanged(800, 1000.5);
    EXPECT_FALSE(anchor.isPinned()) << "0.5 points counts as the same height";
}

TEST(ChatScrollAnchor, contentGrowthAndPin) {
    ChatScrollAnchor anchor;
    EXPECT_TRUE(anchor.contentDidGrow());
    EXPECT_EQ(anchor, ChatScrollAnchor()) << "growing while pinned changes nothing";
    anchor.viewportChanged(0, 100);
    anchor.viewportChanged(100, 100);
    ASSERT_FALSE(anchor.isPinned());
    EXPECT_FALSE(anchor.contentDidGrow());
    EXPECT_TRUE(anchor.hasUnseenContent());
    anchor.pin();
    EXPECT_TRUE(anchor.isPinned());
    EXPECT_FALSE(anchor.hasUnseenContent());
    EXPECT_NE(anchor, ChatScrollAnchor()) << "the last height is kept";
    anchor.viewportChanged(100, 100);
    EXPECT_FALSE(anchor.isPinned()) << "the kept height lets the next steady report unpin";
    EXPECT_NE(std::hash<ChatScrollAnchor>{}(anchor), std::hash<ChatScrollAnchor>{}(ChatScrollAnchor()));
}

}  // namespace chat_keys_tests
