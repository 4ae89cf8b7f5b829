#pragma once
// LuxTTS's English grapheme-to-phoneme converter, driven by tables: a lexicon with position
// dependent forms of each word, multi-word phrase rules, homographs and the word sets that steer
// them and pauses, and letter names for spelling. Text is normalised, cut into clauses at
// punctuation, and each clause's words get the forms their neighbours call for.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace teglo {

class ResourceBundle;

class LuxTtsG2p {
public:
    /// One lexicon entry: the default form and the forms for the places that call for them.
    struct Row {
        std::string mid;
        std::optional<std::string> final;
        std::optional<std::string> unstr;
        std::optional<std::string> vowel;
        std::optional<std::string> pause;
        std::optional<std::string> start;
        std::optional<std::string> rvar;
    };

    /// One multi-word rule, keyed by its lower-case words joined with single spaces.
    struct PhraseEntry {
        std::optional<std::string> mid;
        std::optional<std::string> midcap;
        std::optional<std::string> final;
        std::optional<std::string> vowel;
        std::optional<std::string> start;
        std::optional<std::string> startcap;
        std::optional<std::string> rvar;
        bool atEndOnly = false;
        std::vector<std::string> flagWords;
    };

    /// A clause element: a word as written, the parts of a hyphenated compound, or a ready
    /// pronunciation.
    struct Word { std::string text; };
    struct Hyph { std::vector<std::string> parts; };
    struct Literal { std::string text; };
    using Item = std::variant<Word, Hyph, Literal>;

    /// The countdowns of the homograph triggers within a clause.
    struct Counters {
        int64_t verb = 0;
        int64_t verbS = 0;
        int64_t noun = 0;
        int64_t past = 0;
        std::optional<std::string> homographKey(std::string_view token) const;
    };

    /// The two resources of the toolkit's resource bundle; either one absent throws
    /// `tokenizerFailed` "bundled G2P resources missing".
    LuxTtsG2p();
    /// The same from the given bundle; no bundle has no resources.
    static LuxTtsG2p fromBundle(const std::optional<ResourceBundle>& bundle);
    /// The raw-DEFLATE lexicon and the aux JSON; see the failures of each reader.
    LuxTtsG2p(const std::filesystem::path& lexiconURL, const std::filesystem::path& auxURL);

    /// The row stored under the word (typographic apostrophes made plain), else under its
    /// lower-case form.
    const Row* lookup(std::string_view word) const;

    /// Normalises the text, then phonemises it.
    std::string phonemize(std::string_view text) const;
    /// One phoneme string with clause punctuation for text already normalised.
    std::string phonemizeNormalized(std::string_view text) const;

    /// One pronunciation per unit of the clause (phrases, words, compounds, literals).
    std::vector<std::string> phonemizeClause(const std::vector<Item>& items, bool clauseInitial,
                                             const std::vector<bool>& breakBefore) const;
    std::string selectWord(std::string_view word, const std::optional<std::string>& flag, bool atEnd, bool atStart,
                           const std::optional<std::string>& nextFirstPhone, bool nextIsBreak,
                           bool stressedAfter) const;
    std::string selectHyph(const std::vector<std::string>& parts, const std::optional<std::string>& flag, bool atEnd,
                           bool atStart, const std::optional<std::string>& nextFirstPhone, bool nextIsBreak,
                           bool stressedAfter) const;
    /// The first character of a pronunciation that is not a stress mark.
    static std::optional<std::string> firstPhone(std::string_view pronunciation);

    /// A pronunciation for a word the lexicon lacks: from a plural or possessive base, from its
    /// camel-case parts, or spelled.
    std::string oovPron(std::string_view word) const;
    std::vector<std::string> camelParts(std::string_view word) const;
    std::string spellLetters(std::string_view word) const;
    static std::string letterNameWithStress(std::string_view name, std::string_view mark);
    static std::string suffixS(std::string_view pronunciation);

    const std::unordered_map<std::string, Row>& entries() const { return entries_; }
    const std::unordered_map<std::string, PhraseEntry>& phrases() const { return phrases_; }
    int64_t maxPhraseLength() const { return maxPhraseLength_; }
    const std::unordered_set<std::string>& pauseWords() const { return pauseWords_; }
    const std::unordered_set<std::string>& allcapsWords() const { return allcapsWords_; }
    const std::unordered_set<std::string>& verbsf() const { return verbsf_; }

private:
    /// The word choice, noting whether it took the unstressed form for want of stress after it.
    std::string selectWord(std::string_view word, const std::optional<std::string>& flag, bool atEnd, bool atStart,
                           const std::optional<std::string>& nextFirstPhone, bool nextIsBreak, bool stressedAfter,
                           bool& unstressed) const;
    void readLexicon(const std::filesystem::path& lexiconURL);
    void readAux(const std::filesystem::path& auxURL);
    std::string phraseChoice(const PhraseEntry& entry, const std::vector<Item>& items, std::size_t start,
                             std::size_t length, bool atEnd, bool atStart,
                             const std::optional<std::string>& nextFirstPhone, bool nextIsBreak) const;

    std::unordered_map<std::string, Row> entries_;
    std::unordered_map<std::string, PhraseEntry> phrases_;
    int64_t maxPhraseLength_ = 1;
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> homographs_;
    std::unordered_set<std::string> verbf_;
    std::unordered_set<std::string> verbsf_;
    std::unordered_set<std::string> nounf_;
    std::unordered_set<std::string> pastf_;
    std::unordered_set<std::string> verbextend_;
    std::unordered_set<std::string> pauseWords_;
    std::unordered_set<std::string> allcapsWords_;
    std::unordered_map<std::string, std::string> letters_;
};

}  // namespace teglo
