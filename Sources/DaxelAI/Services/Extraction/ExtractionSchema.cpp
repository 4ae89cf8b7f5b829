#include "DaxelAI/Services/Extraction/ExtractionSchema.hpp"

#include "DaxelAI/Services/PromptFormatting.hpp"
#include "DaxelCore/Models/Memory/Memory.hpp"
#include "DaxelCore/Models/Memory/NodeKind.hpp"

namespace daxel::ExtractionSchema {

namespace {

JSONValue nullable(JSONValue schema) {
    return JSONValue::object({{"anyOf", JSONValue::array({std::move(schema), JSONValue::object({{"type", "null"}})})}});
}

JSONValue entity() {
    using namespace SchemaBuilder;
    return object({
        {"ref", described(string(), "Batch-local handle such as e1.")},
        {"existing_node_id", nullable(string())},
        {"kind", enumeration(nodeKinds())},
        {"name", string()},
        {"aliases", array(string())},
        {"attributes", array(object({{"key", string()}, {"value", string()}}))},
        {"evidence", evidence()},
        {"confidence", number()},
    });
}

JSONValue relationship() {
    using namespace SchemaBuilder;
    return object({
        {"from_ref", string()},
        {"to_ref", string()},
        {"kind", enumeration(edgeKinds())},
        {"evidence", evidence()},
        {"confidence", number()},
    });
}

JSONValue memory() {
    using namespace SchemaBuilder;
    return object({
        {"statement", string()},
        {"kind", enumeration(memoryKinds())},
        {"layer", enumeration({std::string(enumText(MemoryLayer::extracted)), std::string(enumText(MemoryLayer::inferred))})},
        {"subject_refs", array(string())},
        {"occurred_at", nullable(described(string(), "ISO 8601 date or date-time."))},
        {"evidence", evidence()},
        {"confidence", number()},
    });
}

}  // namespace

const std::vector<std::string>& nodeKinds() {
    static const std::vector<std::string> kinds = [] {
        std::vector<std::string> out;
        for (const NodeKind kind : allCases<NodeKind>())
            if (kind != NodeKind::styleProfile) out.emplace_back(enumText(kind));
        return out;
    }();
    return kinds;
}

const std::vector<std::string>& edgeKinds() {
    static const std::vector<std::string> kinds = [] {
        std::vector<std::string> out;
        for (const EdgeKind& kind : EdgeKind::wellKnown())
            if (kind != EdgeKind::supersededBy()) out.push_back(kind.rawValue());
        return out;
    }();
    return kinds;
}

const std::vector<std::string>& memoryKinds() {
    static const std::vector<std::string> kinds = [] {
        std::vector<std::string> out;
        for (const MemoryKind kind : allCases<MemoryKind>())
            if (kind != MemoryKind::summary) out.emplace_back(enumText(kind));
        return out;
    }();
    return kinds;
}

const StructuredOutputSchema& definition() {
    static const StructuredOutputSchema schema{
        "record_extraction",
        "Entities, relationships and memories grounded in the captured sources.",
        SchemaBuilder::object({
            {"entities", SchemaBuilder::array(entity())},
            {"relationships", SchemaBuilder::array(relationship())},
            {"memories", SchemaBuilder::array(memory())},
        }),
    };
    return schema;
}

}  // namespace daxel::ExtractionSchema
