#pragma once
// Single auxiliary files (lexicons, dictionaries) fetched from a plain address to a fixed place,
// once: one request, no resume, no retry. Every fetch is bounded in size (a file's known size
// with a small margin, else a default bound) and in time (an overall deadline that grows with
// the bound), ends on the caller's stop, and names the file and the reason when it fails; a
// file is written beside its destination and only a complete one that passed its check replaces
// anything.

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string>
#include <variant>

#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloPlatform/Net/HTTPSession.hpp"

namespace teglo {

class AssetDownloader {
public:
    using DataWriter = std::function<void(const std::string&, const std::filesystem::path&)>;
    using FileMover = std::function<void(const std::filesystem::path&, const std::filesystem::path&)>;

    struct TransferMode {
        struct Data { DataWriter writer; };
        struct File { FileMover mover; };
        std::variant<Data, File> value;
        static TransferMode data(DataWriter writer) { return {Data{std::move(writer)}}; }
        static TransferMode file(FileMover mover) { return {File{std::move(mover)}}; }
    };

    struct Descriptor {
        std::string description;
        std::string remoteURL;
        std::filesystem::path destinationURL;
        bool skipIfExists;
        TransferMode transferMode;
        int64_t maximumBytes = defaultMaximumBytes;
    };

    class Error : public std::exception {
    public:
        /// `address`, when given, names the repository and file in the text.
        Error(std::string description, int statusCode, const std::string& address = {});
        const std::string& description() const { return description_; }
        int statusCode() const { return statusCode_; }
        const char* what() const noexcept override { return text_.c_str(); }

    private:
        std::string description_;
        int statusCode_;
        std::string text_;
    };

    /// The bound of a file whose size is not known beforehand.
    static constexpr int64_t defaultMaximumBytes = int64_t{256} << 20;
    /// Throws (and the file is not kept) when the complete file is not what it should be.
    using Check = std::function<void(const std::filesystem::path&)>;

    static const DataWriter defaultDataWriter;
    static const FileMover defaultFileMover;

    static std::filesystem::path ensure(const Descriptor& descriptor, const URLSession& session, const AppLogger& logger,
                                        std::stop_token token = {});
    static std::string fetchData(const std::string& url, const std::string& description, const URLSession& session,
                                 const AppLogger& logger, std::stop_token token = {},
                                 int64_t maximumBytes = defaultMaximumBytes);
    /// Streams the file into a temporary file beside `destination`, checks it and moves it onto
    /// `destination`; on any failure nothing is left behind and `destination` is untouched.
    static void fetchToFile(const std::string& url, const std::string& description, const std::filesystem::path& destination,
                            const URLSession& session, const AppLogger& logger, std::stop_token token = {},
                            int64_t maximumBytes = defaultMaximumBytes, const Check& check = {});
};

}  // namespace teglo
