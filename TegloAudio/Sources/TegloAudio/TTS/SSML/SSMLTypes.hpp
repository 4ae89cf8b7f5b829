#pragma once
// The records of SSML processing: a recognised phoneme, sub or say-as element with its range,
// a phonetic override for one word of the processed text, and the processing result.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "DaxelCore/Support/Regex.hpp"

namespace teglo {

struct SSMLParsedTag {
    struct Phoneme {
        std::string alphabet;  ///< "ipa" when the attribute is absent
        std::string ph;
        std::string content;
    };
    struct Sub {
        std::string alias;
        std::string content;
    };
    struct SayAs {
        std::string interpretAs;
        std::optional<std::string> format;
        std::string content;
    };
    using TagType = std::variant<Phoneme, Sub, SayAs>;

    TagType type;
    /// The whole element, from the "<" of its opening tag to the ">" of its closing tag, in UTF-8
    /// bytes of the parsed text.
    daxel::TextRange range;
};

struct TtsPhoneticOverride {
    /// The overridden word's place among the words of the processed text, from 0.
    int64_t wordIndex = 0;
    /// The phoneme string split at blanks.
    std::vector<std::string> tokens;
    /// Each Unicode scalar of the phoneme string, blanks included.
    std::vector<std::string> scalarTokens;
    /// The "ph" attribute as written.
    std::string raw;
    /// The element's text without surrounding blanks and tabs.
    std::string word;
};

struct SSMLProcessingResult {
    std::string text;
    /// Ascending by word index.
    std::vector<TtsPhoneticOverride> phoneticOverrides;
};

}  // namespace teglo
