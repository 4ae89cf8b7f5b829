#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <stdexcept>

#include "TegloAudio/Diarizer/HungarianAssignment.hpp"
#include "TegloAudio/Diarizer/Offline/Utils/VDSPOperations.hpp"

namespace teglo {
namespace {

TEST(HungarianAssignment, KnownAnswersAndTies) {
    struct Row {
        std::vector<int64_t> cost;
        int64_t n;
        std::vector<int64_t> expected;
    };
    const std::vector<Row> rows = {
        {{4, 1, 3, 2, 0, 5, 3, 2, 2}, 3, {1, 0, 2}},
        {{}, 0, {}},
        {{7}, 1, {0}},
        {{0, 0, 0, 0}, 2, {0, 1}},
        {{5, 5, 5, 5, 5, 5, 5, 5, 5}, 3, {0, 1, 2}},
        {{1, 2, 1, 2}, 2, {0, 1}},
        {{-5, 0, 0, -5}, 2, {0, 1}},
    };
    for (const auto& row : rows) EXPECT_EQ(HungarianAssignment::solve(row.cost, row.n), row.expected);
    EXPECT_THROW(HungarianAssignment::solve(std::vector<int64_t>{1, 2, 3}, 2), std::invalid_argument);
}

TEST(HungarianAssignment, MatchesTheBestPermutationOnRandomMatrices) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int64_t> value(-50, 50);
    for (int trial = 0; trial < 200; ++trial) {
        const int64_t n = 1 + trial % 6;
        std::vector<int64_t> cost(static_cast<size_t>(n * n));
        for (auto& c : cost) c = value(random);
        const auto assignment = HungarianAssignment::solve(cost, n);
        std::vector<int64_t> sorted = assignment;
        std::sort(sorted.begin(), sorted.end());
        std::vector<int64_t> columns(static_cast<size_t>(n));
        std::iota(columns.begin(), columns.end(), 0);
        ASSERT_EQ(sorted, columns);
        const auto total = [&](const std::vector<int64_t>& p) {
            int64_t sum = 0;
            for (int64_t r = 0; r < n; ++r) sum += cost[static_cast<size_t>(r * n + p[static_cast<size_t>(r)])];
            return sum;
        };
        int64_t best = total(columns);
        do best = std::min(best, total(columns));
        while (std::next_permutation(columns.begin(), columns.end()));
        ASSERT_EQ(total(assignment), best) << "trial " << trial;
    }
}

TEST(VDSPOperations, L2Normalize) {
    EXPECT_TRUE(VDSPOperations::l2Normalize(std::vector<float>{}).empty());
    EXPECT_EQ(VDSPOperations::l2Normalize(std::vector<float>{0, 0, 0}), (std::vector<float>{0, 0, 0}));
    const auto unit = VDSPOperations::l2Normalize(std::vector<float>{3, -4});
    EXPECT_FLOAT_EQ(unit[0], 0.6f);
    EXPECT_FLOAT_EQ(unit[1], -0.8f);
}

}  // namespace
}  // namespace teglo
