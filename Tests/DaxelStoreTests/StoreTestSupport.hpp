#pragma once
// Temporary folders and small helpers for the store tests.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"
#include "DaxelStoreTests/TempFolder.hpp"
#include <ostream>

namespace daxel {
inline void PrintTo(const SearchTarget& t, std::ostream* os) {
    *os << enumText(t.kind()) << ":" << t.rawID();
}
}  // namespace daxel

namespace daxel::testing {

/// The DaxelError `body` throws; fails the test when it throws nothing or something else.
inline DaxelError captureDaxelError(const std::function<void()>& body) {
    try {
        body();
    } catch (const DaxelError& e) {
        return e;
    } catch (const std::exception& e) {
        ADD_FAILURE() << "expected a DaxelError, got: " << e.what();
        return DaxelError::storage("<not a DaxelError>");
    }
    ADD_FAILURE() << "expected a DaxelError, nothing was thrown";
    return DaxelError::storage("<nothing thrown>");
}

/// A writable store on a file in `folder`, with a fixed clock.
inline std::unique_ptr<SQLiteMemoryStore> openFileStore(const std::filesystem::path& file,
                                                        std::shared_ptr<const WallClock> clock = nullptr) {
    if (!clock) clock = std::make_shared<FixedWallClock>(Date(700000000));
    return std::make_unique<SQLiteMemoryStore>(StoreLocation::file(file), false, std::move(clock));
}

}  // namespace daxel::testing
