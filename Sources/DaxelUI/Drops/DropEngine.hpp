#pragma once
// The model of dropped files: hands a drop to the drop store, which keeps copies in the
// corvan-daxel folder, tells the outcome in one sentence, and learns the readable text of each
// newly kept item into the memory as pending evidence. It also holds the files tab's navigation
// (the browsed folder, the previewed file), lists a folder's entries and offers the workspace's
// actions on kept copies. Main actor only; the store's blocking calls, the memory's writes and
// the reading of file text run off it and continue only while the engine lives.

#include "DaxelCore/Drops/DroppedItem.hpp"
#include "DaxelCore/Protocols/DaxelServices.hpp"
#include "DaxelPlatform/Desktop/Workspace.hpp"
#include "DaxelUI/Drops/FileEntry.hpp"
#include "DaxelUI/Lifecycle/MainActor.hpp"
#include "DaxelUI/Lifecycle/Observed.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace daxel::ui {

class DropEngine {
public:
    /// Reads a kept item's files and their text, off the main actor: pairs of file and text, at
    /// most 30. Replaceable for tests; the default reads through DropTextExtractor.
    using FileReader = std::function<std::vector<std::pair<std::filesystem::path, std::string>>(
        const std::filesystem::path& root)>;

    DropEngine(const DaxelServices& services, MainActor& main, std::shared_ptr<Workspace> workspace);
    ~DropEngine();
    DropEngine(const DropEngine&) = delete;
    DropEngine& operator=(const DropEngine&) = delete;

    Observed<std::vector<DroppedItem>> items;
    Observed<bool> isSaving{false};
    Observed<std::optional<std::string>> lastMessage;
    /// Told the sentence after every drop.
    std::function<void(const std::string&)> onSaved;
    Observed<std::optional<std::filesystem::path>> location;
    Observed<std::optional<std::filesystem::path>> previewing;
    /// Called after every change of `location` or `previewing` made by the navigation.
    std::function<void()> onNavigate;

    bool isAvailable() const { return store_ != nullptr; }
    std::optional<std::filesystem::path> folderURL() const;

    /// Follows the store's list from now on; once. Without a store it does nothing.
    void start();
    /// Keeps the files and folders of one drop (file URLs), then learns them.
    void drop(std::vector<std::string> urls);
    /// The sentence for a drop with that many kept items and those failures.
    static std::string message(std::size_t saved, const std::vector<DropFailure>& failures);

    std::optional<std::string> breadcrumb() const;
    bool isBrowsing() const { return location->has_value() || previewing->has_value(); }
    void enter(const std::filesystem::path& url);
    void open(const DroppedItem& item);
    /// One step back; false when there was nothing to step back from.
    bool goBack();
    void resetBrowsing();
    /// The folder's entries without hidden ones: folders first, then by name with numbers
    /// compared by value (file2 before file10). Empty when the folder cannot be read.
    static std::vector<FileEntry> contents(const std::filesystem::path& folder);

    void openExternally(const std::filesystem::path& url);
    /// Shows the file or folder in the file manager; where nothing showed it, `unopenedFolder`
    /// names it as for the folder.
    void reveal(const std::filesystem::path& url);
    void reveal(const DroppedItem& item);
    /// Asks the workspace to open the kept-files folder, off the main actor; when nothing opened
    /// it, `unopenedFolder` names the folder until the next try or `dismissFolderNotice()`.
    void openFolder();
    Observed<std::optional<std::filesystem::path>> unopenedFolder;
    void dismissFolderNotice() { unopenedFolder.set(std::nullopt); }
    /// Puts the path the notice names (else the folder's) on the clipboard through `copyText`
    /// (none copies nothing).
    void copyFolderPath() const;
    std::function<void(const std::string&)> copyText;
    /// Asks the store to forget the item and move its copy to the Trash; the row goes when the
    /// store publishes its next list.
    void remove(const DroppedItem& item);

    /// At most this many files of one kept item become evidence.
    static constexpr std::size_t maxLearnedFiles = 30;
    /// Every readable file of the item, up to 30, with its text.
    static std::vector<std::pair<std::filesystem::path, std::string>> readTexts(const std::filesystem::path& root);
    void setFileReader(FileReader reader) { readFiles_ = std::move(reader); }

private:
    struct Learning;
    void learnItems(std::shared_ptr<std::vector<DroppedItem>> items, std::size_t index);
    void learnNext(std::shared_ptr<Learning> learning);
    void finishLearning(std::shared_ptr<Learning> learning);
    SourceRecord record(const DroppedItem& item, const std::filesystem::path& root, const std::filesystem::path& file,
                        const std::string& text) const;
    void navigated();

    std::shared_ptr<DropStoring> store_;
    std::shared_ptr<MemoryStore> memory_;
    std::shared_ptr<const WallClock> clock_;
    MainActor& main_;
    std::shared_ptr<Workspace> workspace_;
    FileReader readFiles_ = &DropEngine::readTexts;
    std::jthread listener_;
    // Work that comes back to the main actor holds this weakly and does nothing once it is gone.
    std::shared_ptr<DropEngine*> self_ = std::make_shared<DropEngine*>(this);
};

}  // namespace daxel::ui
