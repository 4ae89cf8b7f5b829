#include "lib/SentenceNormalizer.hpp"

#include <algorithm>

#include "DaxelCore/Support/Text.hpp"
#include "custom_rules/CustomRules.hpp"
#include "fst/Languages.hpp"
#include "itn/en/Classes.hpp"
#include "itn/en/Words.hpp"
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
        case SpanCondition::plainCardinal:
            return !options.aviation && (spanWordCount(text) <= 4 || itn::en::cardinal::is_whole_number(text));
    }
    return false;
}

std::optional<SpanAnswer> ask_classes(const ClassTable& classes, std::string_view text, const SpanOptions& options) {
    for (const SpanClass& c : classes) {
        if (!admits(c.condition, text, options)) continue;
        if (auto result = c.parse(text)) return SpanAnswer{std::move(*result), c.score, {}};
    }
    return std::nullopt;
}

namespace {

/// Whether pretoken k is punctuation that belongs to the sentence rather than to the span before
/// it: a comma, colon, semicolon, closing bracket, "!" or "?", or a full stop that ends the text
/// or follows a digit (so not the stop of an abbreviation such as "Dr." inside a sentence).
bool isClosingMark(const std::vector<Pretoken>& pretokens, std::size_t k) {
    const std::string_view mark = pretokens[k].text;
    if (mark.size() != 1 || !pretokens[k].separator.empty()) return false;
    switch (mark[0]) {
        case ',': case ':': case ';': case ')': case ']': case '}': case '!': case '?': return true;
        case '.': {
            if (k + 1 == pretokens.size()) return true;
            const std::string_view previous = k > 0 ? pretokens[k - 1].text : std::string_view();
            return !previous.empty() && previous.back() >= '0' && previous.back() <= '9';
        }
        default: return false;
    }
}

}  // namespace

std::string search_spans(std::string_view text, uint32_t max_span_tokens,
                         const std::function<std::optional<SpanAnswer>(std::string_view span)>& ask) {
    return search_spans_in_context(
        text, max_span_tokens, [&](std::string_view span, const SpanContext&) { return ask(span); }, false);
}

std::string search_spans_in_context(
    std::string_view text, uint32_t max_span_tokens,
    const std::function<std::optional<SpanAnswer>(std::string_view span, const SpanContext& context)>& ask,
    bool keep_closing_marks) {
    const std::string_view trimmed = Text::trimmingWhiteSpace(text);
    std::string output;
    if (trimmed.empty()) return output;
    const std::vector<Pretoken> pretokens = pretokenize(trimmed);
    const std::size_t n = pretokens.size();
    const std::size_t m = std::clamp<uint32_t>(max_span_tokens, 1, kMaxSpanTokens);

    // The longest span from h is built once; every shorter span from h is a prefix of it, ending
    // where its last pretoken ends.
    std::string longest;
    std::vector<std::size_t> ends;
    std::string around;
    std::size_t spanAt = 0;
    std::size_t h = 0;
    // Where the last span read as spoken digits ended, when it was as long as a span may be.
    std::size_t cutRun = SIZE_MAX;
    while (h < n) {
        const std::size_t last = std::min(h + m, n);
        longest.clear();
        ends.clear();
        for (std::size_t k = h; k < last; ++k) {
            if (k > h) longest.append(pretokens[k].separator);
            longest.append(pretokens[k].text);
            ends.push_back(longest.size());
        }
        const std::string_view before = h > 0 ? std::string_view(pretokens[h - 1].text) : std::string_view();
        // The answer for the span [h, e), when it is a candidate.
        const auto candidate = [&](std::size_t e) -> std::optional<SpanAnswer> {
            const std::string_view span = std::string_view(longest).substr(0, ends[e - h - 1]);
            around.clear();
            for (std::size_t k = h - std::min(h, kContextWords); k < std::min(n, e + kContextWords); ++k) {
                if (k == h) spanAt = around.size() + (around.empty() ? 0 : pretokens[k].separator.size());
                if (!around.empty()) around.append(pretokens[k].separator);
                around.append(pretokens[k].text);
            }
            const SpanContext context{before, e < n ? std::string_view(pretokens[e].text) : std::string_view(), around,
                                      spanAt};
            std::optional<SpanAnswer> answer = ask(span, context);
            if (!answer) return std::nullopt;
            const std::string_view result = Text::trimmingWhiteSpace(answer->text);
            // A digit word that goes on with a run of digits cut by the span limit is written
            // as its digit, though alone it stays a word.
            const bool continuesRun = cutRun == h && !answer->digitRun.empty();
            if (result.empty() || (result == span && !continuesRun)) return std::nullopt;
            return answer;
        };
        // Only the first class that answers decides a span, and the first candidate found is the
        // longest: a shorter span can never replace it (the score ranks only candidates that end
        // at the same pretoken, and each end has one answer), so the search stops there.
        std::optional<SpanAnswer> best;
        std::size_t bestEnd = 0;
        // Nor does a class take the mark that ends the words before it ("Saturday, May 10").
        const bool startsWithMark = keep_closing_marks && isClosingMark(pretokens, h);
        for (std::size_t e = startsWithMark ? h : last; e > h; --e) {
            best = candidate(e);
            if (!best) continue;
            bestEnd = e;
            // A class that swallowed the sentence's punctuation: the span without the marks is
            // read instead when it can be, and the marks stay after its words.
            if (keep_closing_marks) {
                std::size_t shorter = e;
                while (shorter - 1 > h && isClosingMark(pretokens, shorter - 1)) --shorter;
                const std::string_view result = Text::trimmingWhiteSpace(best->text);
                if (shorter < e && result.back() != pretokens[shorter].text[0]) {
                    if (auto without = candidate(shorter)) {
                        best = std::move(without);
                        bestEnd = shorter;
                    } else {
                        // The mark was also part of what the class read ("p.m." ending a sentence).
                        for (std::size_t k = shorter; k < e; ++k) best->text.append(pretokens[k].text);
                    }
                }
            }
            break;
        }
        if (best) {
            if (!best->digitRun.empty() && cutRun == h && pretokens[h].separator == " ") {
                output.append(best->digitRun);  // the same run of digits, cut by the span limit
            } else {
                push_detokenized(output, pretokens[h].separator, best->text);
            }
            cutRun = !best->digitRun.empty() && bestEnd - h == m ? bestEnd : SIZE_MAX;
            h = bestEnd;
        } else {
            cutRun = SIZE_MAX;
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

/// The digit words of a text, one for each word ("oh seven" 07), or none when a word is no digit.
/// "hundred" inside a run, after two digit words and before another, is its two zeros ("one
/// eight hundred five five five …" 1800555…), as a toll-free number is said; "double" and
/// "triple" before a digit word say it twice and three times ("double oh seven" 007).
std::optional<std::string> spokenDigits(std::string_view text) {
    std::string digits;
    const auto list = itn_en::words::split(text);
    const auto digitAt = [&](std::size_t i) {
        return itn_en::cardinal::single_digit_char(itn_en::words::lower(list[i]));
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string lower = itn_en::words::lower(list[i]);
        if (i >= 2 && i + 1 < list.size() && lower == "hundred" && digitAt(i - 1) && digitAt(i - 2) &&
            digitAt(i + 1)) {
            digits += "00";
            continue;
        }
        if ((lower == "double" || lower == "triple") && i + 1 < list.size())
            if (const auto repeated = digitAt(i + 1)) {
                digits.append(lower == "double" ? 2 : 3, *repeated);
                ++i;
                continue;
            }
        const auto digit = digitAt(i);
        if (!digit) return std::nullopt;
        digits += *digit;
    }
    return digits;
}

/// Whether two digit words said one after the other stand among words that are no number
/// ("zero four two one and zero three", "rooms one zero one and one zero two"): no cardinal
/// reads such a text whole, which would join the runs and the words between into one number.
bool digitRunAmongWords(std::string_view text) {
    const auto list = itn_en::words::split(text);
    bool run = false;
    bool other = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string lower = itn_en::words::lower(list[i]);
        const bool digit = itn_en::cardinal::single_digit_char(lower).has_value();
        other = other || lower == "and" || lower == "a" || !itn_en::cardinal::words_to_number(lower).has_value();
        run = run || (digit && i + 1 < list.size() &&
                      itn_en::cardinal::single_digit_char(itn_en::words::lower(list[i + 1])).has_value());
    }
    return run && other;
}

/// A phrase of two or more digit words said one by one: every digit said, leading zeros too,
/// as the sentence reader writes the same run ("zero four two one" 0421).
std::optional<std::string> phraseDigits(std::string_view text) {
    std::optional<std::string> digits = spokenDigits(text);
    if (!digits || digits->size() < 2) return std::nullopt;
    return digits;
}

/// A phrase of words and runs of digit words ("call me at five five five one two three four",
/// "zero four two one and zero three"): the words as said and each run as every digit said,
/// as the sentence reader writes the same phrase ("call me at 5551234", "0421 and 03"). A run
/// is never grouped as a telephone number: by its length alone a number to dial is not told from
/// an order number or a code, and the digits as said are right for each. None when no run of two
/// digits or more stands in the phrase, or a number word stands outside the runs ("flight one two
/// three four leaves at five"), or a word the telephone class reads with the digits ("plus",
/// "dot", "point"), or a time word after a run. "ssn" before a run that is no social security
/// number is a plain word ("ssn 1234567890"), as in the sentence reader.
bool isTimeWord(std::string_view lower) {
    return lower == "a" || lower == "p" || lower == "am" || lower == "pm" || lower == "a.m." || lower == "p.m." ||
           lower == "o'clock";
}

std::optional<std::string> digitRunsAmongWords(std::string_view text) {
    const auto list = itn_en::words::split(text);
    std::string written;
    bool run = false;
    for (std::size_t i = 0; i < list.size();) {
        if (!written.empty()) written += ' ';
        // The longest run of digit words from word i.
        std::size_t end = list.size();
        std::optional<std::string> digits;
        for (; end > i + 1; --end) {
            digits = spokenDigits(itn_en::words::join(list, i, end));
            if (digits && digits->size() >= 2) break;
            digits.reset();
        }
        if (digits) {
            // "two oh five p m" is a time, which this class does not write.
            if (end < list.size() && isTimeWord(itn_en::words::lower(list[end]))) return std::nullopt;
            written += *digits;
            run = true;
            i = end;
            continue;
        }
        const std::string lower = itn_en::words::lower(list[i]);
        if (itn_en::cardinal::words_to_number(lower) || lower == "plus" || lower == "dot" || lower == "point")
            return std::nullopt;
        written += list[i];
        ++i;
    }
    if (!run) return std::nullopt;
    return written;
}

/// Whether a phrase begins with "a" before a scale word ("a hundred", "a thousand and one"): a
/// speaker's article of the number, which the cardinal reads (100, 1001), never a spelled letter
/// before a number ("a100"). A scale word is the one number word worth a hundred or more.
bool articleBeforeScale(const std::vector<std::string_view>& list) {
    if (list.size() < 2 || itn_en::words::lower(list[0]) != "a") return false;
    const auto value = itn_en::cardinal::words_to_number(itn_en::words::lower(list[1]));
    return value && *value >= 100;
}

/// A spelled letter run before a number word ("b two" b2), but not "a" before a scale word.
std::optional<std::string> phraseWord(std::string_view text) {
    const auto list = itn_en::words::split(text);
    if (list.size() == 2 && articleBeforeScale(list)) return std::nullopt;
    return itn_en::word::parse(text);
}

/// Digit words among other words: the words and every digit as said; every other shape (a
/// number before the digits, "plus", "dot") is the telephone class's, but for "a" before a
/// scale word, which is no letter of a code ("a hundred and five" 105). Nine digits after
/// "ssn" are the telephone class's social security number; any other count is a plain run.
std::optional<std::string> phraseTelephone(std::string_view text) {
    const auto list = itn_en::words::split(text);
    if (articleBeforeScale(list)) return std::nullopt;
    const bool ssnWord = std::any_of(list.begin(), list.end(),
                                     [](std::string_view w) { return itn_en::words::lower(w) == "ssn"; });
    if (ssnWord)
        if (auto number = itn_en::telephone::parse(text)) return number;
    if (auto written = digitRunsAmongWords(text)) return written;
    return itn_en::telephone::parse(text);
}

std::optional<std::string> phraseCardinal(std::string_view text) {
    if (digitRunAmongWords(text)) return std::nullopt;
    return plainCardinal(text);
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
        {"electronic", itn_en::electronic::parse_address, 82, SpanCondition::always},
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
        {"word", phraseWord, 0, SpanCondition::always},
        {"digits", phraseDigits, 0, SpanCondition::always},
        {"time", itn_en::time::parse, 0, SpanCondition::always},
        {"date", itn_en::date::parse, 0, SpanCondition::always},
        {"money", itn_en::money::parse, 0, SpanCondition::always},
        {"measure", itn_en::measure::parse, 0, SpanCondition::always},
        {"decimal", itn_en::decimal::parse, 0, SpanCondition::always},
        {"telephone", phraseTelephone, 0, SpanCondition::always},
        {"electronic", itn_en::electronic::parse, 0, SpanCondition::always},
        {"fraction", itn_en::fraction::parse, 0, SpanCondition::always},
        {"ordinal", itn_en::ordinal::parse, 0, SpanCondition::notSecondAsWord},
        {"cardinal", phraseCardinal, 0, SpanCondition::always},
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

namespace {

bool isWord(std::string_view word, std::initializer_list<std::string_view> lowerWords) {
    for (const std::string_view lower : lowerWords) {
        if (word.size() != lower.size()) continue;
        bool same = true;
        for (std::size_t i = 0; same && i < word.size(); ++i) {
            char c = word[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            same = c == lower[i];
        }
        if (same) return true;
    }
    return false;
}

std::string_view firstWord(std::string_view span) { return span.substr(0, span.find(' ')); }

std::string_view lastWord(std::string_view span) {
    const auto at = span.rfind(' ');
    return at == std::string_view::npos ? span : span.substr(at + 1);
}

/// "one" as a pronoun or in a fixed phrase ("no one", "the one", "one of", "one another",
/// "one day"), which stays a word.
bool isPronounOne(std::string_view span, const SpanContext& context) {
    if (!isWord(span, {"one"})) return false;
    return isWord(context.before, {"no", "the", "this", "that", "which", "every", "each", "any", "some", "other",
                                   "another", "little", "loved", "by"}) ||
           isWord(context.after, {"of", "another", "day", "night", "morning", "evening", "afternoon", "by", "who",
                                  "whose", "else", "'", "must", "should", "can't", "cannot"});
}

/// "a" or "an" before a number word below a hundred ("a four", "a twenty dollar bill"): the
/// speaker's article, which stays a word before the number, the amount or the measure; before a
/// scale word it is the number's own ("a hundred" 100, "a thousand dollars" $1000).
bool articleBeforeSmallNumber(std::string_view span) {
    const auto list = itn_en::words::split(span);
    if (list.size() < 2 || !isWord(list[0], {"a", "an"})) return false;
    const auto value = itn_en::cardinal::words_to_number(itn_en::words::lower(list[1]));
    return value && *value < 100;
}

/// "ssn", an optional "is", then the nine digits of a social security number said one by one,
/// and no digit word after them: written as the phrase reader writes it ("ssn is 123-45-6789").
/// Any other count of digits stays a plain run, every digit kept.
std::optional<std::string> socialSecurityNumber(std::string_view span, const SpanContext& context) {
    const auto list = itn_en::words::split(span);
    if (list.size() < 2 || !isWord(list[0], {"ssn"})) return std::nullopt;
    const std::size_t from = isWord(list[1], {"is"}) ? 2 : 1;
    if (from >= list.size() || itn_en::cardinal::single_digit_char(itn_en::words::lower(context.after))) return std::nullopt;
    const std::optional<std::string> digits = spokenDigits(itn_en::words::join(list, from, list.size()));
    if (!digits || digits->size() != 9) return std::nullopt;
    return itn_en::telephone::parse(span);
}

/// The inverse classes for a span of a sentence, with what the words around it say: "and" at
/// either edge of a span and "a" at its end belong to the words beside a number ("two apples
/// and one orange"); a punctuation name after an article is a noun ("a dot on the map"), and
/// so is "second" after "a" ("wait a second"); "one" as a pronoun is no number. Spoken digits
/// are written as digits however many there are.
std::optional<SpanAnswer> askInverse(std::string_view span, const SpanContext& context, const SpanOptions& options) {
    const std::string_view first = firstWord(span);
    const bool connectorAtEdge = isWord(first, {"and"}) || isWord(lastWord(span), {"and", "a", "an"});
    const bool afterArticle = isWord(context.before, {"a", "an", "the"});
    const bool secondAfterA = isWord(context.before, {"a", "an"}) && isWord(first, {"second"});
    const bool pronoun = isPronounOne(span, context);
    const bool article = articleBeforeSmallNumber(span);
    std::optional<std::string> ssn = socialSecurityNumber(span, context);
    for (const SpanClass& c : itn_sentence_classes()) {
        if (!admits(c.condition, span, options)) continue;
        const bool readsWords = c.name == "custom_rules" || c.name == "whitelist" || c.name == "punctuation";
        // The user's rules and the fixed words come first; the number of a social security
        // number before every number class.
        if (ssn && !readsWords) return SpanAnswer{std::move(*ssn), c.score, {}};
        if ((connectorAtEdge || pronoun) && !readsWords) continue;
        if (afterArticle && c.name == "punctuation") continue;
        if (secondAfterA && c.name == "ordinal") continue;
        if (article && (c.name == "money" || c.name == "measure" || c.name == "cardinal" ||
                        c.name == "cardinal_aviation"))
            continue;
        if (c.name == "cardinal" || c.name == "cardinal_aviation") {
            // Every digit the speaker said is written, leading zeros too ("zero four two one"
            // 0421: a code or a number to dial, never a count), whichever reading is on.
            std::optional<std::string> digits = spokenDigits(span);
            if (digits && digits->size() >= 2) return SpanAnswer{*digits, c.score, std::move(*digits)};
            // Two runs joined by a word stay apart ("zero four two one and zero three").
            if (digitRunAmongWords(span)) continue;
            // One digit word may end a run the span before it began ("zero" and "oh" too, which
            // alone stay words).
            std::optional<std::string> result = c.parse(span);
            if (digits) return SpanAnswer{result.value_or(std::string(span)), c.score, std::move(*digits)};
            if (result) return SpanAnswer{std::move(*result), c.score, {}};
            continue;
        }
        if (auto result = c.parse(span)) return SpanAnswer{std::move(*result), c.score, {}};
    }
    return std::nullopt;
}

}  // namespace

std::string normalize_sentence_inner(std::string_view text, uint32_t max_span_tokens, bool aviation,
                                     bool second_as_word) {
    const SpanOptions options{aviation, second_as_word};
    return search_spans_in_context(
        text, max_span_tokens,
        [&](std::string_view span, const SpanContext& context) { return askInverse(span, context, options); }, false);
}

std::string tn_normalize(std::string_view text) { return normalize_phrase_with(tn_phrase_classes(), text, {}); }

std::optional<SpanAnswer> tn_parse_span(std::string_view span) {
    if (span.empty()) return std::nullopt;
    return ask_classes(tn_sentence_classes(), span, {});
}

namespace {

/// "in" after a number is the unit inches only where no word follows it, or a word that goes
/// with a size ("2 in of rain", "6 in tall"); before any other word or a number it is the
/// preposition ("52-48 in favor", "in 2019 in Paris", "5000 in 2010", "1 in 10 people").
bool inIsAPreposition(std::string_view span, const SpanContext& context) {
    if (span.find(' ') == std::string_view::npos || !isWord(lastWord(span), {"in"})) return false;
    if (context.after.empty()) return false;
    const char c = context.after.front();
    if (c >= '0' && c <= '9') return true;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return letter && !isWord(context.after, {"of", "tall", "long", "wide", "high", "deep", "thick", "across", "by",
                                             "x", "and", "or"});
}

/// A number written alone, whose reading its neighbours decide: ASCII digits (with grouping
/// commas) or a local telephone number of three digits and four ("555-0134").
bool isBareNumber(std::string_view span) {
    if (span.empty() || span.front() < '0' || span.front() > '9' || span.back() < '0' || span.back() > '9')
        return false;
    std::size_t hyphens = 0;
    for (const char c : span) {
        if (c == '-') ++hyphens;
        if ((c < '0' || c > '9') && c != ',' && c != '-') return false;
    }
    return hyphens == 0 ? span.find(',') == std::string_view::npos || span.size() > 4
                        : hyphens == 1 && span.size() == 8 && span[3] == '-' && span.find(',') == std::string_view::npos;
}

std::optional<SpanAnswer> tn_parse_span_in_context(std::string_view span, const SpanContext& context) {
    if (inIsAPreposition(span, context)) return std::nullopt;
    // A number standing alone is said as the grammars say it among the same words (a year, a
    // count before its noun, a code after "PIN", a postal code after a state…): both English
    // readers give it one reading.
    if (isBareNumber(span) && !context.around.empty()) {
        if (auto spoken = fst::en::spoken_token_at(context.around, context.spanAt, context.spanAt + span.size()))
            return SpanAnswer{std::move(*spoken), 70, {}};
    }
    // "Order #12345": where the grammars read the sign as "number" and the digits as a code of
    // their own, so do the classes.
    if (span.size() > 1 && span.front() == '#' && isBareNumber(span.substr(1)) && !context.around.empty()) {
        if (auto spoken = fst::en::spoken_token_at(context.around, context.spanAt + 1, context.spanAt + span.size()))
            return SpanAnswer{"number " + *spoken, 70, {}};
    }
    // "#A12", "Gate #B5": the sign is said "number" before a code of letters and digits too.
    if (span.size() > 2 && span.front() == '#' &&
        std::any_of(span.begin() + 1, span.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }))
        if (auto code = tn_en::serial::parse(span.substr(1))) return SpanAnswer{"number " + *code, 70, {}};
    // "Order no. 1234": the word between a code word and its digits, as the grammars say it.
    if (isWord(span, {"no.", "nr.", "num"}) && !context.around.empty())
        if (auto spoken = fst::en::spoken_token_at(context.around, context.spanAt, context.spanAt + span.size()))
            if (*spoken != span) return SpanAnswer{std::move(*spoken), 70, {}};
    return tn_parse_span(span);
}

}  // namespace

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
    return search_spans_in_context(quoted, max_span_tokens, tn_parse_span_in_context, true);
}

}  // namespace textnorm
