#pragma once
// Four habits of the user's writing measured without a model: average sentence length, emoji
// use, the greetings they open with and the sign-offs they close with. Pure; never fails.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::LocalStyleAnalyzer {

struct Stats {
    std::optional<double> averageSentenceLength;  ///< words per sentence, one decimal
    bool usesEmoji = false;
    std::vector<std::string> greetings;  ///< templates such as "Hi {name},", most frequent first
    std::vector<std::string> signOffs;   ///< lines as written, most frequent first
    bool operator==(const Stats&) const = default;
};

extern const std::array<std::string_view, 11> greetingWords;
extern const std::array<std::string_view, 15> signOffPhrases;

Stats analyze(const std::vector<std::string>& texts);
/// The greeting template of a first line ("Hi everyone," gives "Hi {name},"), or none.
std::optional<std::string> greeting(std::string_view line);
/// The sentences of a text: ended by ".", "!", "?" or a line break, trimmed, none empty.
std::vector<std::string> sentences(std::string_view text);
/// The three keys of highest count; equal counts in ascending key order.
std::vector<std::string> ranked(const std::map<std::string, int>& tally);
/// An Emoji_Presentation scalar, or an Emoji scalar from U+2101 on other than U+2122.
bool containsEmoji(std::string_view text);

}  // namespace daxel::LocalStyleAnalyzer
