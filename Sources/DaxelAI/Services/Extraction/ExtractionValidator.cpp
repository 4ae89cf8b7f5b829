#include "DaxelAI/Services/Extraction/ExtractionValidator.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "DaxelAI/Services/QuoteLocation.hpp"
#include "DaxelCore/Privacy/ContentFingerprint.hpp"
#include "DaxelCore/Privacy/EvidenceGrounding.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {

namespace {

constexpr std::string_view redactionOpening = "[REDACTED";
constexpr size_t maxNameCharacters = 200;
constexpr size_t maxStatementCharacters = 1000;
constexpr size_t statementDescriptionCharacters = 80;
constexpr double statementContainment = 0.6;
constexpr double retractionSimilarity = 0.85;
constexpr int64_t retractionShingleSize = 3;

bool redacted(std::string_view text) { return text.find(redactionOpening) != std::string_view::npos; }

const std::string* stringMember(const JSONValue& element, std::string_view key) {
    const JSONValue* member = element.find(key);
    return member ? member->stringValue() : nullptr;
}

const JSONValue::Array& listMember(const JSONValue* element, std::string_view key) {
    static const JSONValue::Array empty;
    const JSONValue* member = element ? element->find(key) : nullptr;
    const JSONValue::Array* list = member ? member->arrayValue() : nullptr;
    return list ? *list : empty;
}

Confidence confidenceOf(const JSONValue& element) {
    const JSONValue* member = element.find("confidence");
    const auto value = member ? member->doubleValue() : std::nullopt;
    return Confidence(value && std::isfinite(*value) ? *value : 0);
}

/// The text split at white space and joined with single spaces.
std::string clean(const std::string* text) {
    std::string out;
    if (!text) return out;
    for (const auto piece : Text::splitOnWhiteSpace(*text)) {
        if (!out.empty()) out += ' ';
        out += piece;
    }
    return out;
}

std::optional<std::string> nonEmpty(const std::string* text) {
    std::string cleaned = clean(text);
    if (cleaned.empty()) return std::nullopt;
    return cleaned;
}

RejectedCandidate rejection(std::string description, RejectionReason reason) {
    return RejectedCandidate{std::move(description), reason};
}

}  // namespace

struct ExtractionValidator::Running {
    std::unordered_map<std::string, std::vector<std::string>> names;  ///< by ref, of every entity accepted
    std::unordered_map<std::string, NodeKind> kinds;

    /// True when the names of `ref` are supported by the quotes and windows.
    bool supported(const std::string& ref, const std::vector<std::string>& quotes,
                   const std::vector<std::string>& windows) const {
        const auto found = names.find(ref);
        if (found == names.end()) return false;
        return ClaimSupport::names(found->second, kinds.at(ref), quotes, windows);
    }
};

namespace {

SourceRecordMap indexed(const std::vector<SourceRecord>& batch) {
    SourceRecordMap map;
    for (const auto& record : batch) map.try_emplace(record.id, record);
    return map;
}

}  // namespace

ExtractionValidator::ExtractionValidator(const std::vector<SourceRecord>& batch, const ExtractionContext& context,
                                         Confidence confidenceFloor, TimeZone timeZone)
    : sources_(indexed(batch)),
      folded_(sources_),
      confidenceFloor_(confidenceFloor),
      timeZone_(std::move(timeZone)) {
    for (const auto& node : context.knownNodes) knownNodes_.try_emplace(node.id, node);
    for (const auto& statement : context.retractedStatements) {
        std::string form = comparable(statement);
        if (form.empty()) continue;
        auto numberSet = numbers(form);
        retracted_.push_back({std::move(form), std::move(numberSet)});
    }
}

std::string ExtractionValidator::comparable(std::string_view text) {
    const std::string lower = Text::lowercased(text);
    std::string out;
    out.reserve(lower.size());
    bool pendingSpace = false;
    size_t offset = 0;
    while (offset < lower.size()) {
        const size_t start = offset;
        const char32_t scalar = Text::decodeCodePoint(lower, offset);
        if (!Text::isAlphanumeric(scalar)) {
            pendingSpace = !out.empty();
            continue;
        }
        if (pendingSpace) out += ' ';
        pendingSpace = false;
        out.append(lower, start, offset - start);
    }
    return out;
}

std::set<std::string> ExtractionValidator::numbers(std::string_view text) {
    std::set<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view piece = text.substr(start, end - start);
        for (size_t offset = 0; offset < piece.size();) {
            if (Text::isNumeric(Text::decodeCodePoint(piece, offset))) {
                out.emplace(piece);
                break;
            }
        }
        start = end + 1;
    }
    return out;
}

std::optional<Date> ExtractionValidator::parseDate(std::string_view text, const TimeZone& timeZone) {
    const std::string_view trimmed = Text::trimmingWhiteSpace(text);
    if (trimmed.empty()) return std::nullopt;
    if (auto date = DateText::parseISO8601(trimmed)) return date;
    if (auto date = DateText::parseISO8601WithFractionalSeconds(trimmed)) return date;
    std::string joined(trimmed);
    std::replace(joined.begin(), joined.end(), ' ', 'T');
    for (const std::string_view pattern : {"yyyy-MM-dd'T'HH:mm:ss.SSS", "yyyy-MM-dd'T'HH:mm:ss", "yyyy-MM-dd'T'HH:mm"})
        if (auto date = daxel::parseDate(joined, pattern, timeZone)) return date;
    const std::string noon = std::string(Text::graphemePrefix(trimmed, 10)) + " 12:00";
    return daxel::parseDate(noon, "yyyy-MM-dd HH:mm", timeZone);
}

ExtractionValidator::Support ExtractionValidator::support(const std::vector<EvidenceRef>& evidence) const {
    Support out;
    out.quotes.reserve(evidence.size());
    for (const auto& ref : evidence) out.quotes.push_back(ref.excerpt.value_or(""));
    out.windows = ClaimSupport::windows(evidence, folded_, ClaimSupport::windowRadius);
    return out;
}

bool ExtractionValidator::isRetracted(const std::string& statement) const {
    if (retracted_.empty()) return false;
    const std::string form = comparable(statement);
    const auto numberSet = numbers(form);
    for (const auto& entry : retracted_) {
        if (entry.comparable == form) return true;
        if (entry.numbers == numberSet &&
            ContentFingerprint::similarity(entry.comparable, form, retractionShingleSize) >= retractionSimilarity)
            return true;
    }
    return false;
}

std::optional<std::vector<EvidenceRef>> ExtractionValidator::ground(const JSONValue::Array& elements,
                                                                    RejectionReason& reason) const {
    std::vector<EvidenceRef> refs;
    for (const auto& element : elements) {
        const std::string* sourceID = stringMember(element, "source_id");
        const std::string* quote = stringMember(element, "quote");
        if (!sourceID || !quote) continue;
        const auto record = sources_.find(TypedID<SourceRecord>(std::string(Text::trimmingWhiteSpace(*sourceID))));
        if (record == sources_.end()) continue;
        refs.push_back(QuoteLocation::reference(record->second, Text::trimmingWhiteSpace(*quote)));
    }
    if (refs.empty()) {
        reason = elements.empty() ? RejectionReason::ungrounded : RejectionReason::unknownSource;
        return std::nullopt;
    }
    std::vector<EvidenceRef> kept;
    std::unordered_set<std::string> keys;
    for (auto& ref : EvidenceGrounding::groundedRefs(refs, sources_)) {
        if (redacted(*ref.excerpt)) continue;
        if (!keys.insert(ref.sourceRecordID.rawValue + "|" + *ref.excerpt).second) continue;
        kept.push_back(std::move(ref));
    }
    if (kept.empty()) {
        reason = RejectionReason::ungrounded;
        return std::nullopt;
    }
    return kept;
}

std::optional<RejectedCandidate> ExtractionValidator::entity(const JSONValue& element, Running& state,
                                                             Output& out) const {
    const std::string name = clean(stringMember(element, "name"));
    const std::string* rawKind = stringMember(element, "kind");
    std::string description = "entity " + (rawKind ? *rawKind : std::string("?")) + " \"" + name + "\"";
    const auto ref = nonEmpty(stringMember(element, "ref"));
    if (!ref) return rejection(std::move(description), RejectionReason::malformed);
    if (name.empty() || Text::graphemeCount(name) > maxNameCharacters)
        return rejection(std::move(description), RejectionReason::malformed);
    const auto kind = rawKind ? parseEnum<NodeKind>(*rawKind) : std::nullopt;
    if (!kind || *kind == NodeKind::styleProfile) return rejection(std::move(description), RejectionReason::malformed);
    if (state.names.contains(*ref))
        return rejection(std::move(description) + " (duplicate ref " + *ref + ")", RejectionReason::malformed);
    if (redacted(name)) return rejection(std::move(description), RejectionReason::malformed);
    const Confidence confidence = confidenceOf(element);
    RejectionReason reason{};
    auto evidence = ground(listMember(&element, "evidence"), reason);
    if (!evidence) return rejection(std::move(description), reason);
    if (confidence < confidenceFloor_) return rejection(std::move(description), RejectionReason::belowConfidenceFloor);

    ExtractedEntity entity;
    entity.ref = *ref;
    entity.kind = *kind;
    entity.name = name;
    entity.confidence = confidence;
    entity.evidence = std::move(*evidence);
    if (const auto linked = nonEmpty(stringMember(element, "existing_node_id"))) {
        const auto known = knownNodes_.find(TypedID<Node>(*linked));
        if (known != knownNodes_.end() && known->second.kind == *kind) entity.existingNodeID = known->first;
    }
    for (const auto& alias : listMember(&element, "aliases")) {
        std::string cleaned = clean(alias.stringValue());
        if (cleaned.empty() || cleaned == name || redacted(cleaned)) continue;
        if (std::find(entity.aliases.begin(), entity.aliases.end(), cleaned) != entity.aliases.end()) continue;
        entity.aliases.push_back(std::move(cleaned));
    }
    for (const auto& attribute : listMember(&element, "attributes")) {
        std::string key = clean(stringMember(attribute, "key"));
        if (key.empty()) continue;
        std::string value = clean(stringMember(attribute, "value"));
        if (value.empty() || redacted(value)) continue;
        entity.attributes.insert_or_assign(std::move(key), std::move(value));
    }

    std::vector<std::string> names{entity.name};
    names.insert(names.end(), entity.aliases.begin(), entity.aliases.end());
    state.names[entity.ref] = std::move(names);
    state.kinds[entity.ref] = entity.kind;
    out.entities.push_back(std::move(entity));
    return std::nullopt;
}

std::optional<RejectedCandidate> ExtractionValidator::relationship(const JSONValue& element, const Running& state,
                                                                   Output& out) const {
    const auto raw = [&](std::string_view key) {
        const std::string* text = stringMember(element, key);
        return text ? *text : std::string();
    };
    const std::string fromRef = raw("from_ref"), toRef = raw("to_ref"), kind = raw("kind");
    std::string description = "relationship " + fromRef + " " + kind + " " + toRef;
    bool kindIsWord = !kind.empty();
    for (size_t offset = 0; kindIsWord && offset < kind.size();) {
        const char32_t scalar = Text::decodeCodePoint(kind, offset);
        kindIsWord = scalar == U'_' || Text::isLetter(scalar);
    }
    if (!kindIsWord) return rejection(std::move(description), RejectionReason::malformed);
    if (fromRef.empty() || toRef.empty() || fromRef == toRef)
        return rejection(std::move(description), RejectionReason::malformed);
    if (!state.names.contains(fromRef) || !state.names.contains(toRef))
        return rejection(std::move(description), RejectionReason::danglingReference);
    const Confidence confidence = confidenceOf(element);
    RejectionReason reason{};
    auto evidence = ground(listMember(&element, "evidence"), reason);
    if (!evidence) return rejection(std::move(description), reason);
    const auto [quotes, windows] = support(*evidence);
    if (!state.supported(fromRef, quotes, windows) || !state.supported(toRef, quotes, windows))
        return rejection(std::move(description), RejectionReason::ungrounded);
    if (confidence < confidenceFloor_) return rejection(std::move(description), RejectionReason::belowConfidenceFloor);
    out.relationships.push_back(ExtractedRelationship{fromRef, toRef, EdgeKind(kind), confidence, std::move(*evidence)});
    return std::nullopt;
}

std::optional<RejectedCandidate> ExtractionValidator::memory(const JSONValue& element, const Running& state,
                                                             Output& out) const {
    const std::string statement = clean(stringMember(element, "statement"));
    std::string description =
        "memory \"" + std::string(Text::graphemePrefix(statement, statementDescriptionCharacters)) + "\"";
    if (statement.empty() || Text::graphemeCount(statement) > maxStatementCharacters)
        return rejection(std::move(description), RejectionReason::malformed);
    const std::string* rawKind = stringMember(element, "kind");
    const auto kind = rawKind ? parseEnum<MemoryKind>(*rawKind) : std::nullopt;
    if (!kind || *kind == MemoryKind::summary) return rejection(std::move(description), RejectionReason::malformed);
    MemoryLayer layer = MemoryLayer::extracted;
    if (const std::string* rawLayer = stringMember(element, "layer")) {
        if (*rawLayer == enumText(MemoryLayer::evidence))
            return rejection(std::move(description), RejectionReason::malformed);
        if (*rawLayer == enumText(MemoryLayer::inferred)) layer = MemoryLayer::inferred;
    }
    if (redacted(statement)) return rejection(std::move(description), RejectionReason::malformed);
    if (isRetracted(statement)) return rejection(std::move(description), RejectionReason::retractedByUser);
    const Confidence confidence = confidenceOf(element);
    RejectionReason reason{};
    auto evidence = ground(listMember(&element, "evidence"), reason);
    if (!evidence) return rejection(std::move(description), reason);
    const auto [quotes, windows] = support(*evidence);
    if (!ClaimSupport::supports(statement, quotes, windows, statementContainment))
        return rejection(std::move(description), RejectionReason::ungrounded);
    if (confidence < confidenceFloor_) return rejection(std::move(description), RejectionReason::belowConfidenceFloor);
    std::vector<std::string> named;
    for (const auto& subject : listMember(&element, "subject_refs"))
        if (const std::string* ref = subject.stringValue()) named.push_back(*ref);
    if (!named.empty() &&
        std::none_of(named.begin(), named.end(), [&](const std::string& ref) { return state.names.contains(ref); }))
        return rejection(std::move(description), RejectionReason::danglingReference);

    ExtractedMemory memory;
    memory.statement = statement;
    memory.kind = *kind;
    memory.layer = layer;
    for (const auto& ref : named)
        if (state.supported(ref, quotes, windows) &&
            std::find(memory.subjectRefs.begin(), memory.subjectRefs.end(), ref) == memory.subjectRefs.end())
            memory.subjectRefs.push_back(ref);
    if (const std::string* occurred = stringMember(element, "occurred_at"))
        memory.occurredAt = parseDate(*occurred, timeZone_);
    memory.confidence = confidence;
    memory.evidence = std::move(*evidence);
    out.memories.push_back(std::move(memory));
    return std::nullopt;
}

ExtractionValidator::Output ExtractionValidator::validate(const JSONValue& answer) const {
    if (!answer.isObject()) throw DaxelError::invalidModelOutput("Extraction output was not a JSON object.");
    Output out;
    Running state;
    for (const auto& element : listMember(&answer, "entities"))
        if (auto rejected = entity(element, state, out)) out.rejected.push_back(std::move(*rejected));
    for (const auto& element : listMember(&answer, "relationships"))
        if (auto rejected = relationship(element, state, out)) out.rejected.push_back(std::move(*rejected));
    for (const auto& element : listMember(&answer, "memories"))
        if (auto rejected = memory(element, state, out)) out.rejected.push_back(std::move(*rejected));
    return out;
}

}  // namespace daxel
