#pragma once
// Words a Linux user must never read: names of the Mac, its applications and its key glyphs.
// View and protocol tests run every text a person sees through `macWordsIn`.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::test {

inline std::vector<std::string> macWordsIn(std::string_view text) {
    struct Word {
        std::string_view text;
        bool whole;  // only as a whole word: "Mac" but not "Macintosh" or "iMac"
    };
    static constexpr std::array<Word, 10> words{{
        {"Mac", true},
        {"macOS", true},
        {"Finder", true},
        {"Keychain", true},
        {"Dock", true},
        {"Option-click", true},
        {"Apple", true},
        {"\u2318", false},      // ⌘
        {"\u2325", false},      // ⌥
        {"\U0001F310", false},  // 🌐
    }};
    auto wordByte = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    };
    std::vector<std::string> found;
    for (const auto& word : words) {
        for (size_t at = text.find(word.text); at != std::string_view::npos; at = text.find(word.text, at + 1)) {
            const size_t end = at + word.text.size();
            if (word.whole && ((at > 0 && wordByte(text[at - 1])) || (end < text.size() && wordByte(text[end]))))
                continue;
            found.emplace_back(word.text);
            break;
        }
    }
    return found;
}

}  // namespace daxel::test
