#include "TegloAudio/Shared/AssetDownloader.hpp"

#include <fstream>

#include "DaxelCore/Support/UUID.hpp"

namespace teglo {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void failWrite(const std::string& what, const fs::path& file) {
    throw fs::filesystem_error(what, file, std::make_error_code(std::errc::io_error));
}

}  // namespace

AssetDownloader::Error::Error(std::string description, int statusCode)
    : description_(std::move(description)), statusCode_(statusCode),
      text_("Unexpected response (status " + std::to_string(statusCode) + ") while downloading " + description_) {}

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
    URLRequest request;
    request.url = descriptor.remoteURL;
    auto [body, response] = session.data(request, token);
    if (response.statusCode < 200 || response.statusCode > 299) throw Error(descriptor.description, response.statusCode);
    if (const auto* data = std::get_if<TransferMode::Data>(&descriptor.transferMode.value)) {
        data->writer(body, descriptor.destinationURL);
    } else {
        // The platform's temporary file of a file-mode transfer.
        const fs::path temporary = fs::temp_directory_path() / ("asset-" + daxel::UUID::make().uuidString() + ".tmp");
        {
            std::ofstream out(temporary, std::ios::binary);
            out.write(body.data(), static_cast<std::streamsize>(body.size()));
            if (!out) failWrite("cannot write", temporary);
        }
        std::get<TransferMode::File>(descriptor.transferMode.value).mover(temporary, descriptor.destinationURL);
    }
    logger.info("Cached " + descriptor.description + " at " + descriptor.destinationURL.string());
    return descriptor.destinationURL;
}

std::string AssetDownloader::fetchData(const std::string& url, const std::string& description, const URLSession& session,
                                       const AppLogger& logger, std::stop_token token) {
    logger.debug("Fetching " + description + " from " + url);
    URLRequest request;
    request.url = url;
    auto [body, response] = session.data(request, token);
    if (response.statusCode < 200 || response.statusCode > 299) throw Error(description, response.statusCode);
    return body;
}

}  // namespace teglo
