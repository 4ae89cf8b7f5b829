#include "DaxelCore/Support/Regex.hpp"

#include "DaxelCore/Support/Text.hpp"

#include <unicode/parseerr.h>
#include <unicode/regex.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <limits>
#include <mutex>

namespace daxel {

struct Regex::Compiled {
    std::string pattern;
    RegexFlags flags = RegexFlags::none;
    RegexLimits limits;
    /// Set once, by the first call that needs the pattern (see `Regex::ready`); the error where
    /// it did not compile.
    mutable std::once_flag compiling;
    mutable std::unique_ptr<icu::RegexPattern> icu;
    mutable std::size_t groupCount = 0;
    mutable std::optional<RegexError> failure;
    /// Matchers given back after a search, for the next one: making a matcher costs more than
    /// trying the expression at a few places, and a redaction searches with every rule.
    mutable std::mutex spareLock;
    mutable std::vector<std::unique_ptr<icu::RegexMatcher>> spare;
};

namespace {

uint32_t icuFlags(RegexFlags flags) {
    uint32_t out = 0;
    if (hasFlag(flags, RegexFlags::caseInsensitive)) out |= UREGEX_CASE_INSENSITIVE;
    if (hasFlag(flags, RegexFlags::allowCommentsAndWhitespace)) out |= UREGEX_COMMENTS;
    if (hasFlag(flags, RegexFlags::dotMatchesLineSeparators)) out |= UREGEX_DOTALL;
    if (hasFlag(flags, RegexFlags::anchorsMatchLines)) out |= UREGEX_MULTILINE;
    if (hasFlag(flags, RegexFlags::useUnicodeWordBoundaries)) out |= UREGEX_UWORD;
    return out;
}

/// Throws the error that a failed matching step stands for.
void throwIfFailed(UErrorCode status, const std::string& pattern) {
    if (U_SUCCESS(status)) return;
    const std::string name = u_errorName(status);
    switch (status) {
        case U_REGEX_TIME_OUT:
            throw RegexError(RegexError::Kind::timeLimitExceeded, "Regular expression match exceeded its time limit: " + pattern);
        case U_REGEX_STACK_OVERFLOW:
            throw RegexError(RegexError::Kind::stackLimitExceeded, "Regular expression match exceeded its stack limit: " + pattern);
        default:
            throw RegexError(RegexError::Kind::matchFailed, "Regular expression match failed (" + name + "): " + pattern);
    }
}

int32_t checkedLength(std::size_t length, const std::string& pattern) {
    if (length > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
        throw RegexError(RegexError::Kind::matchFailed, "Text too long for regular expression matching: " + pattern);
    }
    return static_cast<int32_t>(length);
}

/// A matcher over `input` with the given limits; `input` must outlive it.
std::unique_ptr<icu::RegexMatcher> makeMatcher(const icu::RegexPattern& compiled, const RegexLimits& limits,
                                               const std::string& pattern, const icu::UnicodeString& input) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(compiled.matcher(input, status));
    throwIfFailed(status, pattern);
    matcher->setTimeLimit(limits.timeLimit, status);
    matcher->setStackLimit(limits.stackLimit, status);
    throwIfFailed(status, pattern);
    return matcher;
}

/// The most matchers kept for one expression; threads that search with it at once beyond that
/// make their own, as every search did before.
constexpr std::size_t mostSpareMatchers = 2;
/// The backtracking memory a kept matcher may hold on to between searches, in bytes.
constexpr int32_t keptStack = 16 * 1024;

/// Where an expression keeps the matchers given back after its searches (see `Regex::Compiled`).
struct SpareMatchers {
    std::mutex* lock = nullptr;
    std::vector<std::unique_ptr<icu::RegexMatcher>>* spare = nullptr;
};

/// A matcher over `input` for one search: one that an earlier search gave back to `spare`, or a
/// new one.
std::unique_ptr<icu::RegexMatcher> borrowedMatcher(const icu::RegexPattern& compiled, const RegexLimits& limits, const std::string& pattern,
                                                   const icu::UnicodeString& input, const SpareMatchers& spare) {
    std::unique_ptr<icu::RegexMatcher> matcher;
    {
        std::lock_guard guard(*spare.lock);
        if (!spare.spare->empty()) {
            matcher = std::move(spare.spare->back());
            spare.spare->pop_back();
        }
    }
    if (matcher) {
        matcher->reset(input);
        return matcher;
    }
    return makeMatcher(compiled, limits, pattern, input);
}

/// After the search: the matcher reads no text of the caller's any more, holds no more
/// backtracking memory than `keptStack`, has its bounds as made (with `limits`, those of the
/// expression it was made for), and waits in `spare` for the next, where there is room.
void giveBackMatcher(std::unique_ptr<icu::RegexMatcher>& matcher, const RegexLimits& limits, const SpareMatchers& spare) {
    if (!matcher) return;
    // Never destroyed: kept matchers read it until they are destroyed themselves.
    static const icu::UnicodeString* const nothing = new icu::UnicodeString();
    UErrorCode status = U_ZERO_ERROR;
    matcher->reset(*nothing);
    matcher->setStackLimit(keptStack, status);
    matcher->setStackLimit(limits.stackLimit, status);
    matcher->useTransparentBounds(false);
    matcher->useAnchoringBounds(true);
    if (U_FAILURE(status)) return;
    std::lock_guard guard(*spare.lock);
    if (spare.spare->size() < mostSpareMatchers) spare.spare->push_back(std::move(matcher));
}

/// A matcher over `input` for one search: one given back by an earlier search, or a new one.
/// Given back when the search ends without an error; after an error it is dropped.
class LentMatcher {
public:
    LentMatcher(const icu::RegexPattern& compiled, const RegexLimits& limits, const std::string& pattern,
                const icu::UnicodeString& input, std::mutex& lock, std::vector<std::unique_ptr<icu::RegexMatcher>>& spare)
        : limits_(limits), spare_{&lock, &spare}, matcher_(borrowedMatcher(compiled, limits, pattern, input, spare_)) {}
    LentMatcher(const LentMatcher&) = delete;
    LentMatcher& operator=(const LentMatcher&) = delete;

    icu::RegexMatcher& operator*() const { return *matcher_; }
    icu::RegexMatcher* operator->() const { return matcher_.get(); }

    /// After the search (see `giveBackMatcher`).
    void giveBack() { giveBackMatcher(matcher_, limits_, spare_); }

private:
    const RegexLimits& limits_;
    SpareMatchers spare_;
    std::unique_ptr<icu::RegexMatcher> matcher_;
};

/// Into `match`, in the room it already has, the UTF-16 ranges of the matcher's current match
/// and of its groups.
void fillMatch(icu::RegexMatcher& matcher, std::size_t groupCount, const std::string& pattern, RegexMatch& match) {
    UErrorCode status = U_ZERO_ERROR;
    match.utf16.clear();
    match.utf16.reserve(groupCount + 1);
    for (int32_t g = 0; g <= static_cast<int32_t>(groupCount); ++g) {
        const int32_t start = matcher.start(g, status);
        const int32_t end = matcher.end(g, status);
        if (start < 0 || end < start) {
            match.utf16.emplace_back(std::nullopt);
        } else {
            match.utf16.emplace_back(TextRange{static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)});
        }
    }
    throwIfFailed(status, pattern);
}

/// The UTF-16 ranges of the matcher's current match and of its groups.
RegexMatch currentMatch(icu::RegexMatcher& matcher, std::size_t groupCount, const std::string& pattern) {
    RegexMatch match;
    fillMatch(matcher, groupCount, pattern, match);
    return match;
}

/// Offsets of every UTF-16 position of the text in its UTF-8 bytes (one past the end included).
std::vector<std::size_t> utf8OffsetsOfUTF16(std::string_view utf8) {
    std::vector<std::size_t> table;
    table.reserve(utf8.size() + 1);
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        const char32_t c = Text::decodeCodePoint(utf8, i);
        table.push_back(start);
        if (c > 0xFFFF) table.push_back(start);  // the second half of a pair has no offset of its own
    }
    table.push_back(utf8.size());
    return table;
}

void addUTF8Ranges(RegexMatch& match, const std::vector<std::size_t>& table) {
    match.utf8.clear();
    match.utf8.reserve(match.utf16.size());
    for (const auto& range : match.utf16) {
        if (!range) {
            match.utf8.emplace_back(std::nullopt);
            continue;
        }
        const std::size_t start = table[range->location];
        match.utf8.emplace_back(TextRange{start, table[range->end()] - start});
    }
}

/// Sets that hold every case form of each of their members. ICU adds the case forms of every
/// member of a set in a case-insensitive part of a pattern, one at a time: for the letter set that
/// is a hundred thousand members each time it is written, and seconds for a pattern that writes it
/// a few hundred times. Such a set matches the same with and without folding, so it is compiled
/// without.
constexpr std::array<std::string_view, 1> setsClosedUnderCase = {R"re([^\W\d_])re"};

/// The end of the quantifier at `at` (`at` where there is none): "*", "+", "?" or a count, each
/// maybe lazy or possessive.
std::size_t quantifierEnd(std::string_view pattern, std::size_t at) {
    std::size_t k = at;
    if (k < pattern.size() && (pattern[k] == '*' || pattern[k] == '+' || pattern[k] == '?')) {
        ++k;
    } else if (k < pattern.size() && pattern[k] == '{') {
        std::size_t j = k + 1;
        const std::size_t digits = j;
        while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') ++j;
        if (j == digits) return at;
        if (j < pattern.size() && pattern[j] == ',') {
            ++j;
            while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') ++j;
        }
        if (j >= pattern.size() || pattern[j] != '}') return at;
        k = j + 1;
    } else {
        return at;
    }
    if (k < pattern.size() && (pattern[k] == '?' || pattern[k] == '+')) ++k;
    return k;
}

/// Where the set that opens at `open` (its "[") ends, past its closing bracket: sets inside it and
/// escapes are read over, and a "]" right after the opening (or after its "^") is a member. npos
/// where the pattern ends before the set is closed.
std::size_t pastSet(std::string_view pattern, std::size_t open) {
    std::size_t j = open + 1;
    if (j < pattern.size() && pattern[j] == '^') ++j;
    if (j < pattern.size() && pattern[j] == ']') ++j;
    int depth = 1;
    for (; j < pattern.size() && depth > 0; ++j) {
        if (pattern[j] == '\\') {
            ++j;
        } else if (pattern[j] == '[') {
            ++depth;
        } else if (pattern[j] == ']') {
            --depth;
        }
    }
    return depth > 0 ? std::string_view::npos : j;
}

/// The pattern with each set of `setsClosedUnderCase` that stands alone (in no other set), and
/// its quantifier, inside a group that turns folding off: [^\W\d_]{2,8} is compiled as
/// (?-i:[^\W\d_]{2,8}). The quantifier goes inside, so that a run of the set is still one loop
/// over the set. What the pattern matches is unchanged.
std::string withoutNeedlessFolding(std::string_view pattern) {
    std::string out;
    out.reserve(pattern.size() + pattern.size() / 16);
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c == '\\') {
            // "\Q" quotes everything up to "\E".
            if (i + 1 < pattern.size() && pattern[i + 1] == 'Q') {
                const std::size_t end = pattern.find("\\E", i + 2);
                const std::size_t to = end == std::string_view::npos ? pattern.size() : end + 2;
                out.append(pattern.substr(i, to - i));
                i = to;
                continue;
            }
            out.append(pattern.substr(i, std::min<std::size_t>(2, pattern.size() - i)));
            i += 2;
            continue;
        }
        if (c != '[') {
            out.push_back(c);
            ++i;
            continue;
        }
        // A set, to its closing bracket (or the pattern's end).
        const std::size_t j = std::min(pastSet(pattern, i), pattern.size());
        const std::string_view set = pattern.substr(i, j - i);
        if (std::find(setsClosedUnderCase.begin(), setsClosedUnderCase.end(), set) != setsClosedUnderCase.end()) {
            const std::size_t end = quantifierEnd(pattern, j);
            out += "(?-i:";
            out.append(pattern.substr(i, end - i));
            out.push_back(')');
            i = end;
        } else {
            out.append(set);
            i = j;
        }
    }
    return out;
}

/// The ICU pattern of `pattern`, or the error it does not compile with.
std::unique_ptr<icu::RegexPattern> compiledByICU(std::string_view pattern, RegexFlags flags, UParseError& parseError, UErrorCode& status) {
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size())));
    return std::unique_ptr<icu::RegexPattern>(icu::RegexPattern::compile(source, icuFlags(flags), parseError, status));
}

}  // namespace

std::span<const std::string_view> Regex::setsCompiledWithoutFolding() { return setsClosedUnderCase; }

Regex::Regex(std::string_view pattern, RegexFlags flags, RegexLimits limits, RegexCompiling when) {
    auto compiled = std::make_shared<Compiled>();
    compiled->pattern = std::string(pattern);
    compiled->flags = flags;
    compiled->limits = limits;
    compiled_ = std::move(compiled);
    if (when == RegexCompiling::now) ready();
}

const Regex::Compiled& Regex::ready() const {
    const Compiled& c = *compiled_;
    std::call_once(c.compiling, [&c] {
        UParseError parseError{};
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexPattern> icu = compiledByICU(withoutNeedlessFolding(c.pattern), c.flags, parseError, status);
        if (U_FAILURE(status) || !icu) {
            // The error as the pattern itself gives it, at its own offset.
            parseError = {};
            status = U_ZERO_ERROR;
            icu = compiledByICU(c.pattern, c.flags, parseError, status);
        }
        if (U_FAILURE(status) || !icu) {
            c.failure = RegexError(RegexError::Kind::invalidPattern, "Invalid regular expression (" + std::string(u_errorName(status)) +
                                                                          " at offset " + std::to_string(parseError.offset) + "): " + c.pattern);
            return;
        }
        const icu::UnicodeString empty;
        try {
            c.groupCount = static_cast<std::size_t>(makeMatcher(*icu, c.limits, c.pattern, empty)->groupCount());
        } catch (const RegexError& error) {
            c.failure = error;
            return;
        }
        c.icu = std::move(icu);
    });
    if (c.failure) throw *c.failure;
    return c;
}

void Regex::compile() const { ready(); }

const std::string& Regex::pattern() const { return compiled_->pattern; }
RegexFlags Regex::flags() const { return compiled_->flags; }
std::size_t Regex::captureGroupCount() const { return ready().groupCount; }

namespace {

/// Calls `visit` with each non-overlapping match, from left to right, until it returns false.
/// Every search starts afresh from its position, so that the time limit bounds one match and
/// not the whole pass (a matcher's continued search keeps counting).
template <typename Visit>
void searchAll(const icu::RegexPattern& compiled, const RegexLimits& limits, const std::string& pattern,
               std::size_t groupCount, std::u16string_view text, Visit&& visit) {
    const int32_t length = checkedLength(text.size(), pattern);
    const icu::UnicodeString input(false, text.data(), length);
    auto matcher = makeMatcher(compiled, limits, pattern, input);
    int32_t start = 0;
    while (start <= length) {
        UErrorCode status = U_ZERO_ERROR;
        const bool found = matcher->find(start, status);
        throwIfFailed(status, pattern);
        if (!found) return;
        RegexMatch match = currentMatch(*matcher, groupCount, pattern);
        const auto matchStart = static_cast<int32_t>(match.utf16[0]->location);
        const auto matchEnd = static_cast<int32_t>(match.utf16[0]->end());
        if (!visit(std::move(match))) return;
        if (matchEnd > matchStart) {
            start = matchEnd;
        } else {
            // After an empty match the next search starts one character further.
            if (matchEnd >= length) return;
            start = matchEnd + (U16_IS_LEAD(text[matchEnd]) && matchEnd + 1 < length && U16_IS_TRAIL(text[matchEnd + 1]) ? 2 : 1);
        }
    }
}

/// A replacement template: literal pieces and group references, in order.
struct TemplatePiece {
    std::u16string literal;
    int32_t group = -1;  // -1 for a literal piece
};

std::vector<TemplatePiece> parsedTemplate(const icu::RegexPattern& compiled, std::size_t groupCount,
                                          std::u16string_view text, const std::string& pattern) {
    const auto fail = [&](const std::string& why) {
        throw RegexError(RegexError::Kind::invalidTemplate,
                         "Invalid replacement template (" + why + "): " + Text::toUTF8(text) + " for " + pattern);
    };
    std::vector<TemplatePiece> pieces(1);
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\\') {
            if (++i == text.size()) fail("backslash at the end");
            pieces.back().literal.push_back(text[i]);
            continue;
        }
        if (c != u'$') {
            pieces.back().literal.push_back(c);
            continue;
        }
        int32_t group = -1;
        if (i + 1 < text.size() && isDigit(text[i + 1])) {
            // As many digits as still name a group.
            group = text[++i] - u'0';
            while (i + 1 < text.size() && isDigit(text[i + 1]) &&
                   static_cast<std::size_t>(group * 10 + (text[i + 1] - u'0')) <= groupCount) {
                group = group * 10 + (text[++i] - u'0');
            }
            if (static_cast<std::size_t>(group) > groupCount) fail("no group " + std::to_string(group));
        } else if (i + 1 < text.size() && text[i + 1] == u'{') {
            const std::size_t close = text.find(u'}', i + 2);
            if (close == std::u16string_view::npos) fail("unclosed group name");
            const std::u16string_view name = text.substr(i + 2, close - i - 2);
            UErrorCode status = U_ZERO_ERROR;
            group = compiled.groupNumberFromName(icu::UnicodeString(false, name.data(), static_cast<int32_t>(name.size())), status);
            if (U_FAILURE(status)) fail("no group named " + Text::toUTF8(name));
            i = close;
        } else {
            fail("\"$\" without a group");
        }
        pieces.push_back({u"", group});
        pieces.push_back({});
    }
    return pieces;
}

}  // namespace

std::vector<RegexMatch> Regex::matches(std::u16string_view utf16) const {
    const Compiled& c = ready();
    std::vector<RegexMatch> out;
    searchAll(*c.icu, c.limits, c.pattern, c.groupCount, utf16, [&](RegexMatch&& match) {
        out.push_back(std::move(match));
        return true;
    });
    return out;
}

std::size_t RegexStartSet::nextInRanges(std::size_t p) const {
    const std::vector<RegexStartRange>& ranges = *ranges_;
    if (cursor_ > ranges.size() || (cursor_ > 0 && ranges[cursor_ - 1].to > p)) {
        // Asked about an earlier place than last time: find its range afresh.
        cursor_ = static_cast<std::size_t>(
            std::upper_bound(ranges.begin(), ranges.end(), p, [](std::size_t q, const RegexStartRange& r) { return q < r.to; }) -
            ranges.begin());
    }
    while (cursor_ < ranges.size() && ranges[cursor_].to <= p) ++cursor_;
    if (cursor_ == ranges.size()) return std::string_view::npos;
    return std::max(p, ranges[cursor_].from);
}

namespace {

/// Where the next search goes on after a match: its end, or one character further after an
/// empty one; npos when nothing is left.
std::size_t positionAfter(std::u16string_view text, const TextRange& whole) {
    if (whole.length > 0) return whole.end();
    const std::size_t at = whole.end();
    if (at >= text.size()) return std::string_view::npos;
    return at + (U16_IS_LEAD(text[at]) && at + 1 < text.size() && U16_IS_TRAIL(text[at + 1]) ? 2 : 1);
}

/// Whether `p` falls between the two halves of a surrogate pair, where no search starts.
bool splitsPair(std::u16string_view text, std::size_t p) {
    return p > 0 && p < text.size() && U16_IS_TRAIL(text[p]) && U16_IS_LEAD(text[p - 1]);
}

/// A search that tries one start at a time, anchored there with the whole text as region, so
/// look-behind and word boundaries see what stands before it.
/// The compiled rest of an expression (see RegexRest), for a search.
struct CompiledRest {
    /// Null where there is no rest to run (only a cut).
    const icu::RegexPattern* icu = nullptr;
    RegexLimits limits;
    const std::string* pattern = nullptr;
    RegexRest::Begins begins = nullptr;
    RegexRest::Judge judge = nullptr;
    decltype(RegexRest::cut) cut = nullptr;
    decltype(RegexRest::carried) carried = nullptr;
    /// What searches the text cut short; null: the whole expression.
    const icu::RegexPattern* cutIcu = nullptr;
    /// The rest's alternatives, tried in turn in its place (see `RegexRest::restAlternatives`);
    /// none: the rest's own expression.
    static constexpr std::size_t mostAlternatives = 16;
    std::array<const icu::RegexPattern*, mostAlternatives> alternatives{};
    std::array<const std::string*, mostAlternatives> alternativePatterns{};
    std::size_t alternativeCount = 0;
    /// Where the rest's expression, each alternative's and the cut's keep the matchers a search
    /// gives back, and the bounds of those the cut's keeps (a cut searched with the whole
    /// expression borrows from it).
    SpareMatchers restSpare;
    std::array<SpareMatchers, mostAlternatives> alternativeSpares{};
    SpareMatchers cutSpare;
    RegexLimits cutLimits;
};

}  // namespace

/// The compiled rest for a search of `whole`: none where the rest has other groups.
struct RegexRestAccess {
    static std::optional<CompiledRest> of(const Regex& whole, const RegexRest* rest) {
        if (rest == nullptr) return std::nullopt;
        CompiledRest out;
        if (rest->cut != nullptr && rest->carried != nullptr) {
            out.cut = rest->cut;
            out.carried = rest->carried;
            if (rest->cutExpression != nullptr) {
                // One with other groups is not what the contract asks for: no cut.
                if (rest->cutExpression->ready().groupCount != whole.ready().groupCount) out.cut = nullptr;
                out.cutIcu = rest->cutExpression->ready().icu.get();
            }
            const Regex::Compiled& searching = rest->cutExpression != nullptr ? rest->cutExpression->ready() : whole.ready();
            out.cutSpare = {&searching.spareLock, &searching.spare};
            out.cutLimits = searching.limits;
        }
        if (rest->rest != nullptr && rest->begins != nullptr) {
            // The alternatives in the rest's place, where every one has the whole's groups and
            // they are not too many to hold: the rest's own expression is then never compiled.
            const std::size_t groups = whole.ready().groupCount;
            const std::span<const Regex> apart = rest->restAlternatives;
            if (!apart.empty() && apart.size() <= CompiledRest::mostAlternatives &&
                std::all_of(apart.begin(), apart.end(), [&](const Regex& a) { return a.ready().groupCount == groups; })) {
                for (const Regex& alternative : apart) {
                    const Regex::Compiled& a = alternative.ready();
                    out.alternatives[out.alternativeCount] = a.icu.get();
                    out.alternativePatterns[out.alternativeCount] = &a.pattern;
                    out.alternativeSpares[out.alternativeCount] = {&a.spareLock, &a.spare};
                    ++out.alternativeCount;
                }
                out.icu = out.alternatives[0];
                out.limits = apart.front().ready().limits;
                out.pattern = out.alternativePatterns[0];
                out.begins = rest->begins;
                out.judge = rest->judge;
            } else if (rest->rest->ready().groupCount == groups) {
                const Regex::Compiled& r = rest->rest->ready();
                out.icu = r.icu.get();
                out.limits = r.limits;
                out.pattern = &r.pattern;
                out.restSpare = {&r.spareLock, &r.spare};
                out.begins = rest->begins;
                out.judge = rest->judge;
            }
        }
        if (out.icu == nullptr && out.cut == nullptr) return std::nullopt;
        return out;
    }
};

namespace {

/// With a rest, a start it decides runs only the rest's expression, over the same text, from
/// where the rest begins.
struct AnchoredSearch {
    icu::RegexMatcher& matcher;
    const std::string& pattern;
    std::size_t groupCount;
    const icu::UnicodeString* input = nullptr;
    /// The same units as `input` reads, as a view: a rest's begins and judge read them at every
    /// try.
    std::u16string_view text = {};
    std::optional<CompiledRest> rest = std::nullopt;
    /// The rest's matcher, borrowed (see `borrowedMatcher`) at its first use.
    mutable std::unique_ptr<icu::RegexMatcher> restMatcher = nullptr;
    /// The matchers of the rest's alternatives, each borrowed at its first use.
    mutable std::array<std::unique_ptr<icu::RegexMatcher>, CompiledRest::mostAlternatives> alternativeMatchers{};
    /// The whole expression's matcher over the text up to a cut, borrowed at its first use
    /// (made, where the expression that keeps it has other bounds than the search's), and the
    /// text it reads (the same units, not copied).
    mutable std::unique_ptr<icu::RegexMatcher> cutMatcher = nullptr;
    mutable icu::UnicodeString cutInput = icu::UnicodeString();

    /// Whether the cut's matcher may be one kept by the expression it searches with: one with the
    /// search's own bounds.
    bool lendsCut() const {
        return rest->cutSpare.lock != nullptr && rest->cutLimits.timeLimit == matcher.getTimeLimit() &&
               rest->cutLimits.stackLimit == matcher.getStackLimit();
    }

    /// After a search that ended without an error: the matchers it borrowed for the rest, its
    /// alternatives and the cut, each given back to the expression that keeps it.
    void giveBack() const {
        if (!rest) return;
        giveBackMatcher(restMatcher, rest->limits, rest->restSpare);
        for (std::size_t k = 0; k < rest->alternativeCount; ++k) giveBackMatcher(alternativeMatchers[k], rest->limits, rest->alternativeSpares[k]);
        if (cutMatcher && lendsCut()) giveBackMatcher(cutMatcher, rest->cutLimits, rest->cutSpare);
    }

    /// Whether a match starts at `start`; its ranges into `match`, whose room is reused from try
    /// to try (what it holds after a try that found none is of no use).
    /// With `seed`, what the hint read at this start, the rest's begins starts from it, and
    /// writes what it reads into it.
    bool at(std::size_t start, RegexMatch& match, RegexRest::State* seed = nullptr) const {
        if (rest) {
            if (rest->icu != nullptr) {
                // What the rest's begins reads stays on the stack (the hint's, for a seeded
                // start: the seed is not copied), for its judge only.
                RegexRest::State unseeded;
                if (seed == nullptr) unseeded.clear();
                RegexRest::State& state = seed != nullptr ? *seed : unseeded;
                std::size_t begins;
                if (rest->begins.stated()) {
                    begins = rest->begins.withState()(text, start, state);
                } else {
                    begins = rest->begins.plain()(text, start);
                }
                if (begins == RegexRest::none) return false;
                if (begins != RegexRest::undecided) return restAt(start, begins, state, match);
            }
            if (rest->cut != nullptr) {
                const std::size_t cut = rest->cut(text, start);
                bool matched = false;
                if (cut > start && cut < text.size() && cutAt(text, start, cut, match, matched)) return matched;
            }
        }
        UErrorCode status = U_ZERO_ERROR;
        const bool matched = matcher.lookingAt(static_cast<int64_t>(start), status);
        throwIfFailed(status, pattern);
        if (!matched) return false;
        fillMatch(matcher, groupCount, pattern, match);
        return true;
    }

    /// Whether a start the rest decides is judged by `begins` and `judge` from the state.
    bool judgesWithState() const { return rest && rest->icu != nullptr && rest->begins.stated() && rest->judge.stated(); }

    /// Every group of `match` absent, as in a fresh match (in the room the last try left, where
    /// it has the size); the groups a judge fills.
    std::vector<std::optional<TextRange>>& absentGroups(RegexMatch& match) const {
        std::vector<std::optional<TextRange>>& groups = match.utf16;
        if (groups.size() == groupCount + 1) {
            for (std::optional<TextRange>& group : groups) group.reset();
        } else {
            groups.assign(groupCount + 1, std::nullopt);
        }
        return groups;
    }

    /// Into `match`, the match a judge gave as its only group `group` holding the value at
    /// [location, end), from `start` (see `RegexRest::offerJudged`).
    void judgedAt(std::size_t start, std::size_t group, std::size_t location, std::size_t end, RegexMatch& match) const {
        std::vector<std::optional<TextRange>>& judged = absentGroups(match);
        judged[group] = TextRange{location, end - location};
        judged[0] = TextRange{start, end - start};
    }

    /// `state`: what the rest's begins wrote, read only by a judge that takes it.
    bool restAt(std::size_t start, std::size_t begins, const RegexRest::State& state, RegexMatch& match) const {
        if (rest->judge != nullptr) {
            // Every group absent again before each judging.
            std::vector<std::optional<TextRange>>& judged = absentGroups(match);
            const RegexRest::Verdict verdict =
                rest->judge.stated() ? rest->judge.withState()(text, begins, state, judged) : rest->judge.plain()(text, begins, judged);
            if (verdict == RegexRest::Verdict::failed) return false;
            if (verdict == RegexRest::Verdict::matched && judged[0]) {
                judged[0] = TextRange{start, judged[0]->end() - start};
                return true;
            }
        }
        if (rest->alternativeCount > 0) {
            // The first alternative that matches from where the rest begins gives the rest's match.
            for (std::size_t k = 0; k < rest->alternativeCount; ++k) {
                std::unique_ptr<icu::RegexMatcher>& alternative = alternativeMatchers[k];
                if (!alternative) {
                    alternative = borrowedMatcher(*rest->alternatives[k], rest->limits, *rest->alternativePatterns[k], *input,
                                                  rest->alternativeSpares[k]);
                }
                UErrorCode status = U_ZERO_ERROR;
                const bool matched = alternative->lookingAt(static_cast<int64_t>(begins), status);
                throwIfFailed(status, *rest->alternativePatterns[k]);
                if (!matched) continue;
                fillMatch(*alternative, groupCount, *rest->alternativePatterns[k], match);
                match.utf16[0] = TextRange{start, match.utf16[0]->end() - start};
                return true;
            }
            return false;
        }
        if (!restMatcher) restMatcher = borrowedMatcher(*rest->icu, rest->limits, *rest->pattern, *input, rest->restSpare);
        UErrorCode status = U_ZERO_ERROR;
        const bool matched = restMatcher->lookingAt(static_cast<int64_t>(begins), status);
        throwIfFailed(status, *rest->pattern);
        if (!matched) return false;
        fillMatch(*restMatcher, groupCount, *rest->pattern, match);
        match.utf16[0] = TextRange{start, match.utf16[0]->end() - start};
        return true;
    }

    /// Into `match` and `matched`, the match of the text up to the cut, carried on to where the
    /// rest says, or none where it found none. A match that ends before the cut is not what the
    /// cut foresaw, and one the rest carries nowhere is not decided: false, and the whole text
    /// decides.
    bool cutAt(std::u16string_view text, std::size_t start, std::size_t cut, RegexMatch& match, bool& matched) const {
        cutInput.setTo(false, input->getBuffer(), static_cast<int32_t>(cut));
        if (!cutMatcher) {
            const icu::RegexPattern& searching = rest->cutIcu != nullptr ? *rest->cutIcu : matcher.pattern();
            const RegexLimits limits{matcher.getTimeLimit(), matcher.getStackLimit()};
            cutMatcher = lendsCut() ? borrowedMatcher(searching, limits, pattern, cutInput, rest->cutSpare)
                                    : makeMatcher(searching, limits, pattern, cutInput);
        } else {
            cutMatcher->reset(cutInput);
        }
        UErrorCode status = U_ZERO_ERROR;
        matched = cutMatcher->lookingAt(static_cast<int64_t>(start), status);
        throwIfFailed(status, pattern);
        if (!matched) return true;
        fillMatch(*cutMatcher, groupCount, pattern, match);
        if (match.utf16[0]->end() != cut) return false;
        const std::size_t end = rest->carried(text, start, cut);
        if (end < cut || end > text.size()) return false;
        for (std::optional<TextRange>& range : match.utf16) {
            if (range && range->end() == cut) range->length += end - cut;
        }
        return true;
    }
};

/// Searches with a start hint, trying only what the hint offers and `allowed` holds; each match
/// to `visit`, in a buffer the next try reuses.
/// The try a hinted search hands its hint: each start offered, with or without a seed, tried
/// where the search still considers it.
struct HintedTry {
    std::u16string_view text;
    const AnchoredSearch& search;
    const RegexStartSet& allowed;
    RegexMatch& match;
    /// Where the search goes on from, and whether the hint found the next match: the search's
    /// own, held here so that a try reads them without going through a reference.
    mutable std::size_t from = 0;
    mutable bool found = false;
    /// Where the last match made in `match` was a judge's: the one group besides the whole match
    /// that it holds, all others absent (npos: the match was made otherwise, or none was).
    mutable std::size_t judgedGroup = std::u16string_view::npos;
    /// The search's visit of a match it takes, for a hint that goes on past it.
    const void* visit = nullptr;
    void (*take)(const void* visit, const RegexMatch& match) = nullptr;

    bool operator()(std::size_t start) const { return tried(start, nullptr); }
    bool tried(std::size_t start, RegexRest::State* seed) const {
        // A hint stops at the first start that answers true; should it go on, that match stays.
        if (found) return true;
        if (start < from || start > text.size() || !allowed.contains(start) || splitsPair(text, start)) return false;
        judgedGroup = std::u16string_view::npos;
        found = search.at(start, match, seed);
        return found;
    }
    /// A start offered with the judge's match (see `RegexRest::offerJudged`), its value at
    /// [location, end).
    bool judged(std::size_t start, RegexRest::State& seed, std::size_t group, std::size_t location, std::size_t end) const {
        if (found) return true;
        if (!search.judgesWithState() || group > search.groupCount) return tried(start, &seed);
        if (start < from || start > text.size() || !allowed.contains(start) || splitsPair(text, start)) return false;
        if (judgedGroup != std::u16string_view::npos) {
            // The last match was a judge's too: only its group is made absent again, as every
            // other one is (a search with many groups takes a run of judged matches, one a label).
            match.utf16[judgedGroup].reset();
            match.utf16[group] = TextRange{location, end - location};
            match.utf16[0] = TextRange{start, end - start};
        } else {
            search.judgedAt(start, group, location, end, match);
        }
        judgedGroup = group;
        found = true;
        return true;
    }
    /// The match found taken, and where the search goes on from (npos: the text is done).
    std::size_t goesOn() const {
        if (!found) return from;
        found = false;
        take(visit, match);
        from = positionAfter(text, *match.utf16[0]);
        return from <= text.size() ? from : std::u16string_view::npos;
    }
};

/// The hinted search in progress on this thread: its `tryAt` and the try behind it, so that
/// `RegexRest::offer` knows the search's own function by its address alone.
struct SearchInProgress {
    const std::function<bool(std::size_t)>* tryAt = nullptr;
    HintedTry* hinted = nullptr;
};
thread_local SearchInProgress searchInProgress;

/// Makes a search the one in progress for as long as it runs (a hint or a judge may run a
/// search of its own inside it: the outer one is in progress again after it).
class InProgress {
public:
    InProgress(const std::function<bool(std::size_t)>& tryAt, HintedTry& hinted) : outer_(searchInProgress) {
        searchInProgress = {&tryAt, &hinted};
    }
    ~InProgress() { searchInProgress = outer_; }
    InProgress(const InProgress&) = delete;
    InProgress& operator=(const InProgress&) = delete;

private:
    SearchInProgress outer_;
};

template <typename Visit>
void hintedMatches(std::u16string_view text, const AnchoredSearch& search, const RegexStartSet& allowed, const RegexHint& starts,
                   const Visit& visit) {
    RegexMatch match;
    HintedTry tryStart{text, search, allowed, match};
    tryStart.visit = &visit;
    tryStart.take = [](const void* visitor, const RegexMatch& found) { (*static_cast<const Visit*>(visitor))(found); };
    // Made once for the whole search, and holding only a reference to the try, so that no
    // match costs an allocation of its own for it.
    const std::function<bool(std::size_t)> tryAt = std::cref(tryStart);
    const InProgress inProgress(tryAt, tryStart);
    while (tryStart.from <= text.size()) {
        tryStart.found = false;
        starts(text, tryStart.from, allowed, tryAt);
        if (!tryStart.found) break;
        visit(match);
        tryStart.from = positionAfter(text, *match.utf16[0]);
    }
}

/// Ranges this short are tried start by start; longer ones with a known reach are searched.
constexpr std::size_t shortRange = 8;

}  // namespace

bool RegexRest::offer(const std::function<bool(std::size_t)>& tryAt, std::size_t start, State& seed) {
    if (&tryAt == searchInProgress.tryAt) return searchInProgress.hinted->tried(start, &seed);
    return tryAt(start);
}

bool RegexRest::offerJudged(const std::function<bool(std::size_t)>& tryAt, std::size_t start, State& seed, std::size_t group,
                            TextRange value) {
    // The value's two halves go on apart: kept whole, the range is put aside on the stack as
    // two words and read back as one, a load that waits for both stores to reach the cache.
    if (&tryAt == searchInProgress.tryAt) return searchInProgress.hinted->judged(start, seed, group, value.location, value.end());
    return tryAt(start);
}

std::size_t hintGoesOnFrom(const std::function<bool(std::size_t)>& tryAt) {
    if (&tryAt == searchInProgress.tryAt) return searchInProgress.hinted->goesOn();
    return std::u16string_view::npos;
}

std::vector<RegexMatch> Regex::matches(std::u16string_view text, const RegexHint& starts, const RegexRest* rest) const {
    std::vector<RegexMatch> out;
    visitMatches(text, starts, rest, [&out](const RegexMatch& match) { out.push_back(match); });
    return out;
}

std::vector<RegexMatch> Regex::matches(std::u16string_view text, const std::vector<RegexStartRange>& ranges,
                                       const RegexHint& starts, const RegexRest* rest) const {
    std::vector<RegexMatch> out;
    visitMatches(text, ranges, starts, rest, [&out](const RegexMatch& match) { out.push_back(match); });
    return out;
}

template <typename Visit>
void Regex::searchHinted(std::u16string_view text, const RegexHint& starts, const RegexRest* rest, const Visit& visit) const {
    const Compiled& c = ready();
    const int32_t length = checkedLength(text.size(), c.pattern);
    const icu::UnicodeString input(false, text.data(), length);
    LentMatcher matcher(*c.icu, c.limits, c.pattern, input, c.spareLock, c.spare);
    const AnchoredSearch search{*matcher, c.pattern, c.groupCount, &input, text, RegexRestAccess::of(*this, rest)};
    hintedMatches(text, search, RegexStartSet(), starts, visit);
    search.giveBack();
    matcher.giveBack();
}

template <typename Visit>
void Regex::searchInRanges(std::u16string_view text, const std::vector<RegexStartRange>& ranges, const RegexHint& starts,
                           const RegexRest* rest, const Visit& visit) const {
    const Compiled& c = ready();
    if (ranges.empty()) return;
    const int32_t length = checkedLength(text.size(), c.pattern);
    const icu::UnicodeString input(false, text.data(), length);
    LentMatcher matcher(*c.icu, c.limits, c.pattern, input, c.spareLock, c.spare);
    const AnchoredSearch search{*matcher, c.pattern, c.groupCount, &input, text, starts != nullptr ? RegexRestAccess::of(*this, rest) : std::nullopt};
    if (starts != nullptr) {
        hintedMatches(text, search, RegexStartSet(ranges), starts, visit);
        search.giveBack();
        matcher.giveBack();
        return;
    }

    // A search confined to a region sees the text around it for look-around and boundaries,
    // and lets no anchor hold at the region's edges.
    matcher->useTransparentBounds(true);
    matcher->useAnchoringBounds(false);
    RegexMatch match;
    std::size_t from = 0;
    for (const RegexStartRange& range : ranges) {
        std::size_t start = std::max(from, range.from);
        if (splitsPair(text, start)) ++start;  // no search starts between the halves of a pair
        const std::size_t to = std::min(range.to, text.size() + 1);
        while (start < to) {
            bool found = false;
            if (range.reach != std::string_view::npos && to - start > shortRange) {
                // Every match starting here ends by the reach, so a search of the region up to
                // it finds what the search of the whole text finds; one starting at or after
                // `to` belongs to a later range and is searched there.
                const std::size_t limit = std::min(text.size(), std::max(range.reach, to - 1));
                UErrorCode status = U_ZERO_ERROR;
                matcher->region(static_cast<int64_t>(start), static_cast<int64_t>(limit), status);
                throwIfFailed(status, c.pattern);
                const bool searched = matcher->find(status);
                throwIfFailed(status, c.pattern);
                if (searched) {
                    fillMatch(*matcher, c.groupCount, c.pattern, match);
                    found = match.utf16[0]->location < to;
                }
            } else {
                for (std::size_t p = start; p < to && !found; ++p) {
                    if (!splitsPair(text, p)) found = search.at(p, match);
                }
            }
            if (!found) break;
            visit(match);
            from = positionAfter(text, *match.utf16[0]);
            if (from == std::string_view::npos) break;
            start = from;
        }
        if (from == std::string_view::npos) break;
    }
    search.giveBack();
    matcher.giveBack();
}

void Regex::visitMatches(std::u16string_view text, const RegexHint& starts, const RegexRest* rest, const RegexVisitor& visit) const {
    searchHinted(text, starts, rest, visit);
}

void Regex::visitMatches(std::u16string_view text, const std::vector<RegexStartRange>& ranges, const RegexHint& starts,
                         const RegexRest* rest, const RegexVisitor& visit) const {
    searchInRanges(text, ranges, starts, rest, visit);
}

namespace {

/// Keeps of each match what a search that chooses keeps.
struct Choosing {
    std::span<const std::int64_t> groups;
    std::vector<RegexChosenRange>& chosen;

    void operator()(const RegexMatch& match) const {
        if (const std::optional<TextRange> range = match.firstNonEmpty(groups)) {
            chosen.push_back({*range, match.utf16[0] ? match.utf16[0]->location : range->location});
        }
    }
};

}  // namespace

void Regex::chooseMatches(std::u16string_view text, const RegexHint& starts, const RegexRest* rest, std::span<const std::int64_t> groups,
                          std::vector<RegexChosenRange>& chosen) const {
    searchHinted(text, starts, rest, Choosing{groups, chosen});
}

void Regex::chooseMatches(std::u16string_view text, const std::vector<RegexStartRange>& ranges, const RegexHint& starts,
                          const RegexRest* rest, std::span<const std::int64_t> groups, std::vector<RegexChosenRange>& chosen) const {
    searchInRanges(text, ranges, starts, rest, Choosing{groups, chosen});
}

std::vector<RegexMatch> Regex::matches(std::string_view utf8) const {
    std::vector<RegexMatch> out = matches(std::u16string_view(Text::toUTF16(utf8)));
    if (out.empty()) return out;
    const std::vector<std::size_t> table = utf8OffsetsOfUTF16(utf8);
    for (RegexMatch& match : out) addUTF8Ranges(match, table);
    return out;
}

std::optional<RegexMatch> Regex::firstMatch(std::string_view utf8) const {
    const Compiled& c = ready();
    std::optional<RegexMatch> first;
    searchAll(*c.icu, c.limits, c.pattern, c.groupCount, Text::toUTF16(utf8), [&](RegexMatch&& match) {
        first = std::move(match);
        return false;
    });
    if (first) addUTF8Ranges(*first, utf8OffsetsOfUTF16(utf8));
    return first;
}

std::u16string Regex::replacingMatches(std::u16string_view utf16, std::u16string_view replacementTemplate) const {
    const Compiled& c = ready();
    const std::vector<TemplatePiece> pieces = parsedTemplate(*c.icu, c.groupCount, replacementTemplate, c.pattern);
    std::u16string out;
    out.reserve(utf16.size());
    std::size_t copied = 0;
    searchAll(*c.icu, c.limits, c.pattern, c.groupCount, utf16, [&](RegexMatch&& match) {
        const TextRange whole = *match.utf16[0];
        out.append(utf16.substr(copied, whole.location - copied));
        for (const TemplatePiece& piece : pieces) {
            if (piece.group < 0) {
                out += piece.literal;
            } else if (const auto& range = match.utf16[static_cast<std::size_t>(piece.group)]) {
                out.append(utf16.substr(range->location, range->length));
            }
        }
        copied = whole.end();
        return true;
    });
    out.append(utf16.substr(copied));
    return out;
}

std::string Regex::replacingMatches(std::string_view utf8, std::string_view replacementTemplate) const {
    return Text::toUTF8(replacingMatches(std::u16string_view(Text::toUTF16(utf8)),
                                         std::u16string_view(Text::toUTF16(replacementTemplate))));
}

namespace {
std::string backslashing(std::string_view literal, bool (*special)(char)) {
    std::string out;
    out.reserve(literal.size() + 8);
    for (char c : literal) {
        if (special(c)) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}
}  // namespace

namespace {

/// One alternative of a group: where it begins and ends in the pattern, and the capture groups
/// in it.
struct Alternative {
    std::size_t from = 0, to = 0, groups = 0;
};

/// Whether the "(?" at `k` sets flags for the rest of its group ("(?i)", "(?-i)") rather than
/// opening a group; into `free`, whether they turn free spacing on.
bool setsFlags(std::string_view pattern, std::size_t k, bool& free) {
    std::size_t j = k + 2;
    while (j < pattern.size() && (std::isalpha(static_cast<unsigned char>(pattern[j])) != 0 || pattern[j] == '-')) ++j;
    free = pattern.substr(k + 2, j - k - 2).find('x') != std::string_view::npos;
    return j < pattern.size() && pattern[j] == ')';
}

/// The alternatives of the non-capturing group that opens at `open` ("(?:"), into `out`, and
/// the place of its closing parenthesis; npos where the group cannot be read apart: it is not
/// closed, or it holds a back reference (which ties one alternative to another's group), a
/// quoted stretch, a comment or free spacing anywhere (where a comment may hold anything), or
/// flags set between its alternatives (which would reach the alternatives after them).
std::size_t groupAlternatives(std::string_view pattern, std::size_t open, std::vector<Alternative>& out) {
    out.assign(1, {open + 3, 0, 0});
    std::size_t depth = 0;
    for (std::size_t k = open; k < pattern.size(); ++k) {
        const char c = pattern[k];
        if (c == '\\') {
            if (k + 1 >= pattern.size()) return std::string_view::npos;
            const char next = pattern[k + 1];
            if ((next >= '1' && next <= '9') || next == 'k' || next == 'Q') return std::string_view::npos;
            ++k;
        } else if (c == '[') {
            // A set, perhaps with sets inside it, read to its end.
            const std::size_t end = pastSet(pattern, k);
            if (end == std::string_view::npos) return std::string_view::npos;
            k = end - 1;
        } else if (c == '(') {
            bool free = false;
            if (k + 1 < pattern.size() && pattern[k + 1] == '?' && k > open) {
                // A comment, like free spacing, may hold anything.
                if (k + 2 < pattern.size() && pattern[k + 2] == '#') return std::string_view::npos;
                const bool flags = setsFlags(pattern, k, free);
                if (free || (flags && depth == 1)) return std::string_view::npos;
            }
            ++depth;
            const bool capturing = k + 1 >= pattern.size() || pattern[k + 1] != '?' ||
                                   (k + 3 < pattern.size() && pattern[k + 2] == '<' && pattern[k + 3] != '=' && pattern[k + 3] != '!');
            if (capturing) ++out.back().groups;
        } else if (c == ')') {
            if (depth == 0) return std::string_view::npos;
            if (--depth == 0) {
                out.back().to = k;
                return k;
            }
        } else if (c == '|' && depth == 1) {
            out.back().to = k;
            out.push_back({k + 1, 0, 0});
        }
    }
    return std::string_view::npos;
}

/// "(?!)" and as many empty groups: a part of an expression that never matches and stands for
/// the groups of the parts it takes the place of.
std::string neverMatching(std::size_t groups) {
    std::string out = "(?!)";
    for (std::size_t g = 0; g < groups; ++g) out += "()";
    return out;
}

}  // namespace

std::vector<std::string> Regex::alternativesApart(std::string_view pattern) {
    // The inline flags, if any, and the group that must run to the end.
    std::size_t open = 0;
    if (pattern.starts_with("(?") && !pattern.starts_with("(?:")) {
        bool free = false;
        if (!setsFlags(pattern, 0, free) || free) return {};
        open = pattern.find(')') + 1;
    }
    if (pattern.substr(open, 3) != "(?:") return {};
    const std::string_view flags = pattern.substr(0, open);
    std::vector<Alternative> pieces;
    const std::size_t close = groupAlternatives(pattern, open, pieces);
    if (close == std::string_view::npos || close + 1 != pattern.size() || pieces.size() < 2) return {};
    std::size_t total = 0;
    for (const Alternative& piece : pieces) total += piece.groups;

    // Each alternative as it stands, or, where it is a group of alternatives with a tail after
    // it, "(?:X|Y)T", each of those with the tail: a backtracking search tries X then T, all of X's
    // ways, before it tries Y then T, just as "(?:XT|YT)" does.
    std::vector<std::string> out;
    std::size_t before = 0;
    std::vector<Alternative> inner;
    for (const Alternative& piece : pieces) {
        const std::size_t after = total - before - piece.groups;
        const std::string_view whole = pattern.substr(piece.from, piece.to - piece.from);
        std::size_t innerClose = std::string_view::npos;
        if (whole.starts_with("(?:")) {
            innerClose = groupAlternatives(pattern, piece.from, inner);
            // A group repeated is tried again after its tail has begun: not one of the shape. And
            // one shorter than its tail is left whole: each of its alternatives with the tail
            // would be nearly as long as all of them with it, and the expressions to compile
            // grow by a tail for each.
            if (innerClose != std::string_view::npos &&
                (inner.size() < 2 || quantifierEnd(pattern, innerClose + 1) != innerClose + 1 || innerClose - piece.from < piece.to - innerClose))
                innerClose = std::string_view::npos;
        }
        if (innerClose == std::string_view::npos) inner.assign(1, {piece.from, piece.to, piece.groups});
        const std::string_view tail = innerClose == std::string_view::npos ? std::string_view()
                                                                           : pattern.substr(innerClose + 1, piece.to - innerClose - 1);
        std::size_t innerGroups = 0;
        for (const Alternative& one : inner) innerGroups += one.groups;
        std::size_t innerBefore = 0;
        for (const Alternative& one : inner) {
            const std::size_t innerAfter = innerGroups - innerBefore - one.groups;
            std::string alternative(flags);
            alternative += "(?:";
            // Groups that never take part, where the other alternatives' stand in the whole.
            if (before + innerBefore > 0) alternative += neverMatching(before + innerBefore) + "|";
            if (innerClose != std::string_view::npos) {
                alternative += "(?:";
                alternative += pattern.substr(one.from, one.to - one.from);
                if (innerAfter > 0) alternative += "|" + neverMatching(innerAfter);
                alternative += ")";
                alternative += tail;
            } else {
                alternative += whole;
            }
            if (after > 0) alternative += "|" + neverMatching(after);
            alternative += ")";
            out.push_back(std::move(alternative));
            innerBefore += one.groups;
        }
        before += piece.groups;
    }
    return out;
}

std::string Regex::escapedPattern(std::string_view literal) {
    // Every ASCII punctuation character is quoted; letters, digits, spaces and everything beyond
    // ASCII stand for themselves. (A backslash before any other non-letter is also a literal.)
    return backslashing(literal, [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u >= '!' && u <= '/') || (u >= ':' && u <= '@') || (u >= '[' && u <= '`') || (u >= '{' && u <= '~');
    });
}

std::string Regex::escapedTemplate(std::string_view literal) {
    return backslashing(literal, [](char c) { return c == '\\' || c == '$'; });
}

}  // namespace daxel
