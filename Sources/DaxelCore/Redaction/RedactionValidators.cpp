#include "DaxelCore/Redaction/RedactionValidators.hpp"

#include "DaxelCore/Redaction/ASCIIRuns.hpp"
#include "DaxelCore/Support/Text.hpp"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace daxel::RedactionValidators {

namespace {

constexpr std::array<std::array<int, 10>, 10> verhoeffMultiplication = {{
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
    {1, 2, 3, 4, 0, 6, 7, 8, 9, 5},
    {2, 3, 4, 0, 1, 7, 8, 9, 5, 6},
    {3, 4, 0, 1, 2, 8, 9, 5, 6, 7},
    {4, 0, 1, 2, 3, 9, 5, 6, 7, 8},
    {5, 9, 8, 7, 6, 0, 4, 3, 2, 1},
    {6, 5, 9, 8, 7, 1, 0, 4, 3, 2},
    {7, 6, 5, 9, 8, 2, 1, 0, 4, 3},
    {8, 7, 6, 5, 9, 3, 2, 1, 0, 4},
    {9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
}};

constexpr std::array<std::array<int, 10>, 8> verhoeffPermutation = {{
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
    {1, 5, 7, 6, 2, 8, 3, 0, 9, 4},
    {5, 8, 0, 3, 7, 9, 6, 1, 4, 2},
    {8, 9, 1, 6, 0, 4, 3, 5, 2, 7},
    {9, 4, 5, 3, 1, 2, 6, 8, 7, 0},
    {4, 2, 8, 6, 5, 7, 3, 9, 0, 1},
    {2, 7, 9, 3, 8, 0, 6, 4, 1, 5},
    {7, 0, 4, 6, 9, 1, 3, 2, 5, 8},
}};

using ASCIIRuns::isASCII;

/// The characters of the text; ASCII text has one per byte (CR LF aside, which no test here
/// counts as anything).
std::vector<std::string_view> characters(std::string_view text) {
    if (!isASCII(text)) return Text::graphemes(text);
    std::vector<std::string_view> out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) out.push_back(text.substr(i, 1));
    return out;
}

/// The single code point of a character, when it has exactly one.
std::optional<char32_t> singleCodePoint(std::string_view character) {
    std::size_t i = 0;
    const char32_t c = Text::decodeCodePoint(character, i);
    if (i != character.size()) return std::nullopt;
    return c;
}

/// The values of the characters whose numeric value is a whole number, in text order.
std::vector<std::int64_t> digitsOf(std::string_view candidate) {
    std::vector<std::int64_t> digits;
    if (isASCII(candidate)) {
        digits.reserve(candidate.size());
        for (const char c : candidate) {
            if (c >= '0' && c <= '9') digits.push_back(c - '0');
        }
        return digits;
    }
    for (std::string_view character : characters(candidate)) {
        if (character.size() == 1) {
            if (character[0] >= '0' && character[0] <= '9') digits.push_back(character[0] - '0');
            continue;
        }
        const auto c = singleCodePoint(character);
        if (!c) continue;
        const auto value = Text::numericValue(*c);
        if (value && *value >= 0 && std::floor(*value) == *value) digits.push_back(static_cast<std::int64_t>(*value));
    }
    return digits;
}

bool isUpperCharacter(std::string_view character) {
    if (const auto c = singleCodePoint(character); c && Text::isUppercase(*c)) return true;
    return Text::uppercased(character) == character && Text::lowercased(character) != character;
}

bool isLowerCharacter(std::string_view character) {
    if (const auto c = singleCodePoint(character); c && Text::isLowercase(*c)) return true;
    return Text::lowercased(character) == character && Text::uppercased(character) != character;
}

}  // namespace

bool passesLuhn(std::string_view candidate) {
    {
        // Digits from the right, every second one doubled, without gathering them first; beyond
        // ASCII the digits are read below.
        int sum = 0, count = 0;
        bool ascii = true;
        for (auto it = candidate.rbegin(); it != candidate.rend() && ascii; ++it) {
            const auto c = static_cast<unsigned char>(*it);
            ascii = c < 0x80;
            if (c < '0' || c > '9') continue;
            int d = c - '0';
            if (count++ % 2 == 1) d = 2 * d > 9 ? 2 * d - 9 : 2 * d;
            sum += d;
        }
        if (ascii) return count >= 13 && count <= 19 && sum % 10 == 0;
    }
    const std::vector<std::int64_t> digits = digitsOf(candidate);
    if (digits.size() < 13 || digits.size() > 19) return false;
    std::int64_t sum = 0;
    std::size_t position = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it, ++position) {
        std::int64_t d = *it;
        if (position % 2 == 1) {
            d *= 2;
            if (d > 9) d -= 9;
        }
        sum += d;
    }
    return sum % 10 == 0;
}

namespace {

// Cards are printed in groups of four or more digits ("4111 1111 1111 1111", "3782 822463
// 10005"); in a run of short groups (a list of small numbers) some run of digits would pass the
// check by chance.
constexpr std::size_t shortestCardGroup = 4;

/// Whether a group of `current` digits after one of `previous` may belong to a card: a card is
/// one group of 13 digits or more, or spans two groups of four or more side by side.
constexpr bool mayHoldCard(std::size_t previous, std::size_t current) {
    return current >= 13 || (previous >= shortestCardGroup && current >= shortestCardGroup);
}

/// The cards in a run of which some group may belong to one, as `luhnSubRuns` finds them. Kept
/// apart from the quick look there, so that the many runs that hold none are turned away
/// without the room this one takes.
[[gnu::noinline]] std::vector<std::pair<std::size_t, std::size_t>> cardsInGroups(std::u16string_view run) {
    std::vector<std::pair<std::size_t, std::size_t>> found;
    // The run's groups of digits: where each starts and ends (UTF-16), its digits, and the
    // running sums of the check before its first digit and after its last one.
    //
    // The check of any stretch of whole groups in constant time: a digit is doubled when an odd
    // number of digits follows it in the stretch, that is when its index and the stretch's last
    // one differ in parity. Two running sums, one doubling the digits at even indices and one
    // those at odd indices, give every stretch's sum by a subtraction; a stretch starts and ends
    // where groups do, so the sums are kept only there. A run as long as a card search follows
    // keeps its groups on the stack (a group and a separator take two units at least); a longer
    // one in storage kept from call to call on each thread.
    struct Group {
        std::size_t from, to;
        std::size_t firstDigit, digits;
        int evenBefore, oddBefore, evenThrough, oddThrough;
    };
    constexpr std::size_t onStack = 192;
    std::array<Group, onStack / 2 + 1> groupsHere;
    thread_local std::vector<Group> kept;
    Group* groupsAt = groupsHere.data();
    if (run.size() > onStack) {
        std::vector<Group>& scratch = kept;
        scratch.resize(run.size() / 2 + 1);
        groupsAt = scratch.data();
    }
    static constexpr std::array<int, 10> doubled = {0, 2, 4, 6, 8, 1, 3, 5, 7, 9};
    std::size_t groupCount = 0, digitCount = 0;
    int evenDoubled = 0, oddDoubled = 0;
    const auto addDigit = [&](int d) {
        const bool even = digitCount % 2 == 0;
        evenDoubled += even ? doubled[d] : d;
        oddDoubled += even ? d : doubled[d];
        ++digitCount;
    };
    const auto openGroup = [&](std::size_t at) -> Group& {
        Group& group = groupsAt[groupCount++];
        group = {at, at, digitCount, 0, evenDoubled, oddDoubled, 0, 0};
        return group;
    };
    const auto closeGroup = [&](Group& group, std::size_t to) {
        group.to = to;
        group.digits = digitCount - group.firstDigit;
        group.evenThrough = evenDoubled;
        group.oddThrough = oddDoubled;
    };
    // ASCII first, a group at a time; a run with other characters is read again by code point,
    // with every kind of decimal digit.
    bool ascii = true;
    for (std::size_t i = 0; i < run.size() && ascii;) {
        const char16_t c = run[i];
        if (c < u'0' || c > u'9') {
            ascii = c < 0x80;
            ++i;
            continue;
        }
        Group& group = openGroup(i);
        for (; i < run.size() && run[i] >= u'0' && run[i] <= u'9'; ++i) addDigit(run[i] - u'0');
        closeGroup(group, i);
    }
    if (!ascii) {
        groupCount = digitCount = 0;
        evenDoubled = oddDoubled = 0;
        Group* open = nullptr;
        for (std::size_t i = 0; i < run.size();) {
            const std::size_t at = i;
            UChar32 c = 0;
            U16_NEXT(run.data(), i, run.size(), c);
            const int d = c >= u'0' && c <= u'9' ? static_cast<int>(c - u'0') : c < 0x80 ? -1 : u_charDigitValue(c);
            if (d < 0 || d > 9) {  // anything else is a separator
                open = nullptr;
                continue;
            }
            if (open == nullptr) open = &openGroup(at);
            addDigit(d);
            closeGroup(*open, i);
        }
    }
    const std::span<const Group> groups(groupsAt, groupCount);
    bool may = false;
    for (std::size_t k = 0; k < groups.size() && !may; ++k) may = mayHoldCard(k > 0 ? groups[k - 1].digits : 0, groups[k].digits);
    if (!may) return found;
    // Whether the digits of the groups `first` to `last` pass the check.
    const auto passes = [&](std::size_t first, std::size_t last) {
        const Group &a = groups[first], &b = groups[last];
        const std::size_t lastDigit = b.firstDigit + b.digits - 1;
        const int sum = lastDigit % 2 == 1 ? b.evenThrough - a.evenBefore : b.oddThrough - a.oddBefore;
        return sum % 10 == 0;
    };
    const auto cardShaped = [&](std::size_t a, std::size_t b) {
        if (a == b) return true;
        for (std::size_t k = a; k <= b; ++k) {
            if (groups[k].digits < shortestCardGroup) return false;
        }
        return true;
    };
    // A run printed as a card that passes is the card, and nothing inside it is looked for.
    if (digitCount >= 13 && digitCount <= 19 && cardShaped(0, groups.size() - 1) && passes(0, groups.size() - 1)) {
        found.emplace_back(0, run.size());
        return found;
    }
    // The longest passing run of the groups [low, high), the leftmost among equally long ones;
    // then the same left and right of it, so a run holding two cards gives both. Each group
    // starts at most a few runs of card length, so one walk over the groups judges them all.
    const auto search = [&](const auto& self, std::size_t low, std::size_t high) -> void {
        std::size_t bestFirst = 0, bestLast = 0, bestLength = 0;
        for (std::size_t a = low; a < high; ++a) {
            std::size_t count = 0;
            for (std::size_t b = a; b < high; ++b) {
                if (b > a && (groups[a].digits < shortestCardGroup || groups[b].digits < shortestCardGroup)) break;
                count += groups[b].digits;
                if (count > 19) break;
                if (count < 13) continue;
                if (a == 0 && b + 1 == groups.size()) break;  // the whole run, looked at above
                if (count > bestLength && passes(a, b)) {
                    bestFirst = a;
                    bestLast = b;
                    bestLength = count;
                }
            }
        }
        if (bestLength == 0) return;
        self(self, low, bestFirst);
        found.emplace_back(groups[bestFirst].from, groups[bestLast].to - groups[bestFirst].from);
        self(self, bestLast + 1, high);
    };
    search(search, 0, groups.size());
    // Without a card inside, a run printed in fours whose last group holds what is left
    // ("4222 2222 2222 2") is one.
    if (found.empty() && groups.size() > 1 && digitCount >= 13 && digitCount <= 19 && passes(0, groups.size() - 1) &&
        std::all_of(groups.begin(), groups.end() - 1, [](const Group& g) { return g.digits >= shortestCardGroup; })) {
        found.emplace_back(0, run.size());
    }
    return found;
}

}  // namespace

std::vector<std::pair<std::size_t, std::size_t>> luhnSubRuns(std::u16string_view run) {
    // A run without a group that may belong to a card holds none (a list of short numbers, or
    // social security numbers one after the other). In ASCII one look at the characters tells,
    // before anything is gathered; other runs are judged by their groups.
    std::size_t previous = 0, current = 0;
    bool may = false, ascii = true;
    for (std::size_t i = 0; i < run.size() && !may && ascii; ++i) {
        const char16_t c = run[i];
        ascii = c < 0x80;
        if (c >= u'0' && c <= u'9') {
            ++current;
        } else if (current > 0) {
            may = mayHoldCard(previous, current);
            previous = current;
            current = 0;
        }
    }
    if (ascii && !may && !mayHoldCard(previous, current)) return {};
    return cardsInGroups(run);
}

bool isMixedCaseToken(std::string_view candidate) {
    bool upper = false;
    bool lower = false;
    if (isASCII(candidate)) {
        for (char c : candidate) {
            upper = upper || (c >= 'A' && c <= 'Z');
            lower = lower || (c >= 'a' && c <= 'z');
        }
        return upper && lower;
    }
    for (std::string_view character : Text::graphemes(candidate)) {
        upper = upper || isUpperCharacter(character);
        lower = lower || isLowerCharacter(character);
        if (upper && lower) return true;
    }
    return false;
}

bool isPlausibleSSN(std::string_view candidate) {
    // Candidates come by the thousand in a text of numbers: ASCII ones are read in place.
    std::array<std::int64_t, 9> ascii{};
    std::vector<std::int64_t> other;
    const std::int64_t* d = ascii.data();
    std::size_t count = 0;
    bool isPlain = true;
    for (const char c : candidate) {
        isPlain = isPlain && static_cast<unsigned char>(c) < 0x80;
        if (c < '0' || c > '9') continue;
        if (count < ascii.size()) ascii[count] = c - '0';
        ++count;
    }
    if (isPlain) {
        if (count != ascii.size()) return false;
    } else {
        other = digitsOf(candidate);
        if (other.size() != 9) return false;
        d = other.data();
    }
    const std::int64_t area = d[0] * 100 + d[1] * 10 + d[2];
    const std::int64_t group = d[3] * 10 + d[4];
    const std::int64_t serial = d[5] * 1000 + d[6] * 100 + d[7] * 10 + d[8];
    return area != 0 && area != 666 && area < 900 && group != 0 && serial != 0;
}

namespace {

constexpr std::size_t longestIBAN = 34, shortestIBAN = 15;

/// The check over an account number's characters, upper-cased and without white space: from
/// the fifth on and the first four after those, as one number, leaves 1 when divided by 97.
bool ibanCheckHolds(std::string_view upper) {
    if (upper.size() < shortestIBAN || upper.size() > longestIBAN) return false;
    // The number is read into a 64-bit value, reduced only once it holds 17 digits or more
    // (below 10^19, which the value holds): one division for many digits, rather than one a
    // digit.
    std::uint64_t value = 0;
    int digits = 0;
    const auto takeIn = [&](std::string_view part) {
        for (const char c : part) {
            if (c >= '0' && c <= '9') {
                value = value * 10 + static_cast<std::uint64_t>(c - '0');
                digits += 1;
            } else if (c >= 'A' && c <= 'Z') {
                value = value * 100 + static_cast<std::uint64_t>(c - 'A' + 10);
                digits += 2;
            } else {
                return false;
            }
            if (digits >= 17) {
                value %= 97;
                digits = 2;
            }
        }
        return true;
    };
    return takeIn(upper.substr(4)) && takeIn(upper.substr(0, 4)) && value % 97 == 1;
}

}  // namespace

bool isValidIBAN(std::string_view candidate) {
    if (isASCII(candidate)) {
        // Read in place: the characters that are not white space, upper-cased where they are letters.
        std::array<char, longestIBAN> upper{};
        std::size_t size = 0;
        for (const char c : candidate) {
            if (c == ' ' || (c >= '\t' && c <= '\r')) continue;
            if (size == longestIBAN) return false;
            upper[size++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        }
        return ibanCheckHolds(std::string_view(upper.data(), size));
    }
    // Beyond ASCII, white space is left out and the rest upper-cased as text (a letter beyond
    // ASCII may become an ASCII one); any character still beyond ASCII fails the check.
    std::string compact;
    for (std::string_view character : characters(candidate)) {
        std::size_t i = 0;
        if (!Text::isWhiteSpace(Text::decodeCodePoint(character, i))) compact += character;
    }
    return ibanCheckHolds(Text::uppercased(compact));
}

bool passesVerhoeff(std::string_view candidate) {
    const std::vector<std::int64_t> digits = digitsOf(candidate);
    if (digits.size() != 12 || digits.front() < 2) return false;
    int check = 0;
    std::size_t position = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it, ++position) {
        // Numerals whose value is above 9 have no column in the tables.
        if (*it > 9) return false;
        check = verhoeffMultiplication[static_cast<std::size_t>(check)]
                                      [static_cast<std::size_t>(verhoeffPermutation[position % 8][static_cast<std::size_t>(*it)])];
    }
    return check == 0;
}

}  // namespace daxel::RedactionValidators
