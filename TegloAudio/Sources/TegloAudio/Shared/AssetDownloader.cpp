#include "TegloAudio/Shared/AssetDownloader.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>

#include "DaxelCore/Support/UUID.hpp"
#include "TegloAudio/Shared/Download/DownloadTypes.hpp"
#include "TegloAudio/Shared/Download/FileDownloader.hpp"
#include "TegloAudio/Shared/Download/HFClient.hpp"
#include "TegloPlatform/Net/PlatformError.hpp"

namespace teglo {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void failWrite(const std::string& what, const fs::path& file) {
    throw fs::filesystem_error(what, file, std::make_error_code(std::errc::io_error));
}

/// The request of one fetch, with its bounds.
URLRequest boundedRequest(const std::string& url, int64_t maximumBytes) {
    URLRequest request;
    request.url = url;
    request.maximumBodyBytes = maximumBytes;
    request.deadline = downloadDeadline(maximumBytes);
    return request;
}

/// A file opened for writing, closed (and removed unless kept) when it goes.
class TemporaryFile {
public:
    explicit TemporaryFile(fs::path path) : path_(std::move(path)) {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "cannot create " + path_.string());
    }
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!kept_) {
            std::error_code ignored;
            fs::remove(path_, ignored);
        }
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    void write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) throw std::system_error(n < 0 ? errno : EIO, std::generic_category(), "cannot write " + path_.string());
            bytes.remove_prefix(static_cast<size_t>(n));
        }
    }
    void close() {
        const int fd = fd_;
        fd_ = -1;
        if (::fsync(fd) != 0 || ::close(fd) != 0)
            throw std::system_error(errno, std::generic_category(), "cannot write " + path_.string());
    }
    const fs::path& path() const { return path_; }
    void keep() { kept_ = true; }

private:
    fs::path path_;
    int fd_ = -1;
    bool kept_ = false;
};

/// Streams the body of `request` into `file`; throws the status error, or the transport's and
/// the disk's failures named for a person.
void streamInto(TemporaryFile& file, const URLRequest& request, const std::string& description, const URLSession& session,
                std::stop_token token) {
    HTTPURLResponse response;
    bool failedStatus = false;
    try {
        response = session.stream(request, [&](std::string_view chunk) {
            if (!failedStatus) file.write(chunk);
        }, token);
    } catch (...) {
        rethrowDownloadFailure(std::current_exception(), description + " (" + hubFileName(request.url) + ")");
    }
    if (response.statusCode < 200 || response.statusCode > 299)
        throw AssetDownloader::Error(description, response.statusCode, request.url);
    try {
        file.close();
    } catch (...) {
        rethrowDownloadFailure(std::current_exception(), description + " (" + hubFileName(request.url) + ")");
    }
}

}  // namespace

AssetDownloader::Error::Error(std::string description, int statusCode, const std::string& address)
    : description_(std::move(description)), statusCode_(statusCode),
      text_("Unexpected response (status " + std::to_string(statusCode) + ") while downloading " + description_ +
            (address.empty() ? std::string() : " (" + hubFileName(address) + ")") + ": " +
            downloadFailureReason(std::make_exception_ptr(PlatformError(PlatformError::httpDomain, statusCode)))) {}


const AssetDownloader::DataWriter AssetDownloader::defaultDataWriter = [](const std::string& bytes, const fs::path& destination) {
    const fs::path temporary = destination.parent_path() / ("." + destination.filename().string() + "." + daxel::UUID::make().uuidString());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            failWrite("cannot write", temporary);
        }
    }
    fs::rename(temporary, destination);
};

const AssetDownloader::FileMover AssetDownloader::defaultFileMover = [](const fs::path& temporary, const fs::path& destination) {
    if (fs::exists(destination)) fs::remove(destination);
    fs::rename(temporary, destination);
};

fs::path AssetDownloader::ensure(const Descriptor& descriptor, const URLSession& session, const AppLogger& logger,
                                 std::stop_token token) {
    std::error_code error;
    if (descriptor.skipIfExists && fs::exists(descriptor.destinationURL, error)) return descriptor.destinationURL;
    fs::create_directories(descriptor.destinationURL.parent_path());
    logger.info("Downloading " + descriptor.description + "\u2026");
    if (const auto* data = std::get_if<TransferMode::Data>(&descriptor.transferMode.value)) {
        const std::string body = fetchData(descriptor.remoteURL, descriptor.description, session, logger, token, descriptor.maximumBytes);
        data->writer(body, descriptor.destinationURL);
    } else {
        // The platform's temporary file of a file-mode transfer.
        TemporaryFile temporary(fs::temp_directory_path() / ("asset-" + daxel::UUID::make().uuidString() + ".tmp"));
        streamInto(temporary, boundedRequest(descriptor.remoteURL, descriptor.maximumBytes), descriptor.description, session, token);
        std::get<TransferMode::File>(descriptor.transferMode.value).mover(temporary.path(), descriptor.destinationURL);
        temporary.keep();  // the mover took it (or left it where it wanted it)
    }
    logger.info("Cached " + descriptor.description + " at " + descriptor.destinationURL.string());
    return descriptor.destinationURL;
}

std::string AssetDownloader::fetchData(const std::string& url, const std::string& description, const URLSession& session,
                                       const AppLogger& logger, std::stop_token token, int64_t maximumBytes) {
    logger.debug("Fetching " + description + " from " + url);
    std::pair<std::string, HTTPURLResponse> answer;
    try {
        answer = session.data(boundedRequest(url, maximumBytes), token);
    } catch (...) {
        rethrowDownloadFailure(std::current_exception(), description + " (" + hubFileName(url) + ")");
    }
    auto& [body, response] = answer;
    if (response.statusCode < 200 || response.statusCode > 299) throw Error(description, response.statusCode, url);
    return std::move(body);
}

void AssetDownloader::fetchToFile(const std::string& url, const std::string& description, const fs::path& destination,
                                  const URLSession& session, const AppLogger& logger, std::stop_token token, int64_t maximumBytes,
                                  const Check& check) {
    if (HFClient::offlineMode()) throw DownloadError::networkDisabled("fetchFile(" + description + ")");
    logger.debug("Fetching " + description + " from " + url);
    fs::create_directories(destination.parent_path());
    TemporaryFile temporary(destination.parent_path() / ("." + destination.filename().string() + "." + daxel::UUID::make().uuidString()));
    streamInto(temporary, boundedRequest(url, maximumBytes), description, session, token);
    if (FileDownloader::fileSize(temporary.path()) == 0) throw DownloadError::invalidArtifact(description, "empty file");
    if (check) check(temporary.path());
    fs::rename(temporary.path(), destination);
    temporary.keep();
}

}  // namespace teglo
