#pragma once
// Mandarin text as the phoneme string of the Kokoro Mandarin voice: numbers written out, the
// text prepared, cut into segments by the custom lexicon, the phrase dictionary and the HMM
// segmenter, polyphonic characters given the polyphone model's reading, then erhua and tone
// sandhi over each stretch of syllables before every syllable is encoded. Copies share the
// immutable tables and the one model object; several texts may be phonemised at once.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinCustomLexicon.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinG2pwModel.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinJiebaHmm.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinPinyinDict.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Mandarin/MandarinPinyinNormalizer.hpp"

namespace teglo {

struct MandarinG2P {
    struct SegmentCases {
        struct Pinyin {
            std::vector<std::string> readings;
            std::string word;
            friend bool operator==(const Pinyin&, const Pinyin&) = default;
        };
        struct Syllables {
            std::vector<MandarinPinyinNormalizer::Syllable> syllables;
            friend bool operator==(const Syllables&, const Syllables&) = default;
        };
        struct Punctuation {
            std::string text;
            friend bool operator==(const Punctuation&, const Punctuation&) = default;
        };
        struct Literal {
            std::string text;
            friend bool operator==(const Literal&, const Literal&) = default;
        };
        struct BopomofoOverride {
            std::string text;
            friend bool operator==(const BopomofoOverride&, const BopomofoOverride&) = default;
        };
    };
    using Segment = std::variant<SegmentCases::Pinyin, SegmentCases::Syllables, SegmentCases::Punctuation,
                                 SegmentCases::Literal, SegmentCases::BopomofoOverride>;

    struct PolyphoneTarget {
        std::size_t segmentIdx = 0;
        std::size_t charPos = 0;
        friend bool operator==(const PolyphoneTarget&, const PolyphoneTarget&) = default;
    };

    struct SegmentResult {
        std::vector<Segment> segments;
        std::vector<PolyphoneTarget> targets;
    };

    MandarinPinyinDict dict;
    std::optional<MandarinJiebaHmm> jiebaHmm;
    std::shared_ptr<const MandarinG2pwModel> g2pw;
    MandarinCustomLexicon customLexicon;

    MandarinG2P(MandarinPinyinDict dict, std::optional<MandarinJiebaHmm> jiebaHmm,
                std::shared_ptr<const MandarinG2pwModel> g2pw);
    MandarinG2P(MandarinPinyinDict dict, MandarinCustomLexicon customLexicon);

    /// The phoneme string; throws ZivuvoDuzError.inputProcessingFailed for text that is empty once
    /// prepared or that gives no output at all.
    std::string phonemize(std::string_view text) const;

    /// True when any scalar is a Chinese ideograph (the unified and compatibility blocks and
    /// their extensions, or 〇).
    static bool looksLikeHanzi(std::string_view text);

    /// Full-width punctuation to its ASCII or curly-quote form, each run of white space to one
    /// blank (none at the start), trimmed.
    static std::string normalizeText(std::string_view text);
    /// The segments and polyphone targets of the prepared characters.
    SegmentResult segment(const std::vector<std::string_view>& chars) const;
};

}  // namespace teglo
