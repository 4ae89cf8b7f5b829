#pragma once
// Text helpers: the Levenshtein edit distance, counted in user-perceived characters.

#include <algorithm>
#include <string_view>
#include <vector>

namespace teglo::StringUtils {

/// Insertions, deletions and substitutions (each costing 1) that turn `a` into `b`.
template <class T>
int levenshteinDistance(const std::vector<T>& a, const std::vector<T>& b) {
    const size_t m = a.size(), n = b.size();
    if (m == 0) return static_cast<int>(n);
    if (n == 0) return static_cast<int>(m);
    std::vector<std::vector<int>> d(m + 1, std::vector<int>(n + 1, 0));
    for (size_t j = 0; j <= n; ++j) d[0][j] = static_cast<int>(j);
    for (size_t i = 0; i <= m; ++i) d[i][0] = static_cast<int>(i);
    for (size_t i = 1; i <= m; ++i)
        for (size_t j = 1; j <= n; ++j)
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
    return d[m][n];
}

/// Over extended grapheme clusters; canonically equivalent clusters are equal.
int levenshteinDistance(std::string_view a, std::string_view b);

}  // namespace teglo::StringUtils
