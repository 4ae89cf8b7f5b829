// Grounding of extracted candidates against their evidence, and claim support over the
// windows cut around cited excerpts.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "DaxelCore/Privacy/ClaimSupport.hpp"
#include "DaxelCore/Privacy/EvidenceGrounding.hpp"
#include "GroundingFixtures.hpp"

namespace daxel {
namespace {

using bench::prose;
using bench::source;

struct Batch {
    SourceRecordMap sources;
    std::vector<std::vector<EvidenceRef>> candidates;  ///< each candidate's references
};

/// `sourceCount` sources of `characters` characters and `candidateCount` candidates with
/// `refsPerCandidate` references each: three in four quote a passage of their source, the
/// rest quote words that do not occur.
Batch makeBatch(std::size_t sourceCount, std::size_t characters, std::size_t candidateCount,
                std::size_t refsPerCandidate, bool accented) {
    Batch batch;
    std::vector<TypedID<SourceRecord>> ids;
    for (std::size_t i = 0; i < sourceCount; ++i) {
        auto record = source("s" + std::to_string(i), prose(characters, static_cast<uint32_t>(i), accented));
        ids.push_back(record.id);
        batch.sources.emplace(record.id, std::move(record));
    }
    for (std::size_t c = 0; c < candidateCount; ++c) {
        std::vector<EvidenceRef> refs;
        for (std::size_t r = 0; r < refsPerCandidate; ++r) {
            const std::size_t n = c * refsPerCandidate + r;
            const SourceRecord& record = batch.sources.at(ids[n % ids.size()]);
            std::string excerpt = n % 4 == 3 ? std::string("nothing of this was ever said here")
                                             : record.text.substr((n * 997) % (record.text.size() - 80), 60);
            refs.push_back(EvidenceRef{record.id, std::move(excerpt)});
        }
        batch.candidates.push_back(std::move(refs));
    }
    return batch;
}

void BM_GroundCandidates(benchmark::State& state) {
    const Batch batch = makeBatch(12, 2000, 50, 2, state.range(0) != 0);
    for (auto _ : state) {
        std::size_t kept = 0;
        for (const auto& refs : batch.candidates) kept += EvidenceGrounding::groundedRefs(refs, batch.sources).size();
        benchmark::DoNotOptimize(kept);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 50);
    state.SetLabel(state.range(0) ? "50 candidates, 12 sources of 2000 characters, accented"
                                  : "50 candidates, 12 sources of 2000 characters");
}
BENCHMARK(BM_GroundCandidates)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

const std::string kClaim = "The Atlas project budget review approved the hiring plan for the 2025 launch";

void BM_WindowsAndSupports(benchmark::State& state) {
    const Batch batch = makeBatch(10, 6000, 1, 10, state.range(0) != 0);
    const auto& refs = batch.candidates[0];
    std::vector<std::string> quotes;
    for (const auto& r : refs) quotes.push_back(*r.excerpt);
    for (auto _ : state) {
        const auto windows = ClaimSupport::windows(refs, batch.sources);
        benchmark::DoNotOptimize(ClaimSupport::supports(kClaim, quotes, windows));
    }
    state.SetLabel(state.range(0) ? "10 references over 6000-character sources, accented"
                                  : "10 references over 6000-character sources");
}
BENCHMARK(BM_WindowsAndSupports)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Supports(benchmark::State& state) {
    const Batch batch = makeBatch(10, 6000, 1, 10, state.range(0) != 0);
    const auto& refs = batch.candidates[0];
    std::vector<std::string> quotes;
    for (const auto& r : refs) quotes.push_back(*r.excerpt);
    const auto windows = ClaimSupport::windows(refs, batch.sources);
    for (auto _ : state) benchmark::DoNotOptimize(ClaimSupport::supports(kClaim, quotes, windows));
    state.SetLabel("windows of 10 references made beforehand");
}
BENCHMARK(BM_Supports)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_WindowsFromFoldedBatch(benchmark::State& state) {
    const Batch batch = makeBatch(12, 2000, 50, 2, false);
    for (auto _ : state) {
        const ClaimSupport::FoldedSources folded(batch.sources);
        std::size_t count = 0;
        for (const auto& refs : batch.candidates) count += ClaimSupport::windows(refs, folded).size();
        benchmark::DoNotOptimize(count);
    }
    state.SetLabel("50 candidates, 12 sources folded once");
}
BENCHMARK(BM_WindowsFromFoldedBatch)->Unit(benchmark::kMicrosecond);

void BM_WindowsPerCandidate(benchmark::State& state) {
    const Batch batch = makeBatch(12, 2000, 50, 2, false);
    for (auto _ : state) {
        std::size_t count = 0;
        for (const auto& refs : batch.candidates) count += ClaimSupport::windows(refs, batch.sources).size();
        benchmark::DoNotOptimize(count);
    }
    state.SetLabel("50 candidates, sources folded per candidate");
}
BENCHMARK(BM_WindowsPerCandidate)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace daxel

BENCHMARK_MAIN();
