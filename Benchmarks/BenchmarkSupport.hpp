#pragma once
// Helpers the benchmark programs share: a temporary folder removed at exit, synthetic words,
// percentiles of measured latencies, and the process's memory figures.

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace daxel::bench {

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

}  // namespace daxel::bench
