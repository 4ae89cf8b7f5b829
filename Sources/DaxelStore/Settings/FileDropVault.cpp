#include "DaxelStore/Settings/FileDropVault.hpp"

#include <gio/gio.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/URLComponents.hpp"
#include "DaxelStore/Database/FileProtection.hpp"
#include "DaxelStore/Settings/DocumentStore.hpp"

namespace daxel {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kCouldNotCreateFolder = "Couldn't create the corvan-daxel folder.";
constexpr std::string_view kNoLongerExists = "It no longer exists.";
constexpr std::string_view kAlreadyInFolder = "It is already in your corvan-daxel folder.";
constexpr std::string_view kContainsFolder = "It holds your corvan-daxel folder.";
constexpr std::string_view kCouldNotCopy = "It couldn't be copied.";

fs::path homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

/// "." and ".." removed, no trailing separator; symbolic links are left alone.
fs::path standardized(const fs::path& p) {
    fs::path n = p.lexically_normal();
    if (n.has_relative_path() && n.filename().empty()) n = n.parent_path();
    return n;
}

/// The path with every symbolic link of its existing part resolved.
fs::path resolvedPath(const fs::path& p) {
    std::error_code ec;
    fs::path c = fs::weakly_canonical(p, ec);
    return standardized(ec ? p : c);
}

/// True when `item` lies inside `folder`, compared by whole components (both standardised).
bool isInside(const fs::path& item, const fs::path& folder) {
    auto i = item.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++i)
        if (i == item.end() || *i != *f) return false;
    return i != item.end();
}

bool existsAt(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

/// The path of a file URL ("file:///a/b" or "file://localhost/a/b"); none for other URLs.
std::optional<fs::path> filePath(const std::string& url) {
    auto components = URLComponents::parse(url);
    if (!components || !components->scheme()) return std::nullopt;
    std::string scheme = *components->scheme();
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme != "file") return std::nullopt;
    if (auto host = components->host(); host && !host->empty() && *host != "localhost") return std::nullopt;
    fs::path p = components->path();
    if (!p.is_absolute()) return std::nullopt;
    return p;
}

/// The last path component of a URL, as failures name it.
std::string lastPathComponent(const std::string& url) {
    auto components = URLComponents::parse(url);
    fs::path p = standardized(components ? fs::path(components->path()) : fs::path(url));
    std::string name = p.filename().string();
    return name.empty() ? p.string() : name;
}

}  // namespace

FileDropVault::FileDropVault(fs::path folderURL, fs::path indexURL, std::shared_ptr<const WallClock> clock, Trash trash)
    : folderURL_(std::move(folderURL)),
      clock_(clock ? std::move(clock) : std::make_shared<SystemWallClock>()),
      trash_(std::move(trash)),
      index_(std::move(indexURL), clock_),
      subscribers_(BufferingPolicy::bufferingNewest(1)) {
    items_ = DocumentStore::load<std::vector<DroppedItem>>(index_);
    if (standardized(folderURL_) == standardized(defaultFolder())) migrateLegacyFolder();
}

fs::path FileDropVault::defaultFolder() { return homeFolder() / "corvan-daxel"; }
fs::path FileDropVault::legacyFolder() { return homeFolder() / "Corvanelle Daxel"; }

bool FileDropVault::moveToTrash(const fs::path& item) {
    GFile* file = g_file_new_for_path(item.c_str());
    GError* error = nullptr;
    gboolean moved = g_file_trash(file, nullptr, &error);
    if (error) g_error_free(error);
    g_object_unref(file);
    return moved;
}

void FileDropVault::migrateLegacyFolder() {
    const fs::path legacy = standardized(legacyFolder());
    const fs::path drop = standardized(folderURL_);
    if (!existsAt(legacy) || existsAt(drop)) return;
    try {
        FileProtection::moveWithoutReplacing(legacy, drop);
    } catch (const fs::filesystem_error&) {
        return;
    }
    for (auto& item : items_) {
        fs::path stored = standardized(item.storedPath);
        if (isInside(stored, legacy)) item.storedPath = (drop / stored.lexically_relative(legacy)).string();
    }
}

std::vector<DroppedItem> FileDropVault::visible() const {
    std::vector<DroppedItem> out;
    for (const auto& item : items_) {
        std::error_code ec;
        if (fs::exists(item.storedPath, ec)) out.push_back(item);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const DroppedItem& a, const DroppedItem& b) { return a.droppedAt > b.droppedAt; });
    return out;
}

std::vector<DroppedItem> FileDropVault::list() {
    std::lock_guard lock(actor_);
    return visible();
}

AsyncStream<std::vector<DroppedItem>> FileDropVault::updates() {
    std::lock_guard lock(actor_);
    return subscribers_.subscribe(visible());
}

std::optional<std::string> FileDropVault::commit() {
    std::optional<std::string> failure;
    try {
        DocumentStore::write(index_, items_);
    } catch (const std::exception& e) {
        failure = describeFailure(e);
    }
    subscribers_.yield(visible());
    return failure;
}

FileDropVault::Measure FileDropVault::measure(const fs::path& item, bool isDirectory) {
    Measure m;
    std::error_code ec;
    if (!isDirectory) {
        auto size = fs::file_size(item, ec);
        m.byteSize = ec ? 0 : static_cast<int64_t>(size);
        m.fileCount = 1;
        return m;
    }
    fs::recursive_directory_iterator it(item, fs::directory_options::skip_permission_denied, ec);
    if (ec) return m;
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const auto& entry = *it;
        if (entry.path().filename().string().starts_with('.')) {
            it.disable_recursion_pending();
            continue;
        }
        std::error_code entryError;
        auto status = entry.symlink_status(entryError);
        if (entryError || !fs::is_regular_file(status)) continue;
        auto size = entry.file_size(entryError);
        m.fileCount += 1;
        m.byteSize += entryError ? 0 : static_cast<int64_t>(size);
    }
    return m;
}

fs::path FileDropVault::uniqueDestination(const std::string& name, const fs::path& folder) {
    fs::path first = folder / name;
    if (!existsAt(first)) return first;
    // The last extension: after the last ".", unless the name starts with its only dot or ends in one.
    std::string base = name, extension;
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0 && dot + 1 < name.size()) {
        base = name.substr(0, dot);
        extension = name.substr(dot + 1);
    }
    for (int n = 2;; ++n) {
        std::string candidate = base + " " + std::to_string(n) + (extension.empty() ? "" : "." + extension);
        if (!existsAt(folder / candidate)) return folder / candidate;
    }
}

std::optional<DroppedItem> FileDropVault::keep(const std::string& url, const fs::path& dropFolder,
                                               std::vector<DropFailure>& failures) {
    auto path = filePath(url);
    if (!path) return std::nullopt;
    const fs::path original = standardized(*path);
    const std::string name = original.filename().empty() ? original.string() : original.filename().string();
    auto refuse = [&](std::string reason) {
        failures.push_back({name, std::move(reason)});
        return std::nullopt;
    };
    std::error_code ec;
    if (!fs::exists(original, ec)) return refuse(std::string(kNoLongerExists));
    // Judged with every symbolic link resolved, so neither a link into the drop folder nor a
    // folder that holds the drop folder is copied into it.
    const fs::path source = resolvedPath(original);
    if (source == dropFolder || isInside(source, dropFolder)) return refuse(std::string(kAlreadyInFolder));
    if (isInside(dropFolder, source)) return refuse(std::string(kContainsFolder));

    const fs::path destination = uniqueDestination(name, folderURL_);
    fs::copy(source, destination, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        std::error_code cleanup;
        if (existsAt(destination)) fs::remove_all(destination, cleanup);
        std::string reason = describeFailure(fs::filesystem_error("Could not copy", source, ec));
        return refuse(reason.empty() ? std::string(kCouldNotCopy) : reason);
    }
    const bool isFolder = fs::is_directory(destination, ec);
    const Measure size = measure(destination, isFolder);
    return DroppedItem{UUID::make(),        destination.filename().string(), isFolder, original.string(),
                       destination.string(), size.byteSize, size.fileCount, clock_->now(), 0};
}

DropResult FileDropVault::add(const std::vector<std::string>& urls) {
    std::lock_guard lock(actor_);
    DropResult result;
    std::error_code ec;
    fs::create_directories(folderURL_, ec);
    if (ec || !fs::is_directory(folderURL_)) {
        for (const auto& url : urls) result.failures.push_back({lastPathComponent(url), std::string(kCouldNotCreateFolder)});
        return result;
    }
    const fs::path dropFolder = resolvedPath(folderURL_);
    for (const auto& url : urls) {
        if (auto item = keep(url, dropFolder, result.failures)) {
            items_.push_back(*item);
            result.saved.push_back(std::move(*item));
        }
    }
    if (!result.saved.empty()) result.indexFailure = commit();
    return result;
}

void FileDropVault::setLearned(const UUID& id, int64_t fileCount) {
    std::lock_guard lock(actor_);
    auto it = std::find_if(items_.begin(), items_.end(), [&](const DroppedItem& i) { return i.id == id; });
    if (it == items_.end() || it->learnedFileCount == fileCount) return;
    it->learnedFileCount = fileCount;
    if (auto failure = commit()) throw DaxelError::storage("Couldn't save the list of dropped files: " + *failure);
}

void FileDropVault::remove(const UUID& id) {
    std::lock_guard lock(actor_);
    auto it = std::find_if(items_.begin(), items_.end(), [&](const DroppedItem& i) { return i.id == id; });
    if (it == items_.end()) return;
    // Only a copy inside the drop folder goes to the Trash: the stored path is judged with its
    // folder's links resolved and by whole components, so ".." or a link cannot lead outside.
    const fs::path stored = standardized(it->storedPath);
    const fs::path name = stored.filename();
    if (stored.is_absolute() && !name.empty() && name != "." && name != "..") {
        const fs::path located = resolvedPath(stored.parent_path()) / name;
        if (isInside(located, resolvedPath(folderURL_)) && existsAt(located)) (void)trash_(located);
    }
    std::erase_if(items_, [&](const DroppedItem& i) { return i.id == id; });
    if (auto failure = commit()) throw DaxelError::storage("Couldn't save the list of dropped files: " + *failure);
}

}  // namespace daxel
