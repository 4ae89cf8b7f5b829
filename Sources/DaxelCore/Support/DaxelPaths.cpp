#include "DaxelCore/Support/DaxelPaths.hpp"

#include <pwd.h>
#include <unistd.h>

extern char** environ;

namespace daxel::DaxelPaths {

namespace {
std::string lookup(const Environment& env, std::string_view key) {
    auto it = env.find(key);
    return it == env.end() ? std::string() : it->second;
}

std::string homeFolder(const Environment& env) {
    std::string home = lookup(env, "HOME");
    if (home.empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    return home;
}
}  // namespace

std::filesystem::path applicationSupportDirectory(const Environment& env) {
    std::string xdg = lookup(env, "XDG_DATA_HOME");
    if (!xdg.empty() && xdg.front() == '/') return std::filesystem::path(xdg);
    return std::filesystem::path(homeFolder(env)) / ".local" / "share";
}

std::filesystem::path cacheDirectory(const Environment& env) {
    std::string xdg = lookup(env, "XDG_CACHE_HOME");
    const std::filesystem::path base =
        !xdg.empty() && xdg.front() == '/' ? std::filesystem::path(xdg) : std::filesystem::path(homeFolder(env)) / ".cache";
    return base / std::string(appSupportFolderName);
}

std::filesystem::path dataDirectory(const Environment& environment) {
    std::string custom = lookup(environment, dataDirectoryEnvironmentKey);
    if (!custom.empty()) {
        std::filesystem::path p(custom);
        if (p.is_relative()) p = std::filesystem::current_path() / p;
        return p;
    }
    return applicationSupportDirectory(environment) / std::string(appSupportFolderName);
}

std::filesystem::path databaseURL(const Environment& environment) {
    return dataDirectory(environment) / std::string(databaseFileName);
}

std::filesystem::path settingsURL(const Environment& environment) {
    return dataDirectory(environment) / std::string(settingsFileName);
}

Environment processEnvironment() {
    Environment env;
    for (char** e = environ; e && *e; ++e) {
        std::string_view entry(*e);
        auto eq = entry.find('=');
        if (eq == std::string_view::npos) continue;
        env.emplace(std::string(entry.substr(0, eq)), std::string(entry.substr(eq + 1)));
    }
    return env;
}

}  // namespace daxel::DaxelPaths
