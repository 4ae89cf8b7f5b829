#pragma once
// Custom vocabulary as per-step token boosts for the greedy multilingual decoder. Every usable
// surface of every term is kept in the tokenizer's own spelling (lower case, NFC, "▁" before
// each word) in a trie; the tail of the text emitted lately says which term has begun, and the
// tokens that start a term or continue a begun one are proposed with the term's boost.
//
// Not safe for concurrent use: the recogniser that owns it admits one caller at a time.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/CustomVocabularyContext.hpp"

namespace teglo {

class NemotronVocabularyBias {
public:
    struct Candidate {
        int64_t tokenId = 0;
        float boost = 0;
        bool operator==(const Candidate&) const = default;
    };

    /// None when no term has a usable surface (a boost above 0 and at least 3 characters, 2 for
    /// a surface with CJK, white space not counted). Weights up to 6.0 are the term's boost;
    /// no weight or a larger one takes `defaultBoost`.
    static std::unique_ptr<NemotronVocabularyBias> make(const std::vector<CustomVocabularyTerm>& terms,
                                                        const std::map<int64_t, std::string>& pieces, float defaultBoost);
    ~NemotronVocabularyBias();

    /// Adds the token's piece to the tail (oldest scalars dropped beyond the longest term);
    /// special pieces and unknown ids change nothing.
    void observe(int64_t tokenId);
    /// Empties the tail.
    void resetMatchState();
    /// The tokens boosted after the current tail: every term's opening pieces, and the pieces
    /// that continue a term the tail has begun; a token proposed twice keeps its larger boost.
    /// Ascending token id. Kept until the tail changes.
    const std::vector<Candidate>& candidates();

    /// A surface in piece form: "New York" → "▁new▁york"; no markers when the first scalar is CJK.
    static std::u32string pieceForm(const std::string& surface);
    /// The term's surfaces (text, then aliases) long enough to boost.
    static std::vector<std::string> usableSurfaces(const CustomVocabularyTerm& term, float defaultBoost);
    static float boost(const CustomVocabularyTerm& term, float defaultBoost);

    const std::u32string& tail() const { return tail_; }
    const std::map<int64_t, float>& freshStartCandidates() const { return freshStartCandidates_; }

private:
    struct Entry {
        std::u32string pieceForm;
        float boost = 0;
    };
    struct TrieNode {
        std::map<char32_t, std::unique_ptr<TrieNode>> children;
        std::vector<size_t> entryIndices;
    };
    using IdsByPiece = std::unordered_map<std::u32string, std::vector<int64_t>>;

    NemotronVocabularyBias() = default;
    static void accumulate(const Entry& entry, size_t offset, const IdsByPiece& idsByPiece, std::map<int64_t, float>& into);

    std::vector<Entry> entries_;
    TrieNode trieRoot_;
    std::map<int64_t, float> freshStartCandidates_;
    /// The same, as the list every result starts from.
    std::vector<Candidate> freshStartList_;
    IdsByPiece idsByPiece_;
    std::unordered_map<int64_t, std::u32string> pieceById_;
    std::u32string tail_;
    size_t tailCap_ = 0;
    std::optional<std::vector<Candidate>> cached_;
};

}  // namespace teglo
