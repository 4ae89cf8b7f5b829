#include "TegloPlatform/Files/FileManager.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

#include "DaxelCore/Support/UUID.hpp"

namespace teglo::FileManager {

namespace fs = std::filesystem;

namespace {

int64_t cocoaCode(int posixCode, Access access) {
    const bool read = access == Access::read;
    switch (posixCode) {
        case ENOENT:
        case ENOTDIR: return read ? readNoSuchFileError : noSuchFileError;
        case EACCES:
        case EPERM: return read ? readNoPermissionError : writeNoPermissionError;
        case EEXIST: return read ? readUnknownError : writeFileExistsError;
        case ENOSPC:
        case EDQUOT: return read ? readUnknownError : writeOutOfSpaceError;
        default: return read ? readUnknownError : writeUnknownError;
    }
}

struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

PlatformError error(int posixCode, Access access, const fs::path& path, std::string_view action) {
    const std::string reason = std::strerror(posixCode);
    auto underlying = std::make_shared<const PlatformError>(PlatformError::posixDomain, posixCode,
                                                            PlatformError::UserInfo{nullptr, std::nullopt, reason});
    return PlatformError(PlatformError::cocoaDomain, cocoaCode(posixCode, access),
                         {std::move(underlying), path.string(),
                          std::string(action) + " \u201c" + path.string() + "\u201d: " + reason});
}

std::optional<FileAttributes> attributesIfPresent(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw error(errno, Access::read, path, "Couldn\u2019t read the attributes of");
    }
    const FileType type = S_ISREG(info.st_mode) ? FileType::regular : S_ISDIR(info.st_mode) ? FileType::directory : FileType::other;
    return FileAttributes{type, static_cast<int64_t>(info.st_size)};
}

bool fileExists(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

bool isDirectory(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

void removeItem(const fs::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) throw error(errno, Access::write, path, "Couldn\u2019t remove");
    std::error_code failure;
    fs::remove_all(path, failure);
    if (failure) throw error(failure.value(), Access::write, path, "Couldn\u2019t remove");
}

void createDirectory(const fs::path& path, bool withIntermediateDirectories) {
    if (withIntermediateDirectories) {
        std::error_code failure;
        fs::create_directories(path, failure);
        if (failure) throw error(failure.value(), Access::write, path, "Couldn\u2019t create the folder");
        // An existing file in place of the last folder is no folder.
        if (!isDirectory(path)) throw error(EEXIST, Access::write, path, "Couldn\u2019t create the folder");
        return;
    }
    if (::mkdir(path.c_str(), 0755) != 0) throw error(errno, Access::write, path, "Couldn\u2019t create the folder");
}

void moveItem(const fs::path& from, const fs::path& to) {
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0) throw error(EEXIST, Access::write, to, "Couldn\u2019t move an item onto");
    if (::lstat(from.c_str(), &info) != 0) throw error(errno, Access::write, from, "Couldn\u2019t move");
    if (::rename(from.c_str(), to.c_str()) != 0) throw error(errno, Access::write, to, "Couldn\u2019t move an item onto");
}

void createEmptyFile(const fs::path& path) {
    Descriptor file{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
    if (file.fd < 0) throw error(errno, Access::write, path, "Couldn\u2019t create the file");
}

std::string contents(const fs::path& path) {
    Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0) throw error(errno, Access::read, path, "Couldn\u2019t open");
    std::string out;
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(file.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw error(errno, Access::read, path, "Couldn\u2019t read");
        if (n == 0) return out;
        out.append(buffer, static_cast<size_t>(n));
    }
}

void writeAtomically(const fs::path& path, std::string_view data) {
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    std::string name(1, '.');
    name.append(path.filename().string()).append(1, '.').append(daxel::UUID::make().uuidString()).append(".tmp");
    const fs::path temporary = folder / name;
    {
        Descriptor file{::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)};
        if (file.fd < 0) throw error(errno, Access::write, temporary, "Couldn\u2019t create the file");
        if (!writeAll(file.fd, data.data(), data.size()) || ::fsync(file.fd) != 0) {
            const int code = errno;
            ::unlink(temporary.c_str());
            throw error(code, Access::write, temporary, "Couldn\u2019t write");
        }
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int code = errno;
        ::unlink(temporary.c_str());
        throw error(code, Access::write, path, "Couldn\u2019t write");
    }
    Descriptor directory{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (directory.fd >= 0) ::fsync(directory.fd);
}

}  // namespace teglo::FileManager
