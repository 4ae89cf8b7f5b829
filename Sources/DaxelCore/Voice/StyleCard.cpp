// The style card: a fingerprint as plain-language writing rules for a prompt.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "DaxelCore/Voice/StyleFingerprint.hpp"

namespace daxel {

std::string wholeNumberText(double value) { return std::to_string(static_cast<long long>(std::llround(value))); }

namespace {

std::string whole(double value) { return wholeNumberText(value); }

/// A share as a whole percentage: 0.125 gives "13%".
std::string pct(double rate) { return whole(rate * 100) + "%"; }

/// The first `count` texts of a ranked list, joined by `separator`, each in `quote` marks.
std::string joined(const std::vector<StyleFingerprint::Counted>& items, size_t count, std::string_view separator,
                   std::string_view quote = {}) {
    std::string out;
    for (size_t i = 0; i < std::min(count, items.size()); ++i) {
        if (i > 0) out += separator;
        out += quote;
        out += items[i].text;
        out += quote;
    }
    return out;
}

}  // namespace

std::vector<std::string> StyleFingerprint::styleCard() const {
    std::vector<std::string> rules;
    if (messageCount < minimumReliableMessages) return rules;

    std::string lineClause;
    if (multiLineRate < 0.1) lineClause = ", one line, no line breaks";
    else if (multiLineRate > 0.4) lineClause = ", often several short lines";
    std::string median = whole(wordsMedian);
    rules.push_back("Typical message: " + median + " word" + (median == "1" ? "" : "s") + " (usually " +
                    whole(wordsP25) + " to " + whole(wordsP75) + ", rarely over " +
                    whole(std::max(wordsP75, wordsP90)) + ")" + lineClause + ".");

    if (startsLowercaseRate >= 0.8) rules.push_back("Starts messages in lowercase (" + pct(startsLowercaseRate) + ").");
    else if (startsLowercaseRate <= 0.15) rules.push_back("Starts messages with a capital letter.");

    if (lowercaseIRate && *lowercaseIRate >= 0.8) rules.push_back("Writes \"i\" in lowercase.");
    else if (lowercaseIRate && *lowercaseIRate <= 0.1) rules.push_back("Capitalizes \"I\".");

    if (endsWithPeriodRate <= 0.15)
        rules.push_back("Almost never ends a message with a period (" + pct(endsWithPeriodRate) +
                        "); messages usually just stop.");
    else if (endsWithPeriodRate >= 0.85) rules.push_back("Ends messages with a period.");

    if (exclamationRate <= 0.05) rules.push_back("Rarely uses exclamation marks.");
    else if (exclamationRate >= 0.4)
        rules.push_back("Uses exclamation marks often (" + pct(exclamationRate) + " of messages).");

    if (multiExclamationRate >= 0.15) rules.push_back("Sometimes stacks them (\"!!\").");
    if (ellipsisRate >= 0.15) rules.push_back("Uses \"...\" often (" + pct(ellipsisRate) + ").");
    if (emDashRate <= 0.01) rules.push_back("Never uses em dashes (\u2014).");
    if (semicolonRate <= 0.01) rules.push_back("Never uses semicolons.");
    if (bulletRate <= 0.02 && markdownRate <= 0.02)
        rules.push_back("Never uses bullet lists, markdown or headings in messages.");
    if (smartQuoteRate <= 0.02) rules.push_back("Uses plain straight quotes and apostrophes.");

    if (emojiRate <= 0.02) {
        rules.push_back("Doesn't use emoji.");
    } else if (emojiRate < 0.2) {
        std::string examples = topEmoji.empty() ? "" : ", e.g. " + joined(topEmoji, 2, " ");
        rules.push_back("Only occasionally uses emoji (" + pct(emojiRate) + " of messages" + examples +
                        "); most messages have none, so don't add one by default.");
    } else {
        std::string mostly = topEmoji.empty() ? "" : " (mostly " + joined(topEmoji, 3, " ") + ")";
        rules.push_back("Uses emoji in " + pct(emojiRate) + " of messages" + mostly + ", usually at the end.");
    }

    if (emoticonRate >= 0.1) rules.push_back("Uses text smileys like :) in " + pct(emoticonRate) + " of messages.");

    if (apostropheDropRate && *apostropheDropRate >= 0.7)
        rules.push_back("Drops apostrophes in contractions (dont, im, cant).");
    else if (apostropheDropRate && *apostropheDropRate <= 0.1)
        rules.push_back("Writes contractions with apostrophes (don't, I'm).");

    if (elongationRate >= 0.08) rules.push_back("Sometimes stretches words (\"sooo\", \"gooood\") for emphasis.");
    if (allCapsWordRate >= 0.02) rules.push_back("Uses ALL CAPS for emphasis now and then.");
    if (spaceBeforePunctuationRate >= 0.1) rules.push_back("Sometimes puts a space before punctuation.");
    if (commasPer100Words <= 0.8) rules.push_back("Uses few commas; run-on casual sentences are normal.");

    if (greetingRate <= 0.08) rules.push_back("Doesn't open with a greeting; goes straight to the point.");
    else if (greetingRate >= 0.5 && !openers.empty())
        rules.push_back("Usually opens with \"" + openers.front().text + "\".");

    if (signOffRate <= 0.05) rules.push_back("Doesn't sign off with thanks or regards unless it is the point.");
    if (!slang.empty())
        rules.push_back("Everyday words and slang they actually use: " + joined(slang, 6, ", ") + ".");
    if (hinglishRate >= 0.08) {
        std::string words = hinglishWords.empty() ? "" : ": " + joined(hinglishWords, 4, ", ");
        rules.push_back("Mixes romanized Hindi into English (" + pct(hinglishRate) + " of messages)" + words +
                        ", written in Latin letters, never Devanagari.");
    }
    if (!signaturePhrases.empty())
        rules.push_back("Phrases they repeat: " + joined(signaturePhrases, 5, ", ", "\"") + ".");
    return rules;
}

}  // namespace daxel
