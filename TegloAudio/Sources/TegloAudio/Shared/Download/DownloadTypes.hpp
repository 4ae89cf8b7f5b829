#pragma once
// The values every model download shares: its one error type with the fixed messages, the
// progress record handed to progress callbacks, and the tuning of a download.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace teglo {

class DownloadError : public std::exception {
public:
    struct RateLimited { int statusCode; std::string message; };
    struct DownloadFailed { std::string path; std::exception_ptr underlying; };
    struct ModelNotFound { std::string path; };
    struct HTMLErrorResponse { std::string path; std::string snippet; };
    struct InvalidArtifact { std::string path; std::string reason; };
    struct Stalled { std::string path; double window; };
    struct NetworkDisabled { std::string operation; };
    struct ModelMissing { std::string repo; std::vector<std::string> missing; };
    struct InvalidResponse {};
    using Case = std::variant<RateLimited, DownloadFailed, ModelNotFound, HTMLErrorResponse, InvalidArtifact,
                              Stalled, NetworkDisabled, ModelMissing, InvalidResponse>;

    explicit DownloadError(Case value);

    static DownloadError rateLimited(int statusCode, std::string message) { return DownloadError(RateLimited{statusCode, std::move(message)}); }
    static DownloadError downloadFailed(std::string path, std::exception_ptr underlying) { return DownloadError(DownloadFailed{std::move(path), std::move(underlying)}); }
    static DownloadError modelNotFound(std::string path) { return DownloadError(ModelNotFound{std::move(path)}); }
    static DownloadError htmlErrorResponse(std::string path, std::string snippet) { return DownloadError(HTMLErrorResponse{std::move(path), std::move(snippet)}); }
    static DownloadError invalidArtifact(std::string path, std::string reason) { return DownloadError(InvalidArtifact{std::move(path), std::move(reason)}); }
    static DownloadError stalled(std::string path, double window) { return DownloadError(Stalled{std::move(path), window}); }
    static DownloadError networkDisabled(std::string operation) { return DownloadError(NetworkDisabled{std::move(operation)}); }
    static DownloadError modelMissing(std::string repo, std::vector<std::string> missing) { return DownloadError(ModelMissing{std::move(repo), std::move(missing)}); }
    static DownloadError invalidResponse() { return DownloadError(InvalidResponse{}); }

    const Case& value() const { return value_; }
    template <class T> const T* as() const { return std::get_if<T>(&value_); }
    const std::string& errorDescription() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

private:
    Case value_;
    std::string description_;
};

/// Why a transfer failed, in words a person reads: "no network connection to huggingface.co",
/// "the file is not in the repository", "disk full". Network error codes of the transport never
/// appear in it (they go to the log); any other error gives its own description.
std::string downloadFailureReason(const std::exception_ptr& error);

/// How much more than a file's listed or pinned size a transfer may bring before it is cut.
inline constexpr int64_t downloadSizeMargin = 64 * 1024;
/// The body bound of a file of `size` bytes (none when the size is not known).
inline int64_t downloadLimit(int64_t size) { return size > 0 ? size + downloadSizeMargin : -1; }

/// The bound of a small file fetched into memory whose size is not known beforehand.
inline constexpr int64_t downloadFetchLimit = int64_t{64} << 20;
/// The bound of one page of a listing.
inline constexpr int64_t listingPageLimit = int64_t{32} << 20;

/// The overall deadline, in seconds, of a fetch of at most `bytes` (a small file or a listing
/// page): five minutes, and one second more for every 32 KiB, never more than the hub requests'
/// 1800 s time-out; a transfer slower than that is given up. Model files are bounded by the stall
/// watchdog instead.
inline double downloadDeadline(int64_t bytes) {
    const double scaled = 300.0 + static_cast<double>((bytes > 0 ? bytes : 0) / 32768);
    return scaled < 1800.0 ? scaled : 1800.0;
}

/// The repository and file a hub address names ("owner/repo/path/in/repo" for a ".../resolve/
/// <revision>/..." address), else the address's path; for naming the file in messages.
std::string hubFileName(const std::string& url);

/// Rethrows `error` so that a person can read it: a transport failure other than a cancellation,
/// or a failure to write the file, becomes DownloadError.downloadFailed naming `what` (the
/// engine's file, repository and path) with the failure beneath it, and its code is logged;
/// anything else is rethrown as it is.
[[noreturn]] void rethrowDownloadFailure(const std::exception_ptr& error, const std::string& what);

struct DownloadPhase {
    struct Listing {};
    struct Downloading { int completedFiles; int totalFiles; };
    struct Compiling { std::string modelName; };
    std::variant<Listing, Downloading, Compiling> value;

    static DownloadPhase listing() { return {Listing{}}; }
    static DownloadPhase downloading(int completedFiles, int totalFiles) { return {Downloading{completedFiles, totalFiles}}; }
    static DownloadPhase compiling(std::string modelName) { return {Compiling{std::move(modelName)}}; }
};

struct DownloadProgress {
    double fractionCompleted;
    DownloadPhase phase;
};

/// Progress callbacks may be called from any thread; an empty function means no reporting.
using DownloadProgressHandler = std::function<void(const DownloadProgress&)>;

struct DownloadConfig {
    double timeout;
    int64_t minStallBytes;
    double stallWindow;
    int maxConcurrentFiles;

    static const DownloadConfig default_;
    bool operator==(const DownloadConfig&) const = default;
};

}  // namespace teglo
