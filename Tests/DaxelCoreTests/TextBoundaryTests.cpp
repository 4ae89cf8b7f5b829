#include <gtest/gtest.h>

#include <string>

#include "DaxelCore/Support/Text.hpp"

namespace daxel {
namespace {

TEST(TextBoundaries, CharacterBoundaryAtAByteOffset) {
    const std::string text = "ae\u0301\U0001F1FA\U0001F1F8x";  // a, e + combining acute, a flag, x
    const struct {
        std::size_t offset;
        bool boundary;
    } cases[] = {{0, true}, {1, true}, {2, false}, {3, false}, {4, true}, {6, false},
                 {8, false}, {12, true}, {13, true}, {14, false}};
    for (const auto& c : cases) EXPECT_EQ(Text::isGraphemeBoundary(text, c.offset), c.boundary) << c.offset;
    EXPECT_TRUE(Text::isGraphemeBoundary("", 0));
}

TEST(TextBoundaries, MovingByCharacters) {
    const std::string text = "ae\u0301\U0001F1FA\U0001F1F8x";
    EXPECT_EQ(Text::graphemeOffset(text, 0, 1), 1u);
    EXPECT_EQ(Text::graphemeOffset(text, 0, 2), 4u);
    EXPECT_EQ(Text::graphemeOffset(text, 0, 3), 12u);
    EXPECT_EQ(Text::graphemeOffset(text, 0, 99), text.size());
    EXPECT_EQ(Text::graphemeOffset(text, 13, -1), 12u);
    EXPECT_EQ(Text::graphemeOffset(text, 13, -3), 1u);
    EXPECT_EQ(Text::graphemeOffset(text, 13, -99), 0u);
    EXPECT_EQ(Text::graphemeOffset(text, 4, 0), 4u);
    EXPECT_EQ(Text::graphemeOffset(text, 99, -1), 12u);
    EXPECT_EQ(Text::graphemeOffset("", 0, 5), 0u);
}

}  // namespace
}  // namespace daxel
