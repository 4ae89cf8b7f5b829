#include "DaxelCore/Voice/StyleFingerprintCalculator.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Voice/VoicePattern.hpp"
#include "DaxelCore/Voice/VoiceText.hpp"

namespace daxel::StyleFingerprintCalculator {

// MARK: - Word lists

const WordList& slangLexicon() {
    static const WordList list = {
        "lol", "lmao", "lmfao", "rofl", "haha", "hahaha", "hehe", "bro", "bruh", "dude", "man", "mate", "pls",
        "plz", "please", "thx", "ty", "tysm", "np", "yw", "ngl", "tbh", "btw", "imo", "imho", "idk", "idc", "omg",
        "wtf", "fr", "frfr", "rn", "asap", "fyi", "brb", "gtg", "ttyl", "ikr", "smh", "tho", "cuz", "coz", "bc",
        "gonna", "wanna", "gotta", "kinda", "sorta", "lemme", "gimme", "dunno", "yeah", "yep", "yup", "nope", "nah",
        "ok", "okk", "okay", "okie", "k", "kk", "sure", "cool", "nice", "awesome", "dope", "sick", "legit", "lit",
        "bet", "fam", "sis", "u", "ur", "r", "n", "y", "b4", "gr8", "2day", "2moro", "tmrw", "tmr", "hmm", "hmmm",
        "umm", "uh", "oof", "yay", "ugh", "welp", "aight", "eh", "meh", "yo", "hey", "hiya", "heya", "sup",
        "wassup", "thanks", "cheers", "mhm", "yaar", "bhai", "dost", "boss", "sir", "ma'am"
    };
    return list;
}

const WordList& hinglishStrong() {
    static const WordList list = {
        "hai", "hain", "kya", "nahi", "nhi", "haan", "kyun", "kyu", "bhai", "yaar", "accha", "acha", "theek",
        "thik", "raha", "rahi", "mera", "meri", "abhi", "bohot", "bahut", "matlab", "chalo", "kuch", "kaise", "aaj",
        "karo", "bolo", "dekho", "samajh", "paise", "kaam", "hoga", "hogi", "toh", "lekin", "isliye", "kyunki",
        "wahan", "yahan", "milte", "milenge", "karna", "krna", "krdo", "dedo", "rehne", "bhejo", "batao", "bataya",
        "suno", "arre", "arey", "chalega", "chahiye", "pakka", "jaldi", "kaafi", "sahi", "mujhe", "tujhe"
    };
    return list;
}

const WordList& hinglishWeak() {
    static const WordList list = {
        "bas", "mat", "par", "tha", "thi", "sab", "aur", "bhi", "tum", "aap", "koi", "kab", "kal", "pata", "ghar",
        "dena", "lena", "chal", "jao", "aao", "kro", "bol", "dekh", "ho", "se", "ko", "ka", "ki", "ke"
    };
    return list;
}

const WordList& greetingStarts() {
    static const WordList list = {
        "hi", "hey", "hello", "dear", "hiya", "heya", "yo", "morning", "gm", "namaste", "hola", "greetings"
    };
    return list;
}

const WordList& signOffs() {
    static const WordList list = {
        "thanks", "thank you", "thx", "regards", "best", "best regards", "kind regards", "cheers", "sincerely",
        "warmly", "ty", "tysm", "talk soon", "take care"
    };
    return list;
}

const WordList& stopwords() {
    static const WordList list = {
        "the", "a", "an", "and", "or", "but", "of", "to", "in", "on", "at", "for", "with", "is", "are", "was",
        "were", "be", "it", "this", "that", "i", "you", "he", "she", "we", "they", "my", "your", "me", "do", "does",
        "did", "have", "has", "had", "so", "if", "as", "by", "not", "no"
    };
    return list;
}

const WordList& unambiguousDropped() {
    static const WordList list = {
        "dont", "cant", "wont", "im", "ive", "didnt", "doesnt", "isnt", "wasnt", "couldnt", "wouldnt", "shouldnt",
        "thats", "whats", "lets", "youre", "theyre", "havent", "arent"
    };
    return list;
}

const WordList& hinglishLexicon() {
    static const WordList list = [] {
        WordList all = hinglishStrong();
        all.insert(hinglishWeak().begin(), hinglishWeak().end());
        return all;
    }();
    return list;
}

const std::array<std::pair<std::string_view, std::string_view>, 25> contractionPairs = {{
    {"don't", "dont"},       {"can't", "cant"},         {"won't", "wont"},       {"i'm", "im"},
    {"it's", "its"},         {"i've", "ive"},           {"i'll", "ill"},         {"didn't", "didnt"},
    {"doesn't", "doesnt"},   {"isn't", "isnt"},         {"wasn't", "wasnt"},     {"couldn't", "couldnt"},
    {"wouldn't", "wouldnt"}, {"shouldn't", "shouldnt"}, {"that's", "thats"},     {"what's", "whats"},
    {"let's", "lets"},       {"you're", "youre"},       {"they're", "theyre"},   {"we're", "were"},
    {"i'd", "id"},           {"he's", "hes"},           {"she's", "shes"},       {"haven't", "havent"},
    {"aren't", "arent"},
}};

// MARK: - Measuring

namespace {

/// Per item: the number of messages it occurs in, and the last message that counted it (so an
/// item counts once per message however often it occurs there).
struct Tally {
    int64_t count = 0;
    int64_t lastMessage = 0;
};
using Counts = std::unordered_map<std::string, Tally, WordHash, std::equal_to<>>;

/// Counts the item for message `message` (numbered from 1), once per message.
void countOnce(Counts& counts, std::string_view item, int64_t message) {
    auto it = counts.find(item);
    if (it == counts.end()) it = counts.emplace(std::string(item), Tally{}).first;
    if (it->second.lastMessage == message) return;
    it->second.lastMessage = message;
    ++it->second.count;
}

bool contains(std::string_view text, std::string_view piece) { return text.find(piece) != std::string_view::npos; }

/// A run of two to four words, by the numbers of its words in the order first seen.
struct PhraseKey {
    std::array<uint32_t, 4> words{};
    uint32_t length = 0;
    bool operator==(const PhraseKey&) const = default;
};
struct PhraseKeyHash {
    std::size_t operator()(const PhraseKey& k) const noexcept {
        std::size_t h = k.length;
        for (uint32_t w : k.words) hashCombineRaw(h, w);
        return h;
    }
};

/// A contraction pair as the measurement tests it: both spellings with an apostrophe, and the
/// dropped form when it counts.
struct ContractionForms {
    std::string_view straight;
    std::string curly;
    std::optional<std::string_view> dropped;
};

const std::vector<ContractionForms>& contractionForms() {
    static const std::vector<ContractionForms> forms = [] {
        std::vector<ContractionForms> out;
        for (const auto& [withApostrophe, without] : contractionPairs) {
            std::string curly;
            for (char c : withApostrophe) curly += c == '\'' ? std::string("\u2019") : std::string(1, c);
            std::optional<std::string_view> dropped;
            if (unambiguousDropped().contains(without)) dropped = without;
            out.push_back({withApostrophe, std::move(curly), dropped});
        }
        return out;
    }();
    return forms;
}

// Quick tests that must hold before the two patterns can match; they spare the expression
// engine on most messages.
bool hasTripledLatinLetter(std::string_view t) {
    for (std::size_t i = 2; i < t.size(); ++i)
        if (t[i] == t[i - 1] && t[i] == t[i - 2] && ((t[i] >= 'a' && t[i] <= 'z') || (t[i] >= 'A' && t[i] <= 'Z')))
            return true;
    return false;
}
bool hasSpaceBeforeMark(std::string_view t) {
    return contains(t, " ,") || contains(t, " .") || contains(t, " !") || contains(t, " ?");
}

/// Tallies over all measured messages.
struct Tallies {
    int64_t n = 0;
    std::vector<double> wordCounts;
    int64_t words = 0, characters = 0;
    int64_t sentences = 0, sentenceWords = 0;
    int64_t multiLine = 0, multiLineLines = 0;
    int64_t hasLetter = 0, startsLower = 0;
    int64_t lowerI = 0, capitalI = 0;
    int64_t capsCandidates = 0, capsWords = 0;
    int64_t endsPeriod = 0, endsNoPunctuation = 0;
    int64_t exclamation = 0, doubleExclamation = 0, question = 0, ellipsis = 0, emDash = 0, semicolon = 0,
            parentheses = 0, curlyQuotes = 0, markdown = 0, elongation = 0, spaceBeforePunctuation = 0;
    int64_t commas = 0;
    int64_t lists = 0;
    int64_t withEmoji = 0, withEmoticon = 0;
    int64_t apostrophe = 0, dropped = 0;
    int64_t hinglish = 0, nonLatin = 0;
    int64_t greetings = 0, signOffs = 0;
    Counts emoji, slang, hindiWords, openers, closers;
    // Phrases are counted by the numbers of their words; their texts are made only for the few
    // that are frequent enough to rank.
    std::unordered_map<std::string, uint32_t, WordHash, std::equal_to<>> wordNumbers;
    std::vector<std::string_view> wordTexts;
    std::unordered_map<PhraseKey, Tally, PhraseKeyHash> phrases;

    uint32_t wordNumber(const std::string& word) {
        auto [it, inserted] = wordNumbers.try_emplace(word, static_cast<uint32_t>(wordTexts.size()));
        if (inserted) wordTexts.push_back(it->first);
        return it->second;
    }
    /// The phrases counted in at least `threshold` messages, by text.
    Counts frequentPhrases(int64_t threshold) const;

    void measure(std::string_view t);
};

void Tallies::measure(std::string_view t) {
    static const VoicePattern elongated(R"(([a-zA-Z])\1{2,})");
    static const VoicePattern spaceBefore(R"(\w [,.!?](\s|$))");
    static constexpr std::array<std::pair<char32_t, char32_t>, 4> scripts = {{
        {0x0900, 0x097F}, {0x0600, 0x06FF}, {0x4E00, 0x9FFF}, {0x0400, 0x04FF}}};

    ++n;
    const std::vector<std::string_view> chars = VoiceText::characters(t);
    const std::vector<std::string> W = VoiceText::words(chars);
    std::vector<std::string> L;
    L.reserve(W.size());
    for (const auto& w : W) L.push_back(Text::lowercased(w));
    const std::unordered_set<std::string_view> distinct(L.begin(), L.end());
    auto has = [&](std::string_view word) { return distinct.contains(word); };

    // Length and sentences.
    wordCounts.push_back(static_cast<double>(W.size()));
    words += static_cast<int64_t>(W.size());
    std::vector<std::size_t> wordLengths;
    for (const auto& w : W) wordLengths.push_back(VoiceText::characterCount(w));
    for (std::size_t length : wordLengths) characters += static_cast<int64_t>(length);
    for (VoiceText::Characters sentence : VoiceText::sentences(VoiceText::Characters(chars))) {
        ++sentences;
        sentenceWords += static_cast<int64_t>(VoiceText::words(sentence).size());
    }

    // Lines.
    const auto lines = VoiceText::lines(t);
    if (lines.size() >= 2) {
        ++multiLine;
        multiLineLines += static_cast<int64_t>(lines.size());
    }

    // First letter, "i", capitals.
    for (std::string_view c : chars) {
        char32_t f = VoiceText::firstScalar(c);
        if (!Text::isLetter(f)) continue;
        ++hasLetter;
        if (Text::isLowercase(f)) ++startsLower;
        break;
    }
    for (std::size_t i = 0; i < W.size(); ++i) {
        const std::string& w = W[i];
        if (w == "i") ++lowerI;
        if (w == "I") ++capitalI;
        if (wordLengths[i] < 2) continue;
        ++capsCandidates;
        if (w == "I" || w != Text::uppercased(w)) continue;
        bool hasLetterInWord = false;
        for (std::size_t offset = 0; offset < w.size() && !hasLetterInWord;)
            hasLetterInWord = Text::isLetter(Text::decodeCodePoint(w, offset));
        if (hasLetterInWord) ++capsWords;
    }

    // Last character.
    if (!chars.empty()) {
        std::string_view last = chars.back();
        char32_t f = VoiceText::firstScalar(last);
        if (last == ".") ++endsPeriod;
        else if (Text::isLetter(f) || Text::isNumeric(f) || VoiceText::isEmojiCharacter(last) || last == ")")
            ++endsNoPunctuation;
    }

    // Marks.
    if (contains(t, "!")) ++exclamation;
    if (contains(t, "!!")) ++doubleExclamation;
    if (contains(t, "?")) ++question;
    if (contains(t, "...") || contains(t, "\u2026")) ++ellipsis;
    if (contains(t, "\u2014") || contains(t, " \u2013 ")) ++emDash;
    if (contains(t, ";")) ++semicolon;
    if (contains(t, "(") && contains(t, ")")) ++parentheses;
    if (contains(t, "\u201C") || contains(t, "\u201D") || contains(t, "\u2019") || contains(t, "\u2018"))
        ++curlyQuotes;
    if (contains(t, "**") || contains(t, "##") || contains(t, "```")) ++markdown;
    if (hasTripledLatinLetter(t) && elongated.found(t)) ++elongation;
    if (hasSpaceBeforeMark(t) && spaceBefore.found(t)) ++spaceBeforePunctuation;
    commas += std::count(t.begin(), t.end(), ',');
    if (std::any_of(lines.begin(), lines.end(), VoiceText::isListLine)) ++lists;

    // Emoji and emoticons.
    const auto E = VoiceText::emoji(VoiceText::Characters(chars));
    if (!E.empty()) {
        ++withEmoji;
        for (const auto& e : E) countOnce(emoji, e, n);
    }
    if (VoiceText::emoticonCount(t) >= 1) ++withEmoticon;

    // Contractions, slang and romanized Hindi.
    for (const auto& forms : contractionForms()) {
        if (has(forms.straight) || has(forms.curly)) ++apostrophe;
        if (forms.dropped && has(*forms.dropped)) ++dropped;
    }
    std::vector<std::string_view> hindi;
    bool strong = false;
    for (std::string_view w : distinct) {
        if (slangLexicon().contains(w)) countOnce(slang, w, n);
        if (hinglishLexicon().contains(w)) {
            hindi.push_back(w);
            strong = strong || hinglishStrong().contains(w);
        }
    }
    if (strong || hindi.size() >= 2) {
        ++hinglish;
        for (std::string_view w : hindi) countOnce(hindiWords, w, n);
    }

    // Script: the letter shares of the four ranges, counted in one pass.
    std::size_t alphabetic = 0;
    std::array<std::size_t, scripts.size()> inScript{};
    for (std::size_t offset = 0; offset < t.size();) {
        char32_t c = Text::decodeCodePoint(t, offset);
        if (!Text::isAlphabetic(c)) continue;
        ++alphabetic;
        for (std::size_t i = 0; i < scripts.size(); ++i)
            if (c >= scripts[i].first && c <= scripts[i].second) ++inScript[i];
    }
    if (std::any_of(inScript.begin(), inScript.end(), [&](std::size_t count) {
            return alphabetic > 0 && static_cast<double>(count) / static_cast<double>(alphabetic) > 0.3;
        }))
        ++nonLatin;

    // First and last word, sign-off.
    if (!L.empty()) {
        countOnce(openers, L.front(), n);
        if (greetingStarts().contains(L.front())) ++greetings;
        countOnce(closers, L.back(), n);
    }
    if (endsWithSignOff(lines, L)) ++signOffs;

    // Phrases of two to four words, not made only of stop words.
    std::vector<bool> isStop;
    std::vector<uint32_t> numbers;
    for (const auto& w : L) {
        isStop.push_back(stopwords().contains(w));
        numbers.push_back(wordNumber(w));
    }
    for (uint32_t m = 2; m <= 4; ++m) {
        for (std::size_t start = 0; start + m <= L.size(); ++start) {
            if (std::all_of(isStop.begin() + static_cast<std::ptrdiff_t>(start),
                            isStop.begin() + static_cast<std::ptrdiff_t>(start + m), [](bool b) { return b; }))
                continue;
            PhraseKey key;
            key.length = m;
            std::copy_n(numbers.begin() + static_cast<std::ptrdiff_t>(start), m, key.words.begin());
            Tally& tally = phrases[key];
            if (tally.lastMessage == n) continue;
            tally.lastMessage = n;
            ++tally.count;
        }
    }
}

Counts Tallies::frequentPhrases(int64_t threshold) const {
    Counts out;
    for (const auto& [key, tally] : phrases) {
        if (tally.count < threshold) continue;
        std::string text(wordTexts[key.words[0]]);
        for (uint32_t i = 1; i < key.length; ++i) (text += ' ') += wordTexts[key.words[i]];
        out.emplace(std::move(text), tally);
    }
    return out;
}

double ratio(int64_t numerator, int64_t denominator) {
    return denominator == 0 ? 0 : static_cast<double>(numerator) / static_cast<double>(denominator);
}

/// The entries with at least `minimum` occurrences and a share of at least `floor`, most
/// frequent first (equal counts by text), at most `limit` of them.
std::vector<StyleFingerprint::Counted> ranked(const Counts& counts, int64_t n, int64_t minimum, std::size_t limit,
                                              double floor) {
    std::vector<std::pair<std::string, int64_t>> kept;
    for (const auto& [text, tally] : counts)
        if (tally.count >= minimum && ratio(tally.count, n) >= floor) kept.emplace_back(text, tally.count);
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    if (kept.size() > limit) kept.resize(limit);
    std::vector<StyleFingerprint::Counted> out;
    for (auto& [text, count] : kept) out.push_back({std::move(text), ratio(count, n)});
    return out;
}

/// Repeated phrases, longest-weighted first, without phrases that an accepted one already holds
/// at least as often.
std::vector<StyleFingerprint::Counted> signaturePhrases(const Tallies& tallies) {
    const int64_t n = tallies.n;
    const int64_t threshold = std::max<int64_t>(3, (3 * n + 99) / 100);  // the larger of 3 and ⌈0.03 n⌉
    const Counts counts = tallies.frequentPhrases(threshold);
    struct Candidate {
        std::string text;
        int64_t count;
        int64_t weight;
    };
    std::vector<Candidate> candidates;
    for (const auto& [text, tally] : counts) {
        const int64_t count = tally.count;
        if (count < threshold) continue;
        auto words = static_cast<int64_t>(std::count(text.begin(), text.end(), ' ') + 1);
        candidates.push_back({text, count, count * words});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        return a.weight != b.weight ? a.weight > b.weight : a.text < b.text;
    });
    std::vector<StyleFingerprint::Counted> out;
    for (const auto& candidate : candidates) {
        bool covered = std::any_of(out.begin(), out.end(), [&](const StyleFingerprint::Counted& accepted) {
            auto acceptedCount = static_cast<int64_t>(accepted.rate * static_cast<double>(n) + 0.5);
            return contains(accepted.text, candidate.text) && acceptedCount >= candidate.count;
        });
        if (covered) continue;
        out.push_back({candidate.text, ratio(candidate.count, n)});
        if (out.size() == 8) break;
    }
    return out;
}

}  // namespace

StyleFingerprint compute(const std::vector<AuthoredSample>& samples) {
    std::vector<std::string> texts;
    for (const auto& sample : samples)
        if (!sample.isExcluded) texts.push_back(sample.text);
    return compute(texts);
}

StyleFingerprint compute(const std::vector<std::string>& texts) {
    Tallies t;
    for (const auto& text : texts)
        if (auto trimmed = Text::trimmingWhiteSpace(text); !trimmed.empty()) t.measure(trimmed);
    if (t.n == 0) return StyleFingerprint::empty();

    const int64_t n = t.n;
    auto share = [&](int64_t tally) { return ratio(tally, n); };
    std::sort(t.wordCounts.begin(), t.wordCounts.end());

    StyleFingerprint f;
    f.messageCount = n;
    f.totalWords = t.words;
    f.wordsP10 = VoiceText::percentile(t.wordCounts, 0.1);
    f.wordsP25 = VoiceText::percentile(t.wordCounts, 0.25);
    f.wordsMedian = VoiceText::percentile(t.wordCounts, 0.5);
    f.wordsP75 = VoiceText::percentile(t.wordCounts, 0.75);
    f.wordsP90 = VoiceText::percentile(t.wordCounts, 0.9);
    f.averageSentenceWords = ratio(t.sentenceWords, t.sentences);
    f.sentencesPerMessage = share(t.sentences);
    f.averageWordLength = ratio(t.characters, t.words);
    f.multiLineRate = share(t.multiLine);
    f.linesPerMultiLineMessage = ratio(t.multiLineLines, t.multiLine);
    f.startsLowercaseRate = ratio(t.startsLower, t.hasLetter);
    if (t.lowerI + t.capitalI >= 3) f.lowercaseIRate = ratio(t.lowerI, t.lowerI + t.capitalI);
    f.allCapsWordRate = ratio(t.capsWords, t.capsCandidates);
    f.endsWithPeriodRate = share(t.endsPeriod);
    f.endsWithNoPunctuationRate = share(t.endsNoPunctuation);
    f.exclamationRate = share(t.exclamation);
    f.multiExclamationRate = share(t.doubleExclamation);
    f.questionRate = share(t.question);
    f.ellipsisRate = share(t.ellipsis);
    f.commasPer100Words = t.words == 0 ? 0 : static_cast<double>(t.commas) * 100 / static_cast<double>(t.words);
    f.emDashRate = share(t.emDash);
    f.semicolonRate = share(t.semicolon);
    f.parenthesesRate = share(t.parentheses);
    f.smartQuoteRate = share(t.curlyQuotes);
    f.bulletRate = share(t.lists);
    f.markdownRate = share(t.markdown);
    f.elongationRate = share(t.elongation);
    f.spaceBeforePunctuationRate = share(t.spaceBeforePunctuation);
    f.emojiRate = share(t.withEmoji);
    f.emoticonRate = share(t.withEmoticon);
    f.topEmoji = ranked(t.emoji, n, 2, 5, 0);
    if (t.dropped + t.apostrophe >= 4) f.apostropheDropRate = ratio(t.dropped, t.dropped + t.apostrophe);
    f.slang = ranked(t.slang, n, 2, 8, 0.04);
    f.openers = ranked(t.openers, n, 3, 5, 0.08);
    f.closers = ranked(t.closers, n, 3, 4, 0.12);
    f.greetingRate = share(t.greetings);
    f.signOffRate = share(t.signOffs);
    f.signaturePhrases = signaturePhrases(t);
    f.hinglishRate = share(t.hinglish);
    f.hinglishWords = ranked(t.hindiWords, n, 2, 6, 0.04);
    f.nonLatinRate = share(t.nonLatin);
    return f;
}

// MARK: - Sign-offs

bool endsWithSignOff(std::string_view text) {
    return endsWithSignOff(VoiceText::lines(text), VoiceText::lowercasedWords(text));
}

bool endsWithSignOff(const std::vector<std::string_view>& lines, const std::vector<std::string>& words) {
    static constexpr std::array<std::string_view, 6> edgeMarks = {",", ".", "!", "-", "\u2013", " "};
    auto trimMarks = [](std::string_view s) {
        for (bool changed = true; changed;) {
            changed = false;
            for (std::string_view mark : edgeMarks) {
                while (s.starts_with(mark)) s.remove_prefix(mark.size()), changed = true;
                while (s.ends_with(mark)) s.remove_suffix(mark.size()), changed = true;
            }
        }
        return s;
    };
    for (std::size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i) {
        const std::string lower = Text::lowercased(lines[i]);
        if (signOffs().contains(Text::trimmingWhiteSpace(trimMarks(lower)))) return true;
    }
    if (signOffs().contains(words.empty() ? std::string() : words.back())) return true;
    if (words.size() >= 2) return signOffs().contains(words[words.size() - 2] + " " + words.back());
    return false;
}

}  // namespace daxel::StyleFingerprintCalculator
