#include "TegloAudio/Shared/ResourceBundle.hpp"

#include <string>
#include <system_error>

#ifndef TEGLO_AUDIO_RESOURCES_DIR
#define TEGLO_AUDIO_RESOURCES_DIR ""
#endif

namespace teglo {

namespace fs = std::filesystem;

namespace {

bool isFolder(const fs::path& path) {
    std::error_code error;
    return !path.empty() && fs::is_directory(path, error);
}

fs::path runningProgramFolder() {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error || executable.empty()) return {};
    return executable.parent_path();
}

/// Installed, the bundle stands in the prefix's share/corvan-daxel beside bin/.
fs::path installedBundle() {
    const fs::path folder = runningProgramFolder();
    if (folder.empty()) return {};
    return folder.parent_path() / "share" / "corvan-daxel" / ResourceBundle::bundleName;
}

fs::path besideRunningProgram() {
    const fs::path folder = runningProgramFolder();
    if (folder.empty()) return {};
    return folder / ResourceBundle::bundleName;
}

}  // namespace

std::optional<ResourceBundle> ResourceBundle::load(const fs::path& besideProgram, const fs::path& builtIn) {
    for (const auto& place : {besideProgram, builtIn})
        if (isFolder(place)) return ResourceBundle(place);
    return std::nullopt;
}

const std::optional<ResourceBundle>& ResourceBundle::module() {
    static const std::optional<ResourceBundle> bundle = [] {
        if (auto installed = load(installedBundle(), {})) return installed;
        return load(besideRunningProgram(), fs::path(TEGLO_AUDIO_RESOURCES_DIR));
    }();
    return bundle;
}

std::optional<fs::path> ResourceBundle::url(std::string_view resource, std::string_view extension) const {
    const fs::path file = folder_ / (std::string(resource) + (extension.empty() ? "" : "." + std::string(extension)));
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return std::nullopt;
    return file;
}

}  // namespace teglo
