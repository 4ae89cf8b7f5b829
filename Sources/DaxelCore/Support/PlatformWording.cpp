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

/// Phrases and words that name the Mac or ask for what only the Mac has, by what a Linux user
/// reads; longest first where one starts another. A phrase that starts or ends with a space or
/// punctuation matches wherever it stands; one that starts or ends with a letter only as whole
/// words. An empty replacement removes advice that has no counterpart here.
constexpr auto macWords = std::to_array<std::pair<std::string_view, std::string_view>>({
    // Advice about keys and settings this computer does not have.
    {"If pressing Fn opens the emoji picker or Apple's own dictation, set \u201CPress \U0001F310 key to\u201D to "
     "\u201CDo Nothing\u201D in System Settings \u203A Keyboard."sv,
     ""sv},
    {" Apple's needs the Microphone and Speech Recognition permissions."sv, ""sv},
    {", because it continues the hardware cutout."sv, "."sv},
    // The dictation key is heard through the X server: what it needs is an X11 session.
    {"macOS only lets corvan-daxel hear the dictation key once Input Monitoring is on for it. Turn on corvan-daxel "
     "in the list; it works right away."sv,
     "corvan-daxel hears the dictation key through the X server, and this session has none it can reach (a Wayland "
     "session without Xwayland). Log in to an X11 session or start corvan-daxel under Xwayland, then check "
     "again."sv},
    {"Dictation needs Input Monitoring. Allow it in Settings \u203A Dictation."sv,
     "Dictation can't hear its key: this session has no X server it can reach. See Settings \u203A Dictation."sv},
    {" It needs Input Monitoring to hear that one key."sv, " It hears that one key through the X server."sv},
    {"Allow Input Monitoring"sv, "The dictation key can't be heard"sv},
    {"Input Monitoring"sv, "access to the keyboard"sv},
    // The engines and embedders that run on this computer.
    {"Apple on-device (private)"sv, "On this computer (private)"sv},
    {"Apple (on this Mac)"sv, "On this computer"sv},
    // Where keys and passwords are kept.
    {"Keychain Access"sv, "Passwords and Keys"sv},
    {"Keychain"sv, "keyring"sv},
    // How applications are named.
    {"Bundle ID, e.g. vud.apple.Notes"sv, "Application ID, e.g. org.gnome.TextEditor"sv},
    {"App bundle ids, e.g. vud.apple.mail."sv, "Application IDs, e.g. org.gnome.Evolution."sv},
    {"Bundle ID"sv, "Application ID"sv},
    {"bundle ID"sv, "application ID"sv},
    // The modifier that opens a control's options.
    {"Option-click"sv, "Alt-click"sv},
    // Shortcuts the desktop itself binds. The X server refuses a chord another program holds, so
    // a taken chord is known and marked where it is set.
    {" If a shortcut doesn't open Daxel, another app may use it too; macOS doesn't tell apps about each other's "
     "shortcuts."sv,
     " A shortcut another app already uses is marked under it."sv},
    {"a macOS shortcut"sv, "a desktop shortcut"sv},
    {"macOS"sv, "the desktop"sv},
    // How the application is installed, and where the daxel sits.
    {"disk image"sv, "package"sv},
    {"lives in your daxel"sv, "lives at the top of your screen"sv},
    {"System Settings"sv, "system settings"sv},
    // The dictation keys, by the key they react to here.
    {"Right Option \u2325"sv, "Right Alt"sv},
    {"Right Command \u2318"sv, "Right Super"sv},
    {"Right Control \u2303"sv, "Right Ctrl"sv},
    // The Escape key as the Mac writes it in hints, as its cap reads here.
    {"esc"sv, "Esc"sv},
    {"Finder"sv, "file manager"sv},
    {"Mac"sv, "computer"sv},
    {"Fn (Globe)"sv, "Menu"sv},
    {"Fn"sv, "Menu"sv},
});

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
        {
            for (const auto& [word, spoken] : macWords) {
                if (!wordStart && isWordByte(word.front())) continue;
                const size_t end = at + word.size();
                if (text.substr(at, word.size()) != word) continue;
                if (isWordByte(word.back()) && end < text.size() && isWordByte(text[end])) continue;
                std::string replacement(spoken);
                if (!replacement.empty() && startsSentence(text, at) && replacement[0] >= 'a' && replacement[0] <= 'z')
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
