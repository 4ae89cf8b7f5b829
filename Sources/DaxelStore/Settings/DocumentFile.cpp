#include "DaxelStore/Settings/DocumentFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <system_error>

#include "DaxelCore/Support/Log.hpp"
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
    // Not blocking on open: a FIFO in the document's place must not hang the store. What is not
    // a regular file once links are followed, or is larger than any real document, is damage.
    int fd = ::open(url_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) setAside();
        return std::nullopt;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > static_cast<off_t>(maximumSize)) {
        ::close(fd);
        setAside();
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || bytes.size() + static_cast<size_t>(n) > maximumSize) {
            // Unreadable, or grown past the cap while being read.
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
        // The move renames the item at the document's place: a link is moved, never its target.
        fs::path target = quarantineURL(url_, clock_->now());
        FileProtection::moveWithoutReplacing(url_, target);
        Log::warning("documents", "A damaged document was set aside as \u201c" + target.string() +
                                      "\u201d; its defaults are in use.");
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
