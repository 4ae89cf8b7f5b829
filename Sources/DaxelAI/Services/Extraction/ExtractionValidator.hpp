#pragma once
// Turns a model's "record_extraction" answer into the entities, relationships and memories that
// may reach the memory graph, and the rejected candidates with their reasons. Nothing in the
// answer is trusted: every accepted item is grounded in a quote found in a record of the batch,
// names and statements are supported by those quotes, retracted statements stay retracted, and
// what can be repaired safely is repaired (white space, confidences, aliases, attributes,
// subjects, links to known nodes). Only an answer that is not a JSON object is an error.

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "DaxelCore/Models/Memory/ExtractionContext.hpp"
#include "DaxelCore/Models/Memory/ExtractionResult.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelCore/Privacy/ClaimSupport.hpp"
#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelCore/Support/JSONValue.hpp"

namespace daxel {

class ExtractionValidator {
public:
    struct Output {
        std::vector<ExtractedEntity> entities;
        std::vector<ExtractedRelationship> relationships;
        std::vector<ExtractedMemory> memories;
        /// Entities first, then relationships, then memories, each in the answer's order.
        std::vector<RejectedCandidate> rejected;
        bool operator==(const Output&) const = default;
    };

    /// Records and known nodes sharing an identifier: the first one counts.
    ExtractionValidator(const std::vector<SourceRecord>& batch, const ExtractionContext& context,
                        Confidence confidenceFloor, TimeZone timeZone);

    /// Throws DaxelError::invalidModelOutput("Extraction output was not a JSON object.") for any
    /// value that is not an object.
    Output validate(const JSONValue& answer) const;

    /// Lower-cased, every scalar that is not alphanumeric made a space, words joined by one space.
    static std::string comparable(std::string_view text);
    /// The space-separated pieces that hold a numeric character.
    static std::set<std::string> numbers(std::string_view text);
    /// An ISO 8601 date-time (with or without fraction), a date and time in the zone, or a bare
    /// date (noon in the zone); none for anything else.
    static std::optional<Date> parseDate(std::string_view text, const TimeZone& timeZone);

private:
    struct Retracted {
        std::string comparable;
        std::set<std::string> numbers;
    };
    struct Running;
    /// The grounded quotes of an item and the folded windows around them in their records.
    struct Support {
        std::vector<std::string> quotes;
        std::vector<std::string> windows;
    };

    Support support(const std::vector<EvidenceRef>& evidence) const;

    std::optional<std::vector<EvidenceRef>> ground(const JSONValue::Array& evidence, RejectionReason& reason) const;
    bool isRetracted(const std::string& statement) const;
    std::optional<RejectedCandidate> entity(const JSONValue& element, Running& state, Output& out) const;
    std::optional<RejectedCandidate> relationship(const JSONValue& element, const Running& state, Output& out) const;
    std::optional<RejectedCandidate> memory(const JSONValue& element, const Running& state, Output& out) const;

    SourceRecordMap sources_;
    ClaimSupport::FoldedSources folded_;
    std::unordered_map<TypedID<Node>, Node> knownNodes_;
    std::vector<Retracted> retracted_;
    Confidence confidenceFloor_;
    TimeZone timeZone_;
};

}  // namespace daxel
