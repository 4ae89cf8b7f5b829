#include "DaxelUI/Drops/DropEngine.hpp"

#include "DaxelCore/Privacy/ContentFingerprint.hpp"
#include "DaxelCore/Support/UUID.hpp"
#include "DaxelUI/Drops/DropTextExtractor.hpp"
#include "DaxelUI/Lifecycle/FollowOnMainActor.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/sortkey.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <system_error>

namespace daxel::ui {

namespace fs = std::filesystem;

namespace {

constexpr const char* droppedFileApp = "Dropped file";

/// The path without "." and ".." and without a trailing separator.
fs::path standardized(const fs::path& path) {
    auto normal = path.lexically_normal();
    auto text = normal.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return fs::path(text);
}

bool beginsWithFolder(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

/// The order file managers show names in: by the user's collation, with runs of digits
/// compared by value.
class NameOrder {
public:
    NameOrder() {
        UErrorCode status = U_ZERO_ERROR;
        collator_.reset(icu::Collator::createInstance(icu::Locale::getDefault(), status));
        if (U_FAILURE(status)) {
            collator_.reset();
            return;
        }
        collator_->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    }

    std::string key(const std::string& name) const {
        if (!collator_) return name;
        const auto text = icu::UnicodeString::fromUTF8(name);
        std::string key(64, '\0');
        int32_t length = collator_->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
        if (length > int32_t(key.size())) {
            key.resize(std::size_t(length));
            length = collator_->getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), int32_t(key.size()));
        }
        key.resize(std::size_t(std::max(length, 1) - 1));  // without the terminating zero
        return key;
    }

private:
    std::unique_ptr<icu::Collator> collator_;
};

}  // namespace

struct DropEngine::Learning {
    DroppedItem item;
    fs::path root;
    std::vector<std::pair<fs::path, std::string>> pairs;
    std::size_t next = 0;
    int64_t learned = 0;
    std::function<void()> done;
};

DropEngine::DropEngine(const DaxelServices& services, MainActor& main, std::shared_ptr<Workspace> workspace)
    : store_(services.drops),
      memory_(services.store),
      clock_(services.clock),
      main_(main),
      workspace_(std::move(workspace)) {}

DropEngine::~DropEngine() { self_.reset(); }

std::optional<fs::path> DropEngine::folderURL() const {
    if (!store_) return std::nullopt;
    return store_->folderURL();
}

void DropEngine::start() {
    if (!store_ || listener_.joinable()) return;
    listener_ = followOnMainActor(main_, store_->updates(),
                                  [weak = std::weak_ptr(self_)](std::vector<DroppedItem> list) {
                                      if (auto self = weak.lock()) (*self)->items.set(std::move(list));
                                  });
}

std::string DropEngine::message(std::size_t saved, const std::vector<DropFailure>& failures) {
    if (saved == 0 && !failures.empty())
        return "Couldn't save " + failures.front().name + ": " + failures.front().reason;
    std::string sentence = saved == 1 ? std::string("Saved to corvan-daxel")
                                      : "Saved " + std::to_string(saved) + " items to corvan-daxel";
    if (!failures.empty()) sentence += " (" + std::to_string(failures.size()) + " failed)";
    return sentence;
}

void DropEngine::drop(std::vector<std::string> urls) {
    if (!store_ || urls.empty()) return;
    isSaving.set(true);
    main_.runBlocking<DropResult>(
        [store = store_, urls = std::move(urls)] { return store->add(urls); },
        [weak = std::weak_ptr(self_)](DropResult result) {
            auto self = weak.lock();
            if (!self) return;
            DropEngine& engine = **self;
            engine.isSaving.set(false);
            const auto sentence = message(result.saved.size(), result.failures);
            engine.lastMessage.set(sentence);
            if (engine.onSaved) engine.onSaved(sentence);
            engine.learnItems(std::make_shared<std::vector<DroppedItem>>(std::move(result.saved)), 0);
        },
        [weak = std::weak_ptr(self_)](std::exception_ptr) {
            // The store reports failures inside its answer; should it throw all the same, the
            // drop ends without a sentence.
            if (auto self = weak.lock()) (*self)->isSaving.set(false);
        });
}

std::vector<std::pair<fs::path, std::string>> DropEngine::readTexts(const fs::path& root) {
    std::vector<std::pair<fs::path, std::string>> pairs;
    for (const auto& file : DropTextExtractor::readableFiles(root)) {
        if (auto text = DropTextExtractor::text(file)) pairs.emplace_back(file, std::move(*text));
        if (pairs.size() >= maxLearnedFiles) break;
    }
    return pairs;
}

void DropEngine::learnItems(std::shared_ptr<std::vector<DroppedItem>> items, std::size_t index) {
    if (index >= items->size()) return;
    auto learning = std::make_shared<Learning>();
    learning->item = (*items)[index];
    learning->root = fs::path(learning->item.storedPath);
    learning->done = [weak = std::weak_ptr(self_), items, index] {
        if (auto self = weak.lock()) (*self)->learnItems(items, index + 1);
    };
    main_.runBlocking<std::vector<std::pair<fs::path, std::string>>>(
        [reader = readFiles_, root = learning->root] { return reader(root); },
        [weak = std::weak_ptr(self_), learning](std::vector<std::pair<fs::path, std::string>> pairs) {
            auto self = weak.lock();
            if (!self) return;
            if (pairs.size() > maxLearnedFiles) pairs.resize(maxLearnedFiles);
            learning->pairs = std::move(pairs);
            (*self)->learnNext(learning);
        },
        [weak = std::weak_ptr(self_), learning](std::exception_ptr) {
            if (auto self = weak.lock()) learning->done();
        });
}

SourceRecord DropEngine::record(const DroppedItem& item, const fs::path& root, const fs::path& file,
                                const std::string& text) const {
    const std::string rootPath = root.string();
    const std::string filePath = file.string();
    std::string relative;
    if (filePath.starts_with(rootPath)) {
        relative = filePath.substr(rootPath.size());
        const auto first = relative.find_first_not_of('/');
        const auto last = relative.find_last_not_of('/');
        relative = first == std::string::npos ? std::string() : relative.substr(first, last - first + 1);
    } else {
        relative = file.filename().string();
    }
    const std::string title = item.isFolder ? item.name + "/" + relative : item.name;
    const Date now = clock_->now();
    return SourceRecord{
        .id = TypedID<SourceRecord>(UUID::make().lowercasedString()),
        .kind = SourceKind::importFile,
        .capturedAt = now,
        .lastSeenAt = now,
        .seenCount = 1,
        .app = AppIdentity{std::nullopt, droppedFileApp, std::nullopt},
        .windowTitle = title,
        .url = std::nullopt,
        .documentPath = filePath,
        .text = text,
        .contentHash = ContentFingerprint::hash(text + "|" + title),
        .redactionCount = 0,
        .extractionState = ExtractionState::pending,
        .extractionAttempts = 0,
        .extractedAt = std::nullopt,
        .extractorVersion = std::nullopt,
        .metadata = {},
    };
}

void DropEngine::learnNext(std::shared_ptr<Learning> learning) {
    if (learning->next >= learning->pairs.size()) {
        finishLearning(std::move(learning));
        return;
    }
    const auto& [file, text] = learning->pairs[learning->next];
    auto source = record(learning->item, learning->root, file, text);
    ++learning->next;
    main_.runBlocking<SourceInsertResult>(
        [memory = memory_, source = std::move(source)] { return memory->insertSource(source); },
        [weak = std::weak_ptr(self_), learning](SourceInsertResult) {
            // A record seen before counts as learned too.
            auto self = weak.lock();
            if (!self) return;
            ++learning->learned;
            (*self)->learnNext(learning);
        },
        [weak = std::weak_ptr(self_), learning](std::exception_ptr) {
            // A record the memory refuses is skipped without a word.
            if (auto self = weak.lock()) (*self)->learnNext(learning);
        });
}

void DropEngine::finishLearning(std::shared_ptr<Learning> learning) {
    if (learning->learned == 0) {
        learning->done();
        return;
    }
    // The vault's index write may fail; the count is kept in its list all the same, and the
    // learning goes on with the next item.
    main_.runBlocking(
        [store = store_, id = learning->item.id, count = learning->learned] { store->setLearned(id, count); },
        [learning] { learning->done(); }, [learning](std::exception_ptr) { learning->done(); });
}

std::optional<std::string> DropEngine::breadcrumb() const {
    if (!location->has_value() || !store_) return std::nullopt;
    const std::string folder = standardized(store_->folderURL()).string();
    const std::string path = standardized(**location).string();
    if (beginsWithFolder(path, folder)) return path.substr(folder.size() + 1);
    return standardized(**location).filename().string();
}

void DropEngine::navigated() {
    if (onNavigate) onNavigate();
}

void DropEngine::enter(const fs::path& url) {
    std::error_code error;
    const auto status = fs::status(url, error);
    if (error || !fs::exists(status)) return;
    if (fs::is_directory(status)) location.set(url);
    else previewing.set(url);
    navigated();
}

void DropEngine::open(const DroppedItem& item) { enter(fs::path(item.storedPath)); }

bool DropEngine::goBack() {
    if (previewing->has_value()) {
        previewing.set(std::nullopt);
        navigated();
        return true;
    }
    if (!location->has_value()) return false;
    const fs::path parent = standardized(standardized(**location).parent_path());
    if (store_) {
        const std::string folder = standardized(store_->folderURL()).string();
        const std::string path = parent.string();
        if (path == folder || !path.starts_with(folder)) location.set(std::nullopt);
        else location.set(parent);
    } else {
        location.set(parent);
    }
    navigated();
    return true;
}

void DropEngine::resetBrowsing() {
    location.set(std::nullopt);
    previewing.set(std::nullopt);
    navigated();
}

std::vector<FileEntry> DropEngine::contents(const fs::path& folder) {
    struct Keyed {
        FileEntry entry;
        std::string key;
    };
    // One listing and one stat per entry relative to the open folder: this runs on every draw.
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return {};
    const int fd = ::dirfd(listing);
    static const thread_local NameOrder order;
    std::vector<Keyed> keyed;
    while (const dirent* d = ::readdir(listing)) {
        const std::string name = d->d_name;
        if (name.empty() || name.front() == '.') continue;
        FileEntry file{folder / name, false, 0, std::nullopt};
        struct stat st {};
        if (::fstatat(fd, d->d_name, &st, 0) == 0) {
            file.isDirectory = S_ISDIR(st.st_mode);
            if (!file.isDirectory) file.byteSize = static_cast<int64_t>(st.st_size);
            file.modified = Date::fromUnixSeconds(double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9);
        }
        keyed.push_back({std::move(file), order.key(name)});
    }
    ::closedir(listing);
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.entry.isDirectory != b.entry.isDirectory) return a.entry.isDirectory;
        return a.key < b.key;
    });
    std::vector<FileEntry> entries;
    entries.reserve(keyed.size());
    for (auto& k : keyed) entries.push_back(std::move(k.entry));
    return entries;
}

void DropEngine::openExternally(const fs::path& url) {
    if (workspace_) workspace_->openFile(url);
}

void DropEngine::reveal(const fs::path& url) {
    unopenedFolder.set(std::nullopt);
    // Where no file manager shows it, the notice names where it is, as for the folder.
    if (workspace_ && !workspace_->reveal(url)) unopenedFolder.set(url);
}

void DropEngine::reveal(const DroppedItem& item) { reveal(fs::path(item.storedPath)); }

void DropEngine::openFolder() {
    if (!store_) return;
    const fs::path folder = store_->folderURL();
    std::error_code ignored;
    fs::create_directories(folder, ignored);
    unopenedFolder.set(std::nullopt);
    if (!workspace_) return;
    // The opener may wait a few seconds to learn whether anything opened.
    auto told = [weak = std::weak_ptr(self_), folder](bool opened) {
        auto self = weak.lock();
        if (self && !opened) (*self)->unopenedFolder.set(folder);
    };
    main_.runBlocking<bool>([workspace = workspace_, folder] { return workspace->openFolder(folder); }, told,
                            [told](std::exception_ptr) { told(false); });
}

void DropEngine::copyFolderPath() const {
    if (!copyText) return;
    if (const auto& named = *unopenedFolder) return copyText(named->string());
    if (const auto folder = folderURL()) copyText(folder->string());
}

void DropEngine::remove(const DroppedItem& item) {
    // The store's answer is awaited even if the engine goes meanwhile.
    main_.runBlocking([store = store_, id = item.id] {
        if (store) store->remove(id);
    }, [] {}, [](std::exception_ptr) {});
}

}  // namespace daxel::ui
