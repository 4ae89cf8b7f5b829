#pragma once
// The two sides of one extraction call that belong to the memory model: what the call is told
// besides the source texts, and the entities, relations and statements it proposes. Candidates
// point at each other through `ref` labels valid inside one result only.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/Memory.hpp"
#include "DaxelCore/Models/Memory/Node.hpp"
#include "DaxelCore/Models/Memory/NodeKind.hpp"
#include "DaxelCore/Models/Memory/Provenance.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

struct ExtractionContext {
    std::vector<Node> knownNodes;
    std::vector<std::string> retractedStatements;
    std::optional<std::string> userDisplayName{};
    bool operator==(const ExtractionContext&) const = default;
};
DAXEL_RECORD(ExtractionContext, knownNodes, retractedStatements, userDisplayName)

/// A node to be; `existingNodeID` names the known node it is, when it is one.
struct ExtractedEntity {
    std::string ref;
    std::optional<TypedID<Node>> existingNodeID{};
    NodeKind kind = NodeKind::person;
    std::string name;
    std::vector<std::string> aliases;
    std::map<std::string, std::string> attributes;
    Confidence confidence;
    std::vector<EvidenceRef> evidence;
    bool operator==(const ExtractedEntity&) const = default;
};
DAXEL_RECORD(ExtractedEntity, ref, existingNodeID, kind, name, aliases, attributes, confidence, evidence)

struct ExtractedRelationship {
    std::string fromRef;
    std::string toRef;
    EdgeKind kind;
    Confidence confidence;
    std::vector<EvidenceRef> evidence;
    bool operator==(const ExtractedRelationship&) const = default;
};
DAXEL_RECORD(ExtractedRelationship, fromRef, toRef, kind, confidence, evidence)

struct ExtractedMemory {
    std::string statement;
    MemoryKind kind = MemoryKind::fact;
    MemoryLayer layer = MemoryLayer::extracted;
    std::vector<std::string> subjectRefs;
    std::optional<Date> occurredAt{};
    Confidence confidence;
    std::vector<EvidenceRef> evidence;
    bool operator==(const ExtractedMemory&) const = default;
};
DAXEL_RECORD(ExtractedMemory, statement, kind, layer, subjectRefs, occurredAt, confidence, evidence)

}  // namespace daxel
