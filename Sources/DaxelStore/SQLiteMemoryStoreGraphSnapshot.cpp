// The read queries behind the graph explorer.

#include "DaxelStore/Dashboard/GraphQueries.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace daxel {

GraphSnapshot SQLiteMemoryStore::graph(const GraphQuery& query) {
    return read([&](Database& db) { return GraphQueries::snapshot(query, db); });
}

}  // namespace daxel
