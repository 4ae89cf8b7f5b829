#pragma once
// The figures of the main window's dashboard, computed from the memory database for one
// request inside one read access. Nothing is kept between requests.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "DaxelCore/Models/Dashboard/DashboardSnapshot.hpp"
#include "DaxelStore/Database/SQLiteDatabase.hpp"

namespace daxel {

namespace DashboardQueries {

DashboardSnapshot snapshot(const DashboardRequest& request, Database& db);
StoreStatistics statistics(Database& db);
/// Runs a statement yielding `kind` and `n`; each kind decoded as `E` (an unknown stored kind
/// fails the read), kinds without rows absent.
template <class E>
std::map<E, int64_t> counts(const std::string& sql, Database& db);
/// The captures from the interval's start (included) to its end (excluded), oldest first.
std::vector<TimelineCapture> captureRows(const DateInterval& interval, Database& db);
/// Active commitments: dated ones first, soonest due first, then the latest update.
std::vector<CommitmentItem> openCommitments(int64_t limit, Database& db);
/// The nodes of `kind` named by the most active memories updated within the interval (both
/// ends included).
std::vector<EntityActivity> topEntities(NodeKind kind, const DateInterval& interval, int64_t limit, Database& db);
PipelineHealth pipeline(const DateInterval& week, Database& db);
ModelUsageSummary usage(const DashboardRequest& request, Database& db);

}  // namespace DashboardQueries

namespace DashboardLedgerRows {
/// The newest ledger entries (ties by id), at most `limit`.
std::vector<OutboundTransmission> recent(int64_t limit, Database& db);
/// True when the ledger table has both token columns.
bool hasUsageColumns(Database& db);
}  // namespace DashboardLedgerRows

}  // namespace daxel
