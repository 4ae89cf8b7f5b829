#pragma once
// Named schema migrations applied in registration order, each in a transaction of its own
// together with the record of its identifier.

#include <functional>
#include <string>
#include <vector>

#include "DaxelStore/Database/DatabasePool.hpp"

namespace daxel {

class DatabaseMigrator {
public:
    /// The bookkeeping table: one row per applied identifier.
    static constexpr std::string_view bookkeepingTable = "daxel_migrations";

    DatabaseMigrator& registerMigration(std::string identifier, std::function<void(Database&)> migrate);

    /// The registered identifiers in registration order.
    std::vector<std::string> identifiers() const;

    /// Applies every registered migration the database has not recorded, in order, each in one
    /// write transaction that also records it. Recorded identifiers the migrator does not know
    /// are left alone. The first failing migration throws; earlier ones stay applied.
    void migrate(DatabaseWriter& writer) const;

    /// The recorded identifiers that are not registered, in ascending order: the marks of a newer
    /// version's migrations (inside a read).
    std::vector<std::string> unknownIdentifiers(Database& db) const;

    /// True when every registered identifier is recorded (inside a read).
    bool hasCompletedMigrations(Database& db) const;

    /// Every recorded identifier, in ascending text order; none when the bookkeeping is missing.
    static std::vector<std::string> appliedIdentifiers(Database& db);

private:
    struct Migration {
        std::string identifier;
        std::function<void(Database&)> migrate;
    };
    static void createBookkeeping(Database& db);
    void apply(const Migration& migration, Database& db) const;

    std::vector<Migration> migrations_;
};

}  // namespace daxel
