#include "lib/SentenceNormalizer.hpp"

#include <algorithm>

#include "DaxelCore/Support/Text.hpp"
#include "custom_rules/CustomRules.hpp"
#include "itn/en/Classes.hpp"
#include "lib/Pretokenizer.hpp"
#include "tn/en/Classes.hpp"

namespace textnorm {

namespace Text = daxel::Text;

namespace {

bool isSecond(std::string_view text) {
    static constexpr std::string_view second = "second";
    if (text.size() != second.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != second[i]) return false;
    }
    return true;
}

/// The whitespace-separated pieces of a span's text, whose words are joined by single spaces.
std::size_t spanWordCount(std::string_view span) {
    return 1 + static_cast<std::size_t>(std::count(span.begin(), span.end(), ' '));
}

}  // namespace

bool admits(SpanCondition condition, std::string_view text, const SpanOptions& options) {
    switch (condition) {
        case SpanCondition::always: return true;
        case SpanCondition::aviationOnly: return options.aviation;
        case SpanCondition::notSecondAsWord:
            // "second" trimmed is one word whatever surrounds it, so the word count needs no check.
            return !(options.secondAsWord && isSecond(Text::trimmingWhiteSpace(text)));
        case SpanCondition::plainCardinal: return !options.aviation && spanWordCount(text) <= 4;
    }
    return false;
}

std::optional<SpanAnswer> ask_classes(const ClassTable& classes, std::string_view text, const SpanOptions& options) {
    for (const SpanClass& c : classes) {
        if (!admits(c.condition, text, options)) continue;
        if (auto result = c.parse(text)) return SpanAnswer{std::move(*result), c.score};
    }
    return std::nullopt;
}

std::string search_spans(std::string_view text, uint32_t max_span_tokens,
                         const std::function<std::optional<SpanAnswer>(std::string_view span)>& ask) {
    const std::string_view trimmed = Text::trimmingWhiteSpace(text);
    std::string output;
    if (trimmed.empty()) return output;
    const std::vector<Pretoken> pretokens = pretokenize(trimmed);
    const std::size_t n = pretokens.size();
    const std::size_t m = std::max<uint32_t>(max_span_tokens, 1);

    // The longest span from h is built once; every shorter span from h is a prefix of it, ending
    // where its last pretoken ends.
    std::string longest;
    std::vector<std::size_t> ends;
    std::size_t h = 0;
    while (h < n) {
        const std::size_t last = std::min(h + m, n);
        longest.clear();
        ends.clear();
        for (std::size_t k = h; k < last; ++k) {
            if (k > h) longest.append(pretokens[k].separator);
            longest.append(pretokens[k].text);
            ends.push_back(longest.size());
        }
        // Only the first class that answers decides a span, and the first candidate found is the
        // longest: a shorter span can never replace it (the score ranks only candidates that end
        // at the same pretoken, and each end has one answer), so the search stops there.
        std::optional<SpanAnswer> best;
        std::size_t bestEnd = 0;
        for (std::size_t e = last; e > h; --e) {
            const std::string_view span = std::string_view(longest).substr(0, ends[e - h - 1]);
            std::optional<SpanAnswer> answer = ask(span);
            if (!answer) continue;
            const std::string_view result = Text::trimmingWhiteSpace(answer->text);
            if (result.empty() || result == span) continue;
            best = std::move(answer);
            bestEnd = e;
            break;
        }
        if (best) {
            push_detokenized(output, pretokens[h].separator, best->text);
            h = bestEnd;
        } else {
            push_detokenized(output, pretokens[h].separator, pretokens[h].text);
            ++h;
        }
    }
    return output;
}

namespace {

namespace itn_en = textnorm::itn::en;
namespace tn_en = textnorm::tn::en;

std::optional<std::string> aviationCardinal(std::string_view text) {
    return itn_en::cardinal::parse_with_reading(text, itn_en::cardinal::words_to_number_aviation);
}

std::optional<std::string> plainCardinal(std::string_view text) {
    return itn_en::cardinal::parse_with_reading(text, itn_en::cardinal::words_to_number);
}

}  // namespace

const ClassTable& itn_sentence_classes() {
    static const ClassTable table = {
        {"custom_rules", custom_rules::parse, 110, SpanCondition::always},
        {"whitelist", itn_en::whitelist::parse, 100, SpanCondition::always},
        {"punctuation", itn_en::punctuation::parse, 98, SpanCondition::always},
        {"money", itn_en::money::parse, 95, SpanCondition::always},
        {"measure", itn_en::measure::parse, 90, SpanCondition::always},
        {"cardinal_aviation", aviationCardinal, 89, SpanCondition::aviationOnly},
        {"date", itn_en::date::parse, 88, SpanCondition::always},
        {"time", itn_en::time::parse, 85, SpanCondition::always},
        {"electronic", itn_en::electronic::parse, 82, SpanCondition::always},
        {"decimal", itn_en::decimal::parse, 80, SpanCondition::always},
        {"fraction", itn_en::fraction::parse, 78, SpanCondition::always},
        {"ordinal", itn_en::ordinal::parse, 75, SpanCondition::notSecondAsWord},
        {"cardinal", plainCardinal, 70, SpanCondition::plainCardinal},
    };
    return table;
}

const ClassTable& itn_phrase_classes() {
    // Phrases know no scores and no word-count limit.
    static const ClassTable table = {
        {"custom_rules", custom_rules::parse, 0, SpanCondition::always},
        {"whitelist", itn_en::whitelist::parse, 0, SpanCondition::always},
        {"punctuation", itn_en::punctuation::parse, 0, SpanCondition::always},
        {"word", itn_en::word::parse, 0, SpanCondition::always},
        {"time", itn_en::time::parse, 0, SpanCondition::always},
        {"date", itn_en::date::parse, 0, SpanCondition::always},
        {"money", itn_en::money::parse, 0, SpanCondition::always},
        {"measure", itn_en::measure::parse, 0, SpanCondition::always},
        {"decimal", itn_en::decimal::parse, 0, SpanCondition::always},
        {"telephone", itn_en::telephone::parse, 0, SpanCondition::always},
        {"electronic", itn_en::electronic::parse, 0, SpanCondition::always},
        {"fraction", itn_en::fraction::parse, 0, SpanCondition::always},
        {"ordinal", itn_en::ordinal::parse, 0, SpanCondition::notSecondAsWord},
        {"cardinal", plainCardinal, 0, SpanCondition::always},
    };
    return table;
}

const ClassTable& tn_sentence_classes() {
    static const ClassTable table = {
        {"whitelist", tn_en::whitelist::parse, 100, SpanCondition::always},
        {"math", tn_en::math::parse, 96, SpanCondition::always},
        {"roman", tn_en::roman::parse, 94, SpanCondition::always},
        {"money", tn_en::money::parse, 95, SpanCondition::always},
        {"measure", tn_en::measure::parse, 90, SpanCondition::always},
        {"address", tn_en::address::parse, 89, SpanCondition::always},
        {"date", tn_en::date::parse, 88, SpanCondition::always},
        {"time", tn_en::time::parse, 85, SpanCondition::always},
        {"fraction", tn_en::fraction::parse, 81, SpanCondition::always},
        {"electronic", tn_en::electronic::parse, 82, SpanCondition::always},
        {"range", tn_en::range::parse, 79, SpanCondition::always},
        {"telephone", tn_en::telephone::parse, 78, SpanCondition::always},
        {"ordinal", tn_en::ordinal::parse, 75, SpanCondition::always},
        {"decimal", tn_en::decimal::parse, 73, SpanCondition::always},
        {"cardinal", tn_en::cardinal::parse, 70, SpanCondition::always},
        {"serial", tn_en::serial::parse, 65, SpanCondition::always},
        {"word", tn_en::word::parse, 60, SpanCondition::always},
    };
    return table;
}

const ClassTable& tn_phrase_classes() {
    // The address, serial and word classes take no part in phrases.
    static const ClassTable table = {
        {"whitelist", tn_en::whitelist::parse, 0, SpanCondition::always},
        {"math", tn_en::math::parse, 0, SpanCondition::always},
        {"roman", tn_en::roman::parse, 0, SpanCondition::always},
        {"money", tn_en::money::parse, 0, SpanCondition::always},
        {"measure", tn_en::measure::parse, 0, SpanCondition::always},
        {"date", tn_en::date::parse, 0, SpanCondition::always},
        {"time", tn_en::time::parse, 0, SpanCondition::always},
        {"fraction", tn_en::fraction::parse, 0, SpanCondition::always},
        {"electronic", tn_en::electronic::parse, 0, SpanCondition::always},
        {"range", tn_en::range::parse, 0, SpanCondition::always},
        {"telephone", tn_en::telephone::parse, 0, SpanCondition::always},
        {"ordinal", tn_en::ordinal::parse, 0, SpanCondition::always},
        {"decimal", tn_en::decimal::parse, 0, SpanCondition::always},
        {"cardinal", tn_en::cardinal::parse, 0, SpanCondition::always},
    };
    return table;
}

std::string normalize_phrase_with(const ClassTable& classes, std::string_view text, const SpanOptions& options) {
    const std::string_view trimmed = Text::trimmingWhiteSpace(text);
    if (auto answer = ask_classes(classes, trimmed, options)) return std::move(answer->text);
    return std::string(trimmed);
}

std::string normalize_sentence_with(const ClassTable& classes, std::string_view text, uint32_t max_span_tokens,
                                    const SpanOptions& options) {
    return search_spans(text, max_span_tokens,
                        [&](std::string_view span) { return ask_classes(classes, span, options); });
}

std::string normalize_inner(std::string_view text, bool second_as_word) {
    return normalize_phrase_with(itn_phrase_classes(), text, SpanOptions{false, second_as_word});
}

std::string normalize_sentence_inner(std::string_view text, uint32_t max_span_tokens, bool aviation,
                                     bool second_as_word) {
    return normalize_sentence_with(itn_sentence_classes(), text, max_span_tokens,
                                   SpanOptions{aviation, second_as_word});
}

std::string tn_normalize(std::string_view text) { return normalize_phrase_with(tn_phrase_classes(), text, {}); }

std::optional<SpanAnswer> tn_parse_span(std::string_view span) {
    if (span.empty()) return std::nullopt;
    return ask_classes(tn_sentence_classes(), span, {});
}

std::string tn_normalize_sentence_with_max_span(std::string_view text, uint32_t max_span_tokens) {
    const std::string_view trimmed = Text::trimmingWhiteSpace(text);
    std::string quoted;
    quoted.reserve(trimmed.size());
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        if (trimmed[i] == '`' && i + 1 < trimmed.size() && trimmed[i + 1] == '`') {
            quoted.push_back('"');
            ++i;
        } else {
            quoted.push_back(trimmed[i]);
        }
    }
    return search_spans(quoted, max_span_tokens, tn_parse_span);
}

}  // namespace textnorm
