#pragma once
// Fields, plans and evidence for the tests of the field fill.

#include <optional>
#include <string>
#include <vector>

#include "DaxelAI/Services/FieldFill/FieldEvidence.hpp"
#include "DaxelAI/Services/FieldFill/FieldQueryBuilder.hpp"

namespace daxel::fieldfilltest {

using Opt = std::optional<std::string>;

inline FieldDescriptor textField(Opt label, FieldInputType type = FieldInputType::singleLineText) {
    FieldDescriptor f;
    f.id = TypedID<FieldDescriptor>("field-1");
    f.app = AppIdentity{"com.example.forms", "Forms", 4242};
    f.role = "AXTextField";
    f.inputType = type;
    f.label = std::move(label);
    f.labelSource = FieldLabelSource::titleElement;
    f.labelConfidence = 0.9;
    f.isEditable = true;
    return f;
}

inline FieldQueryPlan planFor(const FieldDescriptor& field, Opt displayName = std::nullopt, Opt instruction = std::nullopt) {
    return FieldQueryBuilder(12).plan(field, displayName, instruction);
}

inline RetrievedItem memoryStatement(std::string id, std::string statement, std::string title = "") {
    RetrievedItem item;
    item.target = SearchTarget::memory(TypedID<Memory>(std::move(id)));
    item.title = title.empty() ? statement : std::move(title);
    item.snippet = std::move(statement);
    item.layer = MemoryLayer::extracted;
    return item;
}

inline RetrievedItem sourceHit(std::string id, std::string snippet) {
    RetrievedItem item;
    item.target = SearchTarget::source(TypedID<SourceRecord>(id));
    item.title = "Title of " + id;
    item.snippet = std::move(snippet);
    item.evidence = {EvidenceRef{TypedID<SourceRecord>(id)}};
    return item;
}

inline Node entity(std::string id, NodeKind kind, std::string name, std::map<std::string, std::string> attributes = {},
                   std::vector<std::string> aliases = {}) {
    Node n;
    n.id = TypedID<Node>(std::move(id));
    n.kind = kind;
    n.name = std::move(name);
    n.attributes = std::move(attributes);
    n.aliases = std::move(aliases);
    return n;
}

/// Evidence of the given items and facts, with no loaded sources.
inline FieldEvidence evidenceOf(std::vector<RetrievedItem> items, std::vector<Node> nodes = {},
                                Opt displayName = std::nullopt) {
    EvidenceCatalog catalog;
    catalog.items = std::move(items);
    std::vector<EntityFact> facts;
    for (auto& n : nodes) facts.push_back(EntityFact{std::move(n), std::nullopt});
    return FieldEvidence(std::move(catalog), std::move(facts), std::move(displayName));
}

}  // namespace daxel::fieldfilltest
