#pragma once
// A fresh folder under the system's temporary folder for one test, removed afterwards.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace daxel::testing {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "daxel-test-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        path_ = ::mkdtemp(name.data());
    }
    ~TempFolder() {
        std::error_code ec;
        // Give back write access wherever a test took it away, so everything can be removed.
        ::chmod(path_.c_str(), 0700);
        for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec)) ::chmod(it->path().c_str(), 0700);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline unsigned modeOf(const std::filesystem::path& item) {
    struct stat st {};
    ::stat(item.c_str(), &st);
    return st.st_mode & 07777;
}

/// The names in a folder, sorted.
inline std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

/// True when a folder without write permission refuses new files to this process. Run as root
/// (or with the capability to override permissions) it does not, and read-only cases cannot be
/// shown.
inline bool permissionsAreEnforced(const std::filesystem::path& scratch) {
    std::filesystem::path probe = scratch / "probe-read-only";
    std::filesystem::create_directories(probe);
    ::chmod(probe.c_str(), 0500);
    bool created = std::ofstream(probe / "x").good();
    ::chmod(probe.c_str(), 0700);
    std::error_code ec;
    std::filesystem::remove_all(probe, ec);
    return !created;
}

}  // namespace daxel::testing
