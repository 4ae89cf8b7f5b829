#include "DaxelCore/Redaction/RedactionAnchor.hpp"

#include "DaxelCore/Redaction/RedactionCatalog.hpp"
#include "DaxelCore/Support/Regex.hpp"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <vector>

namespace daxel {

namespace {

constexpr std::size_t unbounded = RedactionAnchor::unbounded;

/// Counted repeats a prefix keeps at most; a longer one is cut to this many (every match of
/// the longer one begins with them), which keeps the gate's automata small.
constexpr std::size_t longestPrefixRepeat = RedactionAnchor::longestRepeat;

std::size_t plus(std::size_t a, std::size_t b) { return a == unbounded || b == unbounded ? unbounded : a + b; }

std::size_t times(std::size_t count, std::size_t length) {
    if (count == 0 || length == 0) return 0;
    if (count == unbounded || length == unbounded) return unbounded;
    return count * length;
}

struct Node;
using Sequence = std::vector<Node>;

/// One item of an expression: a character, a set, a group or something of no width (an
/// anchor, a boundary, a look-around), with its repeat count.
struct Node {
    enum class Kind { character, set, group, zeroWidth };
    Kind kind = Kind::character;
    /// A character or set as written ("a", "\\.", "[A-Z]", "\\s", ".").
    std::string source;
    std::vector<Sequence> alternatives;
    bool lineStart = false;
    std::size_t minCount = 1;
    std::size_t maxCount = 1;
    /// The length of one repetition.
    std::size_t atomMin = 0;
    std::size_t atomMax = 0;

    std::size_t min() const { return times(minCount, atomMin); }
    std::size_t max() const { return times(maxCount, atomMax); }
};

bool isASCIILetterOrDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool isQuantifierStart(char c) { return c == '*' || c == '+' || c == '?' || c == '{'; }

/// Reads the part of ICU's syntax the catalogue uses; anything else makes it fail.
class Parser {
public:
    explicit Parser(std::string_view pattern) : p_(pattern) {}

    bool failed = false;
    std::size_t at = 0;

    /// Alternatives up to a closing parenthesis or the end.
    std::vector<Sequence> alternation() {
        std::vector<Sequence> out(1);
        while (!failed && at < p_.size() && p_[at] != ')') {
            if (p_[at] == '|') {
                ++at;
                out.emplace_back();
                continue;
            }
            std::optional<Node> node = item();
            if (!node) {
                failed = true;
                break;
            }
            out.back().push_back(std::move(*node));
        }
        return out;
    }

private:
    std::string_view p_;
    /// How many look-arounds the reading is inside: what they hold is no piece of the anchor.
    int lookarounds_ = 0;

    std::optional<Node> item() {
        std::optional<Node> node = atom();
        if (!node || at >= p_.size() || !isQuantifierStart(p_[at])) return node;
        if (node->kind == Node::Kind::zeroWidth || !quantifier(*node)) return std::nullopt;
        return node;
    }

    bool quantifier(Node& node) {
        const char c = p_[at];
        if (c == '{') {
            const std::size_t close = p_.find('}', at);
            if (close == std::string_view::npos) return false;
            const std::string_view body = p_.substr(at + 1, close - at - 1);
            const std::size_t comma = body.find(',');
            const auto low = repeatCount(body.substr(0, comma));
            if (!low) return false;
            std::optional<std::size_t> high = low;
            if (comma != std::string_view::npos) high = comma + 1 == body.size() ? unbounded : repeatCount(body.substr(comma + 1));
            if (!high || *high < *low) return false;
            node.minCount = *low;
            node.maxCount = *high;
            at = close + 1;
        } else {
            node.minCount = c == '+' ? 1 : 0;
            node.maxCount = c == '?' ? 1 : unbounded;
            ++at;
        }
        // A lazy repeat matches the same strings; a possessive one or a second quantifier is
        // not read.
        if (at < p_.size() && p_[at] == '?') ++at;
        return at >= p_.size() || !isQuantifierStart(p_[at]);
    }

    std::optional<Node> atom() {
        const char c = p_[at];
        Node node;
        if (static_cast<unsigned char>(c) >= 0x80) {
            // A letter beyond ASCII ("ñ" of a word), read as the one-member set it is: the
            // gate's projection shows every such character the same.
            std::size_t end = at + 1;
            while (end < p_.size() && (static_cast<unsigned char>(p_[end]) & 0xC0) == 0x80) ++end;
            if ((static_cast<unsigned char>(c) & 0xC0) != 0xC0 || end - at > 4) return std::nullopt;
            node.kind = Node::Kind::set;
            node.source = std::string(p_.substr(at, end - at));
            at = end;
            return node;
        }
        switch (c) {
            case '(': return group();
            case '[': return set();
            case '\\': return escape();
            case '.':
                node.kind = Node::Kind::set;
                node.source = ".";
                ++at;
                return node;
            case '^':
            case '$':
                node.kind = Node::Kind::zeroWidth;
                node.lineStart = c == '^';
                ++at;
                return node;
            case '*':
            case '+':
            case '?':
            case '{':
            case '}':
            case ']': return std::nullopt;
            default:
                node.source = std::string(1, c);
                ++at;
                return node;
        }
    }

    std::optional<Node> group() {
        std::size_t open = at + 1;
        bool zeroWidth = false;
        const std::string_view rest = p_.substr(open);
        if (rest.starts_with("?:")) {
            open += 2;
        } else if (rest.starts_with("?=") || rest.starts_with("?!")) {
            open += 2;
            zeroWidth = true;
        } else if (rest.starts_with("?<=") || rest.starts_with("?<!")) {
            open += 3;
            zeroWidth = true;
        } else if (rest.starts_with("?<")) {
            // A named group.
            const std::size_t close = p_.find('>', open);
            if (close == std::string_view::npos || close == open + 2) return std::nullopt;
            for (std::size_t k = open + 2; k < close; ++k) {
                if (!isASCIILetterOrDigit(p_[k])) return std::nullopt;
            }
            open = close + 1;
        } else if (rest.starts_with("?>")) {
            // An atomic group is read as a plain one, whose matches it holds.
            open += 2;
        } else if (rest.starts_with("?")) {
            // A group matched case-sensitively ("(?-i:[a-z])") is read as a plain group: what it
            // matches with the expression's options is no less than with its own. Other options
            // and the like are not read.
            if (!rest.starts_with("?-i:")) return std::nullopt;
            open += 4;
        }
        at = open;
        Node node;
        node.kind = zeroWidth ? Node::Kind::zeroWidth : Node::Kind::group;
        lookarounds_ += zeroWidth ? 1 : 0;
        node.alternatives = alternation();
        lookarounds_ -= zeroWidth ? 1 : 0;
        if (failed || at >= p_.size() || p_[at] != ')') return std::nullopt;
        ++at;
        if (zeroWidth) node.alternatives.clear();
        return node;
    }

    /// A set as written, but for its characters written by their number, which it holds
    /// written plainly (the rest of the reading, and the gate, know no numbers).
    std::optional<Node> set() {
        std::size_t j = at + 1;
        if (j < p_.size() && p_[j] == '^') ++j;
        if (j < p_.size() && p_[j] == ']') return std::nullopt;
        std::string source(p_.substr(at, j - at));
        for (; j < p_.size() && p_[j] != ']'; ++j) {
            const char k = p_[j];
            if (static_cast<unsigned char>(k) >= 0x80 || k == '[') return std::nullopt;  // ICU's set operations
            if (k != '\\') {
                source += k;
                continue;
            }
            if (j + 1 == p_.size()) return std::nullopt;
            const char e = p_[j + 1];
            if (e == 'x') {
                // Beyond ASCII, as a character written as it is, the set is not read.
                const std::optional<NumberedCharacter> numbered = numberedCharacter(j);
                const std::optional<std::string> plain = numbered ? plainlyWritten(numbered->c, true) : std::nullopt;
                if (!plain) return std::nullopt;
                source += *plain;
                j = numbered->end - 1;
                continue;
            }
            // Inside a look-around, which gives no piece, a property ("\p{Mn}") or a unit by its
            // number ("\u00AD") is one more member of the set.
            if (lookarounds_ > 0 && (e == 'p' || e == 'P') && j + 2 < p_.size() && p_[j + 2] == '{') {
                const std::size_t close = p_.find('}', j + 1);
                if (close == std::string_view::npos) return std::nullopt;
                source.append(p_.substr(j, close + 1 - j));
                j = close;
                continue;
            }
            if (lookarounds_ > 0 && e == 'u' && j + 5 < p_.size() && std::all_of(p_.begin() + static_cast<std::ptrdiff_t>(j) + 2, p_.begin() + static_cast<std::ptrdiff_t>(j) + 6,
                                                               [](char h) { return std::isxdigit(static_cast<unsigned char>(h)) != 0; })) {
                source.append(p_.substr(j, 6));
                j += 5;
                continue;
            }
            if (isASCIILetterOrDigit(e) && std::string_view("sSdDwWhvnrtf").find(e) == std::string_view::npos) return std::nullopt;
            source += k;
            source += e;
            ++j;
        }
        if (j >= p_.size()) return std::nullopt;
        Node node;
        node.kind = Node::Kind::set;
        node.source = source + ']';
        at = j + 1;
        return node;
    }

    struct NumberedCharacter {
        char32_t c;
        std::size_t end;
    };
    /// The character written by its number at `from` ("\\x{F1}", "\\xF1"), and where that ends;
    /// none where the number is not one of a character.
    std::optional<NumberedCharacter> numberedCharacter(std::size_t from) const {
        std::size_t k = from + 2;
        std::string_view digits;
        std::size_t end = 0;
        if (k < p_.size() && p_[k] == '{') {
            const std::size_t close = p_.find('}', k);
            if (close == std::string_view::npos) return std::nullopt;
            digits = p_.substr(k + 1, close - k - 1);
            end = close + 1;
        } else {
            digits = p_.substr(k, 2);
            end = k + 2;
            if (digits.size() != 2) return std::nullopt;
        }
        if (digits.empty() || digits.size() > 6) return std::nullopt;
        char32_t c = 0;
        for (const char d : digits) {
            const int value = d >= '0' && d <= '9' ? d - '0' : d >= 'a' && d <= 'f' ? d - 'a' + 10 : d >= 'A' && d <= 'F' ? d - 'A' + 10 : -1;
            if (value < 0) return std::nullopt;
            c = c * 16 + static_cast<char32_t>(value);
        }
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
        return NumberedCharacter{c, end};
    }

    /// The character as the reading takes it written plainly: a letter or digit of ASCII as it
    /// is, a mark quoted by a backslash, a line feed, carriage return, tab or form feed by its
    /// escape, and outside a set one beyond ASCII as it is in UTF-8. None for other control
    /// characters, and for one beyond ASCII in a set.
    static std::optional<std::string> plainlyWritten(char32_t c, bool inSet) {
        if (c >= 0x80) {
            if (inSet) return std::nullopt;
            std::string out;
            icu::UnicodeString(static_cast<UChar32>(c)).toUTF8String(out);
            return out;
        }
        const char a = static_cast<char>(c);
        switch (a) {
            case '\n': return "\\n";
            case '\r': return "\\r";
            case '\t': return "\\t";
            case '\f': return "\\f";
            default: break;
        }
        if (c < 0x20 || c == 0x7F) return std::nullopt;
        if (isASCIILetterOrDigit(a)) return std::string(1, a);
        return std::string{'\\', a};
    }

    std::optional<Node> escape() {
        if (at + 1 >= p_.size()) return std::nullopt;
        const char e = p_[at + 1];
        Node node;
        if (e == 'x') {
            // A character written by its number, read as if written as it is.
            const std::optional<NumberedCharacter> numbered = numberedCharacter(at);
            const std::optional<std::string> plain = numbered ? plainlyWritten(numbered->c, false) : std::nullopt;
            if (!plain) return std::nullopt;
            // Beyond ASCII, the one-member set a letter written as it is reads as (see `atom`).
            if (numbered->c >= 0x80) node.kind = Node::Kind::set;
            node.source = *plain;
            at = numbered->end;
            return node;
        }
        node.source = std::string(p_.substr(at, 2));
        at += 2;
        if (e == 'b' || e == 'B') {
            node.kind = Node::Kind::zeroWidth;
        } else if (std::string_view("sSdDwWhv").find(e) != std::string_view::npos) {
            node.kind = Node::Kind::set;
        } else if (std::string_view("nrtf").find(e) == std::string_view::npos &&
                   (isASCIILetterOrDigit(e) || static_cast<unsigned char>(e) >= 0x80 || e < ' ')) {
            return std::nullopt;  // classes, properties, references and escapes not read here
        }
        return node;
    }
};

/// The most characters of a text that the character or set as written (see `Node::source`)
/// matches: one, but for a letter beyond ASCII whose case fold is longer, which a caseless match
/// takes in the fold's place ("ß" matches "ss", "İ" matches "i" and U+0307). Read whatever the
/// options: no longer than it is only widens.
std::size_t longestMatchOf(const std::string& source) {
    if (source.empty() || static_cast<unsigned char>(source[0]) < 0x80) return 1;
    icu::UnicodeString folded = icu::UnicodeString::fromUTF8(icu::StringPiece(source.data(), static_cast<int32_t>(source.size())));
    folded.foldCase(U_FOLD_CASE_DEFAULT);
    return std::max<std::size_t>(1, static_cast<std::size_t>(folded.countChar32()));
}

void measure(Node& node) {
    switch (node.kind) {
        case Node::Kind::character:
        case Node::Kind::set:
            node.atomMin = 1;
            node.atomMax = longestMatchOf(node.source);
            return;
        case Node::Kind::zeroWidth: node.atomMin = node.atomMax = 0; return;
        case Node::Kind::group: break;
    }
    node.atomMin = unbounded;
    node.atomMax = 0;
    for (Sequence& alternative : node.alternatives) {
        std::size_t low = 0, high = 0;
        for (Node& item : alternative) {
            measure(item);
            low = plus(low, item.min());
            high = plus(high, item.max());
        }
        node.atomMin = std::min(node.atomMin, low);
        node.atomMax = std::max(node.atomMax, high);
    }
    // A group of look-arounds only takes no room.
    if (node.atomMax == 0) node.kind = Node::Kind::zeroWidth;
}

/// Whether every match of the item starts with a literal character (so it is no lead).
bool startsWithCharacter(const Node& node) {
    if (node.minCount == 0) return false;
    if (node.kind == Node::Kind::character) return true;
    if (node.kind != Node::Kind::group) return false;
    return std::all_of(node.alternatives.begin(), node.alternatives.end(), [](const Sequence& alternative) {
        const auto first = std::find_if(alternative.begin(), alternative.end(),
                                        [](const Node& item) { return item.kind != Node::Kind::zeroWidth; });
        return first != alternative.end() && startsWithCharacter(*first);
    });
}

/// A counted repeat whose counts differ by at most this much becomes one form per count; a
/// wider one goes into a prefix only with its least count.
constexpr std::size_t widestSplitCount = 4;

/// How many literal characters every match of the sequence from `from` on begins with, and
/// whether it is nothing but them.
std::pair<std::size_t, bool> leadingCharacters(const Sequence& sequence, std::size_t from) {
    std::size_t count = 0;
    for (std::size_t k = from; k < sequence.size(); ++k) {
        const Node& node = sequence[k];
        if (node.kind == Node::Kind::zeroWidth) continue;
        std::size_t once = 0;
        bool whole = false;
        if (node.kind == Node::Kind::character) {
            once = 1;
            whole = true;
        } else if (node.kind == Node::Kind::group) {
            once = unbounded;
            whole = true;
            for (const Sequence& alternative : node.alternatives) {
                const auto [characters, literal] = leadingCharacters(alternative, 0);
                once = std::min(once, characters);
                whole = whole && literal;
            }
            // Alternatives of different lengths end in different places.
            whole = whole && node.atomMin == node.atomMax;
        }
        if (once == 0 || node.minCount == 0) return {count, false};
        if (!whole) return {count + once, false};
        count += once * node.minCount;
        if (node.minCount != node.maxCount) return {count, false};
    }
    return {count, true};
}

/// Whether the item goes into a prefix whole: bounded, with no repeat longer than a prefix
/// keeps and none whose counts vary widely.
bool fitsPrefix(const Node& node) {
    if (node.kind == Node::Kind::zeroWidth) return true;
    if (node.maxCount == unbounded || node.maxCount > longestPrefixRepeat) return false;
    if (node.maxCount - node.minCount > widestSplitCount) return false;
    for (const Sequence& alternative : node.alternatives) {
        if (!std::all_of(alternative.begin(), alternative.end(), fitsPrefix)) return false;
    }
    return true;
}

std::string countText(std::size_t low, std::size_t high) {
    if (low == 1 && high == 1) return "";
    std::string out(1, '{');
    out += std::to_string(low);
    if (high != low) out += ',';
    if (high != low && high != unbounded) out += std::to_string(high);
    out += '}';
    return out;
}

std::string sequenceText(const Sequence& sequence);

std::string atomText(const Node& node) {
    if (node.kind != Node::Kind::group) return node.source;
    std::string out = "(?:";
    for (std::size_t k = 0; k < node.alternatives.size(); ++k) {
        if (k > 0) out += '|';
        out += sequenceText(node.alternatives[k]);
    }
    return out + ")";
}

/// A fitting sequence without its look-arounds and anchors, which only widens it.
std::string sequenceText(const Sequence& sequence) {
    std::string out;
    for (const Node& item : sequence) {
        if (item.kind != Node::Kind::zeroWidth) out += atomText(item) + countText(item.minCount, item.maxCount);
    }
    return out;
}

using Piece = RedactionAnchor::Piece;
using Pieces = std::vector<Piece>;

/// At most this many forms of one prefix; beyond it, alternatives stay joined in one form.
constexpr std::size_t mostPieces = 64;

std::size_t shortestOf(const Pieces& pieces) {
    std::size_t low = unbounded;
    for (const Piece& piece : pieces) low = std::min(low, piece.min);
    return pieces.empty() ? 0 : low;
}

/// The forms as one: their alternation.
Piece joined(const Pieces& pieces) {
    if (pieces.size() == 1) return pieces[0];
    Piece out{"(?:", unbounded, 0, {}};
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (k > 0) out.pattern += '|';
        out.pattern += pieces[k].pattern;
        out.min = std::min(out.min, pieces[k].min);
        out.max = std::max(out.max, pieces[k].max);
    }
    out.pattern += ')';
    return out;
}

/// Every form of `head` followed by every form of `tail`.
Pieces followedBy(const Pieces& head, const Pieces& tail) {
    if (head.size() * tail.size() > mostPieces) return followedBy(head, Pieces{joined(tail)});
    Pieces out;
    out.reserve(head.size() * tail.size());
    for (const Piece& h : head) {
        for (const Piece& t : tail) out.push_back({h.pattern + t.pattern, h.min + t.min, h.max + t.max, {}});
    }
    return out;
}

Pieces piecesOfSequence(const Sequence& sequence);

/// The forms of one repetition of a fitting item.
Pieces piecesOfAtom(const Node& node) {
    if (node.kind != Node::Kind::group) return {Piece{node.source, node.atomMin, node.atomMax, {}}};
    Pieces out;
    for (const Sequence& alternative : node.alternatives) {
        const Pieces part = piecesOfSequence(alternative);
        out.insert(out.end(), part.begin(), part.end());
    }
    return out.size() > mostPieces ? Pieces{joined(out)} : out;
}

/// The forms of a fitting item with its count.
Pieces piecesOf(const Node& node) {
    if (node.minCount == 1 && node.maxCount == 1) return piecesOfAtom(node);
    if (node.maxCount - node.minCount <= widestSplitCount && node.maxCount != unbounded) {
        Pieces out;
        for (std::size_t count = node.minCount; count <= node.maxCount; ++count) {
            out.push_back({count == 0 ? "" : atomText(node) + countText(count, count), count * node.atomMin, count * node.atomMax, {}});
        }
        return out;
    }
    return {Piece{atomText(node) + countText(node.minCount, node.maxCount), node.min(), node.max(), {}}};
}

Pieces piecesOfSequence(const Sequence& sequence) {
    Pieces out{Piece{}};
    for (const Node& item : sequence) {
        if (item.kind != Node::Kind::zeroWidth) out = followedBy(out, piecesOf(item));
    }
    return out;
}

/// A bounded lead at least this long is worth looking for before a prefix that starts with a
/// class, and the prefix after it then needs no more than this many characters.
constexpr std::size_t shortestScannedLead = 8;

/// A prefix this long in every form is selective enough; a longer one only makes the gate's
/// automata larger.
constexpr std::size_t enoughPrefix = 24;

/// The longest bounded piece (up to `enough` of it) that every match of the sequence from
/// `from` on begins with, in its forms.
Pieces prefixOf(const Sequence& sequence, std::size_t from, std::size_t enough = enoughPrefix) {
    Pieces out{Piece{}};
    for (std::size_t k = from; k < sequence.size(); ++k) {
        const Node& node = sequence[k];
        if (node.kind == Node::Kind::zeroWidth) continue;
        if (shortestOf(out) >= enough) break;
        if (fitsPrefix(node)) {
            out = followedBy(out, piecesOf(node));
            continue;
        }
        if (node.minCount == 0) break;
        Node once = node;
        once.minCount = once.maxCount = 1;
        if (fitsPrefix(once)) {
            // Every match of the repeat begins with its first repetitions.
            Node first = node;
            first.minCount = first.maxCount = std::min(node.minCount, longestPrefixRepeat);
            out = followedBy(out, piecesOf(first));
        } else if (node.kind == Node::Kind::group) {
            // A group with an alternative that runs on: what each alternative begins with.
            Pieces parts;
            for (const Sequence& alternative : node.alternatives) {
                const Pieces part = prefixOf(alternative, 0, enough);
                if (shortestOf(part) == 0) return out;
                parts.insert(parts.end(), part.begin(), part.end());
            }
            out = followedBy(out, parts.size() > mostPieces ? Pieces{joined(parts)} : parts);
        }
        break;
    }
    return out;
}

struct Options {
    bool caseless = false;
    bool dotAll = false;
};

/// The ASCII characters a set takes, asked of ICU with the expression's options.
std::bitset<128> asciiMembers(const std::string& set, const Options& options) {
    std::string pattern = options.caseless || options.dotAll ? "(?" : "";
    if (options.caseless) pattern += 'i';
    if (options.dotAll) pattern += 's';
    if (!pattern.empty()) pattern += ')';
    const Regex regex(pattern + set);
    std::bitset<128> out;
    for (int c = 0; c < 128; ++c) out[static_cast<std::size_t>(c)] = regex.isMatch(std::string(1, static_cast<char>(c)));
    return out;
}

/// The ASCII characters, in both cases, of the case fold of a letter beyond ASCII, which a
/// caseless match may take spelled out in its place ("f" and "i" of the ligature "\uFB01").
std::bitset<128> asciiLettersOfFold(const std::string& letter) {
    icu::UnicodeString folded = icu::UnicodeString::fromUTF8(icu::StringPiece(letter.data(), static_cast<int32_t>(letter.size())));
    folded.foldCase(U_FOLD_CASE_DEFAULT);
    std::bitset<128> out;
    for (int32_t k = 0; k < folded.length(); k = folded.moveIndex32(k, 1)) {
        const UChar32 c = folded.char32At(k);
        if (c >= 0x80) continue;
        out.set(static_cast<std::size_t>(c));
        if (c >= 'a' && c <= 'z') out.set(static_cast<std::size_t>(c - 32));
    }
    return out;
}

/// Whether a set can take characters beyond ASCII other than the case partners of ASCII
/// letters (which the gate treats apart).
bool setReachesBeyondASCII(const std::string& set) {
    if (set == "." || set.starts_with("[^") || set.starts_with("\\")) return true;
    if (!set.empty() && static_cast<unsigned char>(set[0]) >= 0x80) return true;  // a letter beyond ASCII
    for (std::size_t k = 0; k + 1 < set.size(); ++k) {
        if (set[k] != '\\') continue;
        if (std::string_view("sSdDwWv").find(set[k + 1]) != std::string_view::npos) return true;
        ++k;
    }
    return false;
}

char escapedCharacter(const std::string& source) {
    if (source.size() == 1) return source[0];
    switch (source[1]) {
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        case 'f': return '\f';
        default: return source[1];
    }
}

void addCharacters(const Node& node, const Options& options, RedactionAnchor& anchor) {
    switch (node.kind) {
        case Node::Kind::zeroWidth: return;
        case Node::Kind::character: {
            const char c = escapedCharacter(node.source);
            anchor.lead.set(static_cast<unsigned char>(c));
            if (options.caseless && c >= 'a' && c <= 'z') anchor.lead.set(static_cast<unsigned char>(c - 32));
            if (options.caseless && c >= 'A' && c <= 'Z') anchor.lead.set(static_cast<unsigned char>(c + 32));
            return;
        }
        case Node::Kind::set:
            anchor.lead |= asciiMembers(node.source, options);
            anchor.leadBeyondASCII = anchor.leadBeyondASCII || setReachesBeyondASCII(node.source);
            if (longestMatchOf(node.source) > 1) anchor.lead |= asciiLettersOfFold(node.source);
            return;
        case Node::Kind::group:
            for (const Sequence& alternative : node.alternatives) {
                for (const Node& item : alternative) addCharacters(item, options, anchor);
            }
            return;
    }
}

}  // namespace

std::optional<std::size_t> repeatCount(std::string_view digits) {
    if (digits.empty() || digits.size() > 6) return std::nullopt;
    std::size_t value = 0;
    for (const char d : digits) {
        if (d < '0' || d > '9') return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(d - '0');
    }
    return value;
}

std::optional<RedactionAnchor> anchorOfPattern(std::string_view pattern) {
    // Inline options may open the expression; anywhere else they are not read.
    Options options;
    std::string optionText;
    std::size_t start = 0;
    if (pattern.starts_with("(?")) {
        std::size_t j = 2;
        while (j < pattern.size() && pattern[j] >= 'a' && pattern[j] <= 'z') ++j;
        if (j > 2 && j < pattern.size() && pattern[j] == ')') {
            for (std::size_t k = 2; k < j; ++k) {
                switch (pattern[k]) {
                    case 'i': options.caseless = true; break;
                    case 's': options.dotAll = true; break;
                    case 'm': break;
                    default: return std::nullopt;
                }
            }
            optionText = std::string(pattern.substr(0, j + 1));
            start = j + 1;
        }
    }
    Parser parser(pattern.substr(start));
    std::vector<Sequence> top = parser.alternation();
    if (parser.failed || parser.at != pattern.size() - start) return std::nullopt;
    Sequence sequence;
    if (top.size() == 1) {
        sequence = std::move(top[0]);
        for (Node& node : sequence) measure(node);
    } else {
        Node whole;
        whole.kind = Node::Kind::group;
        whole.alternatives = std::move(top);
        measure(whole);
        sequence.push_back(std::move(whole));
    }

    RedactionAnchor anchor;
    anchor.caseless = options.caseless;
    std::size_t longest = 0;
    for (const Node& node : sequence) longest = plus(longest, node.max());
    if (longest != unbounded) anchor.longestMatch = longest;

    // Anchors before the first character: "^" holds only at the start of the text or of a line
    // (without the multi-line option only at the start, which is one of them).
    std::size_t first = 0;
    for (; first < sequence.size() && sequence[first].kind == Node::Kind::zeroWidth; ++first) {
        if (sequence[first].lineStart) anchor.atLineStart = true;
        if (sequence[first].source == "\\b") anchor.atWordBoundary = true;
    }

    // The lead: optional items and runs of sets, up to the first item that starts with a
    // character. Outside a line start it holds no blanks, which would let it run through
    // whole sentences. It is worth its walk only before two characters: a prefix that starts
    // with a lone one ("." or "-") is found all through some texts, unless the gate looks for
    // it after a long lead of a bounded length.
    std::size_t leadEnd = first;
    std::string leadPattern;
    bool hasLead = false;
    for (; leadEnd < sequence.size(); ++leadEnd) {
        const Node& node = sequence[leadEnd];
        if (node.kind == Node::Kind::zeroWidth) continue;
        if (startsWithCharacter(node)) break;
        RedactionAnchor characters;
        addCharacters(node, options, characters);
        if (!anchor.atLineStart && (characters.lead[' '] || characters.lead['\t'])) break;
        anchor.lead |= characters.lead;
        anchor.leadBeyondASCII = anchor.leadBeyondASCII || characters.leadBeyondASCII;
        anchor.leadMin += node.min();
        anchor.leadMax = plus(anchor.leadMax, node.max());
        hasLead = true;
        // Open upwards: the gate's automata stay small, and a longer run holds a shorter one.
        leadPattern += atomText(node);
        if (node.minCount != 1 || node.maxCount != 1) leadPattern += countText(node.minCount, unbounded);
    }
    Pieces prefix;
    const bool strongPiece = leadingCharacters(sequence, leadEnd).first >= 2;
    const bool longLead = anchor.leadMin >= shortestScannedLead && anchor.leadMax != unbounded;
    const bool useLead = hasLead && (strongPiece || longLead);
    // After a lead the gate looks for too, a short piece is enough.
    if (useLead) prefix = prefixOf(sequence, leadEnd, strongPiece ? enoughPrefix : shortestScannedLead);
    if (!useLead || shortestOf(prefix) == 0) {
        prefix = prefixOf(sequence, 0);
        anchor.lead.reset();
        anchor.leadBeyondASCII = false;
        anchor.leadMin = anchor.leadMax = 0;
    } else if (!strongPiece) {
        anchor.leadPattern = std::move(leadPattern);
    }
    if (shortestOf(prefix) == 0) return std::nullopt;
    for (Piece& piece : prefix) {
        piece.scanned = optionText + anchor.leadPattern + piece.pattern;
        piece.pattern = optionText + piece.pattern;
    }
    anchor.prefixes = std::move(prefix);
    return anchor;
}

std::optional<RedactionAnchor> anchorOfRule(const RedactionRule& rule) {
    std::optional<RedactionAnchor> own = anchorOfPattern(rule.regex.pattern());
    if (!rule.context) return own;
    std::optional<RedactionAnchor> near = anchorOfPattern(rule.context->pattern);
    if (!near || near->leadMax != 0 || near->atLineStart) return own;
    near->fromContext = true;
    near->atWordBoundary = false;  // the context's boundary says nothing about where the match starts
    near->before = rule.context->before;
    near->after = rule.context->after;
    near->longestMatch = own ? own->longestMatch : std::nullopt;
    near->caseless = near->caseless || !own || own->caseless;
    return near;
}

}  // namespace daxel
