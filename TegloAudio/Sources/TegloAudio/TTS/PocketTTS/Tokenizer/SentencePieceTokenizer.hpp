#pragma once
// The unigram vocabulary of a language pack: the reader of its "tokenizer.model" file (the
// protocol-buffers ModelProto message, only piece texts and scores are read) and the tokenizer
// that segments text into piece ids by a best-score search, with byte pieces for characters no
// piece covers.

#include <array>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace teglo {

namespace SentencePieceProto {

struct Piece {
    std::string piece;
    float score = 0;
    bool operator==(const Piece&) const = default;
};

/// A failure to read a model file; a plain value, `what()` names the case.
class ParseError : public std::exception {
public:
    enum class Case { invalidData, unexpectedEnd, invalidUtf8 };
    explicit ParseError(Case value) : value(value) {}
    const char* what() const noexcept override;
    bool operator==(const ParseError& other) const { return value == other.value; }
    Case value;
};

/// Every piece of the file in file order; empty data gives none.
std::vector<Piece> parse(std::string_view data);

}  // namespace SentencePieceProto

class SentencePieceTokenizer {
public:
    /// Reads the model file; throws the reader's ParseError unchanged.
    explicit SentencePieceTokenizer(std::string_view modelData);

    /// The piece ids of the text; never fails (characters nothing covers are left out).
    std::vector<int> encode(std::string_view text) const;

    const std::vector<SentencePieceProto::Piece>& pieces() const { return pieces_; }
    /// The id of a piece text (compared by canonical equivalence); the later id of a repeated text.
    std::optional<int> pieceToId(std::string_view text) const;
    /// The longest piece text in Unicode scalar values.
    int maxPieceLength() const { return maxPieceLength_; }
    /// The id of the byte piece of each byte value, when the vocabulary has one.
    std::optional<int> byteToId(uint8_t byte) const;
    float unknownScore() const { return unknownScore_; }

private:
    std::vector<int> viterbiDecode(const std::u32string& scalars) const;
    std::vector<int> byteFallbackIds(char32_t scalar) const;
    std::optional<int> lookup(const std::u32string& scalars, std::size_t start, std::size_t length,
                              std::string& scratch) const;

    std::vector<SentencePieceProto::Piece> pieces_;
    std::unordered_map<std::string, int> pieceToId_;  // keys in canonical composed form
    int maxPieceLength_ = 0;
    std::array<int, 256> byteToId_{};  // -1 where the byte has no piece
    float unknownScore_ = -10;
};

}  // namespace teglo
