// The read queries behind the dashboard.

#include "DaxelStore/Dashboard/DashboardQueries.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace daxel {

DashboardSnapshot SQLiteMemoryStore::snapshot(const DashboardRequest& request) {
    return read([&](Database& db) { return DashboardQueries::snapshot(request, db); });
}

}  // namespace daxel
