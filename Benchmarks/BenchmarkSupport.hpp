#pragma once
// Helpers the benchmark programs share: a temporary folder removed at exit, databases built
// once and optionally kept between runs, synthetic words, percentiles of measured latencies,
// and the process's memory figures.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace daxel::bench {

/// The processor time the process has used so far, on all its threads, in seconds.
inline double processCPUSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/// A folder under the system's temporary folder named by the prefix and the process, made
/// empty on first use and removed when the program ends.
inline std::filesystem::path temporaryFolder(const std::string& prefix) {
    struct Folder {
        std::filesystem::path path;
        explicit Folder(std::filesystem::path p) : path(std::move(p)) {
            std::filesystem::remove_all(path);
            std::filesystem::create_directories(path);
        }
        ~Folder() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static const Folder folder(std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid())));
    return folder.path;
}

/// Copies a store file that is not open, with the full-text index kept beside it (a copy
/// without it would make the index again when it opens).
inline void copyStoreFile(const std::filesystem::path& from, const std::filesystem::path& to) {
    namespace fs = std::filesystem;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    const fs::path index = from.string() + "-fulltext", copy = to.string() + "-fulltext";
    fs::remove_all(copy);
    if (fs::exists(index)) fs::copy(index, copy, fs::copy_options::recursive);
}

/// Where DAXEL_BENCH_STORES keeps the store of `key` and its build time; none without it.
struct KeptStore {
    std::filesystem::path file;
    std::filesystem::path seconds;

    static std::optional<KeptStore> of(const std::string& key) {
        const char* kept = std::getenv("DAXEL_BENCH_STORES");
        if (!kept || !*kept) return std::nullopt;
        const std::filesystem::path file = std::filesystem::path(kept) / (key + ".sqlite");
        return KeptStore{file, file.string() + ".build_s"};
    }
    /// The build time of the store kept there; none when no store is.
    std::optional<double> builtSeconds() const {
        if (!std::filesystem::exists(file) || !std::filesystem::exists(seconds)) return std::nullopt;
        double out = 0;
        std::ifstream(seconds) >> out;
        return out;
    }
    /// Puts the store made at `partial` (its index folder with it) in the kept one's place, with
    /// its build time: the kept store is whole or absent, never half written.
    void keep(const std::filesystem::path& partial, double buildSeconds) const {
        namespace fs = std::filesystem;
        fs::remove_all(file.string() + "-fulltext");
        if (fs::exists(partial.string() + "-fulltext")) fs::rename(partial.string() + "-fulltext", file.string() + "-fulltext");
        fs::rename(partial, file);
        std::ofstream(seconds) << buildSeconds;
    }
};

/// Makes the database file `path` with `build(path)`, which leaves it checkpointed (no pending
/// write-ahead log) and its full-text index committed, and answers the seconds the build took.
/// When DAXEL_BENCH_STORES names a folder, the first build of each `key` is kept there with its
/// build time, and later runs copy it in instead of building again, so that two builds of a
/// program measure the same data; the key names the corpus and its size, so a changed corpus
/// needs a new key (or an empty folder).
inline double builtDatabase(const std::filesystem::path& path, const std::string& key,
                            const std::function<void(const std::filesystem::path&)>& build) {
    namespace fs = std::filesystem;
    const std::optional<KeptStore> kept = KeptStore::of(key);
    if (kept) {
        if (const std::optional<double> seconds = kept->builtSeconds()) {
            copyStoreFile(kept->file, path);
            return *seconds;
        }
    }
    const auto start = std::chrono::steady_clock::now();
    build(path);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (kept) {
        fs::create_directories(kept->file.parent_path());
        const fs::path partial = kept->file.string() + ".partial";
        copyStoreFile(path, partial);
        kept->keep(partial, seconds);
    }
    return seconds;
}

/// The database of `key` for a benchmark that only copies it: with DAXEL_BENCH_STORES, the kept
/// file itself (built there the first time), so that a store of several gigabytes is on the disk
/// once beside the copies measured; without it, one built at `path`. `seconds` is its build time.
inline std::filesystem::path sharedDatabase(const std::filesystem::path& path, const std::string& key,
                                            const std::function<void(const std::filesystem::path&)>& build,
                                            double& seconds) {
    namespace fs = std::filesystem;
    const std::optional<KeptStore> kept = KeptStore::of(key);
    if (!kept) {
        seconds = builtDatabase(path, key, build);
        return path;
    }
    if (const std::optional<double> known = kept->builtSeconds()) {
        seconds = *known;
        return kept->file;
    }
    fs::create_directories(kept->file.parent_path());
    const fs::path partial = kept->file.string() + ".partial";
    for (const char* suffix : {"", "-wal", "-shm", "-fulltext"}) fs::remove_all(partial.string() + suffix);
    const auto start = std::chrono::steady_clock::now();
    build(partial);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    kept->keep(partial, seconds);
    return kept->file;
}

/// The store sizes of the benchmarks that measure how a cost grows with the memory: 10,000 and
/// 100,000 sources, and 1,000,000 as well when DAXEL_BENCH_FULL is 1 (`make bench-full`).
inline std::vector<int64_t> storeSizes() {
    std::vector<int64_t> out = {10000, 100000};
    if (const char* full = std::getenv("DAXEL_BENCH_FULL"); full && *full == '1') out.push_back(1000000);
    return out;
}

/// 4,000 made-up words of two to four syllables, the same every run.
inline std::vector<std::string> syllableWords() {
    const char* syllables[] = {"ka", "lo", "mi", "ren", "sa", "to", "vi", "nor", "del", "qua", "ber", "fin"};
    std::vector<std::string> words;
    for (int i = 0; i < 4000; ++i) {
        std::string w;
        for (int s = 0, n = 2 + i % 3, v = i; s < n; ++s, v /= 12) w += syllables[v % 12];
        words.push_back(std::move(w));
    }
    return words;
}

/// The value below which the share `p` of the values lie.
inline double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

/// A field of /proc/self/status ("VmRSS", "VmHWM") in megabytes.
inline double statusMegabytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0) return std::stod(line.substr(field.size() + 1)) / 1024.0;
    return 0;
}

/// Without an X display, runs the program again under xvfb-run on a 1280 × 800 screen and does
/// not return (false when xvfb-run cannot start); with one, returns true at once.
inline bool onXDisplay(int argc, char** argv) {
    const char* display = std::getenv("DISPLAY");
    if ((display && *display) || std::getenv("DAXEL_BENCH_ON_XVFB")) return true;
    ::setenv("DAXEL_BENCH_ON_XVFB", "1", 1);
    std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                            const_cast<char*>("-screen 0 1280x800x24 -nolisten tcp")};
    for (int i = 0; i < argc; ++i) args.push_back(argv[i]);
    args.push_back(nullptr);
    ::execvp("xvfb-run", args.data());
    std::perror("xvfb-run");
    return false;
}

/// A row of `n` logits drawn from a normal distribution of deviation 3, the same every run.
inline std::vector<float> normalLogits(std::size_t n) {
    std::mt19937 generator(5);
    std::normal_distribution<float> normal(0.0f, 3.0f);
    std::vector<float> logits(n);
    for (float& v : logits) v = normal(generator);
    return logits;
}

/// Runs `synthesize` (giving a result with `samples` at 24 kHz) once per iteration and reports
/// the audio seconds, the models' own seconds (`forwardSeconds`, a running total) per call, and
/// the host's seconds per second of audio: the time outside the models.
template <class State, class Synthesize, class ForwardSeconds>
void reportHostCostPerAudioSecond(State& state, Synthesize synthesize, ForwardSeconds forwardSeconds) {
    double audio = 0, total = 0;
    const double forwardBefore = forwardSeconds();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto result = synthesize();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        audio += static_cast<double>(result.samples.size()) / 24000.0;
    }
    const double forward = forwardSeconds() - forwardBefore;
    state.counters["audio_s"] = audio / static_cast<double>(state.iterations());
    state.counters["forward_s"] = forward / static_cast<double>(state.iterations());
    state.counters["host_s_per_audio_s"] = (total - forward) / audio;
}

}  // namespace daxel::bench
