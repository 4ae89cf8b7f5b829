#include <algorithm>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/LuxTts/G2p/LuxTtsG2p.hpp"
#include "TegloAudio/TTS/LuxTts/G2p/LuxTtsG2pCharacters.hpp"

namespace teglo {

namespace LuxText = daxel::Text;
namespace LuxChar = LuxTtsG2pCharacters;

namespace {

constexpr std::string_view luxPrimaryStress = "\u02C8";

struct LuxClauseUnit {
    enum class Kind { phrase, word, hyph, literal } kind;
    std::size_t start = 0;
    std::size_t length = 1;
    const LuxTtsG2p::PhraseEntry* phrase = nullptr;
};

const std::string* luxWordText(const LuxTtsG2p::Item& item) {
    const auto* word = std::get_if<LuxTtsG2p::Word>(&item);
    return word ? &word->text : nullptr;
}

std::string luxWithoutLastCharacter(std::string_view text) {
    if (text.empty()) return {};
    return std::string(text.substr(0, LuxText::graphemeOffset(text, text.size(), -1)));
}

std::string_view luxLastCharacter(std::string_view text) {
    if (text.empty()) return {};
    return text.substr(LuxText::graphemeOffset(text, text.size(), -1));
}

bool luxIsVowelPhone(const std::optional<std::string>& phone) { return phone && LuxChar::isVowel(*phone); }

/// The word of a contraction or clitic that decides which trigger set it belongs to.
std::string luxBaseForm(const std::string& w) {
    if (w == "won't") return "will";
    if (w == "can't") return "can";
    if (w == "shan't") return "shall";
    if (w.ends_with("n't")) return w.substr(0, w.size() - 3);
    if (w.ends_with("'ll")) return "will";
    if (w.ends_with("'ve")) return "have";
    if (w.ends_with("'s")) return "is";
    return w;
}

}  // namespace

std::optional<std::string> LuxTtsG2p::Counters::homographKey(std::string_view token) const {
    if (verb > 0) return "verb";
    if (verbS > 0 && LuxText::lowercased(token).ends_with('s')) return "verb";
    if (past > 0) return "past";
    if (noun > 0) return "noun";
    return std::nullopt;
}

std::optional<std::string> LuxTtsG2p::firstPhone(std::string_view pronunciation) {
    for (const auto character : LuxText::graphemes(pronunciation))
        if (!LuxChar::isStressMark(character)) return std::string(character);
    return std::nullopt;
}

std::string LuxTtsG2p::selectWord(std::string_view word, const std::optional<std::string>& flag, bool atEnd,
                                  bool atStart, const std::optional<std::string>& nextFirstPhone, bool nextIsBreak,
                                  bool stressedAfter) const {
    bool unstressed = false;
    return selectWord(word, flag, atEnd, atStart, nextFirstPhone, nextIsBreak, stressedAfter, unstressed);
}

std::string LuxTtsG2p::selectWord(std::string_view word, const std::optional<std::string>& flag, bool atEnd,
                                  bool atStart, const std::optional<std::string>& nextFirstPhone, bool nextIsBreak,
                                  bool stressedAfter, bool& unstressed) const {
    const auto characters = LuxText::graphemes(word);
    const bool lettersOnly = std::all_of(characters.begin(), characters.end(), LuxChar::isLetter);
    if (characters.size() >= 2 && LuxText::uppercased(word) == word && lettersOnly &&
        !allcapsWords_.contains(LuxText::lowercased(word)))
        return spellLetters(word);
    if (flag)
        if (const auto forms = homographs_.find(LuxText::lowercased(word)); forms != homographs_.end())
            if (const auto form = forms->second.find(*flag); form != forms->second.end()) return form->second;
    const Row* row = lookup(word);
    if (!row) return oovPron(word);
    if (atEnd) return row->final.value_or(row->mid);
    if (row->unstr && !nextIsBreak && !stressedAfter) {
        unstressed = true;
        if (row->vowel && luxIsVowelPhone(nextFirstPhone) && !row->mid.empty()) {
            const auto last = luxLastCharacter(row->mid);
            if (*row->vowel == row->mid + "\u0279" && row->unstr->ends_with(last)) return *row->unstr + "\u0279";
            if (*row->vowel == luxWithoutLastCharacter(row->mid) + "\u027E" && row->unstr->ends_with(last))
                return luxWithoutLastCharacter(*row->unstr) + "\u027E";
        }
        return *row->unstr;
    }
    if (nextIsBreak) return row->pause.value_or(row->mid);
    if (nextFirstPhone == "\u0279" && row->rvar) return *row->rvar;
    if (luxIsVowelPhone(nextFirstPhone) && row->vowel) return *row->vowel;
    if (atStart && row->start) return *row->start;
    return row->mid;
}

std::string LuxTtsG2p::selectHyph(const std::vector<std::string>& parts, const std::optional<std::string>& flag,
                                  bool atEnd, bool atStart, const std::optional<std::string>& nextFirstPhone,
                                  bool nextIsBreak, bool stressedAfter) const {
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) joined += (i ? "-" : "") + parts[i];
    if (lookup(joined)) return selectWord(joined, flag, atEnd, atStart, nextFirstPhone, nextIsBreak, stressedAfter);
    std::string spoken;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const Row* row = lookup(parts[i]);
        spoken += row ? row->mid : oovPron(parts[i]);
    }
    if (parts.empty()) return spoken;
    // The last part takes the word choice without homographs and without the clause-start form.
    const std::string& last = parts.back();
    const auto characters = LuxText::graphemes(last);
    const bool lettersOnly = std::all_of(characters.begin(), characters.end(), LuxChar::isLetter);
    if (characters.size() >= 2 && LuxText::uppercased(last) == last && lettersOnly &&
        !allcapsWords_.contains(LuxText::lowercased(last)))
        return spoken + spellLetters(last);
    const Row* row = lookup(last);
    if (!row) return spoken + oovPron(last);
    return spoken + selectWord(last, std::nullopt, atEnd, false, nextFirstPhone, nextIsBreak, stressedAfter);
}

std::vector<std::string> LuxTtsG2p::phonemizeClause(const std::vector<Item>& items, bool clauseInitial,
                                                    const std::vector<bool>& breakBefore) const {
    const std::size_t count = items.size();
    const auto breakAt = [&](std::size_t i) { return i < breakBefore.size() && breakBefore[i]; };

    // Pass 1: phrases, longest first, never across a quotation mark or bracket.
    std::vector<LuxClauseUnit> units;
    for (std::size_t i = 0; i < count;) {
        if (std::holds_alternative<Hyph>(items[i]) || std::holds_alternative<Literal>(items[i])) {
            units.push_back({std::holds_alternative<Hyph>(items[i]) ? LuxClauseUnit::Kind::hyph : LuxClauseUnit::Kind::literal, i, 1});
            ++i;
            continue;
        }
        const std::size_t maxLen = std::min(count - i, static_cast<std::size_t>(maxPhraseLength_));
        const PhraseEntry* matched = nullptr;
        std::size_t matchedLength = 0;
        for (std::size_t len = maxLen; len >= 2 && !matched; --len) {
            std::string key;
            bool usable = true;
            for (std::size_t k = i; k < i + len && usable; ++k) {
                const std::string* text = luxWordText(items[k]);
                usable = text && (k == i || !breakAt(k));
                if (usable) key += (k == i ? "" : " ") + LuxText::lowercased(*text);
            }
            if (!usable) continue;
            const auto found = phrases_.find(key);
            if (found == phrases_.end()) continue;
            const PhraseEntry& entry = found->second;
            const bool atEnd = i + len == count;
            const bool atStart = clauseInitial && i == 0;
            const bool applies = entry.mid || entry.midcap || entry.vowel || entry.rvar || (atEnd && entry.final) ||
                                 (atStart && (entry.start || entry.startcap) && (!entry.atEndOnly || atEnd));
            if (applies) matched = &entry, matchedLength = len;
        }
        if (matched) {
            units.push_back({LuxClauseUnit::Kind::phrase, i, matchedLength, matched});
            i += matchedLength;
        } else {
            units.push_back({LuxClauseUnit::Kind::word, i, 1});
            ++i;
        }
    }

    // Pass 2: homograph flags from the trigger words before each word, and inserted pauses.
    std::vector<std::optional<std::string>> flags(units.size());
    std::vector<bool> pauses(units.size(), false);
    Counters counters;
    int64_t carried = 0;
    for (std::size_t u = 0; u < units.size(); ++u) {
        const LuxClauseUnit& unit = units[u];
        int64_t c = breakAt(unit.start) ? 0 : carried;
        if (unit.kind == LuxClauseUnit::Kind::word) {
            const std::string& word = *luxWordText(items[unit.start]);
            flags[u] = counters.homographKey(word);
            if (pauseWords_.contains(LuxText::lowercased(word)) && c >= 2 && unit.start + 1 != count) {
                pauses[u] = true;
                c = 0;
            }
        }
        for (std::size_t k = unit.start; k < unit.start + unit.length; ++k) {
            if (const std::string* text = luxWordText(items[k])) {
                const std::string w = LuxChar::plainLowercased(*text);
                if (w != "i" || *text == "I") {
                    const std::string base = luxBaseForm(w);
                    if (pastf_.contains(base)) counters.past = 3, counters.verb = 0, counters.noun = 0;
                    else if (verbf_.contains(base)) counters.verb = 2, counters.verbS = 0, counters.noun = 0;
                    else if (verbsf_.contains(base))
                        counters.verbS = 2, counters.verb = 0, counters.noun = 0, counters.past = 0;
                    else if (nounf_.contains(base))
                        counters.noun = 2, counters.verb = 0, counters.verbS = 0, counters.past = 0;
                    if (!verbextend_.contains(base))
                        for (int64_t* countdown : {&counters.verb, &counters.verbS, &counters.noun, &counters.past})
                            if (*countdown > 0) --*countdown;
                } else {
                    for (int64_t* countdown : {&counters.verb, &counters.verbS, &counters.noun, &counters.past})
                        if (*countdown > 0) --*countdown;
                }
            }
            if (!pauses[u]) ++c;
        }
        carried = c;
    }

    // Pass 3: pronunciations from right to left.
    std::vector<std::string> results(units.size());
    std::optional<std::string> nextFirstPhone;
    bool nextIsBreak = false;
    bool stressedAfter = false;
    bool wordStress = false;
    for (std::size_t u = units.size(); u-- > 0;) {
        const LuxClauseUnit& unit = units[u];
        const bool atEnd = unit.start + unit.length == count;
        const bool atStart = clauseInitial && unit.start == 0;
        std::string result;
        switch (unit.kind) {
            case LuxClauseUnit::Kind::literal: result = std::get<Literal>(items[unit.start]).text; break;
            case LuxClauseUnit::Kind::word: {
                const std::string& word = *luxWordText(items[unit.start]);
                bool unstressed = false;
                result = selectWord(word, flags[u], atEnd, atStart, nextFirstPhone, nextIsBreak, wordStress, unstressed);
                if (unstressed) wordStress = false;
                break;
            }
            case LuxClauseUnit::Kind::hyph:
                result = selectHyph(std::get<Hyph>(items[unit.start]).parts, flags[u], atEnd, atStart, nextFirstPhone,
                                    nextIsBreak, stressedAfter);
                wordStress = stressedAfter;
                break;
            case LuxClauseUnit::Kind::phrase:
                result = phraseChoice(*unit.phrase, items, unit.start, unit.length, atEnd, atStart, nextFirstPhone,
                                      nextIsBreak);
                break;
        }
        nextFirstPhone = firstPhone(result);
        nextIsBreak = pauses[u] || breakAt(unit.start);
        if (result.find(luxPrimaryStress) != std::string::npos) stressedAfter = wordStress = true;
        results[u] = std::move(result);
    }
    return results;
}

std::string LuxTtsG2p::phraseChoice(const PhraseEntry& entry, const std::vector<Item>& items, std::size_t start,
                                    std::size_t length, bool atEnd, bool atStart,
                                    const std::optional<std::string>& nextFirstPhone, bool nextIsBreak) const {
    const std::string& firstWord = *luxWordText(items[start]);
    const auto firstCharacter = LuxText::graphemePrefix(firstWord, 1);
    const bool capitalised = !firstCharacter.empty() && LuxChar::isLetter(firstCharacter) && LuxChar::isUppercase(firstCharacter);
    const auto wordByWord = [&] {
        std::string spoken;
        for (std::size_t k = start; k < start + length; ++k) {
            const std::string& word = *luxWordText(items[k]);
            const Row* row = lookup(word);
            const std::string piece = !row                                  ? oovPron(word)
                                      : (atEnd && k + 1 == start + length) ? row->final.value_or(row->mid)
                                                                           : row->mid;
            spoken += (k == start ? "" : " ") + piece;
        }
        return spoken;
    };
    if (atStart) {
        if (capitalised && entry.startcap) return *entry.startcap;
        if (entry.start) return *entry.start;
    }
    if (atEnd) return entry.final ? *entry.final : wordByWord();
    if (nextFirstPhone && !nextIsBreak) {
        if (*nextFirstPhone == "\u0279" && entry.rvar) return *entry.rvar;
        if (LuxChar::isVowel(*nextFirstPhone) && entry.vowel) return *entry.vowel;
    }
    if (capitalised && entry.midcap) return *entry.midcap;
    if (entry.mid) return *entry.mid;
    return wordByWord();
}

}  // namespace teglo
