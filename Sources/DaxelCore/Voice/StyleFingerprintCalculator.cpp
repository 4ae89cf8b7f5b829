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

using Counts = std::unordered_map<std::string, int64_t>;

bool contains(std::string_view text, std::string_view piece) { return text.find(piece) != std::string_view::npos; }

/// The word with every straight apostrophe replaced by the curly one.
std::string withCurlyApostrophes(std::string_view word) {
    std::string out;
    for (char c : word) {
        if (c == '\'') out += "\u2019";
        else out += c;
    }
    return out;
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
    Counts emoji, slang, hindiWords, openers, closers, phrases;

    void measure(std::string_view t);
};

void Tallies::measure(std::string_view t) {
    static const VoicePattern elongated(R"(([a-zA-Z])\1{2,})");
    static const VoicePattern spaceBefore(R"(\w [,.!?](\s|$))");
    static constexpr std::array<std::pair<char32_t, char32_t>, 4> scripts = {{
        {0x0900, 0x097F}, {0x0600, 0x06FF}, {0x4E00, 0x9FFF}, {0x0400, 0x04FF}}};

    ++n;
    const std::vector<std::string> W = VoiceText::words(t);
    std::vector<std::string> L;
    L.reserve(W.size());
    for (const auto& w : W) L.push_back(Text::lowercased(w));
    const std::unordered_set<std::string_view> distinct(L.begin(), L.end());

    // Length and sentences.
    wordCounts.push_back(static_cast<double>(W.size()));
    words += static_cast<int64_t>(W.size());
    for (const auto& w : W) characters += static_cast<int64_t>(Text::graphemeCount(w));
    for (const auto& sentence : VoiceText::sentences(t)) {
        ++sentences;
        sentenceWords += static_cast<int64_t>(VoiceText::wordCount(sentence));
    }

    // Lines.
    const auto lines = VoiceText::lines(t);
    if (lines.size() >= 2) {
        ++multiLine;
        multiLineLines += static_cast<int64_t>(lines.size());
    }

    // First letter, "i", capitals.
    const auto chars = Text::graphemes(t);
    for (std::string_view c : chars) {
        char32_t f = VoiceText::firstScalar(c);
        if (!Text::isLetter(f)) continue;
        ++hasLetter;
        if (Text::isLowercase(f)) ++startsLower;
        break;
    }
    for (const auto& w : W) {
        if (w == "i") ++lowerI;
        if (w == "I") ++capitalI;
        if (Text::graphemeCount(w) < 2) continue;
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
    if (elongated.found(t)) ++elongation;
    if (spaceBefore.found(t)) ++spaceBeforePunctuation;
    commas += std::count(t.begin(), t.end(), ',');
    if (std::any_of(lines.begin(), lines.end(), VoiceText::isListLine)) ++lists;

    // Emoji and emoticons.
    const auto E = VoiceText::emoji(t);
    if (!E.empty()) {
        ++withEmoji;
        for (const auto& e : std::unordered_set<std::string>(E.begin(), E.end())) ++emoji[e];
    }
    if (VoiceText::emoticonCount(t) >= 1) ++withEmoticon;

    // Contractions, slang and romanized Hindi.
    for (const auto& [withApostrophe, without] : contractionPairs) {
        if (distinct.contains(withApostrophe) || distinct.contains(withCurlyApostrophes(withApostrophe))) ++apostrophe;
        if (distinct.contains(without) && unambiguousDropped().contains(std::string(without))) ++dropped;
    }
    std::vector<std::string_view> hindi;
    bool strong = false;
    for (std::string_view w : distinct) {
        const std::string word(w);
        if (slangLexicon().contains(word)) ++slang[word];
        if (hinglishLexicon().contains(word)) {
            hindi.push_back(w);
            strong = strong || hinglishStrong().contains(word);
        }
    }
    if (strong || hindi.size() >= 2) {
        ++hinglish;
        for (std::string_view w : hindi) ++hindiWords[std::string(w)];
    }

    // Script.
    if (std::any_of(scripts.begin(), scripts.end(),
                    [&](const auto& r) { return VoiceText::letterShare(t, r.first, r.second) > 0.3; }))
        ++nonLatin;

    // First and last word, sign-off.
    if (!L.empty()) {
        ++openers[L.front()];
        if (greetingStarts().contains(L.front())) ++greetings;
        ++closers[L.back()];
    }
    if (endsWithSignOff(t)) ++signOffs;

    // Phrases of two to four words, not made only of stop words.
    std::unordered_set<std::string> found;
    for (std::size_t m = 2; m <= 4; ++m) {
        for (std::size_t start = 0; start + m <= L.size(); ++start) {
            bool allStop = true;
            for (std::size_t i = start; i < start + m && allStop; ++i) allStop = stopwords().contains(L[i]);
            if (allStop) continue;
            std::string phrase = L[start];
            for (std::size_t i = start + 1; i < start + m; ++i) phrase += " " + L[i];
            found.insert(std::move(phrase));
        }
    }
    for (const auto& phrase : found) ++phrases[phrase];
}

double ratio(int64_t numerator, int64_t denominator) {
    return denominator == 0 ? 0 : static_cast<double>(numerator) / static_cast<double>(denominator);
}

/// The entries with at least `minimum` occurrences and a share of at least `floor`, most
/// frequent first (equal counts by text), at most `limit` of them.
std::vector<StyleFingerprint::Counted> ranked(const Counts& counts, int64_t n, int64_t minimum, std::size_t limit,
                                              double floor) {
    std::vector<std::pair<std::string, int64_t>> kept;
    for (const auto& [text, count] : counts)
        if (count >= minimum && ratio(count, n) >= floor) kept.emplace_back(text, count);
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
std::vector<StyleFingerprint::Counted> signaturePhrases(const Counts& counts, int64_t n) {
    const int64_t threshold = std::max<int64_t>(3, (3 * n + 99) / 100);  // the larger of 3 and ⌈0.03 n⌉
    struct Candidate {
        std::string text;
        int64_t count;
        int64_t weight;
    };
    std::vector<Candidate> candidates;
    for (const auto& [text, count] : counts) {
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
    f.signaturePhrases = signaturePhrases(t.phrases, n);
    f.hinglishRate = share(t.hinglish);
    f.hinglishWords = ranked(t.hindiWords, n, 2, 6, 0.04);
    f.nonLatinRate = share(t.nonLatin);
    return f;
}

// MARK: - Sign-offs

bool endsWithSignOff(std::string_view text) {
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
    const auto lines = VoiceText::lines(text);
    for (std::size_t i = lines.size() > 3 ? lines.size() - 3 : 0; i < lines.size(); ++i) {
        const std::string lower = Text::lowercased(lines[i]);
        if (signOffs().contains(std::string(Text::trimmingWhiteSpace(trimMarks(lower))))) return true;
    }
    const auto words = VoiceText::lowercasedWords(text);
    if (signOffs().contains(words.empty() ? std::string() : words.back())) return true;
    if (words.size() >= 2) return signOffs().contains(words[words.size() - 2] + " " + words.back());
    return false;
}

}  // namespace daxel::StyleFingerprintCalculator
