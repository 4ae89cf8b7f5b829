#include "DaxelCore/Redaction/RedactionValidators.hpp"

#include <gtest/gtest.h>

#include <string>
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
