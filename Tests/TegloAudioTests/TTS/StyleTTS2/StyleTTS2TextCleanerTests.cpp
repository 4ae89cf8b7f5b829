#include <gtest/gtest.h>

#include "TegloAudio/TTS/StyleTTS2/Pipeline/Tokenizer/StyleTTS2TextCleaner.hpp"

namespace teglo {
namespace {

namespace Cleaner = StyleTTS2TextCleaner;

TEST(StyleTTS2TextCleaner, TheTableHoldsEverySymbolOnce) {
    EXPECT_EQ(Cleaner::vocabularySize(), 177);
    EXPECT_EQ(Cleaner::dictionary().size(), 177u);
    struct Case { const char* symbol; int32_t id; };
    const Case cases[] = {
        {"$", 0},       {";", 1},       {"\u2026", 10}, {" ", 16},      {"A", 17},      {"Z", 42},
        {"a", 43},      {"z", 68},      {"\u0251", 69}, {"\u0254", 76}, {"\u0259", 83}, {"\u026A", 102},
        {"\u014B", 112}, {"\u0283", 131}, {"\u02C8", 156}, {"\u02D0", 158}, {"\u02DE", 168}, {"\u2193", 169},
        {"'\u0329", 174}, {"'", 175},    {"\u1D7B", 176},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Cleaner::dictionary().contains(c.symbol)) << c.symbol;
        EXPECT_EQ(Cleaner::dictionary().at(c.symbol), c.id) << c.symbol;
        EXPECT_EQ(Cleaner::symbols()[static_cast<size_t>(c.id)], c.symbol);
    }
}

TEST(StyleTTS2TextCleaner, EncodesByCharacterAndSkipsTheRest) {
    struct Case { const char* text; bool pad; std::vector<int32_t> ids; };
    const Case cases[] = {
        {"", true, {0}},
        {"", false, {}},
        {"h\u0259lo\u028A.", true, {0, 50, 83, 54, 57, 135, 4}},
        {"a1\t\u00E9b", false, {43, 44}},            // digit, tab, accented letter dropped
        {"a\u0301b", false, {44}},                   // a letter with a combining mark is one unknown character
        {"'\u0329'", false, {174, 175}},
        {"a$b", false, {43, 0, 44}},
    };
    for (const auto& c : cases) EXPECT_EQ(Cleaner::encode(c.text, c.pad), c.ids) << c.text;
}

}  // namespace
}  // namespace teglo
