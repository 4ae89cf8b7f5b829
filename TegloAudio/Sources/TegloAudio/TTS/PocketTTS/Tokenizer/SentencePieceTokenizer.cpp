#include "TegloAudio/TTS/PocketTTS/Tokenizer/SentencePieceTokenizer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "DaxelCore/Support/Text.hpp"

namespace teglo {

namespace SentencePieceProto {

const char* ParseError::what() const noexcept {
    switch (value) {
        case Case::invalidData: return "invalidData";
        case Case::unexpectedEnd: return "unexpectedEnd";
        case Case::invalidUtf8: return "invalidUtf8";
    }
    return "invalidData";
}

namespace {

using Case = ParseError::Case;

uint64_t readVarint(const uint8_t* bytes, std::size_t count, std::size_t& offset) {
    uint64_t value = 0;
    for (int k = 0; k < 10; ++k) {
        if (offset >= count) throw ParseError(Case::unexpectedEnd);
        uint8_t byte = bytes[offset++];
        if (k == 9) {
            if (byte & 0x80) throw ParseError(Case::invalidData);
            value |= static_cast<uint64_t>(byte & 1) << 63;
            return value;
        }
        value |= static_cast<uint64_t>(byte & 0x7F) << (7 * k);
        if (!(byte & 0x80)) return value;
    }
    return value;
}

/// Moves the offset past `length` bytes that must lie within the range ending at `end`.
void advance(std::size_t& offset, uint64_t length, std::size_t end) {
    if (length > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) || length > end - offset)
        throw ParseError(Case::unexpectedEnd);
    offset += static_cast<std::size_t>(length);
}

/// Skips one field of a wire type other than length-delimited (handled by the callers).
void skipField(const uint8_t* bytes, std::size_t end, std::size_t& offset, uint64_t wireType) {
    switch (wireType) {
        case 0: readVarint(bytes, end, offset); return;
        case 1: advance(offset, 8, end); return;
        case 5: advance(offset, 4, end); return;
        default: throw ParseError(Case::invalidData);
    }
}

/// Reads the length of a length-delimited field and moves past it; gives the field's start.
std::size_t readLengthDelimited(const uint8_t* bytes, std::size_t end, std::size_t& offset) {
    uint64_t length = readVarint(bytes, end, offset);
    std::size_t fieldStart = offset;
    advance(offset, length, end);
    return fieldStart;
}

Piece parsePiece(const uint8_t* bytes, std::size_t start, std::size_t end) {
    Piece piece;
    std::size_t offset = start;
    while (offset < end) {
        uint64_t key = readVarint(bytes, end, offset);
        uint64_t wireType = key & 7, field = key >> 3;
        if (wireType == 2) {
            std::size_t fieldStart = readLengthDelimited(bytes, end, offset);
            if (field == 1) {
                std::string_view text(reinterpret_cast<const char*>(bytes + fieldStart), offset - fieldStart);
                if (!daxel::Text::isValidUTF8(text)) throw ParseError(Case::invalidUtf8);
                piece.piece = std::string(text);
            }
        } else if (wireType == 5 && field == 2) {
            std::size_t at = offset;
            advance(offset, 4, end);
            uint32_t bits = static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
                            static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
            std::memcpy(&piece.score, &bits, 4);
        } else {
            skipField(bytes, end, offset, wireType);
        }
    }
    return piece;
}

}  // namespace

std::vector<Piece> parse(std::string_view data) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
    const std::size_t end = data.size();
    std::vector<Piece> pieces;
    std::size_t offset = 0;
    while (offset < end) {
        uint64_t key = readVarint(bytes, end, offset);
        uint64_t wireType = key & 7, field = key >> 3;
        if (wireType == 2) {
            std::size_t fieldStart = readLengthDelimited(bytes, end, offset);
            if (field == 1) pieces.push_back(parsePiece(bytes, fieldStart, offset));
        } else {
            skipField(bytes, end, offset, wireType);
        }
    }
    return pieces;
}

}  // namespace SentencePieceProto

namespace {

constexpr char32_t kWordBoundary = U'\u2581';

/// Below U+0300 every scalar is its own composed form and starts a new combining sequence, so a
/// run of them needs no normalisation.
bool needsComposition(const char32_t* scalars, std::size_t count) {
    return std::any_of(scalars, scalars + count, [](char32_t s) { return s >= 0x300; });
}

std::string composedKey(std::string_view text) {
    std::u32string scalars = daxel::Text::codePoints(text);
    if (!needsComposition(scalars.data(), scalars.size())) return std::string(text);
    return daxel::Text::normalized(text, daxel::Text::NormalizationForm::nfc);
}

}  // namespace

SentencePieceTokenizer::SentencePieceTokenizer(std::string_view modelData)
    : pieces_(SentencePieceProto::parse(modelData)) {
    float lowest = 0;
    for (std::size_t index = 0; index < pieces_.size(); ++index) {
        const auto& piece = pieces_[index];
        pieceToId_[composedKey(piece.piece)] = static_cast<int>(index);
        maxPieceLength_ = std::max(maxPieceLength_, static_cast<int>(daxel::Text::codePoints(piece.piece).size()));
        lowest = std::min(lowest, piece.score);
    }
    unknownScore_ = lowest - 10;
    byteToId_.fill(-1);
    for (int byte = 0; byte < 256; ++byte) {
        char name[8];
        std::snprintf(name, sizeof name, "<0x%02X>", byte);
        if (auto id = pieceToId(name)) byteToId_[static_cast<std::size_t>(byte)] = *id;
    }
}

std::optional<int> SentencePieceTokenizer::pieceToId(std::string_view text) const {
    auto found = pieceToId_.find(composedKey(text));
    if (found == pieceToId_.end()) return std::nullopt;
    return found->second;
}

std::optional<int> SentencePieceTokenizer::byteToId(uint8_t byte) const {
    int id = byteToId_[byte];
    if (id < 0) return std::nullopt;
    return id;
}

std::vector<int> SentencePieceTokenizer::encode(std::string_view text) const {
    if (text.empty()) return {};
    std::u32string marked(1, kWordBoundary);
    for (char32_t scalar : daxel::Text::codePoints(text)) marked.push_back(scalar == U' ' ? kWordBoundary : scalar);
    return viterbiDecode(marked);
}

std::optional<int> SentencePieceTokenizer::lookup(const std::u32string& scalars, std::size_t start,
                                                  std::size_t length, std::string& scratch) const {
    scratch.clear();
    for (std::size_t k = start; k < start + length; ++k) daxel::Text::appendCodePoint(scratch, scalars[k]);
    if (needsComposition(scalars.data() + start, length))
        scratch = daxel::Text::normalized(scratch, daxel::Text::NormalizationForm::nfc);
    auto found = pieceToId_.find(scratch);
    if (found == pieceToId_.end()) return std::nullopt;
    return found->second;
}

std::vector<int> SentencePieceTokenizer::viterbiDecode(const std::u32string& scalars) const {
    const std::size_t n = scalars.size();
    if (n == 0) return {};
    constexpr int kUnknown = -1;
    struct Back { int id = kUnknown; std::size_t start = 0; };
    std::vector<double> best(n + 1, -std::numeric_limits<double>::infinity());
    std::vector<Back> back(n + 1);
    best[0] = 0;
    std::string scratch;
    const std::size_t longest = static_cast<std::size_t>(maxPieceLength_);
    for (std::size_t i = 0; i < n; ++i) {
        bool singleCovered = false;
        for (std::size_t length = 1; length <= std::min(longest, n - i); ++length) {
            auto id = lookup(scalars, i, length, scratch);
            if (!id) continue;
            if (length == 1) singleCovered = true;
            double candidate = static_cast<double>(pieces_[static_cast<std::size_t>(*id)].score) + best[i];
            if (best[i + length] < candidate) {
                best[i + length] = candidate;
                back[i + length] = {*id, i};
            }
        }
        if (!singleCovered) {
            double candidate = best[i] + static_cast<double>(unknownScore_);
            if (best[i + 1] < candidate) {
                best[i + 1] = candidate;
                back[i + 1] = {kUnknown, i};
            }
        }
    }
    std::vector<std::vector<int>> groups;
    for (std::size_t position = n; position > 0;) {
        const Back& step = back[position];
        if (step.id == kUnknown) groups.push_back(byteFallbackIds(scalars[step.start]));
        else groups.push_back({step.id});
        position = step.start;
    }
    std::vector<int> ids;
    for (auto group = groups.rbegin(); group != groups.rend(); ++group) ids.insert(ids.end(), group->begin(), group->end());
    return ids;
}

std::vector<int> SentencePieceTokenizer::byteFallbackIds(char32_t scalar) const {
    std::string bytes;
    daxel::Text::appendCodePoint(bytes, scalar);
    std::vector<int> ids;
    for (char byte : bytes) {
        int id = byteToId_[static_cast<uint8_t>(byte)];
        if (id < 0) return {};
        ids.push_back(id);
    }
    return ids;
}

}  // namespace teglo
