#include "DaxelStore/Database/DatabaseMigrator.hpp"

#include <algorithm>
#include <set>

namespace daxel {

DatabaseMigrator& DatabaseMigrator::registerMigration(std::string identifier,
                                                      std::function<void(Database&)> migrate) {
    migrations_.push_back({std::move(identifier), std::move(migrate)});
    return *this;
}

std::vector<std::string> DatabaseMigrator::identifiers() const {
    std::vector<std::string> out;
    for (const auto& m : migrations_) out.push_back(m.identifier);
    return out;
}

void DatabaseMigrator::createBookkeeping(Database& db) {
    db.execute("CREATE TABLE IF NOT EXISTS " + std::string(bookkeepingTable) +
               " (identifier TEXT NOT NULL PRIMARY KEY)");
}

std::vector<std::string> DatabaseMigrator::appliedIdentifiers(Database& db) {
    if (!db.tableExists(bookkeepingTable)) return {};
    auto ids = db.fetchTexts("SELECT identifier FROM " + std::string(bookkeepingTable) + " ORDER BY identifier");
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<std::string> DatabaseMigrator::unknownIdentifiers(Database& db) const {
    std::vector<std::string> unknown;
    for (auto& id : appliedIdentifiers(db))
        if (std::none_of(migrations_.begin(), migrations_.end(), [&](const Migration& m) { return m.identifier == id; }))
            unknown.push_back(std::move(id));
    return unknown;
}

bool DatabaseMigrator::hasCompletedMigrations(Database& db) const {
    auto applied = appliedIdentifiers(db);
    std::set<std::string> recorded(applied.begin(), applied.end());
    return std::all_of(migrations_.begin(), migrations_.end(),
                       [&](const Migration& m) { return recorded.count(m.identifier) != 0; });
}

void DatabaseMigrator::apply(const Migration& migration, Database& db) const {
    // Foreign keys stay enforced while a migration runs, so a statement that breaks one fails
    // the migration at once.
    migration.migrate(db);
    db.execute("INSERT INTO " + std::string(bookkeepingTable) + " (identifier) VALUES (?)", {migration.identifier});
}

void DatabaseMigrator::migrate(DatabaseWriter& writer) const {
    auto applied = writer.write([&](Database& db) {
        createBookkeeping(db);
        return appliedIdentifiers(db);
    });
    std::set<std::string> recorded(applied.begin(), applied.end());
    for (const auto& m : migrations_) {
        if (recorded.count(m.identifier)) continue;
        writer.write([&](Database& db) {
            // Another process may have applied it meanwhile.
            if (db.fetchInt64("SELECT COUNT(*) FROM " + std::string(bookkeepingTable) + " WHERE identifier = ?",
                              {m.identifier})
                    .value_or(0) > 0)
                return;
            apply(m, db);
        });
    }
}

}  // namespace daxel
