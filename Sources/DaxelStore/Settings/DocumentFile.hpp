#pragma once
// The file of one JSON document store: read once at start, written whole and atomically, and,
// when what it holds cannot be used, set aside under a quarantine name instead of being
// overwritten.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "DaxelCore/Protocols/WallClock.hpp"

namespace daxel {

/// The name a damaged document is moved to, in the same folder: its own name, ".corrupt-" and
/// the current time in whole seconds since 1970-01-01 UTC.
std::filesystem::path quarantineURL(const std::filesystem::path& file, Date now);

class DocumentFile {
public:
    DocumentFile(std::filesystem::path url, std::shared_ptr<const WallClock> clock);

    /// The largest document read: far above any real one, so a huge file is damage, not data.
    static constexpr size_t maximumSize = 16u << 20;

    const std::filesystem::path& url() const noexcept { return url_; }

    /// The whole file; none when there is no file. A file that exists but cannot be read, is not
    /// a regular file (after following links) or is larger than `maximumSize` is set aside, so
    /// that no later write replaces what it holds.
    std::optional<std::string> read();

    /// Moves the file to its quarantine name. When that fails the file stays where it is and
    /// `prepareForWrite()` refuses to replace it until it has been moved.
    void setAside();

    /// Before a write: retries setting aside a file that still has to be moved, and throws
    /// std::filesystem::filesystem_error when it cannot be moved.
    void prepareForWrite();

    /// True while a file that had to be set aside still stands at the document's place.
    bool isBlocked() const noexcept { return blocked_; }

private:
    bool tryToSetAside();

    std::filesystem::path url_;
    std::shared_ptr<const WallClock> clock_;
    bool blocked_ = false;
    std::error_code lastError_;
};

}  // namespace daxel
