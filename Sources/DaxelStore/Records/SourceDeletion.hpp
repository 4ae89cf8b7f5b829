#pragma once
// Deleting captured evidence and settling everything derived from it, inside the caller's write
// transaction: memories, edges and nodes left without evidence go unless the user owns them,
// node summaries built on it are cleared, style examples quoting it are dropped, ledger
// previews are replaced, chat messages citing it are rewritten, and the full-text indexes are
// recorded as owing the purge that drops the deleted words from the file (the store runs it
// after the commit).

#include <set>
#include <string>
#include <vector>

#include "DaxelCore/Models/Dashboard/StoreStatistics.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"

namespace daxel::SourceDeletion {

/// The derived records one cascade settled, each as its kind and identifier ("memory:m1"):
/// those kept with less evidence, and those deleted for want of any.
struct Settled {
    std::set<std::string> reduced;
    std::set<std::string> deleted;
};

/// Deletes the source records of `sourceIDs` (repeats ignored) and runs the cascade; `at` dates
/// the revisions of memories made active again. A list without identifiers touches nothing.
/// With `settled`, also tells which derived records it settled how.
DeletionReport remove(const std::vector<std::string>& sourceIDs, Date at, Database& db, Settled* settled = nullptr);

/// The report of one deletion made in several transactions, each a cascade over some of its
/// sources, as one cascade over all of them reports it: a record kept with less evidence by one
/// part and deleted by a later one counts as deleted, and one kept by several parts once.
class Tally {
public:
    void add(const DeletionReport& part, const Settled& settled);
    DeletionReport report() const;

private:
    DeletionReport sum_;
    Settled settled_;
};

}  // namespace daxel::SourceDeletion
