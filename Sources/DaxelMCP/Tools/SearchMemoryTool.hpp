#pragma once
// "search_memory": a question in plain words answered by the hybrid retriever with ranked hits,
// their snippets, times and evidence, the degraded signals, and a note when nothing is found.

#include <optional>

#include "DaxelCore/Support/DateInterval.hpp"
#include "DaxelMCP/MCPTool.hpp"

namespace daxel::mcp {

class SearchMemoryTool final : public MCPTool {
public:
    SearchMemoryTool();
    const MCPToolDefinition& definition() const override { return definition_; }
    JSONValue call(const MCPArguments& arguments, const MCPBackend& backend) const override;

    /// None without either bound; else from the start (or the distant past) to the end (or
    /// the distant future). Throws MCPToolError when the start is later than the end.
    static std::optional<DateInterval> interval(const std::optional<Date>& since, const std::optional<Date>& until);

private:
    MCPToolDefinition definition_;
};

}  // namespace daxel::mcp
