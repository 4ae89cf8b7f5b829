#include "DaxelUI/AppKit/QtKeyEvents.hpp"

#include "QtTestApplication.hpp"

#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace daxel::ui;

TEST(QtKeyEvents, keyEventsBecomeKeyCodesAndModifiers) {
    daxel::test::QtTestApplication app;
    struct Case {
        int key;
        Qt::KeyboardModifiers flags;
        std::optional<KeyPress> press;
    };
    const KeyModifiers none{};
    const Case cases[] = {
        {Qt::Key_Return, Qt::NoModifier, KeyPress{36, none}},
        {Qt::Key_Enter, Qt::KeypadModifier, KeyPress{76, none}},
        {Qt::Key_Escape, Qt::NoModifier, KeyPress{53, none}},
        {Qt::Key_Up, Qt::KeypadModifier, KeyPress{126, none}},  // the keypad flag is dropped
        {Qt::Key_K, Qt::ControlModifier, KeyPress{40, KeyModifiers::command}},
        {Qt::Key_Comma, Qt::ControlModifier, KeyPress{43, KeyModifiers::command}},
        {Qt::Key_Less, Qt::ShiftModifier, KeyPress{43, KeyModifiers::shift}},  // Shift+, is the comma key
        {Qt::Key_E, Qt::MetaModifier | Qt::AltModifier, KeyPress{14, {KeyModifiers::control, KeyModifiers::option}}},
        {Qt::Key_Space, Qt::AltModifier | Qt::ShiftModifier, KeyPress{49, {KeyModifiers::option, KeyModifiers::shift}}},
        {Qt::Key_1, Qt::NoModifier, KeyPress{18, none}},
        {Qt::Key_F5, Qt::NoModifier, KeyPress{96, none}},
        {Qt::Key_F10, Qt::NoModifier, KeyPress{109, none}},
        {Qt::Key_F12, Qt::ShiftModifier, KeyPress{111, KeyModifiers::shift}},
        {Qt::Key_Home, Qt::NoModifier, std::nullopt},
        {Qt::Key_Shift, Qt::ShiftModifier, std::nullopt},
        {Qt::Key_1, Qt::KeypadModifier, std::nullopt},  // keypad digits are not in the table
    };
    for (const auto& c : cases) {
        QKeyEvent event(QEvent::KeyPress, c.key, c.flags);
        EXPECT_EQ(keyPress(event), c.press) << std::hex << c.key;
    }
}
