#include "TegloAudio/TTS/ZivuvoDuz/G2P/French/FrenchSpelling.hpp"

#include <array>
#include <string>

#include "DaxelCore/Support/Text.hpp"

namespace teglo::FrenchSpelling {

namespace {

namespace Text = daxel::Text;

bool isVowelLetter(char32_t c) {
    static constexpr std::u32string_view vowels = U"aeiouyàâäéèêëîïôöûùüÿœæ";
    return c != 0 && vowels.find(c) != std::u32string_view::npos;
}

bool isFrontVowelLetter(char32_t c) {
    static constexpr std::u32string_view front = U"eiyéèêëîï";
    return c != 0 && front.find(c) != std::u32string_view::npos;
}

/// Reads one lower-cased word left to right; each rule looks at the letters around it.
class Reader {
public:
    explicit Reader(std::u32string word) : w_(std::move(word)) { vowelLetters_ = countVowels(); }

    std::u32string read() {
        while (i_ < w_.size()) step();
        return out_;
    }

private:
    std::u32string w_;
    std::size_t i_ = 0;
    std::u32string out_;
    std::size_t vowelLetters_ = 0;

    char32_t at(std::size_t k) const { return k < w_.size() ? w_[k] : 0; }
    bool has(std::u32string_view s) const { return w_.compare(i_, s.size(), s) == 0; }
    std::u32string_view rest(std::size_t from) const {
        return from < w_.size() ? std::u32string_view(w_).substr(from) : std::u32string_view();
    }

    std::size_t countVowels() const {
        std::size_t n = 0;
        for (char32_t c : w_) n += isVowelLetter(c) ? 1 : 0;
        return n;
    }

    /// True when nothing but a plural mark follows position `k`.
    bool endsAt(std::size_t k) const {
        const auto tail = rest(k);
        return tail.empty() || tail == U"s" || tail == U"x";
    }

    /// True when the letters from `k` on are a mute ending: the final e or es, a plural s or x, or a
    /// silent final consonant with its plural.
    bool muteFrom(std::size_t k) const {
        const auto tail = rest(k);
        if (tail.empty() || tail == U"s" || tail == U"x" || tail == U"e" || tail == U"es") return true;
        if (tail == U"ent" && k > 0) return false;
        const std::u32string_view silent = U"dtpgzsx";
        return (tail.size() == 1 || (tail.size() == 2 && (tail[1] == U's'))) && silent.find(tail[0]) != std::u32string_view::npos;
    }

    /// A nasal vowel when n or m closes the syllable: neither a vowel, nor a second n or m, follows.
    bool nasalAt(std::size_t k) const {
        const char32_t c = at(k);
        if (c != U'n' && c != U'm') return false;
        const char32_t next = at(k + 1);
        if (next == 0) return true;
        if (isVowelLetter(next) || next == U'n' || next == U'm' || next == U'h') return false;
        return true;
    }

    void emit(std::u32string_view s, std::size_t consumed) {
        out_ += s;
        i_ += consumed;
    }

    void step() {
        const char32_t c = w_[i_];
        if (isVowelLetter(c)) {
            vowel();
        } else {
            consonant();
        }
    }

    void vowel() {
        const char32_t c = at(i_);
        const char32_t n1 = at(i_ + 1);
        const char32_t n2 = at(i_ + 2);
        const bool wordFinal = endsAt(i_ + 1);

        if (has(U"eau")) return emit(U"o", 3);
        if (has(U"aill")) return emit(U"aj", 4);
        if (has(U"eill")) return emit(U"ɛj", 4);
        if (has(U"ouill")) return emit(U"uj", 5);
        if (has(U"euill") || has(U"œuill")) return emit(U"œj", 5);
        if ((has(U"ail") || has(U"eil")) && endsAt(i_ + 3)) return emit(c == U'a' ? U"aj" : U"ɛj", 3);
        if (has(U"euil") && endsAt(i_ + 4)) return emit(U"œj", 4);
        if (has(U"oin") && nasalAt(i_ + 2)) return emit(U"wɛ̃", 4);
        if (has(U"oi") || has(U"oî")) return emit(U"wa", 2);
        if (has(U"oy") && isVowelLetter(n2)) return emit(U"waj", 2);
        if (has(U"ou") || has(U"où") || has(U"oû")) return emit(isVowelLetter(n2) && n2 != U'e' ? U"w" : U"u", 2);
        if ((has(U"ain") || has(U"ein") || has(U"aim") || has(U"eim")) && nasalAt(i_ + 2)) return emit(U"ɛ̃", 4);
        if (has(U"ay") || has(U"ey")) return emit(isVowelLetter(n2) ? U"ɛj" : U"ɛ", 2);
        if (has(U"ai") || has(U"aî") || has(U"ei")) return emit(has(U"ai") && rest(i_ + 2).empty() ? U"e" : U"ɛ", 2);
        if (has(U"au")) return emit(U"o", 2);
        // "eu" is closed at the end of a word and before a mute ending ("jeu", "deux", "peut"),
        // open in a syllable a sounded consonant closes ("fleur", "jeune"), closed again when a
        // vowel follows that consonant ("jeudi", "heureux").
        if (has(U"œu") || has(U"eu")) {
            const std::size_t after = i_ + 2;
            const bool open = muteFrom(after) ||
                              (at(after) != 0 && !isVowelLetter(at(after)) && isVowelLetter(at(after + 1)) && !muteFrom(after + 1));
            return emit(open ? U"ø" : U"œ", 2);
        }
        if (has(U"ui") && i_ > 0) return emit(U"ɥi", 2);
        if (has(U"ien") && nasalAt(i_ + 2)) return emit(U"jɛ̃", 4);
        if (c == U'é' && has(U"éen") && nasalAt(i_ + 2)) return emit(U"eɛ̃", 4);

        switch (c) {
        case U'a':
            if (nasalAt(i_ + 1)) return emit(U"ɑ̃", 2);
            return emit(U"a", 1);
        case U'à': return emit(U"a", 1);
        case U'â': return emit(U"ɑ", 1);
        case U'ä': return emit(U"a", 1);
        case U'é': return emit(U"e", 1);
        case U'è': case U'ê': case U'ë': return emit(U"ɛ", 1);
        case U'i': case U'î': case U'ï':
            if (c == U'i' && (n1 == U'm' || n1 == U'n') && nasalAt(i_ + 1)) return emit(U"ɛ̃", 2);
            // Before another vowel, "i" glides ("piano", "lieu"), but not before the mute e ("vie").
            if (c == U'i' && isVowelLetter(n1) && i_ > 0 && !(n1 == U'e' && muteFrom(i_ + 1))) return emit(U"j", 1);
            return emit(U"i", 1);
        case U'y':
            if ((n1 == U'm' || n1 == U'n') && nasalAt(i_ + 1)) return emit(U"ɛ̃", 2);
            if (i_ == 0 && isVowelLetter(n1)) return emit(U"j", 1);
            return emit(U"i", 1);
        case U'ÿ': return emit(U"i", 1);
        case U'o':
            if (nasalAt(i_ + 1)) return emit(U"ɔ̃", 2);
            return emit(wordFinal || muteFrom(i_ + 1) ? U"o" : U"ɔ", 1);
        case U'ô': case U'ö': return emit(U"o", 1);
        case U'u': case U'û': case U'ù': case U'ü':
            if (c == U'u' && nasalAt(i_ + 1)) return emit(U"œ̃", 2);
            if (c == U'u' && isVowelLetter(n1) && n1 != U'e' && i_ > 0) return emit(U"ɥ", 1);
            return emit(U"y", 1);
        case U'œ': return emit(U"œ", 1);
        case U'æ': return emit(U"e", 1);
        case U'e': return letterE();
        default: return emit(U"", 1);
        }
    }

    void letterE() {
        const char32_t n1 = at(i_ + 1);
        const char32_t n2 = at(i_ + 2);
        const auto tail = rest(i_);
        const bool first = i_ == 0;
        // Endings.
        if (tail == U"e" || tail == U"es") {
            // The mute e; a word of one syllable keeps it ("le", "les" are read /lə/, /le/).
            if (vowelLetters_ <= 1) return emit(tail == U"es" ? U"e" : U"ə", tail.size());
            return emit(U"", tail.size());
        }
        if (tail == U"er" || tail == U"ers") return emit(vowelLetters_ <= 1 ? U"ɛʁ" : U"e", tail.size());
        if (tail == U"ez") return emit(U"e", 2);
        if (tail == U"et" || tail == U"ets") return emit(U"ɛ", tail.size());
        if (tail == U"ent" || tail == U"ents") return emit(U"ɑ̃", tail.size());
        if (nasalAt(i_ + 1)) {
            // "en" after i, é or y at the end of a word is /ɛ̃/ ("européen"), else /ɑ̃/.
            const char32_t before = i_ > 0 ? w_[i_ - 1] : 0;
            if (endsAt(i_ + 2) && (before == U'i' || before == U'é' || before == U'y')) return emit(U"ɛ̃", 2);
            return emit(U"ɑ̃", 2);
        }
        if (n1 == U'x') return emit(first && isVowelLetter(n2) ? U"ɛɡz" : U"ɛks", 2);
        if (n1 == 0) return emit(U"", 1);
        if (!isVowelLetter(n1)) {
            // A sounded final consonant, or two consonants that do not begin a syllable together,
            // close the syllable: /ɛ/.
            const bool finalConsonant = endsAt(i_ + 2) && (n1 == U'c' || n1 == U'f' || n1 == U'l' || n1 == U'r');
            const bool silentFinal = muteFrom(i_ + 1) && !finalConsonant;
            if (finalConsonant) return emit(U"ɛ", 1);
            if (silentFinal && (n1 == U's' || n1 == U't' || n1 == U'z' || n1 == U'd')) return emit(U"ɛ", 1);
            if (n2 != 0 && !isVowelLetter(n2)) {
                const std::u32string_view onsets = U"lr";
                const bool digraph = (n1 == U'c' && n2 == U'h') || (n1 == U'p' && n2 == U'h') ||
                                     (n1 == U't' && n2 == U'h') || (n1 == U'g' && n2 == U'n');
                if (!digraph && onsets.find(n2) == std::u32string_view::npos) return emit(U"ɛ", 1);
                if (n1 == n2) return emit(U"ɛ", 1);
            }
        }
        return emit(U"ə", 1);
    }

    void consonant() {
        const char32_t c = at(i_);
        const char32_t n1 = at(i_ + 1);
        const char32_t n2 = at(i_ + 2);
        const char32_t before = i_ > 0 ? w_[i_ - 1] : 0;
        const bool last = endsAt(i_ + 1) && i_ > 0;
        // A final cluster of consonants that are not sounded at the end of a word ("vingt", "temps").
        const auto tail = rest(i_);
        const bool silentCluster = i_ > 0 && tail.size() <= 3 &&
                                   tail.find_first_not_of(U"dtpgsxz") == std::u32string_view::npos;

        // "ill" after a consonant is /ij/ but for the few words that keep /il/.
        if (c == U'l' && n1 == U'l' && before == U'i' && i_ >= 2 && !isVowelLetter(w_[i_ - 2])) {
            const bool keepsL = w_.find(U"vill") != std::u32string::npos || w_.starts_with(U"mill") ||
                                w_.find(U"tranquill") != std::u32string::npos;
            if (!keepsL) return emit(U"j", 2);
        }
        // A doubled consonant is one sound ("cc" and "gg" before e or i are two).
        if (c == n1 && c != U'c' && c != U'g') {
            if (c == U's') return emit(U"s", 2);
            ++i_;
            return;
        }
        if (silentCluster) return emit(U"", tail.size());
        if (last) {
            const std::u32string_view sounded = U"crfqlkbj";
            if (sounded.find(c) == std::u32string_view::npos) return emit(U"", tail.size());
            if (c == U'c' && before == U'n') return emit(U"", tail.size());
        }
        switch (c) {
        case U'b': return emit(U"b", 1);
        case U'c':
            if (n1 == U'h') {
                if (n2 == U'r' || n2 == U'l') return emit(U"k", 2);
                return emit(U"ʃ", 2);
            }
            if (n1 == U'c') return emit(isFrontVowelLetter(n2) ? U"ks" : U"k", 2);
            return emit(isFrontVowelLetter(n1) ? U"s" : U"k", 1);
        case U'ç': return emit(U"s", 1);
        case U'd': return emit(U"d", 1);
        case U'f': return emit(U"f", 1);
        case U'g':
            if (n1 == U'n') return emit(U"ɲ", 2);
            if (n1 == U'u' && isFrontVowelLetter(n2)) return emit(U"ɡ", 2);
            if (n1 == U'e' && (n2 == U'a' || n2 == U'o' || n2 == U'â' || n2 == U'ô')) return emit(U"ʒ", 2);
            if (n1 == U'g') return emit(isFrontVowelLetter(n2) ? U"ɡʒ" : U"ɡ", 2);
            return emit(isFrontVowelLetter(n1) ? U"ʒ" : U"ɡ", 1);
        case U'h': return emit(U"", 1);
        case U'j': return emit(U"ʒ", 1);
        case U'k': return emit(U"k", 1);
        case U'l': return emit(U"l", 1);
        case U'm': return emit(U"m", 1);
        case U'n': return emit(U"n", 1);
        case U'p':
            if (n1 == U'h') return emit(U"f", 2);
            return emit(U"p", 1);
        case U'q':
            if (n1 == U'u') return emit(U"k", 2);
            return emit(U"k", 1);
        case U'r': return emit(U"ʁ", n1 == U'r' ? 2 : 1);
        case U's':
            if (n1 == U'c' && isFrontVowelLetter(n2)) return emit(U"s", 2);
            if (n1 == U'c' && n2 == U'h') return emit(U"ʃ", 3);
            if (isVowelLetter(before) && isVowelLetter(n1)) return emit(U"z", 1);
            return emit(U"s", 1);
        case U't':
            if (n1 == U'h') return emit(U"t", 2);
            if (n1 == U'i' && (n2 == U'o' || n2 == U'a') && before != U's' && before != U'x' && i_ > 0) return emit(U"s", 1);
            return emit(U"t", 1);
        case U'v': return emit(U"v", 1);
        case U'w': return emit(U"w", 1);
        case U'x':
            if (i_ == 0) return emit(U"ks", 1);
            return emit(isVowelLetter(n1) && before == U'e' && i_ == 1 ? U"ɡz" : U"ks", 1);
        case U'z': return emit(U"z", 1);
        default: return emit(U"", 1);
        }
    }
};

}  // namespace

std::string broadIpa(std::string_view word) {
    const std::string lower = Text::lowercased(Text::normalized(word, Text::NormalizationForm::nfc));
    const std::u32string read = Reader(Text::codePoints(lower)).read();
    std::string out;
    for (char32_t c : read) Text::appendCodePoint(out, c);
    return out;
}

}  // namespace teglo::FrenchSpelling
