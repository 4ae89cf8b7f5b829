#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "TegloAudio/ASR/Parakeet/SlidingWindow/CustomVocabulary/BKTree/BKTree.hpp"
#include "TegloAudio/Shared/StringUtils.hpp"

namespace teglo {
namespace {

using Found = std::vector<std::pair<std::string, int>>;

std::vector<CustomVocabularyTerm> terms(const std::vector<std::string>& texts) {
    std::vector<CustomVocabularyTerm> out;
    for (const auto& t : texts) out.emplace_back(t);
    return out;
}

Found sorted(const std::vector<BKTree::SearchResult>& results) {
    Found out;
    for (const auto& r : results) out.emplace_back(r.term.text(), r.distance);
    std::sort(out.begin(), out.end());
    return out;
}

const std::vector<std::string> vocabulary = {"Teglo", "teglo", "Daxel", "TEGLO", "Dexel", "", "Corvan", "Tegla",
                                             "Axel", "Café"};

TEST(BKTree, FindsEveryTermWithinTheRadius) {
    const BKTree tree(terms(vocabulary));
    struct Case {
        std::string query;
        int k;
        Found found;
    };
    const Case cases[] = {
        {"teglo", 0, {{"TEGLO", 0}, {"Teglo", 0}, {"teglo", 0}}},
        {"TEGLO", 0, {{"TEGLO", 0}, {"Teglo", 0}, {"teglo", 0}}},
        {"teglo", 1, {{"TEGLO", 0}, {"Tegla", 1}, {"Teglo", 0}, {"teglo", 0}}},
        {"daxel", 1, {{"Axel", 1}, {"Daxel", 0}, {"Dexel", 1}}},
        {"daxel", -1, {}},
        {"xyz", 3, {{"", 3}, {"Axel", 3}}},
        {"xyz", 2, {}},
        {"cafe", 0, {}},
        {"CAFÉ", 0, {{"Café", 0}}},
        {"", 4, {{"", 0}, {"Axel", 4}, {"Café", 4}}},
    };
    for (const auto& c : cases) EXPECT_EQ(sorted(tree.search(c.query, c.k)), c.found) << c.query << " " << c.k;
}

TEST(BKTree, AgreesWithALinearScan) {
    std::vector<std::string> texts;
    for (const char* a : {"s", "st", "sta", "star", "stark", "spark", "park", "parks", "bark", "barks", "ark"})
        for (const char* b : {"", "a", "er", "ing"}) texts.push_back(std::string(a) + b);
    const BKTree tree(terms(texts));
    for (const std::string query : {"stark", "bars", "a", "parking", "zzz"})
        for (int k = 0; k <= 3; ++k) {
            Found expected;
            for (const auto& t : texts)
                if (const int d = StringUtils::levenshteinDistance(query, t); d <= k) expected.emplace_back(t, d);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(sorted(tree.search(query, k)), expected) << query << " " << k;
        }
}

TEST(BKTree, CountsEveryTermGiven) {
    EXPECT_TRUE(BKTree({}).isEmpty());
    EXPECT_EQ(BKTree({}).count(), 0);
    EXPECT_TRUE(BKTree({}).search("a", 5).empty());
    const BKTree twice(terms({"a", "a", "a"}));
    EXPECT_FALSE(twice.isEmpty());
    EXPECT_EQ(twice.count(), 3);
    EXPECT_EQ(twice.search("A", 0).size(), 3u);
}

}  // namespace
}  // namespace teglo
