#include "DaxelCore/Redaction/RedactionGate.hpp"

#include "DaxelCore/Support/Regex.hpp"

#include <hs.h>
#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cstdio>
#include <limits>

namespace daxel {

namespace {

/// The byte that stands for every character beyond ASCII in the scanned projection.
constexpr char nonASCII = '\x80';

/// Which ASCII characters ICU's `\s`, `\d` and `\w` take, asked of ICU itself so the gate's
/// classes follow the matcher of record.
struct ShorthandSets {
    std::bitset<128> space, digit, word;
};

const ShorthandSets& shorthandSets() {
    static const ShorthandSets sets = [] {
        ShorthandSets out;
        const Regex space("\\s"), digit("\\d"), word("\\w");
        for (int c = 0; c < 128; ++c) {
            const std::string one(1, static_cast<char>(c));
            out.space[static_cast<std::size_t>(c)] = space.isMatch(one);
            out.digit[static_cast<std::size_t>(c)] = digit.isMatch(one);
            out.word[static_cast<std::size_t>(c)] = word.isMatch(one);
        }
        return out;
    }();
    return sets;
}

/// The members of the set as class items ("\x09\x0a..."), without brackets.
std::string classItems(const std::bitset<128>& members) {
    std::string out;
    const auto item = [&](std::size_t c) {
        char text[8];
        std::snprintf(text, sizeof text, "\\x%02x", static_cast<unsigned>(c));
        out += text;
    };
    for (std::size_t c = 0; c < 128; ++c) {
        if (!members[c]) continue;
        std::size_t last = c;
        while (last + 1 < 128 && members[last + 1]) ++last;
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
        default: return std::nullopt;
    }
}

/// Counted repeats of the gate's expressions reach at most this far (see below).
constexpr std::size_t longestCountedRepeat = 16;

bool isQuantifierStart(char c) { return c == '*' || c == '+' || c == '?' || c == '{'; }

/// Escapes that mean the same in both engines and pass unchanged.
bool passesUnchanged(char escaped) {
    const auto u = static_cast<unsigned char>(escaped);
    if (u >= 0x80) return false;
    if (escaped == 'n' || escaped == 'r' || escaped == 't' || escaped == 'f') return true;
    // A backslash before punctuation quotes it in both.
    return !((escaped >= '0' && escaped <= '9') || (escaped >= 'A' && escaped <= 'Z') || (escaped >= 'a' && escaped <= 'z'));
}

/// Characters beyond ASCII whose case folding gives only ASCII letters, or whose
/// case-insensitive closure holds an ASCII letter: they can stand for ASCII letters in a
/// case-insensitive ICU match, which the projection cannot show.
const icu::UnicodeSet& foldHazards() {
    static const icu::UnicodeSet set = [] {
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
                UChar source[2];
                int32_t length = 0;
                U16_APPEND_UNSAFE(source, length, c);
                UChar folded[8];
                UErrorCode foldStatus = U_ZERO_ERROR;
                const int32_t n = u_strFoldCase(folded, 8, source, length, U_FOLD_CASE_DEFAULT, &foldStatus);
                if (U_FAILURE(foldStatus)) {
                    out.add(c);
                    continue;
                }
                bool ascii = n > 0;
                for (int32_t k = 0; k < n; ++k) ascii = ascii && folded[k] < 0x80;
                if (ascii) out.add(c);
            }
        }
        out.freeze();
        return out;
    }();
    return set;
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

std::optional<std::string> RedactionGate::gatePattern(std::string_view p) {
    std::string out;
    out.reserve(p.size() + 64);
    for (std::size_t i = 0; i < p.size(); ++i) {
        const char c = p[i];
        if (static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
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
                out += "\\x80]";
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
            const auto number = [](std::string_view digits) -> std::optional<std::size_t> {
                if (digits.empty() || digits.size() > 6) return std::nullopt;
                std::size_t value = 0;
                for (const char d : digits) {
                    if (d < '0' || d > '9') return std::nullopt;
                    value = value * 10 + static_cast<std::size_t>(d - '0');
                }
                return value;
            };
            const auto low = number(body.substr(0, comma));
            if (!low) return std::nullopt;
            std::optional<std::size_t> high = low;
            if (comma != std::string_view::npos) {
                high = comma + 1 == body.size() ? std::nullopt : number(body.substr(comma + 1));
                if (comma + 1 != body.size() && !high) return std::nullopt;
            }
            if (high && *high <= longestCountedRepeat) {
                out += p.substr(i, close - i + 1);
            } else {
                out += '{';
                out += std::to_string(std::min(*low, longestCountedRepeat));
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
        if (!negated && shorthandSeen) out += "\\x80";
        out += ']';
        i = j;
    }
    return out;
}

struct RedactionGate::Database {
    hs_database_t* database = nullptr;
    std::uint64_t id = nextGateID.fetch_add(1);
    std::size_t ruleCount = 0;
    /// Hyperscan's pattern id to the rule's index.
    std::vector<std::size_t> ruleOfPattern;
    std::vector<std::size_t> alwaysRun;
    std::vector<bool> caseless;

    ~Database() {
        if (database != nullptr) hs_free_database(database);
    }
};

RedactionGate::RedactionGate(const std::vector<RedactionRule>& rules) : database_(std::make_unique<Database>()) {
    Database& d = *database_;
    d.ruleCount = rules.size();
    std::vector<std::string> expressions;
    for (std::size_t r = 0; r < rules.size(); ++r) {
        const std::string& pattern = rules[r].regex.pattern();
        bool caseless = false;
        for (std::size_t at = pattern.find("(?"); at != std::string::npos; at = pattern.find("(?", at + 2)) {
            for (std::size_t k = at + 2; k < pattern.size() && ((pattern[k] >= 'a' && pattern[k] <= 'z') || pattern[k] == '-'); ++k) {
                if (pattern[k] == 'i') caseless = true;
            }
        }
        d.caseless.push_back(caseless);
        if (std::optional<std::string> gate = gatePattern(pattern)) {
            expressions.push_back(std::move(*gate));
            d.ruleOfPattern.push_back(r);
        } else {
            d.alwaysRun.push_back(r);
        }
    }
    // One database for all; an expression Hyperscan refuses is set aside (its rule always runs)
    // and the rest compiled again.
    constexpr unsigned flags = HS_FLAG_PREFILTER | HS_FLAG_SINGLEMATCH;
    while (!expressions.empty()) {
        std::vector<const char*> sources;
        std::vector<unsigned> ids;
        for (std::size_t k = 0; k < expressions.size(); ++k) {
            sources.push_back(expressions[k].c_str());
            ids.push_back(static_cast<unsigned>(k));
        }
        const std::vector<unsigned> allFlags(expressions.size(), flags);
        hs_compile_error_t* error = nullptr;
        if (hs_compile_multi(sources.data(), allFlags.data(), ids.data(), static_cast<unsigned>(sources.size()), HS_MODE_BLOCK,
                             nullptr, &d.database, &error) == HS_SUCCESS) {
            break;
        }
        const int failed = error != nullptr ? error->expression : -1;
        if (error != nullptr) hs_free_compile_error(error);
        d.database = nullptr;
        if (failed < 0 || static_cast<std::size_t>(failed) >= expressions.size()) {
            d.alwaysRun.insert(d.alwaysRun.end(), d.ruleOfPattern.begin(), d.ruleOfPattern.end());
            d.ruleOfPattern.clear();
            break;
        }
        d.alwaysRun.push_back(d.ruleOfPattern[static_cast<std::size_t>(failed)]);
        expressions.erase(expressions.begin() + failed);
        d.ruleOfPattern.erase(d.ruleOfPattern.begin() + failed);
    }
    std::sort(d.alwaysRun.begin(), d.alwaysRun.end());
}

RedactionGate::~RedactionGate() = default;

const std::vector<std::size_t>& RedactionGate::alwaysRun() const { return database_->alwaysRun; }

std::vector<bool> RedactionGate::mayMatch(std::u16string_view text) const {
    const Database& d = *database_;
    std::vector<bool> may(d.ruleCount, true);
    if (d.database == nullptr || text.size() > std::numeric_limits<unsigned>::max()) return may;

    // One byte per character; anything beyond ASCII becomes 0x80.
    std::string projection;
    projection.resize(text.size());
    std::size_t length = 0;
    bool hazard = false;
    const icu::UnicodeSet& hazards = foldHazards();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            projection[length++] = static_cast<char>(unit);
            continue;
        }
        UChar32 c = unit;
        if (U16_IS_LEAD(unit) && i + 1 < text.size() && U16_IS_TRAIL(text[i + 1])) {
            c = U16_GET_SUPPLEMENTARY(unit, text[i + 1]);
            ++i;
        }
        if (!hazard && hazards.contains(c)) hazard = true;
        projection[length++] = nonASCII;
    }

    thread_local ThreadScratch local;
    bool fitted = false;
    for (const std::uint64_t id : local.fitted) fitted = fitted || id == d.id;
    if (!fitted) {
        if (hs_alloc_scratch(d.database, &local.scratch) != HS_SUCCESS) return may;
        local.fitted.push_back(d.id);
    }

    std::vector<bool> reported(d.ruleOfPattern.size(), false);
    const auto onMatch = [](unsigned int id, unsigned long long, unsigned long long, unsigned int, void* context) -> int {
        (*static_cast<std::vector<bool>*>(context))[id] = true;
        return 0;
    };
    if (hs_scan(d.database, projection.data(), static_cast<unsigned>(length), 0, local.scratch, onMatch, &reported) !=
        HS_SUCCESS) {
        return may;  // a failed scan rules nothing out
    }
    for (std::size_t k = 0; k < reported.size(); ++k) {
        const std::size_t rule = d.ruleOfPattern[k];
        may[rule] = reported[k] || (hazard && d.caseless[rule]);
    }
    return may;
}

}  // namespace daxel
