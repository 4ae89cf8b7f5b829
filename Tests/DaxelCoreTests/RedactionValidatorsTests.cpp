#include "DaxelCore/Redaction/RedactionValidators.hpp"

#include "DaxelCore/Support/Text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace daxel {
namespace {

struct Case {
    std::string candidate;
    bool expected;
};

void expectAll(bool (*validator)(std::string_view), const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(validator(c.candidate), c.expected) << c.candidate;
}

TEST(RedactionValidators, Luhn) {
    expectAll(RedactionValidators::passesLuhn, {
        {"4111111111111111", true},
        {"4111 1111 1111 1111", true},
        {"4111-1111-1111-1111", true},
        {"4111.1111.1111.1111", true},
        {"4111 1111 1111 1112", false},        // last digit changed
        {"4111111111119", true},               // 13 digits
        {"4111111111111111110", true},         // 19 digits
        {"411111111117", false},               // valid checksum over 12 digits
        {"41111111111111111115", false},       // valid checksum over 20 digits
        {"5500 0000 0000 0004", true},
        {"\u0664\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661\u0661", true},  // Arabic-Indic digits
        {"", false},
    });
}

using SubRuns = std::vector<std::pair<std::size_t, std::size_t>>;

TEST(RedactionValidators, CardsInARunOfGroups) {
    const std::vector<std::pair<std::u16string, SubRuns>> cases = {
        {u"4111 1111 1111 1111", {{0, 19}}},
        {u"4111111111111111", {{0, 16}}},
        {u"4111 1111 1111 1112", {}},
        {u"4111 1111 1111 1112 12", {}},                  // an expiry date after a card that fails
        {u"4111 1111 1111 1111 12", {{0, 19}}},           // and after one that passes
        {u"12 4111 1111 1111 1111", {{3, 19}}},
        {u"2027 4111 1111 1111 1111", {{5, 19}}},         // a year of four digits before
        {u"1234 4111111111111111 99", {{5, 16}}},
        {u"4111 1111 1111 1111 5500 0000 0000 0004", {{0, 19}, {20, 19}}},
        {u"4111-1111-1111-1111.5500-0000-0000-0004", {{0, 19}, {20, 19}}},
        {u"3782 822463 10005", {{0, 17}}},                // groups of four, six and five
        {u"4222 2222 2222 2", {{0, 16}}},                 // the last group holds what is left
        {u"123 45 6789 123 45 6789", {}},                 // social security numbers side by side
        {u"41111111111111111115", {}},                    // one digit too many
        {u"\u0664\u0661\u0661\u0661 \u0661\u0661\u0661\u0661 \u0661\u0661\u0661\u0661 \u0661\u0661\u0661\u0661 12", {{0, 19}}},
        {u"4111 \uFF11111 1111 1111", {{0, 19}}},
        {u"", {}},
    };
    for (const auto& [run, expected] : cases) EXPECT_EQ(RedactionValidators::luhnSubRuns(run), expected) << Text::toUTF8(run);
}

/// The cards of a run as the validator's contract words them, found the slow way: every
/// stretch of whole groups tried with the card check on its own.
SubRuns cardsTheSlowWay(const std::u16string& run) {
    struct Group {
        std::size_t from, to, digits;
    };
    const auto isDigit = [](char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'\u0660' && c <= u'\u0669') || (c >= u'\uFF10' && c <= u'\uFF19'); };
    std::vector<Group> groups;
    for (std::size_t i = 0; i < run.size();) {
        if (!isDigit(run[i])) {
            ++i;
            continue;
        }
        Group group{i, i, 0};
        while (group.to < run.size() && isDigit(run[group.to])) ++group.to;
        group.digits = group.to - group.from;
        groups.push_back(group);
        i = group.to;
    }
    const auto passes = [&](std::size_t a, std::size_t b) {
        return RedactionValidators::passesLuhn(Text::toUTF8(std::u16string_view(run).substr(groups[a].from, groups[b].to - groups[a].from)));
    };
    const auto printedAsCard = [&](std::size_t a, std::size_t b) {
        if (a == b) return true;
        for (std::size_t k = a; k <= b; ++k)
            if (groups[k].digits < 4) return false;
        return true;
    };
    if (groups.empty()) return {};
    if (printedAsCard(0, groups.size() - 1) && passes(0, groups.size() - 1)) return {{0, run.size()}};
    SubRuns found;
    const auto search = [&](const auto& self, std::size_t low, std::size_t high) -> void {
        std::optional<std::pair<std::size_t, std::size_t>> best;
        std::size_t bestDigits = 0;
        for (std::size_t a = low; a < high; ++a) {
            std::size_t count = 0;
            for (std::size_t b = a; b < high; ++b) {
                count += groups[b].digits;
                if (printedAsCard(a, b) && count > bestDigits && passes(a, b)) {
                    best = {a, b};
                    bestDigits = count;
                }
            }
        }
        if (!best) return;
        self(self, low, best->first);
        found.emplace_back(groups[best->first].from, groups[best->second].to - groups[best->first].from);
        self(self, best->second + 1, high);
    };
    search(search, 0, groups.size());
    if (found.empty() && groups.size() > 1 && printedAsCard(0, groups.size() - 2) && groups[groups.size() - 2].digits >= 4 &&
        passes(0, groups.size() - 1))
        found.emplace_back(0, run.size());
    return found;
}

TEST(RedactionValidators, CardsInARunOfGroupsAgreeWithEveryStretchTried) {
    // Runs of groups of the lengths cards, dates and other numbers are printed in, with every
    // separator and now and then digits of other scripts; the digits are drawn so that about
    // one stretch in three of card length passes.
    std::mt19937 random(42);
    const std::vector<std::size_t> lengths = {1, 2, 3, 4, 4, 4, 4, 5, 6, 13, 15, 16, 19};
    const std::u16string separators = u" -.";
    std::size_t withCards = 0;
    for (int i = 0; i < 20000; ++i) {
        std::u16string run;
        const char16_t zero = random() % 10 == 0 ? (random() % 2 == 0 ? u'\u0660' : u'\uFF10') : u'0';
        for (std::size_t g = 1 + random() % 7; g > 0; --g) {
            if (!run.empty()) run += separators[random() % separators.size()];
            for (std::size_t k = lengths[random() % lengths.size()]; k > 0; --k)
                run += static_cast<char16_t>(zero + (random() % 3 == 0 ? random() % 10 : 1));
        }
        const SubRuns expected = cardsTheSlowWay(run);
        withCards += expected.empty() ? 0 : 1;
        ASSERT_EQ(RedactionValidators::luhnSubRuns(run), expected) << Text::toUTF8(run);
    }
    EXPECT_GT(withCards, 2000u);
}

TEST(RedactionValidators, MixedCase) {
    expectAll(RedactionValidators::isMixedCaseToken, {
        {"ABCDEFGHIJ0123456789/+ABCDEFGHIJ01234567", false},
        {"abcdefghij0123456789abcdefghij0123456789", false},
        {"wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", true},
        {"\u00C9t\u00E9", true},
        {"\u00C9\u00C9", false},
        {"\u01C5123", false},  // a title-case letter is neither
        {"0123/+", false},
        {"", false},
    });
}

TEST(RedactionValidators, SocialSecurityNumber) {
    expectAll(RedactionValidators::isPlausibleSSN, {
        {"123-45-6789", true},
        {"123 45 6789", true},
        {"123456789", true},
        {"000-12-3456", false},
        {"666-12-3456", false},
        {"900-12-3456", false},
        {"999-12-3456", false},
        {"899-12-3456", true},
        {"123-00-4567", false},
        {"123-45-0000", false},
        {"12345678", false},
        {"1234567890", false},
    });
}

TEST(RedactionValidators, IBAN) {
    expectAll(RedactionValidators::isValidIBAN, {
        {"GB82 WEST 1234 5698 7654 32", true},
        {"GB82WEST12345698765432", true},
        {"gb82 west 1234 5698 7654 32", true},
        {"GB82\u00A0WEST\t1234 5698\n7654 32", true},  // any white space is ignored
        {"GB28 WEST 1234 5698 7654 32", false},         // two digits swapped
        {"DE89 3704 0044 0532 0130 00", true},
        {"NO9386011117947", true},                       // 15 characters
        {"NO938601111794", false},                       // 14
        {"GB82WEST12345698765432GB82WEST12345", false},  // 35
        {"GB82-WEST-1234-5698-7654-32", false},
        {"GB82 WEST 1234 5698 7654 3\u0662", false},     // a digit beyond ASCII
        {"GB82 W\u00C9ST 1234 5698 7654 32", false},
        {"MT60ABCD12345678901234567890123456", true},     // 34
        {"MT60 ABCD 1234 5678 9012 3456 7890 1234 56", true},
        {"MT60ABCD123456789012345678901234567", false},    // 35
        {"gb82\vwest\f1234\r5698 7654 32", true},
        {"GB82 WEST 1234 5698 7654 32.", false},
        {"GB82 WEST 1234 5698 7654 32\u00A0", true},      // beyond ASCII, white space still ignored
        // A letter beyond ASCII that upper-cases to an ASCII one counts as that letter.
        {"GB73 W\u0131ST 1234 5698 7654 32", true},
        {"GB82 WE\u017FT 1234 5698 7654 32", true},
    });
}

TEST(RedactionValidators, Verhoeff) {
    expectAll(RedactionValidators::passesVerhoeff, {
        {"234123412346", true},
        {"2341 2341 2346", true},
        {"2341-2341-2346", true},
        {"498765432102", true},
        {"234123412347", false},
        {"034123412341", false},  // valid check digit, but starts with 0
        {"123456789010", false},  // valid check digit, but starts with 1
        {"23412341235", false},   // 11 digits
        {"2341234123411", false}, // 13 digits
        {"\u0968\u0969\u096A\u0967\u0968\u0969\u096A\u0967\u0968\u0969\u096A\u096C", true},  // Devanagari digits
    });
}

}  // namespace
}  // namespace daxel
