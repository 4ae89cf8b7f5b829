#include "DaxelUI/Input/KeyCommands.hpp"

#include <gtest/gtest.h>

using namespace daxel::ui;

TEST(KeyCommandMapper, pressesNeedTheExactModifierSet) {
    const KeyModifiers none{};
    const KeyModifiers cmd = KeyModifiers::command;
    struct Case {
        uint16_t key;
        KeyModifiers modifiers;
        std::optional<DaxelKeyCommand> command;
    };
    const Case cases[] = {
        {36, none, DaxelKeyCommand::submit},
        {76, none, DaxelKeyCommand::submit},
        {36, KeyModifiers::shift, std::nullopt},
        {36, cmd, std::nullopt},
        {53, none, DaxelKeyCommand::escape},
        {53, KeyModifiers::option, std::nullopt},
        {126, none, DaxelKeyCommand::moveUp},
        {125, none, DaxelKeyCommand::moveDown},
        {125, KeyModifiers::control, std::nullopt},
        {40, cmd, DaxelKeyCommand::newQuery},
        {40, {KeyModifiers::command, KeyModifiers::shift}, std::nullopt},
        {40, none, std::nullopt},
        {43, cmd, DaxelKeyCommand::openSettings},
        {14, cmd, DaxelKeyCommand::openExplorer},
        {14, KeyModifiers::control, std::nullopt},
        {49, none, std::nullopt},
        // Flags outside the four members (Caps Lock, keypad) are not part of the set.
        {36, KeyModifiers(uint8_t(0x10)), DaxelKeyCommand::submit},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyCommandMapper::command(c.key, c.modifiers), c.command)
            << "key " << c.key << " modifiers " << int(c.modifiers.rawValue);
}

TEST(KeyCommandMapper, multilineEditingKeepsReturnAndArrows) {
    const std::pair<DaxelKeyCommand, bool> whileEditing[] = {
        {DaxelKeyCommand::escape, true},       {DaxelKeyCommand::submit, false},
        {DaxelKeyCommand::moveUp, false},      {DaxelKeyCommand::moveDown, false},
        {DaxelKeyCommand::newQuery, true},     {DaxelKeyCommand::openSettings, true},
        {DaxelKeyCommand::openExplorer, true},
    };
    for (auto [command, intercepted] : whileEditing) {
        EXPECT_EQ(KeyCommandMapper::shouldIntercept(command, true), intercepted) << int(command);
        EXPECT_TRUE(KeyCommandMapper::shouldIntercept(command, false)) << int(command);
    }
}
