#include "TegloAudio/TTS/Supertonic3/Pipeline/Preprocess/Supertonic3UnicodeProcessor.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "DaxelCore/Support/Regex.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/Supertonic3/Supertonic3Constants.hpp"
#include "TegloAudio/TTS/Supertonic3/Supertonic3Error.hpp"

namespace teglo {

namespace {

void s3ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
        out.append(text, start, at - start);
        out += to;
        start = at + from.size();
    }
    if (start == 0) return;
    out.append(text, start);
    text = std::move(out);
}

bool s3IsRemovedSymbol(char32_t c) {
    constexpr std::pair<char32_t, char32_t> ranges[] = {
        {0x1F300, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F700, 0x1F7FF}, {0x1F800, 0x1F9FF},
        {0x1FA00, 0x1FAFF}, {0x2600, 0x26FF},   {0x2700, 0x27BF},   {0x1F1E6, 0x1F1FF},
    };
    for (const auto& [low, high] : ranges)
        if (c >= low && c <= high) return true;
    return false;
}

std::string s3WithoutSymbols(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t begin = at;
        const char32_t c = daxel::Text::decodeCodePoint(text, at);
        if (!s3IsRemovedSymbol(c)) out.append(text.substr(begin, at - begin));
    }
    return out;
}

// Step 3: s3Replacements in order.
constexpr std::pair<std::string_view, std::string_view> s3Replacements[] = {
    {"\u2013", "-"}, {"\u2011", "-"}, {"\u2014", "-"}, {"_", " "},      {"\u201C", "\""}, {"\u201D", "\""},
    {"\u2018", "'"}, {"\u2019", "'"}, {"\u00B4", "'"}, {"`", "'"},      {"[", " "},       {"]", " "},
    {"|", " "},      {"/", " "},      {"#", " "},      {"\u2192", " "}, {"\u2190", " "},
};
// Step 4: s3Removals in order.
constexpr std::array<std::string_view, 5> s3Removals{"\u2665", "\u2606", "\u2661", "\u00A9", "\\"};
// Step 5.
constexpr std::pair<std::string_view, std::string_view> s3Expansions[] = {
    {"@", " at "}, {"e.g.,", "for example, "}, {"i.e.,", "that is, "}};
// Step 6.
constexpr std::pair<std::string_view, std::string_view> s3SpacesBeforePunctuation[] = {
    {" ,", ","}, {" .", "."}, {" !", "!"}, {" ?", "?"}, {" ;", ";"}, {" :", ":"}, {" '", "'"}};
// Step 10: closing characters after which no full stop is added.
constexpr std::array<std::string_view, 24> s3ClosingCharacters{
    ".", "!", "?", ";", ":", ",", "'", "\"", "\u201C", "\u201D", "\u2018", "\u2019",
    ")", "]", "}", "\u2026", "\u3002", "\u300D", "\u300F", "\u3011", "\u3009", "\u300B", "\u203A", "\u00BB"};

}  // namespace

std::string Supertonic3UnicodeProcessor::preprocess(std::string_view input, std::string_view lang) {
    std::string text = s3WithoutSymbols(daxel::Text::normalized(input, daxel::Text::NormalizationForm::nfkd));
    for (const auto& [from, to] : s3Replacements) s3ReplaceAll(text, from, to);
    for (const auto removed : s3Removals) s3ReplaceAll(text, removed, "");
    for (const auto& [from, to] : s3Expansions) s3ReplaceAll(text, from, to);
    for (const auto& [from, to] : s3SpacesBeforePunctuation) s3ReplaceAll(text, from, to);
    for (const std::string_view doubled : {"\"\"", "''", "``"})
        while (text.find(doubled) != std::string::npos) s3ReplaceAll(text, doubled, doubled.substr(0, 1));
    static const daxel::Regex whiteSpace("\\s+");
    text = std::string(daxel::Text::trimmingWhiteSpace(whiteSpace.replacingMatches(text, " ")));
    if (!text.empty()) {
        const auto last = daxel::Text::graphemes(text).back();
        if (std::find(s3ClosingCharacters.begin(), s3ClosingCharacters.end(), last) == s3ClosingCharacters.end()) text += ".";
    }
    return "<" + std::string(lang) + ">" + text + "</" + std::string(lang) + ">";
}

std::vector<std::vector<std::vector<float>>> Supertonic3UnicodeProcessor::mask(const std::vector<int64_t>& lengths,
                                                                               int64_t maxLen) {
    std::vector<std::vector<std::vector<float>>> masks;
    masks.reserve(lengths.size());
    for (int64_t length : lengths) {
        std::vector<float> row(static_cast<std::size_t>(std::max<int64_t>(maxLen, 0)), 0.0f);
        std::fill_n(row.begin(), std::clamp<int64_t>(length, 0, maxLen), 1.0f);
        masks.push_back({std::move(row)});
    }
    return masks;
}

Supertonic3UnicodeProcessor::Encoded Supertonic3UnicodeProcessor::encode(const std::vector<std::string>& texts,
                                                                         const std::vector<std::string>& languages) const {
    constexpr int64_t window = Supertonic3Constants::textTFixed;
    std::vector<std::string> processed;
    processed.reserve(texts.size());
    for (std::size_t i = 0; i < texts.size() && i < languages.size(); ++i) {
        if (!Supertonic3Constants::isAvailableLanguage(languages[i]))
            throw Supertonic3Error::unsupportedLanguage(languages[i]);
        processed.push_back(preprocess(texts[i], languages[i]));
    }
    Encoded encoded;
    std::vector<int64_t> lengths;
    for (const auto& text : processed) {
        std::vector<int64_t> row(window, 0);
        int64_t position = 0;
        for (std::size_t at = 0; at < text.size() && position < window; ++position) {
            const char32_t v = daxel::Text::decodeCodePoint(text, at);
            row[static_cast<std::size_t>(position)] = v < indexer.size() ? indexer[v] : -1;
        }
        lengths.push_back(position);
        encoded.ids.push_back(std::move(row));
    }
    encoded.mask = mask(lengths, window);
    return encoded;
}

}  // namespace teglo
