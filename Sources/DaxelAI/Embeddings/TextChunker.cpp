#include "DaxelAI/Embeddings/TextChunker.hpp"

#include "DaxelCore/Support/Text.hpp"

namespace daxel::TextChunker {

namespace {

std::string_view trimmingSpacesAndTabs(std::string_view piece) {
    while (!piece.empty() && (piece.front() == ' ' || piece.front() == '\t')) piece.remove_prefix(1);
    while (!piece.empty() && (piece.back() == ' ' || piece.back() == '\t')) piece.remove_suffix(1);
    return piece;
}

}  // namespace

std::vector<std::string> sentences(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    std::size_t end = 0;
    auto close = [&] {
        const std::string_view piece = trimmingSpacesAndTabs(text.substr(start, end - start));
        if (!piece.empty()) out.emplace_back(piece);
        start = end;
    };
    for (std::string_view character : Text::graphemes(text)) {
        end += character.size();
        // A carriage return and line feed together are one character, not a lone line feed.
        if (character == "." || character == "!" || character == "?" || character == "\n") close();
    }
    close();
    return out;
}

std::vector<std::string> chunks(std::string_view text, int64_t maxCharacters, int64_t maxChunks) {
    std::string normalized;
    for (std::string_view piece : Text::splitOnWhiteSpace(text)) {
        if (!normalized.empty()) normalized += ' ';
        normalized.append(piece);
    }
    std::vector<std::string> result;
    if (normalized.empty()) return result;
    const auto limit = static_cast<std::size_t>(std::max<int64_t>(maxCharacters, 1));
    const auto most = static_cast<std::size_t>(std::max<int64_t>(maxChunks, 0));
    if (most == 0) return result;

    std::string current;
    std::size_t currentLength = 0;
    for (const std::string& sentence : sentences(normalized)) {
        const std::size_t length = Text::graphemeCount(sentence);
        if (!current.empty() && currentLength + length + 1 > limit) {
            result.push_back(std::move(current));
            current.clear();
            currentLength = 0;
            if (result.size() >= most) return result;
        }
        if (length > limit) {
            const auto characters = Text::graphemes(sentence);
            for (std::size_t from = 0; from < characters.size(); from += limit) {
                if (result.size() >= most) return result;
                std::string piece;
                for (std::size_t k = from; k < std::min(from + limit, characters.size()); ++k) piece.append(characters[k]);
                result.push_back(std::move(piece));
            }
            if (result.size() >= most) return result;
            continue;
        }
        if (!current.empty()) {
            current += ' ';
            ++currentLength;
        }
        current += sentence;
        currentLength += length;
    }
    if (!current.empty() && result.size() < most) result.push_back(std::move(current));
    return result;
}

}  // namespace daxel::TextChunker
