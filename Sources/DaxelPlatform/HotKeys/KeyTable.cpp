#include "DaxelPlatform/HotKeys/KeyTable.hpp"

#include <algorithm>
#include <array>

namespace daxel::KeyTable {

namespace {

constexpr std::array<Key, 69> table{{
    {0, 30, "A", "a"},
    {1, 31, "S", "s"},
    {2, 32, "D", "d"},
    {3, 33, "F", "f"},
    {4, 35, "H", "h"},
    {5, 34, "G", "g"},
    {6, 44, "Z", "z"},
    {7, 45, "X", "x"},
    {8, 46, "C", "c"},
    {9, 47, "V", "v"},
    {11, 48, "B", "b"},
    {12, 16, "Q", "q"},
    {13, 17, "W", "w"},
    {14, 18, "E", "e"},
    {15, 19, "R", "r"},
    {16, 21, "Y", "y"},
    {17, 20, "T", "t"},
    {18, 2, "1", "1"},
    {19, 3, "2", "2"},
    {20, 4, "3", "3"},
    {21, 5, "4", "4"},
    {22, 7, "6", "6"},
    {23, 6, "5", "5"},
    {24, 13, "=", "equal"},
    {25, 10, "9", "9"},
    {26, 8, "7", "7"},
    {27, 12, "-", "minus"},
    {28, 9, "8", "8"},
    {29, 11, "0", "0"},
    {30, 27, "]", "bracketright"},
    {31, 24, "O", "o"},
    {32, 22, "U", "u"},
    {33, 26, "[", "bracketleft"},
    {34, 23, "I", "i"},
    {35, 25, "P", "p"},
    {36, 28, "Return", "Return"},
    {37, 38, "L", "l"},
    {38, 36, "J", "j"},
    {39, 40, "'", "apostrophe"},
    {40, 37, "K", "k"},
    {41, 39, ";", "semicolon"},
    {42, 43, "\\", "backslash"},
    {43, 51, ",", "comma"},
    {44, 53, "/", "slash"},
    {45, 49, "N", "n"},
    {46, 50, "M", "m"},
    {47, 52, ".", "period"},
    {48, 15, "Tab", "Tab"},
    {49, 57, "Space", "space"},
    {50, 41, "`", "grave"},
    {51, 14, "Backspace", "BackSpace"},
    {53, 1, "Esc", "Escape"},
    {76, 96, "", "KP_Enter"},
    {96, 63, "F5", "F5"},
    {97, 64, "F6", "F6"},
    {98, 65, "F7", "F7"},
    {99, 61, "F3", "F3"},
    {100, 66, "F8", "F8"},
    {101, 67, "F9", "F9"},
    {103, 87, "F11", "F11"},
    {109, 68, "F10", "F10"},
    {111, 88, "F12", "F12"},
    {118, 62, "F4", "F4"},
    {120, 60, "F2", "F2"},
    {122, 59, "F1", "F1"},
    {123, 105, "Left", "Left"},
    {124, 106, "Right", "Right"},
    {125, 108, "Down", "Down"},
    {126, 103, "Up", "Up"},
}};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::span<const Key> keys() { return table; }

std::optional<Key> byMacCode(uint32_t macCode) {
    auto it = std::lower_bound(table.begin(), table.end(), macCode,
                               [](const Key& key, uint32_t code) { return key.macCode < code; });
    if (it == table.end() || it->macCode != macCode) return std::nullopt;
    return *it;
}

std::optional<Key> byEvdevCode(uint32_t evdevCode) {
    for (const Key& key : table)
        if (key.evdevCode == evdevCode) return key;
    return std::nullopt;
}

std::optional<Key> byKeysym(std::string_view keysym) {
    for (const Key& key : table) {
        if (key.keysym == keysym) return key;
        if (keysym.size() == 1 && key.keysym.size() == 1 && lower(keysym[0]) == key.keysym[0]) return key;
    }
    return std::nullopt;
}

std::optional<std::string_view> name(uint32_t macCode) {
    auto key = byMacCode(macCode);
    if (!key || key->name.empty()) return std::nullopt;
    return key->name;
}

}  // namespace daxel::KeyTable
