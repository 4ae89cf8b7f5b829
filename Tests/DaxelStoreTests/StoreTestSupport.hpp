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
#include <ostream>

namespace daxel {
inline void PrintTo(const SearchTarget& t, std::ostream* os) {
    *os << enumText(t.kind()) << ":" << t.rawID();
}
}  // namespace daxel

namespace daxel::testing {

/// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("daxel-store-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline unsigned modeOf(const std::filesystem::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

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
