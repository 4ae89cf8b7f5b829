#include "DaxelUI/AppKit/QtKeyEvents.hpp"
#include "DaxelUI/AppKit/ApplicationStyle.hpp"

#include "QtTestApplication.hpp"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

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

// The caret stops blinking once the application has had no input for the quiet span (a short one
// here), and any key, click or wheel turn lets it blink again at the flash time it had; the span
// then runs again. A pointer moving over the window or a key let go is no input to a field.
TEST(RestingCaret, restsAfterTheQuietSpanAndTheFirstInputBringsBackTheFlashTime) {
    daxel::test::QtTestApplication app;
    auto* hints = QGuiApplication::styleHints();
    const int before = hints->cursorFlashTime();
    hints->setCursorFlashTime(730);  // the desktop's
    // Handles events until the caret rests, for at most ten seconds of real time.
    const auto rests = [](const ApplicationStyle::RestingCaret& caret) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!caret.resting() && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return caret.resting();
    };
    const QPointF at(4, 4);
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QEvent>()> input;
    };
    const Case inputs[] = {
        {"key", [] { return std::make_unique<QKeyEvent>(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"); }},
        {"click",
         [&] {
             return std::make_unique<QMouseEvent>(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton,
                                                  Qt::NoModifier);
         }},
        {"wheel",
         [&] {
             return std::make_unique<QWheelEvent>(at, at, QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                                                  Qt::NoScrollPhase, false);
         }},
        {"focus", [] { return std::make_unique<QFocusEvent>(QEvent::FocusIn); }},
    };
    QObject field;
    for (const auto& c : inputs) {
        SCOPED_TRACE(c.name);
        ApplicationStyle::RestingCaret caret(std::chrono::milliseconds(1));
        ASSERT_TRUE(rests(caret));
        EXPECT_EQ(hints->cursorFlashTime(), 0);

        QMouseEvent moved(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&field, &moved);
        QKeyEvent released(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
        QCoreApplication::sendEvent(&field, &released);
        EXPECT_TRUE(caret.resting());
        EXPECT_EQ(hints->cursorFlashTime(), 0);

        const auto input = c.input();
        QCoreApplication::sendEvent(&field, input.get());
        EXPECT_FALSE(caret.resting());
        EXPECT_EQ(hints->cursorFlashTime(), 730);

        // Quiet again, it rests again; gone while resting, it leaves the caret blinking.
        ASSERT_TRUE(rests(caret));
        EXPECT_EQ(hints->cursorFlashTime(), 0);
    }
    EXPECT_EQ(hints->cursorFlashTime(), 730);

    // A desktop whose caret does not blink keeps it so, before and after an input.
    hints->setCursorFlashTime(0);
    {
        ApplicationStyle::RestingCaret caret(std::chrono::milliseconds(1));
        for (int pass = 0; pass < 20; ++pass) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_FALSE(caret.resting());
        QKeyEvent pressed(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
        QCoreApplication::sendEvent(&field, &pressed);
        EXPECT_EQ(hints->cursorFlashTime(), 0);
    }
    hints->setCursorFlashTime(before);
}
