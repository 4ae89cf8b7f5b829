#include "TegloAudio/Diarizer/HungarianAssignment.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace teglo::HungarianAssignment {

std::vector<int64_t> solve(std::span<const int64_t> costSquare, int64_t n) {
    if (n < 0 || static_cast<uint64_t>(costSquare.size()) != static_cast<uint64_t>(n) * static_cast<uint64_t>(n))
        throw std::invalid_argument("HungarianAssignment: the cost matrix must hold n × n values");
    if (n == 0) return {};
    constexpr int64_t kUnreached = (int64_t{1} << 61) - 1;
    const auto size = static_cast<size_t>(n);
    // Potentials and matches are 1-based; column 0 is the free root of each augmenting path.
    std::vector<int64_t> rowPotential(size + 1, 0), columnPotential(size + 1, 0);
    std::vector<size_t> columnRow(size + 1, 0), way(size + 1, 0);
    for (size_t row = 1; row <= size; ++row) {
        columnRow[0] = row;
        size_t column = 0;
        std::vector<int64_t> distance(size + 1, kUnreached);
        std::vector<bool> used(size + 1, false);
        do {
            used[column] = true;
            const size_t current = columnRow[column];
            int64_t delta = kUnreached;
            size_t next = 0;
            for (size_t j = 1; j <= size; ++j) {
                if (used[j]) continue;
                const int64_t reduced =
                    costSquare[(current - 1) * size + (j - 1)] - rowPotential[current] - columnPotential[j];
                if (reduced < distance[j]) {
                    distance[j] = reduced;
                    way[j] = column;
                }
                if (distance[j] < delta) {
                    delta = distance[j];
                    next = j;
                }
            }
            for (size_t j = 0; j <= size; ++j) {
                if (used[j]) {
                    rowPotential[columnRow[j]] += delta;
                    columnPotential[j] -= delta;
                } else {
                    distance[j] -= delta;
                }
            }
            column = next;
        } while (columnRow[column] != 0);
        do {
            const size_t previous = way[column];
            columnRow[column] = columnRow[previous];
            column = previous;
        } while (column != 0);
    }
    std::vector<int64_t> assignment(size, 0);
    for (size_t j = 1; j <= size; ++j) assignment[columnRow[j] - 1] = static_cast<int64_t>(j - 1);
    return assignment;
}

std::vector<int64_t> maxScoreAssignment(const std::vector<std::vector<double>>& scores) {
    if (scores.empty()) return {};
    const size_t rows = scores.size();
    const size_t columns = scores.front().size();
    if (columns == 0) return std::vector<int64_t>(rows, -1);
    double high = -std::numeric_limits<double>::infinity();
    double low = std::numeric_limits<double>::infinity();
    for (const auto& row : scores)
        for (size_t c = 0; c < columns && c < row.size(); ++c)
            if (std::isfinite(row[c])) {
                high = std::max(high, row[c]);
                low = std::min(low, row[c]);
            }
    if (!std::isfinite(high)) high = 0;
    const double fill = std::isfinite(low) ? low - 1 : -1;
    const size_t m = std::max(rows, columns);
    std::vector<int64_t> cost(m * m, 0);
    for (size_t r = 0; r < rows; ++r)
        for (size_t c = 0; c < columns; ++c) {
            // A row shorter than the first counts its missing cells as the worst score.
            const double raw = c < scores[r].size() ? scores[r][c] : fill;
            const double score = std::isfinite(raw) ? raw : fill;
            cost[r * m + c] = std::llround((high - score) * 1000000.0);
        }
    const auto assigned = solve(cost, static_cast<int64_t>(m));
    std::vector<int64_t> result(rows, -1);
    for (size_t r = 0; r < rows; ++r)
        if (assigned[r] < static_cast<int64_t>(columns)) result[r] = assigned[r];
    return result;
}

}  // namespace teglo::HungarianAssignment
