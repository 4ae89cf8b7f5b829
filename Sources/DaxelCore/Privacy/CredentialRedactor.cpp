#include "DaxelCore/Privacy/CredentialRedactor.hpp"

#include "DaxelCore/Redaction/ASCIIRuns.hpp"
#include "DaxelCore/Redaction/MarkerSplice.hpp"
#include "DaxelCore/Redaction/RedactionGate.hpp"
#include "DaxelCore/Support/Text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>

namespace daxel {

namespace {

std::vector<std::u16string> markersOf(const std::vector<RedactionRule>& rules) {
    std::vector<std::u16string> markers;
    markers.reserve(rules.size());
    for (const RedactionRule& rule : rules) markers.push_back(Text::toUTF16("[REDACTED:" + rule.kind + "]"));
    return markers;
}

/// How far around one of its markers a rule whose own marker holds its context may find a match
/// once the marker stands (see `reachOfOwnMarker_`): its context's reach, in units, where every
/// character may be two. A marker also moves the text after it nearer to a context before it (or
/// the other way), but what it brings within a context's reach so lies within its own, as it
/// stands between them.
std::vector<std::pair<std::size_t, std::size_t>> reachOfOwnMarkers(const std::vector<RedactionRule>& rules,
                                                                   const std::vector<std::u16string>& markers) {
    std::vector<std::pair<std::size_t, std::size_t>> reach(rules.size());
    for (std::size_t r = 0; r < rules.size(); ++r) {
        if (!rules[r].context) continue;
        const Regex context(rules[r].context->pattern);
        if (!context.matches(std::u16string_view(markers[r])).empty()) reach[r] = {2 * rules[r].context->before, 2 * rules[r].context->after};
    }
    return reach;
}

}  // namespace

namespace {
/// Where the catalogue's compiled scan is kept, once the launch has said so.
std::mutex catalogueCacheLock;
std::optional<std::filesystem::path> catalogueCacheFolder;
}  // namespace

const CredentialRedactor& CredentialRedactor::shared() {
    static const CredentialRedactor instance;
    return instance;
}

void CredentialRedactor::prepareShared(const std::filesystem::path& cacheFolder) {
    {
        std::lock_guard lock(catalogueCacheLock);
        catalogueCacheFolder = cacheFolder;
    }
    shared();
    // The rules' expressions are compiled after the redactor is made, so that a text that needs
    // none of the long ones is redacted meanwhile; one that needs an expression being compiled
    // waits for it alone.
    try {
        RedactionCatalog::compileExpressions();
    } catch (const RegexError&) {
        // Every search that needs the expression throws the same error again, as a RedactionError.
    }
}

CredentialRedactor::CredentialRedactor() {
    try {
        rules_ = RedactionCatalog::rules();
        // The catalogue never changes, so its gate is compiled (or read back) once and shared.
        static const std::shared_ptr<const RedactionGate> catalogueGate = [this] {
            std::optional<std::filesystem::path> folder;
            {
                std::lock_guard lock(catalogueCacheLock);
                folder = catalogueCacheFolder;
            }
            return std::make_shared<RedactionGate>(rules_, folder);
        }();
        gate_ = catalogueGate;
    } catch (const RegexError& error) {
        unavailable_ = error.what();
    }
    markers_ = markersOf(rules_);
    reachOfOwnMarker_ = reachOfOwnMarkers(rules_, markers_);
}

CredentialRedactor::CredentialRedactor(std::vector<RedactionRule> rules, Gating gating)
    : rules_(std::move(rules)), markers_(markersOf(rules_)), reachOfOwnMarker_(reachOfOwnMarkers(rules_, markers_)) {
    if (gating == Gating::gated) gate_ = std::make_shared<RedactionGate>(rules_);
}

const std::vector<std::size_t>& CredentialRedactor::alwaysRunRules() const {
    static const std::vector<std::size_t> none;
    return gate_ ? gate_->alwaysRun() : none;
}

RedactionResult CredentialRedactor::redact(std::string_view text) const { return run(text, true); }

RedactionResult CredentialRedactor::redactPlain(std::string_view text) const { return run(text, false); }

namespace {

/// Whether a character can join the text beside it into one word or key for a rule: a letter,
/// a digit or an underscore, and every character beyond ASCII (whose word property the
/// expressions decide).
bool joins(char16_t c) {
    return c >= 0x80 || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

/// Whether `separator` then `digit` may make a number part of a longer one for a rule: digits
/// apart by a space, hyphen or dot, as the number rules read them (beyond ASCII, a decimal
/// digit as \d takes it, or half of a pair, which may be one; never a dash or a letter).
bool joinsNumber(char16_t separator, char16_t digit) {
    if (separator != u' ' && separator != u'-' && separator != u'.') return false;
    if (digit < 0x80) return digit >= u'0' && digit <= u'9';
    return U16_IS_SURROGATE(digit) || u_isdigit(digit);
}

/// Whether "pass" in any case follows `to` after one to eight blanks: the password key rule reads
/// it as the last word of a compound noun after a word ("Day pass: 12.50") and as a key of its own
/// after a marker ("[REDACTED:bank_account] pass: …").
bool passAfterBlanks(std::u16string_view text, std::size_t to) {
    std::size_t k = to;
    while (k < text.size() && k - to < 8 && (text[k] == u' ' || text[k] == u'\t')) ++k;
    if (k == to || k + 4 > text.size()) return false;
    return (text[k] | 0x20) == u'p' && (text[k + 1] | 0x20) == u'a' && (text[k + 2] | 0x20) == u's' && (text[k + 3] | 0x20) == u's';
}

/// Whether the text beside a marker that replaced [from, to) may let a rule that ran before the
/// marker's find something new there: a word it touches (where a boundary now holds), a number
/// one separator away, which may no longer be part of a longer one ("CVV 123-123-45-6789" leaves
/// a social security number standing alone), or a "pass" after blanks, which no longer follows a
/// word ("RO49… pass: hunter2" once the account number is replaced).
bool touchesWhatEarlierRulesJudge(std::u16string_view text, std::size_t from, std::size_t to) {
    if (from > 0 && (joins(text[from - 1]) || (from > 1 && joinsNumber(text[from - 1], text[from - 2])))) return true;
    return to < text.size() && (joins(text[to]) || (to + 1 < text.size() && joinsNumber(text[to], text[to + 1])) || passAfterBlanks(text, to));
}

/// Whether the rule's validator takes the candidate. Candidates come by the thousand in a text
/// of numbers: a short ASCII one is handed over from the stack.
bool validates(const RedactionRule& rule, std::u16string_view candidate) {
    std::array<char, 64> ascii;
    if (candidate.size() <= ascii.size()) {
        char16_t any = 0;
        for (std::size_t k = 0; k < candidate.size(); ++k) {
            any |= candidate[k];
            ascii[k] = static_cast<char>(candidate[k]);
        }
        if (any < 0x80) return rule.validate(std::string_view(ascii.data(), candidate.size()));
    }
    return rule.validate(Text::toUTF8(candidate));
}

/// A list a pass fills anew for every rule, taken from the thread for the pass and given back
/// after it, so that a text dense with matches does not grow it again each time. A pass inside
/// another (none does today) finds none kept and grows its own; one grown past 64 kB is let go.
template <typename T>
struct KeptOnThread {
    std::vector<T> items;
    KeptOnThread() : items(std::move(slot())) { items.clear(); }
    ~KeptOnThread() {
        if (items.capacity() * sizeof(T) <= 64 * 1024) slot() = std::move(items);
    }
    KeptOnThread(const KeptOnThread&) = delete;
    KeptOnThread& operator=(const KeptOnThread&) = delete;

private:
    static std::vector<T>& slot() {
        thread_local std::vector<T> kept;
        return kept;
    }
};

/// The text a call works on, taken from the thread for the call and given back after it: the
/// room the markers of earlier texts grew is there for the next, which is then written into it
/// with no allocation, and whose markers are spliced in with no copy of the whole to a larger
/// room. A call inside another (none does today) finds none kept and grows its own; one grown
/// past 1 MB is let go.
struct TextKeptOnThread {
    std::u16string text;
    TextKeptOnThread() : text(std::move(slot())) {}
    ~TextKeptOnThread() {
        if (text.capacity() * sizeof(char16_t) <= 1024 * 1024) slot() = std::move(text);
    }
    TextKeptOnThread(const TextKeptOnThread&) = delete;
    TextKeptOnThread& operator=(const TextKeptOnThread&) = delete;

private:
    static std::u16string& slot() {
        thread_local std::u16string kept;
        return kept;
    }
};

/// The most passes one text gets; every pass after the first replaces something new, and a
/// text needs a further one only where a marker touches what an earlier rule judges.
constexpr int mostPasses = 8;

}  // namespace

struct CredentialRedactor::Passing {
    /// Where each rule's matches can start; follows every replacement. A further pass takes a
    /// scan of its own only where it did not follow the rules before each replacing one (in a
    /// text too full of pieces, scanned whole after every replacement, it did).
    std::optional<RedactionGate::Scan> scan;
    std::size_t upTo = 0;
    /// Where a replacing rule whose stretches are both shorter and longer than its marker builds
    /// the new text; then the one it replaced, kept for the next.
    std::u16string spare;
};

RedactionResult CredentialRedactor::run(std::string_view text, bool fast) const {
    if (unavailable_) {
        throw RedactionError(RedactionError::Kind::ruleUnavailable, "Redaction rules unavailable: " + *unavailable_);
    }
    RedactionResult result;
    if (text.empty()) return result;

    // Positions count UTF-16 code units throughout, so the text stays in UTF-16 until the end.
    // Most captured text is ASCII, and so is every marker: such a text is widened and narrowed
    // back a byte for a unit.
    const bool plainASCII = ASCIIRuns::isASCII(text);
    TextKeptOnThread kept;
    std::u16string& current = kept.text;
    if (plainASCII) {
        // What the kept text held past the new one's length is cut, not filled first.
        const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
        current.resize(text.size());
        std::copy(bytes, bytes + text.size(), current.begin());
    } else {
        Text::toUTF16(text, current);
    }
    const std::size_t unitsGiven = current.size();
    // A marker is text of its own, so where it replaced something, a rule before the one that
    // replaced it may now find what it did not: a boundary (a key right after a number), or a
    // number no longer part of a longer one ("CVV 123-123-45-6789", whose code leaves a social
    // security number standing alone). Those rules have run already: the text is passed again,
    // until a pass leaves no marker touching such text, so the result holds nothing a rule still
    // takes.
    // A further pass runs only the rules such a marker may concern.
    Passing passing;
    if (fast && gate_ != nullptr) passing.scan = gate_->scan(current);
    passing.upTo = rules_.size();
    for (int k = 0; k < mostPasses && passing.upTo > 0; ++k) {
        if (k > 0 && passing.scan && !passing.scan->followsEveryRule()) passing.scan = gate_->scan(current);
        pass(current, fast, result, passing);
    }
    // Text with nothing replaced comes back exactly as given.
    if (result.count == 0) {
        result.text = std::string(text);
    } else if (plainASCII) {
        result.text = std::string(current.begin(), current.end());  // every unit below 0x80
    } else {
        // Every unit is one byte or more in UTF-8, and every marker one byte a unit: the result
        // is at most as many bytes longer than the text as it is units longer (an ill-formed
        // byte of the text, read as U+FFFD, may make it longer still).
        const auto expected = static_cast<std::int64_t>(text.size()) + static_cast<std::int64_t>(current.size()) -
                              static_cast<std::int64_t>(unitsGiven);
        result.text = Text::toUTF8(current, static_cast<std::size_t>(std::max<std::int64_t>(expected, 0)));
    }
    return result;
}

void CredentialRedactor::pass(std::u16string& current, bool fast, RedactionResult& result, Passing& passing) const {
    std::optional<RedactionGate::Scan>& scan = passing.scan;
    const std::size_t upTo = passing.upTo;
    // The rules a further pass runs: up to the last one whose marker touches what they judge.
    passing.upTo = 0;
    // Once a rule replaced something, every rule after it runs, to see its markers.
    bool replacedInPass = false;
    KeptOnThread<TextRange> keptReplaced;
    std::vector<TextRange>& replacedRanges = keptReplaced.items;
    // Where the last matches of a rule that reaches past markers stood, which may have hidden
    // further matches of it that start inside them or at their own start (a second user option
    // after a first): the rule is run again from there.
    std::vector<RegexStartRange> hiding;
    // Whether the text holds only ASCII characters, asked once: markers are ASCII too.
    std::optional<bool> ascii;
    // Where the current text's last marks stand, found when a rule first asks; every rule that
    // reads them shares them until something is replaced.
    std::optional<LabelMarks> marks;
    // What each match of the current rule offers for replacing, and where the match starts; kept
    // from rule to rule, so that a match costs no allocation of its own.
    KeptOnThread<RegexChosenRange> keptChosen;
    std::vector<RegexChosenRange>& chosen = keptChosen.items;
    // The marks tell the rule's walk which of its notes the gate's scan found (every one where
    // no scan told them), and where its pieces end as the scan found them: not for a rule run
    // again around its own markers, where they are not looked for.
    const auto markedHint = [&marks, &scan](MarkedStarts hint, std::size_t rule, bool again) {
        return [&marks, &scan, hint, rule, again](std::u16string_view text, std::size_t from, const RegexStartSet& allowed,
                                                  const std::function<bool(std::size_t)>& tryAt) {
            if (!marks) marks.emplace(text);
            marks->holdNotes(scan ? scan->notes(rule) : ~std::uint32_t{0});
            if (scan && !again) {
                marks->holdPieceEnds([&scan, rule](std::vector<std::size_t>& ends) { return scan->pieceEndsBeforeBlank(rule, ends); });
            } else {
                marks->holdPieceEnds(nullptr);
            }
            hint(text, *marks, from, allowed, tryAt);
        };
    };
    for (std::size_t r = 0; r < rules_.size(); ++r) {
        const RedactionRule& rule = rules_[r];
        const bool again = !hiding.empty();
        if (r >= upTo && !replacedInPass && !again) break;
        if (!again && scan && !scan->mayMatch(r)) continue;
        const RegexHint starts = !fast                           ? RegexHint()
                                 : rule.markedStarts != nullptr ? RegexHint(markedHint(rule.markedStarts, r, again))
                                                                : RegexHint(rule.starts);
        chosen.clear();
        std::vector<TextRange> wholeMatches;
        try {
            // Its matches in the whole text are those the search would find in the ranges.
            bool native = fast && rule.textMatches != nullptr && !again;
            if ((rule.asciiMatches != nullptr || native) && !again && !ascii) ascii = scan ? scan->holdsOnlyASCII() : ASCIIRuns::isASCII(current);
            const bool plainASCII = rule.asciiMatches != nullptr && !again && *ascii;
            // Beyond ASCII, a rule that has a matcher for any text finds its matches with it
            // where its expression would search the whole text or every word start (a text too
            // full of pieces, unless the scan follows the rule's own pieces there); where the
            // scan confines it to a few places, a rule that has a matcher for places finds them
            // there with it, and the expression searches there where it has none (or the matcher
            // leaves the text to it).
            native = native && !*ascii;
            const std::optional<std::vector<RegexStartRange>> ranges =
                again ? std::optional(std::move(hiding))
                : scan && !plainASCII && !(native && scan->followsEveryRule() && !scan->confines(r)) ? scan->startRanges(r)
                                                                                                       : std::nullopt;
            std::optional<std::vector<TextRange>> found;
            if (native && !ranges) found = rule.textMatches(current);
            if (fast && ranges && !again && rule.textMatchesIn != nullptr) found = rule.textMatchesIn(current, *ranges);
            hiding.clear();
            const std::optional<RegexRest> rest =
                fast && (rule.rest || rule.cut != nullptr)
                    ? std::optional(RegexRest{rule.rest ? &*rule.rest : nullptr, rule.restBegins, rule.restJudge, rule.cut, rule.carried,
                                                   rule.cutExpression ? &*rule.cutExpression : nullptr, rule.restAlternatives})
                    : std::nullopt;
            const RegexRest* const restOrNone = rest ? &*rest : nullptr;
            if (plainASCII) {
                wholeMatches = rule.asciiMatches(current);
            } else if (found) {
                wholeMatches = std::move(*found);
            } else if (ranges) {
                rule.regex.chooseMatches(std::u16string_view(current), *ranges, starts, restOrNone, rule.groups, chosen);
            } else if (starts != nullptr) {
                rule.regex.chooseMatches(std::u16string_view(current), starts, restOrNone, rule.groups, chosen);
            } else {
                for (const RegexMatch& match : rule.regex.matches(std::u16string_view(current))) {
                    if (const std::optional<TextRange> range = match.firstNonEmpty(rule.groups)) {
                        chosen.push_back({*range, match.utf16[0] ? match.utf16[0]->location : range->location});
                    }
                }
            }
        } catch (const RegexError& error) {
            // The message names the rule, never the text.
            throw RedactionError(error.kind() == RegexError::Kind::invalidPattern ? RedactionError::Kind::ruleUnavailable
                                                                                   : RedactionError::Kind::matchLimitExceeded,
                                 "Redaction rule " + std::to_string(r + 1) + " (" + rule.kind + ") failed: " + error.what());
        }
        if (chosen.empty() && wholeMatches.empty()) continue;

        // Matches do not overlap and come from left to right, so replacing them in that order
        // replaces exactly what replacing from the last match to the first would; every
        // validator sees the text as it was before this rule's pass, which changes only once
        // all are chosen. `shift` is how far the markers so far move what follows them.
        std::int64_t shift = 0;
        const auto markerLength = static_cast<std::int64_t>(markers_[r].size());
        replacedRanges.clear();
        const auto replaceRange = [&](const TextRange& range, std::size_t matchStart) {
            if (rule.reachesPastMarkers) {
                const auto at = static_cast<std::size_t>(static_cast<std::int64_t>(range.location) + shift);
                hiding.push_back({at - (range.location - matchStart), at + markers_[r].size(), std::string_view::npos});
            }
            // A marker that holds the rule's own context may bring further matches within
            // reach: the rule runs again around it, until it replaces nothing more, so that the
            // result holds nothing it still takes.
            if (const auto [before, after] = reachOfOwnMarker_[r]; after > 0 || before > 0) {
                const auto at = static_cast<std::size_t>(static_cast<std::int64_t>(range.location) + shift);
                const RegexStartRange around{at > before ? at - before : 0, at + markers_[r].size() + after + 1, std::string_view::npos};
                if (!hiding.empty() && around.from <= hiding.back().to) {
                    hiding.back().to = std::max(hiding.back().to, around.to);
                } else {
                    hiding.push_back(around);
                }
            }
            shift += markerLength - static_cast<std::int64_t>(range.length);
            replacedRanges.push_back(range);
            ++result.count;
            // The rules up to this one may find something new around its marker.
            if (r > 0 && passing.upTo <= r && touchesWhatEarlierRulesJudge(current, range.location, range.end())) passing.upTo = r + 1;
        };
        // Where the stretch a narrower looked at ends: matches before it are part of what it
        // looked at. Where it found nothing there, the matches wholly inside the stretch were
        // looked at with it (the card rule follows a run of digit groups once, not once for
        // every match in it).
        std::size_t narrowed = 0;
        std::size_t searched = 0;
        // A match glued to the text before it replaces there what its rule finds with it (see
        // `RedactionRule::gluedBefore`), first; a stretch that reaches back into what this pass
        // replaced already was read with that match.
        const auto glued = [&](std::size_t matchStart) {
            if (rule.gluedBefore == nullptr || matchStart == 0) return false;
            const char16_t before = current[matchStart - 1];
            return before > u' ' || (before == u' ' && matchStart >= 2 && (current[matchStart - 2] == u':' || current[matchStart - 2] == u'='));
        };
        const auto replaceGluedBefore = [&](std::size_t matchStart, std::size_t from) __attribute__((noinline, cold)) {
            for (const auto& [location, length] : rule.gluedBefore(current, matchStart, from))
                if (replacedRanges.empty() || location >= replacedRanges.back().end()) replaceRange({location, length}, location);
        };
        const auto consider = [&](const TextRange& range, std::size_t matchStart) {
            if (range.location < narrowed || (range.location < searched && range.end() <= searched)) return;
            const std::u16string_view candidate = std::u16string_view(current).substr(range.location, range.length);
            // The secrets inside a candidate, where the rule looks for them, come first; without
            // any, the validator decides on the whole candidate.
            if (rule.narrow != nullptr) {
                const RedactionParts inner = rule.narrow(current, range.location, range.end());
                if (inner.refused) {
                    narrowed = inner.end;
                    return;
                }
                if (!inner.parts.empty()) {
                    if (glued(matchStart)) [[unlikely]] replaceGluedBefore(matchStart, range.location);
                    for (const auto& [location, length] : inner.parts) replaceRange({location, length}, location);
                    narrowed = inner.end;
                    // The rule reads again where the narrower asks, once its markers stand.
                    if (inner.readAgainAt != std::string_view::npos) {
                        const auto at = static_cast<std::size_t>(static_cast<std::int64_t>(inner.readAgainAt) + shift);
                        if (!hiding.empty() && at <= hiding.back().to) {
                            hiding.back().to = std::max(hiding.back().to, at + 1);
                        } else {
                            hiding.push_back({at, at + 1, std::string_view::npos});
                        }
                    }
                    return;
                }
                searched = std::max(searched, inner.end);
                if (inner.notWhole) return;
            }
            if (rule.validate != nullptr && !validates(rule, candidate)) return;
            if (glued(matchStart)) [[unlikely]] replaceGluedBefore(matchStart, range.location);
            replaceRange(range, matchStart);
        };
        for (const RegexChosenRange& match : chosen) consider(match.range, match.matchStart);
        for (const TextRange& whole : wholeMatches) consider(whole, whole.location);
        if (replacedRanges.empty()) continue;
        result.kinds.insert(rule.kind);
        spliceMarkers(
            current, replacedRanges.size(),
            [&replacedRanges](std::size_t k) { return std::pair(replacedRanges[k].location, replacedRanges[k].end()); },
            std::u16string_view(markers_[r]), passing.spare);
        LabelMarks::carryOver(marks, current, replacedRanges);
        replacedInPass = true;
        if (scan) scan->replace(current, replacedRanges, markers_[r], r + 1);
        for (RegexStartRange& range : hiding) range.to = std::min(range.to, current.size());
        if (!hiding.empty()) --r;  // this rule once more, where its matches stood
    }
}

}  // namespace daxel
