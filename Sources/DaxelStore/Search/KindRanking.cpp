#include "DaxelStore/Search/KindRanking.hpp"

#include <algorithm>
#include <set>
#include <utility>

namespace daxel::TextSearch {

int compareColumnValues(const DatabaseValue& a, const DatabaseValue& b) {
    const auto rank = [](const DatabaseValue::Storage& s) {
        switch (s.index()) {
            case 0: return 0;
            case 1:
            case 2: return 1;
            case 3: return 2;
            default: return 3;
        }
    };
    const auto& x = a.storage();
    const auto& y = b.storage();
    if (rank(x) != rank(y)) return rank(x) < rank(y) ? -1 : 1;
    switch (rank(x)) {
        case 0: return 0;
        case 1: {
            if (x.index() == 1 && y.index() == 1) {
                const int64_t i = std::get<1>(x), j = std::get<1>(y);
                return i < j ? -1 : i > j ? 1 : 0;
            }
            const double i = x.index() == 1 ? static_cast<double>(std::get<1>(x)) : std::get<2>(x);
            const double j = y.index() == 1 ? static_cast<double>(std::get<1>(y)) : std::get<2>(y);
            return i < j ? -1 : i > j ? 1 : 0;
        }
        case 2: {
            const int c = std::get<3>(x).compare(std::get<3>(y));
            return c < 0 ? -1 : c > 0 ? 1 : 0;
        }
        default: {
            const auto& i = std::get<4>(x);
            const auto& j = std::get<4>(y);
            return i < j ? -1 : j < i ? 1 : 0;
        }
    }
}

std::vector<Found> inKindOrder(std::vector<Found> found, const KindQuery& k, size_t wanted) {
    std::sort(found.begin(), found.end(), [&](const Found& a, const Found& b) {
        if (a.score != b.score) return a.score > b.score;
        if (const int c = compareColumnValues(a.ts, b.ts); c != 0) return c > 0;
        if (k.newestRowFirst) return a.ftsRow > b.ftsRow;
        return a.id < b.id;
    });
    if (found.size() > wanted) found.resize(wanted);
    return found;
}

void acrossKinds(std::vector<Ranked>& ranked, int64_t limit) {
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.hit.score != b.hit.score) return a.hit.score > b.hit.score;
        return a.hit.timestamp > b.hit.timestamp;
    });
    if (ranked.size() > static_cast<size_t>(limit)) ranked.resize(static_cast<size_t>(limit));
}

void fillUp(Passes& passes, std::vector<Ranked> any, int64_t limit) {
    std::set<SearchTarget> seen;
    for (const auto& h : passes.ranked) seen.insert(h.hit.target);
    const size_t wanted = static_cast<size_t>(limit);
    for (auto& h : any) {
        if (passes.ranked.size() >= wanted) break;
        if (!seen.count(h.hit.target)) passes.ranked.push_back(std::move(h));
    }
}

}  // namespace daxel::TextSearch
