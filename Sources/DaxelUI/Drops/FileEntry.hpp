#pragma once
// One entry of a folder browsed in the files tab; its URL is its identity.

#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/Hashing.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace daxel::ui {

struct FileEntry {
    std::filesystem::path url;
    bool isDirectory = false;
    int64_t byteSize = 0;
    std::optional<Date> modified;

    bool operator==(const FileEntry&) const = default;
};
inline size_t hashValue(const FileEntry& e) {
    return hashAll(e.url.string(), e.isDirectory, e.byteSize, e.modified ? e.modified->secondsSince2001 : -1.0,
                   e.modified.has_value());
}

}  // namespace daxel::ui
