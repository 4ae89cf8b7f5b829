#include "DaxelCore/Support/PlatformWording.hpp"

#include <array>
#include <utility>

namespace daxel::PlatformWording {

namespace {

using namespace std::string_view_literals;

/// The glyphs of the Mac's modifiers, by the key they bind here.
constexpr std::array<std::pair<std::string_view, unsigned>, 4> modifierGlyphs{{
    {"\u2318"sv, ctrl},   // ⌘
    {"\u2325"sv, alt},    // ⌥
    {"\u21E7"sv, shift},  // ⇧
    {"\u2303"sv, super},  // ⌃
}};

/// Keys the Mac writes as glyphs, by their Linux names.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> keyGlyphs{{
    {"\u21A9"sv, "Return"sv},     // ↩
    {"\u23CE"sv, "Return"sv},     // ⏎
    {"\u2324"sv, "Enter"sv},      // ⌤
    {"\u232B"sv, "Backspace"sv},  // ⌫
    {"\u2326"sv, "Delete"sv},     // ⌦
    {"\u238B"sv, "Esc"sv},        // ⎋
    {"\u21E5"sv, "Tab"sv},        // ⇥
    {"\u2423"sv, "Space"sv},      // ␣
    {"\u2190"sv, "Left"sv},       // ←
    {"\u2192"sv, "Right"sv},      // →
    {"\u2191"sv, "Up"sv},         // ↑
    {"\u2193"sv, "Down"sv},       // ↓
}};

/// Whole words and phrases that name the Mac, longest first where one starts another.
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> macWords{{
    {"System Settings"sv, "system settings"sv},
    // The dictation keys, by the key they react to here.
    {"Right Option \u2325"sv, "Right Alt"sv},
    {"Right Command \u2318"sv, "Right Super"sv},
    {"Right Control \u2303"sv, "Right Ctrl"sv},
    {"Option-click"sv, "Alt-click"sv},
    {"Finder"sv, "file manager"sv},
    {"Mac"sv, "computer"sv},
    {"Fn (Globe)"sv, "Menu"sv},
    {"Fn"sv, "Menu"sv},
}};

bool isWordByte(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

/// A modifier glyph at `at`: its bit and its length.
std::pair<unsigned, size_t> modifierAt(std::string_view text, size_t at) {
    for (const auto& [glyph, bit] : modifierGlyphs)
        if (text.substr(at, glyph.size()) == glyph) return {bit, glyph.size()};
    return {0, 0};
}

/// The key a chord ends with at `at`: its name and its length; nothing for a lone modifier.
std::pair<std::string, size_t> keyAt(std::string_view text, size_t at) {
    if (at >= text.size()) return {};
    for (const auto& [glyph, name] : keyGlyphs)
        if (text.substr(at, glyph.size()) == glyph) return {std::string(name), glyph.size()};
    const char c = text[at];
    if (isWordByte(c)) {
        size_t end = at;
        while (end < text.size() && isWordByte(text[end])) ++end;
        std::string name(text.substr(at, end - at));
        // A letter key reads as its cap; a named key ("Return", "F5") as it is written.
        if (name.size() == 1 && isLetter(c) && c >= 'a') name[0] = static_cast<char>(c - 'a' + 'A');
        return {name, end - at};
    }
    // Punctuation keys (",", "[", ".") and letters outside ASCII ("é") are keys; white space,
    // the end of a phrase and stray bytes leave the modifiers standing alone.
    const auto lead = static_cast<unsigned char>(c);
    if (lead > 0x20 && lead < 0x7F && c != ')' && c != '"') return {std::string(1, c), 1};
    if (lead >= 0xC2 && lead <= 0xF4) {
        const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        if (at + length <= text.size()) {
            bool continued = true;
            for (size_t i = 1; i < length; ++i)
                continued = continued && (static_cast<unsigned char>(text[at + i]) & 0xC0) == 0x80;
            if (continued) return {std::string(text.substr(at, length)), length};
        }
    }
    return {};
}

/// True when the text before `at` ends a sentence, or nothing comes before it.
bool startsSentence(std::string_view text, size_t at) {
    while (at > 0 && text[at - 1] == ' ') --at;
    if (at == 0) return true;
    const char before = text[at - 1];
    return before == '.' || before == '!' || before == '?' || before == '\n';
}

}  // namespace

std::string modifierPrefix(unsigned modifiers) {
    std::string text;
    if (modifiers & ctrl) text += "Ctrl+";
    if (modifiers & alt) text += "Alt+";
    if (modifiers & shift) text += "Shift+";
    if (modifiers & super) text += "Super+";
    return text;
}

std::string forDisplay(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        if (modifierAt(text, at).first) {
            unsigned modifiers = 0;
            size_t end = at;
            for (auto next = modifierAt(text, end); next.first; next = modifierAt(text, end)) {
                modifiers |= next.first;
                end += next.second;
            }
            auto [key, keyLength] = keyAt(text, end);
            std::string chord = modifierPrefix(modifiers);
            if (key.empty()) chord.pop_back();
            out += chord + key;
            at = end + keyLength;
            continue;
        }
        const bool wordStart = at == 0 || !isWordByte(text[at - 1]);
        bool replaced = false;
        if (wordStart) {
            for (const auto& [word, spoken] : macWords) {
                const size_t end = at + word.size();
                if (text.substr(at, word.size()) != word || (end < text.size() && isWordByte(text[end]))) continue;
                std::string replacement(spoken);
                if (startsSentence(text, at) && replacement[0] >= 'a' && replacement[0] <= 'z')
                    replacement[0] = static_cast<char>(replacement[0] - 'a' + 'A');
                out += replacement;
                at = end;
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[at++];
    }
    return out;
}

}  // namespace daxel::PlatformWording
