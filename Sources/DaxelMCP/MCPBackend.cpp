#include "DaxelMCP/MCPBackend.hpp"

namespace daxel {

MCPBackendProvider::MCPBackendProvider(MCPBackend backend)
    : opener_([backend] { return backend; }), cached_(std::move(backend)) {}

MCPBackend MCPBackendProvider::backend() {
    {
        std::lock_guard lock(mutex_);
        if (cached_) return *cached_;
    }
    MCPBackend opened = opener_();
    std::lock_guard lock(mutex_);
    cached_ = opened;
    return opened;
}

}  // namespace daxel
