#pragma once
// Files and folders dropped on the panel, kept as copies in the drop folder: one kept item, a
// drop that failed, the answer to a drop, and the drop store's service protocol.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Support/AsyncStream.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/UUID.hpp"

namespace daxel {

struct DroppedItem {
    UUID id;
    std::string name;  ///< the copy's file name, the last component of `storedPath`
    bool isFolder = false;
    std::string originalPath;  ///< absolute, standardised; symbolic links are not resolved
    std::string storedPath;    ///< absolute path of the copy inside the drop folder
    int64_t byteSize = 0;
    int64_t fileCount = 0;
    Date droppedAt;
    int64_t learnedFileCount = 0;

    /// The file URL of `storedPath`.
    std::string storedURL() const;

    bool operator==(const DroppedItem&) const = default;
};
DAXEL_RECORD(DroppedItem, id, name, isFolder, originalPath, storedPath, byteSize, fileCount, droppedAt,
             learnedFileCount)

/// One dropped URL that was not kept, with the sentence shown to the user.
struct DropFailure {
    std::string name;
    std::string reason;
    bool operator==(const DropFailure&) const = default;
};
DAXEL_HASHABLE(DropFailure, name, reason)

/// The answer to one drop, each list in the order of the dropped URLs.
struct DropResult {
    std::vector<DroppedItem> saved;
    std::vector<DropFailure> failures;
    /// Set when the kept items could not be written to the index; they stay listed until the
    /// next successful write.
    std::optional<std::string> indexFailure;
};

/// The drop store. Items are addressed by their id.
class DropStoring {
public:
    virtual ~DropStoring() = default;
    /// The drop folder.
    virtual const std::filesystem::path& folderURL() const = 0;
    /// The entries whose copy exists, newest first.
    virtual std::vector<DroppedItem> list() = 0;
    /// Copies each dropped file URL into the drop folder; other URLs are skipped.
    virtual DropResult add(const std::vector<std::string>& urls) = 0;
    /// Records how many of the item's files have been learned. Throws DaxelError.storage when
    /// the index cannot be written (the change is kept and subscribers are told).
    virtual void setLearned(const UUID& id, int64_t fileCount) = 0;
    /// Moves the copy to the Trash and forgets the entry. Throws DaxelError.storage when the
    /// index cannot be written (the entry is forgotten all the same).
    virtual void remove(const UUID& id) = 0;
    /// The visible list now, then after every change; a slow reader gets only the newest.
    virtual AsyncStream<std::vector<DroppedItem>> updates() = 0;
};

}  // namespace daxel
