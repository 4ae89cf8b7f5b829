#pragma once
// One fill's evidence, numbered: the retrieved items 1 to N in rank order, then the facts of
// graph entities N+1 to N+M. The same numbers appear in the prompt, in the model's reply, in the
// grounding verdict and in the candidates read straight from the evidence.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DaxelAI/Services/FieldFill/FieldQueryBuilder.hpp"
#include "DaxelAI/Services/Recall/EvidenceCatalog.hpp"
#include "DaxelCore/Models/Memory/Node.hpp"
#include "DaxelCore/Models/Memory/Recall.hpp"

namespace daxel {

/// What the memory graph knows about one entity, and where it was seen.
struct EntityFact {
    Node node;
    std::optional<Citation> citation;

    /// The name, each alias, then "key: value" per attribute in key order, one per line.
    std::string groundingText() const;
    /// The fact's entry in the prompt under its evidence number.
    std::string render(int64_t number) const;

    bool operator==(const EntityFact&) const = default;
};

/// A typed value read directly from the evidence, with the number it came from.
struct LocalCandidate {
    std::string value;
    int64_t number = 0;
    bool operator==(const LocalCandidate&) const = default;
};

class FieldEvidence {
public:
    FieldEvidence() = default;
    FieldEvidence(EvidenceCatalog catalog, std::vector<EntityFact> entities, std::optional<std::string> userDisplayName)
        : catalog(std::move(catalog)), entities(std::move(entities)), userDisplayName(std::move(userDisplayName)) {}

    EvidenceCatalog catalog;
    std::vector<EntityFact> entities;
    std::optional<std::string> userDisplayName;

    /// N + M.
    int64_t count() const;
    /// The plain text of evidence n; empty for a number that names nothing.
    std::string text(int64_t n) const;
    /// (n, text) for 1...N+M, then the display name without a number when there is one.
    std::vector<std::pair<std::optional<int64_t>, std::string>> allTexts() const;
    std::optional<Citation> citation(int64_t n) const;
    /// The memory behind item n; none for entity numbers and items of other kinds.
    std::optional<TypedID<Memory>> memoryID(int64_t n) const;
    /// The catalog's sources, then those of the entity facts' citations, each once.
    std::vector<TypedID<SourceRecord>> sourceIDs() const;
    /// The evidence block of the prompt.
    std::string render(std::size_t maxCharactersPerItem, std::string_view focus) const;

    /// Whether the evidence holds at least one candidate of the kind.
    bool hasCandidate(FieldFactKind kind, const FieldQueryPlan& plan) const;
    /// E-mail addresses, phone numbers, web addresses and postal codes read directly from the
    /// entity facts and memory items about the subjects, each once, entities first.
    std::vector<LocalCandidate> localCandidates(FieldFactKind kind, const std::vector<std::string>& subjects) const;
};

}  // namespace daxel
