#pragma once
// The measured portrait of how the user writes, computed from their own messages. Shares are
// fractions of the measured messages, from 0 to 1.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Support/Coding.hpp"

namespace daxel {

struct StyleFingerprint {
    /// One ranked item: an emoji, a word or a phrase, with the share of messages it occurs in.
    struct Counted {
        std::string text;
        double rate = 0;
        bool operator==(const Counted&) const = default;
    };

    /// The fewest measured messages for which the fingerprint is trusted.
    static constexpr int64_t minimumReliableMessages = 8;

    int64_t messageCount = 0;
    int64_t totalWords = 0;
    double wordsP10 = 0;
    double wordsP25 = 0;
    double wordsMedian = 0;
    double wordsP75 = 0;
    double wordsP90 = 0;
    double averageSentenceWords = 0;
    double sentencesPerMessage = 0;
    double averageWordLength = 0;
    double multiLineRate = 0;
    double linesPerMultiLineMessage = 0;
    double startsLowercaseRate = 0;
    std::optional<double> lowercaseIRate;
    double allCapsWordRate = 0;
    double endsWithPeriodRate = 0;
    double endsWithNoPunctuationRate = 0;
    double exclamationRate = 0;
    double multiExclamationRate = 0;
    double questionRate = 0;
    double ellipsisRate = 0;
    double commasPer100Words = 0;
    double emDashRate = 0;
    double semicolonRate = 0;
    double parenthesesRate = 0;
    double smartQuoteRate = 0;
    double bulletRate = 0;
    double markdownRate = 0;
    double elongationRate = 0;
    double spaceBeforePunctuationRate = 0;
    double emojiRate = 0;
    double emoticonRate = 0;
    std::vector<Counted> topEmoji;
    std::optional<double> apostropheDropRate;
    std::vector<Counted> slang;
    std::vector<Counted> openers;
    std::vector<Counted> closers;
    double greetingRate = 0;
    double signOffRate = 0;
    std::vector<Counted> signaturePhrases;
    double hinglishRate = 0;
    std::vector<Counted> hinglishWords;
    double nonLatinRate = 0;

    /// The empty fingerprint: no messages, every figure 0, optionals absent, lists empty.
    static StyleFingerprint empty() { return {}; }

    bool isReliable() const noexcept { return messageCount >= minimumReliableMessages; }

    /// The user's habits as plain-language writing rules for a prompt, in a fixed order; empty
    /// when the fingerprint is not reliable.
    std::vector<std::string> styleCard() const;

    bool operator==(const StyleFingerprint&) const = default;
};

/// A figure as the style card and the repair fixes write it: rounded to the nearest integer,
/// halves away from zero, in decimal without separators.
std::string wholeNumberText(double value);

DAXEL_RECORD(StyleFingerprint::Counted, text, rate)
DAXEL_RECORD(StyleFingerprint, messageCount, totalWords, wordsP10, wordsP25, wordsMedian, wordsP75, wordsP90,
             averageSentenceWords, sentencesPerMessage, averageWordLength, multiLineRate, linesPerMultiLineMessage,
             startsLowercaseRate, lowercaseIRate, allCapsWordRate, endsWithPeriodRate, endsWithNoPunctuationRate,
             exclamationRate, multiExclamationRate, questionRate, ellipsisRate, commasPer100Words, emDashRate,
             semicolonRate, parenthesesRate, smartQuoteRate, bulletRate, markdownRate, elongationRate,
             spaceBeforePunctuationRate, emojiRate, emoticonRate, topEmoji, apostropheDropRate, slang, openers,
             closers, greetingRate, signOffRate, signaturePhrases, hinglishRate, hinglishWords, nonLatinRate)

}  // namespace daxel
