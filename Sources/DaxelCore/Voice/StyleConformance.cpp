#include "DaxelCore/Voice/StyleConformance.hpp"

#include <algorithm>
#include <optional>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Voice/StyleFingerprintCalculator.hpp"
#include "DaxelCore/Voice/VoiceText.hpp"

namespace daxel {

const std::array<std::string_view, 26> StyleConformance::aiPhrases = {
    "i hope this finds you well",
    "i hope this message finds you",
    "i hope this email finds you",
    "i hope you're doing well",
    "i hope you are doing well",
    "certainly!",
    "absolutely!",
    "i'd be happy to",
    "i would be happy to",
    "please let me know if",
    "feel free to reach out",
    "feel free to let me know",
    "let me know if you have any questions",
    "don't hesitate to",
    "delve",
    "tapestry",
    "great question",
    "as an ai",
    "i understand your",
    "i appreciate your",
    "thank you for reaching out",
    "rest assured",
    "i wanted to reach out",
    "i'm reaching out",
    "i'm writing to",
    "looking forward to hearing",
};

namespace {

bool contains(std::string_view text, std::string_view piece) { return text.find(piece) != std::string_view::npos; }

std::string_view trimmingCommasAndExclamations(std::string_view s) {
    while (!s.empty() && (s.front() == ',' || s.front() == '!')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ',' || s.back() == '!')) s.remove_suffix(1);
    return s;
}

/// The first letter of the text, when it has one.
std::optional<char32_t> firstLetter(std::string_view text) {
    for (std::string_view character : VoiceText::characters(text))
        if (char32_t f = VoiceText::firstScalar(character); Text::isLetter(f)) return f;
    return std::nullopt;
}

/// The first of the machine-sounding phrases that the draft holds and the user never wrote.
std::optional<std::string_view> aiPhrase(std::string_view draft, const std::vector<AuthoredSample>& corpus) {
    const std::string lowerDraft = Text::lowercased(draft);
    std::optional<std::vector<std::string>> lowerCorpus;  // lower-cased once, when first needed
    for (std::string_view phrase : StyleConformance::aiPhrases) {
        if (!contains(lowerDraft, phrase)) continue;
        if (!lowerCorpus) {
            lowerCorpus.emplace();
            for (const auto& sample : corpus) lowerCorpus->push_back(Text::lowercased(sample.text));
        }
        if (std::none_of(lowerCorpus->begin(), lowerCorpus->end(),
                         [&](const std::string& text) { return contains(text, phrase); }))
            return phrase;
    }
    return std::nullopt;
}

}  // namespace

StyleConformance StyleConformance::evaluate(std::string_view draft, const StyleFingerprint& f,
                                            const std::vector<AuthoredSample>& corpus) {
    using K = StyleDeviation::Kind;
    namespace Calc = StyleFingerprintCalculator;

    const std::string_view D = Text::trimmingWhiteSpace(draft);
    if (!f.isReliable() || D.empty()) return StyleConformance{1, {}};

    const std::vector<std::string> W = VoiceText::words(D);
    const auto N = static_cast<double>(W.size());
    std::vector<std::string> L;
    for (const auto& w : W) L.push_back(Text::lowercased(w));
    const auto lines = VoiceText::lines(D);
    const std::string M = wholeNumberText(f.wordsMedian);

    std::vector<StyleDeviation> found;
    auto add = [&](K kind, int64_t severity, std::string fix) { found.push_back({kind, std::move(fix), severity}); };

    // 1. Length.
    const double T = std::max(f.wordsP90, f.wordsP75 + 4);
    if (N > 1.6 * T && N > T + 8) {
        add(K::length, N > 2.5 * T ? 3 : 2,
            "Much too long: " + std::to_string(W.size()) + " words, where this person's messages are usually about " +
                M + " (rarely over " + wholeNumberText(T) + "). Cut it down hard; keep only what matters.");
    } else if (f.wordsP10 >= 6 && N < 0.4 * f.wordsP10) {
        add(K::length, 1, "Shorter than they usually write (about " + M + " words); add the missing detail.");
    }

    // 2. Case of the first letter.
    if (auto letter = firstLetter(D)) {
        if (Text::isUppercase(*letter) && f.startsLowercaseRate >= 0.8)
            add(K::startCase, 2, "Start with a lowercase letter, like they do.");
        else if (Text::isLowercase(*letter) && f.startsLowercaseRate <= 0.2)
            add(K::startCase, 1, "Start with a capital letter.");
    }

    // 3 to 13. Habits the draft breaks by what it holds.
    if (f.lowercaseIRate && *f.lowercaseIRate >= 0.8 && std::find(W.begin(), W.end(), "I") != W.end())
        add(K::lowercaseI, 2, "Write \"i\" in lowercase, never \"I\".");
    if (f.endsWithPeriodRate <= 0.15 && D.ends_with(".") && !D.ends_with("..."))
        add(K::endPeriod, 2, "Remove the final period; they almost never end a message with one.");
    if (f.emojiRate <= 0.03 && VoiceText::containsEmoji(D))
        add(K::emoji, 3, "Remove the emoji; this person doesn't use them.");
    if ((contains(D, "\u2014") || contains(D, " \u2013 ")) && f.emDashRate <= 0.02)
        add(K::emDash, 3, "Replace every em dash (\u2014) with a comma, a period or \"and\"; they never use them.");
    if (contains(D, ";") && f.semicolonRate <= 0.02)
        add(K::semicolon, 2, "Replace semicolons with a period or a comma.");
    if ((contains(D, "**") || contains(D, "##") || contains(D, "```")) && f.markdownRate <= 0.03)
        add(K::markdown, 3, "Remove markdown (**bold**, headings); write plain text.");
    if (f.bulletRate <= 0.05 && std::any_of(lines.begin(), lines.end(), VoiceText::isListLine))
        add(K::bullets, 2, "Turn the list into plain sentences; they don't write bullet lists.");
    if (f.multiLineRate <= 0.1 && lines.size() >= 2)
        add(K::lineBreaks, 2, "Put it on one line; they don't use line breaks in messages.");
    if (auto marks = std::count(D.begin(), D.end(), '!'); marks >= 1 && f.exclamationRate <= 0.08)
        add(K::exclamation, marks == 1 ? 2 : 3, "Remove the exclamation marks; they rarely use them.");
    if ((contains(D, "...") || contains(D, "\u2026")) && f.ellipsisRate <= 0.02)
        add(K::ellipsis, 1, "Drop the ellipsis.");
    if ((contains(D, "\u2019") || contains(D, "\u201C") || contains(D, "\u201D")) && f.smartQuoteRate <= 0.02)
        add(K::smartQuotes, 1, "Use plain straight quotes and apostrophes.");

    // 14 to 16. Contractions, greeting and sign-off.
    if (f.apostropheDropRate && *f.apostropheDropRate >= 0.7 &&
        std::any_of(L.begin(), L.end(), [](const std::string& word) {
            return std::any_of(Calc::contractionPairs.begin(), Calc::contractionPairs.end(),
                               [&](const auto& pair) { return word == pair.first; });
        }))
        add(K::apostrophes, 1, "Drop the apostrophes in contractions (dont, im, cant), as they do.");
    if (f.greetingRate <= 0.1 && L.size() >= 4 && Calc::greetingStarts().contains(L.front()))
        add(K::greeting, 2, "Drop the greeting and start with the point.");
    if (f.signOffRate <= 0.08 && L.size() >= 5 && Calc::endsWithSignOff(D))
        add(K::signOff, 2, "Drop the sign-off; they don't end messages with thanks or regards.");

    // 17. Machine-sounding phrases the user never wrote.
    if (auto phrase = aiPhrase(D, corpus))
        add(K::aiPhrase, 3,
            "Remove \"" + std::string(trimmingCommasAndExclamations(*phrase)) + "\"; it sounds like an AI, not like them.");

    // 18. Romanized Hindi the user mixes in and the draft lacks.
    if (f.hinglishRate >= 0.4 && L.size() >= 6 &&
        std::none_of(L.begin(), L.end(), [](const std::string& w) { return Calc::hinglishLexicon().contains(w); })) {
        std::string examples;
        for (std::size_t i = 0; i < std::min<std::size_t>(3, f.hinglishWords.size()); ++i)
            examples += (i ? ", " : "") + f.hinglishWords[i].text;
        add(K::hinglish, 1, "They mix in romanized Hindi (" + examples + "); do the same where it is natural.");
    }

    double s = 0;
    for (const auto& d : found) s += 0.11 * static_cast<double>(d.severity);
    std::stable_sort(found.begin(), found.end(),
                     [](const StyleDeviation& a, const StyleDeviation& b) { return a.severity > b.severity; });
    return StyleConformance{std::clamp(1 - s, 0.0, 1.0), std::move(found)};
}

int64_t StyleConformance::severityTotal() const {
    int64_t total = 0;
    for (const auto& d : deviations) total += d.severity;
    return total;
}

bool StyleConformance::needsRepair() const {
    return score < 0.8 &&
           std::any_of(deviations.begin(), deviations.end(), [](const StyleDeviation& d) { return d.severity >= 2; });
}

std::string StyleConformance::repairInstructions() const {
    std::string out;
    for (std::size_t i = 0; i < deviations.size(); ++i) {
        if (i > 0) out += '\n';
        out += std::to_string(i + 1) + ". " + deviations[i].fix;
    }
    return out;
}

}  // namespace daxel
