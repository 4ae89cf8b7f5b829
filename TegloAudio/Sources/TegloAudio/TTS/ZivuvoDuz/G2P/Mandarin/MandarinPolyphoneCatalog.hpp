#pragma once
// The output classes of the polyphone model, read from "POLYPHONIC_CHARS.txt": the characters
// it can disambiguate, its labels (distinct bopomofo readings in scalar order; a label's index is
// its class) and, per character, the labels it allows. Characters are stored in NFC.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinText.hpp"

namespace teglo {

struct MandarinPolyphoneCatalog {
    struct Malformed {
        std::string detail;
        static std::string describe(const Malformed& c) { return "POLYPHONIC_CHARS.txt parse error: " + c.detail; }
    };
    using LoadError = MandarinTableError<Malformed>;

    std::vector<std::string> chars;
    std::vector<std::string> labels;
    std::unordered_map<std::string, std::vector<int>> candidatesByChar;
    std::unordered_map<std::string, int> charIndex;

    MandarinPolyphoneCatalog() = default;
    /// Parses the file's text; the first malformed line fails with LoadError.
    explicit MandarinPolyphoneCatalog(std::string_view text);
    static MandarinPolyphoneCatalog load(const std::filesystem::path& fileURL);

    /// The label ids of the character (looked up in NFC), or nothing.
    std::optional<std::vector<int>> candidates(std::string_view character) const;
    std::optional<std::string> bopomofo(int labelId) const;
    std::optional<std::string> bopomofoDigitForm(int labelId) const;
    /// The reading with its tone as a trailing digit: ˊ 2, ˇ 3, ˋ 4, ˙ 5, anything else 1.
    static std::string toneDigitForm(std::string_view reading);
};

}  // namespace teglo
