#include "DaxelMCP/MCPTool.hpp"

namespace daxel {

JSONValue MCPToolDefinition::json() const {
    return JSONValue::object({{"name", name},
                              {"title", title},
                              {"description", description},
                              {"inputSchema", inputSchema},
                              {"annotations", JSONValue::object({{"title", title},
                                                                 {"readOnlyHint", true},
                                                                 {"destructiveHint", false},
                                                                 {"idempotentHint", true},
                                                                 {"openWorldHint", false}})}});
}

}  // namespace daxel
