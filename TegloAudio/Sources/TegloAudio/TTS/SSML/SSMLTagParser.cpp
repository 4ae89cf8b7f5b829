#include "TegloAudio/TTS/SSML/SSMLTagParser.hpp"

#include <algorithm>
#include <optional>
#include <string>

namespace teglo::SSMLTagParser {

using daxel::Regex;
using daxel::RegexFlags;

namespace {

struct TagPatterns {
    Regex phoneme{R"(<phoneme\s+([^>]+)>([^<]*)</phoneme>)", RegexFlags::caseInsensitive};
    Regex sub{R"(<sub\s+([^>]+)>([^<]*)</sub>)", RegexFlags::caseInsensitive};
    Regex sayAs{R"(<say-as\s+([^>]+)>([^<]*)</say-as>)", RegexFlags::caseInsensitive};
    Regex ph = attribute("ph");
    Regex alphabet = attribute("alphabet");
    Regex alias = attribute("alias");
    Regex interpretAs = attribute("interpret-as");
    Regex format = attribute("format");

    /// The name as a whole word, "=", and a value between single or double quotes (the two need
    /// not match) that holds neither quote.
    static Regex attribute(const std::string& name) {
        return Regex("\\b" + Regex::escapedPattern(name) + R"(\s*=\s*["']([^"']*)["'])", RegexFlags::caseInsensitive);
    }
};

const TagPatterns& patterns() {
    static const TagPatterns compiled;
    return compiled;
}

std::string groupText(std::string_view text, const daxel::RegexMatch& match, std::size_t group) {
    const auto& range = match.utf8.at(group);
    return range ? std::string(text.substr(range->location, range->length)) : std::string();
}

std::optional<std::string> attributeValue(const Regex& pattern, std::string_view attributes) {
    const auto match = pattern.firstMatch(attributes);
    if (!match) return std::nullopt;
    return groupText(attributes, *match, 1);
}

}  // namespace

std::vector<SSMLParsedTag> parse(std::string_view text) {
    const auto& p = patterns();
    std::vector<SSMLParsedTag> tags;
    for (const auto& match : p.phoneme.matches(text)) {
        const auto attributes = groupText(text, match, 1);
        auto ph = attributeValue(p.ph, attributes);
        if (!ph) continue;
        tags.push_back({SSMLParsedTag::Phoneme{attributeValue(p.alphabet, attributes).value_or("ipa"), std::move(*ph),
                                               groupText(text, match, 2)},
                        *match.utf8.at(0)});
    }
    for (const auto& match : p.sub.matches(text)) {
        auto alias = attributeValue(p.alias, groupText(text, match, 1));
        if (!alias) continue;
        tags.push_back({SSMLParsedTag::Sub{std::move(*alias), groupText(text, match, 2)}, *match.utf8.at(0)});
    }
    for (const auto& match : p.sayAs.matches(text)) {
        const auto attributes = groupText(text, match, 1);
        auto kind = attributeValue(p.interpretAs, attributes);
        if (!kind) continue;
        tags.push_back({SSMLParsedTag::SayAs{std::move(*kind), attributeValue(p.format, attributes), groupText(text, match, 2)},
                        *match.utf8.at(0)});
    }
    std::stable_sort(tags.begin(), tags.end(),
                     [](const SSMLParsedTag& a, const SSMLParsedTag& b) { return a.range.location > b.range.location; });
    return tags;
}

}  // namespace teglo::SSMLTagParser
