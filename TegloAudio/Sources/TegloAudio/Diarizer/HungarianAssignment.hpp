#pragma once
// The optimal one-to-one assignment of n rows to n columns of an integer cost matrix.

#include <cstdint>
#include <span>
#include <vector>

namespace teglo::HungarianAssignment {

/// For each row of the row-major n × n `costSquare`, the column assigned to it, each column
/// once, at the least total cost. Rows join one at a time by shortest augmenting paths; among
/// equal reduced costs the lowest column wins. Throws std::invalid_argument when the matrix
/// does not hold n × n costs.
std::vector<int64_t> solve(std::span<const int64_t> costSquare, int64_t n);

/// For each row of a rows × columns score matrix, the column that maximises the total score,
/// each column at most once; −1 for a row left without a real column (more rows than columns)
/// and for every row when the rows are empty. Scores become integer costs
/// round((highest − score) × 10^6); NaN and infinite scores count below every finite one.
std::vector<int64_t> maxScoreAssignment(const std::vector<std::vector<double>>& scores);

}  // namespace teglo::HungarianAssignment
