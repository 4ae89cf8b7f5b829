#pragma once
// Retrieval's reads served by a memory store through its service interfaces (evidence records,
// memory statements, the graph and the search index).

#include "DaxelCore/Protocols/MemoryStore.hpp"
#include "DaxelRetrieval/Engine/StoreRetrievalStore.hpp"

namespace daxel {

using ProtocolRetrievalStore = StoreRetrievalStore<MemoryStore>;

}  // namespace daxel
