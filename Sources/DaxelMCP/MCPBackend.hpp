#pragma once
// What a tool call works on: the memory reader and the retriever over one opened store, and the
// file they were opened from; and the provider that opens it on the first tool call, keeps it
// for the rest of the run, and tries again on the next call after a failed opening.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "DaxelCore/Protocols/HybridRetriever.hpp"
#include "DaxelMCP/MemoryReader.hpp"

namespace daxel {

/// Copies share the one opened store.
struct MCPBackend {
    std::shared_ptr<const MemoryReader> reader;
    std::shared_ptr<HybridRetriever> retriever;
    std::string databasePath;
};

/// Serialised: the state is guarded, and the opening function runs outside the lock, so two
/// callers arriving together may both open (the later success is kept).
class MCPBackendProvider {
public:
    /// Callable from any thread; throws what the opening throws.
    using Opener = std::function<MCPBackend()>;

    explicit MCPBackendProvider(Opener opener) : opener_(std::move(opener)) {}
    /// Already opened: every call returns this backend.
    explicit MCPBackendProvider(MCPBackend backend);

    /// The cached backend, or the opening function's result (then cached); its failure passes
    /// unchanged and leaves nothing cached.
    MCPBackend backend();

private:
    Opener opener_;
    std::mutex mutex_;
    std::optional<MCPBackend> cached_;
};

}  // namespace daxel
