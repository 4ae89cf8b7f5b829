#pragma once
// Rewrites the chat messages that cite deleted evidence, inside the deletion's own write
// transaction, so that no conversation keeps quoting text the user removed.

#include <string>
#include <vector>

namespace daxel {

class Database;

struct ChatScrub {
    /// Rewrites every message citing one of `deletedSourceIDs` (free of duplicates); throws the
    /// database's error, which aborts the caller's transaction.
    static void scrub(const std::vector<std::string>& deletedSourceIDs, Database& db);
};

}  // namespace daxel
