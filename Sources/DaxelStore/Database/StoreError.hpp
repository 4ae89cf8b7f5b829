#pragma once
// Every error that leaves a store operation becomes a DaxelError here.

#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>

#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel {

/// The message of every refused write on a read-only store.
inline constexpr std::string_view kReadOnlyMessage = "The database is open read-only.";

/// Already a DaxelError: unchanged. Cancelled work: DaxelError.cancelled. An SQLite constraint failure: invalidInput "Constraint
/// violated: " + SQLite's message. SQLITE_READONLY: storage with the read-only message. Any other
/// SQLite error: storage with its message. Anything else: storage with its description.
DaxelError mapStoreError(std::exception_ptr error);

/// The folder whose disk had no room for a write that failed with `error`, when it failed for
/// want of room: SQLite's full database or disk (also once mapped to a DaxelError, whose message
/// is then SQLite's own text for it), the system's "no space" or "quota exceeded" beneath an
/// input or output error, or another input or output error while the disk has (next to) no room
/// left. SQLite writes beside `databaseFolder` and into its temporary folder: the one of the
/// two whose disk is (next to) full is named, the database's own when neither is now. None for
/// every other error, a short read among them.
std::optional<std::filesystem::path> fullDiskFolder(const std::exception& error,
                                                    const std::filesystem::path& databaseFolder);

/// Runs `body`, passing every error it throws through mapStoreError.
template <class F>
auto mappingStoreErrors(F&& body) -> decltype(body()) {
    try {
        return body();
    } catch (...) {
        throw mapStoreError(std::current_exception());
    }
}

}  // namespace daxel
