#pragma once
// The drop vault: copies of dropped files and folders in the drop folder, listed in the JSON
// index "drops.json".

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Drops/DroppedItem.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/AsyncStreamBroadcaster.hpp"
#include "DaxelStore/Settings/DocumentFile.hpp"

namespace daxel {

class FileDropVault final : public DropStoring {
public:
    /// Moves an item to the user's Trash; false when it could not.
    using Trash = std::function<bool(const std::filesystem::path&)>;

    /// Loads the index (a damaged one is set aside) and, for the default folder, moves the legacy
    /// folder into place once.
    FileDropVault(std::filesystem::path folderURL, std::filesystem::path indexURL,
                  std::shared_ptr<const WallClock> clock, Trash trash = moveToTrash);

    /// "corvan-daxel" in the user's home folder.
    static std::filesystem::path defaultFolder();
    /// "Corvanelle Daxel" in the user's home folder, the drop folder of earlier versions.
    static std::filesystem::path legacyFolder();
    /// The freedesktop Trash of the user (or of the item's volume).
    static bool moveToTrash(const std::filesystem::path& item);

    const std::filesystem::path& folderURL() const override { return folderURL_; }
    const std::filesystem::path& indexURL() const noexcept { return index_.url(); }
    std::vector<DroppedItem> list() override;
    DropResult add(const std::vector<std::string>& urls) override;
    void setLearned(const UUID& id, int64_t fileCount) override;
    void remove(const UUID& id) override;
    AsyncStream<std::vector<DroppedItem>> updates() override;

    /// The live subscribers of `updates()`.
    std::size_t subscriberCount() const { return subscribers_.subscriberCount(); }

    struct Measure {
        int64_t byteSize = 0;
        int64_t fileCount = 0;
    };
    /// Bytes and regular files of a copy; hidden files and folders are skipped.
    static Measure measure(const std::filesystem::path& item, bool isDirectory);
    /// `name` in `folder`, or "base 2.ext", "base 3.ext" ... when the name is taken.
    static std::filesystem::path uniqueDestination(const std::string& name, const std::filesystem::path& folder);

private:
    std::vector<DroppedItem> visible() const;
    /// Writes the index and tells every subscriber; the description of a failed write.
    std::optional<std::string> commit();
    void migrateLegacyFolder();
    std::optional<DroppedItem> keep(const std::string& url, const std::filesystem::path& dropFolder,
                                    std::vector<DropFailure>& failures);

    const std::filesystem::path folderURL_;
    std::shared_ptr<const WallClock> clock_;
    Trash trash_;
    std::mutex actor_;  // held for whole operations, copies and writes included
    DocumentFile index_;
    std::vector<DroppedItem> items_;  // oldest first, entries with missing copies included
    AsyncStreamBroadcaster<std::vector<DroppedItem>> subscribers_;
};

}  // namespace daxel
