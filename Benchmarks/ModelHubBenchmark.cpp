// The model hub client against the loopback fake hub: one 1 GiB file through the resumable file
// downloader beside raw libcurl writing the same transfer to a file (the floor), four files at
// once, and a listing of 10,000 files in pages of 100. The same 1 GiB with its SHA-256 checked
// against the listed identifier, the digest taken while the bytes arrive and, for comparison,
// by reading the finished file, beside the curl command writing the transfer to a file.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include "BenchmarkSupport.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "Support/FakeModelHub.hpp"
#include "TegloAudio/Shared/Download/FileDownloader.hpp"
#include "TegloAudio/Shared/Download/HFTreeLister.hpp"
#include "TegloAudio/Shared/Download/ModelCache.hpp"
#include "TegloPlatform/Crypto/IncrementalDigest.hpp"

namespace {

namespace fs = std::filesystem;
using daxel::testsupport::FakeModelHub;
using daxel::testsupport::LiveReply;

constexpr int64_t chunk = 1 << 20;

/// Serves `size` bytes on a queued live reply, a MiB at a time, so the body never sits in memory.
std::thread serve(const std::shared_ptr<LiveReply>& live, int64_t size) {
    return std::thread([live, size] {
        static const std::string block(chunk, 'w');
        live->waitForRequest();
        live->writeHead(200, {{"Content-Length", std::to_string(size)}, {"ETag", "\"bench\""},
                              {"Content-Type", "application/octet-stream"}}, false);
        for (int64_t sent = 0; sent < size; sent += chunk) live->write(std::string_view(block).substr(0, static_cast<size_t>(std::min(chunk, size - sent))));
        live->finish();
    });
}

size_t writeToFile(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

void RawLibcurlToFile(benchmark::State& state) {
    const int64_t size = state.range(0);
    FakeModelHub hub(daxel::bench::temporaryFolder("hub-bench-"));
    const fs::path out = daxel::bench::temporaryFolder("hub-bench-") / "raw.bin";
    for (auto _ : state) {
        auto writer = serve(hub.server().enqueueLive(), size);
        FILE* file = std::fopen(out.c_str(), "wb");
        CURL* easy = curl_easy_init();
        const std::string url = hub.server().url("/o/r/resolve/main/raw.bin");
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 512L * 1024L);  // the size the toolkit reads with
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &writeToFile);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, file);
        if (curl_easy_perform(easy) != CURLE_OK) state.SkipWithError("transfer failed");
        curl_easy_cleanup(easy);
        std::fclose(file);
        writer.join();
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void FileDownloaderToPartialFile(benchmark::State& state) {
    const int64_t size = state.range(0);
    const int files = static_cast<int>(state.range(1));
    FakeModelHub hub(daxel::bench::temporaryFolder("hub-bench-"));
    daxel::VirtualScheduler scheduler;  // watchdog ticks never come due: only the transfer is measured
    for (auto _ : state) {
        std::vector<std::thread> writers, downloads;
        for (int i = 0; i < files; ++i) writers.push_back(serve(hub.server().enqueueLive(), size));
        for (int i = 0; i < files; ++i)
            downloads.emplace_back([&, i] {
                teglo::URLRequest request;
                request.url = hub.server().url("/o/r/resolve/main/f" + std::to_string(i) + ".bin");
                teglo::FileDownloader::Options options;
                options.partialFileURL = daxel::bench::temporaryFolder("hub-bench-") / ("f" + std::to_string(i) + ".bin.partial");
                options.scheduler = &scheduler;
                options.configuration = teglo::URLSessionConfiguration{};
                const auto done = teglo::FileDownloader::download(request, "f.bin", size, options);
                fs::remove(done);
            });
        for (auto& t : downloads) t.join();
        for (auto& t : writers) t.join();
    }
    state.SetBytesProcessed(state.iterations() * size * files);
}

void CurlCommandToFile(benchmark::State& state) {
    const int64_t size = state.range(0);
    FakeModelHub hub(daxel::bench::temporaryFolder("hub-bench-"));
    const fs::path out = daxel::bench::temporaryFolder("hub-bench-") / "curl.bin";
    const std::string command = "curl --silent --show-error --noproxy '*' -o '" + out.string() + "' '" +
                                hub.server().url("/o/r/resolve/main/curl.bin") + "'";
    for (auto _ : state) {
        auto writer = serve(hub.server().enqueueLive(), size);
        if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
        writer.join();
        fs::remove(out);
    }
    state.SetBytesProcessed(state.iterations() * size);
}

/// The listed entry of `size` bytes of what `serve` sends, with the SHA-256 of those bytes.
teglo::RemoteFile servedEntry(int64_t size) {
    static const std::string block(chunk, 'w');
    teglo::IncrementalDigest digest(teglo::IncrementalDigest::Algorithm::sha256);
    for (int64_t fed = 0; fed < size; fed += chunk) digest.update(std::string_view(block).substr(0, static_cast<size_t>(std::min(chunk, size - fed))));
    return teglo::RemoteFile{"weights.bin", size, teglo::RemoteFile::LFSSHA256{digest.finalizeHex()}};
}

/// Arguments: bytes; 1 to digest while the bytes arrive, 0 to read the finished file.
void FileDownloaderWithDigest(benchmark::State& state) {
    const int64_t size = state.range(0);
    const bool whileArriving = state.range(1) != 0;
    const teglo::RemoteFile entry = servedEntry(size);
    FakeModelHub hub(daxel::bench::temporaryFolder("hub-bench-"));
    daxel::VirtualScheduler scheduler;
    for (auto _ : state) {
        auto writer = serve(hub.server().enqueueLive(), size);
        teglo::URLRequest request;
        request.url = hub.server().url("/o/r/resolve/main/weights.bin");
        teglo::FileDownloader::Options options;
        options.partialFileURL = daxel::bench::temporaryFolder("hub-bench-") / "weights.bin.partial";
        options.scheduler = &scheduler;
        options.configuration = teglo::URLSessionConfiguration{};
        if (whileArriving) {
            options.startDigest = [&entry](int64_t total) { return teglo::ModelCache::startContentDigest(entry, total); };
            options.checkContent = [&entry](const fs::path&, const std::optional<std::string>& digest) {
                if (!digest || !teglo::ModelCache::contentIDMatches(entry, *digest))
                    throw teglo::DownloadError::invalidArtifact(entry.path, "content digest mismatch");
            };
        }
        try {
            const fs::path done = teglo::FileDownloader::download(request, entry.path, size, options);
            if (!whileArriving && !teglo::ModelCache::hasMatchingContent(entry, done)) state.SkipWithError("content digest mismatch");
            fs::remove(done);
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
        }
        writer.join();
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void ListTenThousandFiles(benchmark::State& state) {
    const fs::path root = daxel::bench::temporaryFolder("hub-bench-list-");
    fs::create_directories(root / "o/r");
    for (int i = 0; i < 10000; ++i) std::ofstream(root / "o/r" / ("file" + std::to_string(100000 + i) + ".txt")) << i;
    FakeModelHub hub(root);
    hub.setPageSize(100);
    ::setenv("REGISTRY_URL", hub.baseURL().c_str(), 1);
    teglo::URLSession session;
    size_t files = 0;
    for (auto _ : state) {
        files = teglo::HFTreeLister::listTree("o/r", "main", "", [](const std::string&, bool) { return true; },
                                              teglo::HFTreeLister::fetch(session)).size();
    }
    state.counters["files"] = static_cast<double>(files);
    state.counters["requests"] = static_cast<double>(hub.server().requestCount()) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(RawLibcurlToFile)->Arg(int64_t{1} << 30)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(FileDownloaderToPartialFile)->Args({int64_t{1} << 30, 1})->Args({int64_t{1} << 28, 4})->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(CurlCommandToFile)->Arg(int64_t{1} << 30)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(FileDownloaderWithDigest)->ArgNames({"bytes", "while_arriving"})->Args({int64_t{1} << 30, 1})->Args({int64_t{1} << 30, 0})->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(ListTenThousandFiles)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK_MAIN();
