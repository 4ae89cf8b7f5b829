#pragma once
// Where a store keeps its database: an explicit file, the application's own file in the data
// folder, or a private in-memory database.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>

namespace daxel {

class StoreLocation {
public:
    enum class Kind { file, defaultLocation, inMemory };

    static StoreLocation file(std::filesystem::path path) { return StoreLocation(Kind::file, std::move(path)); }
    /// "daxel.sqlite" in the data folder of the current process environment.
    static StoreLocation defaultLocation() { return StoreLocation(Kind::defaultLocation, {}); }
    static StoreLocation inMemory() { return StoreLocation(Kind::inMemory, {}); }

    Kind kind() const noexcept { return kind_; }
    /// The database file; none for an in-memory store.
    std::optional<std::filesystem::path> fileURL() const;

    friend bool operator==(const StoreLocation&, const StoreLocation&) = default;

private:
    StoreLocation(Kind kind, std::filesystem::path path) : kind_(kind), path_(std::move(path)) {}
    Kind kind_;
    std::filesystem::path path_;
};

inline size_t hashValue(const StoreLocation& l) {
    size_t h = static_cast<size_t>(l.kind());
    if (auto url = l.fileURL(); url && l.kind() == StoreLocation::Kind::file)
        h ^= std::hash<std::string>{}(url->string()) + 0x9e3779b97f4a7c15ULL;
    return h;
}

}  // namespace daxel

template <>
struct std::hash<daxel::StoreLocation> {
    size_t operator()(const daxel::StoreLocation& l) const noexcept { return hashValue(l); }
};
