#pragma once
// A fresh folder under the system's temporary folder for one test, removed afterwards.

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace daxel::testing {

/// A folder is named "daxel-test-<pid>-XXXXXX" after the process that made it. A test process
/// that is killed (a timeout, a crash, an interrupted run) leaves its folders behind, some of
/// them gigabytes; the first folder each process makes sweeps away those of processes that have
/// ended.
class TempFolder {
public:
    TempFolder() {
        static const bool swept = (sweepFoldersOfEndedProcesses(), true);
        (void)swept;
        const std::string prefix = "daxel-test-" + std::to_string(::getpid()) + "-";
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        path_ = ::mkdtemp(name.data());
    }
    ~TempFolder() { removeAll(path_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    /// The process that made a folder of this kind, from its name; none for any other name.
    static std::optional<pid_t> maker(const std::string& name) {
        constexpr std::string_view kind = "daxel-test-";
        if (name.size() < kind.size() || name.compare(0, kind.size(), kind) != 0) return std::nullopt;
        const std::size_t dash = name.find('-', kind.size());
        if (dash == std::string::npos || dash == kind.size() || name.size() - dash - 1 != 6) return std::nullopt;
        pid_t pid = 0;
        for (std::size_t i = kind.size(); i < dash; ++i) {
            if (name[i] < '0' || name[i] > '9' || pid > 1'000'000'000 / 10) return std::nullopt;
            pid = pid * 10 + (name[i] - '0');
        }
        return pid > 0 ? std::optional<pid_t>(pid) : std::nullopt;
    }

    /// Removes the folders of this kind whose process no longer runs. A folder whose process
    /// still runs, or that this process cannot tell about, stays.
    static void sweepFoldersOfEndedProcesses() {
        std::error_code ec;
        const auto temporary = std::filesystem::temp_directory_path(ec);
        if (ec) return;
        std::vector<std::filesystem::path> ended;
        for (auto it = std::filesystem::directory_iterator(temporary, ec);
             !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            const std::optional<pid_t> pid = maker(it->path().filename().string());
            if (pid && *pid != ::getpid() && ::kill(*pid, 0) != 0 && errno == ESRCH) ended.push_back(it->path());
        }
        for (const auto& folder : ended) removeAll(folder);
    }

private:
    static void removeAll(const std::filesystem::path& folder) {
        std::error_code ec;
        // Give back write access wherever a test took it away, so everything can be removed.
        ::chmod(folder.c_str(), 0700);
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
            if (it->is_directory(ec)) ::chmod(it->path().c_str(), 0700);
        std::filesystem::remove_all(folder, ec);
    }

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

/// Makes a folder refuse new entries while it lives: by taking away write permission or, for a
/// process that permissions do not stop (root), by marking the folder immutable. `holds()` is
/// false when neither takes effect here, and the read-only case cannot be shown.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
        ::chmod(folder_.c_str(), 0500);
        if (!refusesNewEntries()) immutable_ = setImmutable(true);
        holds_ = refusesNewEntries();
    }
    ~ReadOnlyFolder() { release(); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool holds() const { return holds_; }
    /// Gives the folder back its write access.
    void release() {
        if (immutable_) immutable_ = !setImmutable(false);
        ::chmod(folder_.c_str(), 0700);
    }

private:
    bool refusesNewEntries() const {
        std::filesystem::path probe = folder_ / ".probe-read-only";
        int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) return errno == EACCES || errno == EPERM;
        ::close(fd);
        ::unlink(probe.c_str());
        return false;
    }
    bool setImmutable(bool on) const {
        int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    std::filesystem::path folder_;
    bool immutable_ = false;
    bool holds_ = false;
};

}  // namespace daxel::testing
