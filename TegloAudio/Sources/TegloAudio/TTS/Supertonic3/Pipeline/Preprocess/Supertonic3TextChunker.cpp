#include "TegloAudio/TTS/Supertonic3/Pipeline/Preprocess/Supertonic3TextChunker.hpp"

#include <array>

#include "DaxelCore/Support/Regex.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace teglo::Supertonic3TextChunker {

namespace {

using daxel::Text::graphemeCount;
using daxel::Text::trimmingWhiteSpace;

constexpr std::array<std::string_view, 21> abbreviations{"Dr.",  "Mr.",  "Mrs.", "Ms.",  "Prof.", "Sr.",  "Jr.",
                                                         "St.",  "Ave.", "Rd.",  "Blvd.", "Dept.", "Inc.", "Ltd.",
                                                         "Co.",  "Corp.", "etc.", "vs.",  "i.e.", "e.g.", "Ph.D."};

int64_t length(std::string_view text) { return static_cast<int64_t>(graphemeCount(text)); }

std::vector<std::string_view> splitParagraphs(std::string_view text) {
    static const daxel::Regex separator("\\n\\s*\\n");
    std::vector<std::string_view> paragraphs;
    std::size_t start = 0;
    for (const auto& match : separator.matches(text)) {
        const auto& range = *match.utf8[0];
        paragraphs.push_back(text.substr(start, range.location - start));
        start = range.end();
    }
    if (start < text.size() || paragraphs.empty()) paragraphs.push_back(text.substr(start));
    return paragraphs;
}

bool endsWithAbbreviation(std::string_view candidate) {
    for (const auto abbreviation : abbreviations)
        if (candidate.ends_with(abbreviation)) return true;
    return false;
}

std::vector<std::string_view> splitSentences(std::string_view text) {
    static const daxel::Regex boundary("([.!?])\\s+");
    std::vector<std::string_view> sentences;
    std::size_t start = 0;
    for (const auto& match : boundary.matches(text)) {
        const auto& whole = *match.utf8[0];
        const auto& mark = *match.utf8[1];
        const std::string candidate = std::string(daxel::Text::trimmingSpacesAndTabs(text.substr(start, whole.location - start))) +
                                      std::string(text.substr(mark.location, mark.length));
        if (endsWithAbbreviation(candidate)) continue;
        sentences.push_back(text.substr(start, whole.end() - start));
        start = whole.end();
    }
    if (start < text.size()) sentences.push_back(text.substr(start));
    if (sentences.empty()) sentences.push_back(text);
    return sentences;
}

/// The greedy packing shared by the three levels: pieces joined while they fit, an oversized
/// piece handed down to `oversized` (none for words, which are never split).
class Packer {
public:
    Packer(std::vector<std::string>& chunks, int64_t maxLen, std::string_view joiner)
        : chunks_(chunks), maxLen_(maxLen), joiner_(joiner) {}

    void flush() {
        const auto trimmed = trimmingWhiteSpace(current_);
        if (!trimmed.empty()) chunks_.emplace_back(trimmed);
        current_.clear();
    }

    void add(std::string_view piece) {
        if (current_.empty()) {
            current_ = piece;
        } else if (length(current_) + length(joiner_) + length(piece) > maxLen_) {
            chunks_.push_back(current_);
            current_ = piece;
        } else {
            current_ += joiner_;
            current_ += piece;
        }
    }

private:
    std::vector<std::string>& chunks_;
    int64_t maxLen_;
    std::string_view joiner_;
    std::string current_;
};

void packWords(std::string_view text, int64_t maxLen, std::vector<std::string>& chunks) {
    Packer packer(chunks, maxLen, " ");
    for (const auto word : daxel::Text::splitOnWhiteSpace(text)) packer.add(word);
    packer.flush();
}

void packCommas(std::string_view sentence, int64_t maxLen, std::vector<std::string>& chunks) {
    Packer packer(chunks, maxLen, ", ");
    std::size_t start = 0;
    while (start <= sentence.size()) {
        const std::size_t comma = std::min(sentence.find(',', start), sentence.size());
        const auto piece = trimmingWhiteSpace(sentence.substr(start, comma - start));
        start = comma + 1;
        if (piece.empty()) continue;
        if (length(piece) > maxLen) {
            packer.flush();
            packWords(piece, maxLen, chunks);
        } else {
            packer.add(piece);
        }
    }
    packer.flush();
}

void packSentences(std::string_view paragraph, int64_t maxLen, std::vector<std::string>& chunks) {
    Packer packer(chunks, maxLen, " ");
    for (const auto sentence : splitSentences(paragraph)) {
        const auto piece = trimmingWhiteSpace(sentence);
        if (piece.empty()) continue;
        if (length(piece) > maxLen) {
            packer.flush();
            packCommas(piece, maxLen, chunks);
        } else {
            packer.add(piece);
        }
    }
    packer.flush();
}

}  // namespace

std::vector<std::string> chunk(std::string_view text, int64_t maxLen) {
    std::vector<std::string> chunks;
    const auto trimmed = trimmingWhiteSpace(text);
    if (trimmed.empty()) return chunks;
    for (const auto paragraph : splitParagraphs(trimmed)) {
        const auto piece = trimmingWhiteSpace(paragraph);
        if (piece.empty()) continue;
        if (length(piece) <= maxLen) chunks.emplace_back(piece);
        else packSentences(piece, maxLen, chunks);
    }
    return chunks;
}

}  // namespace teglo::Supertonic3TextChunker
