#pragma once
// The byte-level byte-pair encoding of the GPT-2 kind, shared by the engines whose tokenizers
// use it: every UTF-8 byte of a piece becomes one printable symbol of the published byte map,
// ranked merges join adjacent symbols, and the vocabulary gives the ids. Each tokenizer keeps
// its own rules for reading its files, cutting text into pieces and added tokens.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace daxel {
class JSONValue;
}

namespace teglo {

class ByteLevelBpe {
public:
    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
    };
    /// Keyed by text, looked up by views without a copy.
    using Table = std::unordered_map<std::string, int64_t, StringHash, std::equal_to<>>;

    /// `vocab`: symbol to id. `mergeRank`: the two symbols joined by one blank to the merge's rank.
    ByteLevelBpe(Table vocab, Table mergeRank);

    /// The bytes 33–126, 161–172 and 174–255 are the characters of the same code point; the
    /// other 68 bytes, in increasing order, are U+0100 onwards. Each entry is UTF-8.
    static const std::array<std::string, 256>& bytesToUnicode();
    /// The merge keys of a tokenizer file's "merges" array with their ranks, in order: an entry
    /// is a key as written or a pair of two symbols [a, b] (key a + " " + b); its rank is its
    /// index, and entries of any other shape are skipped but use up their index.
    static std::vector<std::pair<std::string, int64_t>> jsonMerges(const daxel::JSONValue& merges);
    /// One symbol per UTF-8 byte of `piece`.
    static std::vector<std::string> mapBytes(std::string_view piece);

    /// Merges the adjacent pair of lowest rank (the leftmost among equals), one pair a round,
    /// until no adjacent pair has a rank.
    std::vector<std::string> bpe(std::vector<std::string> symbols) const;
    /// The ids of `piece`'s merged symbols appended to `ids`; a symbol the vocabulary lacks is
    /// left out.
    void appendIds(std::string_view piece, std::vector<int64_t>& ids) const;

    const Table& vocab() const noexcept { return vocab_; }
    const Table& mergeRank() const noexcept { return mergeRank_; }

private:
    Table vocab_;
    Table mergeRank_;
};

}  // namespace teglo
