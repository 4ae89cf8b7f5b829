#include "FastClusterWrapper/FastClusterWrapper.hpp"

#include <immintrin.h>

#include <cmath>
#include <exception>
#include <limits>
#include <new>
#include <optional>
#include <vector>

namespace {

struct nan_error : std::exception {
    const char* what() const noexcept override { return "NaN distance"; }
};

// Squared distances of one vector to several others, each summed over the coordinates in index
// order with fused multiply-adds. Four sums run side by side so the additions do not wait on
// each other; every sum is still formed in the same order.
struct HardwareFma {
    double operator()(double a, double b, double c) const { return __builtin_fma(a, b, c); }
};
struct LibraryFma {
    double operator()(double a, double b, double c) const { return std::fma(a, b, c); }
};

template <typename Fma>
inline __attribute__((always_inline)) void squaredDistancesWith(const double* x, const double* const* others,
                                                                size_t n, size_t dimension, double* out) {
    const Fma fma;
    size_t j = 0;
    for (; j + 4 <= n; j += 4) {
        const double *a = others[j], *b = others[j + 1], *c = others[j + 2], *d = others[j + 3];
        double sa = 0, sb = 0, sc = 0, sd = 0;
        for (size_t k = 0; k < dimension; ++k) {
            const double v = x[k];
            const double da = v - a[k], db = v - b[k], dc = v - c[k], dd = v - d[k];
            sa = fma(da, da, sa);
            sb = fma(db, db, sb);
            sc = fma(dc, dc, sc);
            sd = fma(dd, dd, sd);
        }
        out[j] = sa;
        out[j + 1] = sb;
        out[j + 2] = sc;
        out[j + 3] = sd;
    }
    for (; j < n; ++j) {
        const double* a = others[j];
        double s = 0;
        for (size_t k = 0; k < dimension; ++k) {
            const double da = x[k] - a[k];
            s = fma(da, da, s);
        }
        out[j] = s;
    }
}

__attribute__((target("fma"))) void squaredDistancesFma(const double* x, const double* const* others, size_t n,
                                                        size_t dimension, double* out) {
    squaredDistancesWith<HardwareFma>(x, others, n, dimension, out);
}

void squaredDistancesPlain(const double* x, const double* const* others, size_t n, size_t dimension, double* out) {
    squaredDistancesWith<LibraryFma>(x, others, n, dimension, out);
}

void throwOnNaN(const double* values, size_t n) {
    for (size_t j = 0; j < n; ++j)
        if (std::isnan(values[j])) throw nan_error();
}

// The same with vector lanes: eight vectors at a time, their coordinates gathered into the lanes
// of two vectors, each lane summing in index order as above.
__attribute__((target("avx2,fma"))) void squaredDistancesVector(const double* x, const double* const* others, size_t n,
                                                                size_t dimension, double* out) {
    size_t j = 0;
    for (; j + 8 <= n; j += 8) {
        const double* const* o = others + j;
        __m256d s0 = _mm256_setzero_pd(), s1 = _mm256_setzero_pd();
        for (size_t k = 0; k < dimension; ++k) {
            const __m256d v = _mm256_set1_pd(x[k]);
            const __m256d a = _mm256_set_pd(o[3][k], o[2][k], o[1][k], o[0][k]);
            const __m256d b = _mm256_set_pd(o[7][k], o[6][k], o[5][k], o[4][k]);
            const __m256d da = _mm256_sub_pd(v, a), db = _mm256_sub_pd(v, b);
            s0 = _mm256_fmadd_pd(da, da, s0);
            s1 = _mm256_fmadd_pd(db, db, s1);
        }
        _mm256_storeu_pd(out + j, s0);
        _mm256_storeu_pd(out + j + 4, s1);
    }
    squaredDistancesFma(x, others + j, n - j, dimension, out + j);
}

void squaredDistances(const double* x, const double* const* others, size_t n, size_t dimension, double* out) {
    static const bool hasFma = __builtin_cpu_supports("fma");
    static const bool hasVectors = hasFma && __builtin_cpu_supports("avx2");
    if (hasVectors)
        squaredDistancesVector(x, others, n, dimension, out);
    else if (hasFma)
        squaredDistancesFma(x, others, n, dimension, out);
    else
        squaredDistancesPlain(x, others, n, dimension, out);
    throwOnNaN(out, n);
}

// The input rows in panels of four, coordinate by coordinate (panel b holds rows 4b...4b+3,
// four values per coordinate), so one vector instruction advances the sums of four rows; each
// lane still adds its coordinates in index order with a fused multiply-add, so the sums are the
// same as one row at a time. Used for the first scan, where every node meets every input row
// below it.
struct RowPanels {
    static bool available() {
        static const bool vectors = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        return vectors;
    }
    RowPanels(const double* rows, size_t count, size_t dimension) : dimension(dimension), values((count / 4) * dimension * 4) {
        for (size_t b = 0; b < count / 4; ++b)
            for (size_t k = 0; k < dimension; ++k)
                for (size_t lane = 0; lane < 4; ++lane) values[(b * dimension + k) * 4 + lane] = rows[(4 * b + lane) * dimension + k];
    }
    size_t dimension;
    std::vector<double> values;
};

// Squared distances of `x` to the rows of the first `blocks` panels, four panels at a time.
__attribute__((target("avx2,fma"))) void panelDistances(const double* x, const RowPanels& panels, size_t blocks, double* out) {
    const size_t D = panels.dimension;
    const double* base = panels.values.data();
    size_t b = 0;
    for (; b + 4 <= blocks; b += 4) {
        const double* p0 = base + b * D * 4;
        const double* p1 = p0 + D * 4;
        const double* p2 = p1 + D * 4;
        const double* p3 = p2 + D * 4;
        __m256d s0 = _mm256_setzero_pd(), s1 = _mm256_setzero_pd(), s2 = _mm256_setzero_pd(), s3 = _mm256_setzero_pd();
        for (size_t k = 0; k < D; ++k) {
            const __m256d v = _mm256_set1_pd(x[k]);
            const __m256d d0 = _mm256_sub_pd(v, _mm256_loadu_pd(p0 + 4 * k));
            const __m256d d1 = _mm256_sub_pd(v, _mm256_loadu_pd(p1 + 4 * k));
            const __m256d d2 = _mm256_sub_pd(v, _mm256_loadu_pd(p2 + 4 * k));
            const __m256d d3 = _mm256_sub_pd(v, _mm256_loadu_pd(p3 + 4 * k));
            s0 = _mm256_fmadd_pd(d0, d0, s0);
            s1 = _mm256_fmadd_pd(d1, d1, s1);
            s2 = _mm256_fmadd_pd(d2, d2, s2);
            s3 = _mm256_fmadd_pd(d3, d3, s3);
        }
        _mm256_storeu_pd(out + 4 * b, s0);
        _mm256_storeu_pd(out + 4 * b + 4, s1);
        _mm256_storeu_pd(out + 4 * b + 8, s2);
        _mm256_storeu_pd(out + 4 * b + 12, s3);
    }
    for (; b < blocks; ++b) {
        const double* p = base + b * D * 4;
        __m256d s = _mm256_setzero_pd();
        for (size_t k = 0; k < D; ++k) {
            const __m256d d = _mm256_sub_pd(_mm256_set1_pd(x[k]), _mm256_loadu_pd(p + 4 * k));
            s = _mm256_fmadd_pd(d, d, s);
        }
        _mm256_storeu_pd(out + 4 * b, s);
    }
}

// The heap of nodes keyed by their nearest-neighbour bound; ties are decided exactly by the
// comparisons below.
class binary_min_heap {
public:
    binary_min_heap(const double* keys, size_t size, size_t nodes) : keys_(keys), size_(size), heap_(size), slot_(nodes) {}

    void fill(size_t slot, size_t node) {
        heap_[slot] = node;
        slot_[node] = slot;
    }
    void heapify() {
        for (size_t s = size_ / 2; s-- > 0;) siftDown(s);
    }
    size_t top() const { return heap_[0]; }
    size_t slotOf(size_t node) const { return slot_[node]; }

    void siftDown(size_t i) {
        for (;;) {
            size_t j = 2 * i + 1;
            if (j >= size_) return;
            if (key(j) >= key(i)) {
                ++j;
                if (j >= size_ || key(j) >= key(i)) return;
            } else if (j + 1 < size_ && key(j + 1) < key(j)) {
                ++j;
            }
            swapSlots(i, j);
            i = j;
        }
    }
    void siftUp(size_t i) {
        while (i > 0 && key(i) < key((i - 1) / 2)) {
            swapSlots(i, (i - 1) / 2);
            i = (i - 1) / 2;
        }
    }
    void remove(size_t node) {
        --size_;
        const size_t slot = slot_[node];
        if (slot == size_) return;
        const size_t moved = heap_[size_];
        fill(slot, moved);
        if (keys_[moved] <= keys_[node])
            siftUp(slot);
        else
            siftDown(slot);
    }
    /// `next` takes the slot of `old`, whose key it must already hold in the key array.
    void replace(size_t old, size_t next, double oldKey) {
        const size_t slot = slot_[old];
        fill(slot, next);
        if (keys_[next] <= oldKey)
            siftUp(slot);
        else
            siftDown(slot);
    }

private:
    double key(size_t slot) const { return keys_[heap_[slot]]; }
    void swapSlots(size_t a, size_t b) {
        const size_t na = heap_[a], nb = heap_[b];
        fill(a, nb);
        fill(b, na);
    }

    const double* keys_;
    size_t size_;
    std::vector<size_t> heap_;
    std::vector<size_t> slot_;
};

// The input rows, the centroids of merged clusters and their member counts.
struct CentroidDissimilarity {
    CentroidDissimilarity(const double* features, size_t dimension, size_t count)
        : features(features), dimension(dimension), count(count), centroids((count - 1) * dimension, 0.0),
          members(2 * count - 1, 0) {
        for (size_t i = 0; i < count; ++i) members[i] = 1;
    }
    const double* vector(size_t node) const {
        return node < count ? features + node * dimension : centroids.data() + (node - count) * dimension;
    }
    void merge(size_t first, size_t second, size_t into) {
        const double m1 = members[first], m2 = members[second];
        const double* x1 = vector(first);
        const double* x2 = vector(second);
        double* out = centroids.data() + (into - count) * dimension;
        const double total = m1 + m2;
        for (size_t k = 0; k < dimension; ++k) out[k] = std::fma(x1[k], m1, x2[k] * m2) / total;
        members[into] = members[first] + members[second];
    }

    const double* features;
    size_t dimension;
    size_t count;
    std::vector<double> centroids;
    std::vector<int32_t> members;
};

void centroidLinkage(const double* features, size_t n, size_t dimension, double* output) {
    CentroidDissimilarity data(features, dimension, n);
    const size_t nodes = 2 * n - 1;
    std::vector<size_t> candidate(2 * n - 2, 0);
    std::vector<double> key(2 * n - 2, std::numeric_limits<double>::infinity());
    std::vector<size_t> successor(nodes + 1), predecessor(nodes + 1, 0);
    for (size_t v = 0; v <= nodes; ++v) successor[v] = v + 1;
    for (size_t v = 1; v <= nodes; ++v) predecessor[v] = v - 1;
    size_t start = 0;
    std::vector<const double*> others(nodes);
    std::vector<size_t> otherNodes(nodes);
    std::vector<double> distances(nodes);

    // The strictly nearest of `count` listed nodes (the first of equals).
    const auto nearest = [&](size_t node, size_t listed) {
        squaredDistances(data.vector(node), others.data(), listed, dimension, distances.data());
        size_t best = 0;
        for (size_t j = 1; j < listed; ++j)
            if (distances[j] < distances[best]) best = j;
        return best;
    };
    // The active nodes below `limit`, from `start` on.
    const auto listActiveBelow = [&](size_t limit) {
        size_t listed = 0;
        for (size_t j = start; j < limit; j = successor[j]) {
            otherNodes[listed] = j;
            others[listed++] = data.vector(j);
        }
        return listed;
    };

    std::optional<RowPanels> panels;
    if (RowPanels::available()) panels.emplace(features, n, dimension);
    for (size_t i = 1; i < n; ++i) {
        size_t first = 0;
        if (panels) {
            // Whole panels below row i go four rows a lane; the rest one row at a time.
            const size_t blocks = i / 4;
            panelDistances(data.vector(i), *panels, blocks, distances.data());
            throwOnNaN(distances.data(), 4 * blocks);
            first = 4 * blocks;
        }
        for (size_t j = first; j < i; ++j) others[j - first] = data.vector(j);
        squaredDistances(data.vector(i), others.data(), i - first, dimension, distances.data() + first);
        for (size_t j = 0; j < i; ++j)
            if (distances[j] < key[i]) {
                key[i] = distances[j];
                candidate[i] = j;
            }
    }
    binary_min_heap heap(key.data(), n - 1, 2 * n - 2);
    for (size_t s = 0; s + 1 < n; ++s) heap.fill(s, s + 1);
    heap.heapify();

    struct Merge {
        size_t first, second;
        double squaredDistance;
    };
    std::vector<Merge> log;
    log.reserve(n - 1);
    const auto deactivate = [&](size_t v) {
        if (v == start) {
            start = successor[v];
        } else {
            successor[predecessor[v]] = successor[v];
            predecessor[successor[v]] = predecessor[v];
        }
        successor[v] = 0;
    };

    for (size_t i = n; i <= 2 * n - 2; ++i) {
        size_t idx1 = heap.top();
        while (successor[candidate[idx1]] == 0) {
            const size_t listed = listActiveBelow(idx1);
            const size_t best = nearest(idx1, listed);
            candidate[idx1] = otherNodes[best];
            key[idx1] = distances[best];
            heap.siftDown(heap.slotOf(idx1));
            idx1 = heap.top();
        }
        const size_t idx2 = candidate[idx1];
        deactivate(idx1);
        deactivate(idx2);
        log.push_back({idx1, idx2, key[idx1]});
        if (i < 2 * n - 2) {
            data.merge(idx1, idx2, i);
            const size_t listed = listActiveBelow(i);
            const size_t best = nearest(i, listed);
            candidate[i] = otherNodes[best];
            key[i] = distances[best];
            heap.remove(idx2 > start ? idx2 : start);
            heap.replace(idx1, i, key[idx1]);
        }
    }

    std::vector<double> sizes(2 * n - 1, 1.0);
    for (size_t k = 0; k < log.size(); ++k) {
        const size_t a = log[k].first, b = log[k].second;
        double* row = output + 4 * k;
        row[0] = static_cast<double>(a < b ? a : b);
        row[1] = static_cast<double>(a < b ? b : a);
        row[2] = std::sqrt(log[k].squaredDistance);
        row[3] = sizes[a] + sizes[b];
        sizes[n + k] = row[3];
    }
}

}  // namespace

extern "C" uint32_t fastcluster_compute_centroid_linkage(const double* features, size_t count, size_t dimension,
                                                         double* output, size_t outputCapacity) {
    if (features == nullptr || output == nullptr) return 1;
    if (count == 0) return 0;
    if (dimension == 0) return 1;
    constexpr size_t limit = size_t{1} << 31;
    if (count >= limit || dimension >= limit) return 2;
    if (outputCapacity < 4 * count - 4) return 3;
    if (count == 1) return 0;
    try {
        centroidLinkage(features, count, dimension, output);
        return 0;
    } catch (const std::bad_alloc&) {
        return 4;
    } catch (const nan_error&) {
        return 5;
    } catch (const std::exception&) {
        return 5;
    } catch (...) {
        return 255;
    }
}
