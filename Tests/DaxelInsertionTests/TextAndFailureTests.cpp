#include <gtest/gtest.h>

#include "DaxelInsertion/Abstractions/AccessibilityBackend.hpp"
#include "DaxelInsertion/Core/TextSplicing.hpp"

using namespace daxel::insertion;

namespace {

const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600, two UTF-16 units

TEST(TextSplicing, SubstringAndSpliceCountUTF16Units) {
    struct Case {
        std::string text;
        AXTextRange range;
        std::optional<std::string> substring;
    };
    const Case cases[] = {
        {"abcde", {1, 3}, "bcd"},
        {"abcde", {4, 2}, std::nullopt},
        {"abcde", {5, 0}, ""},
        {"abcde", {-1, 2}, std::nullopt},
        {"abcde", {1, -1}, std::nullopt},
        {"a" + emoji + "b", {1, 2}, emoji},
        {"a" + emoji + "b", {3, 1}, "b"},
        {"a" + emoji + "b", {0, 5}, std::nullopt},
        {"abc", {INT64_MAX, INT64_MAX}, std::nullopt},  // a sum that does not fit
        {"abc", {1, INT64_MAX}, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(TextSplicing::substring(c.text, c.range), c.substring) << c.text;

    EXPECT_EQ(TextSplicing::splice("abc", {1, 1}, "XY"), "aXYc");
    EXPECT_EQ(TextSplicing::splice("abc", {3, 0}, "XY"), "abcXY");
    EXPECT_EQ(TextSplicing::splice("abc", {3, 1}, "XY"), std::nullopt);
    EXPECT_EQ(TextSplicing::splice(emoji + "x", {2, 1}, "y"), emoji + "y");
    // A range that splits a surrogate pair leaves a replacement character, as the units would.
    EXPECT_EQ(TextSplicing::substring("a" + emoji, {2, 1}), "\uFFFD");
    EXPECT_EQ(TextSplicing::splice("a" + emoji, {1, 1}, ""), "a\uFFFD");
    EXPECT_EQ(TextSplicing::length(emoji), 2);
}

TEST(TextSplicing, NormalizedFoldsOnlyLineEndingsSpacesQuotesAndSeparators) {
    EXPECT_EQ(TextSplicing::normalized("a\r\nb\rc\u00A0\u2018x\u2019 \u201Cy\u201D\u2028\u2029"), "a\nb\nc 'x' \"y\"\n\n");
    EXPECT_EQ(TextSplicing::normalized("tab\there  "), "tab\there  ");
    EXPECT_TRUE(TextSplicing::equalNormalized("line one\r\nline two", "line one\nline two"));
}

TEST(TextSplicing, SanitizedForInsertion) {
    const std::pair<std::string, std::string> cases[] = {
        {"hello\r\n\r\n", "hello"},
        {"\n\nhello\n", "\n\nhello"},
        {"hello  ", "hello  "},
        {"\r\n", ""},
        {"a\rb", "a\nb"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TextSplicing::sanitizedForInsertion(in), out) << in;
}

TEST(AccessibilityFailure, CodesMapToCasesAndReasons) {
    using K = AccessibilityFailure::Kind;
    struct Case {
        int32_t code;
        K kind;
        std::string reason;
    };
    const Case cases[] = {
        {-25211, K::apiDisabled, "Accessibility access is turned off for Daxel"},
        {-25202, K::invalidElement, "the field is no longer on screen"},
        {-25205, K::attributeUnsupported, "the app doesn't support this through Accessibility"},
        {-25206, K::attributeUnsupported, "the app doesn't support this through Accessibility"},
        {-25213, K::attributeUnsupported, "the app doesn't support this through Accessibility"},
        {-25208, K::notImplemented, "the app doesn't support this through Accessibility"},
        {-25204, K::cannotComplete, "the app didn't respond in time"},
        {-25201, K::illegalArgument, "the app rejected the change"},
        {-25212, K::noValue, "the field has no readable value"},
        {-25200, K::failure, "Accessibility error -25200"},
        {-25203, K::failure, "Accessibility error -25203"},
        {7, K::failure, "Accessibility error 7"},
    };
    for (const auto& c : cases) {
        const auto f = AccessibilityFailure::fromCode(c.code);
        EXPECT_EQ(f.kind(), c.kind) << c.code;
        EXPECT_EQ(f.reason(), c.reason) << c.code;
    }
    EXPECT_EQ(AccessibilityFailure::fromCode(-25200), AccessibilityFailure::failure(-25200));
    EXPECT_FALSE(AccessibilityFailure::fromCode(-25200) == AccessibilityFailure::fromCode(-25201));
}

TEST(AXTextRange, EndIsCheckedAgainstOverflow) {
    EXPECT_EQ((AXTextRange{3, 4}.end()), 7);
    EXPECT_EQ((AXTextRange{INT64_MAX, 1}.end()), std::nullopt);
    EXPECT_EQ((AXTextRange{INT64_MIN, -1}.end()), std::nullopt);
}

}  // namespace
