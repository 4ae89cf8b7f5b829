#pragma once
// The panel's key vocabulary: the modifier set of a key press, the key codes the panel knows, its
// seven keyboard commands and the rule that turns a press into one of them.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <set>

namespace daxel::ui {

/// The modifiers of a key press. On Linux Ctrl stands for command, Alt for option and Super for
/// control; Caps Lock, Num Lock and the keypad flag have no member.
struct KeyModifiers {
    uint8_t rawValue = 0;

    static const KeyModifiers command;
    static const KeyModifiers shift;
    static const KeyModifiers option;
    static const KeyModifiers control;

    constexpr KeyModifiers() = default;
    constexpr explicit KeyModifiers(uint8_t raw) : rawValue(raw) {}
    constexpr KeyModifiers(std::initializer_list<KeyModifiers> members) {
        for (auto m : members) rawValue |= m.rawValue;
    }

    constexpr bool contains(KeyModifiers m) const { return (rawValue & m.rawValue) == m.rawValue; }
    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr KeyModifiers operator|(KeyModifiers o) const { return KeyModifiers(uint8_t(rawValue | o.rawValue)); }
    constexpr KeyModifiers operator&(KeyModifiers o) const { return KeyModifiers(uint8_t(rawValue & o.rawValue)); }
    constexpr KeyModifiers operator-(KeyModifiers o) const { return KeyModifiers(uint8_t(rawValue & ~o.rawValue)); }
    constexpr KeyModifiers& operator|=(KeyModifiers o) { rawValue |= o.rawValue; return *this; }
    constexpr bool operator==(const KeyModifiers&) const = default;
};
inline constexpr KeyModifiers KeyModifiers::command{uint8_t(1)};
inline constexpr KeyModifiers KeyModifiers::shift{uint8_t(2)};
inline constexpr KeyModifiers KeyModifiers::option{uint8_t(4)};
inline constexpr KeyModifiers KeyModifiers::control{uint8_t(8)};

/// macOS virtual key codes, the numbering settings keep.
namespace KeyCode {
inline constexpr uint16_t returnKey = 36;
inline constexpr uint16_t keypadEnter = 76;
inline constexpr uint16_t tab = 48;
inline constexpr uint16_t space = 49;
inline constexpr uint16_t escape = 53;
inline constexpr uint16_t upArrow = 126;
inline constexpr uint16_t downArrow = 125;
inline constexpr uint16_t one = 18;
inline constexpr uint16_t two = 19;
inline constexpr uint16_t three = 20;
inline constexpr uint16_t four = 21;
inline constexpr uint16_t comma = 43;
inline constexpr uint16_t k = 40;
inline constexpr uint16_t e = 14;
inline const std::set<uint16_t> returnKeys{returnKey, keypadEnter};
}  // namespace KeyCode

enum class DaxelKeyCommand { escape, submit, moveUp, moveDown, newQuery, openSettings, openExplorer };

namespace KeyCommandMapper {

/// The command of a press, or nothing; the modifier set must match a row exactly.
std::optional<DaxelKeyCommand> command(uint16_t keyCode, KeyModifiers modifiers);
/// Whether the panel takes the command from a focused text view. While several lines are being
/// edited Return and the arrows keep their editing meaning.
bool shouldIntercept(DaxelKeyCommand command, bool editingMultilineText);

}  // namespace KeyCommandMapper

}  // namespace daxel::ui
