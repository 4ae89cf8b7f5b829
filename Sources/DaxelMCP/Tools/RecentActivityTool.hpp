#pragma once
// "get_recent_activity": the stored captures, newest sighting first, filtered by time window,
// application and text, each with its text cut to a per-item length, paged backwards by
// "next_before".

#include <memory>

#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelMCP/MCPTool.hpp"

namespace daxel::mcp {

class RecentActivityTool final : public MCPTool {
public:
    explicit RecentActivityTool(std::shared_ptr<const WallClock> clock);
    const MCPToolDefinition& definition() const override { return definition_; }
    /// "next_before" is the last capture's last sighting, to the millisecond, so passing it back
    /// as "before" starts the next page right after it. Captures last seen at exactly that time
    /// that did not fit on the page are moved to the next page as a whole group (unless the
    /// group fills the page by itself), so none is skipped.
    JSONValue call(const MCPArguments& arguments, const MCPBackend& backend) const override;

private:
    std::shared_ptr<const WallClock> clock_;
    MCPToolDefinition definition_;
};

}  // namespace daxel::mcp
