#pragma once
// Where models come from: the model hub's base address and its overrides, path and revision
// override tables, the hub addresses of model files, listings and datasets, and the proxy
// settings of the hub session taken from the environment. Every value is read on each use.

#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloPlatform/Net/HTTPSession.hpp"

namespace teglo {

class ModelRegistry {
public:
    class Error : public std::exception {
    public:
        explicit Error(std::string address) : address_(std::move(address)), description_("Invalid URL construction: " + address_) {}
        /// An address that cannot be made, and why in words.
        Error(std::string address, std::string description) : address_(std::move(address)), description_(std::move(description)) {}
        const std::string& invalidURL() const { return address_; }
        const char* what() const noexcept override { return description_.c_str(); }

    private:
        std::string address_;
        std::string description_;
    };

    static const AppLogger& logger();

    /// The set value, else REGISTRY_URL, else MODEL_REGISTRY_URL (present counts, even empty),
    /// else the public hub.
    static std::string baseURL();
    /// Whether there is a hub to download from: an empty (or blank) base address means none, and
    /// every hub address then fails with the reason `noHubReason`, before anything is sent.
    static bool hubConfigured();
    static constexpr std::string_view noHubReason = "no model hub configured";
    static void setBaseURL(std::string url);

    static std::map<std::string, std::string> repoOverrides();
    static void setRepoOverrides(std::map<std::string, std::string> overrides);
    static std::map<std::string, std::string> revisionOverrides();
    static void setRevisionOverrides(std::map<std::string, std::string> overrides);

    static std::string mapRepoPath(const std::string& path);
    static std::string mapRevision(const std::string& path, const std::string& defaultRevision);

    static std::string resolveModel(const std::string& repo, const std::string& file, const std::string& revision);
    static std::string apiModels(const std::string& repo, const std::string& path);
    static std::string apiDatasets(const std::string& dataset, const std::string& path);
    static std::string resolveDataset(const std::string& dataset, const std::string& file, const std::string& revision);
    static std::string resolveDatasetBase(const std::string& dataset, const std::string& revision);

    /// From https_proxy and http_proxy; absent when neither yields a proxy.
    static std::optional<ProxyDictionary> configureProxySettings();

    static constexpr const char* defaultBaseURL = "https://huggingface.co";
};

}  // namespace teglo
