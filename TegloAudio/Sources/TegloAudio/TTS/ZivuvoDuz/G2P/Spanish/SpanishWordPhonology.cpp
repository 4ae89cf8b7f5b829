// Spanish word rules: folding, segments, syllables, stress, diphthongs and allophones.

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/ZivuvoDuz/G2P/Spanish/SpanishG2P.hpp"

namespace teglo::SpanishG2P {

namespace {

namespace Text = daxel::Text;

constexpr char32_t primaryMark = U'\u02C8';
constexpr char32_t secondaryMark = U'\u02CC';

constexpr std::u32string_view spanishLetters = U"abcdefghijklmnopqrstuvwxyzáéíóúüñ";
constexpr std::u32string_view vowelLetters = U"aeiouáéíóúü";
constexpr std::u32string_view frontVowelLetters = U"eiéí";
constexpr std::u32string_view nasals = U"mnɲŋ";
constexpr std::u32string_view vocalicPhones = U"aeiouɛIAWOɪʊ";
constexpr std::u32string_view voicedStopSpirantContext = U"ɾlwjr";

bool in(std::u32string_view set, char32_t c) { return set.find(c) != std::u32string_view::npos; }
bool isStressMark(char32_t c) { return c == primaryMark || c == secondaryMark; }

const std::array<std::string_view, 13>& onsetClusters() {
    static const std::array<std::string_view, 13> table{"pɾ", "bɾ", "tɾ", "dɾ", "kɾ", "ɡɾ", "fɾ",
                                                        "pl", "bl", "kl", "ɡl", "fl", "tl"};
    return table;
}

const std::unordered_map<std::string, std::string>& fallingDiphthongs() {
    static const std::unordered_map<std::string, std::string> table{
        {"ai", "I"}, {"au", "W"}, {"ei", "A"}, {"oi", "oɪ"}, {"eu", "eʊ"}, {"ui", "uj"}, {"ou", "oʊ"}};
    return table;
}

std::string phonesOf(const std::vector<std::size_t>& positions, const std::vector<Segment>& segments) {
    std::string out;
    for (const std::size_t p : positions) out += segments[p].phone;
    return out;
}

std::string utf8(char32_t c) {
    std::string out;
    Text::appendCodePoint(out, c);
    return out;
}

}  // namespace

char32_t stripAccent(char32_t letter) {
    switch (letter) {
        case U'á': return U'a';
        case U'é': return U'e';
        case U'í': return U'i';
        case U'ó': return U'o';
        case U'ú':
        case U'ü': return U'u';
        default: return letter;
    }
}

std::string foldForeign(std::string_view word) {
    std::string out;
    for (const std::string_view character : Text::graphemes(word)) {
        const std::u32string scalars = Text::codePoints(character);
        if (scalars.size() == 1 && in(spanishLetters, scalars[0])) {
            out += character;
            continue;
        }
        std::u32string kept;
        for (const char32_t c : Text::codePoints(Text::normalized(character, Text::NormalizationForm::nfd))) {
            if (!Text::isDiacritic(c)) kept += c;
        }
        if (kept.empty() || !std::all_of(kept.begin(), kept.end(), [](char32_t c) { return in(spanishLetters, c); })) {
            continue;
        }
        for (const char32_t c : kept) Text::appendCodePoint(out, c);
    }
    return out;
}

std::vector<Segment> segment(std::u32string_view letters) {
    std::vector<Segment> segs;
    const auto add = [&](std::string phone, SegmentKind kind = SegmentKind::consonant, bool accented = false) {
        segs.push_back({std::move(phone), kind, accented});
    };
    for (std::size_t i = 0; i < letters.size(); ++i) {
        const char32_t c = letters[i];
        const bool atEnd = i + 1 == letters.size();
        const char32_t next = atEnd ? U'\0' : letters[i + 1];
        const std::string lastPhone = segs.empty() ? std::string() : segs.back().phone;
        switch (c) {
            case U'a':
            case U'e':
            case U'o':
            case U'á':
            case U'é':
            case U'ó': add(utf8(stripAccent(c)), SegmentKind::vowel, c != stripAccent(c)); break;
            case U'í':
            case U'ú': add(utf8(stripAccent(c)), SegmentKind::vowel, true); break;
            case U'i':
            case U'u':
            case U'ü': add(utf8(stripAccent(c)), SegmentKind::glide); break;
            case U'y':
                if (atEnd && lastPhone == "u") {
                    segs.back().kind = SegmentKind::vowel;
                    add("j");
                } else if (!atEnd && in(vowelLetters, next)) {
                    add("ʝ");
                } else {
                    add("i", SegmentKind::glide);
                }
                break;
            case U'c':
                if (next == U'h') {
                    add("ʧ");
                    ++i;
                } else {
                    add(in(frontVowelLetters, next) && !atEnd ? "θ" : "k");
                }
                break;
            case U'q':
                add("k");
                if (next == U'u') ++i;
                break;
            case U'g':
                if (atEnd && lastPhone == "n") {
                    segs.back().phone = "ŋ";
                } else if (!atEnd && in(frontVowelLetters, next)) {
                    add("x");
                } else if (next == U'u' && i + 2 < letters.size() && in(frontVowelLetters, letters[i + 2])) {
                    add("ɡ");
                    ++i;
                } else {
                    add("ɡ");
                }
                break;
            case U'j': add("x"); break;
            case U'h':
                if (i != 0 && !atEnd) add("");
                break;
            case U'l':
                if (next == U'l') {
                    add("ʎ");
                    ++i;
                } else {
                    add("l");
                }
                break;
            case U'r':
                if (next == U'r') {
                    add("r");
                    ++i;
                } else if (i == 0 || lastPhone == "n" || lastPhone == "l" || lastPhone == "s") {
                    add("r");
                } else {
                    add("ɾ");
                }
                break;
            case U'ñ': add("ɲ"); break;
            case U'v': add("b"); break;
            case U'z': add("θ"); break;
            case U'x':
                add("k");
                add("s");
                break;
            default: add(utf8(c)); break;
        }
    }
    return segs;
}

std::optional<std::vector<Syllable>> syllabify(std::vector<Segment>& segs) {
    const std::size_t n = segs.size();
    const auto is = [&](std::size_t i, SegmentKind kind) { return segs[i].kind == kind; };
    constexpr auto consonant = SegmentKind::consonant;
    constexpr auto vowel = SegmentKind::vowel;
    constexpr auto glide = SegmentKind::glide;

    // Glides that can only be vowels, each pass over the kinds the earlier ones left.
    if (n > 0 && is(0, glide) && (n == 1 || is(1, consonant))) segs[0].kind = vowel;
    for (std::size_t i = 1; i < n; ++i) {
        if (is(i, glide) && is(i - 1, consonant) && (i + 1 == n || is(i + 1, consonant))) segs[i].kind = vowel;
    }
    for (std::size_t i = 1; i + 1 < n; ++i) {
        const std::string& left = segs[i - 1].phone;
        if (is(i, glide) && is(i + 1, vowel) && (left == "l" || left == "r" || left == "ɾ") &&
            (i == 1 || is(i - 2, consonant) || left == "r")) {
            segs[i].kind = vowel;  // a hiatus after a liquid
        }
    }
    for (std::size_t i = 1; i < n; ++i) {
        if (is(i, glide) && is(i - 1, glide)) segs[i].kind = vowel;
    }

    // Nuclei: runs of non-consonants, at most one vowel each.
    std::vector<std::vector<std::size_t>> nuclei;
    bool building = false;
    bool holdsVowel = false;
    for (std::size_t i = 0; i < n; ++i) {
        if (is(i, consonant)) {
            building = false;
            continue;
        }
        if (!building || (is(i, vowel) && holdsVowel)) {
            nuclei.emplace_back();
            building = true;
            holdsVowel = false;
        }
        nuclei.back().push_back(i);
        if (is(i, vowel)) holdsVowel = true;
    }
    if (nuclei.empty()) return std::nullopt;

    std::vector<Syllable> syllables;
    for (std::size_t k = 0; k < nuclei.size(); ++k) {
        Syllable syllable;
        const std::size_t start = nuclei[k].front();
        if (k == 0) {
            for (std::size_t p = 0; p < start; ++p) syllable.onset.push_back(p);
        } else {
            const std::size_t from = nuclei[k - 1].back() + 1;
            const std::size_t between = start - from;
            std::size_t onsetStart = start;
            if (between <= 1) {
                onsetStart = from;
            } else {
                const std::string pair = segs[start - 2].phone + segs[start - 1].phone;
                const bool cluster = std::find(onsetClusters().begin(), onsetClusters().end(), pair) !=
                                     onsetClusters().end();
                onsetStart = cluster ? start - 2 : start - 1;
            }
            for (std::size_t p = from; p < onsetStart; ++p) syllables.back().coda.push_back(p);
            for (std::size_t p = onsetStart; p < start; ++p) syllable.onset.push_back(p);
        }
        syllable.nucleus = nuclei[k];
        syllables.push_back(std::move(syllable));
    }
    for (std::size_t p = nuclei.back().back() + 1; p < n; ++p) syllables.back().coda.push_back(p);
    return syllables;
}

std::size_t stressedSyllable(std::string_view word, const std::vector<Segment>& segs,
                             const std::vector<Syllable>& syllables) {
    for (std::size_t k = 0; k < syllables.size(); ++k) {
        for (const std::size_t p : syllables[k].nucleus) {
            if (segs[p].accented) return k;
        }
    }
    if (syllables.size() == 1) return 0;
    if (word.empty()) return syllables.size() - 1;
    const std::vector<std::string_view> characters = Text::graphemes(word);
    static constexpr std::array<std::string_view, 7> paroxytoneEndings{"a", "e", "i", "o", "u", "n", "s"};
    const bool paroxytone = std::find(paroxytoneEndings.begin(), paroxytoneEndings.end(), characters.back()) !=
                            paroxytoneEndings.end();
    return paroxytone ? syllables.size() - 2 : syllables.size() - 1;
}

std::pair<std::string, std::string> nucleus(const Syllable& syllable, const std::vector<Segment>& segs) {
    const std::vector<std::size_t>& positions = syllable.nucleus;
    std::vector<std::string> symbols;
    for (const std::size_t p : positions) {
        const Segment& s = segs[p];
        symbols.push_back(s.kind == SegmentKind::glide ? (s.phone == "i" ? "j" : "w") : s.phone);
    }
    const auto joined = [&](std::size_t from, std::size_t to) {
        std::string out;
        for (std::size_t i = from; i < to; ++i) out += symbols[i];
        return out;
    };
    const std::size_t count = positions.size();
    if (count >= 2 && segs[positions[count - 1]].kind == SegmentKind::glide &&
        segs[positions[count - 2]].kind == SegmentKind::vowel) {
        const auto found = fallingDiphthongs().find(segs[positions[count - 2]].phone + segs[positions[count - 1]].phone);
        if (found != fallingDiphthongs().end()) return {joined(0, count - 2), found->second};
    }
    std::size_t k = count - 1;
    for (std::size_t i = 0; i < count; ++i) {
        if (segs[positions[i]].kind == SegmentKind::vowel) {
            k = i;
            break;
        }
    }
    return {joined(0, k), joined(k, count)};
}

std::string phonemizeWord(std::string_view word, Stress stress) {
    const std::string w = Text::lowercased(Text::normalized(word, Text::NormalizationForm::nfc));
    if (stress == Stress::primary && w.ends_with("mente") && Text::graphemeCount(w) >= 7) {
        return phonemizeWord(std::string_view(w).substr(0, w.size() - 5), Stress::primary) + "mˈente";
    }
    std::vector<Segment> segs = segment(Text::codePoints(foldForeign(w)));
    const std::optional<std::vector<Syllable>> syllables = syllabify(segs);
    if (!syllables) {
        std::string out;
        for (const Segment& s : segs) out += s.phone;
        return out;
    }
    const std::vector<Syllable>& syls = *syllables;
    const std::size_t h = stressedSyllable(w, segs, syls);
    std::string out;
    for (std::size_t k = 0; k < syls.size(); ++k) {
        auto [pre, main] = nucleus(syls[k], segs);
        std::string mark;
        if (k == h) {
            if (stress == Stress::secondary) mark = "ˌ";
            if (stress == Stress::primary) {
                mark = "ˈ";
                const std::vector<std::size_t>& coda = syls[k].coda;
                if (main == "e" && !coda.empty() && segs[coda.front()].phone == "n" &&
                    (coda.size() > 1 || (k + 1 < syls.size() && !syls[k + 1].onset.empty()))) {
                    main = "ɛ";
                }
            }
        } else if (stress == Stress::primary && k + 1 < h && k % 2 == 0) {
            mark = "ˌ";
        }
        out += phonesOf(syls[k].onset, segs) + pre + mark + main + phonesOf(syls[k].coda, segs);
    }
    return out;
}

std::string applyAllophones(std::string_view phones, std::optional<char32_t> previous, bool firstPhoneOnly) {
    const std::u32string scalars = Text::codePoints(phones);
    std::string out;
    bool firstPhoneDone = false;
    for (std::size_t i = 0; i < scalars.size(); ++i) {
        const char32_t c = scalars[i];
        if (isStressMark(c) || (firstPhoneOnly && firstPhoneDone)) {
            Text::appendCodePoint(out, c);
            continue;
        }
        std::optional<char32_t> next;
        for (std::size_t j = i + 1; j < scalars.size(); ++j) {
            if (!isStressMark(scalars[j])) {
                next = scalars[j];
                break;
            }
        }
        const bool afterPauseOrNasal = !previous || in(nasals, *previous);
        const auto spirant = [&](char32_t stop, char32_t fricative) {
            if (!next) return stop;
            if ((in(vocalicPhones, *next) || in(voicedStopSpirantContext, *next)) && !afterPauseOrNasal) return fricative;
            return stop;
        };
        std::u32string output(1, c);
        switch (c) {
            case U'b': output = (afterPauseOrNasal || next == U't') ? U"b" : U"β"; break;
            case U'd': output = spirant(U'd', U'ð'); break;
            case U'ɡ': output = spirant(U'ɡ', U'ɣ'); break;
            case U'n':
                if (next && in(U"bpf", *next)) output = U"m";
                if (next && in(U"ɡx", *next)) output = U"ŋ";
                break;
            case U'p':
                if (next == U't') output = U"pː";
                break;
            default: break;
        }
        for (const char32_t o : output) Text::appendCodePoint(out, o);
        previous = output.back();
        firstPhoneDone = true;
    }
    return out;
}

std::string stripStress(std::string_view phones) {
    std::string out;
    for (const char32_t c : Text::codePoints(phones)) {
        if (!isStressMark(c)) Text::appendCodePoint(out, c);
    }
    return out;
}

}  // namespace teglo::SpanishG2P
