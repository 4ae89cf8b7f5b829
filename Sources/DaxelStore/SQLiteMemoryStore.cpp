#include "DaxelStore/SQLiteMemoryStore.hpp"

#include "DaxelStore/Database/DatabaseMigrator.hpp"
#include "DaxelStore/Database/DatabaseOpener.hpp"
#include "DaxelStore/Search/TextSearch.hpp"

namespace daxel {

SQLiteMemoryStore::SQLiteMemoryStore(StoreLocation location, bool readOnly, std::shared_ptr<const WallClock> clock)
    : clock_(clock ? std::move(clock) : std::make_shared<SystemWallClock>()),
      vectorCache_(std::make_unique<VectorIndexCache>()),
      location_(std::move(location)),
      isReadOnly_(readOnly) {
    writer_ = mappingStoreErrors([&] { return DatabaseOpener::open(location_, readOnly); });
}

SQLiteMemoryStore::~SQLiteMemoryStore() = default;

std::shared_ptr<SQLiteMemoryStore> SQLiteMemoryStore::openReadOnly(const std::filesystem::path& file) {
    return std::make_shared<SQLiteMemoryStore>(StoreLocation::file(file), true, std::make_shared<SystemWallClock>());
}

void SQLiteMemoryStore::refuseIfReadOnly() const {
    if (isReadOnly_) throw DaxelError::storage(std::string(kReadOnlyMessage));
}

std::vector<std::string> SQLiteMemoryStore::appliedMigrations() {
    return read([](Database& db) { return DatabaseMigrator::appliedIdentifiers(db); });
}

std::vector<TextSearchHit> SQLiteMemoryStore::searchText(const TextSearchQuery& query) {
    if (query.limit < 1) return {};
    return read([&](Database& db) { return TextSearch::search(query, db); });
}

}  // namespace daxel
