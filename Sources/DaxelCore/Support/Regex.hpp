#pragma once
// Regular expressions in ICU syntax. A `Regex` is compiled once and may be copied and used from
// any number of threads at once: copies share the compiled pattern, and every call keeps its own
// matching state. One made with `RegexCompiling::onFirstUse` is compiled by the first call that
// needs it (or by `compile`), once, whichever thread comes first. Positions count UTF-16 code units; matches over UTF-8 text also carry the
// byte ranges of the same pieces.
//
// Nothing here fails quietly: a pattern that does not compile, and a match that runs into the
// time or stack limit, throw `RegexError`.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace daxel {

/// A range of a text: UTF-16 code units or UTF-8 bytes, as the holder says.
struct TextRange {
    std::size_t location = 0;
    std::size_t length = 0;

    std::size_t end() const { return location + length; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

class RegexError : public std::runtime_error {
public:
    enum class Kind {
        invalidPattern,      ///< the pattern does not compile
        timeLimitExceeded,   ///< a match ran longer than the time limit
        stackLimitExceeded,  ///< a match needed more backtracking memory than the stack limit
        invalidTemplate,     ///< a replacement template names no group or ends in a backslash
        matchFailed,         ///< any other failure of the matching engine
    };

    RegexError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

/// Matching options; patterns may also set them inline ("(?i)", "(?s)", "(?m)", "(?x)").
enum class RegexFlags : unsigned {
    none = 0,
    caseInsensitive = 1u << 0,
    allowCommentsAndWhitespace = 1u << 1,
    dotMatchesLineSeparators = 1u << 2,
    anchorsMatchLines = 1u << 3,
    useUnicodeWordBoundaries = 1u << 4,
};

/// When an expression is compiled: as it is made, or by the first search that needs it. A large
/// expression takes seconds of ICU's time to compile, which a program need not wait for before
/// the first text that may match it.
enum class RegexCompiling { now, onFirstUse };

constexpr RegexFlags operator|(RegexFlags a, RegexFlags b) {
    return static_cast<RegexFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr bool hasFlag(RegexFlags set, RegexFlags flag) {
    return (static_cast<unsigned>(set) & static_cast<unsigned>(flag)) != 0;
}

/// Bounds on one match (one search for the next match, or one replacement pass).
struct RegexLimits {
    /// In ticks of the matching engine (ICU's unit: ten thousand steps, a fraction of a
    /// millisecond on current machines); 0 means no limit.
    std::int32_t timeLimit = 2000;
    /// Bytes of backtracking memory; 0 means no limit.
    std::int32_t stackLimit = 8 * 1024 * 1024;
};

/// Positions where a match may start: from `from` up to (not including) `to`. A range may also
/// say how far any match starting in it can reach (`reach`, a position), which lets a search
/// there stop at that point instead of running on through the text.
struct RegexStartRange {
    std::size_t from = 0;
    std::size_t to = 0;
    std::size_t reach = std::string_view::npos;

    friend bool operator==(const RegexStartRange&, const RegexStartRange&) = default;
};

/// The positions a search still considers: every position, or the union of sorted, disjoint
/// ranges. Lookups are fastest in ascending order.
class RegexStartSet {
public:
    /// Every position.
    RegexStartSet() = default;
    /// Only the ranges, which must be sorted and disjoint and outlive the set.
    explicit RegexStartSet(const std::vector<RegexStartRange>& ranges) : ranges_(&ranges) {}

    /// The first position at or after `p` that the set holds, or npos.
    std::size_t next(std::size_t p) const {
        if (ranges_ == nullptr) return p;
        // Asked in ascending order, a place mostly falls in the range the last answer came
        // from, or in the gap before it.
        if (cursor_ < ranges_->size()) {
            const RegexStartRange& range = (*ranges_)[cursor_];
            if (p < range.to && (p >= range.from || cursor_ == 0 || (*ranges_)[cursor_ - 1].to <= p)) return p < range.from ? range.from : p;
        }
        return nextInRanges(p);
    }
    bool contains(std::size_t p) const { return next(p) == p; }
    /// Whether the set holds every position (it was made without ranges).
    bool holdsEveryPosition() const { return ranges_ == nullptr; }

private:
    std::size_t nextInRanges(std::size_t p) const;

    const std::vector<RegexStartRange>* ranges_ = nullptr;
    mutable std::size_t cursor_ = 0;
};

/// Offers the places where a search may find its next match. Called with the text, the
/// position the search goes on from and the positions it considers at all, it calls `tryAt`
/// with candidate starts at or after that position, in ascending order, until `tryAt` answers
/// true (a match starts there), or past that with `hintGoesOnFrom`. It may skip what `allowed`
/// does not hold. A search with such a hint finds what the plain search finds as long as every
/// place where a match could start is offered, or follows from one offered before it that failed.
using RegexStarts = void (*)(std::u16string_view text, std::size_t from, const RegexStartSet& allowed,
                             const std::function<bool(std::size_t)>& tryAt);
/// The same as an object, which may carry what its caller already knows about the text (a
/// function of that shape converts to it); empty: no hint.
using RegexHint = std::function<void(std::u16string_view text, std::size_t from, const RegexStartSet& allowed,
                                     const std::function<bool(std::size_t)>& tryAt)>;
/// For a hint whose `tryAt` just answered true: the search takes that match at once and answers
/// where it goes on from, so that a hint that reads the text from left to right goes on offering
/// starts of the next match from there (at or after it, as it would offer them called again from
/// there) instead of returning to be called again. npos where the hint returns instead: `tryAt`
/// is not a search's own (a caller's function wrapped around it, say), or the text is done.
std::size_t hintGoesOnFrom(const std::function<bool(std::size_t)>& tryAt);

class Regex;

/// The rest of a match read off the text before it: for an expression that is a plain lead (a
/// key and its assignment, say) followed by a rest, where the lead's end follows from the
/// characters themselves, `begins` tells where the rest of a match starting at `start` begins,
/// and only `rest` is run there. `rest` has the whole expression's groups, numbered alike and
/// all inside it; the whole match runs from the start to the end of the rest's.
struct RegexRest {
    /// No match starts there.
    static constexpr std::size_t none = std::string_view::npos;
    /// Not decided from the text before the rest: the whole expression judges.
    static constexpr std::size_t undecided = std::string_view::npos - 1;

    enum class Verdict { matched, failed, undecided };

    /// What `begins` read for one start (the places of a label, a qualifier, a value, a verdict
    /// it already came to), handed to `judge` for the same start so that it need not read them
    /// again. Every slot is `unset` when `begins` is called, but for a start its hint offered
    /// with a seed (see `offer`); the search keeps it on its stack.
    struct State {
        static constexpr std::size_t unset = std::string_view::npos;
        static constexpr std::size_t slotCount = 8;
        std::size_t slots[slotCount];

        std::size_t& operator[](std::size_t k) { return slots[k]; }
        std::size_t operator[](std::size_t k) const { return slots[k]; }
        void clear() {
            for (std::size_t& slot : slots) slot = unset;
        }
    };

    /// A function of either shape, with the state or without it: null, or the one it was made of.
    template <typename Plain, typename Stated>
    class Either {
    public:
        constexpr Either() = default;
        constexpr Either(std::nullptr_t) {}
        template <typename F>
            requires std::is_convertible_v<F, Plain>
        constexpr Either(F f) : plain_(static_cast<Plain>(f)) {}
        template <typename F>
            requires(std::is_convertible_v<F, Stated> && !std::is_convertible_v<F, Plain>)
        constexpr Either(F f) : stated_(static_cast<Stated>(f)) {}

        constexpr explicit operator bool() const { return plain_ != nullptr || stated_ != nullptr; }
        friend constexpr bool operator==(const Either& f, std::nullptr_t) { return !f; }
        /// Whether it is the shape that takes the state.
        constexpr bool stated() const { return stated_ != nullptr; }
        constexpr Plain plain() const { return plain_; }
        constexpr Stated withState() const { return stated_; }

    private:
        Plain plain_ = nullptr;
        Stated stated_ = nullptr;
    };

    using Begins = Either<std::size_t (*)(std::u16string_view text, std::size_t start),
                          std::size_t (*)(std::u16string_view text, std::size_t start, State& state)>;
    using Judge = Either<Verdict (*)(std::u16string_view text, std::size_t begins, std::vector<std::optional<TextRange>>& match),
                         Verdict (*)(std::u16string_view text, std::size_t begins, const State& state,
                                     std::vector<std::optional<TextRange>>& match)>;

    /// Offers `start` to a search's `tryAt`, as a hint does, together with `seed`: what the hint
    /// already read there. The try of that start hands it to the rest's `begins` in place of an
    /// empty state (and so, with what `begins` adds to it, to its `judge`); no other try sees it.
    /// The try reads and writes the seed itself, not a copy: after the offer it holds what
    /// `begins` made of it, of no use to the hint. Where `tryAt` is not a search's own (a
    /// caller's function wrapped around it, say), this is `tryAt(start)`, and `begins` reads the
    /// start from an empty state as ever.
    static bool offer(const std::function<bool(std::size_t)>& tryAt, std::size_t start, State& seed);
    static bool offer(const std::function<bool(std::size_t)>& tryAt, std::size_t start, State&& seed) { return offer(tryAt, start, seed); }
    /// The same, for a start whose judgement the hint already came to: `seed` is what `begins`
    /// reads as a match there, and `judge` would make of it the match whose only group is
    /// `group`, holding `value`, the whole match running from the start to the value's end. The
    /// try takes that match as the judge's, without asking `begins` or `judge`; where the search
    /// would not ask them (it has no such rest) or `tryAt` is not a search's own, this is
    /// `offer(tryAt, start, seed)`.
    static bool offerJudged(const std::function<bool(std::size_t)>& tryAt, std::size_t start, State& seed, std::size_t group,
                            TextRange value);

    const Regex* rest = nullptr;
    /// Where the rest of a match at `start` begins; the shape with the state may write into it
    /// what it read there, for `judge`. A start offered with a seed comes with the seed in it.
    Begins begins = nullptr;
    /// What the rest's expression would find where it begins, judged without it where the
    /// text is plain enough: `matched` with the rest's match (index 0 from where it begins)
    /// and groups in `match`, `failed`, or `undecided`, and the expression judges. Optional.
    /// The shape with the state gets what `begins` wrote for the same start.
    Judge judge = nullptr;
    /// For an expression whose match may end with a long run of characters that it takes whole,
    /// asked wherever the rest does not decide (optional, and it needs no rest): where the text
    /// may be cut for a match that starts at `start`, npos where it may not. The text cut there
    /// (as if it ended there) finds no match only where the whole text finds none; a match of it
    /// that ends at the cut is the whole text's, the match and each group that end at the cut
    /// ending where `carried` says instead (npos: the whole text decides).
    std::size_t (*cut)(std::u16string_view text, std::size_t start) = nullptr;
    std::size_t (*carried)(std::u16string_view text, std::size_t start, std::size_t cut) = nullptr;
    /// What searches the text cut short, with the whole expression's groups: an expression that
    /// finds there what the whole one finds, without the parts that cannot match there. Null:
    /// the whole expression.
    const Regex* cutExpression = nullptr;
    /// Where `rest` is one group of alternatives with nothing after it, each alternative as an
    /// expression of its own with the rest's groups numbered alike, in order (see
    /// `Regex::alternativesApart`): a start the rest must judge is tried with each in turn, and
    /// the first match is the rest's (ICU keeps a match's state once for the whole expression,
    /// and copies all of it at every place it may come back to: a small one copies far less).
    /// Empty: the rest's own expression.
    std::span<const Regex> restAlternatives = {};
};

struct RegexMatch {
    /// Index 0 is the whole match, index i capture group i; absent for a group that took no part.
    std::vector<std::optional<TextRange>> utf16;
    /// The same ranges in UTF-8 bytes; filled only when the match ran over UTF-8 text.
    std::vector<std::optional<TextRange>> utf8;

    const std::optional<TextRange>& range(std::size_t group = 0) const { return utf16.at(group); }
    /// The UTF-16 range of the first of `groups` that took part and is not empty; with no groups
    /// listed, the whole match where it is not empty.
    std::optional<TextRange> firstNonEmpty(std::span<const std::int64_t> groups) const {
        if (groups.empty()) {
            if (!utf16.empty() && utf16[0] && utf16[0]->length > 0) return utf16[0];
            return std::nullopt;
        }
        const std::size_t count = utf16.size();
        for (const std::int64_t group : groups) {
            if (group < 0 || static_cast<std::size_t>(group) >= count) continue;
            const std::optional<TextRange>& taken = utf16[static_cast<std::size_t>(group)];
            if (taken && taken->length > 0) return taken;
        }
        return std::nullopt;
    }
};

/// What a search that chooses keeps of a match: the range `RegexMatch::firstNonEmpty` gives,
/// and where the whole match starts.
struct RegexChosenRange {
    TextRange range;
    std::size_t matchStart = 0;
};

/// Given each match of a search as it is found; the match is in a buffer that the search
/// reuses for the next one, so it is read, or copied, before the call returns.
using RegexVisitor = std::function<void(const RegexMatch& match)>;

class Regex {
public:
    /// Compiles the pattern; throws RegexError(invalidPattern) when it does not compile. With
    /// `RegexCompiling::onFirstUse` the pattern is compiled by the first call that needs it, which
    /// throws that error then (and every later one again).
    explicit Regex(std::string_view pattern, RegexFlags flags = RegexFlags::none, RegexLimits limits = {},
                   RegexCompiling when = RegexCompiling::now);

    const std::string& pattern() const;
    RegexFlags flags() const;
    std::size_t captureGroupCount() const;
    /// Compiles the pattern now if it has not been; throws RegexError(invalidPattern) when it
    /// does not compile. A call while another thread compiles it waits for that one.
    void compile() const;

    /// Every non-overlapping match, from left to right.
    std::vector<RegexMatch> matches(std::string_view utf8) const;
    std::vector<RegexMatch> matches(std::u16string_view utf16) const;
    /// Every non-overlapping match, trying only the starts that `starts` offers. Each attempt
    /// is bounded by the limits on its own.
    /// With `rest`, an offered start is judged by it where it can.
    std::vector<RegexMatch> matches(std::u16string_view utf16, const RegexHint& starts, const RegexRest* rest = nullptr) const;
    /// Every non-overlapping match, trying only starts inside the ranges (and among them, with a
    /// hint, only those it offers). The matches are those of the plain search whenever every
    /// match of the plain search starts inside the ranges and ends within its range's reach.
    std::vector<RegexMatch> matches(std::u16string_view utf16, const std::vector<RegexStartRange>& ranges,
                                    const RegexHint& starts = nullptr, const RegexRest* rest = nullptr) const;
    /// The matches of the two searches above, handed to `visit` one at a time as they are found,
    /// so that no match is built for keeping.
    void visitMatches(std::u16string_view utf16, const RegexHint& starts, const RegexRest* rest, const RegexVisitor& visit) const;
    void visitMatches(std::u16string_view utf16, const std::vector<RegexStartRange>& ranges, const RegexHint& starts,
                      const RegexRest* rest, const RegexVisitor& visit) const;
    /// The matches of the same two searches, each kept as the range of the first of `groups` it
    /// holds (see `RegexMatch::firstNonEmpty`; one with none is passed over) and appended to
    /// `chosen` in order, with no call for each match.
    void chooseMatches(std::u16string_view utf16, const RegexHint& starts, const RegexRest* rest, std::span<const std::int64_t> groups,
                       std::vector<RegexChosenRange>& chosen) const;
    void chooseMatches(std::u16string_view utf16, const std::vector<RegexStartRange>& ranges, const RegexHint& starts,
                       const RegexRest* rest, std::span<const std::int64_t> groups, std::vector<RegexChosenRange>& chosen) const;
    std::optional<RegexMatch> firstMatch(std::string_view utf8) const;
    bool isMatch(std::string_view utf8) const { return firstMatch(utf8).has_value(); }

    /// Every match replaced by the template: "$1" and "${name}" insert a group (nothing for a
    /// group that took no part), "\" quotes the next character; any other "$" is an error.
    std::string replacingMatches(std::string_view utf8, std::string_view replacementTemplate) const;
    std::u16string replacingMatches(std::u16string_view utf16, std::u16string_view replacementTemplate) const;

    /// The sets that match every case form of each of their members, written as patterns write
    /// them; where one stands in a pattern it is compiled without case folding (which would add
    /// nothing and costs ICU a pass over every member).
    static std::span<const std::string_view> setsCompiledWithoutFolding();

    /// The alternatives of `pattern` where it is inline flags ("(?i)", or none) and one group of
    /// alternatives, "(?:A|B|…)", with nothing after it and no back reference: each as an
    /// expression of its own, with the flags and with groups that never take part standing for
    /// the other alternatives' groups before and after it, so that its groups are numbered as in
    /// the whole. An alternative that is itself a group of alternatives followed by a tail no
    /// longer than the group, "(?:X|Y)T" (the group not repeated), gives one expression for each
    /// of them with the tail, "XT" and "YT", as a backtracking search tries them. Tried in order,
    /// the first that matches at a place finds what the whole finds there. Empty where the pattern
    /// is of no such shape, or holds free spacing or flags set between its alternatives.
    static std::vector<std::string> alternativesApart(std::string_view pattern);

    /// The literal as a pattern that matches exactly it.
    static std::string escapedPattern(std::string_view literal);
    /// The literal as a replacement template that inserts exactly it.
    static std::string escapedTemplate(std::string_view literal);

private:
    friend struct RegexRestAccess;
    struct Compiled;
    /// The two searches of `visitMatches`, each match handed to `visit` as it is found.
    template <typename Visit>
    void searchHinted(std::u16string_view utf16, const RegexHint& starts, const RegexRest* rest, const Visit& visit) const;
    template <typename Visit>
    void searchInRanges(std::u16string_view utf16, const std::vector<RegexStartRange>& ranges, const RegexHint& starts,
                        const RegexRest* rest, const Visit& visit) const;
    /// The compiled pattern, compiled first where it was left for its first use.
    const Compiled& ready() const;
    std::shared_ptr<const Compiled> compiled_;
};

}  // namespace daxel
