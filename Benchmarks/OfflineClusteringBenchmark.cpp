// The whole-file diarizer's clustering arithmetic on one hour of embeddings: 1,800 windows of
// 3 local speakers, 5,400 vectors of 256 values (and 128-value PLDA features), through
// agglomerative clustering, VBx (up to 20 iterations), centroids and the constrained assignment,
// with the extra peak resident memory; beside it the N² · D floor, one matrix product of all
// pairwise dot products, and the memory of that N × N matrix. Also the native linkage alone for
// N = 2,000, 5,400 and 10,000; the PLDA projection of 5,400 rows through a TorchScript network
// beside one bare matrix product of the same projection; one VBx iteration at T = 5,400, S = 20,
// D = 128 beside its three matrix products. The matrix library runs on one thread.

#include <benchmark/benchmark.h>
#include <cblas.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include "FastClusterWrapper/FastClusterWrapper.hpp"
#include "MachTaskSelfWrapper/MachTaskSelfWrapper.hpp"
#include "TegloAudio/Diarizer/Offline/Clustering/AHCClustering.hpp"
#include "TegloAudio/Diarizer/Offline/Clustering/VBxClustering.hpp"
#include "TegloAudio/Diarizer/Offline/Core/OfflineSpeakerAssignment.hpp"
#include "TegloAudio/Diarizer/Offline/Utils/ConstrainedClusterAssignment.hpp"
#include "TegloPlatform/Host/HostFacts.hpp"
#include "TegloPlatform/ModelRuntime/ModelBundle.hpp"
#include "TegloTorchScript/TorchScriptBackend.hpp"

extern "C" void openblas_set_num_threads(int);

namespace {

using namespace teglo;
using Rows = std::vector<std::vector<double>>;

constexpr size_t kWindows = 1800, kLocal = 3, kDimension = 256, kRho = 128, kSpeakers = 10;

struct Hour {
    Rows embeddings;  // 5,400 × 256
    Rows rho;         // 5,400 × 128
    std::vector<int64_t> chunks;
};

// Ten speakers, each window holding three of them, every embedding its speaker's centre plus noise.
const Hour& hour() {
    static const Hour data = [] {
        std::mt19937 random(46);
        std::normal_distribution<double> unit(0, 1), noise(0, 0.35);
        Rows centres(kSpeakers, std::vector<double>(kDimension));
        for (auto& c : centres)
            for (auto& v : c) v = unit(random);
        Hour h;
        for (size_t w = 0; w < kWindows; ++w)
            for (size_t l = 0; l < kLocal; ++l) {
                const auto& centre = centres[(w + l * 3) % kSpeakers];
                std::vector<double> e(kDimension);
                for (size_t k = 0; k < kDimension; ++k) e[k] = centre[k] + noise(random);
                h.rho.emplace_back(e.begin(), e.begin() + kRho);
                h.embeddings.push_back(std::move(e));
                h.chunks.push_back(static_cast<int64_t>(w));
            }
        return h;
    }();
    return data;
}

double megabytes(uint64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// Resets the kernel's peak resident size of this process to its current size.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

ResidentMemory resident() {
    return HostFacts::system()->residentMemory(get_current_task_port()).value_or(ResidentMemory{});
}

void BM_OneHourClustering(benchmark::State& state) {
    openblas_set_num_threads(1);
    const auto& h = hour();
    auto config = OfflineDiarizerConfig::defaultConfig();
    const VBxClustering vbx{config, PLDATransform(nullptr, std::vector<double>(kRho, 1.0))};
    double extraPeak = 0;
    size_t speakers = 0, iterations = 0;
    for (auto _ : state) {
        resetPeak();
        const auto before = resident().currentBytes;
        const auto labels = AHCClustering{}.cluster(h.embeddings, config.clustering.threshold);
        auto output = VBxClustering::applyConstraints(vbx.refine(h.rho, labels), h.embeddings, std::nullopt);
        auto centroids = OfflineSpeakerAssignment::computeCentroids(h.embeddings, output, labels);
        const auto scores = OfflineSpeakerAssignment::centroidScores(h.embeddings, centroids);
        const auto assignments = ConstrainedClusterAssignment::assign(scores, h.chunks);
        benchmark::DoNotOptimize(assignments.data());
        const auto after = resident().peakBytes;
        extraPeak = std::max(extraPeak, megabytes(after > before ? after - before : 0));
        speakers = centroids.size();
        iterations = output.elbos.size();
    }
    state.counters["extra_peak_MB"] = extraPeak;
    state.counters["speakers"] = static_cast<double>(speakers);
    state.counters["vbx_iterations"] = static_cast<double>(iterations);
}
BENCHMARK(BM_OneHourClustering)->Unit(benchmark::kMillisecond)->Iterations(3);

// The N² · D floor: every pairwise dot product of the 5,400 vectors in one product.
void BM_PairwiseDotProductsReference(benchmark::State& state) {
    openblas_set_num_threads(1);
    const auto& h = hour();
    const int n = static_cast<int>(h.embeddings.size()), d = static_cast<int>(kDimension);
    std::vector<double> flat;
    for (const auto& e : h.embeddings) flat.insert(flat.end(), e.begin(), e.end());
    double extraPeak = 0;
    for (auto _ : state) {
        resetPeak();
        const auto before = resident().currentBytes;
        std::vector<double> products(static_cast<size_t>(n) * static_cast<size_t>(n));
        cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasTrans, n, n, d, 1.0, flat.data(), d, flat.data(), d, 0.0,
                    products.data(), n);
        benchmark::DoNotOptimize(products.data());
        const auto after = resident().peakBytes;
        extraPeak = std::max(extraPeak, megabytes(after > before ? after - before : 0));
    }
    state.counters["extra_peak_MB"] = extraPeak;
}
BENCHMARK(BM_PairwiseDotProductsReference)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CentroidLinkage(benchmark::State& state) {
    const auto n = static_cast<size_t>(state.range(0));
    std::mt19937 random(5);
    std::normal_distribution<double> value(0, 1);
    std::vector<double> rows(n * kDimension);
    for (auto& v : rows) v = value(random);
    std::vector<double> out(4 * (n - 1));
    for (auto _ : state) {
        const auto status = fastcluster_compute_centroid_linkage(rows.data(), n, kDimension, out.data(), out.size());
        if (status != 0) state.SkipWithError("linkage failed");
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_CentroidLinkage)->Arg(2000)->Arg(5400)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

// A TorchScript PLDA network (centring, a 256 × 128 projection, whitening) and the same
// projection as arrays.
struct PLDANetwork {
    std::vector<float> mean, projection, whitening;
    std::shared_ptr<MLModel> model;
    std::filesystem::path folder;

    PLDANetwork() : mean(256), projection(256 * 128), whitening(128) {
        TorchScript::install();
        std::mt19937 random(7);
        std::normal_distribution<float> value(0, 0.1f);
        for (auto& v : mean) v = value(random);
        for (auto& v : projection) v = value(random);
        for (size_t k = 0; k < 128; ++k) whitening[k] = 0.5f + static_cast<float>(k) / 128.0f;
        folder = std::filesystem::temp_directory_path() / ("plda-bench-" + std::to_string(::getpid()));
        const auto bundle = folder / "PldaRho.mlmodelc";
        const auto input = MLFeatureDescription{"embeddings", MLFeatureType::multiArray, {{-1, 256}, MLMultiArrayDataType::float32}};
        const auto output = MLFeatureDescription{"rho", MLFeatureType::multiArray, {{-1, 128}, MLMultiArrayDataType::float32}};
        ModelBundle::write(bundle, {std::string(ModelBundle::torchScriptBackend), "PldaRho", MLModelDescription{{input}, {output}}});
        const auto array = [](const std::vector<float>& values, std::vector<int64_t> shape) {
            auto a = MLMultiArray::make(std::move(shape), MLMultiArrayDataType::float32);
            for (size_t i = 0; i < values.size(); ++i) (*a)[static_cast<int64_t>(i)] = values[i];
            return a;
        };
        TorchScript::writeModule(bundle / std::string(ModelBundle::torchScriptFileName), R"(
def forward(self, embeddings: Tensor):
    return {"rho": torch.matmul(embeddings - self.mean, self.projection) * self.whitening}
)",
                                 {{"mean", array(mean, {1, 256})}, {"projection", array(projection, {256, 128})},
                                  {"whitening", array(whitening, {1, 128})}});
        model = MLModel::load(bundle);
    }
    ~PLDANetwork() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

std::vector<std::vector<float>> floatEmbeddings() {
    std::vector<std::vector<float>> rows;
    for (const auto& e : hour().embeddings) rows.emplace_back(e.begin(), e.end());
    return rows;
}

void BM_PLDATransform(benchmark::State& state) {
    static const PLDANetwork network;
    const PLDATransform plda(network.model, std::vector<double>(128, 1.0));
    const auto rows = floatEmbeddings();
    for (auto _ : state) benchmark::DoNotOptimize(plda.transform(rows).data());
}
BENCHMARK(BM_PLDATransform)->Unit(benchmark::kMillisecond);

// The same projection of the 5,400 rows as one bare single-precision product.
void BM_PLDAProjectionSgemmReference(benchmark::State& state) {
    openblas_set_num_threads(1);
    static const PLDANetwork network;
    std::vector<float> centred;
    for (const auto& e : hour().embeddings)
        for (size_t k = 0; k < 256; ++k) centred.push_back(static_cast<float>(e[k]) - network.mean[k]);
    const int n = static_cast<int>(hour().embeddings.size());
    std::vector<float> out(static_cast<size_t>(n) * 128);
    for (auto _ : state) {
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, n, 128, 256, 1.0f, centred.data(), 256,
                    network.projection.data(), 128, 0.0f, out.data(), 128);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PLDAProjectionSgemmReference)->Unit(benchmark::kMillisecond);

struct VBxInputs {
    static constexpr int T = 5400, S = 20, D = 128;
    std::vector<double> features, gamma, phi;
    VBxInputs() : features(static_cast<size_t>(T) * D), gamma(static_cast<size_t>(T) * S, 0.0), phi(D, 1.5) {
        std::mt19937 random(9);
        std::normal_distribution<double> value(0, 1);
        for (auto& v : features) v = value(random);
        for (int t = 0; t < T; ++t) gamma[static_cast<size_t>(t) * S + static_cast<size_t>(t % S)] = 1.0;
    }
};

void BM_VBxIteration(benchmark::State& state) {
    openblas_set_num_threads(1);
    static const VBxInputs in;
    for (auto _ : state) {
        auto run = VBxClustering::runVBx(in.features, in.T, in.D, in.phi, in.gamma, in.S, 1, 1e-4, 0.07, 0.8, 7.0);
        benchmark::DoNotOptimize(run.gamma.data());
    }
}
BENCHMARK(BM_VBxIteration)->Unit(benchmark::kMillisecond);

// The iteration's three matrix products alone: column sums, gamma-weighted sums, scores.
void BM_VBxBlasProductsReference(benchmark::State& state) {
    openblas_set_num_threads(1);
    static const VBxInputs in;
    const int T = in.T, S = in.S, D = in.D;
    std::vector<double> ones(static_cast<size_t>(T), 1.0), Nk(static_cast<size_t>(S)), F(static_cast<size_t>(S) * D),
        logp(static_cast<size_t>(T) * S);
    for (auto _ : state) {
        cblas_dgemv(CblasRowMajor, CblasTrans, T, S, 1.0, in.gamma.data(), S, ones.data(), 1, 0.0, Nk.data(), 1);
        cblas_dgemm(CblasRowMajor, CblasTrans, CblasNoTrans, S, D, T, 1.0, in.gamma.data(), S, in.features.data(), D, 0.0,
                    F.data(), D);
        cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasTrans, T, S, D, 1.0, in.features.data(), D, F.data(), D, 0.0,
                    logp.data(), S);
        benchmark::DoNotOptimize(logp.data());
    }
}
BENCHMARK(BM_VBxBlasProductsReference)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
