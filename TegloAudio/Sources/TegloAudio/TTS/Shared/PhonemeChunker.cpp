#include "TegloAudio/TTS/Shared/PhonemeChunker.hpp"

#include <cstdio>
#include <cstdlib>

#include "DaxelCore/Support/Text.hpp"

namespace teglo::PhonemeChunker {

namespace Text = daxel::Text;

namespace {

std::vector<std::string_view> scalarUnits(std::string_view text) {
    std::vector<std::string_view> units;
    units.reserve(text.size());
    std::size_t offset = 0;
    while (offset < text.size()) {
        const std::size_t start = offset;
        Text::decodeCodePoint(text, offset);
        units.push_back(text.substr(start, offset - start));
    }
    return units;
}

bool isWhiteSpaceUnit(std::string_view unit) {
    if (unit.size() == 1) return Text::isWhiteSpace(static_cast<unsigned char>(unit[0]));
    std::size_t offset = 0;
    return Text::isWhiteSpace(Text::decodeCodePoint(unit, offset));
}

void appendPiece(std::vector<std::string>& pieces, const std::vector<std::string_view>& units, std::size_t from, std::size_t to) {
    if (from >= to) return;
    const char* begin = units[from].data();
    const char* end = units[to - 1].data() + units[to - 1].size();
    const auto piece = Text::trimmingWhiteSpace(std::string_view(begin, static_cast<std::size_t>(end - begin)));
    if (!piece.empty()) pieces.emplace_back(piece);
}

}  // namespace

const std::set<std::string, std::less<>>& defaultBoundaryPunctuation() {
    static const std::set<std::string, std::less<>> marks = {",", ".", ";", ":", "!", "?", "\u2026", "\u2014"};
    return marks;
}

std::vector<std::string> chunk(std::string_view text, int maxLength, const std::set<std::string, std::less<>>& boundaryPunctuation,
                               bool countsUnicodeScalars) {
    if (maxLength < 1) {
        std::fputs("PhonemeChunker.chunk: maxLength must be at least 1\n", stderr);
        std::abort();
    }
    const auto units = countsUnicodeScalars ? scalarUnits(text) : Text::graphemes(text);
    std::vector<std::string> pieces;
    const std::size_t count = units.size();
    const auto limit = static_cast<std::size_t>(maxLength);
    if (count == 0) return pieces;
    if (count <= limit) {
        appendPiece(pieces, units, 0, count);
        return pieces;
    }
    std::size_t position = 0;
    while (position < count && isWhiteSpaceUnit(units[position])) ++position;
    while (count - position > limit) {
        const std::size_t start = position;
        const std::size_t hardLimit = start + limit;
        std::size_t cut = hardLimit;
        for (std::size_t i = hardLimit - 1; i > start; --i) {
            if (isWhiteSpaceUnit(units[i]) || boundaryPunctuation.contains(units[i])) {
                cut = i + 1;
                break;
            }
        }
        appendPiece(pieces, units, start, cut);
        position = cut;
        while (position < count && isWhiteSpaceUnit(units[position])) ++position;
    }
    if (position < count) appendPiece(pieces, units, position, count);
    return pieces;
}

}  // namespace teglo::PhonemeChunker
