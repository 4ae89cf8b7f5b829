#pragma once
// Which class gets which stretch of text, in which order the classes are asked, and how the
// recognised pieces are put back together with the text around them.
//
// A phrase is given to the classes whole; the first answer is the result. A sentence is cut into
// pretokens and searched span by span: from each start, the spans of at most `max_span_tokens`
// pretokens are tried from the longest down, and the longest span for which a class gives a
// text other than the span's own is replaced by that text.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm {

/// A class entry: the normalised text, or nothing when the text is not of the class.
using ClassParse = std::function<std::optional<std::string>(std::string_view text)>;

/// When a class takes part, besides always.
enum class SpanCondition {
    always,
    /// Only with the aviation reading on.
    aviationOnly,
    /// Not for the single word "second" (any ASCII case) while "second" is read as a word.
    notSecondAsWord,
    /// Only with the aviation reading off, and for at most four words.
    plainCardinal,
};

struct SpanOptions {
    bool aviation = false;
    bool secondAsWord = false;
};

struct SpanClass {
    std::string_view name;
    ClassParse parse;
    /// Ranks candidates that end at the same pretoken.
    uint8_t score = 0;
    SpanCondition condition = SpanCondition::always;
};

using ClassTable = std::vector<SpanClass>;

/// The class's result for a span, with the class's score.
struct SpanAnswer {
    std::string text;
    uint8_t score = 0;
    /// For spoken digits read one by one ("one two three"), their digits with every leading
    /// zero: a run longer than a span goes on in the next span, and is written on without a
    /// break.
    std::string digitRun;
    bool operator==(const SpanAnswer&) const = default;
};

/// Whether a class with this condition is asked about the text (a span's text, or a trimmed
/// phrase).
bool admits(SpanCondition condition, std::string_view text, const SpanOptions& options);

/// The answer of the first class in table order that takes part and returns a text.
std::optional<SpanAnswer> ask_classes(const ClassTable& classes, std::string_view text, const SpanOptions& options);

/// The longest span a search asks about. Each start asks about up to that many spans of up to
/// that many pretokens, so the bound keeps a sentence's time linear in its length; twice the
/// default of 16 leaves room for long spoken addresses.
inline constexpr uint32_t kMaxSpanTokens = 32;

/// The span search over the pretokens of `text` (trimmed here), asking `ask` about each span;
/// 0 for `max_span_tokens` counts as 1, more than `kMaxSpanTokens` as `kMaxSpanTokens`. An empty
/// text gives an empty result without asking.
std::string search_spans(std::string_view text, uint32_t max_span_tokens,
                         const std::function<std::optional<SpanAnswer>(std::string_view span)>& ask);

/// The pretokens around a span: the one before it and the one after it (empty at either end of
/// the text). A word means something else after an article ("a dot", "a second") or before a
/// word ("in" after a number).
struct SpanContext {
    std::string_view before;
    std::string_view after;
    /// The text of up to `kContextWords` pretokens before the span, the span and up to as many
    /// after it, joined as the span is, and where the span stands in it.
    std::string_view around;
    std::size_t spanAt = 0;
};

/// How many pretokens on each side of a span `SpanContext::around` holds.
inline constexpr std::size_t kContextWords = 3;

/// The span search, with the pretokens around each span. With `keep_closing_marks`, a span
/// that ends in closing punctuation (a comma, colon, semicolon, closing bracket, "!" or "?",
/// or a full stop that ends the text or stands after a digit) and whose answer does not end in
/// that mark is asked again without it, and the mark follows the shorter span's answer; a span
/// that begins with such a mark is not asked about.
std::string search_spans_in_context(
    std::string_view text, uint32_t max_span_tokens,
    const std::function<std::optional<SpanAnswer>(std::string_view span, const SpanContext& context)>& ask,
    bool keep_closing_marks);

// The class tables, in the order the classes are asked.
const ClassTable& itn_sentence_classes();
const ClassTable& itn_phrase_classes();
const ClassTable& tn_sentence_classes();
const ClassTable& tn_phrase_classes();

/// A phrase given to the classes whole: the first answer as it is, else the trimmed text.
std::string normalize_phrase_with(const ClassTable& classes, std::string_view text, const SpanOptions& options);
/// A sentence searched span by span with these classes.
std::string normalize_sentence_with(const ClassTable& classes, std::string_view text, uint32_t max_span_tokens,
                                    const SpanOptions& options);

/// Inverse normalisation of one phrase.
std::string normalize_inner(std::string_view text, bool second_as_word);
/// Inverse normalisation of a sentence.
std::string normalize_sentence_inner(std::string_view text, uint32_t max_span_tokens, bool aviation,
                                     bool second_as_word);
/// Spoken-form normalisation of one phrase.
std::string tn_normalize(std::string_view text);
/// The spoken-form classes in span order; nothing for an empty span.
std::optional<SpanAnswer> tn_parse_span(std::string_view span);
/// Spoken-form normalisation of a sentence; each pair of backquotes becomes a double quote first.
std::string tn_normalize_sentence_with_max_span(std::string_view text, uint32_t max_span_tokens);

}  // namespace textnorm
