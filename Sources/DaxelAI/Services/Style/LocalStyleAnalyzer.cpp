#include "DaxelAI/Services/Style/LocalStyleAnalyzer.hpp"

#include <algorithm>
#include <cmath>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Voice/VoiceText.hpp"

namespace daxel::LocalStyleAnalyzer {

const std::array<std::string_view, 11> greetingWords = {
    "hi", "hey", "hello", "dear", "hiya", "yo", "good morning", "good afternoon", "good evening", "morning", "greetings",
};
const std::array<std::string_view, 15> signOffPhrases = {
    "thanks",  "thank you", "thx",       "best",   "best regards",  "kind regards", "regards", "warm regards",
    "cheers",  "talk soon", "speak soon", "sincerely", "warmly", "all the best", "ttyl",
};

namespace {

constexpr std::size_t maxGreetingLine = 40;
constexpr std::size_t maxSignOffLine = 30;

/// The greeting words, longest first, list order among equal lengths.
const std::vector<std::string_view>& greetingsByLength() {
    static const std::vector<std::string_view> ordered = [] {
        std::vector<std::string_view> words(greetingWords.begin(), greetingWords.end());
        std::stable_sort(words.begin(), words.end(), [](std::string_view a, std::string_view b) {
            return Text::graphemeCount(a) > Text::graphemeCount(b);
        });
        return words;
    }();
    return ordered;
}

std::string_view strippingSignOffMarks(std::string_view text) {
    constexpr std::string_view marks = ",.!- ";
    const std::size_t first = text.find_first_not_of(marks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(marks) - first + 1);
}

bool isSignOff(std::string_view line) {
    if (Text::graphemeCount(line) > maxSignOffLine) return false;
    const std::string phrase = Text::lowercased(strippingSignOffMarks(line));
    return std::find(signOffPhrases.begin(), signOffPhrases.end(), phrase) != signOffPhrases.end();
}

std::size_t wordCount(std::string_view sentence) {
    std::size_t count = 0;
    bool inWord = false;
    for (std::size_t at = 0; at < sentence.size();) {
        const bool space = Text::isWhiteSpace(Text::decodeCodePoint(sentence, at));
        if (!space && !inWord) ++count;
        inWord = !space;
    }
    return count;
}

}  // namespace

std::optional<std::string> greeting(std::string_view line) {
    if (Text::graphemeCount(line) > maxGreetingLine) return std::nullopt;
    const std::string lower = Text::lowercased(line);
    for (const std::string_view word : greetingsByLength()) {
        if (lower.compare(0, word.size(), word) != 0) continue;
        if (lower.size() > word.size()) {
            const char next = lower[word.size()];
            if (next != ' ' && next != ',' && next != '!') continue;
        }
        // Greeting words are ASCII, and lower-casing keeps an ASCII prefix at its length, so the
        // word's characters as written are the line's first bytes of the same length.
        const std::size_t length = Text::graphemePrefix(line, Text::graphemeCount(word)).size();
        const std::string_view written = line.substr(0, length);
        const std::string_view rest = Text::trimmingSpacesAndTabs(line.substr(length));
        std::string_view mark;
        std::string_view body = rest;
        if (!rest.empty() && (rest.back() == ',' || rest.back() == '!' || rest.back() == '.')) {
            mark = rest.substr(rest.size() - 1);
            body = Text::trimmingSpacesAndTabs(rest.substr(0, rest.size() - 1));
        }
        std::string out(written);
        if (!body.empty()) out += " {name}";
        out += mark;
        return out;
    }
    return std::nullopt;
}

std::vector<std::string> sentences(std::string_view text) {
    std::vector<std::string> out;
    std::string buffer;
    const auto end = [&] {
        const std::string_view trimmed = Text::trimmingSpacesAndTabs(buffer);
        if (!trimmed.empty()) out.emplace_back(trimmed);
        buffer.clear();
    };
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t start = at;
        const char32_t c = Text::decodeCodePoint(text, at);
        if (c == '.' || c == '!' || c == '?' || Text::isLineBreak(c)) {
            end();
        } else {
            buffer.append(text, start, at - start);
        }
    }
    end();
    return out;
}

std::vector<std::string> ranked(const std::map<std::string, int>& tally) {
    struct Entry {
        const std::string* key;
        std::string comparable;  // canonical composition: byte order of UTF-8 is scalar order
        int count;
    };
    std::vector<Entry> entries;
    for (const auto& [key, count] : tally)
        entries.push_back(Entry{&key, Text::normalized(key, Text::NormalizationForm::nfc), count});
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.count != b.count) return a.count > b.count;
        return a.comparable < b.comparable;
    });
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < entries.size() && i < 3; ++i) keys.push_back(*entries[i].key);
    return keys;
}

bool containsEmoji(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = Text::decodeCodePoint(text, at);
        if (Text::isEmojiPresentation(c)) return true;
        if (Text::isEmoji(c) && c >= 0x2101 && c != 0x2122) return true;
    }
    return false;
}

Stats analyze(const std::vector<std::string>& texts) {
    std::map<std::string, int> greetingTally;
    std::map<std::string, int> signOffTally;
    std::vector<std::size_t> counts;
    Stats stats;
    for (const auto& text : texts) {
        const std::vector<std::string_view> kept = VoiceText::lines(text);
        if (!kept.empty()) {
            if (auto found = greeting(kept.front())) ++greetingTally[*found];
            for (std::size_t i = kept.size() >= 2 ? kept.size() - 2 : 0; i < kept.size(); ++i)
                if (isSignOff(kept[i])) ++signOffTally[std::string(kept[i])];
        }
        for (const auto& sentence : sentences(text))
            if (const std::size_t words = wordCount(sentence); words >= 1) counts.push_back(words);
        if (!stats.usesEmoji) stats.usesEmoji = containsEmoji(text);
    }
    if (!counts.empty()) {
        double sum = 0;
        for (const std::size_t count : counts) sum += static_cast<double>(count);
        stats.averageSentenceLength = std::round(sum / static_cast<double>(counts.size()) * 10) / 10;
    }
    stats.greetings = ranked(greetingTally);
    stats.signOffs = ranked(signOffTally);
    return stats;
}

}  // namespace daxel::LocalStyleAnalyzer
