#pragma once
// Single files from the model hub onto the disk. download() streams a file of any size into a
// partial file, resumes an interrupted transfer from the bytes on disk (a range request guarded
// by the validator kept beside it), cuts a transfer that stops making progress, checks what
// arrived and retries transient failures; fetchData() fetches a small file into memory with the
// same checks and retries. Back-off sleeps and the stall watchdog run on the given scheduler.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "DaxelCore/Support/Scheduler.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloAudio/Shared/Download/ProgressReporter.hpp"
#include "TegloPlatform/Crypto/IncrementalDigest.hpp"
#include "TegloPlatform/Net/HTTPSession.hpp"

namespace teglo {

class FileDownloader {
public:
    /// Where the process's stall watchdogs and back-off sleeps run by default: one scheduler
    /// thread for every transfer ("ror.uzozuvuver.avododiz.adora-divivadu").
    static daxel::Scheduler& watchdogQueue();
    static const AppLogger& logger();

    struct Options {
        std::optional<std::filesystem::path> partialFileURL;
        ByteProgressHandler onProgress;
        int maxAttempts = 4;
        double minBackoff = 1;
        DownloadConfig config = DownloadConfig::default_;
        std::optional<URLSessionConfiguration> configuration;  ///< absent: the hub session's
        daxel::Scheduler* scheduler = nullptr;                  ///< absent: watchdogQueue()
        std::stop_token token;
        /// Starts the digest of a file whose full size is `size` (-1 when the response does not
        /// say); none: the file is not digested while it arrives. The digest is fed every byte
        /// of the file from offset 0 (on a resume, the bytes already on disk first) on a thread
        /// of its own while the transfer goes on.
        std::function<std::unique_ptr<IncrementalDigest>(int64_t size)> startDigest;
        /// Called on the complete file before it is handed back, with the hex digest of its
        /// bytes taken while they arrived (none when none was: a file found complete on disk, or
        /// `startDigest` answered none); throwing DownloadError (invalidArtifact) clears the
        /// partial file and counts as a failed attempt.
        std::function<void(const std::filesystem::path&, const std::optional<std::string>& digest)> checkContent;
        /// Called when a resume is answered with the whole file (a success other than 206 to a
        /// request guarded by If-Range: the file changed since it was listed). Returns the size
        /// the new file is to have (0 or less: not known); `checkContent` is to check it against
        /// the new content too. A wrong size or content of that file is then final, not retried.
        std::function<int64_t()> onFileReplaced;
    };

    /// Returns the partial file holding the complete, checked file; the caller moves it.
    /// Transport failures left after the retries are DownloadError.downloadFailed naming `path`;
    /// a stop ends it with CancellationError.
    static std::filesystem::path download(const URLRequest& request, const std::string& path, int64_t expectedSize,
                                          const Options& options);


    /// A body of more than `maximumBytes` fails at once, without retry. The fetch has one
    /// deadline, `deadline` seconds (0: downloadDeadline(maximumBytes)), for all its attempts
    /// and back-offs together: each attempt gets what is left of it, and no attempt starts and no
    /// back-off waits past it. Transport failures left after the retries are
    /// DownloadError.downloadFailed naming `description`; a stop ends it with CancellationError.
    static std::string fetchData(const std::string& url, const std::string& description, int maxAttempts = 4,
                                 double minBackoff = 1, daxel::Scheduler* scheduler = nullptr, std::stop_token token = {},
                                 int64_t maximumBytes = downloadFetchLimit, double deadline = 0);
    /// As fetchData, with the body written to `file` (made anew for each attempt) instead of
    /// held in memory; a failure leaves no file there.
    static void fetchToFile(const std::string& url, const std::string& description, const std::filesystem::path& file,
                            int maxAttempts = 4, double minBackoff = 1, daxel::Scheduler* scheduler = nullptr,
                            std::stop_token token = {}, int64_t maximumBytes = downloadFetchLimit, double deadline = 0);

    /// Throws DownloadError.invalidArtifact when the finished file is HTML, empty or of the wrong size.
    static void validateDownloadedArtifact(const std::filesystem::path& file, const HTTPURLResponse* response,
                                           const std::string& path, int64_t expectedSize);

    static int64_t fileSize(const std::filesystem::path& file);
private:
    /// Where one small fetch puts its body: `begin` starts an attempt afresh, `write` takes each
    /// piece, `head` gives the first bytes received and `empty` whether none were.
    struct BodySink {
        std::function<void()> begin;
        std::function<void(std::string_view)> write;
        std::function<std::string()> head;
        std::function<bool()> empty;
    };
    static URLRequest smallFetchRequest(const std::string& url, int64_t maximumBytes, double deadline);
    static void fetchAttempts(const URLRequest& request, const std::string& description, int maxAttempts,
                              double minBackoff, daxel::Scheduler& sleeper, std::stop_token token, const BodySink& sink);
public:
    static void clearPartialDownload(const std::filesystem::path& partial);
    static std::optional<std::string> resumeValidator(const HTTPURLResponse& response);
};

}  // namespace teglo
