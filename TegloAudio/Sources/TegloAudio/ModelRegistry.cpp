#include "TegloAudio/ModelRegistry.hpp"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "DaxelCore/Support/URLComponents.hpp"

namespace teglo {

namespace {

struct Settings {
    std::mutex mutex;
    std::optional<std::string> customBaseURL;
    std::map<std::string, std::string> repoOverrides;
    std::map<std::string, std::string> revisionOverrides;
};

Settings& settings() {
    static Settings shared;
    return shared;
}

std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

/// The key that decides for `path`: whole path segments only, longest key first.
std::optional<std::pair<std::string, std::string>> matchingOverride(const std::map<std::string, std::string>& table,
                                                                    const std::string& path) {
    std::vector<const std::pair<const std::string, std::string>*> entries;
    for (const auto& entry : table) entries.push_back(&entry);
    std::stable_sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->first.size() > b->first.size(); });
    for (const auto* entry : entries) {
        const std::string& key = entry->first;
        if (path == key || (path.size() > key.size() && path.compare(0, key.size(), key) == 0 && path[key.size()] == '/'))
            return *entry;
    }
    return std::nullopt;
}

std::string checkedURL(std::string address) {
    if (!ModelRegistry::hubConfigured()) throw ModelRegistry::Error(std::move(address), std::string(ModelRegistry::noHubReason));
    const auto parts = daxel::URLComponents::parse(address);
    if (!parts || !parts->scheme() || !parts->string()) throw ModelRegistry::Error(std::move(address));
    return address;
}

/// The address with any user information masked, for log lines.
std::string maskedProxyText(const std::string& text) {
    const auto scheme = text.find("://");
    const size_t start = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t end = text.find_first_of("/?#", start);
    const size_t at = text.rfind('@', end == std::string::npos ? std::string::npos : end);
    if (at == std::string::npos || at < start) return text;
    return text.substr(0, start) + "***@" + text.substr(at + 1);
}

void parseProxyURL(const std::string& text, const std::string& type, ProxyDictionary& into) {
    const auto parts = daxel::URLComponents::parse(text);
    const auto host = parts ? parts->host() : std::nullopt;
    if (!parts || !parts->scheme() || !host || host->empty() || !parts->port()) {
        ModelRegistry::logger().warning("Invalid " + type + " proxy URL: " + maskedProxyText(text));
        return;
    }
    const bool https = type == "HTTPS";
    ModelRegistry::logger().info("Configured " + type + " proxy: " + *host + ":" + std::to_string(*parts->port()));
    into[https ? kCFNetworkProxiesHTTPSEnable : kCFNetworkProxiesHTTPEnable] = true;
    into[https ? kCFNetworkProxiesHTTPSProxy : kCFNetworkProxiesHTTPProxy] = *host;
    into[https ? kCFNetworkProxiesHTTPSPort : kCFNetworkProxiesHTTPPort] = static_cast<int64_t>(*parts->port());
}

}  // namespace

const AppLogger& ModelRegistry::logger() {
    static const AppLogger shared("ModelRegistry");
    return shared;
}

std::string ModelRegistry::baseURL() {
    {
        std::lock_guard lock(settings().mutex);
        if (settings().customBaseURL) return *settings().customBaseURL;
    }
    if (auto value = environment("REGISTRY_URL")) return *value;
    if (auto value = environment("MODEL_REGISTRY_URL")) return *value;
    return defaultBaseURL;
}

bool ModelRegistry::hubConfigured() { return baseURL().find_first_not_of(" \t\r\n") != std::string::npos; }

void ModelRegistry::setBaseURL(std::string url) {
    std::lock_guard lock(settings().mutex);
    settings().customBaseURL = std::move(url);
}

std::map<std::string, std::string> ModelRegistry::repoOverrides() {
    std::lock_guard lock(settings().mutex);
    return settings().repoOverrides;
}

void ModelRegistry::setRepoOverrides(std::map<std::string, std::string> overrides) {
    std::lock_guard lock(settings().mutex);
    settings().repoOverrides = std::move(overrides);
}

std::map<std::string, std::string> ModelRegistry::revisionOverrides() {
    std::lock_guard lock(settings().mutex);
    return settings().revisionOverrides;
}

void ModelRegistry::setRevisionOverrides(std::map<std::string, std::string> overrides) {
    std::lock_guard lock(settings().mutex);
    settings().revisionOverrides = std::move(overrides);
}

std::string ModelRegistry::mapRepoPath(const std::string& path) {
    const auto match = matchingOverride(repoOverrides(), path);
    if (!match) return path;
    return match->second + path.substr(match->first.size());
}

std::string ModelRegistry::mapRevision(const std::string& path, const std::string& defaultRevision) {
    const auto match = matchingOverride(revisionOverrides(), path);
    return match ? match->second : defaultRevision;
}

std::string ModelRegistry::resolveModel(const std::string& repo, const std::string& file, const std::string& revision) {
    return checkedURL(baseURL() + "/" + mapRepoPath(repo) + "/resolve/" + revision + "/" + file);
}

std::string ModelRegistry::apiModels(const std::string& repo, const std::string& path) {
    return checkedURL(baseURL() + "/api/models/" + mapRepoPath(repo) + "/" + path);
}

std::string ModelRegistry::apiDatasets(const std::string& dataset, const std::string& path) {
    return checkedURL(baseURL() + "/api/datasets/" + dataset + "/" + path);
}

std::string ModelRegistry::resolveDataset(const std::string& dataset, const std::string& file, const std::string& revision) {
    return checkedURL(baseURL() + "/datasets/" + dataset + "/resolve/" + revision + "/" + file);
}

std::string ModelRegistry::resolveDatasetBase(const std::string& dataset, const std::string& revision) {
    return baseURL() + "/datasets/" + dataset + "/resolve/" + revision;
}

std::optional<ProxyDictionary> ModelRegistry::configureProxySettings() {
    ProxyDictionary proxies;
    if (auto value = environment("https_proxy")) parseProxyURL(*value, "HTTPS", proxies);
    if (auto value = environment("http_proxy")) parseProxyURL(*value, "HTTP", proxies);
    if (proxies.empty()) return std::nullopt;
    return proxies;
}

}  // namespace teglo
