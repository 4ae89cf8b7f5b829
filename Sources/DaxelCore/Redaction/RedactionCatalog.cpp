#include "DaxelCore/Redaction/RedactionCatalog.hpp"

#include "DaxelCore/Redaction/ASCIIRuns.hpp"
#include "DaxelCore/Redaction/FoldedWords.hpp"
#include "DaxelCore/Redaction/LabelFolding.hpp"
#include "DaxelCore/Redaction/PasswordLabels.hpp"
#include "DaxelCore/Redaction/RedactionValidators.hpp"
#include "DaxelCore/Redaction/SensitiveAddressParameters.hpp"
#include "DaxelCore/Support/Task.hpp"
#include "DaxelCore/Support/Text.hpp"

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace daxel::RedactionCatalog {

namespace {

/// The full case folding of a character; none where ICU cannot give it.
std::optional<std::u16string> caseFolding(UChar32 c) {
    UChar source[2];
    int32_t length = 0;
    U16_APPEND_UNSAFE(source, length, c);
    UChar folded[8];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = u_strFoldCase(folded, 8, source, length, U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) return std::nullopt;
    return std::u16string(folded, folded + n);
}

/// Whether the units are some and all ASCII.
bool allASCII(std::u16string_view units) {
    return !units.empty() && std::all_of(units.begin(), units.end(), [](char16_t u) { return u < 0x80; });
}

/// Characters beyond ASCII whose case folding gives only ASCII letters, or whose
/// case-insensitive closure holds an ASCII letter.
icu::UnicodeSet foldHazards() {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeSet letters(u"[A-Za-z]", status);
    letters.closeOver(USET_CASE_INSENSITIVE);
    icu::UnicodeSet out;
    for (int32_t i = 0; i < letters.getRangeCount(); ++i) {
        for (UChar32 c = letters.getRangeStart(i); c <= letters.getRangeEnd(i); ++c) {
            if (c >= 0x80) out.add(c);
        }
    }
    const icu::UnicodeSet folding(u"[:Changes_When_Casefolded:]", status);
    for (int32_t i = 0; i < folding.getRangeCount(); ++i) {
        for (UChar32 c = folding.getRangeStart(i); c <= folding.getRangeEnd(i); ++c) {
            if (c < 0x80) continue;
            const std::optional<std::u16string> folded = caseFolding(c);
            if (!folded || allASCII(*folded)) out.add(c);
        }
    }
    out.freeze();
    return out;
}

/// The same characters, as a table of the basic plane and the set for the rest, as the ranges
/// of units that hold them (a character beyond the basic plane by its leading surrogate), and
/// the lower-case ASCII letters each may be read as (its case folding, or one letter of its case).
struct FoldHazards {
    icu::UnicodeSet set = foldHazards();
    std::bitset<0x10000> basic;
    std::vector<std::pair<char16_t, char16_t>> units;
    std::vector<std::u16string> readings;
    FoldHazards() {
        bool beyondBasicPlane = false;
        for (int32_t i = 0; i < set.getRangeCount(); ++i) {
            const UChar32 first = set.getRangeStart(i), last = set.getRangeEnd(i);
            for (UChar32 c = first; c <= last; ++c) addReadings(c);
            for (UChar32 c = first; c <= last && c < 0x10000; ++c) basic.set(static_cast<std::size_t>(c));
            if (first < 0x10000) units.emplace_back(static_cast<char16_t>(first), static_cast<char16_t>(std::min<UChar32>(last, 0xFFFF)));
            beyondBasicPlane = beyondBasicPlane || last >= 0x10000;
        }
        if (beyondBasicPlane) units.emplace_back(char16_t{0xD800}, char16_t{0xDBFF});
    }

    void addReadings(UChar32 c) {
        const std::optional<std::u16string> folded = caseFolding(c);
        // One whose folding is not known may be read as anything.
        if (!folded) readings.emplace_back();
        if (folded && allASCII(*folded)) {
            std::u16string reading = *folded;
            for (char16_t& u : reading) u = asciiLowerLetter(u);
            readings.push_back(std::move(reading));
        }
        icu::UnicodeSet cased(c, c);
        cased.closeOver(USET_CASE_INSENSITIVE);
        for (UChar32 letter = u'A'; letter <= u'z'; ++letter)
            if (cased.contains(letter) && ((letter >= u'A' && letter <= u'Z') || letter >= u'a')) readings.emplace_back(1, asciiLowerLetter(static_cast<char16_t>(letter)));
    }
    static char16_t asciiLowerLetter(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c | 0x20) : c; }
};

const FoldHazards& foldHazardTable() {
    static const FoldHazards table;
    return table;
}

}  // namespace

bool foldsToASCIILetters(char32_t c) {
    const FoldHazards& hazards = foldHazardTable();
    return c < 0x10000 ? hazards.basic.test(c) : hazards.set.contains(static_cast<UChar32>(c));
}

namespace {

/// Whether a case-insensitive expression may read a character beyond ASCII as part of the
/// lower-case ASCII word: what some such character is read as stands in it.
bool foldsIntoWord(std::u16string_view lower) {
    const std::vector<std::u16string>& readings = foldHazardTable().readings;
    return std::any_of(readings.begin(), readings.end(),
                       [&](const std::u16string& reading) { return lower.find(reading) != std::u16string_view::npos; });
}

}  // namespace

namespace {

// Start hints. Three kinds of expression retry from every start inside a long run without
// white space: address credentials (a scheme run before "://"), the command-line client's user
// option (a lazy scan to the end of the line) and the key-value rules (dotted key words). For
// each the hint offers only the starts that can decide: where a later start inside the same run
// could match, the first start of the run matches too, so once it failed the rest of the run is
// skipped. Character classes are taken as ICU sees them case-insensitively (with the long s and
// the Kelvin sign).

/// A case-insensitive class as ICU matches it.
struct CaselessClass {
    icu::UnicodeSet set;
    bool ascii[128] = {};

    explicit CaselessClass(const char16_t* pattern) {
        UErrorCode status = U_ZERO_ERROR;
        set.applyPattern(icu::UnicodeString(pattern), status);
        set.closeOver(USET_CASE_INSENSITIVE);
        set.freeze();
        for (char16_t c = 0; c < 128; ++c) ascii[c] = set.contains(c);
    }
    bool contains(char16_t c) const { return c < 128 ? ascii[c] : set.contains(c); }
};

const CaselessClass& alphanumerics() {
    static const CaselessClass set(u"[A-Za-z0-9]");
    return set;
}
const CaselessClass& letters() {
    static const CaselessClass set(u"[a-z]");
    return set;
}
const CaselessClass& schemeCharacters() {
    static const CaselessClass set(u"[a-z0-9+\\-.]");
    return set;
}
bool isKeySeparator(char16_t c) { return c == u'_' || c == u'-' || c == u'.'; }
/// Whether `c` is the sign between a key or label and its value: a colon, a fullwidth one, an
/// equals sign.
bool isKeySign(char16_t c) { return c == u':' || c == u'=' || c == u'\uFF1A'; }
/// The quotes that may open a PIN after its label ("PIN: \"8802\"", "pin-code：「2468」").
constexpr std::u16string_view pinQuotes = u"\"'`\u201C\u2018\u201E\u00AB\u2039\u300C\u300E";
/// The end of a key's sign at `q`: a colon of either width or an equals sign, or the two-unit
/// signs of code ("=>" of PHP, Perl and Ruby hashes, ":=" of Go, also after a fullwidth colon),
/// read whole; `q` where none stands there.
[[gnu::always_inline]] inline std::size_t keySignEnd(std::u16string_view text, std::size_t q) {
    if (q >= text.size() || !isKeySign(text[q])) return q;
    if (q + 1 < text.size() && ((text[q] == u'=' && text[q + 1] == u'>') || (text[q] != u'=' && text[q + 1] == u'='))) return q + 2;
    return q + 1;
}
/// The end of the quote that closes a quoted key at `q`, and of the bracket after it where the key
/// indexes a map or array ("$config['password'] = …", "ENV[\"DB_PASSWORD\"] = …"); `q` where no
/// quote stands there.
[[gnu::always_inline]] inline std::size_t keyQuoteEnd(std::u16string_view text, std::size_t q) {
    if (q >= text.size() || (text[q] != u'"' && text[q] != u'\'')) return q;
    return q + 1 < text.size() && text[q + 1] == u']' ? q + 2 : q + 1;
}
/// The end of an environment assignment's sign at `q`: an equals sign, or "=>" whole; `q` where
/// none stands there. A name before ":=" (a makefile's) is left to the key rules, which read a
/// value glued to a label after it.
std::size_t environmentSignEnd(std::u16string_view text, std::size_t q) {
    if (q < text.size() && text[q] == u'=') return q + 1 < text.size() && text[q + 1] == u'>' ? q + 2 : q + 1;
    return q;
}
bool isASCIIWord(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }
bool isASCIIAlnum(char16_t c) { return c != u'_' && isASCIIWord(c); }
/// Whether a unit is a letter or digit: of ASCII, or beyond it (half of a pair is neither).
bool isLetterOrDigitUnit(char16_t c) { return c < 0x80 ? isASCIIAlnum(c) : !U16_IS_SURROGATE(c) && u_isalnum(c) != 0; }
char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c | 0x20) : c; }

/// The symbols that make a value look made up (the class in madeUpValue holds the same).
constexpr std::string_view madeUpSymbols = "!#$%&*+/<=>?@^_|~";
/// Whether `c` is one of them.
bool isMadeUpSymbol(char16_t c) {
    static constexpr std::array<bool, 0x80> symbols = [] {
        std::array<bool, 0x80> out{};
        for (const char s : madeUpSymbols) out[static_cast<std::size_t>(s)] = true;
        return out;
    }();
    return c < 0x80 && symbols[c];
}
/// Every character but those that end a line (its ranges reach beyond ASCII).
constexpr ASCIIRuns::CharacterClass inLine{false, std::u16string_view(u"\x00\x09\x0E\x84\x86\u2027\u202A\uFFFF", 8), u""};

/// The first line end at or after `p`, or the text's end. Every character that ends a line is
/// below 0x0E or above 0x84: eight units at a time between those are passed over with one test.
/// Where the first unit outside them ends a line of ASCII (a line feed, most often), that is
/// the end; else the whole class is asked from there.
std::size_t lineEnd(std::u16string_view text, std::size_t p) {
#if defined(__SSE2__)
    using namespace ASCIIRuns::detail;
    for (; p + 8 <= text.size(); p += 8) {
        const auto inside = static_cast<unsigned>(_mm_movemask_epi8(between(load(text.data() + p), 0x0E, 0x84)));
        if (inside != 0xFFFF) {
            p += static_cast<std::size_t>(std::countr_zero(~inside & 0xFFFFu)) / 2;
            if (text[p] >= u'\n' && text[p] <= u'\r') return p;
            break;
        }
    }
#endif
    return ASCIIRuns::runEnd(text, p, inLine);
}

/// Whether a unit ends a line: a line feed, vertical tab, form feed, carriage return, next line,
/// line separator or paragraph separator.
constexpr bool endsLine(char16_t c) { return (c >= u'\n' && c <= u'\r') || c == 0x85 || c == 0x2028 || c == 0x2029; }

/// Where the line after the line end at `end` starts: a carriage return and a line feed after it
/// end one line.
std::size_t afterLineEnd(std::u16string_view text, std::size_t end) {
    return end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
}

enum class Boundary { yes, no, unsure };

/// Whether a word boundary stands before position `p`, which holds a word character. Beyond
/// ASCII (combining marks, other scripts) the hint leaves the answer to the expression.
Boundary boundaryBefore(std::u16string_view text, std::size_t p) {
    if (p == 0) return Boundary::yes;
    const char16_t previous = text[p - 1];
    if (previous >= 0x80) return Boundary::unsure;
    return isASCIIWord(previous) ? Boundary::no : Boundary::yes;
}

/// Whether a word boundary stands at `q`, after a word character.
Boundary boundaryAfter(std::u16string_view text, std::size_t q) {
    if (q >= text.size()) return Boundary::yes;
    if (text[q] >= 0x80) return Boundary::unsure;
    return isASCIIWord(text[q]) ? Boundary::no : Boundary::yes;
}

/// Whether a user, a colon, a password and an at sign may follow an address marker that ends
/// at `q` (`[^\s/:@]*:[^\s/@]+@`): a character beyond ASCII may be white space or not, and
/// leaves it open.
bool credentialsMayFollow(std::u16string_view text, std::size_t q) {
    const auto partEnd = [&](std::size_t p, bool colonEnds) {
        std::size_t k = p;
        for (; k < text.size(); ++k) {
            const char16_t c = text[k];
            if (c >= 0x80) return std::u16string_view::npos - 1;
            if (c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'/' || c == u'@' || (colonEnds && c == u':')) break;
        }
        return k > p || colonEnds ? k : std::u16string_view::npos;
    };
    // The user may be empty: an address that gives only a password ("redis://:…@host").
    const std::size_t user = partEnd(q, true);
    if (user == std::u16string_view::npos - 1) return true;
    if (user == std::u16string_view::npos || user == text.size() || text[user] != u':') return false;
    const std::size_t password = partEnd(user + 1, false);
    if (password == std::u16string_view::npos - 1) return true;
    return password != std::u16string_view::npos && password < text.size() && text[password] == u'@';
}

/// Address credentials: a match starts at a word-start letter of the scheme run that ends at
/// "://", and every start in one run reaches the same "://", so only the first can decide; none
/// can where no credentials follow it.
void urlCredentialStarts(std::u16string_view text, std::size_t from, const RegexStartSet& allowed,
                         const std::function<bool(std::size_t)>& tryAt) {
    const CaselessClass& scheme = schemeCharacters();
    const CaselessClass& letter = letters();
    // The address marker that ends the scheme comes after every start it serves.
    const auto nextMarker = [&](std::size_t p) {
        std::size_t q = allowed.next(p);
        if (q == std::u16string_view::npos) return q;
#if defined(__SSE2__)
        q = ASCIIRuns::nextMaybe<0, 2>(text, q, [](const auto& at) {
            using namespace ASCIIRuns::lanes;
            return _mm_and_si128(is(at(0), u':'), _mm_and_si128(is(at(1), u'/'), is(at(2), u'/')));
        });
#endif
        return text.find(u"://", q);
    };
    for (std::size_t k = nextMarker(from); k != std::u16string_view::npos; k = nextMarker(k + 1)) {
        if (!credentialsMayFollow(text, k + 3)) continue;
        std::size_t runStart = k;
        while (runStart > from && scheme.contains(text[runStart - 1])) --runStart;
        for (std::size_t p = runStart; p < k; ++p) {
            if (!letter.contains(text[p])) continue;
            const Boundary boundary = boundaryBefore(text, p);
            if (boundary == Boundary::no) continue;
            if (tryAt(p)) return;
            if (boundary == Boundary::yes) break;
        }
    }
}

/// The client's user option: the first "curl" word of a line reaches every place a later one
/// on the same line reaches, so after it failed the rest of the line is skipped.
void curlStarts(std::u16string_view text, std::size_t from, const RegexStartSet& allowed,
                const std::function<bool(std::size_t)>& tryAt) {
    std::size_t p = from;
    while (p + 4 <= text.size()) {
        p = allowed.next(p);
        if (p == std::u16string_view::npos || p + 4 > text.size()) return;
        const std::size_t lineEnd = ASCIIRuns::nextOf(text, p, u"", u"\n");
        for (std::size_t q = p; q + 4 <= lineEnd; ++q) {
            if (asciiLower(text[q]) != u'c' || asciiLower(text[q + 1]) != u'u' || asciiLower(text[q + 2]) != u'r' || asciiLower(text[q + 3]) != u'l') {
                continue;
            }
            const Boundary before = boundaryBefore(text, q);
            const Boundary after = boundaryAfter(text, q + 4);
            if (before == Boundary::no || after == Boundary::no) continue;
            if (tryAt(q)) return;
            if (before == Boundary::yes && after == Boundary::yes) break;
        }
        p = lineEnd + 1;
    }
}

/// The position after the next "word and separator" step of a dotted key from `p`, if any.
std::size_t nextKeyStep(std::u16string_view text, std::size_t p) {
    const CaselessClass& alnum = alphanumerics();
    std::size_t q = p;
    while (q < text.size() && alnum.contains(text[q])) ++q;
    return q > p && q < text.size() && isKeySeparator(text[q]) ? q + 1 : std::u16string_view::npos;
}

/// The key characters of ASCII: letters, digits and separators.
constexpr ASCIIRuns::CharacterClass keyCharacters{true, u"09", u"_-."};
/// The longest name of an element that a key names ("<db.password>"), in key characters.
constexpr std::size_t longestKeyElement = 96;
/// The longest name of a long option that a key ends ("--db-password"), in its letters, digits
/// and hyphens.
constexpr std::size_t longestOption = 60;
/// The most units between an element's "<" and a "key" or "name" attribute that a key is the
/// value of ("<add key=\"Password\" …", "<property name=\"password\" …").
constexpr std::size_t longestBeforeKeyAttribute = 120;

/// The setters of code that take a name and its value as their first two arguments: PHP's
/// "define", the environment's setters of C, Go, Python, Rust and .NET, a Java system property,
/// and Python's "setdefault" of a map. Their names are written in this case.
constexpr std::array<std::u16string_view, 8> keySetters = {u"define", u"setenv", u"Setenv", u"putenv", u"set_var", u"setProperty", u"setdefault",
                                                           u"SetEnvironmentVariable"};
constexpr std::size_t longestSetter = 22;
/// The letters the setters' names end with.
constexpr std::array<bool, 0x80> setterLastLetters = [] {
    std::array<bool, 0x80> out{};
    for (const std::u16string_view name : keySetters) out[name.back()] = true;
    return out;
}();
/// The most blanks after a setter's "(".
constexpr std::size_t setterBlanks = 4;
/// Whether `name` is one of the setters.
bool isKeySetter(std::u16string_view name) {
    return std::find(keySetters.begin(), keySetters.end(), name) != keySetters.end();
}

/// The end of the run of key characters (letters, digits, separators) that starts at `p`: ASCII
/// eight units at a time, and beyond ASCII the letters that fold to ASCII ones.
std::size_t keyRunEnd(std::u16string_view text, std::size_t p) {
    const CaselessClass& alnum = alphanumerics();
    p = ASCIIRuns::runEnd(text, p, keyCharacters);
    while (p < text.size() && text[p] >= 0x80 && alnum.contains(text[p])) p = ASCIIRuns::runEnd(text, p + 1, keyCharacters);
    return p;
}

/// Whether `["']?\s*[:=：]` may follow at `q`. Beyond ASCII the answer is yes, except at
/// punctuation and symbols ("8–64") other than the fullwidth colon, which are neither white
/// space nor letters that may go on with a key word.
bool assignmentMayFollow(std::u16string_view text, std::size_t q) {
    q = keyQuoteEnd(text, q);
    while (q < text.size() && (text[q] == u' ' || (text[q] >= u'\t' && text[q] <= u'\r'))) ++q;
    if (q >= text.size()) return false;
    const char16_t c = text[q];
    if (c < 0x80) return c == u':' || c == u'=';
    return c == u'\uFF1A' || (U_GET_GC_MASK(c) & (U_GC_P_MASK | U_GC_S_MASK)) == 0;
}

/// Whether the value at `q` is one the rules' guard refuses in every form they take: the word
/// REDACTED, bare or after an opening bracket, opens it, or opens it right after a quote.
bool valueIsGuarded(std::u16string_view text, std::size_t q, bool caseless) {
    if (q < text.size() && (text[q] == u'"' || text[q] == u'\'')) ++q;
    if (q < text.size() && text[q] == u'[') ++q;
    constexpr std::u16string_view word = u"REDACTED";
    if (q + word.size() > text.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        const char16_t c = text[q + k];
        if (c != word[k] && !(caseless && c == static_cast<char16_t>(word[k] | 0x20))) return false;
    }
    const std::size_t after = q + word.size();
    return boundaryAfter(text, after) == Boundary::yes;
}

/// Whether `["']?\s*[:=：]\s*` surely follows at `q` with a guarded value after it, so that no
/// key ending at `q` can be matched.
bool guardedAssignmentFollows(std::u16string_view text, std::size_t q) {
    const auto blanks = [&](std::size_t k) {
        while (k < text.size() && (text[k] == u' ' || (text[k] >= u'\t' && text[k] <= u'\r'))) ++k;
        return k;
    };
    q = blanks(keyQuoteEnd(text, q));
    if (q >= text.size() || (text[q] != u':' && text[q] != u'=' && text[q] != u'\uFF1A')) return false;
    return valueIsGuarded(text, blanks(keySignEnd(text, q)), true);
}

/// The letters that some of the words (of ASCII, in lower case) begin with, bit 0 for "a".
template <const auto& words>
constexpr std::uint32_t initials = [] {
    std::uint32_t letters = 0;
    for (const std::u16string_view word : words) letters |= std::uint32_t{1} << (word[0] - u'a');
    return letters;
}();

/// Whether the ASCII letter `lower` (in lower case, or any other unit) begins one of the words.
template <const auto& words>
bool isInitial(char16_t lower) {
    return lower >= u'a' && lower <= u'z' && ((initials<words> >> (lower - u'a')) & 1) != 0;
}

/// Whether a space stands at `q` with a unit after it that may open one of the `seconds` words
/// of a key word written with a space. Most spaces are followed by a letter of ASCII that no
/// second word begins with.
template <const auto& seconds>
bool spaceMayOpenSecondWord(std::u16string_view text, std::size_t q) {
    return q + 1 < text.size() && text[q] == u' ' && (text[q + 1] >= 0x80 || isInitial<seconds>(text[q + 1] | 0x20));
}

/// Whether a key word that may hold a space, one of `firsts` then one of `seconds` ("api key",
/// "mot de passe"), may span the space at `q`, which ends a run of key characters.
template <const auto& firsts, const auto& seconds>
bool spacedKeyWordMayContinue(std::u16string_view text, std::size_t q) {
    if (!spaceMayOpenSecondWord<seconds>(text, q)) return false;
    const auto endsWith = [&](std::u16string_view word) {
        if (q < word.size()) return false;
        for (std::size_t k = 0; k < word.size(); ++k) {
            const char16_t c = text[q - word.size() + k];
            if (c >= 0x80) return true;  // a folding character: leave it to the expression
            if ((c | 0x20) != word[k]) return false;
        }
        return true;
    };
    const auto startsWith = [&](std::u16string_view word) {
        if (q + 1 + word.size() > text.size()) return false;
        for (std::size_t k = 0; k < word.size(); ++k) {
            const char16_t c = text[q + 1 + k];
            if (c >= 0x80) return true;
            if ((c | 0x20) != word[k]) return false;
        }
        return true;
    };
    // The word after the space is asked first: it rules out more spaces, and sooner.
    bool second = false;
    for (const std::u16string_view word : seconds) second = second || startsWith(word);
    if (!second) return false;
    bool first = false;
    for (const std::u16string_view word : firsts) first = first || endsWith(word);
    return first;
}

/// The secret words written with a space: "api key", "session id", "secret key" and the like
/// ("secret access key" ends with "access key"), and "api sleutel"
/// and "api schluessel" of the words for an API key of other languages (see `apiKeyWordsOfOtherLanguages`).
constexpr std::u16string_view spacedSecretFirsts[] = {u"api", u"access", u"private", u"client", u"auth", u"session", u"secret"};
constexpr std::u16string_view spacedSecretSeconds[] = {u"key", u"token", u"secret", u"id", u"sleutel", u"schluessel"};
bool spacedSecretWord(std::u16string_view text, std::size_t q) {
    return spacedKeyWordMayContinue<spacedSecretFirsts, spacedSecretSeconds>(text, q);
}

/// The password words written with spaces: "mot de passe", which has at most two, and then
/// its assignment.
constexpr std::u16string_view spacedPasswordFirsts[] = {u"mot", u"de"};
constexpr std::u16string_view spacedPasswordSeconds[] = {u"de", u"passe"};
bool spacedPasswordWord(std::u16string_view text, std::size_t q) {
    if (!spacedKeyWordMayContinue<spacedPasswordFirsts, spacedPasswordSeconds>(text, q)) return false;
    const std::size_t next = keyRunEnd(text, q + 1);
    if (assignmentMayFollow(text, next)) return true;
    return next < text.size() && text[next] == u' ' && assignmentMayFollow(text, keyRunEnd(text, next + 1));
}

/// The key words that the key-value rules' runs hold (of ASCII, in lower case, none with a space),
/// each held by its run unless written with a space.
constexpr std::u16string_view secretKeyWords[] = {u"secret", u"token", u"api", u"access", u"private", u"session", u"credential"};
/// "pass" opens most of the password rule's, and "mot de passe" ends with it.
constexpr std::u16string_view passwordKeyWords[] = {u"pass", u"pwd", u"kennwort", u"wachtwoord", u"clave", u"senha", u"contrasena"};

/// For each ASCII letter (in lower case, bit 0 for "a"), the letters that follow it where one of
/// the words (of two letters or more) begins with it, and the length of the shortest word.
template <const auto& words>
constexpr std::array<std::uint32_t, 26> openings = [] {
    std::array<std::uint32_t, 26> out{};
    for (const std::u16string_view word : words) out[word[0] - u'a'] |= std::uint32_t{1} << (word[1] - u'a');
    return out;
}();
template <const auto& words>
constexpr std::size_t shortestWord = [] {
    std::size_t out = words[0].size();
    for (const std::u16string_view word : words) out = std::min(out, word.size());
    return out;
}();

/// Whether the ASCII units [from, to) hold one of the key words, whatever the case. Only the
/// places holding the two letters that a word begins with are compared.
template <const auto& words>
bool holdsKeyWord(std::u16string_view text, std::size_t from, std::size_t to) {
    static_assert(shortestWord<words> >= 2);
    if (from + shortestWord<words> > to) return false;
    // With the case bit set, a unit is a small letter only where it is a letter of ASCII: its
    // letter's number (0 for "a") is below 26. Each unit is read once, as a second letter and
    // then as a first one.
    const auto letter = [&](std::size_t k) { return static_cast<char16_t>(static_cast<char16_t>(text[k] | 0x20) - u'a'); };
    char16_t second = letter(from);
    for (std::size_t k = from; k + shortestWord<words> <= to; ++k) {
        const char16_t first = second;
        second = letter(k + 1);
        if (first >= 26 || second >= 26 || ((openings<words>[first] >> second) & 1) == 0) continue;
        for (const std::u16string_view word : words) {
            if (word[0] != first + u'a' || to - k < word.size()) continue;
            std::size_t j = 1;
            while (j < word.size() && asciiLower(text[k + j]) == word[j]) ++j;
            if (j == word.size()) return true;
        }
    }
    return false;
}

/// Whether the run of key characters [from, to) may hold one of the key words: it holds one
/// whatever the case, or a character beyond ASCII stands in it or right after it (which may
/// fold to a word's letters, or go on with one).
template <const auto& words>
bool mayHoldKeyWord(std::u16string_view text, std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < std::min(to + 1, text.size()); ++k)
        if (text[k] >= 0x80) return true;
    return holdsKeyWord<words>(text, from, to);
}

/// Whether the password rule's value may follow a key that ends at `q`: the assignment, then a
/// quoted value or a bare one that is no hint nor describing word (defined with the label tails).
bool assignedPasswordValueMayStand(std::u16string_view text, std::size_t q, const LabelMarks* marks = nullptr);
/// The same where the value after the assignment begins at `v`, the assignment read with no doubt
/// (all of it and the value's first unit of ASCII, no line tabulation).
bool passwordValueAfterAssignmentMayStand(std::u16string_view text, std::size_t v, const LabelMarks* marks);
/// The same where no marker's word opens the value (its guard was read) and the letters of ASCII
/// that open it end at `letters`.
bool unguardedPasswordValueMayStand(std::u16string_view text, std::size_t v, std::size_t letters, const LabelMarks* marks);

/// A key word of the key-value rules, in lower case; "?" stands for a separator the word may hold.
using KeyWords = std::span<const std::u16string_view>;

/// Whether a word of code's camel case ends right before `i` and the next one opens there (see
/// `camelWordsBefore`): a capital after a small letter or a digit ("dbPass"), or a capital
/// before a small letter after another capital ("XApiKey").
bool camelHumpAt(std::u16string_view text, std::size_t i) {
    const auto upper = [](char16_t c) { return c >= u'A' && c <= u'Z'; };
    const auto lowerOrDigit = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); };
    if (i == 0 || i + 1 >= text.size() || !upper(text[i])) return false;
    return lowerOrDigit(text[i - 1]) || (upper(text[i - 1]) && text[i + 1] >= u'a' && text[i + 1] <= u'z');
}

/// The words that "pass" ends as a noun of English or German, in small letters ("bypass",
/// "compass", "underpass", "Skipass", "Tagespass", "Reisepass", "Impfpass"): written in any mix
/// of cases before it they are no words of camel case ("uNDErPAsS", "SkiPASS", "BYPass").
constexpr std::u16string_view passWordsBefore[] = {u"by",   u"com",    u"encom", u"sur",    u"tres",   u"under",    u"over",     u"day",
                                                  u"bus",  u"hall",   u"ski",   u"season", u"boarding", u"back",   u"mountain", u"tages",
                                                  u"reise", u"impf",  u"wochen", u"monats", u"jahres", u"museums", u"berg",     u"ferien"};

/// Whether "pass" at the hump `i` of the run that starts at `s` is a key word after words of
/// camel case: its letters after the capital in one case ("dbPass", "DbPASS"; "DayPaSS", "bUsPASs"
/// are words written in a mix of cases), and the letters before it no word that "pass" ends (see
/// `passWordsBefore`). As `camelWordsBefore` reads it. Out of line: asked only where "pass"
/// follows such words.
[[gnu::cold, gnu::noinline]] bool camelPassAt(std::u16string_view text, std::size_t s, std::size_t i) {
    const auto lower = [](char16_t c) { return c >= u'a' && c <= u'z'; };
    if (!(lower(text[i + 1]) && lower(text[i + 2]) && lower(text[i + 3])) && !(!lower(text[i + 1]) && !lower(text[i + 2]) && !lower(text[i + 3])))
        return false;
    std::size_t w = i;
    while (w > s && isASCIIAlnum(text[w - 1])) --w;
    for (const std::u16string_view word : passWordsBefore) {
        if (word.size() != i - w) continue;
        std::size_t k = 0;
        while (k < word.size() && asciiLower(text[w + k]) == word[k]) ++k;
        if (k == word.size()) return false;
    }
    return true;
}

/// Whether a key of the key-value rules spans the ASCII run [s, e) of key characters: words and
/// separators before one of the key words, or words of camel case glued to it, then separators
/// and words after it, each word whole and each separator single.
bool keySpans(std::u16string_view text, std::size_t s, std::size_t e, KeyWords words) {
    // The first and the last place where two separators meet.
    constexpr std::size_t none = std::u16string_view::npos;
    std::size_t firstDouble = none, lastDouble = none;
    for (std::size_t k = s; k + 1 < e; ++k) {
        if (!isKeySeparator(text[k]) || !isKeySeparator(text[k + 1])) continue;
        if (firstDouble == none) firstDouble = k;
        lastDouble = k;
    }
    for (std::size_t i = s; i < e; ++i) {
        // The words before it: none, or each with its single separator, the last one right here.
        const bool before = i == s || (((i >= s + 2 && isKeySeparator(text[i - 1]) && isASCIIAlnum(text[i - 2])) ||
                                        (static_cast<char16_t>(text[i] - u'A') < 26 && camelHumpAt(text, i))) &&
                                       (firstDouble == none || firstDouble + 1 >= i));
        if (!before || !isASCIIAlnum(text[i])) continue;
        for (const std::u16string_view word : words) {
            std::size_t j = i;
            bool whole = true;
            for (const char16_t w : word) {
                if (w == u'?') {
                    if (j < e && isKeySeparator(text[j])) ++j;
                } else if (j < e && asciiLower(text[j]) == w) {
                    ++j;
                } else {
                    whole = false;
                    break;
                }
            }
            // The words after it: none, or each after its single separator, the last one ending the run.
            if (whole && (j == e || (isKeySeparator(text[j]) && isASCIIAlnum(text[e - 1]) && (lastDouble == none || lastDouble < j)))) {
                // "pass" after words of camel case is read further (see `camelPassAt`).
                if (i == s || word.size() != 4 || isKeySeparator(text[i - 1]) || word != u"pass" || camelPassAt(text, s, i)) return true;
            }
        }
    }
    return false;
}

/// For the key words (each opening with a letter, shorter than sixteen units, at most 32 of
/// them), the words that open with each letter (bit k for the k-th word, bit 0 of the first
/// array for "a") and the words of each length: a run is compared only with the words that open
/// with its first letter and are as long as it is. A word of eight letters or fewer is compared
/// eight units at once (`lanes`: its letters, the units after them no letter of ASCII is).
struct KeyWordFilter {
    std::array<std::uint32_t, 26> opening{};
    std::array<std::uint32_t, 16> ofLength{};
    std::uint32_t ofLetters = 0;
    std::array<std::array<char16_t, 8>, 32> lanes{};
};
template <const auto& words>
constexpr KeyWordFilter keyWordFilter = [] {
    static_assert(std::size(words) <= 32);
    KeyWordFilter out;
    for (std::size_t k = 0; k < std::size(words); ++k) {
        const std::u16string_view word = words[k];
        if (word.empty() || word.size() >= out.ofLength.size() || word[0] < u'a' || word[0] > u'z') throw "a key word opens with a letter and is short";
        out.opening[word[0] - u'a'] |= std::uint32_t{1} << k;
        out.ofLength[word.size()] |= std::uint32_t{1} << k;
        if (word.size() <= 8 && std::all_of(word.begin(), word.end(), [](char16_t c) { return c >= u'a' && c <= u'z'; })) {
            out.ofLetters |= std::uint32_t{1} << k;
            for (std::size_t j = 0; j < word.size(); ++j) out.lanes[k][j] = word[j];
        }
    }
    return out;
}();

/// Whether the run [s, e) is one of the key words whole, whatever the case (most keys are a key
/// word alone): `keySpans` holds for it.
template <const auto& words>
bool isKeyWord(std::u16string_view text, std::size_t s, std::size_t e) {
    static constexpr const KeyWordFilter& filter = keyWordFilter<words>;
    const char16_t first = asciiLower(text[s]);
    if (e - s >= filter.ofLength.size() || first < u'a' || first > u'z') return false;
    std::uint32_t candidates = filter.opening[first - u'a'] & filter.ofLength[e - s];
#if defined(__SSE2__)
    if (candidates != 0 && (candidates & ~filter.ofLetters) == 0 && text.size() - s >= 8) {
        // With the case bit set, a unit is a word's lower-case letter only where it is that
        // letter in either case.
        const __m128i units = _mm_or_si128(ASCIIRuns::detail::load(text.data() + s), _mm_set1_epi16(0x20));
        const unsigned letters = (1u << (2 * (e - s))) - 1;
        for (; candidates != 0; candidates &= candidates - 1) {
            const __m128i word = _mm_loadu_si128(reinterpret_cast<const __m128i*>(filter.lanes[std::countr_zero(candidates)].data()));
            if ((static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, word))) & letters) == letters) return true;
        }
        return false;
    }
#endif
    for (; candidates != 0; candidates &= candidates - 1) {
        const std::u16string_view word = words[std::countr_zero(candidates)];
        std::size_t j = 1;
        while (j < word.size() && asciiLower(text[s + j]) == word[j]) ++j;
        if (j == word.size()) return true;
    }
    return false;
}

/// Where the value of a key-value rule begins in a match that starts at `s`, read from the key
/// and its assignment (`["']?\s*[:=]\s*`) where they are plain ASCII: `RegexRest::none` where
/// no key of `words` starts there; undecided where a character beyond ASCII stands before the
/// key, or after its run one that may fold to a key's letter (ñ too, where `enye`: a key word
/// holds it) or be white space, a vertical tab (white space by one reading of it) or a space
/// after a run that holds no key (the key may be written with a space).
std::size_t assignedValueBegins(std::u16string_view text, std::size_t e, std::size_t failed);
/// The same after the key's run [s, e), known to be a key: where its assignment's value begins.
std::size_t keyAssignmentBegins(std::u16string_view text, std::size_t s, std::size_t e,
                                bool (*spaced)(std::u16string_view, std::size_t, std::size_t));

bool dottedCommandsVariableEnds(std::u16string_view text, std::size_t s, std::size_t e);

/// Whether a key may start at `s`, as far as the units around it tell: at a letter or digit of
/// ASCII that no letter or digit stands before, nor one and a separator (a key starts at its
/// run's first word: a later one, "16084973-il-password", starts none). Undecided where `s` is
/// the text's end, or a unit beyond ASCII stands at `s`, right before it, or before that
/// separator: it may fold to a letter, and the expression reads it.
enum class KeyStart { starts, none, undecided };
inline KeyStart keyStartAt(std::u16string_view text, std::size_t s) {
    if (s >= text.size() || text[s] >= 0x80 || (s > 0 && text[s - 1] >= 0x80)) return KeyStart::undecided;
    if (!isASCIIAlnum(text[s]) || (s > 0 && isASCIIAlnum(text[s - 1]))) return KeyStart::none;
    if (s > 1 && isKeySeparator(text[s - 1])) {
        if (text[s - 2] >= 0x80) return KeyStart::undecided;
        if (isASCIIAlnum(text[s - 2])) return KeyStart::none;
    }
    return KeyStart::starts;
}

/// `commandsVariables`: a run that ends with the name of a variable a command reads a password
/// from after a dot, or with "pw" before a tab, is left to the expression (see
/// `dottedCommandsVariableEnds`, `cellPasswordKey`).
template <const auto& words>
std::size_t keyValueBegins(std::u16string_view text, std::size_t s, bool (*spaced)(std::u16string_view, std::size_t, std::size_t), bool enye = false,
                           bool commandsVariables = false) {
    if (const KeyStart start = keyStartAt(text, s); start != KeyStart::starts) return start == KeyStart::none ? RegexRest::none : RegexRest::undecided;
    const std::size_t e = ASCIIRuns::runEnd(text, s, keyCharacters);
    // A character beyond ASCII after the run: the key and its assignment go on over it only
    // where it may fold to a key's letter or is white space; any other one ("für", "girasól")
    // ends the run with no assignment after it, but the fullwidth colon, which is one.
    if (e < text.size() && text[e] >= 0x80 && text[e] != u'\uFF1A') return CaseFolding::shared().keyMayGoOnOver(text, e, enye) ? RegexRest::undecided : RegexRest::none;
    // A space inside a key belongs to a key word written with one ("api key", "mot de passe").
    if (!isKeyWord<words>(text, s, e) && !keySpans(text, s, e, words)) {
        // The variable a command reads a password from, as a dotted run's last word: the expression reads it.
        if (commandsVariables && (text[e - 1] == u'S' || text[e - 1] == u'D') && dottedCommandsVariableEnds(text, s, e)) return RegexRest::undecided;
        // Or "pw" that ends a table's cell (see `cellPasswordKey`).
        if (commandsVariables && e < text.size() && text[e] == u'\t' && e - s >= 2 && (text[e - 1] | 0x20) == u'w' && (text[e - 2] | 0x20) == u'p')
            return RegexRest::undecided;
        return e < text.size() && text[e] == u' ' && spaced(text, s, e) ? RegexRest::undecided : RegexRest::none;
    }
    return keyAssignmentBegins(text, s, e, spaced);
}

/// The second words of the key words written with spaces ("access key", "mot de passe").
constexpr std::u16string_view spacedSeconds[] = {u"key", u"token", u"secret", u"id", u"de", u"passe", u"sleutel", u"schluessel"};

/// Whether the run [from, to) is one of `spacedSeconds`, in either case of ASCII.
bool isSpacedSecond(std::u16string_view text, std::size_t from, std::size_t to) {
    for (const std::u16string_view word : spacedSeconds) {
        if (to - from != word.size()) continue;
        std::size_t j = 0;
        while (j < word.size() && asciiLower(text[from + j]) == word[j]) ++j;
        if (j == word.size()) return true;
    }
    return false;
}

/// Where the cell that the tab at `tab` ends begins, the first of its line or a later one (see
/// `keyCellSign`): key characters of ASCII after up to eight spaces at the line's start, or right
/// after a tab, and after them up to two words, each after one space and each the second word of
/// a key word written with spaces ("access key\t…", "mot de passe\t…"), in either case; npos
/// where the cell is none such.
std::size_t apiKeyCellStart(std::u16string_view text, std::size_t name, std::size_t end);
std::size_t firstCellStart(std::u16string_view text, std::size_t tab) {
    std::size_t end = tab;
    std::size_t name = ASCIIRuns::runBegin(text, end, keyCharacters);
    for (int words = 0; words < 2 && name >= 2 && name < end && text[name - 1] == u' ' && keyCharacters.contains(text[name - 2]) && isSpacedSecond(text, name, end); ++words) {
        end = name - 1;
        name = ASCIIRuns::runBegin(text, end, keyCharacters);
    }
    // A later cell follows the tab that ends the one before it.
    if (name > 0 && name < end && text[name - 1] == u'\t') return name;
    std::size_t k = name;
    while (k > 0 && name - k < 8 && text[k - 1] == u' ') --k;
    if (k == 0 || text[k - 1] == u'\n' || text[k - 1] == u'\r') return name;
    // The word for an API key of another language, which holds a letter beyond ASCII or words
    // before "API" ("API-nøgle\t…", "Clave API\t…").
    return name > 0 && name < end && (text[name - 1] >= 0x80 || text[name - 1] == u' ' || text[name - 1] == u'\'') ? apiKeyCellStart(text, name, end)
                                                                                                             : std::u16string_view::npos;
}

/// Whether the run of key characters that ends at `e`, before a tab or a blank, may be a key that
/// is all the first cell of its line, before a tab, or the name of a long option ("--password"),
/// before blanks (see `keyCellSign`, `keyOptionSign`): the expression reads its value. Out of
/// line: most keys have a sign after them.
[[gnu::cold, gnu::noinline]] bool cellOrOptionMayEnd(std::u16string_view text, std::size_t e) {
    if (text[e] == u'\t' && firstCellStart(text, e) != std::u16string_view::npos) return true;
    const std::size_t b = ASCIIRuns::runBegin(text, e, keyCharacters);
    return e - b > 1 && text[b] == u'-' && (b == 0 || text[b - 1] >= 0x80 || !isASCIIWord(text[b - 1]));
}

/// Whether blanks and a pipe follow the key that ends at `e`, which may close a row's first cell
/// written with pipes (see `keyPipeCellSign`): the expression reads its value.
inline bool pipeCellMayEnd(std::u16string_view text, std::size_t e) {
    std::size_t q = e;
    while (q < text.size() && q - e < 8 && (text[q] == u' ' || text[q] == u'\t')) ++q;
    return q < text.size() && text[q] == u'|';
}

/// Where the value begins after the key [s, e) and no sign, where a tab ends the key, or a blank
/// ends one whose start follows a hyphen (as every key word of an option's name does): undecided
/// where the key may be a line's first cell or an option's name, else `none`.
inline std::size_t cellOrOptionValueBegins(std::u16string_view text, std::size_t s, std::size_t e) {
    if (e < text.size() && (text[e] == u'|' || text[e] == u' ' || text[e] == u'\t') && pipeCellMayEnd(text, e)) return RegexRest::undecided;
    if (e >= text.size() || (text[e] != u'\t' && (text[e] != u' ' || s == 0 || text[s - 1] != u'-'))) return RegexRest::none;
    return cellOrOptionMayEnd(text, e) ? RegexRest::undecided : RegexRest::none;
}

std::size_t keyAssignmentBegins(std::u16string_view text, std::size_t s, std::size_t e,
                                bool (*spaced)(std::u16string_view, std::size_t, std::size_t)) {
    const std::size_t failed = e < text.size() && text[e] == u' ' && spaced(text, s, e) ? RegexRest::undecided : RegexRest::none;
    const std::size_t v = assignedValueBegins(text, e, failed);
    return v == RegexRest::none ? cellOrOptionValueBegins(text, s, e) : v;
}

/// Where the value begins after a key that ends at `e`: its quote, white space, the colon (of
/// either width) or equals sign and white space; `failed` where none follows, undecided where a
/// character beyond ASCII (but the fullwidth colon before the value) or a vertical tab stands in
/// the white space.
std::size_t assignedValueBegins(std::u16string_view text, std::size_t e, std::size_t failed) {
    std::size_t q = e;
    // The ">" of an element that a key names, or the quote that ends an attribute's value that
    // is a key, before another attribute or ">": the expression reads the element's text or the
    // attribute's value.
    if (q < text.size() && text[q] == u'>') return RegexRest::undecided;
    if (q + 1 < text.size() && (text[q] == u'"' || text[q] == u'\'') && (text[q + 1] == u'>' || text[q + 1] == u' ' || text[q + 1] == u'\t')) {
        std::size_t k = q + 1;
        while (k < text.size() && (text[k] == u' ' || text[k] == u'\t')) ++k;
        if (text[q + 1] == u'>' || text.substr(k, 5) == u"value") return RegexRest::undecided;
    }
    // The quote that ends a setter's first argument, before its comma: the expression reads the
    // setter and its second argument.
    if (q + 1 < text.size() && (text[q] == u'"' || text[q] == u'\'')) {
        std::size_t k = q + 1;
        while (k < text.size() && (text[k] == u' ' || text[k] == u'\t')) ++k;
        if (k < text.size() && text[k] == u',') return RegexRest::undecided;
    }
    // White space up to the next character, or undecided.
    const auto blanks = [&]() {
        for (; q < text.size(); ++q) {
            const char16_t c = text[q];
            if (c == u'\v' || c >= 0x80) return false;
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\f' && c != u'\r') break;
        }
        return true;
    };
    q = keyQuoteEnd(text, q);
    // The fullwidth colon is the one unit beyond ASCII that ends the white space as a sign.
    if (!blanks() && text[q] != u'\uFF1A') return RegexRest::undecided;
    if (q == text.size() || (text[q] != u':' && text[q] != u'=' && text[q] != u'\uFF1A')) return failed;
    q = keySignEnd(text, q);
    if (!blanks()) return RegexRest::undecided;
    return q;
}

/// Whether `\[?REDACTED\b`, in any case, stands at `p`; unsure where a character beyond ASCII
/// takes part (it may fold to a letter of the word, or make the boundary).
Boundary redactedWordAt(std::u16string_view text, std::size_t p) {
    if (p < text.size() && text[p] == u'[') ++p;
    constexpr std::u16string_view word = u"redacted";
    for (std::size_t k = 0; k < word.size(); ++k) {
        if (p + k >= text.size()) return Boundary::no;
        const char16_t c = text[p + k];
        if (c >= 0x80) return Boundary::unsure;
        if ((c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c | 0x20) : c) != word[k]) return Boundary::no;
    }
    return boundaryAfter(text, p + word.size());
}

/// Whether a qualifier in brackets may open what follows a password's sign at `v` (see
/// `qualifierAfterSign`): then the expression reads the value. A marker opens none.
bool qualifierMayOpen(std::u16string_view text, std::size_t v) {
    if (v >= text.size()) return false;
    if (text[v] == u'(') return true;
    return text[v] == u'[' && redactedWordAt(text, v) != Boundary::yes;
}

/// The joining words of the label table, folded as a case-insensitive match folds them.
struct JoiningWords {
    static constexpr std::size_t most = 24;
    std::vector<std::u16string> folded;
    std::size_t longest = 0;
    // For each unit of ASCII, as it folds: the lengths (a bit each) of the folded words that open
    // with it, none where no word does; and their second units, a bit for each small letter of
    // ASCII and one (`notALetter`) for anything else or none.
    std::array<std::uint32_t, 0x80> lengths{};
    std::array<std::uint32_t, 0x80> seconds{};
    static constexpr std::uint32_t notALetter = std::uint32_t{1} << 26;
    static std::uint32_t secondBit(char16_t c) { return c >= u'a' && c <= u'z' ? std::uint32_t{1} << (c - u'a') : notALetter; }
    // The folded units beyond ASCII that open a word.
    std::bitset<0x10000> opensBeyondASCII;
};
const JoiningWords& joiningWords() {
    static const JoiningWords words = [] {
        JoiningWords out;
        for (const PasswordLabels::Language& language : PasswordLabels::languages()) {
            for (const std::string_view word : language.copulas) {
                out.folded.push_back(CaseFolding::folded(word));
                out.longest = std::max(out.longest, out.folded.back().size());
            }
        }
        if (out.longest >= JoiningWords::most) throw std::logic_error("joining word longer than its look-up reads");
        for (const std::u16string& word : out.folded) {
            if (word.empty() || (word[0] < 0x80 && word[0] != u'-' && (word[0] < u'a' || word[0] > u'z')))
                throw std::logic_error("a joining word opens with neither a letter, a dash nor a unit beyond ASCII");
            if (word[0] < 0x80) {
                out.lengths[word[0]] |= std::uint32_t{1} << word.size();
                out.seconds[word[0]] |= JoiningWords::secondBit(word.size() > 1 ? word[1] : u' ');
            } else {
                out.opensBeyondASCII.set(word[0]);
            }
        }
        std::sort(out.folded.begin(), out.folded.end());
        return out;
    }();
    return words;
}

/// The same as `joiningWordMayOpen` from the first unit on, which may open a joining word of
/// `lengths` (all lengths where it is beyond ASCII).
[[gnu::noinline]] bool joiningWordMayOpenWith(std::u16string_view text, std::size_t v, const JoiningWords& words, std::uint32_t lengths) {
    // Letters of ASCII that something other than a blank or an apostrophe ends open no joining word,
    // and those a blank ends, one only of a joining word's length.
    std::size_t p = v;
    while (p < text.size() && p - v <= words.longest && text[p] < 0x80 && ((text[p] | 0x20) >= u'a' && (text[p] | 0x20) <= u'z')) ++p;
    if (p > v && p < text.size() && text[p] < 0x80 && text[p] != u'\'') {
        if (text[p] != u' ' && text[p] != u'\t') return false;
        if (((lengths >> (p - v)) & 1) == 0) return false;
    }
    const CaseFolding& folding = CaseFolding::shared();
    std::array<char16_t, JoiningWords::most + 1> word{};
    for (p = v; p < text.size() && p - v <= words.longest; ++p) {
        const char16_t c = text[p];
        if (c == u' ' || c == u'\t') break;
        if (c < 0x20 || c == 0x7F) return false;
        if (c >= 0x80 && (U16_IS_SURROGATE(c) || folding.expands[c] || CaseFolding::isSpace(c))) return true;
        word[p - v] = c == u'\u2019' ? u'\'' : folding.fold[c];
    }
    if (p == v || p >= text.size() || (text[p] != u' ' && text[p] != u'\t')) return false;
    return std::binary_search(words.folded.begin(), words.folded.end(), std::u16string_view(word.data(), p - v), std::less<>());
}

/// Whether a joining word of the label table and a blank may open what follows a password's sign
/// at `v` (see `qualifierAfterSign`): then the expression reads the value. The word up to the
/// blank is folded as a case-insensitive match folds it and looked up; a unit that folds to more
/// than one, or white space beyond ASCII (which may end the word), leaves it to the expression.
/// Asked of most hints and describing words, so a unit of ASCII that opens none is told in line.
inline bool joiningWordMayOpen(std::u16string_view text, std::size_t v) {
    if (v >= text.size()) return false;
    const JoiningWords& words = joiningWords();
    // A unit of ASCII folds to itself, or a capital to its small letter; one beyond ASCII may fold
    // to a letter of ASCII, so only the second unit of ASCII tells.
    const char16_t first = text[v];
    if (first >= 0x80) {
        // One that folds to one unit opens a word only where a word opens with its fold.
        const CaseFolding& folding = CaseFolding::shared();
        if (!U16_IS_SURROGATE(first) && !folding.expands[first] && !CaseFolding::isSpace(first)) {
            const char16_t unit = folding.fold[first];
            if (unit < 0x80 ? words.lengths[unit] == 0 : !words.opensBeyondASCII.test(unit)) return false;
        }
        return joiningWordMayOpenWith(text, v, words, ~std::uint32_t{0});
    }
    const std::uint32_t lengths = words.lengths[asciiLower(first)];
    if (lengths == 0) return false;
    if (v + 1 < text.size() && text[v + 1] < 0x80 && (words.seconds[asciiLower(first)] & JoiningWords::secondBit(asciiLower(text[v + 1]))) == 0) return false;
    return joiningWordMayOpenWith(text, v, words, lengths);
}

/// The most letters of a word with a sign of its own after a password's sign, or of each of its
/// two parts joined by a hyphen ("wifi:", "WLAN =", "Wi-Fi:").
constexpr int qualifierWordWithSignLength = 12;
/// Whether a short word with a sign of its own may open what follows a password's sign at `v`
/// (see `qualifierAfterSign`): letters (or units beyond ASCII), blanks, a colon or equals sign
/// and a blank. Then the expression reads the value, and which words are none.
bool wordWithSignMayOpen(std::u16string_view text, std::size_t v) {
    const auto isLetter = [](char16_t c) { return (c | 0x20) >= u'a' && (c | 0x20) <= u'z'; };
    if (v >= text.size() || (text[v] < 0x80 && !isLetter(text[v]))) return false;
    // The word (no longer than the expression's, of two parts each of units up to two a letter),
    // then the blanks after it; a unit beyond ASCII may be either.
    constexpr std::size_t longest = 4 * qualifierWordWithSignLength + 1;
    std::size_t p = v;
    while (p < text.size() && p - v <= longest && (text[p] >= 0x80 ? text[p] != u'\uFF1A' : isLetter(text[p]) || text[p] == u'-')) ++p;
    while (p < text.size() && (text[p] == u' ' || text[p] == u'\t' || (text[p] >= 0x80 && text[p] != u'\uFF1A'))) ++p;
    if (p + 1 >= text.size() || (text[p] != u':' && text[p] != u'=' && text[p] != u'\uFF1A')) return false;
    return text[p + 1] == u' ' || text[p + 1] == u'\t' || text[p + 1] >= 0x80;
}

/// The number of characters (code points) in [from, to), counted up to `enough`.
std::size_t charactersUpTo(std::u16string_view text, std::size_t from, std::size_t to, std::size_t enough) {
    std::size_t count = 0;
    for (std::size_t k = from; k < to && count < enough; ++k, ++count) {
        if (U16_IS_LEAD(text[k]) && k + 1 < to && U16_IS_TRAIL(text[k + 1])) ++k;
    }
    return count;
}

/// The most words a label of a later line may have: two words before the secret's word, which
/// may itself be three ("my old secret access key"), as the label line rule reads a label.
constexpr int laterLineLabelWords = 5;
/// The most runs inside a label's qualifier ("(wifi)", "[work laptop]").
constexpr int laterLineQualifierRuns = 4;
/// The most apostrophes and hyphens that join the parts of one of its words ("d'ordine",
/// "Wi-Fi-Passwort"): a long run of hyphened letters after a sign is a value, read in a few steps.
constexpr int laterLineWordJoins = 4;

/// Whether `c` is a blank as the expressions' `\h` reads one: a tab or a space separator.
bool isExpressionBlank(char16_t c) { return c == u' ' || c == u'\t' || (c >= 0x80 && u_charType(c) == U_SPACE_SEPARATOR); }

/// A section header of an INI or TOML settings file: one or two opening brackets, a name of ASCII
/// letters, dots, hyphens and spaces, as many closing brackets as opened and
/// blanks to the line's end ("[server]", "[[users]]", "[mail.smtp]"), on the line right after a
/// key whose sign ends its line ("password=\n[server]"): something that is no white space, blanks,
/// the sign, blanks and one line break before it. Where the sign stands alone on its line, or
/// another word or a blank line comes between, the bracketed run is read as a value, as a made-up
/// one may be written so ("PW\n=\n[girasol]"), and so is one with a digit or an underscore in it
/// ("pas=\n[78JmYR3W]"), which a made-up value has more often than a section's name. The
/// expression that reads it for the key and label rules' values is `sectionHeader`.
constexpr int sectionNameLength = 64;
std::string sectionHeader() {
    return R"re((?<=\S[ \t]{0,64}(?:[:=]|：)[ \t]{0,64}(?:\r\n|\n|\r)[ \t]{0,64})(?-i:\[[A-Za-z.\- ]{1,)re" + std::to_string(sectionNameLength) +
           R"re(}\]|\[\[[A-Za-z.\- ]{1,)re" + std::to_string(sectionNameLength) + R"re(}\]\])[ \t]*(?![^\r\n]))re";
}
bool sectionHeaderAt(std::u16string_view text, std::size_t v) {
    // Blanks (no more than the expression reads), one line break, blanks, the sign, blanks and
    // something that is no white space, read back from the header.
    std::size_t b = v;
    const auto blanksBack = [&] {
        const std::size_t from = b;
        while (b > 0 && from - b < 64 && (text[b - 1] == u' ' || text[b - 1] == u'\t')) --b;
        return b == 0 || (text[b - 1] != u' ' && text[b - 1] != u'\t');
    };
    if (!blanksBack() || b == 0) return false;
    if (text[b - 1] == u'\n') {
        --b;
        if (b > 0 && text[b - 1] == u'\r') --b;
    } else if (text[b - 1] == u'\r') {
        --b;
    } else {
        return false;
    }
    if (!blanksBack() || b == 0 || !isKeySign(text[b - 1])) return false;
    --b;
    if (!blanksBack() || b == 0) return false;
    UChar32 before;
    std::size_t at = b;
    U16_PREV(text.data(), 0, at, before);
    if (u_isUWhiteSpace(before)) return false;
    std::size_t p = v;
    while (p < text.size() && p - v < 2 && text[p] == u'[') ++p;
    const std::size_t brackets = p - v;
    const std::size_t name = p;
    const auto isNameUnit = [](char16_t c) {
        return c < 0x80 && (((c | 0x20) >= u'a' && (c | 0x20) <= u'z') || c == u'.' || c == u'-' || c == u' ');
    };
    while (p < text.size() && isNameUnit(text[p])) ++p;
    if (p == name || p - name > sectionNameLength) return false;
    for (std::size_t k = 0; k < brackets; ++k, ++p)
        if (p >= text.size() || text[p] != u']') return false;
    while (p < text.size() && (text[p] == u' ' || text[p] == u'\t')) ++p;
    return p >= text.size() || text[p] == u'\n' || text[p] == u'\r';
}

/// Whether the sign of a label stands at `k`, after the label's words, its qualifier and blanks:
/// an equals sign with blanks and more of the line after it; a fullwidth colon whatever follows
/// it, for Chinese and Japanese text puts no blank after one ("密码：Hunter2024x"); or a colon
/// followed by white space or the text's end.
bool labelSignAt(std::u16string_view text, std::size_t k) {
    const auto isWhiteSpaceAt = [&](std::size_t p) {
        UChar32 c;
        U16_NEXT(text.data(), p, text.size(), c);
        return u_isUWhiteSpace(c) != 0;
    };
    if (k >= text.size()) return false;
    if (text[k] == u'=') {
        std::size_t rest = k + 1;
        while (rest < text.size() && isExpressionBlank(text[rest])) ++rest;
        return rest > k + 1 && rest < text.size() && !isWhiteSpaceAt(rest);
    }
    if (text[k] == u'\uFF1A') return true;
    return text[k] == u':' && (k + 1 == text.size() || isWhiteSpaceAt(k + 1));
}

/// Whether the run at `v` is the label of a line after its key's, with its sign: only blanks
/// before it on its line, a line break before them, and the label — words of letters (word
/// characters but digits and the underscore; an apostrophe or a hyphen may join two, as in
/// "parola d'ordine"), at most `laterLineLabelWords` of them apart by blanks, perhaps a
/// qualifier in parentheses or brackets — then blanks, and a colon followed by white space or
/// the text's end, a fullwidth colon, or an equals sign followed by blanks and more of the line
/// ("Password:\nPIN: 4821", "Password:\nMot de passe : Sommer2024", "パスワード:\n密码：Hunter2024x",
/// "pwd:\nAPI key = abc123"). A key whose line
/// ends at its sign has no value there; the next line is read for itself. A run that ends in an
/// equals sign at its line's end ("dGhpcyBh=") is a value. As `passwordValue` reads it: at most
/// 64 characters of white space after the line break.
/// A section header of a settings file alone on that line is no value either ("password=\n[server]",
/// see `sectionHeaderAt`).
/// Out of line: most values are told by the unit or two before them (below).
[[gnu::noinline]] bool labelOnLaterLineReadAt(std::u16string_view text, std::size_t v) {
    const auto isBreak = [](char16_t c) { return (c >= u'\n' && c <= u'\r') || c == u'\u0085' || c == u'\u2028' || c == u'\u2029'; };
    // Most values stand on their key's line: a blank or the sign right before them.
    for (std::size_t p = v, blanks = 0;; --p, ++blanks) {
        if (p == 0 || blanks > 64) return false;
        const char16_t c = text[p - 1];
        if (isBreak(c)) break;
        if (!isExpressionBlank(c)) return false;
    }
    if (text[v] == u'[') return sectionHeaderAt(text, v);
    // The expression's `[^\W\d_]`.
    const auto isLetter = [](UChar32 c) {
        if (c < 0x80) return static_cast<char16_t>((c | 0x20) - u'a') < 26;
        if (u_charType(c) == U_DECIMAL_DIGIT_NUMBER) return false;
        return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || (U_MASK(u_charType(c)) & (U_GC_M_MASK | U_GC_PC_MASK)) != 0 || c == 0x200C ||
               c == 0x200D;
    };
    const auto codePointAt = [&](std::size_t k, std::size_t& next) {
        UChar32 c;
        next = k;
        U16_NEXT(text.data(), next, text.size(), c);
        return c;
    };
    // The end of the letters from `k` (`k` where none).
    const auto lettersEnd = [&](std::size_t k) {
        std::size_t next;
        while (k < text.size() && isLetter(codePointAt(k, next))) k = next;
        return k;
    };
    // The end of the word from `k`: letters, and more after an apostrophe or a hyphen.
    const auto wordEnd = [&](std::size_t k) {
        std::size_t end = lettersEnd(k);
        if (end == k) return k;
        for (int joins = 0; joins < laterLineWordJoins && end + 1 < text.size() && (text[end] == u'\'' || text[end] == u'-' || text[end] == u'\u2019');
             ++joins) {
            const std::size_t more = lettersEnd(end + 1);
            if (more == end + 1) break;
            end = more;
        }
        return end;
    };
    const auto blanksEnd = [&](std::size_t k) {
        while (k < text.size() && isExpressionBlank(text[k])) ++k;
        return k;
    };
    const auto isWhiteSpaceAt = [&](std::size_t k) {
        std::size_t next;
        return u_isUWhiteSpace(codePointAt(k, next));
    };
    std::size_t k = wordEnd(v);
    if (k == v) return false;
    for (int words = 1; words < laterLineLabelWords; ++words) {
        const std::size_t next = blanksEnd(k);
        if (next == k) break;
        const std::size_t end = wordEnd(next);
        if (end == next) break;
        k = end;
    }
    k = blanksEnd(k);
    // The qualifier: runs of anything but white space and brackets, apart by blanks.
    if (k < text.size() && (text[k] == u'(' || text[k] == u'[')) {
        const auto isQualifierPart = [&](std::size_t p) {
            const char16_t c = text[p];
            return c != u'(' && c != u')' && c != u'[' && c != u']' && !isWhiteSpaceAt(p);
        };
        std::size_t p = k + 1;
        for (int runs = 0; runs < laterLineQualifierRuns; ++runs) {
            if (runs > 0) {
                const std::size_t next = blanksEnd(p);
                if (next == p || next == text.size() || !isQualifierPart(next)) break;
                p = next;
            }
            if (p == text.size() || !isQualifierPart(p)) return false;
            while (p < text.size() && isQualifierPart(p)) ++p;
        }
        if (p == text.size() || (text[p] != u')' && text[p] != u']')) return false;
        k = blanksEnd(p + 1);
    }
    return labelSignAt(text, k);
}

/// The same, told in line where the value stands on its key's line right after the sign or one
/// blank after it: a unit of ASCII that is neither a blank nor a line break ends the reading back.
inline bool labelOnLaterLineAt(std::u16string_view text, std::size_t v) {
    const auto endsReading = [&](std::size_t p) {
        const char16_t c = text[p];
        return c < 0x80 && c != u' ' && c != u'\t' && (c < u'\n' || c > u'\r');
    };
    if (v == 0 || endsReading(v - 1)) return false;
    if ((text[v - 1] == u' ' || text[v - 1] == u'\t') && (v == 1 || endsReading(v - 2))) return false;
    return labelOnLaterLineReadAt(text, v);
}

/// Whether a password or secret label that its own rule reads with a value of its own may begin
/// at `v`, read with the labels' table (defined with it).
Boundary labelReadWithAValueReadAt(std::u16string_view text, std::size_t v);

/// Whether a password or secret label that its rule reads with a value of its own may stand
/// after the one or two opening marks at `v` (see `labelReadWithAValueAt`), or at `v` where a
/// unit beyond ASCII opens it. Out of line: most values open with a letter or a digit.
Boundary labelReadWithAValueAfterMarksAt(std::u16string_view text, std::size_t v);
std::size_t passwordValueBegins(std::u16string_view text, std::size_t s);
bool passwordCommandAt(std::u16string_view text, std::size_t k, bool store);
bool commandsVariableAt(std::u16string_view text, std::size_t k);
bool sqlPasswordKeyAt(std::u16string_view text, std::size_t s);
std::size_t sqlSetPasswordAt(std::u16string_view text, std::size_t s);
/// What `sqlSetPasswordAt` says where a unit it compares is a character beyond ASCII that case
/// folding makes an ASCII letter: only the expression knows whether the statement stands there.
inline constexpr std::size_t sqlSetPasswordUnsure = std::u16string_view::npos - 1;
/// Whether `c` may be the lower-case ASCII letter to a case-insensitive expression: the letter in
/// either case, or a character beyond ASCII that folds to ASCII letters ("\u017F" for "s").
inline bool mayFoldTo(char16_t c, char16_t lower) { return asciiLower(c) == lower || (c >= 0x80 && foldsToASCIILetters(c)); }
/// Whether the two units at `k` open the name of a command that takes a password in an option
/// (see `passwordCommandAt`): "my", "ma", "mo", "ss", "sm", "re", "ht", "op" or "ec". Told in line: most words open otherwise.
inline bool mayOpenAPasswordCommand(std::u16string_view text, std::size_t k) {
    if (text.size() - k < 7) return false;
    const char16_t c = text[k], d = text[k + 1];
    return (c == u'm' && (d == u'y' || d == u'a' || d == u'o')) || (c == u's' && (d == u's' || d == u'm')) || (c == u'r' && d == u'e') || (c == u'h' && d == u't') ||
           (c == u'o' && d == u'p') || (c == u'e' && d == u'c');
}
/// The commands of the password key rule's notes, in their order (see `passwordKeyNotes`): the
/// container tools, whose registry login takes a password in "-p", and the Windows share client
/// ("net use", or "NET USE"), which takes it after the share, with its account command ("net
/// user"), which takes it after the user's name. Their places are offered to the
/// rule by its walk from the text's marks, which the gate's scan told which of them the text
/// holds: no text is searched for them where it holds none.
constexpr std::u16string_view noteCommands[] = {u"docker", u"podman", u"buildah", u"net"};

/// Whether the units at `k` may open one of those commands: "do", "po", "bu", "ne" in either case.
/// Told in line: most words open otherwise.
inline bool mayOpenANoteCommand(std::u16string_view text, std::size_t k) {
    if (text.size() - k < 7) return false;
    const char16_t c = text[k] | 0x20, d = text[k + 1] | 0x20;
    return ((c == u'd' || c == u'p') && d == u'o') || (c == u'b' && d == u'u') || (c == u'n' && d == u'e');
}

std::size_t noteCommandAt(std::u16string_view text, std::size_t k);
std::size_t secretValueBegins(std::u16string_view text, std::size_t s);
bool passwordKeySpaced(std::u16string_view text, std::size_t s, std::size_t e);
bool mayFoldToASCIILetters(char16_t c);

/// Whether a password or secret key begins at `v` that the key rules read with a value of its
/// own, which a bare value of the key before would not take in with it: a key word, its
/// separators and words, then a quote or white space before its sign ("\"pass\":girasol", "passwd
/// =Kx9#mP2q", "secret_key  =  \rHunter2024x"). A key glued to its sign stays inside the value
/// before ("pass:word"); words and separators before the key word are a value's (see
/// `keyValueCut`). `no`, or `unsure` where the expression
/// must say (see `keyWithItsSign`). Read by the key rules' own readers from `v`, which the
/// caller found to be where a key may start (after a sign, white space or a mark); told by the
/// first unit and the one after the run of key characters where no key stands. `letters`: where
/// the caller found the letters of ASCII that open the value at `v` to end (`v` where none opens it).
Boundary keyReadWithAValueAt(std::u16string_view text, std::size_t v, std::size_t letters) {
    // Underscores alone before the key word are no word of the key's ("_ACCESSKEY\t: x").
    while (v < text.size() && text[v] == u'_') ++v;
    if (v >= text.size()) return Boundary::no;
    const char16_t first = text[v];
    if (first >= 0x80) return mayFoldToASCIILetters(first) ? Boundary::unsure : Boundary::no;
    // The letters the key words open with, one bit each (bit 0 for "a").
    constexpr std::uint32_t openings = [] {
        std::uint32_t out = 0;
        for (const char16_t c : std::u16string_view(u"ackmpstw")) out |= std::uint32_t{1} << (c - u'a');
        return out;
    }();
    if (const auto letter = static_cast<char16_t>(asciiLower(first) - u'a'); letter >= 26 || ((openings >> letter) & 1) == 0) return Boundary::no;
    const auto isBlank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    const auto isQuote = [](char16_t c) { return c == u'"' || c == u'\''; };
    // The letters are key characters: the run goes on from their end, where most values' runs end.
    const std::size_t from = std::max(v, letters);
    const std::size_t e = from < text.size() && !keyCharacters.contains(text[from]) ? from : ASCIIRuns::runEnd(text, from, keyCharacters);
    if (e == text.size()) return Boundary::no;
    const char16_t after = text[e];
    if ((after < 0x80 && !isQuote(after) && !isBlank(after)) || after == u'\uFF1A') return Boundary::no;
    if (isBlank(after)) {
        // White space, then a sign, or the space inside a key word written with one ("api key").
        std::size_t q = e;
        while (q < text.size() && isBlank(text[q])) ++q;
        const bool sign = q < text.size() && (text[q] == u':' || text[q] == u'=' || text[q] >= 0x80);
        if (!sign && !(after == u' ' && (spacedSecretWord(text, e) || passwordKeySpaced(text, v, e)))) return Boundary::no;
    }
    const std::u16string_view key = text.substr(v);
    for (const std::size_t begins : {passwordValueBegins(key, 0), secretValueBegins(key, 0)}) {
        if (begins == RegexRest::undecided || (begins != RegexRest::none && begins < key.size())) return Boundary::unsure;
    }
    return Boundary::no;
}

/// Whether a password or secret label begins at `v` that some rule then reads with a value of
/// its own (see `labelWithItsSign`, which decides): `no`, or `unsure` where the expression must
/// say. Told in line where the value opens with no letter or with letters of ASCII that a unit no
/// label goes on over ends ("Hunter2024x", "12 characters"); one or two opening marks before the
/// label (units that are neither letters, digits nor white space: a quote, a backtick, a dash,
/// a sigil, a fullwidth colon) are passed over. `letters`: where a caller found the value's
/// letters of ASCII to end already, or `v`.
inline Boundary labelReadWithAValueAt(std::u16string_view text, std::size_t v, std::size_t letters) {
    if (v >= text.size()) return Boundary::no;
    const char16_t first = text[v];
    if (first >= 0x80 || (!isASCIIWord(first) && first != u' ' && (first < u'\t' || first > u'\r')))
        return labelReadWithAValueAfterMarksAt(text, v);
    if (keyReadWithAValueAt(text, v, letters) != Boundary::no) return Boundary::unsure;
    std::size_t k = letters;
    while (k < text.size() && text[k] < 0x80 && static_cast<char16_t>((text[k] | 0x20) - u'a') < 26) ++k;
    if (k < text.size() && text[k] < 0x80) {
        // A label's letters go on, or end, only at white space, a sign, a separator or an apostrophe.
        const char16_t c = text[k];
        const bool mayGoOn = c == u' ' || (c >= u'\t' && c <= u'\r') || c == u':' || c == u'=' || c == u'_' || c == u'-' ||
                             c == u'.' || c == u'\'';
        if (k == v || !mayGoOn) return Boundary::no;
    }
    return labelReadWithAValueReadAt(text, v);
}

/// Whether the value at `v` is no value: a later line's label with its sign (`failed`), or
/// perhaps a password or secret label with its sign and a value of its own (`undecided`: the
/// expression says); else `matched`. The units [v, letters) are known to be letters of ASCII.
inline RegexRest::Verdict valueIsNoLabel(std::u16string_view text, std::size_t v, std::size_t letters) {
    if (labelOnLaterLineAt(text, v)) return RegexRest::Verdict::failed;
    const Boundary label = labelReadWithAValueAt(text, v, letters);
    return label == Boundary::no ? RegexRest::Verdict::matched : label == Boundary::yes ? RegexRest::Verdict::failed : RegexRest::Verdict::undecided;
}

/// Whether a password or secret label with its sign and a value of its own may stand after the
/// one or two marks that open a key's value at `v` (units that are neither letters, digits nor
/// white space: a quote, a backtick, a dash): then the key has no value there (see `keyValue`).
/// A character beyond ASCII is passed over as a mark whatever it is: the expression says.
bool labelMayFollowOpeningMarks(std::u16string_view text, std::size_t v) {
    std::size_t p = v;
    for (int marks = 0; marks < 2 && p < text.size(); ++marks) {
        const char16_t c = text[p];
        if (c < 0x80 && (isASCIIWord(c) || c == u' ' || (c >= u'\t' && c <= u'\r'))) return false;
        p += U16_IS_LEAD(c) && p + 1 < text.size() && U16_IS_TRAIL(text[p + 1]) ? 2 : 1;
        if (labelReadWithAValueAt(text, p, p) != Boundary::no) return true;
    }
    return false;
}

/// Whether a reference (see `reference`) may stand at `v`, by its first units: a sigil or a brace
/// that opens a variable or a template, right at `v` or after a quote or backtick there, or a name of ASCII
/// that a call, a subscript, an arrow or a separator of a path goes on from. Where none may, no
/// reference stands there and the value is judged without it; where one may, the expression says.
bool referenceMayOpenAt(std::u16string_view text, std::size_t v) {
    if (v >= text.size()) return false;
    const char16_t first = text[v];
    switch (first) {
    case u'$':
    case u'%':
    case u'{':
        return true;
    case u'"':
    case u'\'':
    case u'`': {
        const char16_t c = v + 1 < text.size() ? text[v + 1] : u' ';
        return c == u'$' || c == u'%' || c == u'{';
    }
    default:
        break;
    }
    if (!isASCIIWord(first) || (first >= u'0' && first <= u'9')) return false;
    // Most values are one run of letters and digits that white space or a quote ends: no unit a
    // reference goes on with stands after it.
    std::size_t p = ASCIIRuns::runEnd(text, v, ASCIIRuns::word);
    if (p >= text.size()) return false;
    if (const char16_t c = text[p]; c != u'(' && c != u'[' && c != u'{' && c != u'.' && c != u':' && c != u'-') return false;
    const auto opensName = [&](std::size_t q) { return q < text.size() && isASCIIWord(text[q]) && !(text[q] >= u'0' && text[q] <= u'9'); };
    // The names of a path and the separators between them; then what may go on from the last.
    bool separated = false;
    for (;;) {
        if (p + 1 < text.size() && text[p] == u'.' && opensName(p + 1)) {
            ++p;
        } else if (p + 2 < text.size() && text[p] == u':' && text[p + 1] == u':' && opensName(p + 2)) {
            p += 2;
        } else {
            break;
        }
        separated = true;
        p = ASCIIRuns::runEnd(text, p, ASCIIRuns::word);
    }
    if (p >= text.size()) return separated;
    const char16_t next = text[p];
    if (next == u'(' || next == u'[' || next == u'{') return true;
    if (next == u'-') return p + 1 < text.size() && text[p + 1] == u'>';
    // A path alone ends its line or its item.
    if (!separated) return false;
    std::size_t q = p;
    while (q < text.size() && (text[q] == u' ' || text[q] == u'\t')) ++q;
    // White space beyond ASCII the expression reads, and a fallback after it ("|| 'x'", "?? 'x'",
    // "or 'x'"); the expression says.
    return q >= text.size() || std::u16string_view(u",;)]}<\r\n|?").find(text[q]) != std::u16string_view::npos || text[q] >= 0x80 ||
           (q > p && q + 2 < text.size() && text[q] == u'o' && text[q + 1] == u'r' && (text[q + 2] == u' ' || text[q + 2] == u'\t'));
}

/// Whether a unit of ASCII may go on with a reference inside a value's run of characters: every
/// reference holds one in the run its value reads ("$", "%", "{" open a variable or a template;
/// a call, a subscript, an arrow and a path's separator go on with a name).
constexpr bool mayGoOnWithAReference(char16_t c) {
    return c == u'$' || c == u'%' || c == u'{' || c == u'(' || c == u'[' || c == u'.' || c == u':' || c == u'-';
}
/// Whether a reference may open with `c` or go on with it (see `mayGoOnWithAReference`), or `c`
/// is a quote or backtick one may stand inside: one look-up.
inline bool mayOpenOrGoOnWithAReference(char16_t c) {
    static constexpr std::array<bool, 0x80> units = [] {
        std::array<bool, 0x80> out{};
        for (char16_t u = 0; u < 0x80; ++u) out[u] = mayGoOnWithAReference(u) || u == u'"' || u == u'\'' || u == u'`';
        return out;
    }();
    return c < 0x80 && units[c];
}


/// The secret's value judged where its first units are known to be letters (below).
RegexRest::Verdict judgedSecretValueFrom(std::u16string_view text, std::size_t v, std::size_t read,
                                         std::vector<std::optional<TextRange>>& match, bool guardRead = false);

/// A secret's value where it begins (see `secretKeyValue`): quoted up to its closing quote on
/// the same line, or bare up to white space, a quote, a comma or a semicolon and holding no
/// marker, three characters at least and no marker's word opening it. A bare value with a
/// character beyond ASCII or a control character in it (white space by some reading) is left
/// to the expression.
RegexRest::Verdict judgedSecretValue(std::u16string_view text, std::size_t v, std::vector<std::optional<TextRange>>& match) {
    // A placeholder in angle brackets may stand before the value: the expression says.
    if (v < text.size() && text[v] == u'<') return RegexRest::Verdict::undecided;
    return judgedSecretValueFrom(text, v, v, match);
}

/// The same, where the units [v, read) are known to be letters of ASCII (none of them a quote).
/// `guardRead`: the guard was read at `v` already, and found no marker's word opening the value.
RegexRest::Verdict judgedSecretValueFrom(std::u16string_view text, std::size_t v, std::size_t read,
                                         std::vector<std::optional<TextRange>>& match, bool guardRead) {
    using Verdict = RegexRest::Verdict;
    if (v >= text.size() || match.size() < 4) return v >= text.size() ? Verdict::failed : Verdict::undecided;
    // Letters that a digit or a symbol ends open no label with its sign, but for an underscore
    // in a key word ("api_key") or an equals sign.
    if (read > v && read < text.size() && text[read] != u'_' && text[read] != u'=') {
        if (labelOnLaterLineAt(text, v)) return Verdict::failed;
    } else if (const Verdict label = valueIsNoLabel(text, v, read); label != Verdict::matched) {
        return label;
    } else if (read == v && !isASCIIWord(text[v]) && labelMayFollowOpeningMarks(text, v)) {
        return Verdict::undecided;
    }
    const char16_t open = text[v];
    const auto guarded = [&](std::size_t p) {
        const Boundary word = redactedWordAt(text, p);
        return word == Boundary::unsure ? std::optional<bool>() : std::optional(word == Boundary::yes);
    };
    if (open == u'"' || open == u'\'') {
        // Three quotes open a string that may run over lines ("""Hunter2024x"""): the expression says.
        if (v + 2 < text.size() && text[v + 1] == open && text[v + 2] == open) return Verdict::undecided;
        const std::optional<bool> refused = guarded(v + 1);
        if (!refused) return Verdict::undecided;
        if (*refused) return Verdict::failed;
        std::size_t close = v + 1;
        while (close < text.size() && text[close] != open && text[close] != u'\n') ++close;
        if (close == text.size() || text[close] != open || charactersUpTo(text, v + 1, close, 3) < 3) return Verdict::failed;
        // A quote right after a sign and a blank, with more of a value glued after it, opens the
        // value of the key before that sign: it closes nothing ("const PASS = 'const PASS = 'Bl4ckb1rd';").
        if ((text[close - 1] == u' ' || text[close - 1] == u'\t') && close + 1 < text.size()) {
            const char16_t sign = text[close - 2];
            if (sign == u'=' || sign == u':' || sign == u'\uFF1A') {
                const char16_t next = text[close + 1];
                if (next >= 0x80 || next < 0x20) return Verdict::undecided;
                if (std::u16string_view(u" \"',;)]}>").find(next) == std::u16string_view::npos) return Verdict::failed;
            }
        }
        // A template's variable in the quotes: the expression says.
        if (const char16_t c = text[v + 1]; c == u'$' || c == u'%' || c == u'{') return Verdict::undecided;
        match[open == u'"' ? 1 : 2] = TextRange{v + 1, close - v - 1};
        match[0] = TextRange{v, close + 1 - v};
        return Verdict::matched;
    }
    if (!guardRead) {
        const std::optional<bool> refused = guarded(v);
        if (!refused) return Verdict::undecided;
        if (*refused) return Verdict::failed;
    }
    // What each ASCII unit is to a bare value: one of it, one that ends it (white space, a quote, a
    // comma or a semicolon), a control character that is white space by some reading, the
    // bracket a marker opens with, or one that may go on with a reference (see
    // `mayGoOnWithAReference`, the bracket too).
    enum Kind : std::uint8_t { inside, ending, unsure, bracket, referencing };
    static constexpr std::array<Kind, 0x80> kinds = [] {
        std::array<Kind, 0x80> out{};
        for (char16_t c = 0; c < 0x20; ++c) out[c] = unsure;
        for (const char16_t c : std::u16string_view(u" \t\n\f\r\"',;")) out[c] = ending;
        for (char16_t c = 0; c < 0x80; ++c)
            if (mayGoOnWithAReference(c)) out[c] = referencing;
        out[u'['] = bracket;
        return out;
    }();
    std::size_t end = read;
    bool bracketed = false, mayReference = false;
    for (; end < text.size(); ++end) {
        const char16_t c = text[end];
        if (c >= 0x80) {
            // The closing marks of guillemets and typographic quotes are no white space by any
            // reading and have no case: the value goes on over them ("Hunter2024x»").
            if (c == u'\u00BB' || c == u'\u203A' || c == u'\u201D' || c == u'\u201C' || c == u'\u2018') continue;
            return Verdict::undecided;
        }
        const Kind kind = kinds[c];
        if (kind == inside) continue;
        if (kind == ending) break;
        if (kind == unsure) return Verdict::undecided;
        if (kind == referencing) {
            mayReference = true;
            continue;
        }
        bracketed = true;
    }
    // A reference may stand there: the expression says (the units before `read` are letters).
    if ((mayReference || bracketed) && referenceMayOpenAt(text, v)) return Verdict::undecided;
    // No marker's opening inside it, where the rule's guard looks for one.
    for (std::size_t p = v; bracketed && p < end; ++p) {
        if (text[p] == u'[' && p + 9 < end && redactedWordAt(text, p) != Boundary::no && text[p + 9] == u':') return Verdict::failed;
    }
    if (end - v < 3) return Verdict::failed;
    // Both written from the range itself: the whole match read back from the group just written
    // would wait on that write.
    const TextRange value{v, end - v};
    match[3] = value;
    match[0] = value;
    return Verdict::matched;
}

// ---- The hint after a label, judged without its expression.
//
// Where a label's value must be judged (the password rules' `(?=\S)`, the hint, the describing
// words and the value), the line it stands on is read here when it is plain ASCII: letters,
// digits, blanks and visible signs up to its line feed. Each alternative of the hint is read
// as the expression reads it; where an alternative could match more than one way, every way is
// tried, since only whether one matches counts. Anything else is left to the expression.

/// White space beyond ASCII as `CaseFolding::isSpace` reads it (the next-line mark, the no-break
/// space, and spaces from U+1680 on), for a unit known to be beyond ASCII: a letter of another
/// script is told with two tests.
inline bool isWhiteSpaceBeyondASCII(char16_t c) { return c > 0xA0 ? c >= 0x1680 && u_isUWhiteSpace(c) : c == 0x85 || c == 0xA0; }

namespace hint {

enum class Answer { yes, no, unsure };

/// A hint's words are a few: at most this many words, each of at most this many hyphens between
/// its letters. Words beyond are a text that goes on, no hint; and the expressions that read
/// them hold few places to go back to on a long run of words or hyphens.
constexpr std::size_t mostWords = 64;
constexpr std::size_t mostHyphens = 8;

/// A word of a hint in the expressions, as `hyphenedWordEnd` reads it, and the repeat of the
/// words after the first, as the walks count them.
const std::string& wordExpression() {
    static const std::string expression = R"re([^\W\d_]+(?:-[^\W\d_]+){0,)re" + std::to_string(mostHyphens) + "}";
    return expression;
}
const std::string& laterWordsRepeat() {
    static const std::string repeat = "{1," + std::to_string(mostWords - 1) + "}";
    return repeat;
}

/// What the value readers ask of a unit of the first plane beyond ASCII, asked of ICU once: a
/// letter that is no digit (alphabetic, not a decimal digit), and a decimal digit.
struct PlaneUnits {
    std::bitset<0x10000> letter, digit;
    [[gnu::noinline, gnu::cold]] PlaneUnits() {
        for (UChar32 c = 0x80; c < 0x10000; ++c) {
            if (U_IS_SURROGATE(c)) continue;
            const auto k = static_cast<std::size_t>(c);
            digit[k] = u_isdigit(c) != 0;
            letter[k] = !digit[k] && u_hasBinaryProperty(c, UCHAR_ALPHABETIC);
        }
    }
};
[[gnu::noinline]] const PlaneUnits& planeUnits() {
    static const PlaneUnits units;
    return units;
}
/// A letter beyond ASCII that is no digit (none of a pair's halves is).
bool isLetterBeyondASCII(char16_t c) { return planeUnits().letter[c]; }
/// A decimal digit beyond ASCII (none of a pair's halves is).
bool isDigitBeyondASCII(char16_t c) { return planeUnits().digit[c]; }

bool isLetter(char16_t c) { return static_cast<char16_t>((c | 0x20) - u'a') < 26; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

/// The units a plain line holds: blanks and visible ASCII.
constexpr ASCIIRuns::CharacterClass plainLineUnits{false, u"\t\t\x20\x7E", u""};

/// Where the run of a plain line's units from `p` ends: at the line's feed or carriage return
/// where the line is plain to its end, else at the first unit that is not plain; eight units at
/// a time, so that a long line costs little to read.
std::size_t plainRunEnd(std::u16string_view text, std::size_t p) { return ASCIIRuns::runEnd(text, p, plainLineUnits); }

/// Whether a run of plain units that stops at `stop` stops at the end of its line.
bool endsItsLine(std::u16string_view text, std::size_t stop) { return stop >= text.size() || text[stop] == u'\n' || text[stop] == u'\r'; }

/// The line that a value at `v` stands on, up to its line feed or carriage return: `end` is
/// where it stops, `plain` whether every unit before that is a blank or visible ASCII.
struct Line {
    std::u16string_view text;
    std::size_t end = 0;
    bool plain = true;

    /// The line from `v` on; a caller that has read units from `v` already and found them
    /// visible ASCII (none ends the line) passes where those end instead. Where a unit that is
    /// not plain stands before the line's end, the line stops there.
    Line(std::u16string_view t, std::size_t v) : text(t), end(plainRunEnd(t, v)), plain(endsItsLine(t, end)) {}
    /// A line its caller has read to its end already.
    Line(std::u16string_view t, std::size_t e, bool p) : text(t), end(e), plain(p) {}
    char16_t at(std::size_t p) const { return p < end ? text[p] : u'\n'; }
    bool letter(std::size_t p) const { return p < end && isLetter(text[p]); }
    bool digit(std::size_t p) const { return p < end && isDigit(text[p]); }
    bool blank(std::size_t p) const { return p < end && isBlank(text[p]); }
    /// Whether a value's character stands at `p` (`[^\s"',;]`).
    bool valueCharacter(std::size_t p) const {
        if (p >= end) return false;
        const char16_t c = text[p];
        return !isBlank(c) && c != u'"' && c != u'\'' && c != u',' && c != u';';
    }
    /// `[.!?]?(?![^\s"',;])`: the value ends at `p`, sentence punctuation aside.
    bool valueEndsAt(std::size_t p) const {
        const char16_t c = at(p);
        if ((c == u'.' || c == u'!' || c == u'?') && !valueCharacter(p + 1)) return true;
        return !valueCharacter(p);
    }
    /// Whether a smiley a chat line ends a sentence with stands at `p` (":)", ":-)", ";)"), which
    /// ends words as a closing sign does.
    bool smileyAt(std::size_t p) const {
        if (at(p) != u':' && at(p) != u';') return false;
        return at(p + 1) == u')' || (at(p + 1) == u'-' && at(p + 2) == u')');
    }
    std::size_t skip(std::size_t p, bool (Line::*test)(std::size_t) const) const {
        while ((this->*test)(p)) ++p;
        return p;
    }
};

/// A word of letters and single hyphens between them, as `wordExpression` takes it.
std::size_t hyphenedWordEnd(const Line& line, std::size_t p) {
    p = line.skip(p, &Line::letter);
    for (std::size_t hyphens = 0; hyphens < mostHyphens && line.at(p) == u'-' && line.letter(p + 1); ++hyphens) p = line.skip(p + 1, &Line::letter);
    return p;
}

/// The usual abbreviations of the words that send the reader elsewhere (see `pointerWords`),
/// written with their dot: "cf. ci-dessous", "ks. alla", "vt. allpool", "zob. niżej", "bkz.
/// aşağıda", "см. ниже", "див. нижче". In lower case, without the dot. Such an abbreviation opens
/// a hint as the word it stands for does; those of one letter ("s. u.") are shorter than a value.
constexpr std::string_view pointerAbbreviations[] = {"cf", "ks", "vt", "zob", "bkz", "\u0441\u043C", "\u0434\u0438\u0432"};

/// Whether the letters [p, end) of a plain line, a dot right after them, are such an
/// abbreviation, in any case. Out of line: asked only where a hint's first word ends at a dot.
[[gnu::cold, gnu::noinline]] bool pointerAbbreviationAt(const Line& line, std::size_t p, std::size_t end) {
    if (line.at(end) != u'.') return false;
    return std::ranges::any_of(pointerAbbreviations, [&](std::string_view word) {
        if (word.size() != end - p) return false;
        for (std::size_t k = 0; k < word.size(); ++k)
            if (static_cast<unsigned char>(word[k]) >= 0x80 || static_cast<char16_t>(line.text[p + k] | 0x20) != static_cast<char16_t>(word[k])) return false;
        return true;
    });
}

/// A hint's first word in the expressions: a pointer word's abbreviation and its dot, or a word.
const std::string& firstWordExpression() {
    static const std::string expression = [] {
        std::string abbreviations;
        for (const std::string_view word : pointerAbbreviations) abbreviations += (abbreviations.empty() ? "" : "|") + std::string(word);
        return "(?:(?:" + abbreviations + ")\\.|" + wordExpression() + ")";
    }();
    return expression;
}

/// The English words that may open a sentence that tells a password before its label: an
/// article or a possessive ("the password was …", "my pw is …").
constexpr std::string_view passwordOpenersAhead[] = {"the", "a", "an", "my", "your", "our", "his", "her", "their", "its", "this", "that"};

/// The openers and the English labels by their first letter, and which letters may come second
/// in one of them: what `passwordToldAt` compares a word with.
struct ToldSentenceWords {
    std::array<std::vector<std::string_view>, 26> openers, labels;
    /// For each first letter, a bit for each letter (0 to 25) that comes second in an opener or
    /// a label that opens with it, and `opens` where any of them opens with it.
    std::array<std::uint32_t, 26> seconds{};
    static constexpr std::uint32_t opens = 1u << 31;

    ToldSentenceWords() {
        const auto add = [&](auto& into, std::string_view word) {
            // The quick answers read a word as letters alone, up to a blank.
            if (word.empty() || !std::ranges::all_of(word, [](char c) { return c >= 'a' && c <= 'z'; }))
                throw std::logic_error("an English password label or opener is not one word of small letters");
            const auto first = static_cast<std::size_t>(word[0] - 'a');
            into[first].push_back(word);
            seconds[first] |= opens | (word.size() > 1 ? 1u << (word[1] - 'a') : 0u);
        };
        for (const std::string_view opener : passwordOpenersAhead) add(openers, opener);
        for (const std::string_view label : PasswordLabels::languages().front().passwordLabels) add(labels, label);
    }
};

[[gnu::always_inline]] inline const ToldSentenceWords& toldSentenceWords() {
    static const ToldSentenceWords words;
    return words;
}

/// `passwordToldAt` past its first two units, out of line.
[[gnu::noinline]] Answer passwordToldReadingAt(std::u16string_view text, std::size_t q);

/// Whether another password is told in a sentence at `q`, where a word of a value's words
/// starts: an English label and "is" or "was" (an article or a possessive before it, or none:
/// `passwordOpenersAhead`), then, blanks apart, something on the line.
/// Unsure where a unit beyond ASCII, or the line tabulation, stands where it is read (the
/// expression's case folding and white space may read those either way); no unit beyond ASCII
/// folds into a letter that opens a label or an opener.
/// Asked at every later word of a hint's words, so the words that cannot open a told sentence
/// are answered here from their first two units: a first letter that opens no opener and no
/// label, or a second unit of ASCII that no opener or label goes on with (a letter none has
/// second, or another sign where a word of one letter would need a blank). The reading asks
/// no more of those two units than that, and reads nothing else before it answers no there.
[[gnu::always_inline]] inline Answer passwordToldAt(std::u16string_view text, std::size_t q) {
    if (q >= text.size() || text[q] >= 0x80) return Answer::no;
    const auto first = static_cast<char16_t>((text[q] | 0x20) - u'a');
    if (first >= 26) return Answer::no;
    const std::uint32_t seconds = toldSentenceWords().seconds[first];
    if (seconds == 0) return Answer::no;
    const char16_t next = q + 1 < text.size() ? text[q + 1] : u'\n';
    if (next < 0x80) {
        const auto second = static_cast<char16_t>((next | 0x20) - u'a');
        if (second < 26 ? ((seconds >> second) & 1u) == 0 : next != u' ' && next != u'\t' && next != 0x0B) return Answer::no;
    }
    return passwordToldReadingAt(text, q);
}

Answer passwordToldReadingAt(std::u16string_view text, std::size_t q) {
    bool unsure = false;
    const auto unit = [&](std::size_t p) -> char16_t {
        if (p >= text.size()) return u'\n';
        const char16_t c = text[p];
        if (c >= 0x80 || c == 0x0B) unsure = true;
        return c;
    };
    const auto blanks = [&](std::size_t p) {
        while (unit(p) == u' ' || unit(p) == u'\t') ++p;
        return p;
    };
    // The word's end, or npos: its letters in any case.
    const auto wordEnd = [&](std::string_view word, std::size_t p) {
        for (const char c : word) {
            const char16_t t = unit(p);
            const char16_t folded = t >= u'A' && t <= u'Z' ? static_cast<char16_t>(t | 0x20) : t;
            if (folded != static_cast<char16_t>(c)) return std::u16string_view::npos;
            ++p;
        }
        return p;
    };
    // What stands after the joining word and blanks: a unit that is no white space (a control
    // unit, which the expression may read as white space, leaves it unsure).
    const auto valueAfter = [&](std::size_t p) {
        const char16_t c = unit(blanks(p));
        if (c == u'\n' || c == u'\r') return false;
        if (c < 0x20 || c >= 0x7F) {
            unsure = true;
            return false;
        }
        return true;
    };
    const ToldSentenceWords& byFirst = toldSentenceWords();
    const auto first = static_cast<char16_t>((text[q] | 0x20) - u'a');
    // A told sentence opens with an opener or a label, either followed by a blank: a word that
    // is neither, or that no blank follows, tells none. The reading below never looks past the
    // word's letters and the unit after them there, so where that unit is ASCII (and no line
    // tabulation) the answer is surely no; the rest is left to the reading.
    {
        const auto asciiLetter = [](char16_t c) { return static_cast<char16_t>((c | 0x20) - u'a') < 26; };
        std::size_t e = q;
        while (e < text.size() && asciiLetter(text[e])) ++e;
        const char16_t after = e < text.size() ? text[e] : u'\n';
        if (after == u' ' || after == u'\t') {
            const std::u16string_view word = text.substr(q, e - q);
            const auto is = [&](std::string_view w) {
                if (w.size() != word.size()) return false;
                for (std::size_t i = 0; i < w.size(); ++i)
                    if (static_cast<char16_t>(word[i] | 0x20) != static_cast<char16_t>(w[i])) return false;
                return true;
            };
            if (std::ranges::none_of(byFirst.openers[first], is) && std::ranges::none_of(byFirst.labels[first], is)) return Answer::no;
        } else if (after < 0x80 && after != 0x0B) {
            return Answer::no;
        }
    }
    const auto opening = [&](const std::array<std::vector<std::string_view>, 26>& words, std::size_t p) -> const std::vector<std::string_view>* {
        if (p >= text.size()) return nullptr;
        const auto k = static_cast<char16_t>((text[p] | 0x20) - u'a');
        return k < 26 && !words[k].empty() ? &words[k] : nullptr;
    };
    const std::vector<std::string_view>* openers = opening(byFirst.openers, q);
    static const std::vector<std::string_view> none;
    for (const std::string_view opener : openers != nullptr ? *openers : none) {
        const std::size_t e = wordEnd(opener, q);
        if (e == std::u16string_view::npos) continue;
        const std::size_t label = blanks(e);
        if (label == e) continue;
        q = label;
        break;
    }
    const std::vector<std::string_view>* labels = q < text.size() && text[q] < 0x80 ? opening(byFirst.labels, q) : nullptr;
    if (labels == nullptr) return unsure ? Answer::unsure : Answer::no;
    for (const std::string_view label : *labels) {
        const std::size_t e = wordEnd(label, q);
        if (e == std::u16string_view::npos) continue;
        const std::size_t w = blanks(e);
        if (w == e) continue;
        for (const std::string_view joining : PasswordLabels::languages().front().copulas) {
            const std::size_t j = wordEnd(joining, w);
            if (j == std::u16string_view::npos) continue;
            const char16_t after = unit(j);
            if (after != u' ' && after != u'\t' && after != u':') continue;
            if (valueAfter(j)) return Answer::yes;
        }
    }
    return unsure ? Answer::unsure : Answer::no;
}

/// Words up to the end of the line or sentence: two words at least, apart by blanks, then
/// blanks and a closing sign or a smiley, or the line's end, a comma or a semicolon. Words before another
/// password told in a sentence are not at the end ("dsky pw is mars", "dsky blue pw is mars":
/// a value and the next sentence), and stay so once that one's value is a marker. Words that send
/// the reader elsewhere may end at a tab instead, as a table's cell does (see `pointerAt`).
bool pointerAt(const Line& line, std::size_t v);
[[gnu::always_inline]] inline bool wordsToTheEnd(const Line& line, std::size_t v) {
    std::size_t p = v;
    std::size_t words = 0;
    while (line.letter(p)) {
        p = hyphenedWordEnd(line, p);
        // The first word may be a pointer word's abbreviation, its dot with it ("ks. alla").
        if (words == 0 && line.at(p) == u'.' && line.blank(p + 1) && pointerAbbreviationAt(line, v, p)) ++p;
        ++words;
        const std::size_t q = line.skip(p, &Line::blank);
        if (q > p && line.letter(q)) {
            // A plain line is ASCII to its end: the answer is sure.
            if (passwordToldAt(line.text, q) == Answer::yes) return pointerAt(line, v);
            p = q;
            continue;
        }
        p = q;
        break;
    }
    if (words < 2) return false;
    const char16_t c = line.at(p);
    if (words <= mostWords && (p >= line.end || c == u'.' || c == u'!' || c == u'?' || c == u')' || c == u',' || c == u';' || line.smileyAt(p))) return true;
    // Words that send the reader elsewhere end at a tab too.
    return pointerAt(line, v);
}

/// Words in brackets: an opening bracket, two words at least apart by blanks, as
/// `wordsToTheEnd` reads them, then blanks and the closing bracket ("(leave empty to keep the
/// current one)", "(see below)"): a hint put aside, no value; one word in brackets is one
/// ("(Hunter2024x)"). A comma or a semicolon may end a word before the blanks, as it does in a
/// sentence ("(leave empty, to keep the current one)"). Words before another password told in a
/// sentence are not the hint's.
inline bool bracketedWords(const Line& line, std::size_t v) {
    if (line.at(v) != u'(' || !line.letter(v + 1)) return false;
    std::size_t p = v + 1;
    std::size_t words = 0;
    while (line.letter(p)) {
        p = hyphenedWordEnd(line, p);
        ++words;
        const std::size_t c = line.at(p) == u',' || line.at(p) == u';' ? p + 1 : p;
        const std::size_t q = line.skip(c, &Line::blank);
        if (q > c && line.letter(q)) {
            if (passwordToldAt(line.text, q) != Answer::no) return false;
            p = q;
            continue;
        }
        p = line.skip(p, &Line::blank);
        break;
    }
    return words >= 2 && words <= mostWords && line.at(p) == u')';
}

/// The prepositions that say where a password is or who has it, after a participle (see
/// `participleBeforePlace`).
constexpr std::string_view placePrepositions[] = {"on", "in", "at", "with", "by", "to", "under", "behind", "inside", "into", "onto", "from", "via"};

/// Whether an English participle and a preposition after blanks open the value at `v` ("printed
/// on the box", "shared with the team", "written in the notebook", "sent by mail"): what was
/// done with the password, no value. A participle is a word of letters that ends with "ed",
/// "en", "wn" or "nt"; the preposition a whole word. Read in any case, as the expression reads it.
bool participleBeforePlace(const Line& line, std::size_t v) {
    const std::size_t end = line.skip(v, &Line::letter);
    if (end - v < 3) return false;
    const char16_t a = static_cast<char16_t>(line.text[end - 2] | 0x20), b = static_cast<char16_t>(line.text[end - 1] | 0x20);
    if (!((a == u'e' && (b == u'd' || b == u'n')) || (a == u'w' && b == u'n') || (a == u'n' && b == u't'))) return false;
    const std::size_t p = line.skip(end, &Line::blank);
    if (p == end) return false;
    const std::size_t q = line.skip(p, &Line::letter);
    if (q < line.end && (isDigit(line.text[q]) || line.text[q] == u'_')) return false;
    for (const std::string_view word : placePrepositions) {
        if (word.size() != q - p) continue;
        bool same = true;
        for (std::size_t k = 0; k < word.size() && same; ++k) same = static_cast<char16_t>(line.text[p + k] | 0x20) == static_cast<char16_t>(word[k]);
        if (same) return true;
    }
    return false;
}

/// The words that send the reader elsewhere for the value, each before a word that says where
/// ("see below", "siehe unten", "voir ci-dessous", "zie bijlage", "se nedan"), in the languages
/// of the label table, and the English word that sends the reader to a person ("ask the admin",
/// "ask IT first"): written in lower case, a blank after each. Where its words run to the end
/// of the line or the sentence, such a phrase is no value after a secret's key ("token: see
/// below", "api_key: see vault"), as after a password's label (see `pointerValue`).
constexpr std::string_view pointerWords[] = {"see",  "siehe", "voir",   "ver",   "vea",   "veja",  "vedi",   "vide",  "zie",
                                             "se",   "patrz", "viz",    "pozri", "vezi",  "katso", "bak",    "vt",    "v\u00E9ase",
                                             "l\u00E1sd", "\u0441\u043C\u043E\u0442\u0440\u0438", "\u0434\u0438\u0432\u0438\u0441\u044C", "ask"};

/// After a pointer word that ends at `p`: words to the end of the line or the sentence, as
/// `wordsToTheEnd` reads them but whatever they say.
bool wordsAfterPointer(const Line& line, std::size_t p);

/// Whether a pointer word written in ASCII (see `pointerWords`) or its abbreviation (see
/// `pointerAbbreviations`), in any case, and a blank open the value at `v`, whose words then run
/// to the end of the line or the sentence.
bool pointerAt(const Line& line, std::size_t v) {
    if (!line.letter(v)) return false;
    const std::size_t end = line.skip(v, &Line::letter);
    if (!line.blank(end)) return line.blank(end + 1) && pointerAbbreviationAt(line, v, end) && wordsAfterPointer(line, end + 1);
    const auto spells = [&](std::string_view word) {
        if (word.size() != end - v) return false;
        for (std::size_t k = 0; k < word.size(); ++k)
            if (static_cast<unsigned char>(word[k]) >= 0x80 || static_cast<char16_t>(line.text[v + k] | 0x20) != static_cast<char16_t>(word[k])) return false;
        return true;
    };
    if (!std::ranges::any_of(pointerWords, spells)) return false;
    return wordsAfterPointer(line, hyphenedWordEnd(line, v));
}

bool wordsAfterPointer(const Line& line, std::size_t p) {
    // Then words to the end of the line or the sentence, as `wordsToTheEnd` reads them but
    // whatever they say; a tab among the blanks after the second word or a later one ends a
    // table's cell as the line's end does, whatever cells follow ("see below\tPassword = …").
    std::size_t words = 1;
    std::size_t q = line.skip(p, &Line::blank);
    for (; q > p && line.letter(q); q = line.skip(p, &Line::blank)) {
        p = hyphenedWordEnd(line, q);
        if (++words > mostWords) return false;
        if (line.blank(p) && line.text.substr(p, line.skip(p, &Line::blank) - p).find(u'\t') != std::u16string_view::npos) return true;
    }
    const char16_t c = line.at(q);
    return words >= 2 && (q >= line.end || c == u'.' || c == u'!' || c == u'?' || c == u')' || c == u',' || c == u';' || line.smileyAt(q));
}

/// A run of 1 to `most` digits from `p`, whole: its end, or npos.
std::size_t digitsEnd(const Line& line, std::size_t p, std::size_t most) {
    const std::size_t e = line.skip(p, &Line::digit);
    return e > p && e - p <= most ? e : std::u16string_view::npos;
}

/// Blanks, a dash or tilde, blanks and 1 to `most` digits from `p`: where they end, or npos.
std::size_t rangeEnd(const Line& line, std::size_t p, std::size_t most) {
    p = line.skip(p, &Line::blank);
    if (line.at(p) != u'-' && line.at(p) != u'~') return std::u16string_view::npos;
    return digitsEnd(line, line.skip(p + 1, &Line::blank), most);
}

/// Blanks, then a letter.
bool blanksThenLetter(const Line& line, std::size_t p) {
    const std::size_t q = line.skip(p, &Line::blank);
    return q > p && line.letter(q);
}

/// A length range and its unit ("8-64 characters").
[[gnu::always_inline]] inline bool lengthRange(const Line& line, std::size_t v) {
    const std::size_t first = digitsEnd(line, v, 3);
    if (first == std::u16string_view::npos) return false;
    const std::size_t second = rangeEnd(line, first, 3);
    return second != std::u16string_view::npos && blanksThenLetter(line, second);
}

/// A quantity: up to three words, a number (a fraction or a range after it) and its unit.
[[gnu::always_inline]] inline bool quantity(const Line& line, std::size_t v) {
    std::size_t p = v;
    for (int k = 0; k < 3 && line.letter(p); ++k) {
        const std::size_t e = line.skip(p, &Line::letter);
        const std::size_t q = line.skip(e, &Line::blank);
        if (q == e) break;
        p = q;
    }
    const std::size_t number = digitsEnd(line, p, 4);
    if (number == std::u16string_view::npos) return false;
    std::size_t afterNumber[2] = {number, std::u16string_view::npos};
    const char16_t sign = line.at(number);
    if (sign == u'.' || sign == u',' || sign == u'/' || sign == u':') afterNumber[1] = digitsEnd(line, number + 1, 4);
    for (const std::size_t n : afterNumber) {
        if (n == std::u16string_view::npos) continue;
        const std::size_t ranged = rangeEnd(line, n, 4);
        if (ranged != std::u16string_view::npos && blanksThenLetter(line, ranged)) return true;
        if (blanksThenLetter(line, n)) return true;
    }
    return false;
}

/// A date, with a time after it or not, that ends the value.
bool date(const Line& line, std::size_t v) {
    constexpr std::size_t none = std::u16string_view::npos;
    const auto separator = [&](std::size_t p) { return line.at(p) == u'-' || line.at(p) == u'.' || line.at(p) == u'/'; };
    const std::size_t first = line.skip(v, &Line::digit);
    std::size_t p = none;
    const auto twoGroups = [&](std::size_t from, bool yearLast) {
        if (!separator(from)) return none;
        const std::size_t second = digitsEnd(line, from + 1, 2);
        if (second == none || !separator(second)) return none;
        const std::size_t third = line.skip(second + 1, &Line::digit);
        const std::size_t length = third - (second + 1);
        if (yearLast ? length == 4 || length == 2 : length >= 1 && length <= 2) return third;
        return none;
    };
    if (first - v == 4) p = twoGroups(first, false);
    else if (first - v >= 1 && first - v <= 2) p = twoGroups(first, true);
    if (p == none) return false;
    if (line.valueEndsAt(p)) return true;
    // A time after it: [T ]\d{1,2}:\d{2}(?::\d{2})?Z?
    const char16_t t = line.at(p);
    if (t != u'T' && t != u't' && t != u' ') return false;
    const std::size_t hours = digitsEnd(line, p + 1, 2);
    if (hours == none || line.at(hours) != u':' || !line.digit(hours + 1) || !line.digit(hours + 2)) return false;
    const std::size_t minutes = hours + 3;
    std::size_t ends[2] = {minutes, none};
    if (line.at(minutes) == u':' && line.digit(minutes + 1) && line.digit(minutes + 2)) ends[1] = minutes + 3;
    for (const std::size_t e : ends) {
        if (e == none) continue;
        if ((line.at(e) == u'Z' || line.at(e) == u'z') && line.valueEndsAt(e + 1)) return true;
        if (line.valueEndsAt(e)) return true;
    }
    return false;
}

/// The truth values and a form's answers written in ASCII.
constexpr std::string_view answerWords[] = {"true", "false", "null", "nil", "none", "undefined", "undef", "off", "yes", "oui", "non",
                                            "sim",  "nao",   "tak",  "nie", "nein", "nej",       "nei", "evet", "hayir"};

/// The marks that say no value is given, as forms, tickets and settings write them where a value
/// would stand: "blank", "n/a" and "n.a." (not applicable, also in German and Polish text), "TBD", "TBA" and
/// "TBC" (to be decided, announced, confirmed), "n/d" (not available: French, Spanish, Italian and
/// Portuguese), "k.A." (German: no answer), "n.v.t." (Dutch: not applicable), "b.d." (Polish: no
/// data), "н/д" (Russian: no data). Each is the whole value, as a truth value is; a value that only
/// opens with one ("n/a2024x!", "TBD-Hunter24") is none of them.
constexpr std::string_view noValueMarks[] = {"blank", "n/a", "n.a.", "tbd", "tba", "tbc", "n/d", "k.a.", "n.v.t.", "b.d.", "\u043D/\u0434"};

/// A truth value, a form's answer or a mark that no value is given, that ends the value (those
/// written in ASCII).
bool answer(const Line& line, std::size_t v) {
    // The letters they open with: any other first unit opens none of them.
    static constexpr std::uint32_t openers = [] {
        std::uint32_t out = 0;
        for (const std::string_view word : answerWords) out |= 1U << (word[0] - 'a');
        for (const std::string_view word : noValueMarks)
            if (static_cast<unsigned char>(word[0]) < 0x80) out |= 1U << (word[0] - 'a');
        return out;
    }();
    if (v >= line.end) return false;
    if (const char16_t first = static_cast<char16_t>((line.text[v] | 0x20) - u'a'); first >= 26 || (openers >> first & 1U) == 0) return false;
    // A plain line holds visible ASCII and blanks, none of which the case bit turns into a dot
    // or a slash.
    const auto ends = [&](std::string_view word) {
        std::size_t k = 0;
        while (k < word.size() && v + k < line.end && static_cast<char16_t>(line.text[v + k] | 0x20) == static_cast<char16_t>(word[k])) ++k;
        return k == word.size() && line.valueEndsAt(v + k);
    };
    return std::ranges::any_of(answerWords, ends) || std::ranges::any_of(noValueMarks, ends);
}

/// A number written as a quantity, the whole value: a decimal with its separator and one to three
/// digits after it ("12.50", "0,5", "1.000"), a count or fraction ("0/31", "3/5"), or a percentage
/// ("100%", "12.5%"), a currency sign before it or not ("$12.50"). A run of digits alone
/// ("482913") is none: it is what a PIN or a password of digits looks like.
bool amount(const Line& line, std::size_t v) {
    std::size_t p = v;
    if (line.at(p) == u'$') ++p;
    const std::size_t whole = line.skip(p, &Line::digit);
    if (whole == p || whole - p > 4) return false;
    std::size_t e = whole;
    const char16_t sign = line.at(whole);
    bool shaped = false;
    if (sign == u'.' || sign == u',') {
        const std::size_t fraction = line.skip(whole + 1, &Line::digit);
        if (fraction > whole + 1 && fraction - (whole + 1) <= 3) {
            e = fraction;
            shaped = true;
        }
    } else if (sign == u'/') {
        const std::size_t of = line.skip(whole + 1, &Line::digit);
        if (of > whole + 1 && of - (whole + 1) <= 4 && line.valueEndsAt(of)) return true;
        return false;
    }
    if (line.at(e) == u'%' && e - p <= 6 && whole - p <= 3) return line.valueEndsAt(e + 1);
    return shaped && line.valueEndsAt(e);
}

/// A number alone after a label glued to the word before it with a capital, which ends the
/// value: `(?<=(?-i:[a-z][A-Z])[^\W\d_]{0,40}(?:["']\]?)?[ \t]{0,4}(?::=|=>|[:=]|：)[ \t]{0,4})\d{1,10}(?:[.,]\d{1,4})?`,
/// the sign of code of two marks too ("hasPassword := 3600"), and the name in quotes
/// ("\"hasPassword\": 3600", "$config['dbPass'] = 3600").
Answer countAfterGluedLabel(const Line& line, std::size_t v) {
    if (!line.digit(v)) return Answer::no;
    const std::u16string_view text = line.text;
    std::size_t k = v;
    while (k > 0 && k + 4 > v && isBlank(text[k - 1])) --k;
    if (k == 0) return Answer::no;
    if (text[k - 1] == u'\uFF1A') return Answer::unsure;
    if (text[k - 1] != u':' && text[k - 1] != u'=' && text[k - 1] != u'>') return Answer::no;
    std::size_t c = k - 1;
    if (c > 0 && ((text[c] == u'=' && text[c - 1] == u':') || (text[c] == u'>' && text[c - 1] == u'='))) {
        --c;
    } else if (text[c] == u'>') {
        return Answer::no;
    }
    std::size_t r = c;
    while (r > 0 && r + 4 > c && isBlank(text[r - 1])) --r;
    // The quote that closes the name, and the bracket of a map's index after it.
    if (r >= 2 && text[r - 1] == u']' && (text[r - 2] == u'"' || text[r - 2] == u'\'')) {
        r -= 2;
    } else if (r >= 1 && (text[r - 1] == u'"' || text[r - 1] == u'\'')) {
        --r;
    }
    std::size_t l = r;
    while (l > 0 && r - l <= 41 && text[l - 1] < 0x80 && isLetter(text[l - 1])) --l;
    bool found = false;
    for (std::size_t i = l + 1; i < r && !found; ++i) {
        found = r - (i + 1) <= 40 && text[i] >= u'A' && text[i] <= u'Z' && text[i - 1] >= u'a' && text[i - 1] <= u'z';
    }
    if (!found) {
        // A letter beyond ASCII within reach may be one of the letters between.
        if (l > 0 && r - l <= 41 && text[l - 1] >= 0x80) return Answer::unsure;
        if (r > 0 && r + 4 > c && text[r - 1] >= 0x80) return Answer::unsure;
        return Answer::no;
    }
    const std::size_t whole = digitsEnd(line, v, 10);
    if (whole == std::u16string_view::npos) return Answer::no;
    if (line.valueEndsAt(whole)) return Answer::yes;
    if (line.at(whole) == u'.' || line.at(whole) == u',') {
        const std::size_t fraction = digitsEnd(line, whole + 1, 4);
        if (fraction != std::u16string_view::npos && line.valueEndsAt(fraction)) return Answer::yes;
    }
    return Answer::no;
}

/// The describing words of the table written in ASCII, in lower case, by their first letter and
/// then their second: a letter's place, or 26 for a word of one letter or whose second is none.
using DescribingWords = std::array<std::array<std::vector<std::u16string>, 27>, 26>;
const DescribingWords& describingWords() {
    static const DescribingWords byFirst = [] {
        DescribingWords out;
        for (const PasswordLabels::Language& language : PasswordLabels::languages()) {
            for (const std::string_view word : language.ordinary) {
                if (word.empty() || !std::all_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
                    continue;
                std::u16string units;
                for (const char c : word) units.push_back(static_cast<char16_t>(c >= 'A' && c <= 'Z' ? c | 0x20 : c));
                if (!isLetter(units[0])) throw std::logic_error("a describing word opens with no letter");
                const std::size_t second = units.size() > 1 && isLetter(units[1]) ? units[1] - u'a' : 26;
                out[units[0] - u'a'][second].push_back(std::move(units));
            }
        }
        return out;
    }();
    return byFirst;
}

/// A describing word that ends the value ("required", "wrong."), or with `atWordStart` one that
/// only opens it, a word's boundary after it ("too short", "wrongly" is none).
Answer describingWord(const Line& line, std::size_t v, bool atWordStart = false) {
    if (!line.letter(v)) return Answer::no;
    bool unsure = false;
    // Where the word stops: at a boundary, the line's end reading as white space.
    const auto wordStops = [&](std::size_t p) {
        if (!atWordStart) return line.valueEndsAt(p);
        return isASCIIWord(line.text[p - 1]) != (p < line.end && isASCIIWord(line.text[p]));
    };
    // Whether one of the words is all of the value's opening, a stop after it.
    const auto opensWith = [&](const std::vector<std::u16string>& words) {
        for (const std::u16string& word : words) {
            std::size_t p = v;
            bool whole = true;
            for (const char16_t w : word) {
                if (w == u' ') {
                    const std::size_t q = line.skip(p, &Line::blank);
                    // White space may go on past the line's end.
                    if (q >= line.end && q < line.text.size()) unsure = true;
                    if (q == p && !(q >= line.end && q < line.text.size())) {
                        whole = false;
                        break;
                    }
                    p = q;
                } else if (p < line.end && static_cast<char16_t>(line.text[p] >= u'A' && line.text[p] <= u'Z' ? line.text[p] | 0x20 : line.text[p]) == w) {
                    ++p;
                } else {
                    whole = false;
                    break;
                }
            }
            if (whole && wordStops(p)) return true;
        }
        return false;
    };
    // Only the words whose second letter is the value's, and those without one, can match.
    const std::array<std::vector<std::u16string>, 27>& byFirst = describingWords()[(line.text[v] | 0x20) - u'a'];
    if (opensWith(byFirst[26]) || (line.letter(v + 1) && opensWith(byFirst[(line.text[v + 1] | 0x20) - u'a']))) return Answer::yes;
    return unsure ? Answer::unsure : Answer::no;
}

/// Whether a piece, folded, holds the word of the marker put in place of a value.
bool holdsMarkerWord(std::u16string_view folded) {
    constexpr std::u16string_view word = u"redacted";
    for (std::size_t k = 0; k + word.size() <= folded.size(); ++k)
        if (folded[k] == word[0] && folded.substr(k, word.size()) == word) return true;
    return false;
}

/// The same for the piece [v, end) of the text, folded as it is read. Out of line: few pieces
/// are that long.
[[gnu::noinline, gnu::cold]] bool foldedPieceHoldsMarkerWord(std::u16string_view text, std::size_t v, std::size_t end) {
    const CaseFolding& folding = CaseFolding::shared();
    std::u16string folded;
    for (std::size_t p = v; p < end; ++p) folded.push_back(folding.fold[text[p]]);
    return holdsMarkerWord(folded);
}

/// The value at `v` where its line holds more than ASCII, as the hint and the describing words
/// read it: decided only where it is one piece of value characters that ends its line (blanks
/// aside), opens with no digit and holds none beyond ASCII, no character that folds to more
/// than one, is white space beyond ASCII or is half of a pair, no typographic apostrophe, no
/// control character and no marker's word. The hint's every other alternative then needs
/// blanks inside the value or a digit first, so only a truth value and a describing word,
/// each the whole value, are left. `end`: where the piece ends; undecided, the expression's.
Answer pieceIsOrdinary(std::u16string_view text, std::size_t v, std::size_t& end) {
    const CaseFolding& folding = CaseFolding::shared();
    // Folded as the expression compares them: the describing words of one word, the first
    // words of those of several, and the truth values.
    struct Words {
        std::vector<std::u16string> whole, opening;
        /// The same words, looked up whole.
        FoldedWordSet wholeSet, openingSet;
        /// The lengths of the words of both kinds that open with a unit, by the unit's place
        /// among 64 (bit n: a word of n units), so that a piece of no such length is not looked up.
        std::array<std::uint64_t, 64> lengths{};
        std::size_t longest = 0;

        bool mayHold(std::u16string_view piece) const {
            return !piece.empty() && piece.size() <= longest && (lengths[piece[0] % 64] >> piece.size() & 1U) != 0;
        }
    };
    static const Words words = [] {
        Words out;
        for (const PasswordLabels::Language& language : PasswordLabels::languages()) {
            for (const std::string_view word : language.ordinary) {
                // A word whose fold is longer than the word (a character of it folds to more than
                // one) is left to the expression too.
                const std::size_t space = word.find(' ');
                const std::u16string folded = CaseFolding::folded(word.substr(0, space));
                const bool expands = folded.size() != Text::toUTF16(word.substr(0, space)).size();
                (space == std::string_view::npos && !expands ? out.whole : out.opening).push_back(folded);
            }
        }
        for (const std::string_view truth : {"true", "false", "null", "nil", "none", "undefined", "undef", "off", "yes", "oui", "non", "s\u00ED", "sim",
                                             "n\u00E3o", "nao", "tak", "nie", "nein", "nej", "nei", "evet", "hay\u0131r", "hayir",
                                             "\u043D\u0435\u0442", "\u0434\u0430"}) {
            out.whole.push_back(CaseFolding::folded(truth));
        }
        for (const std::string_view mark : noValueMarks) out.whole.push_back(CaseFolding::folded(mark));
        for (const std::u16string& word : out.whole) out.wholeSet.insert(word);
        for (const std::u16string& word : out.opening) out.openingSet.insert(word);
        for (const std::vector<std::u16string>* list : {&out.whole, &out.opening}) {
            for (const std::u16string& word : *list) {
                if (word.empty()) continue;
                if (word.size() >= 64) throw std::logic_error("an ordinary word of 64 units or more");
                out.longest = std::max(out.longest, word.size());
                out.lengths[word[0] % 64] |= std::uint64_t{1} << word.size();
            }
        }
        return out;
    }();
    // The piece folded as far as a word of the lists reaches (none has 64 units, so one longer
    // than 64 is none of them, with sentence punctuation or not); a longer one is only searched
    // for a marker's word, as it is folded.
    std::array<char16_t, 64> folded;
    // What an ASCII unit does to the piece: ends it (white space, quotes, the comma and the
    // semicolon), leaves it to the expression (another control character), or neither.
    constexpr std::uint8_t goesOn = 0, endsPiece = 1, leavesUnsure = 2;
    static constexpr std::array<std::uint8_t, 0x80> asciiUnits = [] {
        std::array<std::uint8_t, 0x80> out{};
        for (char16_t c = 0; c < 0x20; ++c) out[c] = leavesUnsure;
        out[0x7F] = leavesUnsure;
        for (const char16_t c : std::u16string_view(u" \t\n\r\"',;")) out[c] = endsPiece;
        return out;
    }();
    const PlaneUnits& plane = planeUnits();
    std::size_t p = v;
    for (; p < text.size(); ++p) {
        const char16_t c = text[p];
        if (c < 0x80) {
            if (const std::uint8_t does = asciiUnits[c]; does != goesOn) {
                if (does == endsPiece) break;
                return Answer::unsure;
            }
        } else if (U16_IS_SURROGATE(c) || folding.expands[c] || isWhiteSpaceBeyondASCII(c) || plane.digit[c] || c == u'\u2019') {
            return Answer::unsure;
        }
        if (p - v < folded.size()) folded[p - v] = folding.fold[c];
    }
    end = p;
    for (; p < text.size() && isBlank(text[p]); ++p) {}
    if (p < text.size() && text[p] != u'\n' && text[p] != u'\r') return Answer::unsure;
    // A number opens a quantity or a date, with a currency sign before it or not.
    const bool currency = text[v] == u'$' || text[v] == u'\u20AC' || text[v] == u'\u00A3' || text[v] == u'\u00A5';
    if (end == v || isDigit(text[v]) || (currency && v + 1 < end && isDigit(text[v + 1]))) return Answer::unsure;
    if (end - v > folded.size()) return foldedPieceHoldsMarkerWord(text, v, end) ? Answer::unsure : Answer::no;
    const std::u16string_view piece(folded.data(), end - v);
    if (holdsMarkerWord(piece)) return Answer::unsure;
    // The word, then sentence punctuation or not.
    const auto holds = [&](const FoldedWordSet& list, std::u16string_view word) {
        return words.mayHold(word) && list.contains(word);
    };
    const bool punctuated = piece.size() > 1 && (piece.back() == u'.' || piece.back() == u'!' || piece.back() == u'?');
    if (holds(words.openingSet, piece) || (punctuated && holds(words.openingSet, piece.substr(0, piece.size() - 1)))) return Answer::unsure;
    if (holds(words.wholeSet, piece) || (punctuated && holds(words.wholeSet, piece.substr(0, piece.size() - 1)))) return Answer::yes;
    return Answer::no;
}

}  // namespace hint

/// Where a value begins after white space from `q` on, as `\s*` and `(?=\S)` read it; undecided
/// where a line tabulation or white space beyond ASCII stands there (white space by one reading
/// of \s and not by another, or read by the expression alone).
std::size_t valueAfterSpaces(std::u16string_view text, std::size_t q) {
    for (; q < text.size(); ++q) {
        const char16_t c = text[q];
        if (c == u'\v' || (c >= 0x80 && isWhiteSpaceBeyondASCII(c))) return RegexRest::undecided;
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\f' && c != u'\r') break;
    }
    return q;
}

/// What a value of ASCII letters alone that is all of its line is to the hint and the describing
/// words, asked as one look-up of the word (see `valueWordClasses`): a truth value or a form's
/// answer, a describing word, or the first word of a describing word of several.
namespace valueWord {
constexpr char16_t answer = 1, describing = 2, opensDescribing = 4;
}
char16_t valueWordClasses(std::u16string_view text, std::size_t from, std::size_t to);

/// Whether the value at `v` is glued to a sign of two marks (":=", "：=", "=>"), after which words
/// are a value as code writes one unless they send the reader elsewhere or are two words whose
/// second closes no message (see `notHint`): where a hint of words is read there, the expression says.
[[gnu::always_inline]] inline bool gluedToTwoMarkSign(std::u16string_view text, std::size_t v) {
    if (v < 2 || v > text.size()) return false;
    const char16_t first = text[v - 2], second = text[v - 1];
    return second == u'>' ? first == u'=' : second == u'=' && (first == u':' || first == u'\uFF1A');
}

/// Whether an ordinary value, or fewer than three characters, stand after one or two signs that
/// open the value at `v` (the label's sign typed twice, see `notHint`): failed where one surely does, matched where none does, undecided
/// where the line after a sign is not plain, a soft hyphen or a combining mark opens it, or words
/// that send the reader elsewhere follow (the expression says).
RegexRest::Verdict hintAfterDoubledSign(std::u16string_view text, std::size_t v) {
    using Verdict = RegexRest::Verdict;
    for (std::size_t p = v + 1; p <= v + 2 && p <= text.size() && isKeySign(text[p - 1]); ++p) {
        if (referenceMayOpenAt(text, p)) return Verdict::undecided;
        const hint::Line line(text, p);
        if (!line.plain) return Verdict::undecided;
        if (const std::size_t end = line.skip(p, &hint::Line::valueCharacter); end - p < 3) return Verdict::failed;
        if (hint::date(line, p) || hint::answer(line, p) || hint::amount(line, p)) return Verdict::failed;
        // Words that send the reader elsewhere (see `pointerValue`): the expression says.
        if (hint::pointerAt(line, p)) return Verdict::undecided;
        const hint::Answer count = hint::countAfterGluedLabel(line, p);
        if (count == hint::Answer::unsure) return Verdict::undecided;
        if (count == hint::Answer::yes) return Verdict::failed;
    }
    return Verdict::matched;
}

/// The password rules' value [p, end), whose value as the rule reads it begins at `v` and opens
/// with letters of ASCII up to `letters`: long enough, made up where the branch asks for it (a
/// digit in it, or a symbol with more of the value after it), and no label with its sign (asked
/// last: most values the other readings refuse). Its range goes into `value`.
RegexRest::Verdict takenHintedValue(std::u16string_view text, std::size_t v, std::size_t letters, std::size_t p, std::size_t end, TextRange& value,
                                    std::size_t fewest, bool madeUp) {
    using Verdict = RegexRest::Verdict;
    if (end - p < fewest) return Verdict::failed;
    if (madeUp) {
        bool found = false;
        for (std::size_t k = p; k < end && !found; ++k) {
            found = hint::isDigit(text[k]) || (k + 1 < end && isMadeUpSymbol(text[k]));
        }
        if (!found) return Verdict::failed;
    }
    if (const Boundary label = labelReadWithAValueAt(text, p, p == v ? letters : p); label != Boundary::no) {
        return label == Boundary::yes ? Verdict::failed : Verdict::undecided;
    }
    // A reference may stand there: the expression says. One opens with a unit that goes on
    // with it, or has one (or a digit or an underscore of its name) right after the
    // letters that open it.
    if (const char16_t after = letters < text.size() ? text[letters] : u' ';
        (mayOpenOrGoOnWithAReference(text[v]) || (after < 0x80 && (mayGoOnWithAReference(after) || isASCIIWord(after)))) &&
        referenceMayOpenAt(text, v)) {
        return Verdict::undecided;
    }
    value = TextRange{p, end - p};
    return Verdict::matched;
}

/// The password rules' value at `v` where it is letters of ASCII alone, up to `letters`, that end
/// their line ("sonnenblumen"), and a describing word may be all of it (see
/// `judgedHintedValueOnLine`, which reads a later line's label at `v` first): the value is one
/// word, so the answers and the describing words are all of it or none of them is; one of
/// several words opens with it where the line's end may be white space that goes on.
RegexRest::Verdict judgedLettersToLineEnd(std::u16string_view text, std::size_t v, std::size_t letters, TextRange& value, std::size_t fewest,
                                          bool madeUp) {
    const char16_t classes = valueWordClasses(text, v, letters);
    if ((classes & (valueWord::answer | valueWord::describing)) != 0) return RegexRest::Verdict::failed;
    if ((classes & valueWord::opensDescribing) != 0 && letters < text.size()) return RegexRest::Verdict::undecided;
    // Only a value that opens with the marker's first letter may be its word.
    if ((text[v] | 0x20) == u'r' && redactedWordAt(text, v) == Boundary::yes) return RegexRest::Verdict::failed;
    return takenHintedValue(text, v, letters, v, letters, value, fewest, madeUp);
}

/// The password rules' value where it begins at `v`, after the label and its colon or equals
/// sign: `(?=\S)`, no hint, no describing word, an optional opening quote where `quoted` (the
/// sentence rule's), then at least three characters of a value that holds no marker. Judged
/// where its line is plain ASCII; its range goes into `value`. `describedAtWordStart`: no
/// describing word opens the value (after an English joining word), instead of none being all of it.
/// `v` is inside the text; `letters` is where the letters of ASCII that open the value end, and
/// `line` the value's line as `hint::Line` reads it from `v`: whoever read them hands them over.
RegexRest::Verdict judgedHintedValueOnLine(std::u16string_view text, std::size_t v, std::size_t letters, const hint::Line& line, bool quoted,
                                           TextRange& value, std::size_t fewest, bool madeUp, bool describedAtWordStart) {
    using Verdict = RegexRest::Verdict;
    using hint::Answer;
    if (labelOnLaterLineAt(text, v)) return Verdict::failed;
    // A soft hyphen or a combining mark that opens the value is not read by the hint, nor
    // counted by it: the expression says.
    if (v < text.size() && text[v] >= 0x80 && (text[v] == u'\u00AD' || U_GET_GC_MASK(text[v]) & (U_GC_MN_MASK | U_GC_ME_MASK)))
        return Verdict::undecided;
    if (v < text.size() && isKeySign(text[v])) {
        // The colon and "=" are one sign as code writes it (":="), which the expression reads whole.
        if (text[v] == u'=' && v > 0 && text[v - 1] == u':') return Verdict::undecided;
        if (const Verdict afterSigns = hintAfterDoubledSign(text, v); afterSigns != Verdict::matched) return afterSigns;
    }
    const auto taken = [&](std::size_t p, std::size_t end) { return takenHintedValue(text, v, letters, p, end, value, fewest, madeUp); };
    // A value of ASCII letters alone that ends its line ("sonnenblumen"): every shape of the
    // hint but a truth value needs a digit, blanks or a sign in it, so only that and a describing
    // word can be all of it; no quote opens it, no marker stands inside it.
    if (letters > v && line.plain && line.end == letters) {
        if (!describedAtWordStart) return judgedLettersToLineEnd(text, v, letters, value, fewest, madeUp);
        if (hint::answer(line, v)) return Verdict::failed;
        const Answer describing = hint::describingWord(line, v, describedAtWordStart);
        if (describing == Answer::unsure) return Verdict::undecided;
        if (describing == Answer::yes || ((text[v] | 0x20) == u'r' && redactedWordAt(text, v) == Boundary::yes)) return Verdict::failed;
        return taken(v, letters);
    }
    if (!line.plain) {
        // One piece beyond ASCII that ends its line: a value unless it is an ordinary word.
        std::size_t end = v;
        if (describedAtWordStart || (quoted && text[v] >= 0x80 && std::u16string_view(u"\u00AB\u201E\u201C\u300C").find(text[v]) != std::u16string_view::npos)) {
            return Verdict::undecided;
        }
        if (quoted && (text[v] == u'"' || text[v] == u'\'')) {
            if (const Verdict label = valueIsNoLabel(text, v + 1, v + 1); label != Verdict::matched) return label;
        }
        const Answer ordinary = hint::pieceIsOrdinary(text, v, end);
        if (ordinary == Answer::unsure) return Verdict::undecided;
        if (ordinary == Answer::yes) return Verdict::failed;
        return taken(v, end);
    }
    if (v >= line.end || hint::isBlank(text[v])) return Verdict::failed;
    // Words glued to a sign of two marks: the expression says (see `gluedToTwoMarkSign`).
    const bool words = hint::wordsToTheEnd(line, v) || hint::bracketedWords(line, v);
    if (words && gluedToTwoMarkSign(text, v)) return Verdict::undecided;
    if (words || hint::lengthRange(line, v) || hint::quantity(line, v) || hint::date(line, v) ||
        hint::answer(line, v) || hint::amount(line, v)) {
        return Verdict::failed;
    }
    const Answer count = hint::countAfterGluedLabel(line, v);
    if (count == Answer::unsure) return Verdict::undecided;
    if (count == Answer::yes) return Verdict::failed;
    const Answer describing = hint::describingWord(line, v, describedAtWordStart);
    if (describing == Answer::unsure) return Verdict::undecided;
    if (describing == Answer::yes) return Verdict::failed;
    if (describedAtWordStart && hint::participleBeforePlace(line, v)) return Verdict::failed;
    std::size_t p = v;
    if (quoted && (text[p] == u'"' || text[p] == u'\'')) ++p;
    if (redactedWordAt(text, p) == Boundary::yes) return Verdict::failed;
    const std::size_t end = line.skip(p, &hint::Line::valueCharacter);
    for (std::size_t k = p; k < end; ++k) {
        if (text[k] == u'[' && k + 9 < end && redactedWordAt(text, k) == Boundary::yes && text[k + 9] == u':') return Verdict::failed;
    }
    return taken(p, end);
}

/// The same, its letters and its line read here.
RegexRest::Verdict judgedHintedValue(std::u16string_view text, std::size_t v, bool quoted, TextRange& value, std::size_t fewest = 3,
                                     bool madeUp = false, bool describedAtWordStart = false) {
    if (v >= text.size()) return RegexRest::Verdict::failed;
    std::size_t letters = v;
    while (letters < text.size() && hint::isLetter(text[letters])) ++letters;
    // The letters are visible ASCII, and none ends the line: it is read on from their end.
    return judgedHintedValueOnLine(text, v, letters, hint::Line(text, letters), quoted, value, fewest, madeUp, describedAtWordStart);
}

/// Where the letters of ASCII that open the value at `v` end (`v` where none opens it).
[[gnu::always_inline]] inline std::size_t asciiLettersEnd(std::u16string_view text, std::size_t v) {
    std::size_t end = v;
    bool more = true;
#if defined(__SSE2__)
    // The letters eight units at a time.
    for (; more && end + 8 <= text.size();) {
        const __m128i units = _mm_or_si128(ASCIIRuns::detail::load(text.data() + end), _mm_set1_epi16(0x20));
        const auto letters = static_cast<unsigned>(_mm_movemask_epi8(ASCIIRuns::detail::between(units, u'a', u'z')));
        more = letters == 0xFFFFu;
        end += more ? 8 : static_cast<std::size_t>(std::countr_zero(~letters & 0xFFFFu)) / 2;
    }
#endif
    while (more && end < text.size() && text[end] < 0x80 && ((text[end] | 0x20) >= u'a' && (text[end] | 0x20) <= u'z')) ++end;
    return end;
}

/// The same as `madeUpLettersEnd` (below) where the letters that open the value end at `end`.
[[gnu::always_inline]] inline std::size_t madeUpLettersEndAt(std::u16string_view text, std::size_t v, std::size_t end) {
    // The digits and the symbols, among the ASCII units.
    static constexpr std::array<bool, 0x80> ending = [] {
        std::array<bool, 0x80> out{};
        for (char16_t c = u'0'; c <= u'9'; ++c) out[c] = true;
        for (const char16_t c : std::u16string_view(u"#$%&*+/<=>@^_|~")) out[c] = true;
        return out;
    }();
    // One letter and a slash may open a mark that no value is given ("n/a", "n/d"): read whole.
    if (end == v + 1 && end < text.size() && text[end] == u'/') return std::u16string_view::npos;
    return end > v && end < text.size() && text[end] < 0x80 && ending[text[end]] ? end : std::u16string_view::npos;
}
/// Where the letters of ASCII that open the value at `v` end, where a digit or a symbol other than
/// sentence punctuation ends them ("Hunter2024x"); npos where none does, or where one letter and a
/// slash open the value (see `hint::noValueMarks`). No hint, ordinary value
/// nor describing word can stand at such a value: every alternative of the hint needs white
/// space, a digit first or the value's end after its letters, and a describing word or an
/// ordinary value the value's end.
[[gnu::always_inline]] inline std::size_t madeUpLettersEnd(std::u16string_view text, std::size_t v) {
    return madeUpLettersEndAt(text, v, asciiLettersEnd(text, v));
}

/// Whether the close of a template's empty default opens a key's value at `v`: the key is the
/// template's variable, with no value ("${DB_PASSWORD:-}</pwd>", see `emptyDefaultClose`), or the
/// message shown where that variable is not set ("${DB_PASSWORD:?missing}").
bool emptyDefaultClosesAt(std::u16string_view text, std::size_t v) {
    if (v < text.size() && text[v] == u'}') return v >= 2 && text[v - 1] == u'=' && text[v - 2] == u':';
    if (v < text.size() && text[v] == u'?' && v >= 4 && text[v - 1] == u':') {
        // The variable's name, whole, right after "${".
        std::size_t k = v - 1;
        while (k > 0 && v - 1 - k < 64 && isASCIIWord(text[k - 1])) --k;
        return k < v - 1 && k >= 2 && !isASCIIWord(text[k - 1]) && text[k - 1] == u'{' && text[k - 2] == u'$' && !(text[k] >= u'0' && text[k] <= u'9');
    }
    return v + 1 < text.size() && text[v + 1] == u'}' && (text[v] == u'-' || text[v] == u'=' || text[v] == u'?' || text[v] == u'+');
}

/// The key words that the describing words hold ("secret", "private"): after a secret key such a
/// word may be a later line's label ("token:\n  secret Hunter2024x"), read as before.
constexpr std::string_view keyWordsThatDescribe[] = {"secret", "private", "token", "password"};

/// Whether the bare value at `v`, on a plain line, opens with a letter and is a word of the label
/// table's ordinary words (see `secretKeyValue`): `failed` where it is, `undecided` where a word of
/// several may open there (the expression says), else `matched`. Out of line: most secrets are no
/// word of letters alone.
[[gnu::cold, gnu::noinline]] RegexRest::Verdict ordinaryWordAsSecretValue(const hint::Line& line, std::size_t v) {
    const std::size_t end = hint::hyphenedWordEnd(line, v);
    if (!line.valueEndsAt(end)) return RegexRest::Verdict::matched;
    const char16_t classes = valueWordClasses(line.text, v, end);
    if ((classes & valueWord::describing) != 0) {
        for (const std::string_view word : keyWordsThatDescribe) {
            if (word.size() != end - v) continue;
            std::size_t k = 0;
            while (k < word.size() && asciiLower(line.text[v + k]) == static_cast<char16_t>(word[k])) ++k;
            if (k == word.size()) return RegexRest::Verdict::matched;
        }
        return RegexRest::Verdict::failed;
    }
    return (classes & valueWord::opensDescribing) != 0 && line.blank(end) ? RegexRest::Verdict::undecided : RegexRest::Verdict::matched;
}

inline bool mayFollowALongOption(std::u16string_view text, std::size_t v);

/// Whether the value at `v` may be none of its assignment's (see `assignmentWithoutValue`): a path
/// after a key whose last word is "file", or a word of lower-case letters after an upper-case name,
/// its equals sign and blanks. Read loosely (the expression says whether it is): a value that opens
/// so is rare. Out of line.
[[gnu::cold, gnu::noinline]] bool mayBeNoValueOfItsAssignment(std::u16string_view text, std::size_t v) {
    if (v >= text.size() || v == 0) return false;
    const auto blanksBack = [&](std::size_t k) {
        const std::size_t from = k;
        while (k > 0 && from - k < 8 && (text[k - 1] == u' ' || text[k - 1] == u'\t')) --k;
        return k;
    };
    const char16_t c = text[v];
    if (c >= u'a' && c <= u'z') {
        const std::size_t k = blanksBack(v);
        return k < v && k >= 2 && text[k - 1] == u'=' && text[k - 2] < 0x80 &&
               ((text[k - 2] >= u'A' && text[k - 2] <= u'Z') || (text[k - 2] >= u'0' && text[k - 2] <= u'9') || text[k - 2] == u'_');
    }
    if (c != u'/' && c != u'~' && c != u'.' && c != u'"' && c != u'\'') return false;
    // Back over the blanks, quotes and signs between the key and the value.
    std::size_t k = v;
    while (k > 0 && v - k < 24 && (text[k - 1] == u' ' || text[k - 1] == u'\t' || text[k - 1] == u'"' || text[k - 1] == u'\'' || text[k - 1] == u':' ||
                                   text[k - 1] == u'=' || text[k - 1] == u'>' || text[k - 1] == u'\uFF1A'))
        --k;
    return k >= 5 && (text[k - 5] == u'_' || text[k - 5] == u'-') && asciiLower(text[k - 4]) == u'f' && asciiLower(text[k - 3]) == u'i' &&
           asciiLower(text[k - 2]) == u'l' && asciiLower(text[k - 1]) == u'e';
}

/// A secret key's value where it begins (see `secretKeyValue`): no ordinary value where its line is
/// plain ASCII, then judged as a secret's; undecided on a line that is not (the expression says),
/// nor after a long option's equals sign (the expression reads whether it gives one).
RegexRest::Verdict judgedSecretKeyValue(std::u16string_view text, std::size_t v, std::vector<std::optional<TextRange>>& match) {
    if (mayFollowALongOption(text, v) || mayBeNoValueOfItsAssignment(text, v)) return RegexRest::Verdict::undecided;
    if (v < text.size() && text[v] != u'"' && text[v] != u'\'' && text[v] != u'<') {
        if (!isASCIIWord(text[v]) && emptyDefaultClosesAt(text, v)) return RegexRest::Verdict::failed;
        const hint::Line line(text, v);
        if (!line.plain) return RegexRest::Verdict::undecided;
        if (hint::date(line, v) || hint::answer(line, v) || hint::amount(line, v) || hint::pointerAt(line, v)) return RegexRest::Verdict::failed;
        // Words in brackets, as after a password's key (see `bracketedHintAfterSecretKey`).
        if (hint::bracketedWords(line, v) && !gluedToTwoMarkSign(text, v)) return RegexRest::Verdict::failed;
        const hint::Answer count = hint::countAfterGluedLabel(line, v);
        if (count == hint::Answer::unsure) return RegexRest::Verdict::undecided;
        if (count == hint::Answer::yes) return RegexRest::Verdict::failed;
        if (line.letter(v)) {
            if (const RegexRest::Verdict word = ordinaryWordAsSecretValue(line, v); word != RegexRest::Verdict::matched) return word;
        }
    }
    return judgedSecretValue(text, v, match);
}

/// Whether the equals sign at `sign` may end a long option of a command line (see
/// `longOptionWithoutValue`): a run of letters, digits, hyphens and underscores of ASCII before it
/// that opens with two hyphens. Out of line: few values follow an equals sign.
[[gnu::cold, gnu::noinline]] bool mayEndALongOption(std::u16string_view text, std::size_t sign) {
    std::size_t k = sign;
    while (k > 0 && sign - k < 64 && text[k - 1] < 0x80 && (isASCIIAlnum(text[k - 1]) || text[k - 1] == u'-' || text[k - 1] == u'_')) --k;
    while (k < sign && text[k] != u'-') ++k;
    return sign - k >= 3 && text[k + 1] == u'-';
}
/// Whether the value at `v` may follow a long option's equals sign, glued to it or after blanks
/// ("--password=…", "--password= …"): the expression reads what such an option gives (see
/// `passwordKeyValue`: one argument, or none).
inline bool mayFollowALongOption(std::u16string_view text, std::size_t v) {
    std::size_t k = v;
    while (k > 0 && v - k < 8 && (text[k - 1] == u' ' || text[k - 1] == u'\t')) --k;
    return k > 0 && text[k - 1] == u'=' && mayEndALongOption(text, k - 1);
}

std::size_t valueInsideSpacedQuote(std::u16string_view text, std::size_t v);
RegexRest::Verdict judgedPasswordValueAfterMarkup(std::u16string_view text, std::size_t m, std::vector<std::optional<TextRange>>& match);
bool lineBreakTagAt(std::u16string_view text, std::size_t v);
/// A password's value where it begins (see `passwordKeyValue`): judged as a secret's where no
/// hint, ordinary value nor describing word can stand at it (see `madeUpLettersEnd`). Anything
/// else the expression decides, and so does the value of a long option on a command line.
RegexRest::Verdict judgedPasswordValue(std::u16string_view text, std::size_t v, std::vector<std::optional<TextRange>>& match) {
    if (mayFollowALongOption(text, v) || mayBeNoValueOfItsAssignment(text, v)) return RegexRest::Verdict::undecided;
    // A guillemet or typographic quote with blanks inside around one word: the value is read
    // inside it as it would be without it (no long option nor qualifier opens at the mark).
    if (const std::size_t inside = valueInsideSpacedQuote(text, v); inside != std::u16string_view::npos)
        return judgedPasswordValue(text, inside, match);
    // Markup that closes the key's element: the value after it is judged.
    if (v + 1 < text.size() && text[v] == u'<' && text[v + 1] == u'/') return judgedPasswordValueAfterMarkup(text, v, match);
    if (v < text.size() && text[v] == u'<') return lineBreakTagAt(text, v) ? RegexRest::Verdict::undecided : judgedSecretValue(text, v, match);
    // A qualifier in brackets may stand before the value: the expression says.
    if (qualifierMayOpen(text, v)) return RegexRest::Verdict::undecided;
    if (v < text.size() && text[v] != u'"' && text[v] != u'\'' && match.size() >= 4) {
        // Marks that open the value before a label with its sign, or a template's braces whose
        // variable may fall back to a literal ("{{ pwd | default('x') }}"): the expression says.
        if (!isASCIIWord(text[v])) {
            if (text[v] == u'{' || labelMayFollowOpeningMarks(text, v)) return RegexRest::Verdict::undecided;
            if (emptyDefaultClosesAt(text, v)) return RegexRest::Verdict::failed;
        }
        const std::size_t end = madeUpLettersEnd(text, v);
        if (end == std::u16string_view::npos) {
            // A joining word, or a word with its own sign, may stand before the value: the
            // expression says.
            if (joiningWordMayOpen(text, v) || wordWithSignMayOpen(text, v)) return RegexRest::Verdict::undecided;
            // Anything else: the hint and the describing words are read off its line.
            TextRange value;
            const RegexRest::Verdict verdict = judgedHintedValue(text, v, false, value);
            if (verdict == RegexRest::Verdict::matched) {
                match[3] = value;
                match[0] = value;
            }
            return verdict;
        }
        // Letters and an equals sign may be a word with its own sign before the value ("Password:
        // wifi= Hunter2024x"): the expression says.
        if (text[end] == u'=' && wordWithSignMayOpen(text, v)) return RegexRest::Verdict::undecided;
        return judgedSecretValueFrom(text, v, end, match);
    }
    return judgedSecretValue(text, v, match);
}

/// The slots of the state with which the key walk offers the start of a key it read: the start,
/// where its value begins (as the rule's begins reads it there), and where the value's made-up
/// letters end where the walk found it opens as a made-up one (see `offerKey`).
enum KeySeed : std::size_t { keySeedStart, keySeedValue, keySeedMadeUp };

bool passwordValueIsAReferenceAt(std::u16string_view text, std::size_t v);
/// The same as `judgedPasswordValue`, for a value the walk offered with where its made-up letters
/// end: judged as a secret's from there. The walk offers such a value only where its guard
/// (`valueIsGuarded`) found no marker's word at it; the value's letters end at a digit or a
/// symbol of ASCII, so the guard here reads the same units to the same answer, and is not read
/// again.
RegexRest::Verdict judgedPasswordValueSeeded(std::u16string_view text, std::size_t v, const RegexRest::State& state,
                                             std::vector<std::optional<TextRange>>& match) {
    if (state[keySeedMadeUp] != RegexRest::State::unset && state[keySeedValue] == v && match.size() >= 4 &&
        !(text[state[keySeedMadeUp]] == u'=' && wordWithSignMayOpen(text, v)) && !mayFollowALongOption(text, v) &&
        !mayBeNoValueOfItsAssignment(text, v)) {
        return judgedSecretValueFrom(text, v, state[keySeedMadeUp], match, true);
    }
    const RegexRest::Verdict verdict = judgedPasswordValue(text, v, match);
    // A reference where the value would stand: no value (read only where the judge left it).
    if (verdict == RegexRest::Verdict::undecided && passwordValueIsAReferenceAt(text, v)) return RegexRest::Verdict::failed;
    return verdict;
}

/// The secret rule's key words (the rule's own alternation).
constexpr std::u16string_view secretKeys[] = {u"secret",      u"token",         u"api?key",    u"apikey",     u"access?key", u"access?token",
                                              u"private?key", u"client?secret", u"auth?token", u"session?id", u"credential", u"credentials",
                                              u"api?sleutel", u"api?nyckel",    u"api?nyckeln",   u"api?avain",  u"api?kulcs",  u"api?schluessel"};
bool secretKeySpaced(std::u16string_view text, std::size_t, std::size_t e) { return spacedSecretWord(text, e); }
/// The words for "key" after "API" that hold a letter beyond ASCII (see `apiKeyWordsOfOtherLanguages`),
/// in lower case, and where that letter stands in each.
constexpr std::u16string_view apiKeyWordsBeyondASCII[] = {u"schl\u00FCssel", u"n\u00F8gle", u"n\u00F8kkel"};
/// Whether the letter at `at` may be that letter of one of them: ü after an l, ø after an n.
inline bool mayOpenAPIKeyWordBeyondASCII(std::u16string_view text, std::size_t at) {
    const char16_t c = text[at];
    if (at < 4 || (c | 0x20) < u'\u00F8' || (c | 0x20) > u'\u00FC') return false;
    const char16_t before = text[at - 1] | 0x20;
    return ((c | 0x20) == u'\u00FC' && before == u'l') || ((c | 0x20) == u'\u00F8' && before == u'n');
}

/// Where "API" opens before such a word whose letter beyond ASCII stands at `at` ("API-Schlüssel",
/// "API-nøgle"): "API", a separator or none, and the word's letters of ASCII before it, in any
/// case. npos where none does; whether the rest of the word and a sign follow, and whether the
/// key opens at "API" or earlier in the run of key characters before it ("today.API-nøgle", a
/// name in camel case "aAPI-nøgle"), the expression says. Out of line: few letters are these.
[[gnu::cold, gnu::noinline]] std::size_t apiKeyWordBeyondASCIIBefore(std::u16string_view text, std::size_t at) {
    for (const std::u16string_view word : apiKeyWordsBeyondASCII) {
        const std::size_t letter = word.find_first_of(u"\u00FC\u00F8");
        if (u_tolower(text[at]) != word[letter] || at < letter + 3) continue;
        std::size_t k = at - letter;
        bool same = true;
        for (std::size_t j = 0; j < letter && same; ++j) same = asciiLower(text[k + j]) == word[j];
        if (!same) continue;
        if (isKeySeparator(text[k - 1]) || text[k - 1] == u' ') --k;
        if (k < 3 || asciiLower(text[k - 3]) != u'a' || asciiLower(text[k - 2]) != u'p' || asciiLower(text[k - 1]) != u'i') continue;
        return k - 3;
    }
    return std::u16string_view::npos;
}

/// Whether "API" alone, which is no key by itself, is the run [s, …) after a blank or an
/// apostrophe, where the word for "key" of another language may stand before it ("Clé API",
/// "clé d'API", see `apiKeyWordsOfOtherLanguages`): the expression reads that word. Out of line:
/// most runs that hold a key word and are none are read no further.
[[gnu::cold, gnu::noinline]] bool apiMayFollowItsKeyWord(std::u16string_view text, std::size_t s) {
    if (s == 0 || s + 3 > text.size() || (text[s] | 0x20) != u'a' || (text[s + 1] | 0x20) != u'p' || (text[s + 2] | 0x20) != u'i') return false;
    if (s + 3 < text.size() && keyCharacters.contains(text[s + 3])) return false;
    const char16_t before = text[s - 1];
    return before == u' ' || before == u'\t' || before == u'\'' || before == u'\u2019';
}
std::size_t secretValueBegins(std::u16string_view text, std::size_t s) {
    const std::size_t v = keyValueBegins<secretKeys>(text, s, secretKeySpaced);
    if (v != RegexRest::none) return v;
    // "API" alone after the word for "key", or before one that holds a letter beyond ASCII.
    if (apiMayFollowItsKeyWord(text, s)) return RegexRest::undecided;
    if (s >= text.size() || (text[s] | 0x20) != u'a') return v;
    std::size_t letter = ASCIIRuns::runEnd(text, s, keyCharacters);
    if (letter < text.size() && text[letter] == u' ') letter = ASCIIRuns::runEnd(text, letter + 1, keyCharacters);
    return letter < text.size() && mayOpenAPIKeyWordBeyondASCII(text, letter) && apiKeyWordBeyondASCIIBefore(text, letter) == s ? RegexRest::undecided : v;
}
/// The same, for a start the walk offered with the key it read there; a value at a lone mark is
/// read as a password key's is (see `keyValueBeginsAtALoneMark`).
std::size_t secretValueBeginsSeeded(std::u16string_view text, std::size_t s, RegexRest::State& state);


/// Whether the unit `c`, beyond ASCII, may be read by a case-insensitive expression as one or more
/// ASCII letters (ſ as "s", K as "k", ß as "ss"): a character of the fold hazards, or a surrogate
/// (what it pairs into is left to the expression).
bool mayFoldToASCIILetters(char16_t c) { return U16_IS_SURROGATE(c) || foldHazardTable().basic.test(c); }

/// What `spelledWordEnd` answers where the unit `c` stands in place of a letter of its word: npos
/// for one of ASCII, else undecided where it may fold to letters. Out of line: words written in
/// ASCII never come here.
[[gnu::cold, gnu::noinline]] std::size_t unspelledAt(char16_t c) {
    return c >= 0x80 && mayFoldToASCIILetters(c) ? RegexRest::undecided : std::u16string_view::npos;
}

/// The end of `word` (in lower case, "?" for a separator or space it may hold, "ñ" for either
/// case of it) read from `p` whatever the case, or npos; undecided where a unit beyond ASCII that
/// may fold to ASCII letters stands where one of the word's letters is read (the expression
/// may read it as that letter).
std::size_t spelledWordEnd(std::u16string_view text, std::size_t p, std::u16string_view word) {
    for (const char16_t w : word) {
        const char16_t c = p < text.size() ? text[p] : u'\0';
        if (w == u'?') {
            if (c == u'_' || c == u'-' || c == u'.' || c == u' ') ++p;
        } else if (w == u'\u00F1') {
            if (c != u'\u00F1' && c != u'\u00D1') return c < 0x80 ? std::u16string_view::npos : unspelledAt(c);
            ++p;
        } else if (c < 0x80 && asciiLower(c) == w) {
            ++p;
        } else {
            return c < 0x80 ? std::u16string_view::npos : unspelledAt(c);
        }
    }
    return p;
}

/// The password rule's key words written in ASCII (the rule's own alternation).
constexpr std::u16string_view passwordKeys[] = {u"password", u"passwd",     u"pwd",          u"passphrase", u"passcode",
                                                u"passwort", u"kennwort",   u"wachtwoord",   u"mot?de?passe", u"contrasena",
                                                u"clave",    u"senha",      u"pass"};
/// "mot de passe" spans the space that ends the run [s, e) only where it opens in the run, at
/// its start, after a separator or after words of camel case (see `camelHumpAt`); it may where a
/// unit beyond ASCII that folds to letters stands in its words after the run ("mot de pa\u017Fse").
bool passwordKeySpaced(std::u16string_view text, std::size_t s, std::size_t e) {
    for (std::size_t b = s; b < e; ++b) {
        if (b > s && !isKeySeparator(text[b - 1]) && !camelHumpAt(text, b)) continue;
        const std::size_t end = spelledWordEnd(text, b, u"mot?de?passe");
        if (end == RegexRest::undecided || (end != std::u16string_view::npos && end > e)) return true;
    }
    return false;
}

/// Whether the characters right before `end` may be the end of an email address (local@domain.tld),
/// as the key rule reads one before "pass": the run of an address's characters there holds an
/// "@", or a character beyond ASCII that a caseless expression may read as one of its letters.
bool mayEndAnEmailAddress(std::u16string_view text, std::size_t end) {
    // The longest address the expression reads: the local part's last character, "@", four
    // labels with their dots and a top-level domain.
    constexpr std::size_t longestRead = 1 + 1 + 4 * 64 + 24;
    for (std::size_t k = end; k > 0 && end - k < longestRead; --k) {
        const char16_t c = text[k - 1];
        if (c == u'@' || c >= 0x80) return true;
        if (!isASCIIAlnum(c) && c != u'.' && c != u'-' && c != u'_' && c != u'%' && c != u'+') return false;
    }
    return false;
}

/// The password rule's key words: those written in ASCII, "mot de passe" with its spaces and
/// "contraseña" where it opens the key.
/// Whether the key that starts at `s` is a compound noun whose last word is "pass", joined to the
/// word before by a hyphen ("Bus-Pass", "Day-Pass", "BUs-PAsS"), where `s` is the word's start or
/// that of "pass": the word of ASCII letters (31 at most) opens with a capital, no letter, digit,
/// separator nor hyphen before it, and is no key word of its own; "pass" opens with a capital and
/// no separated word goes on after it; and the two are not all in capitals. So prose writes a
/// noun ("Bus-Pass = north"), while code writes a key in small letters or all in capitals
/// ("db-pass", "smtp-pass", "SMTP-PASS"), which stays one. As `passAlone` reads it.
bool passEndsAHyphenedNoun(std::u16string_view text, std::size_t s) {
    const auto isUpper = [](char16_t c) { return c >= u'A' && c <= u'Z'; };
    const auto isLetter = [](char16_t c) { return static_cast<char16_t>((c | 0x20) - u'a') < 26 && c < 0x80; };
    // Where "pass" starts: at `s` after a hyphen, or after the word that starts at `s`.
    std::size_t p = s;
    if (!(s > 0 && text[s - 1] == u'-')) {
        while (p < text.size() && isLetter(text[p])) ++p;
        if (p >= text.size() || text[p] != u'-') return false;
        ++p;
    }
    const std::size_t hyphen = p - 1;
    if (hyphen == 0 || p + 4 > text.size() || text[p] != u'P' || asciiLower(text[p + 1]) != u'a' || asciiLower(text[p + 2]) != u's' ||
        asciiLower(text[p + 3]) != u's') {
        return false;
    }
    const std::size_t end = p + 4;
    if (end < text.size() && (isASCIIAlnum(text[end]) || (isKeySeparator(text[end]) && end + 1 < text.size() && isASCIIAlnum(text[end + 1]))))
        return false;
    std::size_t w = hyphen;
    while (w > 0 && hyphen - w < 31 && isLetter(text[w - 1])) --w;
    if (w == hyphen || !isUpper(text[w])) return false;
    if (w > 0 && (isASCIIAlnum(text[w - 1]) || isKeySeparator(text[w - 1]))) return false;
    bool allCapitals = true;
    for (std::size_t k = w; k < end && allCapitals; ++k) allCapitals = k == hyphen || isUpper(text[k]);
    return !allCapitals && !isKeyWord<passwordKeys>(text, w, hyphen);
}

/// The account words after which a user name and "pass" with no sign between them give a login
/// ("user bob pass: …"), in lower case; "user name" is two words with one blank. `passAlone` and
/// `followsAnAccountWordAndName` both read this list.
constexpr std::string_view accountWordsBeforeAName[] = {"user",   "username", "user name", "login",    "benutzer",  "benutzername", "nutzer",
                                                        "utilisateur", "identifiant", "usuario", "utente", "gebruiker", "gebruikersnaam"};

/// Whether the word that ends at `k` (up to 64 units of ASCII with no blank) is a user name
/// given after an account word and blanks ("user bob", "login alice", "user name bob"), the
/// account word at the line's start or after a mark, as `passAlone` reads the same. Only looked
/// for where the line before holds no sign, so read loosely here: the expression decides.
bool followsAnAccountWordAndName(std::u16string_view text, std::size_t k) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    const auto letter = [](char16_t c) { return static_cast<char16_t>((c | 0x20) - u'a') < 26 && c < 0x80; };
    std::size_t n = k;
    while (n > 0 && k - n < 64 && !blank(text[n - 1]) && text[n - 1] != u'\n') --n;
    if (n == k || n == 0 || !blank(text[n - 1])) return false;
    std::size_t a = n;
    while (a > 0 && n - a < 4 && blank(text[a - 1])) --a;
    // The account word ends at `a` and starts where no letter stands before it.
    const auto accountWordFrom = [&]() -> std::optional<std::size_t> {
        for (const std::string_view word : accountWordsBeforeAName) {
            if (word.size() > a) continue;
            const std::size_t w = a - word.size();
            bool same = w == 0 || !letter(text[w - 1]);
            for (std::size_t i = 0; same && i < word.size(); ++i)
                same = word[i] == ' ' ? text[w + i] == u' ' : asciiLower(text[w + i]) == static_cast<char16_t>(word[i]);
            if (same) return w;
        }
        return std::nullopt;
    };
    const std::optional<std::size_t> w = accountWordFrom();
    if (!w) return false;
    std::size_t b = *w;
    while (b > 0 && *w - b < 4 && blank(text[b - 1])) --b;
    // A bracket that closes there may close a redaction marker, which stands for the value it
    // replaced: a word, as it was before the marker was put there.
    return b == 0 || !(blank(text[b - 1]) || isASCIIWord(text[b - 1]) || text[b - 1] == u']');
}

/// The words of code that declare the name after them (see `passAlone`: "const PASS = …"), written
/// in lower case as code writes them.
constexpr std::array<std::u16string_view, 7> declaringWords = {u"const", u"let", u"var", u"val", u"final", u"static", u"readonly"};

/// Whether one of them ends at `k`, after no word character, dot nor dollar sign of ASCII. Out of
/// line, and asked only after two letters one of them ends with: "pass" after a word is most
/// often a compound noun's last word ("Boarding pass", "Day pass").
[[gnu::cold, gnu::noinline]] bool declaringWordEndsAt(std::u16string_view text, std::size_t k) {
    std::size_t w = k;
    while (w > 0 && k - w < 8 && text[w - 1] >= u'a' && text[w - 1] <= u'z') --w;
    if (w > 0 && text[w - 1] < 0x80 && (isASCIIWord(text[w - 1]) || text[w - 1] == u'.' || text[w - 1] == u'$')) return false;
    return std::find(declaringWords.begin(), declaringWords.end(), text.substr(w, k - w)) != declaringWords.end();
}
inline bool declaresAt(std::u16string_view text, std::size_t k) {
    if (k < 3) return false;
    const char16_t last = text[k - 1], before = text[k - 2];
    return ((last == u't' && (before == u's' || before == u'e')) || (last == u'r' && before == u'a') || (last == u'l' && before == u'a') ||
            (last == u'c' && before == u'i') || (last == u'y' && before == u'l')) &&
           declaringWordEndsAt(text, k);
}

/// Whether the option of a certificate tool that takes a password's source ("-pass", "-passin",
/// "-passout") ends at `k`, after no word character nor hyphen of ASCII (see `passAlone`). Out of
/// line: asked only where "pass" and a colon follow such a letter and one blank.
[[gnu::cold, gnu::noinline]] bool passOptionEndsAt(std::u16string_view text, std::size_t k) {
    for (const std::u16string_view option : {std::u16string_view(u"-pass"), std::u16string_view(u"-passin"), std::u16string_view(u"-passout")}) {
        if (k < option.size()) continue;
        const std::size_t b = k - option.size();
        bool same = true;
        for (std::size_t j = 0; j < option.size() && same; ++j) same = asciiLower(text[b + j]) == option[j];
        if (same && (b == 0 || text[b - 1] >= 0x80 || (!isASCIIWord(text[b - 1]) && text[b - 1] != u'-'))) return true;
    }
    return false;
}

/// Where the value of a password key [s, e) that a tab ends, with no sign after it, begins, as the
/// key rule's cell sign reads it (see `keyCellSign`): the tab right before the value, the key's
/// cell all the first cell of its line (up to eight spaces before it) or a later cell after a
/// tab, and then a value that looks made up; a word of letters alone that opens with a capital,
/// a bracket, or a word with a sign and a blank after it is none. "pw" (`pw`) is a key only
/// before a value that looks made up (see `cellPasswordKey`). `none` where the cell is no such
/// one; undecided where the expression may read the line otherwise: a hyphen in the key's run
/// (the tab may be the blank after an option's name, see `keyOptionSign`), blanks or a quote
/// after the tab (the expression may give blanks back, or read a database statement's string),
/// a cell longer than the expression reads, a unit beyond ASCII where the reading looks, or a pipe
/// after the tab (a row written with pipes, see `pipeCellMayEnd`).
std::size_t passwordCellValueBegins(std::u16string_view text, std::size_t s, std::size_t e, bool pw) {
    constexpr std::size_t undecided = RegexRest::undecided, none = RegexRest::none;
    // White space by every reading of it (a vertical tab and the separators of ASCII are left
    // to the expression).
    const auto isSureSpace = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; };
    // Blanks and a pipe after the key: a row written with pipes, whose cell the expression reads.
    if (pipeCellMayEnd(text, e)) return undecided;
    const std::size_t v = e + 1;
    if (v < text.size() && (text[v] == u' ' || text[v] == u'\t' || text[v] == u'\'' || text[v] == u'"' || text[v] >= 0x80)) return undecided;
    // The cell: its run of key characters, and up to two second words of a key written with
    // spaces after it ("mot de passe\t…").
    std::size_t end = e;
    std::size_t name = ASCIIRuns::runBegin(text, end, keyCharacters);
    for (int words = 0; words < 2 && name >= 2 && text[name - 1] == u' ' && keyCharacters.contains(text[name - 2]); ++words) {
        if (!isSpacedSecond(text, name, end)) break;
        end = name - 1;
        name = ASCIIRuns::runBegin(text, end, keyCharacters);
    }
    if (name > s || end - name > longestKeyElement) return undecided;
    for (std::size_t k = name; k < e; ++k)
        if (text[k] == u'-') return undecided;
    std::size_t k = name;
    while (k > 0 && name - k < 8 && text[k - 1] == u' ') --k;
    const bool first = k == 0 || text[k - 1] == u'\n' || text[k - 1] == u'\r';
    const bool later = name > 0 && text[name - 1] == u'\t';
    if (!first && !later) return name > 0 && text[name - 1] >= 0x80 ? undecided : none;
    // A value that looks made up: a digit, or a symbol with more of it after, before white space,
    // a quote, a comma or a semicolon.
    const auto madeUp = [&]() -> RegexRest::Verdict {
        for (std::size_t p = v; p < text.size(); ++p) {
            const char16_t c = text[p];
            if (c >= 0x80) return RegexRest::Verdict::undecided;
            if (c < u' ' && !isSureSpace(c)) return RegexRest::Verdict::undecided;
            if (c <= u' ' || c == u'"' || c == u'\'' || c == u',' || c == u';') return RegexRest::Verdict::failed;
            if (hint::isDigit(c)) return RegexRest::Verdict::matched;
            if (isMadeUpSymbol(c) && p + 1 < text.size()) {
                const char16_t after = text[p + 1];
                if (after >= 0x80 || (after < u' ' && !isSureSpace(after))) return RegexRest::Verdict::undecided;
                if (after > u' ' && after != u'"' && after != u'\'' && after != u',' && after != u';') return RegexRest::Verdict::matched;
            }
        }
        return RegexRest::Verdict::failed;
    };
    if (pw || later) {
        if (v >= text.size()) return none;
        // "pw" takes no sign nor typographic quote after the tab (those are a label's).
        if (pw && (text[v] == u'=' || text[v] == u':' || text[v] == u'>')) return none;
        const RegexRest::Verdict made = madeUp();
        if (made != RegexRest::Verdict::matched) return made == RegexRest::Verdict::failed ? none : undecided;
    }
    if (v >= text.size()) return v;
    // No word of letters alone that opens with a capital, no bracket, and no word with a sign
    // and a blank after it.
    const char16_t c = text[v];
    if (c == u'(' || c == u'[') return none;
    if (c >= u'A' && c <= u'Z') {
        std::size_t p = v + 1;
        while (p < text.size() && text[p] < 0x80 && ((text[p] | 0x20) >= u'a' && (text[p] | 0x20) <= u'z')) ++p;
        if (p < text.size() && (text[p] >= 0x80 || (text[p] < u' ' && !isSureSpace(text[p])))) return undecided;
        if (p == text.size() || text[p] <= u' ') return none;
    }
    std::size_t p = v;
    while (p < text.size() && text[p] > u' ' && text[p] < 0x80 && text[p] != u'=' && text[p] != u':') ++p;
    if (p < text.size() && (text[p] >= 0x80 || (text[p] < u' ' && !isSureSpace(text[p])))) return undecided;
    while (p < text.size() && (text[p] == u' ' || text[p] == u'\t')) ++p;
    if (p < text.size() && text[p] >= 0x80) return undecided;
    if (p + 1 < text.size() && (text[p] == u'=' || text[p] == u':')) {
        if (text[p + 1] >= 0x80) return undecided;
        if (text[p + 1] == u' ' || text[p + 1] == u'\t') return none;
    }
    return v;
}

/// The same for a key whose run a tab ends, the key's start at `s`, and the run a key word of its
/// own or "pw" alone, as `keyValueBegins` reads them; undecided for any other start.
std::size_t passwordCellKeyValueBegins(std::u16string_view text, std::size_t s) {
    if (keyStartAt(text, s) != KeyStart::starts) return RegexRest::undecided;
    const std::size_t e = ASCIIRuns::runEnd(text, s, keyCharacters);
    if (e >= text.size() || text[e] != u'\t') return RegexRest::undecided;
    if (isKeyWord<passwordKeys>(text, s, e) || keySpans(text, s, e, passwordKeys)) {
        if (assignedValueBegins(text, e, RegexRest::none) != RegexRest::none || cellOrOptionValueBegins(text, s, e) != RegexRest::undecided)
            return RegexRest::undecided;
        return passwordCellValueBegins(text, s, e, false);
    }
    const bool pw = e - s == 2 && (text[s] | 0x20) == u'p' && (text[s + 1] | 0x20) == u'w';
    return pw ? passwordCellValueBegins(text, s, e, true) : RegexRest::undecided;
}

std::size_t passwordValueBegins(std::u16string_view text, std::size_t s) {
    // "pass" alone after a blank may be a compound noun's last word or follow a user name, a
    // password's value or an email address.
    if (s > 0 && (text[s - 1] == u' ' || text[s - 1] == u'\t') && s + 4 <= text.size() && (text[s] | 0x20) == u'p' &&
        (text[s + 1] | 0x20) == u'a' && (text[s + 2] | 0x20) == u's' && (text[s + 3] | 0x20) == u's' &&
        (s + 4 == text.size() || !isASCIIAlnum(text[s + 4]))) {
        // A key only where no word stands right before the blanks, after a user name or a
        // password key and its sign on the same line, after a count that follows a sign, or
        // after an email address (left to the expression); the word "pass" whole, where no key
        // character goes on after it.
        if (s + 4 < text.size() && (text[s + 4] >= 0x80 || isKeySeparator(text[s + 4]))) return RegexRest::undecided;
        std::size_t k = s;
        while (k > 0 && (text[k - 1] == u' ' || text[k - 1] == u'\t')) --k;
        if (s - k > 8 || k == 0 || text[k - 1] >= 0x80 || !isASCIIWord(text[k - 1]) || declaresAt(text, k)) return RegexRest::undecided;
        if (s - k == 1 && s + 4 < text.size() && text[s + 4] == u':') {
            // The option's last letter first: most words before "pass" end otherwise ("Boarding pass").
            const char16_t last = text[k - 1] | 0x20;
            if ((last == u's' || last == u'n' || last == u't') && passOptionEndsAt(text, k)) return RegexRest::undecided;
        }
        // The line before is read back once, for a sign and for the address that may end at
        // the blanks: while the units read are an address's characters, an "@" among them
        // makes one.
        // What each unit of ASCII is to the reading: one that leaves the key to the expression (a
        // sign, a control character but the tab), the "@", an address's character, or another.
        enum Back : std::uint8_t { other, addressed, at, undecides };
        static constexpr std::array<Back, 0x80> backs = [] {
            std::array<Back, 0x80> out{};
            for (char16_t c = 0; c < 0x80; ++c) {
                if (c == u':' || c == u'=' || c == u'>' || (c < 0x20 && c != u'\t')) {
                    out[c] = undecides;
                } else if (c == u'@') {
                    out[c] = at;
                } else if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'.' || c == u'-' ||
                           c == u'_' || c == u'%' || c == u'+') {
                    out[c] = addressed;
                }
            }
            return out;
        }();
        bool inAddress = true;
        // An address's characters are all read alike (none ends the reading, and the address
        // goes on over them): the run of them before the blanks is passed over first. Most are
        // one short word ("Boarding pass"), read a unit at a time.
        const std::size_t reach = k - std::min<std::size_t>(k, 160);
        std::size_t back = k;
        while (back > reach && text[back - 1] < 0x80 && backs[text[back - 1]] == addressed) --back;
        for (; back > 0 && k - back < 160 && text[back - 1] != u'\n'; --back) {
            const char16_t c = text[back - 1];
            if (c >= 0x80 || backs[c] == undecides) return RegexRest::undecided;
            if (inAddress) {
                if (backs[c] == at) return RegexRest::undecided;
                inAddress = backs[c] == addressed;
            }
        }
        // An address's characters all the way back to where the sign was looked for: the
        // address may go on further.
        if (inAddress && back > 0 && text[back - 1] != u'\n' && mayEndAnEmailAddress(text, k)) return RegexRest::undecided;
        // A blank among the units read: an account word and a user name may stand there.
        if (!inAddress && followsAnAccountWordAndName(text, k)) return RegexRest::undecided;
        return RegexRest::none;
    }
    // The key words that hold a space or a letter beyond ASCII, where one opens the key: none
    // of the others opens the same way, and no word of the key goes on after it.
    if (s < text.size() && (s == 0 || (text[s - 1] < 0x80 && !isASCIIAlnum(text[s - 1])))) {
        for (const std::u16string_view word : {std::u16string_view(u"mot?de?passe"), std::u16string_view(u"contrase\u00F1a")}) {
            const std::size_t e = spelledWordEnd(text, s, word);
            if (e == std::u16string_view::npos) continue;
            if (e == RegexRest::undecided) return RegexRest::undecided;
            if (e < text.size() && (text[e] >= 0x80 || isASCIIAlnum(text[e]) || isKeySeparator(text[e]))) return RegexRest::undecided;
            const std::size_t v = assignedValueBegins(text, e, RegexRest::none);
            if (v != RegexRest::none) return v;
            const std::size_t cell = cellOrOptionValueBegins(text, s, e);
            return cell == RegexRest::undecided && e < text.size() && text[e] == u'\t' ? passwordCellValueBegins(text, s, e, false) : cell;
        }
    }
    // "contraseña" may follow words and separators in the run.
    const std::size_t keyed = keyValueBegins<passwordKeys>(text, s, passwordKeySpaced, true, true);
    // A key that is a table's cell, a tab after it.
    const std::size_t begins = keyed == RegexRest::undecided ? passwordCellKeyValueBegins(text, s) : keyed;
    // A command that takes a password in an option: the expression reads the command line.
    if (begins == RegexRest::none && mayOpenAPasswordCommand(text, s))
        return passwordCommandAt(text, s, text[s] == u'r') ? RegexRest::undecided : RegexRest::none;
    if (begins == RegexRest::none && mayOpenANoteCommand(text, s) && noteCommandAt(text, s) != std::u16string_view::npos) return RegexRest::undecided;
    // The name of a variable such a command reads it from ("SSHPASS", "PGPASSWORD"): the
    // expression reads it.
    if (begins == RegexRest::none && text.size() - s > 7 && ((text[s] == u'S' && text[s + 1] == u'S') || (text[s] == u'P' && text[s + 1] == u'G')) &&
        commandsVariableAt(text, s))
        return RegexRest::undecided;
    // A database statement's key ("IDENTIFIED BY", "WITH PASSWORD" before a quote): the
    // expression reads the statement.
    if (begins == RegexRest::none && s < text.size() && (text[s] == u'I' || (text[s] | 0x20) == u'p') && sqlPasswordKeyAt(text, s))
        return RegexRest::undecided;
    if (begins == RegexRest::none && text.size() - s > 4 && mayFoldTo(text[s], u's') && mayFoldTo(text[s + 1], u'e') && mayFoldTo(text[s + 2], u't') &&
        sqlSetPasswordAt(text, s) != std::u16string_view::npos)
        return RegexRest::undecided;
    if (begins == RegexRest::none || begins == RegexRest::undecided || !passEndsAHyphenedNoun(text, s)) return begins;
    // The noun is a key all the same where its value looks made up ("Bus-Pass: Hunter2024x"): a
    // digit in it, or a symbol with more of it after. Read in ASCII; anything else is the
    // expression's.
    const auto endsValue = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'"' || c == u'\'' || c == u',' || c == u';'; };
    std::size_t p = begins;
    if (p < text.size() && (text[p] == u'"' || text[p] == u'\'')) ++p;
    for (; p < text.size() && !endsValue(text[p]); ++p) {
        const char16_t c = text[p];
        if (c >= 0x80 || c < 0x20) return RegexRest::undecided;
        if (hint::isDigit(c)) return begins;
        if (isMadeUpSymbol(c) && p + 1 < text.size()) {
            if (text[p + 1] >= 0x80 || text[p + 1] < 0x20) return RegexRest::undecided;
            if (!endsValue(text[p + 1])) return begins;
        }
    }
    return RegexRest::none;
}

/// The marks that open a quote written with blanks inside: guillemets, the typographic double
/// quotes and the German low single quote ("‚ Sommer2024 ‘").
bool isSpacedQuoteOpening(char16_t c) {
    return c == u'\u00AB' || c == u'\u2039' || c == u'\u201C' || c == u'\u201E' || c == u'\u201A';
}

/// The marks that close such a quote.
bool isSpacedQuoteClosing(char16_t c) {
    return c == u'\u00BB' || c == u'\u203A' || c == u'\u201D' || c == u'\u201C' || c == u'\u2018';
}

/// Where a key read from `s` can only open its value: at a guillemet or a typographic quote
/// written with a blank inside, alone before white space or the text's end ("Password: « x »",
/// "Mot de passe : “ voir ci-dessous ”"). Every way of reading a key from there ends after the
/// one sign of its line, so the value opens at that mark. Read only where the key, its blanks
/// and its sign are letters, digits, dots, underscores and spaces of ASCII (no mark that opens an
/// element, a cell, an option or a quoted key), the sign a colon or an equals sign alone, and one
/// or more spaces or tabs after it. npos where it is not so.
std::size_t keyValueLoneMark(std::u16string_view text, std::size_t s) {
    constexpr std::size_t npos = std::u16string_view::npos;
    std::size_t k = s;
    while (k < text.size() && (isASCIIAlnum(text[k]) || text[k] == u'_' || text[k] == u'.' || text[k] == u' ')) ++k;
    if (k == s || k + 2 >= text.size() || (text[k] != u':' && text[k] != u'=')) return npos;
    std::size_t q = k + 1;
    while (q < text.size() && (text[q] == u' ' || text[q] == u'\t')) ++q;
    if (q == k + 1 || q >= text.size()) return npos;
    if (!isSpacedQuoteOpening(text[q])) return npos;
    if (q + 1 == text.size()) return q;
    const char16_t after = text[q + 1];
    return after == u' ' || after == u'\t' || after == u'\n' || after == u'\r' || after == u'\f' ? q : npos;
}

/// Where a key's value read from `s` begins where `valueBegins` left it `undecided` and the value
/// opens at a lone mark (see `keyValueLoneMark`). None where the quote holds no one word (a hint
/// of several words, nothing, no closing mark) or the mark is alone: a value of one character, no
/// quote of ASCII, is none. Where it holds one word, the value is read inside it as without the
/// quote, so it begins at the mark where a key is read from `s` at all: the mark is no white
/// space by any reading, so the key and its sign are read as before a letter of ASCII there
/// (`valueBegins` of the text with one in its place). A letter alone before a blank makes no
/// value look made up, so where that reading needs the value to (a hyphened noun's "pass") it
/// finds no key, and the expression says.
template <std::size_t (*valueBegins)(std::u16string_view, std::size_t)>
std::size_t keyValueBeginsAtALoneMark(std::u16string_view text, std::size_t s) {
    const std::size_t begins = valueBegins(text, s);
    if (begins != RegexRest::undecided) return begins;
    const std::size_t mark = keyValueLoneMark(text, s);
    if (mark == std::u16string_view::npos) return begins;
    if (valueInsideSpacedQuote(text, mark) == std::u16string_view::npos) return RegexRest::none;
    std::u16string letter(text);
    letter[mark] = u'x';
    return valueBegins(letter, s) == mark ? mark : begins;
}

/// The same, for a start the walk offered with the key it read there.
std::size_t passwordValueBeginsSeeded(std::u16string_view text, std::size_t s, RegexRest::State& state) {
    if (state[keySeedStart] == s) return state[keySeedValue];
    return keyValueBeginsAtALoneMark<passwordValueBegins>(text, s);
}

std::size_t secretValueBeginsSeeded(std::u16string_view text, std::size_t s, RegexRest::State& state) {
    if (state[keySeedStart] == s) return state[keySeedValue];
    return keyValueBeginsAtALoneMark<secretValueBegins>(text, s);
}

/// Where a key that the colon or equals sign at `sign` ends may begin, given that the
/// characters before it, as far back as it matters, are ASCII ones that a key, its quote and
/// white space pass. The key ends right before the optional quote and the white space before
/// the sign, and holds key characters and at most two single spaces (of a key word written
/// with spaces: "mot de passe"), so it lies in the run of such characters that ends there.
/// That run is read once, with where each of its runs of key characters ends: only the last
/// one (`assigned`, where the quote and white space begin) has the assignment after it; every
/// other one ends at a single space. A key written with spaces has one of its second words
/// (`seconds`) after each space it holds, so the zone begins after the first space, read
/// back from the sign, that no second word may follow.
struct KeyZone {
    std::size_t start = 0;
    std::size_t assigned = 0;
    /// The runs' ends, in order, in ends[first] to ends[2].
    std::array<std::size_t, 3> ends{};
    std::size_t first = 3;
};

#if defined(__SSE2__)
/// Which of sixteen bytes are key characters (ASCII letters, digits, "_", "-" and "."), one bit each.
[[gnu::always_inline]] inline unsigned keyCharacterBytes(__m128i bytes) {
    using namespace ASCIIRuns::detail;
    const __m128i letters = bytesBetween(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), 'a', 'z');
    const __m128i digits = bytesBetween(bytes, '0', '9');
    const __m128i separators = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('_')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('-'))),
                                            _mm_cmpeq_epi8(bytes, _mm_set1_epi8('.')));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letters, digits), separators)));
}
#endif

/// Where the run of key characters that ends right before `p` begins. Most keys are shorter than
/// sixteen units and stand after a character that ends the run, so the run is read back sixteen
/// units at a time, packed into bytes: one block holds the key and its start.
[[gnu::always_inline]] inline std::size_t keyRunBegin(std::u16string_view text, std::size_t p) {
#if defined(__SSE2__)
    for (; p >= 16; p -= 16) {
        // A unit beyond ASCII packs into a byte at or above 0x80, which no key character is.
        const unsigned in = keyCharacterBytes(ASCIIRuns::detail::bytes(text.data() + p - 16));
        if (in != 0xFFFF) return p - 16 + static_cast<std::size_t>(31 - __builtin_clz(~in & 0xFFFFu)) + 1;
    }
#endif
    return ASCIIRuns::runBegin(text, p, keyCharacters);
}

/// Out of line: in line, it makes the secret rule's walk dearer on texts whose signs it passes.
template <const auto& seconds>
[[gnu::noinline]] KeyZone keyZoneBefore(std::u16string_view text, std::size_t sign) {
    std::size_t k = sign;
    while (k > 0 && (text[k - 1] == u' ' || (text[k - 1] >= u'\t' && text[k - 1] <= u'\r'))) --k;
    // The quote, and the bracket after it where the key indexes a map (see `keyQuoteEnd`).
    if (k > 1 && text[k - 1] == u']' && (text[k - 2] == u'"' || text[k - 2] == u'\'')) --k;
    if (k > 0 && (text[k - 1] == u'"' || text[k - 1] == u'\'')) --k;
    KeyZone zone;
    zone.assigned = k;
    for (int spaces = 0;; ++spaces) {
        const std::size_t end = k;
        k = keyRunBegin(text, k);
        if (k < end) zone.ends[--zone.first] = end;
        if (spaces == 2 || k < 2 || text[k - 1] != u' ' || !keyCharacters.contains(text[k - 2]) ||
            !spaceMayOpenSecondWord<seconds>(text, k - 1)) {
            break;
        }
        --k;
    }
    zone.start = k;
    return zone;
}

/// Into `zone`, the zone of one run of key characters, [start, sign), right before its sign. Where
/// `start` is the sign's place, the zone is empty: the walk reads no run of it, as it holds no place
/// before the sign. Written in place rather than built aside and copied in: the copy reads the
/// fields back from the stack sixteen bytes at a time, across the eight-byte stores that wrote
/// them, and such a load waits for the stores to reach the cache.
void holdOneRun(KeyZone& zone, std::size_t start, std::size_t sign) {
    zone.start = start;
    zone.assigned = sign;
    zone.ends = {0, 0, sign};
    zone.first = 2;
}

/// Where the walk below stops next: the first place at or after a given one whose unit is a
/// colon, an equals sign or beyond ASCII (the text's size when there is none). Where it is a sign
/// with a key character right before it, and the run of key characters that ends there begins
/// after a unit of the block read that is no space, or after a space that no key written with
/// spaces may span (no key character before it, or none of the `seconds` words opening the run),
/// that run alone is the sign's zone (no quote nor white space stands before the sign, and no
/// word of a key written with spaces before the run), and `zoneStart` is where it begins. Where
/// the unit before the sign is neither a key character nor a quote nor white space ("(wifi):"),
/// no key ends at the sign, and the zone is empty: `zoneStart` is the sign's place. npos where
/// the zone is to be read back from the sign.
struct WalkStop {
    std::size_t at;
    std::size_t zoneStart;
};

template <const auto& words>
bool wordOpensAt(std::u16string_view text, std::size_t k);

/// Sixteen units at a time, packed into bytes (one beyond ASCII as a byte at or above 0x80); the
/// last fewer than sixteen, eight at a time.
template <const auto& seconds>
WalkStop nextSignOrBeyondASCII(std::u16string_view text, std::size_t p) {
    constexpr std::size_t npos = std::u16string_view::npos;
#if defined(__SSE2__)
    const __m128i colon = _mm_set1_epi16(u':'), equals = _mm_set1_epi16(u'='), lastASCII = _mm_set1_epi16(0x7F);
    const __m128i colonBytes = _mm_set1_epi8(':'), equalsBytes = _mm_set1_epi8('=');
    for (; p + 16 <= text.size(); p += 16) {
        // A unit beyond ASCII as a byte at or above 0x80, which is neither sign.
        const __m128i bytes = ASCIIRuns::detail::bytes(text.data() + p);
        const auto beyond = static_cast<unsigned>(_mm_movemask_epi8(bytes));
        const auto signs = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, colonBytes), _mm_cmpeq_epi8(bytes, equalsBytes))));
        // Where one stands among them, the first stop, a sign or not, has its zone read back from it.
        if (beyond != 0) return {p + static_cast<std::size_t>(__builtin_ctz(beyond | signs)), npos};
        if (signs != 0) {
            const auto at = static_cast<unsigned>(__builtin_ctz(signs));
            const unsigned keys = keyCharacterBytes(bytes);
            if (at == 0) return {p, npos};
            if ((keys >> (at - 1) & 1u) == 0) {
                // "(wifi):", "std::": no key ends at a sign after such a unit, but a quoted key's
                // bracket ("$config['password']=…").
                const char16_t c = text[p + at - 1];
                return {p + at, c == u' ' || c == u'"' || c == u'\'' || c == u']' || (c >= u'\t' && c <= u'\r') ? npos : p + at};
            }
            const unsigned others = ~keys & ((1u << at) - 1u);
            if (others != 0) {
                const auto inBlock = static_cast<unsigned>(31 - __builtin_clz(others));
                const std::size_t before = p + inBlock;
                if (text[before] != u' ') return {p + at, before + 1};
                // "Password expires:", "Boarding pass:", "user name:": the space ends the zone where
                // the unit before it is in the block and no key character, or no second word opens
                // the run (which is of the block, all of it before the sign).
                if ((inBlock > 0 && (keys >> (inBlock - 1) & 1u) == 0) || !isInitial<seconds>(text[before + 1] | 0x20) ||
                    !wordOpensAt<seconds>(text, before + 1))
                    return {p + at, before + 1};
            }
            return {p + at, npos};
        }
    }
    for (; p + 8 <= text.size(); p += 8) {
        const __m128i units = ASCIIRuns::detail::load(text.data() + p);
        const __m128i inASCII = _mm_cmpeq_epi16(_mm_subs_epu16(units, lastASCII), _mm_setzero_si128());
        const __m128i signs = _mm_or_si128(_mm_cmpeq_epi16(units, colon), _mm_cmpeq_epi16(units, equals));
        const auto passed = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(signs, inASCII)));
        if (passed != 0xFFFF) return {p + static_cast<std::size_t>(__builtin_ctz(~passed & 0xFFFFu)) / 2, npos};
    }
#endif
    while (p < text.size() && text[p] < 0x80 && text[p] != u':' && text[p] != u'=') ++p;
    return {p, npos};
}

/// Whether one of the words (of ASCII, in lower case, two letters or more) opens at `k`, whatever
/// the case of its letters.
template <const auto& words>
bool wordOpensAt(std::u16string_view text, std::size_t k) {
    for (const std::u16string_view word : words) {
        if (text.size() - k < word.size()) continue;
        std::size_t j = 0;
        while (j < word.size() && (text[k + j] | 0x20) == word[j]) ++j;
        if (j == word.size()) return true;
    }
    return false;
}

/// Whether the key walk below may begin a key anywhere at or after `from`. It begins one only
/// before a colon (of either width) or an equals sign, in a run that holds one of the key words (whatever the
/// case) or a space with one of the second words of a key word written with spaces after it;
/// or at a character beyond ASCII that a key may go on over (white space, or a letter that
/// folds to ASCII ones or to ñ). Where none of these stands, no key begins and no value is
/// judged. The text is read from its end back, eight units at a time, so that where the walk
/// is asked again after each key it took, the reading ends at the last key: the characters
/// beyond ASCII are looked at, and, where a sign stands after them, the two letters each word
/// opens with.
template <const auto& keyWords, const auto& seconds>
[[gnu::noinline]] bool keyMayBeginIn(std::u16string_view text, std::size_t from) {
    if (from >= text.size()) return false;
    const CaseFolding& folding = CaseFolding::shared();
    // The text holds the same few letters beyond ASCII again and again; the last two that no key
    // goes on over are kept.
    char16_t passed[2] = {u'\0', u'\0'};
    const auto mayGoOnOver = [&](std::size_t k) {
        const char16_t c = text[k];
        if (c == passed[0] || c == passed[1]) return false;
        if (folding.keyMayGoOnOver(text, k, true)) return true;
        if (!U16_IS_SURROGATE(c)) {
            passed[1] = passed[0];
            passed[0] = c;
        }
        return false;
    };
    const auto opensAt = [&](std::size_t k) {
        return wordOpensAt<keyWords>(text, k) || (text[k] == u' ' && k + 1 < text.size() && wordOpensAt<seconds>(text, k + 1));
    };
    // Whether a colon (of either width) or an equals sign stands after the place read.
    bool signAfter = false;
    const auto oneUnit = [&](std::size_t k) {
        const char16_t c = text[k];
        signAfter = signAfter || c == u'\uFF1A';
        if (c >= 0x80) return mayGoOnOver(k);
        if (signAfter && opensAt(k)) return true;
        signAfter = signAfter || c == u':' || c == u'=';
        return false;
    };
    // The last units one at a time, until whole blocks of eight are left whose last unit has one
    // after it (the blocks read each unit's next one too).
    std::size_t end = text.size() - 1;
    if (oneUnit(end)) return true;
    while (end > from && (end - from) % 8 != 0)
        if (oneUnit(--end)) return true;
#if defined(__SSE2__)
    const __m128i colon = _mm_set1_epi16(u':'), equals = _mm_set1_epi16(u'='), lastASCII = _mm_set1_epi16(0x7F);
    const __m128i fullwidthColon = _mm_set1_epi16(static_cast<short>(u'\uFF1A'));
    const __m128i caseBit = _mm_set1_epi16(0x20), space = _mm_set1_epi16(u' ');
    const __m128i aboveASCII = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i colonBytes = _mm_set1_epi8(':'), equalsBytes = _mm_set1_epi8('=');
    for (; end >= from + 8; end -= 8) {
        // Sixteen units of ASCII without a sign, with none after them, are passed at once.
        if (!signAfter && end >= from + 16) {
            const __m128i low = ASCIIRuns::detail::load(text.data() + end - 16), high = ASCIIRuns::detail::load(text.data() + end - 8);
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(_mm_or_si128(low, high), aboveASCII), _mm_setzero_si128())) == 0xFFFF) {
                const __m128i bytes = _mm_packus_epi16(low, high);
                if (_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, colonBytes), _mm_cmpeq_epi8(bytes, equalsBytes))) == 0) {
                    end -= 8;
                    continue;
                }
            }
        }
        const std::size_t p = end - 8;
        const __m128i units = ASCIIRuns::detail::load(text.data() + p);
        const auto inASCII = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_subs_epu16(units, lastASCII), _mm_setzero_si128())));
        for (unsigned beyond = ~inASCII & 0xFFFFu; beyond != 0; beyond &= beyond - 1) {
            const std::size_t k = p + static_cast<std::size_t>(__builtin_ctz(beyond)) / 2;
            beyond &= beyond - 1;  // the lane's other byte
            if (mayGoOnOver(k)) return true;
        }
        // A fullwidth colon stands only where a unit beyond ASCII does.
        const bool signs = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(units, colon), _mm_cmpeq_epi16(units, equals))) != 0 ||
                           (inASCII != 0xFFFF && _mm_movemask_epi8(_mm_cmpeq_epi16(units, fullwidthColon)) != 0);
        if (signAfter || signs) {
            const __m128i first = _mm_or_si128(units, caseBit);
            const __m128i second = _mm_or_si128(ASCIIRuns::detail::load(text.data() + p + 1), caseBit);
            __m128i opens = _mm_setzero_si128();
            for (const std::u16string_view word : keyWords) {
                opens = _mm_or_si128(opens, _mm_and_si128(_mm_cmpeq_epi16(first, _mm_set1_epi16(static_cast<short>(word[0]))),
                                                          _mm_cmpeq_epi16(second, _mm_set1_epi16(static_cast<short>(word[1])))));
            }
            __m128i spacedOpens = _mm_setzero_si128();
            for (const std::u16string_view word : seconds)
                spacedOpens = _mm_or_si128(spacedOpens, _mm_cmpeq_epi16(second, _mm_set1_epi16(static_cast<short>(word[0]))));
            opens = _mm_or_si128(opens, _mm_and_si128(spacedOpens, _mm_cmpeq_epi16(units, space)));
            // A word opening before a sign of the same block, or after it, is taken alike.
            for (auto lanes = static_cast<unsigned>(_mm_movemask_epi8(opens)); lanes != 0; lanes &= lanes - 1) {
                const std::size_t k = p + static_cast<std::size_t>(__builtin_ctz(lanes)) / 2;
                lanes &= lanes - 1;
                if (opensAt(k)) return true;
            }
            signAfter = true;
        }
    }
#endif
    while (end > from)
        if (oneUnit(--end)) return true;
    return false;
}

/// Whether a character beyond ASCII is a punctuation mark or a symbol. Out of line: the walk
/// below meets few such characters, and in line it costs the walk where it meets none.
[[gnu::noinline]] bool isMarkOrSymbol(char16_t c) { return (U_GET_GC_MASK(c) & (U_GC_P_MASK | U_GC_S_MASK)) != 0; }

/// Whether a value the key-value rule may take follows the assignment of a zone's keys, which
/// begins at `assigned` (no marker after it, and for the password rule no hint nor describing
/// word): judged once for all the runs of the zone. Out of line, as the zone is.
struct ZoneValue {
    std::size_t judgedAt = std::u16string_view::npos;
    bool may = false;
    /// Where the value after the assignment at `judgedAt` begins and its made-up letters end,
    /// where it was found to open as a made-up one (npos otherwise).
    std::size_t madeUpAt = std::u16string_view::npos;
    std::size_t madeUpEnd = std::u16string_view::npos;

    template <bool (*spacedKeyWord)(std::u16string_view, std::size_t)>
    [[gnu::noinline]] bool mayFollow(std::u16string_view text, std::size_t assigned, const LabelMarks* marks) {
        if (judgedAt != assigned) {
            judgedAt = assigned;
            madeUpAt = madeUpEnd = std::u16string_view::npos;
            // Where every reading of the assignment ends at the same place, it is read once for
            // the guard, the made-up letters and the hint.
            if (const std::size_t v = plainAssignmentValue(text, assigned); v != std::u16string_view::npos) {
                may = !mayBeGuarded(text[v]) || !valueIsGuarded(text, v, true);
                if (spacedKeyWord == spacedPasswordWord && may) {
                    // The letters that open the value are read once, for the made-up ones and the hint.
                    const std::size_t letters = asciiLettersEnd(text, v);
                    if (const std::size_t end = madeUpLettersEndAt(text, v, letters); end != std::u16string_view::npos) {
                        madeUpAt = v;
                        madeUpEnd = end;
                    } else {
                        // A describing word may be a word with its own sign before the value
                        // ("password=ri = Hunter2024x"): the expression says. Most such words end
                        // their line or come before a word that is none.
                        may = unguardedPasswordValueMayStand(text, v, letters, marks) || signMayFollowWord(text, v, letters);
                    }
                }
            } else {
                may = !guardedAssignmentFollows(text, assigned) &&
                      (spacedKeyWord != spacedPasswordWord || madeUpValueAssigned(text, assigned) ||
                       assignedPasswordValueMayStand(text, assigned, marks));
            }
        }
        return may;
    }

    /// Whether the value at `v`, whose letters of ASCII end at `letters`, may be a word with its own
    /// sign (see `wordWithSignMayOpen`): read there only where the word goes on beyond ASCII or
    /// with a hyphen, or a sign follows its letters and blanks.
    static bool signMayFollowWord(std::u16string_view text, std::size_t v, std::size_t letters) {
        std::size_t p = letters;
        while (p < text.size() && (text[p] == u' ' || text[p] == u'\t')) ++p;
        if (p >= text.size()) return false;
        const char16_t c = text[p];
        return (c == u'=' || c == u':' || c == u'-' || c >= 0x80) && wordWithSignMayOpen(text, v);
    }

    /// Whether a value that opens with `c` may be guarded (see `valueIsGuarded`): a quote, a bracket
    /// or the marker word's first letter opens every guarded one.
    static bool mayBeGuarded(char16_t c) { return (c | 0x20) == u'r' || c == u'[' || c == u'"' || c == u'\''; }

    /// Where the value begins after the assignment at `assigned` (a quote, white space, the colon
    /// or equals sign and white space), where the white space is blanks, line feeds, form feeds
    /// and carriage returns, and the value's first unit is of ASCII and no line tabulation: every
    /// reading of the assignment (the guard's, the made-up letters', the hint's) ends there, and
    /// none is unsure of it. npos otherwise.
    static std::size_t plainAssignmentValue(std::u16string_view text, std::size_t assigned) {
        const std::size_t v = valueAfterAssignment(text, assigned);
        return v < text.size() && text[v] < 0x80 && text[v] != u'\v' ? v : std::u16string_view::npos;
    }

    /// Where the value begins after the assignment at `assigned`: a quote, then blanks, line
    /// feeds, form feeds and carriage returns, the colon (of either width) or equals sign, and
    /// more of them. npos where no such sign stands there.
    static std::size_t valueAfterAssignment(std::u16string_view text, std::size_t assigned) {
        const auto blanks = [&](std::size_t q) {
            while (q < text.size() && (text[q] == u' ' || text[q] == u'\t' || text[q] == u'\n' || text[q] == u'\f' || text[q] == u'\r')) ++q;
            return q;
        };
        const std::size_t q = blanks(keyQuoteEnd(text, assigned));
        if (q >= text.size() || (text[q] != u':' && text[q] != u'=' && text[q] != u'\uFF1A')) return std::u16string_view::npos;
        return blanks(keySignEnd(text, q));
    }

    /// Whether the value at `v` opens as a made-up one (see `madeUpValueAssigned`).
    bool madeUpValueAt(std::u16string_view text, std::size_t v) {
        const std::size_t end = madeUpLettersEnd(text, v);
        if (end == std::u16string_view::npos) return false;
        madeUpAt = v;
        madeUpEnd = end;
        return true;
    }

    /// Whether the assignment at `assigned` (a quote, blanks, the colon of either width or the
    /// equals sign, and blanks) has a value after it that opens as a made-up one (see
    /// `madeUpLettersEnd`). Such a value may stand, and its verdict is not put down: the try
    /// takes it, and a label rule after meets the marker in its place (where the try fails, the
    /// label rule reads the value itself, as it does wherever no verdict was put down).
    bool madeUpValueAssigned(std::u16string_view text, std::size_t assigned) {
        const std::size_t v = valueAfterAssignment(text, assigned);
        return v != std::u16string_view::npos && madeUpValueAt(text, v);
    }
};

/// The same as `spacedKeyWord(text, q)` where `q` ends a run of a sign's zone other than its last
/// one: the runs after it end at the zone's assignment, so that the key word ends where an
/// assignment follows, and only whether it may span the space at `q` is left to read.
template <bool (*spacedKeyWord)(std::u16string_view, std::size_t)>
bool spacedKeyWordInZone(std::u16string_view text, std::size_t q) {
    if constexpr (spacedKeyWord == spacedPasswordWord) {
        return spacedKeyWordMayContinue<spacedPasswordFirsts, spacedPasswordSeconds>(text, q);
    } else if constexpr (spacedKeyWord == spacedSecretWord) {
        return spacedKeyWordMayContinue<spacedSecretFirsts, spacedSecretSeconds>(text, q);
    } else {
        return spacedKeyWord(text, q);
    }
}

/// Whether the run [s, e) before the password rule's assignment is the word "pass" alone where it
/// is no key (the last word of a compound noun, see `passwordValueBegins`): no match of the rule
/// starts in the run, so its value need not be judged. Only a "pass" after a blank can be such a
/// word; any other one (at a line's start, after a sign) is the key itself, and is not read again.
template <bool (*spacedKeyWord)(std::u16string_view, std::size_t)>
bool passAfterAWord(std::u16string_view text, std::size_t s, std::size_t e) {
    if constexpr (spacedKeyWord != spacedPasswordWord) {
        return false;
    } else {
        return e - s == 4 && s > 0 && (text[s - 1] == u' ' || text[s - 1] == u'\t') && (text[s] | 0x20) == u'p' &&
               (text[s + 1] | 0x20) == u'a' && (text[s + 2] | 0x20) == u's' && (text[s + 3] | 0x20) == u's' &&
               passwordValueBegins(text, s) == RegexRest::none;
    }
}

/// Whether the eight units before the ñ at `enye` are "contrase" (whatever the case) after the
/// text's start or a unit that is neither a key character nor a space: then the zone that ends
/// at the ñ is those eight units, as `keyZoneBefore` reads it.
[[gnu::always_inline]] inline bool enyeWordOpensBefore(std::u16string_view text, std::size_t enye) {
    constexpr std::u16string_view before = u"contrase";
    if (enye < before.size()) return false;
    const std::size_t s = enye - before.size();
    for (std::size_t k = 0; k < before.size(); ++k)
        if (static_cast<char16_t>(text[s + k] | 0x20) != before[k]) return false;
    return s == 0 || (text[s - 1] != u' ' && !isASCIIAlnum(text[s - 1]) && !isKeySeparator(text[s - 1]));
}

/// Whether the password rule's "contraseña" opens at `s`, where the walk meets it before its ñ,
/// and surely starts no match: no assignment follows it, or the bare value after its assignment is
/// one the rule does not take (a hint, a describing word, a marker's word). The key is read as
/// `passwordValueBegins` reads it, and the value as a zone's is judged, its verdict put down in
/// the marks for the rules after. Where it starts none, the place the walk goes on from: the
/// word's end, or where the value after its assignment begins. No key starts before it (the
/// rest of the word, "a", holds no key word, and the assignment no key character); npos where
/// the key may start a match.
template <bool (*spacedKeyWord)(std::u16string_view, std::size_t)>
std::size_t enyeKeyRefusedUpTo(std::u16string_view text, std::size_t s, const LabelMarks* marks) {
    constexpr std::size_t npos = std::u16string_view::npos;
    if constexpr (spacedKeyWord != spacedPasswordWord) {
        return npos;
    } else {
        if (s > 0 && (text[s - 1] >= 0x80 || isASCIIAlnum(text[s - 1]))) return npos;
        // The word as `spelledWordEnd` reads it, its letters compared straight.
        constexpr std::u16string_view before = u"contrase";
        if (text.size() - s < before.size() + 2) return npos;
        for (std::size_t k = 0; k < before.size(); ++k)
            if (static_cast<char16_t>(text[s + k] | 0x20) != before[k]) return npos;
        const std::size_t enye = s + before.size();
        if ((text[enye] != u'\u00F1' && text[enye] != u'\u00D1') || (text[enye + 1] | 0x20) != u'a') return npos;
        const std::size_t e = enye + 2;
        if (e < text.size() && (text[e] >= 0x80 || isASCIIAlnum(text[e]) || isKeySeparator(text[e]))) return npos;
        const std::size_t begins = assignedValueBegins(text, e, RegexRest::none);
        if (begins == RegexRest::undecided) return npos;
        if (begins == RegexRest::none) return e;
        // The assignment read with no doubt (`begins` is neither undecided nor none), the value is
        // read from where it begins.
        return passwordValueAfterAssignmentMayStand(text, begins, marks) ? npos : begins;
    }
}

/// Offers the walk's start `s` of a key whose run [s, e) ends right before its assignment, in a
/// zone of ASCII before a sign, with where its value begins: read here as the rule's begins
/// reads it, so that the try does not read the key again. Where the run is one of the rule's key
/// words whole, and the begins reads it as a key the usual way (a unit of ASCII that is no letter
/// nor digit before it, or none; not a lone "pass" after a blank, which it reads on its own), only
/// the assignment after it is read, or nothing where the zone's value was read already (`value`,
/// judged at `e`; its made-up letters go with it to the judge). Where the begins finds that no
/// key starts at `s` ("passwordLength: 12"), the try would fail, and is not made.
/// Whether the run [s, e) is one of the key words of the rule whose key words written with a
/// space `spacedKeyWord` reads, whole.
template <bool (*spacedKeyWord)(std::u16string_view, std::size_t)>
bool isRuleKeyWord(std::u16string_view text, std::size_t s, std::size_t e) {
    if constexpr (spacedKeyWord == spacedPasswordWord) {
        return isKeyWord<passwordKeys>(text, s, e);
    } else {
        return isKeyWord<secretKeys>(text, s, e);
    }
}

/// `keyWord`: the run is known to be one of the rule's key words whole (else it is read here).
template <bool (*spacedKeyWord)(std::u16string_view, std::size_t)>
bool offerKey(std::u16string_view text, std::size_t s, std::size_t e, bool keyWord, const ZoneValue& value,
              const std::function<bool(std::size_t)>& tryAt) {
    constexpr bool password = spacedKeyWord == spacedPasswordWord;
    // Where the units around it start no key, or leave it to the expression, the begins decides.
    const bool starts = keyStartAt(text, s) == KeyStart::starts;
    // "pass" alone after a blank, or after a hyphen, may be the last word of a compound noun.
    const bool lonePass = password && e - s == 4 && s > 0 && (text[s - 1] == u' ' || text[s - 1] == u'\t' || text[s - 1] == u'-');
    const bool madeUp = value.judgedAt == e && value.madeUpAt != std::u16string_view::npos;
    std::size_t begins = RegexRest::undecided;
    if (!starts || lonePass ||
        !(keyWord || isRuleKeyWord<spacedKeyWord>(text, s, e))) {
        begins = password ? passwordValueBegins(text, s) : secretValueBegins(text, s);
    } else {
        begins = madeUp ? value.madeUpAt : keyAssignmentBegins(text, s, e, password ? passwordKeySpaced : secretKeySpaced);
    }
    if (begins == RegexRest::none) return false;
    if (begins == RegexRest::undecided) return tryAt(s);
    RegexRest::State seed;
    seed.clear();
    seed[keySeedStart] = s;
    seed[keySeedValue] = begins;
    if (madeUp && begins == value.madeUpAt) seed[keySeedMadeUp] = value.madeUpEnd;
    return RegexRest::offer(tryAt, s, seed);
}

/// The key-value rules: a key starts at a letter or digit not preceded by one, and a start
/// that the dotted prefix of an earlier start reaches can only match where that one does. A
/// key ends with its run of key characters, so a run not followed by a colon or an equals sign
/// (after an optional quote and white space) holds no key at all, nor one without a key word;
/// before a colon or equals sign, only the run that ends at its quote and white space can.
/// `marks`, where given, has the verdicts on the values judged put down for the rules after.
template <bool (*spacedKeyWord)(std::u16string_view, std::size_t), const auto& spacedSeconds, const auto& keyWords>
void dottedKeyStartsMarking(std::u16string_view text, const LabelMarks* marks, std::size_t from, const RegexStartSet& allowed,
                            const std::function<bool(std::size_t)>& tryAt) {
    // Held here once: the walk is asked again after every key it took.
    static const CaselessClass& alnum = alphanumerics();
    // Asked at every character beyond ASCII that ends a run.
    const CaseFolding& folding = CaseFolding::shared();
    std::size_t reached = std::u16string_view::npos;
    std::size_t runEnd = 0;
    bool runMayHoldKey = false;
    // A key, the rest of its run, the words of a key written with spaces and the quote and
    // white space before its colon or equals sign are all ASCII letters, digits, separators,
    // white space or quotes (or characters beyond ASCII): a key can begin only in the run of
    // such ASCII characters that ends at a colon, an equals sign or a character beyond ASCII,
    // or at that character. The walk goes from one such end (`stop`) to the next, and looks
    // only at the places where a key ending there may begin (from `zone` on): the zone holds
    // none of the other ASCII characters, so a run that ends at one of them is passed over
    // with the places before the next end.
    constexpr std::size_t none = std::u16string_view::npos;
    std::size_t stop = none;
    std::size_t zone = 0;
    // The zone before the colon or equals sign at `stop`, where it is one, and whether a value
    // the rule may take follows its assignment (judged once for the zone's runs).
    KeyZone keys;
    bool signed_ = false;
    ZoneValue zoneValue;
    // The start of the zone's last run where that run was found to be a key word whole.
    std::size_t keyWordAt = none;
    // Right after a stop found past a sign that is no sign itself (a unit beyond ASCII): none
    // stands between that sign and it, so the walk stops there again from any place before this
    // (0: no such stop is known).
    std::size_t knownEnd = 0;
    // Only where it starts at the text's start: asked again from further on (after a key it
    // took), the walk goes on as it is, and the text is not read again each time.
    if (from == 0 && !keyMayBeginIn<keyWords, spacedSeconds>(text, from)) return;
    std::size_t s = allowed.next(from);
    // Where a try matched: the search takes the match, and the walk goes on after it in the same
    // call, as it would asked again from there, with nothing of what it read kept (the zone is
    // read again at the next sign before it is looked at). False where the search returns instead.
    const auto goOnAfterMatch = [&] {
        const std::size_t on = hintGoesOnFrom(tryAt);
        if (on == none) return false;
        reached = none;
        runEnd = 0;
        runMayHoldKey = false;
        stop = none;
        zone = 0;
        signed_ = false;
        zoneValue = ZoneValue();
        keyWordAt = none;
        knownEnd = 0;
        s = on - 1;  // the loop goes on from the first place allowed at or after `on`
        return true;
    };
    for (; s < text.size(); s = allowed.next(s + 1)) {
        if (s == reached) {
            reached = nextKeyStep(text, s);
            continue;
        }
        if (stop == none || s > stop) {
            // Straight to the next colon, equals sign or character beyond ASCII, sixteen units
            // at a time: the stop is kept for every place allowed before it, and a walk asked
            // again after a key it took reads on from that key's value.
            const WalkStop next = s < knownEnd ? WalkStop{knownEnd - 1, none} : nextSignOrBeyondASCII<spacedSeconds>(text, s);
            stop = next.at;
            if (stop == text.size()) return;
            const char16_t c = text[stop];
            // Nor where a punctuation mark or a symbol beyond ASCII ends it ("8–64"): no
            // assignment passes one, and no sign stands in the run for a key to end at. The
            // fullwidth colon is a sign, as the colon is.
            signed_ = c < 0x80 || c == u'\uFF1A';
            // The ñ of "contraseña" is a letter a key goes on over, and neither a mark nor a symbol.
            const bool enye = c == u'\u00F1' || c == u'\u00D1';
            // Nor where one that no key goes on over and no assignment begins at ends it (a
            // letter of another script, "für"): a key and its assignment hold only key
            // characters, a quote and white space up to the sign. No key starts at it, nor at
            // the like ones after it, which end no zone of their own.
            if (!signed_ && !enye && !folding.keyMayGoOnOver(text, stop, true)) {
                if constexpr (spacedKeyWord == spacedSecretWord) {
                    // But for the word for "key" of another language after "API", which holds
                    // such a letter ("API-Schlüssel"): the try reads it.
                    // The key may open before "API", in the run of key characters that holds it
                    // ("today.API-nøgle", a name in camel case "aAPI-nøgle"): each start from that
                    // run's first is tried, as the expression's search would, the expression
                    // judging the value.
                    if (mayOpenAPIKeyWordBeyondASCII(text, stop)) {
                        if (const std::size_t api = apiKeyWordBeyondASCIIBefore(text, stop); api != none && api >= s) {
                            bool took = false;
                            for (std::size_t key = std::max(s, ASCIIRuns::runBegin(text, api, keyCharacters)); key <= api && !took; ++key) {
                                if (!allowed.contains(key)) continue;
                                RegexRest::State seed;
                                seed.clear();
                                seed[keySeedStart] = key;
                                seed[keySeedValue] = RegexRest::undecided;
                                took = RegexRest::offer(tryAt, key, seed);
                            }
                            if (took) {
                                if (!goOnAfterMatch()) return;
                                continue;
                            }
                        }
                    }
                }
                s = folding.pastUnitsNoKeyGoesOnOver(text, stop + 1) - 1;
                continue;
            }
            if (!signed_ && !enye && isMarkOrSymbol(c)) {
                s = stop;
                continue;
            }
            // Before a colon or an equals sign, only the key ending at it. Before any other
            // character beyond ASCII (white space, a letter that may fold into a key, or one the
            // expression is left to judge), the key that ends at it or goes on over it, or ends
            // at the quote and white space before it: only there may an assignment follow the
            // run's keys (none of the ASCII before holds a sign), and only the runs of a key
            // written with spaces stand before that one's, as before a sign.
            if (signed_) {
                if (next.zoneStart != none) {
                    holdOneRun(keys, next.zoneStart, stop);
                } else {
                    keys = keyZoneBefore<spacedSeconds>(text, stop);
                }
                zone = keys.start;
            } else if (enye && enyeWordOpensBefore(text, stop)) {
                zone = stop - 8;
            } else {
                zone = keyZoneBefore<spacedSeconds>(text, stop).start;
            }
        }
        if (s < zone) {
            s = zone - 1;  // the loop goes on from the zone's first place
            continue;
        }
        if (!alnum.contains(text[s])) continue;
        if (s > 0 && alnum.contains(text[s - 1])) {
            // Inside a word no key starts: the loop goes on past its letters and digits of
            // ASCII before the stop (a dotted key's next step opens after a separator).
            std::size_t q = s + 1;
            while (q < stop && isASCIIAlnum(text[q])) ++q;
            s = q - 1;
            continue;
        }
        // Before the ñ of "contraseña", its value is judged here as a sign's zone's is; where
        // the key is refused, the walk goes on past it (no dotted step follows the word: its
        // letters before the ñ run up to it). Its run, which ends at the ñ, is not read: it
        // may hold the key, and the assignment may follow it, whatever the run's start.
        if (!signed_ && stop == s + 8 && (text[stop] == u'\u00F1' || text[stop] == u'\u00D1')) {
            if (const std::size_t upTo = enyeKeyRefusedUpTo<spacedKeyWord>(text, s, marks); upTo != none) {
                reached = none;
                s = upTo - 1;
                continue;
            }
        }
        if (s >= runEnd && signed_) {
            // A run of the zone before a sign, read already: the last one may hold the key word
            // (its assignment is there, and the zone and the unit after it are ASCII), every
            // other one only the first words of a key word written with spaces, which goes on
            // over the space that ends it. Either key ends where the last run does, so the
            // value after that run's assignment must be one the rule may take.
            std::size_t run = keys.first;
            while (keys.ends[run] <= s) ++run;
            runEnd = keys.ends[run];
            // A last run that is one of the rule's key words whole (most keys are) holds a key
            // word, and the try is told so.
            keyWordAt = runEnd == keys.assigned && isRuleKeyWord<spacedKeyWord>(text, s, runEnd) ? s : none;
            runMayHoldKey = runEnd == keys.assigned ? (keyWordAt == s || holdsKeyWord<keyWords>(text, s, runEnd)) &&
                                                          !passAfterAWord<spacedKeyWord>(text, s, runEnd) &&
                                                          zoneValue.mayFollow<spacedKeyWord>(text, keys.assigned, marks)
                                                    : spacedKeyWordInZone<spacedKeyWord>(text, runEnd) && zoneValue.mayFollow<spacedKeyWord>(text, keys.assigned, marks);
        } else if (s >= runEnd) {
            // A key ends where its run does, and the value begins at the first character that
            // is not white space after the colon or equals sign.
            runEnd = keyRunEnd(text, s);
            runMayHoldKey = (assignmentMayFollow(text, runEnd) && !guardedAssignmentFollows(text, runEnd) && mayHoldKeyWord<keyWords>(text, s, runEnd) &&
                             (spacedKeyWord != spacedPasswordWord || assignedPasswordValueMayStand(text, runEnd, marks))) ||
                            spacedKeyWord(text, runEnd);
        }
        if (!runMayHoldKey) {
            // Nothing in this run can start a key. In the zone before a sign, the loop goes on
            // from the next run, or past the sign after the last one, or where the zone's value
            // was judged one the rule does not take (no run of the zone can start a key then).
            if (!signed_ || (runEnd != keys.assigned && (zoneValue.judgedAt != keys.assigned || zoneValue.may))) {
                s = signed_ ? runEnd : runEnd - 1;
                continue;
            }
            // Past the sign, the next stop and its zone are read from the sign on: no key begins
            // before that zone, so the places between (the value, the line's end) are not asked
            // for one by one. Where the next stop is no colon nor equals sign, the walk reads it
            // from the next place allowed, as after any other stop.
            const WalkStop next = nextSignOrBeyondASCII<spacedSeconds>(text, stop + 1);
            if (next.at == text.size()) return;
            if (text[next.at] != u':' && text[next.at] != u'=' && text[next.at] != u'\uFF1A') {
                knownEnd = next.at + 1;
                s = stop;
                continue;
            }
            if (next.zoneStart != none) {
                holdOneRun(keys, next.zoneStart, next.at);
            } else {
                keys = keyZoneBefore<spacedSeconds>(text, next.at);
            }
            zone = std::max(keys.start, stop + 1);
            stop = next.at;
            s = zone - 1;
            continue;
        }
        if (signed_ && runEnd == keys.assigned ? offerKey<spacedKeyWord>(text, s, runEnd, keyWordAt == s, zoneValue, tryAt) : tryAt(s)) {
            if (!goOnAfterMatch()) return;
            continue;
        }
        reached = nextKeyStep(text, s);
    }
}

/// The words one of which an environment secret's name holds, as its expression lists them.
constexpr std::string_view environmentNameWords = "KEY|SECRET|TOKEN|PASSWORD|PASSWD|PASS|PWD|CREDENTIALS?|AUTH|DSN|SALT|SIGNATURE|PRIVATE";

/// Whether the name holds one of those words (a word's optional last letter left out).
bool holdsEnvironmentWord(std::u16string_view name) {
    static const std::vector<std::u16string> words = [] {
        std::vector<std::u16string> out;
        for (std::size_t at = 0; at <= environmentNameWords.size();) {
            std::size_t end = environmentNameWords.find('|', at);
            if (end == std::string_view::npos) end = environmentNameWords.size();
            std::string_view word = environmentNameWords.substr(at, end - at);
            if (word.ends_with('?')) word.remove_suffix(2);
            out.emplace_back(word.begin(), word.end());
            at = end + 1;
        }
        return out;
    }();
    return std::any_of(words.begin(), words.end(), [&](const std::u16string& word) { return name.find(word) != std::u16string_view::npos; });
}

/// A key that names an element ("<password>", "<db.password>", "<api-key>") or is the value of a
/// tag's "key" or "name" attribute, as the key rules' expression reads one: one to
/// `longestKeyElement` key characters of ASCII after "<" up to ">", or in quotes, holding one of
/// the key words. Its run is [name, end).
struct KeyElement {
    std::size_t name = std::u16string_view::npos;
    std::size_t end = std::u16string_view::npos;
};

/// The first unit `c` (of ASCII) at or after `p`, or npos, searched unit by unit, eight at a time.
/// Out of line: see `nextASCIIUnit`.
[[gnu::noinline, gnu::cold]] std::size_t nextASCIIUnitAsUnits(std::u16string_view text, std::size_t p, char c) {
    const char16_t unit[1] = {static_cast<char16_t>(c)};
    const std::size_t next = ASCIIRuns::nextOf(text, p, u"", std::u16string_view(unit, 1));
    return next < text.size() ? next : std::u16string_view::npos;
}

/// The first unit `c` (of ASCII) at or after `p`, or npos. Most texts hold few, and none beyond
/// ASCII with a byte of `c`: their bytes are searched as bytes. A byte of `c` that is half of
/// another unit (U+0909 and U+092D have the bytes of a tab and a hyphen, and so have most units
/// of Devanagari or Bengali) tells that the text holds such units, likely many: from there on the
/// units are searched as units, so that none of them stops the search.
[[gnu::always_inline]] inline std::size_t nextASCIIUnit(std::u16string_view text, std::size_t p, char c) {
    if (p >= text.size()) return std::u16string_view::npos;
    const char* bytes = reinterpret_cast<const char*>(text.data());
    const void* found = std::memchr(bytes + p * sizeof(char16_t), c, (text.size() - p) * sizeof(char16_t));
    if (found == nullptr) return std::u16string_view::npos;
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - bytes) / sizeof(char16_t);
    return text[at] == static_cast<char16_t>(c) ? at : nextASCIIUnitAsUnits(text, at + 1, c);
}
std::size_t nextOpeningAngle(std::u16string_view text, std::size_t p) { return nextASCIIUnit(text, p, '<'); }

/// Whether a run [name, end) of key characters of ASCII, one to `longestKeyElement` of them,
/// holds one of the key words.
template <const auto& keyWords>
bool isKeyElementName(std::u16string_view text, std::size_t name, std::size_t end) {
    return end > name && end - name <= longestKeyElement && holdsKeyWord<keyWords>(text, name, end);
}

/// The first such tag, or attribute named "key" or "name" of a tag ("<add key=\"Password\"",
/// "<property name=\"password\"") whose quoted value is a key, whose name begins at or after
/// `from` (`name` npos: none). An attribute is read within `longestBeforeKeyAttribute` units
/// after its tag's "<", so tags that open that far before `from` are read too.
template <const auto& keyWords>
KeyElement nextKeyElement(std::u16string_view text, std::size_t from) {
    constexpr std::size_t npos = std::u16string_view::npos;
    const std::size_t back = from > longestBeforeKeyAttribute + 1 ? from - longestBeforeKeyAttribute - 1 : 0;
    for (std::size_t p = nextOpeningAngle(text, back); p != npos; p = nextOpeningAngle(text, p + 1)) {
        const std::size_t name = p + 1;
        const std::size_t end = ASCIIRuns::runEnd(text, name, keyCharacters);
        if (name >= from && end < text.size() && text[end] == u'>' && isKeyElementName<keyWords>(text, name, end)) return {name, end};
        // The tag's attributes, up to its end or the reach of an attribute's name.
        const std::size_t reach = std::min(text.size(), name + longestBeforeKeyAttribute + 8);
        for (std::size_t k = name + 1; k + 1 < reach && text[k] != u'<' && text[k] != u'>' && text[k] != u'\n'; ++k) {
            if (text[k] != u'=' || (text[k + 1] != u'"' && text[k + 1] != u'\'')) continue;
            const bool named = (k >= name + 5 && text.substr(k - 4, 4) == u"name") || (k >= name + 4 && text.substr(k - 3, 3) == u"key");
            if (!named) continue;
            const std::size_t value = k + 2;
            const std::size_t valueEnd = ASCIIRuns::runEnd(text, value, keyCharacters);
            if (value >= from && valueEnd < text.size() && (text[valueEnd] == u'"' || text[valueEnd] == u'\'') &&
                isKeyElementName<keyWords>(text, value, valueEnd))
                return {value, valueEnd};
        }
    }
    return {npos, npos};
}

/// The key a setter's call whose "(" stands at `p` takes, where it begins at or after `from`
/// (see `nextSetterKey`); npos where none.
template <const auto& keyWords>
KeyElement setterKeyAt(std::u16string_view text, std::size_t p, std::size_t from) {
    constexpr std::size_t npos = std::u16string_view::npos;
    const auto blank = [&](std::size_t k) { return text[k] == u' ' || text[k] == u'\t'; };
    std::size_t nameBegin = p;
    while (nameBegin > 0 && p - nameBegin <= longestSetter && isASCIIWord(text[nameBegin - 1])) --nameBegin;
    // A letter beyond ASCII before the name is left to the expression.
    if (!isKeySetter(text.substr(nameBegin, p - nameBegin))) return {npos, npos};
    std::size_t q = p + 1;
    while (q < text.size() && q - p <= setterBlanks && blank(q)) ++q;
    if (q >= text.size() || (text[q] != u'"' && text[q] != u'\'')) return {npos, npos};
    const std::size_t name = q + 1;
    const std::size_t end = ASCIIRuns::runEnd(text, name, keyCharacters);
    if (name < from || end >= text.size() || (text[end] != u'"' && text[end] != u'\'') || !isKeyElementName<keyWords>(text, name, end)) return {npos, npos};
    std::size_t comma = end + 1;
    while (comma < text.size() && blank(comma)) ++comma;
    return comma < text.size() && text[comma] == u',' ? KeyElement{name, end} : KeyElement{npos, npos};
}

/// The first key at or after `from` that a setter of code takes as its first argument, quoted,
/// with its value as the second (see `keySetterSign`: "define('DB_PASSWORD', …)",
/// "os.Setenv(\"DB_PASSWORD\", …)"), as the expression reads one: the setter's name whole, "(",
/// up to `setterBlanks` blanks, a quote, one to `longestKeyElement` key characters
/// of ASCII holding one of the key words, a quote, blanks and a comma. Its run is [name, end).
template <const auto& keyWords>
KeyElement nextSetterKey(std::u16string_view text, std::size_t from) {
    constexpr std::size_t npos = std::u16string_view::npos;
    // The key's "(" stands at most this far before it.
    constexpr std::size_t reach = setterBlanks + 2;
    for (std::size_t p = nextASCIIUnit(text, from > reach ? from - reach : 0, '('); p != npos; p = nextASCIIUnit(text, p + 1, '(')) {
        // Most "(" of a text follow no letter a setter's name ends with ("Password (wifi)").
        if (p == 0 || text[p - 1] >= 0x80 || !setterLastLetters[text[p - 1]]) continue;
        if (const KeyElement key = setterKeyAt<keyWords>(text, p, from); key.name != npos) return key;
    }
    return {npos, npos};
}

/// The first key at or after `from` that is all the first cell of its line, a tab after it (see
/// `keyCellSign`: "API_KEY\tx7Gq2LpW"), as the expression reads one: up to eight spaces at the
/// line's start, then one to `longestKeyElement` key characters of ASCII holding one of the key
/// words. Its run is [name, end).
template <const auto& keyWords>
KeyElement nextCellKey(std::u16string_view text, std::size_t from) {
    constexpr std::size_t npos = std::u16string_view::npos;
    for (std::size_t p = nextASCIIUnit(text, from, '\t'); p != npos; p = nextASCIIUnit(text, p + 1, '\t')) {
        const std::size_t name = firstCellStart(text, p);
        if (name != npos && name >= from && isKeyElementName<keyWords>(text, name, p)) return {name, p};
        // "pw", which is a key only as a cell (see `cellPasswordKey`).
        if constexpr (&keyWords == &passwordKeyWords) {
            if (name != npos && name >= from && p - name >= 2 && p - name <= longestKeyElement && (text[p - 1] | 0x20) == u'w' && (text[p - 2] | 0x20) == u'p')
                return {name, p};
        }
        // The word for an API key of another language (see `apiKeyCellStart`).
        if constexpr (&keyWords == &secretKeyWords) {
            if (name != npos && name >= from && p - name >= 3 && asciiLower(text[name]) == u'a' && asciiLower(text[name + 1]) == u'p' && asciiLower(text[name + 2]) == u'i')
                return {name, p};
        }
    }
    return {npos, npos};
}

/// The most cells before a key's cell in a row written with pipes, and the longest of them, where
/// the key takes the next cell as its value ("| db01 | alice | Password | Hunter2024x |").
constexpr std::size_t mostPipeCellsBefore = 7;
constexpr std::size_t longestPipeCellBefore = 64;

/// Whether the pipe at `pipe` is one of a row written with pipes that may open a key's cell (see
/// `keyPipeCellSign`): the row's first, up to eight blanks at the line's start before it, or a
/// later one on a line that so opens with a pipe, near enough for the cells between.
inline bool opensPipeRow(std::u16string_view text, std::size_t pipe) {
    constexpr std::size_t reach = 8 + 1 + mostPipeCellsBefore * (longestPipeCellBefore + 1);
    std::size_t k = pipe;
    while (k > 0 && pipe - k <= reach && text[k - 1] != u'\n' && text[k - 1] != u'\r') --k;
    if (k > 0 && text[k - 1] != u'\n' && text[k - 1] != u'\r') return false;
    const std::size_t line = k;
    while (k < pipe && k - line < 8 && (text[k] == u' ' || text[k] == u'\t')) ++k;
    return text[k] == u'|';
}

/// Where the key ends that is all a cell of a row written with pipes (see `keyPipeCellSign`:
/// "| Password | Hunter2024x |", "| db01 | Password | Hunter2024x |"), whose cell opens with the
/// pipe at `pipe`: the row opening with a pipe (see `opensPipeRow`), up to eight blanks after
/// that pipe, then key
/// characters of ASCII and up to two second words of a key word written with spaces, each after
/// one space ("| mot de passe | …"), then up to eight blanks and the pipe that closes the cell.
/// The run's start is `name`; npos where the cell is none such.
std::size_t pipeCellEnd(std::u16string_view text, std::size_t pipe, std::size_t& name);
std::size_t pipeCellKeyEnd(std::u16string_view text, std::size_t pipe, std::size_t& name) {
    return opensPipeRow(text, pipe) ? pipeCellEnd(text, pipe, name) : std::u16string_view::npos;
}

/// The key of a cell that opens with the pipe at `pipe`, wherever the cell stands (see
/// `pipeCellKeyEnd`).
std::size_t pipeCellEnd(std::u16string_view text, std::size_t pipe, std::size_t& name) {
    constexpr std::size_t npos = std::u16string_view::npos;
    const auto blank = [&](std::size_t k) { return text[k] == u' ' || text[k] == u'\t'; };
    name = pipe + 1;
    while (name < text.size() && name - pipe <= 8 && blank(name)) ++name;
    std::size_t end = ASCIIRuns::runEnd(text, name, keyCharacters);
    if (end == name || end - name > longestKeyElement) return npos;
    for (int words = 0; words < 2 && end + 1 < text.size() && text[end] == u' '; ++words) {
        const std::size_t second = ASCIIRuns::runEnd(text, end + 1, keyCharacters);
        if (!isSpacedSecond(text, end + 1, second)) break;
        end = second;
    }
    std::size_t q = end;
    while (q < text.size() && q - end < 8 && blank(q)) ++q;
    return q < text.size() && text[q] == u'|' ? end : npos;
}

/// The first key at or after `from` that is all a cell of a row written with pipes,
/// holding one of the password key words (see `pipeCellKeyEnd`). Its run is [name, end).
template <const auto& keyWords>
KeyElement nextPipeCellKey(std::u16string_view text, std::size_t from) {
    constexpr std::size_t npos = std::u16string_view::npos;
    if constexpr (&keyWords == &passwordKeyWords) {
        // The cell opens at most eight blanks before its key.
        for (std::size_t p = nextASCIIUnit(text, from > 9 ? from - 9 : 0, '|'); p != npos; p = nextASCIIUnit(text, p + 1, '|')) {
            std::size_t name = npos;
            const std::size_t end = pipeCellKeyEnd(text, p, name);
            if (end != npos && name >= from && holdsKeyWord<keyWords>(text, name, end)) return {name, end};
        }
    }
    return {npos, npos};
}

/// Letters, digits, underscores and hyphens of ASCII.
constexpr ASCIIRuns::CharacterClass wordsAndHyphens{true, u"09", u"_-"};

/// Where the first cell of its line begins that ends at `end` with the run [name, end) of key
/// characters, where the cell is the word for an API key of another language (see
/// `apiKeyWordsOfOtherLanguages`): "API" and the word's letters of ASCII before its letter beyond
/// ASCII right before `name` ("API-nøgle", "API-Schlüssel"), the cell opening there; or "API"
/// alone after a blank or an apostrophe, the word before it opening the line ("Clave API", "clé
/// d'API"), the cell's key being "API". Up to eight spaces may open the line. Whether the words
/// are those of the table, the expression says. npos where the cell is none such. Out of line:
/// asked only where no other first cell ends at the tab.
[[gnu::cold, gnu::noinline]] std::size_t apiKeyCellStart(std::u16string_view text, std::size_t name, std::size_t end) {
    constexpr std::size_t npos = std::u16string_view::npos;
    const auto opensTheLine = [&](std::size_t b) {
        std::size_t k = b;
        while (k > 0 && b - k < 8 && text[k - 1] == u' ') --k;
        return k == 0 || text[k - 1] == u'\n' || text[k - 1] == u'\r';
    };
    if (text[name - 1] >= 0x80 && text[name - 1] != u'\u2019') {
        const std::size_t api = apiKeyWordBeyondASCIIBefore(text, name - 1);
        return api != npos && opensTheLine(api) ? api : npos;
    }
    if (end - name != 3 || asciiLower(text[name]) != u'a' || asciiLower(text[name + 1]) != u'p' || asciiLower(text[name + 2]) != u'i') return npos;
    // The word for "key" and a short one after it ("de", "d'"), as the expression reads them behind "API".
    constexpr std::size_t reach = 24;
    std::size_t b = name - 1;
    while (b > 0 && name - b < reach && text[b - 1] != u'\t' && text[b - 1] != u'\n' && text[b - 1] != u'\r' && text[b - 1] != u' ') --b;
    if (b > 0 && text[b - 1] == u' ') {
        const std::size_t word = b - 1;
        std::size_t a = word;
        while (a > 0 && word - a < reach && text[a - 1] != u'\t' && text[a - 1] != u'\n' && text[a - 1] != u'\r' && text[a - 1] != u' ') --a;
        if (a < word && opensTheLine(a)) return name;
    }
    return b < name - 1 && opensTheLine(b) ? name : npos;
}

/// Whether "echo" and a blank open at `k`, and its line holds a pipe into the password tool
/// ("| passwd", perhaps after "sudo"), as the expression reads it more closely (see
/// `commandPasswordOptions`).
bool echoIntoPasswordToolAt(std::u16string_view text, std::size_t k) {
    if (text.size() - k < 6 || text.substr(k, 4) != u"echo" || (text[k + 4] != u' ' && text[k + 4] != u'\t')) return false;
    for (std::size_t p = k + 5; p < text.size() && text[p] != u'\n' && text[p] != u'\r' && p - k < 256; ++p) {
        if (text[p] != u'|') continue;
        std::size_t q = p + 1;
        while (q < text.size() && (text[q] == u' ' || text[q] == u'\t')) ++q;
        if (text.substr(q, 5) == u"sudo ") {
            q += 5;
            while (q < text.size() && (text[q] == u' ' || text[q] == u'\t')) ++q;
        }
        return text.substr(q, 7) == u"passwd " || text.substr(q, 7) == u"passwd\t";
    }
    return false;
}

/// Whether a command that takes a password in an option opens at `k` (see `commandPasswordOptions`):
/// its name whole, after no word character, hyphen, dot nor slash of ASCII, and a blank after it.
/// `store`: the key-value store client's, whose option is "-a"; else the others', whose option is "-p".
/// Asked where `mayOpenAPasswordCommand` found its first two letters.
[[gnu::cold, gnu::noinline]] bool passwordCommandAt(std::u16string_view text, std::size_t k, bool store) {
    static constexpr std::u16string_view prompting[] = {u"mysql",   u"mysqldump",    u"mysqladmin",    u"mysqlcheck", u"mysqlimport",
                                                        u"mysqlshow", u"mariadb", u"mariadb-dump", u"mariadb-admin", u"sshpass", u"htpasswd", u"mongo", u"mongosh",
                                                        u"mongodump", u"mongorestore", u"mongoexport", u"mongoimport", u"smbclient", u"openssl"};
    static constexpr std::u16string_view stores[] = {u"redis-cli"};
    if (k > 0 && text[k - 1] < 0x80 && (isASCIIWord(text[k - 1]) || text[k - 1] == u'-' || text[k - 1] == u'.' || text[k - 1] == u'/')) return false;
    if (text[k] == u'e') return echoIntoPasswordToolAt(text, k);
    for (const std::u16string_view name : store ? std::span<const std::u16string_view>(stores) : std::span<const std::u16string_view>(prompting)) {
        if (text.size() - k <= name.size() || text.substr(k, name.size()) != name) continue;
        if (text[k + name.size()] == u' ' || text[k + name.size()] == u'\t') return true;
    }
    return false;
}

/// The note of the command that opens at `k` (see `noteCommands`), or npos: its name whole after
/// no word character, hyphen, dot nor slash of ASCII, then a blank; for the share client, "net"
/// or "NET", blanks and "use" or "USE", and a blank, and for the account command "user" or "USER" so. Out of line: asked where
/// `mayOpenANoteCommand` holds.
[[gnu::cold, gnu::noinline]] std::size_t noteCommandAt(std::u16string_view text, std::size_t k) {
    constexpr std::size_t npos = std::u16string_view::npos;
    if (k > 0 && text[k - 1] < 0x80 && (isASCIIWord(text[k - 1]) || text[k - 1] == u'-' || text[k - 1] == u'.' || text[k - 1] == u'/')) return npos;
    const auto blank = [&](std::size_t q) { return q < text.size() && (text[q] == u' ' || text[q] == u'\t'); };
    for (std::size_t note = 0; note < 3; ++note) {
        const std::u16string_view name = noteCommands[note];
        if (text.size() - k > name.size() && text.substr(k, name.size()) == name && blank(k + name.size())) return note;
    }
    const std::u16string_view net = text.substr(k, 3);
    if (net != u"net" && net != u"NET") return npos;
    std::size_t q = k + 3;
    while (blank(q) && q - (k + 3) < 8) ++q;
    if (q == k + 3 || text.size() - q < 4) return npos;
    const std::u16string_view use = text.substr(q, 3);
    if (use != u"use" && use != u"USE") return npos;
    // "net user", the account command, which takes a password after the user's name.
    if (q + 3 < text.size() && text[q + 3] == (use[0] == u'u' ? u'r' : u'R')) ++q;
    return blank(q + 3) ? 3 : npos;
}

/// Whether the name of a variable a command reads a password from, written as the command reads
/// it ("SSHPASS", "PGPASSWORD", see `commandPasswordVariables`), opens the run of key characters
/// at `k`, the name whole. Out of line: asked only where no other key opens there.
[[gnu::cold, gnu::noinline]] bool commandsVariableAt(std::u16string_view text, std::size_t k) {
    for (const std::u16string_view name : {std::u16string_view(u"SSHPASS"), std::u16string_view(u"PGPASSWORD")}) {
        if (text.size() - k < name.size() || text.substr(k, name.size()) != name) continue;
        return k + name.size() == text.size() || text[k + name.size()] >= 0x80 || !isASCIIAlnum(text[k + name.size()]);
    }
    return false;
}
/// Whether such a name ends the run of key characters [s, e), after a dot that follows a letter
/// or digit ("process.env.SSHPASS", see `commandPasswordVariables`). Out of line: asked only where
/// such a run ends with the last letter of one.
[[gnu::cold, gnu::noinline]] bool dottedCommandsVariableEnds(std::u16string_view text, std::size_t s, std::size_t e) {
    for (const std::size_t size : {std::size_t{7}, std::size_t{10}}) {
        if (e - s >= size + 2 && text[e - size - 1] == u'.' && isASCIIAlnum(text[e - size - 2]) && commandsVariableAt(text, e - size)) return true;
    }
    return false;
}

/// The first place at or after `from`, on the line of the option whose hyphen stands at `hyphen`
/// and before it, where a command opens that takes a password in that option ("-p", or "-a" where
/// `store`); npos where none. Out of line: few options are "-p" or "-a".
[[gnu::cold, gnu::noinline]] std::size_t passwordCommandBefore(std::u16string_view text, std::size_t hyphen, std::size_t from, bool store) {
    // The command and its twelve options or words, each of eighty units at most, before it.
    constexpr std::size_t reach = 13 * 81 + 16;
    std::size_t b = hyphen;
    while (b > 0 && hyphen - b < reach && text[b - 1] != u'\n' && text[b - 1] != u'\r') --b;
    for (std::size_t k = std::max(b, from); k < hyphen; ++k)
        if (mayOpenAPasswordCommand(text, k) && passwordCommandAt(text, k, store)) return k;
    return std::u16string_view::npos;
}

/// The first name of a long option at or after `from` that holds one of the key words, a blank
/// after it (see `keyOptionSign`: "--password Hunter2024x"), as the expression reads one: a
/// hyphen after no word character of ASCII, dot nor hyphen, then key characters (a second hyphen
/// among them). Its run is [name, end). For the password rule, also a command that takes a
/// password in an option ("mysql -u root -pS3cr3t", see `commandPasswordOptions`), as the place
/// where it opens: its run is the command's first unit.
template <const auto& keyWords>
KeyElement nextOptionKey(std::u16string_view text, std::size_t from) {
    constexpr std::size_t npos = std::u16string_view::npos;
    for (std::size_t p = nextASCIIUnit(text, from > 2 ? from - 2 : 0, '-'); p != npos; p = nextASCIIUnit(text, p + 1, '-')) {
        if (p + 2 >= text.size()) break;
        // A hyphen after a word character, a dot or a hyphen ("2027-01-15", "e-mail", "x.--a")
        // opens no option, nor does any other of their run: the search goes on after it.
        if (p > 0 && text[p - 1] < 0x80 && (isASCIIWord(text[p - 1]) || text[p - 1] == u'-' || text[p - 1] == u'.')) {
            p = ASCIIRuns::runEnd(text, p, wordsAndHyphens);
            if (p >= text.size()) break;
            continue;
        }
        const std::size_t name = p + 1;
        const std::size_t end = ASCIIRuns::runEnd(text, name, keyCharacters);
        if constexpr (&keyWords == &passwordKeyWords) {
            // "-p" with or without a value glued to it, or "-a" alone: the command before it is
            // offered first, its option's own key after it ("-pmot2passe" holds a key word).
            if (p > 0 && (text[p - 1] == u' ' || text[p - 1] == u'\t') && (text[name] == u'p' || (text[name] == u'a' && end == name + 1))) {
                if (const std::size_t command = passwordCommandBefore(text, p, from, text[name] == u'a'); command != npos) return {command, command + 1};
            }
            // The file share client's user, its password after a "%" ("-U anna%…", "--user=anna%…").
            if (p > 0 && (text[p - 1] == u' ' || text[p - 1] == u'\t') && ((text[name] == u'U' && end == name + 1) || text.substr(name, 5) == u"-user")) {
                if (const std::size_t command = passwordCommandBefore(text, p, from, false); command != npos) return {command, command + 1};
            }
            // The certificate tool's "-k", its password after blanks ("openssl enc … -k …").
            if (p > 0 && (text[p - 1] == u' ' || text[p - 1] == u'\t') && text[name] == u'k' && end == name + 1) {
                if (const std::size_t command = passwordCommandBefore(text, p, from, false); command != npos) return {command, command + 1};
            }
            // The password tool's "--stdin", which "echo" may write the password into through a pipe
            // before it on the line ("echo … | passwd --stdin bob").
            if (p > 0 && (text[p - 1] == u' ' || text[p - 1] == u'\t') && end == name + 6 && text.substr(name, 6) == u"-stdin") {
                if (const std::size_t command = passwordCommandBefore(text, p, from, false); command != npos) return {command, command + 1};
            }
            // Flags that hold "b", which puts the password file tool in batch mode ("-b", "-bc", "-nb").
            if (p > 0 && (text[p - 1] == u' ' || text[p - 1] == u'\t') && end - name <= 8 && text.substr(name, end - name).find(u'b') != std::u16string_view::npos) {
                if (const std::size_t command = passwordCommandBefore(text, p, from, false); command != npos) return {command, command + 1};
            }
        }
        if (name >= from && end < text.size() && (text[end] == u' ' || text[end] == u'\t') && isKeyElementName<keyWords>(text, name, end))
            return {name, end};
        p = end - 1;
    }
    return {npos, npos};
}

/// Where the string opens after "SET PASSWORD FOR", an account and an equals sign at `s` (see
/// `sqlPasswordKey`), or after the call "PASSWORD(" there, read in ASCII as the expression reads
/// them: the single quote's place, else npos; `sqlSetPasswordUnsure` where a unit that stops the
/// reading may fold to the ASCII letters read there. Out of line: asked where "set" opens a start
/// the key rules refused.
[[gnu::cold, gnu::noinline]] std::size_t sqlSetPasswordAt(std::u16string_view text, std::size_t s) {
    constexpr std::size_t npos = std::u16string_view::npos;
    if (s > 0 && text[s - 1] < 0x80 && (isASCIIWord(text[s - 1]) || text[s - 1] == u'.' || text[s - 1] == u'-')) return npos;
    std::size_t p = s;
    // A unit beyond ASCII that folds to ASCII letters stopped a word or a bare name: the
    // expression reads it as theirs. (No character beyond the first plane folds to ASCII.)
    bool unsure = false;
    const auto folds = [&](std::size_t q) { return q < text.size() && text[q] >= 0x80 && foldsToASCIILetters(static_cast<char32_t>(text[q])); };
    const auto blanks = [&](std::size_t least) {
        const std::size_t b = p;
        while (p < text.size() && p - b < 8 && (text[p] == u' ' || text[p] == u'\t')) ++p;
        return p - b >= least;
    };
    const auto word = [&](std::u16string_view w) {
        for (const char16_t c : w) {
            if (p >= text.size() || asciiLower(text[p]) != c) {
                unsure = unsure || folds(p);
                return false;
            }
            ++p;
        }
        return true;
    };
    // A name in quotes or backticks, or bare: `bare` the units a bare one may hold beside letters and digits.
    const auto part = [&](std::size_t most, std::u16string_view bare) {
        if (p < text.size() && (text[p] == u'\'' || text[p] == u'`')) {
            const char16_t quote = text[p];
            // Any unit but the quote and white space; beyond ASCII every unit is let through
            // (the expression says).
            const std::size_t b = ++p;
            while (p < text.size() && p - b <= most && text[p] != quote && text[p] != u' ' && text[p] != u'\t' && text[p] != u'\n' && text[p] != u'\f' &&
                   text[p] != u'\r')
                ++p;
            if (p == b || p - b > most || p >= text.size() || text[p] != quote) return false;
            ++p;
            return true;
        }
        const std::size_t b = p;
        while (p < text.size() && p - b < most && text[p] < 0x80 && (isASCIIWord(text[p]) || bare.find(text[p]) != std::u16string_view::npos)) ++p;
        unsure = unsure || (p - b < most && folds(p));
        return p > b;
    };
    const auto refused = [&] { return unsure ? sqlSetPasswordUnsure : npos; };
    if (!word(u"set") || !blanks(1) || !word(u"password") || !blanks(1) || !word(u"for") || !blanks(1) || !part(32, u"")) return refused();
    if (p < text.size() && text[p] == u'@') {
        ++p;
        if (!part(64, u".%-")) return refused();
    }
    if (unsure) return sqlSetPasswordUnsure;
    blanks(0);
    if (p >= text.size() || text[p] != u'=') return npos;
    ++p;
    blanks(0);
    // The older call that hashes the string, in either case.
    if (p < text.size() && mayFoldTo(text[p], u'p') && !word(u"password(")) return refused();
    return p < text.size() && text[p] == u'\'' ? p : npos;
}

std::size_t sqlPasswordKeyBefore(std::u16string_view text, std::size_t e);
/// Whether a key of a database statement that sets a password opens at `s` and is followed by
/// blanks and a single quote (see `sqlPasswordKeyBefore`). Out of line: few keys are asked.
[[gnu::cold, gnu::noinline]] bool sqlPasswordKeyAt(std::u16string_view text, std::size_t s) {
    // "password", whose blanks and quote are read right after it; "IDENTIFIED", read on to "BY".
    constexpr std::u16string_view password = u"password", identified = u"IDENTIFIED";
    if ((text[s] | 0x20) == u'p') {
        std::size_t e = s;
        while (e < text.size() && e - s < password.size() && asciiLower(text[e]) == password[e - s]) ++e;
        if (e - s < password.size()) return false;
        std::size_t q = e;
        while (q < text.size() && q - e < 8 && (text[q] == u' ' || text[q] == u'\t')) ++q;
        return q > e && q < text.size() && text[q] == u'\'' && sqlPasswordKeyBefore(text, e) == s;
    }
    if (text.substr(s, identified.size()) != identified) return false;
    for (std::size_t p = s; p < text.size() && p - s < 80 && text[p] != u'\n'; ++p) {
        if (text[p] != u'\'' || (text[p - 1] != u' ' && text[p - 1] != u'\t')) continue;
        std::size_t e = p - 1;
        while (e > s && p - e < 8 && (text[e - 1] == u' ' || text[e - 1] == u'\t')) --e;
        return sqlPasswordKeyBefore(text, e) == s;
    }
    return false;
}

/// Where a key of a database statement that sets a password ends at `e`, before blanks and a
/// single quote (see `sqlPasswordKey`, `sqlPasswordSign`): where its first word begins, else npos.
/// Words are compared in ASCII: "password" and the word before it in either case, the words of
/// "IDENTIFIED BY" in capitals.
std::size_t sqlPasswordKeyBefore(std::u16string_view text, std::size_t e) {
    constexpr std::size_t npos = std::u16string_view::npos;
    // The word that ends at `e`, and the one before it after blanks.
    const auto wordBefore = [&](std::size_t end) {
        std::size_t b = end;
        while (b > 0 && text[b - 1] < 0x80 && isASCIIWord(text[b - 1])) --b;
        return b;
    };
    const auto blanksBefore = [&](std::size_t end) {
        std::size_t b = end;
        while (b > 0 && end - b < 8 && (text[b - 1] == u' ' || text[b - 1] == u'\t')) --b;
        return b < end ? b : npos;
    };
    const auto is = [&](std::size_t b, std::size_t end, std::u16string_view word, bool capitals = false) {
        if (end - b != word.size() || (b > 0 && text[b - 1] >= 0x80)) return false;
        for (std::size_t j = 0; j < word.size(); ++j)
            if ((capitals ? text[b + j] : asciiLower(text[b + j])) != (capitals ? static_cast<char16_t>(word[j] - 0x20) : word[j])) return false;
        return true;
    };
    const std::size_t b = wordBefore(e);
    const std::size_t gap = blanksBefore(b);
    if (gap == npos) return npos;
    const std::size_t b2 = wordBefore(gap);
    if (is(b, e, u"password")) {
        for (const std::u16string_view word : {u"with", u"login", u"encrypted", u"unencrypted"})
            if (is(b2, gap, word)) return b;
        return npos;
    }
    if (!is(b, e, u"by", true)) return npos;
    // Where the first word begins: after no word character, dot nor hyphen of ASCII.
    const auto opens = [&](std::size_t k) { return k == 0 || text[k - 1] >= 0x80 || (!isASCIIWord(text[k - 1]) && text[k - 1] != u'.' && text[k - 1] != u'-'); };
    if (is(b2, gap, u"identified", true)) return opens(b2) ? b2 : npos;
    // "IDENTIFIED WITH a plugin BY".
    const std::size_t gap2 = blanksBefore(b2), gap3 = gap2 == npos ? npos : blanksBefore(wordBefore(gap2));
    if (b2 == gap || gap2 == npos || gap - b2 > 40 || !is(wordBefore(gap2), gap2, u"with", true) || gap3 == npos) return npos;
    const std::size_t b4 = wordBefore(gap3);
    return is(b4, gap3, u"identified", true) && opens(b4) ? b4 : npos;
}

/// For the password rule, the first key at or after `from` of a database statement that sets a
/// password, before the single quote that opens it ("CREATE USER bob IDENTIFIED BY '…'"), as the
/// place where the key opens; for the other rules none.
template <const auto& keyWords>
KeyElement nextSQLPasswordKey(std::u16string_view text, std::size_t from) {
    constexpr std::size_t npos = std::u16string_view::npos;
    if constexpr (&keyWords == &passwordKeyWords) {
        for (std::size_t p = nextASCIIUnit(text, from, '\''); p != npos; p = nextASCIIUnit(text, p + 1, '\'')) {
            // Most quotes stand inside or after a word ("don't"), or after no blank nor sign; the
            // older call's bracket may stand before one ("= PASSWORD('…')").
            if (p < 2 || (text[p - 1] != u' ' && text[p - 1] != u'\t' && text[p - 1] != u'=' && text[p - 1] != u'(')) continue;
            std::size_t q = p;
            if (text[p - 1] == u'(') {
                constexpr std::u16string_view call = u"password(";
                if (p < call.size() + 1) continue;
                bool same = true;
                for (std::size_t j = 0; j < call.size() && same; ++j) same = mayFoldTo(text[p - call.size() + j], call[j]);
                q = p - call.size();
                if (!same) {
                    // A letter that folds to two ("\u00DF" for "ss") makes the call shorter: the
                    // letters before the bracket, one of them such, may be it.
                    std::size_t b = p - 1;
                    bool folds = false;
                    for (; b > 0 && p - 1 - b < 2 * call.size() && (isASCIIAlnum(text[b - 1]) || (text[b - 1] >= 0x80 && foldsToASCIILetters(text[b - 1]))); --b)
                        folds = folds || text[b - 1] >= 0x80;
                    if (!folds) continue;
                    q = b;
                }
            }
            std::size_t e = q;
            while (e > 0 && q - e < 8 && (text[e - 1] == u' ' || text[e - 1] == u'\t')) --e;
            if (e > 0 && text[e - 1] == u'=') {
                // "SET PASSWORD FOR" and an account before the sign: its "set" stands at most this far before.
                constexpr std::size_t reach = 3 + 8 + 8 + 8 + 3 + 8 + 34 + 1 + 66 + 8;
                for (std::size_t k = e - 1 > reach ? e - 1 - reach : 0; k + 3 < e; ++k) {
                    if (k >= from && mayFoldTo(text[k], u's')) {
                        const std::size_t quote = sqlSetPasswordAt(text, k);
                        if (quote == p || quote == sqlSetPasswordUnsure) return {k, k + 1};
                    }
                }
                continue;
            }
            if (q < p || e == 0 || ((text[e - 1] | 0x20) != u'd' && text[e - 1] != u'Y')) continue;
            if (const std::size_t key = sqlPasswordKeyBefore(text, e); key != npos && key >= from) return {key, key + 1};
        }
    }
    return {npos, npos};
}

/// The key walk's starts, and the starts of keys that name an element, are an attribute's value,
/// a setter's first argument, the first cell of a line or a long option's name: where the text
/// holds such a key at or after `from`, its places where a key may begin (the run's start, and
/// each word after a separator) are offered among the walk's, in order.
/// With the text's marks (the password key rule's walk), the places of the commands the gate's
/// scan found are keys too: each command's first unit (see `noteCommands`), taken from the marks,
/// which find them once for the text, and only where the scan found one.
template <const auto& keyWords, typename Walk>
void keyAndElementStarts(std::u16string_view text, std::size_t from, const RegexStartSet& allowed,
                         const std::function<bool(std::size_t)>& tryAt, const Walk& walk, const LabelMarks* marks = nullptr) {
    constexpr std::size_t npos = std::u16string_view::npos;
    // Each kind's next key, and how the one after it is found.
    using Next = KeyElement (*)(std::u16string_view, std::size_t);
    static constexpr std::array<Next, 6> nexts = {nextKeyElement<keyWords>, nextSetterKey<keyWords>, nextCellKey<keyWords>, nextOptionKey<keyWords>,
                                                  nextSQLPasswordKey<keyWords>, nextPipeCellKey<keyWords>};
    const std::vector<std::size_t>* commands = marks != nullptr && marks->heldNotes() != 0 ? &marks->commandPlaces() : nullptr;
    const auto next = [&](std::size_t kind, std::size_t at) -> KeyElement {
        if (kind < nexts.size()) return nexts[kind](text, at);
        if (commands == nullptr) return {npos, npos};
        const auto place = std::lower_bound(commands->begin(), commands->end(), at);
        return place == commands->end() ? KeyElement{npos, npos} : KeyElement{*place, *place + 1};
    };
    std::array<KeyElement, 7> keys;
    bool any = false;
    for (std::size_t kind = 0; kind < keys.size(); ++kind) any = (keys[kind] = next(kind, from)).name != npos || any;
    if (!any) {
        walk(tryAt);
        return;
    }
    // Every place of the keys before `offered` was tried; whether one of those before `s` starts
    // a match. The nearest key is offered first; a place two kinds share is offered once.
    std::size_t offered = from;
    const auto offerBefore = [&](std::size_t s) {
        for (;;) {
            std::size_t kind = 0;
            for (std::size_t other = 1; other < keys.size(); ++other)
                if (keys[other].name < keys[kind].name) kind = other;
            const KeyElement key = keys[kind];
            if (key.name == npos) return false;
            for (std::size_t k = std::max(key.name, offered); k < key.end; ++k) {
                if (k >= s) return false;
                offered = k + 1;
                // A key may open with a character beyond ASCII that folds to a letter ("\u017Fet password for").
                const bool opens = isASCIIAlnum(text[k]) || (k == key.name && text[k] >= 0x80 && foldsToASCIILetters(static_cast<char32_t>(text[k])));
                if (opens && (k == key.name || !isASCIIAlnum(text[k - 1])) && allowed.contains(k) && tryAt(k)) return true;
            }
            keys[kind] = next(kind, std::max(key.end, offered));
        }
    };
    bool matched = false;
    const std::function<bool(std::size_t)> both = [&](std::size_t s) {
        if (offerBefore(s)) return matched = true;
        if (s < offered) return false;
        return matched = tryAt(s);
    };
    walk(both);
    if (!matched) offerBefore(text.size());
}

template <bool (*spacedKeyWord)(std::u16string_view, std::size_t), const auto& spacedSeconds, const auto& keyWords>
void dottedKeyStarts(std::u16string_view text, std::size_t from, const RegexStartSet& allowed,
                     const std::function<bool(std::size_t)>& tryAt) {
    keyAndElementStarts<keyWords>(text, from, allowed, tryAt, [&](const std::function<bool(std::size_t)>& offer) {
        dottedKeyStartsMarking<spacedKeyWord, spacedSeconds, keyWords>(text, nullptr, from, allowed, offer);
    });
}

/// The password key rule's, putting down its verdicts on values in the text's marks.
void passwordKeyStarts(std::u16string_view text, const LabelMarks& marks, std::size_t from, const RegexStartSet& allowed,
                       const std::function<bool(std::size_t)>& tryAt) {
    keyAndElementStarts<passwordKeyWords>(
        text, from, allowed, tryAt,
        [&](const std::function<bool(std::size_t)>& offer) {
            dottedKeyStartsMarking<spacedPasswordWord, spacedPasswordSeconds, passwordKeyWords>(text, &marks, from, allowed, offer);
        },
        &marks);
}

/// Environment assignments: at a line start, the upper-case name must run up to white space
/// and an equals sign (or "=>", as a Perl hash writes one), open with a letter and hold one of
/// the words; a line whose names run into anything else holds none.
void environmentStarts(std::u16string_view text, std::size_t from, const RegexStartSet& allowed,
                       const std::function<bool(std::size_t)>& tryAt) {
    static constexpr ASCIIRuns::CharacterClass name{false, u"AZ09", u"_"};
    const auto blanks = [&](std::size_t q) {
        while (q < text.size() && (text[q] == u' ' || text[q] == u'\t')) ++q;
        return q;
    };
    // The name runs up to the equals sign (at `nameEnd`, after blanks), and the value begins at
    // the first character after it that is not a blank: a guarded one there leaves the line
    // without a match.
    const auto equalsAfter = [&](std::size_t nameStart, std::size_t nameEnd) {
        const std::size_t q = blanks(nameEnd);
        const std::size_t signEnd = environmentSignEnd(text, q);
        return signEnd > q && nameEnd > nameStart && text[nameStart] >= u'A' && text[nameStart] <= u'Z' &&
               holdsEnvironmentWord(text.substr(nameStart, nameEnd - nameStart)) && !valueIsGuarded(text, blanks(signEnd), false);
    };
    // A line's match has an equals sign after its name, before any line end: a line without one
    // is passed over, and with the lines after it up to the next sign's.
    constexpr std::size_t none = std::u16string_view::npos;
    for (std::size_t s = allowed.next(from); s < text.size();) {
        const std::size_t end = lineEnd(text, s);
        if (s > 0 && !endsLine(text[s - 1])) {
            s = end < text.size() ? allowed.next(end + 1) : none;
            continue;
        }
        const std::size_t sign = ASCIIRuns::nextOf(text, s, u"", u"=");
        if (sign >= text.size()) return;
        if (sign > end) {
            std::size_t start = sign;
            while (start > end + 1 && !endsLine(text[start - 1])) --start;
            s = allowed.next(start);
            continue;
        }
        const std::size_t first = blanks(s);
        const std::size_t nameEnd = ASCIIRuns::runEnd(text, first, name);
        bool may = equalsAfter(first, nameEnd);
        if (!may && text.substr(first, 6) == u"export") {
            const std::size_t after = blanks(first + 6);
            may = after > first + 6 && equalsAfter(after, ASCIIRuns::runEnd(text, after, name));
        }
        if (may && tryAt(s)) return;
        s = end < text.size() ? allowed.next(end + 1) : none;
    }
}

/// Where an environment assignment's value begins for a match at the line start `s`: past the
/// blanks, the export word and its blanks, the name, blanks, the equals sign and blanks. The
/// name runs over every character of its class (none of which is a blank or the sign, so the
/// expression can give none back), opens with a capital and holds one of the words; "export"
/// is lower case, so the name never opens at it.
std::size_t environmentValueBegins(std::u16string_view text, std::size_t s) {
    static constexpr ASCIIRuns::CharacterClass name{false, u"AZ09", u"_"};
    if (s > 0) {
        const char16_t before = text[s - 1];
        if ((before < u'\n' || before > u'\r') && before != 0x85 && before != 0x2028 && before != 0x2029) return RegexRest::none;
    }
    const auto blanks = [&](std::size_t q) {
        while (q < text.size() && (text[q] == u' ' || text[q] == u'\t')) ++q;
        return q;
    };
    std::size_t nameStart = blanks(s);
    if (text.substr(nameStart, 6) == u"export" && blanks(nameStart + 6) > nameStart + 6) nameStart = blanks(nameStart + 6);
    if (nameStart >= text.size() || text[nameStart] < u'A' || text[nameStart] > u'Z') return RegexRest::none;
    const std::size_t nameEnd = ASCIIRuns::runEnd(text, nameStart, name);
    const std::size_t sign = blanks(nameEnd);
    const std::size_t signEnd = environmentSignEnd(text, sign);
    if (signEnd == sign || !holdsEnvironmentWord(text.substr(nameStart, nameEnd - nameStart))) return RegexRest::none;
    return blanks(signEnd);
}

/// The truth values and nulls of code that are no environment value when bare (see `environmentValue`).
constexpr std::string_view environmentTruthWords = "true|false|null|nil|none|undefined|undef|off|yes";

/// `words` (in lower case) with each letter of ASCII written as a set of its two cases
/// ("[pP][aA][sS][sS]"), for an expression read with its case.
std::string spelledInBothCases(std::string_view words) {
    std::string out;
    for (const char c : words) {
        if (c >= 'a' && c <= 'z') {
            out += '[';
            out += c;
            out += static_cast<char>(c - 'a' + 'A');
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

/// `environmentTruthWords` in any case of ASCII: the rule's expression is read case by case,
/// and its anchor reads no flags inside it.
std::string environmentTruthWordsExpression() { return spelledInBothCases(environmentTruthWords); }

/// Whether the bare run [v, end) is one of `environmentTruthWords`, in any case of ASCII, or one
/// and the comma or semicolon that ends a list's item or a statement ("PASSWORD => undef,").
bool environmentTruthWordAt(std::u16string_view text, std::size_t v, std::size_t end) {
    if (end > v && (text[end - 1] == u',' || text[end - 1] == u';')) --end;
    if (end - v > 9) return false;
    std::string_view words = environmentTruthWords;
    while (!words.empty()) {
        const std::size_t bar = words.find('|');
        const std::string_view word = words.substr(0, bar);
        if (word.size() == end - v) {
            std::size_t k = 0;
            while (k < word.size() && asciiLower(text[v + k]) == static_cast<char16_t>(word[k])) ++k;
            if (k == word.size()) return true;
        }
        words = bar == std::string_view::npos ? std::string_view{} : words.substr(bar + 1);
    }
    return false;
}

/// The value of an environment assignment at `v`: in double or single quotes (a run up to the
/// same quote on its line, which cannot hold it, so the expression gives nothing back), or bare
/// (the run up to white space, a number sign or a quote, which is not taken where it holds a
/// marker's opening). Neither takes a guarded value; a guard's word before a character beyond
/// ASCII (which may go on with the word) is left to the expression.
RegexRest::Verdict judgedEnvironmentValue(std::u16string_view text, std::size_t v, std::vector<std::optional<TextRange>>& match) {
    using Verdict = RegexRest::Verdict;
    // Whether `\[?REDACTED\b` (of this case) stands at `q`.
    const auto guarded = [&](std::size_t q) {
        if (q < text.size() && text[q] == u'[') ++q;
        if (text.substr(q, 8) != u"REDACTED") return Boundary::no;
        return boundaryAfter(text, q + 8);
    };
    if (v >= text.size()) return Verdict::failed;
    if (referenceMayOpenAt(text, v) || mayBeNoValueOfItsAssignment(text, v)) return Verdict::undecided;
    const char16_t c = text[v];
    if (c == u'"' || c == u'\'') {
        const std::size_t close = text.find_first_of(c == u'"' ? std::u16string_view(u"\"\n") : std::u16string_view(u"'\n"), v + 1);
        if (close == std::u16string_view::npos || text[close] != c || close == v + 1) return Verdict::failed;
        const Boundary guard = guarded(v + 1);
        if (guard == Boundary::unsure) return Verdict::undecided;
        if (guard == Boundary::yes) return Verdict::failed;
        match[0] = TextRange{v, close + 1 - v};
        match[c == u'"' ? 1 : 2] = TextRange{v + 1, close - v - 1};
        return Verdict::matched;
    }
    std::size_t end = v;
    while (end < text.size() && text[end] != u'#' && text[end] != u'"' && text[end] != u'\'' && !CaseFolding::isSpace(text[end])) ++end;
    if (end == v) return Verdict::failed;
    const Boundary guard = guarded(v);
    if (guard == Boundary::unsure) return Verdict::undecided;
    if (guard == Boundary::yes || text.substr(v, end - v).find(u"[REDACTED:") != std::u16string_view::npos) return Verdict::failed;
    if (environmentTruthWordAt(text, v, end)) return Verdict::failed;
    match[0] = TextRange{v, end - v};
    match[3] = TextRange{v, end - v};
    return Verdict::matched;
}

/// Where an address credential's password begins for a match at `p`: past the scheme (a
/// letter at a word start, then its characters up to "://"), the user (up to the first white
/// space, slash, colon or at sign, which must be a colon) and the colon, where no marker's
/// opening ends. Each run takes every character of its class, and what ends it is none of them,
/// so the expression gives nothing back. A character beyond ASCII in the scheme or just before
/// it (which may fold to a letter, or be a mark the boundary looks through) leaves the start to
/// the expression, unless it is white space before it.
std::size_t urlPasswordBegins(std::u16string_view text, std::size_t p) {
    if (p >= text.size() || text[p] >= 0x80 || (p > 0 && text[p - 1] >= 0x80 && !CaseFolding::isSpace(text[p - 1]))) return RegexRest::undecided;
    const char16_t first = asciiLower(text[p]);
    if (first < u'a' || first > u'z' || (p > 0 && isASCIIWord(text[p - 1]))) return RegexRest::none;
    std::size_t k = p + 1;
    for (; k < text.size() && (isASCIIAlnum(text[k]) || text[k] == u'+' || text[k] == u'-' || text[k] == u'.'); ++k) {
    }
    if (k < text.size() && text[k] >= 0x80) return RegexRest::undecided;
    if (text.substr(k, 3) != u"://") return RegexRest::none;
    const std::size_t user = k + 3;
    std::size_t e = user;
    while (e < text.size() && text[e] != u'/' && text[e] != u':' && text[e] != u'@' && !CaseFolding::isSpace(text[e])) ++e;
    if (e >= text.size() || text[e] != u':') return RegexRest::none;
    constexpr std::u16string_view opening = u"[redacted:";
    if (e + 1 >= user + opening.size()) {
        bool marker = true;
        for (std::size_t j = 0; j < opening.size() && marker; ++j) marker = asciiLower(text[e + 1 - opening.size() + j]) == opening[j];
        if (marker) return RegexRest::none;
    }
    return e + 1;
}

/// The password of an address credential at `v`: a run up to white space, a slash or an at
/// sign, which must be an at sign, and no guarded value.
RegexRest::Verdict judgedURLPassword(std::u16string_view text, std::size_t v, std::vector<std::optional<TextRange>>& match) {
    using Verdict = RegexRest::Verdict;
    std::size_t end = v;
    while (end < text.size() && text[end] != u'/' && text[end] != u'@' && !CaseFolding::isSpace(text[end])) ++end;
    if (end == v || end >= text.size() || text[end] != u'@') return Verdict::failed;
    const Boundary guard = redactedWordAt(text, v);
    if (guard == Boundary::unsure) return Verdict::undecided;
    if (guard == Boundary::yes) return Verdict::failed;
    match[0] = TextRange{v, end + 1 - v};
    match[1] = TextRange{v, end - v};
    return Verdict::matched;
}

/// Where the rest of a client's user option begins for a match at `p`: right after its word,
/// where a word boundary stands on both sides of it (a character beyond ASCII beside it leaves
/// the start to the expression).
std::size_t curlUserBegins(std::u16string_view text, std::size_t p) {
    constexpr std::u16string_view word = u"curl";
    if (p + word.size() > text.size()) return RegexRest::none;
    for (std::size_t k = 0; k < word.size(); ++k) {
        if (asciiLower(text[p + k]) != word[k]) return RegexRest::none;
    }
    const Boundary before = boundaryBefore(text, p), after = boundaryAfter(text, p + word.size());
    if (before == Boundary::no || after == Boundary::no) return RegexRest::none;
    if (before == Boundary::unsure || after == Boundary::unsure) return RegexRest::undecided;
    return p + word.size();
}

/// The user option of a client's command line from `v`: the first white space on the line (or
/// the line break ending it) followed by "-u" or "--user", blanks or equals signs, an optional
/// quote, a user up to the first white space, colon or quote, which must be a colon where no
/// marker's opening ends, and a password up to white space or a quote that is no guarded value
/// and holds no marker's opening. An option that fails this leaves the next one on the line to
/// be tried, as the lazy run before it goes on. Each run takes every character of its class and
/// what ends it is none of them, so nothing is given back; "--user" with a character beyond
/// ASCII in it (one folds to "s") is left to the expression.
RegexRest::Verdict judgedCurlUser(std::u16string_view text, std::size_t v, std::vector<std::optional<TextRange>>& match) {
    using Verdict = RegexRest::Verdict;
    const std::size_t n = text.size();
    const auto quote = [](char16_t c) { return c == u'"' || c == u'\''; };
    // Whether "[redacted:", in any case, stands at `q`.
    const auto opening = [&](std::size_t q) {
        constexpr std::u16string_view marker = u"[redacted:";
        if (q + marker.size() > n) return false;
        for (std::size_t j = 0; j < marker.size(); ++j) {
            if (asciiLower(text[q + j]) != marker[j]) return false;
        }
        return true;
    };
    // The verdict on the option's value from `k`, right after the option.
    const auto valueAt = [&](std::size_t k) {
        const std::size_t joined = k;
        while (k < n && (text[k] == u' ' || text[k] == u'\t' || text[k] == u'=')) ++k;
        const std::size_t joins = k;
        if (k < n && quote(text[k])) ++k;
        const std::size_t user = k;
        while (k < n && text[k] != u':' && !quote(text[k]) && !CaseFolding::isSpace(text[k])) ++k;
        // An empty user right before the colon takes the equals signs that end the joining run
        // instead (the run gives them back); one after a quote, or after a blank, cannot.
        const bool givenBack = k == user && user == joins && joins > joined && text[joins - 1] == u'=';
        if ((k == user && !givenBack) || k >= n || text[k] != u':') return Verdict::failed;
        if (k + 1 >= 10 && opening(k - 9)) return Verdict::failed;
        const std::size_t password = k + 1;
        const Boundary guard = redactedWordAt(text, password);
        if (guard == Boundary::unsure) return Verdict::undecided;
        if (guard == Boundary::yes) return Verdict::failed;
        std::size_t end = password;
        while (end < n && !quote(text[end]) && !CaseFolding::isSpace(text[end])) ++end;
        if (end == password) return Verdict::failed;
        for (std::size_t q = password; q + 10 <= end; ++q) {
            if (text[q] == u'[' && opening(q)) return Verdict::failed;
        }
        match[0] = TextRange{v, end - v};
        match[1] = TextRange{password, end - password};
        return Verdict::matched;
    };
    for (std::size_t j = v; j < n; ++j) {
        const char16_t c = text[j];
        if (j + 2 < n && text[j + 1] == u'-' && CaseFolding::isSpace(c)) {
            std::size_t k = std::u16string_view::npos;
            if (asciiLower(text[j + 2]) == u'u') {
                k = j + 3;
            } else if (text[j + 2] == u'-') {
                constexpr std::u16string_view user = u"user";
                k = j + 3 + user.size();
                for (std::size_t q = 0; q < user.size() && k != std::u16string_view::npos; ++q) {
                    if (j + 3 + q >= n) {
                        k = std::u16string_view::npos;
                    } else if (text[j + 3 + q] >= 0x80) {
                        return Verdict::undecided;
                    } else if (asciiLower(text[j + 3 + q]) != user[q]) {
                        k = std::u16string_view::npos;
                    }
                }
            }
            if (k != std::u16string_view::npos) {
                const Verdict verdict = valueAt(k);
                if (verdict != Verdict::failed) return verdict;
            }
        }
        if (c == u'\n') break;
    }
    return Verdict::failed;
}

/// Whether an armour line for a private key (keyword, key type, the two words, PGP's block
/// word, five hyphens) starts at `p`, given the text "-----" keyword " " stands there.
bool isPrivateKeyArmour(std::u16string_view text, std::size_t p, std::size_t prefixLength) {
    std::size_t q = p + prefixLength;
    while (q < text.size() && ((text[q] >= u'A' && text[q] <= u'Z') || (text[q] >= u'0' && text[q] <= u'9') || text[q] == u' ')) ++q;
    if (text.substr(q, 5) != u"-----") return false;
    const std::u16string_view type = text.substr(p + prefixLength, q - p - prefixLength);
    const auto endsWith = [&](std::u16string_view tail) {
        return type.size() >= tail.size() && type.substr(type.size() - tail.size()) == tail;
    };
    return endsWith(u"PRIVATE KEY") || endsWith(u"PRIVATE KEY BLOCK");
}

/// Whole private-key blocks: a begin line reaches every end line after it, so no begin line
/// after the last end line is worth trying.
void privateKeyBlockStarts(std::u16string_view text, std::size_t from, const RegexStartSet& allowed,
                           const std::function<bool(std::size_t)>& tryAt) {
    constexpr std::u16string_view begin = u"-----BEGIN ";
    constexpr std::u16string_view end = u"-----END ";
    constexpr std::size_t none = std::u16string_view::npos;
    // The first end line after the begin line last looked at; searched for again only once a
    // begin line lies past it.
    std::size_t nextEnd = 0;
    bool searched = false;
    const auto endAfter = [&](std::size_t p) {
        if (!searched || (nextEnd != none && nextEnd < p)) {
            searched = true;
            nextEnd = text.find(end, p);
            while (nextEnd != none && !isPrivateKeyArmour(text, nextEnd, end.size())) nextEnd = text.find(end, nextEnd + 1);
        }
        return nextEnd;
    };
    const auto nextBegin = [&](std::size_t q) {
        q = allowed.next(q);
        return q == none ? q : text.find(begin, q);
    };
    for (std::size_t p = nextBegin(from); p != none; p = nextBegin(p + 1)) {
        if (endAfter(p) == none) return;
        if (tryAt(p)) return;
    }
}

/// The ASCII members of a secret key's alphabet.
constexpr ASCIIRuns::CharacterClass keyAlphabetOfASCII{true, u"09", u"/+"};

const CaselessClass& secretKeyAlphabet() {
    static const CaselessClass set(u"[A-Za-z0-9/+]");
    return set;
}

/// Secret keys near their context: a run start is worth trying only when the context word or
/// marker starts close enough for the look-behind (ending 40 to 400 characters after it, so
/// starting at most 400 characters before the run) or the look-ahead (within 360 characters
/// after the run's 40 characters) to reach it. The expression counts characters and the walk
/// units: a character beyond the first plane is two, so the reach in units is twice as far.
/// The contexts are found first, and the walk passes over what none of them reaches.
void awsSecretKeyStarts(std::u16string_view text, std::size_t from, const RegexStartSet& allowed,
                        const std::function<bool(std::size_t)>& tryAt) {
    // The places "aws" (in any case, the long s too) or the marker starts. The walk stops only
    // at the characters either opens with, and beyond ASCII.
    std::vector<std::size_t> contexts;
    constexpr ASCIIRuns::CharacterClass noOpening{false, std::u16string_view(u"\x00@BZ\\`b\x7F", 8), u""};
    const auto nextOpening = [&](std::size_t i) {
#if defined(__SSE2__)
        i = ASCIIRuns::nextMaybe<0, 2>(text, i, [](const auto& at) {
            using namespace ASCIIRuns::lanes;
            const __m128i first = at(0), second = at(1), third = at(2);
            const __m128i aws = _mm_and_si128(_mm_and_si128(isLetter(first, u'a'), isLetter(second, u'w')),
                                              _mm_or_si128(isLetter(third, u's'), is(third, 0x017F)));
            return _mm_or_si128(aws, _mm_and_si128(is(first, u'['), _mm_and_si128(is(second, u'R'), is(third, u'E'))));
        });
#endif
        return ASCIIRuns::runEnd(text, i, noOpening);
    };
    for (std::size_t i = nextOpening(0); i + 3 <= text.size(); i = nextOpening(i + 1)) {
        const char16_t third = asciiLower(text[i + 2]);
        if (asciiLower(text[i]) == u'a' && asciiLower(text[i + 1]) == u'w' && (third == u's' || third == 0x017F)) contexts.push_back(i);
        else if (text[i] == u'[' && text.substr(i, 25) == u"[REDACTED:aws_access_key]") contexts.push_back(i);
    }
    const CaselessClass& alphabet = secretKeyAlphabet();
    // Its ASCII members; beyond ASCII the long s and the Kelvin sign fold into it.
    constexpr ASCIIRuns::CharacterClass asciiAlphabet{true, u"09", u"/+"};
    constexpr std::size_t before = 2 * 400 + 25, after = 40 + 2 * 360;
    constexpr std::size_t keyLength = 40;
    // No place inside a run starts a key, so the walk passes such places a stretch at a time,
    // each twice the last (the places allowed may end early in a long run), up to a character
    // beyond ASCII (where it goes on, if the character is of the alphabet).
    constexpr std::size_t firstStretch = 64;
    std::size_t stretch = firstStretch;
    // The first context that a start from here on may reach.
    auto reachable = contexts.begin();
    for (std::size_t p = allowed.next(from); p < text.size(); p = allowed.next(p + 1)) {
        while (reachable != contexts.end() && *reachable + before < p) ++reachable;
        if (reachable == contexts.end()) return;
        if (*reachable > p + after) {
            // No start before this one's reach opens can reach it.
            p = allowed.next(*reachable - after);
            if (p >= text.size()) return;
            stretch = firstStretch;
        }
        if (!alphabet.contains(text[p])) {
#if defined(__SSE2__)
            // A stretch of what is not in the alphabet, up to where a run of it may begin (a
            // member of its ASCII part or a unit beyond ASCII, after what is not a member of its
            // ASCII part), is passed over eight units at a time; a single unit between runs one
            // by one.
            if (p + 1 < text.size() && text[p + 1] < 0x80 && !keyAlphabetOfASCII.contains(text[p + 1])) {
                p = ASCIIRuns::nextMaybe<1, 0>(text, p + 2, [](const auto& at) {
                        using namespace ASCIIRuns::lanes;
                        const __m128i unit = at(0);
                        return _mm_andnot_si128(members(at(-1), keyAlphabetOfASCII), _mm_or_si128(members(unit, keyAlphabetOfASCII), beyondASCII(unit)));
                    }) - 1;
            }
#endif
            continue;
        }
        if (p > 0 && alphabet.contains(text[p - 1])) {
            const std::size_t end = std::min(text.size(), p + stretch);
            const std::size_t walked = ASCIIRuns::runEnd(std::u16string_view(text.data(), end), p + 1, asciiAlphabet);
            stretch = walked == end ? 2 * stretch : firstStretch;
            p = walked - 1;
            continue;
        }
        stretch = firstStretch;
        // A key is a whole run of exactly its length that no equals sign follows; every
        // character of the alphabet is one unit.
        std::size_t runEnd = ASCIIRuns::runEnd(text, p + 1, asciiAlphabet);
        while (runEnd < text.size() && text[runEnd] >= 0x80 && alphabet.contains(text[runEnd]))
            runEnd = ASCIIRuns::runEnd(text, runEnd + 1, asciiAlphabet);
        if (runEnd - p != keyLength || (runEnd < text.size() && text[runEnd] == u'=')) {
            p = runEnd - 1;
            continue;
        }
        const std::size_t earliest = p > before ? p - before : 0;
        const auto near = std::lower_bound(reachable, contexts.end(), earliest);
        if (near == contexts.end() || *near > p + after) continue;
        if (tryAt(p)) return;
    }
}

/// Where a valid international bank account number, written as the bank account rule reads one
/// (two capital letters, two check digits, groups of four capitals or digits with at most one
/// space between them, up to three more at the end), holds the candidate starting at `from`, and
/// ends; 0 when none does. Its digits after the check digits are often a run that passes the card check.
std::size_t bankAccountAround(std::u16string_view text, std::size_t from) {
    const auto isUpper = [](char16_t c) { return c >= u'A' && c <= u'Z'; };
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    const auto isAlnum = [&](char16_t c) { return isUpper(c) || isDigit(c); };
    const auto wordAt = [&](std::size_t q) { return q < text.size() && (isASCIIWord(text[q]) || text[q] >= 0x80); };
    // After its head an account has 8 to 31 capitals and digits.
    constexpr std::size_t fewest = 8, most = 31;
    // The head starts one of the runs of capitals and digits before the candidate, each run
    // after a single space.
    std::size_t start = from, seen = 0;
    while (start > 1 && text[start - 1] == u' ' && isAlnum(text[start - 2]) && seen <= most + 4) {
        std::size_t runStart = start - 1;
        while (runStart > 0 && isAlnum(text[runStart - 1])) --runStart;
        // The reading below takes a space only after a multiple of four characters past the
        // head, so an account that reaches the candidate is made of runs of such lengths: no
        // run of another length is the head's or walked through to find it (a list of social
        // security numbers ends the walk at its first short group).
        if ((start - 1 - runStart) % 4 != 0) return 0;
        seen += start - 1 - runStart;
        start = runStart;
        const bool boundary = start == 0 || !wordAt(start - 1);
        if (boundary && isUpper(text[start]) && isUpper(text[start + 1]) && isDigit(text[start + 2]) &&
            isDigit(text[start + 3])) {
            // The longest reading that ends where a word ends, as the rule's expression takes
            // it; a space stands only before a group of four or the last few characters.
            std::size_t end = 0, count = 0;
            for (std::size_t q = start; q < text.size(); ++q) {
                if (text[q] == u' ') {
                    if (q < start + 4 || count % 4 != 0 || q + 1 >= text.size() || !isAlnum(text[q + 1])) break;
                    continue;
                }
                if (!isAlnum(text[q]) || count == most) break;
                if (q >= start + 4) ++count;
                if (count >= fewest && !wordAt(q + 1)) end = q + 1;
            }
            if (end > from) {
                std::string account;
                for (std::size_t q = start; q < end; ++q)
                    if (text[q] != u' ') account += static_cast<char>(text[q]);
                return RedactionValidators::isValidIBAN(account) ? end : 0;
            }
        }
        if (!boundary) break;  // glued to a word: no account starts here or before
    }
    return 0;
}

/// Card numbers: the expression's match is at most 19 digits, so the run of digit groups it
/// belongs to is followed on to the right (about 64 digits at most, ending where a boundary
/// holds) and the cards are looked for in the whole run: a card after a number of four digits
/// ("Qty 2027 4111 1111 1111 1111") starts in the match and ends beyond it. A match without a
/// card inside is one only when it is printed as one: one group of digits, or groups of four or
/// more digits of which only the last may be shorter ("4222 2222 2222 2"). Social security
/// numbers side by side ("900-45-6789 900-45-6789") or a list of short numbers are not one
/// card, whatever their digits' check says.
RedactionParts cardsFollowingRun(std::u16string_view text, std::size_t from, std::size_t to) {
    constexpr std::size_t mostDigits = 64;
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    const auto isSeparator = [](char16_t c) { return c == u' ' || c == u'-' || c == u'.'; };
    // A card that reaches past the match is printed in groups of four or more digits, so the
    // run is followed only over such groups, and only from a match that ends in one.
    constexpr std::size_t shortestGroup = 4;
    // The match's groups, read once: its ASCII digits, how many groups and the longest, whether
    // a group before the last is short, and the ASCII digits it ends with. Such matches come by
    // the hundred in a text of numbers.
    std::size_t digits = 0, groups = 0, group = 0, longest = 0, lastGroup = 0;
    bool plain = true, shortBeforeLast = false;
    for (std::size_t k = from; k < to; ++k) {
        const char16_t c = text[k];
        if (isDigit(c)) {
            ++digits;
            ++group;
            ++lastGroup;
        } else if (isSeparator(c)) {
            ++groups;
            longest = std::max(longest, group);
            shortBeforeLast = shortBeforeLast || group < shortestGroup;
            group = lastGroup = 0;
        } else {
            // A digit beyond ASCII, which the search reads.
            plain = false;
            lastGroup = 0;
            if (!U16_IS_TRAIL(c)) ++group;
        }
    }
    ++groups;
    longest = std::max(longest, group);
    // A list of short numbers holds no card and is none, and nothing is looked for in it.
    if (plain && groups > 1 && longest < shortestGroup) return {to, {}, true};
    std::size_t end = to;
    for (std::size_t q = to; lastGroup >= shortestGroup && digits < mostDigits;) {
        if (q < text.size() && isSeparator(text[q])) ++q;
        std::size_t following = 0;
        while (q < text.size() && isDigit(text[q])) {
            ++q;
            ++following;
        }
        // The run ends only where a word ends, as the match does.
        if (following < shortestGroup || (q < text.size() && (isASCIIWord(text[q]) || text[q] >= 0x80))) break;
        digits += following;
        end = q;
    }
    RedactionParts found;
    found.end = end;
    for (const auto& [offset, length] : RedactionValidators::luhnSubRuns(text.substr(from, end - from))) {
        found.parts.emplace_back(from + offset, length);
    }
    found.notWhole = found.parts.empty() && shortBeforeLast;
    // A run that is the match alone was judged whole by the search, as the validator would.
    found.refused = found.parts.empty() && !found.notWhole && plain && end == to;
    return found;
}

/// The cards of a match; the digits of a bank account number in it are the bank account rule's,
/// which reports them as what they are, and only the digits after the account are looked at.
RedactionParts cardsInRun(std::u16string_view text, std::size_t from, std::size_t to) {
    const std::size_t account = bankAccountAround(text, from);
    if (account == 0) return cardsFollowingRun(text, from, to);
    std::size_t rest = account;
    while (rest < to && !(text[rest] >= u'0' && text[rest] <= u'9')) ++rest;
    if (rest >= to) return {std::max(account, to), {}, true};
    RedactionParts found = cardsFollowingRun(text, rest, to);
    found.end = std::max(found.end, to);
    // Nothing is left to the validator, which would judge the account's digits too.
    if (found.parts.empty()) {
        if (!found.refused && !found.notWhole && RedactionValidators::passesLuhn(Text::toUTF8(text.substr(rest, to - rest)))) {
            found.parts.emplace_back(rest, to - rest);
        } else {
            found.refused = true;
        }
    }
    return found;
}

/// Masks of the 64 units of text from `p`, bit k for the unit k places on (none past the text's
/// end): its digits of ASCII, those of them from 2 to 9, and its blanks, hyphens and full stops,
/// the separators of printed numbers.
struct DigitMasks {
    std::uint64_t digit = 0, fromTwo = 0, blank = 0, dash = 0, dot = 0;
};
DigitMasks digitMasksAt(std::u16string_view text, std::size_t p) {
    DigitMasks m;
    std::size_t k = 0;
#if defined(__SSE2__)
    for (; k < 64 && p + k + 16 <= text.size(); k += 16) {
        const __m128i bytes = ASCIIRuns::detail::bytes(text.data() + p + k);
        const auto bitsOf = [](__m128i lanes) { return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(lanes))); };
        m.digit |= bitsOf(ASCIIRuns::detail::bytesBetween(bytes, '0', '9')) << k;
        m.fromTwo |= bitsOf(ASCIIRuns::detail::bytesBetween(bytes, '2', '9')) << k;
        m.blank |= bitsOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))) << k;
        m.dash |= bitsOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('-'))) << k;
        m.dot |= bitsOf(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'))) << k;
    }
#endif
    for (; k < 64 && p + k < text.size(); ++k) {
        const char16_t c = text[p + k];
        m.digit |= std::uint64_t{c >= u'0' && c <= u'9'} << k;
        m.fromTwo |= std::uint64_t{c >= u'2' && c <= u'9'} << k;
        m.blank |= std::uint64_t{c == u' '} << k;
        m.dash |= std::uint64_t{c == u'-'} << k;
        m.dot |= std::uint64_t{c == u'.'} << k;
    }
    return m;
}

/// The matches of the card expression, \b(?:\d[ \-.]?){12,18}\d\b, in ASCII text. Between two of
/// its digits stands at most one separator, which the expression must take to go on, so a match
/// starting at a digit after a boundary is the longest chain of 13 to 19 such digits whose last
/// one a boundary follows. Only a digit that starts a word can start one, so the rest of a word
/// is passed over whole.
///
/// A chain is read from masks of the digits and separators of the 64 units from its start (64
/// hold more than the 19 digits the expression takes, with a separator between each two): its
/// units are the digits and the separators before a digit, up to the first that is neither. No
/// boundary stands between two digits, so the match ends after the last of its digits that a
/// separator follows, or after its last digit where no word goes on; the masks of each stretch
/// of 64 units are made once.
std::vector<TextRange> cardMatchesInASCII(std::u16string_view text) {
    constexpr unsigned fewest = 13, most = 19;
    struct Masks {
        std::uint64_t digit = 0, separator = 0;
    };
    const auto masksAt = [&](std::size_t p) {
        const DigitMasks m = digitMasksAt(text, p);
        return Masks{m.digit, m.blank | m.dash | m.dot};
    };
    // The set bits of a mask, counted in the register (the build asks for no instruction that
    // counts them).
    const auto bitCount = [](std::uint64_t bits) {
        bits -= bits >> 1 & 0x5555555555555555u;
        bits = (bits & 0x3333333333333333u) + (bits >> 2 & 0x3333333333333333u);
        bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
        return static_cast<unsigned>((bits * 0x0101010101010101u) >> 56);
    };
    // The place of the n-th set bit (from 1) of a mask that holds at least n.
    const auto nthBit = [](std::uint64_t bits, unsigned n) {
        for (; n > 1; --n) bits &= bits - 1;
        return static_cast<unsigned>(std::countr_zero(bits));
    };
    const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    // Whether the unit at q belongs to a chain that reaches it: a digit, or a separator before one.
    const auto linked = [&](std::size_t q) {
        return q < text.size() && (isDigit(text[q]) || ((text[q] == u' ' || text[q] == u'-' || text[q] == u'.') && q + 1 < text.size() && isDigit(text[q + 1])));
    };
    std::vector<TextRange> out;
    // The masks of the stretch of 64 units from `stretch` and of the one after it.
    std::size_t stretch = 0;
    Masks here = masksAt(0), after = masksAt(64);
    for (std::size_t p = 0; p < text.size();) {
        if (!isASCIIWord(text[p])) {
            ++p;
            continue;
        }
        // p starts a word. A chain's first units are its own: a short number ("12/27") is passed
        // over before any mask is made.
        if (isDigit(text[p]) && linked(p + 1) && linked(p + 2) && linked(p + 3)) {
            if (p >= stretch + 128) {
                stretch = p & ~std::size_t{63};
                here = masksAt(stretch);
                after = masksAt(stretch + 64);
            } else if (p >= stretch + 64) {
                stretch += 64;
                here = after;
                after = masksAt(stretch + 64);
            }
            const auto offset = static_cast<unsigned>(p - stretch);
            const std::uint64_t digits = ASCIIRuns::shiftedIn(here.digit, after.digit, offset);
            const std::uint64_t separators = ASCIIRuns::shiftedIn(here.separator, after.separator, offset);
            // The chain's units: bit 0 is the digit at p.
            const std::uint64_t links = digits | (separators & digits >> 1);
            const std::uint64_t unlinked = ~links;
            const unsigned length = unlinked == 0 ? 64 : static_cast<unsigned>(std::countr_zero(unlinked));
            std::uint64_t chain = length == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << length) - 1;
            std::uint64_t taken = digits & chain;
            const bool cut = bitCount(taken) > most;
            if (cut) {
                const unsigned last = nthBit(taken, most);
                chain = last == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << last) - 1;
                taken &= chain;
            }
            // The digits after which a boundary may stand: those no digit follows.
            std::uint64_t ends = taken & ~(digits >> 1);
            // The chain's last digit, where it ends before the expression's most: a word may go on.
            if (!cut && p + length < text.size() && isASCIIWord(text[p + length])) ends &= ~(std::uint64_t{1} << (length - 1));
            if (ends != 0) {
                const unsigned last = 63 - static_cast<unsigned>(std::countl_zero(ends));
                const std::uint64_t through = last == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << last) - 1;
                if (bitCount(taken & through) >= fewest) {
                    const std::size_t end = p + last + 1;
                    out.push_back(TextRange{p, end - p});
                    p = end;  // a boundary: no word goes on here
                    continue;
                }
            }
        }
        p = ASCIIRuns::runEnd(text, p + 1, ASCIIRuns::word);
    }
    return out;
}

/// The matches of the hyphenated social security number rule, (?<!\d-)(?<!\d)\d{3}-\d{2}-\d{4}(?!-?\d), in
/// ASCII text, judged place by place as the grouped national numbers below.
std::vector<TextRange> hyphenatedSSNMatchesInASCII(std::u16string_view text) {
    const auto digit = [&](std::size_t q) { return q < text.size() && text[q] >= u'0' && text[q] <= u'9'; };
    const auto hyphen = [&](std::size_t q) { return q < text.size() && text[q] == u'-'; };
    const auto digits = [&](std::size_t q, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k)
            if (!digit(q + k)) return false;
        return true;
    };
    constexpr std::size_t length = 11;
    std::vector<TextRange> out;
    for (std::size_t p = text.find(u'-'); p != std::u16string_view::npos && p + 8 <= text.size(); p = text.find(u'-', p + 1)) {
        // Every match has its first hyphen three characters in.
        if (p < 3) continue;
        const std::size_t start = p - 3;
        if (!digits(start, 3) || !digits(p + 1, 2) || !hyphen(p + 3) || !digits(p + 4, 4)) continue;
        if (!out.empty() && start < out.back().end()) continue;
        if ((start > 0 && digit(start - 1)) || (start > 1 && hyphen(start - 1) && digit(start - 2))) continue;
        if (digit(start + length) || (hyphen(start + length) && digit(start + length + 1))) continue;
        out.push_back(TextRange{start, length});
        p = start + 6;  // its second hyphen starts no match
    }
    return out;
}

/// The numbers of the labelled social security number rule,
/// (?i)\b(?:ssn|social\s+security)(?:\s+(?:number|no\.?|nr\.?|#))?\s*[:#=]?\s*(\d{3}SEP\d{2}SEP\d{4})\b,
/// SEP being (?: ?DASH ?|[ .])?, as ASCII text reads it (the dashes beyond ASCII aside). The label
/// starts at a word start; after it each part either fits at its one place or the match fails
/// there (no part has a second way to fit that lets the rest match: a separator is followed by a
/// digit or by nothing), so each place is judged by one walk, from left to right.
std::vector<TextRange> labelledSSNMatchesInASCII(std::u16string_view text) {
    const auto isSpace = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    const auto digit = [&](std::size_t q) { return q < text.size() && text[q] >= u'0' && text[q] <= u'9'; };
    const auto digits = [&](std::size_t q, std::size_t count) {
        for (std::size_t k = 0; k < count; ++k)
            if (!digit(q + k)) return false;
        return true;
    };
    const auto word = [&](std::size_t q, std::u16string_view lower) {
        if (q + lower.size() > text.size()) return false;
        for (std::size_t k = 0; k < lower.size(); ++k)
            if ((text[q + k] | 0x20) != lower[k]) return false;
        return true;
    };
    const auto spaces = [&](std::size_t q) {
        while (q < text.size() && isSpace(text[q])) ++q;
        return q;
    };
    const auto at = [&](std::size_t q, char16_t c) { return q < text.size() && text[q] == c; };
    // The separator from q: a hyphen with a space on either side or none, else one space or dot.
    const auto separator = [&](std::size_t q) {
        if (at(q, u'-') || (at(q, u' ') && at(q + 1, u'-'))) {
            q += at(q, u' ') ? 2 : 1;
            return at(q, u' ') ? q + 1 : q;
        }
        return at(q, u' ') || at(q, u'.') ? q + 1 : q;
    };
    std::vector<TextRange> out;
    for (std::size_t p = 0; p < text.size(); ++p) {
        if ((text[p] | 0x20) != u's' || (p > 0 && isASCIIWord(text[p - 1]))) {
            // No label begins inside a word: on to the character after it.
            if (isASCIIWord(text[p])) p = ASCIIRuns::runEnd(text, p + 1, ASCIIRuns::word) - 1;
            continue;
        }
        std::size_t q = 0;
        if (word(p, u"ssn")) {
            q = p + 3;
        } else if (word(p, u"social")) {
            const std::size_t second = spaces(p + 6);
            if (second == p + 6 || !word(second, u"security")) continue;
            q = second + 8;
        } else {
            continue;
        }
        // The greedy suffix: a number word or sign after white space, taken where it stands.
        if (const std::size_t after = spaces(q); after > q) {
            if (word(after, u"number")) {
                q = after + 6;
            } else if (word(after, u"no") || word(after, u"nr")) {
                q = after + 2 + (at(after + 2, u'.') ? 1 : 0);
            } else if (at(after, u'#')) {
                q = after + 1;
            }
        }
        q = spaces(q);
        if (at(q, u':') || at(q, u'#') || at(q, u'=')) ++q;
        const std::size_t number = spaces(q);
        if (!digits(number, 3)) continue;
        q = separator(number + 3);
        if (!digits(q, 2)) continue;
        q = separator(q + 2);
        if (!digits(q, 4)) continue;
        q += 4;
        if (q < text.size() && isASCIIWord(text[q])) continue;
        out.push_back(TextRange{number, q - number});
        p = q - 1;
    }
    return out;
}

/// The matches of the grouped national number rule, (?<!\d[ \-])(?<!\d)[2-9]\d{3}[ \-]\d{4}[ \-]\d{4}(?![ \-]?\d),
/// in ASCII text. A match has one length and every character in and around it has one place,
/// so the places where one starts are told 64 at a time from masks of the digits, the digits 2
/// to 9 and the separators. No two such places are closer than a match's length (a place inside
/// a match after its first group follows a separator after a digit, which the rule refuses), so
/// each is a match.
std::vector<TextRange> groupedNationalNumberMatchesInASCII(std::u16string_view text) {
    constexpr std::size_t length = 14;
    // Bit k of each mask for the unit k places on from a stretch's start; none past the end.
    struct Masks {
        std::uint64_t digit = 0, first = 0, separator = 0;
    };
    const auto masksAt = [&](std::size_t p) {
        const DigitMasks m = digitMasksAt(text, p);
        return Masks{m.digit, m.fromTwo, m.blank | m.dash};
    };
    std::vector<TextRange> out;
    Masks here = masksAt(0);
    // The digits and separators of the two units before the stretch, in its masks' top bits.
    std::uint64_t digitsBefore = 0, separatorsBefore = 0;
    for (std::size_t start = 0; start < text.size(); start += 64) {
        const Masks after = masksAt(start + 64);
        const auto on = [](std::uint64_t h, std::uint64_t a, unsigned k) { return ASCIIRuns::shiftedIn(h, a, k); };
        const auto digitAt = [&](unsigned k) { return on(here.digit, after.digit, k); };
        const auto separatorAt = [&](unsigned k) { return on(here.separator, after.separator, k); };
        std::uint64_t starts = here.first & digitAt(1) & digitAt(2) & digitAt(3) & separatorAt(4) & digitAt(5) & digitAt(6) & digitAt(7) &
                               digitAt(8) & separatorAt(9) & digitAt(10) & digitAt(11) & digitAt(12) & digitAt(13);
        // Nothing that goes on with a digit after it, or after a separator.
        starts &= ~digitAt(length) & ~(separatorAt(length) & digitAt(length + 1));
        // No digit right before it, nor one before a separator right before it.
        const std::uint64_t digitBefore = here.digit << 1 | digitsBefore >> 63;
        const std::uint64_t digitTwoBefore = here.digit << 2 | digitsBefore >> 62;
        const std::uint64_t separatorBefore = here.separator << 1 | separatorsBefore >> 63;
        starts &= ~digitBefore & ~(separatorBefore & digitTwoBefore);
        for (; starts != 0; starts &= starts - 1) out.push_back(TextRange{start + static_cast<std::size_t>(std::countr_zero(starts)), length});
        digitsBefore = here.digit;
        separatorsBefore = here.separator;
        here = after;
    }
    return out;
}

/// Characters as ICU's expressions read them in any text, for the matchers below that follow a
/// rule's expression beyond ASCII: code points (a surrogate pair is one, a lone surrogate one of
/// its own), and the classes `\w`, `\d`, `\s` and `\b` as the engine defines them.
namespace unicode {

struct Read {
    UChar32 c;
    std::size_t next;
};

/// The code point that starts at `p`.
inline Read at(std::u16string_view text, std::size_t p) {
    const char16_t unit = text[p];
    if (U16_IS_LEAD(unit) && p + 1 < text.size() && U16_IS_TRAIL(text[p + 1])) return {U16_GET_SUPPLEMENTARY(unit, text[p + 1]), p + 2};
    return {unit, p + 1};
}

/// The code point that ends right before `p` (> 0), and where it starts.
inline Read before(std::u16string_view text, std::size_t p) {
    const char16_t unit = text[p - 1];
    if (U16_IS_TRAIL(unit) && p >= 2 && U16_IS_LEAD(text[p - 2])) return {U16_GET_SUPPLEMENTARY(text[p - 2], unit), p - 2};
    return {unit, p - 1};
}

/// `\w`: letters (the alphabetic property), marks, decimal digits, connectors and the two
/// joiners.
inline bool isWordBeyondASCII(UChar32 c) {
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(c) & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0 ||
           c == 0x200C || c == 0x200D;
}
/// A character that `\b` looks through: one that extends the one before it, or a format
/// character. There are none among ASCII.
inline bool isJoinedBeyondASCII(UChar32 c) { return u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) || u_charType(c) == U_FORMAT_CHAR; }

/// The classes of the basic plane, asked of ICU once, so that a walk over text in other scripts
/// asks a table.
struct BasicPlane {
    std::bitset<0x10000> word, digit, space, joined;
    BasicPlane() {
        for (UChar32 c = 0; c < 0x10000; ++c) {
            const auto k = static_cast<std::size_t>(c);
            word[k] = c < 0x80 ? isASCIIWord(static_cast<char16_t>(c)) : isWordBeyondASCII(c);
            digit[k] = u_isdigit(c) != 0;
            space[k] = u_isUWhiteSpace(c) != 0;
            joined[k] = c >= 0x80 && isJoinedBeyondASCII(c);
        }
    }
};
const BasicPlane& basicPlane() {
    static const BasicPlane plane;
    return plane;
}

// ASCII, the most of every text, is answered without the table.

/// `\w`.
inline bool isWord(UChar32 c) {
    if (c < 0x80) return isASCIIWord(static_cast<char16_t>(c));
    return c < 0x10000 ? basicPlane().word[static_cast<std::size_t>(c)] : isWordBeyondASCII(c);
}
/// `\d`: a decimal digit of any script.
inline bool isDigit(UChar32 c) {
    if (c < 0x80) return c >= u'0' && c <= u'9';
    return c < 0x10000 ? basicPlane().digit[static_cast<std::size_t>(c)] : u_isdigit(c) != 0;
}
/// `\s`: the white space property (the controls from tab to carriage return among ASCII).
inline bool isSpace(UChar32 c) {
    if (c < 0x80) return c == u' ' || (c >= u'\t' && c <= u'\r');
    return c < 0x10000 ? basicPlane().space[static_cast<std::size_t>(c)] : u_isUWhiteSpace(c) != 0;
}
/// A character that `\b` looks through.
inline bool isJoined(UChar32 c) {
    if (c < 0x80) return false;
    return c < 0x10000 ? basicPlane().joined[static_cast<std::size_t>(c)] : isJoinedBeyondASCII(c);
}

/// `\b` at `p`: never before a joined character; else where the character at `p` and the
/// last one before it that is not joined differ in being word characters.
inline bool boundaryAt(std::u16string_view text, std::size_t p) {
    // Between two ASCII characters (or one at an edge of the text), no joined character stands.
    if ((p == text.size() || text[p] < 0x80) && (p == 0 || text[p - 1] < 0x80)) {
        return (p < text.size() && isASCIIWord(text[p])) != (p > 0 && isASCIIWord(text[p - 1]));
    }
    bool wordAfter = false;
    if (p < text.size()) {
        const UChar32 c = at(text, p).c;
        if (isJoined(c)) return false;
        wordAfter = isWord(c);
    }
    bool wordBefore = false;
    for (std::size_t q = p; q > 0;) {
        const Read previous = before(text, q);
        if (!isJoined(previous.c)) {
            wordBefore = isWord(previous.c);
            break;
        }
        q = previous.next;
    }
    return wordAfter != wordBefore;
}

/// Where the `count` digits from `p` end; npos where fewer stand there.
inline std::size_t digitsEnd(std::u16string_view text, std::size_t p, std::size_t count) {
    for (; count > 0; --count) {
        if (p >= text.size()) return std::u16string_view::npos;
        const Read r = at(text, p);
        if (!isDigit(r.c)) return std::u16string_view::npos;
        p = r.next;
    }
    return p;
}

/// Where the digits from `p` end and how many there are, read up to one more than `most`.
inline std::pair<std::size_t, std::size_t> digitsFrom(std::u16string_view text, std::size_t p, std::size_t most) {
    std::size_t digits = 0;
    while (p < text.size() && digits <= most) {
        const Read r = at(text, p);
        if (!isDigit(r.c)) break;
        p = r.next;
        ++digits;
    }
    return {p, digits};
}

/// Where the white space from `p` ends.
inline std::size_t spacesEnd(std::u16string_view text, std::size_t p) {
    while (p < text.size()) {
        const Read r = at(text, p);
        if (!isSpace(r.c)) break;
        p = r.next;
    }
    return p;
}

/// Whether the lower-case ASCII word stands at `p`, in either case.
inline bool caselessAt(std::u16string_view text, std::size_t p, std::u16string_view lower) {
    if (p + lower.size() > text.size()) return false;
    for (std::size_t k = 0; k < lower.size(); ++k)
        if (asciiLower(text[p + k]) != lower[k]) return false;
    return true;
}

/// What a case-insensitive expression makes of the lower-case ASCII word at `p`.
enum class Word : std::uint8_t { absent, present, unsure };
/// The word at `p`, in either case: unsure where the first unit that differs may fold to an
/// ASCII letter (which the expression may read as the word's).
inline Word caselessWordAt(std::u16string_view text, std::size_t p, std::u16string_view lower) {
    for (std::size_t k = 0; k < lower.size(); ++k) {
        if (p + k >= text.size()) return Word::absent;
        const char16_t unit = text[p + k];
        if (asciiLower(unit) == lower[k]) continue;
        return unit >= 0x80 && foldsToASCIILetters(static_cast<char32_t>(at(text, p + k).c)) ? Word::unsure : Word::absent;
    }
    return Word::present;
}

}  // namespace unicode

/// What a rule's expression finds where a search tries it at one place: no match, a match (the
/// range the rule replaces and where the whole match ends), or what only the expression can
/// tell (a character there that it may read as an ASCII letter).
struct PlaceMatch {
    enum class Kind : std::uint8_t { none, found, unsure };
    Kind kind = Kind::none;
    TextRange chosen{};
    std::size_t end = 0;

    static PlaceMatch nothing() { return {}; }
    static PlaceMatch unsure() { return {Kind::unsure, {}, 0}; }
    static PlaceMatch match(std::size_t from, std::size_t to, std::size_t end) { return {Kind::found, TextRange{from, to - from}, end}; }
};
using PlaceMatcher = PlaceMatch (*)(std::u16string_view text, std::size_t p);

/// Ranges this short are tried start by start by the expression's search; in longer ones with a
/// reach it searches only up to the reach.
constexpr std::size_t shortStartRange = 8;

/// The matches the expression's search over the start ranges finds, given what it finds when
/// tried at one place: in each range, from where the last match ended, the first place where
/// one starts (never between the halves of a pair). A match that ends past where the search
/// of its range stops is left to the expression: searched only up to there, it may find
/// another.
template <PlaceMatcher matchAt>
std::optional<std::vector<TextRange>> matchesInRanges(std::u16string_view text, const std::vector<RegexStartRange>& ranges) {
    const auto splitsPair = [&](std::size_t p) { return p > 0 && p < text.size() && U16_IS_TRAIL(text[p]) && U16_IS_LEAD(text[p - 1]); };
    std::vector<TextRange> out;
    std::size_t from = 0;
    for (const RegexStartRange& range : ranges) {
        std::size_t start = std::max(from, range.from);
        if (splitsPair(start)) ++start;
        const std::size_t to = std::min(range.to, text.size() + 1);
        while (start < to) {
            PlaceMatch found;
            for (std::size_t p = start; p < to && found.kind == PlaceMatch::Kind::none; ++p)
                if (!splitsPair(p)) found = matchAt(text, p);
            if (found.kind == PlaceMatch::Kind::unsure) return std::nullopt;
            if (found.kind == PlaceMatch::Kind::none) break;
            if (range.reach != std::string_view::npos && to - start > shortStartRange &&
                found.end > std::min(text.size(), std::max(range.reach, to - 1))) {
                return std::nullopt;
            }
            out.push_back(found.chosen);
            start = from = found.end;
        }
    }
    return out;
}

/// Whether the text holds a character beyond ASCII that a case-insensitive expression may match
/// as an ASCII letter: the native matchers of such rules leave those texts to the expression.
bool holdsFoldHazard(std::u16string_view text) {
    constexpr ASCIIRuns::CharacterClass ascii{false, std::u16string_view(u"\x00\x7F", 2), u""};
    std::size_t p = 0;
#if defined(__SSE2__)
    // Sixteen units where all are ASCII are passed at once; elsewhere the units beyond ASCII are
    // held against the ranges of the characters (a handful), and only those in one are asked.
    // The ranges' lanes are set once: a range of one unit is a single compare.
    struct RangeLanes {
        __m128i first, span;
        bool single;
    };
    static const std::vector<RangeLanes> rangeLanes = [] {
        std::vector<RangeLanes> out;
        for (const auto& [first, last] : foldHazardTable().units)
            out.push_back({_mm_set1_epi16(static_cast<short>(first)), _mm_set1_epi16(static_cast<short>(last - first)), first == last});
        return out;
    }();
    const auto inRange = [](__m128i units, const RangeLanes& range) {
        return range.single ? _mm_cmpeq_epi16(units, range.first)
                            : _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(units, range.first), range.span), _mm_setzero_si128());
    };
    constexpr std::size_t fewRanges = 16;
    const bool byRanges = rangeLanes.size() <= fewRanges;
    const __m128i beyondASCII = _mm_set1_epi16(static_cast<short>(0xFF80));
    const auto allASCII = [&](__m128i units) {
        return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, beyondASCII), _mm_setzero_si128())) == 0xFFFF;
    };
    // Whether the sixteen units from `block` hold one.
    const auto blockHolds = [&](std::size_t block) {
        const __m128i low = ASCIIRuns::detail::load(text.data() + block), high = ASCIIRuns::detail::load(text.data() + block + 8);
        if (allASCII(_mm_or_si128(low, high))) return false;
        __m128i lowAsked = _mm_setzero_si128(), highAsked = _mm_setzero_si128();
        if (byRanges) {
            for (const RangeLanes& range : rangeLanes) {
                lowAsked = _mm_or_si128(lowAsked, inRange(low, range));
                highAsked = _mm_or_si128(highAsked, inRange(high, range));
            }
        } else {
            lowAsked = ASCIIRuns::lanes::beyondASCII(low);
            highAsked = ASCIIRuns::lanes::beyondASCII(high);
        }
        // One bit for each unit asked, from the first.
        for (auto asked = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(lowAsked, highAsked))); asked != 0; asked &= asked - 1) {
            const std::size_t q = block + static_cast<std::size_t>(__builtin_ctz(asked));
            if (foldsToASCIILetters(static_cast<char32_t>(unicode::at(text, q).c))) return true;
        }
        return false;
    };
    // Sixty-four units at a time where all are ASCII; a stretch that holds others is asked
    // sixteen by sixteen.
    const char16_t* const units = text.data();
    while (p + 64 <= text.size()) {
        const __m128i any = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(ASCIIRuns::detail::load(units + p), ASCIIRuns::detail::load(units + p + 8)),
                         _mm_or_si128(ASCIIRuns::detail::load(units + p + 16), ASCIIRuns::detail::load(units + p + 24))),
            _mm_or_si128(_mm_or_si128(ASCIIRuns::detail::load(units + p + 32), ASCIIRuns::detail::load(units + p + 40)),
                         _mm_or_si128(ASCIIRuns::detail::load(units + p + 48), ASCIIRuns::detail::load(units + p + 56))));
        if (!allASCII(any)) {
            for (std::size_t k = 0; k < 64; k += 16)
                if (blockHolds(p + k)) return true;
        }
        p += 64;
    }
    for (; p + 16 <= text.size(); p += 16)
        if (blockHolds(p)) return true;
#endif
    while (p < text.size()) {
        p = ASCIIRuns::runEnd(text, p, ascii);
        if (p == text.size()) break;
        const unicode::Read r = unicode::at(text, p);
        if (foldsToASCIILetters(static_cast<char32_t>(r.c))) return true;
        p = r.next;
    }
    return false;
}

/// The places where a run of `count` units that may be digits begins after a unit that is no
/// ASCII digit, as a run of that many digits does (a digit beyond the first plane is two units).
template <unsigned count>
std::uint64_t digitRunsMayBegin(const ASCIIRuns::DigitBits& here, const ASCIIRuns::DigitBits& after, bool digitBefore) {
    const std::uint64_t may = here.mayBeDigits(), mayAfter = after.mayBeDigits();
    std::uint64_t run = may & ~(here.digits << 1 | std::uint64_t{digitBefore});
    for (unsigned k = 1; k < count; ++k) run &= ASCIIRuns::shiftedIn(may, mayAfter, k);
    return run;
}

/// The places where 13 units begin, the first of which may be a digit and no two side by side
/// of which are other than what may be digits: so begins every chain of 13 digits or more with
/// at most one separator between two (a card number, a grouped national number).
std::uint64_t digitChainsMayBegin(const ASCIIRuns::DigitBits& here, const ASCIIRuns::DigitBits& after, bool) {
    constexpr unsigned units = 13;
    const std::uint64_t other = ~here.mayBeDigits(), otherAfter = ~after.mayBeDigits();
    // Bit j: the units j and j + 1 are both other (the last unit of `after` is taken as not).
    const std::uint64_t pairs = other & ASCIIRuns::shiftedIn(other, otherAfter, 1);
    const std::uint64_t pairsAfter = otherAfter & (otherAfter >> 1);
    // Bit j: a pair starts at one of the places j to j + 11. Gathered by doubling over both
    // words: the pairs at up to one place on, up to three, then those three steps of four.
    static_assert(units == 13, "the gathering below reaches 12 places");
    std::uint64_t low = pairs | ASCIIRuns::shiftedIn(pairs, pairsAfter, 1), high = pairsAfter | pairsAfter >> 1;
    low |= ASCIIRuns::shiftedIn(low, high, 2);
    high |= high >> 2;
    const std::uint64_t broken = low | ASCIIRuns::shiftedIn(low, high, 4) | ASCIIRuns::shiftedIn(low, high, 8);
    return here.mayBeDigits() & ~broken;
}

/// A whole run of digits of any script: where it starts and ends, and how many it holds.
struct DigitRun {
    std::size_t start = 0;
    std::size_t end = 0;
    std::size_t digits = 0;
};

/// The first whole run of digits at or after `p` that starts at a place the walk offers (one at
/// the text's end where none does).
template <typename Walk>
DigitRun nextDigitRun(std::u16string_view text, std::size_t p, Walk& walk) {
    // Every ASCII character but the digits, passed over in runs.
    constexpr ASCIIRuns::CharacterClass noDigit{false, std::u16string_view(u"\x00/:\x7F", 4), u""};
    constexpr ASCIIRuns::CharacterClass asciiDigit{false, u"09", u""};
    for (;;) {
        p = ASCIIRuns::runEnd(text, walk.next(p), noDigit);
        if (p >= text.size()) return {text.size(), text.size(), 0};
        const unicode::Read first = unicode::at(text, p);
        if (unicode::isDigit(first.c)) break;
        p = first.next;
    }
    DigitRun run{p, p, 0};
    while (run.end < text.size()) {
        if (text[run.end] < 0x80) {
            const std::size_t end = ASCIIRuns::runEnd(text, run.end, asciiDigit);
            if (end == run.end) break;
            run.digits += end - run.end;
            run.end = end;
            continue;
        }
        const unicode::Read r = unicode::at(text, run.end);
        if (!unicode::isDigit(r.c)) break;
        ++run.digits;
        run.end = r.next;
    }
    return run;
}

/// The card expression's matches, \b(?:\d[ \-.]?){12,18}\d\b, in any text, read as
/// `cardMatchesInASCII` reads ASCII: the longest chain of 13 to 19 digits (of any script), at
/// most one separator between two, that starts after a boundary and that a boundary follows.
/// The card expression's match at `p`: a digit after a boundary, then the longest chain of 13
/// to 19 digits that a boundary follows.
PlaceMatch cardAt(std::u16string_view text, std::size_t p) {
    const auto isSeparator = [](char16_t c) { return c == u' ' || c == u'-' || c == u'.'; };
    constexpr std::size_t fewest = 13, most = 19;
    if (p >= text.size()) return PlaceMatch::nothing();
    const unicode::Read first = unicode::at(text, p);
    if (!unicode::isDigit(first.c) || !unicode::boundaryAt(text, p)) return PlaceMatch::nothing();
    std::array<std::size_t, most + 1> ends{};
    std::size_t count = 0;
    for (std::size_t q = first.next;;) {
        ends[++count] = q;  // q is past the digit
        if (count == most || q >= text.size()) break;
        unicode::Read r = unicode::at(text, q);
        if (!unicode::isDigit(r.c)) {
            if (!isSeparator(text[q]) || q + 1 >= text.size()) break;
            r = unicode::at(text, q + 1);
            if (!unicode::isDigit(r.c)) break;
        }
        q = r.next;
    }
    for (std::size_t m = count; m >= fewest; --m)
        if (unicode::boundaryAt(text, ends[m])) return PlaceMatch::match(p, ends[m], ends[m]);
    return PlaceMatch::nothing();
}

std::optional<std::vector<TextRange>> cardMatches(std::u16string_view text) {
    std::vector<TextRange> out;
    // Runs of ASCII other than digits are passed over whole.
    constexpr ASCIIRuns::CharacterClass noDigit{false, std::u16string_view(u"\x00/:\x7F", 4), u""};
    // The test as a lambda of its own, which the walk inlines (a function it would call).
    const auto mayBegin = [](const ASCIIRuns::DigitBits& here, const ASCIIRuns::DigitBits& after, bool digitBefore) {
        return digitChainsMayBegin(here, after, digitBefore);
    };
    ASCIIRuns::DigitBitWalk chains(text, mayBegin);
    for (std::size_t p = 0;;) {
        p = chains.next(p);
        p = ASCIIRuns::runEnd(text, p, noDigit);
        if (p >= text.size()) break;
        const unicode::Read first = unicode::at(text, p);
        // No boundary holds inside a word of ASCII: the rest of it is passed over.
        if (p > 0 && text[p] < 0x80 && isASCIIWord(text[p - 1])) {
            p = ASCIIRuns::runEnd(text, p, ASCIIRuns::word);
            continue;
        }
        if (const PlaceMatch card = cardAt(text, p); card.kind == PlaceMatch::Kind::found) {
            out.push_back(card.chosen);
            p = card.end;
            continue;
        }
        p = first.next;
    }
    return out;
}

/// The bank account expression's match at `p`, \b[A-Z]{2}\d{2}(?:[ ]?[A-Z0-9]{4}){2,7}(?:[ ]?[A-Z0-9]{1,3})?\b,
/// in any text. After the head each group of four fits at one place or not at all (a space is
/// taken only where four follow it), so the groups are read once; then, as the search backs off
/// from the most groups to two, the short tail is tried longest first, with its space and
/// without, and then none, until a boundary follows.
PlaceMatch bankAccountAt(std::u16string_view text, std::size_t p) {
    const auto upper = [&](std::size_t q) { return q < text.size() && text[q] >= u'A' && text[q] <= u'Z'; };
    const auto alnum = [&](std::size_t q) { return upper(q) || (q < text.size() && text[q] >= u'0' && text[q] <= u'9'); };
    const auto alnumRun = [&](std::size_t q, std::size_t most) {
        std::size_t k = 0;
        while (k < most && alnum(q + k)) ++k;
        return k;
    };
    if (!upper(p) || !upper(p + 1) || !unicode::boundaryAt(text, p)) return PlaceMatch::nothing();
    const std::size_t head = unicode::digitsEnd(text, p + 2, 2);
    if (head == std::u16string_view::npos) return PlaceMatch::nothing();
    std::array<std::size_t, 8> groups{};
    std::size_t count = 0;
    for (std::size_t q = head; count < 7;) {
        const std::size_t from = q < text.size() && text[q] == u' ' ? q + 1 : q;
        if (alnumRun(from, 4) < 4) break;
        q = groups[++count] = from + 4;
    }
    for (std::size_t n = count; n >= 2; --n) {
        const std::size_t e = groups[n];
        const std::size_t from = e < text.size() && text[e] == u' ' ? e + 1 : e;
        for (std::size_t k = alnumRun(from, 3); k > 0; --k)
            if (unicode::boundaryAt(text, from + k)) return PlaceMatch::match(p, from + k, from + k);
        if (unicode::boundaryAt(text, e)) return PlaceMatch::match(p, e, e);
    }
    return PlaceMatch::nothing();
}

#if defined(__SSE2__)
/// The first place at or after `p` (at least 1) where an account number's head may stand: two
/// capitals that no ASCII word character comes before, then two units that may be digits (an
/// ASCII digit or a unit beyond ASCII). Sixteen places at a time, each unit read as a byte (a
/// unit beyond ASCII as one at or above 0x80); where fewer than 32 units are left, the place the
/// walk stopped at, which may be no such place.
std::size_t nextAccountHead(std::u16string_view text, std::size_t p) {
    const __m128i zero = _mm_setzero_si128();
    const auto bytes = [&](std::size_t at) { return ASCIIRuns::detail::bytes(text.data() + at); };
    const auto in = ASCIIRuns::detail::bytesBetween;
    const auto mayBeDigit = [&](__m128i at) { return _mm_or_si128(in(at, '0', '9'), _mm_cmplt_epi8(at, zero)); };
    if (p < 1 || p + 32 > text.size()) return p;
    // Each block's capitals and units that may be digits are found once, and shifted in from
    // the next block's.
    __m128i capitals = in(bytes(p), 'A', 'Z'), digits = mayBeDigit(bytes(p));
    for (; p + 32 <= text.size(); p += 16) {
        const __m128i next = bytes(p + 16);
        const __m128i nextCapitals = in(next, 'A', 'Z'), nextDigits = mayBeDigit(next);
        // Two capitals and what may be a digit first: most blocks hold none, and the rest of
        // the test is made only where one does.
        const __m128i rough = _mm_and_si128(_mm_and_si128(capitals, ASCIIRuns::bytes::ahead<1>(capitals, nextCapitals)),
                                            ASCIIRuns::bytes::ahead<2>(digits, nextDigits));
        if (_mm_movemask_epi8(rough) != 0) {
            const __m128i back = bytes(p - 1);
            const __m128i word = _mm_or_si128(_mm_or_si128(in(back, 'A', 'Z'), in(back, 'a', 'z')),
                                              _mm_or_si128(in(back, '0', '9'), _mm_cmpeq_epi8(back, _mm_set1_epi8('_'))));
            const __m128i head = _mm_andnot_si128(word, _mm_and_si128(rough, ASCIIRuns::bytes::ahead<3>(digits, nextDigits)));
            if (const int found = _mm_movemask_epi8(head); found != 0) return p + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(found)));
        }
        capitals = nextCapitals;
        digits = nextDigits;
    }
    return p;
}
#endif

/// The bank account expression's matches in any text, as `bankAccountAt` reads each.
std::optional<std::vector<TextRange>> bankAccountMatches(std::u16string_view text) {
    std::vector<TextRange> out;
    // What is not a capital letter is passed over in runs.
    constexpr ASCIIRuns::CharacterClass noCapital{false, std::u16string_view(u"\x00@[\xFFFF", 4), u""};
    for (std::size_t p = 0;; ++p) {
#if defined(__SSE2__)
        // Two capitals that no ASCII word character comes before, then what may be two digits.
        p = nextAccountHead(text, p);
        p = ASCIIRuns::nextMaybe<1, 3>(text, p, [](const auto& at) {
            using namespace ASCIIRuns::lanes;
            const __m128i head = _mm_and_si128(in(at(0), u'A', u'Z'), in(at(1), u'A', u'Z'));
            if (_mm_movemask_epi8(head) == 0) return head;
            return _mm_andnot_si128(wordUnits(at(-1)), _mm_and_si128(head, _mm_and_si128(mayBeDigit(at(2)), mayBeDigit(at(3)))));
        });
#endif
        p = ASCIIRuns::runEnd(text, p, noCapital);
        if (p + 1 >= text.size()) break;
        // No boundary holds inside a word of ASCII: the rest of it is passed over.
        if (p > 0 && isASCIIWord(text[p - 1])) {
            p = ASCIIRuns::runEnd(text, p, ASCIIRuns::word) - 1;
            continue;
        }
        if (const PlaceMatch account = bankAccountAt(text, p); account.kind == PlaceMatch::Kind::found) {
            out.push_back(account.chosen);
            p = account.end - 1;
        }
    }
    return out;
}

/// The labelled social security number expression's match at `p`, read as
/// `labelledSSNMatchesInASCII` reads ASCII, with white space, digits and boundaries as the
/// engine sees them beyond ASCII and the dashes beyond ASCII too.
PlaceMatch labelledSSNAt(std::u16string_view text, std::size_t p) {
    constexpr std::u16string_view dashes = u"-\u2010\u2011\u2012\u2013\u2014\u2015\u2212\uFE63\uFF0D";
    const auto at = [&](std::size_t q, char16_t c) { return q < text.size() && text[q] == c; };
    const auto dash = [&](std::size_t q) { return q < text.size() && dashes.find(text[q]) != std::u16string_view::npos; };
    // The separator from q: a dash with a space on either side or none, else one space or dot.
    const auto separator = [&](std::size_t q) {
        if (dash(q) || (at(q, u' ') && dash(q + 1))) {
            q += at(q, u' ') ? 2 : 1;
            return at(q, u' ') ? q + 1 : q;
        }
        return at(q, u' ') || at(q, u'.') ? q + 1 : q;
    };
    constexpr std::size_t npos = std::u16string_view::npos;
    using unicode::Word;
    if (p >= text.size() || !unicode::boundaryAt(text, p)) return PlaceMatch::nothing();
    std::size_t q = 0;
    if (const Word ssn = unicode::caselessWordAt(text, p, u"ssn"); ssn == Word::present) {
        q = p + 3;
    } else if (const Word social = unicode::caselessWordAt(text, p, u"social"); ssn == Word::unsure || social == Word::unsure) {
        return PlaceMatch::unsure();
    } else if (social == Word::present) {
        const std::size_t second = unicode::spacesEnd(text, p + 6);
        if (second == p + 6) return PlaceMatch::nothing();
        const Word security = unicode::caselessWordAt(text, second, u"security");
        if (security != Word::present) return security == Word::unsure ? PlaceMatch::unsure() : PlaceMatch::nothing();
        q = second + 8;
    } else {
        return PlaceMatch::nothing();
    }
    if (const std::size_t after = unicode::spacesEnd(text, q); after > q) {
        const Word number = unicode::caselessWordAt(text, after, u"number"), no = unicode::caselessWordAt(text, after, u"no"),
                   nr = unicode::caselessWordAt(text, after, u"nr");
        if (number == Word::present) {
            q = after + 6;
        } else if (no == Word::present || nr == Word::present) {
            q = after + 2 + (at(after + 2, u'.') ? 1 : 0);
        } else if (number == Word::unsure || no == Word::unsure || nr == Word::unsure) {
            return PlaceMatch::unsure();
        } else if (at(after, u'#')) {
            q = after + 1;
        }
    }
    q = unicode::spacesEnd(text, q);
    if (at(q, u':') || at(q, u'#') || at(q, u'=')) ++q;
    const std::size_t number = unicode::spacesEnd(text, q);
    q = unicode::digitsEnd(text, number, 3);
    if (q == npos) return PlaceMatch::nothing();
    q = unicode::digitsEnd(text, separator(q), 2);
    if (q == npos) return PlaceMatch::nothing();
    q = unicode::digitsEnd(text, separator(q), 4);
    if (q == npos || !unicode::boundaryAt(text, q)) return PlaceMatch::nothing();
    return PlaceMatch::match(number, q, q);
}

/// The labelled social security number expression's numbers in any text, as `labelledSSNAt`
/// reads each. None where a character may fold to an ASCII letter of the label.
std::optional<std::vector<TextRange>> labelledSSNMatches(std::u16string_view text) {
    if (holdsFoldHazard(text)) return std::nullopt;
    std::vector<TextRange> out;
    constexpr ASCIIRuns::CharacterClass noS{false, std::u16string_view(u"\x00RTrt\xFFFF", 6), u""};
    for (std::size_t p = 0;; ++p) {
#if defined(__SSE2__)
        // Both words open with "ssn" or "soc".
        p = ASCIIRuns::nextMaybeRoughly<0, 2>(
            text, p,
            [](__m128i here, __m128i next) {
                using namespace ASCIIRuns::bytes;
                const __m128i second = ahead<1>(here, next), third = ahead<2>(here, next);
                return _mm_and_si128(isLetter(here, 's'), _mm_or_si128(_mm_and_si128(isLetter(second, 's'), isLetter(third, 'n')),
                                                                       _mm_and_si128(isLetter(second, 'o'), isLetter(third, 'c'))));
            },
            [](const auto& at) {
                using namespace ASCIIRuns::lanes;
                const __m128i second = at(1), third = at(2);
                return _mm_and_si128(isLetter(at(0), u's'), _mm_or_si128(_mm_and_si128(isLetter(second, u's'), isLetter(third, u'n')),
                                                                          _mm_and_si128(isLetter(second, u'o'), isLetter(third, u'c'))));
            });
#endif
        p = ASCIIRuns::runEnd(text, p, noS);
        if (p >= text.size()) break;
        // No boundary holds inside a word of ASCII: the rest of it is passed over.
        if (p > 0 && isASCIIWord(text[p - 1])) {
            p = ASCIIRuns::runEnd(text, p, ASCIIRuns::word) - 1;
            continue;
        }
        if (const PlaceMatch match = labelledSSNAt(text, p); match.kind == PlaceMatch::Kind::found) {
            out.push_back(match.chosen);
            p = match.end - 1;
        }
    }
    return out;
}

/// The first one-time code expression's match at `p`: its words after a boundary, white space,
/// "is" or a colon where one stands, white space, then six to eight digits that a boundary follows.
PlaceMatch oneTimeCodeAt(std::u16string_view text, std::size_t p) {
    using unicode::Word;
    if (p >= text.size() || !unicode::boundaryAt(text, p)) return PlaceMatch::nothing();
    // Where the words from `p` end: 0 where none stand there, npos where only the expression
    // can tell.
    constexpr std::size_t none = 0, unsure = std::u16string_view::npos;
    const auto wordEnd = [&](std::size_t q, std::u16string_view word) {
        const Word read = unicode::caselessWordAt(text, q, word);
        return read == Word::present ? q + word.size() : read == Word::unsure ? unsure : none;
    };
    const auto labelEnd = [&]() -> std::size_t {
        switch (asciiLower(text[p])) {
        case u'c':
            return wordEnd(p, u"code");
        case u'v':
            return wordEnd(p, u"verification code");
        case u's':
            return wordEnd(p, u"security code");
        case u'2':
            return wordEnd(p, u"2fa");
        case u'o': {
            if (const std::size_t otp = wordEnd(p, u"otp"); otp != none) return otp;
            const std::size_t one = wordEnd(p, u"one");
            if (one == none || one == unsure) return one;
            if (one >= text.size() || (text[one] != u'-' && text[one] != u' ')) return none;
            const std::size_t time = wordEnd(one + 1, u"time ");
            if (time == none || time == unsure) return time;
            if (const std::size_t password = wordEnd(time, u"password"); password != none) return password;
            return wordEnd(time, u"code");
        }
        default:
            return text[p] >= 0x80 && foldsToASCIILetters(static_cast<char32_t>(unicode::at(text, p).c)) ? unsure : none;
        }
    };
    const std::size_t label = labelEnd();
    if (label == none) return PlaceMatch::nothing();
    if (label == unsure) return PlaceMatch::unsure();
    std::size_t q = unicode::spacesEnd(text, label);
    if (const Word is = unicode::caselessWordAt(text, q, u"is"); is == Word::present) {
        q += 2;
    } else if (is == Word::unsure) {
        return PlaceMatch::unsure();
    } else if (q < text.size() && text[q] == u':') {
        ++q;
    }
    const std::size_t code = unicode::spacesEnd(text, q);
    const auto [end, digits] = unicode::digitsFrom(text, code, 8);
    if (digits < 6 || digits > 8 || !unicode::boundaryAt(text, end)) return PlaceMatch::nothing();
    return PlaceMatch::match(code, end, end);
}

/// The first one-time code expression's codes,
/// (?i)\b(?:code|otp|verification code|security code|2fa|one[\- ]time (?:password|code))\s*(?:is|:)?\s*(\d{6,8})\b,
/// in any text. The words begin with different letters (or, for "otp" and "one", differ next),
/// and what follows them fits one way at most: white space, "is" or a colon where it stands,
/// white space, then six to eight digits that a boundary follows (a longer run has none inside).
/// None where a character near a code may fold to an ASCII letter of the words.
///
/// The codes are rarer than the words' letters, so the walk looks for them: a code is a whole
/// run of six to eight digits (no word ends in a digit, and white space, "is" and the colon hold
/// none), and the words end right before it, or before white space, "is" or a colon and white
/// space before it. Each place one of the words would start there is read from the words on,
/// from left to right, as the expression reads the text.
std::optional<std::vector<TextRange>> oneTimeCodeMatches(std::u16string_view text) {
    const auto spacesBegin = [&](std::size_t q) {
        while (q > 0) {
            const unicode::Read r = unicode::before(text, q);
            if (!unicode::isSpace(r.c)) break;
            q = r.next;
        }
        return q;
    };
    // The lengths of the words, which end where a code's white space begins.
    constexpr std::array<std::size_t, 4> wordLengths = {3, 4, 13, 17};
    std::vector<std::size_t> starts;
    const auto mayBegin = [](const ASCIIRuns::DigitBits& here, const ASCIIRuns::DigitBits& after, bool digitBefore) {
        return digitRunsMayBegin<6>(here, after, digitBefore);
    };
    ASCIIRuns::DigitBitWalk walk(text, mayBegin);
    for (DigitRun run = nextDigitRun(text, 0, walk); run.start < text.size(); run = nextDigitRun(text, run.end, walk)) {
        if (run.digits < 6 || run.digits > 8) continue;
        const std::size_t spaces = spacesBegin(run.start);
        // The words end at most two units before that white space (at "is" or a colon) and
        // the white space before those, and are no longer than 17 units however they are
        // written: a character there that may fold to an ASCII letter leaves the text to the
        // expression.
        std::size_t wordsEnd = spaces;
        if (spaces >= 1) wordsEnd = std::min(wordsEnd, spacesBegin(spaces - 1));
        if (spaces >= 2) wordsEnd = std::min(wordsEnd, spacesBegin(spaces - 2));
        const std::size_t reach = 2 * wordLengths.back();  // a character beyond the first plane takes two units
        const std::size_t near = wordsEnd >= reach ? wordsEnd - reach : 0;
        if (holdsFoldHazard(text.substr(near, run.start - near))) return std::nullopt;
        std::array<std::size_t, 3> ends = {spaces, 0, 0};
        if (spaces > 0 && text[spaces - 1] == u':') ends[1] = spacesBegin(spaces - 1);
        if (spaces >= 2 && unicode::caselessAt(text, spaces - 2, u"is")) ends[2] = spacesBegin(spaces - 2);
        // The places of a run start at most a word's length before the end of the run before
        // it, so each goes in among the last few kept: the starts stay in order, each once.
        // Every one of the words ends in "e", "p", "a" or "d": no place before another unit
        // can start words that end there (and none near the code folds to such a letter).
        for (const std::size_t end : ends) {
            if (end == 0) continue;
            if (const char16_t last = asciiLower(text[end - 1]); last != u'e' && last != u'p' && last != u'a' && last != u'd') continue;
            for (auto length = wordLengths.rbegin(); length != wordLengths.rend(); ++length) {
                if (end < *length) continue;
                const std::size_t place = end - *length;
                auto at = starts.end();
                while (at != starts.begin() && *(at - 1) > place) --at;
                if (at == starts.begin() || *(at - 1) != place) starts.insert(at, place);
            }
        }
    }
    std::vector<TextRange> out;
    std::size_t past = 0;
    for (const std::size_t p : starts) {
        if (p < past) continue;
        const PlaceMatch match = oneTimeCodeAt(text, p);
        if (match.kind == PlaceMatch::Kind::unsure) return std::nullopt;
        if (match.kind == PlaceMatch::Kind::found) {
            out.push_back(match.chosen);
            past = match.end;
        }
    }
    return out;
}

/// The codes of the one-time code expression that names the code after it,
/// (?i)\b(?:[A-Z]-)?(\d{4,8})\s+is\s+your\b(?:[ \t]+[\w\-]+){0,4}?[ \t]+(?:code|otp|pin|passcode|password)\b,
/// in any text without a character that folds to an ASCII letter. A letter and a hyphen before
/// the code change nothing that is replaced: where a match takes them, one without them starts
/// right after the hyphen (a boundary holds there) and ends alike. So a match starts at a run of
/// digits that a boundary opens, and each part after it fits one way at most: the whole run of
/// four to eight digits, white space, "is", white space, "your", then blanks and a code word that
/// a boundary ends, or blanks and a whole run of word characters and hyphens, at most four times.
/// Where the match of the named code expression whose code ends at `q` ends: 0 where none does,
/// npos where only the expression can tell (a character after the code that it may read as an
/// ASCII letter of the words).
std::size_t namedCodeEnd(std::u16string_view text, std::size_t q) {
    constexpr std::size_t mostWords = 4, unsure = std::u16string_view::npos;
    constexpr ASCIIRuns::CharacterClass blank{false, u"", u" \t"};
    using unicode::Word;
    const auto wordEnd = [&](std::size_t r) {
        while (r < text.size()) {
            const unicode::Read read = unicode::at(text, r);
            if (read.c != u'-' && !unicode::isWord(read.c)) break;
            r = read.next;
        }
        return r;
    };
    const auto codeWordEnd = [&](std::size_t r) -> std::size_t {
        for (const std::u16string_view word : {std::u16string_view(u"code"), std::u16string_view(u"otp"), std::u16string_view(u"pin"),
                                               std::u16string_view(u"passcode"), std::u16string_view(u"password")}) {
            const Word read = unicode::caselessWordAt(text, r, word);
            if (read == Word::unsure) return unsure;
            if (read == Word::present && unicode::boundaryAt(text, r + word.size())) return r + word.size();
        }
        return 0;
    };
    std::size_t after = unicode::spacesEnd(text, q);
    if (after == q) return 0;
    if (const Word is = unicode::caselessWordAt(text, after, u"is"); is != Word::present) return is == Word::unsure ? unsure : 0;
    q = after + 2;
    after = unicode::spacesEnd(text, q);
    if (after == q) return 0;
    if (const Word your = unicode::caselessWordAt(text, after, u"your"); your != Word::present) return your == Word::unsure ? unsure : 0;
    q = after + 4;
    for (std::size_t words = 0;; ++words) {
        after = ASCIIRuns::runEnd(text, q, blank);
        if (after == q) return 0;
        if (const std::size_t end = codeWordEnd(after); end != 0) return end;
        if (words == mostWords) return 0;
        q = wordEnd(after);
        if (q == after) return 0;
    }
}

/// The named code expression's match at `p`: a boundary, a letter and a hyphen where they stand
/// (a letter that may fold to an ASCII one leaves it to the expression), then a whole run of
/// four to eight digits and the words after it.
PlaceMatch namedCodeAt(std::u16string_view text, std::size_t p) {
    if (p >= text.size() || !unicode::boundaryAt(text, p)) return PlaceMatch::nothing();
    std::size_t code = p;
    const unicode::Read first = unicode::at(text, p);
    if (!unicode::isDigit(first.c)) {
        if (first.next >= text.size() || text[first.next] != u'-') return PlaceMatch::nothing();
        if (first.c >= 0x80) return foldsToASCIILetters(static_cast<char32_t>(first.c)) ? PlaceMatch::unsure() : PlaceMatch::nothing();
        if (asciiLower(static_cast<char16_t>(first.c)) < u'a' || asciiLower(static_cast<char16_t>(first.c)) > u'z') return PlaceMatch::nothing();
        code = first.next + 1;
    }
    const auto [end, digits] = unicode::digitsFrom(text, code, 8);
    if (digits < 4 || digits > 8) return PlaceMatch::nothing();
    const std::size_t matchEnd = namedCodeEnd(text, end);
    if (matchEnd == std::u16string_view::npos) return PlaceMatch::unsure();
    return matchEnd == 0 ? PlaceMatch::nothing() : PlaceMatch::match(code, end, matchEnd);
}

std::vector<TextRange> namedCodesIn(std::u16string_view text) {
    constexpr std::size_t fewest = 4, most = 8;
    std::vector<TextRange> out;
    const auto mayBegin = [](const ASCIIRuns::DigitBits& here, const ASCIIRuns::DigitBits& after, bool digitBefore) {
        return digitRunsMayBegin<4>(here, after, digitBefore);
    };
    ASCIIRuns::DigitBitWalk walk(text, mayBegin);
    for (DigitRun run = nextDigitRun(text, 0, walk); run.start < text.size();) {
        std::size_t next = run.end;
        if (run.digits >= fewest && run.digits <= most && unicode::boundaryAt(text, run.start)) {
            // Beyond ASCII the text holds no character that folds to an ASCII letter, so the
            // words' end is never left to the expression.
            if (const std::size_t end = namedCodeEnd(text, run.end); end != 0 && end != std::u16string_view::npos) {
                out.push_back(TextRange{run.start, run.end - run.start});
                next = end;
            }
        }
        run = nextDigitRun(text, next, walk);
    }
    return out;
}

std::optional<std::vector<TextRange>> namedCodeMatches(std::u16string_view text) {
    if (holdsFoldHazard(text)) return std::nullopt;
    return namedCodesIn(text);
}

/// The bearer token expression's tokens, (?i)\bbearer\s+((?!\[?REDACTED\b)[A-Za-z0-9_\-\.=~+/]{16,}),
/// in any text: white space, then the run of the token's characters, which a marker's word
/// must not open. None where a character may fold to an ASCII letter.
/// The bearer token expression's match at `p`. A character after the token that may fold to an
/// ASCII letter may go on with it, for the expression.
PlaceMatch bearerTokenAt(std::u16string_view text, std::size_t p) {
    constexpr ASCIIRuns::CharacterClass tokenCharacter{true, u"09", u"_-.=~+/"};
    if (p >= text.size() || !unicode::boundaryAt(text, p)) return PlaceMatch::nothing();
    if (const unicode::Word word = unicode::caselessWordAt(text, p, u"bearer"); word != unicode::Word::present)
        return word == unicode::Word::unsure ? PlaceMatch::unsure() : PlaceMatch::nothing();
    const std::size_t token = unicode::spacesEnd(text, p + 6);
    if (token == p + 6) return PlaceMatch::nothing();
    if (unicode::caselessAt(text, token, u"redacted") && unicode::boundaryAt(text, token + 8)) return PlaceMatch::nothing();
    const std::size_t end = ASCIIRuns::runEnd(text, token, tokenCharacter);
    if (end < text.size() && text[end] >= 0x80 && foldsToASCIILetters(static_cast<char32_t>(unicode::at(text, end).c))) return PlaceMatch::unsure();
    if (end - token < 16) return PlaceMatch::nothing();
    return PlaceMatch::match(token, end, end);
}

std::optional<std::vector<TextRange>> bearerTokenMatches(std::u16string_view text) {
    // The token's characters are judged where it ends; the words only where such a character
    // may be read in them.
    static const bool wordsFold = foldsIntoWord(u"bearer") || foldsIntoWord(u"redacted");
    if (wordsFold && holdsFoldHazard(text)) return std::nullopt;
    std::vector<TextRange> out;
    constexpr ASCIIRuns::CharacterClass noB{false, std::u16string_view(u"\x00" u"ACac\xFFFF", 6), u""};
    for (std::size_t p = 0;; ++p) {
#if defined(__SSE2__)
        p = ASCIIRuns::nextMaybeRoughly<0, 2>(
            text, p,
            [](__m128i here, __m128i next) {
                using namespace ASCIIRuns::bytes;
                return _mm_and_si128(isLetter(here, 'b'), isLetter(ahead<1>(here, next), 'e'));
            },
            [](const auto& at) {
                using namespace ASCIIRuns::lanes;
                return _mm_and_si128(isLetter(at(0), u'b'), _mm_and_si128(isLetter(at(1), u'e'), isLetter(at(2), u'a')));
            });
#endif
        p = ASCIIRuns::runEnd(text, p, noB);
        if (p >= text.size()) break;
        const PlaceMatch match = bearerTokenAt(text, p);
        if (match.kind == PlaceMatch::Kind::unsure) return std::nullopt;
        if (match.kind == PlaceMatch::Kind::found) {
            out.push_back(match.chosen);
            p = match.end - 1;
        }
    }
    return out;
}

/// The hyphenated social security number expression's match at `start`, (?<!\d-)(?<!\d)\d{3}-\d{2}-\d{4}(?!-?\d),
/// in any text, read as `hyphenatedSSNMatchesInASCII` reads ASCII, with digits of any script
/// (a character beyond the first plane is one): every match has its first hyphen three digits
/// in, so each hyphen is judged by the characters around it, from left to right.
PlaceMatch hyphenatedSSNAt(std::u16string_view text, std::size_t start) {
    constexpr std::size_t npos = std::u16string_view::npos;
    const auto hyphen = [&](std::size_t q) { return q < text.size() && text[q] == u'-'; };
    const auto digitAt = [&](std::size_t q) { return q < text.size() && unicode::isDigit(unicode::at(text, q).c); };
    const auto digitBefore = [&](std::size_t q) { return q > 0 && unicode::isDigit(unicode::before(text, q).c); };
    const std::size_t first = unicode::digitsEnd(text, start, 3);
    if (first == npos || !hyphen(first)) return PlaceMatch::nothing();
    const std::size_t second = unicode::digitsEnd(text, first + 1, 2);
    if (second == npos || !hyphen(second)) return PlaceMatch::nothing();
    const std::size_t end = unicode::digitsEnd(text, second + 1, 4);
    if (end == npos) return PlaceMatch::nothing();
    if (digitBefore(start) || (start > 0 && hyphen(start - 1) && digitBefore(start - 1))) return PlaceMatch::nothing();
    if (digitAt(end) || (hyphen(end) && digitAt(end + 1))) return PlaceMatch::nothing();
    return PlaceMatch::match(start, end, end);
}

/// The hyphenated social security number expression's matches in any text, each read by
/// `hyphenatedSSNAt` from three digits before a hyphen.
std::optional<std::vector<TextRange>> hyphenatedSSNMatches(std::u16string_view text) {
    constexpr std::size_t npos = std::u16string_view::npos;
    const auto digitBefore = [&](std::size_t q) { return q > 0 && unicode::isDigit(unicode::before(text, q).c); };
    // The next hyphen with what may be digits on either side.
    const auto nextHyphen = [&](std::size_t p) {
#if defined(__SSE2__)
        // The lanes read the unit before each place: the first unit, where it is no hyphen, is
        // passed over here, so that the search from the text's start is the lanes' too.
        if (p == 0 && !text.empty() && text[0] != u'-') p = 1;
        p = ASCIIRuns::nextMaybeRoughly<1, 1>(
            text, p, [](__m128i here, __m128i) { return _mm_cmpeq_epi8(here, _mm_set1_epi8('-')); },
            [](const auto& at) {
                using namespace ASCIIRuns::lanes;
                const __m128i hyphen = is(at(0), u'-');
                if (_mm_movemask_epi8(hyphen) == 0) return hyphen;
                return _mm_and_si128(hyphen, _mm_and_si128(mayBeDigit(at(-1)), mayBeDigit(at(1))));
            });
#endif
        return text.find(u'-', p);
    };
    std::vector<TextRange> out;
    for (std::size_t p = nextHyphen(0); p != npos; p = nextHyphen(p + 1)) {
        // Three digits before the hyphen.
        std::size_t start = p;
        for (int k = 0; k < 3 && start != npos; ++k) {
            if (!digitBefore(start)) {
                start = npos;
            } else {
                start = unicode::before(text, start).next;
            }
        }
        if (start == npos || (!out.empty() && start < out.back().end())) continue;
        const PlaceMatch match = hyphenatedSSNAt(text, start);
        if (match.kind != PlaceMatch::Kind::found) continue;
        out.push_back(match.chosen);
        p = match.end - 1;  // its second hyphen starts no match
    }
    return out;
}

/// The grouped national number expression's match at `p`,
/// (?<!\d[ \-])(?<!\d)[2-9]\d{3}[ \-]\d{4}[ \-]\d{4}(?![ \-]?\d), in any text, read as
/// `groupedNationalNumberMatchesInASCII` reads ASCII, with digits of any script after the
/// first (a character beyond the first plane is one): each place that opens with 2 to 9 is
/// judged by the characters at and around it, from left to right.
PlaceMatch groupedNationalNumberAt(std::u16string_view text, std::size_t p) {
    constexpr std::size_t npos = std::u16string_view::npos;
    const auto separator = [&](std::size_t q) { return q < text.size() && (text[q] == u' ' || text[q] == u'-'); };
    const auto digitAt = [&](std::size_t q) { return q < text.size() && unicode::isDigit(unicode::at(text, q).c); };
    const auto digitBefore = [&](std::size_t q) { return q > 0 && unicode::isDigit(unicode::before(text, q).c); };
    const auto group = [&](std::size_t q, std::size_t count) {
        return separator(q) ? unicode::digitsEnd(text, q + 1, count) : npos;
    };
    if (p >= text.size() || text[p] < u'2' || text[p] > u'9') return PlaceMatch::nothing();
    if (digitBefore(p) || (p > 0 && separator(p - 1) && digitBefore(p - 1))) return PlaceMatch::nothing();
    std::size_t end = unicode::digitsEnd(text, p + 1, 3);
    if (end != npos) end = group(end, 4);
    if (end != npos) end = group(end, 4);
    if (end == npos || digitAt(end) || (separator(end) && digitAt(end + 1))) return PlaceMatch::nothing();
    return PlaceMatch::match(p, end, end);
}

/// The grouped national number expression's matches in any text, as `groupedNationalNumberAt`
/// reads each.
std::optional<std::vector<TextRange>> groupedNationalNumberMatches(std::u16string_view text) {
    std::vector<TextRange> out;
    // What is not an ASCII digit from 2 to 9 is passed over in runs.
    constexpr ASCIIRuns::CharacterClass noOpening{false, std::u16string_view(u"\x00" u"1:\xFFFF", 4), u""};
    // Where such a chain begins at a digit that no ASCII digit comes before.
    const auto opening = [](const ASCIIRuns::DigitBits& here, const ASCIIRuns::DigitBits& after, bool digitBefore) {
        return here.digits & ~(here.digits << 1 | std::uint64_t{digitBefore}) & digitChainsMayBegin(here, after, digitBefore);
    };
    ASCIIRuns::DigitBitWalk chains(text, opening);
    for (std::size_t p = 0;; ++p) {
        p = chains.next(p);
        p = ASCIIRuns::runEnd(text, p, noOpening);
        if (p >= text.size()) break;
        if (const PlaceMatch match = groupedNationalNumberAt(text, p); match.kind == PlaceMatch::Kind::found) {
            out.push_back(match.chosen);
            p = match.end - 1;
        }
    }
    return out;
}

/// The card security code expression's match at `p`,
/// (?i)\b(?:cvv2?|cvc2?|card\s+security\s+code)\s*[:#]?\s*(\d{3,4})\b: its words after a
/// boundary (the "2" taken first and then not), white space, a colon or number sign where one
/// stands, white space, then four digits or three that a boundary follows.
PlaceMatch securityCodeAt(std::u16string_view text, std::size_t p) {
    using unicode::Word;
    if (p >= text.size() || !unicode::boundaryAt(text, p)) return PlaceMatch::nothing();
    const auto codeAfter = [&](std::size_t q) -> std::optional<PlaceMatch> {
        q = unicode::spacesEnd(text, q);
        if (q < text.size() && (text[q] == u':' || text[q] == u'#')) q = unicode::spacesEnd(text, q + 1);
        for (const std::size_t digits : {std::size_t{4}, std::size_t{3}}) {
            const std::size_t end = unicode::digitsEnd(text, q, digits);
            if (end != std::u16string_view::npos && unicode::boundaryAt(text, end)) return PlaceMatch::match(q, end, end);
        }
        return std::nullopt;
    };
    // Where the first two units are ASCII, they tell the words apart: "cv" or "ca", in either case.
    const bool asciiStart = p + 1 < text.size() && text[p] < 0x80 && text[p + 1] < 0x80;
    if (asciiStart && (asciiLower(text[p]) != u'c' || (asciiLower(text[p + 1]) != u'v' && asciiLower(text[p + 1]) != u'a')))
        return PlaceMatch::nothing();
    const bool mayBeCv = !asciiStart || asciiLower(text[p + 1]) == u'v';
    const Word cvv = mayBeCv ? unicode::caselessWordAt(text, p, u"cvv") : Word::absent;
    const Word cvc = mayBeCv ? unicode::caselessWordAt(text, p, u"cvc") : Word::absent;
    if (cvv == Word::present || cvc == Word::present) {
        if (p + 3 < text.size() && text[p + 3] == u'2')
            if (const std::optional<PlaceMatch> match = codeAfter(p + 4)) return *match;
        return codeAfter(p + 3).value_or(PlaceMatch::nothing());
    }
    const Word card = unicode::caselessWordAt(text, p, u"card");
    if (cvv == Word::unsure || cvc == Word::unsure || card == Word::unsure) return PlaceMatch::unsure();
    if (card == Word::absent) return PlaceMatch::nothing();
    std::size_t q = p + 4;
    for (const std::u16string_view word : {std::u16string_view(u"security"), std::u16string_view(u"code")}) {
        const std::size_t next = unicode::spacesEnd(text, q);
        if (next == q) return PlaceMatch::nothing();
        const Word read = unicode::caselessWordAt(text, next, word);
        if (read != Word::present) return read == Word::unsure ? PlaceMatch::unsure() : PlaceMatch::nothing();
        q = next + word.size();
    }
    return codeAfter(q).value_or(PlaceMatch::nothing());
}

/// The matches of the begin-line rule for a private key whose block is cut off in ASCII text:
/// an armour line, then lines of headers ("Name: value"), of Base64 (eight characters or more)
/// or blank, each after a line break. Nothing follows the repeat in the expression, so each line
/// takes the first of the three that fits (the header only where a colon ends its first run of
/// name characters), and the block ends before the first line break not followed that way.
std::vector<TextRange> cutOffPrivateKeyMatchesInASCII(std::u16string_view text) {
    constexpr std::u16string_view begin = u"-----BEGIN ";
    constexpr ASCIIRuns::CharacterClass headerName{true, u"09", u"-"};
    constexpr ASCIIRuns::CharacterClass base64{true, u"09", u"+/="};
    constexpr ASCIIRuns::CharacterClass blank{false, u"", u" \t"};
    std::vector<TextRange> out;
    for (std::size_t p = text.find(begin); p != std::u16string_view::npos;) {
        if (!isPrivateKeyArmour(text, p, begin.size())) {
            p = text.find(begin, p + 1);
            continue;
        }
        // The armour's own end: its five hyphens after the run of key-type characters.
        std::size_t end = p + begin.size();
        while (end < text.size() && ((text[end] >= u'A' && text[end] <= u'Z') || (text[end] >= u'0' && text[end] <= u'9') || text[end] == u' ')) {
            ++end;
        }
        end += 5;
        for (;;) {
            std::size_t q = ASCIIRuns::runEnd(text, end, blank);
            if (q < text.size() && text[q] == u'\r' && q + 1 < text.size() && text[q + 1] == u'\n') ++q;
            if (q >= text.size() || text[q] != u'\n') break;
            ++q;
            const std::size_t name = ASCIIRuns::runEnd(text, q, headerName);
            if (name > q && name < text.size() && text[name] == u':') {
                end = std::min(text.find(u'\n', name), text.size());
                continue;
            }
            const std::size_t key = ASCIIRuns::runEnd(text, q, base64);
            end = key - q >= 8 ? key : ASCIIRuns::runEnd(text, q, blank);
        }
        out.push_back(TextRange{p, end - p});
        p = text.find(begin, end);
    }
    return out;
}

// ---- Password and PIN labels, built from the language table.

/// A label or word of the table as an expression: any white space (`gap`) between its words and
/// either apostrophe where it has one.
std::string labelExpression(std::string_view word, std::string_view gap) {
    std::string out;
    for (const char c : word) {
        const auto u = static_cast<unsigned char>(c);
        if (c == ' ') {
            out += gap;
        } else if (c == '\'') {
            out += "(?:'|\u2019)";
        } else if (u >= 0x80 || c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            out += c;
        } else {
            out += '\\';
            out += c;
        }
    }
    return out;
}

/// The words as alternatives, each once, the longest first.
std::string alternativesOf(std::vector<std::string_view> words, std::string_view gap = R"re(\s+)re") {
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    std::stable_sort(words.begin(), words.end(), [](std::string_view x, std::string_view y) { return x.size() > y.size(); });
    std::string out;
    for (const std::string_view word : words) {
        if (!out.empty()) out += '|';
        out += labelExpression(word, gap);
    }
    return out;
}

/// The words as alternatives, those that begin with the same character behind it once: the
/// search then compares a text's character with each first character once, not with every
/// word (a list of many hundred words is otherwise read word by word at each place). A word
/// whose first character folds to more than one, or is a space or an apostrophe, stands alone.
std::string alternativesByFirstCharacter(std::vector<std::string_view> words, std::string_view gap = R"re(\s+)re") {
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
    std::map<std::string, std::vector<std::string_view>> byFirst;
    std::vector<std::string_view> alone;
    for (const std::string_view word : words) {
        const auto lead = static_cast<unsigned char>(word.empty() ? 0 : word[0]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        const std::string_view first = word.substr(0, std::min(length, word.size()));
        if (word.empty() || first == " " || first == "'" || CaseFolding::folded(first).size() != 1 || CaseFolding::folded(first)[0] >= 0xD800) {
            alone.push_back(word);
        } else {
            byFirst[std::string(first)].push_back(word.substr(first.size()));
        }
    }
    std::string out = alternativesOf(alone, gap);
    for (auto& [first, rests] : byFirst) {
        // A word of the one character: the empty rest, after the others.
        const bool whole = std::erase(rests, std::string_view()) > 0;
        if (!out.empty()) out += '|';
        out += labelExpression(first, gap);
        if (!rests.empty()) out += "(?:" + alternativesOf(rests, gap) + (whole ? "|)" : ")");
    }
    return out;
}

/// What the table gives for one kind of label, gathered over every language.
struct LabelWords {
    std::vector<std::string_view> apart, glued, copulas, particles, ordinary;
};

LabelWords labelWords(std::vector<std::string_view> PasswordLabels::Language::*labels) {
    LabelWords out;
    for (const PasswordLabels::Language& language : PasswordLabels::languages()) {
        auto& into = language.wordsApart ? out.apart : out.glued;
        into.insert(into.end(), (language.*labels).begin(), (language.*labels).end());
        out.copulas.insert(out.copulas.end(), language.copulas.begin(), language.copulas.end());
        out.particles.insert(out.particles.end(), language.particles.begin(), language.particles.end());
        out.ordinary.insert(out.ordinary.end(), language.ordinary.begin(), language.ordinary.end());
    }
    return out;
}

/// A label: one that starts a word, or is glued to the word before it with a capital
/// ("alicePassword"), or one of a script written without spaces anywhere.
/// With `gluedAlso`, one more place where a label that starts a word may begin.
std::string labelsExpression(const LabelWords& words, std::string_view gap = R"re(\s+)re", std::string_view gluedAlso = {}) {
    return "(?:(?:\\b|(?<=(?-i:[a-z]))(?=(?-i:[A-Z]))" + (gluedAlso.empty() ? std::string() : "|" + std::string(gluedAlso)) + ")(?:" +
           alternativesByFirstCharacter(words.apart, gap) + ")|(?:" + alternativesByFirstCharacter(words.glued, gap) + "))";
}

/// White space that breaks no line (a tab or a space separator): what stands between the words
/// of a describing phrase, which is read on the value's line only ("mar an gcéanna" is one
/// phrase, "mar" and then a line that opens with "an gcéanna" is a value).
constexpr std::string_view spaceWithinLine = R"re(\h+)re";

/// Not a word that describes the password instead of giving it: the word then ends the value
/// (sentence punctuation aside), or with `wordStart` it is only where the value starts.
std::string notOrdinary(const LabelWords& words, bool wordStart = false) {
    return "(?!(?:" + alternativesByFirstCharacter(words.ordinary, spaceWithinLine) + (wordStart ? ")\\b)" : R"re()[.!?]?(?![^\s"',;])))re");
}

/// A quantity where a value would stand: a number and the word of its unit after a space, after
/// up to three words that say what is counted or how ("12 characters", "12/12 tests", "in 14
/// days", "minimum 8 characters", "at least 12 characters", "mínimo de 8 caracteres").
std::string quantity() {
    return R"re((?:[^\W\d_]+[ \t]+){0,3}\d{1,4}(?:[.,/:]\d{1,4})?(?:[ \t]*(?:-|–|—|~|～)[ \t]*\d{1,4})?[ \t]+[^\W\d_])re";
}

/// The end of a value, sentence punctuation aside.
constexpr std::string_view valueEnds = R"re([.!?]?(?![^\s"',;]))re";

/// Ordinary values where a value would stand, each the whole value: a date ("2027-01-15",
/// "31.12.2026", "14/02/2027"); a truth value, an empty one, a switch or a form's answer, as
/// settings, code and forms write them ("true", "null", "undef", "off", "yes", "oui", "sí", "нет"); a mark that no value is given
/// ("n/a", "TBD", see `hint::noValueMarks`); a number written as a quantity (see `hint::amount`:
/// "12.50", "0/31", "100%", "€12.50", but never a run of digits alone, "482913"); and, after a label
/// glued to the word before it with a capital ("passwordLength", "maxPasswordAge": names in code),
/// a number alone, which there is a setting's count.
constexpr std::string_view truthWords = R"re((?:true|false|null|nil|none|undefined|undef|off|yes|oui|non|sí|sim|não|nao|tak|nie|nein|nej|nei|evet|hayır|hayir|нет|да))re";
std::string plainValue() {
    const std::string ends(valueEnds);
    return R"re((?:\d{4}[\-./]\d{1,2}[\-./]\d{1,2}|\d{1,2}[\-./]\d{1,2}[\-./](?:\d{4}|\d{2}))(?:[T ]\d{1,2}:\d{2}(?::\d{2})?Z?)?)re" +
           ends +
           "|" + std::string(truthWords) + ends +
           "|(?:" + alternativesOf({std::begin(hint::noValueMarks), std::end(hint::noValueMarks)}) + ")" + ends +
           R"re(|(?:\$|€|£|¥)?(?:\d{1,4}(?:[.,]\d{1,3}|/\d{1,4})|\d{1,3}(?:[.,]\d{1,3})?%))re" + ends +
           R"re(|(?=\d)(?<=(?-i:[a-z][A-Z])[^\W\d_]{0,40}(?:["']\]?)?[ \t]{0,4}(?::=|=>|[:=]|：)[ \t]{0,4})\d{1,10}(?:[.,]\d{1,4})?)re" + ends;
}

/// Another password told in a sentence where a value's words go on (see `hint::passwordToldAt`):
/// an article or a possessive or none, an English label, "is" or "was", then something on the
/// line. Read in the case-insensitive expressions of the password rules.
std::string passwordTold() {
    const PasswordLabels::Language& english = PasswordLabels::languages().front();
    return "(?:(?:" + alternativesByFirstCharacter({std::begin(hint::passwordOpenersAhead), std::end(hint::passwordOpenersAhead)}) + ")[ \\t]+)?(?:" +
           alternativesByFirstCharacter(english.passwordLabels) + ")[ \\t]+(?:" + alternativesOf(english.copulas) + ")(?=[ \\t:]|：)[ \\t]*\\S";
}

/// Words that close a message rather than give a value, in lower case ("… [girasol] thanks").
constexpr std::string_view closingWords[] = {"thanks", "thx",  "ty",      "cheers", "bye",    "danke",   "merci", "gracias", "grazie",
                                             "obrigado", "obrigada", "ciao", "tschüss", "dank", "tack", "takk", "kiitos", "dzięki", "děkuji",
                                             "спасибо", "btw"};

const std::string& pointerValue();
const std::string& pointerPhrase();
/// What stands right before the value of a command line's password option: "-p" after a blank,
/// with the value glued to it or after blanks, or a long option and its equals sign, glued to
/// the value. The key rule reads "-p" only where a command takes a password in it.
constexpr std::string_view optionBeforeValue = R"re((?-i:[ \t]-p|[ \t]-p[ \t]{1,8}|(?<![\w\-])--[A-Za-z0-9\-]{1,60}=))re";
/// A word that stands for the value in a command's usage or help rather than giving it: a
/// password key word or a run of x ("sshpass -p password ssh host", "--password=PASSWORD  Password
/// to use", "mysql -pxxx db"), after which words are a hint as after any key.
constexpr std::string_view optionPlaceholder = R"re((?:password|passwd|passphrase|pwd|pass|x{3,})(?![^\s"',;]))re";

/// Not a hint about the password where a value would stand: words with no digit or symbol that
/// a password carries, up to the end of the line or sentence ("see below", "siehe unten", "voir
/// ci-dessous") or up to another password told after them, or a length range and its unit after
/// a space ("8-64 characters") or a unit of a script written without spaces ("8–16位字符").
/// Soft hyphens and combining marks that open the value are not read: after them the hint is
/// read as it stands, and fewer than three characters are no value ("\u00ADtrue", "\u0301x9").
/// Nor are one or two signs that open it, the label's sign typed twice ("PW:=:12.50",
/// "PW：：n/a"): an ordinary value after them (`plainValue`) is one after a single sign, and so
/// are fewer than three characters ("PW:=:12"). Words after them are read as a value ("PW:=:dsky
/// thanks"): a value and a word of chat after it look the same as a hint of words; but not words
/// that send the reader elsewhere (`pointerValue`: "PW:=:see below"), which no value opens. So
/// are words glued to a sign of two marks, as code writes a value ("pw:=dsky thanks",
/// "pw=>girasol bis morgen"), but for those ("pw=>see below") and a hint of two words whose
/// second closes no message ("Hasło:=bez zmian", "Password=>ask IT"), read as after a colon.
/// Words that send the reader elsewhere end at a tab too, as a table's cell does ("Password:
/// see below\t# rotate").
/// With `oneArgument`, words are no hint where a command's password option stands right before
/// them (`optionBeforeValue`: "mysql -psunflower shop", "docker login -u bob -p sunflower
/// registry.example.com", "--password=sunflower registry.example.com"): the option takes one
/// argument, and what follows it is the rest of the command line.
/// Words in brackets, as `hint::bracketedWords` reads them: an opening bracket, two words at
/// least apart by blanks (a comma or a semicolon may end a word before them), none before another
/// password told in a sentence, then blanks and the closing bracket. Read in the
/// case-insensitive expressions of the key and label rules.
const std::string& bracketedHintWords() {
    static const std::string expression = [] {
        const std::string& word = hint::wordExpression();
        return "\\(" + word + "(?:[,;]?[ \\t]+(?!" + passwordTold() + ")" + word + ")" + hint::laterWordsRepeat() + "[ \\t]*\\)";
    }();
    return expression;
}

std::string notHint(bool oneArgument = false) {
    const std::string& word = hint::wordExpression();
    const std::string unread = R"re([\u00AD\p{Mn}\p{Me}])re";
    // No password told after the first word or later: words before one are not at the end.
    std::string closing;
    for (const std::string_view w : closingWords) closing += (closing.empty() ? "" : "|") + std::string(w);
    // Read inside the lookahead of the words that send the reader elsewhere, with no counted
    // repeat nor lookaround of its own but the closing word's: each adds to what every step of a
    // match keeps, and a long run of words after a key would exhaust the match's stack. Its sets
    // of letters are read as they stand (see `bareValue`), which costs less where the rules are
    // compiled.
    const std::string twoWordsWord = R"re((?-i:[^\W\d_]+)(?:-(?-i:[^\W\d_]+))?)re";
    const std::string twoWords = twoWordsWord + "[ \\t]+(?!(?:" + closing + ")\\b)" + twoWordsWord + R"re([ \t]*(?:[.!?)]|…|[:;]-?\)|[\n\v\f\r\u0085\u2028\u2029,;]|$))re";
    return "(?!" + unread + R"re(+[^\s"',;]{0,2}(?![^\s"',;]))re" + "|(?:[:=]|：){1,2}(?:[^\\s\"',;]{0,2}(?![^\\s\"',;])|" + plainValue() + "|" + pointerValue() + ")|" +
           unread + "*(?:" + (oneArgument ? "(?:(?<!" + std::string(optionBeforeValue) + ")|(?=" + std::string(optionPlaceholder) + "))" : std::string()) + "(?:(?<!:=|：=|=>)|(?=" + pointerValue() + "|" + twoWords + "))" + hint::firstWordExpression() + "(?:[ \\t]+(?!" + passwordTold() + ")" + word + ")" + hint::laterWordsRepeat() + R"re([ \t]*(?:[.!?)]|…|[:;]-?\)|(?=[\n\v\f\r\u0085\u2028\u2029,;]|$))|)re" +
           // Words in brackets (see `hint::bracketedWords`), but right after such an option,
           // whose one argument their first word is.
           (oneArgument ? "(?:(?<!" + std::string(optionBeforeValue) + ")|(?=" + std::string(optionPlaceholder) + "))" : std::string()) + "(?<!:=|：=|=>)" + bracketedHintWords() + R"re(|\d{1,3}[ \t]*(?:-|–|—|~|～)[ \t]*\d{1,3}(?!\d)(?:[ \t]+[^\W\d_]|位|个|個|字|文字|桁|자))re" +
           "|" + quantity() + "|" + plainValue() + "|" + unread + "*" + pointerPhrase() + "))";
}

/// Not a phrase that sends the reader elsewhere in a guillemet or typographic quote glued to its
/// words ("„siehe unten“", "‚siehe unten‘", "«voir ci-dessous»", "“see below”"): its words are
/// read as without the quote (see `pointerPhrase`), and the closing mark ends them as the end of
/// the sentence does. A quote glued to one word holds a value; so does one glued to other words,
/// as before.
const std::string& notQuotedPointer() {
    static const std::string expression = [] {
        const std::string& word = hint::wordExpression();
        return "(?!(?:«|‹|“|„|‚)(?:(?=(?:" + alternativesOf({std::begin(hint::pointerWords), std::end(hint::pointerWords)}) + ")[ \\t])" + word + "|(?:" +
               alternativesOf({std::begin(hint::pointerAbbreviations), std::end(hint::pointerAbbreviations)}) + ")\\.)(?:[ \\t]+" + word + ")" +
               hint::laterWordsRepeat() + "[ \\t]*(?:[.!?]|…)?(?:»|›|”|“|‘))";
    }();
    return expression;
}

/// Joining words of two words that tell what the password will be or is from now on, read as
/// one joining word ("the password will be …", "Passwort ist jetzt …", "la password è ora …"),
/// the English ones first; after every other one the value must look made up. Kept apart from
/// the table's joining words, which the PIN rule reads too. Their words hold letters of Latin-1
/// and Latin Extended-A only.
constexpr std::string_view twoWordJoins[] = {
    "will be", "is now", "will become",
    "ist jetzt", "ist nun", "wird jetzt", "wird nun", "lautet jetzt", "lautet nun",
    "est maintenant", "est d\u00E9sormais", "sera d\u00E9sormais", "va \u00EAtre",
    "es ahora", "ahora es", "ser\u00E1 ahora",
    "\u00E8 ora", "\u00E8 adesso", "sar\u00E0 ora",
    "agora \u00E9", "ser\u00E1 agora",
    "is nu", "wordt nu", "er nu", "bliver nu", "er n\u00E5", "blir n\u00E5", "\u00E4r nu", "blir nu",
    "jest teraz", "to teraz", "b\u0119dzie teraz",
    "je te\u010F", "je nyn\u00ED", "bude nyn\u00ED", "bude te\u010F"};
constexpr std::size_t englishTwoWordJoinCount = 2;

/// The English joining words of two words.
std::vector<std::string_view> englishTwoWordJoins() { return {std::begin(twoWordJoins), std::begin(twoWordJoins) + englishTwoWordJoinCount}; }

/// A joining word of two words that opens at `q`: where it ends (npos: none stands there),
/// whether it is English, and whether the text leaves it unsure (white space or a letter beyond
/// what the reading knows, between its words or right after them): the expression then says.
struct TwoWordJoin {
    std::size_t end = std::u16string_view::npos;
    bool english = false;
    bool unsure = false;
};

/// Whether the word after the word that ends at `q` may be the second of a joining word of two
/// words, told by the unit after the one blank there: the first letter of a second word ("be",
/// "now", "jetzt", "ora", "teraz", "é"), or more white space (the reading decides). In line, one
/// look-up: asked after every word that may open one.
[[gnu::always_inline]] inline bool secondOfTwoWordJoinMayFollow(std::u16string_view text, std::size_t q) {
    static constexpr std::array<bool, 0x80> opens = [] {
        std::array<bool, 0x80> out{};
        for (const std::string_view words : twoWordJoins) {
            const auto second = static_cast<unsigned char>(words[words.find(' ') + 1]);
            if (second < 0x80) out[second] = out[second - 0x20] = true;
        }
        for (const char c : std::string_view(" \t\n\v\f\r")) out[static_cast<unsigned char>(c)] = true;
        return out;
    }();
    if (q + 1 >= text.size()) return false;
    const char16_t c = text[q + 1];
    return c < 0x80 ? opens[c] : (c | 0x20) == u'\u00E9' || (c | 0x20) == u'\u00EA' || CaseFolding::isSpace(c);
}

namespace twoWordJoinLetters {
/// The first letters of the second words that may follow a first word, told by its first
/// letter: bit k for the letter 'a' + k of ASCII, bit 26 for any letter beyond ASCII. Read off
/// the table: a first letter beyond ASCII is read as one of them all.
constexpr std::uint32_t beyondASCII = std::uint32_t{1} << 26;
constexpr std::uint32_t letterBit(unsigned char c) { return c >= 0x80 ? beyondASCII : std::uint32_t{1} << (c - 'a'); }
constexpr std::array<std::uint32_t, 0x81> seconds = [] {
    std::array<std::uint32_t, 0x81> out{};
    for (const std::string_view words : twoWordJoins) {
        const auto first = static_cast<unsigned char>(words[0]);
        const auto second = static_cast<unsigned char>(words[words.find(' ') + 1]);
        out[first >= 0x80 ? 0x80 : first] |= letterBit(second);
    }
    return out;
}();
}  // namespace twoWordJoinLetters

/// Whether the first letters of the word [p, q) and of the word after the one blank at `q` may be
/// those of a joining word of two words, or more white space stands there (the reading decides).
/// In line where the walk asks; out of line where a qualifier is read (see `twoWordJoinLettersPair`).
[[gnu::always_inline]] inline bool twoWordJoinLettersPairInLine(std::u16string_view text, std::size_t p, std::size_t q) {
    const char16_t f = text[p], c = text[q + 1];
    const std::uint32_t seconds = twoWordJoinLetters::seconds[f < 0x80 ? f | 0x20 : 0x80];
    if (seconds == 0) return false;
    if (c >= 0x80) return (seconds & twoWordJoinLetters::beyondASCII) != 0 || CaseFolding::isSpace(c);
    const char16_t lower = c | 0x20;
    return lower >= u'a' && lower <= u'z' ? ((seconds >> (lower - u'a')) & 1) != 0 : true;
}
/// Out of line: asked only where `secondOfTwoWordJoinMayFollow` found the second's letter one of
/// any, after a qualifier's first word.
[[gnu::noinline]] bool twoWordJoinLettersPair(std::u16string_view text, std::size_t p, std::size_t q) { return twoWordJoinLettersPairInLine(text, p, q); }

/// Where the first word of a joining word of two words that is no joining word of its own ("will",
/// "wird", "ahora", "agora", "va") may end after `q`, told by its first letter alone and white
/// space after it; npos where none may. In line: asked after every label that blanks and no
/// joining word follow, so most first letters are ruled out by one look-up.
[[gnu::always_inline]] inline std::size_t plainFirstOfTwoWordJoinEnd(std::u16string_view text, std::size_t q) {
    static constexpr std::array<std::uint8_t, 0x80> lengths = [] {
        std::array<std::uint8_t, 0x80> out{};
        out['w'] = out['W'] = 4;
        out['a'] = out['A'] = 5;
        out['v'] = out['V'] = 2;
        return out;
    }();
    const char16_t first = text[q];
    if (first >= 0x80 || lengths[first] == 0) [[likely]]
        return std::u16string_view::npos;
    const std::size_t end = q + lengths[first];
    if (end >= text.size()) return std::u16string_view::npos;
    const char16_t c = text[end];
    return (c < 0x80 ? c == u' ' || (c >= u'\t' && c <= u'\r') : CaseFolding::isSpace(c)) ? end : std::u16string_view::npos;
}

/// Whether a joining word of two words may open at `q`, told by its first letter and the first
/// unit of the word after its first word (of two or three letters, or "will"). In line: asked
/// after every label that blanks follow.
[[gnu::always_inline]] inline bool twoWordJoinMayOpen(std::u16string_view text, std::size_t q) {
    if (q + 4 >= text.size()) return false;
    const char16_t first = text[q] | 0x20;
    if (first != u'i' && first != u'e' && first != u'w' && first != u'\u00E4') return false;
    const char16_t third = text[q + 2];
    const bool blank = third < 0x80 ? third == u' ' || (third >= u'\t' && third <= u'\r') : CaseFolding::isSpace(third);
    // Only an English one is read after it ("be", "become", "now"), or more white space.
    const std::size_t end = first == u'w' ? q + 4 : blank ? q + 2 : q + 3;
    if (end + 1 >= text.size()) return false;
    const char16_t c = text[end + 1];
    return c < 0x80 ? (c | 0x20) == u'b' || (c | 0x20) == u'n' || c == u' ' || (c >= u'\t' && c <= u'\r') : CaseFolding::isSpace(c);
}

/// Out of line: asked only where a word that may open one stands after a label.
[[gnu::cold, gnu::noinline]] TwoWordJoin twoWordJoinAt(std::u16string_view text, std::size_t q) {
    // Latin Extended-A pairs each capital with the small letter after it, but for the long s, the
    // dotted and dotless i and "'n", which the expression may fold to other letters (they are
    // left to it), and the capital of ÿ.
    const auto small = [](char16_t c) -> char16_t {
        if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c | 0x20);
        if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);
        if (c < 0x100 || c > 0x17E) return c;
        if (c == 0x178) return 0xFF;
        const bool oddCapitals = (c >= 0x139 && c <= 0x148) || c >= 0x179;
        return (c % 2 == 1) == oddCapitals ? static_cast<char16_t>(c + 1) : c;
    };
    const auto letter = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) ||
               (c >= 0x100 && c <= 0x17E && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149);
    };
    const auto space = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; };
    // White space by one reading of \s only, or a unit the letters above leave out.
    const auto odd = [&](std::size_t k) { return k < text.size() && (text[k] == u'\v' || (text[k] >= 0x80 && !letter(text[k]))); };
    TwoWordJoin found;
    std::size_t a = q;
    while (a < text.size() && letter(text[a])) ++a;
    if (a == q || odd(a)) return {std::u16string_view::npos, false, a > q};
    std::size_t b = a;
    while (b < text.size() && space(text[b])) ++b;
    if (b == a || b == text.size()) return found;
    if (odd(b)) return {std::u16string_view::npos, false, true};
    std::size_t c = b;
    while (c < text.size() && letter(text[c])) ++c;
    if (c == text.size() || odd(c)) return {std::u16string_view::npos, false, c < text.size()};
    if (!space(text[c]) && text[c] != u':') return found;
    static const std::vector<std::u16string> joins = [] {
        std::vector<std::u16string> out;
        for (const std::string_view words : twoWordJoins) out.push_back(Text::toUTF16(words));
        return out;
    }();
    for (std::size_t k = 0; k < joins.size(); ++k) {
        const std::u16string& words = joins[k];
        const std::size_t gap = words.find(u' ');
        if (gap != a - q || words.size() - gap - 1 != c - b) continue;
        bool same = true;
        for (std::size_t i = 0; i < gap && same; ++i) same = small(text[q + i]) == words[i];
        for (std::size_t i = 0; i < c - b && same; ++i) same = small(text[b + i]) == words[gap + 1 + i];
        if (same) return {c, k < englishTwoWordJoinCount, false};
    }
    return found;
}

/// Whether a joining word of two words stands at the word [p, q), or the text leaves it unsure.
/// Out of line: asked only after a word that opens one.
[[gnu::cold, gnu::noinline]] bool twoWordJoinOpensAt(std::u16string_view text, std::size_t p) {
    const TwoWordJoin two = twoWordJoinAt(text, p);
    return two.end != std::u16string_view::npos || two.unsure;
}

/// Whether a joining word of two words stands at the word [p, q), a joining word of its own where
/// `joining` (else one that is none, "will", "ahora"), or the text leaves it unsure. Out of
/// line: asked only where the first letters of the two words may be one's.
[[gnu::cold, gnu::noinline]] bool twoWordJoinOpensAfterFirstWord(std::u16string_view text, std::size_t p, std::size_t q, bool joining) {
    return (joining || plainFirstOfTwoWordJoinEnd(text, p) == q) && twoWordJoinOpensAt(text, p);
}

/// Arrows written between a label and its value in notes ("PW -> Hunter2024x"), read as a joining
/// word: the value must look made up, so a path of menus keeps its words ("Settings -> Password
/// -> Change").
constexpr std::string_view arrows = "->|→";

/// A name of code that ends with a label word, behind: two small letters, then the label word's
/// capital and the rest of it in small letters ("hidePin", "hasPassword"). A label written in
/// mixed case alone ("piN", "pIN", "PiNcoDE") is no such name, nor one whose words a hyphen
/// joins ("PIn-coDe"), which no name of code holds.
constexpr std::string_view codeNameBehind = R"re((?-i:(?<!-)[a-z]{2}[A-Z][a-z]{1,40}))re";

/// A number alone after such a name and a sign of two marks or an arrow ("hidePin -> 3600",
/// "hasPassword := 3600"): a setting's count, no value. Asked right after the sign.
const std::string& countAfterCodeName() {
    static const std::string expression = "(?<=" + std::string(codeNameBehind) +
                                          R"re([ \t]{0,4}(?:->|→|:=|：=|=>))[ \t]*\d{1,10}(?:[.,]\d{1,4})?(?![^\s"',;]))re";
    return expression;
}
/// The signs of code written with two marks after a label ("pw := …", "pw => …"), read as one
/// sign; never before a count after a name of code (see `countAfterCodeName`). Their first mark
/// alone is no sign: what stands after them is read once, as after "=" ("haslo=>ENV['X']" is a
/// reference, not "=" and a value ">ENV['X']").
const std::string& twoMarkSign() {
    static const std::string expression = "(?:(?::|：)=|=>)(?!" + countAfterCodeName() + ")";
    return expression;
}

/// A quote that opens a value after a label and blanks alone ("Password \"Sommer2024\"", "合言葉
/// “さくら2025”", "Pw `лето2026`"): the value must look made up, as after a joining word. Those
/// beyond ASCII as alternatives of their own, which the gate's reading of an expression takes.
constexpr std::string_view bareQuote = "[\"'`]|«|‹|“|„|‘|「|『";
/// The same quote as it opens a value there: never a variable's reference in quotes
/// ("password\t\"$DB_PASSWORD\"", "\"${PW}\"", "\"%PW%\"", "\"{{ pw }}\"").
const std::string& bareQuoteOpening() {
    static const std::string expression = "(?=" + std::string(bareQuote) + R"re()(?!["'`](?:\$|%|\{\{)))re";
    return expression;
}

/// A dash glued to the label and to its value ("GESLA–‘さくら2025’", "PW—Sommer2024"), read as
/// a dash between blanks is: the value must look made up. A hyphen glued so joins words.
constexpr std::string_view gluedDash = "(?:–|—)(?!\\s|:|：)";

/// The words that tie a qualifier to its label, in the expression (`tieWord`) and the walk alike;
/// a German one with an umlaut in both spellings ("für", "fuer"), as the label table writes them.
constexpr std::string_view tieWords[] = {"for", "of", "at", "in", "für", "fuer", "von", "vom", "des", "im", "zum", "zur", "pour", "de", "du",
                                         "en", "para", "del", "da", "dos", "per", "di", "della", "dello", "voor", "van", "op", "til",
                                         "för", "på", "dla", "na", "od", "pro", "pentru", "do", "za", "до", "для", "за", "për", "fyrir"};
/// A word that ties a qualifier to the label ("for the wifi", "für das WLAN", "до пошти"), or
/// says where or whose the password is ("at the office", "del wifi", "du routeur", "van de wifi").
const std::string& tieWord() {
    static const std::string expression = [] {
        std::string words;
        for (const std::string_view word : tieWords) words += (words.empty() ? "" : "|") + std::string(word);
        return "[ \\t]+(?:" + words + ")(?=[ \\t])";
    }();
    return expression;
}
constexpr std::string_view qualifierWord = R"re((?:[ \t]+\w[\w\-]*))re";
/// A word after a label that names which password it is ("nueva", "actuel", "neues"), in the
/// languages that write such a word after its noun, and English.
constexpr std::string_view namingWords[] = {
    "new", "current", "old", "previous", "temporary", "initial", "default", "neu", "neues", "neue", "aktuell", "aktuelles",
    "alt", "altes", "bisheriges", "vorläufig", "vorläufiges", "vorlaeufig", "vorlaeufiges", "nouveau", "nouvel", "actuel", "ancien", "provisoire",
    "temporaire", "nueva", "nuevo", "actual", "anterior", "temporal", "provisional", "inicial", "nuova", "nuovo",
    "attuale", "vecchia", "precedente", "temporanea", "provvisoria", "iniziale", "nova", "novo", "atual", "antiga",
    "temporária", "temporaria", "provisória", "provisoria", "nieuw", "nieuwe", "huidig", "huidige", "oud", "oude",
    "tijdelijk", "tijdelijke", "nowe", "obecne", "stare", "tymczasowe", "nytt", "nuvarande", "gammalt", "tillfälligt",
    "nyt", "nuværende", "gamle", "midlertidig", "midlertidigt", "nou", "actuală", "actuala", "vechi", "temporară",
    "temporara", "новый", "текущий", "старый", "временный", "новий", "поточний", "старий", "тимчасовий", "yeni", "mevcut",
    "eski", "geçici"};
/// The words that name an account, in lower case.
constexpr std::string_view accountWords[] = {"user",    "users",     "username", "account", "login", "e-mail", "email",   "benutzer",
                                             "benutzername", "konto", "utilisateur", "compte", "usuario", "cuenta", "usuário", "conta",
                                             "utente",  "gebruiker"};
/// The names of fields other than an account's that a form or note writes before their own
/// value, in lower case ("Note: see below", "Port: 8080", "Re: …").
constexpr std::string_view otherFieldWords[] = {"note", "notes", "hint", "comment", "remark", "name",   "notiz", "hinweis", "remarque", "nota",
                                                "info", "reminder", "re", "fwd", "subject", "port", "host", "server", "betreff"};
/// The most letters of a word after brackets that is taken as the value (see `qualifierAfterSign`).
constexpr int wordAfterBracketsLength = 64;
/// What stands between brackets after a label ("(wifi)", "[router]", "(5 GHz)"); never a
/// marker, so that a redacted text holds nothing left to redact.
constexpr std::string_view bracketed =
    R"re([ \t]+(?:\((?!\[?REDACTED\b)[^()\[\]\n]{1,40}\)|\[(?!REDACTED\b)[^()\[\]\n]{1,40}\]|（[^()\[\]\n]{1,40}?）))re";

/// A qualifier that says which password the value is: one tied to the label or naming it, then
/// up to two or three more words, or words in brackets, or both. After it the value is taken
/// whatever it is made of, as after the label alone.
/// Words that end with whose password it is ("for user:", "new account:") put the account after
/// a colon, not the password; before a joining word (`accountMayEnd`) they say whose it is ("for
/// your account is …").
std::string namingQualifier(bool accountMayEnd = false) {
    const std::string word(qualifierWord);
    std::string accounts;
    for (const std::string_view account : accountWords) accounts += (accounts.empty() ? "" : "|") + std::string(account);
    const std::string notAccount = accountMayEnd ? word : R"re([ \t]+(?!(?:)re" + accounts + R"re()(?![\w\-]))\w[\w\-]*)re";
    return "(?:(?:" + tieWord() + word + "{0,2}" + notAccount + "|" + "[ \\t]+(?:" + alternativesByFirstCharacter({std::begin(namingWords), std::end(namingWords)}) + R"re()(?![\w\-]))re" + "(?:" + word + "?" + notAccount +
           ")?)(?:" + std::string(bracketed) + ")?|" + word + "{0,3}" + std::string(bracketed) + ")";
}

/// A short qualifier between a label and its colon: up to three words, after a word that ties
/// them to the label ("for the wifi", "für das WLAN", "до пошти") or without one ("nueva",
/// "actuel").
std::string qualifier() {
    return "(?:" + tieWord() + ")?" + std::string(qualifierWord) + "{1,3}";
}

/// The label of a later line with its sign, from its first letter (see `labelOnLaterLineAt`).
const std::string& laterLineLabel() {
    static const std::string label = [] {
        const std::string word = R"re([^\W\d_]+(?:(?:['\-]|’)[^\W\d_]+){0,)re" + std::to_string(laterLineWordJoins) + "}";
        const std::string qualifierRun = R"re([^\s()\[\]]+)re";
        return word + R"re((?:\h+)re" + word + "){0," + std::to_string(laterLineLabelWords - 1) + R"re(}(?:\h*[(\[])re" + qualifierRun +
               R"re((?:\h+)re" + qualifierRun + "){0," + std::to_string(laterLineQualifierRuns - 1) +
               R"re(}[)\]])?\h*(?::(?!\S)|：|=\h+\S))re";
    }();
    return label;
}

/// The key words of the password key rule, whole (its "pass" where it stands alone).
constexpr std::string_view passwordKeyWordsWhole[] = {"password", "passwd", "pwd", "passphrase", "passcode", "passwort", "kennwort",
                                                      "wachtwoord", "mot de passe", "contraseña", "contrasena", "clave", "senha", "pass"};

/// The key words of the secret key rule, whole; its words of two parts joined by nothing or by a
/// separator or a space.
const std::vector<std::string>& secretKeyWordsWhole() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> out = {"secret", "token", "credential", "credentials"};
        for (const std::string_view pair : {"api key", "access key", "access token", "private key", "client secret", "auth token", "session id"}) {
            const std::size_t space = pair.find(' ');
            for (const std::string_view separator : {"", "_", "-", ".", " "})
                out.push_back(std::string(pair.substr(0, space)) + std::string(separator) + std::string(pair.substr(space + 1)));
        }
        return out;
    }();
    return words;
}

/// The labels that a value may itself be, with their sign: every password and PIN label of the
/// table, and the key words of the password and secret key rules, whole ("Password: Kennwort: …",
/// "Mot de passe : password: …", "token: api_key: …", "Password: PIN: 4821").
const std::vector<std::string_view>& signedLabelWords() {
    static const std::vector<std::string_view> words = [] {
        std::vector<std::string_view> out(std::begin(passwordKeyWordsWhole), std::end(passwordKeyWordsWhole));
        out.insert(out.end(), secretKeyWordsWhole().begin(), secretKeyWordsWhole().end());
        for (const PasswordLabels::Language& language : PasswordLabels::languages()) {
            out.insert(out.end(), language.passwordLabels.begin(), language.passwordLabels.end());
            out.insert(out.end(), language.pinLabels.begin(), language.pinLabels.end());
        }
        return out;
    }();
    return words;
}

/// Most characters inside the brackets of a qualifier after such a label ("(wifi)", "[router]").
constexpr int signedLabelQualifierLength = 40;

/// A line break, then at most 64 characters of white space, behind.
constexpr std::string_view lineBreakBehind = "(?<=(?:[\n\x0B\f\r]|\u0085|\u2028|\u2029)\\s{0,64})";

constexpr std::string_view openingQuote = R"re((?:["']|«|„|“|「)?)re";
/// None, one or two marks that open a value before a label in it: units that are neither
/// letters, digits, connectors nor white space (a quote, a backtick, a dash, a sigil, a bracket,
/// a fullwidth colon), as `labelReadWithAValueAt` passes them over.
constexpr std::string_view openingMarks = R"re((?-i:[^\w\s]){0,2})re";
constexpr std::string_view colon = R"re((?::|：))re";
/// A value that looks made up: a digit in it, or a symbol inside it.
constexpr std::string_view madeUpValue = R"re((?=[^\s"',;]*?(?:\d|[!#$%&*+/<=>?@^_|~](?=[^\s"',;]))))re";
/// A guillemet with blanks inside before a value of one word, as French writes it ("« Hunter2024x
/// »"), or a typographic quote so written ("“ Hunter2024x ”", "„ Sommer2024 “", "‚ Sommer2024 ‘"),
/// its closing mark after blanks or glued to the word ("« Hunter2024x»"): the value is read inside
/// it as it would be without it (see `valueInsideSpacedQuote`).
constexpr std::string_view spacedQuoteBefore = R"re((?:(?:«|‹|“|„|‚)\h+(?=[^\s"',;]+\h*(?:»|›|”|“|‘)))?)re";
/// Where a long option of a command line gives no value after its equals sign: an option whose
/// last word is "file" names where the value is ("--password-file=/run/secrets/db"), and blanks
/// after the sign end an empty argument, the next word another one ("--password= serve"), unless
/// that word looks made up, which a careless hand may have meant as the value (see `passwordKeyValue`).
const std::string& longOptionWithoutValue() {
    static const std::string expression = R"re((?:(?<!(?<![\w\-])--[A-Za-z0-9\-]{1,60}=[ \t]{1,8})|)re" + std::string(madeUpValue) +
                                          R"re()(?<!(?<![\w\-])--[A-Za-z0-9_\-]{0,60}[_\-]file=))re";
    return expression;
}
/// Where an assignment gives no value: a key whose last word is "file" names where the value is,
/// with a path ("POSTGRES_PASSWORD_FILE=/run/secrets/db", "db_password_file: ~/.pgpass"), and an
/// environment name glued to its equals sign, then blanks, is set empty for the command that
/// follows, a word of lower-case letters with its arguments after it ("PGPASSWORD= psql -h db"),
/// as a shell reads the line. A value of other letters or with a digit there stays the value a
/// careless hand gave ("PGPASSWORD= Hunter2024x psql"); without arguments the word may be the
/// value of a settings file ("DB_PASSWORD= sunflower"). `caseless`: for an expression read in any
/// case (the names' case is asked for itself).
std::string assignmentWithoutValue(bool caseless) {
    const auto cased = [&](std::string_view inside) { return caseless ? "(?-i:" + std::string(inside) + ")" : std::string(inside); };
    return R"re((?!(?=["']?(?:~|\.{1,2})?/)(?<=[_\-][fF][iI][lL][eE]["']?[ \t]{0,8}(?:[:=]|=>|：)[ \t]{0,8})))re"
           "(?!" + cased("[a-z]") + "(?<=[ \\t].)(?<==[ \\t]{1,8}.)(?<=(?<![\\w\\-.])" + cased("[A-Z][A-Z0-9_]{0,63}") + "=[ \\t]{1,8}.)" +
           cased("[a-z]*(?:[_\\-][a-z]+)*") + "[ \\t]+[^\\s#])";
}
/// The name of a tag of markup.
constexpr std::string_view tagName = "[A-Za-z][A-Za-z0-9]{0,15}";
/// What no value is before markup that ends its element or line (see `closingMarkup`), with and
/// without `hintWords`: where it matches at a value's start, that value is none.
const std::string& noValueBeforeElementEnd(bool hintWords = true) {
    static const std::array<std::string, 2> expressions = [] {
        const std::string& word = hint::wordExpression();
        const std::string ends = "[ \\t]*(?:</|<[bB][rR][ \\t]*/?>)";
        // Marks that no value is given as pages write them: a character reference alone ("&nbsp;",
        // "&mdash;", "&#8212;") or a row of asterisks ("*****"), which hides what it stands for.
        const std::string mark = "(?-i:[^\\w\\s<]){1,2}|&(?:[A-Za-z]{2,8}|#\\d{1,5});|\\*{3,16}|" + std::string(truthWords) + "|(?:" +
                                 alternativesOf({std::begin(hint::noValueMarks), std::end(hint::noValueMarks)}) + ")";
        // The hint's words, or up to four of them in brackets ("(unchanged)", "(same as before)").
        const std::string words = hint::firstWordExpression() + "(?:[ \\t]+(?!" + passwordTold() + ")" + word + ")" + hint::laterWordsRepeat() + "|\\(" + word + "(?:[ \\t]+" + word +
                                  "){0,3}\\)";
        const std::string describing =
            "(?:" + alternativesByFirstCharacter(labelWords(&PasswordLabels::Language::passwordLabels).ordinary, spaceWithinLine) + ")[.!?]?";
        return std::array<std::string, 2>{"(?:" + mark + ")" + ends, "(?:" + mark + "|" + words + "|" + describing + ")" + ends};
    }();
    return expressions[hintWords ? 1 : 0];
}
/// A line break of markup where a value would open, with nothing after it but more line breaks
/// and blanks to the text's end, or then the next field's label and its colon ("User: anna<br>Pw:
/// <br>", "Passwort: <br>E-Mail: …"): the label was left empty, and the break is no value. Before
/// anything else the break is read as the value's start, as before (the label may be a line's
/// whose value follows).
constexpr std::string_view lineBreakWithoutValue =
    R"re((?!(?:<[bB][rR][ \t]*/?>[ \t]*)+(?:\s*(?![\s\S])|(?-i:[^\W\d_]+(?:-[^\W\d_]+)?)(?:[ \t](?-i:[^\W\d_]+(?:-[^\W\d_]+)?)){0,2}[ \t]*(?::|：))))re";
/// Whether a line break of markup opens at `v` (the expressions read what follows it, see
/// `lineBreakWithoutValue`).
bool lineBreakTagAt(std::u16string_view text, std::size_t v) {
    return v + 3 < text.size() && text[v] == u'<' && (text[v + 1] | 0x20) == u'b' && (text[v + 2] | 0x20) == u'r';
}
/// Markup that closes a label's element, with blanks and an opening tag of the value's element
/// after it ("<b>Password:</b> Hunter2024x", "<td>Password:</td><td>…"): never the value, which
/// follows it. Right after a tag it closes an empty element ("<secret></PASSWORD>"), whose
/// value is none.
/// A mark alone before markup that ends the value's element or its line is no value, as it is
/// at the line's end ("<li><b>pw:</b> —</li>", "<b>Kennwort:</b> -<br>"), nor is a truth value or
/// a mark that no value is given ("<td>Kennwort:</td><td>TBD</td>", see `plainValue`); with `hintWords`, nor
/// are words of letters alone, a password's hint ("<td>Password:</td><td>see below</td>"), unless
/// another password is told in a sentence after the first of them, as there, nor a word that
/// describes the password or says there is none ("<b>Kennwort:</b> <i>keins</i><br>", see
/// `notOrdinary`), which its element ends as the line's end does. A secret's key reads such words
/// as its value.
const std::string& closingMarkup(bool hintWords = true) {
    static const std::array<std::string, 2> expressions = [] {
        const std::string markup = "(?<!>)</" + std::string(tagName) + ">\\h*(?:<" + std::string(tagName) + ">\\h*)?(?!<)";
        return std::array<std::string, 2>{markup + "(?!" + noValueBeforeElementEnd(false) + ")", markup + "(?!" + noValueBeforeElementEnd(true) + ")"};
    }();
    return expressions[hintWords ? 1 : 0];
}
/// The end of an element that holds a label alone, with no sign: it stands for the sign, and the
/// value is the next element's text. After a table's cell or a term's ("<td>Password</td><td>…",
/// "<th>Password</th><td>…", "<dt>Passwort</dt><dd>…") or a form's label ("<label>Password</label>
/// <span>…") the value is read as after the sign; but a header cell after it is none
/// ("<th>Password</th><th>Expires</th>" names two columns). After any other element ("<b>Password</b>
/// Hunter2024x", "<span>Password</span><span>…") the value must look made up inside its own
/// element's text: a word of letters there is the next link of a menu or goes on with the label's
/// phrase ("<a>Password</a><a>Settings</a>", "<b>Password</b> manager").
const std::string& elementEndAfterLabel() {
    static const std::string expression = [] {
        const std::string tag = "<" + std::string(tagName) + ">";
        const std::string madeUpInElement = R"re((?=[^\s"',;<]*?(?:\d|[!#$%&*+/=>?@^_|~](?=[^\s"',;<]))))re";
        const std::string pair = "</(?:td|th)>\\h*<td>|</dt>\\h*<dd>|</label>\\h*" + tag;
        const std::string other = "</" + std::string(tagName) + ">(?:\\h*<(?!th>)" + std::string(tagName) + ">\\h*|\\h+(?!<))" +
                                  std::string(openingQuote) + madeUpInElement;
        return "(?=" + pair + "|" + other + ")";
    }();
    return expression;
}
/// Markup after a label that the walk of `closingMarkup` and `elementEndAfterLabel` does not pass
/// over, where the value follows as after the label's sign: the label's element closed before
/// the sign ("<b>Password</b>: Hunter2024x"), and a table's cell that holds the label alone
/// before the value's cell on the next line or with attributes ("<td>Password</td>\n<td>…",
/// "<td>Password</td><td class=\"v\">…"). What names no value before the element's end is
/// turned down there as after `closingMarkup`; a header cell is no value's.
const std::string& markupBeforeSign() {
    static const std::string expression = [] {
        const std::string closed = "</" + std::string(tagName) + ">\\h*" + std::string(colon) + "(?!=)\\s*";
        const std::string cell = "</(?:td|th)>\\h*(?:[\\r\\n]\\s*<td(?:\\s[^<>\\n]{0,200})?|<td\\s[^<>\\n]{0,200})>\\h*(?!<)(?!" +
                                 noValueBeforeElementEnd() + ")";
        return "(?:" + closed + "|" + cell + ")";
    }();
    return expression;
}
/// A closing tag, which no value opens with ("</b>"; "</tVUo…=>" may be a value).
const std::string& notAClosingTag() {
    static const std::string expression = "(?!</" + std::string(tagName) + ">)";
    return expression;
}
/// Such markup passed over where it stands; a closing tag is no value.
const std::string& closingMarkupBefore() {
    static const std::string expression = "(?:" + closingMarkup() + "|" + notAClosingTag() + ")";
    return expression;
}

/// A placeholder in angle brackets before a value that looks made up, on the same line after
/// blanks: no value, and the value is what follows ("passphrase：<x> Zürich#88"). A placeholder
/// holds no digit: up to four words of letters apart by single spaces ("<x>", "<password>",
/// "<network key>"), or dots ("<...>"). Where no such value follows, the angle brackets are read
/// as any other marks around a value ("Pw: <dsky> ;)" hides "<dsky>").
/// A closing tag (with an opening one glued after it) is markup, not a value: the value is what
/// follows it and its blanks (see `closingMarkup`, with `hintWords` as there).
const std::string& placeholderBefore(bool hintWords = true) {
    static const std::array<std::string, 2> expressions = [] {
        const std::string word = "[^\\W\\d]+(?:-[^\\W\\d]+)*";
        // A value that holds a marker another rule left is none: the placeholder is then read as
        // the value. A marker where the value was taken reads the same as the value (a second
        // redaction).
        const std::string placeholder = "<(?:" + word + "(?: " + word + "){0,3}|\\.{2,}|…)>\\h+(?:(?![^\\s\"',;]*\\[REDACTED:)" +
                                        std::string(madeUpValue) + "|(?=\\[REDACTED:))";
        std::array<std::string, 2> out;
        for (const bool words : {false, true})
            out[words ? 1 : 0] = "(?:" + placeholder + "|" + closingMarkup(words) + "|(?!" + placeholder + ")" + notAClosingTag() + ")";
        return out;
    }();
    return expressions[hintWords ? 1 : 0];
}

/// A qualifier in brackets or a joining word after a password's label or key and its sign, with
/// more of its line after blanks: no value, and the value is what follows it, read as right
/// after the sign ("Password: (wifi) Hunter2024x", "Passwort: [WLAN] Sommer2024", "Password: is
/// Hunter2024x"; "Password: (wifi) see below" keeps its hint). Alone on its line, or before a
/// line break, the brackets are read as a value, as any other. A marker is never such a qualifier.
const std::string& qualifierAfterSign() {
    static const std::string expression = [] {
        // Up to four words, each of letters or of digits ("(wifi)", "(5 GHz)", "[home router]"):
        // what looks made up inside the brackets is the value.
        const std::string inside = "(?=[^()\\[\\]\\n]{1," + std::to_string(signedLabelQualifierLength) +
                                   "}[)\\]])(?-i:(?:[^\\W\\d_]+|\\d+)(?:[ \\-](?:[^\\W\\d_]+|\\d+)){0,3})";
        // Then blanks and a value that looks made up, no other brackets (or a marker in its place):
        // before a word, the brackets may well be the value ("pw=[girasol] thanks"). Nor is the
        // next label, with marks before it or after, the value ("Pw=[girasol] _Passcode,…",
        // "[lighthouse]\twachtzin/wachtwoord *: …"); a label word that a letter, digit, hyphen or
        // dot goes on from is a value's part ("(wifi) pw-2024x").
        const LabelWords labels = labelWords(&PasswordLabels::Language::passwordLabels);
        const std::string nextLabel = "(?:_|[^\\w\\s]){0,3}(?:" + alternativesByFirstCharacter(labels.apart) + "|" +
                                      alternativesByFirstCharacter(labels.glued) + ")(?![^\\W_]|[\\-.])";
        // Or a word of letters alone to the line's end ("Password: [router] marigoldsky"), which
        // a word that closes a message is not ("[girasol] thanks": the brackets are the value),
        // nor a run of letters longer than a password is written.
        std::string closing;
        for (const std::string_view word : closingWords) closing += (closing.empty() ? "" : "|") + std::string(word);
        const std::string wordToLineEnd = "(?!(?:" + closing + ")(?![^\\W\\d_]))[^\\W\\d_]{3," + std::to_string(wordAfterBracketsLength) + "}\\h*[.!]?\\h*(?![^\\r\\n])";
        const std::string brackets = "(?!\\[?REDACTED\\b)(?:\\((?!REDACTED\\b)" + inside + "\\)|\\[(?!REDACTED\\b)" + inside + "\\])\\h+(?=" +
                                     std::string(openingQuote) + "\\[?REDACTED\\b|(?![(\\[])" + std::string(openingQuote) + "(?!" + nextLabel + ")(?:" +
                                     std::string(madeUpValue) + "|" + wordToLineEnd + "))";
        // A joining word: after an English one ("Password: is Hunter2024x"), or one of three
        // letters or more that opens no English phrase ("Mot de passe : est tournesol"), the value
        // as after the sign; after any other, one that looks made up, as after the label, since
        // "on", "to", "hi", "era" or "war" open English phrases too ("Password: on file"). Either
        // way the joining word is never the value itself.
        const std::vector<std::string_view> copulas = labelWords(&PasswordLabels::Language::passwordLabels).copulas;
        const std::string joining = "(?:" + alternativesByFirstCharacter(copulas) + ")\\h+";
        std::vector<std::string_view> readAsEnglish(PasswordLabels::languages().front().copulas);
        for (const std::string_view word : copulas) {
            const auto letters = std::count_if(word.begin(), word.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
            if (letters >= 3 && word != "era" && word != "war") readAsEnglish.push_back(word);
        }
        const std::string englishJoining = "(?:" + alternativesByFirstCharacter(readAsEnglish) + ")\\h+(?=\\S)";
        const std::string madeUpJoining = joining + "(?=" + std::string(openingQuote) + std::string(madeUpValue) + ")";
        // A short word with a sign of its own, on the sign's line ("Password: wifi: Hunter2024x",
        // "Passwort: WLAN = Sommer2024"): the value is read after it as right after the sign, and
        // where none may stand there ("Password: wifi: see below") the word is none either. No
        // label or key word with its sign is such a word, nor one that names an account or
        // another field ("Username:", "Note:"), whose own value follows it, nor one that holds
        // any of them ("mypassword:", "pPassord:", "日pw=").
        std::vector<std::string_view> notQualifying = signedLabelWords();
        notQualifying.insert(notQualifying.end(), std::begin(accountWords), std::end(accountWords));
        notQualifying.insert(notQualifying.end(), std::begin(otherFieldWords), std::end(otherFieldWords));
        // The word's shape first, which most values fail at once.
        const std::string length = std::to_string(qualifierWordWithSignLength);
        const std::string wordAndSign = "[^\\W\\d_]{2," + length + "}(?:-[^\\W\\d_]{1," + length + "})?\\h*(?::|：|=)\\h+(?=\\S)";
        const std::string wordWithSign = "(?=" + wordAndSign + ")(?<=(?::|=|：)\\h{0,16})(?!(?:[^\\W\\d_]|-){0," +
                                         std::to_string(2 * qualifierWordWithSignLength + 1) + "}?(?:" + alternativesByFirstCharacter(notQualifying) + "))" +
                                         wordAndSign;
        // Where no value follows the brackets, they are the value, as before; but not where a marker
        // follows them, which is the value read after them (a second redaction reads the same).
        return "(?:" + brackets + "|" + englishJoining + "|" + madeUpJoining + "|" + wordWithSign + "|(?!" + brackets + std::string(openingQuote) +
               "\\[?REDACTED\\b)(?!" + joining + "(?=\\S))(?!" + wordWithSign + "))";
    }();
    return expression;
}

/// A bare value of at least `fewest` characters up to white space, a quote, a comma or a
/// semicolon, which is no marker and takes none in with it, nor the label of a line after its
/// key's with its sign (see `laterLineLabel`), nor what `notLabel` refuses. No group.
std::string bareValue(int fewest, const std::string& notLabel) {
    // The sets of characters with no case are read as they stand: folding them over each case
    // finds nothing new, but costs much where the rules are compiled. A loop of a set keeps no
    // place to go back to for each character, as a loop of a group or a counted one does.
    return R"re((?!\[?REDACTED\b)(?!(?-i:[^\s"',;]*)\[REDACTED:))re" + notLabel + "(?-i:(?!(?=" + laterLineLabel() + "|" + sectionHeader() + ")" +
           std::string(lineBreakBehind) + R"re()[^\s"',;]{)re" + std::to_string(fewest) + R"re(}[^\s"',;]*))re";
}

/// The key words of the password and secret key rules, as their expressions read them (the
/// password rule's "pass" where it stands alone comes after them, see `passAlone`).
constexpr std::string_view passwordKeyAlternation =
    R"re(password|passwd|pwd|passphrase|passcode|passwort|kennwort|wachtwoord|mot[_\-. ]?de[_\-. ]?passe|contraseña|contrasena|clave|senha)re";
/// Commands that take a password in an option, as people type them: the database client's "-p"
/// with the password glued to it ("mysql -u root -pS3cr3t db"; "-p" alone asks for it), the
/// password option of the tool that types a password into ssh ("sshpass -p S3cr3t ssh host"),
/// and the key-value store client's "-a" ("redis-cli -h db -a S3cr3t ping"), up to twelve
/// options or words of the command before it; the document database shell's "-p" and blanks
/// before the password, or glued to it ("mongo -u admin -p S3cr3t", "mongosh … -p 'S3cr3t'",
/// "mongosh -u app -pS3cr3t", and its tools',
/// "mongodump … -p S3cr3t"; "-p" before another
/// option, a redirection of the shell or at the end asks for it); the file share client's user and "%" before the password
/// ("smbclient //nas/share -U anna%S3cr3t", "--user=anna%S3cr3t"; a user alone asks), or the argument after its share
/// before the user ("smbclient //nas/share S3cr3t -U anna"; an option there or no user after it asks); the certificate tool's
/// "-k" and blanks before the password ("openssl enc -aes-256-cbc -k S3cr3t -in notes.txt"; "-kfile" names a file, and
/// "-k" before an option or at the end gives none); the password file tool in batch mode, whose
/// flags hold "b", which takes the password after the file and the user ("htpasswd -b -c
/// /etc/nginx/.htpasswd anna S3cr3t"), or after the user alone where it prints the line ("-nb")
/// (without "b" it asks); the container tools' registry login, whose "-p" takes the password
/// after blanks or glued to it ("docker login -u bob -p S3cr3t registry.example.com", the same
/// with podman and buildah, up to four words between the tool and "login"; "-p" of any other
/// command of theirs is a port, "docker run -p 8080:80"); and the Windows share client's
/// argument after the share, before or after its options, where a user option stands on the
/// line ("net use Z: \\srv\share /user:bob S3cr3t", "net use Z: \\srv\share S3cr3t
/// /user:bob"), or with no user option where it is the command's last argument but for options
/// after it and a redirection ("net use Z: \\srv\share S3cr3t /persistent:no", "… S3cr3t && dir Z:");
/// an option, "*" or nothing there asks for it, and a share followed by more words is a
/// sentence's; and the Windows account command's argument after the user's name ("net user bob
/// S3cr3t /add", "net user \"Anna K\" S3cr3t"), where it is the last but for options and a
/// redirection, and the command opens its line (after blanks, a prompt's ">", "$" or "#", a
/// backtick, a batch file's "@" or "REM") or an option follows the password: "*" asks for it, an option or nothing there shows
/// or changes the account, and "net user" inside a sentence is a count of users, as it is where
/// a line opens with it in lower case before a word that makes it a figure of a report ("net user
/// growth slowed", "net user adds fell") and no option follows; and what "echo" writes into the
/// password tool's "--stdin" through a pipe ("echo Hunter2024x | passwd --stdin bob", "echo -n
/// 'S3cr3t' | sudo passwd --stdin bob"): one word, or a string in quotes, but a variable's ("echo
/// \"$PASS\" | passwd --stdin bob" shows none). Typed in either case as Windows takes it. The command and its option, or its words before the password and the
/// blanks after them, are the key; their signs are `commandPasswordSigns`. The other commands
/// are typed in lower case.
constexpr std::string_view commandPasswordOptions =
    R"re((?-i:(?<![\w\-./])(?:(?:mysql(?:dump|admin|check|import|show)?|mariadb(?:-dump|-admin)?|sshpass|mongo(?:sh|dump|restore|export|import)?)(?:[ \t]+[^\s]{1,80}){0,12}?[ \t]+-p|redis-cli(?:[ \t]+[^\s]{1,80}){0,12}?[ \t]+-a|)re"
    R"re((?:docker|podman|buildah)(?:[ \t]+[^\s]{1,80}){0,4}?[ \t]+login(?:[ \t]+[^\s]{1,80}){0,12}?[ \t]+-p(?:[ \t](?=[^\s\-<>|&;])(?![0-9]{0,2}[<>])|[ \t]{2,8}(?=[^\s\-<>|&;])(?![0-9]{0,2}[<>]))re"
    R"re((?=[^\s"',;]*?(?:\d|[!#$%&*+/<=>?@^_|~](?=[^\s"',;]))))?|)re"
    R"re((?:net|NET)[ \t]{1,8}(?:use|USE)(?=[^\r\n]{0,400}?[ \t]/(?:[Uu][Ss][Ee][Rr]|[Uu]):)(?:[ \t]{1,8}(?:[A-Za-z]:|\*))?[ \t]{1,8}\\\\[^\s\\]{1,80}\\[^\s]{1,160}(?:[ \t]{1,8}/[^\s]{1,160}){0,6}?[ \t]{1,8}(?=[^\s/*\-<>|&;])(?![0-9]{0,2}[<>])|)re"
    R"re((?:net|NET)[ \t]{1,8}(?:use|USE)(?:[ \t]{1,8}(?:[A-Za-z]:|\*))?[ \t]{1,8}\\\\[^\s\\]{1,80}\\[^\s]{1,160}[ \t]{1,8}(?=[^\s/*\-<>|&;])(?![0-9]{0,2}[<>]))re"
    R"re((?=(?:"[^"\r\n]{1,160}"|'[^'\r\n]{1,160}'|[^\s]{1,160})(?:[ \t]{1,8}/[^\s]{1,160}){0,6}(?:[ \t]{1,8}[0-9]?>[^\s]{0,80}){0,2}[ \t]*(?![^\v&|;]))|)re"
    R"re((?:(?<![^\r\n>$#`@\t ][ \t]{0,8})|(?<=(?:REM|rem)[ \t]{1,8})(?<![^\r\n\t ][ \t]{0,8}(?:REM|rem)[ \t]{1,8}))(?:net|NET)[ \t]{1,8}(?:user|USER)[ \t]{1,8})re"
    R"re((?!(?<=net[ \t]{1,8}user[ \t]{1,8})(?:growth|gains?|adds|additions|loss(?:es)?|counts?|base|numbers|churn|declines?|increases?|changes?)[ \t]))re"
    R"re((?:"[^"\r\n]{1,80}"|[^\s/*"'<>|&;][^\s]{0,80})[ \t]{1,8}(?=[^\s/*\-<>|&;])(?![0-9]{0,2}[<>]))re"
    R"re((?=(?:"[^"\r\n]{1,160}"|'[^'\r\n]{1,160}'|[^\s]{1,160})(?:[ \t]{1,8}/[^\s]{1,160}){0,6}(?:[ \t]{1,8}[0-9]?>[^\s]{0,80}){0,2}[ \t]*(?![^\v&|;]))|)re"
    R"re((?:net|NET)[ \t]{1,8}(?:user|USER)[ \t]{1,8}(?:"[^"\r\n]{1,80}"|[^\s/*"'<>|&;][^\s]{0,80})[ \t]{1,8}(?=[^\s/*\-<>|&;])(?![0-9]{0,2}[<>]))re"
    R"re((?=(?:"[^"\r\n]{1,160}"|'[^'\r\n]{1,160}'|[^\s]{1,160})(?:[ \t]{1,8}/[^\s]{1,160}){1,6}(?:[ \t]{1,8}[0-9]?>[^\s]{0,80}){0,2}[ \t]*(?![^\v&|;]))|)re"
    R"re(mongo(?:sh|dump|restore|export|import)?(?:[ \t]+[^\s]{1,80}){0,12}?[ \t]+-p[ \t]{1,8}(?=[^\s\-<>|&;])(?![0-9]{0,2}[<>])|)re"
    R"re(smbclient(?:[ \t]+[^\s]{1,80}){0,12}?[ \t]+(?:-U[ \t]{0,8}|--user[ \t]{0,8}=?[ \t]{0,8})[^\s%]{1,64}%(?=\S)|)re"
    R"re(openssl(?:[ \t]+[^\s]{1,80}){0,12}?[ \t]+-k[ \t]{1,8}(?=[^\s\-<>|&;])(?![0-9]{0,2}[<>])|)re"
    R"re(smbclient(?:[ \t]{1,8}-[^\s]{1,80}){0,4}?[ \t]{1,8}//[^\s/]{1,80}/[^\s]{1,80}[ \t]{1,8}(?=[^\s\-<>|&;][^\s]{0,80}(?:[ \t]{1,8}[^\s]{1,80}){0,8}?[ \t]{1,8}(?:-U(?![A-Za-z0-9_.\-])|--user))|)re"
    R"re(echo(?:[ \t]{1,8}-[neE]{1,3}){0,3}[ \t]{1,8}(?=(?:"[^"$`\\\r\n]{1,160}"|'[^'\r\n]{1,160}'|[^\s"'$`\\|&;<>]{1,160})[ \t]{0,8}\|[ \t]{0,8}(?:sudo[ \t]{1,8})?passwd(?:[ \t]{1,8}[^\s|&;<>]{1,80}){0,4}?[ \t]{1,8}--stdin(?![\w\-]))|)re"
    R"re(htpasswd(?=(?:[ \t]{1,8}-[A-Za-z]{1,8}){0,5}?[ \t]{1,8}-[A-Za-z]{0,7}b)(?:(?=(?:[ \t]{1,8}-[A-Za-z]{1,8}){0,5}?[ \t]{1,8}-[A-Za-z]{0,7}n)(?:[ \t]{1,8}-[A-Za-z]{1,8}){1,6}[ \t]{1,8}[^\s\-][^\s]{0,64}|)re"
    R"re((?!(?:[ \t]{1,8}-[A-Za-z]{1,8}){0,5}?[ \t]{1,8}-[A-Za-z]{0,7}n)(?:[ \t]{1,8}-[A-Za-z]{1,8}){1,6}[ \t]{1,8}[^\s\-][^\s]{0,200}[ \t]{1,8}[^\s\-][^\s]{0,64})[ \t]{1,8})))re";
/// The signs after them: none before a password glued to "-p", blanks after sshpass's "-p" and
/// the store client's "-a" (no other key ends in a blank and such an option), none after the
/// password file tool's blanks (no other key ends with a blank), none after the file share
/// client's "%" (nor with one). An option there is no value, nor
/// is the database client's "-p" before a blank (it asks for the password).
constexpr std::string_view commandPasswordSigns =
    R"re((?-i:(?<=[ \t]-p)(?=[^\s\-])|(?<=(?:^|[^\w\-./])sshpass[ \t]{1,8}-p|[ \t]-a)[ \t]+(?=[^\s\-])|(?<=[ \t])(?=[^\s\-])|(?<=[^\s%]%)(?=\S)))re";
/// The variables those commands read a password from, whose names hold a key word glued to
/// other letters ("ENV['SSHPASS'] = …", "os.Setenv(\"PGPASSWORD\", …)"): the letters before the
/// key word, as the commands spell them, in capitals ("sshpass: command not found" is no key),
/// the name whole and first of its run of words, or last after a dot ("process.env.SSHPASS").
/// Right after a template's "${" the name is the
/// template's variable, and what follows its colon a default of the value the template is
/// ("api_token = ${SSHPASS:dsky}").
constexpr std::string_view commandPasswordVariables =
    "(?-i:(?:(?<![A-Za-z0-9_.\\-])|(?<=[A-Za-z0-9]\\.)(?=(?:SSHPASS|PGPASSWORD)(?![A-Za-z0-9_.\\-])))(?<!\\$\\{)(?:SSH(?=PASS(?![A-Za-z0-9]))|PG(?=PASSWORD(?![A-Za-z0-9]))))";
/// A database statement that sets a user's password: "IDENTIFIED BY" (and "IDENTIFIED WITH a
/// plugin BY"), in capitals as statements write it ("He was identified by 'Tom'" is none), or
/// "PASSWORD" after "WITH", "LOGIN" or "ENCRYPTED" in either case ("CREATE USER bob WITH PASSWORD
/// '…'"), then the password as a string in single quotes (see `sqlPasswordSign`): no other sign
/// follows the statement's key ("IDENTIFIED BY :password" binds a parameter). Or "SET PASSWORD FOR"
/// and the account, in either case, its name and host in quotes, in backticks or bare ("SET
/// PASSWORD FOR 'bob'@'%' = '…'", "SET PASSWORD FOR `app`@`%` = '…'"), before an equals sign and the string (see `sqlSetPasswordAt`),
/// or the older call that hashes it, the string its argument ("SET PASSWORD FOR 'bob'@'%' = PASSWORD('…')"): the call is the key's.
constexpr std::string_view sqlPasswordKey =
    R"re((?-i:(?<![\w.\-])IDENTIFIED(?:[ \t]{1,8}WITH[ \t]{1,8}[A-Za-z0-9_]{1,40})?[ \t]{1,8}BY(?=[ \t]{1,8}'))|(?<![\w.\-])set[ \t]{1,8}password[ \t]{1,8}for[ \t]{1,8}(?:'[^'\s]{1,32}'|`[^`\s]{1,32}`|[A-Za-z0-9_]{1,32})(?:@(?:'[^'\s]{1,64}'|`[^`\s]{1,64}`|[A-Za-z0-9_.%\-]{1,64}))?(?:(?=[ \t]{0,8}=[ \t]{0,8}')|[ \t]{0,8}=[ \t]{0,8}password\((?=')))re";
/// "pw", the short word for a password, which the key rule reads as a key only where a table's
/// cell is all of it, or its last word after a separator or in camel case, before the tab that
/// ends the cell, and the next cell looks made up ("pw\tHunter2024x", "wifi\tpw\tx7Gq2LpW9",
/// "router_pw\t…"); elsewhere it is a label's word, which the label rules read: a word of
/// letters in the next cell may be the first of a qualifier ("pw\tpour\tle\twifi=…"), a sign
/// there is the label's ("pw\t:\t…", "pw\t=>\t…"), and so is a value in typographic quotes or
/// brackets, which they read inside its marks ("pw\t「Hunter2024x」.").
std::string cellPasswordKey() {
    return R"re(pw(?=\t[ \t]*(?![=:>\uFF1A\u201C\u201E\u00AB\u2039\u2018\u300C\u300E])["']?)re" + std::string(madeUpValue) + ")";
}
/// The blanks before that string, after such a key; none after the call's bracket.
constexpr std::string_view sqlPasswordSign =
    R"re((?=[ \t]{1,8}')(?<=(?-i:\bIDENTIFIED[ \t]{1,8}BY|\bIDENTIFIED[ \t]{1,8}WITH[ \t]{1,8}[A-Za-z0-9_]{1,40}[ \t]{1,8}BY)|\b(?:with|login|encrypted|unencrypted)[ \t]{1,8}password)[ \t]{1,8}|(?<==[ \t]{0,8}password\()(?='))re";
constexpr std::string_view secretKeyAlternation =
    R"re(secret(?:[ ]key)?|token|api[_\-. ]?key|apikey|access[_\-. ]?key|access[_\-. ]?token|private[_\-. ]?key|client[_\-. ]?secret|auth[_\-. ]?token|session[_\-. ]?id|credentials?)re";
/// The secret key rule's words for an API key in other languages, which it reads as "api key":
/// the word for "key" after "API", joined as Dutch, Swedish, Finnish, Hungarian and German
/// (spelled without its umlaut) write it ("API-sleutel", "API-nyckel", "API-avain", "API-kulcs",
/// "API-Schluessel"; Dutch and German also after a space, "API sleutel"; Danish, Norwegian and
/// Swedish also in the definite form, "API-nøglen", "API-nøkkelen", "API-nyckeln"), or before "API", as French, Italian, Portuguese, Polish, Romanian, Czech,
/// Slovak, Russian, Indonesian, Greek and Spanish write it ("Clé API", "clé d'API", "Chiave API",
/// "chiave dell'API", "chave de API", "clave de API", "klucz API", "cheie API", "klíč API", "ключ API",
/// "kunci API", "κλειδί API"). There "API" is the key, the word before it read behind it. A letter
/// beyond ASCII is written as an alternative, not in a class, so that the gate reads the key
/// words as it reads the others.
constexpr std::string_view apiKeyWordsOfOtherLanguages =
    R"re(api[_\-. ]?(?:sleutel|schluessel|schlüssel|nøglen?|nøkkel(?:en)?)|api[_\-.]?(?:nyckeln?|avain|kulcs)|api(?<=\b(?:cl(?:e|é)|chiave|chave|clave|klucz|chei[ea]|kl(?:i|í)č|kľúč|ключ|kunci|κλειδί)[ \t]{1,3}(?:d(?:'|’)|dell(?:'|’)|d[ae][ \t]{1,3})?api))re";

/// A name of code as a reference writes it (see `reference`), with its case as written.
constexpr std::string_view referenceName = "(?-i:[A-Za-z_][A-Za-z0-9_]*)";

/// The name of an environment variable as a lookup writes it in quotes: capitals and underscores,
/// digits only after an underscore ("SSHPASS", "DB_PASSWORD", "DB_PASS_2", but not "HUNTER2024").
constexpr std::string_view environmentName = "(?-i:[A-Z][A-Z_]*(?:_[A-Z0-9]+)*)";

/// A key word inside a reference's name, anywhere in it and in any case: the short words that the
/// key rules' words hold ("pass" in "DB_PASSWORD", "getpass" and "SSHPASS", "key" in "apiKey").
/// With `spelled`, each letter is written in both its cases, for an expression read with its case
/// ("[pP][aA][sS][sS]").
std::string referenceKeyWord(bool spelled = false) {
    constexpr std::string_view words = "pass|pw|secret|token|key|auth|credential|kennwort|wachtwoord|clave|senha|contrase";
    return "(?:" + (spelled ? spelledInBothCases(words) : std::string(words)) + ")";
}

/// A template's variable: "${DB_PASSWORD}", "${db.password}", one with an empty default
/// ("${DB_PASSWORD:-}", but not one with a value of its own, "${X:-Hunter2024x}", "${X:dsky}"),
/// one that must be set, with the message shown where it is not or without ("${DB_PASSWORD:?}",
/// "${SSHPASS:?missing}", "${DB_PASSWORD:?must be set}"), a command's output ("$(cat ~/.pw)", "$(pass show db)": what the command
/// prints is the value, read whole), "${env:DB_PASSWORD}", "%(db_password)s", "{{ vault_db_password }}", "{{ .Values.password }}", a
/// workflow's "${{ secrets.DB_PASSWORD }}", "%env(DB_PASSWORD)%",
/// and "%DB_PASSWORD%" and "$API_KEY" where the name holds a key word.
/// With `spelled`, for an expression read with its case (see `referenceKeyWord`).
std::string templateVariable(bool spelled) {
    const std::string ident(referenceName);
    // A variable of the environment named after a source word ("${env:DB_PASSWORD}"), whose name
    // holds a key word or is written as an environment variable.
    const std::string fromEnvironment = "\\$\\{env:(?:(?=(?-i:[A-Za-z0-9_])*?" + referenceKeyWord(spelled) + ")" + ident + "|" + std::string(environmentName) + ")\\}";
    return "(?:" + fromEnvironment + "|\\$\\{" + ident + "(?:\\." + ident + ")*(?::?[\\-=]|:?\\?[^{}\\r\\n]{0,80})?\\}|\\$\\([^()\\r\\n]{1,200}\\)|%\\(" + ident + "\\)s|\\$?\\{\\{[ \\t]*\\.?" + ident + "(?:\\." + ident +
           ")*[ \\t]*\\}\\}|%(?=(?-i:[A-Za-z0-9_])*?" + referenceKeyWord(spelled) + ")" + ident + "%|%env\\(" + ident + "\\)%|\\$(?=(?-i:[A-Za-z0-9_])*?" +
           referenceKeyWord(spelled) + ")" + ident + "(?![A-Za-z0-9_]))";
}

/// A name in quotes inside a call or a subscript: one that holds a key word ("'DB_PASSWORD'",
/// "'database.password'", "\"Db:Password\""), or an environment variable's ("'SSHPASS'").
std::string quotedReferenceName(bool spelled) {
    const std::string nameUnit = "(?-i:[A-Za-z0-9_.:/\\-])";
    const std::string keyWord = referenceKeyWord(spelled);
    return "(?:'(?=" + nameUnit + "*?" + keyWord + ")" + nameUnit + "+'|\"(?=" + nameUnit + "*?" + keyWord + ")" + nameUnit + "+\"|'" +
           std::string(environmentName) + "'|\"" + std::string(environmentName) + "\")";
}

/// A lookup of a value by its name in quotes, a call of names with that name its one argument
/// ("os.Getenv(\"DB_PASS\")", "env('API_KEY')"): where it is the first argument of a call, the call
/// falls back from it to what follows ("cmp.Or(os.Getenv(\"DB_PASS\"), \"dsky\")").
std::string lookupByName(bool spelled) {
    const std::string ident(referenceName);
    return ident + "(?:(?:\\.|->|::)" + ident + "){0,4}\\([ \\t]*" + quotedReferenceName(spelled) + "[ \\t]*\\)";
}

/// A prompt's words in quotes, ended by a colon ("Password: ", "Enter your passphrase:").
constexpr std::string_view promptWords = R"re((?-i:[^\W\d_]+(?:[ \t]+[^\W\d_]+)*)[ \t]*(?::|：)[ \t]*)re";
/// A word that gives no value: an empty default ("null", "nil", "None").
constexpr std::string_view emptyWord = "(?:null|nil|None|undefined|undef|false)(?![A-Za-z0-9_])";
/// What code writes between a reference and the value it falls back to ("|| 'x'", "?? 'x'",
/// "or 'x'", PHP's "?: 'x'", and a block after Ruby's lookup, "ENV.fetch(\"X\") { 'x' }"), with up to eight blanks on each side: a short counted repeat of a set is written
/// out by the engine and keeps no place of its own in each step of the match.
constexpr std::string_view fallbackSign = R"re((?:[ \t]{0,8}(?:\|\||\?\?|\?:|\{)[ \t]{0,8}|[ \t]{1,8}or[ \t]{1,8}))re";

/// The steps of a reference after its first name (names after dots or arrows, calls,
/// subscripts), sixteen at most, one at least: a longer run of them is no reference code writes,
/// and the expressions that read one keep few places to go back to on it. With `none`, none at
/// least.
std::string pathStepsRepeat(bool none = false) { return none ? "{0,16}" : "{1,16}"; }

/// A reference where a value would stand: code or a settings file names where the value is kept
/// instead of writing it, so no value is given there. Each is the whole value, up to white space,
/// a quote, a comma, a semicolon, a closing bracket or an element's closing tag (sentence
/// punctuation aside):
/// - a template's variable, in the value's quotes, in a raw string's backticks or not (see
///   `templateVariable`: "`$DB_PASSWORD`");
/// - a variable with its sigil, whose name holds a key word: "$password", "$_ENV['DB_PASSWORD']",
///   "$cfg->{password}", "$request->input('password')";
/// - a call, a subscript or an arrow after a name: "env('DB_PASSWORD')", "os.getenv(\"X\")",
///   "get_password()", "ENV['DB_PASSWORD']", "params[:password]", "Hash::make($request->password)";
/// - a path of names apart by dots that holds a key word and ends its line or its item, and opens
///   with a name code keeps its settings under or has three names or more: "config.password",
///   "process.env.DB_PASSWORD,", "cfg.Password", "req.body.password" ("Sunflower.Garden",
///   "girasol.password" and "My.Secret" are values, and so is "config.password is …").
/// A name with its sign after it is a key, never a reference.
/// A name in quotes inside a call or a subscript names a variable (see `quotedReferenceName`): any
/// other text in quotes there may be the value itself ("bcrypt('Hunter2024x')",
/// "env('X', 'Hunter2024x')"). A number is no argument of a reference
/// ("Hunter(2024)" is a value). Names are ASCII, read with their case as written.
/// A reference followed by a literal it falls back to is one too (see `fallbackOpening`, which
/// value rules ask first).
/// With `spelled`, for an expression read with its case (see `referenceKeyWord`).
std::string referenceExpression(bool spelled) {
    const std::string ident(referenceName);
    const std::string keyWord = referenceKeyWord(spelled);
    const std::string quotedName = quotedReferenceName(spelled);
    const std::string subscript = "(?:\\[(?:" + quotedName + "|:" + ident + "|\\$?" + ident + ")\\]|\\{(?:" + quotedName + "|" + ident + ")\\})";
    // A word alone is no argument: a made-up value may go on with one in brackets ("x7Gq2LpW(seeapp)").
    // A lookup by a name in quotes is one ("cmp.Or(os.Getenv(\"DB_PASS\"), \"\")").
    const std::string argument = "(?:" + quotedName + "|''|\"\"|" + lookupByName(spelled) + "|\\$" + ident + "(?:(?:\\.|->|::)" + ident + "|" + subscript + ")*|" + ident +
                                 "(?:(?:\\.|->|::)" + ident + "|" + subscript + ")+)";
    // A prompt in quotes, words and a colon, is no value ("getpass.getpass(\"Password: \")"), nor is
    // an empty default after the first argument ("env('API_KEY', null)").
    const std::string prompt = "(?:" + ident + "[ \\t]*=[ \\t]*)?(?:\"" + std::string(promptWords) + "\"|'" + std::string(promptWords) + "')";
    // Each argument written once, its comma after it (or the call's close), so that the expression
    // keeps few places per step of its match.
    // A name after a lookup is code too ("cmp.Or(os.Getenv(\"DB_PASS\"), defaultPass)").
    const std::string item = "(?:" + argument + "|" + prompt + "|(?<=,[ \\t]{0,8})" + std::string(emptyWord) + "|(?<=\\)[ \\t]{0,8},[ \\t]{0,8})" + ident + ")";
    const std::string call = "\\((?:[ \\t]*" + item + "[ \\t]*(?:,|(?=\\))))*[ \\t]*\\)";
    const std::string step = "(?:(?:\\.|->|::)" + ident + "|->" + subscript + "|" + subscript + "|" + call + ")";
    // Its end, and no sign after it: a name with its sign is a key, which has a value of its own.
    const std::string ends = R"re([.!?]?(?![^\s"',;)\]}<])(?!\h*[:=\uFF1A]))re";
    // A path ends its line or its item: one followed by more words may be a value glued to the
    // next label ("sonnenblumen.password is …").
    const std::string pathEnds = R"re(\h*(?=[,;)\]}<]|\r|\n|$))re";
    const std::string templated = templateVariable(spelled);
    const std::string sigil = "\\$(?=[^\\s,;]*?" + keyWord + ")" + ident + step + pathStepsRepeat(true);
    const std::string called = "(?=(?-i:[A-Za-z0-9_.:])*?(?:\\(|\\[|\\{|->))" + ident + step + pathStepsRepeat();
    // A path opens with a name code gives its settings, or has three names or more.
    const std::string roots = "(?:config|conf|cfg|settings|options|opts|args|params|env|environ|process|os|self|this|app|secrets|credentials|creds|vault|db|database)";
    const std::string path = "(?=(?-i:[A-Za-z0-9_.:])*?" + keyWord + ")(?:(?=" + roots + "(?![A-Za-z0-9_]))|(?=" + ident + "(?:(?:\\.|::)" + ident + "){2}))" + ident +
                             "(?:(?:\\.|::)" + ident + ")" + pathStepsRepeat();
    const std::string named = "(?:\"" + templated + "\"|'" + templated + "'|`" + templated + "`|" + templated + "|" + sigil + "|" + called + ")";
    // A path that falls back to a value is code whatever its names: one from the roots will do
    // ("process.env.X || 'dsky'").
    const std::string fallingPath = "(?:" + path + "|(?=" + roots + "(?![A-Za-z0-9_]))" + ident + "(?:(?:\\.|::)" + ident + ")" + pathStepsRepeat() + ")";
    // Where a literal it falls back to is none the value rules take (empty, short, or taken
    // already), or an empty word, the reference is what stands there ("process.env.API_KEY || ''").
    const std::string fellBack = std::string(fallbackSign) + "(?=[\"'])|" + std::string(fallbackSign) + std::string(emptyWord);
    return "(?:" + named + "(?:" + fellBack + "|" + ends + ")|" + fallingPath + "(?:" + fellBack + ")|" + path + pathEnds + ")";
}
const std::string& reference() {
    static const std::string expression = referenceExpression(false);
    return expression;
}

/// A call before a value in quotes, where no reference stands (see `reference`, asked before it):
/// the call is no value, and the value is the text in quotes after its opening, or after a first
/// argument that names a variable ("bcrypt('Hunter2024x')" hides "Hunter2024x",
/// "env('DB_PASSWORD', 'Hunter2024x')" the default). The call's name is never taken as a value
/// with its text left beside it.
std::string callOpeningExpression(bool spelled) {
    const std::string ident(referenceName);
    const std::string name = "(?:" + quotedReferenceName(spelled) + "|" + lookupByName(spelled) + "|\\$?" + ident + ")";
    // The name, where one stands before the text in quotes, is passed over, and never left to
    // be read as the value instead; so are lookups one after another before it, the first that
    // is set taken ("cmp.Or(os.Getenv(\"API_TOKEN\"), os.Getenv(\"TOKEN\"), \"dsky\")").
    const std::string named = "(?:" + lookupByName(spelled) + "[ \\t]*,[ \\t]*){0,3}" + name + "[ \\t]*,[ \\t]*(?=[\"'])";
    // The text in quotes ends its argument: one whose closing quote has a word or a quote glued
    // after it runs on, and is no literal of the call (a line repeated inside its own default
    // keeps its inner key for the key rules). Blanks, marks and controls before the call's close
    // end it as well as a comma does.
    const std::string literal = R"re((?="[^"\n]*"(?-i:(?![\p{L}\p{N}_"']))|'[^'\n]*'(?-i:(?![\p{L}\p{N}_"']))))re";
    const std::string opening = "\\$?" + ident + "(?:(?:\\.|->|::)" + ident + "){0,4}\\([ \\t]*(?:" + named + "|(?!" + named + "))" + literal;
    return "(?:" + opening + "|(?!" + opening + "))";
}

/// A reference and the sign before a literal it falls back to, which a value rule passes over to
/// read the literal as the value ("ENV['API_KEY'] || 'c0rnflakes'", "os.getenv(\"X\") or \"lit\"",
/// "process.env.X ?? 'dsky'", "{{ pwd | default('dsky') }}"). The reference is written more loosely
/// than `reference` reads it, each name a set's repeat, so that the rules that ask for it keep few
/// places per step of their match: a call or a subscript of names and environment names in
/// quotes, a path from a settings root, a sigil's variable or a template's.
std::string fallbackOpening() {
    const std::string ident(referenceName);
    const std::string quotedName = "(?-i:'[A-Z][A-Z0-9_]*'|\"[A-Z][A-Z0-9_]*\")";
    const std::string inside = "[^()\\[\\]'\"\\n]*(?:" + quotedName + "[^()\\[\\]'\"\\n]*)*";
    const std::string step = "(?:\\(" + inside + "\\)|\\[" + inside + "\\])";
    // Its names walked only where a call or a subscript opens after them: a long run of names
    // and dots alone is passed over in one step.
    const std::string called = "(?=(?-i:[A-Za-z0-9_.:$>\\-])*?[(\\[])\\$?" + ident + "(?:(?:\\.|::|->)" + ident + ")" + pathStepsRepeat(true) + step + "(?:(?:\\.|::|->)" + ident + "|" + step + ")" +
                               pathStepsRepeat(true);
    const std::string rooted = "(?:config|conf|cfg|settings|options|opts|args|params|env|environ|process|os|self|this|app|secrets|credentials|creds|vault|db|"
                               "database)(?:(?:\\.|::)" + ident + ")" + pathStepsRepeat();
    const std::string sigil = "\\$" + ident + "(?:(?:\\.|->)" + ident + ")" + pathStepsRepeat(true);
    const std::string templated = "\\$\\{[^{}\\s]+\\}";
    return "(?:(?:" + called + "|" + rooted + "(?![A-Za-z0-9_(\\[])|" + sigil + "(?![A-Za-z0-9_(\\[])|" + templated + ")" + std::string(fallbackSign) +
           "(?=[\"'])|\\{\\{[ \\t]*\\.?" + ident + "(?:\\." + ident + ")*[ \\t]*\\|[ \\t]*default[ \\t]*\\([ \\t]*(?=[\"']))";
}

/// Where a value rule begins reading after its sign: past a reference with a literal to fall
/// back to, or past a call's opening where no reference stands (see `callOpeningExpression`).
/// With `spelled`, for an expression read with its case (see `referenceKeyWord`).
std::string valueOpeningExpression(bool spelled, const std::string& reference) {
    static const std::string fallback = fallbackOpening();
    return "(?:" + fallback + "|(?!" + reference + ")" + callOpeningExpression(spelled) + ")";
}
const std::string& valueOpening() {
    static const std::string expression = valueOpeningExpression(false, reference());
    return expression;
}
/// The call's opening where no reference stands (see `callOpeningExpression`): a label's sign
/// reads no fallback, which the key rules before it read.
const std::string& callOpening() {
    static const std::string expression = callOpeningExpression(false);
    return expression;
}

/// The readings of a reference and of one with a literal it falls back to, at a value's start
/// (see `reference` and `fallbackOpening`, read as the key rules' values read them); compiled at
/// launch with the rules' own.
const Regex& referenceReading() {
    static const Regex reading("(?i)(?:" + reference() + ")");
    return reading;
}
const Regex& fallbackOpeningReading() {
    static const Regex reading("(?i)(?:" + fallbackOpening() + ")");
    return reading;
}

/// Whether names apart by dots (or "::") at `v`, a name of ASCII there, are a reference with no
/// literal it falls back to, as `reference` and `fallbackOpening` read them: 1 where they are, 0
/// where they are not, -1 where the run of names ends otherwise (at a call, a subscript, an
/// arrow, a sign of a fallback, white space beyond ASCII), which the readings decide. With no
/// bracket nor arrow after the run, the only reading of a reference there is a path (see
/// `referenceExpression`: one that holds a key word, opens with a settings root or has three
/// names, and ends its line or its item), or one followed by the sign of a fallback, which is
/// left to the readings; nor does a fallback open without that sign.
int pathReferenceAt(std::u16string_view text, std::size_t v) {
    std::size_t end = v;
    while (end < text.size() && text[end] < 0x80 && (isASCIIWord(text[end]) || text[end] == u'.' || text[end] == u':')) ++end;
    std::size_t q = end;
    while (q < text.size() && (text[q] == u' ' || text[q] == u'\t')) ++q;
    if (q < text.size()) {
        const char16_t c = text[q];
        // After the run itself: a call, a subscript, a block or an arrow.
        if (q == end && (c == u'(' || c == u'[' || c == u'{' || c == u'-')) return -1;
        // After blanks or not: a fallback's sign ("||", "??", "?:", "{", "or"), or what no
        // reading here tells apart.
        if (c == u'|' || c == u'?' || c == u'{' || (c | 0x20) == u'o' || c >= 0x80 || (c < 0x20 && c != u'\n' && c != u'\r')) return -1;
    }
    // The path's end: blanks, then the end of its item or line, or the text's end.
    const bool ends = q == text.size() || text[q] == u',' || text[q] == u';' || text[q] == u')' || text[q] == u']' || text[q] == u'}' ||
                      text[q] == u'<' || text[q] == u'\r' || text[q] == u'\n';
    if (!ends) return 0;
    // Names, each opening with a letter or an underscore, apart by a dot or "::".
    std::size_t names = 0, first = v;
    for (std::size_t k = v; k < end;) {
        if (!(isASCIIWord(text[k]) && !(text[k] >= u'0' && text[k] <= u'9'))) return 0;
        while (k < end && isASCIIWord(text[k])) ++k;
        if (names++ == 0) first = k;
        if (k == end) break;
        if (text[k] == u'.') {
            ++k;
        } else if (k + 1 < end && text[k] == u':' && text[k + 1] == u':') {
            k += 2;
        } else {
            return 0;
        }
        if (k == end) return 0;
    }
    if (names < 2 || names > 17) return 0;
    // A key word among its units (see `referenceKeyWord`), in any case.
    static constexpr std::u16string_view keyWords[] = {u"pass", u"pw", u"secret", u"token", u"key", u"auth", u"credential", u"kennwort",
                                                       u"wachtwoord", u"clave", u"senha", u"contrase"};
    bool keyed = false;
    for (std::size_t k = v; k < end && !keyed; ++k) {
        for (const std::u16string_view word : keyWords) {
            if (end - k < word.size()) continue;
            std::size_t j = 0;
            while (j < word.size() && (text[k + j] | 0x20) == word[j]) ++j;
            if (j == word.size()) {
                keyed = true;
                break;
            }
        }
    }
    if (!keyed) return 0;
    if (names >= 3) return 1;
    static constexpr std::u16string_view roots[] = {u"config", u"conf",   u"cfg",   u"settings", u"options",     u"opts",  u"args",
                                                    u"params", u"env",    u"environ", u"process", u"os",        u"self",  u"this",
                                                    u"app",    u"secrets", u"credentials", u"creds", u"vault",  u"db",    u"database"};
    for (const std::u16string_view root : roots) {
        if (first - v != root.size()) continue;
        std::size_t j = 0;
        while (j < root.size() && (text[v + j] | 0x20) == root[j]) ++j;
        if (j == root.size()) return 1;
    }
    return 0;
}

/// Whether a password key's value at `v` is a reference with no literal it falls back to
/// ("process.env.DB_PASSWORD", "form.password.value"): then the key has no value there, as its
/// expression reads it (see `passwordKeyValue`). Read only where the value opens with a name of
/// ASCII and a step after it (a dot, a bracket, "->" or "::"). There nothing before the value's
/// opening passes over a unit: no quote opens a spaced quote, no markup a placeholder or closing
/// tag, no bracket a qualifier; a joining word needs blanks after its letters, and a word with
/// its own sign a sign and blanks after its letters or its hyphen and letters, none of which a
/// name's units and its step give (no joining word that opens with a letter holds the marks of a
/// step). So the value's opening is read at `v`, and with a reference there and no fallback it
/// fails.
bool passwordValueIsAReferenceAt(std::u16string_view text, std::size_t v) {
    if (v >= text.size() || text[v] >= 0x80 || (text[v] | 0x20) < u'a' || (text[v] | 0x20) > u'z') return false;
    std::size_t k = v + 1;
    while (k < text.size() && text[k] < 0x80 && isASCIIWord(text[k])) ++k;
    if (k >= text.size()) return false;
    const char16_t step = text[k];
    const bool stepped = step == u'.' || step == u'(' || step == u'[' || step == u'{' ||
                         (k + 1 < text.size() && ((step == u'-' && text[k + 1] == u'>') || (step == u':' && text[k + 1] == u':')));
    if (!stepped) return false;
    // A joining word that opens with a mark ("-") never opens at a letter.
    static const bool noJoiningWordHoldsAStep = [] {
        for (const std::string_view word : labelWords(&PasswordLabels::Language::passwordLabels).copulas)
            if (!word.empty() && std::string_view(".([{-:>").find(word[0]) == std::string_view::npos &&
                word.find_first_of(".([{-:>") != std::string_view::npos)
                return false;
        return true;
    }();
    if (!noJoiningWordHoldsAStep) return false;
    if (const int path = pathReferenceAt(text, v); path >= 0) return path == 1;
    // A call, a subscript or an arrow: the readings say, the reference's first, which most
    // values that are no reference fail. Not read where a later argument is a literal in quotes
    // ("cmp.Or(os.Getenv(\"X\"), \"Sommer2024\")", "env('X', 'Hunter2024x')"): most such calls
    // give their literal, and the rule's rest reads them as before.
    for (std::size_t k = v; k < text.size() && k - v < 256 && text[k] != u'\n' && text[k] != u'\r'; ++k) {
        if (text[k] != u',') continue;
        std::size_t q = k + 1;
        while (q < text.size() && (text[q] == u' ' || text[q] == u'\t')) ++q;
        if (q + 1 < text.size() && (text[q] == u'"' || text[q] == u'\'') && text[q + 1] != text[q]) return false;
    }
    const std::vector<RegexStartRange> at{RegexStartRange{v, v + 1}};
    return !referenceReading().matches(text, at).empty() && fallbackOpeningReading().matches(text, at).empty();
}

/// A password or secret key word of `keyWords`, and its sign, where a bare value before the key
/// would not take the key's value in with it (see `keyReadWithAValueAt`): a quote or white space
/// before the sign ("\"pass\":girasol", "passwd =Kx9#mP2q", "api Key =Hunter2024x"). A key glued
/// to its sign stays inside the value before, which takes it whole with its value ("pass:word"),
/// or leaves its value to the key's reading as a label's (see `labelWithItsSign`). A key with
/// words and separators before or after its key word is a value's whole run, whose words may be
/// the value ("Hunter2024x_secret_key : x", "api_key-letmein : x"): the key rules take the run and
/// the key's own value with it (see `keyValueCut`); underscores alone before the key word are a
/// separator with no word, as the key rules read them. A quote after the sign opens a value only
/// where it closes on the line, as the key rules read a quoted value. No group.
std::string keyWithItsSign(std::string_view keyWords) {
    return "_*(?:" + std::string(keyWords) + R"re()(?:["']\s*|\s+)(?:[:=]|：)\s*(?=[^\s"']|"[^"\n]*"|'[^'\n]*'))re";
}

/// A PIN label's sign of code written with two marks (":=", "=>"), where the label ends no name
/// of code (see `codeNameBehind`: "hidePin := 3600" sets a count).
std::string pinCodeSign();

/// One of the quotes that may open a PIN (see `pinQuotes`); those beyond ASCII as alternatives of
/// their own, which the gate's reading of an expression takes, as it takes no set holding them.
std::string pinQuote() {
    std::string ascii, beyond;
    for (const char16_t c : pinQuotes) (c < 0x80 ? ascii : beyond) += c < 0x80 ? std::string(1, static_cast<char>(c)) : "|" + Text::toUTF8(std::u16string(1, c));
    return "(?:[" + ascii + "]" + beyond + ")";
}

std::string pinCodeSign() { return "(?:(?::|：)=|=>)(?<!" + std::string(codeNameBehind) + R"re(\s{0,4}(?::=|：=|=>)))re"; }

/// A password, PIN or secret label at the value's start, read by its own rule with a value of
/// its own: then the label before has no value, and this one is read with its own. An opening
/// quote or a hyphen may stand before it ("«Pw: S3cr3t!", "-pw is Hunter2024x").
/// - A password label of the table, read as the sentence rule reads it: perhaps a qualifier in
///   brackets after a blank, blanks, and a colon before white space or the text's end, a
///   fullwidth colon, or an equals sign and blanks before more of the line; right after the
///   brackets any colon or equals sign; a qualifier that names the password and a colon or
///   equals sign ("Password for the wifi: marigoldsky"). Then a value that is no hint. A
///   describing word after the label ("required", "new") is taken for a value here: the label
///   before has no value then, and the word stays in the clear as it does after that label alone.
/// - The same label, and a joining word: an English one after an English label ("Password was
///   sunflower"), then a value that is no hint nor English describing word; any other joining
///   word or dash, a particle, a qualifier and a colon, or a qualifier and a dash ("Contraseña –
///   Sommer2024", "jelszó is Leto2026", "Senha [old] – Kx9#mP2q"), then a value that looks made up.
/// - A key word of the password rule: a colon before white space or an equals sign and blanks
///   (no brackets, which the key rules do not read; after a fullwidth colon the label before
///   takes the key and its value whole, so nothing of them stays in the clear); the same value.
/// - A key word of the secret rule: the same signs, and any bare value.
/// - A PIN label: the table's signs, and four to eight digits.
/// A marker where the value would stand is a value taken already (what a second redaction reads:
/// "password is [REDACTED:password]"). A value that is itself one of these labels, whole, or
/// holds one with a sign, is none: the label before takes this one then, as a value, and the
/// next label is read with its own ("Password: Passwort: jelszó is Leto2026",
/// "Password: Password: Password: x", "Passwort: pwd: $password=\"x\"").
/// A sign with no blank after it leaves the label and its value inside the value before
/// ("password: pass:word", "token: key=abc123"), which takes them whole, but a fullwidth colon:
/// a typed value may not take the label of another script in with it ("Paroli: 密码：xiatian").
const std::string& labelWithItsSign() {
    static const std::string expression = [] {
        const std::string brackets = R"re(\h+(?-i:\([^()\[\]\n]{1,)re" + std::to_string(signedLabelQualifierLength) + R"re(}\)|\[[^()\[\]\n]{1,)re" +
                                     std::to_string(signedLabelQualifierLength) + R"re(}\]))re";
        // An equals sign before blanks and more of the line, or before a line break (the value on
        // the next line, as the label's own rule reads it: "Şifre=\npiña-colada9").
        const std::string spacedSign = ":(?!\\S)|=(?:\\h+(?=\\S)|\\h*(?=[\n\x0B\f\r]|\u0085|\u2028|\u2029))";
        const std::string tableSign = "\\h*(?:" + spacedSign + "|：)";
        const LabelWords words = labelWords(&PasswordLabels::Language::passwordLabels);
        std::vector<std::string_view> tableLabels = words.apart;
        tableLabels.insert(tableLabels.end(), words.glued.begin(), words.glued.end());
        std::vector<std::string_view> pinLabels;
        for (const PasswordLabels::Language& language : PasswordLabels::languages())
            pinLabels.insert(pinLabels.end(), language.pinLabels.begin(), language.pinLabels.end());
        const std::vector<std::string_view> secretWords(secretKeyWordsWhole().begin(), secretKeyWordsWhole().end());
        const PasswordLabels::Language& english = PasswordLabels::languages().front();
        // The English describing words, which no value after an English joining word opens.
        LabelWords englishWords;
        englishWords.ordinary = english.ordinary;
        // The hint's sets of letters read as they stand (see `bareValue`), each with its repeat
        // inside the group: a repeat of a set alone walks a run keeping one place to go back to,
        // where a repeat of a group keeps one per unit, each as large as this expression's
        // lookarounds and counters make it, and a long word would exhaust the match's stack
        // ("dsky" and 2,000 letters after a label).
        std::string notHintHere = "(?=\\S)" + notHint();
        for (const std::string_view set : {std::string_view(R"re([^\W\d_])re"), std::string_view(R"re([^\s"',;])re")}) {
            for (std::size_t at = notHintHere.find(set); at != std::string::npos;) {
                std::size_t end = at + set.size();
                if (end < notHintHere.size() && (notHintHere[end] == '+' || notHintHere[end] == '*' || notHintHere[end] == '?'))
                    ++end;
                else if (end < notHintHere.size() && notHintHere[end] == '{')
                    end = notHintHere.find('}', end) + 1;
                if (end > at + set.size() && end < notHintHere.size() && (notHintHere[end] == '?' || notHintHere[end] == '+'))
                    ++end;
                const std::string wrapped = "(?-i:" + notHintHere.substr(at, end - at) + ")";
                notHintHere.replace(at, end - at, wrapped);
                at = notHintHere.find(set, at + wrapped.size());
            }
        }
        // A value its rule took already, or that another rule took a part of: the label was
        // read with it (a second redaction reads the same).
        const std::string redacted = std::string(openingQuote) + R"re((?-i:[^\s"',;]*)\[REDACTED:)re";
        const std::string labels = alternativesByFirstCharacter(signedLabelWords());
        const std::string table = "(?:" + alternativesByFirstCharacter(tableLabels) + ")";
        // Nor a value that is a label whole, or holds one with a quote or blanks before its sign
        // and more, or a quote after it: the label before takes this one then (the value's run
        // ends at the quote, which would leave the held label's value to no one). A value glued
        // to a later label and its sign ends where that label begins, where that label is read
        // with its own (see `gluedLabelCut`), or is one value, so the value is read whole here
        // ("Tr0ub4dor&3pin:e", "dsky密码：4").
        const std::string notLabel = "(?!`?(?:" + labels + R"re()(?!\w|(?:[:=]|：)(?-i:[^\s"',;])))(?!(?-i:[^\s"',;])*?(?:)re" + labels +
                                     R"re()(?:(?:["']\h*|\h+)(?:[:=]|：)(?-i:[^\s,;])|(?:[:=]|：)["'])))re";
        // A password or secret label of words apart by blanks takes a sign glued to its value too:
        // no value before it takes them in with it, its run ending at the blank ("Passcode= mot de
        // passe:dsky"). A PIN label's value is its digits, read after its own signs.
        std::vector<std::string_view> spacedLabels;
        for (const std::string_view word : signedLabelWords())
            if (word.find(' ') != std::string_view::npos && std::find(pinLabels.begin(), pinLabels.end(), word) == pinLabels.end())
                spacedLabels.push_back(word);
        const std::string spacedGlued = "(?:" + alternativesByFirstCharacter(spacedLabels) + ")[:=](?![\\s\x0B])(?!\u0085)";
        const std::string value = std::string(openingQuote) + bareValue(3, notLabel);
        const std::string madeUp = std::string(openingQuote) + std::string(madeUpValue) + bareValue(4, notLabel);
        const std::string dash = "[ \\t]+(?:-|–|—)\\s*";
        // A particle right after the sign opens the value as the sentence rule reads it there: a
        // value that looks made up, or one of three characters at least that is no hint
        // ("비번：為mars"; "비번：為true" gives none).
        const std::string notJoinedByAParticle = "(?!(?:" + alternativesOf(words.particles) + ")(?!" + std::string(madeUpValue) + ")(?!" + notHintHere +
                                                 R"re((?-i:[^\s"',;]){3})))re";
        // The readings with a sign, and the English one: a value that is no hint.
        const std::string signedLabel = "(?:" + table + "(?:" + brackets + "\\h*(?::|：|=)|" + tableSign + "|\\h+(?::|=)|" + namingQualifier() + "\\s*(?:" +
                                        std::string(colon) + "|=))|(?:" +
                                        alternativesByFirstCharacter({std::begin(passwordKeyWordsWhole), std::end(passwordKeyWordsWhole)}) +
                                        ")\\h*(?:" + spacedSign + ")|" + keyWithItsSign(std::string(passwordKeyAlternation) + "|pass") + "|" + spacedGlued + ")\\s*" +
                                        notHintHere + notJoinedByAParticle;
        const std::string englishJoined = "(?:" + alternativesOf(english.passwordLabels) + ")\\s+(?:" + alternativesOf(english.copulas) + ")(?=\\s|" +
                                          std::string(colon) + ")\\s*:?\\s*" + notHintHere + notOrdinary(englishWords, true);
        const std::string secretSigned = "(?:(?:" + alternativesByFirstCharacter(secretWords) + ")\\h*(?:" + spacedSign + ")|" + keyWithItsSign(secretKeyAlternation) + ")\\s*";
        // The readings of a joining word, a particle or a qualifier and a dash: a value that looks
        // made up.
        const std::string joined = table + "(?:\\s+(?:" + alternativesByFirstCharacter(words.copulas) + ")(?=\\s|" + std::string(colon) + ")|\\s*(?:" +
                                   alternativesOf(words.particles) + ")|" + qualifier() + "\\s*" + std::string(colon) + "|(?:" + namingQualifier() + "|" +
                                   std::string(qualifierWord) + "{1,3})" + dash + ")\\s*" + std::string(colon) + "?\\s*";
        // A PIN label of words apart by blanks takes a sign glued to its digits ("pin number:8802").
        std::vector<std::string_view> spacedPins;
        for (const std::string_view word : pinLabels)
            if (word.find(' ') != std::string_view::npos) spacedPins.push_back(word);
        // A sign of code glued to its digits too, and any sign glued to a quote that opens them,
        // which the PIN rule reads so.
        const std::string pinDigits = pinQuote() + "?(?:\\d{4,8}(?![0-9A-Za-z_])|\\[REDACTED:)";
        const std::string pin = "(?:(?:" + alternativesByFirstCharacter(pinLabels) + ")(?:" + tableSign + "|" + pinCodeSign() + ")|(?:" +
                                alternativesByFirstCharacter(spacedPins) + ")[:=])\\s*" + pinDigits + "|(?:" + alternativesByFirstCharacter(pinLabels) +
                                ")\\h*(?:[:=]|：)(?=" + pinQuote() + "(?:\\d|\\[REDACTED:))" + pinDigits;
        return std::string(openingMarks) + R"re((?:(?:)re" + signedLabel + "|" + englishJoined + "|" + secretSigned + ")(?:" + redacted + "|" + value + ")|" + joined +
               "(?:" + redacted + "|" + notHintHere + madeUp + ")|" + pin + ")";
    }();
    return expression;
}

/// A value of at least `fewest` characters up to white space, a quote, a comma or a semicolon,
/// which is no marker and takes none in with it, nor the label of a line after its key's with
/// its sign (see `labelOnLaterLineAt`), nor a password or secret label that its rule reads with a
/// value of its own: the label before it then has no value, and that label is read with its own
/// (see `labelReadWithAValueAt`).
std::string passwordValue(int fewest) { return "(" + bareValue(fewest, "(?!" + labelWithItsSign() + ")") + ")"; }

/// Passwords told in a sentence or after a colon. English first, as it always was: a password
/// word, "is" or "was", and a value that no describing word opens. Then every language of the
/// table: a label, a joining word or particle, and a value that looks made up (a digit in it, or
/// a symbol inside it), since after a joining word most words are ordinary ones; or a label, a
/// colon or equals sign and a value. The labels are one alternation, tried once at each start.
std::string passwordSentenceRest();
std::string codeNameLabel();
std::string gluedCodeLabel();
std::string underscoreGluedLabel();
std::string passwordSentencePattern() {
    return "(?i)(?:" + labelsExpression(labelWords(&PasswordLabels::Language::passwordLabels), R"re(\s+)re", gluedCodeLabel()) + "|" + codeNameLabel() + ")" +
           passwordSentenceRest();
}

/// A letter of ASCII in either case, read with its case (the Kelvin sign is no "k" of a name).
std::string eitherCase(std::string_view word) {
    std::string out;
    for (const char c : word) out += std::string("[") + c + static_cast<char>(c - 'a' + 'A') + "]";
    return out;
}

/// A name of code that ends with a password's or a secret's word, as a label told in an English
/// sentence: "the DB_PASSWORD is …", "our SECRET_KEY is …", "the apiKey was …", "the pwd is …".
/// The word ends the name, which is letters, digits and underscores of ASCII; a word that names a
/// secret only with the word before it ("key", "token" after "api", "access", "auth") is read with
/// that one, joined by an underscore, a hyphen or camel case, and may open the name ("API_KEY",
/// "apiKey") or follow another word of it ("STRIPE_API_KEY"); "pwd", "passwd" and "apikey" may
/// stand alone; "secret" and "token" only glued to a word before them ("csrf_token": "the secret
/// is …" and "the token is …" are ordinary sentences); "password" so glued is the table's own
/// label (see `gluedCodeLabel`). The pairs may also be written as two words of a sentence, one
/// blank between them, in any case ("the API key is …", "your access token is …", "our client
/// secret is …"), after no word character; a number alone after them is a count. Blanks, "is" or "was" and blanks on the same line
/// follow it, so only the rule's branches after a joining word read on: where the label is no
/// English one of the table, they take a value that looks made up ("the API_KEY is out!", "… is
/// set", "… is in the vault" are talk about the key). Nor is a path a value ("the pwd is
/// /home/alice": the working directory), nor a variable or the environment where the value is
/// kept ("… is $STRIPE_KEY", "… is process.env.STRIPE_KEY"). The name is read with its case as
/// written, its neighbours as ASCII: its starts are found without the expression (see
/// `codeNames::Starts`).
std::string codeNameTold(bool countAlways = false);
std::string codeNameLabel() {
    const std::string hump = "(?<=[a-z])(?=[A-Z])";
    const std::string glued = "(?:" + hump + "|(?<=[A-Za-z0-9]_))";
    const std::string edge = "(?:(?<![A-Za-z0-9_])|" + hump + "|(?<=[A-Za-z0-9]_))";
    const std::string joint = "(?:[_\\-]|" + hump + ")";
    const std::string paired = "(?:(?:" + eitherCase("api") + "|" + eitherCase("access") + "|" + eitherCase("private") + "|" + eitherCase("secret") + ")" + joint +
                               eitherCase("key") + "|(?:" + eitherCase("access") + "|" + eitherCase("auth") + ")" + joint + eitherCase("token") + "|" +
                               eitherCase("client") + joint + eitherCase("secret") + "|" + eitherCase("apikey") + "|" + eitherCase("passwd") + "|" +
                               eitherCase("pwd") + ")";
    const std::string gluedOnly = "(?:" + eitherCase("secret") + "|" + eitherCase("token") + ")";
    // The same pairs written as words of a sentence, a blank between them ("the API key is …",
    // "your access token is …"): after them a number alone is a count, as after camel case.
    const std::string spaced = "(?<![A-Za-z0-9_])(?:(?:" + eitherCase("api") + "|" + eitherCase("access") + "|" + eitherCase("secret") + ")[ \\t]" +
                               eitherCase("key") + "|(?:" + eitherCase("access") + "|" + eitherCase("auth") + ")[ \\t]" + eitherCase("token") + "|" +
                               eitherCase("client") + "[ \\t]" + eitherCase("secret") + ")(?![A-Za-z0-9_\\-])";
    return "(?-i:(?:(?:" + edge + paired + "|" + glued + gluedOnly + ")" + codeNameTold() + "|" + spaced + codeNameTold(true) + "))";
}

/// Blanks, "is" or "was", blanks and what may open a value after a name of code (see
/// `codeNameLabel`), read with its case as written. A number alone after a name in camel case
/// ("the maxToken is 4096", "the apiKey was 30") is a setting's count, as after such a name and
/// its sign (see `plainValue`), and no value.
std::string codeNameTold(bool countAlways) {
    const std::string joining = "[ \\t]+(?:" + eitherCase("is") + "|" + eitherCase("was") + ")[ \\t]+";
    return "(?=" + joining + "(?![`\"']?(?:[~.]?/|\\$|process\\.env\\.|os\\.environ|ENV\\[))[^\\s:])" +
           "(?!" + (countAlways ? "" : "(?<=[a-z][A-Z][A-Za-z]{0,39})") + joining + "\\d{1,10}(?:[.,]\\d{1,4})?" + std::string(valueEnds) + ")";
}

/// A password's word of the table glued by an underscore to the word of a name of code before
/// it ("DB_PASSWORD"), told in a sentence as such a name is: the table's own label, which a
/// name in camel case opens already ("dbPassword"). After the same underscore, a label of
/// another language with its sign (see `underscoreGluedLabel`): both read behind the place once.
std::string gluedCodeLabel() {
    return "(?<=(?-i:[A-Za-z0-9])_)(?=(?-i:" + eitherCase("pass") + "(?:" + eitherCase("word") + "|" + eitherCase("phrase") + "|" + eitherCase("code") + ")" +
           codeNameTold() + "|" + underscoreGluedLabel() + "))";
}

/// The labels of the table that a name of code may end with after an underscore, its sign right
/// after it ("x_Parola:'…'", "db_haslo=…"), as the key rule reads "db_password: …": the labels
/// of one word of five letters of ASCII or more that hold none of the key rule's own words
/// (those it reads already). In lower case.
const std::vector<std::string>& underscoreGluedLabels() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> out;
        for (const PasswordLabels::Language& language : PasswordLabels::languages()) {
            if (!language.wordsApart) continue;
            for (const std::string_view word : language.passwordLabels) {
                if (word.size() < 5 || !std::ranges::all_of(word, [](char c) { return c >= 'a' && c <= 'z'; })) continue;
                if (std::ranges::any_of(passwordKeyWords, [&](std::u16string_view key) {
                        return std::string(word).find(std::string(key.begin(), key.end())) != std::string::npos;
                    })) {
                    continue;
                }
                if (std::ranges::find(out, word) == out.end()) out.emplace_back(word);
            }
        }
        return out;
    }();
    return words;
}
/// Such a label, read right after an underscore that follows a letter or digit of ASCII (see
/// `gluedCodeLabel`): spelled in ASCII in either case, its colon or equals sign right after it.
std::string underscoreGluedLabel() {
    std::string words;
    for (const std::string& word : underscoreGluedLabels()) words += (words.empty() ? "" : "|") + eitherCase(word);
    return "(?:" + words + ")(?::|=|\uFF1A)";
}
/// The same, read by hand at `s`: the run of letters of ASCII there must end at the sign, and
/// only then is it looked up (most words of names after an underscore go on, or end otherwise).
bool underscoreGluedLabelAt(std::u16string_view text, std::size_t s) {
    static const std::vector<std::u16string> sorted = [] {
        std::vector<std::u16string> out;
        for (const std::string& word : underscoreGluedLabels()) out.emplace_back(word.begin(), word.end());
        std::ranges::sort(out);
        return out;
    }();
    static const std::size_t longest = std::ranges::max(sorted, {}, &std::u16string::size).size();
    if (s < 2 || s >= text.size() || text[s - 1] != u'_' || !isASCIIAlnum(text[s - 2])) return false;
    char16_t run[32];
    std::size_t e = s;
    for (; e < text.size() && static_cast<char16_t>((text[e] | 0x20) - u'a') < 26 && text[e] < 0x80; ++e) {
        if (e - s >= longest) return false;
        run[e - s] = text[e] | 0x20;
    }
    if (e == s || e >= text.size() || (text[e] != u':' && text[e] != u'=' && text[e] != u'\uFF1A')) return false;
    return std::ranges::binary_search(sorted, std::u16string_view(run, e - s), std::less<>{});
}

/// The sentence rule after its label.
std::string passwordSentenceRest() {
    const LabelWords words = labelWords(&PasswordLabels::Language::passwordLabels);
    const PasswordLabels::Language& english = PasswordLabels::languages().front();
    const std::string ordinary = notOrdinary(words);
    const std::string madeUp(madeUpValue);
    // The value opens with no white space: where the white space before it gives some back, the
    // hint and the describing words are not read again.
    const std::string hint = "(?=\\S)" + std::string(lineBreakWithoutValue) + notHint() + notQuotedPointer();
    // A value that must look made up is asked first, before the hint and the describing words,
    // and again after the opening quote, so the match is the same.
    const std::string madeUpFirst = "(?=" + std::string(openingQuote) + madeUp + ")";
    const std::string spacedQuote(spacedQuoteBefore);
    // After an English joining word, a participle and a preposition say what was done with the
    // password (see `hint::participleBeforePlace`).
    std::string prepositions;
    for (const std::string_view word : hint::placePrepositions) prepositions += (prepositions.empty() ? "" : "|") + std::string(word);
    const std::string notParticiple = R"re((?![^\W\d_]+(?:ed|en|wn|nt)[ \t]+(?:)re" + prepositions + R"re()\b))re";
    // A joining word is whole: white space or a colon follows it, never the value's own letters.
    const std::string joined = "(?=\\s|" + std::string(colon) + ")";
    const std::string dash = "[ \\t]+(?:-|–|—)\\s*";
    // An arrow after a qualifier is read as its dash is, before it: after blanks, or glued to
    // its closing bracket ("(wifi) -> …", "[router]→…").
    const std::string arrow = "(?:[ \\t]+|(?<=[)\\]]))(?:" + std::string(arrows) + ")\\s*";
    // A bracket glued to the label is a naming qualifier before a joining word ("Pw(WLAN) is …").
    const std::string named = "(?:" + namingQualifier(true) + "|(?<=[^\\W\\d_])(?:\\((?!\\[?REDACTED\\b)[^()\\[\\]\\n]{1,40}\\)|\\[(?!REDACTED\\b)[^()\\[\\]\\n]{1,40}\\]))";
    // Before a colon, such a bracket holds no colon, comma nor equals sign (a parameter list in
    // code, "setPassword(value: string):", holds them), and the value must look made up and be no
    // variable's reference.
    const std::string gluedBeforeColon =
        "(?<=[^\\W\\d_])(?:\\((?!\\[?REDACTED\\b)[^()\\[\\]\\n:,=]{1,40}\\)|\\[(?!REDACTED\\b)[^()\\[\\]\\n:,=]{1,40}\\])[ \\t]*(?::=|:(?!=)|：)(?![ \\t]*" +
        reference() + ")";
    // The joining words that may follow a qualifier: those that are words, not a dash (a dash
    // after a qualifier is read as one) nor written with an apostrophe.
    std::vector<std::string_view> wordCopulas;
    for (const std::string_view word : words.copulas)
        if (word != "-" && word != "–" && word != "—" && word.find('\'') == std::string_view::npos) wordCopulas.push_back(word);
    return "(?:(?<=\\b(?:" + alternativesOf(english.passwordLabels) + "))\\s+(?:" + alternativesOf(english.copulas) +  //
           ")" + joined + "\\s*:?\\s*" + closingMarkupBefore() + spacedQuote + hint + notOrdinary(words, true) + notParticiple + "[\"']?" + passwordValue(4) +                 //
           "|(?:\\s+(?:" + alternativesByFirstCharacter(words.copulas) + "|(?:" + std::string(arrows) + ")(?!" + countAfterCodeName() + "))" + joined + "|\\s*(?:" + alternativesOf(words.particles) + ")|[ \\t]+" + bareQuoteOpening() + "|" + std::string(gluedDash) + ")\\s*" +
           std::string(colon) + "?\\s*" + closingMarkupBefore() + spacedQuote + madeUpFirst + hint + ordinary + std::string(openingQuote) + madeUp + passwordValue(4) +  //
           "|(?:\\s*(?:" + twoMarkSign() + "|" + std::string(colon) + "(?!=)|=(?!>))\\s*" + longOptionWithoutValue() + qualifierAfterSign() + "|" + elementEndAfterLabel() + "|" + markupBeforeSign() + ")" + placeholderBefore() + "(?!" + reference() + ")" + callOpening() + spacedQuote + hint + ordinary + std::string(openingQuote) + passwordValue(3) +   //
           // After a qualifier that names the password and a joining word on its line, the value
           // as after the label's own joining word; after such a qualifier and a colon or equals
           // sign (or either as code writes it, ":=", "=>", never before a reference), the value
           // whatever it is made of, inside a call's quotes where one opens there (as after the
           // label's own sign: "SET PASSWORD FOR app = PASSWORD('…')", whose empty string is none);
           // after other words and a colon, a bracket glued to the label and a colon, or a
           // qualifier and a dash, one that looks made up (after other words ":=" is one sign
           // before white space; glued to the value, its "=" is read with the value).
           "|(?:(?<=\\b(?:" + alternativesOf(english.passwordLabels) + "))" + named + "[ \\t]+(?:" + alternativesOf(english.copulas) + ")" +
           joined + "\\s*:?\\s*" + closingMarkupBefore() + spacedQuote + hint + notOrdinary(words, true) + notParticiple + "[\"']?" +
           "|" + named + "[ \\t]+(?:" + alternativesByFirstCharacter(wordCopulas) + ")" + joined + "\\s*" + std::string(colon) + "?\\s*" +
           closingMarkupBefore() + spacedQuote + madeUpFirst + hint + ordinary + std::string(openingQuote) + madeUp +
           "|" + namingQualifier() + "\\s*(?:(?::=|=>)(?!\\s*" + reference() + ")|:(?!=)|：|=(?!>))\\s*" + callOpening() + closingMarkupBefore() + spacedQuote + hint + ordinary + std::string(openingQuote) +
           "|(?:" + qualifier() + "\\s*(?::=(?=\\s)(?!\\s*" + reference() + ")|" + std::string(colon) + ")|" + gluedBeforeColon + "|" + namingQualifier() + "(?:" + arrow + "|" + dash + "|[ \\t]+" + bareQuoteOpening() + ")|" +
           std::string(qualifierWord) + "{1,3}(?:" + arrow + "|" + dash + "))\\s*" + closingMarkupBefore() + spacedQuote + madeUpFirst + hint + ordinary + std::string(openingQuote) + madeUp +
           // A joining word of two words, read last (where the first letters of its words may be
           // one's): after an English label and an English one the value as after "is", after
           // any other one that looks made up.
           "|(?=\\s+(?:[abeijlstvw]|\u00E4|\u00E8)\\S{0,5}\\s+(?:[abdejmnot]|\u00E9|\u00EA))(?:(?<=\\b(?:" + alternativesOf(english.passwordLabels) + "))\\s+(?:" + alternativesOf(englishTwoWordJoins()) + ")" + joined + "\\s*:?\\s*" +
           closingMarkupBefore() + spacedQuote + hint + notOrdinary(words, true) + notParticiple + "[\"']?" +
           "|\\s+(?:" + alternativesOf({std::begin(twoWordJoins), std::end(twoWordJoins)}) + ")" + joined + "\\s*" + std::string(colon) + "?\\s*" + closingMarkupBefore() +
           spacedQuote + madeUpFirst + hint + ordinary + std::string(openingQuote) + madeUp + "))" + passwordValue(4) + ")";
}

/// The password sentence rule where the text is cut inside a run of value characters (see
/// passwordSentenceCut): with the same labels and groups, only what can match there. The
/// branches after a joining word or a qualifier need white space; a hint needs blanks or a
/// length's unit after its words; a describing word must end the value, which runs on to the
/// cut. So only a particle or a colon or equals sign and the value are left, after a label of the
/// table (a name of code needs blanks after it).
std::string passwordSentenceCutPattern() {
    const LabelWords words = labelWords(&PasswordLabels::Language::passwordLabels);
    return "(?i)" + labelsExpression(words) + "(?:(?!)()" +                                                            //
           "|\\s*(?:" + alternativesOf(words.particles) + ")\\s*" + std::string(colon) + "?\\s*" + closingMarkupBefore() + std::string(openingQuote) +
           std::string(madeUpValue) + passwordValue(4) +                                                                 //
           "|(?:\\s*(?:" + twoMarkSign() + "|" + std::string(colon) + "(?!=)|=(?!>))\\s*" + longOptionWithoutValue() + "|" + elementEndAfterLabel() + "|" + markupBeforeSign() + ")" +
           closingMarkupBefore() + std::string(openingQuote) + passwordValue(3) + "|(?!)())";
}

/// Where a label of the table begins, as a case-insensitive match of the labels finds them:
/// the text's characters folded one by one against the labels folded, white space of any length
/// where a label has a space and either apostrophe where it has one. Where a character of the
/// text folds to more than one, a label may begin there too (the search decides).
class LabelStartTable {
public:
    explicit LabelStartTable(const std::vector<std::string_view>& labels) : folding_(CaseFolding::shared()) {
        const std::vector<char16_t>& fold = folding_.fold;
        for (char16_t c = 0; c < 0x80; ++c)
            if (folding_.expands[c] || fold[c] >= 0x80) throw std::logic_error("a character of ASCII folds beyond one unit of ASCII");
        // Each label once (languages share some).
        std::vector<std::u16string> all;
        for (const std::string_view label : labels) all.push_back(CaseFolding::folded(label));
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        for (const std::u16string& units : all) {
            if (units.empty()) continue;
            first_[units[0]] = true;
            // Which two ASCII characters may open it: any second one after a label of one
            // unit, any white space where it has a space. A second character beyond ASCII
            // (which may fold into an ASCII unit) is left to the comparison.
            if (units[0] < 0x80) {
                for (char16_t c = 0; c < 0x80; ++c) {
                    if (fold[c] != units[0]) continue;
                    asciiOpens_[c] = true;
                    for (char16_t second = 0; second < 0x80; ++second) {
                        const bool opens = units.size() == 1 || (units[1] == u' '    ? CaseFolding::isSpace(second)
                                                                 : units[1] == u'\'' ? second == u'\''
                                                                                     : fold[second] == units[1]);
                        if (opens) asciiPairs_[c * 0x80 + second] = walkedOneByOne;
                    }
                }
            }
            insert(units);
        }
        for (char16_t c = 0; c < 0x80; ++c) quietOpensNone_ = quietOpensNone_ && !(quiet.contains(c) && asciiOpens_[c]);
        for (char16_t c = 0; c < 0x80; ++c) asciiUnits_[c] = CaseFolding::isSpace(c) || c == u'\'' ? u' ' : fold[c];
        // Children in the order of their units, looked up by halving (the root has one for
        // every letter any label opens with).
        for (Node& node : nodes_) std::sort(node.children.begin(), node.children.end());
        for (const auto& [unit, next] : nodes_[0].children)
            if (unit < 0x80) rootASCII_[unit] = next;
        sorted_ = true;
        // Every node's way on by the ASCII units the labels hold, one column for each unit
        // (column 0: none goes on), and what each node is.
        std::array<std::uint8_t, 0x80> columnOfUnit{};
        for (const Node& node : nodes_)
            for (const auto& [unit, next] : node.children)
                if (unit < 0x80 && columnOfUnit[unit] == 0) columnOfUnit[unit] = static_cast<std::uint8_t>(columns_++);
        spaceColumn_ = columnOfUnit[u' '];
        apostropheColumn_ = columnOfUnit[u'\''];
        for (char16_t c = 0; c < 0x80; ++c) unitColumns_[c] = asciiUnits_[c] == u' ' || asciiUnits_[c] >= 0x80 ? walkedApart : columnOfUnit[asciiUnits_[c]];
        asciiNext_.resize(nodes_.size() * columns_);
        for (std::uint32_t n = 0; n < nodes_.size(); ++n) {
            for (const auto& [unit, next] : nodes_[n].children) {
                if (unit < 0x80 && columnOfUnit[unit] != 0)
                    asciiNext_[n * columns_ + columnOfUnit[unit]] = next * columns_ | (nodes_[next].ends ? endsHere : 0);
            }
        }
        // Where a pair that opens a label leads, where both go on by their columns and no label
        // ends after the first.
        for (std::size_t pair = 0; pair < asciiPairs_.size(); ++pair) {
            if (asciiPairs_[pair] == 0) continue;
            const std::uint8_t first = unitColumns_[pair / 0x80], second = unitColumns_[pair % 0x80];
            const std::uint32_t one = first == walkedApart ? 0 : asciiNext_[first];
            const std::uint32_t two = one == 0 || (one & endsHere) != 0 || second == walkedApart ? 0 : asciiNext_[one + second];
            asciiPairs_[pair] = two != 0 ? two : walkedOneByOne;
        }
        layBeyondASCII();
        // The units a walk may go on from, as `endsAt` tells them at its first step: one of ASCII
        // that opens a label; one beyond ASCII, not half of a pair, that folds to more than one
        // unit or whose fold opens one.
        for (std::size_t c = 0; c < opens_.size(); ++c) {
            const auto unit = static_cast<char16_t>(c);
            opens_[c] = unit < 0x80 ? asciiOpens_[unit] : !U16_IS_SURROGATE(unit) && (folding_.expands[unit] || first_[fold[unit]]);
        }
        for (char16_t c = 0; c < 0x80; ++c) opensOnlyWithLetters_ = opensOnlyWithLetters_ && (!asciiOpens_[c] || static_cast<char16_t>((c | 0x20) - u'a') < 26);
    }

    /// Whether `endsAt` may find a label from `p`: a character beyond ASCII as `opens_` tells, one
    /// of ASCII by the pair it makes with the next one (or by itself where no ASCII one follows),
    /// and where the pair is walked at once and no label ends after it, by the third unit's
    /// column. Where it may not, `endsAt` finds no label there.
    bool mayOpenAt(std::u16string_view text, std::size_t p) const {
        const char16_t first = text[p];
        if (first >= 0x80) return opens_[first] != 0;
        if (p + 1 >= text.size() || text[p + 1] >= 0x80) return asciiOpens_[first];
        const std::uint32_t pair = asciiPairs_[first * 0x80 + text[p + 1]];
        if (pair == 0) return false;
        if (pair == walkedOneByOne || (pair & endsHere) != 0) return true;
        // The walk goes on from the third unit, and ends at the text's end having found none.
        if (p + 2 >= text.size()) return false;
        const std::uint8_t column = unitColumns_[text[p + 2]];
        return column == walkedApart || asciiNext_[pair + column] != 0;
    }

    /// Whether every character of ASCII that a label may begin with is a letter.
    bool opensOnlyWithLetters() const { return opensOnlyWithLetters_; }

    /// The first place at or after `p` whose character may begin a label (one beyond ASCII where
    /// `endsAt` would walk on from it: its fold opens a label, or it folds to more than one
    /// unit), or the text's end. Digits, blanks and the punctuation between numbers begin none,
    /// and from a digit on a text of numbers is passed over eight characters at a time.
    std::size_t nextOpening(std::u16string_view text, std::size_t p) const {
        while (p < text.size() && !opens_[text[p]]) {
            const bool digit = text[p] >= u'0' && text[p] <= u'9';
            p = digit && quietOpensNone_ ? ASCIIRuns::runEnd(text, p + 1, quiet) : p + 1;
        }
        return p;
    }

    /// Whether a label may begin with the unit `c`: one beyond ASCII may, one of ASCII only where
    /// a label begins with it as folded.
    bool mayOpenWith(char16_t c) const { return c >= 0x80 || asciiOpens_[c]; }

    /// Whether a label may begin at `p`.
    bool mayBeginAt(std::u16string_view text, std::size_t p) const {
        std::size_t end = 0;
        return endsAt(text, p, [&](std::size_t) { return true; }, end) != Found::none;
    }

    enum class Found { none, some, unsure };
    /// Where the labels that begin at `p` end: each end handed to `visit` (which stops the walk by
    /// answering true), `some` when one was handed over, `unsure` where a character folds to
    /// more than one unit (the search decides, and the walk stops). `end` is scratch. Where
    /// `rowAtEnd` is set, it holds the walk's row at each end as that end is handed over (see
    /// `endsAfter`).
    template <typename Visit>
    Found endsAt(std::u16string_view text, std::size_t p, const Visit& visit, std::size_t& end, std::uint32_t* rowAtEnd = nullptr) const {
        const char16_t first = text[p];
        // One walk through the labels' tree along the text: every label on the way ends there.
        // The root, where no label ends (none is empty).
        Found out = Found::none;
        std::uint32_t row = 0;
        std::size_t q = p;
        if (first < 0x80) {
            // Most places in a text are ruled out by their own character and the next one, and
            // where a label opens with them, both are mostly walked at once. A character of
            // ASCII folds to one unit of ASCII.
            if (p + 1 < text.size() && text[p + 1] < 0x80) {
                const std::uint32_t pair = asciiPairs_[first * 0x80 + text[p + 1]];
                if (pair == 0) return Found::none;
                if (pair != walkedOneByOne) {
                    row = pair & ~endsHere;
                    q = p + 2;
                    if ((pair & endsHere) != 0) {
                        out = Found::some;
                        end = q;
                        if (rowAtEnd != nullptr) *rowAtEnd = row;
                        if (visit(end)) return out;
                    }
                }
            } else if (!asciiOpens_[first]) {
                return Found::none;
            }
        } else {
            if (first >= 0xD800 && first <= 0xDFFF) return Found::none;  // no label begins beyond the first plane
            if (folding_.expands[first]) return Found::unsure;
            if (!first_[folding_.fold[first]]) return Found::none;
        }
        return walkOn(text, q, row, out, visit, end, rowAtEnd);
    }

    /// Whether a label goes on from the walk of `endsAt` at the end `q`, where it was at `row`, to
    /// end again further on: `some` where one does, `unsure` where the walk meets a character
    /// that folds to more than one unit first, else `none`.
    Found endsAfter(std::u16string_view text, std::size_t q, std::uint32_t row) const {
        std::size_t end = 0;
        return walkOn(text, q, row, Found::none, [](std::size_t) { return true; }, end, nullptr);
    }

private:
    /// The walk of `endsAt` on from `q`, at `row`, having found `out` so far.
    template <typename Visit>
    Found walkOn(std::u16string_view text, std::size_t q, std::uint32_t row, Found out, const Visit& visit, std::size_t& end,
                 std::uint32_t* rowAtEnd) const {
        for (;;) {
            // An ASCII letter, digit or sign folds to one unit of ASCII: by its column (a node
            // where no label goes on has none).
            // The tables read once for the run (a visit may write through its references).
            const std::uint32_t* const steps = asciiNext_.data();
            for (std::uint8_t column = 0; q < text.size() && (column = unitColumns_[text[q]]) != walkedApart;) {
                const std::uint32_t next = steps[row + column];
                if (next == 0) return out;
                row = next & ~endsHere;
                ++q;
                if ((next & endsHere) != 0) {
                    out = Found::some;
                    end = q;
                    if (rowAtEnd != nullptr) *rowAtEnd = row;
                    if (visit(end)) return out;
                }
            }
            if (q >= text.size()) return out;
            // White space of any length where a label has a space, either apostrophe where it
            // has one, and a unit beyond ASCII by its fold.
            const char16_t c = text[q];
            std::uint32_t next = 0;
            if (c < 0x80 ? CaseFolding::isSpace(c) : isWhiteSpaceBeyondASCII(c)) {
                next = asciiNext_[row + spaceColumn_];
                if (next == 0) return out;
                while (q < text.size() && CaseFolding::isSpace(text[q])) ++q;
            } else if (c == u'\'' || c == 0x2019) {
                next = asciiNext_[row + apostropheColumn_];
                if (next == 0) return out;
                ++q;
            } else {
                next = beyondASCIIStep(c, row);
                if (next == foldsToMore) next = expandedStep(c, row);
                if (next == foldsToMore) return Found::unsure;
                if (next == 0) return out;
                ++q;
            }
            row = next & ~endsHere;
            if ((next & endsHere) != 0) {
                out = Found::some;
                end = q;
                if (rowAtEnd != nullptr) *rowAtEnd = row;
                if (visit(end)) return out;
            }
        }
    }

    /// A node of the labels' tree: where its labels go on (by folded unit, a space standing for
    /// any white space and an apostrophe for either), and whether one ends here.
    struct Node {
        std::vector<std::pair<char16_t, std::uint32_t>> children;
        bool ends = false;
    };

    /// Where a label goes on from the node of `row` by `c`, a unit beyond ASCII (no white space):
    /// the child's entry as in `asciiNext_`, 0 where none does, or `foldsToMore` where `c` folds
    /// to more than one unit (and a label may go on). Kept out of the walk, which is inlined
    /// into its callers and mostly meets ASCII.
    [[gnu::noinline]] std::uint32_t beyondASCIIStep(char16_t c, std::uint32_t row) const {
        // A character that folds to one unit beyond ASCII is looked up as it stands; its fold
        // is read only where the table holds no way on by it.
        for (std::uint32_t k = slotOf(row, c);; k = (k + 1) & beyondASCIIMask_) {
            const BeyondASCIIChild& slot = beyondASCII_[k];
            if (slot.row == row && slot.unit == c) return slot.next;
            if (slot.row == vacant) break;
        }
        const char16_t unit = folding_.fold[c];
        if (unit >= 0x80 && !folding_.expands[c] && !U16_IS_SURROGATE(c)) return 0;
        const std::uint32_t node = row / columns_;
        if (nodes_[node].children.empty() || U16_IS_SURROGATE(c)) return 0;
        if (folding_.expands[c]) return foldsToMore;
        const std::uint32_t nextNode = child(node, unit);
        return nextNode == 0 ? 0 : nextNode * columns_ | (nodes_[nextNode].ends ? endsHere : 0);
    }

    /// Where a label goes on from the node of `row` by `c`, a unit that folds to more than one:
    /// by every unit of its fold in turn, as the search folds it ("İ" as "i" and U+0307); 0 where
    /// none does, `foldsToMore` where a label ends inside the fold or the fold is of ASCII alone
    /// (the search decides). Out of line and cold: few texts hold such a unit.
    [[gnu::noinline, gnu::cold]] std::uint32_t expandedStep(char16_t c, std::uint32_t row) const {
        UChar units[4];
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n = u_strFoldCase(units, 4, &c, 1, U_FOLD_CASE_DEFAULT, &status);
        if (U_FAILURE(status) || n < 2 || n > 4) return foldsToMore;
        // A fold of ASCII alone ("ß" as "ss", "ﬁ" as "fi") may make a label of ASCII, whose
        // readings the search makes.
        if (std::all_of(units, units + n, [](UChar u) { return u < 0x80; })) return foldsToMore;
        std::uint32_t node = row / columns_;
        for (int32_t k = 0; k < n; ++k) {
            if (nodes_[node].children.empty()) return 0;
            node = child(node, units[k]);
            if (node == 0) return 0;
            if (nodes_[node].ends && k + 1 < n) return foldsToMore;
        }
        return node * columns_ | (nodes_[node].ends ? endsHere : 0);
    }

    /// Lays out `beyondASCII_`: each way on by a unit beyond ASCII under every character beyond
    /// ASCII that folds to that one unit and no more (a letter in either case, and any other
    /// character whose fold it is), in an open table of twice their number or more.
    void layBeyondASCII() {
        const std::vector<char16_t>& fold = folding_.fold;
        std::vector<std::uint8_t> walkedBy(0x10000);
        for (const Node& node : nodes_)
            for (const auto& [unit, next] : node.children)
                if (unit >= 0x80) walkedBy[unit] = 1;
        // (the unit, a character that folds to it)
        std::vector<std::pair<char16_t, char16_t>> foldingTo;
        for (std::uint32_t c = 0x80; c < 0x10000; ++c) {
            const char16_t unit = fold[c];
            if (unit >= 0x80 && walkedBy[unit] != 0 && !folding_.expands[c] && !U16_IS_SURROGATE(c))
                foldingTo.emplace_back(unit, static_cast<char16_t>(c));
        }
        std::sort(foldingTo.begin(), foldingTo.end());
        const auto charactersOf = [&](char16_t unit) {
            return std::equal_range(foldingTo.begin(), foldingTo.end(), std::pair<char16_t, char16_t>(unit, 0),
                                    [](const auto& a, const auto& b) { return a.first < b.first; });
        };
        std::size_t ways = 0;
        for (const Node& node : nodes_) {
            for (const auto& [unit, next] : node.children) {
                if (unit < 0x80) continue;
                const auto [from, to] = charactersOf(unit);
                ways += static_cast<std::size_t>(to - from);
            }
        }
        while ((std::size_t{1} << beyondASCIIBits_) < 2 * ways + 2) ++beyondASCIIBits_;
        beyondASCII_.assign(std::size_t{1} << beyondASCIIBits_, BeyondASCIIChild{});
        beyondASCIIMask_ = static_cast<std::uint32_t>(beyondASCII_.size() - 1);
        for (std::uint32_t n = 0; n < nodes_.size(); ++n) {
            for (const auto& [unit, next] : nodes_[n].children) {
                if (unit < 0x80) continue;
                const auto [from, to] = charactersOf(unit);
                for (auto character = from; character != to; ++character) {
                    std::uint32_t k = slotOf(n * columns_, character->second);
                    while (beyondASCII_[k].row != vacant) k = (k + 1) & beyondASCIIMask_;
                    beyondASCII_[k] = {n * columns_, character->second, next * columns_ | (nodes_[next].ends ? endsHere : 0)};
                }
            }
        }
    }

    /// The first slot of `beyondASCII_` to look in for a row and a unit.
    std::uint32_t slotOf(std::uint32_t row, char16_t unit) const {
        return static_cast<std::uint32_t>((row ^ static_cast<std::uint32_t>(unit) << 16) * 0x9E3779B1u) >> (32 - beyondASCIIBits_);
    }

    std::uint32_t child(std::uint32_t node, char16_t unit) const {
        const auto& children = nodes_[node].children;
        if (sorted_ && node == 0 && unit < 0x80) return rootASCII_[unit];
        if (sorted_ && children.size() > 8) {
            const auto found = std::lower_bound(children.begin(), children.end(), unit,
                                                [](const std::pair<char16_t, std::uint32_t>& entry, char16_t u) { return entry.first < u; });
            return found != children.end() && found->first == unit ? found->second : 0;
        }
        for (const auto& [key, next] : children)
            if (key == unit) return next;
        return 0;
    }

    void insert(const std::u16string& label) {
        std::uint32_t node = 0;
        for (const char16_t unit : label) {
            std::uint32_t next = child(node, unit);
            if (next == 0) {
                next = static_cast<std::uint32_t>(nodes_.size());
                nodes_.emplace_back();
                nodes_[node].children.emplace_back(unit, next);
            }
            node = next;
        }
        nodes_[node].ends = true;
    }

    const CaseFolding& folding_;
    std::vector<std::uint8_t> first_ = std::vector<std::uint8_t>(0x10000);
    /// Whether a walk may go on from a unit at a label's start (see `nextOpening`).
    std::vector<std::uint8_t> opens_ = std::vector<std::uint8_t>(0x10000);
    /// For each pair of ASCII characters: 0 where no label opens with them, else the entry of
    /// the node after both (see `asciiNext_`), or `walkedOneByOne`.
    static constexpr std::uint32_t walkedOneByOne = ~std::uint32_t{0};
    std::array<std::uint32_t, 0x80 * 0x80> asciiPairs_{};
    std::array<bool, 0x80> asciiOpens_{};
    bool opensOnlyWithLetters_ = true;
    std::vector<Node> nodes_ = std::vector<Node>(1);
    /// The characters of numbers and the blanks between them, and whether no label begins with one.
    static constexpr ASCIIRuns::CharacterClass quiet{false, u"09", u" \t\n-./,:"};
    bool quietOpensNone_ = true;
    bool sorted_ = false;
    /// The root's children by ASCII unit.
    std::array<std::uint32_t, 0x80> rootASCII_{};
    /// The unit each ASCII character folds to; a space for white space and the apostrophe,
    /// which stand for more.
    std::array<char16_t, 0x80> asciiUnits_{};
    /// The column of each ASCII character's unit (0 where no label holds it; white space, the
    /// apostrophe and every unit beyond ASCII are walked apart), and a row of columns for each
    /// node: where each goes on, the child's row (its node times the columns) and whether a
    /// label ends there, or 0.
    static constexpr std::uint8_t walkedApart = 0xFF;
    std::array<std::uint8_t, 0x10000> unitColumns_ = [] {
        std::array<std::uint8_t, 0x10000> out;
        out.fill(walkedApart);
        return out;
    }();
    /// The columns of white space and the apostrophe (0 where no label holds one).
    std::uint32_t spaceColumn_ = 0;
    std::uint32_t apostropheColumn_ = 0;
    std::uint32_t columns_ = 1;
    static constexpr std::uint32_t endsHere = 1U << 31;
    std::vector<std::uint32_t> asciiNext_;
    /// The ways on by units beyond ASCII: the parent's row, a character that folds to the unit
    /// (as it stands in a text) and the child's entry, in an open table of 2 to the
    /// `beyondASCIIBits_` slots (a row of `vacant` where none).
    static constexpr std::uint32_t vacant = ~std::uint32_t{0};
    /// A step by a unit that folds to more than one (no entry is: a row is below `endsHere`).
    static constexpr std::uint32_t foldsToMore = ~std::uint32_t{0};
    struct BeyondASCIIChild {
        std::uint32_t row = vacant;
        char16_t unit = 0;
        std::uint32_t next = 0;
    };
    std::vector<BeyondASCIIChild> beyondASCII_;
    std::uint32_t beyondASCIIBits_ = 1;
    std::uint32_t beyondASCIIMask_ = 0;
};

/// The ASCII units that a word of a qualifier holds: every one but white space and the colon.
constexpr ASCIIRuns::CharacterClass qualifierWordUnits{false, std::u16string_view(u"\x00\x08\x0E\x1F!9;\x7F", 8), u""};

/// Where a qualifier's colon may stand after the labels of one text, kept as the label walk goes
/// on: the next unit from a place on that is a colon, a line tabulation or beyond ASCII, and,
/// where it is a colon, where the fourth word before it begins. A qualifier read from before that
/// word meets a fifth word before the colon (the text between is ASCII), so it has none.
class QualifierReach {
public:
    explicit QualifierReach(std::u16string_view text) : text_(text) {}

    std::u16string_view text() const { return text_; }

    /// Whether no qualifier's colon follows a label that ends at `e`, its first word at `q`.
    bool rulesOut(std::size_t e, std::size_t q) {
        if (e < from_ || e > stop_) readOn(e);
        // A first word before the fourth before the colon begins at least nine units before it
        // (five words and the blanks between them), so one nearer has no need of the reach.
        if (!colonAtStop_ || q + 9 > stop_) return false;
        if (reach_ == unread) reach_ = fourthWordBefore(stop_);
        return q < reach_;
    }

private:
    void readOn(std::size_t e) {
        // ASCII but a colon and a line tabulation (white space by one reading of \s only).
        static constexpr ASCIIRuns::CharacterClass plain{false, std::u16string_view(u"\x00\x0A\x0C\x39\x3B\x7F", 6), u""};
        from_ = e;
        stop_ = ASCIIRuns::runEnd(text_, e, plain);
        colonAtStop_ = stop_ < text_.size() && text_[stop_] == u':';
        reach_ = unread;
    }

    /// Where the fourth word of ASCII before the colon at `c` begins, or 0 when fewer stand there.
    std::size_t fourthWordBefore(std::size_t c) const {
        static constexpr ASCIIRuns::CharacterClass space{false, u"\t\n\f\r", u" "};
        std::size_t k = c;
        for (int words = 0; words < 4; ++words) {
            const std::size_t end = ASCIIRuns::runBegin(text_, k, space);
            k = ASCIIRuns::runBegin(text_, end, qualifierWordUnits);
            if (k == end) return 0;
        }
        return k;
    }

    static constexpr std::size_t unread = std::u16string_view::npos;
    std::u16string_view text_;
    std::size_t from_ = 1;
    std::size_t stop_ = 0;
    bool colonAtStop_ = false;
    /// Where the fourth word before the colon at the stop begins, read once asked for.
    std::size_t reach_ = unread;
};

namespace qualifying {
/// Whether the text's word [from, to) ties a qualifier to a label or names the password.
bool tiesOrNames(std::u16string_view text, std::size_t from, std::size_t to);
}  // namespace qualifying

/// What may follow a label for the password sentence and PIN rules to match, judged without
/// their expressions: only where it may does the expression run (where the text says too little
/// to tell, it runs). Each check is implied by the expression, so no match is lost.
class LabelTails {
public:
    LabelTails()
        : copulas_(wordsOf(&PasswordLabels::Language::copulas)),
          particles_(wordsOf(&PasswordLabels::Language::particles)),
          englishCopulas_(PasswordLabels::languages().front().copulas),
          folding_(CaseFolding::shared()) {
        colonOpensNoJoin_ = !copulas_.mayOpenWith(u':') && !particles_.mayOpenWith(u':');
        for (const std::string_view label : PasswordLabels::languages().front().passwordLabels) {
            englishLabels_.push_back(CaseFolding::folded(label));
            longestEnglishLabel_ = std::max(longestEnglishLabel_, englishLabels_.back().size());
            for (char16_t c = 0; c < 0x80; ++c)
                if (!englishLabels_.back().empty() && folding_.fold[c] == englishLabels_.back().back()) englishLabelEnds_[c] = true;
        }
        for (const std::string_view label : wordsOf(&PasswordLabels::Language::passwordLabels)) {
            const std::u16string folded = CaseFolding::folded(label);
            for (const std::u16string& english : englishLabels_) {
                // The look-behind may see more of the text than the label holds.
                if (!folded.empty() && (folded.ends_with(english) || english.ends_with(folded))) englishEndingUnits_.push_back(folded[0]);
            }
        }
        // Each unit once, in order: looked up for every character of a text's tail.
        std::sort(englishEndingUnits_.begin(), englishEndingUnits_.end());
        englishEndingUnits_.erase(std::unique(englishEndingUnits_.begin(), englishEndingUnits_.end()), englishEndingUnits_.end());
        for (char16_t c = 0; c < 0x80; ++c) {
            englishEndingOpens_[c] = std::binary_search(englishEndingUnits_.begin(), englishEndingUnits_.end(), folding_.fold[c]);
        }
        for (const PasswordLabels::Language& language : PasswordLabels::languages()) {
            for (const std::string_view word : language.ordinary) {
                // Words of one piece only; a phrase or one with an apostrophe is left to the search.
                if (word.find(' ') != std::string_view::npos || word.find('\'') != std::string_view::npos) continue;
                std::u16string folded = CaseFolding::folded(word);
                if (folded.empty()) continue;
                // The checks fold a value's opening into a buffer of the longest word's size.
                if (folded.size() > longestOrdinaryBound) throw std::logic_error("describing word longer than the checks read");
                longestOrdinary_ = std::max(longestOrdinary_, folded.size());
                lengthsOpeningWith(folded[0]) |= std::uint64_t{1} << folded.size();
                ordinary_.insert(folded);
            }
        }
    }

    static const LabelTails& shared() {
        static const LabelTails tails;
        return tails;
    }

    /// Whether a password may be told after a label that ends at `e`: a colon or equals sign, a
    /// qualifier and a colon, or a joining word or particle before a value that may be one.
    /// `colonAfter`: whether a colon stands at or after `e`; `marked`, whether a mark stands
    /// somewhere after it; `reach`, the text's (which it holds), read on from label to label. Kept out of line:
    /// inlined into the label walk, how well it is compiled there turns on whatever else the walk
    /// holds. It and the English value's check, read after every label of prose, begin on a line
    /// of the cache, so their loops run alike whatever code stands before them.
    [[gnu::noinline, gnu::aligned(64)]] bool passwordMayFollow(QualifierReach& reach, const LabelMarks& marks, std::size_t e, bool colonAfter, bool marked) const {
        const std::u16string_view text = reach.text();
        // Without a mark further on, the value can neither look made up nor follow a colon or
        // equals sign: only "is" or "was" after an English label may tell one.
        if (!marked && !englishLabelMayEndAt(text, e)) return false;
        Reading r{text};
        const bool may = [&] {
            const std::size_t q = r.spaces(e);
            // After a colon or equals sign, a value that is no hint nor describing word; after a
            // qualifier and a colon, one that looks made up.
            if ((r.isColon(q) || r.at(q, u'=')) && valueMayStand(r, r.spaces(q + 1), marks)) return true;
            // After a colon of ASCII that value is the whole answer: no qualifier's word, bracket or
            // dash begins at the colon, nor any joining word (`colonOpensNoJoin_`). So a label whose
            // value the key rule turned down is read no further.
            if (r.at(q, u':') && colonOpensNoJoin_) return false;
            if (q == e && (r.at(q, u'(') || r.at(q, u'['))) return gluedBracketMayOpenJoin(r, q);
            // A closing tag glued to the label ends its element, which stands for the sign
            // ("<td>Password</td><td>…"): the expression reads the markup and the value.
            if (q == e && r.at(q, u'<') && r.at(q + 1, u'/')) return true;
            if (const std::size_t c = colonAfter && q > e && r.blanks(e, q) && !signBeforeQualifierColon(text, q) && !reach.rulesOut(e, q)
                                          ? qualifierColon(r, q)
                                          : npos;
                c != npos) {
                // After a qualifier that names the password, a value that is no hint nor
                // describing word; after other words, one that looks made up.
                // Whether a hint stands there is read once for both.
                const std::size_t v = r.spaces(c + 1);
                std::optional<bool> hint;
                if (!accountBefore(text, q, c) && valueMayStand(r, v, marks, hint)) return true;
                if (!(hint ? *hint : hintAt(r, v)) && madeUpMayFollow(r, v)) return true;
            }
            // Brackets, an equals sign or a dash: each way on needs a colon, an equals sign or a
            // value that looks made up after it, so a mark further on.
            if (marked && q > e && r.blanks(e, q) && bracketSignOrDashMayFollow(r, q)) return true;
            // A quote after blanks may open a value that looks made up (see `bareQuote`); one
            // beyond ASCII is read as a qualifier's first piece may be, below.
            if (marked && q > e && (r.at(q, u'"') || r.at(q, u'\'') || r.at(q, u'`')) && r.blanks(e, q)) return true;
            // A dash glued to the label and to a value that looks made up (see `gluedDash`).
            if (marked && q == e && (r.at(q, u'\u2013') || r.at(q, u'\u2014')) && madeUpMayFollow(r, q + 1)) return true;
            // Without a mark only an English joining word may go on to a value: each is read
            // where it stands, folded, and one that a character folding to more than one unit
            // may hide is left to the search.
            // A qualifier before the joining word is read by the reading of the start (an English
            // joining word only, without a mark).
            if (!marked) return q > e && (englishValueMayFollowJoin(r, q) || qualifierMayOpenBeforeJoin(r, e, q));
            if (q > e && qualifierMayOpenBeforeJoin(r, e, q)) return true;
            // An arrow after white space of any kind, a line break too, is read as a joining word
            // (see `arrows`).
            if (q > e && ((r.at(q, u'-') && r.at(q + 1, u'>')) || r.at(q, u'\u2192')) && madeUpMayFollow(r, r.at(q, u'-') ? q + 2 : q + 1)) return true;
            bool found = false;
            const auto afterJoin = [&](std::size_t end, bool english) {
                found = (marked && madeUpMayFollow(r, end)) || (english && unquotedValueMayFollow(r, end));
                return found;
            };
            std::size_t scratch = 0;
            // Where a joining word ended that no value followed: it may be the first of two ("is
            // now", "ist jetzt"), as may "will", "wird", "ahora" or "va".
            std::size_t joinEnd = npos;
            if (q > e && (copulas_.endsAt(text, q, [&](std::size_t end) { return afterJoin(end, isEnglishCopula(text, q, end)) || (joinEnd = end, false); },
                                          scratch) == LabelStartTable::Found::unsure ||
                          found)) {
                return true;
            }
            if (q > e && (joinEnd != npos || (joinEnd = plainFirstOfTwoWordJoinEnd(text, q)) != npos) && secondOfTwoWordJoinMayFollow(text, joinEnd) &&
                twoWordJoinLettersPairInLine(text, q, joinEnd) && twoWordValueMayFollow(r, q)) [[unlikely]]
                return true;
            return marked && q < text.size() && particles_.mayOpenWith(text[q]) &&
                   (particles_.endsAt(text, q, [&](std::size_t end) { return afterJoin(end, false); }, scratch) ==
                                           LabelStartTable::Found::unsure ||
                                       found);
        }();
        return may || r.unsure;
    }

    /// Whether no password may follow a label that ends at `e`, told by the unit there alone: one
    /// of ASCII that is neither white space, a colon nor an equals sign leaves only a particle
    /// glued to the label, and none opens with it (or no mark stands after it). Asked in line
    /// before `passwordMayFollow`, which answers false there too.
    bool passwordSurelyNotAfter(std::u16string_view text, std::size_t e, bool marked) const {
        if (e >= text.size()) return true;
        const char16_t c = text[e];
        // A closing tag may end the label's element, which stands for its sign.
        if (marked && c == u'<' && e + 1 < text.size() && text[e + 1] == u'/') return false;
        return c < 0x80 && c > u' ' && c != u':' && c != u'=' && c != u'(' && c != u'[' && !(marked && particles_.mayOpenWith(c));
    }

    /// Whether a PIN may follow a label that ends at `e`: a digit after a colon, equals or number
    /// sign, or after a joining word or particle and an optional colon; or a qualifier in
    /// brackets or tied to the label by a word of `tieWords`, which the expression reads.
    bool pinMayFollow(std::u16string_view text, std::size_t e) const {
        Reading r{text};
        const bool may = [&] {
            const std::size_t q = r.spaces(e);
            if (r.isColon(q) || r.at(q, u'=') || r.at(q, u'#')) return r.digitAfterSign(q);
            if (r.blanks(e, q) && qualifierMayLeadToPin(r, q)) return true;
            bool found = false;
            const auto afterJoin = [&](std::size_t end) {
                found = r.digitAfterJoin(end);
                return found;
            };
            std::size_t scratch = 0;
            if (q > e && (copulas_.endsAt(text, q, afterJoin, scratch) == LabelStartTable::Found::unsure || found)) return true;
            // An arrow, read as a joining word (see `arrows`).
            if (q > e && ((r.at(q, u'-') && r.at(q + 1, u'>') && afterJoin(q + 2)) || (r.at(q, u'\u2192') && afterJoin(q + 1)))) return true;
            return q < text.size() && (particles_.endsAt(text, q, afterJoin, scratch) == LabelStartTable::Found::unsure || found);
        }();
        return may || r.unsure;
    }

    /// Whether a bare value after a label's colon may be one: no hint about the password, nor a
    /// describing word alone, stands at `v`.
    bool valueMayStand(std::u16string_view text, std::size_t v) const {
        Reading r{text};
        return valueMayStand(r, v) || r.unsure;
    }

    /// The same after a key that ends at `q`: a quote, white space, a colon or equals sign and
    /// white space, then a value in quotes or one that may stand.
    /// `marks`, where given, gets the verdict on a bare value.
    bool assignedValueMayStand(std::u16string_view text, std::size_t q, const LabelMarks* marks) const {
        Reading r{text};
        q = r.spaces(keyQuoteEnd(text, q));
        if (!r.at(q, u':') && !r.at(q, u'=')) return true;
        const std::size_t v = r.spaces(keySignEnd(text, q));
        if (r.at(v, u'"') || r.at(v, u'\'')) return true;
        if (marks == nullptr) return valueMayStand(r, v) || r.unsure;
        return valueMayStandMarking(text, v, *marks) || r.unsure;
    }

    /// The same from where the value begins, after an assignment whose reading was sure: a value
    /// in quotes, or one that may stand, its verdict put down in `marks` where given.
    bool valueAfterAssignmentMayStand(std::u16string_view text, std::size_t v, const LabelMarks* marks) const {
        if (v < text.size() && (text[v] == u'"' || text[v] == u'\'')) return true;
        return marks == nullptr ? valueMayStand(text, v) : valueMayStandMarking(text, v, *marks);
    }

    /// The same where no marker's word opens the value (`valueIsGuarded` was read) and the letters of
    /// ASCII that open it end at `letters`: they are not read again for the hint.
    bool unguardedValueAfterAssignmentMayStand(std::u16string_view text, std::size_t v, std::size_t letters, const LabelMarks* marks) const {
        if (v < text.size() && (text[v] == u'"' || text[v] == u'\'')) return true;
        Reading value{text};
        if (mayFollowALongOption(text, v)) value.unsure = true;
        const bool hint = hintAfterLetters(value, v, letters);
        if (hint) leaveGluedWordsUnsure(value, v);
        const bool may = (!hint && !ordinaryValueAt(value, v)) || joiningWordMayOpen(text, v);
        if (marks != nullptr) marks->putValueVerdict({v, may, value.unsure});
        return may || value.unsure;
    }

    /// Whether a bare value at `v` may stand, its verdict put down in `marks`.
    bool valueMayStandMarking(std::u16string_view text, std::size_t v, const LabelMarks& marks) const {
        Reading value{text};
        const bool may = valueMayStand(value, v);
        marks.putValueVerdict({v, may, value.unsure});
        return may || value.unsure;
    }

    /// Whether a hint surely stands at `v` (see `hintAt`), read by the shortcut or every shape in turn.
    static bool hintAt(std::u16string_view text, std::size_t v, bool shortcut) {
        Reading r{text};
        return hintAt(r, v, shortcut);
    }

private:
    /// A word read beyond ASCII, which the expression reads (its case folding).
    static constexpr std::size_t unsureWord = std::u16string_view::npos - 1;
    /// Where a word of `tieWords` that stands at `q` ends, a blank after it: a word of ASCII is
    /// compared in lower case, one beyond ASCII is `unsureWord`; npos where none stands.
    static std::size_t tieWordEnd(std::u16string_view text, std::size_t q) {
        std::size_t end = q;
        bool beyond = false;
        for (; end < text.size() && end - q <= 8 && text[end] != u' ' && text[end] != u'\t'; ++end) beyond = beyond || text[end] >= 0x80;
        if (end == q || end - q > 8 || end >= text.size()) return std::u16string_view::npos;
        if (beyond) return unsureWord;
        for (const std::string_view word : tieWords) {
            if (word.size() != end - q) continue;
            bool same = true;
            for (std::size_t k = 0; k < word.size() && same; ++k) same = asciiLower(text[q + k]) == static_cast<char16_t>(static_cast<unsigned char>(word[k]));
            if (same) return end;
        }
        return std::u16string_view::npos;
    }

    /// The text as the checks read it. Two characters are white space by one reading of ICU's
    /// \s and not by another (the line tabulation and the next-line mark): meeting one makes the
    /// reading unsure, and the expression decides.
    struct Reading {
        std::u16string_view text;
        bool unsure = false;

        bool at(std::size_t q, char16_t c) const { return q < text.size() && text[q] == c; }
        /// A typographic quote with white space after it, which may hold a value with blanks
        /// inside (see `passwordSentenceRest`).
        bool spacedQuoteAt(std::size_t q) { return (at(q, u'\u201C') || at(q, u'\u201E') || at(q, u'\u201A')) && isSpace(q + 1); }
        bool isColon(std::size_t q) const { return at(q, u':') || at(q, u'\uFF1A'); }
        // Read for every unit after every label: ASCII is judged in line, the rest out of it.
        [[gnu::always_inline]] bool isSpace(std::size_t q) {
            if (q >= text.size()) return false;
            const char16_t c = text[q];
            if (c == u' ') return true;
            if (c < 0x80) {
                if (c < u'\t' || c > u'\r') return false;
                unsure = unsure || c == 0x0B;
                return true;
            }
            return isSpaceBeyondASCII(c);
        }
        [[gnu::noinline]] bool isSpaceBeyondASCII(char16_t c) {
            if (!isWhiteSpaceBeyondASCII(c)) return false;
            unsure = unsure || c == 0x85;
            return true;
        }
        [[gnu::always_inline]] std::size_t spaces(std::size_t q) {
            while (isSpace(q)) ++q;
            return q;
        }
        /// Whether the white space [from, to) is only blanks (spaces and tabs).
        bool blanks(std::size_t from, std::size_t to) const {
            for (; from < to; ++from)
                if (text[from] != u' ' && text[from] != u'\t') return false;
            return true;
        }
        /// The end of the run from `q` of characters that are neither white space nor a colon.
        std::size_t pieceEnd(std::size_t q) {
            // The ASCII units of a piece; a line tabulation ends one, and makes the reading unsure.
            for (q = ASCIIRuns::runEnd(text, q, qualifierWordUnits); q < text.size() && text[q] >= 0x80 && !isSpace(q) && !isColon(q);
                 q = ASCIIRuns::runEnd(text, q + 1, qualifierWordUnits)) {
            }
            unsure = unsure || at(q, 0x0B);
            return q;
        }
        /// Whether a value character stands at `q`: none of white space, quotes, comma, semicolon.
        bool isValueCharacter(std::size_t q) {
            if (q >= text.size() || isSpace(q)) return false;
            const char16_t c = text[q];
            return c != u'"' && c != u'\'' && c != u',' && c != u';';
        }
        /// A digit (by ICU's \d) or a character beyond the first plane, which may be one.
        bool mayBeDigit(std::size_t q) const { return q < text.size() && LabelTails::mayBeDigit(text[q]); }
        /// The same, or an opening quote before one (see `pinQuote`).
        bool mayBeQuotedDigit(std::size_t q) const {
            // A guillemet may have blanks inside (see `pinPattern`).
            return mayBeDigit(q) || (q + 1 < text.size() && pinQuotes.find(text[q]) != std::u16string_view::npos &&
                                     (mayBeDigit(q + 1) || text[q] == u'\u00AB' || text[q] == u'\u2039'));
        }
        /// Whether the sign at `q`, written with one mark or two (":=", "=>"), then spaces and a
        /// digit that may be quoted follow.
        bool digitAfterSign(std::size_t q) {
            const bool two = (isColon(q) && at(q + 1, u'=')) || (at(q, u'=') && at(q + 1, u'>'));
            return mayBeQuotedDigit(spaces(two ? q + 2 : q + 1));
        }
        /// Whether spaces, a colon and spaces or none, and a digit that may be quoted follow a
        /// joining word that ends at `end`.
        bool digitAfterJoin(std::size_t end) {
            std::size_t v = spaces(end);
            if (isColon(v)) v = spaces(v + 1);
            return mayBeQuotedDigit(v);
        }
    };

    /// Whether a PIN may follow a qualifier of its label that opens at `q`, after blanks: words in
    /// brackets, or a word of `tieWords` and up to three more, then a sign or a joining word and
    /// a digit (see `pinExpression`). Words beyond ASCII are left to the expression.
    bool qualifierMayLeadToPin(Reading& r, std::size_t q) const {
        const std::u16string_view text = r.text;
        // After the qualifier's end: blanks and a sign, or blanks and a joining word, then the value.
        const auto valueAfter = [&](std::size_t c) {
            std::size_t s = c;
            while (r.at(s, u' ') || r.at(s, u'\t')) ++s;
            if (r.isColon(s) || r.at(s, u'=')) return r.digitAfterSign(s);
            if (r.at(s, u'-') && r.at(s + 1, u'>')) return r.mayBeQuotedDigit(r.spaces(s + 2));
            if (r.at(s, u'\u2192')) return r.mayBeQuotedDigit(r.spaces(s + 1));
            if (s == c) return false;
            bool found = false;
            const auto afterJoin = [&](std::size_t end) {
                found = r.digitAfterJoin(end);
                return found;
            };
            std::size_t scratch = 0;
            return copulas_.endsAt(text, s, afterJoin, scratch) == LabelStartTable::Found::unsure || found;
        };
        if (r.at(q, u'(') || r.at(q, u'[') || r.at(q, u'\uFF08')) {
            // Up to forty characters, none a bracket, colon, equals sign or line break, and its
            // closing one; a fullwidth bracket may hold its closing one, so each is a way on.
            const char16_t close = r.at(q, u'(') ? u')' : r.at(q, u'[') ? u']' : u'\uFF09';
            std::size_t characters = 0;
            for (std::size_t k = q + 1; k < text.size() && characters <= 40; ++k) {
                const char16_t c = text[k];
                if (c == close && characters > 0 && valueAfter(k + 1)) return true;
                if (c == close && close != u'\uFF09') return false;
                if (c == u'(' || c == u')' || c == u'[' || c == u']' || c == u':' || c == u'=' || (c >= u'\n' && c <= u'\r') || c == 0x85 ||
                    c == 0x2028 || c == 0x2029)
                    return false;
                if (!U16_IS_TRAIL(c) || !U16_IS_LEAD(text[k - 1])) ++characters;
            }
            return false;
        }
        std::size_t w = tieWordEnd(text, q);
        if (w == std::u16string_view::npos) return false;
        if (w == unsureWord) return true;
        // One to three words after it, each of word characters and hyphens; a way on after each.
        for (int words = 0; words < 3; ++words) {
            std::size_t b = w;
            while (r.at(b, u' ') || r.at(b, u'\t')) ++b;
            if (b == w || b >= text.size()) return false;
            if (text[b] >= 0x80) return true;
            if (!isASCIIWord(text[b])) return false;
            std::size_t x = b + 1;
            // An arrow glued to the word ends it ("card->4821").
            for (; x < text.size() && (isASCIIWord(text[x]) || (text[x] == u'-' && !r.at(x + 1, u'>')) || text[x] >= 0x80); ++x)
                if (text[x] >= 0x80) return true;
            w = x;
            if (valueAfter(w)) return true;
        }
        return false;
    }

    /// A marker's word opens no value the label rules take.
    bool valueMayStand(Reading& r, std::size_t v) const {
        if (redactedWordAt(r.text, v) == Boundary::yes) return false;
        // A long option's value on a command line: the expression reads it (see `passwordKeyValue`).
        if (mayFollowALongOption(r.text, v)) r.unsure = true;
        // After a joining word, the value is read past it (see `qualifierAfterSign`).
        const bool hint = hintAt(r, v);
        if (hint) leaveGluedWordsUnsure(r, v);
        return (!hint && !ordinaryValueAt(r, v)) || joiningWordMayOpen(r.text, v);
    }
    /// Where a hint was read at `v` glued to a sign of two marks and opening with a letter, the
    /// reading is unsure (see `gluedToTwoMarkSign`).
    static void leaveGluedWordsUnsure(Reading& r, std::size_t v) {
        if (v < r.text.size() && isHintLetter(r.text, v) && gluedToTwoMarkSign(r.text, v)) r.unsure = true;
    }
    /// The same, read from the verdict the key rule put down for the value where it did.
    /// `hint`: whether a hint stands there, where it was read.
    bool valueMayStand(Reading& r, std::size_t v, const LabelMarks& marks, std::optional<bool>& hint) const {
        if (const LabelMarks::ValueVerdict* verdict = marks.valueVerdictAt(v)) {
            r.unsure = r.unsure || verdict->unsure;
            return verdict->may;
        }
        if (redactedWordAt(r.text, v) == Boundary::yes) return false;
        if (mayFollowALongOption(r.text, v)) r.unsure = true;
        hint = hintAt(r, v);
        if (*hint) leaveGluedWordsUnsure(r, v);
        return (!*hint && !ordinaryValueAt(r, v)) || joiningWordMayOpen(r.text, v);
    }
    bool valueMayStand(Reading& r, std::size_t v, const LabelMarks& marks) const {
        std::optional<bool> hint;
        return valueMayStand(r, v, marks, hint);
    }

    static constexpr ASCIIRuns::CharacterClass asciiLetters{true, u"", u""};
    /// A letter that surely is one for the hint's words: of ASCII, or alphabetic in the first plane.
    static bool isHintLetter(std::u16string_view text, std::size_t q) {
        if (q >= text.size()) return false;
        const char16_t c = text[q];
        if (c < 0x80) return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        return hint::isLetterBeyondASCII(c);
    }
    static bool isASCIIDigit(std::u16string_view text, std::size_t q) { return q < text.size() && text[q] >= u'0' && text[q] <= u'9'; }
    /// White space by every reading of ICU's \s.
    static bool isSurelySpace(char16_t c) {
        if (c < 0x80) return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
        return c != 0x85 && u_isUWhiteSpace(c);
    }

    /// Whether a hint surely stands at `v`: words of letters up to the end of the line or
    /// sentence, or a length range and its unit.
    static bool hintAt(Reading& r, std::size_t v, bool shortcut = true) {
        const std::u16string_view text = r.text;
        // Letters of ASCII that no blank, hyphen or unit beyond ASCII goes on from are a hint only
        // as a truth value: every other shape of one opens with a digit or holds a second word.
        if (shortcut && v < text.size() && text[v] < 0x80 && static_cast<char16_t>((text[v] | 0x20) - u'a') < 26)
            return hintAfterLetters(r, v, ASCIIRuns::runEnd(text, v, asciiLetters));
        return hintOfEveryShapeAt(r, v);
    }
    /// The same where the letters of ASCII that open the value end at `end` (`v` where none does).
    [[gnu::always_inline]] static bool hintAfterLetters(Reading& r, std::size_t v, std::size_t end) {
        const std::u16string_view text = r.text;
        if (end > v) {
            if (end >= text.size() || (text[end] < 0x80 && text[end] != u' ' && text[end] != u'\t' && text[end] != u'-'))
                return truthAt(text, v, end) || noValueMarkAt(text, v);
            if (const std::optional<bool> hint = asciiWordsHintAt(text, v, end)) return *hint;
        }
        return hintOfEveryShapeAt(r, v);
    }

    /// The same, read by every shape in turn. Out of line: the words of ASCII that most values
    /// open with are read without it.
    [[gnu::noinline]] static bool hintOfEveryShapeAt(Reading& r, std::size_t v) {
        const std::u16string_view text = r.text;
        const hint::PlaneUnits& plane = hint::planeUnits();
        const auto word = [&](std::size_t q) {
            if (!isHintLetter(text, q)) return npos;
            for (std::size_t hyphens = 0;; ++hyphens) {
                // Letters of ASCII eight at a time where the processor allows it, a letter beyond
                // ASCII one at a time (a word of another script is not walked eight at a time
                // from each of its letters).
                for (; q < text.size(); ++q) {
                    if (text[q] < 0x80) {
                        q = ASCIIRuns::runEnd(text, q, asciiLetters);
                        if (q >= text.size() || text[q] < 0x80) break;
                    }
                    if (!plane.letter[text[q]]) break;
                }
                if (hyphens == hint::mostHyphens || !r.at(q, u'-') || !isHintLetter(text, q + 1)) return q;
                ++q;
            }
        };
        const auto blanks = [&](std::size_t q) {
            while (r.at(q, u' ') || r.at(q, u'\t')) ++q;
            return q;
        };
        // A value that opens with a word of letters beyond ASCII and no blank after it
        // ("лето2028", "λάθος") is no hint: no date, amount, length range, truth value nor mark
        // opens with such a letter, and a quantity's words and the words to the line's end stand
        // before blanks.
        if (v < text.size() && text[v] >= 0x80) {
            if (const std::size_t first = word(v); first != npos && blanks(first) == first) return false;
        }
        if (plainValueAt(text, v)) return true;
        if (std::size_t q = word(v); q != npos) {
            std::size_t words = 1;
            for (;;) {
                const std::size_t next = blanks(q);
                if (next == q) break;
                const std::size_t end = word(next);
                if (end == npos) break;
                // Another password told after the first word or later: no words to the end.
                if (hint::passwordToldAt(text, next) != hint::Answer::no) return false;
                q = end;
                ++words;
            }
            if (words < 2 || words > hint::mostWords) return false;
            q = blanks(q);
            if (q >= text.size()) return true;
            const char16_t c = text[q];
            static constexpr std::u16string_view hintEnds = u".!?)\u2026\r\n,;";
            return hintEnds.find(c) != std::u16string_view::npos;
        }
        // A length range: one to three digits, a dash, one to three digits and a unit.
        const auto number = [&](std::size_t q) {
            const std::size_t start = q;
            while (q - start < 3 && isASCIIDigit(text, q)) ++q;
            return q == start ? npos : q;
        };
        std::size_t q = number(v);
        if (q == npos) return false;
        q = blanks(q);
        static constexpr std::u16string_view dashes = u"-\u2013\u2014~\uFF5E";
        if (q >= text.size() || dashes.find(text[q]) == std::u16string_view::npos) return false;
        q = number(blanks(q + 1));
        if (q == npos || r.mayBeDigit(q)) return false;
        if (const std::size_t unit = blanks(q); unit > q && isHintLetter(text, unit)) return true;
        for (const std::u16string_view unit : {u"\u4F4D", u"\u4E2A", u"\u500B", u"\u5B57", u"\u6841", u"\uC790"})
            if (text.substr(q, unit.size()) == unit) return true;
        return false;
    }

    /// The same as `hintAt` for a value that opens with words of ASCII letters apart by blanks,
    /// the first ending at `end`, read in one pass over them: where no unit beyond ASCII nor a
    /// hyphen other than one between letters of ASCII stands at a word's end or after its blanks,
    /// every shape of a hint that opens with a letter reads those words alike. A quantity's words
    /// (three at most, each before blanks) with its number after them, a truth value as the first
    /// word, or two words and more up to the line's or sentence's end, a word's letters going on
    /// over a hyphen between them ("ci-dessous"). Where such a unit stands, nothing (every shape
    /// is read in turn).
    static std::optional<bool> asciiWordsHintAt(std::u16string_view text, std::size_t v, std::size_t end) {
        const auto stopsWords = [&](std::size_t q) { return q < text.size() && (text[q] >= 0x80 || text[q] == u'-'); };
        std::size_t words = 1;
        // Whether another password may be told after the first word or later (see
        // `hint::passwordToldAt`): then the words are not surely a hint.
        bool told = false;
        // Whether a word went on over a hyphen: a quantity's words end at blanks.
        bool hyphened = false;
        // The last word's end, and the first unit after its blanks (the same where none follow it).
        std::size_t last = end;
        std::size_t after = end;
        for (;;) {
            for (std::size_t hyphens = 0;
                 hyphens < hint::mostHyphens && last + 1 < text.size() && text[last] == u'-' && static_cast<char16_t>((text[last + 1] | 0x20) - u'a') < 26;
                 ++hyphens) {
                hyphened = true;
                last = ASCIIRuns::runEnd(text, last + 1, asciiLetters);
            }
            if (stopsWords(last)) return std::nullopt;
            after = last;
            while (after < text.size() && (text[after] == u' ' || text[after] == u'\t')) ++after;
            if (after == last || after >= text.size()) break;
            if (text[after] >= 0x80) return std::nullopt;
            if (static_cast<char16_t>((text[after] | 0x20) - u'a') >= 26) break;
            told = told || hint::passwordToldAt(text, after) != hint::Answer::no;
            last = ASCIIRuns::runEnd(text, after, asciiLetters);
            ++words;
        }
        if (!hyphened && after > last && words <= 3 && quantityNumberAt(text, after)) return true;
        if (truthAt(text, v, std::min(end, v + 10))) return true;
        if (words < 2 || words > hint::mostWords || told) return false;
        static constexpr std::u16string_view hintEnds = u".!?)\u2026\r\n,;";
        return after >= text.size() || hintEnds.find(text[after]) != std::u16string_view::npos;
    }

    /// Whether a quantity's number (of up to four digits, and a second one after a separator)
    /// and then blanks and its unit's letter stand at `q`, after the quantity's words.
    static bool quantityNumberAt(std::u16string_view text, std::size_t q) {
        const auto digits = [&](std::size_t p, std::size_t most) {
            const std::size_t start = p;
            while (p < text.size() && p - start < most && isASCIIDigit(text, p)) ++p;
            return p - start;
        };
        const std::size_t n = digits(q, 4);
        if (n == 0 || isASCIIDigit(text, q + n)) return false;
        std::size_t p = q + n;
        static constexpr std::u16string_view betweenNumbers = u".,/:";
        if (p + 1 < text.size() && betweenNumbers.find(text[p]) != std::u16string_view::npos) {
            if (const std::size_t m = digits(p + 1, 4); m > 0 && !isASCIIDigit(text, p + 1 + m)) p += 1 + m;
        }
        std::size_t unit = p;
        while (unit < text.size() && (text[unit] == u' ' || text[unit] == u'\t')) ++unit;
        return unit > p && isHintLetter(text, unit);
    }

    /// Whether a quantity, a date or a truth value surely stands at `v`, as the hint's expression
    /// reads them (`quantity`, `plainValue`); a number after a glued label is left to it.
    static bool plainValueAt(std::u16string_view text, std::size_t v) {
        const auto blanks = [&](std::size_t q) {
            while (q < text.size() && (text[q] == u' ' || text[q] == u'\t')) ++q;
            return q;
        };
        const auto digits = [&](std::size_t q, std::size_t most) {
            const std::size_t start = q;
            while (q < text.size() && q - start < most && isASCIIDigit(text, q)) ++q;
            return q - start;
        };
        // The value ends there: sentence punctuation aside, the text's end, white space by
        // every reading, a quote, a comma or a semicolon.
        const auto endsAt = [&](std::size_t q) {
            if (q < text.size() && (text[q] == u'.' || text[q] == u'!' || text[q] == u'?')) ++q;
            return q >= text.size() || isSurelySpace(text[q]) || text[q] == u'"' || text[q] == u'\'' || text[q] == u',' ||
                   text[q] == u';';
        };
        // A quantity: up to three words of letters, each before blanks, a number (and a second
        // after a dash), blanks and a letter.
        std::size_t q = v;
        for (int words = 0; words <= 3; ++words) {
            std::size_t end = q;
            while (isHintLetter(text, end)) ++end;
            if (end == q) break;
            const std::size_t next = blanks(end);
            if (next == end || words == 3) {
                q = npos;
                break;
            }
            q = next;
        }
        if (q != npos && quantityNumberAt(text, q)) return true;
        // A date: four digits, a separator, one or two, a separator, one or two; or one or two,
        // one or two, and four or two.
        const auto separator = [&](std::size_t p) { return p < text.size() && (text[p] == u'-' || text[p] == u'.' || text[p] == u'/'); };
        if (const std::size_t first = digits(v, 4); first == 4 || first == 1 || first == 2) {
            std::size_t p = v + first;
            if (!isASCIIDigit(text, p) && separator(p)) {
                const std::size_t second = digits(p + 1, 2);
                p += 1 + second;
                if (second > 0 && !isASCIIDigit(text, p) && separator(p)) {
                    const std::size_t third = digits(p + 1, 4);
                    p += 1 + third;
                    const bool shaped = first == 4 ? third == 1 || third == 2 : third == 2 || third == 4;
                    if (shaped && !isASCIIDigit(text, p) && endsAt(p)) return true;
                }
            }
        }
        if (amountAt(text, v)) return true;
        std::size_t end = v;
        while (end < text.size() && end - v <= 9 && text[end] < 0x80 && ((text[end] | 0x20) >= u'a' && (text[end] | 0x20) <= u'z')) ++end;
        return truthAt(text, v, end) || noValueMarkAt(text, v);
    }

    /// Whether the value ends at `q`, as the hint's expression reads it (sentence punctuation
    /// aside): at the text's end, white space by every reading, a quote, a comma or a semicolon.
    static bool surelyEndsAt(std::u16string_view text, std::size_t q) {
        if (q < text.size() && (text[q] == u'.' || text[q] == u'!' || text[q] == u'?')) ++q;
        return q >= text.size() || isSurelySpace(text[q]) || text[q] == u'"' || text[q] == u'\'' || text[q] == u',' || text[q] == u';';
    }

    /// Whether a mark that no value is given, written in ASCII (see `hint::noValueMarks`), is all
    /// of the value at `v`, in any case.
    static bool noValueMarkAt(std::u16string_view text, std::size_t v) {
        static constexpr std::uint32_t initials = [] {
            std::uint32_t out = 0;
            for (const std::string_view mark : hint::noValueMarks)
                if (static_cast<unsigned char>(mark[0]) < 0x80) out |= std::uint32_t{1} << (mark[0] - 'a');
            return out;
        }();
        if (v >= text.size()) return false;
        if (const char16_t first = static_cast<char16_t>((text[v] | 0x20) - u'a'); first >= 26 || ((initials >> first) & 1) == 0) return false;
        for (const std::string_view mark : hint::noValueMarks) {
            std::size_t k = 0;
            while (k < mark.size() && v + k < text.size() && asciiLower(text[v + k]) == static_cast<char16_t>(static_cast<unsigned char>(mark[k]))) ++k;
            if (k == mark.size() && surelyEndsAt(text, v + k)) return true;
        }
        return false;
    }

    /// Whether a number written as a quantity (see `hint::amount`) is all of the value at `v`:
    /// a decimal, a count or fraction, or a percentage, a currency sign before it or not.
    static bool amountAt(std::u16string_view text, std::size_t v) {
        const auto digits = [&](std::size_t q) {
            const std::size_t start = q;
            while (q < text.size() && q - start < 5 && isASCIIDigit(text, q)) ++q;
            return q - start;
        };
        std::size_t p = v;
        if (p < text.size() && (text[p] == u'$' || text[p] == u'\u20AC' || text[p] == u'\u00A3' || text[p] == u'\u00A5')) ++p;
        const std::size_t whole = digits(p);
        if (whole == 0 || whole > 4) return false;
        std::size_t e = p + whole;
        if (e + 1 < text.size() && text[e] == u'/') {
            const std::size_t of = digits(e + 1);
            return of >= 1 && of <= 4 && surelyEndsAt(text, e + 1 + of);
        }
        bool decimal = false;
        if (e + 1 < text.size() && (text[e] == u'.' || text[e] == u',')) {
            if (const std::size_t fraction = digits(e + 1); fraction >= 1 && fraction <= 3) {
                e += 1 + fraction;
                decimal = true;
            }
        }
        if (e < text.size() && text[e] == u'%' && whole <= 3) return surelyEndsAt(text, e + 1);
        return decimal && surelyEndsAt(text, e);
    }

    /// Whether the ASCII letters [v, end) are a truth value or an answer, in any case, that the
    /// value's end follows (sentence punctuation aside).
    static bool truthAt(std::u16string_view text, std::size_t v, std::size_t end) {
        static constexpr std::u16string_view truths[] = {u"true", u"false", u"null", u"nil",  u"none", u"undefined", u"undef", u"off", u"yes", u"oui", u"non",
                                                         u"sim",  u"nao",   u"tak",  u"nie",  u"nein", u"nej",       u"nei", u"evet", u"hayir"};
        // For each length and first letter (0 for "a"), the words of that length that open with it:
        // bit n for the nth word.
        static constexpr std::array<std::array<std::uint32_t, 26>, 10> ofLengthOpening = [] {
            std::array<std::array<std::uint32_t, 26>, 10> out{};
            for (std::size_t n = 0; n < std::size(truths); ++n) out[truths[n].size()][truths[n][0] - u'a'] |= std::uint32_t{1} << n;
            return out;
        }();
        if (end == v || end - v > 9) return false;
        const char16_t first = static_cast<char16_t>((text[v] | 0x20) - u'a');
        if (first >= 26) return false;
        const std::uint32_t candidates = ofLengthOpening[end - v][first];
        if (candidates == 0) return false;
        // The value ends there: sentence punctuation aside, the text's end, white space by
        // every reading, a quote, a comma or a semicolon.
        std::size_t q = end;
        if (q < text.size() && (text[q] == u'.' || text[q] == u'!' || text[q] == u'?')) ++q;
        if (q < text.size() && !isSurelySpace(text[q]) && text[q] != u'"' && text[q] != u'\'' && text[q] != u',' && text[q] != u';') return false;
        // Only the words as long as the letters that open with the same one are compared.
        for (std::uint32_t left = candidates; left != 0; left &= left - 1) {
            const std::u16string_view truth = truths[std::countr_zero(left)];
            bool same = true;
            for (std::size_t k = 1; k < truth.size() && same; ++k) same = static_cast<char16_t>(text[v + k] | 0x20) == truth[k];
            if (same) return true;
        }
        return false;
    }

    /// Whether the value at `v` surely is a describing word alone (sentence punctuation aside).
    bool ordinaryValueAt(Reading& r, std::size_t v) const {
        const std::u16string_view text = r.text;
        // The ASCII units that end a value: white space, quotes, the comma and the semicolon.
        static constexpr std::array<bool, 0x80> endsValue = [] {
            std::array<bool, 0x80> out{};
            for (const char16_t c : std::u16string_view(u" \t\n\v\f\r\"',;")) out[c] = true;
            return out;
        }();
        std::size_t end = v;
        // A value longer than every describing word and its punctuation is none of them.
        for (; end < text.size(); ++end) {
            const char16_t c = text[end];
            if (c < 0x80 ? endsValue[c] : isWhiteSpaceBeyondASCII(c)) {
                // White space by one reading of \s only.
                r.unsure = r.unsure || c == 0x0B || c == 0x85;
                break;
            }
            if (end + 1 - v > longestOrdinary_ + 1) return false;
        }
        // The value must end where a surely ending character stands, or the text ends.
        if (end == v || (end < text.size() && !isSurelySpace(text[end]) && text[end] != u'"' && text[end] != u'\'' &&
                         text[end] != u',' && text[end] != u';')) {
            return false;
        }
        // Only a value as long as a word that opens with its first unit (or one unit longer,
        // with sentence punctuation after it) is looked up.
        {
            const std::uint64_t lengths = lengthsOpeningWith(folding_.fold[text[v]]);
            const char16_t last = text[end - 1];
            if (((lengths >> (end - v)) & 1U) == 0 && ((last != u'.' && last != u'!' && last != u'?') || ((lengths >> (end - v - 1)) & 1U) == 0)) {
                return false;
            }
        }
        std::array<char16_t, longestOrdinaryBound + 1> units;
        for (std::size_t k = v; k < end; ++k) {
            const char16_t c = text[k];
            if (c >= 0xD800 || folding_.expands[c]) return false;
            units[k - v] = folding_.fold[c];
        }
        std::u16string_view folded(units.data(), end - v);
        if (ordinary_.contains(folded)) return true;
        const char16_t last = folded.back();
        if (last != u'.' && last != u'!' && last != u'?') return false;
        folded.remove_suffix(1);
        return !folded.empty() && ordinary_.contains(folded);
    }

    static std::vector<std::string_view> wordsOf(std::vector<std::string_view> PasswordLabels::Language::*words) {
        std::vector<std::string_view> out;
        for (const PasswordLabels::Language& language : PasswordLabels::languages())
            out.insert(out.end(), (language.*words).begin(), (language.*words).end());
        return out;
    }

public:
    /// A digit by ICU's \d, or a half of a pair (whose character may be one).
    static bool mayBeDigit(char16_t c) {
        // No decimal digit stands below the Arabic-Indic ones beyond ASCII.
        return (c >= u'0' && c <= u'9') || (c >= 0x660 && (U16_IS_SURROGATE(c) || hint::isDigitBeyondASCII(c)));
    }

    /// A character that a value told after a colon, equals sign or qualifier, or a made-up one,
    /// needs somewhere after its label: a colon or equals sign, a symbol, or a digit (by ICU's
    /// \d; a character beyond the first plane may be one).
    static bool isMark(char16_t c) {
        static const std::array<bool, 0x80> marks = [] {
            std::array<bool, 0x80> out{};
            for (char16_t k = 0; k < 0x80; ++k) out[k] = (k >= u'0' && k <= u'9') || k == u':' || k == u'=' || isMadeUpSymbol(k);
            return out;
        }();
        if (c < 0x80) return marks[c];
        return c == u'\uFF1A' || mayBeDigit(c);
    }

    std::size_t longestEnglishLabel() const { return longestEnglishLabel_; }

    /// Whether no character of the text from `from` on folds to more than one unit (nor is of a
    /// plane beyond the first).
    [[gnu::noinline]] bool foldsPlainly(std::u16string_view text, std::size_t from) const {
        // None of the units below U+01F0 folds to more than one but these three (checked once).
        static constexpr ASCIIRuns::CharacterClass plain{false, std::u16string_view(u"\x00\xDE\xE0\u012F\u0131\u0148\u014A\u01EF", 8), u""};
        static const bool plainHolds = [&] {
            for (char16_t c = 0; c < 0x1F0; ++c)
                if (plain.contains(c) && folding_.expands[c]) return false;
            return true;
        }();
        if (!plainHolds) return false;
        for (std::size_t k = ASCIIRuns::runEnd(text, from, plain); k < text.size(); k = ASCIIRuns::runEnd(text, k + 1, plain))
            if (U16_IS_SURROGATE(text[k]) || folding_.expands[text[k]]) return false;
        return true;
    }

    /// Whether a label that an English label may end (the English sentence's look-behind) may
    /// begin with the character: it folds to the first unit of one, or to more than one unit.
    bool mayOpenEnglishEnding(char16_t c) const {
        if (c < 0x80) return englishEndingOpens_[c];
        return U16_IS_SURROGATE(c) || folding_.expands[c] ||
               std::binary_search(englishEndingUnits_.begin(), englishEndingUnits_.end(), folding_.fold[c]);
    }

private:
    /// Whether an English label may end at `e`, as the English sentence's look-behind asks:
    /// the text before it folds to one, or holds a character that folds to more than one unit.
    bool englishLabelMayEndAt(std::u16string_view text, std::size_t e) const {
        // A label that ends there ends with the fold of the character before `e`: one of ASCII
        // that ends none ends none there, whatever stands before it.
        if (e > 0 && text[e - 1] < 0x80 && !englishLabelEnds_[text[e - 1]]) return false;
        for (std::size_t k = e; k > 0 && e - k < longestEnglishLabel_; --k) {
            const char16_t c = text[k - 1];
            if (U16_IS_SURROGATE(c) || folding_.expands[c]) return true;
        }
        for (const std::u16string& label : englishLabels_) {
            if (label.size() > e) continue;
            bool same = true;
            for (std::size_t k = 0; k < label.size() && same; ++k) same = folding_.fold[text[e - label.size() + k]] == label[k];
            if (same) return true;
        }
        return false;
    }

    /// Whether an English joining word at `q`, then a value that may be told after it, may follow
    /// the label (see `unquotedValueMayFollow`).
    bool englishValueMayFollowJoin(Reading& r, std::size_t q) const {
        const std::u16string_view text = r.text;
        for (const std::string_view copula : englishCopulas_) {
            bool same = q + copula.size() <= text.size();
            for (std::size_t k = 0; k < copula.size() && same; ++k) {
                const char16_t c = text[q + k];
                if (U16_IS_SURROGATE(c) || folding_.expands[c]) return true;
                same = folding_.fold[c] == static_cast<char16_t>(copula[k]);
            }
            if (same && unquotedValueMayFollow(r, q + copula.size())) return true;
        }
        // An English joining word of two words ("will be", "is now").
        if (twoWordJoinMayOpen(text, q)) [[unlikely]]
            return englishTwoWordValueMayFollow(r, q);
        return false;
    }

    /// The same for a joining word of two words (see `twoWordJoinAt`). Out of line: asked only
    /// after a word that may open one.
    [[gnu::cold, gnu::noinline]] bool englishTwoWordValueMayFollow(Reading& r, std::size_t q) const {
        const TwoWordJoin join = twoWordJoinAt(r.text, q);
        return join.unsure || (join.english && unquotedValueMayFollow(r, join.end));
    }

    /// Whether a value may follow a joining word of two words at `q`, with a mark further on:
    /// one that looks made up; after an English one, one no describing word opens too.
    [[gnu::cold, gnu::noinline]] bool twoWordValueMayFollow(Reading& r, std::size_t q) const {
        const TwoWordJoin join = twoWordJoinAt(r.text, q);
        if (join.unsure) return true;
        return join.end != npos && (madeUpMayFollow(r, join.end) || (join.english && unquotedValueMayFollow(r, join.end)));
    }

    /// Whether a qualifier that names the password may stand at `q`, after blanks from a label
    /// that ends at `e`, on its line (a joining word and the value may follow it: "for the wifi
    /// is …", "(guest) was …"): a word that ties it or names the password opens it, or a bracket
    /// opens one of its first four pieces. A unit beyond ASCII there leaves it to the reading.
    [[gnu::noinline]] static bool qualifierMayOpenBeforeJoin(Reading& r, std::size_t e, std::size_t q) {
        const std::u16string_view text = r.text;
        for (std::size_t k = e; k < q; ++k)
            if (text[k] != u' ' && text[k] != u'\t') return false;
        // A word's characters and hyphens, eight units at a time.
        const auto wordEnd = [&](std::size_t p) { return ASCIIRuns::runEnd(text, p, wordsAndHyphens); };
        // The pieces are read over word characters, hyphens and blanks only, so a bracket or a
        // unit beyond ASCII can be met only where the run of those from `q` ends: where another
        // unit ends it, the pieces are not read. The run is looked for within a reach, so that
        // a long line of words is not read again after every label on it.
        static constexpr ASCIIRuns::CharacterClass wordsHyphensAndBlanks{true, u"09", u"_- \t"};
        const std::u16string_view near = text.substr(0, std::min(text.size(), q + 64));
        const std::size_t run = ASCIIRuns::runEnd(near, q, wordsHyphensAndBlanks);
        if (run == near.size() || text[run] == u'(' || text[run] == u'[' || text[run] >= 0x80) {
            std::size_t p = q;
            for (int piece = 0; piece < 4 && p < text.size(); ++piece) {
                const char16_t c = text[p];
                if (c == u'(' || c == u'[' || c >= 0x80) return true;
                if (!isASCIIWord(c)) break;
                p = wordEnd(p);
                if (p < text.size() && text[p] >= 0x80) return true;
                const std::size_t blanks = p;
                while (p < text.size() && (text[p] == u' ' || text[p] == u'\t')) ++p;
                if (p == blanks) break;
            }
        }
        return qualifying::tiesOrNames(text, q, wordEnd(q));
    }

    bool isEnglishCopula(std::u16string_view text, std::size_t from, std::size_t to) const {
        for (const std::string_view copula : englishCopulas_) {
            if (copula.size() != to - from) continue;
            bool same = true;
            for (std::size_t k = 0; k < copula.size() && same; ++k) same = folding_.fold[text[from + k]] == static_cast<char16_t>(copula[k]);
            if (same) return true;
        }
        return false;
    }

    static constexpr std::size_t npos = std::u16string_view::npos;

    /// Whether a sign or the text's end comes first after words that begin at `q`, before any
    /// qualifier's colon could. A qualifier's words (word characters and hyphens, apart by
    /// blanks) and the white space before its colon hold, of ASCII, only letters, digits, the
    /// underscore, the hyphen and white space: read over letters, digits, spaces and hyphens, the
    /// first other unit is one of those, the colon or beyond ASCII where a qualifier's colon follows.
    static bool signBeforeQualifierColon(std::u16string_view text, std::size_t q) {
        static constexpr ASCIIRuns::CharacterClass read{true, u"09", u" -"};
        static constexpr std::array<bool, 0x80> signs = [] {
            std::array<bool, 0x80> out{};
            for (char16_t c = 0x21; c < 0x7F; ++c) out[c] = !ASCIIRuns::word.contains(c) && c != u'-' && c != u':';
            return out;
        }();
        const std::size_t end = ASCIIRuns::runEnd(text, q, read);
        return end >= text.size() || (text[end] < 0x80 && signs[text[end]]);
    }

    /// Where the colon after a qualifier of at most four words stands, or npos: the first word
    /// at `q`, after blanks, and each word apart from the next by blanks.
    [[gnu::noinline]] static std::size_t qualifierColon(Reading& r, std::size_t q) {
        for (int words = 0; words < 4; ++words) {
            const std::size_t start = q;
            q = r.pieceEnd(q);
            if (q == start) return npos;
            // The white space after the word is read once: a colon after any of it ends the
            // qualifier; the next word follows only blanks.
            const std::size_t c = r.spaces(q);
            if (r.isColon(c)) return c;
            if (c == q || !r.blanks(q, c)) return npos;
            q = c;
        }
        return npos;
    }

    /// Whether the qualifier's last word before the colon at `c` surely names an account (see
    /// `accountWords`): then only a value that looks made up follows. A word beyond ASCII is
    /// left to the expression.
    static bool accountBefore(std::u16string_view text, std::size_t q, std::size_t c) {
        std::size_t end = c;
        while (end > q && CaseFolding::isSpace(text[end - 1])) --end;
        std::size_t start = end;
        while (start > q && text[start - 1] < 0x80 && (isASCIIWord(text[start - 1]) || text[start - 1] == u'-')) --start;
        if (start == end || (start > q && !CaseFolding::isSpace(text[start - 1]))) return false;
        for (const std::string_view account : accountWords) {
            if (account.size() != end - start) continue;
            bool same = true;
            for (std::size_t k = 0; k < account.size() && same; ++k) same = asciiLower(text[start + k]) == static_cast<char16_t>(account[k]);
            if (same) return true;
        }
        return false;
    }

    /// Whether a bracket glued to the label at `q` may be a qualifier before a joining word
    /// ("Pw(WLAN) is …"): up to forty characters but brackets and line feeds, the closing
    /// bracket, blanks, and a letter or a unit beyond ASCII; or before a colon, with no colon,
    /// comma nor equals sign inside ("Password(WLAN): …"). The expression reads the rest.
    [[gnu::cold, gnu::noinline]] static bool gluedBracketMayOpenJoin(Reading& r, std::size_t q) {
        const std::u16string_view text = r.text;
        const char16_t close = text[q] == u'(' ? u')' : u']';
        std::size_t k = q + 1;
        bool parameters = false;
        for (; k < text.size() && k - q <= 41 && text[k] != u'(' && text[k] != u')' && text[k] != u'[' && text[k] != u']' && text[k] != u'\n'; ++k)
            parameters = parameters || text[k] == u':' || text[k] == u',' || text[k] == u'=';
        if (k == q + 1 || k >= text.size() || k - q > 41 || text[k] != close) return false;
        const std::size_t w = r.spaces(k + 1);
        if (r.isColon(w)) return !parameters || r.unsure;
        return w > k + 1 && w < text.size() && (text[w] >= 0x80 || hint::isLetter(text[w]));
    }

    /// Whether a qualifier that a colon does not end may follow the label, its first word at `q`:
    /// words in brackets, an equals sign after words, or words and a dash before a value that may
    /// look made up. Read over the words a qualifier may hold, apart by blanks.
    [[gnu::noinline]] static bool bracketSignOrDashMayFollow(Reading& r, std::size_t q) {
        const std::u16string_view text = r.text;
        // A word that ties, or names, and three more, then the brackets.
        for (int words = 0; words < 5 && q < text.size(); ++words) {
            const char16_t c = text[q];
            if (c == u'\uFF08') return true;
            if (c == u'(' || c == u'[') {
                // Up to forty characters but brackets and line feeds, the closing bracket, then
                // a colon, an equals sign or a dash.
                std::size_t close = q + 1;
                static constexpr std::u16string_view bracketsAndFeed = u"()[]\n";
                while (close < text.size() && close - q <= 81 && bracketsAndFeed.find(text[close]) == std::u16string_view::npos) ++close;
                if (close == q + 1 || close >= text.size() || text[close] != (c == u'(' ? u')' : u']')) return false;
                const std::size_t after = r.spaces(close + 1);
                if (r.isColon(after) || r.at(after, u'=')) return redactedWordAt(text, r.spaces(after + 1)) != Boundary::yes || r.unsure;
                return r.at(after, u'-') || r.at(after, u'\u2013') || r.at(after, u'\u2014') || r.at(after, u'\u2192') || r.unsure;
            }
            // A dash, or an arrow read as one.
            if (words > 0 && (c == u'-' || c == u'\u2013' || c == u'\u2014' || c == u'\u2192'))
                return madeUpMayFollow(r, c == u'-' && r.at(q + 1, u'>') ? q + 2 : q + 1);
            // A qualifier's word holds word characters and hyphens; beyond ASCII the expression decides.
            const std::size_t start = q;
            q = r.pieceEnd(q);
            if (q == start) return false;
            for (std::size_t k = start; k < q; ++k) {
                if (text[k] == u'=') return true;
                if (text[k] < 0x80 && !isASCIIWord(text[k]) && (text[k] != u'-' || k == start)) return false;
            }
            const std::size_t next = r.spaces(q);
            if (r.at(next, u'=')) return true;
            if (next == q || !r.blanks(q, next)) return false;
            q = next;
        }
        return false;
    }

    /// Whether a value holding a digit or a symbol may follow a joining word that ends at `end`:
    /// after white space, an optional colon and white space, an optional quote. This, the
    /// qualifier's colon and the English value are kept out of line: inlined, they change how
    /// the compiler inlines elsewhere in the unit (the gate's start ranges cost more).
    [[gnu::noinline]] static bool madeUpMayFollow(Reading& r, std::size_t end) {
        // What each ASCII unit is to a value: one that ends it (white space, a quote, a comma or
        // a semicolon), a digit or one of the symbols of isSymbol, or another of its characters.
        enum Kind : std::uint8_t { inside, made, ending };
        static constexpr std::array<Kind, 0x80> kinds = [] {
            std::array<Kind, 0x80> out{};
            for (char16_t c = 0; c < 0x80; ++c) {
                if (c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'"' || c == u'\'' || c == u',' || c == u';') {
                    out[c] = ending;
                } else if ((c >= u'0' && c <= u'9') || madeUpSymbols.find(static_cast<char>(c)) != std::string_view::npos) {
                    out[c] = made;
                }
            }
            return out;
        }();
        const std::u16string_view text = r.text;
        const auto holds = [&](std::size_t v) {
            // A guillemet with blanks inside: the search reads the value in it.
            if (r.at(v, u'\u00AB') || r.at(v, u'\u2039') || r.spacedQuoteAt(v)) return true;
            if (r.at(v, u'"') || r.at(v, u'\'')) ++v;
            if (redactedWordAt(text, v) == Boundary::yes) return false;
            for (; v < text.size(); ++v) {
                const char16_t c = text[v];
                if (c < 0x80) {
                    if (kinds[c] == inside) continue;
                    r.unsure = r.unsure || c == 0x0B;
                    return kinds[c] == made;
                }
                if (r.isSpace(v)) return false;
                if (mayBeDigit(c)) return true;
            }
            return false;
        };
        const std::size_t v = r.spaces(end);
        return holds(v) || (r.isColon(v) && holds(r.spaces(v + 1)));
    }

    /// Whether an English value may follow "is" or "was" that ends at `end`: four characters or
    /// more that no describing word opens. A colon or quote there is left to the search. Begins
    /// on a line of the cache (see `passwordMayFollow`).
    [[gnu::noinline, gnu::aligned(64)]] bool unquotedValueMayFollow(Reading& r, std::size_t end) const {
        const std::size_t v = r.spaces(end);
        // A quote is left to the search, and so is a guillemet, which may have blanks inside.
        if (r.isColon(v) || r.at(v, u'"') || r.at(v, u'\'') || r.at(v, u'\u00AB') || r.at(v, u'\u2039') || r.spacedQuoteAt(v)) return true;
        std::size_t stop = v, characters = 0;
        for (; r.isValueCharacter(stop); ++stop)
            if (!U16_IS_TRAIL(r.text[stop])) ++characters;
        return characters >= 4 && !opensWithOrdinaryWord(r.text, v, stop);
    }

    /// Whether the value [v, end) surely opens with a describing word that a word boundary ends.
    bool opensWithOrdinaryWord(std::u16string_view text, std::size_t v, std::size_t end) const {
        std::array<char16_t, longestOrdinaryBound> folded;
        // Only the lengths of the words that open with the value's first unit are looked up.
        const std::uint64_t lengths = v < end ? lengthsOpeningWith(folding_.fold[text[v]]) : 0;
        for (std::size_t b = v; b < end && b - v < longestOrdinary_; ++b) {
            const char16_t c = text[b];
            if (c >= 0xD800 || folding_.expands[c]) return false;
            folded[b - v] = folding_.fold[c];
            // A boundary surely holds after a letter where an ASCII character that is no word
            // character follows, or the text ends.
            const bool boundary = b + 1 >= text.size() || (text[b + 1] < 0x80 && !isASCIIWord(text[b + 1]));
            if (boundary && (lengths >> (b - v + 1) & 1U) != 0 && ordinary_.contains(std::u16string_view(folded.data(), b - v + 1))) return true;
        }
        return false;
    }

    LabelStartTable copulas_;
    LabelStartTable particles_;
    std::vector<std::string_view> englishCopulas_;
    /// Whether no joining word nor particle begins with a colon.
    bool colonOpensNoJoin_ = false;
    std::vector<std::u16string> englishLabels_;
    std::size_t longestEnglishLabel_ = 0;
    /// The ASCII characters that fold to the last unit of an English label.
    std::array<bool, 0x80> englishLabelEnds_{};
    /// The first units of the labels (of every language) that end with an English one or end
    /// one, sorted, each once; and the ASCII characters that fold to one of them.
    std::vector<char16_t> englishEndingUnits_;
    std::array<bool, 0x80> englishEndingOpens_{};
    const CaseFolding& folding_;
    /// The describing words, looked up by the units of a text folded.
    FoldedWordSet ordinary_;
    static constexpr std::size_t longestOrdinaryBound = 32;
    std::size_t longestOrdinary_ = 0;
    /// For each unit of ASCII, the lengths of the words folded that open with it, bit n for n units;
    /// for the units beyond it, those of the words that open with any unit of the same place among 64.
    std::array<std::uint64_t, 0x80> ordinaryLengths_{};
    std::array<std::uint64_t, 64> ordinaryLengthsBeyondASCII_{};
    std::uint64_t& lengthsOpeningWith(char16_t unit) { return unit < 0x80 ? ordinaryLengths_[unit] : ordinaryLengthsBeyondASCII_[unit % 64]; }
    std::uint64_t lengthsOpeningWith(char16_t unit) const {
        return unit < 0x80 ? ordinaryLengths_[unit] : ordinaryLengthsBeyondASCII_[unit % 64];
    }
};

bool assignedPasswordValueMayStand(std::u16string_view text, std::size_t q, const LabelMarks* marks) {
    return LabelTails::shared().assignedValueMayStand(text, q, marks);
}
bool passwordValueAfterAssignmentMayStand(std::u16string_view text, std::size_t v, const LabelMarks* marks) {
    return LabelTails::shared().valueAfterAssignmentMayStand(text, v, marks);
}
bool unguardedPasswordValueMayStand(std::u16string_view text, std::size_t v, std::size_t letters, const LabelMarks* marks) {
    return LabelTails::shared().unguardedValueAfterAssignmentMayStand(text, v, letters, marks);
}

}  // namespace

bool passwordHintAt(std::u16string_view text, std::size_t v, bool shortcut) { return LabelTails::hintAt(text, v, shortcut); }

namespace {

/// Every label of a kind, over the languages of the table.
std::vector<std::string_view> labelsOfKind(std::vector<std::string_view> PasswordLabels::Language::*labels) {
    std::vector<std::string_view> out;
    for (const PasswordLabels::Language& language : PasswordLabels::languages())
        out.insert(out.end(), (language.*labels).begin(), (language.*labels).end());
    return out;
}

/// The table of the labels of a kind, made once: the label walk and the sentence rule's reading
/// of one start walk the same one.
template <std::vector<std::string_view> PasswordLabels::Language::*labels>
const LabelStartTable& labelTableOf() {
    static const LabelStartTable table(labelsOfKind(labels));
    return table;
}

/// The table of the labels a value may itself be (see `signedLabelWords`), made once.
[[gnu::always_inline]] inline const LabelStartTable& signedLabelTable() {
    static const LabelStartTable table(signedLabelWords());
    return table;
}

/// Whether a password or secret label that its rule reads with a value of its own may begin at
/// `v`, as `labelWithItsSign` reads them: `no` where no label of its words ends at a sign with
/// more than white space after it, nor before white space and more, nor before a unit beyond
/// ASCII (a particle, a dash); else `unsure` (the expression decides whether the label's own rule
/// takes what follows). Out of line: most values are told by their first letters
/// (`labelReadWithAValueAt`), and most of the rest by their first units (below).
[[gnu::noinline]] Boundary labelReadWithAValueWalkedAt(std::u16string_view text, std::size_t v) {
    const LabelStartTable& table = signedLabelTable();
    const auto blanksEnd = [&](std::size_t k) {
        while (k < text.size() && isExpressionBlank(text[k])) ++k;
        return k;
    };
    // Whether more than white space follows the sign at `k`.
    const auto valueAfter = [&](std::size_t k) {
        for (std::size_t p = k + 1; p < text.size();) {
            UChar32 c;
            U16_NEXT(text.data(), p, text.size(), c);
            if (u_isUWhiteSpace(c) == 0) return true;
        }
        return false;
    };
    // An equals sign at `k` before blanks and a line break: the value is on the next line.
    const auto equalsBeforeLineBreak = [&](std::size_t k) {
        if (k >= text.size() || text[k] != u'=') return false;
        std::size_t p = blanksEnd(k + 1);
        if (p == text.size()) return false;
        const char16_t c = text[p];
        return (c >= u'\n' && c <= u'\r') || c == u'\u0085' || c == u'\u2028' || c == u'\u2029';
    };
    // The qualifier, blanks, the sign and more after a label that ends at `e`; right after a
    // qualifier any colon or equals sign.
    const auto signFollows = [&](std::size_t e) {
        std::size_t k = blanksEnd(e);
        if (k > e && k < text.size() && (text[k] == u'(' || text[k] == u'[')) {
            const char16_t close = text[k] == u'(' ? u')' : u']';
            std::size_t p = k + 1;
            int characters = 0;
            while (p < text.size() && characters <= signedLabelQualifierLength) {
                const char16_t c = text[p];
                if (c == u'(' || c == u')' || c == u'[' || c == u']' || c == u'\n') break;
                p += U16_IS_LEAD(c) && p + 1 < text.size() && U16_IS_TRAIL(text[p + 1]) ? 2 : 1;
                ++characters;
            }
            if (characters == 0 || characters > signedLabelQualifierLength || p == text.size() || text[p] != close) return false;
            k = blanksEnd(p + 1);
            if (k < text.size() && (text[k] == u':' || text[k] == u'=' || text[k] == u'\uFF1A')) return valueAfter(k);
        }
        if (labelSignAt(text, k) || equalsBeforeLineBreak(k)) return valueAfter(k);
        // A sign of code, or a sign and a quote before a digit or a marker, glued to the label: a
        // PIN label's reading with its own value ("pin:=2468", "pin:「2468」"); the expression says.
        if (k == e && k + 2 < text.size() && isKeySign(text[k]) &&
            (text[k + 1] == u'=' || text[k + 1] == u'>' || (pinQuotes.find(text[k + 1]) != std::u16string_view::npos && (LabelTails::mayBeDigit(text[k + 2]) || text[k + 2] == u'['))))
            return true;
        // A label of words apart by blanks, its sign glued to more.
        if (k != e || k + 1 >= text.size() || (text[k] != u':' && text[k] != u'=') || u_isUWhiteSpace(text[k + 1]) != 0) return false;
        for (std::size_t p = v; p < e; ++p)
            if (isExpressionBlank(text[p]) || u_isUWhiteSpace(text[p]) != 0) return true;
        return false;
    };
    // A joining word, a dash, a particle or a qualifier after a label that ends at `e`: white
    // space and more, or a unit beyond ASCII.
    const auto wordsFollow = [&](std::size_t e) {
        if (e >= text.size()) return false;
        if (text[e] >= 0x80) return true;
        const char16_t c = text[e];
        return (c == u' ' || (c >= u'\t' && c <= u'\r')) && valueAfter(e);
    };
    std::size_t end = 0;
    bool found = false;
    const LabelStartTable::Found walked = table.endsAt(
        text, v, [&](std::size_t e) { return found = signFollows(e) || wordsFollow(e); }, end);
    return found || walked == LabelStartTable::Found::unsure ? Boundary::unsure : Boundary::no;
}

/// The same, told at once where no label of the table opens with the units at `v` (see
/// `LabelStartTable::mayOpenAt`): the walk itself, with all it reads after a label, is made only
/// where one may.
[[gnu::noinline]] Boundary labelReadWithAValueReadAt(std::u16string_view text, std::size_t v) {
    if (v >= text.size() || !signedLabelTable().mayOpenAt(text, v)) return Boundary::no;
    return labelReadWithAValueWalkedAt(text, v);
}

/// Where an opening mark ends that begins at `p`: a unit that is neither a letter, a digit, a
/// connector nor white space, as the expressions' `[^\w\s]` reads it; else `p`.
std::size_t openingMarkEnd(std::u16string_view text, std::size_t p) {
    if (p >= text.size()) return p;
    const char16_t c = text[p];
    if (c < 0x80) return isASCIIWord(c) || c == u' ' || (c >= u'\t' && c <= u'\r') ? p : p + 1;
    std::size_t next = p;
    UChar32 point;
    U16_NEXT(text.data(), next, text.size(), point);
    if (u_isUWhiteSpace(point) != 0 || u_hasBinaryProperty(point, UCHAR_ALPHABETIC) != 0 || point == 0x200C || point == 0x200D) return p;
    const int8_t type = u_charType(point);
    if (type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || type == U_COMBINING_SPACING_MARK || type == U_DECIMAL_DIGIT_NUMBER ||
        type == U_CONNECTOR_PUNCTUATION)
        return p;
    return next;
}

Boundary labelReadWithAValueAfterMarksAt(std::u16string_view text, std::size_t v) {
    const std::size_t one = openingMarkEnd(text, v);
    if (one == v) return labelReadWithAValueReadAt(text, v);
    if (one >= text.size()) return Boundary::no;
    // A label right after the marks: no more marks are passed over.
    const auto after = [&](std::size_t p) {
        const char16_t c = text[p];
        if (c >= 0x80) return labelReadWithAValueReadAt(text, p);
        return isASCIIWord(c) ? labelReadWithAValueAt(text, p, p) : Boundary::no;
    };
    if (after(one) == Boundary::unsure) return Boundary::unsure;
    const std::size_t two = openingMarkEnd(text, one);
    return two > one && two < text.size() ? after(two) : Boundary::no;
}

/// Where a walk of the password labels' table from a start came to the end of a label: the end,
/// the walk's row there (see `LabelStartTable::endsAt`), whether a label ended before it, and
/// where the blanks after the end end.
struct WalkedLabel {
    std::size_t end = 0;
    std::uint32_t row = 0;
    bool endedBefore = false;
    std::size_t afterBlanks = 0;
};

/// What the sentence rule reads at a start: where its rest begins, undecided where the
/// expression must judge; where it is decided, the verdict on the value and its range.
struct SentenceReading {
    std::size_t begins = RegexRest::undecided;
    RegexRest::Verdict verdict = RegexRest::Verdict::undecided;
    TextRange value;
    /// Where it is not decided: where the rest begins all the same, right after the one label
    /// that matches at the start, for the rest's expression to judge from there; undecided where
    /// the whole expression must (another way of reading the label may match there).
    std::size_t restFrom = RegexRest::undecided;

    bool decided() const { return begins != RegexRest::undecided; }
};

/// The sentence rule's rest state: the verdict and the value's range for its judge, and where
/// the rest begins, which the label walk seeds the try of a start it read with.
namespace sentenceSlots {
constexpr std::size_t verdict = 0, valueFrom = 1, valueLength = 2, begins = 3;
}
/// The sentence rule's group that holds the value its judge finds.
constexpr std::size_t sentenceValueGroup = 3;

/// Whether a mark that opens a quote written with blanks inside (see `isSpacedQuoteOpening`)
/// stands at `v` with white space after it (white space by every reading of it) or the text's
/// end: no value of characters other than white space and quotes opens at it, with or without
/// the mark.
bool markBeforeWhiteSpaceAt(std::u16string_view text, std::size_t v) {
    if (v >= text.size() || !isSpacedQuoteOpening(text[v])) return false;
    if (v + 1 == text.size()) return true;
    const char16_t after = text[v + 1];
    return isExpressionBlank(after) || after == u'\n' || after == u'\r' || after == u'\f';
}

/// Where the value begins inside a guillemet or typographic quote written with blanks inside
/// that opens at `v` around one word ("« Tournesol2024 »", "„ Sommer2024 “", "‚ Sommer2024 ‘"):
/// after the opening mark and its blanks, where a run of characters that are no white space,
/// quote, comma nor semicolon follows, then a closing mark, with blanks before it or glued to
/// the word ("« Hunter2024x»"; a closing mark is a character of the run, so one after its first
/// character ends a shorter run). npos where none opens there.
std::size_t valueInsideSpacedQuote(std::u16string_view text, std::size_t v) {
    if (v + 4 >= text.size()) return std::u16string_view::npos;
    if (!isSpacedQuoteOpening(text[v])) return std::u16string_view::npos;
    std::size_t inside = v + 1;
    while (inside < text.size() && isExpressionBlank(text[inside])) ++inside;
    if (inside == v + 1) return std::u16string_view::npos;
    std::size_t k = inside;
    bool closedInside = false;
    while (k < text.size() && u_isUWhiteSpace(text[k]) == 0 && text[k] != u'"' && text[k] != u'\'' && text[k] != u',' && text[k] != u';') {
        closedInside = closedInside || (k > inside && isSpacedQuoteClosing(text[k]));
        ++k;
    }
    if (k == inside) return std::u16string_view::npos;
    if (closedInside) return inside;
    const std::size_t word = k;
    while (k < text.size() && isExpressionBlank(text[k])) ++k;
    if (k == word || k >= text.size()) return std::u16string_view::npos;
    return isSpacedQuoteClosing(text[k]) ? inside : std::u16string_view::npos;
}

/// The sentence rule's value at `v` as `judgedHintedValue` judges it, read at once where it
/// opens with letters of ASCII that a digit or a symbol other than sentence punctuation ends
/// on a line of plain ASCII ("Hunter2024x"): no hint nor describing word can stand there (see
/// `judgedPasswordValue`), so the value is what its characters run to. Where a describing word
/// must not open the value, only a digit or an underscore ends the letters (no word ends there).
RegexRest::Verdict judgedSentenceValue(std::u16string_view text, std::size_t v, TextRange& value, std::size_t fewest = 3,
                                       bool madeUp = false, bool describedAtWordStart = false) {
    // A guillemet or typographic quote with blanks inside around one word ("« Tournesol2024 »",
    // "“ Hunter2024x ”"): the value is read inside it as it would be without it. Read from the
    // mark itself, a value never opens there, since white space follows the mark: so the word
    // inside decides. A mark with white space after it and anything else inside ("« voir
    // ci-dessous »", "“ ”", "« Hunter2024x" with no closing mark) opens no value either.
    // A marker inside (where the key rule took the word, or a second redaction) is no value.
    if (const std::size_t inside = valueInsideSpacedQuote(text, v); inside != std::u16string_view::npos) {
        if (redactedWordAt(text, inside) == Boundary::yes) return RegexRest::Verdict::failed;
        return judgedSentenceValue(text, inside, value, fewest, madeUp, describedAtWordStart);
    }
    if (markBeforeWhiteSpaceAt(text, v)) return RegexRest::Verdict::failed;
    // A placeholder in angle brackets, or a guillemet with a blank inside, may stand before the
    // value: the expression says.
    if (v < text.size() && (text[v] == u'<' || text[v] == u'\u00AB' || text[v] == u'\u2039')) return RegexRest::Verdict::undecided;
    // So may a typographic quote with a blank inside ("“ Hunter2024x ”").
    if (v + 1 < text.size() && (text[v] == u'\u201C' || text[v] == u'\u201E') && isExpressionBlank(text[v + 1])) return RegexRest::Verdict::undecided;
    // What an ASCII unit after the opening letters is to the value: one that ends the letters
    // (a digit or the underscore), one that ends them where a describing word may open the value
    // (a symbol other than sentence punctuation), or neither.
    enum Ending : std::uint8_t { none, always, unlessDescribed };
    static constexpr std::array<Ending, 0x80> endings = [] {
        std::array<Ending, 0x80> out{};
        for (char16_t c = u'0'; c <= u'9'; ++c) out[c] = always;
        out[u'_'] = always;
        for (const char16_t c : std::u16string_view(u"#$%&*+/<=>@^|~")) out[c] = unlessDescribed;
        return out;
    }();
    // The letters of ASCII that open the value, eight at a time.
    static constexpr ASCIIRuns::CharacterClass asciiLetters{true, u"", u""};
    const std::size_t letters = ASCIIRuns::runEnd(text, v, asciiLetters);
    const char16_t c = letters > v && letters < text.size() ? text[letters] : u' ';
    // One letter and a slash may open a mark that no value is given ("n/a"): the hint reads it.
    const Ending ending = c < 0x80 && !(c == u'/' && letters == v + 1) ? endings[c] : none;
    // Letters and an equals sign may be the label of a later line (the judge below reads it),
    // and letters and an underscore a key word ("access_token: …") with its sign.
    if (c == u'=' || c == u'_') {
        if (const RegexRest::Verdict label = valueIsNoLabel(text, v, letters); label != RegexRest::Verdict::matched) return label;
    }
    if (ending == none || (ending == unlessDescribed && describedAtWordStart)) {
        // A value that must look made up and surely holds no digit nor symbol fails, whatever
        // the hint and the describing words say of it.
        if (madeUp && v < text.size() && text[v] != u'"' && text[v] != u'\'') {
            // The opening letters are none of those that stop the run.
            std::size_t k = letters;
            while (k < text.size() && text[k] > u' ' && text[k] < 0x7F && !isMadeUpSymbol(text[k]) && !hint::isDigit(text[k]) &&
                   text[k] != u'"' && text[k] != u'\'' && text[k] != u',' && text[k] != u';') {
                ++k;
            }
            const char16_t after = k < text.size() ? text[k] : u' ';
            if (after == u' ' || after == u'\t' || after == u'\n' || after == u'\f' || after == u'\r' || after == u'"' || after == u'\'' ||
                after == u',' || after == u';') {
                return RegexRest::Verdict::failed;
            }
        }
        if (v >= text.size()) return RegexRest::Verdict::failed;
        if (letters > v && hint::endsItsLine(text, letters) && !describedAtWordStart) {
            // Letters alone to the line's end ("marigoldsky"): a letter opens them, which is
            // neither a sign, a soft hyphen nor a mark, so only a later line's label is read
            // before the word itself.
            if (labelOnLaterLineAt(text, v)) return RegexRest::Verdict::failed;
            return judgedLettersToLineEnd(text, v, letters, value, fewest, madeUp);
        }
        // The letters are visible ASCII, and none ends the line: it is read on from their end.
        return judgedHintedValueOnLine(text, v, letters, hint::Line(text, letters), true, value, fewest, madeUp, describedAtWordStart);
    }
    // The rest of its line from the letters, read once: whether it is plain (blanks and visible
    // ASCII, as `hint::Line` reads it), where the value's characters end, and whether a bracket
    // stands among them.
    constexpr std::size_t unread = std::u16string_view::npos;
    std::size_t end = unread;
    bool bracket = false, referencing = false;
    // Letters and digits of ASCII go on with the value and the line, eight at a time.
    static constexpr ASCIIRuns::CharacterClass asciiLettersAndDigits{true, u"09", u""};
    std::size_t k = ASCIIRuns::runEnd(text, letters, asciiLettersAndDigits);
    for (; k < text.size() && text[k] != u'\n' && text[k] != u'\r'; ++k) {
        const char16_t u = text[k];
        if (u >= 0x7F || (u < 0x20 && u != u'\t')) {
            // The line as `hint::Line` reads it: it stops here, not plain.
            return judgedHintedValueOnLine(text, v, letters, hint::Line(text, k, false), true, value, fewest, madeUp, describedAtWordStart);
        }
        if (u == u' ' || u == u'\t' || u == u'"' || u == u'\'' || u == u',' || u == u';') {
            end = k;
            break;
        }
        if (u == u'[') bracket = true;
        referencing = referencing || mayGoOnWithAReference(u);
    }
    if (end != unread) {
        // Past the value's characters (the unit that ends them is plain), only whether the
        // line is plain to its end is left to read.
        k = hint::plainRunEnd(text, k);
        if (!hint::endsItsLine(text, k)) {
            return judgedHintedValueOnLine(text, v, letters, hint::Line(text, k, false), true, value, fewest, madeUp, describedAtWordStart);
        }
    } else {
        end = k;
    }
    if (redactedWordAt(text, v) == Boundary::yes) return RegexRest::Verdict::failed;
    for (std::size_t b = letters; bracket && b < end; ++b) {
        if (text[b] == u'[' && b + 9 < end && redactedWordAt(text, b) == Boundary::yes && text[b + 9] == u':') return RegexRest::Verdict::failed;
    }
    // Made up: a digit stands right after the letters, or the symbol there has more after it.
    if (end - v < fewest || (madeUp && !(hint::isDigit(c) || letters + 1 < end))) return RegexRest::Verdict::failed;
    // A reference may stand there: the expression says.
    if ((referencing || bracket) && referenceMayOpenAt(text, v)) return RegexRest::Verdict::undecided;
    value = TextRange{v, end - v};
    return RegexRest::Verdict::matched;
}

/// The words of a qualifier after a label, read where they are of ASCII or Latin-1: a word
/// (`\w[\w\-]*`), a bracket ("(wifi)", "[router]"), a colon, an equals sign or a dash after
/// blanks, and where the line holds something else.
namespace qualifying {

/// A unit in lower case, of ASCII or a Latin-1 letter; 0 for any other beyond ASCII.
[[gnu::always_inline]] inline char16_t lower(char16_t c) {
    if (c < 0x80) return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c | 0x20) : c;
    if (c == 0xD7 || c == 0xF7 || c == 0xDF || c < 0xC0 || c > 0xFF) return 0;
    return c <= 0xDE ? static_cast<char16_t>(c + 0x20) : c;
}

/// Words in lower case as UTF-16, each with the classes it belongs to (a bit each), looked up
/// by their length and by their first two units, so that one look-up of a word answers for
/// every class. The words of one bucket (of one length) stand one after the other in a single
/// buffer, each followed by its classes, so a look-up reads one bucket's bounds and then the
/// words, mostly one or none.
class WordClasses {
public:
    /// Adds the words to the classes `classes`, and lays all of them out for look-up again.
    template <typename Words>
    [[gnu::noinline]] void add(const Words& words, char16_t classes) {
        for (const std::string_view word : words) {
            std::u16string units = Text::toUTF16(word);
            if (units.empty()) continue;
            const auto same = std::find_if(pending_.begin(), pending_.end(), [&](const auto& entry) { return entry.first == units; });
            if (same != pending_.end()) {
                same->second = static_cast<char16_t>(same->second | classes);
            } else {
                pending_.emplace_back(std::move(units), classes);
            }
        }
        lay();
    }
    /// The classes of the text's word [from, to), whatever its case: 0 where it is none of the
    /// words. A dash beyond ASCII (a joining word of its own) is compared as it is.
    [[gnu::noinline]] char16_t of(std::u16string_view text, std::size_t from, std::size_t to) const {
        const std::size_t length = to - from;
        if (length > longest_ || to == from) return 0;
#if defined(__SSE2__)
        // A word of up to eight units, where eight can be read from its start, is lowered and
        // compared with each word of its bucket in one step.
        if (length <= inLanes && from + inLanes <= text.size()) {
            using namespace ASCIIRuns::detail;
            const __m128i lowered = loweredLanes(load(text.data() + from), length);
            const std::size_t slot = slotOf(static_cast<char16_t>(_mm_extract_epi16(lowered, 0)), static_cast<char16_t>(_mm_extract_epi16(lowered, 1)));
            if (((occupied_[length] >> slot) & 1) == 0) return 0;
            const std::size_t b = length * buckets + slot;
            for (std::uint32_t k = laneFirsts_[b]; k != laneFirsts_[b + 1]; ++k) {
                const __m128i word = _mm_load_si128(reinterpret_cast<const __m128i*>(lanes_[k].units.data()));
                if (_mm_movemask_epi8(_mm_cmpeq_epi16(lowered, word)) == 0xFFFF) return laneClasses_[k];
            }
            return 0;
        }
#endif
        const auto unitAt = [&](std::size_t p) {
            const char16_t unit = text[p];
            if (unit < 0x80) return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit | 0x20) : unit;
            return unit == u'\u2013' || unit == u'\u2014' ? unit : lower(unit);
        };
        const char16_t first = unitAt(from);
        const char16_t second = length > 1 ? unitAt(from + 1) : 0;
        const std::size_t slot = slotOf(first, second);
        // Most words asked for are none of the words: their bucket is mostly empty.
        if (((occupied_[length] >> slot) & 1) == 0) return 0;
        const std::size_t b = length * buckets + slot;
        const char16_t* const end = units_.data() + firsts_[b + 1];
        for (const char16_t* units = units_.data() + firsts_[b]; units != end; units += length + 1) {
            bool same = units[0] == first && (length == 1 || units[1] == second);
            for (std::size_t k = 2; k < length && same; ++k) same = unitAt(from + k) == units[k];
            if (same) return units[length];
        }
        return 0;
    }

private:
    static constexpr std::size_t buckets = 64;
    /// A word's bucket among those of its length, by its first two units (0 for the second of a
    /// word of one unit).
    static std::size_t slotOf(char16_t first, char16_t second) { return (first + 3 * second) & (buckets - 1); }
    /// The bucket of a word by its length and its first two units.
    static std::size_t bucketOf(std::size_t length, char16_t first, char16_t second) { return length * buckets + slotOf(first, second); }
    /// The longest words that are also laid out one to eight lanes of 16 bits.
    static constexpr std::size_t inLanes = 8;
    /// Whether a look-up may lower a unit of the text to `unit` (see `of`): a unit of ASCII but a
    /// capital, a small letter of Latin-1, or a dash beyond ASCII. A word that holds any other
    /// unit is never found.
    static constexpr bool mayBeLowered(char16_t unit) {
        return unit < 0x80 ? !(unit >= u'A' && unit <= u'Z') : (unit >= 0xE0 && unit <= 0xFF && unit != 0xF7) || unit == u'\u2013' || unit == u'\u2014';
    }
#if defined(__SSE2__)
    /// The first `length` units of `units` with the capitals of ASCII and Latin-1 in lower case,
    /// the lanes after them 0. Where a look-up lowers a unit as `of` does, so does this; any
    /// other unit beyond ASCII (which `of` takes as 0) stays as it is, and is none that
    /// `mayBeLowered`, so it matches no word in the lanes either.
    [[gnu::always_inline]] static __m128i loweredLanes(__m128i units, std::size_t length) {
        using namespace ASCIIRuns::detail;
        const __m128i latinCapital = _mm_andnot_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(0xD7)), between(units, 0xC0, 0xDE));
        const __m128i capital = _mm_or_si128(between(units, u'A', u'Z'), latinCapital);
        const __m128i inWord = _mm_cmplt_epi16(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7), _mm_set1_epi16(static_cast<short>(length)));
        const __m128i lowered = _mm_add_epi16(units, _mm_and_si128(capital, _mm_set1_epi16(0x20)));
        return _mm_and_si128(lowered, inWord);
    }
#endif
    /// Bucket b holds its words in [firsts_[b], firsts_[b + 1]) of units_.
    void lay() {
        longest_ = 0;
        for (const auto& entry : pending_) longest_ = std::max(longest_, entry.first.size());
        // The words in the order of their buckets.
        std::vector<std::pair<std::size_t, std::size_t>> order;
        for (std::size_t k = 0; k < pending_.size(); ++k) {
            const std::u16string& units = pending_[k].first;
            order.emplace_back(bucketOf(units.size(), units[0], units.size() > 1 ? units[1] : 0), k);
        }
        std::sort(order.begin(), order.end());
        units_.clear();
        firsts_.assign((longest_ + 1) * buckets + 1, 0);
        occupied_.assign(longest_ + 1, 0);
        std::size_t next = 0;
        for (std::size_t b = 0; b + 1 < firsts_.size(); ++b) {
            firsts_[b] = static_cast<std::uint32_t>(units_.size());
            for (; next < order.size() && order[next].first == b; ++next) {
                const auto& [units, classes] = pending_[order[next].second];
                units_ += units;
                units_.push_back(classes);
                occupied_[b / buckets] |= std::uint64_t{1} << (b % buckets);
            }
        }
        firsts_.back() = static_cast<std::uint32_t>(units_.size());
#if defined(__SSE2__)
        // The words of up to eight units again, in the same order, each in eight lanes; those
        // that no look-up finds are left out.
        lanes_.clear();
        laneClasses_.clear();
        laneFirsts_.assign(firsts_.size(), 0);
        next = 0;
        for (std::size_t b = 0; b + 1 < laneFirsts_.size(); ++b) {
            laneFirsts_[b] = static_cast<std::uint32_t>(lanes_.size());
            for (; next < order.size() && order[next].first == b; ++next) {
                const auto& [units, classes] = pending_[order[next].second];
                if (units.size() > inLanes || !std::all_of(units.begin(), units.end(), mayBeLowered)) continue;
                LaneWord& word = lanes_.emplace_back();
                std::copy(units.begin(), units.end(), word.units.begin());
                laneClasses_.push_back(classes);
            }
        }
        laneFirsts_.back() = static_cast<std::uint32_t>(lanes_.size());
#endif
    }
    std::vector<std::pair<std::u16string, char16_t>> pending_;
    std::size_t longest_ = 0;
    std::vector<std::uint32_t> firsts_;
    static_assert(buckets <= 64, "a length's buckets are told by the bits of one word");
    /// For each length, a bit for each of its buckets that holds a word.
    std::vector<std::uint64_t> occupied_;
    std::u16string units_;
#if defined(__SSE2__)
    /// Bucket b holds its words of up to eight units in [laneFirsts_[b], laneFirsts_[b + 1]) of
    /// lanes_ (and their classes in laneClasses_).
    struct alignas(16) LaneWord {
        std::array<char16_t, inLanes> units{};
    };
    std::vector<std::uint32_t> laneFirsts_;
    std::vector<LaneWord> lanes_;
    std::vector<char16_t> laneClasses_;
#endif
};

/// The classes of the words a qualifier and a joining word after a label are read by.
namespace wordClass {
constexpr char16_t joining = 1, englishJoining = 2, tie = 4, naming = 8, account = 16;
}

/// The words of every class, in one set.
const WordClasses& qualifierWords() {
    static const WordClasses words = [] {
        WordClasses out;
        // A qualifier in brackets is read as none of the words (see `judgedQualifiedValue`).
        const auto noBracketOpens = [](const auto& list) {
            for (const std::string_view word : list)
                if (word.starts_with('(') || word.starts_with('[')) throw std::logic_error("a qualifier or joining word opens with a bracket");
        };
        for (const PasswordLabels::Language& language : PasswordLabels::languages()) {
            noBracketOpens(language.copulas);
            out.add(language.copulas, wordClass::joining);
        }
        // The arrows of the sentence rule read as joining words; only an ASCII one is read here.
        out.add(std::array<std::string_view, 1>{"->"}, wordClass::joining);
        out.add(PasswordLabels::languages().front().copulas, wordClass::englishJoining);
        noBracketOpens(tieWords);
        noBracketOpens(namingWords);
        noBracketOpens(accountWords);
        out.add(tieWords, wordClass::tie);
        out.add(namingWords, wordClass::naming);
        out.add(accountWords, wordClass::account);
        return out;
    }();
    return words;
}

bool tiesOrNames(std::u16string_view text, std::size_t from, std::size_t to) {
    // A set of its own, so that the readers of every class keep theirs in line.
    static const WordClasses words = [] {
        WordClasses out;
        out.add(tieWords, wordClass::tie);
        out.add(namingWords, wordClass::naming);
        return out;
    }();
    return words.of(text, from, to) != 0;
}

enum class Kind { word, bracket, colon, equals, dash, other, unsure };
/// A piece and where it stands (made whole each time, so a row of them is left unset until read).
struct Piece {
    Kind kind;
    std::size_t from, to;
};

/// The word that opens at `p` with a unit of a word: to the first unit that is neither a word's
/// nor a dash (ASCII ones eight at a time); one beyond ASCII that is no letter of Latin-1 leaves
/// the piece to the expression.
[[gnu::always_inline]] inline Piece wordAt(std::u16string_view text, std::size_t p) {
    static constexpr ASCIIRuns::CharacterClass wordOrHyphen{true, u"09", u"_-"};
    std::size_t q = ASCIIRuns::runEnd(text, p, wordOrHyphen);
    if (q >= text.size() || text[q] < 0x80) return {Kind::word, p, q};
    for (; q < text.size(); ++q) {
        const char16_t u = text[q];
        if (u < 0x80 ? !isASCIIWord(u) && u != u'-' : lower(u) == 0) break;
    }
    if (q < text.size() && text[q] >= 0x80 && lower(text[q]) == 0) return {Kind::unsure, p, p};
    return {Kind::word, p, q};
}

/// The bracket that opens at `p` ("(" or "["): up to 40 units of visible ASCII and blanks, no
/// bracket among them, and never a marker inside.
[[gnu::always_inline]] inline Piece bracketAt(std::u16string_view text, std::size_t p) {
    const char16_t c = text[p];
    const char16_t close = c == u'(' ? u')' : u']';
    std::size_t q = p + 1;
    while (q < text.size() && q - p <= 41 && text[q] != u'(' && text[q] != u')' && text[q] != u'[' && text[q] != u']' && text[q] != u'\n') {
        if (text[q] >= 0x80 || text[q] < 0x20) return {Kind::unsure, p, p};
        ++q;
    }
    if (q >= text.size() || text[q] != close || q == p + 1 || q - p > 41) return {Kind::other, p, p};
    const Boundary marker = redactedWordAt(text, c == u'(' ? p + 1 : (text[p + 1] == u'[' ? text.size() : p + 1));
    if (marker != Boundary::no) return {marker == Boundary::yes ? Kind::other : Kind::unsure, p, p};
    return {Kind::bracket, p, q + 1};
}

/// What a piece that opens with a unit of ASCII is, by that unit alone: one of a word, a colon,
/// an equals sign, a line's end (the expression's to read), a hyphen (a dash), an opening
/// bracket, or any other.
enum class Opening : std::uint8_t { other, word, colon, equals, lineEnd, dash, bracket };
constexpr std::array<Opening, 0x80> asciiOpenings = [] {
    std::array<Opening, 0x80> out{};
    for (char16_t c = 0; c < 0x80; ++c) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_') out[c] = Opening::word;
    }
    out[u':'] = Opening::colon;
    out[u'='] = Opening::equals;
    for (const char16_t c : {u'\n', u'\r', u'\v', u'\f'}) out[c] = Opening::lineEnd;
    out[u'-'] = Opening::dash;
    out[u'('] = out[u'['] = Opening::bracket;
    return out;
}();

/// The piece at `p`, where the blanks from `start` end (at least one blank before a word, a
/// bracket or a dash). In line at both its callers, which read every qualifier's pieces.
[[gnu::always_inline]] inline Piece pieceAfterBlanks(std::u16string_view text, std::size_t start, std::size_t p) {
    const bool blanks = p > start;
    if (p >= text.size()) return {Kind::other, p, p};
    const char16_t c = text[p];
    if (c < 0x80) {
        // A colon, an equals sign or a line's end whatever stands before it; glued to what
        // stands before it, a word's unit is the expression's to read, and any other stands
        // for no piece.
        const Opening opening = asciiOpenings[c];
        if (opening == Opening::word) return blanks ? wordAt(text, p) : Piece{Kind::unsure, p, p};
        if (opening == Opening::other) return {Kind::other, p, p};
        if (opening == Opening::colon) return {Kind::colon, p, p + 1};
        if (opening == Opening::equals) return {Kind::equals, p, p + 1};
        if (opening == Opening::lineEnd) return {Kind::unsure, p, p};
        if (!blanks) return {Kind::other, p, p};
        return opening == Opening::dash ? Piece{Kind::dash, p, p + 1} : bracketAt(text, p);
    }
    if (c == u'\uFF1A' || c == u'\uFF08') return {Kind::unsure, p, p};
    // Glued to what stands before it, one beyond ASCII (white space to the expression, say) is
    // the expression's to read.
    if (!blanks) return {Kind::unsure, p, p};
    if (c == u'\u2013' || c == u'\u2014') return {Kind::dash, p, p + 1};
    if (lower(c) == 0) return {Kind::unsure, p, p};
    return wordAt(text, p);
}

/// The piece after the blanks at `p`.
[[gnu::always_inline]] inline Piece pieceAt(std::u16string_view text, std::size_t p) {
    std::size_t q = p;
    while (q < text.size() && hint::isBlank(text[q])) ++q;
    return pieceAfterBlanks(text, p, q);
}

/// Whether the qualifier ends at `p`, right after a piece, where blanks or none and then the
/// line's end stand. Another word, a bracket or a dash needs blanks before it on the same line,
/// so past the line's end only white space and a colon or an equals sign could go on with it:
/// anything else there leaves the qualifier with no separator after it. White space that is
/// not surely white space (see `valueAfterSpaces`), and a colon or equals sign after the line's
/// end, are the expression's to read.
bool endsAtLineEnd(std::u16string_view text, std::size_t p) {
    while (p < text.size() && hint::isBlank(text[p])) ++p;
    if (p >= text.size() || (text[p] != u'\n' && text[p] != u'\r')) return false;
    const std::size_t w = valueAfterSpaces(text, p);
    if (w == RegexRest::undecided) return false;
    return w >= text.size() || (text[w] != u':' && text[w] != u'=' && text[w] != u'\uFF1A');
}

}  // namespace qualifying

/// The words `valueWordClasses` looks up, made once (out of line: the value readers' code stays
/// small).
[[gnu::noinline]] qualifying::WordClasses valueWords() {
    // The describing words written in ASCII, in lower case, as `hint::describingWord` reads
    // them: whole, or the first word of those of several.
    std::vector<std::string> whole, openings;
    for (const PasswordLabels::Language& language : PasswordLabels::languages()) {
        for (const std::string_view word : language.ordinary) {
            if (word.empty() || !std::all_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
                continue;
            std::string lowered(word);
            for (char& c : lowered) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c | 0x20) : c;
            const std::size_t space = lowered.find(' ');
            if (space == std::string::npos) {
                whole.push_back(std::move(lowered));
            } else {
                openings.push_back(lowered.substr(0, space));
            }
        }
    }
    qualifying::WordClasses out;
    out.add(hint::answerWords, valueWord::answer);
    out.add(hint::noValueMarks, valueWord::answer);
    out.add(std::vector<std::string_view>(whole.begin(), whole.end()), valueWord::describing);
    out.add(std::vector<std::string_view>(openings.begin(), openings.end()), valueWord::opensDescribing);
    return out;
}

char16_t valueWordClasses(std::u16string_view text, std::size_t from, std::size_t to) {
    static const qualifying::WordClasses words = valueWords();
    return words.of(text, from, to);
}

/// Whether a sign of two marks stands at `q` (see `twoMarkSign`), whose value the expression reads.
inline bool twoMarkSignAt(std::u16string_view text, std::size_t q) {
    if (q + 1 >= text.size()) return false;
    const char16_t second = text[q + 1];
    return text[q] == u'=' ? second == u'>' : second == u'=';
}

/// Whether a label that ends at `labelEnd` may end a name of code (see `codeNameBehind`): a small
/// letter and a capital among the letters that run back from it, a letter after them.
[[gnu::cold, gnu::noinline]] bool codeNameEndsAt(std::u16string_view text, std::size_t labelEnd) {
    for (std::size_t k = labelEnd; k >= 3 && labelEnd - k <= 40 && (hint::isLetter(text[k - 1]) || text[k - 1] >= 0x80); --k) {
        // A letter beyond ASCII may be one of the letters between: the expression says.
        if (text[k - 1] >= 0x80 || text[k - 2] >= 0x80 || text[k - 3] >= 0x80) return true;
        if (text[k - 3] >= u'a' && text[k - 3] <= u'z' && text[k - 2] >= u'A' && text[k - 2] <= u'Z') return true;
    }
    return false;
}

/// The sentence rule's branches of a joining word after a label that ends at `labelEnd`, the
/// joining word ending at `to` after blanks, judged without the expression: first the English
/// one (an English label, "is" or "was", a value no describing word opens; `englishJoining`:
/// the word is an English one), then any joining word and a value that looks made up. White
/// space, then a colon or not, then white space stand between the word and the value; where the
/// colon is there, the value may also open with it.
/// Failed where neither branch takes a value (the qualifier's branches are read next).
/// In line at both its callers: after the label's own joining word, most values are read here.
[[gnu::always_inline]] inline RegexRest::Verdict judgedJoinedValue(std::u16string_view text, std::size_t labelEnd, std::size_t to,
                                                                    bool englishJoining, TextRange& value) {
    using Verdict = RegexRest::Verdict;
    static const std::vector<std::u16string> englishLabels = [] {
        std::vector<std::u16string> out;
        for (const std::string_view label : PasswordLabels::languages().front().passwordLabels) {
            if (!std::all_of(label.begin(), label.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
                throw std::logic_error("an English password label holds more than letters of ASCII");
            }
            out.push_back(Text::toUTF16(label));
        }
        return out;
    }();
    // The joining word must be followed by white space or a colon.
    if (to >= text.size()) return Verdict::failed;
    // White space by every reading of \s; what may be white space by one only is the expression's.
    constexpr std::size_t unsure = RegexRest::undecided;
    const auto spaces = [&](std::size_t q) { return valueAfterSpaces(text, q); };
    const std::size_t w = spaces(to);
    if (w == unsure) return Verdict::undecided;
    std::array<std::size_t, 2> starts{w, unsure};
    if (w < text.size() && text[w] == u':') {
        starts = {spaces(w + 1), w};
        if (starts[0] == unsure) return Verdict::undecided;
    } else if (w < text.size() && text[w] == u'\uFF1A') {
        // The fullwidth colon is one the branches of every language pass over and the English one
        // does not: the expression's.
        return Verdict::undecided;
    }
    // The English branch: a label that is or ends with an English one at a word's start.
    bool english = englishJoining;
    // The units an English label and the one before it may take, back from the label's end.
    static const std::size_t reach = 1 + std::max_element(englishLabels.begin(), englishLabels.end(), [](const auto& a, const auto& b) {
                                             return a.size() < b.size();
                                         })->size();
    const std::size_t near = labelEnd - std::min(labelEnd, reach);
    if (english && std::all_of(text.begin() + near, text.begin() + labelEnd, [](char16_t c) { return c < 0x80; })) {
        // All of ASCII there: a label is found or not, never left unsure. Compared from its end,
        // where the labels differ. A label's units are small letters, so a unit of ASCII is the
        // same letter in either case exactly where it is with the bit of small letters set.
        const auto endsWith = [&](const std::u16string& label) {
            if (label.size() > labelEnd) return false;
            const std::size_t b = labelEnd - label.size();
            for (std::size_t k = label.size(); k-- > 0;) {
                if (static_cast<char16_t>(text[b + k] | 0x20) != label[k]) return false;
            }
            return b == 0 || !isASCIIWord(text[b - 1]);
        };
        english = std::any_of(englishLabels.begin(), englishLabels.end(), endsWith);
    } else if (english) {
        bool found = false, unsureLabel = false;
        for (const std::u16string& label : englishLabels) {
            if (label.size() > labelEnd) continue;
            const std::size_t b = labelEnd - label.size();
            bool same = true;
            for (std::size_t k = 0; k < label.size() && same; ++k) {
                const char16_t c = text[b + k];
                if (c >= 0x80) unsureLabel = true;
                same = c < 0x80 && static_cast<char16_t>(c >= u'A' && c <= u'Z' ? c | 0x20 : c) == label[k];
            }
            if (!same) continue;
            if (b > 0 && text[b - 1] >= 0x80) unsureLabel = true;
            else if (b == 0 || !isASCIIWord(text[b - 1])) found = true;
        }
        if (!found && unsureLabel) return Verdict::undecided;
        english = found;
    }
    for (const bool madeUp : {false, true}) {
        if (!madeUp && !english) continue;
        for (const std::size_t v : starts) {
            if (v == unsure) continue;
            const Verdict verdict = judgedSentenceValue(text, v, value, 4, madeUp, !madeUp);
            if (verdict != Verdict::failed) return verdict;
        }
    }
    return Verdict::failed;
}

/// The value after a qualifier and an arrow that ends at `arrowEnd`: "=>" (`equalsSign`) is read
/// as the equals sign, a value whatever it is made of after a qualifier that names the password;
/// "->" as the dash, a value that looks made up. `reads`: whether the qualifier takes that sign.
/// Out of line: asked only where a ">" follows the qualifier's dash or equals sign.
[[gnu::cold, gnu::noinline]] RegexRest::Verdict judgedValueAfterArrow(std::u16string_view text, std::size_t arrowEnd, bool equalsSign, bool reads,
                                                                      TextRange& value) {
    if (!reads) return RegexRest::Verdict::failed;
    const std::size_t v = valueAfterSpaces(text, arrowEnd);
    if (v == RegexRest::undecided) return RegexRest::Verdict::undecided;
    // Words glued to "=>" are a value as code writes one, not a hint (see `notHint`): the
    // expression says.
    if (equalsSign && v == arrowEnd) return RegexRest::Verdict::undecided;
    return equalsSign ? judgedSentenceValue(text, v, value, 4) : judgedSentenceValue(text, v, value, 4, true);
}

/// The sentence rule after a label that blanks and a word or bracket follow, judged without the
/// expression: its branches of a joining word are left to it; its qualifiers (one tied to the
/// label, one naming the password, words and a bracket) are read piece by piece up to the colon,
/// equals sign or dash, and the value after it judged as the branch asks.
/// `afterBlanks`: where the blanks after the label end, as its reader found them.
RegexRest::Verdict judgedQualifiedValue(std::u16string_view text, std::size_t labelEnd, std::size_t afterBlanks, TextRange& value) {
    using Verdict = RegexRest::Verdict;
    using qualifying::Kind;
    const qualifying::WordClasses& qualifierWords = qualifying::qualifierWords();
    namespace wordClass = qualifying::wordClass;
    // A joining word first: its branches are the expression's. The word is looked up once for
    // every class; where the qualifier's first piece is the same word, so are its classes.
    std::size_t firstFrom = 0, firstTo = 0;
    char16_t firstClasses = 0;
    // The qualifier's first piece, read here once: where it is a word that white space or a
    // colon ends, it is the word looked up below as well.
    const qualifying::Piece firstPiece = qualifying::pieceAfterBlanks(text, labelEnd, afterBlanks);
    {
        const std::size_t p = afterBlanks;
        const auto endsWord = [&](std::size_t q) {
            return q >= text.size() || text[q] == u' ' || text[q] == u'\t' || text[q] == u':' || text[q] == u'\n' || text[q] == u'\r';
        };
        std::size_t q = firstPiece.to;
        if (firstPiece.kind != Kind::word || !endsWord(q)) {
            // A quote may open the value right after the blanks (see `bareQuote`): the expression says.
            if (p < text.size() && (text[p] == u'"' || text[p] == u'`')) return Verdict::undecided;
            // Visible ASCII but the space, the colon and the apostrophe goes on with the word, eight
            // units at a time; the unit where that stops is read below.
            static constexpr ASCIIRuns::CharacterClass wordGoesOn{false, u"!&(9;~", u""};
            q = ASCIIRuns::runEnd(text, p, wordGoesOn);
            while (!endsWord(q)) {
                if (text[q] >= 0x80 && qualifying::lower(text[q]) == 0 && text[q] != u'\u2013' && text[q] != u'\u2014') return Verdict::undecided;
                if (text[q] == u'\'' || text[q] == u'\u2019' || text[q] < 0x20) return Verdict::undecided;
                ++q;
            }
            if (q == p) return Verdict::undecided;
        }
        firstFrom = p;
        firstTo = q;
        // No word of any class opens with a bracket: a qualifier in brackets ("(wifi)",
        // "[router]") is none of them.
        firstClasses = text[p] == u'(' || text[p] == u'[' ? 0 : qualifierWords.of(text, p, q);
        if ((firstClasses & wordClass::joining) != 0) {
            // An arrow after a name of code may stand before its count (see `countAfterCodeName`):
            // the expression says.
            if (text[p] == u'-' && q == p + 2 && codeNameEndsAt(text, labelEnd)) return Verdict::undecided;
            const Verdict joined = judgedJoinedValue(text, labelEnd, q, (firstClasses & wordClass::englishJoining) != 0, value);
            if (joined != Verdict::failed) return joined;
        }
        // A joining word, or "will", "wird", "ahora" or "va", may open a joining word of two words
        // ("is now", "will be", "ahora es"): the expression says.
        if (((firstClasses & wordClass::joining) != 0 || (firstClasses == 0 && (q == p + 4 || q == p + 5 || q == p + 2))) && secondOfTwoWordJoinMayFollow(text, q) &&
            twoWordJoinLettersPair(text, p, q) &&
            twoWordJoinOpensAfterFirstWord(text, p, q, (firstClasses & wordClass::joining) != 0)) [[unlikely]]
            return Verdict::undecided;
    }
    // No qualifier holds more than a tie, three words and a bracket, and a joining word after
    // them: a sixth piece is the value after that word, or fails. The pieces are read into their
    // places, the separator after the last one.
    std::array<qualifying::Piece, 6> pieces;
    std::size_t n = 0;
    bool full = false;
    for (std::size_t p = labelEnd;; ++n) {
        qualifying::Piece& piece = pieces[n];
        piece = n == 0 ? firstPiece : qualifying::pieceAt(text, p);
        if (piece.kind == Kind::unsure) {
            if (n == 0 || !qualifying::endsAtLineEnd(text, p)) return Verdict::undecided;
            piece = {Kind::other, p, p};
        }
        if (piece.kind != Kind::word && piece.kind != Kind::bracket) break;
        if (n + 1 == pieces.size()) {
            full = true;
            break;
        }
        p = piece.to;
    }
    const qualifying::Piece& separator = pieces[n];
    const auto isWord = [&](std::size_t k) { return pieces[k].kind == Kind::word; };
    const auto wordsIn = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k)
            if (!isWord(k)) return false;
        return true;
    };
    // Each word's classes, looked up once.
    constexpr char16_t unread = 0xFFFF;
    std::array<char16_t, pieces.size()> classes;
    classes.fill(unread);
    const auto classesOf = [&](std::size_t k) {
        const qualifying::Piece& piece = pieces[k];
        if (piece.from == firstFrom && piece.to == firstTo) return firstClasses;
        if (classes[k] == unread) classes[k] = qualifierWords.of(text, piece.from, piece.to);
        return classes[k];
    };
    const auto notAccount = [&](std::size_t k) { return isWord(k) && (classesOf(k) & wordClass::account) == 0; };
    const char16_t firstPieceClasses = n > 0 && isWord(0) ? classesOf(0) : 0;
    const bool tied = (firstPieceClasses & wordClass::tie) != 0 && pieces[0].to < text.size() && hint::isBlank(text[pieces[0].to]);
    const bool naming = (firstPieceClasses & wordClass::naming) != 0;
    // The naming qualifier over the first `m` pieces: tied and one to three words, the last no
    // account; a naming word and up to two words, the last no account; each with a bracket after
    // it or not; or up to three words and a bracket.
    // With `accountMayEnd` (before a joining word), the last word may name an account.
    const auto namesThePassword = [&](std::size_t m, bool accountMayEnd) {
        const bool bracketLast = m > 0 && !isWord(m - 1);
        const std::size_t words = bracketLast ? m - 1 : m;
        return (tied && words >= 2 && words <= 4 && wordsIn(0, words) && (accountMayEnd || notAccount(words - 1))) ||
               (naming && words >= 1 && words <= 3 && wordsIn(0, words) && (words == 1 || accountMayEnd || notAccount(words - 1))) ||
               (bracketLast && words <= 3 && wordsIn(0, words));
    };
    // A joining word after such a qualifier, with white space or a colon after it ("for the wifi
    // is …", "(guest) was …"): the value is read as after the label's own joining word. Only a
    // word of a joining word's length and first letter is looked up. Where two such words
    // stand, the expression says which one the value follows.
    {
        const JoiningWords& table = joiningWords();
        std::size_t joining = 0;
        for (std::size_t k = 1; k < n; ++k) {
            const qualifying::Piece& piece = pieces[k];
            const std::size_t length = piece.to - piece.from;
            const char16_t first = text[piece.from];
            if (!isWord(k) || (first < 0x80 && (length >= 32 || ((table.lengths[first | 0x20] >> length) & 1) == 0))) continue;
            if (piece.to >= text.size()) continue;
            const char16_t after = text[piece.to];
            if (after != u' ' && after != u'\t' && after != u':' && after != u'\n' && after != u'\r') {
                if (after < 0x20) return Verdict::undecided;
                continue;
            }
            if ((classesOf(k) & wordClass::joining) == 0 || !namesThePassword(k, true)) continue;
            if (joining != 0) return Verdict::undecided;
            joining = k;
        }
        if (joining != 0) {
            const Verdict joined = judgedJoinedValue(text, labelEnd, pieces[joining].to, (classesOf(joining) & wordClass::englishJoining) != 0, value);
            if (joined != Verdict::failed) return joined;
        }
    }
    // A quote after the qualifier and blanks may open a value (see `bareQuote`): the expression says.
    if (separator.kind == Kind::other && n > 0 && separator.from > pieces[n - 1].to && separator.from < text.size() &&
        (text[separator.from] == u'"' || text[separator.from] == u'\'' || text[separator.from] == u'`'))
        return Verdict::undecided;
    if (full) return Verdict::failed;
    if (separator.kind == Kind::other) {
        // An arrow glued to the closing bracket (see `judgedValueAfterArrow`).
        if (n > 0 && !isWord(n - 1) && separator.from + 1 < text.size() && text[separator.from] == u'-' && text[separator.from + 1] == u'>')
            return judgedValueAfterArrow(text, separator.from + 2, false, namesThePassword(n, false), value);
        return Verdict::failed;
    }
    const bool bracketLast = n > 0 && !isWord(n - 1);
    const bool namingQualifier = namesThePassword(n, false);
    const bool plainWords = !bracketLast && n >= 1 && (n <= 3 || (tied && n == 4)) && wordsIn(0, n);
    // Where the value begins after the separator.
    if (n == 0) return Verdict::failed;
    // An arrow after blanks, "->" or "=>" (see `judgedValueAfterArrow`).
    if ((separator.kind == Kind::dash || separator.kind == Kind::equals) && separator.to < text.size() && text[separator.to] == u'>' &&
        text[separator.from] != u'\u2013' && text[separator.from] != u'\u2014') {
        const bool equalsSign = separator.kind == Kind::equals;
        return judgedValueAfterArrow(text, separator.to + 1, equalsSign,
                                     equalsSign ? namingQualifier : namingQualifier || (!bracketLast && n <= 3 && wordsIn(0, n)), value);
    }
    const std::size_t v = valueAfterSpaces(text, separator.to);
    if (v == RegexRest::undecided) return Verdict::undecided;
    if ((separator.kind == Kind::colon || separator.kind == Kind::equals) && namingQualifier) {
        const Verdict named = judgedSentenceValue(text, v, value, 4);
        if (named != Verdict::failed) return named;
    }
    const bool madeUpBranch = (separator.kind == Kind::colon && plainWords) || (separator.kind == Kind::dash && (namingQualifier || (!bracketLast && n <= 3 && wordsIn(0, n))));
    if (!madeUpBranch) return Verdict::failed;
    return judgedSentenceValue(text, v, value, 4, true);
}

std::size_t passwordSentenceCut(std::u16string_view text, std::size_t start);

namespace codeNames {
/// Whether a name of code told in a sentence may open at `s`, a word's start (see
/// `codeNameLabel`): it opens with a word that may open one, in either case (where a word of
/// ASCII before it would join it, it is no word's start).
bool mayOpenAt(std::u16string_view text, std::size_t s);
/// Whether such a name may open at `s`, a capital right after a small letter (camel case): a word
/// that may open one, or one that opens one only glued to the word before ("csrfToken").
bool mayOpenOnHumpAt(std::u16string_view text, std::size_t s);
/// Whether the table's password word glued by an underscore to the word of a name before it
/// ("DB_PASSWORD is …") opens a label at `s`, right after the underscore, as `gluedCodeLabel`
/// lets it: false where the expression may say otherwise.
bool gluedLabelOpensAt(std::u16string_view text, std::size_t s);
/// Where a name of code told in a sentence that starts at `p` ends, where the expression's name
/// (see `codeNameLabel`) surely matches there, with what it asks of the text after it: npos
/// where it does not, or may not.
std::size_t toldNameEndAt(std::u16string_view text, std::size_t p);
}  // namespace codeNames

/// The expression that tells a value before markup ending its element for none (see
/// `closingMarkup`), read at the value's start; compiled at launch with the rules' own.
const Regex& noValueBeforeElementEndReading() {
    static const Regex reading("(?i)" + noValueBeforeElementEnd());
    return reading;
}

std::size_t valueAfterClosingMarkup(std::u16string_view text, std::size_t m);

/// The sentence rule's value after a label's sign and the closing tag at `m` that ends the
/// label's element, with blanks and an opening tag of the value's element after it ("<b>Password:</b>
/// Hunter2024x", "<td>Password:</td><td>Hunter2024x</td>"): the markup is passed over as
/// `closingMarkup` passes it, what it turns down before the element's end is turned down, and
/// the value after it is judged as right after the sign. Undecided wherever the markup is
/// written otherwise (a tag with attributes or a name beyond ASCII, white space beyond ASCII,
/// another tag at the value).
RegexRest::Verdict judgedSentenceValueAfterMarkup(std::u16string_view text, std::size_t m, TextRange& value) {
    const std::size_t v = valueAfterClosingMarkup(text, m);
    if (v == std::u16string_view::npos) return RegexRest::Verdict::undecided;
    if (!noValueBeforeElementEndReading().matches(text, {RegexStartRange{v, v + 1}}).empty()) return RegexRest::Verdict::failed;
    return judgedSentenceValue(text, v, value);
}

/// The key rule's password value after a sign and the closing tag at `m` that ends the key's
/// element, with blanks after the markup ("<b>Password:</b> Hunter2024x", "<li><b>Password:</b>
/// required</li>"), read as the sentence rule's is: the value after the markup is judged as right
/// after the sign. Glued to a tag ("<td>Password:</td><td>Hunter2024x</td>") the value is
/// the element's text, which the expression reads up to the next tag: it says.
RegexRest::Verdict judgedPasswordValueAfterMarkup(std::u16string_view text, std::size_t m, std::vector<std::optional<TextRange>>& match) {
    const std::size_t v = valueAfterClosingMarkup(text, m);
    if (v == std::u16string_view::npos || text[v - 1] == u'>') return RegexRest::Verdict::undecided;
    if (!noValueBeforeElementEndReading().matches(text, {RegexStartRange{v, v + 1}}).empty()) return RegexRest::Verdict::failed;
    return judgedPasswordValue(text, v, match);
}

/// Where the value begins after the closing tag at `m`, its blanks and an opening tag of the
/// value's element with blanks after it, as `closingMarkup` passes them over; npos wherever the
/// markup is written otherwise (a tag with attributes or a name beyond ASCII, white space beyond
/// ASCII, another tag at the value).
std::size_t valueAfterClosingMarkup(std::u16string_view text, std::size_t m) {
    constexpr std::size_t undecided = std::u16string_view::npos;
    // Past a tag's name and its '>' from `k`: npos where no name of up to sixteen letters and
    // digits of ASCII, opening with a letter, is closed there.
    const auto pastName = [&](std::size_t k) {
        if (k >= text.size() || !hint::isLetter(text[k])) return std::u16string_view::npos;
        const std::size_t first = k++;
        while (k < text.size() && k - first < 16 && isASCIIAlnum(text[k])) ++k;
        return k < text.size() && text[k] == u'>' ? k + 1 : std::u16string_view::npos;
    };
    // Past blanks of ASCII; npos where white space beyond ASCII follows them.
    const auto pastBlanks = [&](std::size_t k) {
        while (k < text.size() && (text[k] == u' ' || text[k] == u'\t')) ++k;
        return k < text.size() && text[k] >= 0x80 && CaseFolding::isSpace(text[k]) ? std::u16string_view::npos : k;
    };
    if (m == 0 || text[m - 1] == u'>' || m + 1 >= text.size() || text[m] != u'<' || text[m + 1] != u'/') return undecided;
    std::size_t v = pastName(m + 2);
    if (v == std::u16string_view::npos || (v = pastBlanks(v)) == std::u16string_view::npos) return undecided;
    if (v < text.size() && text[v] == u'<') {
        const std::size_t opened = pastName(v + 1);
        if (opened == std::u16string_view::npos || (v = pastBlanks(opened)) == std::u16string_view::npos) return undecided;
        if (v < text.size() && text[v] == u'<') return undecided;
    }
    return v;
}

/// Whether the sentence rule's rest surely fails after a label followed by blanks or none and
/// the line break at `lineBreak`. A qualifier, a quote, a dash, markup or a bracket needs a blank
/// or its own mark right after the label, and a blank after it before the line's end, so past the
/// line break only what white space of any kind may open can go on: a joining word (of one word
/// or of two), an arrow, a particle, a colon or an equals sign. Where the next line opens with a
/// letter or digit of ASCII that opens none of them, with no joining word nor particle folded so
/// as to be the next line's first units, nothing matches. Anything else is the expression's.
bool restFailsPastLineBreak(std::u16string_view text, std::size_t lineBreak) {
    const std::size_t w = valueAfterSpaces(text, lineBreak);
    if (w == RegexRest::undecided) return false;
    // Every branch reads something after the white space.
    if (w >= text.size()) return true;
    const char16_t first = text[w];
    const bool digit = first >= u'0' && first <= u'9';
    if (!digit && !hint::isLetter(first)) return false;
    // The joining words and particles of every language, folded as the expression folds them,
    // by their first unit: one beyond ASCII opens none at a letter or digit of ASCII.
    struct Opener {
        std::u16string folded;
        /// A joining word is whole: white space or a colon follows it. A particle may be glued.
        bool whole = false;
    };
    static const std::array<std::vector<Opener>, 0x80> openersByFirst = [] {
        const LabelWords words = labelWords(&PasswordLabels::Language::passwordLabels);
        std::array<std::vector<Opener>, 0x80> out;
        for (const auto& [list, whole] : {std::pair{&words.copulas, true}, std::pair{&words.particles, false}})
            for (const std::string_view word : *list)
                if (std::u16string folded = CaseFolding::folded(word); !folded.empty() && folded[0] < 0x80) out[folded[0]].push_back({std::move(folded), whole});
        return out;
    }();
    const auto lowered = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c | 0x20) : c; };
    const std::vector<Opener>& openers = openersByFirst[lowered(first)];
    for (const Opener& opener : openers) {
        const std::u16string& word = opener.folded;
        bool same = true, unsure = false;
        for (std::size_t k = 0; k < word.size() && same && !unsure; ++k) {
            if (w + k >= text.size()) {
                same = false;
            } else if (text[w + k] >= 0x80) {
                // A unit beyond ASCII may fold to what the word holds there: the expression says.
                unsure = true;
            } else {
                same = lowered(text[w + k]) == word[k];
            }
        }
        if (unsure) return false;
        if (!same) continue;
        if (!opener.whole) return false;
        // White space, a colon, or what may be either, after the word.
        const std::size_t after = w + word.size();
        if (after < text.size() && (text[after] <= u' ' || text[after] >= 0x7F || text[after] == u':')) return false;
    }
    // A joining word of two words is looked for where its first word's first letter is one's and
    // white space may follow within six units.
    if (!digit && twoWordJoinLetters::seconds[lowered(first)] != 0) {
        for (std::size_t k = w + 1; k < text.size() && k <= w + 6; ++k)
            if (text[k] <= u' ' || text[k] >= 0x7F) return false;
    }
    return true;
}

/// Whether a label of the table may open at `s` in camel case ("dbPassword", "userPasswort"): a
/// capital of ASCII right after a small letter of ASCII, where the expression's labels open as
/// they do at a word's start, and where no name of code opens (see `codeNames::mayOpenOnHumpAt`),
/// which the whole expression reads instead.
bool camelLabelMayOpenAt(std::u16string_view text, std::size_t s) {
    return s > 0 && s < text.size() && text[s - 1] >= u'a' && text[s - 1] <= u'z' && text[s] >= u'A' && text[s] <= u'Z' && !codeNames::mayOpenOnHumpAt(text, s);
}

/// Whether a character beyond ASCII right before a label leaves the label at a word's start,
/// as white space or a sign of ASCII does: a bracket, a quote, a dash, punctuation, a symbol or a
/// space of its own ("（PW: …）", "「Passwort: …」"), never a word's character to the boundary
/// (a letter, a mark, a digit, a connector) nor anything a boundary passes over.
bool standsApartBeforeLabel(char16_t c) {
    if (c < 0x80 || U16_IS_SURROGATE(c) || u_isUAlphabetic(c) || u_hasBinaryProperty(c, UCHAR_JOIN_CONTROL)) return false;
    switch (u_charType(c)) {
        case U_START_PUNCTUATION:
        case U_END_PUNCTUATION:
        case U_INITIAL_PUNCTUATION:
        case U_FINAL_PUNCTUATION:
        case U_DASH_PUNCTUATION:
        case U_OTHER_PUNCTUATION:
        case U_MATH_SYMBOL:
        case U_CURRENCY_SYMBOL:
        case U_SPACE_SEPARATOR:
            return true;
        default:
            return false;
    }
}

/// Whether the sentence rule's rest surely finds nothing right after a label that ends at `e`
/// with a letter after it, inside the word: every way on after a label needs white space, a
/// sign, a bracket, a quote, a dash or a tag there, but a particle, which is glued to its label.
/// So the letter must be one no particle opens with, and one that folds to itself alone.
bool letterEndsNoSentenceAt(std::u16string_view text, std::size_t e) {
    if (e >= text.size()) return false;
    static const std::u16string particleOpeners = [] {
        std::u16string out;
        for (const PasswordLabels::Language& language : PasswordLabels::languages())
            for (const std::string_view particle : language.particles) {
                const std::u16string folded = CaseFolding::folded(particle);
                if (!folded.empty()) out.push_back(folded[0]);
            }
        return out;
    }();
    const char16_t c = text[e];
    char16_t folded = 0;
    if (c < 0x80) {
        if (!hint::isLetter(c)) return false;
        folded = static_cast<char16_t>(c | 0x20);
    } else {
        if (U16_IS_SURROGATE(c) || !u_isUAlphabetic(c) || u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) || foldsToASCIILetters(c)) return false;
        const CaseFolding& folding = CaseFolding::shared();
        if (folding.expands[c]) return false;
        folded = folding.fold[c];
    }
    return particleOpeners.find(folded) == std::u16string::npos && particleOpeners.find(c) == std::u16string::npos;
}

/// Whether every label of the password table that begins at `s` and ends before `last` ends
/// where the sentence rule's rest surely finds nothing (see `letterEndsNoSentenceAt`), and the
/// table's walk reaches `last` with no character on the way that it leaves to the expression:
/// then only a label that ends at `last` or after it can take a value at `s`.
bool shorterLabelsTakeNoValue(std::u16string_view text, std::size_t s, std::size_t last) {
    const LabelStartTable& table = labelTableOf<&PasswordLabels::Language::passwordLabels>();
    bool reached = false, refused = false;
    std::size_t scratch = 0;
    const auto found = table.endsAt(
        text, s,
        [&](std::size_t e) {
            if (e >= last) {
                reached = e == last;
                return true;
            }
            refused = !letterEndsNoSentenceAt(text, e);
            return refused;
        },
        scratch);
    return found == LabelStartTable::Found::some && reached && !refused;
}

/// Where a name of code told in a sentence surely begins at `s` (see `codeNames::toldNameEndAt`)
/// and no label of the table that begins there can take a value (none does, or a letter follows
/// each, see `letterEndsNoSentenceAt`: "pw" in "the pwd is …"), the whole expression can match
/// there only through that name, which ends in one place, so it finds what its rest finds from
/// the name's end: that is written into `judged`, and true. Where the text may be cut for the
/// match, the cut decides instead.
bool readToldCodeNameAt(std::u16string_view text, std::size_t s, SentenceReading& judged) {
    const std::size_t end = codeNames::toldNameEndAt(text, s);
    if (end == std::u16string_view::npos) return false;
    const LabelStartTable& table = labelTableOf<&PasswordLabels::Language::passwordLabels>();
    bool refused = false;
    std::size_t scratch = 0;
    const auto found = table.endsAt(
        text, s,
        [&](std::size_t e) {
            refused = !letterEndsNoSentenceAt(text, e);
            return refused;
        },
        scratch);
    if (found == LabelStartTable::Found::unsure || refused || passwordSentenceCut(text, s) != std::u16string_view::npos) return false;
    judged.restFrom = end;
    return true;
}

/// Where the sentence rule's rest begins for a match at `s`: right after the label, where one
/// label only begins there at a word's start, or in camel case (see `camelLabelMayOpenAt`), and
/// blanks and a colon or an equals sign follow it.
/// The label opens with a letter: one of ASCII, or one beyond it that a boundary before it sees
/// as a word's letter (alphabetic, and no mark joined to the character before); what stands
/// before it is ASCII. Every other way on after a label needs white space before a word, a
/// bracket, a dash or a particle, so only the branch of the colon can match there, and the value
/// is judged at once; where it is not decided, the whole expression is.
/// With `walked`, the label walk of the same table at `s` has come to an end of a label and
/// says where, so only the rest of the walk from there is left to read. The reading is written
/// into `judged`, which comes in undecided, where its reader keeps it.
void readSentenceAt(std::u16string_view text, std::size_t s, const WalkedLabel* walked, SentenceReading& judged) {
    const LabelStartTable& table = labelTableOf<&PasswordLabels::Language::passwordLabels>();
    if (s >= text.size()) return;
    if (walked == nullptr && readToldCodeNameAt(text, s, judged)) return;
    const char16_t first = text[s];
    if (first < 0x80 ? !hint::isLetter(first)
                     : U16_IS_SURROGATE(first) || !u_isUAlphabetic(first) || u_hasBinaryProperty(first, UCHAR_GRAPHEME_EXTEND)) {
        return;
    }
    if (s > 0 && (text[s - 1] >= 0x80 ? !standsApartBeforeLabel(text[s - 1]) : isASCIIWord(text[s - 1])) && !camelLabelMayOpenAt(text, s) &&
        !codeNames::gluedLabelOpensAt(text, s) && !underscoreGluedLabelAt(text, s)) {
        return;
    }
    std::size_t end = 0, q = 0;
    if (walked != nullptr) {
        // One label ends there that may take a value: none after the walked one, and every one
        // before it inside the word ("lösen" in "Lösenord:", "parola" in "PAROLANIZ:"), where no
        // name of code may open instead (its alternative is tried where the labels find nothing).
        if (table.endsAfter(text, walked->end, walked->row) != LabelStartTable::Found::none) return;
        if (walked->endedBefore && (codeNames::mayOpenAt(text, s) || !shorterLabelsTakeNoValue(text, s, walked->end))) return;
        end = walked->end;
        q = walked->afterBlanks;
    } else {
        // The same, every label that ends before the last one ending inside the word.
        std::size_t ends = 0, scratch = 0;
        bool refused = false;
        const auto found = table.endsAt(
            text, s,
            [&](std::size_t e) {
                if (ends > 0 && !letterEndsNoSentenceAt(text, end)) refused = true;
                end = e;
                ++ends;
                return refused;
            },
            scratch);
        if (found != LabelStartTable::Found::some || ends == 0 || refused || (ends > 1 && codeNames::mayOpenAt(text, s))) return;
        q = end;
        while (q < text.size() && hint::isBlank(text[q])) ++q;
    }
    if (q < text.size() && (text[q] == u'\n' || text[q] == u'\r')) {
        // The label ends its line: the next line's first word decides, where no other reading of
        // the label may match (see below).
        if (restFailsPastLineBreak(text, q) && !codeNames::mayOpenAt(text, s) && passwordSentenceCut(text, s) == std::u16string_view::npos)
            judged.verdict = RegexRest::Verdict::failed;
    } else if (q > end && q < text.size() && text[q] != u':' && text[q] != u'=') {
        judged.verdict = judgedQualifiedValue(text, end, q, judged.value);
    } else if (q < text.size() && (text[q] == u':' || text[q] == u'=') && !twoMarkSignAt(text, q) && (q = valueAfterSpaces(text, q + 1)) != RegexRest::undecided &&
               !qualifierMayOpen(text, q) && !joiningWordMayOpen(text, q) && !wordWithSignMayOpen(text, q) && !mayFollowALongOption(text, q)) {
        // A qualifier in brackets, a joining word or a word with its own sign may stand before the
        // value, or the sign may be a long option's on a command line: the expression says.
        // Markup that ends the label's element may stand before it.
        judged.verdict = q + 1 < text.size() && text[q] == u'<' && text[q + 1] == u'/' ? judgedSentenceValueAfterMarkup(text, q, judged.value)
                                                                                      : judgedSentenceValue(text, q, judged.value);
    }
    if (judged.verdict == RegexRest::Verdict::undecided) {
        judged.value = {};
        // The whole expression reads the label as one of the table's, or as a name of code: where
        // no name of code opens here, only the one label matches, and the whole expression finds
        // what its rest finds from the label's end. Where the text may be cut for the match, the
        // cut decides instead, as it always did.
        if (!codeNames::mayOpenAt(text, s) && passwordSentenceCut(text, s) == std::u16string_view::npos) judged.restFrom = end;
    } else {
        judged.begins = end;
    }
}

/// The same, as a value.
SentenceReading sentenceReadingAt(std::u16string_view text, std::size_t s, const WalkedLabel* walked = nullptr) {
    SentenceReading judged;
    readSentenceAt(text, s, walked, judged);
    return judged;
}

/// The reading as the rest's state holds it.
RegexRest::State sentenceState(const SentenceReading& reading) {
    RegexRest::State state;
    state.clear();
    state[sentenceSlots::begins] = reading.decided() ? reading.begins : reading.restFrom;
    if (!reading.decided()) return state;
    state[sentenceSlots::verdict] = static_cast<std::size_t>(reading.verdict);
    state[sentenceSlots::valueFrom] = reading.value.location;
    state[sentenceSlots::valueLength] = reading.value.length;
    return state;
}

/// The same as the rest's start, handing the verdict and the value's range to the judgement
/// in the state; the label walk's reading where it seeded this start's try (see `labelStarts`).
std::size_t passwordSentenceBegins(std::u16string_view text, std::size_t s, RegexRest::State& state) {
    if (state[sentenceSlots::begins] == RegexRest::State::unset) state = sentenceState(sentenceReadingAt(text, s));
    return state[sentenceSlots::begins];
}

/// The judgement `passwordSentenceBegins` made for the same start.
RegexRest::Verdict passwordSentenceJudge(std::u16string_view, std::size_t, const RegexRest::State& state,
                                         std::vector<std::optional<TextRange>>& match) {
    if (state[sentenceSlots::verdict] == RegexRest::State::unset || match.size() <= sentenceValueGroup) return RegexRest::Verdict::undecided;
    const auto verdict = static_cast<RegexRest::Verdict>(state[sentenceSlots::verdict]);
    if (verdict == RegexRest::Verdict::matched) {
        // Both from the range itself: copying the one just set would read its flag back.
        const TextRange value{state[sentenceSlots::valueFrom], state[sentenceSlots::valueLength]};
        match[sentenceValueGroup] = value;
        match[0] = value;
    }
    return verdict;
}

/// The words as the gate looks for them.
RedactionLabels labelsOf(const std::vector<std::string_view>& words, bool atLineStart = false) {
    RedactionLabels out;
    out.words.assign(words.begin(), words.end());
    out.atLineStart = atLineStart;
    return out;
}

// Where a match of the password sentence rule that starts inside a long run of ASCII characters
// that a value may hold (no white space, quote, comma nor semicolon) depends on the run. Inside
// such a run, a label can be followed only by a particle, a colon or an equals sign and a value:
// what needs white space fails whatever follows. Beyond a short stretch after the label the
// expression reads the run in four places only:
// - the hint's first word, which stops at the first digit or symbol;
// - the made-up value's look-ahead, which stops at the first digit or symbol;
// - the look-ahead for a marker inside the value, which fails only on one;
// - the value itself, which takes the run to its end.
// So in the text cut a little past where a value may begin and past a digit or symbol, the search
// reads the same until it reaches the look-ahead for a marker: finding no marker before the cut,
// it matches with the value taking the run up to the cut. Where the cut text finds no match, then,
// it met a marker each time, as the whole text would; where it finds one, the whole text finds
// the same carried on to the run's end, if the run holds no marker and a character that surely
// ends a value ends it.

/// Visible ASCII characters but the quotes, the comma and the semicolon.
constexpr ASCIIRuns::CharacterClass asciiValueCharacter{false, u"!!#&(+-:<~", u""};

/// Where the text may be cut for a match of the password sentence rule that starts at `start`.
std::size_t passwordSentenceCut(std::u16string_view text, std::size_t start) {
    struct Reach {
        /// How far past the start a value may begin: the longest label, the longest particle and
        /// a colon or equals sign (a run of ASCII matches a label unit by folded unit).
        std::size_t valueBegins = 0;
        /// How far a value's own checks read from where it begins: a describing word, sentence
        /// punctuation and the character after them; the marker's word and the boundary after it.
        std::size_t checks = 0;
    };
    static const Reach reach = [] {
        std::size_t label = 0, particle = 0, ordinary = 0;
        const auto longest = [](std::size_t& most, const std::vector<std::string_view>& words) {
            for (const std::string_view word : words) most = std::max(most, CaseFolding::folded(word).size());
        };
        for (const PasswordLabels::Language& language : PasswordLabels::languages()) {
            longest(label, language.passwordLabels);
            longest(particle, language.particles);
            longest(ordinary, language.ordinary);
        }
        return Reach{label + particle + 1, std::max<std::size_t>(ordinary + 2, 10) + 8};
    }();
    // The value characters that are neither a digit nor one of the made-up value's symbols.
    static constexpr ASCIIRuns::CharacterClass plain{true, u"()-.", u":[\\]`{}"};
    // A cut pays only before a value far longer than what is read anyway.
    constexpr std::size_t worthCutting = 64;
    constexpr std::size_t none = std::u16string_view::npos;
    const std::size_t afterChecks = start + reach.valueBegins + reach.checks;
    if (afterChecks + worthCutting >= text.size()) return none;
    const std::u16string_view stretch = text.substr(0, afterChecks + worthCutting);
    if (ASCIIRuns::runEnd(stretch, start, asciiValueCharacter) < stretch.size()) return none;
    const std::size_t mark = ASCIIRuns::runEnd(stretch, start + reach.valueBegins, plain);
    return mark + 2 < stretch.size() ? std::max(afterChecks, mark + 2) : none;
}

/// Where a match of the password sentence rule that reaches the cut ends: at the end of the run,
/// where it holds no marker and a character that surely ends a value ends it.
std::size_t passwordSentenceCarried(std::u16string_view text, std::size_t start, std::size_t cut) {
    constexpr std::size_t none = std::u16string_view::npos;
    const std::size_t end = ASCIIRuns::runEnd(text, cut, asciiValueCharacter);
    if (end < text.size() && std::u16string_view(u" \t\n\f\r\"',;").find(text[end]) == std::u16string_view::npos) return none;
    for (std::size_t p = start; (p = text.find(u'[', p)) != std::u16string_view::npos && p + 10 <= end; ++p) {
        if (redactedWordAt(text, p) != Boundary::no && text[p + 9] == u':') return none;
    }
    return end;
}

// The walks back to the last marks. A mark is any character a value after a label needs;
// none of the units below the first digits beyond ASCII is a digit, nor a mark but the ASCII
// ones, so runs of them are passed over eight units at a time and only the units where a walk
// stops are asked what they are.

/// Where the run of plain text that ends the text begins: letters, blanks, commas, dashes and
/// full stops of ASCII and the units beyond ASCII below its first digits, none of which is a
/// mark, a line feed, a digit or a colon. A run of ASCII letters is passed over with one test for
/// eight units (asked only where the text ends in one), the rest with a few.
std::size_t trailingPlainText(std::u16string_view text) {
    std::size_t k = text.size();
#if defined(__SSE2__)
    using namespace ASCIIRuns::detail;
    if (k > 0 && static_cast<char16_t>((text[k - 1] | 0x20) - u'a') < 26)
        for (; k >= 8 && _mm_movemask_epi8(between(_mm_or_si128(load(text.data() + k - 8), _mm_set1_epi16(0x20)), u'a', u'z')) == 0xFFFF; k -= 8) {}
    for (; k >= 8; k -= 8) {
        const __m128i units = load(text.data() + k - 8);
        const __m128i plain = _mm_or_si128(_mm_or_si128(between(_mm_or_si128(units, _mm_set1_epi16(0x20)), u'a', u'z'), between(units, 0x80, 0x65F)),
                                           _mm_or_si128(between(units, u',', u'.'), _mm_cmpeq_epi16(units, _mm_set1_epi16(u' '))));
        if (_mm_movemask_epi8(plain) != 0xFFFF) break;
    }
#endif
    return k;
}

/// Right after the last mark before `k` (0: none).
std::size_t pastLastMark(std::u16string_view text, std::size_t k) {
    static constexpr ASCIIRuns::CharacterClass noMark{
        false, std::u16string_view(u"\x00\x20\x27\x29\x2C\x2E\x41\x5D\x60\x7B\x7F\u065F", 12), u"\x22\x3B\x7D"};
    for (k = ASCIIRuns::runBegin(text, k, noMark); k > 0 && !LabelTails::isMark(text[k - 1]);) k = ASCIIRuns::runBegin(text, k - 1, noMark);
    return k;
}

/// Right after the last digit before `k` (0: none).
std::size_t pastLastDigit(std::u16string_view text, std::size_t k) {
    static constexpr ASCIIRuns::CharacterClass noDigit{false, std::u16string_view(u"\x00\x2F\x3A\u065F", 4), u""};
    for (k = ASCIIRuns::runBegin(text, k, noDigit); k > 0 && !LabelTails::mayBeDigit(text[k - 1]);) k = ASCIIRuns::runBegin(text, k - 1, noDigit);
    return k;
}

/// Right after the last colon before `k` (0: none).
std::size_t pastLastColon(std::u16string_view text, std::size_t k) {
    // Every unit but the two colons.
    static constexpr ASCIIRuns::CharacterClass noColon{false, std::u16string_view(u"\x00\x39\x3B\uFF19\uFF1B\uFFFF", 6), u""};
    return ASCIIRuns::runBegin(text, k, noColon);
}

/// Right after the last line feed before `k` (0: none).
std::size_t pastLastFeed(std::u16string_view text, std::size_t k) {
#if defined(__SSE2__)
    // Sixteen units at a time, with one comparison for eight.
    using namespace ASCIIRuns::detail;
    const __m128i feed = _mm_set1_epi16(u'\n');
    for (; k >= 16; k -= 16) {
        const __m128i feeds = _mm_or_si128(_mm_cmpeq_epi16(load(text.data() + k - 16), feed), _mm_cmpeq_epi16(load(text.data() + k - 8), feed));
        if (_mm_movemask_epi8(feeds) != 0) break;
    }
#endif
    while (k > 0 && text[k - 1] != u'\n') --k;
    return k;
}

/// Where the commands of the notes in `held` open in the text (see `noteCommandAt`), ascending:
/// none looked for where `held` holds none.
std::vector<std::size_t> noteCommandPlaces(std::u16string_view text, std::uint32_t held) {
    std::vector<std::size_t> places;
    if ((held & 0xF) == 0) return places;
    for (std::size_t k = 0; k < text.size(); ++k) {
#if defined(__SSE2__)
        k = ASCIIRuns::nextMaybe<0, 1>(text, k, [](const auto& at) {
            using namespace ASCIIRuns::lanes;
            const __m128i first = at(0), second = at(1);
            const __m128i o = isLetter(second, u'o');
            return _mm_or_si128(_mm_or_si128(_mm_and_si128(isLetter(first, u'd'), o), _mm_and_si128(isLetter(first, u'p'), o)),
                                _mm_or_si128(_mm_and_si128(isLetter(first, u'b'), isLetter(second, u'u')),
                                             _mm_and_si128(isLetter(first, u'n'), isLetter(second, u'e'))));
        });
        if (k >= text.size()) break;
#endif
        if (!mayOpenANoteCommand(text, k)) continue;
        const std::size_t note = noteCommandAt(text, k);
        if (note != std::u16string_view::npos && (held >> note & 1) != 0) places.push_back(k);
    }
    return places;
}

/// Right after the last line end before `k` (0: none). Every unit that ends a line is below 0x0E
/// or above 0x84: eight units between those are passed over with one test.
std::size_t pastLastLineEnd(std::u16string_view text, std::size_t k) {
    while (k > 0) {
#if defined(__SSE2__)
        using namespace ASCIIRuns::detail;
        while (k >= 8 && _mm_movemask_epi8(between(load(text.data() + k - 8), 0x0E, 0x84)) == 0xFFFF) k -= 8;
#endif
        for (const std::size_t stop = k >= 8 ? k - 8 : 0; k > stop; --k)
            if (endsLine(text[k - 1])) return k;
    }
    return 0;
}

/// The password labels that an English one ends or that end one.
const LabelStartTable& englishEndingPasswordLabels() {
    static const LabelStartTable table = [] {
        const std::vector<std::string_view>& english = PasswordLabels::languages().front().passwordLabels;
        std::vector<std::string_view> ending;
        for (const std::string_view label : labelsOfKind(&PasswordLabels::Language::passwordLabels)) {
            const std::u16string folded = CaseFolding::folded(label);
            for (const std::string_view word : english) {
                const std::u16string other = CaseFolding::folded(word);
                if (folded.ends_with(other) || other.ends_with(folded)) {
                    ending.push_back(label);
                    break;
                }
            }
        }
        return LabelStartTable(ending);
    }();
    return table;
}

/// Whether a unit may stand in the run of letters before a marker's sign: an ASCII letter, or a
/// unit beyond ASCII below its first digits that is no white space. None is a digit, a symbol
/// a made-up value needs, a sign, a quote that ends a value, nor (see `markersSettleTheirLabels`)
/// opens a particle.
constexpr bool mayStandInLabelRun(char16_t c) {
    return static_cast<char16_t>((c | 0x20) - u'a') < 26 || (c >= 0x80 && c < 0x660 && c != 0x85 && c != 0xA0);
}

// No match of the sentence or PIN rule starts inside a marker the redactor wrote, nor in a run of
// letters before a sign whose value is one ("Password: [REDACTED:password]"):
// - after a label each branch of the two expressions needs white space, a particle, or blanks
//   and a colon, an equals sign (or for a PIN "#"): a label that ends before a unit of the run
//   (`mayStandInLabelRun`), of the marker's kind, an underscore or "]" goes no further, where no
//   particle opens with one of them;
// - after a sign, the value is no marker (a PIN's is digits), and it begins right after the
//   white space, at the marker;
// - a label that could end at the marker's colon would be a suffix of "redacted", and one that
//   ran on past the run of letters, the blanks and the sign would hold the sign.
// These hold of the words of the tables, asked once.

/// Whether the labels of a kind, their particles and joining words keep the above true.
template <std::vector<std::string_view> PasswordLabels::Language::*labels>
bool markersSettleTheirLabels() {
    static const bool settle = [] {
        const LabelWords words = labelWords(labels);
        const std::u16string redacted = u"redacted";
        const auto signOrBlank = [](char16_t c) { return c == u':' || c == u'=' || c == u'#' || c == u'\uFF1A' || CaseFolding::isSpace(c); };
        for (const std::vector<std::string_view>* list : {&words.apart, &words.glued}) {
            for (const std::string_view label : *list) {
                const std::u16string folded = CaseFolding::folded(label);
                if (folded.empty() || redacted.ends_with(folded) || signOrBlank(folded.front()) || signOrBlank(folded.back())) return false;
                for (const char16_t c : folded)
                    if (c == u':' || c == u'=' || c == u'#' || c == u'\uFF1A' || c == u'[' || c == u']') return false;
            }
        }
        for (const std::string_view particle : words.particles) {
            const std::u16string folded = CaseFolding::folded(particle);
            if (!folded.empty() && (folded.front() < 0x80 || mayStandInLabelRun(folded.front()))) return false;
        }
        for (const std::string_view copula : words.copulas) {
            const std::u16string folded = CaseFolding::folded(copula);
            if (!folded.empty() && signOrBlank(folded.front())) return false;
        }
        return true;
    }();
    return settle;
}

/// Where the label begins whose value is the marker at `marker` ("Password: ", "Пароль: " — a
/// run of letters, blanks, a colon or an equals sign and blanks); the marker's own place where
/// none stands before it.
std::size_t labelBeforeMarker(std::u16string_view text, std::size_t marker) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    std::size_t k = marker;
    while (k > 0 && blank(text[k - 1])) --k;
    if (k == 0 || (text[k - 1] != u':' && text[k - 1] != u'=')) return marker;
    --k;
    while (k > 0 && blank(text[k - 1])) --k;
    const std::size_t labelEnd = k;
    while (k > 0 && mayStandInLabelRun(text[k - 1])) --k;
    return k < labelEnd ? k : marker;
}

/// Whether `p` lies inside a word where it or the unit before it is beyond ASCII, for the labels
/// of a kind: a letter after a letter (a letter: alphabetic, and no mark nor format character,
/// which a boundary looks past; or a character of a word of ASCII), where no boundary stands, no
/// capital glues a label, and only a label of a script written without spaces could open. Asked
/// of the units below the first of those scripts, of a unit that folds to one unit and opens no
/// such label. Out of line: the walk asks it only where a text goes beyond ASCII.
template <std::vector<std::string_view> PasswordLabels::Language::*labels>
[[gnu::noinline]] bool insideWordBeyondASCII(std::u16string_view text, std::size_t p) {
    constexpr std::size_t asked = 0x900;
    constexpr std::uint8_t letter = 1, mayStandInside = 2;
    static const std::array<std::uint8_t, asked> units = [] {
        std::array<std::uint8_t, asked> out{};
        const CaseFolding& folding = CaseFolding::shared();
        std::vector<char16_t> gluedFirst;
        for (const PasswordLabels::Language& language : PasswordLabels::languages()) {
            if (language.wordsApart) continue;
            for (const std::string_view label : language.*labels) {
                const std::u16string folded = CaseFolding::folded(label);
                if (!folded.empty()) gluedFirst.push_back(folded[0]);
            }
        }
        for (std::size_t k = 0; k < asked; ++k) {
            const auto c = static_cast<char16_t>(k);
            if (c < 0x80 ? !isASCIIWord(c) : !u_isUAlphabetic(c) || u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND) || u_charType(c) == U_FORMAT_CHAR) continue;
            const bool opensGlued = std::find(gluedFirst.begin(), gluedFirst.end(), folding.fold[c]) != gluedFirst.end();
            out[k] = letter | (folding.expands[c] || opensGlued ? 0 : mayStandInside);
        }
        return out;
    }();
    const char16_t before = text[p - 1], c = text[p];
    return before < asked && c < asked && (units[before] & letter) != 0 && (units[c] & mayStandInside) != 0;
}

/// The sentence and PIN rules: a match starts where a label does.
/// Only where a value may follow one of the labels that begin there (the tails say) is the
/// expression tried. The walk hands over every match of the text in one call where the search
/// lets it go on past each.
template <std::vector<std::string_view> PasswordLabels::Language::*labels>
void labelStarts(std::u16string_view text, const LabelMarks& marks, std::size_t from, const RegexStartSet& allowed,
                 const std::function<bool(std::size_t)>& tryAt) {
    const LabelStartTable& table = labelTableOf<labels>();
    // Inside a word of ASCII a label begins only where one of a script written without spaces
    // may (those need no boundary), or capitalised after a lower-case letter.
    static const std::array<bool, 0x80> opensGlued = [] {
        std::array<bool, 0x80> out{};
        const CaseFolding& folding = CaseFolding::shared();
        for (const PasswordLabels::Language& language : PasswordLabels::languages()) {
            if (language.wordsApart) continue;
            for (const std::string_view label : language.*labels) {
                const std::u16string folded = CaseFolding::folded(label);
                if (folded.empty() || folded[0] >= 0x80) continue;
                for (char16_t c = 0; c < 0x80; ++c) out[c] = out[c] || folding.fold[c] == folded[0];
            }
        }
        return out;
    }();
    static const std::u16string gluedOpeners = [] {
        std::u16string out;
        for (char16_t c = 0; c < 0x80; ++c)
            if (opensGlued[c]) out.push_back(c);
        return out;
    }();
    // Whether no glued label opens with a letter of ASCII.
    static const bool caseRunsInside =
        std::none_of(gluedOpeners.begin(), gluedOpeners.end(), [](char16_t c) { return static_cast<char16_t>((c | 0x20) - u'a') < 26; });
    const auto insideWord = [&](std::size_t p) {
        if (p == 0) return false;
        if (text[p] >= 0x80 || text[p - 1] >= 0x80) return insideWordBeyondASCII<labels>(text, p);
        if (!isASCIIWord(text[p - 1])) return false;
        const bool capitalised = text[p - 1] >= u'a' && text[p - 1] <= u'z' && text[p] >= u'A' && text[p] <= u'Z';
        return !capitalised && !opensGlued[text[p]];
    };
    // The first place after `p` that is not inside a word, or the text's end; eight at a time
    // where the processor allows it.
    const auto pastWord = [&](std::size_t p) {
        std::size_t q = p + 1;
#if defined(__SSE2__)
        using namespace ASCIIRuns::detail;
        const ASCIIRuns::CharacterClass glued{false, u"", gluedOpeners};
        // Which of the eight places from `q` lie inside the word, two bits for each.
        const auto insideOfEight = [&](std::size_t q) {
            const __m128i units = load(text.data() + q);
            const __m128i before = load(text.data() + q - 1);
            const __m128i capitalised = _mm_and_si128(between(before, u'a', u'z'), between(units, u'A', u'Z'));
            const __m128i opens = _mm_or_si128(capitalised, members(units, glued));
            const __m128i inside = _mm_andnot_si128(opens, _mm_and_si128(between(units, 0, 0x7F), members(before, ASCIIRuns::word)));
            return _mm_movemask_epi8(inside);
        };
        const auto firstOutside = [](int in) { return static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(~in) & 0xFFFFu)) / 2; };
        if (q + 8 <= text.size()) {
            if (const int in = insideOfEight(q); in != 0xFFFF) return q + firstOutside(in);
            q += 8;
            // Past eight places inside the word, a run of lower-case letters after a letter, or
            // of capitals after a capital, lies inside it too (no capital follows a lower-case
            // letter in it): passed over with one test for eight units.
            if (caseRunsInside && q + 8 <= text.size() && static_cast<char16_t>((text[q - 1] | 0x20) - u'a') < 26) {
                const char16_t first = text[q] >= u'a' ? u'a' : u'A';
                if (first == u'a' || text[q - 1] <= u'Z') {
                    for (; q + 8 <= text.size() && _mm_movemask_epi8(between(load(text.data() + q), first, first + 25)) == 0xFFFF; q += 8) {}
                }
            }
        }
        for (; q + 8 <= text.size(); q += 8)
            if (const int in = insideOfEight(q); in != 0xFFFF) return q + firstOutside(in);
#endif
        while (q < text.size() && insideWord(q)) ++q;
        return q;
    };
    constexpr bool pin = labels == &PasswordLabels::Language::pinLabels;
    const LabelTails& tails = LabelTails::shared();
    // Past the last character a value needs: a PIN's digit, or for a password any mark (a
    // colon is one, so none is looked for after it).
    const std::size_t needed = pin ? marks.pastDigit() : marks.pastMark();
    // A label that ends after the last colon has no colon after it (asked of the marks once).
    constexpr std::size_t unasked = std::u16string_view::npos;
    std::size_t pastColon = unasked;
    const auto colonAfter = [&](std::size_t e) {
        if (pastColon == unasked) pastColon = marks.pastColon();
        return e < pastColon;
    };
    QualifierReach reach(text);
    // For a password label with a mark after it and blanks and no colon nor equals sign (a
    // qualifier or a joining word), the sentence rule's own reading of the start (see
    // `passwordSentenceBegins`), made once where a label ends there: where it decides, it
    // answers for the start, and the try takes it. After a colon the tails' reading stays
    // first: it takes the key rule's verdict on the value from the marks.
    std::size_t at = 0;
    std::optional<SentenceReading> reading;
    // The walk of the start: the ends it handed over before, its row at the one it hands over,
    // and whether it walks this table (the reading's own).
    std::size_t endsBefore = 0;
    std::uint32_t rowAtEnd = 0;
    bool walksTable = false;
    const auto valueMayFollow = [&](std::size_t e) {
        if constexpr (pin) {
            return e < needed && tails.pinMayFollow(text, e);
        } else {
            const bool marked = e < needed;
            if (tails.passwordSurelyNotAfter(text, e, marked)) return false;
            std::size_t q = e;
            while (q < text.size() && hint::isBlank(text[q])) ++q;
            if (marked && q > e && q < text.size() && text[q] != u':' && text[q] != u'=') {
                if (!reading) {
                    const WalkedLabel walkedLabel{e, rowAtEnd, endsBefore > 0, q};
                    readSentenceAt(text, at, walksTable ? &walkedLabel : nullptr, reading.emplace());
                }
                // Decided: the walk stops, and the reading answers.
                if (reading->decided()) return true;
            }
            return tails.passwordMayFollow(reach, marks, e, marked && colonAfter(e), marked);
        }
    };
    // Where the next label that may be followed by a value may begin: none without a digit
    // further on for a PIN; without a mark further on, for a password, only a label that an
    // English one may end.
    // Past the last mark, the password labels walked can be only those that an English one ends
    // or that end one, where no character from a little before it folds to more than one unit
    // (whose look-behind the expression decides): asked once, when first past it.
    std::optional<bool> foldsPlainlyPastMarks;
    const auto walked = [&](std::size_t p) -> const LabelStartTable& {
        if constexpr (!pin) {
            if (p >= needed) {
                if (!foldsPlainlyPastMarks) foldsPlainlyPastMarks = tails.foldsPlainly(text, needed - std::min(needed, tails.longestEnglishLabel()));
                if (*foldsPlainlyPastMarks) return englishEndingPasswordLabels();
            }
        }
        return table;
    };
    // The first place in [p, limit) outside a word of ASCII whose character `opens` lets in and
    // where the walk of `walkedTable` may find a label by its first units (see
    // `LabelStartTable::mayOpenAt`), or `limit`: eight
    // places at a time where the processor allows it, those outside a word whose character may
    // open a label (a letter of ASCII or any unit beyond) looked at one by one. Every place
    // passed over is one where the loop below would find nothing: inside a word, or where no
    // label of the table begins.
    const auto nextWalkedAt = [&](std::size_t p, std::size_t limit, const LabelStartTable& walkedTable, const auto& opens) {
        const auto walkedFrom = [&](std::size_t k) { return opens(text[k]) && walkedTable.mayOpenAt(text, k); };
        if (p == 0 && limit > 0) {
            if (walkedFrom(0)) return std::size_t{0};
            p = 1;
        }
#if defined(__SSE2__)
        if (walkedTable.opensOnlyWithLetters()) {
            using namespace ASCIIRuns::detail;
            const ASCIIRuns::CharacterClass glued{false, u"", gluedOpeners};
            // The lanes whose unit may open a label: a letter of ASCII or a unit beyond.
            const auto mayOpenOf = [](__m128i units, __m128i ascii) {
                return _mm_or_si128(between(_mm_or_si128(units, _mm_set1_epi16(0x20)), u'a', u'z'), _mm_andnot_si128(ascii, _mm_set1_epi16(-1)));
            };
            const auto mayOpenIn = [&](std::size_t q) {
                const __m128i units = load(text.data() + q);
                return mayOpenOf(units, between(units, 0, 0x7F));
            };
            for (; p + 8 <= limit; p += 8) {
                const __m128i units = load(text.data() + p);
                const __m128i ascii = between(units, 0, 0x7F);
                const __m128i mayOpen = mayOpenOf(units, ascii);
                // Eight units that no label may open with (digits, blanks, signs) are passed
                // over before the word they may lie in is asked, and so are the blocks of such
                // units after them, sixteen at a time.
                if (_mm_movemask_epi8(mayOpen) == 0) {
                    while (p + 24 <= limit && _mm_movemask_epi8(_mm_or_si128(mayOpenIn(p + 8), mayOpenIn(p + 16))) == 0) p += 16;
                    continue;
                }
                const __m128i before = load(text.data() + p - 1);
                const __m128i capitalised = _mm_and_si128(between(before, u'a', u'z'), between(units, u'A', u'Z'));
                const __m128i gluedOrCapital = _mm_or_si128(capitalised, members(units, glued));
                const __m128i inside = _mm_andnot_si128(gluedOrCapital, _mm_and_si128(ascii, members(before, ASCIIRuns::word)));
                // One bit for each lane.
                for (auto left = static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(inside, mayOpen))) & 0x5555u; left != 0; left &= left - 1) {
                    const std::size_t k = p + static_cast<std::size_t>(std::countr_zero(left)) / 2;
                    if (walkedFrom(k)) return k;
                }
            }
        }
#endif
        for (; p < limit; ++p)
            if (!insideWord(p) && walkedFrom(p)) return p;
        return limit;
    };
    // Below `needed` the table's walk is the only one, and the places where no label may open
    // are passed over by `nextWalkedAt`, as far as the next one where one may; where none may
    // before `needed`, the walk goes on from `needed` (what it passes over holds no label, and
    // the places past it are judged as they always were: inside a word, or in a stretch a
    // marker settles, they are passed over there). Past it, where a label an English one ends
    // may open. Where the starts are ranges, the walk goes from one to the next unit by unit,
    // as the places between them are never tried.
    const bool everyPlace = allowed.holdsEveryPosition();
    const auto opening = [&](std::size_t p) {
        if (everyPlace && p < needed) {
            if (const std::size_t q = nextWalkedAt(p, needed, table, [](char16_t) { return true; }); q < needed) return q;
            p = needed;
        }
        if (p >= needed) {
            if constexpr (pin) {
                return text.size();
            } else {
                if (everyPlace) return nextWalkedAt(p, text.size(), walked(p), [&](char16_t c) { return tails.mayOpenEnglishEnding(c); });
                while (p < text.size() && !tails.mayOpenEnglishEnding(text[p])) ++p;
                return p;
            }
        }
        return table.nextOpening(text, p);
    };
    // The next stretch that a marker an earlier rule wrote settles (see
    // `LabelMarks::settledAfter`), as the marks last found one: [settledFrom, settledTo).
    std::size_t settledFrom = std::u16string_view::npos, settledTo = 0;
    if (marks.followsReplacing() && markersSettleTheirLabels<labels>()) {
        settledFrom = marks.lastSettled().from;
        settledTo = marks.lastSettled().to;
    }
    std::size_t p = allowed.next(from);
    // After a match, the walk goes on from where the search does, as it would called again from
    // there (all it keeps from before is what it read of the text): false where it returns instead.
    const auto goOnAfterMatch = [&] {
        const std::size_t on = hintGoesOnFrom(tryAt);
        if (on == std::u16string_view::npos) return false;
        p = on - 1;  // the loop goes on from p + 1
        return true;
    };
    for (; p < text.size(); p = allowed.next(p + 1)) {
        // Past the characters no label begins with, to the next place the starts allow.
        if (const std::size_t q = opening(p); q != p) {
            if (q >= text.size()) return;
            p = allowed.next(q);
            if (p >= text.size()) return;
            if (p != q) {
                --p;  // the loop goes on from p + 1, the start the set allows
                continue;
            }
        }
        if (insideWord(p)) {
            // Past the rest of the places inside the word: the loop goes on from the first other one.
            p = pastWord(p) - 1;
            continue;
        }
        if (p >= settledFrom) {
            if (p >= settledTo) {
                const LabelMarks::Settled& next = marks.settledAfter(p);
                settledFrom = next.from;
                settledTo = next.to;
            }
            // Inside a marker an earlier rule wrote, or the label whose value it is: no match
            // starts before its end.
            if (p >= settledFrom) {
                p = settledTo - 1;
                continue;
            }
        }
        bool may = false;
        std::size_t end = 0;
        at = p;
        reading.reset();
        const LabelStartTable& walkedTable = walked(p);
        walksTable = &walkedTable == &table;
        endsBefore = 0;
        const auto found = walkedTable.endsAt(
            text, p,
            [&](std::size_t e) {
                may = valueMayFollow(e);
                ++endsBefore;
                return may;
            },
            end, &rowAtEnd);
        if constexpr (!pin) {
            if (may && !reading) {
                // The start is tried: its reading is made here, from the end the walk stopped at,
                // rather than by the try from the start.
                std::size_t q = end;
                while (q < text.size() && hint::isBlank(text[q])) ++q;
                const WalkedLabel walkedLabel{end, rowAtEnd, endsBefore > 1, q};
                readSentenceAt(text, p, walksTable ? &walkedLabel : nullptr, reading.emplace());
            }
            if (reading) {
                // No match starts where the value is turned down; where the reading leaves the
                // start to the expression, the tails decide whether it is tried.
                const bool decided = reading->decided();
                if (decided && reading->verdict == RegexRest::Verdict::failed) continue;
                if (!decided && found != LabelStartTable::Found::unsure && !may) continue;
                // The reading goes with the start, to its own try only; a value it found is the
                // judge's match as it stands.
                RegexRest::State seed = sentenceState(*reading);
                const bool matched = decided && reading->verdict == RegexRest::Verdict::matched
                                         ? RegexRest::offerJudged(tryAt, p, seed, sentenceValueGroup, reading->value)
                                         : RegexRest::offer(tryAt, p, seed);
                if (matched && !goOnAfterMatch()) return;
                continue;
            }
        }
        if ((found == LabelStartTable::Found::unsure || may) && tryAt(p) && !goOnAfterMatch()) return;
    }
}

/// The same, finding the text's marks itself.
template <std::vector<std::string_view> PasswordLabels::Language::*labels>
void labelStartsAlone(std::u16string_view text, std::size_t from, const RegexStartSet& allowed, const std::function<bool(std::size_t)>& tryAt) {
    labelStarts<labels>(text, LabelMarks(text), from, allowed, tryAt);
}

/// The names of code told in a sentence (see `codeNameLabel`, `gluedCodeLabel`), read as the
/// expression reads them: every character that takes part is ASCII, with its case as written.
namespace codeNames {

struct Word {
    std::u16string_view first;
    /// The word joined after it, or none.
    std::u16string_view second;
    /// It may open a name, or only follow a word of one.
    bool opens;
    /// The pair may be written as two words of a sentence, one blank between them.
    bool spaced = false;
};
constexpr Word words[] = {
    {u"api", u"key", true, true},      {u"access", u"key", true, true},   {u"private", u"key", true},   {u"secret", u"key", true, true},
    {u"access", u"token", true, true}, {u"auth", u"token", true, true},   {u"client", u"secret", true, true}, {u"apikey", u"", true},
    {u"passwd", u"", true},      {u"pwd", u"", true},         {u"password", u"", false},    {u"passphrase", u"", false},
    {u"passcode", u"", false},   {u"secret", u"", false},     {u"token", u"", false},
};
/// The longest name's word, both words and the joint between them.
constexpr std::size_t longestWord = 13;

bool isLower(char16_t c) { return c >= u'a' && c <= u'z'; }
bool isUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
using hint::isBlank;
/// Camel case: a capital right after a lower-case letter.
bool humpAt(std::u16string_view text, std::size_t p) { return p > 0 && p < text.size() && isLower(text[p - 1]) && isUpper(text[p]); }
/// A word glued to the word of the name before it.
bool gluedAt(std::u16string_view text, std::size_t p) { return humpAt(text, p) || (p >= 2 && text[p - 1] == u'_' && isASCIIAlnum(text[p - 2])); }
/// The word spelled at `q` in either case: where it ends, or npos.
std::size_t spelledAt(std::u16string_view text, std::size_t q, std::u16string_view word) {
    if (q + word.size() > text.size()) return std::u16string_view::npos;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (text[q + k] >= 0x80 || (text[q + k] | 0x20) != word[k]) return std::u16string_view::npos;
    return q + word.size();
}
bool mayOpenAt(std::u16string_view text, std::size_t s) {
    // Each word is spelled in letters of ASCII: only those opening with the unit at `s` are read on.
    static_assert(std::none_of(std::begin(words), std::end(words), [](const Word& word) { return word.first.empty(); }));
    if (s >= text.size() || text[s] >= 0x80) return false;
    const char16_t first = text[s] | 0x20;
    return std::any_of(std::begin(words), std::end(words), [&](const Word& word) {
        return word.opens && word.first.front() == first && spelledAt(text, s, word.first) != std::u16string_view::npos;
    });
}
bool mayOpenOnHumpAt(std::u16string_view text, std::size_t s) {
    return std::any_of(std::begin(words), std::end(words), [&](const Word& word) {
        return (word.opens || word.first == u"secret" || word.first == u"token") && spelledAt(text, s, word.first) != std::u16string_view::npos;
    });
}
/// Blanks, "is" or "was" and blanks at `e`.
bool toldAt(std::u16string_view text, std::size_t e) {
    if (e >= text.size() || !isBlank(text[e])) return false;
    while (e < text.size() && isBlank(text[e])) ++e;
    std::size_t q = spelledAt(text, e, u"is");
    if (q == std::u16string_view::npos) q = spelledAt(text, e, u"was");
    return q != std::u16string_view::npos && q < text.size() && isBlank(text[q]);
}

bool gluedLabelOpensAt(std::u16string_view text, std::size_t s) {
    constexpr std::size_t npos = std::u16string_view::npos;
    if (s < 2 || text[s - 1] != u'_' || !isASCIIAlnum(text[s - 2])) return false;
    std::size_t e = spelledAt(text, s, u"pass");
    if (e == npos) return false;
    std::size_t word = npos;
    for (const std::u16string_view rest : {u"word", u"phrase", u"code"})
        if (word == npos) word = spelledAt(text, e, rest);
    if (word == npos || !toldAt(text, word)) return false;
    // A small letter and a capital inside the name may make what follows a count: the expression says.
    for (std::size_t k = s + 1; k < word; ++k)
        if (isLower(text[k - 1]) && isUpper(text[k])) return false;
    // Past the blanks, "is" or "was" and the blanks after it.
    std::size_t v = word;
    while (isBlank(text[v])) ++v;
    v += (text[v] | 0x20) == u'i' ? 2 : 3;
    while (v < text.size() && isBlank(text[v])) ++v;
    // A visible character of ASCII but the colon opens what follows, and no path, variable nor
    // the environment where the value is kept (in quotes or not); any other the expression reads.
    if (v >= text.size() || text[v] <= u' ' || text[v] >= 0x7F || text[v] == u':') return false;
    const std::size_t r = text[v] == u'`' || text[v] == u'"' || text[v] == u'\'' ? v + 1 : v;
    const auto opens = [&](std::u16string_view with) { return text.substr(r, with.size()) == with; };
    return !(opens(u"/") || opens(u"~/") || opens(u"./") || opens(u"$") || opens(u"process.env.") || opens(u"os.environ") || opens(u"ENV["));
}

/// Whether a pair of words that names a secret, a blank between them ("API key", "access
/// token", "client secret"), starts at `p` after no word character of ASCII, and blanks and "is"
/// or "was" and blanks follow it.
bool spacedNameToldAt(std::u16string_view text, std::size_t p) {
    constexpr std::size_t npos = std::u16string_view::npos;
    if (p > 0 && isASCIIWord(text[p - 1])) return false;
    for (const Word& word : words) {
        if (!word.spaced) continue;
        std::size_t e = spelledAt(text, p, word.first);
        if (e == npos || e >= text.size() || !isBlank(text[e])) continue;
        e = spelledAt(text, e + 1, word.second);
        if (e != npos && toldAt(text, e)) return true;
    }
    return false;
}

/// Where `word` spelled at `p` ends: its first part, then an underscore, a hyphen or a camel hump
/// and its second part where it has one; npos where it is not spelled there.
std::size_t wordEndAt(std::u16string_view text, std::size_t p, const Word& word) {
    constexpr std::size_t npos = std::u16string_view::npos;
    std::size_t e = spelledAt(text, p, word.first);
    if (e == npos || word.second.empty()) return e;
    if (e < text.size() && (text[e] == u'_' || text[e] == u'-')) {
        ++e;
    } else if (!humpAt(text, e)) {
        return npos;
    }
    return spelledAt(text, e, word.second);
}

/// Whether a name's word that its expression reads starts at `p`, and blanks and "is" or "was"
/// and blanks follow the name.
bool codeNameToldAt(std::u16string_view text, std::size_t p) {
    constexpr std::size_t npos = std::u16string_view::npos;
    if (p >= text.size() || text[p] >= 0x80) return false;
    const bool glued = gluedAt(text, p);
    const bool edge = glued || p == 0 || !isASCIIWord(text[p - 1]);
    if (!edge) return false;
    if (spacedNameToldAt(text, p)) return true;
    // The name's word runs up to the blank before the joining word: letters, and an underscore or
    // a hyphen between two, no longer than the longest.
    std::size_t end = p;
    while (end < text.size() && end - p <= longestWord && (isASCIIAlnum(text[end]) || text[end] == u'_' || text[end] == u'-')) ++end;
    if (end - p > longestWord || !toldAt(text, end)) return false;
    for (const Word& word : words) {
        if (!word.opens && !glued) continue;
        const std::size_t e = wordEndAt(text, p, word);
        if (e == npos) continue;
        if (e == end) return true;
    }
    return false;
}

/// The letters a name's word opens with, in either case.
bool mayOpen(char16_t c) {
    switch (c | 0x20) {
        case u'a': case u'c': case u'p': case u's': case u't': return c < 0x80;
        default: return false;
    }
}

/// Where the name of that expression that starts at `p` ends, the joining word after it aside:
/// npos where none may start there.
std::size_t nameEndAt(std::u16string_view text, std::size_t p) {
    constexpr std::size_t npos = std::u16string_view::npos;
    if (p >= text.size() || !mayOpen(text[p])) return npos;
    // The name has blanks after it. A pair written as two words has one inside it, one blank
    // long, and no other reading of the name may end before that blank, where "is" or "was"
    // does not follow. Every other reading is one run of letters, underscores and hyphens, and
    // ends at the first blank.
    if (p == 0 || !isASCIIWord(text[p - 1])) {
        for (const Word& word : words) {
            if (!word.spaced) continue;
            std::size_t e = spelledAt(text, p, word.first);
            if (e == npos || e >= text.size() || !isBlank(text[e])) continue;
            e = spelledAt(text, e + 1, word.second);
            if (e != npos && e < text.size() && isBlank(text[e])) return e;
        }
    }
    std::size_t blank = p;
    while (blank < text.size() && blank - p <= longestWord && !isBlank(text[blank])) ++blank;
    if (blank >= text.size() || !isBlank(text[blank])) return npos;
    const bool glued = gluedAt(text, p);
    const bool edge = glued || p == 0 || !isASCIIWord(text[p - 1]);
    for (const Word& word : words) {
        // "secret" and "token" alone only glued to a word before them; the table's own password
        // words so glued are its labels, not names of code.
        if (word.opens ? !edge : !glued || (word.first != u"secret" && word.first != u"token")) continue;
        const std::size_t e = wordEndAt(text, p, word);
        if (e == npos) continue;
        if (e == blank) return e;
    }
    return npos;
}

std::size_t toldNameEndAt(std::u16string_view text, std::size_t p) {
    constexpr std::size_t npos = std::u16string_view::npos;
    const std::size_t end = nameEndAt(text, p);
    if (end == npos || !toldAt(text, end)) return npos;
    // Past the blanks, "is" or "was" and the blanks after it, what opens the value: a visible
    // character of ASCII but the colon, no digit where a number alone would be a count (after a
    // pair written apart, or camel case in the letters before the name's end: the expression
    // says), and no path, variable nor the environment where the value is kept (in quotes or not).
    std::size_t v = end;
    while (isBlank(text[v])) ++v;
    v += (text[v] | 0x20) == u'i' ? 2 : 3;
    while (v < text.size() && isBlank(text[v])) ++v;
    if (v >= text.size() || text[v] <= u' ' || text[v] >= 0x7F || text[v] == u':') return npos;
    // A count is up to ten digits that end the value: digits with a letter or an underscore of
    // ASCII right after them ("9aF3kQ2m"), or more than ten, are none.
    std::size_t digits = v;
    while (digits < text.size() && text[digits] >= u'0' && text[digits] <= u'9') ++digits;
    if (digits > v && digits - v <= 10 && !(digits < text.size() && (isLower(text[digits]) || isUpper(text[digits]) || text[digits] == u'_'))) {
        if (std::any_of(text.begin() + static_cast<std::ptrdiff_t>(p), text.begin() + static_cast<std::ptrdiff_t>(end), [](char16_t c) { return isBlank(c); }))
            return npos;
        // A small letter and a capital, and up to 39 letters after it to the name's end.
        for (std::size_t k = end; k-- > 1 && end - k <= 40 && (isLower(text[k]) || isUpper(text[k]));)
            if (isUpper(text[k]) && isLower(text[k - 1])) return npos;
    }
    const std::size_t r = text[v] == u'`' || text[v] == u'"' || text[v] == u'\'' ? v + 1 : v;
    const auto opens = [&](std::u16string_view with) { return text.substr(r, with.size()) == with; };
    if (opens(u"/") || opens(u"~/") || opens(u"./") || opens(u"$") || opens(u"process.env.") || opens(u"os.environ") || opens(u"ENV[")) return npos;
    return end;
}

/// Where names of code told in a sentence start, from left to right: at places the starts
/// allow, before `limit` (past the last mark of the text no value after them looks made up).
/// Every name ends with a prefix piece of the rule (its last word, or the whole of it), so where
/// the gate's scan says where those end with a blank after them (`pieceEnds`), only those ends
/// with "is" or "was" after the blanks are read back. Otherwise, where every place is allowed, the walk looks for "is" and
/// "was" between blanks, and reads the name back from there; where the starts are ranges, it
/// tries the places they allow.
class Starts {
public:
    Starts(std::u16string_view text, const RegexStartSet& allowed, std::size_t limit, const std::vector<std::size_t>* pieceEnds)
        : text_(text), allowed_(allowed), limit_(std::min(limit, text.size())), pieceEnds_(pieceEnds) {}

    /// The first start at or after `from`, or npos.
    std::size_t next(std::size_t from) {
        constexpr std::size_t npos = std::u16string_view::npos;
        if (pieceEnds_ == nullptr && !allowed_.holdsEveryPosition()) {
            for (std::size_t p = allowed_.next(from); p < limit_; p = allowed_.next(p + 1))
                if (mayOpen(text_[p]) && codeNameToldAt(text_, p)) return p;
            return npos;
        }
        // The starts found at the last name's end, in order, and where the walk goes on.
        while (true) {
            while (read_ < found_.size()) {
                if (found_[read_] >= from) return found_[read_];
                ++read_;
            }
            found_.clear();
            read_ = 0;
            const std::size_t e = pieceEnds_ != nullptr ? nextToldPieceEnd(from) : nextNameEndBeforeJoining(from);
            if (e == npos) return npos;
            readBack(e, from);
        }
    }

private:
    /// Into `found_`, in order, the starts of the names that end at `e` and start at or after
    /// `from`: a name's word opens its run, or follows an underscore, a hyphen or a hump in it,
    /// within the longest word's length of the run's end.
    void readBack(std::size_t e, std::size_t from) {
        const std::size_t reach = std::max(e > longestWord ? e - longestWord : 0, from);
        for (std::size_t p = e; p-- > reach;) {
            const char16_t c = text_[p];
            if (!(isASCIIAlnum(c) || c == u'_' || c == u'-')) break;
            // At the run's start, after an underscore or a hyphen, or at a hump.
            const bool opensWord = p == 0 || !isASCIIAlnum(text_[p - 1]) || humpAt(text_, p);
            if (opensWord && mayOpen(c) && codeNameToldAt(text_, p)) found_.push_back(p);
        }
        // A pair written as two words: the first word before the blank before the run.
        std::size_t w = e;
        while (w > 0 && isASCIIAlnum(text_[w - 1])) --w;
        if (w >= 2 && e - w <= 6 && isBlank(text_[w - 1])) {
            std::size_t a = w - 1;
            while (a > 0 && w - 1 - a < 6 && isASCIIAlnum(text_[a - 1])) --a;
            if (a >= from && a < w - 1 && mayOpen(text_[a]) && spacedNameToldAt(text_, a)) found_.push_back(a);
        }
        std::sort(found_.begin(), found_.end());
        found_.erase(std::unique(found_.begin(), found_.end()), found_.end());
    }

    /// The next end of a piece after `from`, before the limit, that "is" or "was" between
    /// blanks follows, or npos.
    std::size_t nextToldPieceEnd(std::size_t from) {
        const std::vector<std::size_t>& ends = *pieceEnds_;
        while (nextEnd_ < ends.size() && ends[nextEnd_] <= from) ++nextEnd_;
        for (; nextEnd_ < ends.size() && ends[nextEnd_] < limit_; ++nextEnd_) {
            const std::size_t e = ends[nextEnd_];
            if (toldAt(text_, e)) {
                ++nextEnd_;
                return e;
            }
        }
        return std::u16string_view::npos;
    }

    /// The end of the word before the next "is" or "was" between blanks after `from` whose last
    /// letter a name's may be, or npos.
    std::size_t nextNameEndBeforeJoining(std::size_t from) {
        constexpr std::size_t npos = std::u16string_view::npos;
        while (true) {
            const std::size_t s = nextJoiningS(std::max(scanned_, from));
            if (s == npos) return npos;
            scanned_ = s + 1;
            // The joining word's first letter, after blanks.
            const std::size_t joining = text_[s - 1] == u'i' || text_[s - 1] == u'I' ? s - 1 : s - 2;
            std::size_t e = joining;
            while (e > 0 && isBlank(text_[e - 1])) --e;
            if (e == joining || e == 0) continue;
            // Every word of a name ends with one of these letters ("key", "pwd", "passcode",
            // "secret", "token"): most words before "is" end with another.
            switch (text_[e - 1] | 0x20) {
                case u'y': case u'd': case u'e': case u't': case u'n': return e;
                default: continue;
            }
        }
    }

    /// The next "s" at or after `from`, before the limit, that ends "is" or "was" between blanks.
    std::size_t nextJoiningS(std::size_t from) const {
        constexpr std::size_t npos = std::u16string_view::npos;
        const std::size_t first = std::max<std::size_t>(from, 2);
        const auto joins = [&](std::size_t s) {
            if (s + 1 >= text_.size() || !isBlank(text_[s + 1])) return false;
            const char16_t before = text_[s - 1] | 0x20;
            if (before == u'i' && text_[s - 1] < 0x80) return isBlank(text_[s - 2]);
            return before == u'a' && text_[s - 1] < 0x80 && s >= 3 && (text_[s - 2] | 0x20) == u'w' && text_[s - 2] < 0x80 && isBlank(text_[s - 3]);
        };
        std::size_t s = first;
#if defined(__SSE2__)
        using namespace ASCIIRuns::detail;
        // Eight units at a time: an "s" of either case with a blank after it.
        for (; s + 9 <= text_.size() && s < limit_; s += 8) {
            const __m128i units = _mm_or_si128(load(text_.data() + s), _mm_set1_epi16(0x20));
            const __m128i after = load(text_.data() + s + 1);
            const __m128i blank = _mm_or_si128(_mm_cmpeq_epi16(after, _mm_set1_epi16(u' ')), _mm_cmpeq_epi16(after, _mm_set1_epi16(u'\t')));
            for (auto left = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16(u's')), blank))) & 0x5555u; left != 0;
                 left &= left - 1) {
                const std::size_t k = s + static_cast<std::size_t>(std::countr_zero(left)) / 2;
                if (k >= limit_) return npos;
                if (joins(k)) return k;
            }
        }
#endif
        for (; s < limit_; ++s)
            if ((text_[s] | 0x20) == u's' && text_[s] < 0x80 && joins(s)) return s;
        return npos;
    }

    std::u16string_view text_;
    const RegexStartSet& allowed_;
    std::size_t limit_;
    const std::vector<std::size_t>* pieceEnds_;
    std::size_t nextEnd_ = 0;
    std::vector<std::size_t> found_;
    std::size_t read_ = 0;
    std::size_t scanned_ = 0;
};

}  // namespace codeNames

/// The password sentence rule's starts: the label walk's, and in order among them the starts of
/// names of code told in a sentence. Where the text holds none of those (the gate's scan of the
/// rule's note says so in a text too full of pieces to follow them, and in others no piece of the
/// rule ends before a blank), the walk alone.
void sentenceStartsOfWords(std::u16string_view text, const LabelMarks& marks, std::size_t from, const RegexStartSet& allowed,
                           const std::function<bool(std::size_t)>& tryAt);
/// Into `out`, in order, the places in [from, last) that the starts allow where a label glued by
/// an underscore opens (see `underscoreGluedLabelAt`): the text is searched for underscores many
/// units at a time (the starts the gate's scan gives run over whole stretches, and reading them
/// place by place costs more).
void underscoreGluedStarts(std::u16string_view text, std::size_t from, std::size_t last, const RegexStartSet& allowed, std::vector<std::size_t>& out) {
    std::size_t k = from;
#if defined(__SSE2__)
    using namespace ASCIIRuns::detail;
    const auto readFrom = [&](std::size_t p) {
        // Thirty-two units at a time where none is one, then eight.
        const __m128i underscore = _mm_set1_epi16(u'_');
        for (; p + 32 <= last; p += 32) {
            const __m128i any = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(load(text.data() + p), underscore), _mm_cmpeq_epi16(load(text.data() + p + 8), underscore)),
                                             _mm_or_si128(_mm_cmpeq_epi16(load(text.data() + p + 16), underscore), _mm_cmpeq_epi16(load(text.data() + p + 24), underscore)));
            if (_mm_movemask_epi8(any) != 0) break;
        }
        for (; p + 8 <= last; p += 8) {
            const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(load(text.data() + p), underscore)));
            if (found != 0) return p + static_cast<std::size_t>(std::countr_zero(found)) / 2;
        }
        for (; p < last; ++p)
            if (text[p] == u'_') return p;
        return last;
    };
#else
    const auto readFrom = [&](std::size_t p) {
        while (p < last && text[p] != u'_') ++p;
        return p;
    };
#endif
    for (k = readFrom(k); k + 1 < last; k = readFrom(k + 1))
        if (underscoreGluedLabelAt(text, k + 1) && allowed.contains(k + 1)) out.push_back(k + 1);
}
void sentenceStarts(std::u16string_view text, const LabelMarks& marks, std::size_t from, const RegexStartSet& allowed,
                    const std::function<bool(std::size_t)>& tryAt) {
    // A label glued by an underscore to a name's word before it ("x_Parola:"), which the label
    // walk passes over as the inside of a word: its starts, before the last mark (its sign is
    // one), are offered in order among the walk's.
    std::vector<std::size_t> glued;
    underscoreGluedStarts(text, from, std::min(marks.pastMark(), text.size()), allowed, glued);
    if (glued.empty()) {
        sentenceStartsOfWords(text, marks, from, allowed, tryAt);
        return;
    }
    std::size_t next = 0, offered = from;
    bool matched = false;
    const std::function<bool(std::size_t)> both = [&](std::size_t s) {
        while (next < glued.size() && glued[next] < s) {
            const std::size_t k = glued[next++];
            offered = k + 1;
            if (tryAt(k)) return matched = true;
        }
        // A place both offer is tried once.
        if (next < glued.size() && glued[next] == s) ++next;
        if (s < offered) return false;
        offered = s + 1;
        return matched = tryAt(s);
    };
    sentenceStartsOfWords(text, marks, from, allowed, both);
    for (; !matched && next < glued.size(); ++next)
        if (tryAt(glued[next])) break;
}
/// The same, of the labels that open a word and of the names of code.
void sentenceStartsOfWords(std::u16string_view text, const LabelMarks& marks, std::size_t from, const RegexStartSet& allowed,
                           const std::function<bool(std::size_t)>& tryAt) {
    constexpr std::size_t npos = std::u16string_view::npos;
    std::vector<std::size_t> pieceEnds;
    const bool piecesTell = marks.pieceEndsBeforeBlank(pieceEnds);
    if (piecesTell ? pieceEnds.empty() : (marks.heldNotes() & 1) == 0) {
        labelStarts<&PasswordLabels::Language::passwordLabels>(text, marks, from, allowed, tryAt);
        return;
    }
    codeNames::Starts names(text, allowed, marks.pastMark(), piecesTell ? &pieceEnds : nullptr);
    std::size_t next = names.next(from);
    if (next == npos) {
        labelStarts<&PasswordLabels::Language::passwordLabels>(text, marks, from, allowed, tryAt);
        return;
    }
    std::size_t offered = from;
    const auto offerBefore = [&](std::size_t s) {
        while (next != npos && next < s) {
            const std::size_t k = next;
            offered = k + 1;
            next = names.next(k + 1);
            if (tryAt(k)) return true;
        }
        return false;
    };
    bool matched = false;
    const std::function<bool(std::size_t)> both = [&](std::size_t s) {
        if (offerBefore(s)) return matched = true;
        if (s < offered) return false;
        // A place both offer is tried once.
        if (next == s) next = names.next(s + 1);
        offered = s + 1;
        return matched = tryAt(s);
    };
    labelStarts<&PasswordLabels::Language::passwordLabels>(text, marks, from, allowed, both);
    if (!matched) offerBefore(npos);
}
/// The same, finding the text's marks itself.
void sentenceStartsAlone(std::u16string_view text, std::size_t from, const RegexStartSet& allowed, const std::function<bool(std::size_t)>& tryAt) {
    sentenceStarts(text, LabelMarks(text), from, allowed, tryAt);
}

/// The words that begin the label line rule's labels other than the table's.
constexpr std::string_view labelLineWords[] = {"secret", "client", "api", "access", "auth", "token", "private", "recovery", "backup"};

/// The line end that ends the line from `q` on where at most `most` pieces (runs of units other
/// than blanks and line ends) stand before it; the text's size where none follows them, and npos
/// where more pieces stand before it. The first 64 units are read eight at a time, and most lines
/// end or hold too many pieces in them.
std::size_t lineEndAfterPieces(std::u16string_view text, std::size_t q, std::size_t most) {
#if defined(__SSE2__)
    using namespace ASCIIRuns::detail;
    const auto bits = [](__m128i lanes) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(lanes, _mm_setzero_si128()))));
    };
    std::uint64_t separators = 0, feeds = 0;
    std::size_t read = 0;
    for (; read < 64 && q + read + 8 <= text.size(); read += 8) {
        const __m128i units = load(text.data() + q + read);
        const __m128i space = _mm_cmpeq_epi16(units, _mm_set1_epi16(u' '));
        // Every line end, and the tab, lies outside [0x0E, 0x84]: most blocks hold none, and
        // their pieces end at spaces alone.
        if (_mm_movemask_epi8(between(units, 0x0E, 0x84)) == 0xFFFF) {
            separators |= bits(space) << read;
            continue;
        }
        const __m128i feed = _mm_or_si128(_mm_or_si128(between(units, u'\n', u'\r'), _mm_cmpeq_epi16(units, _mm_set1_epi16(0x85))),
                                          between(units, 0x2028, 0x2029));
        const __m128i blank = _mm_or_si128(space, _mm_cmpeq_epi16(units, _mm_set1_epi16(u'\t')));
        feeds |= bits(feed) << read;
        separators |= bits(_mm_or_si128(feed, blank)) << read;
        if (feeds != 0) break;
    }
    if (read > 0) {
        // The units read before the first line end, and where a piece begins among them.
        const std::uint64_t before = feeds != 0 ? (feeds & (~feeds + 1)) - 1 : read == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << read) - 1;
        const std::uint64_t inPieces = ~separators & before;
        // The pieces' starts, counted in parallel within the word (the processor's own count
        // is not assumed to be there).
        std::uint64_t starts = inPieces & ~(inPieces << 1);
        starts -= (starts >> 1) & 0x5555555555555555u;
        starts = (starts & 0x3333333333333333u) + ((starts >> 2) & 0x3333333333333333u);
        starts = (starts + (starts >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
        if (static_cast<std::size_t>((starts * 0x0101010101010101u) >> 56) > most) return std::u16string_view::npos;
        if (feeds != 0) return q + static_cast<std::size_t>(std::countr_zero(feeds));
    }
#endif
    // Every unit but the blanks and line ends.
    static constexpr ASCIIRuns::CharacterClass inPiece{false, std::u16string_view(u"\x00\x08\x0E\x1F\x21\x84\x86\u2027\u202A\uFFFF", 10), u""};
    std::size_t feed = q;
    for (std::size_t pieces = 0; feed < text.size() && !endsLine(text[feed]);) {
        if (text[feed] == u' ' || text[feed] == u'\t') {
            ++feed;
            continue;
        }
        if (++pieces > most) return std::u16string_view::npos;
        feed = ASCIIRuns::runEnd(text, feed, inPiece);
    }
    return feed;
}

/// What the line after a label line's line end (at `feed`, found by `lineEndAfterPieces`) says
/// of it: a label line's value line holds one piece of at least four characters between
/// blanks (`holds`); after the piece may stand a unit that is white space by one reading and
/// not by another, and the search decides (`unsure`).
enum class ValueLine { no, holds, unsure };

/// Whether the value line whose first piece runs from `k` to `end`, then blanks and more, may open
/// with a password or PIN label written again before its value ("Pw" / "пин 黄鹤楼2024"), or a
/// reply's quote mark; the expression and its narrower decide (see `labelLineValue`). Out of line: few value lines hold
/// more than one piece.
[[gnu::noinline, gnu::cold]] ValueLine labelAgainOnValueLine(std::u16string_view text, std::size_t k, std::size_t end) {
    // A reply's quote marks or a list's dash may open the line (see `labelLinePattern`).
    if (end > k && (text[k] == u'>' || (end == k + 1 && text[k] == u'-'))) return ValueLine::unsure;
    return end > k && signedLabelTable().mayBeginAt(text, k) ? ValueLine::unsure : ValueLine::no;
}

/// The most labels alone on their lines that may stand between a label line and the line of
/// its value, one below the other ("Password" / "Пароль" / "PIN" / "4821"): the value is the last
/// one's (see `valueAfterLabelAlone`).
constexpr std::size_t mostLabelsAloneStacked = 3;

ValueLine valueLineAfter(std::u16string_view text, std::size_t feed, std::size_t labelsAlone = mostLabelsAloneStacked);

/// Whether the line [start, end) of fewer than four characters, before its line end at `feed`, may
/// be a label alone whose value line follows (see `valueAfterLabelAlone`): "PIN", "pw",
/// "密码"; below it may stand `labelsAlone` more such labels. Out of line: few lines after a label
/// line are so short.
[[gnu::noinline, gnu::cold]] ValueLine shortLabelAloneOnValueLine(std::u16string_view text, std::size_t start, std::size_t end, std::size_t feed,
                                                                  std::size_t labelsAlone) {
    if (end == start || feed >= text.size() || !signedLabelTable().mayBeginAt(text, start)) return ValueLine::no;
    return valueLineAfter(text, feed, labelsAlone) == ValueLine::no ? ValueLine::no : ValueLine::unsure;
}

ValueLine valueLineAfter(std::u16string_view text, std::size_t feed, std::size_t labelsAlone) {
    const auto blanks = [&](std::size_t k) {
        while (k < text.size() && (text[k] == u' ' || text[k] == u'\t')) ++k;
        return k;
    };
    // White space as `CaseFolding::isSpace` reads it, told in line for ASCII.
    const auto isSpace = [](char16_t c) { return c < 0x80 ? c == u' ' || (c >= u'\t' && c <= u'\r') : CaseFolding::isSpace(c); };
    // Visible ASCII, a character each unit, eight units at a time.
    static constexpr ASCIIRuns::CharacterClass visibleASCII{false, u"!~", u""};
    const std::size_t start = blanks(afterLineEnd(text, feed));
    std::size_t k = start;
    std::size_t characters = ASCIIRuns::runEnd(text, k, visibleASCII) - k;
    for (k += characters; k < text.size() && !isSpace(text[k]); ++k)
        if (!U16_IS_TRAIL(text[k])) ++characters;
    if (k < text.size() && (text[k] == 0x0B || text[k] == 0x85)) return ValueLine::unsure;
    const std::size_t next = blanks(k);
    if (next < text.size() && !endsLine(text[next])) return next > k ? labelAgainOnValueLine(text, start, k) : ValueLine::no;
    if (characters >= 4) return ValueLine::holds;
    return labelsAlone > 0 ? shortLabelAloneOnValueLine(text, start, k, next, labelsAlone - 1) : ValueLine::no;
}

/// Whether the line whose words begin at `q` may end right after its label, as a label line
/// does: before its line end (blanks, a colon and blanks aside)
/// stand at most `mostWords` words apart by blanks, and no colon (no label holds one, nor do the
/// words before it: "Password for the wifi: marigoldsky" is a label with its value, whatever the
/// next line holds).
bool fewWordsBeforeFeed(std::u16string_view text, std::size_t q, std::size_t feed, std::size_t mostWords) {
    std::size_t back = feed;
    const auto blanksBack = [&] {
        while (back > q && (text[back - 1] == u' ' || text[back - 1] == u'\t')) --back;
    };
    blanksBack();
    if (back > q && (text[back - 1] == u':' || text[back - 1] == u'\uFF1A')) --back;
    blanksBack();
    std::size_t words = 0;
    for (std::size_t k = q; k < back;) {
        ++words;
        if (words > mostWords) return false;
        for (; k < back && text[k] != u' ' && text[k] != u'\t'; ++k)
            if (text[k] == u':' || text[k] == u'\uFF1A') return false;
        while (k < back && (text[k] == u' ' || text[k] == u'\t')) ++k;
    }
    return words > 0;
}

/// Where the run of ASCII letters and digits from `p` ends. Most words are shorter than sixteen
/// units, so the run is read sixteen units at a time, packed into bytes: one block holds most
/// words and what ends them.
std::size_t wordRunEnd(std::u16string_view text, std::size_t p) {
#if defined(__SSE2__)
    using namespace ASCIIRuns::detail;
    for (; p + 16 <= text.size(); p += 16) {
        // A unit beyond ASCII packs into a byte at or above 0x80, which neither class holds.
        const __m128i units = bytes(text.data() + p);
        const __m128i in = _mm_or_si128(bytesBetween(_mm_or_si128(units, _mm_set1_epi8(0x20)), 'a', 'z'), bytesBetween(units, '0', '9'));
        if (const auto out = ~static_cast<unsigned>(_mm_movemask_epi8(in)) & 0xFFFFu; out != 0) return p + static_cast<std::size_t>(__builtin_ctz(out));
    }
#endif
    static constexpr ASCIIRuns::CharacterClass word{true, u"09", u""};
    return ASCIIRuns::runEnd(text, p, word);
}

/// The label line rule: a match starts at a line start whose line has a label after blanks and
/// at most two words (of letters and digits as the expression's class takes them, each followed
/// by blanks).
void labelLineStarts(std::u16string_view text, const LabelMarks& marks, std::size_t from, const RegexStartSet& allowed,
                     const std::function<bool(std::size_t)>& tryAt) {
    static const LabelStartTable table = [] {
        std::vector<std::string_view> words = labelsOfKind(&PasswordLabels::Language::passwordLabels);
        words.insert(words.end(), std::begin(labelLineWords), std::end(labelLineWords));
        return LabelStartTable(words);
    }();
    // The most words a label line holds: two before the label, and the label's own (three for
    // the longest of the rule's other labels).
    static const std::size_t mostWords = [] {
        std::size_t most = 3;
        for (const std::string_view label : labelsOfKind(&PasswordLabels::Language::passwordLabels))
            most = std::max(most, static_cast<std::size_t>(std::count(label.begin(), label.end(), ' ')) + 1);
        return most + 2;
    }();
    const auto blanks = [&](std::size_t q) {
        while (q < text.size() && (text[q] == u' ' || text[q] == u'\t')) ++q;
        return q;
    };
    // A label line ends with a line end: none starts after the last one.
    const std::size_t pastLineEnd = marks.pastLineEnd();
    bool shapeFirst = false;
    for (std::size_t p = allowed.next(from); p < pastLineEnd; p = allowed.next(p + 1)) {
        if (p > 0 && !endsLine(text[p - 1])) {
            // On to the next line's start: the loop goes on after the line end.
            p = lineEnd(text, p);
            continue;
        }
        // A label line holds a label among its first words, and at most a piece more than
        // `mostWords` words (a colon) before its line end, which are
        // counted only so far. Most lines hold no label's first letters, which are ruled out
        // sooner; once a line with a label held too many pieces, the pieces are counted first.
        // The line after it is asked before the words as well.
        const std::size_t first = blanks(p);
        std::size_t feed = shapeFirst ? lineEndAfterPieces(text, first, mostWords + 1) : text.size();
        ValueLine value = ValueLine::no;
        if (shapeFirst) {
            if (feed >= text.size()) continue;
            value = valueLineAfter(text, feed);
            if (value == ValueLine::no) continue;
        }
        bool may = false;
        std::size_t q = first;
        // The units read so far on this line (blanks, letters and digits, a colon) end none:
        // its end is looked for from the last of them on.
        std::size_t read = first;
        for (int words = 0; words <= 2 && q < text.size() && !may; ++words) {
            // The expression's [A-Za-z0-9] takes, beyond ASCII, the long s and the Kelvin sign.
            std::size_t end = wordRunEnd(text, q);
            while (end < text.size() && text[end] >= 0x80 && alphanumerics().contains(text[end])) end = wordRunEnd(text, end + 1);
            read = end;
            if (end < text.size() && text[end] == u':') {
                // No label holds a colon: one that begins in the run ends at the colon after
                // it, and only blanks may stand between the colon and the line's end. Past a
                // colon no word follows, so the line is ruled out without the labels' table
                // where more than blanks follow it.
                const std::size_t after = blanks(end + 1);
                read = after;
                if (after < text.size() && endsLine(text[after])) may = table.mayBeginAt(text, q);
                break;
            }
            may = table.mayBeginAt(text, q);
            if (end == q || end >= text.size() || (text[end] != u' ' && text[end] != u'\t')) break;
            q = blanks(end);
            read = q;
        }
        // No line starts before this line's end: the loop goes on after it.
        if (!may) {
            p = lineEnd(text, read);
            continue;
        }
        if (!shapeFirst) {
            feed = lineEndAfterPieces(text, first, mostWords + 1);
            shapeFirst = feed == std::u16string_view::npos;
            if (feed < text.size()) value = valueLineAfter(text, feed);
        }
        // The line's own shape first: the next line may open with a label of its own ("unsure")
        // in a list of labelled values, each of which would otherwise go to the expression.
        if (value != ValueLine::no && fewWordsBeforeFeed(text, first, feed, mostWords) && tryAt(p)) return;
    }
}

void labelLineStartsAlone(std::u16string_view text, std::size_t from, const RegexStartSet& allowed,
                          const std::function<bool(std::size_t)>& tryAt) {
    labelLineStarts(text, LabelMarks(text), from, allowed, tryAt);
}

/// A PIN of 4 to 8 digits after its label, a joining word, particle, colon, equals or number sign,
/// or a sign of code written with two marks (":=", "=>"), where the label is no word of a name
/// in code glued after a small letter with its capital ("hidePin := 3600" sets a count); or after
/// a qualifier of the label (`qualifiers`, see below). Without them, the expression's wider
/// form that the gate's scan looks for, which only a text too full of pieces to follow asks
/// (elsewhere the walk reads the qualifier where the label stands).
std::string pinExpression(bool qualifiers) {
    const LabelWords words = labelWords(&PasswordLabels::Language::pinLabels);
    // A guillemet with blanks inside, as French writes it ("« 4711 »"): spaces, and the
    // no-break ones French puts there (written out, which the gate reads).
    const std::string quote = "(?:(?:«|‹)(?:[ \\t]|\u00A0|\u202F|\u2009)+|" + pinQuote() + ")?";
    // An arrow after a name of code stands before a count (see `codeNameBehind`).
    const std::string arrow = "(?:" + std::string(arrows) + ")(?<!" + std::string(codeNameBehind) + "[ \\t]{0,4}(?:" + std::string(arrows) + "))";
    // The ways from the label to its value: a joining word or an arrow, a particle, a sign.
    const std::string ways = "\\s+(?:" + alternativesOf(words.copulas) + "|" + arrow + ")\\s*" + std::string(colon) + "?|\\s*(?:" +
                             alternativesOf(words.particles) + ")\\s*" + std::string(colon) + "?|\\s*(?:" + std::string(colon) + "|=|#|" + pinCodeSign() + ")";
    const std::string value = "\\s*" + quote + "(\\d{4,8})(?![0-9A-Za-z_]|[\\-./]\\d{1,2}[\\-./]\\d)";
    if (!qualifiers) {
        // The scan's qualifiers: a bracket or a tie word after the label, and the rest of its
        // line before the value (a colon may stand on the next one). Looking for more of the
        // qualifier makes the scan dearer; the fullwidth bracket has a byte of its own to the
        // scan, where every other character beyond ASCII is one and the same.
        const std::string restOfLine = "[^\\n]*?(?:\\s*" + std::string(colon) + ")?";
        return "(?i)" + labelsExpression(words) + "(?:" + ways + "|[ \\t]*(?:\\(|\\[|（)" + restOfLine + "|" + tieWord() + restOfLine + ")" + value;
    }
    // A qualifier on the label's line before the sign or the joining word: words in brackets,
    // glued or after blanks ("PIN (card):", "PIN[Karte]:"), or a word that ties it to the label
    // and up to three more ("PIN for the card:", "The PIN for the card is …"); its sign may be
    // one of code (":=", "=>", an arrow). A name of code that ends with the label takes none
    // ("hidePin(x) -> 3600" is a call). The value is four
    // to eight digits alone, as after the label itself.
    const std::string qualified = "(?<!" + std::string(codeNameBehind) + ")(?:[ \\t]*(?:\\((?!\\[?REDACTED\\b)[^()\\[\\]\\v:=]{1,40}\\)|\\[(?!REDACTED\\b)[^()\\[\\]\\v:=]{1,40}\\]|（[^()\\[\\]\\v:=]{1,40}?）)|" +
                                  tieWord() + std::string(qualifierWord) + "{1,3})(?:[ \\t]*(?:" + pinCodeSign() + "|" + arrow + "|" + std::string(colon) + "|=)|[ \\t]+(?:" +
                                  alternativesOf(words.copulas) + ")(?=\\s|" + std::string(colon) + ")\\s*" + std::string(colon) + "?)";
    return "(?i)" + labelsExpression(words) + "(?:" + ways + "|" + qualified + ")" + value;
}

std::string pinPattern() { return pinExpression(true); }

/// The table's labels that a label line, then a line holding nothing but the value, may have:
/// those that begin with two letters of ASCII, since the words before a label on its line are
/// found only from a piece of such letters after them.
std::vector<std::string_view> labelLineTableLabels() {
    const LabelWords words = labelWords(&PasswordLabels::Language::passwordLabels);
    std::vector<std::string_view> labels;
    const auto asciiStart = [](std::string_view label) {
        return label.size() >= 2 && static_cast<unsigned char>(label[0]) < 0x80 && static_cast<unsigned char>(label[1]) < 0x80;
    };
    for (const std::string_view label : words.apart)
        if (asciiStart(label)) labels.push_back(label);
    for (const std::string_view label : words.glued)
        if (asciiStart(label)) labels.push_back(label);
    return labels;
}

/// The label line rule's labels as words its matches hold: those of the table, and the first
/// words of its others.
std::vector<std::string_view> labelLineLabels() {
    std::vector<std::string_view> labels = labelLineTableLabels();
    labels.insert(labels.end(), std::begin(labelLineWords), std::end(labelLineWords));
    return labels;
}

/// The label line rule: its labels, blanks and an optional colon ending a line, and the value.
std::string labelLinePattern() {
    const LabelWords words = labelWords(&PasswordLabels::Language::passwordLabels);
    const std::vector<std::string_view> labels = labelLineTableLabels();
    return R"re((?im)^[ \t]*(?:[A-Za-z0-9]+[ \t]+){0,2}(?:)re" + alternativesOf(labels, "[ \\t]+") +
           R"re(|secret(?:[ \t]+(?:access[ \t]+)?key)?|client[ \t]+secret|api[ \t]+(?:key|token|secret)|access[ \t]+(?:key|token)|auth[ \t]+token|token|private[ \t]+key|recovery[ \t]+codes?|backup[ \t]+codes?)[ \t]*)re" +
           std::string(colon) + R"re(?[ \t]*(?:\r\n|\v)[ \t]*)re" + notOrdinary(words) +
           // A label with its sign is the next line's own (see `labelOnLaterLineAt`), and a
           // password or secret label with its sign and a value of its own no value (see
           // `labelWithItsSign`).
           "(?!" + laterLineLabel() + ")(?!" + labelWithItsSign() + ")" +
           // Nor is a label alone on the next line, in any case: that line is a label line of
           // its own, whose value, if any, is on the line after it ("Passphrase" / "PARolA" / "x"),
           // and which `labelLineValue` reads where a line follows that is no marker.
           "(?!(?:" + alternativesByFirstCharacter(signedLabelWords(), "[ \\t]+") +
           R"re()[ \t]*$(?!(?:\r\n|\v)[ \t]*(?!\[?REDACTED\b)(?!\S*\[REDACTED:)\S)))re" +
           // The value alone; or a reply's quote marks, a list's dash, or a password or PIN label
           // written again, and one word to the line's end: the value is read after the first;
           // or such a label alone (see `labelLineValue`).
           R"re(((?!\[?REDACTED\b)(?!\S*\[REDACTED:)(?=[^\s]{4,}[ \t]*$|(?:(?:>[ \t]*)+|-[ \t]+|(?:)re" +
           alternativesOf(signedLabelWords(), "[ \\t]+") + R"re()[ \t]+)[^\s]+[ \t]*$|(?:)re" +
           alternativesByFirstCharacter(signedLabelWords(), "[ \\t]+") + R"re()[ \t]*$)[^\s]+))re";
}

/// Whether a character belongs to a script written without spaces between words, or is its
/// punctuation: a value typed after a label in such a text ends before it.
bool endsTypedValue(char16_t c) {
    return (c >= 0x0900 && c <= 0x097F) ||  // Devanagari
           (c >= 0x1100 && c <= 0x11FF) ||  // Hangul jamo
           (c >= 0x3000 && c <= 0x30FF) ||  // CJK punctuation, kana
           (c >= 0x3130 && c <= 0x318F) ||  // Hangul compatibility jamo
           (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||  // Han
           (c >= 0xAC00 && c <= 0xD7AF) ||                                                                  // Hangul
           (c >= 0xD840 && c <= 0xD87F) ||  // Han beyond the first plane
           (c >= 0xFF01 && c <= 0xFF0F) || (c >= 0xFF1A && c <= 0xFF20) || (c >= 0xFF3B && c <= 0xFF40) ||
           (c >= 0xFF5B && c <= 0xFF65);  // full-width and half-width punctuation
}

/// A password value ends where text of such a script begins ("natsu2024です"); what is left of
/// it must still be three characters long.
RedactionParts typedValue(std::u16string_view text, std::size_t from, std::size_t to) {
    // No character below Devanagari ends one: those are passed over eight at a time.
    static constexpr ASCIIRuns::CharacterClass before{false, std::u16string_view(u"\x00\u08FF", 2), u""};
    std::size_t end = ASCIIRuns::runEnd(text.substr(0, to), from, before);
    while (end < to && !endsTypedValue(text[end])) ++end;
    if (end == to) return {to, {}};
    if (end - from < 3) return {to, {}, true};
    return {to, {{from, end - from}}};
}

bool looksMadeUpAt(std::u16string_view text, std::size_t k, std::size_t to);

/// A value alone on its line after a label line, typed (see `typedValue`); one that opens with
/// letters of a script written without spaces and ends in units of another is the whole piece
/// where it looks made up ("黄鹤楼2024", "さくら2025"): nothing before it on its line is a label's.
/// One that ends in such letters is a phrase ("至少8位", at least eight characters).
RedactionParts typedLineValue(std::u16string_view text, std::size_t from, std::size_t to) {
    RedactionParts own = typedValue(text, from, to);
    if (!own.refused || !endsTypedValue(text[from]) || endsTypedValue(text[to - 1])) return own;
    for (std::size_t k = from; k < to; ++k)
        if (looksMadeUpAt(text, k, to)) return {to, {{from, to - from}}};
    return own;
}

/// A label line's value line whose first word [from, to) has blanks and more after it: a reply's
/// quote marks or a list's dash and one word, the value ("> さくら2025", "- lighthouse"); a password
/// or PIN label whole, blanks and one word that looks made up, no hint nor ordinary value ("PW" /
/// "пин 黄鹤楼2024", "Passwort" / "Pin Kx9#mP2q"), which is the value. Any other such line is none
/// ("Password" / "Forgot your password?", "Passwort" / "PIN vergessen", "> see below").
[[gnu::noinline, gnu::cold]] RedactionParts valueAfterFirstWordOnValueLine(std::u16string_view text, std::size_t from, std::size_t to) {
    const auto isBlank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    std::size_t v = to;
    while (v < text.size() && isBlank(text[v])) ++v;
    std::size_t end = v;
    while (end < text.size() && u_isUWhiteSpace(text[end]) == 0) ++end;
    std::size_t rest = end;
    while (rest < text.size() && isBlank(text[rest])) ++rest;
    // Blanks alone to the line's end: the word is the value alone.
    if (v == end) return typedLineValue(text, from, to);
    const auto isLineBreak = [](char16_t c) { return (c >= u'\n' && c <= u'\r') || c == u'\u0085' || c == u'\u2028' || c == u'\u2029'; };
    bool oneWord = rest == text.size() || isLineBreak(text[rest]);
    const auto marked = [&](std::size_t at) {
        for (std::size_t k = at; k + 10 <= end; ++k)
            if (text.substr(k, 10) == u"[REDACTED:") return true;
        return false;
    };
    bool quoted = true;
    for (std::size_t k = from; k < to && quoted; ++k) quoted = text[k] == u'>';
    if (quoted || (to == from + 1 && text[from] == u'-')) {
        // A quote of a quote: its marks are passed over too ("> > x").
        for (bool marks = quoted && !oneWord; marks;) {
            for (std::size_t k = v; k < end && marks; ++k) marks = text[k] == u'>';
            if (!marks) break;
            v = rest;
            end = v;
            while (end < text.size() && u_isUWhiteSpace(text[end]) == 0) ++end;
            rest = end;
            while (rest < text.size() && isBlank(text[rest])) ++rest;
            if (v == end) return {end, {}, true};
            oneWord = rest == text.size() || isLineBreak(text[rest]);
            marks = !oneWord;
        }
        if (!oneWord || charactersUpTo(text, v, end, 4) < 4 || marked(v) || !passwordValueAfterAssignmentMayStand(text, v, nullptr)) return {end, {}, true};
        // A word with a sign inside is a label of the quoted line with its own value
        // ("> PIN：mot2passe").
        for (std::size_t k = v + 1; k + 1 < end; ++k)
            if (text[k] == u':' || text[k] == u'=' || text[k] == u'\uFF1A') return {end, {}, true};
        RedactionParts own = typedLineValue(text, v, end);
        if (own.refused) return {end, {}, true};
        if (own.parts.empty()) own.parts = {{v, end - v}};
        own.end = std::max(own.end, end);
        return own;
    }
    // A label of several words ends later on the line: the value is the line's last word.
    if (!oneWord) {
        for (std::size_t k = rest; k < text.size() && !isLineBreak(text[k]);) {
            v = k;
            while (k < text.size() && u_isUWhiteSpace(text[k]) == 0) ++k;
            end = k;
            while (k < text.size() && !isLineBreak(text[k]) && u_isUWhiteSpace(text[k]) != 0) ++k;
        }
    }
    bool label = false;
    std::size_t scratch = 0;
    signedLabelTable().endsAt(
        text, from,
        [&](std::size_t e) {
            if (e >= v || !isBlank(text[e])) return false;
            std::size_t k = e;
            while (k < v && isBlank(text[k])) ++k;
            return label = k == v;
        },
        scratch);
    if (!label || charactersUpTo(text, v, end, 3) < 3 || marked(v) || !passwordValueAfterAssignmentMayStand(text, v, nullptr)) return {end, {}, true};
    bool madeUp = false;
    for (std::size_t k = v; k < end && !madeUp; ++k) madeUp = looksMadeUpAt(text, k, end);
    if (!madeUp) return {end, {}, true};
    RedactionParts own = typedLineValue(text, v, end);
    if (own.refused) return {end, {}, true};
    if (own.parts.empty()) own.parts = {{v, end - v}};
    own.end = std::max(own.end, end);
    return own;
}

RedactionParts valueOnLabelLinesValueLine(std::u16string_view text, std::size_t from, std::size_t to);

/// The label alone on the line [from, …) that ends at `lineEnd`, after a label line: a password,
/// PIN or key label (`other`, any label but a PIN's alone), or a PIN's label, whole or as the last
/// word after a hyphen (`compound`: "Kennwort-PIN"); or a password's label as such a last word
/// (`other` and `compound`: "WLAN-Passwort"), which may as well be a password that ends in a label
/// word. None where the line holds no such label.
struct LabelAlone {
    bool pin = false, other = false, compound = false;
};
/// The expression `labelAloneAt` reads a line with; compiled at launch with the rules' own.
const Regex& labelAloneExpression() {
    static const Regex alone = [] {
        std::vector<std::string_view> pins, passwords;
        for (const PasswordLabels::Language& language : PasswordLabels::languages()) {
            pins.insert(pins.end(), language.pinLabels.begin(), language.pinLabels.end());
            passwords.insert(passwords.end(), language.passwordLabels.begin(), language.passwordLabels.end());
        }
        // A word that labels a password in one language and a PIN in another ("密码") takes any value.
        std::vector<std::string_view> others = signedLabelWords();
        std::erase_if(others, [&](std::string_view word) {
            return std::find(pins.begin(), pins.end(), word) != pins.end() && std::find(passwords.begin(), passwords.end(), word) == passwords.end();
        });
        // A PIN label whole ("il-pin") before one after a word and a hyphen ("Kennwort-PIN"), and
        // a password's label after one ("WLAN-Passwort") last.
        const std::string pinLabels = alternativesByFirstCharacter(pins, "[ \\t]+");
        return Regex("(?i)(?:(" + alternativesByFirstCharacter(others, "[ \\t]+") + ")|(?:" + pinLabels + R"re()|([^\W_]+-)(?:)re" +
                     pinLabels + R"re()|([^\W_]+-)(?:)re" + alternativesByFirstCharacter(passwords, "[ \\t]+") + R"re())[ \t]*$)re");
    }();
    return alone;
}

[[gnu::noinline, gnu::cold]] LabelAlone labelAloneAt(std::u16string_view text, std::size_t from, std::size_t lineEnd) {
    const Regex& alone = labelAloneExpression();
    LabelAlone out;
    const RegexHint here = [from](std::u16string_view, std::size_t goesOn, const RegexStartSet&, const std::function<bool(std::size_t)>& tryAt) {
        if (goesOn <= from) tryAt(from);
    };
    const std::vector<RegexMatch> found = alone.matches(text.substr(0, lineEnd), here);
    if (found.empty() || found.front().range()->location != from) return out;
    if (found.front().utf16[3].has_value()) {
        out.other = out.compound = true;
        return out;
    }
    out.other = found.front().utf16[1].has_value();
    out.pin = !out.other;
    out.compound = out.pin && found.front().utf16[2].has_value();
    return out;
}

/// A label line's value line that is a label alone (see `labelLinePattern`): the value is on the
/// line after it, a PIN's 4 to 8 digits alone; a hint or an ordinary value there is none, nor is
/// the label (the first label line has no value). A label of a word of its own before a PIN's
/// label ("Kennwort-PIN") is the first line's value but before digits or the marker that hides
/// them. Labels alone on the lines below it, up to `mostLabelsAloneStacked` of them in all, are
/// read so too, and the value is the last one's ("Password" / "Пароль" / "PIN" / "4821"). None
/// where the value line is no label alone: it is read as a value.
std::optional<RedactionParts> valueAfterLabelAlone(std::u16string_view text, std::size_t from, std::size_t to) {
    std::size_t feed = lineEnd(text, to);
    if (feed >= text.size()) return std::nullopt;
    // A label alone on the line from `start` to its end at `end`, before a further line.
    const auto aloneAt = [&](std::size_t start, std::size_t wordEnd, std::size_t end) {
        bool hyphen = false;
        for (std::size_t k = start; k < wordEnd && !hyphen; ++k) hyphen = text[k] == u'-';
        if (end >= text.size() || (!hyphen && !signedLabelTable().mayBeginAt(text, start))) return LabelAlone{};
        return labelAloneAt(text, start, end);
    };
    LabelAlone label = aloneAt(from, to, feed);
    if (!label.pin && !label.other) return std::nullopt;
    for (std::size_t stacked = 1; stacked < mostLabelsAloneStacked; ++stacked) {
        std::size_t start = afterLineEnd(text, feed);
        while (start < text.size() && (text[start] == u' ' || text[start] == u'\t')) ++start;
        std::size_t wordEnd = start;
        while (wordEnd < text.size() && u_isUWhiteSpace(text[wordEnd]) == 0) ++wordEnd;
        if (wordEnd == start) break;
        const std::size_t end = lineEnd(text, wordEnd);
        const LabelAlone below = aloneAt(start, wordEnd, end);
        if (!below.pin && !below.other) break;
        label = below;
        feed = end;
    }
    std::size_t v = afterLineEnd(text, feed);
    while (v < text.size() && (text[v] == u' ' || text[v] == u'\t')) ++v;
    std::size_t end = v;
    while (end < text.size() && u_isUWhiteSpace(text[end]) == 0) ++end;
    std::size_t rest = end;
    while (rest < text.size() && (text[rest] == u' ' || text[rest] == u'\t')) ++rest;
    const bool alone = rest == text.size() || endsLine(text[rest]);
    const bool marker = text.substr(v, 9) == u"[REDACTED" || text.substr(v, 10) == u"[[REDACTED";
    if (label.pin) {
        bool digits = alone && end - v >= 4 && end - v <= 8;
        for (std::size_t k = v; k < end && digits; ++k) digits = text[k] >= u'0' && text[k] <= u'9';
        if (digits) return RedactionParts{end, {{v, end - v}}};
        if (label.compound && !marker) return std::nullopt;
        return RedactionParts{to, {}, true};
    }
    // A password's label after a word and a hyphen is a label only where the line after it holds
    // a value that looks made up ("Password" / "WLAN-Passwort" / "Sommer2024"); before anything
    // else it may be the value itself, a password that ends in a label word, and is read as one.
    if (label.compound && !marker) {
        bool madeUp = false;
        for (std::size_t k = v; k < end && !madeUp; ++k) madeUp = looksMadeUpAt(text, k, end);
        if (!madeUp || !alone) return std::nullopt;
    }
    if (v == end || marker || charactersUpTo(text, v, end, 4) < 4) return RedactionParts{to, {}, true};
    // A label with its sign opens a line of its own ("User: bob", "PIN：4821").
    for (std::size_t k = v + 1; k < end; ++k)
        if (text[k] == u':' || text[k] == u'=' || text[k] == u'\uFF1A') return RedactionParts{to, {}, true};
    RedactionParts own = valueOnLabelLinesValueLine(text, v, end);
    if (own.refused) return RedactionParts{to, {}, true};
    // No parts: the value whole (not the label, which the match's group holds).
    if (own.parts.empty()) own.parts = {{v, end - v}};
    own.end = std::max(own.end, end);
    return own;
}

/// The label line rule's value: one word, typed (see `typedLineValue`), no hint nor ordinary value;
/// or a first word with more after it on its line (see `valueAfterFirstWordOnValueLine`); or the
/// value after a label alone on the value line (see `valueAfterLabelAlone`).
RedactionParts labelLineValue(std::u16string_view text, std::size_t from, std::size_t to) {
    if (std::optional<RedactionParts> own = valueAfterLabelAlone(text, from, to)) return *std::move(own);
    return valueOnLabelLinesValueLine(text, from, to);
}

RedactionParts valueOnLabelLinesValueLine(std::u16string_view text, std::size_t from, std::size_t to) {
    if (to < text.size() && (text[to] == u' ' || text[to] == u'\t')) return valueAfterFirstWordOnValueLine(text, from, to);
    // An ordinary value alone on the line is none, as after a sign ("Password" / "true",
    // "2027-01-15", "12.50"). The value ends its line; where a line end other than a line feed or
    // carriage return follows it (which the hint's reading does not take for one), the text is
    // read as ending there.
    const std::u16string_view line = to < text.size() && text[to] != u'\n' && text[to] != u'\r' ? text.substr(0, to) : text;
    if (!passwordValueAfterAssignmentMayStand(line, from, nullptr)) return {to, {}, true};
    return typedLineValue(text, from, to);
}

/// A password or secret value whose run holds a label glued to it that its own rule reads with a
/// value of its own, as `labelWithItsSign` reads it: with its sign ("Password: Hunter2024xPassword:
/// Sommer2024", "mClave：żółw2023"), a qualifier and a sign, blanks and a joining word or a dash
/// ("S3cr3t!Parola — Leto2026", "xPasswort für den Router: Sommer2024"). The value ends where
/// that label begins, at a word's start or a capital after a small letter or a digit
/// ("Sommer2024Password = x"), or before a small letter after another capital ("ñandú77XApiKey =
/// x"), and the label is read
/// with its own once the value is replaced. Any other value is left whole, and so is one with
/// white space in it (a quoted one) unless its run ends in the label's sign.
RedactionParts gluedLabelCutIn(std::u16string_view text, std::size_t from, std::size_t to);

/// Whether the value [from, to) holds no place where such a label begins:
/// small letters (of ASCII and of Latin-1) and digits after a first unit of ASCII that is no
/// blank hold no start (after a mark alone no value stands before the label; no script changes
/// between them), nor do marks of ASCII but the key signs that end them, as no letter follows
/// ("Sommer2024!"). Most values are told so eight units at a time ("Hunter2024x", "sonnenblümchen");
/// every unit of such a value lies below U+0100. The value lies inside the text and is two units
/// long at least.
/// What `holdsNoGluedLabelStart` reads of a value: no start, and no mark of ASCII after its
/// letters (`none`), or marks of ASCII after them (`noneAfterMarks`), or a start may stand in it.
enum class GluedStart { none, noneAfterMarks, may };
[[gnu::always_inline]] inline GluedStart gluedStartIn(std::u16string_view text, std::size_t from, std::size_t to) {
    static constexpr ASCIIRuns::CharacterClass noStart{false, u"09az", u"_"};
    static constexpr ASCIIRuns::CharacterClass noStartToLatin1{false, u"09az\u00DF\u00F6\u00F8\u00FF", u"_"};
    static constexpr ASCIIRuns::CharacterClass endingMark{false, u"!/;<>@[^{~", u"`"};
    const char16_t first = text[from];
    if (first >= 0x80 || first == u' ' || (first >= u'\t' && first <= u'\r')) return GluedStart::may;
    const std::u16string_view value = text.substr(0, to);
    // Most values are of ASCII, told with the fewest tests; the rest is read on from where they stop.
    std::size_t run = ASCIIRuns::runEnd(value, from + 1, noStart);
    if (run == to) return GluedStart::none;
    run = ASCIIRuns::runEnd(value, run, noStartToLatin1);
    if (run == to) return GluedStart::none;
    return ASCIIRuns::runEnd(value, run, endingMark) == to ? GluedStart::noneAfterMarks : GluedStart::may;
}
[[gnu::always_inline]] inline bool holdsNoGluedLabelStart(std::u16string_view text, std::size_t from, std::size_t to) {
    return gluedStartIn(text, from, to) != GluedStart::may;
}

/// Where a label may begin after a PIN label's reading [p, readEnd) with its digits: the first
/// letter after the digits and up to three marks (a closing quote, a separator); npos where the
/// label at `p` is no PIN label, or no letter follows so. Out of line: read only where a value is cut.
[[gnu::noinline, gnu::cold]] std::size_t afterGluedPinAt(std::u16string_view text, std::size_t p, std::size_t readEnd) {
    if (readEnd <= p || readEnd >= text.size() || !hint::isDigit(text[readEnd - 1])) return std::string_view::npos;
    bool pin = false;
    std::size_t scratch = 0;
    labelTableOf<&PasswordLabels::Language::pinLabels>().endsAt(
        text, p,
        [&](std::size_t e) {
            while (e < readEnd && isExpressionBlank(text[e])) ++e;
            return pin = e < readEnd && isKeySign(text[e]);
        },
        scratch);
    if (!pin) return std::string_view::npos;
    for (std::size_t k = readEnd; k < text.size() && k < readEnd + 4; ++k) {
        const char16_t c = text[k];
        if (U16_IS_SURROGATE(c) || u_isUWhiteSpace(c) != 0 || hint::isDigit(c) || c == u'_') return std::string_view::npos;
        if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) != 0) return k > readEnd ? k : std::string_view::npos;
    }
    return std::string_view::npos;
}

/// Where the first straight quote after `p` on its line stands, where a sign of a label (":",
/// "=", "：") stands right before it and the quote opens more of the line; npos where none does.
/// Out of line: asked only where a label read in a value has no value by its reading.
[[gnu::noinline, gnu::cold]] std::size_t signedQuoteAfter(std::u16string_view text, std::size_t p) {
    for (std::size_t k = p + 1; k < text.size() && k - p < 256 && !endsLine(text[k]); ++k) {
        if (text[k] != u'\'' && text[k] != u'"') continue;
        if (!isKeySign(text[k - 1]) || k + 1 >= text.size() || endsLine(text[k + 1])) return std::u16string_view::npos;
        return k;
    }
    return std::u16string_view::npos;
}

/// Whether `close` closes a value that `open` opens, of the pairs beyond ASCII ("「…」", "『…』",
/// "“…”", "„…“", "‘…’", "«…»", "‹…›").
constexpr bool closesQuoteBeyondASCII(char16_t open, char16_t close) {
    switch (open) {
    case u'\u300C': return close == u'\u300D';
    case u'\u300E': return close == u'\u300F';
    case u'\u201C': return close == u'\u201D';
    case u'\u201E': return close == u'\u201C' || close == u'\u201D';
    case u'\u2018': return close == u'\u2019';
    case u'\u00AB': return close == u'\u00BB';
    case u'\u2039': return close == u'\u203A';
    default: return false;
    }
}

/// Where a label at `p` ends at the sign (perhaps ":=" or "=>") that ends a run [.., to) and a
/// straight quote right after the sign opens a value that closes on the line ("Qwerty!234%PWD='Zx!9qq7w'"):
/// past that closing quote. The run ends at the quote, so the label's reading with its sign
/// glued to the label leaves the label inside the value before, and its value to none; its own
/// rule reads it once the value before is replaced. npos where it is not so. Out of line: asked
/// only where a label glued to its sign is read with no value.
[[gnu::noinline, gnu::cold]] std::size_t quotedValueAfterGluedSign(std::u16string_view text, std::size_t p, std::size_t to) {
    constexpr std::size_t none = std::u16string_view::npos;
    if (to >= text.size() || to - p < 2 || (text[to] != u'\'' && text[to] != u'"')) return none;
    // The sign, perhaps of two marks (":=", "=>").
    std::size_t sign = to - 1;
    if (text[sign] == u'>') {
        if (text[sign - 1] != u'=') return none;
        --sign;
    } else if (text[sign] == u'=' && (text[sign - 1] == u':' || text[sign - 1] == u'\uFF1A')) {
        --sign;
    }
    if (!isKeySign(text[sign])) return none;
    std::size_t close = to + 1;
    while (close < text.size() && close - to < 256 && text[close] != text[to] && !endsLine(text[close])) ++close;
    if (close >= text.size() || text[close] != text[to] || close == to + 1) return none;
    bool atSign = false;
    std::size_t scratch = 0;
    signedLabelTable().endsAt(text, p, [&](std::size_t e) { return atSign = e == sign; }, scratch);
    return atSign ? close + 1 : none;
}

/// Whether [from, to) holds a label's sign right after a letter or digit of a word, or after ")",
/// with a bare value glued to it, a letter or digit right after the sign ("Pin-code:8802]",
/// "pw(1)=x7"); not a value in quotes after it ("κωδικός：«…»").
bool bareLabelledValueIn(std::u16string_view text, std::size_t from, std::size_t to) {
    for (std::size_t k = from + 1; k + 1 < to; ++k) {
        if (!isKeySign(text[k]) || !(isLetterOrDigitUnit(text[k - 1]) || text[k - 1] == u')')) continue;
        std::size_t v = k + 1;
        if (v + 1 < to && (text[v] == u'=' || text[v] == u'>')) ++v;
        if (isLetterOrDigitUnit(text[v])) return true;
    }
    return false;
}

RedactionParts gluedLabelCut(std::u16string_view text, std::size_t from, std::size_t to) {
    if (to - from < 2 || to > text.size() || holdsNoGluedLabelStart(text, from, to)) return {to, {}};
    return gluedLabelCutIn(text, from, to);
}

/// The same, read where a label may begin in the value. Out of line: most values are told above.
/// The expression `gluedLabelCutIn` reads a label and its sign with; compiled at launch with the
/// rules' own.
const Regex& gluedLabelReading() {
    static const Regex reading("(?i)" + labelWithItsSign());
    return reading;
}

[[gnu::noinline]] RedactionParts gluedLabelCutIn(std::u16string_view text, std::size_t from, std::size_t to) {
    // What a unit of ASCII is to a label's start: a mark before it, a small letter before a
    // capital, a letter or digit it opens with, white space.
    enum : std::uint8_t { mark, lower, upper, digit, connector, blank };
    static constexpr std::array<std::uint8_t, 0x80> classes = [] {
        std::array<std::uint8_t, 0x80> out{};
        for (char16_t c = u'a'; c <= u'z'; ++c) out[c] = lower;
        for (char16_t c = u'A'; c <= u'Z'; ++c) out[c] = upper;
        for (char16_t c = u'0'; c <= u'9'; ++c) out[c] = digit;
        out[u'_'] = connector;
        for (const char16_t c : std::u16string_view(u" \t\n\v\f\r")) out[c] = blank;
        return out;
    }();
    const auto isBlankBeyond = [](char16_t c) {
        return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
               c == 0x205F || c == 0x3000;
    };
    // Whether a unit that is no surrogate is alphabetic: below the end of Cyrillic, where most
    // values beyond ASCII are written, as the table of them asked once says.
    static const std::array<bool, 0x530> alphabeticBelow = [] {
        std::array<bool, 0x530> out{};
        for (char16_t c = 0; c < out.size(); ++c) out[c] = u_hasBinaryProperty(c, UCHAR_ALPHABETIC) != 0;
        return out;
    }();
    const auto isAlphabetic = [](char16_t c) { return c < alphabeticBelow.size() ? alphabeticBelow[c] : u_hasBinaryProperty(c, UCHAR_ALPHABETIC) != 0; };
    const auto isLetterBeyondLatin = [&](char16_t c) { return c >= 0x0370 && !U16_IS_SURROGATE(c) && isAlphabetic(c); };
    // A mark or an invisible separator beyond ASCII ("：", "•", a zero-width space): the value ends
    // before it, as a typed value ends before such punctuation.
    const auto isMarkBeyond = [&](char16_t c) {
        if (c < 0x80 || U16_IS_SURROGATE(c) || isAlphabetic(c)) return false;
        const int8_t type = u_charType(c);
        return type != U_NON_SPACING_MARK && type != U_ENCLOSING_MARK && type != U_COMBINING_SPACING_MARK && type != U_DECIMAL_DIGIT_NUMBER;
    };
    // A label begins at a word's first unit after a mark or white space, at a capital after a
    // small letter or a digit, or before a small letter after another capital ("XApiKey"), or where the script changes between Latin and another (a Greek, Cyrillic or
    // Han label glued to letters or digits of ASCII, or the other way round).
    const auto startsAt = [&](std::size_t p) {
        const char16_t before = text[p - 1];
        const char16_t c = text[p];
        if (before < 0x80) {
            const std::uint8_t b = classes[before];
            if (c < 0x80) {
                const std::uint8_t k = classes[c];
                return k != mark && k != blank &&
                       (b == mark || b == blank || ((b == lower || b == digit) && k == upper) ||
                        (b == upper && k == upper && p + 1 < text.size() && text[p + 1] < 0x80 && classes[text[p + 1]] == lower));
            }
            return b == mark || b == blank || (b != connector && isLetterBeyondLatin(c));
        }
        if (c >= 0x80 ? U16_IS_SURROGATE(c) || !isAlphabetic(c) : classes[c] == mark || classes[c] == blank) return false;
        return (c < 0x80 && classes[c] != connector && isLetterBeyondLatin(before)) || isMarkBeyond(before);
    };
    // A value with white space in it (a quoted one) is cut only where its run ends in the
    // label's sign.
    bool bare = true;
    std::size_t first = to;
    for (std::size_t p = from; p < to && (bare || first == to); ++p) {
        const char16_t c = text[p];
        if (c < 0x80 ? classes[c] == blank : isBlankBeyond(c)) bare = false;
        if (first == to && p > from && startsAt(p)) first = p;
    }
    const char16_t sign = text[to - 1];
    const bool endsInSign = isKeySign(sign);
    // A bare run that ends in the sign may hold the label glued to any unit: the label ends at
    // the sign ("épwd: sonnenblumen").
    const bool anywhere = bare && endsInSign;
    if (anywhere) first = from + 1;
    if (first == to || (!bare && !endsInSign)) return {to, {}};
    const LabelStartTable& table = signedLabelTable();
    const Regex& reading = gluedLabelReading();
    for (std::size_t p = first; p < to; ++p) {
        const bool starts = p == first ? !anywhere || startsAt(p) : startsAt(p);
        if (!starts && (!anywhere || U16_IS_TRAIL(text[p]))) continue;
        // A label of the words from here (up to the sign that ends the run, where the value is
        // quoted or no label may begin here), and its reading there with a value.
        std::size_t scratch = 0;
        bool ends = false;
        const LabelStartTable::Found walked =
            table.endsAt(text, p, [&](std::size_t e) { return ends = (bare && starts) || e == to - 1; }, scratch);
        if (!ends && !(bare && walked == LabelStartTable::Found::unsure)) continue;
        // One or two marks alone before the label are no value: they open the label then, which
        // the value's guard reads (see `labelReadWithAValueAt`); more are one ("••••|Passord: x").
        bool own = false;
        int marks = 0;
        for (std::size_t k = from; k < p && !own; ++marks) {
            const std::size_t next = openingMarkEnd(text, k);
            own = next == k || marks == 2;
            k = next;
        }
        if (!own) continue;
        std::vector<RegexMatch> read = reading.matches(text, {RegexStartRange{p, p + 1}});
        const std::size_t keyEnd = text[p] < 0x80 ? ASCIIRuns::runEnd(text, p, keyCharacters) : p;
        if (read.empty()) {
            // Its value may hold a later label glued to it whose sign a quote follows, which the
            // reading refuses (the value's run would end at that quote and leave the later
            // label's value to none). Where punctuation that ends a typed value stands in it before
            // that quote (see `endsTypedValue`), its rule's value ends there, and the later label
            // and its sign are read with their own: read up to the quote, the label has a value
            // of its own ("|Pw = sonnenblumen）Parola:'…'"). So it is where a mark of ASCII that
            // closes or parts stands there ("|Pw = sonnenblumen)Parola:'…'"): the label's reading,
            // once the value before is replaced, ends its value before the later label, which is
            // read with its own. A password key's rule reads its own value so too
            // ("|Passwort = sonnenblumen)Parola:'…'").
            const std::size_t quote = signedQuoteAfter(text, p);
            if (quote != std::u16string_view::npos) {
                std::size_t k = p;
                while (k < quote && !isKeySign(text[k])) ++k;
                // The unit is punctuation, right before the later label's first letter, after a bare
                // value: letters, digits, blanks and marks of ASCII that are no quote. The value cut
                // before this label is such a one too, up to the unit before the label (a quoted one
                // keeps its closing quote, which its own reading leaves).
                const auto bareUnit = [](char16_t c) {
                    return c < 0x80 ? c != u'"' && c != u'\'' && c != u'`' : !U16_IS_SURROGATE(c) && u_isalnum(c) != 0;
                };
                // The marks of ASCII that part a value from a label glued after it: closing brackets,
                // slashes, a bar and the like, never a quote, a key's sign, a hyphen or an
                // underscore (which join the words of one).
                const auto partsBeforeLabel = [](char16_t c) {
                    return c < 0x80 ? std::u16string_view(u")]}>/\\|!?.,;~^*+&%$#@").find(c) != std::u16string_view::npos
                                    : endsTypedValue(c) && u_isalpha(c) == 0;
                };
                bool bareBefore = true;
                for (std::size_t b = from; b + 1 < p && bareBefore; ++b) bareBefore = bareUnit(text[b]);
                for (++k; bareBefore && k + 1 < quote && !(partsBeforeLabel(text[k]) && u_isalpha(text[k + 1]) != 0); ++k)
                    bareBefore = bareUnit(text[k]);
                if (bareBefore && k + 1 < quote) read = reading.matches(text.substr(0, quote), {RegexStartRange{p, p + 1}});
            }
        }
        // A value in quotes after a glued sign is cut so only where the value before holds no
        // label with a bare value glued to its sign: such a run is the first label's, read whole
        // with the labels in it ("pw:`Łódź#44`·Pin-code:8802]passcode:\"…\"").
        if (read.empty() && bareLabelledValueIn(text, from, p)) continue;
        const std::size_t readEnd = read.empty() ? quotedValueAfterGluedSign(text, p, to) : read.front().utf16[0] ? read.front().utf16[0]->end() : p;
        if (readEnd == std::u16string_view::npos) continue;
        // A hint or ordinary value after a secret key's sign is none of its own, though the key's
        // reading takes any value: the run is one value then ("hëllo&--apikey =\rsee below"). A
        // password or PIN label's reading judges its value itself.
        const bool secretKey = keySpans(text, p, keyEnd, secretKeys) && !keySpans(text, p, keyEnd, passwordKeys);
        std::size_t v = secretKey ? p : readEnd;
        while (v < readEnd && !isKeySign(text[v])) ++v;
        if (read.empty()) {
            // A value in quotes after a glued sign (see `quotedValueAfterGluedSign`) opens inside them.
            if (secretKey && redactedWordAt(text, to + 1) == Boundary::no && !passwordValueAfterAssignmentMayStand(text, to + 1, nullptr)) continue;
        } else if (v < readEnd) {
            for (++v; v < readEnd && u_isUWhiteSpace(text[v]); ++v) {
            }
            if (v < readEnd && redactedWordAt(text, v) == Boundary::no && !passwordValueAfterAssignmentMayStand(text, v, nullptr)) continue;
        }
        // A marker read as this label's value taken already, where a label of the table stands
        // between it and its sign, is that nearer label's: this one has none of its own
        // ("w：pw pw:[REDACTED:password]" after "pw=", as "pw pw::pw" reads first).
        if (const std::size_t marker = readEnd >= p + 10 ? readEnd - 10 : p; marker > p && text.substr(marker, 10) == u"[REDACTED:") {
            std::size_t sign = marker;
            while (sign > p && !isKeySign(text[sign - 1])) --sign;
            std::size_t q = sign > p ? sign - 1 : p;
            while (q > p && u_hasBinaryProperty(text[q - 1], UCHAR_ALPHABETIC) != 0) --q;
            bool nearer = false;
            std::size_t scratch = 0;
            if (q > p && u_isUWhiteSpace(text[q - 1]) != 0)
                table.endsAt(text, q, [&](std::size_t x) { return nearer = x + 1 == sign; }, scratch);
            if (nearer) continue;
        }
        // The rule reads that label once the value's marker stands, in the same pass; a quoted
        // value of its own is left to the next pass, where a key rule reads it whole before this
        // rule does ("Password: 'int Sommer2024'").
        // The rule's later matches inside that label's reading wait for it: read there once this
        // marker stands, it ends before them where they are its own ("girasol°PW = Hunter2024x°
        // pasahitza:「Łódź#44」"), and a marker of theirs in its value would leave it none.
        std::size_t end = isMarkBeyond(text[p - 1]) && p - 1 > from ? p - 1 : p;
        // A value in brackets or quotes beyond ASCII before a label read so keeps them and a mark
        // of ASCII after them, as it does read alone ("Passcode = 「Kx9#mP2q」°Pw='…'",
        // "Šifru : 「Łódź#44」-登入密碼:\"…\"").
        if (read.empty() && from > 0) {
            if (end - from > 3 && text[end - 1] < 0x80 && !isASCIIAlnum(text[end - 1]) && closesQuoteBeyondASCII(text[from - 1], text[end - 2]))
                end -= 2;
            else if (end - from > 2 && closesQuoteBeyondASCII(text[from - 1], text[end - 1]))
                --end;
        }
        RedactionParts cut{std::max(to, readEnd), {{from, end - from}}};
        // An apostrophe between letters is the label's own or the value's letter, no quote
        // ("Parola d'ordine=S3cr3t!", "code d'accès").
        const auto isLetterAt = [&](std::size_t k) { return k < text.size() && u_hasBinaryProperty(text[k], UCHAR_ALPHABETIC) != 0; };
        const auto quotedIn = [&](std::size_t a, std::size_t b) {
            bool quoted = false;
            for (std::size_t k = a; k < b && k < text.size() && !quoted; ++k)
                quoted = text[k] == u'"' || (text[k] == u'\'' && !(k > a && isLetterAt(k - 1) && isLetterAt(k + 1)));
            return quoted;
        };
        if (!quotedIn(p, readEnd)) cut.readAgainAt = p;
        // A PIN label is the PIN rule's, which reads it in this pass too: this rule reads on after
        // its digits and their closing quote, where the run's next label may stand
        // ("x7Gq2LpW°pin-kood：`5532`，pw: `winter_sun_42`"), and its later matches inside that
        // label's reading wait for it, as above. A quote in that reading or right after it, or
        // on the rest of the line where it is not read so, leaves the label to the next pass.
        if (const std::size_t after = afterGluedPinAt(text, p, readEnd); after != std::string_view::npos) {
            const std::vector<RegexMatch> next = reading.matches(text, {RegexStartRange{after, after + 1}});
            const std::size_t nextEnd = !next.empty() && next.front().utf16[0] ? next.front().utf16[0]->end() : after;
            std::size_t lineEnd = after;
            while (lineEnd < text.size() && text[lineEnd] != u'\n' && text[lineEnd] != u'\r') ++lineEnd;
            if (!quotedIn(after, nextEnd > after ? nextEnd + 1 : lineEnd)) {
                cut.readAgainAt = after;
                cut.end = std::max(cut.end, nextEnd);
            }
        }
        return cut;
    }
    return {to, {}};
}

/// Whether a unit of a value looks made up: a digit, or a symbol with more of the value after it.
bool looksMadeUpAt(std::u16string_view text, std::size_t k, std::size_t to) {
    return hint::isDigit(text[k]) || (k + 1 < to && isMadeUpSymbol(text[k]));
}

RedactionParts labelledTypedValue(std::u16string_view text, std::size_t from, std::size_t to, const RedactionParts& typed);

/// A typed value [begin, e) of the value [.., to) up to such a unit that a label glued after a
/// mark or a small letter ends in, runs on into or begins at, up to its colon or equals sign:
/// that sign is the label's, and the label is read with what follows ("P@ssw0rd99$12]lozinke:「Mz7$vQ1!」",
/// "ñandú77”`PIN码:8802", "qPassphrase:「dskyred", "none»パスワード:“x7Gq2LpW”"). The value ends
/// where the label begins, and holds a letter or digit. Out of line: few values end at such a unit.
[[gnu::noinline, gnu::cold]] std::optional<RedactionParts> typedValueCutAtGluedLabel(std::u16string_view text, std::size_t begin, std::size_t e,
                                                                                   std::size_t to) {
    if (e >= to) return std::nullopt;
    std::size_t scratch = 0;
    bool letters = false;
    for (std::size_t p = begin + 1; p <= e; ++p) {
        const char16_t before = text[p - 1];
        const bool mark = before < 0x80 ? !isASCIIWord(before) && before > u' '
                                        : !U16_IS_SURROGATE(before) && u_hasBinaryProperty(before, UCHAR_ALPHABETIC) == 0 && u_isUWhiteSpace(before) == 0;
        letters = letters || !mark;
        // A capital after a small letter, a digit or an underscore ("2024Pin码:", "`_Passcode=").
        const bool capital = ((before >= u'a' && before <= u'z') || (before >= u'0' && before <= u'9') || before == u'_') && text[p] >= u'A' && text[p] <= u'Z';
        if (!letters || (!mark && !capital)) continue;
        bool ends = false;
        signedLabelTable().endsAt(
            text, p,
            [&](std::size_t x) {
                // The sign may be written with two marks (":=", "=>").
                const bool second = x + 2 == e && (text[x + 1] == u'=' || text[x + 1] == u'>');
                return ends = (x + 1 >= e || second) && x < to && (text[x] == u':' || text[x] == u'=');
            },
            scratch);
        if (!ends) continue;
        RedactionParts cut{to, {{begin, p - begin}}};
        cut.readAgainAt = p;
        return cut;
    }
    return std::nullopt;
}

/// Whether only blanks stand between `p` and a line break before it.
[[gnu::always_inline]] inline bool opensALine(std::u16string_view text, std::size_t p) {
    while (p > 0 && (text[p - 1] == u' ' || text[p - 1] == u'\t')) --p;
    if (p == 0) return false;
    const char16_t c = text[p - 1];
    return (c >= u'\n' && c <= u'\r') || c == u'\u0085' || c == u'\u2028' || c == u'\u2029';
}

/// Whether blanks, one to three words apart by blanks, and blanks after `p` end its line (or the
/// text): the rest of a label of several words and a value.
[[gnu::always_inline]] inline bool fewWordsEndTheLine(std::u16string_view text, std::size_t p) {
    const auto blank = [&](std::size_t k) { return text[k] == u' ' || text[k] == u'\t'; };
    const auto lineBreak = [&](std::size_t k) {
        const char16_t c = text[k];
        return (c >= u'\n' && c <= u'\r') || c == u'\u0085' || c == u'\u2028' || c == u'\u2029';
    };
    while (p < text.size() && blank(p)) ++p;
    if (p == text.size() || lineBreak(p)) return false;
    for (int words = 0; words < 3; ++words) {
        while (p < text.size() && !blank(p) && !lineBreak(p)) ++p;
        while (p < text.size() && blank(p)) ++p;
        if (p == text.size() || lineBreak(p)) return true;
    }
    return false;
}

/// A value [from, to) that is a password, PIN or secret label word whole, then blanks and more on
/// the line: the label is written again before its value ("Password:\n\tPIN 4711", "Pw:\nPasswort
/// Sommer2024"), which is the word after it, read by `read` as the rule reads a value; none where
/// that word is a marker, too short, or a hint. Nothing where the value is no label word.
[[gnu::noinline]] std::optional<RedactionParts> valueAfterLabelWord(std::u16string_view text, std::size_t from, std::size_t to, RedactionNarrower read) {
    // The label may go on past the value read for it, over blanks ("PIN код", "Code secret").
    std::size_t v = std::u16string_view::npos;
    std::size_t scratch = 0;
    signedLabelTable().endsAt(
        text, from,
        [&](std::size_t e) {
            if (e >= to && (e == to || (e < text.size() && isExpressionBlank(text[e])))) v = v == std::u16string_view::npos ? e : std::max(v, e);
            return false;
        },
        scratch);
    if (v == std::u16string_view::npos) return std::nullopt;
    while (v < text.size() && isExpressionBlank(text[v])) ++v;
    std::size_t end = v;
    while (end < text.size() && u_isUWhiteSpace(text[end]) == 0 && text[end] != u'"' && text[end] != u'\'' && text[end] != u',' && text[end] != u';') ++end;
    // The value is one word of a letter or digit first that ends its line: a sign, a dash, a
    // joining word or more words after the label leave the label the value it was ("Password :
    // pwd = x", "token: password is secret").
    std::size_t rest = end;
    while (rest < text.size() && isExpressionBlank(text[rest])) ++rest;
    const auto isLineBreak = [](char16_t c) { return (c >= u'\n' && c <= u'\r') || c == u'\u0085' || c == u'\u2028' || c == u'\u2029'; };
    if (v == end || (rest < text.size() && !isLineBreak(text[rest]))) return std::nullopt;
    // A marker there is the value taken already, by a first redaction.
    if (redactedWordAt(text, v) == Boundary::yes) return RedactionParts{to, {}, true};
    if (U16_IS_SURROGATE(text[v]) || u_isalnum(text[v]) == 0) return std::nullopt;
    if (charactersUpTo(text, v, end, 3) < 3 || !passwordValueAfterAssignmentMayStand(text, v, nullptr)) return RedactionParts{to, {}, true};
    for (std::size_t k = v; k + 10 <= end; ++k)
        if (text.substr(k, 10) == u"[REDACTED:") return RedactionParts{to, {}, true};
    RedactionParts own = read(text, v, end);
    if (own.refused) return RedactionParts{to, {}, true};
    if (own.parts.empty()) own.parts = {{v, end - v}};
    own.end = std::max(own.end, end);
    return own;
}

RedactionParts gluedOrTypedValue(std::u16string_view text, std::size_t from, std::size_t to);

/// The quotes beyond ASCII that open a value, and for each the one that closes it ("“…”",
/// "„…“", "„…”", "«…»", "‹…›", "‘…’"); a value may have sentence punctuation after them.
constexpr std::u16string_view valueOpeningQuotes = u"\u201C\u201E\u201E\u00AB\u2039\u2018";
constexpr std::u16string_view valueClosingQuotes = u"\u201D\u201C\u201D\u00BB\u203A\u2019";

/// The sentence rule's value [from, to) after an opening quote beyond ASCII that its closing
/// quote ends, sentence punctuation aside ("pw: “Hunter2024x”", "Passwort ist „Sommer2024“."):
/// the value is read inside the quotes, which stay; none where no such pair holds it.
[[gnu::cold, gnu::noinline]] std::optional<RedactionParts> valueInsideItsQuotes(std::u16string_view text, std::size_t from, std::size_t to) {
    std::size_t close = to - 1;
    if (text[close] < 0x80 && (text[close] == u'.' || text[close] == u'!' || text[close] == u'?')) --close;
    bool pair = false;
    for (std::size_t k = 0; k < valueOpeningQuotes.size() && !pair; ++k) pair = text[from - 1] == valueOpeningQuotes[k] && text[close] == valueClosingQuotes[k];
    if (!pair || close - from < 2) return std::nullopt;
    RedactionParts inside = gluedOrTypedValue(text, from, close);
    if (!inside.refused && inside.parts.empty()) inside.parts = {{from, close - from}};
    inside.end = std::max(inside.end, to);
    return inside;
}

/// A value [from, to) that a corner bracket of a script written without spaces opens and its
/// closing one ends, sentence punctuation aside ("Password is 「dsky」", "pw was 『dsky』"): read
/// inside them, as after the sign, where it is three characters at least and no hint nor
/// describing word; both brackets stay. None where no such pair holds it.
[[gnu::cold, gnu::noinline]] std::optional<RedactionParts> valueInItsOwnBrackets(std::u16string_view text, std::size_t from, std::size_t to) {
    if (to - from < 4 || (text[from] != u'\u300C' && text[from] != u'\u300E')) return std::nullopt;
    std::size_t close = to - 1;
    if (text[close] < 0x80 && (text[close] == u'.' || text[close] == u'!' || text[close] == u'?')) --close;
    if (text[close] != text[from] + 1 || close - from < 4) return std::nullopt;
    const std::size_t v = from + 1;
    if (charactersUpTo(text, v, close, 3) < 3 || !passwordValueAfterAssignmentMayStand(text.substr(0, close), v, nullptr)) return std::nullopt;
    RedactionParts inside = gluedOrTypedValue(text, v, close);
    if (inside.refused) return std::nullopt;
    if (inside.parts.empty()) inside.parts = {{v, close - v}};
    inside.end = std::max(inside.end, to);
    return inside;
}

/// Whether markup that ends an element's text or its line stands at `k`: a closing tag ("</li>",
/// "</td>") or a line break ("<br>", "<br/>", "<br />").
bool elementEndsAt(std::u16string_view text, std::size_t k) {
    if (k + 3 >= text.size() || text[k] != u'<') return false;
    std::size_t p = k + 1;
    if (text[p] == u'/') {
        ++p;
        const std::size_t name = p;
        while (p < text.size() && p - name < 16 && (hint::isLetter(text[p]) || (p > name && hint::isDigit(text[p])))) ++p;
        return p > name && p < text.size() && text[p] == u'>';
    }
    if ((text[p] | 0x20) != u'b' || (text[p + 1] | 0x20) != u'r') return false;
    p += 2;
    if (p < text.size() && text[p] == u' ') ++p;
    if (p < text.size() && text[p] == u'/') ++p;
    return p < text.size() && text[p] == u'>';
}

/// Whether the value [from, to) holds such markup before its last unit.
bool elementEndsInside(std::u16string_view text, std::size_t from, std::size_t to) {
    for (std::size_t k = from; k + 1 < to; ++k)
        if (text[k] == u'<' && text[k + 1] == u'/') return elementEndsAt(text, k);
    return false;
}

/// Whether the value [from, to) ends with such markup ("Hunter2024x</li>"), or with the opening of
/// a line break written with a blank ("Hunter2024x<br />", the value ending at the blank). One
/// look at the last unit for most values.
[[gnu::always_inline]] inline bool mayEndWithElementEnd(std::u16string_view text, std::size_t from, std::size_t to) {
    const char16_t last = text[to - 1];
    return last == u'>' || ((last | 0x20) == u'r' && to - from >= 4 && to < text.size() && text[to] == u' ' && text[to - 3] == u'<' &&
                            (text[to - 2] | 0x20) == u'b');
}

/// Whether the value [from, to) is dots alone, full stops or ellipses ("Password : ...",
/// "pwd=…."): a value left out, as a form or a note writes one, and no value. Told by its first
/// unit for most values.
[[gnu::always_inline]] inline bool dotsAlone(std::u16string_view text, std::size_t from, std::size_t to) {
    if (from >= to || to > text.size() || (text[from] != u'.' && text[from] != u'\u2026')) return false;
    for (std::size_t k = from + 1; k < to; ++k)
        if (text[k] != u'.' && text[k] != u'\u2026') return false;
    return true;
}

/// Whether the visible ASCII [from, end), read as if its line ended at `end`, is a mark, a hint,
/// an ordinary value or a describing word, and so no value.
bool readAsNoValue(std::u16string_view text, std::size_t from, std::size_t end) {
    const hint::Line line(text, end, true);
    return hint::wordsToTheEnd(line, from) || hint::lengthRange(line, from) || hint::quantity(line, from) || hint::date(line, from) ||
           hint::answer(line, from) || hint::amount(line, from) || hint::describingWord(line, from) == hint::Answer::yes ||
           hint::pointerAt(line, from);
}

/// Whether the bare value [from, to) may end with a bracket that closes one opened before it:
/// its last unit a closing bracket, or one before sentence punctuation. One look at the last unit
/// for most values.
[[gnu::always_inline]] inline bool mayEndWithClosingBracket(std::u16string_view text, std::size_t from, std::size_t to) {
    const auto closing = [](char16_t c) {
        return c == u')' || (c | 0x20) == u'}' || (c >= u'\u3011' && (c == u'\u3011' || c == u'\uFF09' || c == u'\uFF3D' || c == u'\uFF5D'));
    };
    const char16_t last = text[to - 1];
    return closing(last) || ((last == u'.' || last == u'!' || last == u'?' || last == u':') && to - from >= 2 && closing(text[to - 2]));
}

/// How far back on a value's line the brackets opened before it are looked for.
constexpr std::size_t bracketsLookedBack = 256;

/// A bare value [from, to) whose end holds a closing bracket that closes one opened before the
/// value on its line, so that only such brackets and sentence punctuation follow it: the
/// brackets and what follows them are the text's, not the value's ("(Passwort: Sommer2024)",
/// "my %c = (parola => 1234);", "[pw=abc1]."). The value before them is read by `read`, as the
/// rule reads a value; fewer than three characters before them are no value ("(parola => 12)"),
/// nor is an ordinary value or a hint ("(PW: TBD)").
/// A closing bracket that an opening one inside the value matches is the value's, and so is one
/// that nothing opened before it ("Password: Hunter2024)"), or one with more of the value after
/// it ("f(pw=abc1).run()", hidden whole as before). A quoted value keeps its brackets. The
/// fullwidth brackets and the lenticular ones are read so too ("（pw:keins）", "【pw:Sommer2024】").
/// Out of line: asked only where `mayEndWithClosingBracket` says so.
[[gnu::cold, gnu::noinline]] RedactionParts valueBeforeOuterBracket(std::u16string_view text, std::size_t from, std::size_t to, RedactionNarrower read) {
    // Of ASCII and their fullwidth forms, and the lenticular brackets of Chinese and Japanese text.
    const auto kindOf = [](char16_t c) -> int {
        switch (c) {
            case u'(': case u')': return 0;
            case u'[': case u']': return 1;
            case u'{': case u'}': return 2;
            case u'\uFF08': case u'\uFF09': return 3;
            case u'\uFF3B': case u'\uFF3D': return 4;
            case u'\uFF5B': case u'\uFF5D': return 5;
            case u'\u3010': case u'\u3011': return 6;
            default: return -1;
        }
    };
    const auto opens = [](char16_t c) { return c == u'(' || c == u'[' || c == u'{' || c == u'\uFF08' || c == u'\uFF3B' || c == u'\uFF5B' || c == u'\u3010'; };
    if (from > 0 && to < text.size() && (text[from - 1] == u'"' || text[from - 1] == u'\'') && text[to] == text[from - 1]) return read(text, from, to);
    // The first closing bracket that no opening one inside the value matches.
    std::array<std::size_t, 7> depth{};
    std::size_t cut = to;
    for (std::size_t k = from; k < to && cut == to; ++k) {
        const int kind = kindOf(text[k]);
        if (kind < 0) continue;
        if (opens(text[k])) {
            ++depth[kind];
        } else if (depth[kind] > 0) {
            --depth[kind];
        } else {
            cut = k;
        }
    }
    if (cut == to) return read(text, from, to);
    for (std::size_t k = cut; k < to; ++k) {
        const char16_t c = text[k];
        if (kindOf(c) < 0 && c != u'.' && c != u'!' && c != u'?' && c != u':') return read(text, from, to);
        if (opens(c)) return read(text, from, to);
    }
    // An opening bracket of its kind, not closed again, before the value on its line.
    const int kind = kindOf(text[cut]);
    std::size_t closed = 0;
    bool opened = false;
    for (std::size_t k = from; k > 0 && from - k < bracketsLookedBack && !opened; --k) {
        const char16_t c = text[k - 1];
        if (c == u'\n' || c == u'\r') break;
        if (kindOf(c) != kind) continue;
        if (!opens(c)) {
            ++closed;
        } else if (closed > 0) {
            --closed;
        } else {
            opened = true;
        }
    }
    if (!opened) return read(text, from, to);
    // Fewer than three characters are no value, whatever they are; visible ASCII is read as at
    // its line's end, so that an ordinary value or a hint there is none ("{PW:TBD}",
    // "{\"pwd\":true}", "my %c = (pwd => undef);").
    if (charactersUpTo(text, from, cut, 3) < 3) return {to, {}, true};
    bool visible = true;
    for (std::size_t p = from; p < cut && visible; ++p) visible = text[p] >= 0x20 && text[p] < 0x7F;
    if (visible && readAsNoValue(text, from, cut)) return {to, {}, true};
    // Beyond ASCII, one piece that is an ordinary word or a truth value ("(Pw:unverändert)",
    // "(пароль: нет)").
    std::size_t pieceEnd = cut;
    if (!visible && hint::pieceIsOrdinary(text.substr(0, cut), from, pieceEnd) == hint::Answer::yes) return {to, {}, true};
    RedactionParts inner = read(text, from, cut);
    if (!inner.refused && !inner.notWhole && inner.parts.empty()) inner.parts = {{from, cut - from}};
    inner.end = std::max(inner.end, to);
    return inner;
}

/// A value [from, to) that takes in markup ending its element or its line (see `elementEndsAt`:
/// "<li><b>pw:</b> Hunter2024x</li>", "<b>Passwort:</b> Sommer2024<br>"): the markup is never the
/// value's, and what stands before it is read as at its line's end, so that a mark alone, a hint
/// or a describing word there is no value ("<li><b>pw:</b> required</li>"). `read` reads the
/// candidate as the rule does otherwise: what it finds after the markup (a label glued there,
/// with its own value) stays found; where no markup ends the value, what it finds is the answer.
/// Out of line: asked only where a value that is not all letters and digits ends with ">" (or
/// with "<br" before a blank).
[[gnu::cold, gnu::noinline]] RedactionParts valueBeforeElementEnd(std::u16string_view text, std::size_t from, std::size_t to, RedactionNarrower read) {
    // An empty element opened where the value begins, its opening tags plain, and closing tags
    // alone after it to the value's end ("<code></code></p>", "<b><i></i></b>"): the markup
    // holds no value.
    std::size_t opened = from;
    while (opened + 2 < to && text[opened] == u'<' && hint::isLetter(text[opened + 1])) {
        std::size_t q = opened + 1;
        while (q < to && q - opened <= 16 && (hint::isLetter(text[q]) || hint::isDigit(text[q]))) ++q;
        if (q >= to || text[q] != u'>') break;
        opened = q + 1;
    }
    bool empty = opened > from && opened < to;
    for (std::size_t q = opened; empty && q < to;) {
        empty = q + 1 < to && text[q] == u'<' && text[q + 1] == u'/' && elementEndsAt(text, q);
        while (q < to && text[q] != u'>') ++q;
        ++q;
    }
    std::size_t k = empty ? opened : from;
    while (k < to && text[k] != u'<') ++k;
    if (k == to || !elementEndsAt(text, k)) return read(text, from, to);
    std::size_t end = k;
    while (end > from && hint::isBlank(text[end - 1])) --end;
    // Fewer than three units are no value, whatever they are; longer ones of visible ASCII are
    // read here as at the line's end, and others are cut before the markup as the rule read them.
    bool noValue = empty || end - from < 3 || dotsAlone(text, from, end);
    bool visible = true;
    for (std::size_t p = from; p < end && visible; ++p) visible = text[p] >= 0x20 && text[p] < 0x7F;
    if (!noValue && visible) noValue = readAsNoValue(text, from, end);
    const RedactionParts none{to, {}, false, true};
    RedactionParts whole = read(text, from, to);
    if (whole.refused || (whole.parts.empty() && whole.notWhole)) return whole;
    if (whole.parts.empty()) whole.parts.emplace_back(from, to - from);
    // The parts before the markup end before it; none stands there where no value does.
    std::vector<std::pair<std::size_t, std::size_t>> parts;
    for (const auto& [location, length] : whole.parts) {
        if (location >= k) {
            parts.emplace_back(location, length);
        } else if (!noValue && location < end) {
            parts.emplace_back(location, std::min(location + length, end) - location);
        }
    }
    // Where nothing is left and the rule would read on after the markup, the candidate is taken
    // as the rule reads it: a label there keeps its value hidden.
    if (parts.empty()) return whole.readAgainAt != std::u16string_view::npos && whole.readAgainAt > k ? whole : none;
    whole.parts = std::move(parts);
    // The rule reads again at the first word the candidate holds after markup, where another
    // label may stand ("<li><b>pw:</b> Hunter2024x</li><li><b>pw:</b> Sommer2024</li>").
    if (whole.readAgainAt == std::u16string_view::npos) {
        for (std::size_t p = k + 1; p < to; ++p) {
            if (text[p - 1] == u'>' && text[p] != u'<') {
                whole.readAgainAt = p;
                break;
            }
        }
    }
    return whole;
}

/// The password sentence rule's value: one that a glued label ends (see `gluedLabelCut`), else
/// a typed one (see `typedValue`). A value that opens with a label of a script written without
/// spaces glued to its sign, and a value after it that looks made up, is that label's: what
/// follows the sign is the value ("passord is 비밀번호:żółw2023", where the joining word took the
/// label for its value). A value that opens with units of such a script and goes on with one that
/// looks made up, up to the next such unit, is that value, the letters before it too: a particle
/// glued after the label's own ("パスワードは为hunter2", "비밀번호는는Sommer2024").
RedactionParts gluedOrTypedValueRest(std::u16string_view text, std::size_t from, std::size_t to);
RedactionParts gluedOrTypedValueInside(std::u16string_view text, std::size_t from, std::size_t to);
inline RedactionParts gluedOrTypedValuePastMarkup(std::u16string_view text, std::size_t from, std::size_t to);
/// Whether the value at `from` follows, after blanks and an opening tag, the end of an element
/// whose text ends with a label of the table (no sign) and holds more than it: such an element's
/// end stands for no label's sign ("<p>Choose a password</p><p>…"). "<td>Password</td><td>…" and
/// "<dt>Пароль</dt><dd>…" hold the label alone; an element that opens on an earlier line or
/// before the text holds more than can be told, and is read as holding more.
[[gnu::cold, gnu::noinline]] bool followsAnElementOfMoreThanALabel(std::u16string_view text, std::size_t from) {
    const auto blanksBack = [&](std::size_t k) {
        while (k > 0 && hint::isBlank(text[k - 1])) --k;
        return k;
    };
    // The tag that ends at `k` (its '>' at k - 1): where its '<' stands, npos where none does.
    const auto tagBefore = [&](std::size_t k, bool closing) {
        if (k == 0 || text[k - 1] != u'>') return std::u16string_view::npos;
        std::size_t p = k - 1;
        while (p > 0 && k - 1 - p <= 16 && (hint::isLetter(text[p - 1]) || hint::isDigit(text[p - 1]))) --p;
        if (p == k - 1 || !hint::isLetter(text[p])) return std::u16string_view::npos;
        if (closing) {
            if (p < 2 || text[p - 1] != u'/' || text[p - 2] != u'<') return std::u16string_view::npos;
            return p - 2;
        }
        return p >= 1 && text[p - 1] == u'<' ? p - 1 : std::u16string_view::npos;
    };
    // A table's cell with attributes ("<td class=\"v\">"), where its '<' stands; npos where none ends at `k`.
    const auto cellBefore = [&](std::size_t k) {
        if (k == 0 || text[k - 1] != u'>') return std::u16string_view::npos;
        for (std::size_t p = k - 1; p > 0 && k - p <= 208;) {
            const char16_t c = text[--p];
            if (c == u'>' || endsLine(c)) return std::u16string_view::npos;
            if (c == u'<') {
                const bool cell = p + 3 < k && (text[p + 1] | 0x20) == u't' && (text[p + 2] | 0x20) == u'd' &&
                                  (hint::isBlank(text[p + 3]) || endsLine(text[p + 3]) || text[p + 3] == u'>');
                return cell ? p : std::u16string_view::npos;
            }
        }
        return std::u16string_view::npos;
    };
    std::size_t k = blanksBack(from);
    std::size_t opening = tagBefore(k, false);
    if (opening == std::u16string_view::npos) opening = cellBefore(k);
    if (opening != std::u16string_view::npos) {
        k = blanksBack(opening);
        // The value's cell may stand on the line after the label's.
        if (k > 0 && endsLine(text[k - 1]) && (text[opening + 1] | 0x20) == u't' && (text[opening + 2] | 0x20) == u'd')
            while (k > 0 && (hint::isBlank(text[k - 1]) || endsLine(text[k - 1]))) --k;
    }
    const std::size_t close = tagBefore(k, true);
    if (close == std::u16string_view::npos || close == 0 || !isLetterOrDigitUnit(text[close - 1])) return false;
    // The element's text: from the tag that opens it, on the same line.
    std::size_t open = close;
    while (open > 0 && text[open - 1] != u'>' && text[open - 1] != u'<' && !endsLine(text[open - 1])) --open;
    if (open == 0 || text[open - 1] != u'>') return true;
    while (open < close && hint::isBlank(text[open])) ++open;
    // The label that ends the element's text: where it begins after a word of the text before it,
    // the element holds more than the label. Where no label ends it, the element's end stood for
    // no sign (a joining word before it: "<b>Password is</b> …").
    const LabelStartTable& labels = labelTableOf<&PasswordLabels::Language::passwordLabels>();
    for (std::size_t p = open; p < close; ++p) {
        if (p > open && isLetterOrDigitUnit(text[p - 1])) continue;
        std::size_t scratch = 0;
        bool ends = false;
        const auto found = labels.endsAt(text, p, [&](std::size_t e) { return ends = e == close; }, scratch);
        if (found == LabelStartTable::Found::unsure) return false;
        if (ends) return p > open;
    }
    return false;
}

RedactionParts gluedOrTypedValue(std::u16string_view text, std::size_t from, std::size_t to) {
    if (dotsAlone(text, from, to)) [[unlikely]]
        return {to, {}, true};
    // After markup, a value may follow an element that holds a label alone with no sign.
    std::size_t before = from;
    while (before > 0 && hint::isBlank(text[before - 1])) --before;
    if (before > 0 && text[before - 1] == u'>' && followsAnElementOfMoreThanALabel(text, from)) [[unlikely]]
        return {to, {}, true};
    // A value that opens an element's text and runs on past the element's end is that text
    // ("<td>Password</td><td>Hunter2024x</td><td>Last changed</td>").
    if (from > 0 && text[from - 1] == u'>' && to <= text.size() && elementEndsInside(text, from, to)) [[unlikely]]
        return valueBeforeElementEnd(text, from, to, gluedOrTypedValueRest);
    // A label word on the line after its sign is never the value: blanks and a value after it
    // are its own label's.
    if (to < text.size() && (text[to] == u' ' || text[to] == u'\t') && opensALine(text, from) && fewWordsEndTheLine(text, to)) {
        if (std::optional<RedactionParts> own = valueAfterLabelWord(text, from, to, gluedOrTypedValue)) return *own;
    }
    // A value that holds no glued label's start lies below U+0100, where no typed value ends
    // either: it is read once for both. One with marks after its letters may end with a bracket
    // opened before it ("(Passwort: Sommer2024)").
    const bool readable = to - from >= 2 && to <= text.size();
    if (readable) {
        const GluedStart start = gluedStartIn(text, from, to);
        if (start == GluedStart::none) return {to, {}};
        if (mayEndWithClosingBracket(text, from, to)) [[unlikely]]
            return valueBeforeOuterBracket(text, from, to, gluedOrTypedValueInside);
        if (start == GluedStart::noneAfterMarks) return {to, {}};
    }
    return gluedOrTypedValuePastMarkup(text, from, to);
}
/// The same, for a value that ends with no bracket opened before it.
RedactionParts gluedOrTypedValueInside(std::u16string_view text, std::size_t from, std::size_t to) {
    if (to - from >= 2 && to <= text.size() && holdsNoGluedLabelStart(text, from, to)) return {to, {}};
    return gluedOrTypedValuePastMarkup(text, from, to);
}
/// The same, for a value that may hold a glued label's start.
[[gnu::always_inline]] inline RedactionParts gluedOrTypedValuePastMarkup(std::u16string_view text, std::size_t from, std::size_t to) {
    // Markup that ends the value's element, which the value took in ("Hunter2024x</li>").
    if (to - from >= 2 && to <= text.size() && mayEndWithElementEnd(text, from, to)) [[unlikely]]
        return valueBeforeElementEnd(text, from, to, gluedOrTypedValueRest);
    return gluedOrTypedValueRest(text, from, to);
}
/// The same, for a value that may hold a glued label's start, past the markup that may end it.
RedactionParts gluedOrTypedValueRest(std::u16string_view text, std::size_t from, std::size_t to) {
    const bool readable = to - from >= 2 && to <= text.size();
    // A value whose opening quote stands before it and whose closing quote ends it is the
    // quotes' inside: both quotes stay.
    if (readable && from > 0 && (text[to - 1] >= 0x80 || (to - from >= 3 && text[to - 2] >= 0x80)) && text[from - 1] >= 0x80) {
        if (std::optional<RedactionParts> inside = valueInsideItsQuotes(text, from, to)) return *inside;
    }
    RedactionParts glued = readable ? gluedLabelCutIn(text, from, to) : RedactionParts{to, {}};
    if (!glued.parts.empty()) return glued;
    RedactionParts typed = typedValue(text, from, to);
    // A typed value up to a fullwidth colon and more that a label ends, at the value's start or
    // glued to units before it: that colon is the label's sign, and the label is read with what
    // follows ("Passord：Passwd：sonnenblumen", "PW：éGeslo：лето2026"). A label whole with a hint
    // after its sign is no value.
    if (!typed.refused && !typed.parts.empty()) {
        const std::size_t e = typed.parts.front().first + typed.parts.front().second;
        if (std::optional<RedactionParts> cut = typedValueCutAtGluedLabel(text, from, e, to)) return *cut;
        // What follows is read again: a label may stand there, or begin inside its letters
        // ("Łódź#44_登录密码=>Hunter2024x").
        if (e + 1 >= to || text[e] != u'\uFF1A') {
            typed.readAgainAt = e;
            return typed;
        }
        std::size_t scratch = 0;
        bool whole = false;
        signedLabelTable().endsAt(text, from, [&](std::size_t x) { return whole = x == e; }, scratch);
        if (whole) {
            RedactionParts own = labelledTypedValue(text, from, to, typed);
            return own.parts.front().first > from ? own : RedactionParts{to, {}, true};
        }
        RedactionParts before = gluedLabelCut(text, from, e + 1);
        if (before.parts.empty()) return typed;
        before.end = to;
        return before;
    }
    // A sign written with two marks (":=", "=>") is one sign: its second mark opens no value, and
    // what follows is read as right after a sign ("parola d'ordine=>「maple.leaf.77」").
    if (!typed.refused) return typed;
    if (std::optional<RedactionParts> inside = valueInItsOwnBrackets(text, from, to)) return *inside;
    std::size_t open = from + (from > 0 && from + 1 < to && isKeySign(text[from - 1]) && (text[from] == u'=' || text[from] == u'>') ? 1 : 0);
    // One or two marks of ASCII may open such a value ("`黄鹤楼2024`", "(さくら2025)"): they are
    // the value's, and its letters are read after them, as right after the sign.
    const std::size_t lead = open;
    // So may a quote beyond ASCII ("“さくら2025”", "«さくら2025»").
    const auto opensValue = [&](char16_t c) {
        return c < 0x80 ? c > u' ' && !isASCIIWord(c) && !isKeySign(c) : valueOpeningQuotes.find(c) != std::u16string_view::npos;
    };
    for (int marks = 0; marks < 2 && open + 1 < to && opensValue(text[open]); ++marks) ++open;
    if (open >= to || !endsTypedValue(text[open])) return typed;
    RedactionParts labelled = labelledTypedValue(text, open, to, typed);
    if (!labelled.refused) return labelled;
    // Letters glued to a sign are a label of their own with its sign, no particle: what follows
    // is that label's ("parola = \n电话号码=S3cr3t!", "κωδικός:\n  ユーザー名：S3cr3t!").
    const auto isLetterAt = [&](std::size_t m) { return U16_IS_SURROGATE(text[m]) || u_hasBinaryProperty(text[m], UCHAR_ALPHABETIC) != 0; };
    std::size_t k = open;
    for (; k < to && endsTypedValue(text[k]); ++k)
        if (text[k] == u'\uFF1A' && k > open && isLetterAt(k - 1)) return typed;
    if (k == to || isKeySign(text[k])) return typed;
    const RedactionParts after = typedValue(text, k, to);
    if (after.refused) return typed;
    const std::size_t end = after.parts.empty() ? to : after.parts.front().first + after.parts.front().second;
    // After the label's sign a value that does not look made up is one too where it is three
    // characters at least and no hint nor ordinary value ("비번：為mars"); after a joining word or a
    // particle it looks made up.
    std::size_t sign = from;
    while (sign > 0 && u_isUWhiteSpace(text[sign - 1]) != 0) --sign;
    // The sign may be written with two marks, "=>" ending with its arrow's head.
    if (sign > 1 && text[sign - 1] == u'>' && text[sign - 2] == u'=') --sign;
    const bool afterSign = sign > 0 && isKeySign(text[sign - 1]);
    bool madeUp = false;
    for (std::size_t m = k; m < end && !madeUp; ++m) madeUp = looksMadeUpAt(text, m, end);
    if (!madeUp && !afterSign) return typed;
    // Punctuation alone before it stays out ("Κωδικός：：Leto2026"), and what follows is read as a
    // value right after the sign is ("密碼：：12", "PW：：2027-01-15").
    bool letters = false;
    for (std::size_t m = open; m < k && !letters; ++m) letters = isLetterAt(m);
    // Marks that opened the value close it too: the hint is read without them ("`为true`").
    std::size_t close = end;
    if (lead != open)
        while (close > k && (text[close - 1] < 0x80 ? text[close - 1] > u' ' && !isASCIIWord(text[close - 1])
                                                    : valueClosingQuotes.find(text[close - 1]) != std::u16string_view::npos))
            --close;
    if ((!letters || !madeUp) && (charactersUpTo(text, k, close, 3) < 3 || !passwordValueAfterAssignmentMayStand(close < end ? text.substr(0, close) : text, k, nullptr)))
        return typed;
    const std::size_t begin = letters ? lead : k;
    if (std::optional<RedactionParts> cut = typedValueCutAtGluedLabel(text, begin, end, to)) return *cut;
    return {to, {{begin, end - begin}}};
}

/// A typed value that opens with a label of a script written without spaces glued to its sign
/// (see `gluedOrTypedValue`): what follows the sign, read as that label's own value after its
/// sign, whatever it is made of but no hint nor ordinary value ("Lösenord：密碼:sonnenblumen");
/// else `typed`.
RedactionParts labelledTypedValue(std::u16string_view text, std::size_t from, std::size_t to, const RedactionParts& typed) {
    std::size_t sign = to;
    std::size_t scratch = 0;
    signedLabelTable().endsAt(
        text, from,
        [&](std::size_t e) {
            if (e + 1 >= to || !isKeySign(text[e])) return false;
            sign = e;
            return true;
        },
        scratch);
    if (sign == to || to - sign - 1 < 3 || !passwordValueAfterAssignmentMayStand(text, sign + 1, nullptr)) return typed;
    RedactionParts own = typedValue(text, sign + 1, to);
    if (own.refused) return typed;
    if (own.parts.empty()) own.parts = {{sign + 1, to - sign - 1}};
    return own;
}

/// Where the value begins after a key that ends at `e`, its blanks of ASCII and its sign, where
/// the value opens with a unit beyond ASCII that is no white space ("= “Hunter2024x”", "=
/// ñandú77"), which `assignedValueBegins` leaves undecided; else undecided.
std::size_t valueOpeningBeyondASCIIAfter(std::u16string_view text, std::size_t e) {
    std::size_t q = e;
    if (q < text.size() && (text[q] == u'"' || text[q] == u'\'')) ++q;
    const auto blanks = [&] {
        while (q < text.size() && (text[q] == u' ' || text[q] == u'\t')) ++q;
    };
    blanks();
    if (q >= text.size() || !isKeySign(text[q])) return RegexRest::undecided;
    q = keySignEnd(text, q);
    blanks();
    return q < text.size() && text[q] >= 0x80 && !U16_IS_SURROGATE(text[q]) && u_isUWhiteSpace(text[q]) == 0 ? q : RegexRest::undecided;
}

/// A key-value rule's value whose run ends in a key with words and separators before or after
/// its key word, which the key rules read with a value of its own after its quote or white space
/// and its sign ("Hunter2024x_secret_key : x", "github_token\t: x", "api_key-letmein = x"): the
/// run may hold a value glued to the key's words, and is taken whole, with the key's own value
/// (quoted, or bare and three characters at least, no hint, no label read with its own and no
/// marker, and nothing but blanks after it on its line). Any other value is left whole (a quoted
/// value is the key's). The run is three units at least and ends before the text's end, in no
/// sign (see `keyValueCut`).
RedactionParts keyRunCut(std::u16string_view text, std::size_t from, std::size_t to) {
    const char16_t after = text[to];
    if (after != u'"' && after != u'\'' && after != u' ' && (after < u'\t' || after > u'\r')) return {to, {}};
    if (from > 0 && (text[from - 1] == u'"' || text[from - 1] == u'\'')) return {to, {}};
    // The run of key characters that ends the value, read as a key: words and separators
    // around one of the key words.
    std::size_t s = to;
    bool separated = false;
    for (; s > from && text[s - 1] < 0x80 && (isASCIIAlnum(text[s - 1]) || isKeySeparator(text[s - 1])); --s) separated |= isKeySeparator(text[s - 1]);
    // Words before or after the key word are apart from it by a separator: most values hold none.
    if (!separated) return {to, {}};
    while (s < to && !isASCIIAlnum(text[s])) ++s;
    if (s == to || !(keySpans(text, s, to, passwordKeys) || keySpans(text, s, to, secretKeys))) return {to, {}};
    // A key word whole, its separator too ("api_key"), is the key's value as it stands, but after
    // a sign in the run: a key glued to its own sign stands before it ("password=_ACCESSKEY\t: x").
    bool signed_ = false;
    for (std::size_t k = from; k < s && !signed_; ++k) signed_ = isKeySign(text[k]);
    for (const KeyWords words : {KeyWords(passwordKeys), KeyWords(secretKeys)}) {
        for (const std::u16string_view word : words)
            if (!signed_ && spelledWordEnd(text.substr(0, to), s, word) == to) return {to, {}};
    }
    std::size_t value = assignedValueBegins(text, to, RegexRest::none);
    if (value == RegexRest::undecided) value = valueOpeningBeyondASCIIAfter(text, to);
    if (value == RegexRest::none || value == RegexRest::undecided || value >= text.size()) return {to, {}};
    // The key's own value, which no hint nor describing word is, nor a label that may be read
    // with a value of its own (the run is then left whole, as that label's rule reads it).
    // A quote that opens the value closes it on its line: straight, typographic ("“…”", "„…“",
    // "«…»"), a CJK bracket ("「…」") or backticks. What follows the closing one is no more of it.
    // Within one beyond ASCII the value is judged from its first unit inside.
    static constexpr std::u16string_view opening = u"\"'`\u201C\u201E\u00AB\u2039\u2018\u300C\u300E";
    static constexpr std::u16string_view closing = u"\"'`\u201D\u201C\u00BB\u203A\u2019\u300D\u300F";
    const std::size_t quote = opening.find(text[value]);
    const std::size_t judged = quote != std::u16string_view::npos && text[value] >= 0x80 ? value + 1 : value;
    if (!passwordValueAfterAssignmentMayStand(text, judged, nullptr) || valueIsNoLabel(text, judged, judged) != RegexRest::Verdict::matched) return {to, {}};
    std::size_t begin = value, end = value;
    if (quote != std::u16string_view::npos) {
        begin = value + 1;
        end = begin;
        const auto closes = [&](char16_t c) { return c == closing[quote] || (text[value] == u'\u201C' && c == u'\u201C') || (text[value] == u'\u201E' && c == u'\u201D'); };
        while (end < text.size() && !closes(text[end]) && text[end] != u'\n') ++end;
        if (end == text.size() || !closes(text[end])) return {to, {}};
    } else {
        // A bare one opens with a letter or digit, and holds no sign that a label of its own may end in.
        if (text[value] < 0x80 && !isASCIIAlnum(text[value])) return {to, {}};
        while (end < text.size() && text[end] > u' ' && text[end] != u'"' && text[end] != u'\'' && text[end] != u',' && text[end] != u';') {
            if (isKeySign(text[end])) return {to, {}};
            ++end;
        }
    }
    // A marker's word is of ASCII letters, which no unit beyond ASCII folds to: a value opening
    // with one is no marker ("\"ñandú77\"").
    if (charactersUpTo(text, begin, end, 3) < 3 || (text[begin] < 0x80 && redactedWordAt(text, begin) != Boundary::no)) return {to, {}};
    // A bare value ends its line: anything after it may be read as more of it, or as a label of
    // its own. After a closing quote the rule reads on, as after any value it takes.
    for (std::size_t k = quote != std::u16string_view::npos ? text.size() : end + (end > begin && end < text.size() && text[end] != u' ' && text[end] != u'\t' && text[end] != u'\n' && text[end] != u'\r' ? 1 : 0);
         k < text.size() && text[k] != u'\n' && text[k] != u'\r'; ++k) {
        if (text[k] != u' ' && text[k] != u'\t') return {to, {}};
    }
    for (std::size_t k = begin; k < end; ++k)
        if (text[k] == u'[' && redactedWordAt(text, k) != Boundary::no) return {to, {}};
    return {end, {{from, to - from}, {begin, end - begin}}};
}

/// A key-value rule's value: where a key with words around its key word ends the run, the run
/// and that key's own value (see `keyRunCut`); else where a label glued to the value that is read
/// with a value of its own begins, however it is read (see `gluedLabelCut`: "Password =
/// Hunter2024xPassword = Sommer2024"). A run that ends in a sign holds no such key.
RedactionParts keyValueCutRest(std::u16string_view text, std::size_t from, std::size_t to);
RedactionParts keyValueCutInside(std::u16string_view text, std::size_t from, std::size_t to);
inline bool lettersAndDigitsAlone(std::u16string_view text, std::size_t from, std::size_t to);
inline RedactionParts keyValueCutPastMarkup(std::u16string_view text, std::size_t from, std::size_t to);

/// Whether the value [from, to) of a key is a table's later cell, and it and the cells after it,
/// each a key or words of letters (which a hint's words may run through), lead up to a marker:
/// the row was read so before the marker stood there, its value no hint then where its words
/// were one, so a second redaction reads the row as the first did ("db_password\tdbPassword\t
/// [REDACTED:password]", "pwd\tmot de passe\tPassword\t[REDACTED:password]"). Out of line: asked
/// only where a tab opens the value and a blank ends it.
[[gnu::cold, gnu::noinline]] bool cellsBeforeMarker(std::u16string_view text, std::size_t from, std::size_t to) {
    static constexpr ASCIIRuns::CharacterClass lettersAndHyphens{true, u"", u"-"};
    const auto isCell = [&](std::size_t a, std::size_t b) {
        if (b <= a || b - a > longestKeyElement || ASCIIRuns::runEnd(text.substr(0, b), a, keyCharacters) != b) return false;
        return ASCIIRuns::runEnd(text.substr(0, b), a, lettersAndHyphens) == b || keySpans(text, a, b, passwordKeys) || keySpans(text, a, b, secretKeys);
    };
    for (std::size_t a = from, b = to; isCell(a, b);) {
        std::size_t q = b;
        while (q < text.size() && (text[q] == u' ' || text[q] == u'\t')) ++q;
        if (q == b || q >= text.size()) return false;
        if (text.substr(q, 10) == u"[REDACTED:") return true;
        a = q;
        b = text[a] < 0x80 ? ASCIIRuns::runEnd(text, a, keyCharacters) : a;
        if (b < text.size() && text[b] != u'\t' && text[b] != u' ') return false;
    }
    return false;
}

/// Whether the bare value [from, to) is letters and punctuation of a script written without
/// spaces alone ("別途送付", "後で送ります。"): words of a sentence, which a password typed there
/// is not, as the label rules read it (see `typedValue`: such letters end a typed value). A
/// value in quotes of ASCII is code's string, whatever it holds. Out of line: asked only where
/// such a letter opens the value.
[[gnu::cold, gnu::noinline]] bool wordsOfAnUnspacedScript(std::u16string_view text, std::size_t from, std::size_t to) {
    if (from > 0 && (text[from - 1] == u'"' || text[from - 1] == u'\'' || text[from - 1] == u'`')) return false;
    for (std::size_t k = from; k < to; ++k) {
        // Han beyond the first plane: a high half that the test takes, and its low half.
        if (U16_IS_TRAIL(text[k]) && k > from && U16_IS_LEAD(text[k - 1])) continue;
        if (!endsTypedValue(text[k])) return false;
    }
    return true;
}

RedactionParts keyValueCut(std::u16string_view text, std::size_t from, std::size_t to) {
    if (dotsAlone(text, from, to)) [[unlikely]]
        return {to, {}, true};
    if (from < to && to <= text.size() && text[from] >= 0x0900 && endsTypedValue(text[from]) && wordsOfAnUnspacedScript(text, from, to)) [[unlikely]]
        return {to, {}, true};
    if (to < text.size() && (text[to] == u' ' || text[to] == u'\t')) {
        // A label word on the line after its sign is never the value: blanks and a value after it
        // are its own label's.
        if (opensALine(text, from) && fewWordsEndTheLine(text, to)) {
            if (std::optional<RedactionParts> own = valueAfterLabelWord(text, from, to, keyValueCut)) return *own;
        }
        if (from > 0 && text[from - 1] == u'\t' && cellsBeforeMarker(text, from, to)) return {to, {}, false, true};
    }
    if (lettersAndDigitsAlone(text, from, to)) return {to, {}};
    // A bracket opened before the value and closed at its end ("my %c = (parola => 1234);").
    if (to - from >= 2 && to <= text.size() && mayEndWithClosingBracket(text, from, to)) [[unlikely]]
        return valueBeforeOuterBracket(text, from, to, keyValueCutInside);
    return keyValueCutPastMarkup(text, from, to);
}
/// A letter or digit of ASCII, then small letters and digits alone ("Hunter2024x", most values):
/// the run holds no separator, so no key with words around its key word ends it, and no label
/// begins in it (no mark, blank nor capital after its first unit). Told eight units at a time.
[[gnu::always_inline]] inline bool lettersAndDigitsAlone(std::u16string_view text, std::size_t from, std::size_t to) {
    if (to - from < 2 || to > text.size() || text[from] >= 0x80 || !isASCIIAlnum(text[from])) return false;
    std::size_t p = from + 1;
    bool whole = true;
#if defined(__SSE2__)
    for (; whole && p + 8 <= to; p += 8) {
        const __m128i units = ASCIIRuns::detail::load(text.data() + p);
        const __m128i in = _mm_or_si128(ASCIIRuns::detail::between(units, u'a', u'z'), ASCIIRuns::detail::between(units, u'0', u'9'));
        whole = _mm_movemask_epi8(in) == 0xFFFF;
    }
#endif
    for (; whole && p < to; ++p) whole = (text[p] >= u'a' && text[p] <= u'z') || (text[p] >= u'0' && text[p] <= u'9');
    return whole;
}
/// The same, for a value that ends with no bracket opened before it.
RedactionParts keyValueCutInside(std::u16string_view text, std::size_t from, std::size_t to) {
    if (lettersAndDigitsAlone(text, from, to)) return {to, {}};
    return keyValueCutPastMarkup(text, from, to);
}
/// The same, for a value that is not letters and digits alone.
[[gnu::always_inline]] inline RedactionParts keyValueCutPastMarkup(std::u16string_view text, std::size_t from, std::size_t to) {
    // Markup that ends the value's element, which the value took in ("x7Gq2LpW9abc</li>").
    if (to - from >= 2 && to <= text.size() && mayEndWithElementEnd(text, from, to)) [[unlikely]]
        return valueBeforeElementEnd(text, from, to, keyValueCutRest);
    return keyValueCutRest(text, from, to);
}
/// The same, for a value that is not all letters and digits, past the markup that may end it.
RedactionParts keyValueCutRest(std::u16string_view text, std::size_t from, std::size_t to) {
    if (to - from < 3 || to >= text.size() || isKeySign(text[to - 1])) return gluedLabelCut(text, from, to);
    RedactionParts own = keyRunCut(text, from, to);
    if (!own.parts.empty() || own.refused || own.notWhole) return own;
    RedactionParts glued = gluedLabelCut(text, from, to);
    // A key word after a separator of key words is a dotted or joined key's ("x.password ="),
    // which the run holds whole where its assignment follows; a label after one ("9-Passord – x"),
    // or a key word read with a joining word ("r.contrasena is x"), is not.
    if (!glued.parts.empty()) {
        const std::size_t cut = glued.parts.front().first + glued.parts.front().second;
        if (cut > from && cut < to && isKeySeparator(text[cut - 1]) && ASCIIRuns::runEnd(text.substr(0, to), from, keyCharacters) == to &&
            (keySpans(text, from, to, passwordKeys) || keySpans(text, from, to, secretKeys)) &&
            assignedValueBegins(text, to, RegexRest::none) != RegexRest::none)
            return own;
    }
    return glued;
}

/// Back from `p` over the units of a value glued to what follows it: no white space, sign,
/// quote of ASCII, comma nor semicolon (nor the ">" of "=>"), 256 units at most. npos where a marker ends
/// there: what it hid was read already, with its own label.
std::size_t gluedValueUnitsBefore(std::u16string_view text, std::size_t p) {
    constexpr std::size_t longest = 256;
    std::size_t v = p;
    for (; v > 0 && p - v < longest; --v) {
        const char16_t c = text[v - 1];
        // Two equals signs or more end a value as its padding ("…Pj+Z==smtpPassword=").
        if (c == u'=' && v >= 2 && text[v - 2] == u'=') {
            while (v >= 2 && text[v - 2] == u'=') --v;
            continue;
        }
        if (isKeySign(c) || c == u'"' || c == u'\'' || c == u'`' || c == u',' || c == u';' || (c == u'>' && v >= 2 && text[v - 2] == u'=') ||
            u_isUWhiteSpace(c) != 0)
            break;
        if (c == u']' && v >= 2 && text[v - 2] >= u'a' && text[v - 2] <= u'z') {
            const std::size_t open = text.substr(0, v).rfind(u"[REDACTED:");
            if (open != std::u16string_view::npos && v - open <= 40) return std::u16string_view::npos;
        }
    }
    return p - v < longest ? v : std::u16string_view::npos;
}

/// The sign that ends a label before a value that opens at `v`, right before it or before up to
/// eight blanks ("=", ":", "：", ":=", "=>"), with a letter, digit or mark of the label before it,
/// or a closing bracket or quote, perhaps after blanks: where the label ends, npos where there is
/// none. `spaced`: blanks stand between the sign and the value.
std::size_t labelEndBefore(std::u16string_view text, std::size_t v, bool& spaced) {
    constexpr std::size_t none = std::u16string_view::npos;
    const auto blank = [&](std::size_t k) { return text[k] == u' ' || text[k] == u'\t'; };
    std::size_t p = v;
    while (p > 0 && v - p < 8 && blank(p - 1)) --p;
    spaced = p < v;
    if (p == 0) return none;
    std::size_t sign = p - 1;
    if (text[sign] == u'>') {
        if (sign == 0 || text[sign - 1] != u'=') return none;
        --sign;
    } else if (!isKeySign(text[sign])) {
        return none;
    } else if (sign > 0 && text[sign] != u':' && text[sign - 1] == u':') {
        --sign;
    }
    std::size_t end = sign;
    while (end > 0 && sign - end < 8 && blank(end - 1)) --end;
    if (end == 0) return none;
    const char16_t label = text[end - 1];
    const bool ends = label < 0x80 ? isASCIIAlnum(label) || label == u')' || label == u']' || label == u'"' || label == u'\'' || label == u'`'
                                   : u_isUWhiteSpace(label) == 0 && !isKeySign(label);
    return ends ? end : none;
}

std::size_t signedLabelStartBefore(std::u16string_view text, std::size_t end);

/// Where [v, s) is at most one unit that is no letter, digit nor white space, right after the
/// closing quote of a value that follows a password or secret label and its sign (perhaps after
/// blanks) on its line, read back 256 units at most: where that value's opening quote stands;
/// npos where it is none. The quotes: backticks, and the pairs beyond ASCII ("「…」", "『…』",
/// "“…”", "„…“", "‘…’", "«…»", "‹…›"); straight quotes close a value that the label rules read
/// whole. Into `labelStart` (where given), where that label begins.
std::size_t quotedValueBefore(std::u16string_view text, std::size_t v, std::size_t s, std::size_t* labelStart = nullptr) {
    constexpr std::size_t none = std::u16string_view::npos;
    if (v < 2 || s - v > 1) return none;
    if (s > v && (U16_IS_SURROGATE(text[v]) || u_isUWhiteSpace(text[v]) != 0 || u_isalnum(text[v]) != 0)) return none;
    const char16_t close = text[v - 1];
    constexpr std::u16string_view closing = u"`\u300D\u300F\u201D\u201C\u2019\u00BB\u203A";
    if (closing.find(close) == std::u16string_view::npos) return none;
    const auto opens = [close](char16_t c) {
        switch (close) {
        case u'`': return c == u'`';
        case u'\u300D': return c == u'\u300C';
        case u'\u300F': return c == u'\u300E';
        case u'\u201D': return c == u'\u201C' || c == u'\u201E' || c == u'\u201D';
        case u'\u201C': return c == u'\u201E';
        case u'\u2019': return c == u'\u2018' || c == u'\u201A' || c == u'\u2019';
        case u'\u00BB': return c == u'\u00AB';
        case u'\u203A': return c == u'\u2039';
        default: return false;
        }
    };
    std::size_t open = v - 1;
    while (open > 0 && v - open < 256 && !opens(text[open - 1]) && !endsLine(text[open - 1])) --open;
    if (open == 0 || !opens(text[open - 1]) || open + 1 == v) return none;
    --open;
    bool spaced = false;
    const std::size_t end = labelEndBefore(text, open, spaced);
    if (end == none) return none;
    const std::size_t start = signedLabelStartBefore(text, end);
    if (start == none) return none;
    if (labelStart != nullptr) *labelStart = start;
    return open;
}

/// Where a label of the table (see `signedLabelTable`) that ends at `end` begins, at a word's
/// start up to 40 units back: the first such start; npos where none ends there.
std::size_t signedLabelStartBefore(std::u16string_view text, std::size_t end) {
    const LabelStartTable& table = signedLabelTable();
    for (std::size_t k = end > 40 ? end - 40 : 0; k < end; ++k) {
        if (U16_IS_TRAIL(text[k]) || (k > 0 && !U16_IS_SURROGATE(text[k - 1]) && u_isalnum(text[k - 1]) != 0)) continue;
        std::size_t scratch = 0;
        bool label = false;
        const LabelStartTable::Found found = table.endsAt(text, k, [&](std::size_t e) { return label = e == end; }, scratch);
        if (label || found == LabelStartTable::Found::unsure) return k;
    }
    return std::u16string_view::npos;
}

/// Where the label that begins at `l` is glued, right after it or after one unit that is no
/// letter, digit nor white space, to the value of an earlier password or secret label on its
/// line, that value and the unit into `stretches` (in front, so that they stay left to right),
/// and so on back, four values at most: a value in quotes (see `quotedValueBefore`), or a bare
/// one right after a label's sign, which holds a letter or digit ("hasła:=「mot2passe」。pin:`90417`"
/// before "。Passphrase:…", "hasła:=Hunter2024x，pin：`90417`"). The labels between stay. A form
/// run together so holds several labelled values, which the label rules would read one by one,
/// and a key rule's marker after them leaves their run to none of them.
void valuesOfLabelsGluedBefore(std::u16string_view text, std::size_t l, std::vector<std::pair<std::size_t, std::size_t>>& stretches) {
    constexpr std::size_t none = std::u16string_view::npos;
    for (int earlier = 0; earlier < 4 && l >= 2; ++earlier) {
        std::size_t start = none;
        std::size_t open = quotedValueBefore(text, l, l, &start);
        if (open == none) open = quotedValueBefore(text, l - 1, l, &start);
        if (open == none) {
            const std::size_t v = gluedValueUnitsBefore(text, l);
            if (v == none || v >= l || text[v] == u'/') return;
            bool letterOrDigit = false;
            for (std::size_t k = v; k < l && !letterOrDigit; ++k)
                letterOrDigit = isLetterOrDigitUnit(text[k]);
            if (!letterOrDigit) return;
            bool spaced = false;
            const std::size_t end = labelEndBefore(text, v, spaced);
            start = end == none ? none : signedLabelStartBefore(text, end);
            if (start == none) return;
            open = v;
        }
        stretches.insert(stretches.begin(), {open, l - open});
        l = start;
    }
}

/// For the address-parameter rule: a parameter whose mark ("&", "#", "?", ";") is glued to the
/// closing quote of a label's value ("Password: «Qwerty!234»&PWD=…"), that value with its quotes
/// (see `quotedValueBefore`); the mark stays the parameter's.
std::vector<std::pair<std::size_t, std::size_t>> quotedValueBeforeParameter(std::u16string_view text, std::size_t matchStart, std::size_t) {
    std::size_t start = std::u16string_view::npos;
    const std::size_t open = quotedValueBefore(text, matchStart, matchStart, &start);
    if (open == std::u16string_view::npos) return {};
    std::vector<std::pair<std::size_t, std::size_t>> stretches{{open, matchStart - open}};
    valuesOfLabelsGluedBefore(text, start, stretches);
    return stretches;
}

/// Where a key of camel case is glued to the end of an earlier label's or key's value, the
/// stretches of that value up to the key word, left to right: the run of key characters [s, e)
/// before the key's sign holds the key word at a hump (or opens with it), and the units before
/// the hump back to the sign of a label are a value's ("hasło=dskyPWD=…": "dsky";
/// "mdp=ñandú77SENHA=…": "ñandú77"; "pw:P@ssw0rd99clientSecret=…": "P@ssw0rd99client"). The
/// words before the hump are that value's end as written, which no reader can tell from the
/// name's first words, so they are hidden with the key's value and both values stay hidden. Where
/// that label, its sign glued to the value, is glued so to a value before it in turn, the value
/// and the label are hidden too ("mdp: Niebla_07apiKey:Tr0ub4dor&3PWD = …"). None where the first
/// label is glued to the bare value of a label before it, nor where the run follows blanks after a sign and its
/// key's sign has blanks before it too ("x = dbPass = …" chains names of code), after a sign that
/// ends no label ("{ :apiToken => …", a symbol of code), nor in an address ("https://…"). Out of
/// line: asked only where the run is glued to what stands before it.
[[gnu::cold, gnu::noinline]] std::vector<std::pair<std::size_t, std::size_t>> valuesBeforeGluedKey(std::u16string_view text, std::size_t s,
                                                                                                    std::size_t e, bool spacedSign) {
    constexpr std::size_t none = std::u16string_view::npos;
    const std::size_t v = gluedValueUnitsBefore(text, s);
    // A value in quotes after a label's sign, the key glued to its closing one or to one unit
    // after it ("`Niebla_07`/Passwort:…").
    std::size_t start = none;
    if (const std::size_t open = v == none ? none : quotedValueBefore(text, v, s, &start); open != none) {
        std::vector<std::pair<std::size_t, std::size_t>> stretches{{open, s - open}};
        valuesOfLabelsGluedBefore(text, start, stretches);
        return stretches;
    }
    if (v == none || text[v] == u'/') return {};
    // Marks alone open the key ("«Password", "$PASSWORD", "(pwd"); a value holds a letter or digit.
    const auto holdsAValue = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k)
            if (isLetterOrDigitUnit(text[k])) return true;
        return false;
    };
    if (v < s && !holdsAValue(v, s)) return {};
    bool spaced = false;
    std::size_t label = labelEndBefore(text, v, spaced);
    if (label == none || (spaced && v == s && spacedSign)) return {};
    // The key word: at the last hump from which the run is a key, or at the run's start.
    std::size_t h = s;
    for (std::size_t i = e - 1; i > s; --i) {
        if (camelHumpAt(text, i) && (keySpans(text, i, e, passwordKeys) || keySpans(text, i, e, secretKeys))) {
            h = i;
            break;
        }
    }
    if (v == h) return {};
    std::vector<std::pair<std::size_t, std::size_t>> stretches{{v, h - v}};
    for (int earlier = 0; earlier < 4; ++earlier) {
        const std::size_t l = gluedValueUnitsBefore(text, label);
        if (l == none) break;
        bool spacedBefore = false;
        const std::size_t before = l < label && text[l] != u'/' ? labelEndBefore(text, l, spacedBefore) : none;
        if (before == none) {
            // The first label: where it is glued to the run of an earlier label's bare value (up to
            // white space, a straight quote, a comma or a semicolon) that runs on to the key and
            // ends before the key's value, that label reads the run whole, with this one and its
            // value ("pw:`Łódź#44`·Pin-code:8802]passcode:'…'"). A run that ends before the key
            // leaves this label's value to none ("hasła:=`mot2passe`°hasło: 「Kx9#mP2q」。Passphrase:…"),
            // and a bare value glued to the key's sign is the run's, whose marker would leave the
            // run to no label ("パスワード：`mot2passe`пароль：«Kx9#mP2q»/apiKey=…"): the values before
            // are hidden here then.
            const auto ends = [&](char16_t c) { return u_isUWhiteSpace(c) != 0 || c == u'"' || c == u'\'' || c == u',' || c == u';'; };
            std::size_t sign = e;
            while (sign < text.size() && (text[sign] == u' ' || text[sign] == u'\t')) ++sign;
            std::size_t value = sign + 1;
            if (value < text.size() && (text[value] == u'=' || text[value] == u'>')) ++value;
            std::size_t runEnd = l;
            while (runEnd < s && !ends(text[runEnd])) ++runEnd;
            std::size_t r = l;
            while (r > 0 && l - r < 256 && !ends(text[r - 1])) --r;
            // An address's parameters are no labels run together: its scheme's sign is such a
            // label's to this rule, and the parameter's value before the key stays the first
            // reader's ("https://…#access_token=…&token_type=…").
            const bool address = text.substr(r, s - r).find(u"://") != std::u16string_view::npos;
            if (address || (runEnd == s && (sign > e || value >= text.size() || ends(text[value])))) {
                for (std::size_t k = r + 1; k < l; ++k) {
                    const char16_t c = text[k - 1];
                    if (isKeySign(text[k]) && (c < 0x80 ? isASCIIAlnum(c) || c == u')' : !U16_IS_SURROGATE(c) && u_isalnum(c) != 0) &&
                        text.substr(r, k - r).find(u"[REDACTED") == std::u16string_view::npos)
                        return {};
                }
            }
            // Where it is glued so to a value in quotes after a sign, that value and the unit
            // between are hidden too ("Parolă = `aB3$dE6^`&PAROLA=>…"); the label stays.
            const bool unitBetween = l < label && !isASCIIAlnum(text[l]);
            std::size_t end = unitBetween ? l + 1 : l;
            std::size_t open = quotedValueBefore(text, l, end, &start);
            if (open == none && unitBetween) open = quotedValueBefore(text, l, end = l, &start);
            if (open != none) {
                stretches.insert(stretches.begin(), {open, end - open});
                valuesOfLabelsGluedBefore(text, start, stretches);
            }
            break;
        }
        // The label's words after a sign are a value glued to it, but where the label reads its
        // own value after blanks ("TOKEN:Parole= qPassphrase:…").
        if (spaced) break;
        stretches.insert(stretches.begin(), {l, label - l});
        label = before;
        spaced = spacedBefore;
    }
    return stretches;
}

/// The key rules' stretches before a key that a match starting at `s` reads, whose value opens
/// at `from` (see `valuesBeforeGluedKey`): the key's run of key characters from `s`, its sign
/// after it (perhaps after blanks), and the value after the sign, blanks or a quote. The run
/// follows a unit that is no blank, or a sign and one blank ("MDP = dskyMDP=…").
std::vector<std::pair<std::size_t, std::size_t>> gluedKeyValuesBefore(std::u16string_view text, std::size_t s, std::size_t from) {
    if (from <= s || text[s] >= 0x80) return {};
    std::size_t e = std::min(ASCIIRuns::runEnd(text.substr(0, from), s, keyCharacters), from);
    // The ñ of a key word ("contraseña") is the run's.
    while (e + 1 < from && (text[e] == u'\u00F1' || text[e] == u'\u00D1')) e = ASCIIRuns::runEnd(text.substr(0, from), e + 1, keyCharacters);
    if (e == s || !isASCIIAlnum(text[e - 1])) return {};
    std::size_t k = e;
    while (k < from && k - e < 8 && (text[k] == u' ' || text[k] == u'\t')) ++k;
    if (k == from || !isKeySign(text[k])) return {};
    // A key read with its own value after its sign and white space is a label glued to the value
    // before, whose rule cuts that value where the label begins (see `gluedLabelCut`).
    std::size_t v = k + 1;
    if (v < from && (text[v] == u'=' || text[v] == u'>')) ++v;
    if (v < text.size() && u_isUWhiteSpace(text[v]) != 0) return {};
    return valuesBeforeGluedKey(text, s, e, k > e);
}

/// A key's sign, as `keySignEnd` reads it: "=>" and ":=" whole, so that a value read after them
/// is never read again from their second unit.
constexpr std::string_view keySign = "(?:=>|:=|：=|=(?!>)|:(?!=)|：(?!=))";
/// The opening of a section of character data, whose text a settings file writes as it stands
/// ("<password><![CDATA[Hunter2024x]]></password>").
constexpr std::string_view cdataOpening = "<!\\[CDATA\\[";
/// The ">" that ends the start tag of an element named by a key ("<password>", "<db.password>"):
/// "<" and key characters of ASCII up to it. Its text is the key's value, or that of a section of
/// character data that is all its text.
const std::string& keyElementSign() {
    // The ">" first: a key's run is read back only where one follows it. The element's text ends
    // at a closing tag on its line: a key in angle brackets with none after it is a placeholder
    // ("<your-password>").
    static const std::string sign = ">(?<=(?-i:<[A-Za-z0-9_.\\-]{1," + std::to_string(longestKeyElement) + "}>))(?:(?=[^<\\n]*</)|" +
                                    std::string(cdataOpening) + "(?=[^\\n]*?\\]\\]></))";
    return sign;
}
/// A tag's "key" or "name" attribute whose value is a key, up to the value's closing quote.
std::string keyAttribute() {
    return "(?-i:<[A-Za-z][^<>\\n]{0," + std::to_string(longestBeforeKeyAttribute - 1) + "}?[ \\t](?:key|name)=[\"'][A-Za-z0-9_.\\-]{1," +
           std::to_string(longestKeyElement) + "}[\"'])";
}
/// The quote that ends such an attribute, and either the tag's "value" attribute up to its
/// opening quote ("<add key=\"Password\" value=\"…\"/>") or its ">": the key's value is then the
/// attribute's, or the element's text ("<property name=\"password\">…</property>").
const std::string& keyAttributeSign() {
    // The quote and what follows it first: a key's run is read back only where they stand.
    static const std::string sign = "[\"'](?=[ \\t]+(?-i:value)[ \\t]*=[ \\t]*[\"']|>)(?<=" + keyAttribute() +
                                    ")(?:[ \\t]+(?-i:value)[ \\t]*=[ \\t]*|>(?:(?=[^<\\n]*</)|" + std::string(cdataOpening) + "(?=[^\\n]*?\\]\\]></)))";
    return sign;
}
/// The quote that ends a key a setter of code takes as its first argument, quoted, and the comma
/// after it, where a quoted value follows as its second ("define('DB_PASSWORD', '…')",
/// "os.Setenv(\"DB_PASSWORD\", \"…\")", "System.setProperty(\"db.password\", \"…\")"). An
/// argument that is no quoted text is code ("os.Setenv(\"DB_PASSWORD\", pw)"), not a value.
const std::string& keySetterSign() {
    static const std::string sign = [] {
        std::string setters;
        for (const std::u16string_view name : keySetters) setters += (setters.empty() ? "" : "|") + std::string(name.begin(), name.end());
        const std::string blanks = "[ \\t]{0," + std::to_string(setterBlanks) + "}";
        // The quote and the comma first: a key's run is read back only where they stand.
        return "[\"'](?=[ \\t]*,[ \\t]*[\"'])(?<=(?-i:\\b(?:" + setters + ")\\(" + blanks + "[\"'][A-Za-z0-9_.\\-]{1," +
               std::to_string(longestKeyElement) + "}[\"']))[ \\t]*,[ \\t]*";
    }();
    return sign;
}
/// The tab after a key that is all the first cell of its line, where a table or a settings view
/// copied as text gives the value in the next cell ("API_KEY\tx7Gq2LpW", "  password\tHunter2024x",
/// "access key\t…"): up to eight spaces before the key at the line's start, key characters of
/// ASCII up to the tab, or before the second words of a key word written with spaces (see
/// `firstCellStart`). A key may be a later cell, after a tab ("db01\tpassword\tHunter2024x"): a
/// row of data names the column beside its value there, and a header row names the next column,
/// so the value must look made up, a digit or a symbol in it ("user\tpassword\tcomment" is a
/// header row).
/// Blanks may follow the tab; the value is on the same line. A word of letters only that opens
/// with a capital is the next cell of a table's header, no value ("Token\tExpires\tScopes").
/// A word with a sign and a blank after it, or anything in brackets, is no value but a label's
/// qualifier, the value after it ("passcode\tnueva= «…»", "Passphrase\t(1) = …",
/// "passphrase\t(WPA2)：…"): the label rules read it.
const std::string& keyCellSign() {
    // The tab first: a key's run is read back only where one follows it. The second words are
    // spelled in both cases of ASCII, as `firstCellStart` reads them.
    static const std::string seconds = [] {
        std::string out;
        for (const std::u16string_view word : spacedSeconds) {
            out += out.empty() ? "" : "|";
            for (const char16_t c : word) out += std::string("[") + static_cast<char>(c - 0x20) + static_cast<char>(c) + "]";
        }
        return "(?:[ ](?:" + out + ")){0,2}";
    }();
    static const std::string cell = "(?-i:[A-Za-z0-9_.\\-]{1," + std::to_string(longestKeyElement) + "}" + seconds + ")\\t";
    // The words for an API key of other languages that no run of key characters spells (see
    // `apiKeyWordsOfOtherLanguages`): the cell is theirs, its key "API" where the word stands before it.
    static const std::string otherLanguages =
        "(?<=(?:^|[\\r\\n])[ ]{0,8}api[_\\-. ]?(?:nøglen?|nøkkel(?:en)?|schlüssel)\\t)|(?<=(?:^|[\\r\\n])[ ]{0,8}(?:cl(?:e|é)|chiave|chave|clave|klucz|chei[ea]|"
        "kl(?:i|í)č|kľúč|ключ|kunci|κλειδί)[ \\t]{1,3}(?:d(?:'|’)|dell(?:'|’)|d[ae][ \\t]{1,3})?api\\t)";
    static const std::string sign = "\\t(?:(?:(?<=(?:^|[\\r\\n])[ ]{0,8}" + cell + ")|" + otherLanguages + ")[ \\t]*|(?<=\\t" + cell + ")[ \\t]*" + std::string(madeUpValue) +
                                    ")(?!(?-i:[\\p{Lu}][^\\W\\d_]*)(?:\\s|$)|[(\\[]|[^\\s=:\\uFF1A]*\\h*[=:\\uFF1A]\\h)";
    return sign;
}
/// The pipe that closes a key's cell where the key is all a cell of a row written with pipes, as
/// a table in Markdown or in plain text writes one ("| Password | Hunter2024x |",
/// "|Passwort|Sommer2024|", "| db01 | Password | Hunter2024x |"): the row opens with a pipe after
/// up to eight blanks at the line's start, the key's cell is its first or one of the next few
/// (see `mostPipeCellsBefore`), up to eight blanks stand around the key, which is key characters
/// of ASCII or a key word written with spaces (as `keyCellSign` reads the cell), and the value is
/// the next cell, read up to its pipe (see `inPipeCell`). A row that a line of dashes follows is the table's header, no
/// value ("| Password | Expires |\n|---|---|"), and a word of letters only that opens with a
/// capital is the next cell of a header too ("| Password | Expires |"); an empty cell holds none,
/// and what opens with a bracket is a note on the key ("| Password | (unchanged) |"). The cells
/// of a row that opens otherwise are no table's ("Settings | Password | Security", "cat password |
/// grep x").
const std::string& keyPipeCellSign() {
    static const std::string sign = [] {
        std::string seconds;
        for (const std::u16string_view word : spacedSeconds) {
            seconds += seconds.empty() ? "" : "|";
            for (const char16_t c : word) seconds += std::string("[") + static_cast<char>(c - 0x20) + static_cast<char>(c) + "]";
        }
        const std::string cell = "(?-i:[A-Za-z0-9_.\\-]{1," + std::to_string(longestKeyElement) + "}(?:[ ](?:" + seconds + ")){0,2})";
        // The pipe first: the row is read back only where one follows the key. A label word whole
        // is no value of the cell before it: it is the next cell's key.
        const std::string before = "(?:[^|\\r\\n]{0," + std::to_string(longestPipeCellBefore) + "}\\|){0," + std::to_string(mostPipeCellsBefore) + "}";
        return "[ \\t]{0,8}\\|(?<=(?:^|[\\r\\n])[ \\t]{0,8}\\|" + before + "[ \\t]{0,8}" + cell + "[ \\t]{0,8}\\|)[ \\t]{0,8}" +
               "(?![^\\r\\n]*(?:\\r\\n?|\\n)[ \\t]{0,8}\\|?[ \\t]{0,8}:?-{3})(?!(?-i:[\\p{Lu}][^\\W\\d_]*)(?:[ \\t]*\\||\\s|$)|[(\\[|])" +
               "(?!(?:" + alternativesByFirstCharacter(signedLabelWords(), "[ \\t]+") + ")[ \\t]{0,8}(?:\\||[\\r\\n]|$))";
    }();
    return sign;
}
/// Right after that sign: the value is the cell's, up to its pipe.
constexpr std::string_view afterPipeCell = R"re((?<=\|[ \t]{0,8}))re";
constexpr std::string_view notAfterPipeCell = R"re((?<!\|[ \t]{0,8}))re";
/// The reading of a bare value inside a table's cell written with pipes: the same, with the pipe
/// that closes the cell ending it as white space does, and the blanks before that pipe ending a
/// hint's words as the line's end does ("| Password | see below |").
std::string inPipeCell(std::string expression) {
    const auto replaceAll = [&](std::string_view from, std::string_view to) {
        for (std::size_t at = expression.find(from); at != std::string::npos; at = expression.find(from, at + to.size()))
            expression.replace(at, from.size(), to);
    };
    replaceAll(R"re([^\s"',;])re", R"re([^\s"',;|])re");
    replaceAll(R"re((?=[\n\v\f\r\u0085\u2028\u2029,;]|$))re", R"re((?=[\n\v\f\r\u0085\u2028\u2029,;|]|$))re");
    replaceAll(R"re((?=[\t\n\v\f\r\u0085\u2028\u2029,;]|$))re", R"re((?=[\t\n\v\f\r\u0085\u2028\u2029,;|]|$))re");
    return expression;
}

/// The blanks after a long option of a command line whose name ends with a key word, before its
/// value ("--password Hunter2024x", "--api-key x7Gq2LpW", "--db-password …", and with one hyphen
/// as PowerShell and Java's tools write them, "-Password Hunter2024x"): a hyphen or two after no
/// word character, dot nor hyphen (after a dot it is a dotted name's next word, "x.--password"),
/// letters, digits and hyphens of ASCII, the key word after a hyphen. An
/// option that names where the value is ("--password-file path") or one with no value
/// ("--no-password", "--password --verbose", "--password" at the line's end) has none; what opens
/// with a bracket is a label's qualifier ("-PASSWORD (WLAN) : …"). A word in capitals that names a
/// key, or such a name in angle brackets, is the name a help text gives the value
/// ("--password PASSWORD", "--token API_TOKEN", "--password <password>"), no value. Nor is a
/// password's source as a certificate tool names it ("-pass env:VAR", "-pass file:path", "-pass
/// fd:3", "-pass stdin"); given there ("-pass pass:…") it is read after "pass" (see `passAlone`).
std::string keyOptionSign(std::string_view optionWords) {
    // The blank first: a key's run is read back only where one follows it.
    return "[ \\t](?<=(?-i:(?<![\\w.\\-])-[A-Za-z0-9\\-]{1," + std::to_string(longestOption) + "})[ \\t])(?<=-(?:" + std::string(optionWords) +
           ")[ \\t])[ \\t]*(?![\\-\\s(\\[]|(?-i:[A-Z_]*(?:PASS|PWD|TOKEN|SECRET|KEY|CREDENTIAL)[A-Z_]*)(?![\\w\\-])|<[A-Za-z_\\-]{0,40}(?:pass|pwd|token|secret|key|credential)[A-Za-z_\\-]{0,40}>|" +
           "(?-i:(?:env|file|fd|pass):(?=\\S)|stdin(?![\\w\\-])))";
}
/// Right after such a ">": the value is the element's text.
const std::string& afterKeyElement() {
    static const std::string behind = "(?<=>)(?:(?<=(?-i:<[A-Za-z0-9_.\\-]{1," + std::to_string(longestKeyElement) + "}>))|(?<=" + keyAttribute() + ">))";
    return behind;
}
/// Anywhere else: the value is read up to white space, a quote, a comma or a semicolon.
const std::string& notAfterKeyElement() {
    static const std::string behind =
        "(?:(?<!>)|(?<!(?-i:<[A-Za-z0-9_.\\-]{1," + std::to_string(longestKeyElement) + "}>))(?<!" + keyAttribute() + ">))";
    return behind;
}
/// Right after the opening of a section of character data: the value is the section's text.
const std::string& afterCharacterData() {
    static const std::string behind = "(?<=" + std::string(cdataOpening) + ")";
    return behind;
}
const std::string& notAfterCharacterData() {
    static const std::string behind = "(?<!" + std::string(cdataOpening) + ")";
    return behind;
}
/// The reading of a bare value inside a section of character data: the same, with the section's
/// end "]]>" ending it as white space does.
std::string inCharacterData(std::string expression) {
    const auto replaceAll = [&](std::string_view from, std::string_view to) {
        for (std::size_t at = expression.find(from); at != std::string::npos; at = expression.find(from, at + to.size()))
            expression.replace(at, from.size(), to);
    };
    replaceAll(R"re([^\s"',;])re", R"re((?:[^\s"',;\]]|\](?!\]>)))re");
    replaceAll(R"re((?=[\n\v\f\r\u0085\u2028\u2029,;]|$))re", R"re((?=[\n\v\f\r\u0085\u2028\u2029,;]|\]\]>|$))re");
    replaceAll(R"re((?=[\t\n\v\f\r\u0085\u2028\u2029,;]|$))re", R"re((?=[\t\n\v\f\r\u0085\u2028\u2029,;]|\]\]>|$))re");
    return expression;
}
/// The reading of a bare value inside an element's text: the same, with "<" ending it as white
/// space does (the closing tag is no part of the value, "<password>Hunter2024x</password>").
std::string inElementText(std::string expression) {
    const auto replaceAll = [&](std::string_view from, std::string_view to) {
        for (std::size_t at = expression.find(from); at != std::string::npos; at = expression.find(from, at + to.size()))
            expression.replace(at, from.size(), to);
    };
    replaceAll(R"re([^\s"',;])re", R"re([^\s"',;<])re");
    replaceAll(R"re((?=[\n\v\f\r\u0085\u2028\u2029,;]|$))re", R"re((?=[\n\v\f\r\u0085\u2028\u2029,;<]|$))re");
    replaceAll(R"re((?=[\t\n\v\f\r\u0085\u2028\u2029,;]|$))re", R"re((?=[\t\n\v\f\r\u0085\u2028\u2029,;<]|$))re");
    return expression;
}

/// Words of code's camel case glued before a key word, the key word opening with a capital
/// ("dbPass", "smtpPass", "userPwd", "XApiKey", "myApiKey"), as `camelHumpAt` reads them. The key
/// word still ends the name or a separator follows it: "dbPassLength", "XApiKeyHeader" are other
/// names, and "bypass", "compass" hold no capital. "pass" after them is written in one case after
/// its capital, and the words before it are none that "pass" ends, in any mix of cases (see
/// `camelPassAt`: "DayPaSS", "uNDErPAsS", "SkiPASS" are words, "dbPass", "DBPass", "DbPASS" names).
constexpr std::string_view camelWordsBefore =
    R"re((?:(?-i:(?!(?:[bB][yY]|[cC][oO][mM]|[eE][nN][cC][oO][mM]|[sS][uU][rR]|[tT][rR][eE][sS]|[uU][nN][dD][eE][rR]|[oO][vV][eE][rR]|[dD][aA][yY]|)re"
    R"re([bB][uU][sS]|[hH][aA][lL][lL]|[sS][kK][iI]|[sS][eE][aA][sS][oO][nN]|[bB][oO][aA][rR][dD][iI][nN][gG]|[bB][aA][cC][kK]|)re"
    R"re([mM][oO][uU][nN][tT][aA][iI][nN]|[tT][aA][gG][eE][sS]|[rR][eE][iI][sS][eE]|[iI][mM][pP][fF]|[wW][oO][cC][hH][eE][nN]|[mM][oO][nN][aA][tT][sS]|)re"
    R"re([jJ][aA][hH][rR][eE][sS]|[mM][uU][sS][eE][uU][mM][sS]|[bB][eE][rR][gG]|[fF][eE][rR][iI][eE][nN])[Pp][Aa][Ss][Ss](?![A-Za-z0-9])))re"
    R"re([A-Za-z0-9]*(?:[a-z0-9](?=[A-Z])|[A-Z](?=[A-Z][a-z]))(?!P(?![a-z]{3}|[A-Z]{3})[Aa][Ss][Ss](?![A-Za-z0-9]))))?)re";

/// A key of the key-value rules, from its first character to its value: words and separators,
/// one of the key words, separators and words, and its assignment: a colon of either width
/// (Chinese and Japanese text puts a fullwidth one after a key, "pwd：Hunter2024x"), an equals
/// sign, or the arrow or colon-equals of code ("'password' => …", "password := …"). A quoted key
/// may index a map or array, its bracket before the sign ("$config['password'] = …"), or be the
/// name a setter of code takes ("define('DB_PASSWORD', '…')").
/// `commandSigns`, where given, are the signs of keys that are a command and its option
/// (see `commandPasswordOptions`), which need no blank nor sign after them. `gluedBefore`, where
/// given, are letters that may stand glued before a key word (see `commandPasswordVariables`).
std::string keyExpression(std::string_view keyWords, std::string_view optionWords, std::string_view commandSigns = {},
                          std::string_view gluedBefore = {}, bool pipeCells = false) {
    // A key's run may end at many places in a long run of dotted words: one look at the unit
    // after it tells most of them from an assignment. A key starts at its run's first word: one
    // that starts at a later word matches only where the run's first does, which reads over it
    // (so a long run of dotted words is read once, not again from each of its words).
    // The words before and after the key word are read in blocks of 32 and then at most 31
    // more, each word whole (an atomic group, whose places to go back to inside it the engine
    // lets go of once it matched; a possessive repeat keeps one for every letter while it runs):
    // the engine keeps a place to go back to for each block and each of those last words, not
    // for every word, so a run of thousands of hyphened words fits its backtracking memory, and
    // it still tries every count of words, from the most. Going back into a word finds nothing
    // a whole word does not (a separator or the key's sign must follow it), but for the first
    // word after the key word, where a command's option may end inside it ("htpasswd -b file
    // user -pSecret").
    const std::string signs = (pipeCells ? R"re((?=[\s"':=>|\uFF1A]))re" : R"re((?=[\s"':=>\uFF1A]))re") + std::string(R"re((?:(?:["']\]?)?\s*)re") +
                              std::string(keySign) + R"re(\s*|)re" + keyElementSign() + "|" + keyAttributeSign() + "|" + keySetterSign() + "|" + keyCellSign() +
                              "|" + keyOptionSign(optionWords) + (pipeCells ? "|" + keyPipeCellSign() : std::string()) + ")";
    return R"re((?i)(?<![A-Za-z0-9])(?<![A-Za-z0-9][_\-.])(?:(?:(?>[A-Za-z0-9]+)[_\-.]){32})*(?:(?>[A-Za-z0-9]+)[_\-.]){0,31})re" + std::string(camelWordsBefore) +
           (gluedBefore.empty() ? "" : "(?:" + std::string(gluedBefore) + ")?") + "(?:" + std::string(keyWords) +
           R"re()(?:[_\-.][A-Za-z0-9]+(?:(?:[_\-.](?>[A-Za-z0-9]+)){32})*(?:[_\-.](?>[A-Za-z0-9]+)){0,31})?)re" +
           (commandSigns.empty() ? signs : "(?:" + signs + "|" + std::string(commandSigns) + ")");
}

/// The close of a template's empty default after a key inside the template's braces: the key is
/// the template's variable, with no value ("${DB_PASSWORD:-}</pwd>", "${API_TOKEN:=}"); so is the
/// message shown where the variable is not set ("${DB_PASSWORD:?missing}").
constexpr std::string_view emptyDefaultClose = R"re((?![\-=?+]\}|(?<=:=)\}|\?(?<=(?-i:\$\{[A-Za-z_][A-Za-z0-9_]{0,63}):\?)))re";

/// A value after a key: quoted, or bare up to white space, a quote, a comma or a semicolon,
/// which is no marker and takes none in with it. A password or secret label that its own rule
/// reads with a value of its own beyond the key's value is none: the key has no value there, and
/// that label is read with its own. Such a label opens the value, or follows one or two marks
/// that open it (a quote of any kind, a backtick, a dash, a sigil: "«Pw: S3cr3t!",
/// "`passcode = mars", "$PASSWORD: x"), or is all a quoted value holds, its sign after the
/// closing quote ("\"pass\":girasol"); a quoted value that holds a label and its value whole is
/// the key's ("\"Password: Hunter2024x\"").
/// A placeholder in angle brackets with more on its line after blanks is no value: the value is
/// what follows it ("passphrase：<x> Zürich#88"); alone on its line it is the value.
/// A quote after a sign and a blank, with a value's character glued after it, closes no value: it
/// opens that sign's own (the text quotes a line of code that holds its own key,
/// "const PASS = 'const PASS = 'Bl4ckb1rd';';").
/// With `hintWords`, words of letters after a label's closing markup and before the end of the
/// value's element are a hint (see `closingMarkup`).
std::string keyValue(const std::string& bareGuard, const std::string& before = "", bool hintWords = true, bool pipeCells = false) {
    // In a table's cell written with pipes the value ends at the cell's pipe (see `keyPipeCellSign`).
    const std::string inCell = pipeCells ? std::string(afterPipeCell) + inPipeCell(bareGuard) + "|" : std::string();
    const std::string inCellValue = pipeCells ? std::string(afterPipeCell) + inPipeCell(bareValue(3, "")) + "|" : std::string();
    const std::string notInCell = pipeCells ? std::string(notAfterPipeCell) : std::string();
    // After a mark, a word glued to a sign and a value stays inside the bare value, which takes
    // it whole ("«PW：letmein»"), as the label rules' values do. A quoted value's least length is
    // written out and the rest is a loop of its set, which keeps no place to go back to for each
    // character as a counted loop does (a long run after an unclosed quote); so is a run of word
    // characters written as a set, which the engine loops over as it does over any set.
    return before + placeholderBefore(hintWords) + std::string(emptyDefaultClose) + valueOpening() + R"re((?!(?:["'](?=(?-i:[\w]+)["'])|(?-i:[^\s\w"']){1,2}(?!(?-i:[^\s\w]?[\w]+)(?:[:=]|：)(?-i:[^\s"',;]))|(?!["'])))re" +
           labelWithItsSign() + ")" +
           R"re((?:"(?:""(?=[^"\n]{3}[^"\n]*"""))?((?!\[?REDACTED\b)[^"\n]{3}[^"\n]*)"(?!(?<=[=:\uFF1A][ \t]")[^\s"',;)\]}>])(?:"")?|'(?:''(?=[^'\n]{3}[^'\n]*'''))?((?!\[?REDACTED\b)[^'\n]{3}[^'\n]*)'(?!(?<=[=:\uFF1A][ \t]')[^\s"',;)\]}>])(?:'')?|(?:)re" + afterKeyElement() + inElementText(bareGuard) + "|" +
           afterCharacterData() + inCharacterData(bareGuard) + "|" + inCell + notAfterKeyElement() + notAfterCharacterData() + notInCell + bareGuard + ")((?:" +
           afterKeyElement() + inElementText(bareValue(3, "")) + "|" + afterCharacterData() + inCharacterData(bareValue(3, "")) + "|" + inCellValue +
           notAfterKeyElement() + notAfterCharacterData() + notInCell + bareValue(3, "") + ")))";
}

/// A phrase that sends the reader elsewhere for the value, to the end of the line, the sentence
/// or a table's cell (see `hint::pointerWords` and `hint::pointerAbbreviations`: "see below",
/// "siehe unten", "см. ниже", "see below\t# rotate"),
/// and (`pointerValue`) that or a word of the table that says so in a script written without
/// spaces, the whole value ("见下文", "下記参照"): after a secret key no value, as after a password's
/// key or label, which read such words as a hint or a describing word.
const std::string& pointerPhrase() {
    static const std::string expression = [] {
        const std::string& word = hint::wordExpression();
        return "(?:(?=(?:" + alternativesOf({std::begin(hint::pointerWords), std::end(hint::pointerWords)}) + ")[ \\t])" + word + "|(?:" +
               alternativesOf({std::begin(hint::pointerAbbreviations), std::end(hint::pointerAbbreviations)}) + ")\\.)(?:[ \\t]+" + word + ")" +
               hint::laterWordsRepeat() + R"re([ \t]*(?:[.!?)]|…|[:;]-?\)|(?=[\t\n\v\f\r\u0085\u2028\u2029,;]|$)))re";
    }();
    return expression;
}
const std::string& pointerValue() {
    static const std::string expression = [] {
        std::vector<std::string_view> unspaced;
        for (const PasswordLabels::Language& language : PasswordLabels::languages())
            if (!language.wordsApart) unspaced.insert(unspaced.end(), language.ordinary.begin(), language.ordinary.end());
        return pointerPhrase() + "|(?:" + alternativesOf(unspaced) + ")" + std::string(valueEnds);
    }();
    return expression;
}

/// Not a word that describes a value or stands where none is given (see `notOrdinary`), but for
/// those key words.
std::string ordinaryAfterSecretKey() {
    LabelWords words = labelWords(&PasswordLabels::Language::passwordLabels);
    std::erase_if(words.ordinary, [](std::string_view word) { return std::ranges::find(keyWordsThatDescribe, word) != std::end(keyWordsThatDescribe); });
    return notOrdinary(words);
}

/// Not words in brackets (see `bracketedHintWords`: "token: (leave it empty)", "api_key: (see
/// below)"): a hint put aside, as after a password's key; but where code's sign of two marks
/// or a long option's equals sign stands right before them, as there (see `notHint`).
std::string bracketedHintAfterSecretKey() {
    return "(?!(?<!" + std::string(optionBeforeValue) + ")(?<!:=|：=|=>)" + bracketedHintWords() + ")";
}

/// A secret's value: a bare one is no ordinary value (`plainValue`: "token: true", "api_key: n/a",
/// "TOKEN_TTL: nil", "token = 2027-01-15"), nor one of the words that describe a value or stand
/// where none is given, as after a password's key ("API key\trequired", "API-nøgle: ingen",
/// "API-Schlüssel: folgt per Mail", see `notOrdinary`). Words after a secret key are its value, a word of the
/// text after it or not ("auth_token: girasol db.password", "my_Token: lighthouse\tcheers"): a
/// token of letters and the text that goes on look the same as a hint of words. A long option of a
/// command line gives none where its equals sign ends the argument or names the file that holds
/// the secret ("--token= serve", "--token-file=/run/secrets/t"), as a password's does (see
/// `longOptionWithoutValue`).
const std::string& secretKeyValue() {
    static const std::string value =
        keyValue("(?=\\S)(?!" + plainValue() + ")(?!" + pointerValue() + ")" + bracketedHintAfterSecretKey() + ordinaryAfterSecretKey(),
                 std::string(spacedQuoteBefore) + longOptionWithoutValue() + assignmentWithoutValue(true), false);
    return value;
}

/// A password's value: a bare one is no hint nor word that describes a password ("Password: required"),
/// but for words after a command's password option (see `notHint`). A long option of a command line
/// has none where its equals sign ends the argument ("--password= serve": an empty value, then the
/// next argument, see `longOptionWithoutValue`), nor where it names the file that holds the
/// password ("--password-file=/run/secrets/db").
const std::string& passwordKeyValue() {
    // Built once: the whole expression and its rest both end with it.
    static const std::string value =
        keyValue("(?=\\S)" + notHint(true) + notQuotedPointer() + notOrdinary(labelWords(&PasswordLabels::Language::passwordLabels)),
                 std::string(spacedQuoteBefore) + longOptionWithoutValue() + assignmentWithoutValue(true) + std::string(lineBreakWithoutValue) + qualifierAfterSign(), true,
                 true);
    return value;
}

/// "pass" is a key where it stands alone: at the start of a line or after a sign, in a key of
/// several words ("smtp_pass"), after a user name ("user: alice pass: …", or with no sign after an
/// account word that opens the line or follows a mark but a closing bracket: "user bob pass: …")
/// or a password's own
/// value ("pass: hunter2 pass: …", each "pass" the key of the next) or a count after a sign, which
/// no compound noun ends with ("hidePin -> 86400 Pass: …"), or after an email address
/// ("bob@example.com pass: …": no compound noun opens with one); never as the last word of a
/// compound noun ("Boarding pass", "Bus pass", "Day pass"), nor of one joined by a hyphen and
/// written as a noun is, with capitals ("Bus-Pass", "Day-Pass", see `passEndsAHyphenedNoun`),
/// unless the value after that one looks made up ("Bus-Pass: Hunter2024x", quoted or in a quote
/// written with blanks inside: "Bus-Pass: « Hunter2024x »"); after a word of code
/// that declares it ("const PASS = …", "let pass = …", see `declaringWords`); after the option of a
/// certificate tool that reads a password from its argument, one blank before it and the colon
/// that gives it there after it ("-passin pass:…", "-passout pass:…"; "-passin env:VAR" and "-passout file:path" name where it
/// is, see `passOptionEndsAt`). The address is looked for behind
/// "pass" only where a top-level domain ends right before the blanks: the short look-behind
/// first, as "pass" after a word is common.
std::string passAlone() {
    std::string accounts;
    for (const std::string_view account : accountWordsBeforeAName) accounts += (accounts.empty() ? "" : "|") + std::string(account);
    return std::string(
           R"re(pass(?:(?<!\w[ \t]{1,8}pass)(?!(?<=(?-i:(?:^|[^A-Za-z0-9_.\-])[A-Z][A-Za-z]{0,30}-P[A-Za-z]{3}))(?<!(?-i:[A-Z]{1,31}-PASS))(?![_\-.][A-Za-z0-9])(?!["']?\s*(?:[:=]|：)\s*(?:["']|(?:«|„|“)\h*|「)?(?=[^\s"',;]*?(?:\d|[!#$%&*+/<=>?@^_|~](?=[^\s"',;]))))))re"
           R"re(|(?<=\b(?:user|username|user name|login|benutzer|benutzername|nutzer|utilisateur|identifiant|usuario|usuário|utente|gebruiker|gebruikersnaam|pass|password|passwd|pwd)[ \t]{0,4}(?:[:=]|：)[ \t]{0,4}[^\s]{1,64}[ \t]{1,8}pass)|(?<=(?:[:=>]|：)[ \t]{0,4}\d{1,12}(?:[.,]\d{1,4})?[ \t]{1,8}pass))re") +
           R"re(|(?<=(?:^|[^\w \t\]])[ \t]{0,4}(?:)re" + accounts + R"re()[ \t]{1,4}[^\s]{1,64}[ \t]{1,8}pass))re"
           R"re(|(?<=\.[A-Za-z]{2,24}[ \t]{1,8}pass)(?<=[A-Za-z0-9._%+\-]@(?:[A-Za-z0-9\-]{1,63}\.){1,4}[A-Za-z]{2,24}[ \t]{1,8}pass))re"
           R"re(|(?<=(?<![\w.$])(?-i:const|let|var|val|final|static|readonly)[ \t]{1,8}pass))re"
           R"re(|(?<=[sntSNT][ \t]pass)(?<=(?<![\w\-])-pass(?:in|out)?[ \t]pass)(?=:)))re";
}

/// The environment rule's value: double-quoted, single-quoted, or bare up to white space, a number
/// sign or a quote; no marker, and no reference to where the value is kept ("${PGPASSWORD}",
/// "\"${DB_PASS}\"", see `reference`), whose key words are read in any case. A bare truth value
/// or null of code is the whole value of none ("DEBUG_PASSWORD=false", "API_KEY = None",
/// "SECRET_KEY => undef,", a comma or semicolon after it ending an item or a statement); quoted,
/// it is a string, which may be the secret.
const std::string& environmentValue() {
    static const std::string expression = assignmentWithoutValue(false) + valueOpeningExpression(true, referenceExpression(true)) +
        std::string(R"re((?:"((?!\[?REDACTED\b)[^"\n]+)"|'((?!\[?REDACTED\b)[^'\n]+)'|((?!\[?REDACTED\b)(?![^\s#"']*\[REDACTED:)(?!(?:)re") +
        environmentTruthWordsExpression() + R"re()[,;]?(?![^\s#"']))[^\s#"']+)))re";
    return expression;
}

/// The password key rule, whose reading of a value after a key and a colon the rule of a table's
/// password column borrows (see `passwordColumnValues`).
const RedactionRule* passwordKeyRule() {
    static const RedactionRule* const rule = [] {
        const std::string rest = "(?i)" + passwordKeyValue();
        for (const RedactionRule& candidate : rules())
            if (candidate.rest && candidate.rest->pattern() == rest) return &candidate;
        return static_cast<const RedactionRule*>(nullptr);
    }();
    return rule;
}

/// The part of `value` that the password key rule hides where it stands after `key` and a colon
/// ("Password: " and the value), as parts of the value: none where it keeps it ("see below",
/// "2027-01-15", "true"). Where the reading fails, the whole value, so that nothing is left
/// visible for want of a verdict.
std::vector<std::pair<std::size_t, std::size_t>> hiddenAfterKey(std::u16string_view key, std::u16string_view value) {
    const RedactionRule* rule = passwordKeyRule();
    if (rule == nullptr) return {{0, value.size()}};
    std::u16string line;
    line.reserve(key.size() + 2 + value.size());
    line.append(key).append(u": ").append(value);
    const std::size_t at = key.size() + 2;
    const RegexRest rest{rule->rest ? &*rule->rest : nullptr, rule->restBegins, rule->restJudge, rule->cut, rule->carried,
                         rule->cutExpression ? &*rule->cutExpression : nullptr, rule->restAlternatives};
    // Only a match of the key at the line's start reads the value as after the key.
    const RegexHint atStart = [](std::u16string_view, std::size_t from, const RegexStartSet& allowed, const std::function<bool(std::size_t)>& tryAt) {
        if (from == 0 && allowed.contains(0)) tryAt(0);
    };
    std::vector<std::pair<std::size_t, std::size_t>> parts;
    try {
        for (const RegexMatch& match : rule->regex.matches(std::u16string_view(line), atStart, &rest)) {
            if (!match.utf16[0] || match.utf16[0]->location != 0) break;
            const std::optional<TextRange> taken = match.firstNonEmpty(rule->groups);
            if (!taken || taken->location < at) break;
            RedactionParts narrowed;
            if (rule->narrow != nullptr) narrowed = rule->narrow(line, taken->location, taken->end());
            if (narrowed.refused || (narrowed.parts.empty() && narrowed.notWhole)) break;
            if (narrowed.parts.empty()) narrowed.parts.push_back({taken->location, taken->length});
            for (const auto& [start, length] : narrowed.parts)
                if (start >= at) parts.push_back({start - at, length});
            break;
        }
    } catch (const RegexError&) {
        return {{0, value.size()}};
    }
    return parts;
}

/// Whether the cell [from, to) of a table's header row written with pipes names a password:
/// blanks, then key characters of ASCII holding a password key word and up to two second words of
/// a key word written with spaces, as a row's first cell is read (see `pipeCellKeyEnd`: "Password",
/// "db_password", "Passwort", "mot de passe"), then blanks. The key's run is [name, end).
bool namesPasswordColumn(std::u16string_view text, std::size_t from, std::size_t to, std::size_t& name, std::size_t& end) {
    const auto blank = [&](std::size_t k) { return text[k] == u' ' || text[k] == u'\t'; };
    name = from;
    while (name < to && blank(name)) ++name;
    end = ASCIIRuns::runEnd(text.substr(0, to), name, keyCharacters);
    if (end == name || end - name > longestKeyElement) return false;
    for (int words = 0; words < 2 && end + 1 < to && text[end] == u' '; ++words) {
        const std::size_t second = ASCIIRuns::runEnd(text.substr(0, to), end + 1, keyCharacters);
        if (!isSpacedSecond(text, end + 1, second)) break;
        end = second;
    }
    std::size_t q = end;
    while (q < to && blank(q)) ++q;
    return q == to && holdsKeyWord<passwordKeyWords>(text, name, end);
}

/// A table written with pipes by columns, as Markdown writes one: a header row that opens with a
/// pipe, the line of dashes under it ("|---|---|", "| :--- | ---: |"), and the rows after it, each
/// a line that opens with a pipe; the table ends at the first line that does not. Each header
/// row is at most a thousand characters.
constexpr std::string_view pipeTablePattern =
    R"re((?<![^\r\n])[ \t]{0,8}\|[^\r\n]{0,1000}(?:\r\n?|\n)[ \t]{0,8}\|?[ \t]{0,8}:?-{3,64}:?[ \t]{0,8}\|[\-:| \t]*(?:(?:\r\n?|\n)[ \t]{0,8}\|[^\r\n]*)+)re";
/// What every such table holds: its line of dashes, the first cell's dashes and the pipe after
/// them, at most this far after the table's start.
constexpr std::string_view pipeTableDashes = R"re(-{3}:?[ \t]{0,8}\|)re";
constexpr std::size_t pipeTableDashesReach = 8 + 1 + 1000 + 2 + 8 + 1 + 8 + 1 + 64;

/// The values of a table's password column (see `pipeTablePattern`): where a cell of the header
/// row names a password (see `namesPasswordColumn`), the cell of each row below in the same
/// column, judged as the value after that key and a colon is ("| Host | User | Password |",
/// "|---|---|---|", "| db01 | alice | Hunter2024x |" hides "Hunter2024x"; "see below", a date,
/// "true" stay), but for an empty cell and a note in brackets ("(unchanged)"), which hold none.
/// Cells are counted from the row's first pipe.
RedactionParts passwordColumnValues(std::u16string_view text, std::size_t from, std::size_t to) {
    RedactionParts out{to, {}};
    const auto lineEnd = [&](std::size_t k) {
        while (k < to && text[k] != u'\n' && text[k] != u'\r') ++k;
        return k;
    };
    const auto nextLine = [&](std::size_t e) {
        if (e < to && text[e] == u'\r') ++e;
        if (e < to && text[e] == u'\n') ++e;
        return e;
    };
    // The cells of the row [a, e): what stands between each pipe and the next (or the line's end).
    std::vector<std::pair<std::size_t, std::size_t>> cells;
    const auto cellsOf = [&](std::size_t a, std::size_t e) {
        cells.clear();
        std::size_t p = a;
        while (p < e && text[p] != u'|') ++p;
        while (p < e) {
            std::size_t q = p + 1;
            while (q < e && text[q] != u'|') ++q;
            cells.push_back({p + 1, q});
            p = q;
        }
    };
    const std::size_t headerEnd = lineEnd(from);
    cellsOf(from, headerEnd);
    struct Column {
        std::size_t index;
        std::u16string key;
    };
    std::vector<Column> columns;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        std::size_t name = 0, end = 0;
        if (namesPasswordColumn(text, cells[c].first, cells[c].second, name, end)) columns.push_back({c, std::u16string(text.substr(name, end - name))});
    }
    if (columns.empty()) {
        out.notWhole = true;
        return out;
    }
    // Past the line of dashes, row by row.
    for (std::size_t row = nextLine(lineEnd(nextLine(headerEnd))); row < to; row = nextLine(lineEnd(row))) {
        cellsOf(row, lineEnd(row));
        for (const Column& column : columns) {
            if (column.index >= cells.size()) break;
            std::size_t a = cells[column.index].first, b = cells[column.index].second;
            while (a < b && (text[a] == u' ' || text[a] == u'\t')) ++a;
            while (b > a && (text[b - 1] == u' ' || text[b - 1] == u'\t')) --b;
            // An empty cell holds none, and one that opens with a bracket is a note, as in a row's
            // cell beside its key ("(unchanged)", see `keyPipeCellSign`).
            if (a == b || text[a] == u'(' || text[a] == u'[') continue;
            for (const auto& [start, length] : hiddenAfterKey(column.key, text.substr(a, b - a))) out.parts.push_back({a + start, length});
        }
    }
    out.notWhole = out.parts.empty();
    return out;
}

/// One rule as written in the catalogue.
struct RuleDefinition {
    const char* kind;
    std::string pattern;
    std::vector<std::int64_t> groups;
    RedactionValidator validate = nullptr;
    RegexStarts starts = nullptr;
    std::optional<RedactionContext> context = std::nullopt;
    RedactionNarrower narrow = nullptr;
    bool reachesPastMarkers = false;
    ASCIIMatcher asciiMatches = nullptr;
    std::optional<RedactionLabels> labels = std::nullopt;
    /// The expression's rest after its key and assignment, and where it begins (see RegexRest).
    std::string rest = {};
    decltype(RegexRest::begins) restBegins = nullptr;
    decltype(RegexRest::judge) restJudge = nullptr;
    decltype(RegexRest::cut) cut = nullptr;
    decltype(RegexRest::carried) carried = nullptr;
    /// The expression that searches the text cut short; empty: the whole one.
    std::string cutPattern = {};
    MarkedStarts markedStarts = nullptr;
    TextMatcher textMatches = nullptr;
    RangedTextMatcher textMatchesIn = nullptr;
    RedactionGluedBefore gluedBefore = nullptr;
    std::vector<RedactionNote> notes = {};
    /// What the gate's scan looks for in place of the expression (see `RedactionRule`).
    std::string gatePattern = {};
    /// No match of the expression holds a character of a marker (see `RedactionRule`).
    bool holdsNoMarker = false;
};

/// The rule, replacing before a match glued to what stands before it what `gluedBefore` finds.
RuleDefinition withGluedBefore(RuleDefinition rule, RedactionGluedBefore gluedBefore) {
    rule.gluedBefore = gluedBefore;
    return rule;
}

/// The rule, for which the gate's scan looks for `gatePattern` in place of its expression.
RuleDefinition withGatePattern(RuleDefinition rule, std::string gatePattern) {
    rule.gatePattern = std::move(gatePattern);
    return rule;
}

/// The rule, no match of whose expression holds a character of a marker.
RuleDefinition holdingNoMarker(RuleDefinition rule) {
    rule.holdsNoMarker = true;
    return rule;
}

/// The rule, whose walk takes the places of the words of `notes` only where the gate's scan
/// found them (see `RedactionNote`).
RuleDefinition withNotes(RuleDefinition rule, std::vector<RedactionNote> notes) {
    rule.notes = std::move(notes);
    return rule;
}

/// The password sentence rule's note: a name of code told in a sentence (see `codeNameLabel`,
/// `gluedCodeLabel`), by the word that ends it, glued to the word before it where it names a
/// secret only so, and the blank after it. Only a text too full of pieces to follow them is told
/// by it (a password's word glued by an underscore is one of the table's labels, whose pieces
/// cannot tell it); in others the rule's walk reads where the pieces end (see
/// `codeNames::Starts`). The joining word after the blank is not looked for: " is" would make
/// the scan of every text dearer. A password's word glued by an underscore is told by the
/// underscore and the word's first letters alone, "_pass", whatever follows: with the rest of
/// the word and the blank, the scan would look for "password " instead, which a text full of
/// password words holds everywhere.
std::vector<RedactionNote> passwordSentenceNotes() {
    // Each letter in either case; `capital`: the first in upper case only.
    const auto cased = [](std::string_view word, bool capital = false) {
        return capital ? static_cast<char>(word[0] - 'a' + 'A') + eitherCase(word.substr(1)) : eitherCase(word);
    };
    std::string ends;
    for (const std::string_view word : {"key", "token", "secret"}) {
        ends += (ends.empty() ? "" : "|") + std::string("[_\\-]") + cased(word) + "|[a-z]" + cased(word, true);
    }
    ends += "|" + cased("apikey") + "|" + cased("pwd") + "|" + cased("passwd");
    // The pairs written as two words of a sentence.
    ends += "|(?:" + cased("api") + "|" + cased("access") + "|" + cased("secret") + ")[ \\t]" + cased("key") + "|(?:" + cased("access") + "|" + cased("auth") +
            ")[ \\t]" + cased("token") + "|" + cased("client") + "[ \\t]" + cased("secret");
    return {{"(?:" + ends + ")[ \\t]|_" + cased("pass"), {}}};
}

/// The password key rule's notes: the commands of `noteCommands`, in that order, as the scan of
/// the whole expressions finds them and as the rule's anchor writes their pieces.
std::vector<RedactionNote> passwordKeyNotes() {
    return {{"docker[ \\t]", {"(?i)docker"}},
            {"podman[ \\t]", {"(?i)podman"}},
            {"buildah[ \\t]", {"(?i)buildah"}},
            {"(?:net|NET)[ \\t]{1,8}(?:use|USE|user|USER)[ \\t]", {"(?i)net[ \\t]", "(?i)NET[ \\t]"}}};
}

/// The rule, whose matches the matchers find in any text: in the whole of it, and (where set)
/// over start ranges.
RuleDefinition matchedNatively(RuleDefinition rule, TextMatcher matcher, RangedTextMatcher inRanges = nullptr) {
    rule.textMatches = matcher;
    rule.textMatchesIn = inRanges;
    return rule;
}

// The armour line of a private-key block: key type, the two words naming a private key and the
// word PGP adds for a block.
#define DAXEL_KEY_ARMOUR(keyword) "-----" keyword " [A-Z0-9 ]*PRIVATE KEY(?: BLOCK)?-----"

const std::vector<RuleDefinition>& ruleDefinitions() {
    static const std::vector<RuleDefinition> all = {
        // 1-2: private keys, a whole block before a begin line whose block is cut off.
        {"private_key", DAXEL_KEY_ARMOUR("BEGIN") R"re([\s\S]*?)re" DAXEL_KEY_ARMOUR("END"), {}, nullptr,
         privateKeyBlockStarts},
        {"private_key",
         DAXEL_KEY_ARMOUR("BEGIN") R"re((?:[ \t]*\r?\n(?:[A-Za-z0-9\-]+:[^\n]*|[A-Za-z0-9+/=]{8,}|[ \t]*))*)re", {}, nullptr,
         nullptr, std::nullopt, nullptr, false, cutOffPrivateKeyMatchesInASCII},
        // 3-23: vendor API keys and tokens. Anthropic runs before OpenAI, whose prefix it shares.
        // A token whose prefix is the vendor's own ends where its alphabet does, so one glued to
        // the next word (a line break lost: "...VWMy details") is still found; one of a fixed
        // length ends after its length whatever follows, and is found glued to a lower-case word
        // before it ("idAKIA...", "keyAIza..."), as is a GitHub token of its usual length. What
        // may stand before the prefix is asked after it, so the search looks for the prefix first.
        {"api_key", R"re(\bsk-ant-[A-Za-z0-9_\-]{20,})re", {}},
        {"api_key", R"re(\bsk-(?:proj-|svcacct-|admin-)?[A-Za-z0-9_\-]{20,})re", {}},
        {"api_key", R"re(\b(?:ghp|gho|ghu|ghs|ghr)_[A-Za-z0-9]{30,}(?![A-Za-z0-9])|(?:ghp|gho|ghu|ghs|ghr)_(?<=\w....)[A-Za-z0-9]{36})re", {}},
        {"api_key", R"re(\bgithub_pat_[A-Za-z0-9_]{40,}(?![A-Za-z0-9_]))re", {}},
        {"api_key", R"re(\bglpat-[A-Za-z0-9_\-]{20,})re", {}},
        {"api_key", R"re(\bxox[abeoprs]-[A-Za-z0-9\-]{10,})re", {}},
        {"api_key", R"re(AIza(?<![0-9A-Z_\-]....)[0-9A-Za-z_\-]{35})re", {}},
        {"api_key", R"re(\bya29\.[0-9A-Za-z_\-]{20,})re", {}},
        {"api_key", R"re(\b(?:sk|pk|rk)_(?:live|test)_[0-9A-Za-z]{16,}(?![0-9A-Za-z]))re", {}},
        {"api_key", R"re(\bwhsec_[A-Za-z0-9]{24,}(?![A-Za-z0-9]))re", {}},
        {"api_key", R"re(\bhf_[A-Za-z0-9]{30,}(?![A-Za-z0-9]))re", {}},
        {"api_key", R"re(npm_(?<![0-9A-Z_]....)[A-Za-z0-9]{36})re", {}},
        {"api_key", R"re(\bSG\.[A-Za-z0-9_\-]{16,}\.[A-Za-z0-9_\-]{16,})re", {}},
        {"api_key", R"re(\b(?:gsk|xai|pplx)[_\-][A-Za-z0-9]{32,}(?![A-Za-z0-9]))re", {}},
        {"api_key", R"re(\bshp(?:at|ca|pa|ss)_[a-fA-F0-9]{32}(?![a-fA-F0-9]))re", {}},
        {"api_key", R"re(\bdo[por]_v1_[a-f0-9]{64}(?![a-f0-9]))re", {}},
        {"api_key", R"re(\bSK[0-9a-fA-F]{32}\b)re", {}},
        {"api_key", R"re(\bGOCSPX-[A-Za-z0-9_\-]{20,})re", {}},
        {"api_key", R"re(\bkey-[0-9a-f]{32}\b)re", {}},
        {"api_key", R"re(\b\d{8,10}:AA[A-Za-z0-9_\-]{30,40})re", {}},
        {"api_key", R"re(\b[MNO][A-Za-z0-9_\-]{23,25}\.[A-Za-z0-9_\-]{6}\.[A-Za-z0-9_\-]{27,38})re", {}},
        // 24-25: cloud access key identifiers (of a fixed length, as the tokens above), then
        // secret keys near "aws" or such a marker.
        {"aws_access_key", R"re((?:AKIA|ASIA|ABIA|ACCA)(?<![0-9A-Z]....)[0-9A-Z]{16})re", {}},
        {"aws_secret_key",
         R"re((?i)(?<![A-Za-z0-9/+])[A-Za-z0-9/+]{40}(?![A-Za-z0-9/+=])(?:(?<=(?:\baws|\[REDACTED:aws_access_key\])[\s\S]{40,400})|(?=[\s\S]{0,360}(?:\baws|\[REDACTED:aws_access_key\]))))re",
         {}, RedactionValidators::isMixedCaseToken, awsSecretKeyStarts,
         // The look-behind ends 40 to 400 characters after the context, the look-ahead finds it
         // within 360 characters of the key's end, 40 characters after its start. Characters of
         // any kind are counted one by one: a carriage return and a line feed are two, which the
         // dot would take as one.
         RedactionContext{R"re((?i)(?:aws|\[REDACTED:aws_access_key\]))re", 400, 360}},
        // 26-33: webhook addresses, connection strings, tokens, headers and address credentials.
        // A marker's own colon is never the one between a user and a password.
        {"webhook_url", R"re(https://hooks\.slack\.com/services/[A-Za-z0-9/_\-]+)re", {}},
        {"connection_string",
         R"re((?i)\b(?:AccountKey|SharedAccessKey|SharedAccessSignature)=((?!\[?REDACTED\b)[A-Za-z0-9+/=%]{16,}))re", {1}},
        {"jwt", R"re(\beyJ[A-Za-z0-9_\-]{8,}\.eyJ[A-Za-z0-9_\-]{8,}\.[A-Za-z0-9_\-]{8,})re", {}},
        matchedNatively({"bearer_token", R"re((?i)\bbearer\s+((?!\[?REDACTED\b)[A-Za-z0-9_\-\.=~+/]{16,}))re", {1}}, bearerTokenMatches, matchesInRanges<bearerTokenAt>),
        {"basic_auth", R"re((?i)\bauthorization\s*:\s*basic\s+((?!\[?REDACTED\b)[A-Za-z0-9+/]{8,}={0,2}))re", {1}},
        // The value may hold spaces, so its guard also looks past leading ones: otherwise the
        // match could give up the space after the colon and take " [REDACTED:cookie]" again.
        // Its length is written as eight characters and then any number: the engine repeats a
        // counted class one step at a time, keeping a place to go back to for each character,
        // and a value can run to the end of a long line.
        {"cookie", R"re((?i)\b(?:set-)?cookie\s*:\s*((?!\s*\[?REDACTED\b)[^\n'"]{8}[^\n'"]*))re", {1}},
        {"url_credentials", R"re((?i)\b[a-z][a-z0-9+\-.]*://[^\s/:@]*:(?<!\[REDACTED:)((?!\[?REDACTED\b)[^\s/@]+)@)re", {1}, nullptr,
         urlCredentialStarts, std::nullopt, nullptr, false, nullptr, std::nullopt, R"re((?i)(?<!\[REDACTED:)((?!\[?REDACTED\b)[^\s/@]+)@)re",
         urlPasswordBegins, judgedURLPassword},
        {"basic_auth",
         R"re((?i)\bcurl\b[^\n]*?\s(?:-u|--user)[ \t=]*["']?[^\s:"']+:(?<!\[REDACTED:)((?!\[?REDACTED\b)(?![^\s"']*\[REDACTED:)[^\s"']+))re", {1}, nullptr, curlStarts,
         std::nullopt, nullptr, true, nullptr, std::nullopt,
         R"re((?i)[^\n]*?\s(?:-u|--user)[ \t=]*["']?[^\s:"']+:(?<!\[REDACTED:)((?!\[?REDACTED\b)(?![^\s"']*\[REDACTED:)[^\s"']+))re", curlUserBegins,
         judgedCurlUser},
        // 34: sensitive address parameters anywhere in the text.
        withGluedBefore({"url_secret", urlParameter(), {1}}, quotedValueBeforeParameter),
        // 35-40: generic keyword rules; their guards skip what earlier rules replaced, and a bare
        // value never takes a marker in with it (a later rule's marker that joined it to the
        // text beside it, or one that stood there already). A bare password value is no word
        // that describes a password ("Password: required").
        {"env_secret",
         R"re((?m)^[ \t]*(?:export[ \t]+)?(?=[A-Z])[A-Z0-9_]*(?:)re" + std::string(environmentNameWords) + R"re()[A-Z0-9_]*[ \t]*(?:=>|=(?!>))[ \t]*)re" + environmentValue(),
         {1, 2, 3}, nullptr, environmentStarts, std::nullopt, nullptr, false, nullptr, std::nullopt,
         environmentValue(), environmentValueBegins, judgedEnvironmentValue},
        withNotes({"password",
         keyExpression(std::string(passwordKeyAlternation) + "|" + passAlone() + "|" + std::string(commandPasswordOptions) + "|" + std::string(sqlPasswordKey) + "|" +
                           cellPasswordKey(),
                       std::string(passwordKeyAlternation) + "|pass", std::string(commandPasswordSigns) + "|" + std::string(sqlPasswordSign),
                       commandPasswordVariables, true) +
             passwordKeyValue(),
         {1, 2, 3}, nullptr, dottedKeyStarts<spacedPasswordWord, spacedPasswordSeconds, passwordKeyWords>, std::nullopt, keyValueCut, false, nullptr, std::nullopt,
         "(?i)" + passwordKeyValue(), passwordValueBeginsSeeded, judgedPasswordValueSeeded, nullptr, nullptr, {}, passwordKeyStarts, nullptr, nullptr,
         gluedKeyValuesBefore}, passwordKeyNotes()),
        {"secret",
         keyExpression(std::string(secretKeyAlternation) + "|" + std::string(apiKeyWordsOfOtherLanguages), secretKeyAlternation) +
             secretKeyValue(),
         {1, 2, 3}, nullptr, dottedKeyStarts<spacedSecretWord, spacedSecretSeconds, secretKeyWords>, std::nullopt, keyValueCut, false, nullptr, std::nullopt,
         "(?i)" + secretKeyValue(), secretValueBeginsSeeded, judgedSecretKeyValue, nullptr, nullptr, {}, nullptr, nullptr, nullptr,
         gluedKeyValuesBefore},
        // 38-40: passwords and PINs told in a sentence or after a label, in the languages of the
        // label table, and values on the line after a label line.
        withNotes({"password", passwordSentencePattern(), {1, 2, 3, 4}, nullptr, sentenceStartsAlone,
                   std::nullopt, gluedOrTypedValue, false, nullptr, labelsOf(labelsOfKind(&PasswordLabels::Language::passwordLabels)),
                   "(?i)" + passwordSentenceRest(), passwordSentenceBegins, passwordSentenceJudge, passwordSentenceCut, passwordSentenceCarried,
                   passwordSentenceCutPattern(), sentenceStarts},
                  passwordSentenceNotes()),
        // A PIN after a qualifier is read by the walk where the label stands: the gate's scan looks
        // for the qualifier's opening after the label and a value further on its line. A PIN's
        // match holds no marker: its qualifier in brackets holds no bracket and opens with no
        // marker, its words after a tie word follow blanks, and its value is digits.
        holdingNoMarker(withGatePattern({"password", pinPattern(), {1}, nullptr, labelStartsAlone<&PasswordLabels::Language::pinLabels>, std::nullopt, nullptr,
                                         false, nullptr, labelsOf(labelsOfKind(&PasswordLabels::Language::pinLabels)), {}, nullptr, nullptr, nullptr,
                                         nullptr, {}, labelStarts<&PasswordLabels::Language::pinLabels>},
                                        pinExpression(false))),
        {"secret", labelLinePattern(), {1}, nullptr, labelLineStartsAlone, std::nullopt, labelLineValue, false, nullptr,
         labelsOf(labelLineLabels(), true), {}, nullptr, nullptr, nullptr, nullptr, {}, labelLineStarts},
        // 41-50: personal numbers. A labelled social security number may be written with any
        // dash (spaced or not), dots or spaces, its label followed by a number word, a colon, a
        // number sign or an equals sign.
        matchedNatively({"ssn",
         R"re((?i)\b(?:ssn|social\s+security)(?:\s+(?:number|no\.?|nr\.?|#))?\s*[:#=]?\s*(\d{3}(?: ?(?:-|‐|‑|‒|–|—|―|−|﹣|－) ?|[ .])?\d{2}(?: ?(?:-|‐|‑|‒|–|—|―|−|﹣|－) ?|[ .])?\d{4})\b)re",
                         {1}, RedactionValidators::isPlausibleSSN, nullptr, std::nullopt, nullptr, false, labelledSSNMatchesInASCII},
                        labelledSSNMatches, matchesInRanges<labelledSSNAt>),
        // Only a number joined by a hyphen makes the shape part of a longer code; one beside it
        // after a space or other punctuation does not.
        matchedNatively({"ssn", R"re((?<!\d-)(?<!\d)\d{3}-\d{2}-\d{4}(?!-?\d))re", {}, RedactionValidators::isPlausibleSSN, nullptr,
                         std::nullopt, nullptr, false, hyphenatedSSNMatchesInASCII},
                        hyphenatedSSNMatches, matchesInRanges<hyphenatedSSNAt>),
        // A run that fails the check may hold cards beside other numbers ("4111 1111 1111 1111
        // 12/27", "Qty 2 4111 1111 1111 1111"): the passing runs of whole groups inside it are
        // replaced.
        matchedNatively({"card_number", R"re(\b(?:\d[ \-.]?){12,18}\d\b)re", {}, RedactionValidators::passesLuhn, nullptr,
                         std::nullopt, cardsInRun, false, cardMatchesInASCII},
                        cardMatches, matchesInRanges<cardAt>),
        matchedNatively({"card_security_code", R"re((?i)\b(?:cvv2?|cvc2?|card\s+security\s+code)\s*[:#]?\s*(\d{3,4})\b)re", {1}}, nullptr,
                        matchesInRanges<securityCodeAt>),
        matchedNatively({"bank_account", R"re(\b[A-Z]{2}\d{2}(?:[ ]?[A-Z0-9]{4}){2,7}(?:[ ]?[A-Z0-9]{1,3})?\b)re", {},
                         RedactionValidators::isValidIBAN},
                        bankAccountMatches, matchesInRanges<bankAccountAt>),
        {"national_id", R"re((?i)\b(?:aadhaar|aadhar|uidai|uid)\b[^\d\n]{0,20}(\d{12})\b)re", {1},
         RedactionValidators::passesVerhoeff},
        matchedNatively({"national_id", R"re((?<!\d[ \-])(?<!\d)[2-9]\d{3}[ \-]\d{4}[ \-]\d{4}(?![ \-]?\d))re", {},
                         RedactionValidators::passesVerhoeff, nullptr, std::nullopt, nullptr, false, groupedNationalNumberMatchesInASCII},
                        groupedNationalNumberMatches, matchesInRanges<groupedNationalNumberAt>),
        matchedNatively({"one_time_code",
                         R"re((?i)\b(?:code|otp|verification code|security code|2fa|one[\- ]time (?:password|code))\s*(?:is|:)?\s*(\d{6,8})\b)re",
                         {1}},
                        oneTimeCodeMatches, matchesInRanges<oneTimeCodeAt>),
        matchedNatively({"one_time_code",
                         R"re((?i)\b(?:[A-Z]-)?(\d{4,8})\s+is\s+your\b(?:[ \t]+[\w\-]+){0,4}?[ \t]+(?:code|otp|pin|passcode|password)\b)re",
                         {1}, nullptr, nullptr, std::nullopt, nullptr, false, namedCodesIn},
                        namedCodeMatches, matchesInRanges<namedCodeAt>),
        {"one_time_code",
         R"re((?i)\b(?:use|enter)\s+(?:[A-Z]-)?(\d{4,8})\s+(?:to|as|for)\s+(?:verify|confirm|sign\s*in|log\s*in|authenticate|your\b(?:[ \t]+[\w\-]+){0,3}?[ \t]+(?:code|otp|pin)))re",
         {1}},
        // A password in a table's column under its key (see `passwordColumnValues`), after every
        // other rule: the value is judged as the password key rule judges it after a colon.
        withGatePattern({"password", std::string(pipeTablePattern), {}, nullptr, nullptr,
                         RedactionContext{std::string(pipeTableDashes), pipeTableDashesReach, 0}, passwordColumnValues},
                        std::string(pipeTableDashes)),
    };
    return all;
}

#undef DAXEL_KEY_ARMOUR

/// The most threads `compileExpressions` compiles on: the few long expressions are all the work.
constexpr std::size_t mostCompilingThreads = 4;

/// The catalogue's rules, made once.
const std::vector<RedactionRule>& madeRules() {
    static const std::vector<RedactionRule> result = [] {
        // The label rules' expressions are hundreds of kilobytes each and take ICU seconds to
        // compile; most texts never reach them (the gate rules them out), so each is compiled by
        // the first search that needs it, or by `compileExpressions` ahead of it.
        constexpr RegexCompiling later = RegexCompiling::onFirstUse;
        std::vector<RedactionRule> out;
        for (const RuleDefinition& definition : ruleDefinitions()) {
            out.push_back({definition.kind, Regex(definition.pattern, RegexFlags::none, matchLimits, later), definition.groups, definition.validate, definition.starts,
                           definition.context, definition.narrow,
                           definition.reachesPastMarkers, definition.asciiMatches, definition.labels,
                           definition.restBegins != nullptr ? std::optional(Regex(definition.rest, RegexFlags::none, matchLimits, later)) : std::nullopt,
                           definition.restBegins, definition.restJudge, definition.cut, definition.carried,
                           definition.cutPattern.empty() ? std::nullopt : std::optional(Regex(definition.cutPattern, RegexFlags::none, matchLimits, later)),
                           definition.markedStarts, definition.textMatches, definition.textMatchesIn, definition.gluedBefore,
                           definition.notes});
            out.back().gateExpression = definition.gatePattern;
            out.back().holdsNoMarker = definition.holdsNoMarker;
            // A rest that is one group of alternatives is tried alternative by alternative.
            if (definition.restBegins != nullptr)
                for (const std::string& alternative : Regex::alternativesApart(definition.rest))
                    out.back().restAlternatives.emplace_back(alternative, RegexFlags::none, matchLimits, later);
        }
        return out;
    }();
    return result;
}

}  // namespace

const std::string& urlParameter() {
    static const std::string pattern = [] {
        std::vector<std::string> names(URLSanitizer::sensitiveQueryNames().begin(), URLSanitizer::sensitiveQueryNames().end());
        std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        std::string out = "(?i)[?&#;](?:";
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i > 0) out.push_back('|');
            out += Regex::escapedPattern(names[i]);
        }
        out += R"re()=((?!\[?REDACTED\b)[^&\s#"'<>]{4,}))re";
        return out;
    }();
    return pattern;
}

const std::vector<RedactionRule>& rules() { return madeRules(); }

void compileExpressions() {
    std::vector<const Regex*> expressions;
    for (const RedactionRule& rule : rules()) {
        expressions.push_back(&rule.regex);
        // A rest tried by its alternatives apart is never searched whole.
        if (rule.rest && rule.restAlternatives.empty()) expressions.push_back(&*rule.rest);
        if (rule.cutExpression) expressions.push_back(&*rule.cutExpression);
        for (const Regex& alternative : rule.restAlternatives) expressions.push_back(&alternative);
    }
    // The walks' own, which a first text would otherwise wait for.
    expressions.push_back(&labelAloneExpression());
    expressions.push_back(&gluedLabelReading());
    expressions.push_back(&noValueBeforeElementEndReading());
    expressions.push_back(&referenceReading());
    expressions.push_back(&fallbackOpeningReading());
    // The longest first, so that the last to end is no long one begun late.
    std::stable_sort(expressions.begin(), expressions.end(),
                     [](const Regex* a, const Regex* b) { return a->pattern().size() > b->pattern().size(); });
    const std::size_t workers = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, mostCompilingThreads);
    std::atomic<std::size_t> next = 0;
    TaskGroup group(workers);
    for (std::size_t w = 0; w < workers; ++w)
        group.add([&](std::stop_token stop) {
            for (std::size_t k = next++; k < expressions.size() && !stop.stop_requested(); k = next++) expressions[k]->compile();
        });
    group.wait();
}

}  // namespace daxel::RedactionCatalog

namespace daxel {

std::size_t LabelMarks::plain() const {
    if (!plain_) plain_ = RedactionCatalog::trailingPlainText(text_);
    return *plain_;
}

std::size_t LabelMarks::pastMark() const {
    if (!mark_) mark_ = RedactionCatalog::pastLastMark(text_, plain());
    return *mark_;
}

// A digit and a colon are marks, so they stand before the last mark.
std::size_t LabelMarks::pastDigit() const {
    if (!digit_) digit_ = RedactionCatalog::pastLastDigit(text_, mark_ ? *mark_ : plain());
    return *digit_;
}

std::size_t LabelMarks::pastColon() const {
    if (!colon_) colon_ = RedactionCatalog::pastLastColon(text_, pastMark());
    return *colon_;
}

std::size_t LabelMarks::pastLineEnd() const {
    // A next line stands among the plain units that end the text: the walk begins at its end.
    if (!lineEnd_) lineEnd_ = RedactionCatalog::pastLastLineEnd(text_, text_.size());
    return *lineEnd_;
}

void LabelMarks::putValueVerdict(const ValueVerdict& verdict) const {
    // Kept in order of place; one put down again after a match was found is there already.
    if (verdicts_.empty() || verdicts_.back().at < verdict.at) verdicts_.push_back(verdict);
}

void LabelMarks::carryOver(std::optional<LabelMarks>& marks, std::u16string_view changed, const std::vector<TextRange>& replaced) {
    if (!marks) return;
    std::size_t changedFrom = changed.size();
    for (const TextRange& range : replaced) changedFrom = std::min(changedFrom, range.location);
    // The line feeds before the first replaced range stand where they stood.
    const std::size_t pastFeed = RedactionCatalog::pastLastFeed(changed, changedFrom);
    std::vector<ValueVerdict> verdicts = std::move(marks->verdicts_);
    verdicts.erase(std::lower_bound(verdicts.begin(), verdicts.end(), pastFeed,
                                    [](const ValueVerdict& verdict, std::size_t place) { return verdict.at < place; }),
                   verdicts.end());
    // The vector's room is used again.
    std::vector<TextRange> replacedNow = std::move(marks->replaced_);
    replacedNow.assign(replaced.begin(), replaced.end());
    const std::size_t sizeBefore = marks->text_.size();
    const std::uint32_t notes = marks->notes_;
    marks.emplace(changed);
    // A marker writes no note's words, so the notes the text may hold are still all it may hold.
    marks->notes_ = notes;
    marks->verdicts_ = std::move(verdicts);
    marks->replaced_ = std::move(replacedNow);
    marks->sizeBefore_ = sizeBefore;
}

const std::vector<TextRange>& LabelMarks::writtenMarkers() const {
    if (!written_) written_ = writtenAfter(sizeBefore_, text_, replaced_);
    return *written_;
}

std::vector<TextRange> LabelMarks::writtenAfter(std::size_t sizeBefore, std::u16string_view changed, const std::vector<TextRange>& replaced) {
    std::vector<TextRange> out;
    if (replaced.empty()) return out;
    // One rule's replacing writes one marker for every range, in order of place.
    std::size_t replacedLength = 0;
    for (std::size_t k = 0; k < replaced.size(); ++k) {
        if (k > 0 && replaced[k].location < replaced[k - 1].end()) return out;
        replacedLength += replaced[k].length;
    }
    if (changed.size() + replacedLength < sizeBefore || (changed.size() + replacedLength - sizeBefore) % replaced.size() != 0) return out;
    const std::size_t markerLength = (changed.size() + replacedLength - sizeBefore) / replaced.size();
    constexpr std::u16string_view opening = u"[REDACTED:";
    if (markerLength < opening.size() + 2) return out;
    // The first is a marker as the redactor writes it, its kind lower-case letters and
    // underscores; the others are the same text.
    if (replaced[0].location + markerLength > changed.size()) return out;
    const std::u16string_view marker = changed.substr(replaced[0].location, markerLength);
    if (!marker.starts_with(opening) || marker.back() != u']') return out;
    for (const char16_t c : marker.substr(opening.size(), markerLength - opening.size() - 1))
        if (!((c >= u'a' && c <= u'z') || c == u'_')) return out;
    out.resize(replaced.size());
    std::size_t shift = 0;
    for (std::size_t k = 0; k < replaced.size(); ++k) {
        const std::size_t at = replaced[k].location + shift;
        if (at + markerLength > changed.size() || changed[at] != u'[' || changed[at + markerLength - 1] != u']') return {};
        out[k] = {at, markerLength};
        shift += markerLength - replaced[k].length;  // unsigned: a range longer than its marker wraps it back
    }
    return out;
}

const TextRange* LabelMarks::writtenMarkerEndingAfter(std::size_t at) const {
    // As with the verdicts, each look goes on from the last one.
    const std::vector<TextRange>& written = writtenMarkers();
    if (readWritten_ > 0 && written[readWritten_ - 1].end() > at) {
        readWritten_ = static_cast<std::size_t>(
            std::partition_point(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(readWritten_),
                                 [at](const TextRange& marker) { return marker.end() <= at; }) -
            written.begin());
    }
    while (readWritten_ < written.size() && written[readWritten_].end() <= at) ++readWritten_;
    return readWritten_ < written.size() ? &written[readWritten_] : nullptr;
}

const LabelMarks::Settled& LabelMarks::settledAfter(std::size_t at) const {
    const TextRange* marker = writtenMarkerEndingAfter(at);
    if (marker == nullptr) {
        settled_ = {std::u16string_view::npos, std::u16string_view::npos};
    } else if (settled_.to != marker->end()) {
        settled_ = {RedactionCatalog::labelBeforeMarker(text_, marker->location), marker->end()};
        // Lines of the same label whose values are all markers are one stretch: the next line's
        // joins this one where only ASCII white space stands between them, at which no label
        // begins. Its label is the same units as this one's, read back from its marker alike
        // to the white space or marker before it.
        const std::u16string_view label = text_.substr(settled_.from, marker->location - settled_.from);
        for (;;) {
            std::size_t q = settled_.to;
            while (q < text_.size() && (text_[q] == u' ' || (text_[q] >= u'\t' && text_[q] <= u'\r'))) ++q;
            if (label.size() > text_.size() - q) break;
            std::size_t same = 0;
            while (same < label.size() && text_[q + same] == label[same]) ++same;
            if (same < label.size()) break;
            const TextRange* next = writtenMarkerEndingAfter(q + label.size());
            if (next == nullptr || next->location != q + label.size()) break;
            settled_.to = next->end();
        }
    }
    return settled_;
}

const std::vector<std::size_t>& LabelMarks::commandPlaces() const {
    if (!commandPlaces_) commandPlaces_ = RedactionCatalog::noteCommandPlaces(text_, notes_);
    return *commandPlaces_;
}

const LabelMarks::ValueVerdict* LabelMarks::valueVerdictAt(std::size_t at) const {
    // The looks go from left to right too, so each goes on from the last one; one that goes
    // back is looked up before it.
    if (read_ > 0 && verdicts_[read_ - 1].at >= at) {
        read_ = static_cast<std::size_t>(std::lower_bound(verdicts_.begin(), verdicts_.begin() + static_cast<std::ptrdiff_t>(read_), at,
                                                          [](const ValueVerdict& verdict, std::size_t place) { return verdict.at < place; }) -
                                         verdicts_.begin());
    }
    while (read_ < verdicts_.size() && verdicts_[read_].at < at) ++read_;
    return read_ < verdicts_.size() && verdicts_[read_].at == at ? &verdicts_[read_] : nullptr;
}

}  // namespace daxel
