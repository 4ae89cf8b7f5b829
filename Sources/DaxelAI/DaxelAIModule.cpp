#include "DaxelAI/DaxelAIModule.hpp"

#include <fstream>
#include <iterator>
#include <system_error>

#include <unistd.h>

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"

#ifndef DAXEL_AI_RESOURCES_DIR
#define DAXEL_AI_RESOURCES_DIR ""
#endif

namespace daxel::DaxelAIModule {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view promptsFolder = "Prompts";
constexpr std::string_view promptExtension = ".md";

fs::path promptFile(const fs::path& bundle, std::string_view name) {
    return bundle / promptsFolder / (std::string(name) + std::string(promptExtension));
}

bool isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool isFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

std::optional<fs::path> executableFolder() {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error || executable.empty()) return std::nullopt;
    return executable.parent_path();
}

}  // namespace

std::string_view name(Prompt prompt) { return enumText(prompt); }

std::optional<Prompt> promptFromName(std::string_view name) { return parseEnum<Prompt>(name); }

BundleLocations applicationLocations() {
    BundleLocations locations;
    if (const auto folder = executableFolder()) {
        const fs::path installation = folder->parent_path();
        locations.candidates.push_back(installation / "share" / "corvan-daxel" / bundleName);
        locations.candidates.push_back(*folder / bundleName);
        locations.moduleLocations.push_back(installation / bundleName);
    }
    if (const std::string_view built = DAXEL_AI_RESOURCES_DIR; !built.empty()) locations.moduleLocations.emplace_back(built);
    return locations;
}

std::optional<fs::path> findResourceBundle(const BundleLocations& locations) {
    for (const auto& candidate : locations.candidates)
        if (isFolder(candidate) && isFile(promptFile(candidate, name(Prompt::extractionSystem)))) return candidate;
    for (const auto& location : locations.moduleLocations)
        if (isFolder(location)) return location;
    return std::nullopt;
}

const std::optional<fs::path>& resourceBundle() {
    static const std::optional<fs::path> bundle = findResourceBundle(applicationLocations());
    return bundle;
}

std::optional<std::string> promptNamed(std::string_view name, const std::optional<fs::path>& bundle) {
    if (!bundle) return std::nullopt;
    std::ifstream file(promptFile(*bundle, name), std::ios::binary);
    if (!file) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad() || !Text::isValidUTF8(text)) return std::nullopt;
    return text;
}

std::optional<std::string> promptNamed(std::string_view name) { return promptNamed(name, resourceBundle()); }

std::string prompt(Prompt p, const std::optional<fs::path>& bundle) {
    const auto text = promptNamed(name(p), bundle);
    const std::string_view trimmed = text ? Text::trimmingWhiteSpace(*text) : std::string_view();
    if (trimmed.empty())
        throw DaxelError::invalidInput("The " + std::string(name(p)) + " prompt is missing from the app bundle.");
    return std::string(trimmed);
}

std::string prompt(Prompt p) { return prompt(p, resourceBundle()); }

void verifyBundledPrompts(const std::optional<fs::path>& bundle) {
    for (const Prompt p : allCases<Prompt>()) (void)prompt(p, bundle);
}

void verifyBundledPrompts() { verifyBundledPrompts(resourceBundle()); }

}  // namespace daxel::DaxelAIModule
