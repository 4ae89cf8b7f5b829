#include "DaxelUI/AppKit/QtKeyEvents.hpp"

#include "DaxelPlatform/HotKeys/KeyTable.hpp"

#include <QGuiApplication>
#include <QKeyEvent>

namespace daxel::ui {

namespace {

/// The key-table key of a Qt key code (for layouts where it is not the unshifted character,
/// the shifted one too).
std::optional<uint16_t> macCodeOfQtKey(int key, bool keypad) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        const char name[2] = {char('a' + (key - Qt::Key_A)), 0};
        return KeyTable::byKeysym(name)->macCode;
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9 && !keypad) {
        const char name[2] = {char('0' + (key - Qt::Key_0)), 0};
        return KeyTable::byKeysym(name)->macCode;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        const int n = key - Qt::Key_F1 + 1;
        const char name[4] = {'F', char(n < 10 ? '0' + n : '1'), char(n < 10 ? 0 : '0' + n - 10), 0};
        return KeyTable::byKeysym(name)->macCode;
    }
    switch (key) {
    case Qt::Key_Space: return 49;
    case Qt::Key_Return: return 36;
    case Qt::Key_Enter: return keypad ? 76 : 36;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 48;
    case Qt::Key_Escape: return 53;
    case Qt::Key_Backspace: return 51;
    case Qt::Key_Left: return 123;
    case Qt::Key_Right: return 124;
    case Qt::Key_Down: return 125;
    case Qt::Key_Up: return 126;
    case Qt::Key_Comma:
    case Qt::Key_Less: return 43;
    case Qt::Key_Period:
    case Qt::Key_Greater: return 47;
    case Qt::Key_Slash:
    case Qt::Key_Question: return 44;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return 41;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return 39;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return 33;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return 30;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return 42;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return 27;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return 24;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return 50;
    default: return std::nullopt;
    }
}

}  // namespace

KeyModifiers keyModifiers(const QKeyEvent& event) {
    const auto flags = event.modifiers();
    KeyModifiers m;
    if (flags & Qt::ControlModifier) m |= KeyModifiers::command;
    if (flags & Qt::ShiftModifier) m |= KeyModifiers::shift;
    if (flags & Qt::AltModifier) m |= KeyModifiers::option;
    if (flags & Qt::MetaModifier) m |= KeyModifiers::control;
    return m;
}

std::optional<KeyPress> keyPress(const QKeyEvent& event) {
    std::optional<uint16_t> code;
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    if (x11 && event.nativeScanCode() > KeyTable::xKeycodeOffset) {
        if (auto key = KeyTable::byEvdevCode(event.nativeScanCode() - KeyTable::xKeycodeOffset)) code = key->macCode;
    } else {
        code = macCodeOfQtKey(event.key(), event.modifiers() & Qt::KeypadModifier);
    }
    if (!code) return std::nullopt;
    return KeyPress{*code, keyModifiers(event)};
}

}  // namespace daxel::ui
