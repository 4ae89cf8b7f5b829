#include <gtest/gtest.h>

#include <set>

#include "DaxelCore/Support/Text.hpp"
#include "TegloAudio/TTS/Shared/ByteLevelBpe.hpp"

namespace teglo {
namespace byte_level_bpe_tests {

using Symbols = std::vector<std::string>;

std::string character(char32_t codePoint) {
    std::string out;
    daxel::Text::appendCodePoint(out, codePoint);
    return out;
}

TEST(ByteLevelBpeByteMap, PrintableBytesKeepTheirCodePointAndTheOthersFollowU0100) {
    struct Case { int byte; char32_t symbol; };
    const std::vector<Case> cases{{0, 0x100},   {32, 0x120},  {33, U'!'},  {126, U'~'}, {127, 0x121},
                                  {160, 0x142}, {161, 0xA1},  {172, 0xAC}, {173, 0x143}, {174, 0xAE},
                                  {255, 0xFF},  {10, 0x10A}};
    const auto& table = ByteLevelBpe::bytesToUnicode();
    for (const auto& c : cases) EXPECT_EQ(table[static_cast<std::size_t>(c.byte)], character(c.symbol)) << c.byte;
    EXPECT_EQ(std::set<std::string>(table.begin(), table.end()).size(), 256u) << "one symbol per byte";
}

TEST(ByteLevelBpeByteMap, MapsEveryUtf8ByteOfAPiece) {
    EXPECT_EQ(ByteLevelBpe::mapBytes(" \u00e9"), (Symbols{character(0x120), character(0xC3), character(0xA9)}));
    EXPECT_TRUE(ByteLevelBpe::mapBytes("").empty());
}

TEST(ByteLevelBpeMerges, LowestRankFirstLeftmostAmongEqualsOnePairARound) {
    const ByteLevelBpe bpe({}, {{"a a", 0}, {"b c", 1}, {"aa b", 2}, {"c d", 3}});
    struct Case { Symbols in, out; };
    const std::vector<Case> cases{
        {{"a", "a", "a"}, {"aa", "a"}},            // "a a" at 0 and at 1: only the leftmost merges
        {{"b", "c", "d"}, {"bc", "d"}},            // rank 1 before 3 even though both are free
        {{"a", "a", "b", "c"}, {"aa", "bc"}},      // after "aa" and "bc", "aa bc" has no rank
        {{"c", "d", "a", "a"}, {"cd", "aa"}},      // the right pair first (rank 0), then the left
        {{"x", "y"}, {"x", "y"}},                  // no ranked pair
        {{"a"}, {"a"}},
        {{}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(bpe.bpe(c.in), c.out) << ::testing::PrintToString(c.in);
}

TEST(ByteLevelBpeMerges, IdsOfMergedSymbolsLeaveOutWhatTheVocabularyLacks) {
    const std::string space = character(0x120);
    const ByteLevelBpe bpe({{"h", 1}, {"i", 2}, {space + "h", 3}, {"hi", 4}}, {{"h i", 0}, {space + " h", 1}});
    struct Case { std::string piece; std::vector<int64_t> ids; };
    const std::vector<Case> cases{
        {"hi", {4}},
        {" h", {3}},
        {" hi", {4}},      // "h i" outranks "Ġ h": Ġ alone is not in the vocabulary and is dropped
        {"ih", {2, 1}},
        {"!", {}},
    };
    for (const auto& c : cases) {
        std::vector<int64_t> ids;
        bpe.appendIds(c.piece, ids);
        EXPECT_EQ(ids, c.ids) << c.piece;
    }
}

}  // namespace byte_level_bpe_tests
}  // namespace teglo
