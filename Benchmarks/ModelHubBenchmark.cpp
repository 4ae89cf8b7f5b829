// The model hub client against the loopback fake hub: one 1 GiB file through the resumable file
// downloader beside raw libcurl writing the same transfer to a file (the floor), four files at
// once, and a listing of 10,000 files in pages of 100.

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "BenchmarkSupport.hpp"
#include "DaxelCore/Support/VirtualScheduler.hpp"
#include "Support/FakeModelHub.hpp"
#include "TegloAudio/Shared/Download/FileDownloader.hpp"
#include "TegloAudio/Shared/Download/HFTreeLister.hpp"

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
BENCHMARK(ListTenThousandFiles)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK_MAIN();
