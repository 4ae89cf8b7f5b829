// What reaches a field from a raw value: wrapping removed, lines joined or kept, typed values
// picked out and cut to the field's limit.

#include <gtest/gtest.h>

#include "DaxelAI/Services/FieldFill/FieldValueSanitizer.hpp"

namespace daxel {
namespace sanitizertest {

using T = FieldInputType;

TEST(FieldValueSanitizer, CleansByInputType) {
    struct Case {
        const char* raw;
        T type;
        bool multiline;
        const char* expected;
    } cases[] = {
        {"```text\nana@example.com\n```", T::email, false, "ana@example.com"},
        {"Email: Ana.Ruiz@EXAMPLE.Com and bob@x.io", T::email, false, "Ana.Ruiz@example.com"},
        {"no address here", T::email, false, ""},
        {"\u201C\"Launch plan\"\u201D", T::subject, false, "Launch plan"},  // two pairs of quotes
        {"\"\"", T::singleLineText, false, ""},
        {"\"Ana\" and \"Ben\"", T::singleLineText, false, "\"Ana\" and \"Ben\""},  // quotes inside stay
        {"ok [REDACTED:api_key] ok", T::message, true, ""},
        {"# Plan\n\n- first\n- second\n\nThanks", T::singleLineText, false, "Plan first second Thanks"},
        {"Hi **Ana**,  \n\n\n\n- first   \n- second\n\n\nThanks \n\n", T::message, true,
         "Hi Ana,\n\n- first\n- second\n\nThanks"},
        {"12 Baker Street\nLondon", T::address, true, "12 Baker Street\nLondon"},
        {"12 Baker Street\nLondon", T::address, false, "12 Baker Street London"},
        {"Call me on 555 0100", T::phone, false, "555 0100"},
        {"Room 12 34 56", T::phone, false, ""},
        {"+1 (555) 010-0199.", T::phone, false, "+1 (555) 010-0199"},
        {"Phone:555 0100", T::phone, false, "555 0100"},  // the label stays, the number is still found
        {"<www.acme.io>.", T::url, false, "www.acme.io"},
        {"Visit www.acme.io", T::url, false, ""},
        {"localhost", T::url, false, ""},
        {"https://acme.io/team", T::url, false, "https://acme.io/team"},
        {"AB1 2CD.", T::postalCode, false, "AB1 2CD"},
        {"1234567890123", T::postalCode, false, ""},
        {"about 1,200 people", T::number, false, "1,200"},
        {"none", T::number, false, ""},
        {"\"best pizza?\"", T::search, false, "best pizza"},
        {"Jane Doe.", T::personName, false, "Jane Doe"},
        {"see [the plan](https://x.io/p) now", T::singleLineText, false, "see the plan (https://x.io/p) now"},
        {"Value: Ana\r\n", T::singleLineText, false, "Ana"},
        {"  spaced\ttab  ", T::singleLineText, false, "spaced\ttab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldValueSanitizer::sanitize(c.raw, c.type, c.multiline), c.expected) << c.raw;
}

TEST(FieldValueSanitizer, TruncatesByCharactersBeforeALateSpace) {
    const std::string words = std::string(140, 'a') + " bbbbbbbbbbbbbbbbbbbb";  // the space is 21 from the end
    EXPECT_EQ(FieldValueSanitizer::truncate(words, 150), std::string(140, 'a'));
    const std::string early = std::string(100, 'a') + " " + std::string(100, 'b');
    EXPECT_EQ(FieldValueSanitizer::truncate(early, 150), early.substr(0, 150));  // hard cut
    EXPECT_EQ(FieldValueSanitizer::truncate("short", 150), "short");

    std::string accents;
    for (int i = 0; i < 20; ++i) accents += "\u00E9";
    EXPECT_EQ(FieldValueSanitizer::truncate(accents, 12).size(), 24u);  // 12 characters, 24 bytes
    EXPECT_EQ(FieldValueSanitizer::sanitize(std::string(200, 'x'), T::subject, false).size(), 150u);
    EXPECT_EQ(FieldValueSanitizer::maxLength(T::postalCode), 12u);
    EXPECT_EQ(FieldValueSanitizer::maxLength(T::message), 4000u);
}

}  // namespace sanitizertest
}  // namespace daxel
