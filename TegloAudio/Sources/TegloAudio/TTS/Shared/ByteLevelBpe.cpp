#include "TegloAudio/TTS/Shared/ByteLevelBpe.hpp"

#include <limits>

#include "DaxelCore/Support/JSONValue.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace teglo {

ByteLevelBpe::ByteLevelBpe(Table vocab, Table mergeRank) : vocab_(std::move(vocab)), mergeRank_(std::move(mergeRank)) {}

const std::array<std::string, 256>& ByteLevelBpe::bytesToUnicode() {
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> symbols;
        char32_t next = 0x100;
        for (int byte = 0; byte < 256; ++byte) {
            const bool printable = (byte >= 33 && byte <= 126) || (byte >= 161 && byte <= 172) || byte >= 174;
            daxel::Text::appendCodePoint(symbols[static_cast<std::size_t>(byte)],
                                         printable ? static_cast<char32_t>(byte) : next++);
        }
        return symbols;
    }();
    return table;
}

std::vector<std::pair<std::string, int64_t>> ByteLevelBpe::jsonMerges(const daxel::JSONValue& merges) {
    std::vector<std::pair<std::string, int64_t>> keys;
    const auto* entries = merges.arrayValue();
    if (!entries) return keys;
    int64_t rank = 0;
    for (const auto& entry : *entries) {
        if (const auto* text = entry.stringValue()) {
            keys.emplace_back(*text, rank);
        } else if (const auto* pair = entry.arrayValue();
                   pair && pair->size() == 2 && (*pair)[0].isString() && (*pair)[1].isString()) {
            keys.emplace_back(*(*pair)[0].stringValue() + " " + *(*pair)[1].stringValue(), rank);
        }
        ++rank;
    }
    return keys;
}

std::vector<std::string> ByteLevelBpe::mapBytes(std::string_view piece) {
    const auto& table = bytesToUnicode();
    std::vector<std::string> symbols;
    symbols.reserve(piece.size());
    for (const char byte : piece) symbols.push_back(table[static_cast<unsigned char>(byte)]);
    return symbols;
}

std::vector<std::string> ByteLevelBpe::bpe(std::vector<std::string> symbols) const {
    std::string key;
    while (symbols.size() >= 2) {
        int64_t bestRank = std::numeric_limits<int64_t>::max();
        std::size_t best = symbols.size();
        for (std::size_t i = 0; i + 1 < symbols.size(); ++i) {
            key.assign(symbols[i]).append(1, ' ').append(symbols[i + 1]);
            const auto it = mergeRank_.find(std::string_view(key));
            if (it != mergeRank_.end() && it->second < bestRank) bestRank = it->second, best = i;
        }
        if (best == symbols.size()) break;
        symbols[best] += symbols[best + 1];
        symbols.erase(symbols.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    }
    return symbols;
}

void ByteLevelBpe::appendIds(std::string_view piece, std::vector<int64_t>& ids) const {
    for (const auto& symbol : bpe(mapBytes(piece)))
        if (const auto it = vocab_.find(std::string_view(symbol)); it != vocab_.end()) ids.push_back(it->second);
}

}  // namespace teglo
