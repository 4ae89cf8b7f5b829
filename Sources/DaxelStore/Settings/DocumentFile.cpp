#include "DaxelStore/Settings/DocumentFile.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <system_error>

#include "DaxelStore/Database/FileProtection.hpp"

namespace daxel {

namespace fs = std::filesystem;

fs::path quarantineURL(const fs::path& file, Date now) {
    auto seconds = static_cast<long long>(std::trunc(now.unixSeconds()));
    return file.parent_path() / (file.filename().string() + ".corrupt-" + std::to_string(seconds));
}

DocumentFile::DocumentFile(fs::path url, std::shared_ptr<const WallClock> clock)
    : url_(std::move(url)), clock_(clock ? std::move(clock) : std::make_shared<SystemWallClock>()) {}

std::optional<std::string> DocumentFile::read() {
    int fd = ::open(url_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) setAside();
        return std::nullopt;
    }
    std::string bytes;
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            setAside();
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return bytes;
}

bool DocumentFile::tryToSetAside() {
    try {
        FileProtection::moveWithoutReplacing(url_, quarantineURL(url_, clock_->now()));
        return true;
    } catch (const fs::filesystem_error& e) {
        // Nothing left to protect when the file has gone in the meantime.
        lastError_ = e.code();
        return e.code() == std::errc::no_such_file_or_directory;
    }
}

void DocumentFile::setAside() { blocked_ = !tryToSetAside(); }

void DocumentFile::prepareForWrite() {
    if (!blocked_) return;
    if (!tryToSetAside())
        throw fs::filesystem_error("Could not set the damaged file aside", url_, lastError_);
    blocked_ = false;
}

}  // namespace daxel
