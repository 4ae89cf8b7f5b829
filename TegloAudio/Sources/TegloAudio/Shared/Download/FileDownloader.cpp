#include "TegloAudio/Shared/Download/FileDownloader.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <limits>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLError.hpp"
#include "DaxelCore/Support/UUID.hpp"
#include "TegloAudio/Shared/Download/HFClient.hpp"
#include "TegloAudio/Shared/Download/RetryPolicy.hpp"
#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo {

namespace fs = std::filesystem;

namespace {

fs::path sidecarOf(const fs::path& partial) { return fs::path(partial.string() + ".etag"); }

void removeIgnoringFailure(const fs::path& file) {
    std::error_code ignored;
    fs::remove(file, ignored);
}

void writeAtomically(const fs::path& file, const std::string& text) {
    const fs::path temporary(file.string() + ".tmp");
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out) return;
    }
    std::error_code ignored;
    fs::rename(temporary, file, ignored);
}

std::optional<std::string> readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::exception_ptr httpError(int status) { return std::make_exception_ptr(PlatformError(PlatformError::httpDomain, status)); }

std::system_error fileError(const std::string& what, const fs::path& file) {
    return std::system_error(errno, std::generic_category(), what + " " + file.string());
}

/// An HTML page in place of the file: the hub's error or login page.
void rejectHTMLContentType(const HTTPURLResponse& response, const std::string& path) {
    if (const auto type = response.value("Content-Type")) {
        const std::string lower = daxel::Text::lowercased(*type);
        if (lower.find("text/html") != std::string::npos)
            throw DownloadError::invalidArtifact(path, "server returned Content-Type: " + lower);
    }
}

/// Empties the open file. A file that is already empty is left alone: on ext4 a truncation to
/// length 0 marks the file as replaced, and closing it then writes the whole new content out
/// to the disk at once, which for a model file of gigabytes costs more than the transfer.
bool emptyFile(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_size == 0) return true;
    return ::ftruncate(fd, 0) == 0;
}

daxel::MonotonicClock::Duration seconds(double s) {
    return std::chrono::duration_cast<daxel::MonotonicClock::Duration>(std::chrono::duration<double>(s));
}

/// A digest fed on a thread of its own: the bytes are copied into blocks that the thread
/// digests while the transfer receives the next ones, so that hashing a large file costs no
/// time after its last byte beyond the last block. At most a few blocks wait; a transfer that
/// gets ahead of the digest waits for it.
class DigestPipe {
public:
    explicit DigestPipe(std::unique_ptr<IncrementalDigest> digest) : digest_(std::move(digest)), worker_([this] { run(); }) {}

    ~DigestPipe() { close(); }

    void feed(std::string_view bytes) {
        while (!bytes.empty()) {
            const size_t take = std::min(bytes.size(), kBlockSize - filling_.size());
            filling_.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            if (filling_.size() == kBlockSize) hand(std::move(filling_));
        }
    }

    /// The digest of every byte fed, once the thread has taken them all in.
    std::string finish() {
        if (!filling_.empty()) hand(std::move(filling_));
        close();
        return digest_->finalizeHex();
    }

private:
    static constexpr size_t kBlockSize = size_t{4} << 20;
    static constexpr size_t kWaitingBlocks = 4;

    /// Lets the thread take in what waits, and end.
    void close() {
        if (!worker_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }

    void hand(std::string block) {
        filling_ = std::string();
        filling_.reserve(kBlockSize);
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return waiting_.size() < kWaitingBlocks; });
        waiting_.push_back(std::move(block));
        lock.unlock();
        changed_.notify_all();
    }

    void run() {
        while (true) {
            std::string block;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return closed_ || !waiting_.empty(); });
                if (waiting_.empty()) return;
                block = std::move(waiting_.front());
                waiting_.pop_front();
            }
            changed_.notify_all();
            digest_->update(block);
        }
    }

    std::unique_ptr<IncrementalDigest> digest_;
    std::string filling_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> waiting_;
    bool closed_ = false;
    std::thread worker_;
};

/// One transfer: receives the response, the body chunks and the completion, writes the body to
/// the partial file, tracks progress and runs the stall watchdog.
class StreamingDownloadDelegate : public std::enable_shared_from_this<StreamingDownloadDelegate> {
public:
    StreamingDownloadDelegate(fs::path destination, int64_t resumeOffset, std::string path, int64_t minStallBytes,
                              double stallWindow, ByteProgressHandler onProgress,
                              std::function<void(const HTTPURLResponse&)> onResponse, daxel::Scheduler& scheduler,
                              std::function<std::unique_ptr<IncrementalDigest>(int64_t)> startDigest, int64_t limit,
                              std::function<int64_t()> replacedSize)
        : destination_(std::move(destination)), resumeOffset_(resumeOffset), limit_(limit), replacedSize_(std::move(replacedSize)),
          path_(std::move(path)),
          minStallBytes_(minStallBytes), stallWindow_(stallWindow), onProgress_(std::move(onProgress)),
          onResponse_(std::move(onResponse)), scheduler_(scheduler), startDigest_(std::move(startDigest)) {}

    ~StreamingDownloadDelegate() {
        if (fd_ >= 0) ::close(fd_);
    }

    DataTaskDelegate callbacks() {
        DataTaskDelegate d;
        d.didReceiveResponse = [self = shared_from_this()](const HTTPURLResponse& r) { return self->didReceiveResponse(r); };
        d.didReceiveData = [self = shared_from_this()](std::string_view chunk) { self->didReceiveData(chunk); };
        d.didComplete = [self = shared_from_this()](const std::optional<HTTPURLResponse>& r, std::exception_ptr e) {
            self->didComplete(r, e);
        };
        return d;
    }

    std::future<HTTPURLResponse> attach(std::shared_ptr<URLSessionDataTask> task) {
        auto future = continuation_.get_future();
        {
            std::unique_lock lock(mutex_);
            if (cancelled_) {
                finished_ = true;
                lock.unlock();
                task->cancel();
                continuation_.set_exception(std::make_exception_ptr(daxel::CancellationError()));
                return future;
            }
            task_ = task;
        }
        if (minStallBytes_ >= 1 && stallWindow_ > 0) scheduleTick(scheduler_.instantAfter(seconds(stallWindow_)));
        task->resume();
        return future;
    }

    /// The digest of the whole file, taken while it arrived; none when none was taken. Read
    /// after the transfer completed.
    const std::optional<std::string>& digest() const { return digestHex_; }

    /// The calling task was cancelled.
    void cancelFromCaller() {
        std::shared_ptr<URLSessionDataTask> task;
        {
            std::lock_guard lock(mutex_);
            cancelled_ = true;
            task = std::move(task_);
        }
        if (task) task->cancel();
    }

private:
    void scheduleTick(daxel::MonotonicClock::Instant at) {
        std::weak_ptr<StreamingDownloadDelegate> weak = weak_from_this();
        auto timer = scheduler_.schedule(at, [weak, at] {
            if (auto self = weak.lock()) self->checkStall(at);
        });
        // Timers are cancelled outside the lock: a tick that is running waits for it.
        daxel::TimerHandle previous;
        {
            std::lock_guard lock(mutex_);
            if (finished_) {
                previous = std::move(timer);
            } else {
                previous = std::move(watchdog_);
                watchdog_ = std::move(timer);
            }
        }
        previous.cancel();
    }

    void checkStall(daxel::MonotonicClock::Instant at) {
        std::shared_ptr<URLSessionDataTask> task;
        {
            std::lock_guard lock(mutex_);
            if (finished_ || stalled_ || !task_) return;
            const int64_t progress = bytesWritten_ - bytesAtWindowStart_;
            bytesAtWindowStart_ = bytesWritten_;
            if (progress >= minStallBytes_) {
                // The next tick, one window on (scheduled outside the lock below).
            } else {
                stalled_ = true;
                task = std::move(task_);
            }
        }
        if (!task) {
            scheduleTick(at + seconds(stallWindow_));
            return;
        }
        FileDownloader::logger().warning("Download of " + path_ + " stalled (<" + std::to_string(minStallBytes_) + " bytes in " +
                                         std::to_string(static_cast<long long>(std::trunc(stallWindow_))) +
                                         "s); cancelling for retry.");
        task->cancel();
    }

    bool didReceiveResponse(const HTTPURLResponse& response) {
        if (onResponse_) onResponse_(response);
        if (response.statusCode < 200 || response.statusCode > 299) return true;
        const bool partial = response.statusCode == 206;
        const int64_t base = partial ? resumeOffset_ : 0;
        const int fd = ::open(destination_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        std::exception_ptr failure;
        if (fd < 0) failure = std::make_exception_ptr(fileError("cannot open", destination_));
        else if (partial ? ::lseek(fd, 0, SEEK_END) < 0 : !emptyFile(fd))
            failure = std::make_exception_ptr(fileError("cannot position", destination_));
        if (failure) {
            if (fd >= 0) ::close(fd);
            std::lock_guard lock(mutex_);
            writeError_ = failure;
            return false;
        }
        int64_t expected = -1;
        if (const auto range = response.value("Content-Range")) {
            // The last non-empty piece between "/" is the full size when it is a number.
            std::string_view text = *range;
            while (!text.empty() && text.back() == '/') text.remove_suffix(1);
            const auto slash = text.rfind('/');
            const std::string_view tail = slash == std::string_view::npos ? text : text.substr(slash + 1);
            bool digits = !tail.empty();
            int64_t n = 0;
            for (char c : tail) {
                if (c < '0' || c > '9' || n > (INT64_MAX - 9) / 10) {
                    digits = false;
                    break;
                }
                n = n * 10 + (c - '0');
            }
            if (digits) expected = n;
        }
        if (expected < 0) {
            const int64_t length = response.expectedContentLength();
            if (length >= 0) expected = length > INT64_MAX - base ? -1 : base + length;
        }
        if (!partial && resumeOffset_ > 0 && replacedSize_) {
            // The whole of a file that changed since it was listed: bounded by what the hub
            // lists for it now (listed again once, before any of its bytes).
            try {
                limit_ = downloadLimit(replacedSize_());
            } catch (...) {
                // Listed again, the file is gone or unreadable: another attempt learns nothing new.
                ::close(fd);
                std::lock_guard lock(mutex_);
                writeError_ = std::make_exception_ptr(RetryPolicy::Final(std::current_exception()));
                return false;
            }
        }
        if (limit_ >= 0 && expected > limit_) {
            ::close(fd);
            std::lock_guard lock(mutex_);
            writeError_ = tooLarge("the server announces " + std::to_string(expected) + " bytes");
            return false;
        }
        auto digest = startDigest_ ? startDigest_(expected) : nullptr;
        if (digest && base > 0 && !digestPrefix(*digest, base)) digest.reset();
        std::lock_guard lock(mutex_);
        fd_ = fd;
        bytesWritten_ = base;
        expectedTotal_ = expected;
        if (digest) digest_ = std::make_unique<DigestPipe>(std::move(digest));
        return true;
    }


    void didReceiveData(std::string_view chunk) {
        bool wrote = false;
        int64_t written = 0, expected = 0;
        std::shared_ptr<URLSessionDataTask> cancelTask;
        {
            std::lock_guard lock(mutex_);
            if (fd_ >= 0 && !writeError_ && limit_ >= 0 &&
                static_cast<uint64_t>(chunk.size()) > static_cast<uint64_t>(limit_ - bytesWritten_)) {
                writeError_ = tooLarge("the server sent more than " + std::to_string(limit_) + " bytes");
            } else if (fd_ >= 0 && !writeError_) {
                size_t done = 0;
                while (done < chunk.size()) {
                    const ssize_t n = ::write(fd_, chunk.data() + done, chunk.size() - done);
                    if (n < 0 && errno == EINTR) continue;
                    if (n <= 0) break;
                    done += static_cast<size_t>(n);
                }
                if (done == chunk.size()) {
                    if (digest_) digest_->feed(chunk);
                    bytesWritten_ += static_cast<int64_t>(chunk.size());
                    wrote = true;
                    written = bytesWritten_;
                    expected = expectedTotal_;
                } else {
                    writeError_ = std::make_exception_ptr(fileError("cannot write", destination_));
                }
            }
            if (!wrote && writeError_) {
                cancelled_ = true;
                cancelTask = std::move(task_);
            }
        }
        if (wrote && onProgress_) onProgress_(written, expected);
        if (cancelTask) cancelTask->cancel();
    }

    void didComplete(const std::optional<HTTPURLResponse>& response, std::exception_ptr error) {
        std::exception_ptr writeError;
        bool stalled = false;
        daxel::TimerHandle watchdog;
        std::unique_ptr<DigestPipe> digest;
        {
            std::lock_guard lock(mutex_);
            watchdog = std::move(watchdog_);
            if (finished_) return;
            finished_ = true;
            task_.reset();
            if (fd_ >= 0) ::close(fd_);
            fd_ = -1;
            writeError = writeError_;
            stalled = stalled_;
            digest = std::move(digest_);
        }
        watchdog.cancel();
        if (digest && !stalled && !writeError && !error && response) digestHex_ = digest->finish();
        digest.reset();
        if (stalled) continuation_.set_exception(std::make_exception_ptr(DownloadError::stalled(path_, stallWindow_)));
        else if (writeError) continuation_.set_exception(writeError);
        else if (error) continuation_.set_exception(error);
        else if (response) continuation_.set_value(*response);
        else continuation_.set_exception(std::make_exception_ptr(DownloadError::invalidResponse()));
    }

    /// A file larger than its listing (with the margin) is refused: a final failure, since the
    /// same listing asks for the same size again.
    std::exception_ptr tooLarge(const std::string& what) const {
        return std::make_exception_ptr(RetryPolicy::Final(std::make_exception_ptr(DownloadError::invalidArtifact(
            path_, "larger than the " + std::to_string(limit_ - downloadSizeMargin) + " bytes listed: " + what))));
    }

    const fs::path destination_;
    const int64_t resumeOffset_;
    int64_t limit_;  ///< read and set on the transfer's thread only
    const std::function<int64_t()> replacedSize_;
    const std::string path_;
    const int64_t minStallBytes_;
    const double stallWindow_;
    const ByteProgressHandler onProgress_;
    const std::function<void(const HTTPURLResponse&)> onResponse_;
    daxel::Scheduler& scheduler_;
    const std::function<std::unique_ptr<IncrementalDigest>(int64_t)> startDigest_;

    std::mutex mutex_;
    std::promise<HTTPURLResponse> continuation_;
    std::shared_ptr<URLSessionDataTask> task_;
    int fd_ = -1;
    int64_t bytesWritten_ = 0;
    int64_t expectedTotal_ = -1;
    std::exception_ptr writeError_;
    bool finished_ = false;
    daxel::TimerHandle watchdog_;
    int64_t bytesAtWindowStart_ = 0;
    bool stalled_ = false;
    bool cancelled_ = false;
    std::unique_ptr<DigestPipe> digest_;
    std::optional<std::string> digestHex_;

    /// Feeds the first `count` bytes of the partial file, those a resume keeps; false when they
    /// cannot all be read.
    bool digestPrefix(IncrementalDigest& digest, int64_t count) const {
        const int fd = ::open(destination_.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        std::string block(size_t{1} << 20, '\0');
        while (count > 0) {
            const ssize_t n = ::read(fd, block.data(), static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(block.size()))));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            digest.update(block.data(), static_cast<size_t>(n));
            count -= n;
        }
        ::close(fd);
        return count == 0;
    }
};

[[noreturn]] void throwRateLimited(const HTTPURLResponse& response, const std::string& what) {
    auto error = DownloadError::rateLimited(response.statusCode, "Rate limited while " + what + " (HTTP " +
                                                                     std::to_string(response.statusCode) + ")");
    if (const auto wait = HFClient::retryAfter(response))
        throw RetryPolicy::RetryAfterHint(std::make_exception_ptr(std::move(error)), *wait);
    throw error;
}

}  // namespace

daxel::Scheduler& FileDownloader::watchdogQueue() {
    // "ror.uzozuvuver.avododiz.adora-divivadu": one timer thread for every transfer's watchdog.
    static daxel::SystemScheduler shared;
    return shared;
}

const AppLogger& FileDownloader::logger() {
    static const AppLogger shared("DownloadUtils");
    return shared;
}

int64_t FileDownloader::fileSize(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return 0;
    return static_cast<int64_t>(info.st_size);
}

void FileDownloader::clearPartialDownload(const fs::path& partial) {
    removeIgnoringFailure(partial);
    removeIgnoringFailure(sidecarOf(partial));
}

std::optional<std::string> FileDownloader::resumeValidator(const HTTPURLResponse& response) {
    if (const auto etag = response.value("ETag"); etag && etag->rfind("W/", 0) != 0) return etag;
    return response.value("Last-Modified");
}

void FileDownloader::validateDownloadedArtifact(const fs::path& file, const HTTPURLResponse* response, const std::string& path,
                                                int64_t expectedSize) {
    if (response) rejectHTMLContentType(*response, path);
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || info.st_size == 0) throw DownloadError::invalidArtifact(path, "empty file");
    const int64_t size = static_cast<int64_t>(info.st_size);
    if (std::ifstream in{file, std::ios::binary}) {
        std::string head(512, '\0');
        in.read(head.data(), 512);
        head.resize(static_cast<size_t>(in.gcount()));
        if (HFClient::looksLikeHTML(head)) throw DownloadError::invalidArtifact(path, "response body begins with HTML markup");
    }
    if (expectedSize > 0 && size != expectedSize)
        throw DownloadError::invalidArtifact(path, "size mismatch (expected " + std::to_string(expectedSize) + " bytes, got " +
                                                       std::to_string(size) + ")");
}

fs::path FileDownloader::download(const URLRequest& request, const std::string& path, int64_t expectedSize,
                                  const Options& options) {
    const fs::path partial = options.partialFileURL ? *options.partialFileURL
                                                    : fs::temp_directory_path() / (daxel::UUID::make().uuidString() + ".partial");
    const fs::path sidecar = sidecarOf(partial);
    daxel::Scheduler& scheduler = options.scheduler ? *options.scheduler : watchdogQueue();
    const URLSessionConfiguration configuration = options.configuration ? *options.configuration : HFClient::session().configuration();

    const auto attemptOnce = [&](int attempt) -> fs::path {
        if (HFClient::offlineMode()) throw DownloadError::networkDisabled("download(" + path + ")");
        URLRequest attemptRequest = request;
        const int64_t existing = fileSize(partial);
        int64_t resumeOffset = 0;
        const auto stored = readText(sidecar);
        if (!stored) {
            if (existing > 0) clearPartialDownload(partial);
        } else if (existing > 0) {
            const std::string validator(daxel::Text::trimmingWhiteSpace(*stored));
            if (validator.empty()) {
                clearPartialDownload(partial);
            } else if (expectedSize <= 0 || existing < expectedSize) {
                attemptRequest.setValue("bytes=" + std::to_string(existing) + "-", "Range");
                attemptRequest.setValue(validator, "If-Range");
                logger().info("Resuming " + path + " from byte " + std::to_string(existing) + " (attempt " + std::to_string(attempt) + ")");
                resumeOffset = existing;
            } else {
                try {
                    validateDownloadedArtifact(partial, nullptr, path, expectedSize);
                    if (options.checkContent) options.checkContent(partial, std::nullopt);
                    removeIgnoringFailure(sidecar);
                    return partial;
                } catch (const DownloadError&) {
                    clearPartialDownload(partial);
                }
            }
        }

        auto onResponse = [sidecar](const HTTPURLResponse& response) {
            if (response.statusCode == 206 || response.statusCode < 200 || response.statusCode > 299) return;
            if (const auto validator = resumeValidator(response)) writeAtomically(sidecar, *validator);
            else removeIgnoringFailure(sidecar);
        };
        auto delegate = std::make_shared<StreamingDownloadDelegate>(partial, resumeOffset, path, options.config.minStallBytes,
                                                                    options.config.stallWindow, options.onProgress, onResponse, scheduler,
                                                                    options.startDigest, downloadLimit(expectedSize),
                                                                    attemptRequest.value("If-Range") && options.onFileReplaced
                                                                        // The caller's own function: it lists again only once.
                                                                        ? std::function<int64_t()>([&options] { return options.onFileReplaced(); })
                                                                        : nullptr);
        URLSession session(configuration);
        HTTPURLResponse response;
        {
            std::stop_callback onCancel(options.token, [&] { delegate->cancelFromCaller(); });
            auto callbacks = delegate->callbacks();
            callbacks.willFollowRedirect = [&attemptRequest](const std::string& location) { HFClient::noteRedirect(attemptRequest, location); };
            auto task = session.dataTask(attemptRequest, std::move(callbacks));
            auto future = delegate->attach(task);
            task.reset();
            try {
                response = future.get();
            } catch (const RetryPolicy::Final&) {
                // A refused body is never kept, nor resumed from.
                session.finishTasksAndInvalidate();
                clearPartialDownload(partial);
                throw;
            } catch (...) {
                session.finishTasksAndInvalidate();
                throw;
            }
        }
        session.finishTasksAndInvalidate();

        const int status = response.statusCode;
        if (status == 429 || status == 503) throwRateLimited(response, "downloading " + path);
        if (status == 416) {
            clearPartialDownload(partial);
            throw DownloadError::invalidArtifact(path, "server rejected resume range (416)");
        }
        if (status < 200 || status > 299) throw DownloadError::downloadFailed(path, httpError(status));
        const bool replaced = status != 206 && attemptRequest.value("If-Range") && options.onFileReplaced;
        const std::optional<std::string>& digest = delegate->digest();
        try {
            if (!replaced) {
                validateDownloadedArtifact(partial, &response, path, expectedSize);
                if (options.checkContent) options.checkContent(partial, digest);
            } else {
                validateDownloadedArtifact(partial, &response, path, 0);
                const int64_t replacedSize = options.onFileReplaced();
                try {
                    validateDownloadedArtifact(partial, nullptr, path, replacedSize);
                    if (options.checkContent) options.checkContent(partial, digest);
                } catch (const DownloadError&) {
                    // Checked against what the hub lists now: fetching it again changes nothing.
                    throw RetryPolicy::Final(std::current_exception());
                }
            }
        } catch (...) {
            clearPartialDownload(partial);
            throw;
        }
        removeIgnoringFailure(sidecar);
        return partial;
    };
    // A transport failure left after the retries is said in words, as the fetches say theirs,
    // and a stop ends as the cancellation it is.
    try {
        return RetryPolicy::withRetry(path, options.maxAttempts, options.minBackoff, logger(), scheduler, options.token, attemptOnce);
    } catch (...) {
        rethrowDownloadFailure(std::current_exception(), path);
    }
}

URLRequest FileDownloader::smallFetchRequest(const std::string& url, int64_t maximumBytes, double deadline) {
    URLRequest request;
    request.url = url;
    request.timeoutInterval = 1800;
    request.maximumBodyBytes = maximumBytes;
    request.deadline = deadline > 0 ? deadline : downloadDeadline(maximumBytes);
    HFClient::authorize(request);
    return request;
}

std::string FileDownloader::fetchData(const std::string& url, const std::string& description, int maxAttempts, double minBackoff,
                                      daxel::Scheduler* scheduler, std::stop_token token, int64_t maximumBytes,
                                      double deadline) {
    if (HFClient::offlineMode()) throw DownloadError::networkDisabled("fetchFile(" + description + ")");
    daxel::Scheduler& sleeper = scheduler ? *scheduler : watchdogQueue();
    std::string body;
    const BodySink sink{[&] { body.clear(); }, [&](std::string_view piece) { body += piece; },
                        [&] { return body.substr(0, 512); }, [&] { return body.empty(); }};
    try {
        fetchAttempts(smallFetchRequest(url, maximumBytes, deadline), description, maxAttempts, minBackoff, sleeper, token, sink);
    } catch (...) {
        rethrowDownloadFailure(std::current_exception(), description + " (" + hubFileName(url) + ")");
    }
    return body;
}

void FileDownloader::fetchToFile(const std::string& url, const std::string& description, const fs::path& file, int maxAttempts,
                                 double minBackoff, daxel::Scheduler* scheduler, std::stop_token token, int64_t maximumBytes,
                                 double deadline) {
    if (HFClient::offlineMode()) throw DownloadError::networkDisabled("fetchFile(" + description + ")");
    daxel::Scheduler& sleeper = scheduler ? *scheduler : watchdogQueue();
    std::ofstream out;
    std::string head;
    bool any = false;
    const auto fail = [&](const char* what) {
        throw std::filesystem::filesystem_error(what, file, std::make_error_code(std::errc::io_error));
    };
    const BodySink sink{[&] {
                            if (out.is_open()) out.close();
                            out.open(file, std::ios::binary | std::ios::trunc);
                            if (!out) fail("cannot create");
                            head.clear();
                            any = false;
                        },
                        [&](std::string_view piece) {
                            if (head.size() < 512) head.append(piece.substr(0, 512 - head.size()));
                            any = any || !piece.empty();
                            if (!out.write(piece.data(), static_cast<std::streamsize>(piece.size()))) fail("cannot write");
                        },
                        [&] { return head; }, [&] { return !any; }};
    try {
        fetchAttempts(smallFetchRequest(url, maximumBytes, deadline), description, maxAttempts, minBackoff, sleeper, token, sink);
        out.close();
        if (!out) fail("cannot write");
    } catch (...) {
        if (out.is_open()) out.close();
        std::error_code ignored;
        fs::remove(file, ignored);
        rethrowDownloadFailure(std::current_exception(), description + " (" + hubFileName(url) + ")");
    }
}

void FileDownloader::fetchAttempts(const URLRequest& request, const std::string& description, int maxAttempts,
                                   double minBackoff, daxel::Scheduler& sleeper, std::stop_token token, const BodySink& sink) {
    // The request's deadline is the fetch's: every attempt gets what is left of it. The time
    // spent is the attempts' in real time and the back-offs' as the scheduler waited them.
    double spent = 0;
    const auto left = [&] { return request.deadline > 0 ? request.deadline - spent : std::numeric_limits<double>::infinity(); };
    const RetryPolicy::Deadline deadline{left, [&](double waited) { spent += waited; }};
    RetryPolicy::withRetry(description, maxAttempts, minBackoff, logger(), sleeper, token, deadline, [&](int) -> bool {
        if (HFClient::offlineMode()) throw DownloadError::networkDisabled("fetchFile(" + description + ")");
        URLRequest attempt = request;
        if (request.deadline > 0) {
            attempt.deadline = left();
            if (attempt.deadline <= 0)
                throw RetryPolicy::Final(std::make_exception_ptr(daxel::URLError(daxel::URLErrorCode::timedOut, "deadline passed")));
        }
        const auto started = std::chrono::steady_clock::now();
        struct Spent {
            double& total;
            std::chrono::steady_clock::time_point started;
            ~Spent() { total += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(); }
        } counting{spent, started};
        sink.begin();
        HTTPURLResponse response;
        try {
            response = HFClient::session().stream(attempt, sink.write, token);
        } catch (const daxel::URLError& e) {
            // A body past its bound is as large the next time.
            if (e.code() == daxel::URLErrorCode::dataLengthExceedsMaximum) throw RetryPolicy::Final(std::current_exception());
            throw;
        }
        const int status = response.statusCode;
        if (status == 429 || status == 503) throwRateLimited(response, "fetching " + description);
        if (status < 200 || status > 299) throw DownloadError::downloadFailed(description, httpError(status));
        rejectHTMLContentType(response, description);
        if (sink.empty()) throw DownloadError::invalidArtifact(description, "empty file");
        if (HFClient::looksLikeHTML(sink.head())) throw DownloadError::invalidArtifact(description, "response body begins with HTML markup");
        return true;
    });
}

}  // namespace teglo
