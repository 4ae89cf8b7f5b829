#include <algorithm>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/LuxTts/G2p/LuxTtsG2p.hpp"
#include "TegloAudio/TTS/LuxTts/G2p/LuxTtsG2pCharacters.hpp"

namespace teglo {

namespace LuxText = daxel::Text;

std::string LuxTtsG2p::oovPron(std::string_view word) const {
    const std::string w = LuxTtsG2pCharacters::plainLowercased(word);
    for (const std::string_view ending : {"'s", "s'"})
        if (w.ends_with(ending))
            if (const Row* row = lookup(std::string_view(w).substr(0, w.size() - 2))) return suffixS(row->mid);
    if (w.ends_with('s'))
        if (const Row* row = lookup(std::string_view(w).substr(0, w.size() - 1))) return suffixS(row->mid);
    if (LuxText::graphemeCount(word) >= 2 && LuxText::uppercased(word) == word && word.find('\'') == std::string_view::npos)
        return spellLetters(word);
    const auto parts = camelParts(word);
    if (parts.size() < 2) return spellLetters(word);
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto& part = parts[i];
        std::string piece;
        if (LuxText::graphemeCount(part) == 1 && LuxTtsG2pCharacters::isLetter(part)) {
            const auto name = letters_.find(LuxText::lowercased(part));
            piece = letterNameWithStress(name == letters_.end() ? "" : name->second, "\u02C8");
        } else if (const Row* row = lookup(part)) {
            piece = row->mid;
        } else {
            piece = oovPron(part);
        }
        joined += (i ? " " : "") + piece;
    }
    return joined;
}

std::vector<std::string> LuxTtsG2p::camelParts(std::string_view word) const {
    namespace LuxChar = LuxTtsG2pCharacters;
    const auto characters = LuxText::graphemes(word);
    const auto lowerOrApostrophe = [&](std::size_t i) {
        return i < characters.size() && (LuxChar::isLowercase(characters[i]) || characters[i] == "'");
    };
    std::vector<std::string> parts;
    std::string current;
    const auto finish = [&] {
        if (!current.empty()) parts.push_back(current);
        current.clear();
    };
    for (std::size_t i = 0; i < characters.size();) {
        if (LuxChar::isUppercase(characters[i])) {
            std::size_t end = i;
            while (end < characters.size() && LuxChar::isUppercase(characters[end])) ++end;
            if (lowerOrApostrophe(end)) {
                std::string run;
                for (std::size_t k = i; k + 1 < end; ++k) run += characters[k];
                if (!run.empty()) parts.push_back(run);
                current = std::string(characters[end - 1]);
                i = end;
                // The following lower-case letters join the run's last capital.
                while (lowerOrApostrophe(i)) current += characters[i++];
                finish();
            } else {
                std::string run;
                for (std::size_t k = i; k < end; ++k) run += characters[k];
                parts.push_back(run);
                current.clear();
                i = end;
            }
            continue;
        }
        current += characters[i++];
        while (lowerOrApostrophe(i)) current += characters[i++];
        finish();
    }
    return parts;
}

std::string LuxTtsG2p::spellLetters(std::string_view word) const {
    std::vector<std::string> kept;
    const std::string lower = LuxText::lowercased(word);
    for (const auto character : LuxText::graphemes(lower))
        if (LuxTtsG2pCharacters::isLetter(character)) kept.emplace_back(character);
    std::string spelled;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const auto name = letters_.find(kept[i]);
        spelled += letterNameWithStress(name == letters_.end() ? "" : name->second,
                                        i + 1 == kept.size() ? "\u02C8" : "\u02CC");
    }
    return spelled;
}

std::string LuxTtsG2p::letterNameWithStress(std::string_view name, std::string_view mark) {
    std::vector<std::string_view> characters;
    for (const auto character : LuxText::graphemes(name))
        if (!LuxTtsG2pCharacters::isStressMark(character)) characters.push_back(character);
    const auto vowel = std::find_if(characters.begin(), characters.end(), LuxTtsG2pCharacters::isVowel);
    std::string marked;
    for (auto at = characters.begin(); at != characters.end(); ++at) {
        if (at == vowel) marked += mark;
        marked += *at;
    }
    return vowel == characters.end() ? std::string(mark) + marked : marked;
}

std::string LuxTtsG2p::suffixS(std::string_view pronunciation) {
    if (pronunciation.empty()) return std::string(pronunciation);
    const auto last = LuxText::graphemes(pronunciation).back();
    static const std::string_view sibilant[] = {"s", "z", "\u0283", "\u0292"};
    static const std::string_view voiceless[] = {"p", "t", "k", "f", "\u03B8", "s", "\u0283"};
    const auto in = [&](const auto& set) { return std::find(std::begin(set), std::end(set), last) != std::end(set); };
    if (in(sibilant)) return std::string(pronunciation) + "\u026Az";
    if (in(voiceless)) return std::string(pronunciation) + "s";
    return std::string(pronunciation) + "z";
}

}  // namespace teglo
