#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tn/en/Reading.hpp"

namespace textnorm::tn::en {
namespace {

TEST(TnReading, TrimsUnicodeWhiteSpaceAtBothEndsOnly) {
    const struct {
        const char* text;
        const char* trimmed;
    } cases[] = {
        {"  42\t", "42"},
        {"\u00A042\u3000", "42"},
        {"\u2003\u2003", ""},
        {"", ""},
        {"caf\u00E9", "caf\u00E9"},          // a two-byte letter at the end is no white space
        {"\u00E9 \u00A0 \u00E9", "\u00E9 \u00A0 \u00E9"},
        {"x\u200B", "x\u200B"},              // zero-width space is no White_Space
    };
    for (const auto& c : cases) EXPECT_EQ(trim(c.text), c.trimmed) << c.text;
}

TEST(TnReading, SplitsWordsAtRunsOfUnicodeWhiteSpace) {
    using Words = std::vector<std::string_view>;
    EXPECT_EQ(split_words("  a \u3000 bc\u00A0d "), (Words{"a", "bc", "d"}));
    EXPECT_EQ(split_words("\u00E9t\u00E9"), (Words{"\u00E9t\u00E9"}));
    EXPECT_EQ(split_words(" \t "), Words{});
}

}  // namespace
}  // namespace textnorm::tn::en
