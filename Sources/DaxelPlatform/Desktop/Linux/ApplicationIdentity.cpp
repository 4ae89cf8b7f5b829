#include "DaxelPlatform/Desktop/Linux/ApplicationIdentity.hpp"

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>

namespace daxel::desktop::linux_desktop {

namespace {

namespace fs = std::filesystem;

/// The keys of an entry's [Desktop Entry] group that matter here.
struct DesktopEntry {
    std::string id;  ///< file name without ".desktop"
    std::optional<std::string> name;
    /// "Name[de_DE]" and the like, by the locale in brackets.
    std::map<std::string, std::string> localizedNames;
    std::optional<std::string> startupWMClass;
    bool hidden = false;
};

std::optional<DesktopEntry> readEntry(const fs::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    DesktopEntry entry;
    entry.id = file.stem().string();
    std::string line;
    bool inMainGroup = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        if (key == "Name" && !value.empty()) entry.name = value;
        else if (key.starts_with("Name[") && key.back() == ']' && !value.empty())
            entry.localizedNames[key.substr(5, key.size() - 6)] = value;
        else if (key == "StartupWMClass" && !value.empty()) entry.startupWMClass = value;
        else if (key == "Hidden" && value == "true") entry.hidden = true;
    }
    if (entry.hidden) return std::nullopt;
    return entry;
}

std::optional<DesktopEntry> entryNamed(const std::string& id, const std::vector<fs::path>& folders) {
    if (id.empty() || id.find('/') != std::string::npos) return std::nullopt;
    for (const auto& folder : folders) {
        std::error_code ec;
        const fs::path file = folder / (id + ".desktop");
        if (fs::is_regular_file(file, ec))
            if (auto entry = readEntry(file)) return entry;
    }
    return std::nullopt;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

/// The entry whose StartupWMClass is the window's class or instance; else the one whose id is.
std::optional<DesktopEntry> entryForClass(const WindowClues& clues, const std::vector<fs::path>& folders) {
    std::vector<std::string> classes;
    if (clues.wmClass && !clues.wmClass->empty()) classes.push_back(*clues.wmClass);
    if (clues.wmInstance && !clues.wmInstance->empty()) classes.push_back(*clues.wmInstance);
    if (classes.empty()) return std::nullopt;
    std::optional<DesktopEntry> byID;
    for (const auto& folder : folders) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->path().extension() != ".desktop") continue;
            auto entry = readEntry(it->path());
            if (!entry) continue;
            for (const auto& c : classes) {
                if (entry->startupWMClass && *entry->startupWMClass == c) return entry;
                if (!byID && equalsIgnoringCase(entry->id, c)) byID = entry;
            }
        }
    }
    return byID;
}

}  // namespace

std::vector<fs::path> applicationFolders() {
    std::vector<fs::path> folders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && *dataHome) folders.emplace_back(fs::path(dataHome) / "applications");
    else if (const char* home = std::getenv("HOME"); home && *home)
        folders.emplace_back(fs::path(home) / ".local/share/applications");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    std::string dirs = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
    std::stringstream split(dirs);
    for (std::string dir; std::getline(split, dir, ':');)
        if (!dir.empty()) folders.emplace_back(fs::path(dir) / "applications");
    return folders;
}

std::optional<std::string> localizedApplicationName(const std::string& id, const std::vector<fs::path>& folders,
                                                    const std::string& messagesLocale) {
    auto entry = entryNamed(id, folders);
    if (!entry) return std::nullopt;
    // lang_COUNTRY.ENCODING@MODIFIER: the encoding plays no part; the most specific key wins.
    std::string locale = messagesLocale;
    std::string modifier;
    if (auto at = locale.find('@'); at != std::string::npos) {
        modifier = locale.substr(at);
        locale.erase(at);
    }
    if (auto dot = locale.find('.'); dot != std::string::npos) locale.erase(dot);
    const std::string language = locale.substr(0, locale.find('_'));
    std::vector<std::string> keys;
    if (!modifier.empty()) keys.push_back(locale + modifier);
    keys.push_back(locale);
    if (!modifier.empty()) keys.push_back(language + modifier);
    keys.push_back(language);
    for (const auto& key : keys)
        if (auto it = entry->localizedNames.find(key); !key.empty() && it != entry->localizedNames.end())
            return it->second;
    return entry->name;
}

std::string messagesLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return "C";
}

std::optional<std::string> flatpakIDFromInfo(const std::string& infoText) {
    std::stringstream in(infoText);
    bool inApplication = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[') {
            inApplication = line == "[Application]";
            continue;
        }
        if (inApplication && line.rfind("name=", 0) == 0 && line.size() > 5) return line.substr(5);
    }
    return std::nullopt;
}

ResolvedIdentity resolveIdentity(const WindowClues& clues, const std::vector<fs::path>& folders) {
    ResolvedIdentity identity;
    std::optional<DesktopEntry> entry;
    auto present = [](const std::optional<std::string>& s) { return s && !s->empty(); };
    if (present(clues.gtkApplicationID)) {
        identity.bundleID = clues.gtkApplicationID;
        entry = entryNamed(*identity.bundleID, folders);
    } else if (present(clues.flatpakID)) {
        identity.bundleID = clues.flatpakID;
        entry = entryNamed(*identity.bundleID, folders);
    } else if ((entry = entryForClass(clues, folders))) {
        identity.bundleID = entry->id;
    } else if (present(clues.wmClass)) {
        identity.bundleID = clues.wmClass;
    } else if (present(clues.wmInstance)) {
        identity.bundleID = clues.wmInstance;
    }
    if (entry && entry->name) identity.name = entry->name;
    else if (present(clues.wmClass)) identity.name = clues.wmClass;
    else if (identity.bundleID) identity.name = identity.bundleID;
    return identity;
}

}  // namespace daxel::desktop::linux_desktop
