#pragma once
// Retrieval's reads served by the memory database: evidence records, activity, memory
// statements, graph nodes and neighbourhoods, full-text hits and vector neighbours.

#include "DaxelRetrieval/Engine/StoreRetrievalStore.hpp"
#include "DaxelStore/SQLiteMemoryStore.hpp"

namespace daxel {

using SQLiteRetrievalStore = StoreRetrievalStore<SQLiteMemoryStore>;

}  // namespace daxel
