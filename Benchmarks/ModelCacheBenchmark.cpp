// The model cache and the repository download against the loopback fake hub:
// - loadModels on a complete Parakeet v3 cache (no request), beside its parts: the marker read,
//   the presence checks, the four loads and the host summary each load's log line carries;
// - adopting a 2 GiB legacy folder (every file proven by its SHA-256), beside sha256sum over the
//   same files (the floor);
// - a 20-file, 1 GiB repository download, beside the file downloader alone on the same files
//   (the difference is the listing, the bookkeeping and the content check, which is also
//   measured on its own). Files are streamed from live replies, listings from fixed texts.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "BenchmarkSupport.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "Support/FakeModelHub.hpp"
#include "Support/ModelBundles.hpp"
#include "TegloAudio/ModelRegistry.hpp"
#include "TegloAudio/Shared/Download/FileDownloader.hpp"
#include "TegloAudio/Shared/Download/HFClient.hpp"
#include "TegloAudio/Shared/Download/ModelCache.hpp"
#include "TegloAudio/Shared/Download/ModelHub.hpp"
#include "TegloAudio/Shared/MLModelConfigurationUtils.hpp"
#include "TegloAudio/Shared/SystemInfo.hpp"
#include "TegloPlatform/Crypto/IncrementalDigest.hpp"

namespace {

namespace fs = std::filesystem;
using daxel::testsupport::FakeModelHub;
using daxel::testsupport::ScriptedReply;
using teglo::ModelCache;
using teglo::ModelHub;
using teglo::Repo;
using teglo::RemoteFile;

constexpr int64_t mebibyte = 1 << 20;

/// One MiB of a pattern that differs per seed; files repeat it.
std::string patternBlock(char seed) {
    std::string block(static_cast<size_t>(mebibyte), seed);
    for (size_t i = 0; i < block.size(); i += 4096) block[i] = static_cast<char>(seed + static_cast<char>(i / 4096));
    return block;
}

/// Writes `size` bytes of the seed's pattern, a MiB at a time.
void writePattern(const fs::path& file, int64_t size, char seed) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    const std::string block = patternBlock(seed);
    for (int64_t written = 0; written < size; written += mebibyte)
        out.write(block.data(), static_cast<std::streamsize>(std::min<int64_t>(mebibyte, size - written)));
}

std::string sha256Of(const fs::path& file) {
    teglo::IncrementalDigest digest(teglo::IncrementalDigest::Algorithm::sha256);
    return ModelCache::hashFile(file, digest);
}

// MARK: - loadModels on a complete cache

struct CompleteV3Cache {
    CompleteV3Cache() : root(daxel::bench::temporaryFolder("model-cache-bench-")), hub(root / "hub") {
        ::setenv("REGISTRY_URL", hub.baseURL().c_str(), 1);
        parakeet.writeFolder(models() / teglo::folderName(Repo::parakeetV3));
    }
    fs::path models() const { return root / "models"; }
    fs::path folder() const { return models() / teglo::folderName(Repo::parakeetV3); }

    fs::path root;
    FakeModelHub hub;
    teglo::testing::SyntheticParakeetV3 parakeet;
};

CompleteV3Cache& v3Cache() {
    static CompleteV3Cache cache;
    return cache;
}

void LoadModelsOnCompleteV3Cache(benchmark::State& state) {
    auto& cache = v3Cache();
    const auto before = cache.hub.server().requestCount();
    for (auto _ : state) {
        auto models = ModelHub::loadModels(Repo::parakeetV3, teglo::testing::SyntheticParakeetV3::bundleNames, cache.models(),
                                           teglo::MLComputeUnits::cpuOnly, "int8");
        if (models.size() != 4) state.SkipWithError("models missing");
        benchmark::DoNotOptimize(models);
    }
    state.counters["requests"] = static_cast<double>(cache.hub.server().requestCount() - before);
}

void MarkerRead(benchmark::State& state) {
    auto& cache = v3Cache();
    for (auto _ : state) benchmark::DoNotOptimize(ModelCache::markerMatches(cache.folder(), "main"));
}

void PresenceChecks(benchmark::State& state) {
    auto& cache = v3Cache();
    const auto required = teglo::ModelNames::getRequiredModelNames(Repo::parakeetV3, std::string("int8"));
    for (auto _ : state) benchmark::DoNotOptimize(ModelCache::missingModels(cache.folder(), required));
}

void LoadFourBundles(benchmark::State& state) {
    auto& cache = v3Cache();
    const auto configuration = teglo::MLModelConfigurationUtils::defaultConfiguration(teglo::MLComputeUnits::cpuOnly);
    for (auto _ : state)
        for (const std::string& name : teglo::testing::SyntheticParakeetV3::bundleNames) {
            ModelCache::validateCompiledModelLayout(cache.folder() / name, name);
            benchmark::DoNotOptimize(teglo::MLModel::load(cache.folder() / name, configuration));
        }
}

/// Each "Compiled model" line carries the host summary.
void HostSummaryOfALogLine(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(teglo::SystemInfo::summary());
}

// MARK: - Adopting a legacy folder

constexpr int legacyFiles = 8;
constexpr int64_t legacyFileSize = 256 * mebibyte;  // 2 GiB in all

struct LegacyFolder {
    LegacyFolder() : folder(daxel::bench::temporaryFolder("model-cache-bench-") / "legacy" / "speaker-diarization") {
        for (int i = 0; i < legacyFiles; ++i) {
            const std::string path = "Bundle" + std::to_string(i) + ".mlmodelc/weights/weight.bin";
            writePattern(folder / path, legacyFileSize, static_cast<char>('a' + i));
            records.push_back(RemoteFile{path, legacyFileSize, RemoteFile::LFSSHA256{sha256Of(folder / path)}});
        }
    }
    fs::path folder;
    std::vector<RemoteFile> records;
};

LegacyFolder& legacy() {
    static LegacyFolder folder;
    return folder;
}

void AdoptLegacyFolder(benchmark::State& state) {
    auto& l = legacy();
    for (auto _ : state) {
        ModelCache::adoptLegacyCache(l.folder, teglo::diarizerPinnedRevision, l.records, std::nullopt);
        state.PauseTiming();
        if (!fs::exists(l.folder / l.records.front().path)) state.SkipWithError("a matching file was deleted");
        fs::remove(l.folder / ModelCache::revisionMarkerName);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * legacyFiles * legacyFileSize);
}

void Sha256sumSameFiles(benchmark::State& state) {
    auto& l = legacy();
    std::string command = "cd '" + l.folder.string() + "' && sha256sum";
    for (const auto& r : l.records) command += " '" + r.path + "'";
    command += " > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError("sha256sum failed");
    state.SetBytesProcessed(state.iterations() * legacyFiles * legacyFileSize);
}

// MARK: - A 20-file, 1 GiB repository download

constexpr int repositoryFiles = 20;
constexpr int64_t repositoryBytes = 1024 * mebibyte;

struct HubRepository {
    HubRepository() : root(daxel::bench::temporaryFolder("model-cache-bench-") / "download"), hub(root / "hub") {
        ::setenv("REGISTRY_URL", hub.baseURL().c_str(), 1);
        const std::string bundle = teglo::ModelNames::VAD::sileroVadFile;
        const fs::path repository = root / "hub" / teglo::remotePath(Repo::vad);
        std::string files = "[";
        for (int i = 0; i < repositoryFiles; ++i) {
            const std::string path = bundle + "/weights/w" + std::to_string(10 + i) + ".bin";
            const int64_t size = repositoryBytes / repositoryFiles;
            writePattern(repository / path, size, static_cast<char>('A' + i));
            records.push_back(RemoteFile{path, size, RemoteFile::LFSSHA256{sha256Of(repository / path)}});
            files += std::string(i ? "," : "") + R"({"type":"file","path":")" + path + R"(","size":)" + std::to_string(size) +
                     R"(,"lfs":{"oid":")" + std::get<RemoteFile::LFSSHA256>(*records.back().contentID).value + "\"}}";
        }
        // The listings are answered from these texts, so the fake hub's own hashing stays out.
        rootListing = R"([{"type":"directory","path":")" + bundle + R"("}])";
        bundleListing = R"([{"type":"directory","path":")" + bundle + R"(/weights"}])";
        weightsListing = files + "]";
    }
    void enqueueListings() {
        hub.server().enqueue(ScriptedReply::json(200, rootListing));
        hub.server().enqueue(ScriptedReply::json(200, bundleListing));
        hub.server().enqueue(ScriptedReply::json(200, weightsListing));
    }
    /// Streams each requested file on a live reply, a MiB at a time, the way the hub's storage
    /// sends it: the transfer is then the floor both downloads share.
    std::vector<std::thread> serveFiles() {
        std::vector<std::thread> writers;
        for (int n = 0; n < repositoryFiles; ++n)
            writers.emplace_back([this, live = hub.server().enqueueLive()] {
                // The files are asked for one after another: the last waits for every transfer
                // before it, which on a loaded machine takes longer than the default wait.
                const std::string target = live->waitForRequest(std::chrono::minutes(2)).target;
                size_t i = 0;
                while (i + 1 < records.size() && target.find(records[i].path) == std::string::npos) ++i;
                const std::string block = patternBlock(static_cast<char>('A' + i));
                const int64_t size = records[i].size;
                live->writeHead(200, {{"Content-Length", std::to_string(size)}, {"ETag", "\"w" + std::to_string(i) + "\""},
                                      {"Content-Type", "application/octet-stream"}}, false);
                for (int64_t sent = 0; sent < size; sent += mebibyte)
                    live->write(std::string_view(block).substr(0, static_cast<size_t>(std::min(mebibyte, size - sent))));
                live->finish();
            });
        return writers;
    }

    fs::path root;
    FakeModelHub hub;
    std::vector<RemoteFile> records;
    std::string rootListing, bundleListing, weightsListing;
};

HubRepository& repository() {
    static HubRepository r;
    return r;
}

void RepositoryDownload(benchmark::State& state) {
    auto& r = repository();
    daxel::VirtualScheduler scheduler;  // watchdog ticks never come due
    teglo::HubCallOptions options;
    options.scheduler = &scheduler;
    const fs::path models = r.root / "models";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(models);
        r.enqueueListings();
        auto writers = r.serveFiles();
        state.ResumeTiming();
        try {
            ModelHub::download(Repo::vad, models, std::nullopt, {}, teglo::DownloadConfig::default_, {}, options);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
        for (auto& w : writers) w.join();
    }
    state.SetBytesProcessed(state.iterations() * repositoryBytes);
}

void fileDownloaderAlone(benchmark::State& state, bool checkContent) {
    auto& r = repository();
    daxel::VirtualScheduler scheduler;
    const fs::path out = r.root / "alone";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directories(out);
        auto writers = r.serveFiles();
        state.ResumeTiming();
        for (const RemoteFile& record : r.records) {
            teglo::URLRequest request;
            request.url = teglo::ModelRegistry::resolveModel(teglo::remotePath(Repo::vad), record.path, "main");
            teglo::FileDownloader::Options o;
            o.partialFileURL = out / (fs::path(record.path).filename().string() + ".partial");
            o.scheduler = &scheduler;
            if (checkContent)
                o.checkContent = [&record](const fs::path& file, const std::optional<std::string>&) {
                    if (!ModelCache::hasMatchingContent(record, file)) throw teglo::DownloadError::invalidArtifact(record.path, "content digest mismatch");
                };
            teglo::FileDownloader::download(request, record.path, record.size, o);
        }
        for (auto& w : writers) w.join();
    }
    state.SetBytesProcessed(state.iterations() * repositoryBytes);
}

void FileDownloaderAloneSameFiles(benchmark::State& state) { fileDownloaderAlone(state, false); }
void FileDownloaderAloneWithContentCheck(benchmark::State& state) { fileDownloaderAlone(state, true); }

}  // namespace

BENCHMARK(LoadModelsOnCompleteV3Cache)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(MarkerRead)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(PresenceChecks)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(LoadFourBundles)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(HostSummaryOfALogLine)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(AdoptLegacyFolder)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(Sha256sumSameFiles)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(RepositoryDownload)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(FileDownloaderAloneSameFiles)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(FileDownloaderAloneWithContentCheck)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK_MAIN();
