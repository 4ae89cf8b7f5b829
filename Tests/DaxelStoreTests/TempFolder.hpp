#pragma once
// A fresh folder under the system's temporary folder for one test, removed afterwards.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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
