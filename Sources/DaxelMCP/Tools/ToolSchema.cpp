#include "DaxelMCP/Tools/ToolSchema.hpp"

namespace daxel::ToolSchema {

JSONValue stringArray(const std::string& description) {
    JSONValue schema = JSONValue::object({{"type", "array"}, {"items", JSONValue::object({{"type", "string"}})}});
    if (!description.empty()) schema.mutableObject()->emplace("description", description);
    return schema;
}

JSONValue integer(int64_t minimum, int64_t maximum, int64_t defaultValue, const std::string& description) {
    JSONValue schema =
        JSONValue::object({{"type", "integer"}, {"minimum", minimum}, {"maximum", maximum}, {"default", defaultValue}});
    if (!description.empty()) schema.mutableObject()->emplace("description", description);
    return schema;
}

JSONValue string(const std::string& description) {
    return JSONValue::object({{"type", "string"}, {"description", description}});
}

}  // namespace daxel::ToolSchema
