#pragma once
// Single auxiliary files (lexicons, dictionaries) fetched from a plain address to a fixed place,
// once: one request, no resume, no retry, no checks beyond the HTTP status.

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
    };

    class Error : public std::exception {
    public:
        Error(std::string description, int statusCode);
        const std::string& description() const { return description_; }
        int statusCode() const { return statusCode_; }
        const char* what() const noexcept override { return text_.c_str(); }

    private:
        std::string description_;
        int statusCode_;
        std::string text_;
    };

    static const DataWriter defaultDataWriter;
    static const FileMover defaultFileMover;

    static std::filesystem::path ensure(const Descriptor& descriptor, const URLSession& session, const AppLogger& logger,
                                        std::stop_token token = {});
    static std::string fetchData(const std::string& url, const std::string& description, const URLSession& session,
                                 const AppLogger& logger, std::stop_token token = {});
};

}  // namespace teglo
