#include "DaxelMCP/MCPTool.hpp"

#include "DaxelCore/Support/PlatformWording.hpp"

namespace daxel {

namespace {

/// The schema with every "description" as the client's user reads it.
JSONValue shownSchema(JSONValue schema) {
    if (auto* object = schema.mutableObject()) {
        for (auto& [key, member] : *object) {
            if (auto* text = member.mutableString(); text && key == "description")
                *text = PlatformWording::forDisplay(*text);
            else
                member = shownSchema(std::move(member));
        }
    } else if (auto* array = schema.mutableArray()) {
        for (auto& element : *array) element = shownSchema(std::move(element));
    }
    return schema;
}

}  // namespace

JSONValue MCPToolDefinition::json() const {
    // Another program shows these texts to its user, so they read as this computer's.
    const std::string shownTitle = PlatformWording::forDisplay(title);
    return JSONValue::object({{"name", name},
                              {"title", shownTitle},
                              {"description", PlatformWording::forDisplay(description)},
                              {"inputSchema", shownSchema(inputSchema)},
                              {"annotations", JSONValue::object({{"title", shownTitle},
                                                                 {"readOnlyHint", true},
                                                                 {"destructiveHint", false},
                                                                 {"idempotentHint", true},
                                                                 {"openWorldHint", false}})}});
}

}  // namespace daxel
