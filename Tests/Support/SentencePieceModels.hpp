#pragma once
// Writes small SentencePiece model files ("tokenizer.model", the protocol-buffers ModelProto
// message) for tests: one piece message per entry, text as field 1 and score as field 2.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace teglo::testing {

inline void appendVarint(std::string& out, uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

inline void appendLengthDelimited(std::string& out, uint64_t field, const std::string& bytes) {
    appendVarint(out, field << 3 | 2);
    appendVarint(out, bytes.size());
    out += bytes;
}

inline void appendFloat(std::string& out, uint64_t field, float value) {
    appendVarint(out, field << 3 | 5);
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((bits >> (8 * k)) & 0xFF));
}

struct SentencePieceEntry {
    std::optional<std::string> text;
    std::optional<float> score;
};

/// One SentencePiece message; the type field (3, a varint) is written too, as real files have it.
inline std::string sentencePieceMessage(const SentencePieceEntry& entry) {
    std::string message;
    if (entry.text) appendLengthDelimited(message, 1, *entry.text);
    if (entry.score) appendFloat(message, 2, *entry.score);
    appendVarint(message, 3 << 3 | 0);
    appendVarint(message, 1);
    return message;
}

inline std::string sentencePieceModel(const std::vector<SentencePieceEntry>& entries) {
    std::string model;
    for (const auto& entry : entries) appendLengthDelimited(model, 1, sentencePieceMessage(entry));
    // A trainer settings field (2) the reader skips.
    appendLengthDelimited(model, 2, std::string("\x08\x01", 2));
    return model;
}

/// Pieces with their scores, plus the 256 byte pieces "<0xNN>" when asked.
inline std::string sentencePieceModel(const std::vector<std::pair<std::string, float>>& pieces, bool bytePieces) {
    std::vector<SentencePieceEntry> entries;
    for (const auto& [text, score] : pieces) entries.push_back({text, score});
    if (bytePieces) {
        for (int byte = 0; byte < 256; ++byte) {
            char name[8];
            std::snprintf(name, sizeof name, "<0x%02X>", byte);
            entries.push_back({std::string(name), 0.0f});
        }
    }
    return sentencePieceModel(entries);
}

}  // namespace teglo::testing
