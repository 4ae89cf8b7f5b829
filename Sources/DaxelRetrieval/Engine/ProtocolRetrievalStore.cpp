#include "DaxelRetrieval/Engine/ProtocolRetrievalStore.hpp"

namespace daxel {

// Compiled once here; the memory-database form is compiled where it is used.
template class StoreRetrievalStore<MemoryStore>;

}  // namespace daxel
