#include "DaxelCore/Redaction/RedactionGate.hpp"

#include "DaxelCore/Redaction/ASCIIRuns.hpp"
#include "DaxelCore/Redaction/LabelFolding.hpp"
#include "DaxelCore/Redaction/MarkerSplice.hpp"
#include "DaxelCore/Redaction/RedactionAnchor.hpp"
#include "DaxelCore/Redaction/RedactionGateCache.hpp"
#include "DaxelCore/Support/Regex.hpp"
#include "DaxelCore/Support/Text.hpp"

#include <hs.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <limits>
#include <tuple>

namespace daxel {

namespace {

/// The byte that stands for every character beyond ASCII in the scanned projection, but one.
constexpr char nonASCII = '\x80';
/// The fullwidth opening bracket has a byte of its own: a qualifier after a label beyond ASCII
/// opens with it ("暗証番号（SIM）"), and as any character beyond ASCII it would be every letter
/// of a word written in such characters to the scan.
constexpr char16_t fullwidthOpening = u'\uFF08';
constexpr char fullwidthOpeningByte = '\x81';

/// The byte of a character beyond ASCII (a pair's character is none of those with a byte of
/// their own).
char projectedBeyondASCII(char32_t c) { return static_cast<char>(0x80 | static_cast<int>(c == fullwidthOpening)); }

/// Which ASCII characters ICU's `\s`, `\d`, `\w` and `\v` (a line break) take, asked of ICU
/// itself so the gate's classes follow the matcher of record.
struct ShorthandSets {
    std::bitset<128> space, digit, word, lineBreak;
    /// Whether each takes the fullwidth opening bracket.
    bool spaceOpening = false, digitOpening = false, wordOpening = false, lineBreakOpening = false;
};

const ShorthandSets& shorthandSets() {
    static const ShorthandSets sets = [] {
        ShorthandSets out;
        const Regex space("\\s"), digit("\\d"), word("\\w"), lineBreak("\\v");
        for (int c = 0; c < 128; ++c) {
            const std::string one(1, static_cast<char>(c));
            out.space[static_cast<std::size_t>(c)] = space.isMatch(one);
            out.digit[static_cast<std::size_t>(c)] = digit.isMatch(one);
            out.word[static_cast<std::size_t>(c)] = word.isMatch(one);
            out.lineBreak[static_cast<std::size_t>(c)] = lineBreak.isMatch(one);
        }
        const std::string opening = "\uFF08";
        out.spaceOpening = space.isMatch(opening);
        out.digitOpening = digit.isMatch(opening);
        out.wordOpening = word.isMatch(opening);
        out.lineBreakOpening = lineBreak.isMatch(opening);
        return out;
    }();
    return sets;
}

/// The members of the set as class items ("\x09\x0a..."), without brackets.
template <std::size_t N>
std::string classItems(const std::bitset<N>& members) {
    std::string out;
    const auto item = [&](std::size_t c) {
        char text[8];
        std::snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned>(c));
        out += text;
    };
    for (std::size_t c = 0; c < N; ++c) {
        if (!members[c]) continue;
        std::size_t last = c;
        while (last + 1 < N && members[last + 1]) ++last;
        item(c);
        if (last > c) {
            out += '-';
            item(last);
        }
        c = last;
    }
    return out;
}

/// The ASCII members a shorthand escape stands for, or none for a letter that is no shorthand.
std::optional<std::bitset<128>> shorthand(char letter) {
    const ShorthandSets& sets = shorthandSets();
    switch (letter) {
        case 's': return sets.space;
        case 'S': return ~sets.space;
        case 'd': return sets.digit;
        case 'D': return ~sets.digit;
        case 'w': return sets.word;
        case 'W': return ~sets.word;
        case 'v': return sets.lineBreak;
        default: return std::nullopt;
    }
}

/// Whether the shorthand escape takes the fullwidth opening bracket.
bool shorthandTakesOpening(char letter) {
    const ShorthandSets& sets = shorthandSets();
    switch (letter) {
        case 's': return sets.spaceOpening;
        case 'S': return !sets.spaceOpening;
        case 'd': return sets.digitOpening;
        case 'D': return !sets.digitOpening;
        case 'w': return sets.wordOpening;
        case 'W': return !sets.wordOpening;
        case 'v': return sets.lineBreakOpening;
        default: return false;
    }
}

bool isQuantifierStart(char c) { return c == '*' || c == '+' || c == '?' || c == '{'; }

/// Whether every match of an ICU piece opens with `count` written characters: after the option
/// settings it opens with, ASCII characters that stand for themselves (an escaped mark of
/// punctuation too), none of them made optional or repeated, in a piece with no alternation
/// outside its groups.
bool opensWithWritten(std::string_view p, std::size_t count) {
    std::size_t depth = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] == '\\') {
            ++i;
        } else if (p[i] == '(' || p[i] == '[') {
            ++depth;
        } else if ((p[i] == ')' || p[i] == ']') && depth > 0) {
            --depth;
        } else if (p[i] == '|' && depth == 0) {
            return false;
        }
    }
    std::size_t i = 0;
    while (p.substr(i).starts_with("(?")) {
        std::size_t k = i + 2;
        while (k < p.size() && ((p[k] >= 'a' && p[k] <= 'z') || p[k] == '-')) ++k;
        if (k == p.size() || p[k] != ')') return false;
        i = k + 1;
    }
    for (std::size_t n = 0; n < count; ++n) {
        if (i == p.size()) return false;
        const auto c = static_cast<unsigned char>(p[i]);
        std::size_t next = i + 1;
        if (c == '\\') {
            if (next == p.size() || std::isalnum(static_cast<unsigned char>(p[next])) != 0) return false;
            ++next;
        } else if (c >= 0x80 || std::string_view("^$.|?*+()[]{}").find(static_cast<char>(c)) != std::string_view::npos) {
            return false;
        }
        if (next < p.size() && isQuantifierStart(p[next])) return false;
        i = next;
    }
    return true;
}

/// Whether a gate expression holds two written characters in a row that every match of the
/// part they stand in holds (neither made optional or repeated): something the scan can look for
/// before it runs the expression.
bool holdsWrittenRun(std::string_view p) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        std::size_t next = i + 1;
        bool written = true;
        if (c == '[') {
            // A class: over its members to the bracket that closes it.
            written = false;
            if (next < p.size() && p[next] == '^') ++next;
            if (next < p.size() && p[next] == ']') ++next;
            while (next < p.size() && p[next] != ']') next += p[next] == '\\' ? 2 : 1;
            ++next;
        } else if (c == '\\') {
            // An escaped mark stands for itself; a letter after the backslash is a class or a
            // character written by its number.
            written = next < p.size() && std::isalnum(static_cast<unsigned char>(p[next])) == 0;
            next += next < p.size() && p[next] == 'x' ? 3 : 1;
        } else if (c == '{') {
            // A counted repeat: over its counts.
            written = false;
            next = std::min(p.find('}', i), p.size() - 1) + 1;
        } else if (std::string_view("^$.|?*+()}").find(c) != std::string_view::npos) {
            written = false;
            if (c == '(' && next < p.size() && p[next] == '?') {
                while (next < p.size() && p[next] != ')' && p[next] != ':') ++next;
                ++next;
            }
        }
        if (next < p.size() && isQuantifierStart(p[next])) written = false;
        run = written ? run + 1 : 0;
        if (run == 2) return true;
        i = next - 1;
    }
    return false;
}

/// Where the group opened at `open` closes, over escapes, classes and nested groups; none when
/// it does not.
std::optional<std::size_t> groupEnd(std::string_view p, std::size_t open) {
    std::size_t depth = 0;
    for (std::size_t i = open; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '\\') {
            ++i;
        } else if (c == '[') {
            // A class ends at the first "]" after its first member (ICU's nested sets are not read here).
            std::size_t j = i + 1;
            if (j < p.size() && p[j] == '^') ++j;
            if (j < p.size() && p[j] == ']') ++j;
            for (; j < p.size() && p[j] != ']'; ++j) {
                if (p[j] == '[') return std::nullopt;
                if (p[j] == '\\') ++j;
            }
            if (j >= p.size()) return std::nullopt;
            i = j;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) return i;
        }
    }
    return std::nullopt;
}

/// Appends the pattern of one character in the projection's terms: the byte that stands for
/// every character beyond ASCII, an ASCII letter in either case, or any other ASCII unit as is.
void appendProjected(std::string& out, char32_t c) {
    char text[8];
    if (c >= 0x80) {
        out += "\\x80";
    } else if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z')) {
        std::snprintf(text, sizeof text, "[%c%c]", static_cast<char>(c | 0x20), static_cast<char>(c & ~0x20U));
        out += text;
    } else {
        std::snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned>(c));
        out += text;
    }
}

/// A character beyond ASCII written in an expression, in the projection's terms: its own byte
/// where it has one, else the one byte that stands for every other such character, or, where its fold is more than one character (İ folds
/// to i and a dot above, ß to ss), either that byte or the fold's characters, which a
/// case-insensitive match takes in its place.
std::string projectedCharacter(std::string_view character) {
    icu::UnicodeString folded = icu::UnicodeString::fromUTF8(icu::StringPiece(character.data(), static_cast<int32_t>(character.size())));
    // The fullwidth opening bracket is its own byte (nothing else folds to it).
    if (folded.length() == 1 && folded.charAt(0) == fullwidthOpening) return "\\x81";
    folded.foldCase(U_FOLD_CASE_DEFAULT);
    if (folded.countChar32() <= 1) return "\\x80";
    std::string out = "(?:\\x80|";
    for (int32_t k = 0; k < folded.length(); k = folded.moveIndex32(k, 1)) appendProjected(out, folded.char32At(k));
    out += ')';
    return out;
}

/// Escapes that mean the same in both engines and pass unchanged.
bool passesUnchanged(char escaped) {
    const auto u = static_cast<unsigned char>(escaped);
    if (u >= 0x80) return false;
    if (escaped == 'n' || escaped == 'r' || escaped == 't' || escaped == 'f') return true;
    // A backslash before punctuation quotes it in both.
    return !((escaped >= '0' && escaped <= '9') || (escaped >= 'A' && escaped <= 'Z') || (escaped >= 'a' && escaped <= 'z'));
}

/// The scan's matching state, one per thread, grown to fit every gate the thread has used.
struct ThreadScratch {
    hs_scratch_t* scratch = nullptr;
    std::vector<std::uint64_t> fitted;
    ~ThreadScratch() {
        if (scratch != nullptr) hs_free_scratch(scratch);
    }
};

std::atomic<std::uint64_t> nextGateID{1};

}  // namespace

std::optional<std::string> RedactionGate::gatePattern(std::string_view p, std::size_t longestRepeat) {
    std::string out;
    out.reserve(p.size() + 64);
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            // A character beyond ASCII written as it is: the projection shows it as the one
            // byte that stands for every such character.
            if ((static_cast<unsigned char>(c) & 0xC0) != 0xC0) return std::nullopt;
            const std::size_t begin = i;
            while (i + 1 < p.size() && (static_cast<unsigned char>(p[i + 1]) & 0xC0) == 0x80) ++i;
            out += projectedCharacter(p.substr(begin, i + 1 - begin));
            continue;
        }
        if (c == '\\') {
            if (++i == p.size()) return std::nullopt;
            const char e = p[i];
            if (e == 'b' || e == 'B') {
                // Dropping a boundary only widens; a quantified one is not worth the care.
                if (i + 1 < p.size() && isQuantifierStart(p[i + 1])) return std::nullopt;
                continue;
            }
            if (const auto members = shorthand(e)) {
                out += '[';
                out += classItems(*members);
                out += shorthandTakesOpening(e) ? "\\x80\\x81]" : "\\x80]";
                continue;
            }
            if (!passesUnchanged(e)) return std::nullopt;
            out += '\\';
            out += e;
            continue;
        }
        if (c == '^' || c == '$') {
            if (i + 1 < p.size() && isQuantifierStart(p[i + 1])) return std::nullopt;
            continue;
        }
        if (const std::string_view rest = p.substr(i);
            rest.starts_with("(?=") || rest.starts_with("(?!") || rest.starts_with("(?<=") || rest.starts_with("(?<!")) {
            // A look-around only narrows what an expression matches: left out, the expression is
            // wider (and a long list of words inside one does not make it too long to compile).
            const std::optional<std::size_t> close = groupEnd(p, i);
            if (!close || (*close + 1 < p.size() && isQuantifierStart(p[*close + 1]))) return std::nullopt;
            i = *close;
            continue;
        }
        if (c == '(' && i + 1 < p.size() && p[i + 1] == '?') {
            // Inline options: the gate takes the ones Hyperscan shares (i, m, s).
            std::size_t j = i + 2;
            while (j < p.size() && ((p[j] >= 'a' && p[j] <= 'z') || p[j] == '-')) {
                if (p[j] != 'i' && p[j] != 'm' && p[j] != 's' && p[j] != '-') return std::nullopt;
                ++j;
            }
            if (j > i + 2 && (j == p.size() || (p[j] != ':' && p[j] != ')'))) return std::nullopt;
            out += c;
            continue;
        }
        if (c == '{') {
            // Long counted repeats make the scan's automata large and slow to build; a shorter
            // lower bound and no upper bound only widen.
            const std::size_t close = p.find('}', i);
            if (close == std::string_view::npos) return std::nullopt;
            const std::string_view body = p.substr(i + 1, close - i - 1);
            const std::size_t comma = body.find(',');
            const auto low = repeatCount(body.substr(0, comma));
            if (!low) return std::nullopt;
            std::optional<std::size_t> high = low;
            if (comma != std::string_view::npos) {
                high = comma + 1 == body.size() ? std::nullopt : repeatCount(body.substr(comma + 1));
                if (comma + 1 != body.size() && !high) return std::nullopt;
            }
            if (high && *high <= longestRepeat) {
                out += p.substr(i, close - i + 1);
            } else {
                out += '{';
                out += std::to_string(std::min(*low, longestRepeat));
                out += ",}";
            }
            i = close;
            continue;
        }
        if (c != '[') {
            out += c;
            continue;
        }
        // A character class.
        std::size_t j = i + 1;
        const bool negated = j < p.size() && p[j] == '^';
        if (negated) ++j;
        if (j < p.size() && p[j] == ']') return std::nullopt;
        std::string items;
        bool closed = false;
        bool shorthandSeen = false;
        bool openingTaken = false;
        for (; j < p.size(); ++j) {
            const char k = p[j];
            if (static_cast<unsigned char>(k) >= 0x80) return std::nullopt;
            if (k == ']') {
                closed = true;
                break;
            }
            if (k == '[') return std::nullopt;  // set operations of ICU
            if (k == '\\') {
                if (++j == p.size()) return std::nullopt;
                const char e = p[j];
                if (const auto members = shorthand(e)) {
                    // Beyond ASCII the engines disagree on these classes, so a negated class
                    // leaves out only their ASCII members and a positive one takes everything.
                    items += classItems(*members);
                    shorthandSeen = true;
                    openingTaken = openingTaken || shorthandTakesOpening(e);
                    continue;
                }
                if (!passesUnchanged(e)) return std::nullopt;
                items += '\\';
                items += e;
                continue;
            }
            items += k;
        }
        if (!closed) return std::nullopt;
        out += negated ? "[^" : "[";
        out += items;
        if (!negated && shorthandSeen) out += openingTaken ? "\\x80\\x81" : "\\x80";
        out += ']';
        i = j;
    }
    return out;
}

struct RedactionGate::Database {
    /// Every end of every prefix piece.
    hs_database_t* pieces = nullptr;
    std::uint64_t piecesID = nextGateID.fetch_add(1);
    /// For texts too full of pieces to follow them: whether each whole expression may match.
    hs_database_t* whole = nullptr;
    std::uint64_t wholeID = nextGateID.fetch_add(1);
    /// The whole expressions from `apartFrom` on (see `holdsWrittenRun`), in a database of their
    /// own, under their numbers in `whole`'s order less `apartFrom`.
    hs_database_t* wholeApart = nullptr;
    std::uint64_t wholeApartID = nextGateID.fetch_add(1);
    std::size_t apartFrom = 0;
    std::size_t ruleCount = 0;
    /// Per pattern of `pieces`: the rule, the length of the pieces it finds, and how far back
    /// from a piece's end what it needs to see can reach.
    struct Pattern {
        std::size_t rule;
        std::size_t min, max;
        std::size_t width;
        /// The notes whose pieces it finds (see `RedactionNote`), one bit each in `noteRules`' order.
        std::uint32_t notes = 0;
    };
    /// The notes of every rule, in order: the rule of each, and where each rule's begin in it.
    /// Their expressions stand in `whole` after the whole expressions before `apartFrom` (their
    /// number there is `ruleCount` and on, in `wholeRules`), where a text too full of pieces
    /// finds them; elsewhere the pieces tell them. `notesAlways`: those neither can tell;
    /// `notesUnpieced`: those the pieces cannot tell, which only the whole expressions' scan does.
    std::vector<std::size_t> noteRules;
    std::vector<std::size_t> firstNote;
    std::uint32_t notesAlways = 0;
    std::uint32_t notesUnpieced = 0;
    std::vector<Pattern> patterns;
    /// Per rule: its matches hold labels that may stand anywhere on a line, and its own walk of
    /// them finds where they begin.
    std::vector<bool> walksOwnLabels;
    /// Per pattern of `whole`: the rule.
    std::vector<std::size_t> wholeRules;
    /// Per rule, its whole expression alone, exactly (no prefilter), reported once, and the
    /// bytes a match of it may hold; no database for a rule whose expression is not in `whole`
    /// or that Hyperscan takes only approximately.
    struct Alone {
        hs_database_t* database = nullptr;
        std::uint64_t id = 0;
        std::bitset<256> holds;
        /// For an expression whose matches hold one line break (of `breaks` bytes), where the
        /// part before it (`head`) holds none and the part after it is a run of `lead` bytes,
        /// then one of `value` bytes (the two apart, neither a line break of ASCII): the bytes
        /// each part may hold.
        struct LineSplit {
            std::bitset<256> head, lead, value, breaks;
        };
        std::optional<LineSplit> split;
    };
    std::vector<Alone> alone;
    /// Per rule: `whole` has its expression.
    std::vector<bool> inWhole;
    /// Per rule: no match of its expression holds a character of a marker.
    std::vector<bool> holdsNoMarker;
    std::vector<std::size_t> alwaysRun;
    std::vector<bool> caseless;
    /// Per rule, where its matches start; none for a rule that always runs.
    std::vector<std::optional<RedactionAnchor>> anchors;
    /// Per rule: it offers the places where its matches may start itself (a start hint), and
    /// holds no words.
    std::vector<bool> ownStarts;
    /// Per rule with an anchor, the ASCII characters its matches may open with (every character
    /// beyond ASCII may open one too); none where that is not known.
    std::vector<std::optional<std::bitset<128>>> openings;
    /// The widest pattern of `pieces`: a replacement changes the pieces ending up to this far
    /// after its marker.
    std::size_t widest = 0;
    /// Per rule, the widest pattern of that rule and the later ones: what a replacement made
    /// before them can change.
    std::vector<std::size_t> widestFrom;
    /// Per rule, its narrowest and widest pattern.
    struct Widths {
        std::size_t narrowest = std::numeric_limits<std::size_t>::max(), widest = 0;
    };
    std::vector<Widths> widths;
    /// Per rule and ASCII byte (`rule * 128 + byte`), the widest pattern of that rule and the
    /// later ones whose matches may hold the byte. A piece of any other pattern cannot run over
    /// the byte, so where a marker opens with it, such a piece that ends after the marker's start
    /// starts there or later.
    std::vector<std::size_t> widestOver;
    /// For texts too full of pieces: the rules whose pieces all open with a few written
    /// characters (few in most texts, and cheap to look for). Such a rule is followed as in a
    /// text with few pieces while its pieces stay few; its pieces are first looked for with those
    /// of the other such rules alone (`followed`, under the numbers of `patterns`), and then
    /// around markers with the rest.
    std::vector<bool> followable;
    hs_database_t* followed = nullptr;
    std::uint64_t followedID = nextGateID.fetch_add(1);
    /// Per followed rule and ASCII byte (`rule * 128 + byte`), the widest of its patterns whose
    /// matches may hold the byte.
    std::vector<std::size_t> followedWidestOver;

    ~Database() {
        if (followed != nullptr) hs_free_database(followed);
        if (pieces != nullptr) hs_free_database(pieces);
        if (whole != nullptr) hs_free_database(whole);
        if (wholeApart != nullptr) hs_free_database(wholeApart);
        for (const Alone& one : alone) {
            if (one.database != nullptr) hs_free_database(one.database);
        }
    }
};

namespace {

/// One database of all the expressions. An expression Hyperscan refuses is tried again with
/// `retry` flags where given, and otherwise handed to `refuse`, which takes it (and whatever
/// goes with it) out of `expressions` and `flags`.
hs_database_t* compiledDatabase(std::vector<std::string>& expressions, std::vector<unsigned>& flags, unsigned retry,
                                const std::function<void(std::size_t)>& refuse, CompiledGateFile::Section& record) {
    const auto refused = [&](std::size_t k) {
        record.events.push_back({static_cast<std::uint32_t>(k), false});
        refuse(k);
    };
    while (!expressions.empty()) {
        std::vector<const char*> sources;
        std::vector<unsigned> ids;
        for (std::size_t k = 0; k < expressions.size(); ++k) {
            sources.push_back(expressions[k].c_str());
            ids.push_back(static_cast<unsigned>(k));
        }
        hs_database_t* database = nullptr;
        hs_compile_error_t* error = nullptr;
        if (hs_compile_multi(sources.data(), flags.data(), ids.data(), static_cast<unsigned>(sources.size()), HS_MODE_BLOCK,
                             nullptr, &database, &error) == HS_SUCCESS) {
            return database;
        }
        const int failed = error != nullptr ? error->expression : -1;
        if (error != nullptr) hs_free_compile_error(error);
        if (failed < 0 || static_cast<std::size_t>(failed) >= expressions.size()) {
            while (!expressions.empty()) refused(expressions.size() - 1);
            return nullptr;
        }
        const auto k = static_cast<std::size_t>(failed);
        if (retry != 0 && flags[k] != retry) {
            record.events.push_back({static_cast<std::uint32_t>(k), true});
            flags[k] = retry;
        } else {
            refused(k);
        }
    }
    return nullptr;
}

/// What compiling did, done again from the cache's record without compiling: false when the
/// record does not fit the expressions.
bool replayedCompilation(const CompiledGateFile::Section& record, std::vector<std::string>& expressions,
                         std::vector<unsigned>& flags, unsigned retry, const std::function<void(std::size_t)>& refuse) {
    for (const CompiledGateFile::Event& event : record.events) {
        if (event.index >= expressions.size() || (event.retried && retry == 0)) return false;
        if (event.retried) {
            flags[event.index] = retry;
        } else {
            refuse(event.index);
        }
    }
    return true;
}

/// The serialised database, or none.
std::optional<std::string> serialised(const hs_database_t* database) {
    if (database == nullptr) return std::nullopt;
    char* bytes = nullptr;
    std::size_t length = 0;
    if (hs_serialize_database(database, &bytes, &length) != HS_SUCCESS || bytes == nullptr) return std::nullopt;
    std::string out(bytes, length);
    std::free(bytes);
    return out;
}

/// One item of a gate expression at the level of its concatenation: an atom with its
/// quantifier, or an option setting such as "(?i)".
struct ExpressionItem {
    std::string_view text;
    /// Its quantifier lets it match nothing.
    bool optional = false;
    bool setsOptions = false;
    /// For a group without quantifier that sets no options inside: its contents, which match
    /// as it does.
    std::optional<std::string_view> inside;
};

/// The items of a concatenation; none where it has an alternation at this level or holds
/// something not read here.
std::optional<std::vector<ExpressionItem>> concatenationItems(std::string_view p) {
    std::vector<ExpressionItem> out;
    for (std::size_t i = 0; i < p.size();) {
        const std::size_t start = i;
        ExpressionItem item;
        std::optional<std::string_view> group;
        const char c = p[i];
        if (c == '|' || c == ')' || c == '*' || c == '+' || c == '?' || c == '{') return std::nullopt;
        if (c == '\\') {
            i += i + 1 < p.size() && p[i + 1] == 'x' ? 4 : 2;
            if (i > p.size()) return std::nullopt;
        } else if (c == '[') {
            // A class ends at the first "]" after its first member.
            std::size_t j = i + 1;
            if (j < p.size() && p[j] == '^') ++j;
            if (j < p.size() && p[j] == ']') ++j;
            for (; j < p.size() && p[j] != ']'; ++j) {
                if (p[j] == '\\') ++j;
            }
            if (j >= p.size()) return std::nullopt;
            i = j + 1;
        } else if (c == '(') {
            const std::optional<std::size_t> close = groupEnd(p, i);
            if (!close) return std::nullopt;
            const std::string_view body = p.substr(i + 1, *close - i - 1);
            if (body.starts_with('?')) {
                std::size_t k = 1;
                while (k < body.size() && ((body[k] >= 'a' && body[k] <= 'z') || body[k] == '-')) ++k;
                if (k == body.size()) {
                    item.setsOptions = true;
                } else if (body[k] != ':') {
                    return std::nullopt;
                } else if (k == 1) {
                    group = body.substr(2);
                }
            } else {
                group = body;
            }
            i = *close + 1;
        } else {
            ++i;
        }
        bool quantified = false;
        if (!item.setsOptions && i < p.size()) {
            if (p[i] == '*' || p[i] == '?' || p[i] == '+') {
                item.optional = p[i] != '+';
                quantified = true;
                ++i;
            } else if (p[i] == '{') {
                const std::size_t close = p.find('}', i);
                if (close == std::string_view::npos) return std::nullopt;
                const std::string_view body = p.substr(i + 1, close - i - 1);
                const std::optional<std::size_t> low = repeatCount(body.substr(0, body.find(',')));
                if (!low) return std::nullopt;
                item.optional = *low == 0;
                quantified = true;
                i = close + 1;
            }
            // Lazy or possessive.
            if (quantified && i < p.size() && (p[i] == '?' || p[i] == '+')) ++i;
        }
        if (group && !quantified) {
            bool setsInside = false;
            for (std::size_t at = group->find("(?"); at != std::string_view::npos && !setsInside; at = group->find("(?", at + 2)) {
                setsInside = at + 2 >= group->size() || (*group)[at + 2] != ':';
            }
            if (!setsInside) item.inside = group;
        }
        item.text = p.substr(start, i - start);
        out.push_back(item);
    }
    return out;
}

/// The whole expression as it is scanned alone: the items at either end that may match nothing
/// taken off, after opening the groups there. Whether a text holds a match stays as it was:
/// every match holds a match of what is left, and what is left matches only where the whole
/// may (the items taken off matching nothing). The expression as it is where nothing can go.
std::string aloneForm(std::string_view gate) {
    std::optional<std::vector<ExpressionItem>> items = concatenationItems(gate);
    if (!items) return std::string(gate);
    const auto edge = [&](bool front) -> std::optional<std::size_t> {
        for (std::size_t k = 0; k < items->size(); ++k) {
            const std::size_t at = front ? k : items->size() - 1 - k;
            if (!(*items)[at].setsOptions) return at;
        }
        return std::nullopt;
    };
    for (bool opened = true; opened;) {
        opened = false;
        for (const bool front : {true, false}) {
            const std::optional<std::size_t> at = edge(front);
            if (!at || !(*items)[*at].inside) continue;
            std::optional<std::vector<ExpressionItem>> contents = concatenationItems(*(*items)[*at].inside);
            if (!contents) continue;
            items->erase(items->begin() + static_cast<std::ptrdiff_t>(*at));
            items->insert(items->begin() + static_cast<std::ptrdiff_t>(*at), contents->begin(), contents->end());
            opened = true;
        }
    }
    for (bool trimmed = true; trimmed;) {
        trimmed = false;
        for (const bool front : {true, false}) {
            const std::optional<std::size_t> at = edge(front);
            if (at && (*items)[*at].optional) {
                items->erase(items->begin() + static_cast<std::ptrdiff_t>(*at));
                trimmed = true;
            }
        }
    }
    if (!edge(true)) return std::string(gate);
    std::string out;
    for (const ExpressionItem& item : *items) out += item.text;
    return out;
}

/// How each whole expression is compiled alone: exactly, reported once.
constexpr unsigned aloneFlags = HS_FLAG_SINGLEMATCH;
/// A whole expression longer than this is not compiled alone: exactly, it takes Hyperscan long
/// to compile or is refused (the label rules' lists of words); its rule is asked again by the
/// scan of every whole expression.
constexpr std::size_t longestAlone = 4096;

/// How many written characters open every piece of a rule that a text too full of pieces
/// still follows piece by piece.
constexpr std::size_t followedOpening = 3;

/// What a compiled scan depends on: the expressions with their flags, the library and the
/// processor it was compiled for.
SHA256Digest::Digest compilationKey(const std::vector<std::string>& pieces, const std::vector<unsigned>& pieceFlags,
                                    const std::vector<std::string>& wholes, const std::vector<std::string>& scannedWholes,
                                    const std::vector<unsigned>& wholeFlags, const std::vector<std::size_t>& followedPieces,
                                    std::size_t apartFrom) {
    std::string key = "redaction scan 9\n";
    key += hs_version();
    key += '\n';
    hs_platform_info_t platform{};
    if (hs_populate_platform(&platform) == HS_SUCCESS) {
        key += std::to_string(platform.tune) + ' ' + std::to_string(platform.cpu_features) + '\n';
    }
    const auto add = [&key](const std::vector<std::string>& expressions, const std::vector<unsigned>& flags) {
        key += std::to_string(expressions.size()) + '\n';
        for (std::size_t k = 0; k < expressions.size(); ++k) {
            key += std::to_string(flags[k]) + ' ' + std::to_string(expressions[k].size()) + ' ';
            key += expressions[k];
            key += '\n';
        }
    };
    add(pieces, pieceFlags);
    add(scannedWholes, wholeFlags);
    key += "apart from " + std::to_string(apartFrom) + '\n';
    key += "followed";
    for (const std::size_t k : followedPieces) key += ' ' + std::to_string(k);
    key += '\n';
    // Each whole expression alone, as below.
    key += "alone " + std::to_string(aloneFlags) + ' ' + std::to_string(longestAlone) + '\n';
    for (const std::string& whole : wholes) {
        key += aloneForm(whole);
        key += '\n';
    }
    return SHA256Digest::hash({reinterpret_cast<const std::uint8_t*>(key.data()), key.size()});
}

/// The bytes a match of a gate expression may hold: every byte that one of its literals, classes
/// or dots stands for, whatever the structure around them (both cases of a letter where the
/// expression has a case-insensitive part). Every byte where the reading meets anything the gate
/// does not write.
std::bitset<256> bytesMatchesMayHold(std::string_view p) {
    std::bitset<256> out;
    bool caseless = false;
    const auto hex = [&](std::size_t at) -> std::optional<std::size_t> {
        if (at + 2 > p.size()) return std::nullopt;
        std::size_t value = 0;
        for (std::size_t k = at; k < at + 2; ++k) {
            const char c = p[k];
            const std::size_t digit = c >= '0' && c <= '9'   ? static_cast<std::size_t>(c - '0')
                                      : c >= 'a' && c <= 'f' ? static_cast<std::size_t>(c - 'a' + 10)
                                      : c >= 'A' && c <= 'F' ? static_cast<std::size_t>(c - 'A' + 10)
                                                             : 16;
            if (digit == 16) return std::nullopt;
            value = value * 16 + digit;
        }
        return value;
    };
    // One character at `i` (an escape or a byte as it is), moving `i` to its last byte; none
    // for one not read here.
    const auto character = [&](std::size_t& i) -> std::optional<std::size_t> {
        if (p[i] != '\\') return static_cast<unsigned char>(p[i]);
        if (++i == p.size()) return std::nullopt;
        switch (p[i]) {
            case 'x': {
                const std::optional<std::size_t> value = hex(i + 1);
                if (value) i += 2;
                return value;
            }
            case 'n': return std::size_t{'\n'};
            case 'r': return std::size_t{'\r'};
            case 't': return std::size_t{'\t'};
            case 'f': return std::size_t{'\f'};
            default: break;
        }
        const auto u = static_cast<unsigned char>(p[i]);
        if (u >= 0x80 || (u >= '0' && u <= '9') || ((u | 0x20) >= 'a' && (u | 0x20) <= 'z')) return std::nullopt;
        return u;
    };
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (c == '(' && i + 1 < p.size() && p[i + 1] == '?') {
            std::size_t j = i + 2;
            for (; j < p.size() && ((p[j] >= 'a' && p[j] <= 'z') || p[j] == '-'); ++j) caseless = caseless || p[j] == 'i';
            if (j == p.size() || (p[j] != ':' && p[j] != ')')) return out.set();
            i = j;
        } else if (c == '(' || c == ')' || c == '|' || c == '*' || c == '+' || c == '?' || c == '^' || c == '$') {
        } else if (c == '{') {
            const std::size_t close = p.find('}', i);
            if (close == std::string_view::npos) return out.set();
            for (std::size_t k = i + 1; k < close; ++k) {
                if (p[k] != ',' && (p[k] < '0' || p[k] > '9')) return out.set();
            }
            i = close;
        } else if (c == '.') {
            return out.set();
        } else if (c == '[') {
            std::size_t j = i + 1;
            const bool negated = j < p.size() && p[j] == '^';
            if (negated) ++j;
            std::bitset<256> members;
            bool closed = false;
            for (; j < p.size(); ++j) {
                if (p[j] == ']') {
                    closed = true;
                    break;
                }
                if (p[j] == '[') return out.set();
                const std::optional<std::size_t> low = character(j);
                if (!low) return out.set();
                std::size_t high = *low;
                if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') {
                    j += 2;
                    const std::optional<std::size_t> last = character(j);
                    if (!last || *last < *low) return out.set();
                    high = *last;
                }
                for (std::size_t b = *low; b <= high; ++b) members.set(b);
            }
            if (!closed) return out.set();
            out |= negated ? ~members : members;
            i = j;
        } else {
            const std::optional<std::size_t> one = character(i);
            if (!one) return out.set();
            out.set(*one);
        }
    }
    if (caseless) {
        for (std::size_t b = 'a'; b <= 'z'; ++b) {
            if (out[b] || out[b - 'a' + 'A']) out.set(b).set(b - 'a' + 'A');
        }
    }
    return out;
}

/// The bytes that stand for a line break in the projection: the ASCII ones, and the byte of every
/// character beyond ASCII (the next line, line and paragraph separators among them).
const std::bitset<256>& lineBreakBytes() {
    static const std::bitset<256> bytes = [] {
        std::bitset<256> out;
        for (const char b : {'\n', '\v', '\f', '\r', nonASCII}) out.set(static_cast<unsigned char>(b));
        return out;
    }();
    return bytes;
}

/// The bytes a line break item of a concatenation may hold (a line feed, or a group of line
/// breaks that takes one), or none for an item of any other kind.
std::optional<std::bitset<256>> lineBreakItem(const std::string& options, const ExpressionItem& item) {
    if (item.optional || item.setsOptions) return std::nullopt;
    if (item.text == "\\n") return std::bitset<256>().set('\n');
    if (!item.inside) return std::nullopt;
    const std::bitset<256> holds = bytesMatchesMayHold(options + std::string(item.text));
    if (!holds['\n'] || (holds & ~lineBreakBytes()).any()) return std::nullopt;
    return holds;
}

/// The expression alone split at its one line break, where it has that form.
template <typename LineSplit>
std::optional<LineSplit> lineSplitOf(std::string_view alone) {
    const std::optional<std::vector<ExpressionItem>> items = concatenationItems(alone);
    if (!items) return std::nullopt;
    std::string options;
    std::size_t k = 0;
    for (; k < items->size() && (*items)[k].setsOptions; ++k) options += (*items)[k].text;
    std::size_t feed = items->size();
    std::bitset<256> breaks;
    for (std::size_t j = k; j < items->size(); ++j) {
        const std::optional<std::bitset<256>> held = lineBreakItem(options, (*items)[j]);
        if (!held) continue;
        if (feed != items->size()) return std::nullopt;
        feed = j;
        breaks = *held;
    }
    if (feed == items->size() || feed == k) return std::nullopt;
    std::string head = options;
    for (std::size_t j = k; j < feed; ++j) {
        if ((*items)[j].setsOptions) return std::nullopt;
        head += (*items)[j].text;
    }
    std::vector<ExpressionItem> tail(items->begin() + static_cast<std::ptrdiff_t>(feed) + 1, items->end());
    if (tail.size() == 2 && tail[1].inside) {
        const std::optional<std::vector<ExpressionItem>> inside = concatenationItems(*tail[1].inside);
        if (!inside || inside->size() != 1) return std::nullopt;
        tail[1] = inside->front();
    }
    // Two classes, each with its repeat: the first may be empty, the second may not.
    if (tail.size() != 2 || !tail[0].optional || tail[1].optional || !tail[0].text.starts_with('[') || !tail[1].text.starts_with('[')) {
        return std::nullopt;
    }
    LineSplit split{bytesMatchesMayHold(head), bytesMatchesMayHold(options + std::string(tail[0].text)),
                    bytesMatchesMayHold(options + std::string(tail[1].text)), breaks};
    // Beyond ASCII a byte of the head or the value may stand for a line break; no ASCII one may.
    std::bitset<256> asciiBreaks = breaks;
    asciiBreaks.reset(static_cast<unsigned char>(nonASCII));
    if ((split.lead & split.value).any() || (split.head & asciiBreaks).any() || (split.lead & breaks).any() ||
        (split.value & asciiBreaks).any()) {
        return std::nullopt;
    }
    return split;
}

/// What the scan of every whole expression looks for in place of one that splits at its line
/// break (see `lineSplitOf`): the part before the line break, with the items at its end that may
/// match nothing made one class of every byte they may hold, repeated; then the line break. Every
/// match of the expression holds a match of this (what follows the line break is left to the
/// rule), and it is far cheaper to scan for: followed into the next line, a long list of words
/// costs the scan as much as every other expression together. None where the part before the
/// line break may match nothing.
std::optional<std::string> lineBreakForm(std::string_view alone) {
    const std::optional<std::vector<ExpressionItem>> items = concatenationItems(alone);
    if (!items) return std::nullopt;
    std::string options;
    std::size_t k = 0;
    for (; k < items->size() && (*items)[k].setsOptions; ++k) options += (*items)[k].text;
    std::size_t feed = k;
    while (feed < items->size() && !lineBreakItem(options, (*items)[feed])) ++feed;
    std::size_t required = feed;
    for (std::size_t j = k; j < feed; ++j) {
        if ((*items)[j].setsOptions) return std::nullopt;
        if (!(*items)[j].optional) required = j;
    }
    if (feed == items->size() || required == feed) return std::nullopt;
    std::string out = options;
    for (std::size_t j = k; j <= required; ++j) out += (*items)[j].text;
    std::bitset<256> trailing;
    for (std::size_t j = required + 1; j < feed; ++j) trailing |= bytesMatchesMayHold(options + std::string((*items)[j].text));
    if (trailing.any()) out += "[" + classItems(trailing) + "]*";
    // A line feed after a carriage return ends the match as well at the return.
    out += "[" + classItems(*lineBreakItem(options, (*items)[feed])) + "]";
    return out;
}

hs_database_t* deserialised(const std::optional<std::string>& bytes) {
    if (!bytes) return nullptr;
    hs_database_t* database = nullptr;
    if (hs_deserialize_database(bytes->data(), bytes->size(), &database) != HS_SUCCESS) return nullptr;
    return database;
}

}  // namespace

namespace {

/// The ASCII characters a match of the anchor's rule may open with, or none where the anchor
/// does not tell (a match placed by a context). A match opens with its lead or, where the lead
/// may be empty, with a prefix piece. A character is ruled out for a piece only where the piece,
/// tried right after it in every setting a boundary or line start may see (start of the text,
/// a letter, a space, a line feed), neither matches nor asks for more text.
std::optional<std::bitset<128>> openingsOf(const RedactionAnchor& anchor) {
    if (anchor.fromContext) return std::nullopt;
    std::bitset<128> out;
    if (anchor.leadMax > 0) out |= anchor.lead;
    if (anchor.leadMin > 0) return out;
    static constexpr std::array<std::u16string_view, 4> settings = {u"", u"a", u" ", u"\n"};
    for (const RedactionAnchor::Piece& piece : anchor.prefixes) {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parse;
        const std::unique_ptr<icu::RegexPattern> pattern(
            icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(piece.pattern), 0, parse, status));
        if (U_FAILURE(status)) return std::nullopt;
        const std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(status));
        if (U_FAILURE(status)) return std::nullopt;
        for (char16_t c = 0; c < 128; ++c) {
            for (const std::u16string_view setting : settings) {
                if (out[c]) break;
                std::u16string tried(setting);
                tried += c;
                const icu::UnicodeString input(tried.data(), static_cast<int32_t>(tried.size()));
                matcher->reset(input);
                matcher->region(static_cast<int64_t>(setting.size()), static_cast<int64_t>(tried.size()), status);
                matcher->useTransparentBounds(true);
                matcher->useAnchoringBounds(false);
                const bool matched = matcher->lookingAt(status);
                if (U_FAILURE(status)) return std::nullopt;
                if (matched || matcher->hitEnd()) out.set(c);
            }
        }
    }
    return out;
}

}  // namespace

RedactionGate::RedactionGate(const std::vector<RedactionRule>& rules,
                             const std::optional<std::filesystem::path>& cacheFolder) {
    database_ = assemble(rules, cacheFolder, cacheFolder.has_value(), origin_);
    if (!database_) database_ = assemble(rules, cacheFolder, false, origin_);
}

std::unique_ptr<RedactionGate::Database> RedactionGate::assemble(const std::vector<RedactionRule>& rules,
                                                                 const std::optional<std::filesystem::path>& cacheFolder,
                                                                 bool fromCache, Origin& origin) {
    auto database = std::make_unique<Database>();
    Database& d = *database;
    d.ruleCount = rules.size();
    d.anchors.resize(rules.size());
    d.openings.resize(rules.size());
    d.inWhole.resize(rules.size());
    d.holdsNoMarker.resize(rules.size());
    for (std::size_t r = 0; r < rules.size(); ++r) d.holdsNoMarker[r] = rules[r].holdsNoMarker;
    d.ownStarts.resize(rules.size());
    d.followable.assign(rules.size(), false);
    // The whole expressions, and what the scan of every whole expression looks for in each.
    std::vector<std::string> pieces, wholes, scannedWholes;
    // The whole expressions scanned apart, put after the others once all are known.
    std::vector<std::string> apartWholes, apartScanned;
    std::vector<std::size_t> apartRules;
    for (std::size_t r = 0; r < rules.size(); ++r) {
        d.ownStarts[r] = rules[r].starts != nullptr && rules[r].markedStarts == nullptr && !rules[r].labels;
        const std::string& pattern = rules[r].regex.pattern();
        bool caseless = false;
        for (std::size_t at = pattern.find("(?"); at != std::string::npos; at = pattern.find("(?", at + 2)) {
            for (std::size_t k = at + 2; k < pattern.size() && ((pattern[k] >= 'a' && pattern[k] <= 'z') || pattern[k] == '-'); ++k) {
                if (pattern[k] == 'i') caseless = true;
            }
        }
        std::optional<RedactionAnchor> anchor = anchorOfRule(rules[r]);
        // Unicode word boundaries break where the default ones do not (between two marks of
        // punctuation, for one).
        if (anchor && hasFlag(rules[r].regex.flags(), RegexFlags::useUnicodeWordBoundaries)) anchor->atWordBoundary = false;
        d.caseless.push_back(caseless || (anchor && anchor->caseless));
        // The rules followed piece by piece even in a text too full of pieces: those whose every
        // piece opens with a few written characters (cheap to look for, and few in most texts),
        // that hold no words and mark no places of their own, and that have no matcher of their
        // own for the whole text (which walks it faster than the expression tries its places).
        d.followable[r] = anchor && !rules[r].labels && rules[r].markedStarts == nullptr && rules[r].textMatches == nullptr &&
                          std::all_of(anchor->prefixes.begin(), anchor->prefixes.end(), [](const RedactionAnchor::Piece& piece) {
                              return opensWithWritten(piece.pattern, followedOpening);
                          });
        // The scan of every whole expression rules out nothing such a rule's own pieces do not.
        // Nor does it for a rule that finds its places from the marks the text's rules share and
        // reads what follows a label with a walk of its own: the scan takes its expression
        // approximately, and says it may match wherever a label stands, in most texts that hold
        // a mark; its places (its words, or its walk of the marks, made once) rule out as much,
        // as cheaply. Neither is in it.
        const bool judgedWhole = !d.followable[r] && !(rules[r].markedStarts != nullptr && rules[r].restBegins != nullptr);
        const std::string& scannedFor = rules[r].gateExpression.empty() ? pattern : rules[r].gateExpression;
        if (std::optional<std::string> gate = !judgedWhole ? std::nullopt : gatePattern(scannedFor)) {
            const std::string alone = aloneForm(*gate);
            std::optional<std::string> scanned;
            if (lineSplitOf<Database::Alone::LineSplit>(alone)) scanned = lineBreakForm(alone);
            std::string form = scanned ? std::move(*scanned) : *gate;
            // A rule with a matcher of its own whose expression holds nothing written to look for
            // first (digit shapes) is scanned apart: scanned with the others, such expressions
            // made that one pass dearer than the two apart, in texts of every kind but those
            // full of digit shapes.
            const bool apart = rules[r].textMatches != nullptr && !holdsWrittenRun(form);
            (apart ? apartScanned : scannedWholes).push_back(std::move(form));
            (apart ? apartWholes : wholes).push_back(std::move(*gate));
            (apart ? apartRules : d.wholeRules).push_back(r);
            d.inWhole[r] = true;
        }
        std::vector<std::string> forms;
        for (const RedactionAnchor::Piece& piece : anchor ? anchor->prefixes : std::vector<RedactionAnchor::Piece>{}) {
            std::optional<std::string> gate = gatePattern(piece.scanned, RedactionAnchor::longestRepeat);
            if (!gate) break;
            forms.push_back(std::move(*gate));
        }
        if (!anchor || forms.size() != anchor->prefixes.size()) {
            d.alwaysRun.push_back(r);
            continue;
        }
        // What the gate finds for a rule whose lead it looks for too reaches back over a lead
        // as long as the rule's.
        const std::size_t lead = anchor->leadPattern.empty() ? 0 : anchor->leadMax;
        for (std::size_t k = 0; k < forms.size(); ++k) {
            pieces.push_back(std::move(forms[k]));
            d.patterns.push_back({r, anchor->prefixes[k].min, anchor->prefixes[k].max, lead + anchor->prefixes[k].max});
        }
        d.openings[r] = openingsOf(*anchor);
        d.anchors[r] = std::move(anchor);
    }
    // The notes, with the whole expressions scanned first; a note whose rule's pieces do not
    // say where its words stand is told by those alone, and one past the 32 a scan keeps, never.
    d.firstNote.assign(rules.size() + 1, 0);
    for (std::size_t r = 0; r < rules.size(); ++r) {
        d.firstNote[r] = d.noteRules.size();
        for (const RedactionNote& note : rules[r].notes) {
            const std::size_t g = d.noteRules.size();
            d.noteRules.push_back(r);
            if (g >= 32) continue;
            wholes.push_back(note.pattern);
            scannedWholes.push_back(note.pattern);
            d.wholeRules.push_back(rules.size() + g);
            // The rule's patterns stand together, one for each piece of its anchor in order.
            bool pieced = false;
            const auto first = std::find_if(d.patterns.begin(), d.patterns.end(), [r](const Database::Pattern& p) { return p.rule == r; });
            for (auto pattern = first; d.anchors[r] && pattern != d.patterns.end() && pattern->rule == r; ++pattern) {
                const std::string& piece = d.anchors[r]->prefixes[static_cast<std::size_t>(pattern - first)].pattern;
                if (std::find(note.pieces.begin(), note.pieces.end(), piece) == note.pieces.end()) continue;
                pattern->notes |= std::uint32_t{1} << g;
                pieced = true;
            }
            if (!pieced) d.notesUnpieced |= std::uint32_t{1} << g;
        }
    }
    d.firstNote[rules.size()] = d.noteRules.size();
    d.apartFrom = wholes.size();
    wholes.insert(wholes.end(), apartWholes.begin(), apartWholes.end());
    scannedWholes.insert(scannedWholes.end(), apartScanned.begin(), apartScanned.end());
    d.wholeRules.insert(d.wholeRules.end(), apartRules.begin(), apartRules.end());
    std::vector<std::size_t> followedPieces;
    for (std::size_t k = 0; k < d.patterns.size(); ++k) {
        if (d.followable[d.patterns[k].rule]) followedPieces.push_back(k);
    }
    // The rules that walk their own labels anywhere on a line.
    d.walksOwnLabels.assign(rules.size(), false);
    for (std::size_t r = 0; r < rules.size(); ++r) {
        d.walksOwnLabels[r] = rules[r].labels && !rules[r].labels->words.empty() && !rules[r].labels->atLineStart;
    }
    // The pieces report every end, exactly where Hyperscan can, else in prefilter mode (wider);
    // a rule with a piece it refuses even so always runs.
    std::vector<unsigned> pieceFlags(pieces.size(), 0);
    std::vector<unsigned> wholeFlags(wholes.size(), HS_FLAG_PREFILTER | HS_FLAG_SINGLEMATCH);
    const SHA256Digest::Digest key = compilationKey(pieces, pieceFlags, wholes, scannedWholes, wholeFlags, followedPieces, d.apartFrom);
    std::optional<CompiledGateFile> cached;
    if (fromCache) {
        cached = CompiledGateFile::read(*cacheFolder, key);
        if (!cached || cached->sections.size() < 2) return nullptr;
    }
    CompiledGateFile compiled;
    compiled.sections.resize(2);
    const auto refusePiece = [&](std::size_t refused) {
        const std::size_t rule = d.patterns[refused].rule;
        d.alwaysRun.push_back(rule);
        d.anchors[rule].reset();
        for (std::size_t k = d.patterns.size(); k-- > 0;) {
            if (d.patterns[k].rule != rule) continue;
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(k));
            pieceFlags.erase(pieceFlags.begin() + static_cast<std::ptrdiff_t>(k));
            d.patterns.erase(d.patterns.begin() + static_cast<std::ptrdiff_t>(k));
        }
    };
    // The whole expressions, in prefilter mode, each reported once.
    const auto refuseWhole = [&](std::size_t refused) {
        if (refused < d.apartFrom) --d.apartFrom;
        if (d.wholeRules[refused] < d.ruleCount) {
            d.inWhole[d.wholeRules[refused]] = false;
        } else {
            d.notesAlways |= std::uint32_t{1} << (d.wholeRules[refused] - d.ruleCount);
        }
        wholes.erase(wholes.begin() + static_cast<std::ptrdiff_t>(refused));
        scannedWholes.erase(scannedWholes.begin() + static_cast<std::ptrdiff_t>(refused));
        wholeFlags.erase(wholeFlags.begin() + static_cast<std::ptrdiff_t>(refused));
        d.wholeRules.erase(d.wholeRules.begin() + static_cast<std::ptrdiff_t>(refused));
    };
    // The whole expressions before `apartFrom` (`first`), or from it on: compiled, or what
    // compiling did replayed from the record; each refused one taken out of both.
    CompiledGateFile::Section apartRecord;
    const auto wholeGroup = [&](bool first, const CompiledGateFile::Section* replayed, CompiledGateFile::Section& record,
                                hs_database_t*& database) {
        const std::size_t from = first ? 0 : d.apartFrom, to = first ? d.apartFrom : scannedWholes.size();
        std::vector<std::string> expressions(scannedWholes.begin() + static_cast<std::ptrdiff_t>(from),
                                             scannedWholes.begin() + static_cast<std::ptrdiff_t>(to));
        std::vector<unsigned> flags(wholeFlags.begin() + static_cast<std::ptrdiff_t>(from), wholeFlags.begin() + static_cast<std::ptrdiff_t>(to));
        const auto refuse = [&](std::size_t k) {
            expressions.erase(expressions.begin() + static_cast<std::ptrdiff_t>(k));
            flags.erase(flags.begin() + static_cast<std::ptrdiff_t>(k));
            refuseWhole((first ? 0 : d.apartFrom) + k);
        };
        if (replayed != nullptr) {
            if (!replayedCompilation(*replayed, expressions, flags, 0, refuse) || replayed->database.has_value() == expressions.empty()) {
                return false;
            }
            database = deserialised(replayed->database);
            return (database == nullptr) == expressions.empty();
        }
        database = compiledDatabase(expressions, flags, 0, refuse, record);
        record.database = serialised(database);
        return true;
    };
    if (cached) {
        // What was compiled for exactly these expressions, with what compiling refused.
        const auto& [pieceRecord, wholeRecord] = std::tie(cached->sections[0], cached->sections[1]);
        if (!replayedCompilation(pieceRecord, pieces, pieceFlags, HS_FLAG_PREFILTER, refusePiece) ||
            !wholeGroup(true, &wholeRecord, apartRecord, d.whole) || cached->sections.size() < 3 ||
            !wholeGroup(false, &cached->sections.back(), apartRecord, d.wholeApart) || pieceRecord.database.has_value() == pieces.empty()) {
            return nullptr;
        }
        d.pieces = deserialised(pieceRecord.database);
        if ((d.pieces == nullptr) != pieces.empty()) return nullptr;
        origin = Origin::cached;
    } else {
        d.pieces = compiledDatabase(pieces, pieceFlags, HS_FLAG_PREFILTER, refusePiece, compiled.sections[0]);
        wholeGroup(true, nullptr, compiled.sections[1], d.whole);
        wholeGroup(false, nullptr, apartRecord, d.wholeApart);
        compiled.sections[0].database = serialised(d.pieces);
        origin = Origin::compiled;
    }
    // Each whole expression alone, one section of the file each, in the order of `whole`. One
    // refused (or too long) is recorded as taken out, and its rule has none.
    d.alone.assign(rules.size(), {});
    if (cached && cached->sections.size() < 2 + wholes.size()) return nullptr;
    compiled.sections.resize(2 + wholes.size());
    for (std::size_t k = 0; k < wholes.size(); ++k) {
        // A note is no rule's expression: it has none alone.
        if (d.wholeRules[k] >= d.ruleCount) {
            if (!cached) compiled.sections[2 + k].events = {{0, false}};
            continue;
        }
        Database::Alone& one = d.alone[d.wholeRules[k]];
        const std::string alone = aloneForm(wholes[k]);
        const std::vector<CompiledGateFile::Event> refused = {{0, false}};
        if (cached) {
            const CompiledGateFile::Section& section = cached->sections[2 + k];
            if (section.events == refused && !section.database) continue;
            if (!section.events.empty() || (one.database = deserialised(section.database)) == nullptr) return nullptr;
        } else {
            CompiledGateFile::Section& section = compiled.sections[2 + k];
            hs_compile_error_t* error = nullptr;
            if (alone.size() > longestAlone ||
                hs_compile(alone.c_str(), aloneFlags, HS_MODE_BLOCK, nullptr, &one.database, &error) != HS_SUCCESS) {
                if (error != nullptr) hs_free_compile_error(error);
                one.database = nullptr;
                section.events = refused;
                continue;
            }
            section.database = serialised(one.database);
        }
        one.id = nextGateID.fetch_add(1);
        one.holds = bytesMatchesMayHold(alone);
        one.split = lineSplitOf<Database::Alone::LineSplit>(alone);
    }
    // Each followed rule's pieces alone, after the whole expressions alone; refused, that rule
    // is not followed.
    if (d.pieces == nullptr) {
        for (std::size_t r = 0; r < rules.size(); ++r) d.anchors[r].reset();
    }
    for (std::size_t r = 0; r < rules.size(); ++r) d.followable[r] = d.followable[r] && d.anchors[r].has_value();
    // The pieces of every followed rule in one database, after the whole expressions alone;
    // refused, no rule is followed.
    if (cached && cached->sections.size() != 4 + wholes.size()) return nullptr;
    compiled.sections.resize(3 + wholes.size());
    {
        const std::size_t section = 2 + wholes.size();
        std::vector<const char*> sources;
        std::vector<unsigned> flags, ids;
        for (std::size_t k = 0; k < d.patterns.size(); ++k) {
            if (!d.followable[d.patterns[k].rule]) continue;
            sources.push_back(pieces[k].c_str());
            flags.push_back(pieceFlags[k]);
            ids.push_back(static_cast<unsigned>(k));
        }
        const std::vector<CompiledGateFile::Event> refused = {{0, false}};
        if (cached) {
            const CompiledGateFile::Section& kept = cached->sections[section];
            if (!(kept.events == refused && !kept.database)) {
                if (!kept.events.empty() || (d.followed = deserialised(kept.database)) == nullptr) return nullptr;
            }
        } else {
            hs_compile_error_t* error = nullptr;
            if (sources.empty() || hs_compile_multi(sources.data(), flags.data(), ids.data(), static_cast<unsigned>(sources.size()),
                                                    HS_MODE_BLOCK, nullptr, &d.followed, &error) != HS_SUCCESS) {
                if (error != nullptr) hs_free_compile_error(error);
                d.followed = nullptr;
                compiled.sections[section].events = refused;
            }
            compiled.sections[section].database = serialised(d.followed);
        }
    }
    if (d.followed == nullptr) d.followable.assign(rules.size(), false);
    // The whole expressions scanned apart, last.
    compiled.sections.push_back(std::move(apartRecord));
    if (!cached && cacheFolder) compiled.write(*cacheFolder, key);
    d.widestFrom.assign(rules.size() + 1, 0);
    d.widths.assign(rules.size(), {});
    for (const Database::Pattern& pattern : d.patterns) {
        d.widest = std::max(d.widest, pattern.width);
        d.widestFrom[pattern.rule] = std::max(d.widestFrom[pattern.rule], pattern.width);
        Database::Widths& widths = d.widths[pattern.rule];
        widths.narrowest = std::min(widths.narrowest, pattern.width);
        widths.widest = std::max(widths.widest, pattern.width);
    }
    for (std::size_t r = rules.size(); r-- > 0;) d.widestFrom[r] = std::max(d.widestFrom[r], d.widestFrom[r + 1]);
    // A pattern Hyperscan only approximates (prefilter mode) is taken to hold every byte.
    d.widestOver.assign((rules.size() + 1) * 128, 0);
    for (std::size_t k = 0; k < d.patterns.size(); ++k) {
        const std::bitset<256> held = pieceFlags[k] == 0 ? bytesMatchesMayHold(pieces[k]) : std::bitset<256>().set();
        for (std::size_t b = 0; b < 128; ++b) {
            std::size_t& widest = d.widestOver[d.patterns[k].rule * 128 + b];
            if (held[b]) widest = std::max(widest, d.patterns[k].width);
        }
    }
    for (std::size_t r = rules.size(); r-- > 0;) {
        for (std::size_t b = 0; b < 128; ++b) d.widestOver[r * 128 + b] = std::max(d.widestOver[r * 128 + b], d.widestOver[(r + 1) * 128 + b]);
    }
    // Per followed rule, its own widest pattern over each byte (with `widths`, what the text
    // around a marker must hold for it).
    d.followedWidestOver.assign(rules.size() * 128, 0);
    for (std::size_t k = 0; k < d.patterns.size(); ++k) {
        const std::size_t rule = d.patterns[k].rule;
        if (!d.followable[rule]) continue;
        const std::bitset<256> held = pieceFlags[k] == 0 ? bytesMatchesMayHold(pieces[k]) : std::bitset<256>().set();
        for (std::size_t b = 0; b < 128; ++b) {
            if (held[b]) d.followedWidestOver[rule * 128 + b] = std::max(d.followedWidestOver[rule * 128 + b], d.patterns[k].width);
        }
    }
    for (std::size_t r = 0; r < rules.size(); ++r) {
        if (!d.anchors[r] && std::find(d.alwaysRun.begin(), d.alwaysRun.end(), r) == d.alwaysRun.end()) d.alwaysRun.push_back(r);
    }
    std::sort(d.alwaysRun.begin(), d.alwaysRun.end());
    return database;
}

RedactionGate::~RedactionGate() = default;

const std::vector<std::size_t>& RedactionGate::alwaysRun() const { return database_->alwaysRun; }

namespace {

/// The scan's matching state for the database on this thread. The whole expressions alone have
/// a state of their own: one grown to fit the largest of them made every scan of the others
/// dearer.
hs_scratch_t* scratchFor(hs_database_t* database, std::uint64_t id, bool alone = false) {
    thread_local ThreadScratch shared, ofAlone;
    ThreadScratch& local = alone ? ofAlone : shared;
    bool fitted = false;
    for (const std::uint64_t seen : local.fitted) fitted = fitted || seen == id;
    if (!fitted) {
        if (hs_alloc_scratch(database, &local.scratch) != HS_SUCCESS) return nullptr;
        local.fitted.push_back(id);
    }
    return local.scratch;
}

/// Past this many pieces, plus one for every eighth character scanned, a text counts as too
/// full of them: reporting and following each would cost more than searching the rules whole.
constexpr std::size_t sparsePieces = 16;

/// How much of a long text is scanned for pieces before the rest.
constexpr std::size_t probedStretch = 256;

/// Walking leads back takes at most this many steps, plus one for every sixteenth character.
constexpr std::size_t shortestWalkLimit = 256;

/// Where the scan's reports go: the piece ends of the rules from `firstRule` on.
template <typename Patterns, typename Ends>
struct Collector {
    Ends* ends;
    const Patterns* patterns;
    std::size_t offset;
    std::size_t firstRule;
    std::size_t endsAfter;
    /// The pieces found so far, where the scan stops once they are too many (the first scan of
    /// a text only).
    std::size_t* reported;
    /// The notes whose pieces were found.
    std::uint32_t* notes;

    static int collect(unsigned int id, unsigned long long, unsigned long long to, unsigned int, void* context) {
        Collector& collector = *static_cast<Collector*>(context);
        const std::size_t end = collector.offset + static_cast<std::size_t>(to);
        if (end <= collector.endsAfter) return 0;
        if (collector.reported != nullptr && ++*collector.reported > sparsePieces + end / 8) return 1;
        *collector.notes |= (*collector.patterns)[id].notes;
        const std::size_t rule = (*collector.patterns)[id].rule;
        if (rule >= collector.firstRule) (*collector.ends)[rule].push_back({static_cast<std::uint32_t>(end), id});
        return 0;
    }
};

/// Where a window of the text stands in a scan of several: from `at` in the scanned bytes,
/// `length` characters from `from` of the text. Pieces that end before `kept` were there before
/// the replacement and are kept already.
struct PlacedWindow {
    std::size_t at;
    std::size_t from;
    std::size_t length;
    std::size_t kept;
};

/// Where the reports of a scan of several windows go: the piece ends that lie in a window, as
/// places of the text, for the rules from `firstRule` on, after those each rule holds.
template <typename Patterns, typename Ends>
struct WindowCollector {
    Ends* ends;
    const Patterns* patterns;
    const std::vector<PlacedWindow>* windows;
    std::size_t firstRule;
    /// Where given, the rules whose pieces are kept; the others' are not.
    const std::vector<bool>* only;
    /// The window of the last report: reports come in order of their ends.
    std::size_t last = 0;

    static int collect(unsigned int id, unsigned long long, unsigned long long to, unsigned int, void* context) {
        WindowCollector& collector = *static_cast<WindowCollector*>(context);
        const std::vector<PlacedWindow>& windows = *collector.windows;
        const auto end = static_cast<std::size_t>(to);
        // The last window that starts before the end.
        std::size_t& k = collector.last;
        if (end <= windows[k].at) {
            const auto after = std::upper_bound(windows.begin(), windows.end(), end,
                                                [](std::size_t e, const PlacedWindow& w) { return e <= w.at; });
            if (after == windows.begin()) return 0;
            k = static_cast<std::size_t>(after - windows.begin()) - 1;
        }
        while (k + 1 < windows.size() && windows[k + 1].at < end) ++k;
        const PlacedWindow& window = windows[k];
        if (end > window.at + window.length) return 0;
        const std::size_t place = window.from + (end - window.at);
        if (place < window.kept) return 0;
        const std::size_t rule = (*collector.patterns)[id].rule;
        if (rule >= collector.firstRule && (collector.only == nullptr || (*collector.only)[rule])) {
            (*collector.ends)[rule].push_back({static_cast<std::uint32_t>(place), id});
        }
        return 0;
    }
};

struct WholeCollector {
    std::vector<bool>* may;
    const std::vector<std::size_t>* rules;
    std::size_t firstRule;
    /// Where the scanned database's expressions stand in `rules`.
    std::size_t from = 0;
    /// The notes found (see `Database::noteRules`).
    std::uint32_t* notes = nullptr;

    static int collect(unsigned int id, unsigned long long, unsigned long long, unsigned int, void* context) {
        const WholeCollector& collector = *static_cast<const WholeCollector*>(context);
        const std::size_t rule = (*collector.rules)[collector.from + id];
        if (rule >= collector.may->size()) {
            *collector.notes |= std::uint32_t{1} << (rule - collector.may->size());
        } else if (rule >= collector.firstRule) {
            (*collector.may)[rule] = true;
        }
        return 0;
    }
};

bool isLineTerminatorByte(char b) {
    return b == '\n' || b == '\r' || b == '\v' || b == '\f' || static_cast<unsigned char>(b) >= 0x80;
}

/// Reports come in order of their ends; should they not, put them in order. Kept out of line,
/// where it was when the replacements used it too: in line, it made the first scan dearer.
template <typename Hit>
[[gnu::noinline]] void putInOrder(std::vector<std::vector<Hit>>& ends) {
    for (std::vector<Hit>& one : ends) {
        if (!std::is_sorted(one.begin(), one.end())) std::sort(one.begin(), one.end());
    }
}

/// Per byte of the projection: 0 for a character that is not a word character, 1 for one that
/// is, 2 beyond ASCII. A word boundary may hold between two unless both are 0 or both 1.
const std::array<unsigned char, 256>& wordKinds() {
    static const std::array<unsigned char, 256> kinds = [] {
        std::array<unsigned char, 256> out{};
        for (std::size_t b = 0; b < 256; ++b) out[b] = b >= 128 ? 2 : (shorthandSets().word[b] ? 1 : 0);
        return out;
    }();
    return kinds;
}

/// Adds, as ranges, the places in [from, to] of the projection where a line starts (where
/// `atLineStart` asks for one) and a word boundary may hold (where `atWordBoundary` does).
template <typename Add>
void addWhereAnchorsMayHold(std::string_view projection, const std::array<unsigned char, 256>& kinds, bool atLineStart,
                            bool atWordBoundary, std::size_t from, std::size_t to, const Add& add) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(projection.data());
    if (atLineStart && !atWordBoundary) {
        // Only the places right after a line terminator, and the text's start: each is added on
        // its own, and `add` joins those next to each other.
        for (std::size_t p = from; p <= to; ++p) {
            if (p == 0 || isLineTerminatorByte(static_cast<char>(bytes[p - 1]))) add(p, p + 1);
        }
        return;
    }
    std::size_t run = std::string_view::npos;
    for (std::size_t p = from; p <= to; ++p) {
        bool may = true;
        if (p > 0) {
            const unsigned char before = bytes[p - 1];
            if (atLineStart && !isLineTerminatorByte(static_cast<char>(before))) {
                may = false;
            } else if (atWordBoundary && p < projection.size()) {
                may = kinds[before] != kinds[bytes[p]] || kinds[before] == 2;
            }
        }
        if (may && run == std::string_view::npos) {
            run = p;
        } else if (!may && run != std::string_view::npos) {
            add(run, p);
            run = std::string_view::npos;
        }
    }
    if (run != std::string_view::npos) add(run, to + 1);
}

/// Calls `f` with each place in [from, to] of the projection where a line starts: the text's
/// start, and every place right after a line terminator. Eight characters at a time where none
/// of them is one (nor a control character, nor beyond ASCII: those are looked at one by one);
/// where some are, straight on to the first of them.
template <typename F>
void forEachLineStart(std::string_view projection, std::size_t from, std::size_t to, const F& f) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(projection.data());
    std::size_t p = from;
    if (p == 0 && p <= to) {
        f(0);
        p = 1;
    }
    constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    while (p <= to) {
        if (p + 7 <= to) {
            std::uint64_t eight = 0;
            std::memcpy(&eight, bytes + p - 1, sizeof eight);
            // Zero where no byte is beyond ASCII nor below 0x0E (the terminators are 0x0A-0x0D).
            // No borrow crosses the bytes before the first such byte, so the lowest flag set is
            // that byte's own: those before it end no line.
            const std::uint64_t flagged = (eight | ((eight - ones * 0x0E) & ~eight)) & highs;
            if (flagged == 0) {
                p += 8;
                continue;
            }
            p += static_cast<std::size_t>(__builtin_ctzll(flagged)) / 8;
        }
        if (isLineTerminatorByte(static_cast<char>(bytes[p - 1]))) f(p);
        ++p;
    }
}

/// Calls `f` with each place of the projection, in ascending order, whose byte may open a
/// match: one `openings` lists, or one beyond ASCII. Where it lists few (a label's first letter
/// in both cases), sixteen bytes at a time are compared with each of them.
template <typename F>
void forEachOpening(std::string_view projection, const std::bitset<128>& openings, const F& f) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(projection.data());
    const std::size_t length = projection.size();
    std::size_t p = 0;
#if defined(__SSE2__)
    std::array<char, 4> listed{};
    std::size_t count = 0;
    for (std::size_t b = 0; b < 128 && count <= listed.size(); ++b) {
        if (!openings[b]) continue;
        if (count < listed.size()) listed[count] = static_cast<char>(b);
        ++count;
    }
    if (count <= listed.size()) {
        for (; p + 16 <= length; p += 16) {
            const __m128i sixteen = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + p));
            int found = _mm_movemask_epi8(sixteen);  // the bytes beyond ASCII
            for (std::size_t k = 0; k < count; ++k) found |= _mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, _mm_set1_epi8(listed[k])));
            for (auto left = static_cast<unsigned>(found); left != 0; left &= left - 1) {
                f(p + static_cast<std::size_t>(__builtin_ctz(left)));
            }
        }
    }
#endif
    for (; p < length; ++p) {
        if (bytes[p] >= 128 || openings[bytes[p]]) f(p);
    }
}

/// A vector kept from one call to the next on the thread, cleared for each; one grown past
/// 64 kB is let go once the call is done.
template <typename T>
struct Reused {
    std::vector<T>& items;
    explicit Reused(std::vector<T>& kept) : items(kept) { items.clear(); }
    ~Reused() {
        if (items.capacity() * sizeof(T) > 64 * 1024) std::vector<T>().swap(items);
    }
    Reused(const Reused&) = delete;
    Reused& operator=(const Reused&) = delete;
};

}  // namespace

RedactionGate::Scan::Outcome RedactionGate::Scan::scanPieces(std::size_t from, std::size_t to, std::size_t firstRule,
                                                             std::vector<std::vector<Hit>>& ends, std::size_t* reported,
                                                             std::size_t endsAfter) const {
    const Database& d = *database_;
    hs_scratch_t* scratch = scratchFor(d.pieces, d.piecesID);
    if (scratch == nullptr) return Outcome::failed;
    using Collecting = Collector<std::vector<Database::Pattern>, std::vector<std::vector<Hit>>>;
    Collecting collector{&ends, &d.patterns, from, firstRule, endsAfter, reported, &notes_};
    const hs_error_t status = hs_scan(d.pieces, projection_.data() + from, static_cast<unsigned>(to - from), 0, scratch,
                                      Collecting::collect, &collector);
    if (status == HS_SCAN_TERMINATED) return Outcome::tooMany;
    return status == HS_SUCCESS ? Outcome::done : Outcome::failed;
}

/// Where a text holds a marker for every this many units or fewer, its projection after a
/// replacement is made anew from it, sixteen units at a time where no surrogate stands among
/// them: moving the projection stretch by stretch would cost more.
constexpr std::size_t unitsPerMarkerProjectedAnew = 40;

/// Into `projection`, the projection of the text as `RedactionGate::scan` makes it (a byte per
/// character: an ASCII one as itself, the fullwidth opening bracket as its own byte, any other as
/// `nonASCII`); its length in characters.
std::size_t projectAnew(std::u16string_view text, std::string& projection) {
    static_assert(static_cast<unsigned char>(nonASCII) == 0x80 && static_cast<unsigned char>(fullwidthOpeningByte) == 0x81);
    projection.resize(text.size());
    char* const out = projection.data();
    const std::size_t n = text.size();
    std::size_t i = 0, o = 0;
    const __m128i highest = _mm_set1_epi16(0x80);
    const __m128i opening = _mm_set1_epi16(static_cast<short>(fullwidthOpening));
    const __m128i surrogateBits = _mm_set1_epi16(static_cast<short>(0xF800));
    const __m128i surrogate = _mm_set1_epi16(static_cast<short>(0xD800));
    while (i + 16 <= n) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i + 8));
        const __m128i surrogates = _mm_or_si128(_mm_cmpeq_epi16(_mm_and_si128(low, surrogateBits), surrogate),
                                                _mm_cmpeq_epi16(_mm_and_si128(high, surrogateBits), surrogate));
        if (_mm_movemask_epi8(surrogates) == 0) {
            // Each unit is a character: at most 0x80, which every one beyond ASCII becomes, and
            // one more for the fullwidth opening bracket (its lanes' test is all ones, minus one).
            const auto clamped = [&](__m128i units) {
                return _mm_sub_epi16(_mm_subs_epu16(units, _mm_subs_epu16(units, highest)), _mm_cmpeq_epi16(units, opening));
            };
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), _mm_packus_epi16(clamped(low), clamped(high)));
            i += 16;
            o += 16;
            continue;
        }
        // A pair is one character: these sixteen one by one (a pair may end past them).
        for (const std::size_t end = i + 16; i < end;) {
            const char16_t unit = text[i];
            i += U16_IS_LEAD(unit) && i + 1 < n && U16_IS_TRAIL(text[i + 1]) ? 2 : 1;
            out[o++] = unit < 0x80 ? static_cast<char>(unit) : projectedBeyondASCII(unit);
        }
    }
    while (i < n) {
        const char16_t unit = text[i];
        i += U16_IS_LEAD(unit) && i + 1 < n && U16_IS_TRAIL(text[i + 1]) ? 2 : 1;
        out[o++] = unit < 0x80 ? static_cast<char>(unit) : projectedBeyondASCII(unit);
    }
    projection.resize(o);
    return o;
}

/// The replacements; per rule, the pieces a replacement kept; the pieces it found again, merged
/// in; the windows joined for one scan; the projection and pairs before it.
struct RedactionGate::Scan::Workspace {
    /// Where a replacement stands before and after, and how far after its marker the window
    /// reaches (found with the pieces).
    struct Change {
        std::size_t oldFrom, oldTo, newFrom, newTo, after;
    };
    std::vector<Change> changes;
    std::vector<std::size_t> kept;
    std::vector<Hit> found;
    /// The windows scanned again; where some are their marker alone, those and the others.
    std::vector<Window> windows, markerWindows, otherWindows;
    std::string joined;
    /// The marker's bytes; the projection, where a replacement builds it anew.
    std::string marker;
    std::string projection;
    std::vector<std::size_t> pairUnits, pairCharacters;
    /// Per marker placed, whether the stretches' list of markers holds it yet.
    std::vector<unsigned char> listedMarkers;
    /// In a text too full of pieces: the stretches that hold markers, and the windows a rule is
    /// asked again in.
    std::vector<Touched> touched;
    std::vector<std::pair<std::size_t, std::size_t>> aloneWindows;

    /// A workspace for the thread's next scan that replaces: the one a scan done on the thread
    /// left, with what its lists hold cleared as each is used, or a new one.
    static Workspace* take() {
        std::unique_ptr<Workspace>& kept = keptOnThread();
        return kept ? kept.release() : new Workspace;
    }
    /// Keeps a workspace for the thread's next scan, unless one is kept already or its lists
    /// grew past what a text of some 64 kB needs.
    static void keep(Workspace* workspace) {
        std::unique_ptr<Workspace> given(workspace);
        std::unique_ptr<Workspace>& kept = keptOnThread();
        if (!kept && given->heldBytes() <= 1024 * 1024) kept = std::move(given);
    }

private:
    static std::unique_ptr<Workspace>& keptOnThread() {
        thread_local std::unique_ptr<Workspace> kept;
        return kept;
    }
    std::size_t heldBytes() const {
        return changes.capacity() * sizeof(Change) + kept.capacity() * sizeof(std::size_t) + found.capacity() * sizeof(Hit) +
               (windows.capacity() + markerWindows.capacity() + otherWindows.capacity()) * sizeof(Window) + joined.capacity() + marker.capacity() + projection.capacity() +
               (pairUnits.capacity() + pairCharacters.capacity()) * sizeof(std::size_t) + listedMarkers.capacity() +
               touched.capacity() * sizeof(Touched) + aloneWindows.capacity() * sizeof(std::pair<std::size_t, std::size_t>);
    }
};

void RedactionGate::Scan::WorkspaceDeleter::operator()(Workspace* workspace) const { Workspace::keep(workspace); }

RedactionGate::Scan::Outcome RedactionGate::Scan::scanWindows(std::span<const Window> windows, std::size_t firstRule,
                                                              bool followedOnly, std::string_view after) {
    const Database& d = *database_;
    // The followed rules' pieces are all in a database of their own, far smaller than that of
    // every rule's pieces, and reported under the same numbers.
    hs_database_t* const database = followedOnly ? d.followed : d.pieces;
    hs_scratch_t* scratch = scratchFor(database, followedOnly ? d.followedID : d.piecesID);
    if (scratch == nullptr) return Outcome::failed;
    // Starting a scan costs more than scanning a window near a marker, so the windows are
    // joined end to end and scanned in one go: what the gate finds inside one window is there
    // as it is in the text, and a piece that reaches back into the window before only adds a
    // place to try. A single window is scanned where it stands.
    thread_local std::vector<PlacedWindow> keptPlaced;
    const Reused reusedPlaced(keptPlaced);
    std::vector<PlacedWindow>& placed = keptPlaced;
    const char* bytes = projection_.data() + windows[0].from;
    std::size_t length = windows[0].to - windows[0].from;
    if (windows.size() == 1 && after.empty()) {
        placed.push_back({0, windows[0].from, length, windows[0].kept});
    } else {
        // Each window is copied where it goes in a room made once (those near a marker are a
        // few dozen bytes: moved in registers). What follows the last stands after it, to be
        // seen and not reported from.
        std::string& joined = workspace_->joined;
        std::size_t total = after.size();
        for (const Window& window : windows) total += window.to - window.from;
        joined.resize(total);
        placed.reserve(windows.size());
        std::size_t at = 0;
        for (const Window& window : windows) {
            const std::size_t size = window.to - window.from;
            placed.push_back({at, window.from, size, window.kept});
            splice::move(joined.data() + at, projection_.data() + window.from, size);
            at += size;
        }
        if (!after.empty()) std::memcpy(joined.data() + at, after.data(), after.size());
        bytes = joined.data();
        length = joined.size();
    }
    if (length >= std::numeric_limits<std::uint32_t>::max()) return Outcome::failed;
    using Collecting = WindowCollector<std::vector<Database::Pattern>, std::vector<std::vector<Hit>>>;
    Collecting collector{&ends_, &d.patterns, &placed, firstRule, followedOnly ? &follows_ : nullptr};
    const hs_error_t status = hs_scan(database, bytes, static_cast<unsigned>(length), 0, scratch, Collecting::collect, &collector);
    return status == HS_SUCCESS ? Outcome::done : Outcome::failed;
}

RedactionGate::Scan::Outcome RedactionGate::Scan::scanMarkers(const std::vector<Window>& windows, std::size_t firstRule,
                                                              bool followedOnly) {
    const Outcome outcome = scanWindows({windows.data(), 1}, firstRule, followedOnly);
    if (outcome != Outcome::done) return outcome;
    // What each rule found in the first stands after what it kept, in every window the same.
    for (std::size_t i = followedOnly ? 0 : firstRule, n = followedOnly ? followed_.size() : ends_.size(); i < n; ++i) {
        const std::size_t r = followedOnly ? followed_[i] : i;
        std::vector<Hit>& ends = ends_[r];
        const std::size_t kept = workspace_->kept[r], inFirst = ends.size() - kept;
        if (inFirst == 0) continue;
        ends.reserve(kept + inFirst * windows.size());
        for (std::size_t k = 1; k < windows.size(); ++k) {
            const auto offset = static_cast<std::uint32_t>(windows[k].from - windows[0].from);
            for (std::size_t i = kept; i < kept + inFirst; ++i) ends.push_back({ends[i].end + offset, ends[i].pattern});
        }
    }
    return Outcome::done;
}

void RedactionGate::Scan::scanWhole(std::size_t firstRule) const {
    const Database& d = *database_;
    std::fill(wholeMay_.begin() + static_cast<std::ptrdiff_t>(std::min(firstRule, wholeMay_.size())), wholeMay_.end(), false);
    // No whole expression is in the scan where every rule is followed by its pieces or asks
    // nothing of it.
    for (const bool apart : {false, true}) {
        hs_database_t* const database = apart ? d.wholeApart : d.whole;
        if (database == nullptr) continue;
        hs_scratch_t* scratch = scratchFor(database, apart ? d.wholeApartID : d.wholeID);
        WholeCollector collector{&wholeMay_, &d.wholeRules, firstRule, apart ? d.apartFrom : 0, &notes_};
        if (scratch == nullptr || hs_scan(database, projection_.data(), static_cast<unsigned>(projection_.size()), 0, scratch,
                                          WholeCollector::collect, &collector) != HS_SUCCESS) {
            failed_ = true;
        }
    }
    // Their answers hold for the text as it is now.
    asked_.resize(d.ruleCount);
    std::fill(asked_.begin() + static_cast<std::ptrdiff_t>(std::min(firstRule, asked_.size())), asked_.end(), replacements_);
    if (firstRule == 0) {
        touched_.clear();
        touchedMarkers_.clear();
        touchedUnmarked_ = false;
    }
}

namespace {

/// Past this many pieces, plus one for every 64th character, a rule that a text too full of
/// pieces could follow is judged as the others there are.
constexpr std::size_t mostFollowed = 16;

/// Where the scan of the followed rules' pieces reports: the piece ends of each rule, up to one
/// past its most.
template <typename Patterns, typename Ends>
struct FollowedCollector {
    Ends* ends;
    const Patterns* patterns;
    /// The rules asked for; the others' pieces are passed over.
    const std::vector<bool>* asked;
    std::size_t most;

    static int collect(unsigned int id, unsigned long long, unsigned long long to, unsigned int, void* context) {
        const FollowedCollector& collector = *static_cast<const FollowedCollector*>(context);
        const std::size_t rule = (*collector.patterns)[id].rule;
        if (!(*collector.asked)[rule]) return 0;
        auto& ends = (*collector.ends)[rule];
        if (ends.size() <= collector.most) ends.push_back({static_cast<std::uint32_t>(to), id});
        return 0;
    }
};

}  // namespace

void RedactionGate::Scan::findFollowed() {
    const Database& d = *database_;
    follows_.assign(d.ruleCount, false);
    followed_.clear();
    followReach_ = 0;
    if (failed_ || d.followed == nullptr) return;
    // Only a rule the whole expressions let run, and that starts where its pieces say; all of
    // them in one pass, each up to one past its most.
    bool any = false;
    for (std::size_t r = 0; r < d.ruleCount; ++r) {
        follows_[r] = d.followable[r] && !(d.inWhole[r] && !wholeMay_[r]) && !(hazard_ && d.caseless[r]);
        any = any || follows_[r];
    }
    if (!any) return;
    const std::size_t most = mostFollowed + projection_.size() / 64;
    using Collecting = FollowedCollector<std::vector<Database::Pattern>, std::vector<std::vector<Hit>>>;
    Collecting collector{&ends_, &d.patterns, &follows_, most};
    hs_scratch_t* scratch = scratchFor(d.followed, d.followedID);
    const bool scanned = scratch != nullptr && hs_scan(d.followed, projection_.data(), static_cast<unsigned>(projection_.size()), 0,
                                                       scratch, Collecting::collect, &collector) == HS_SUCCESS;
    for (std::size_t r = 0; r < d.ruleCount; ++r) {
        if (!follows_[r]) continue;
        if (!scanned || ends_[r].size() > most) {
            follows_[r] = false;
            std::vector<Hit>().swap(ends_[r]);
            continue;
        }
        followed_.push_back(static_cast<std::uint32_t>(r));
        followReach_ = std::max(followReach_, d.widths[r].widest);
    }
}

void RedactionGate::Scan::unfollowBefore(std::size_t firstRule) {
    const Database& d = *database_;
    std::size_t kept = 0;
    followReach_ = 0;
    // How far the pieces that may hold a byte reach is asked only for a marker's first and last
    // byte, and found then from the rules still followed (`movePieces`).
    for (const std::uint32_t r : followed_) {
        if (r < firstRule) {
            follows_[r] = false;
            std::vector<Hit>().swap(ends_[r]);
            continue;
        }
        followed_[kept++] = r;
        followReach_ = std::max(followReach_, d.widths[r].widest);
    }
    followed_.resize(kept);
}

namespace {

/// A stretch of text that is no one marker.
constexpr std::uint32_t noMarker = std::numeric_limits<std::uint32_t>::max();

/// Where the scan of a whole expression alone reports: that it may match, and enough.
int foundOne(unsigned int, unsigned long long, unsigned long long, unsigned int, void* context) {
    *static_cast<bool*>(context) = true;
    return 1;
}

}  // namespace

RedactionGate::Scan::MarkerReach RedactionGate::Scan::reachOf(std::size_t rule, std::uint32_t marker) const {
    MarkerReach& reach = markerReach_[marker][rule];
    if (reach != MarkerReach::unknown) return reach;
    if (database_->holdsNoMarker[rule]) return reach = MarkerReach::nothing;
    const Database::Alone& alone = database_->alone[rule];
    const std::string& bytes = markers_[marker];
    std::size_t first = 0, last = bytes.size();
    while (first < last && !alone.holds[static_cast<unsigned char>(bytes[first])]) ++first;
    while (last > first && !alone.holds[static_cast<unsigned char>(bytes[last - 1])]) --last;
    if (first == last) {
        reach = MarkerReach::nothing;
    } else if (first == 0 || last == bytes.size()) {
        // What the marker's first or last character joins it to counts.
        reach = MarkerReach::beyond;
    } else {
        // Between two characters the expression cannot hold, a match holding the marker's
        // stays inside it: it is there in every such marker or in none.
        hs_scratch_t* scratch = scratchFor(alone.database, alone.id, true);
        bool found = false;
        const hs_error_t status = scratch == nullptr ? HS_INVALID
                                                     : hs_scan(alone.database, bytes.data() + first, static_cast<unsigned>(last - first),
                                                               0, scratch, foundOne, &found);
        if (status != HS_SUCCESS && status != HS_SCAN_TERMINATED) {
            failed_ = true;
            return MarkerReach::beyond;
        }
        reach = found ? MarkerReach::inside : MarkerReach::nothing;
    }
    return reach;
}

void RedactionGate::Scan::scanAlone(std::size_t rule) const {
    const Database& d = *database_;
    const Database::Alone& alone = d.alone[rule];
    const std::uint32_t asked = asked_[rule];
    asked_[rule] = replacements_;
    // Where every stretch is a marker that no match of the rule can hold a character of, it
    // still cannot match (markers of one kind or two, by the hundred in a text of labels).
    if (!touchedUnmarked_) {
        bool held = false;
        for (const std::uint32_t marker : touchedMarkers_) {
            held = reachOf(rule, marker) != MarkerReach::nothing;
            if (failed_) return;
            if (held) break;
        }
        if (!held) {
            wholeMay_[rule] = false;
            return;
        }
    }
    // A match that was not there when the rule was last asked holds a character of a marker
    // placed since, and every character of it is one the expression can hold: it lies in a
    // stretch of such characters that holds such a character of a newer marker. The stretches,
    // merged; a byte the expression cannot hold ends each.
    const std::bitset<256>& holds = alone.holds;
    const auto* bytes = reinterpret_cast<const unsigned char*>(projection_.data());
    const std::size_t length = projection_.size();
    std::vector<std::pair<std::size_t, std::size_t>>& windows = workspace_->aloneWindows;
    windows.clear();
    // Past half the text, it is scanned whole.
    const std::size_t most = length / 2;
    std::size_t total = 0;
    // An expression split at its line break is asked from the markers' places whatever bytes
    // it holds (below).
    bool whole = holds.all() && !alone.split;
    // What a stretch's marker needs, found once for a run of stretches of the same marker (by
    // the hundred in a text of labels): how far a match holding it reaches, and whether a match
    // split at its line break holds it only after the break.
    std::uint32_t knownMarker = noMarker;
    MarkerReach knownReach = MarkerReach::unknown;
    bool onlyAfterBreak = false;
    for (const Touched& touched : touched_) {
        if (whole) break;
        if (touched.replacement <= asked) continue;
        if (touched.marker != noMarker) {
            if (touched.marker != knownMarker) {
                knownReach = reachOf(rule, touched.marker);
                if (failed_) return;
                knownMarker = touched.marker;
                onlyAfterBreak = alone.split && !alone.split->head[static_cast<unsigned char>(markers_[touched.marker].back())];
            }
            const MarkerReach reach = knownReach;
            if (reach == MarkerReach::nothing) continue;
            if (reach == MarkerReach::inside) {
                wholeMay_[rule] = true;
                return;
            }
        }
        const std::size_t floor = windows.empty() ? 0 : windows.back().second;
        const auto add = [&](std::size_t from, std::size_t to) {
            if (!windows.empty() && from <= windows.back().second) {
                total += to - windows.back().second;
                windows.back().second = to;
            } else {
                total += to - from;
                windows.emplace_back(from, to);
            }
            whole = total > most;
        };
        // Split at its line break, the expression holds a marker only after it, where the
        // marker's last character cannot be part of what comes before: in the run from a line
        // start over blanks, then over value characters up to the marker. The match runs from
        // the line before to where the value characters after the marker end. A character beyond
        // ASCII among the value characters may be the line break itself.
        if (touched.marker != noMarker && onlyAfterBreak) {
            const Database::Alone::LineSplit& split = *alone.split;
            // The byte of a character beyond ASCII stands for a line break only where the text
            // holds one there.
            const auto breaksAt = [&](std::size_t c) {
                return split.breaks[bytes[c]] && (bytes[c] != static_cast<unsigned char>(nonASCII) || breaksLineBeyondASCII(c));
            };
            std::size_t start = touched.from;
            bool breakInValue = false;
            for (; start > 0 && split.value[bytes[start - 1]]; --start) breakInValue = breakInValue || breaksAt(start - 1);
            while (start > 0 && split.lead[bytes[start - 1]]) --start;
            if (!breakInValue && (start == 0 || !breaksAt(start - 1))) continue;
            std::size_t from = start > 0 ? start - 1 : 0, to = touched.from;
            // A carriage return and a line feed are one break; the line before ends at a line
            // break of ASCII (one beyond ASCII may be a letter of it).
            if (from > floor && bytes[from] == '\n' && bytes[from - 1] == '\r') --from;
            while (from > floor && !(split.breaks[bytes[from - 1]] && bytes[from - 1] != static_cast<unsigned char>(nonASCII))) --from;
            while (to < length && split.value[bytes[to]]) ++to;
            add(std::max(from, floor), std::max(to, floor));
            continue;
        }
        // From the first character of the stretch the expression can hold to the last.
        std::size_t from = std::max(touched.from, floor), to = std::max(touched.to, floor);
        while (from < to && !holds[bytes[from]]) ++from;
        while (to > from && !holds[bytes[to - 1]]) --to;
        if (from == to) continue;
        while (from > floor && holds[bytes[from - 1]]) --from;
        while (to < length && holds[bytes[to]]) ++to;
        add(from, to);
    }
    if (!whole && windows.empty()) {
        wholeMay_[rule] = false;
        return;
    }
    // Several windows are joined, each followed by the byte that ends it (one the expression
    // cannot hold, so no match runs from one into the next), and scanned in one go.
    const char* scanned = projection_.data();
    std::size_t scannedLength = length;
    if (!whole && windows.size() == 1) {
        scanned += windows[0].first;
        scannedLength = windows[0].second - windows[0].first;
    } else if (!whole) {
        std::string& joined = workspace_->joined;
        joined.clear();
        for (const auto& [from, to] : windows) joined.append(projection_, from, std::min(to + 1, length) - from);
        scanned = joined.data();
        scannedLength = joined.size();
    }
    hs_scratch_t* scratch = scratchFor(alone.database, alone.id, true);
    bool found = false;
    const hs_error_t status =
        scratch == nullptr ? HS_INVALID
                           : hs_scan(alone.database, scanned, static_cast<unsigned>(scannedLength), 0, scratch, foundOne, &found);
    if (status != HS_SUCCESS && status != HS_SCAN_TERMINATED) failed_ = true;
    wholeMay_[rule] = found;
}

RedactionGate::Scan RedactionGate::scan(std::u16string_view text) const {
    const Database& d = *database_;
    Scan s(d);
    s.text_ = text;
    s.ends_.resize(d.ruleCount);
    if (text.size() >= std::numeric_limits<std::uint32_t>::max() / 2) {
        s.failed_ = true;
        return s;
    }
    // One byte per character; anything beyond ASCII becomes 0x80, the fullwidth opening bracket 0x81.
    s.projection_.resize(text.size());
    char* const projected = s.projection_.data();
    std::size_t length = 0;
    const CaseFolding& folding = CaseFolding::shared();
    s.onlyASCII_ = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A run of ASCII, found eight units at a time and copied in one go.
        static constexpr ASCIIRuns::CharacterClass ascii{false, std::u16string_view(u"\x00\x7F", 2), u""};
        const std::size_t runEnd = ASCIIRuns::runEnd(text, i, ascii);
        std::transform(text.begin() + static_cast<std::ptrdiff_t>(i), text.begin() + static_cast<std::ptrdiff_t>(runEnd),
                       projected + length, [](char16_t unit) { return static_cast<char>(unit); });
        length += runEnd - i;
        i = runEnd;
        if (i == text.size()) break;
        const char16_t unit = text[i];
        UChar32 c = unit;
        if (U16_IS_LEAD(unit) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
            c = U16_GET_SUPPLEMENTARY(unit, text[i + 1]);
            s.pairUnits_.push_back(i);
            s.pairCharacters_.push_back(length);
            ++i;
        }
        if (!s.hazard_ && RedactionCatalog::foldsToASCIILetters(static_cast<char32_t>(c))) s.hazard_ = true;
        if (c < 0x10000 && folding.expands[c]) s.expands_ = true;
        s.onlyASCII_ = false;
        projected[length++] = projectedBeyondASCII(static_cast<char32_t>(c));
    }
    s.projection_.resize(length);
    // The first stretch alone first: a text full of pieces shows it there, and is then scanned
    // for the whole expressions without the rest of it scanned for pieces. The rest is scanned
    // from where a piece ending after the stretch can start.
    Scan::Outcome outcome = Scan::Outcome::tooMany;
    std::size_t reported = 0;
    if (d.pieces != nullptr && length > 2 * probedStretch) {
        outcome = s.scanPieces(0, probedStretch, 0, s.ends_, &reported);
        if (outcome == Scan::Outcome::done) {
            outcome = s.scanPieces(probedStretch - std::min(probedStretch, d.widest), length, 0, s.ends_, &reported, probedStretch);
        }
    } else if (d.pieces != nullptr) {
        outcome = s.scanPieces(0, length, 0, s.ends_, &reported);
    }
    if (outcome == Scan::Outcome::failed) {
        s.failed_ = true;  // a failed scan rules nothing out
    } else if (outcome == Scan::Outcome::tooMany) {
        s.dense_ = true;
        std::vector<std::vector<Scan::Hit>>(d.ruleCount).swap(s.ends_);
        s.wholeMay_.assign(d.ruleCount, false);
        s.scanWhole(0);
        s.findFollowed();
    }
    putInOrder(s.ends_);
    return s;
}

std::vector<bool> RedactionGate::mayMatch(std::u16string_view text) const {
    const Scan s = scan(text);
    std::vector<bool> may(database_->ruleCount);
    for (std::size_t r = 0; r < may.size(); ++r) may[r] = s.mayMatch(r);
    return may;
}

std::size_t RedactionGate::Scan::unitOf(std::size_t character) const {
    return character + static_cast<std::size_t>(std::lower_bound(pairCharacters_.begin(), pairCharacters_.end(), character) -
                                                pairCharacters_.begin());
}

std::size_t RedactionGate::Scan::characterOf(std::size_t unit) const {
    return unit - static_cast<std::size_t>(std::lower_bound(pairUnits_.begin(), pairUnits_.end(), unit) - pairUnits_.begin());
}

bool RedactionGate::Scan::breaksLineBeyondASCII(std::size_t character) const {
    const char16_t c = text_[unitOf(character)];
    return c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool RedactionGate::Scan::mayMatch(std::size_t rule) const {
    const Database& d = *database_;
    if (failed_ || (hazard_ && d.caseless[rule])) return true;
    if (dense_) {
        // A followed rule may match only where its pieces stand, and where its whole expression
        // says it may.
        if (follows_[rule] && ends_[rule].empty()) return false;
        if (!d.inWhole[rule] || wholeMay_[rule]) return true;
        // A rule that could not match before the last replacements is asked again: alone
        // around the new markers where it can be, else by a scan that answers for every rule.
        if (asked_[rule] != replacements_) {
            if (d.alone[rule].database != nullptr) {
                scanAlone(rule);
            } else {
                scanWhole(0);
            }
            if (failed_) return true;
        }
        return wholeMay_[rule];
    }
    return !d.anchors[rule] || !ends_[rule].empty();
}

std::uint32_t RedactionGate::Scan::notes(std::size_t rule) const {
    const Database& d = *database_;
    const std::size_t first = d.firstNote[rule], count = d.firstNote[rule + 1] - first;
    if (count == 0) return 0;
    const std::uint32_t all = count >= 32 ? ~std::uint32_t{0} : (std::uint32_t{1} << count) - 1;
    // Where neither the pieces nor the whole expressions were scanned through, or the rule has
    // no pieces of its own to tell its notes by, every note may stand.
    if (failed_ || first + count > 32 || !d.anchors[rule] || (dense_ ? d.whole == nullptr : d.pieces == nullptr)) return all;
    return ((notes_ | d.notesAlways | (dense_ ? 0 : d.notesUnpieced)) >> first) & all;
}

bool RedactionGate::Scan::pieceEndsBeforeBlank(std::size_t rule, std::vector<std::size_t>& ends) const {
    const Database& d = *database_;
    ends.clear();
    // Where the places of the rule do not come from its pieces (see `startRanges`).
    if (failed_ || !d.anchors[rule] || (hazard_ && d.caseless[rule]) || (dense_ && !follows_[rule])) return false;
    // The projection holds every character of ASCII as itself: most ends are passed over by one
    // look at it. An end with less than two characters after it has no joining word after it.
    const char* const bytes = projection_.data();
    const std::size_t length = projection_.size();
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    for (const Hit& hit : ends_[rule]) {
        if (hit.end + 1 >= length || !blank(bytes[hit.end])) continue;
        if (const char next = bytes[hit.end + 1]; !blank(next) && (next | 0x20) != 'i' && (next | 0x20) != 'w') continue;
        ends.push_back(pairCharacters_.empty() ? hit.end : unitOf(hit.end));
    }
    if (!std::is_sorted(ends.begin(), ends.end())) std::sort(ends.begin(), ends.end());
    ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
    return true;
}

bool RedactionGate::Scan::confines(std::size_t rule) const {
    return dense_ && !failed_ && follows_[rule] && !(hazard_ && database_->caseless[rule]);
}

std::optional<std::vector<RegexStartRange>> RedactionGate::Scan::startRanges(std::size_t rule) const {
    const Database& d = *database_;
    if (failed_ || !d.anchors[rule] || (hazard_ && d.caseless[rule])) return std::nullopt;
    // In a text too full of pieces, a rule whose pieces are followed starts where they say.
    const bool unfollowed = dense_ && !follows_[rule];
    if (unfollowed) {
        // A rule that walks its own labels, wherever on a line they stand, finds where they begin
        // itself, eight places at a time.
        if (d.walksOwnLabels[rule]) return std::nullopt;
    }
    const RedactionAnchor& anchor = *d.anchors[rule];
    // A rule that offers its own starts is left to them: its hint offers only places it judged,
    // and every word start of a text too full of pieces costs more to find than its own walk.
    if (unfollowed && (!anchor.atWordBoundary || d.ownStarts[rule])) return std::nullopt;
    const std::size_t length = projection_.size();
    std::vector<RegexStartRange> out;
    if (length == 0) return out;

    // The starts as ranges [from, to) of characters, merged. What the places are gathered in
    // is kept for the next call.
    thread_local std::vector<std::pair<std::size_t, std::size_t>> keptCharacters;
    const Reused reusedCharacters(keptCharacters);
    std::vector<std::pair<std::size_t, std::size_t>>& characters = keptCharacters;
    const auto add = [&](std::size_t from, std::size_t to) {
        if (!characters.empty() && from <= characters.back().second) {
            characters.back().second = std::max(characters.back().second, to);
        } else {
            characters.emplace_back(from, to);
        }
    };
    // Too full of pieces to follow them, a text still shows where a boundary may hold.
    if (unfollowed) {
        const std::array<unsigned char, 256>& kinds = wordKinds();
        const auto* bytes = reinterpret_cast<const unsigned char*>(projection_.data());
        // Only where a match may open with the character found there: those characters first,
        // as they are the fewer, and a boundary then where one stands.
        if (const std::optional<std::bitset<128>>& openings = d.openings[rule]) {
            forEachOpening(projection_, *openings, [&](std::size_t p) {
                if (p > 0) {
                    const unsigned char kind = kinds[bytes[p]];
                    if (kind == kinds[bytes[p - 1]] && kind != 2) return;
                    if (anchor.atLineStart && !isLineTerminatorByte(projection_[p - 1])) return;
                }
                add(p, p + 1);
            });
            return confined(anchor, characters);
        }
        unsigned char previous = kinds[bytes[0]];
        add(0, 1);
        for (std::size_t p = 1; p < length; ++p) {
            const unsigned char kind = kinds[bytes[p]];
            if ((kind != previous || kind == 2) && (!anchor.atLineStart || isLineTerminatorByte(projection_[p - 1]))) add(p, p + 1);
            previous = kind;
        }
        return confined(anchor, characters);
    }

    const auto inLead = [&](std::size_t p) {
        const auto b = static_cast<unsigned char>(projection_[p]);
        return b < 128 ? anchor.lead[b] : anchor.leadBeyondASCII;
    };
    // Where a piece starts, earliest and latest; pieces of different lengths ending at one
    // place start out of order.
    struct Piece {
        std::size_t earliest, latest, end;
        bool operator<(const Piece& other) const { return earliest < other.earliest; }
    };
    const auto pieceOf = [&](const Hit& hit) -> std::optional<Piece> {
        const Database::Pattern& pattern = d.patterns[hit.pattern];
        if (hit.end < pattern.min) return std::nullopt;
        return Piece{hit.end > pattern.max ? hit.end - pattern.max : 0, hit.end - pattern.min, hit.end};
    };

    // The earliest start of a lead that ends at `k`, for `k` ascending. A walk that reaches the
    // place the last one set out from goes on where that one ended, so all walks together pass
    // each place once.
    // Leads that run on and on (a text of nothing but key characters) would take longer to
    // walk than searching the whole text does.
    std::size_t walkedFrom = std::string_view::npos, walkedTo = 0;
    std::size_t steps = 0;
    const std::size_t mostSteps = shortestWalkLimit + length / 16;
    const auto leadStart = [&](std::size_t k) {
        const std::size_t floor = anchor.leadMax == RedactionAnchor::unbounded || anchor.leadMax >= k ? 0 : k - anchor.leadMax;
        std::size_t j = k;
        while (j > floor && steps <= mostSteps) {
            if (j == walkedFrom) {
                j = std::max(walkedTo, floor);
                break;
            }
            if (!inLead(j - 1)) break;
            --j;
            ++steps;
        }
        walkedFrom = k;
        walkedTo = j;
        return j;
    };

    // The starts a piece allows, both ends included; before `zone`, the character before each
    // start but the first is one of the lead's. None where it allows none.
    struct Allowed {
        std::size_t low, high, zone;
        bool operator<(const Allowed& other) const { return low < other.low; }
    };
    const auto allowedBy = [&](const Piece& piece) -> std::optional<Allowed> {
        std::size_t low = 0, high = 0, zone = 0;
        if (anchor.fromContext) {
            low = piece.earliest > anchor.before ? piece.earliest - anchor.before : 0;
            high = piece.end + anchor.after;
        } else {
            if (piece.latest < anchor.leadMin) return std::nullopt;
            low = leadStart(piece.earliest);
            high = piece.latest - anchor.leadMin;
            zone = piece.earliest + 1;
        }
        high = std::min(high, length - 1);  // a match takes at least one character
        if (low > high) return std::nullopt;
        return Allowed{low, high, zone};
    };

    // Merged into ranges, in the order of their lowest starts; at line starts only the line
    // starts among them.
    // Inside a lead that holds no line terminator, only its first place can be a line start.
    const bool leadEndsLines =
        anchor.leadBeyondASCII || anchor.lead['\n'] || anchor.lead['\r'] || anchor.lead['\v'] || anchor.lead['\f'];
    const std::array<unsigned char, 256>& kinds = wordKinds();
    std::size_t checkedTo = 0;
    const auto merge = [&](const Allowed& a) {
        if (!anchor.atLineStart && !anchor.atWordBoundary) {
            add(a.low, a.high + 1);
            return;
        }
        const auto consider = [&](std::size_t from, std::size_t to) {
            addWhereAnchorsMayHold(projection_, kinds, anchor.atLineStart, anchor.atWordBoundary, from, to, add);
        };
        std::size_t p = std::max(a.low, checkedTo);
        if (anchor.atLineStart && !leadEndsLines) {
            if (p == a.low && p <= a.high) {
                consider(p, p);
                ++p;
            }
            p = std::max(p, a.zone);
        }
        consider(p, a.high);
        checkedTo = std::max(checkedTo, a.high + 1);
    };

    // The pieces mostly come in order of their earliest starts, and then so do the starts
    // they allow (a later lead's walk ends no earlier): each is merged as it comes. Out of
    // order, they are put in order first.
    const std::vector<Hit>& hits = ends_[rule];
    bool ordered = true;
    std::size_t lastEarliest = 0;
    if (!anchor.fromContext && !anchor.atWordBoundary) {
        // Nothing to hold at a start but its lead, and a line start where the anchor asks for
        // one: the same, in a loop of its own that keeps what it reads in hand (the range being
        // merged, the anchor's lead, the last walk).
        const Database::Pattern* const patterns = d.patterns.data();
        const auto* const bytes = reinterpret_cast<const unsigned char*>(projection_.data());
        // Per byte: whether the lead may hold it.
        std::array<bool, 256> lead{};
        for (std::size_t b = 0; b < lead.size(); ++b) lead[b] = b < 128 ? anchor.lead[b] : anchor.leadBeyondASCII;
        const std::size_t leadMin = anchor.leadMin, leadMax = anchor.leadMax;
        constexpr std::size_t none = std::string_view::npos;
        std::size_t runFrom = none, runTo = 0;
        std::size_t lastFrom = none, lastTo = 0;
        bool tooLong = false;
        for (const Hit& hit : hits) {
            const Database::Pattern& pattern = patterns[hit.pattern];
            const std::size_t end = hit.end;
            if (end < pattern.min) continue;
            const std::size_t earliest = end > pattern.max ? end - pattern.max : 0;
            if (earliest < lastEarliest) {
                ordered = false;
                break;
            }
            lastEarliest = earliest;
            const std::size_t latest = end - pattern.min;
            if (tooLong || latest < leadMin) continue;  // past the walks' limit, only their order counts
            const std::size_t floor = leadMax == RedactionAnchor::unbounded || leadMax >= earliest ? 0 : earliest - leadMax;
            std::size_t j = earliest;
            while (j > floor) {
                if (j == lastFrom) {
                    j = std::max(lastTo, floor);
                    break;
                }
                if (!lead[bytes[j - 1]]) break;
                --j;
                if (++steps > mostSteps) break;
            }
            lastFrom = earliest;
            lastTo = j;
            if (steps > mostSteps) {
                tooLong = true;
                continue;
            }
            const std::size_t high = std::min(latest - leadMin, length - 1);
            if (j > high) continue;
            const auto addRange = [&](std::size_t from, std::size_t to) {
                if (runFrom != none && from <= runTo) {
                    runTo = std::max(runTo, to);
                } else {
                    if (runFrom != none) characters.emplace_back(runFrom, runTo);
                    runFrom = from;
                    runTo = to;
                }
            };
            if (!anchor.atLineStart) {
                addRange(j, high + 1);
                continue;
            }
            std::size_t p = std::max(j, checkedTo);
            if (!leadEndsLines) {
                if (p == j) {
                    if (p == 0 || isLineTerminatorByte(static_cast<char>(bytes[p - 1]))) addRange(p, p + 1);
                    ++p;
                }
                p = std::max(p, earliest + 1);
            }
            forEachLineStart(projection_, p, high, [&](std::size_t start) { addRange(start, start + 1); });
            checkedTo = std::max(checkedTo, high + 1);
        }
        if (ordered && runFrom != none) characters.emplace_back(runFrom, runTo);
    } else {
        for (std::size_t h = 0; h < hits.size(); ++h) {
            const std::optional<Piece> piece = pieceOf(hits[h]);
            if (!piece) continue;
            if (piece->earliest < lastEarliest) {
                ordered = false;
                break;
            }
            lastEarliest = piece->earliest;
            if (steps > mostSteps) {
                // Too long to walk, unless the pieces' order (as in the road below) says otherwise:
                // the rest need only be found in order.
                for (++h; h < hits.size() && ordered; ++h) {
                    const std::optional<Piece> next = pieceOf(hits[h]);
                    if (!next) continue;
                    ordered = next->earliest >= lastEarliest;
                    lastEarliest = next->earliest;
                }
                if (ordered) return std::nullopt;
                break;
            }
            if (const std::optional<Allowed> a = allowedBy(*piece)) merge(*a);
        }
    }
    if (ordered) {
        if (steps > mostSteps) return std::nullopt;
        return confined(anchor, characters);
    }

    characters.clear();
    walkedFrom = std::string_view::npos;
    walkedTo = 0;
    steps = 0;
    checkedTo = 0;
    thread_local std::vector<Piece> keptPieces;
    const Reused reusedPieces(keptPieces);
    std::vector<Piece>& pieces = keptPieces;
    for (const Hit& hit : hits) {
        if (const std::optional<Piece> piece = pieceOf(hit)) pieces.push_back(*piece);
    }
    std::sort(pieces.begin(), pieces.end());
    thread_local std::vector<Allowed> keptAllowed;
    const Reused reusedAllowed(keptAllowed);
    std::vector<Allowed>& allowed = keptAllowed;
    for (const Piece& piece : pieces) {
        if (const std::optional<Allowed> a = allowedBy(piece)) allowed.push_back(*a);
    }
    if (steps > mostSteps) return std::nullopt;
    if (!std::is_sorted(allowed.begin(), allowed.end())) std::sort(allowed.begin(), allowed.end());
    for (const Allowed& a : allowed) merge(a);
    return confined(anchor, characters);
}

std::optional<std::vector<RegexStartRange>> RedactionGate::Scan::confined(
    const RedactionAnchor& anchor, const std::vector<std::pair<std::size_t, std::size_t>>& characters) const {
    // Starts everywhere are no confinement: the rule then searches the whole text, as fast.
    const std::size_t length = projection_.size();
    if (characters.size() == 1 && characters[0].first == 0 && characters[0].second == length) return std::nullopt;
    std::vector<RegexStartRange> out;
    out.reserve(characters.size());
    // In a text without pairs, a character's place is its unit's.
    if (pairCharacters_.empty()) {
        if (const std::optional<std::size_t> longest = anchor.longestMatch) {
            for (const auto& [from, to] : characters) out.push_back({from, to, std::min(length, to - 1 + *longest)});
        } else {
            for (const auto& [from, to] : characters) out.push_back({from, to, std::string_view::npos});
        }
        return out;
    }
    // The ranges ascend, and so do their reaches: the pairs before each place are counted on
    // from those before the last.
    std::size_t pairs = 0, pairsBeforeReach = 0;
    const auto unitAt = [&](std::size_t character, std::size_t& before) {
        while (before < pairCharacters_.size() && pairCharacters_[before] < character) ++before;
        return character + before;
    };
    for (const auto& [from, to] : characters) {
        RegexStartRange range{unitAt(from, pairs), unitAt(to, pairs), std::string_view::npos};
        if (anchor.longestMatch) range.reach = unitAt(std::min(length, to - 1 + *anchor.longestMatch), pairsBeforeReach);
        out.push_back(range);
    }
    return out;
}

void RedactionGate::Scan::replace(std::u16string_view text, const std::vector<TextRange>& replaced, std::u16string_view marker,
                                  std::size_t firstRule) {
    const Database& d = *database_;
    text_ = text;
    if (!dense_) {
        for (std::size_t r = 0; r < std::min(firstRule, ends_.size()); ++r) std::vector<Hit>().swap(ends_[r]);
    }
    if (failed_ || replaced.empty()) return;
    if (std::any_of(marker.begin(), marker.end(), [](char16_t c) { return c >= 0x80; })) {
        failed_ = true;
        return;
    }

    // Where each replacement stands before and after, the pairs that stay, and the projection
    // with the markers in place.
    if (!workspace_) workspace_.reset(Workspace::take());
    Workspace& work = *workspace_;
    using Change = Workspace::Change;
    std::vector<Change>& changes = work.changes;
    changes.clear();
    changes.reserve(replaced.size());
    std::vector<std::size_t>& pairUnits = work.pairUnits;
    std::vector<std::size_t>& pairCharacters = work.pairCharacters;
    pairUnits.clear();
    pairCharacters.clear();
    std::size_t pair = 0;
    std::int64_t unitShift = 0, characterShift = 0;
    const auto keepPairsBefore = [&](std::size_t unit) {
        for (; pair < pairUnits_.size() && pairUnits_[pair] < unit; ++pair) {
            pairUnits.push_back(static_cast<std::size_t>(static_cast<std::int64_t>(pairUnits_[pair]) + unitShift));
            pairCharacters.push_back(static_cast<std::size_t>(static_cast<std::int64_t>(pairCharacters_[pair]) + characterShift));
        }
    };
    for (const TextRange& range : replaced) {
        const std::size_t from = characterOf(range.location), to = characterOf(range.end());
        keepPairsBefore(range.location);
        while (pair < pairUnits_.size() && pairUnits_[pair] < range.end()) ++pair;
        const auto newFrom = static_cast<std::size_t>(static_cast<std::int64_t>(from) + characterShift);
        changes.push_back({from, to, newFrom, newFrom + marker.size(), 0});
        unitShift += static_cast<std::int64_t>(marker.size()) - static_cast<std::int64_t>(range.length);
        characterShift += static_cast<std::int64_t>(marker.size()) - static_cast<std::int64_t>(to - from);
    }
    keepPairsBefore(std::numeric_limits<std::size_t>::max());
    pairUnits_.swap(pairUnits);
    pairCharacters_.swap(pairCharacters);
    std::string& markerBytes = work.marker;
    markerBytes.resize(marker.size());
    std::transform(marker.begin(), marker.end(), markerBytes.begin(), [](char16_t c) { return static_cast<char>(c); });
    if (changes.size() * unitsPerMarkerProjectedAnew >= text.size()) {
        std::size_t replacedLength = 0;
        for (const Change& change : changes) replacedLength += change.oldTo - change.oldFrom;
        const std::size_t characters = projection_.size() - replacedLength + changes.size() * marker.size();
        if (projectAnew(text, projection_) != characters || characters + pairUnits_.size() != text.size()) {
            failed_ = true;  // not the text the replacements describe
            return;
        }
    } else {
        spliceMarkers(
            projection_, changes.size(), [&changes](std::size_t k) { return std::pair(changes[k].oldFrom, changes[k].oldTo); },
            std::string_view(markerBytes), work.projection);
        if (unitOf(projection_.size()) != text.size()) {
            failed_ = true;  // not the text the replacements describe
            return;
        }
    }
    if (dense_) {
        // A rule that may match still may: one that could not is asked again when it is asked,
        // where the markers are. The stretches that hold markers move along; one that a
        // replacement runs into grows over its marker.
        ++replacements_;
        auto known = std::find(markers_.begin(), markers_.end(), markerBytes);
        if (known == markers_.end()) {
            markers_.push_back(markerBytes);
            markerReach_.emplace_back(d.ruleCount, MarkerReach::unknown);
            known = markers_.end() - 1;
        }
        const auto markerIndex = static_cast<std::uint32_t>(known - markers_.begin());
        std::vector<Touched>& touched = work.touched;
        touched.clear();
        touched.reserve(touched_.size() + changes.size());
        // Stretches that meet are merged, and are then no one marker.
        const auto add = [&touched](std::size_t from, std::size_t to, std::uint32_t replacement, std::uint32_t which) {
            if (!touched.empty() && from <= touched.back().to) {
                touched.back().from = std::min(touched.back().from, from);
                touched.back().to = std::max(touched.back().to, to);
                touched.back().replacement = std::max(touched.back().replacement, replacement);
                touched.back().marker = noMarker;
            } else {
                touched.push_back({from, to, replacement, which});
            }
        };
        // A replacement by nothing joins the characters on either side of it: a match new
        // there holds both.
        const auto addChange = [&](const Change& change) {
            if (marker.empty()) {
                add(change.newFrom > 0 ? change.newFrom - 1 : 0, std::min(change.newFrom + 1, projection_.size()), replacements_, noMarker);
            } else {
                add(change.newFrom, change.newTo, replacements_, markerIndex);
            }
        };
        // Where a place of the text before stands now: a start inside a replaced range at its
        // marker's start, an end inside one at its marker's end.
        std::size_t c = 0;
        const auto moved = [&changes, &c](std::size_t at, bool end) {
            while (c < changes.size() && (end ? changes[c].oldTo < at : changes[c].oldTo <= at)) ++c;
            std::int64_t shift = 0;
            if (c > 0) shift = static_cast<std::int64_t>(changes[c - 1].newTo) - static_cast<std::int64_t>(changes[c - 1].oldTo);
            if (c < changes.size() && (end ? changes[c].oldFrom < at : changes[c].oldFrom <= at)) {
                return end ? changes[c].newTo : changes[c].newFrom;
            }
            return static_cast<std::size_t>(static_cast<std::int64_t>(at) + shift);
        };
        std::size_t next = 0;
        for (std::size_t i = 0; i < touched_.size();) {
            // The stretches that end before the next replacement starts (past those that end at
            // or before the first of them starts) all move by the same shift.
            while (c < changes.size() && changes[c].oldTo <= touched_[i].from) ++c;
            const std::size_t nextFrom = c < changes.size() ? changes[c].oldFrom : std::numeric_limits<std::size_t>::max();
            if (touched_[i].to < nextFrom) {
                const std::int64_t shift =
                    c > 0 ? static_cast<std::int64_t>(changes[c - 1].newTo) - static_cast<std::int64_t>(changes[c - 1].oldTo) : 0;
                for (; i < touched_.size() && touched_[i].to < nextFrom; ++i) {
                    const Touched& old = touched_[i];
                    const auto from = static_cast<std::size_t>(static_cast<std::int64_t>(old.from) + shift);
                    for (; next < changes.size() && changes[next].newFrom < from; ++next) addChange(changes[next]);
                    add(from, static_cast<std::size_t>(static_cast<std::int64_t>(old.to) + shift), old.replacement, old.marker);
                }
                continue;
            }
            const Touched& old = touched_[i++];
            // The new markers that stand before it, in order (the stretches ascend, and so
            // does the search for the replacement each place meets).
            const std::size_t from = moved(old.from, false), to = moved(old.to, true);
            for (; next < changes.size() && changes[next].newFrom < from; ++next) addChange(changes[next]);
            // One a replacement ran into grew (and meets the new marker).
            add(from, std::max(from, to), old.replacement, to - from == old.to - old.from ? old.marker : noMarker);
        }
        for (; next < changes.size(); ++next) addChange(changes[next]);
        touched_.swap(touched);
        // The markers in the order the stretches first hold them, each told at once by a mark
        // per marker placed so far.
        touchedMarkers_.clear();
        touchedUnmarked_ = false;
        std::vector<unsigned char>& listed = work.listedMarkers;
        listed.assign(markers_.size(), 0);
        for (const Touched& stretch : touched_) {
            if (stretch.marker == noMarker) {
                touchedUnmarked_ = true;
                break;
            }
            if (listed[stretch.marker] == 0) {
                listed[stretch.marker] = 1;
                touchedMarkers_.push_back(stretch.marker);
            }
        }
        // The followed rules from `firstRule` on follow. An earlier one is judged from now on as
        // the others are (its whole expression said it may match): a text too full of pieces
        // is not scanned again for a further pass.
        if (!followed_.empty() && followed_.front() < firstRule) unfollowBefore(firstRule);
        if (!followed_.empty() && movePieces(marker, firstRule, true) != Outcome::done) failed_ = true;
        return;
    }
    if (movePieces(marker, firstRule, false) != Outcome::done) failed_ = true;
}

RedactionGate::Scan::Outcome RedactionGate::Scan::movePieces(std::u16string_view marker, std::size_t firstRule, bool followedOnly) {
    const Database& d = *database_;
    Workspace& work = *workspace_;
    using Change = Workspace::Change;
    std::vector<Change>& changes = work.changes;
    // Pieces away from every replacement stay and move along; those that may touch one are
    // dropped and found again by scanning the text around each marker.
    const std::size_t reach = followedOnly ? followReach_ : d.widestFrom[std::min(firstRule, d.ruleCount)];
    // How far the widest piece that may hold the byte reaches, of the rules whose pieces move.
    const auto reachOver = [&](char16_t unit) {
        const auto b = static_cast<std::size_t>(unit);
        if (!followedOnly) return d.widestOver[std::min(firstRule, d.ruleCount) * 128 + b];
        std::size_t widest = 0;
        for (const std::uint32_t r : followed_) widest = std::max(widest, d.followedWidestOver[r * 128 + b]);
        return widest;
    };
    std::vector<std::size_t>& keptOf = work.kept;
    keptOf.assign(ends_.size(), 0);
    // Per rule, the hits before the first replacement stay where they are; each later one is
    // judged against the last replacement that starts before it ends. One that ends inside the
    // replaced text goes. One that ends after it, nearer than its pattern's width, may have run
    // over the replaced text: it goes, and the window after that marker reaches over where it
    // ended to find what stands there now. Any other needs nothing of the replaced text and
    // moves along; a window that finds it again finds it where it moved to.
    const std::size_t none = std::numeric_limits<std::size_t>::max();
    // A piece that runs over a marker's last character reaches as far after it as the widest
    // pattern whose pieces hold that character.
    const std::size_t reachOn = marker.empty() ? reach : reachOver(marker.back());
    for (Change& change : changes) change.after = reachOn;
    for (std::size_t i = followedOnly ? 0 : firstRule, n = followedOnly ? followed_.size() : ends_.size(); i < n; ++i) {
        const std::size_t r = followedOnly ? followed_[i] : i;
        std::vector<Hit>& ends = ends_[r];
        const auto first = std::partition_point(ends.begin(), ends.end(), [&](const Hit& hit) { return hit.end <= changes[0].oldFrom; });
        std::size_t kept = static_cast<std::size_t>(first - ends.begin()), c = 0;
        std::size_t nextFrom = changes.size() > 1 ? changes[1].oldFrom : none;
        std::size_t oldTo = changes[0].oldTo, newTo = changes[0].newTo;
        const Database::Widths widths = d.widths[r];
        for (auto hit = first; hit != ends.end(); ++hit) {
            const std::size_t end = hit->end;
            if (nextFrom < end) {
                while (nextFrom < end) {
                    ++c;
                    nextFrom = c + 1 < changes.size() ? changes[c + 1].oldFrom : none;
                }
                oldTo = changes[c].oldTo;
                newTo = changes[c].newTo;
            }
            if (end <= oldTo) continue;
            const std::size_t past = end - oldTo;
            if (past < widths.widest && (past < widths.narrowest || past < d.patterns[hit->pattern].width)) {
                changes[c].after = std::max(changes[c].after, past);
                continue;
            }
            ends[kept++] = {static_cast<std::uint32_t>(past + newTo), hit->pattern};
        }
        ends.resize(kept);
        keptOf[r] = kept;
    }
    // A window's pieces that end before its first marker are those kept: the text up to there
    // and the character after it are as they were. A piece that ends after a marker's start and
    // starts before it runs over the marker's first character, which few patterns' pieces hold:
    // the window reaches back only as far as those need.
    const std::size_t reachBack = marker.empty() ? reach : reachOver(marker.front());
    std::vector<Window>& windows = work.windows;
    windows.clear();
    for (const Change& change : changes) {
        const std::size_t from = change.newFrom > reachBack ? change.newFrom - reachBack : 0;
        const std::size_t to = std::min(projection_.size(), change.newTo + change.after);
        if (!windows.empty() && from <= windows.back().to) {
            windows.back().to = std::max(windows.back().to, to);
        } else {
            windows.push_back({from, to, change.newFrom});
        }
    }
    // Where each window is its marker alone (nothing before a marker runs into it, nothing
    // after it reaches back), the windows hold the same bytes: the marker is scanned once.
    const auto alone = [&](const Window& window) { return window.to - window.from == marker.size() && window.kept == window.from; };
    const bool markersAlone = windows.size() > 1 && std::all_of(windows.begin(), windows.end(), alone);
    Outcome outcome = Outcome::done;
    if (markersAlone) {
        outcome = scanMarkers(windows, firstRule, followedOnly);
    } else if (!marker.empty() && reachBack == 0 && windows.size() > 2 && std::count_if(windows.begin(), windows.end(), alone) > 1) {
        // Where no piece may hold a marker's first character, every window opens with a marker
        // and no piece runs into a window from before it: each finds what it holds alone,
        // wherever it stands in the joined scan. The markers alone are then scanned once and
        // the others joined, as before; the last of those is followed by what followed it
        // there (a window's marker), so that a piece that ends with it is judged as it was.
        std::vector<Window>& markers = work.markerWindows;
        std::vector<Window>& others = work.otherWindows;
        markers.clear();
        others.clear();
        for (const Window& window : windows) (alone(window) ? markers : others).push_back(window);
        const bool othersLast = !alone(windows.back());
        outcome = scanMarkers(markers, firstRule, followedOnly);
        if (outcome == Outcome::done) {
            outcome = scanWindows(others, firstRule, followedOnly, othersLast ? std::string_view() : std::string_view(work.marker));
        }
    } else {
        outcome = scanWindows(windows, firstRule, followedOnly);
    }
    if (outcome != Outcome::done) return outcome;
    // What the windows found stands after what each rule kept: merged into it, from the back.
    // A window finds again the pieces near its marker that moved along.
    std::vector<Hit>& found = work.found;
    const auto before = [](const Hit& x, const Hit& y) { return x.end != y.end ? x.end < y.end : x.pattern < y.pattern; };
    const auto same = [](const Hit& x, const Hit& y) { return x.end == y.end && x.pattern == y.pattern; };
    for (std::size_t i = followedOnly ? 0 : firstRule, n = followedOnly ? followed_.size() : ends_.size(); i < n; ++i) {
        const std::size_t r = followedOnly ? followed_[i] : i;
        std::vector<Hit>& ends = ends_[r];
        const std::size_t kept = keptOf[r];
        const auto tail = ends.begin() + static_cast<std::ptrdiff_t>(kept);
        if (ends.size() == kept) continue;
        if (!std::is_sorted(tail, ends.end(), before)) std::sort(tail, ends.end(), before);
        if (kept > 0 && before(ends[kept], ends[kept - 1])) {
            found.assign(tail, ends.end());
            std::size_t a = kept, b = found.size(), out = ends.size();
            while (b > 0) ends[--out] = a > 0 && before(found[b - 1], ends[a - 1]) ? ends[--a] : found[--b];
        }
        ends.erase(std::unique(ends.begin(), ends.end(), same), ends.end());
    }
    return Outcome::done;
}

}  // namespace daxel
