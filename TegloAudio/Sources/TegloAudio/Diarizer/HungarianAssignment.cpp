#include "TegloAudio/Diarizer/HungarianAssignment.hpp"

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

}  // namespace teglo::HungarianAssignment
