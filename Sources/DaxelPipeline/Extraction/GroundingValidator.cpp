#include "DaxelPipeline/Extraction/GroundingValidator.hpp"

#include <algorithm>
#include <map>
#include <optional>
#include <unordered_map>
#include <variant>

#include "DaxelCore/Privacy/ClaimSupport.hpp"
#include "DaxelCore/Privacy/EvidenceGrounding.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelPipeline/Graph/MergeMath.hpp"
#include "DaxelPipeline/Support/LooseTextSearch.hpp"
#include "DaxelPipeline/Support/TextFolding.hpp"

namespace daxel {

namespace {

bool isWordScalar(char32_t c) { return Text::isLetter(c) || Text::isMark(c) || Text::isNumber(c); }

bool isEdgeKindCharacter(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

/// The text between quotation marks (built by appending: GCC 12 warns falsely (-Wrestrict) on
/// "literal" + string here).
std::string quoted(std::string_view text) {
    std::string out(1, '"');
    out += text;
    out += '"';
    return out;
}

struct Ungrounded {};
struct UnknownSource {};
using Grounding = std::variant<std::vector<EvidenceRef>, Ungrounded, UnknownSource>;

RejectionReason reasonOf(const Grounding& g) {
    return std::holds_alternative<UnknownSource>(g) ? RejectionReason::unknownSource : RejectionReason::ungrounded;
}

/// The working state of one validation.
class Validation {
public:
    explicit Validation(const GroundingValidator& v) : v_(v), folded_(v.sources) {
        for (const auto& statement : v.retractedStatements)
            retracted_.push_back({TextFolding::fold(statement), TextFolding::contentTokens(statement)});
    }

    ValidatedExtraction run(const ExtractionResult& result) {
        ValidatedExtraction out;
        std::vector<RejectedCandidate> relationshipRejections, memoryRejections;
        for (const auto& entity : result.entities) {
            if (auto reason = entityRejection(entity, out.entities))
                out.rejected.push_back({"entity " + std::string(enumText(entity.kind)) + " " + quoted(entity.name),
                                        *reason});
        }
        for (const auto& relationship : result.relationships) {
            if (auto reason = relationshipRejection(relationship, out.relationships))
                out.rejected.push_back({"relationship " + relationship.fromRef + " " + relationship.kind.rawValue() +
                                            " " + relationship.toRef,
                                        *reason});
        }
        for (const auto& memory : result.memories) {
            if (auto reason = memoryRejection(memory, out.memories)) {
                const std::string_view statement = Text::trimmingWhiteSpace(memory.statement);
                out.rejected.push_back({"memory " + quoted(Text::graphemePrefix(statement, 80)), *reason});
            }
        }
        return out;
    }

private:
    struct Retracted {
        std::string folded;
        TextFolding::TokenSet tokens;
    };
    struct Support {
        std::vector<std::string> quotes;
        std::vector<std::string> windows;
    };

    Grounding ground(const std::vector<EvidenceRef>& refs) {
        if (refs.empty()) return Ungrounded{};
        std::vector<EvidenceRef> known;
        for (const auto& ref : refs)
            if (v_.sources.contains(ref.sourceRecordID)) known.push_back(ref);
        if (known.empty()) return UnknownSource{};
        std::vector<EvidenceRef> grounded = EvidenceGrounding::groundedRefs(known, v_.sources);
        if (grounded.empty()) return Ungrounded{};
        for (auto& ref : grounded) {
            if (ref.utf16Offset || !ref.excerpt) continue;
            if (auto match = search().firstMatch(*ref.excerpt, v_.sources.at(ref.sourceRecordID).text)) {
                ref.utf16Offset = match->utf16Offset;
                ref.utf16Length = match->utf16Length;
            }
        }
        std::vector<EvidenceRef> unique;
        std::unordered_set<std::string> seen;
        for (auto& ref : grounded)
            if (seen.insert(MergeMath::evidenceKey(ref)).second) unique.push_back(std::move(ref));
        return unique;
    }

    Support supportOf(const std::vector<EvidenceRef>& grounded) const {
        Support s;
        s.windows = ClaimSupport::windows(grounded, folded_, ClaimSupport::windowRadius);
        for (const auto& ref : grounded)
            if (ref.excerpt) s.quotes.push_back(*ref.excerpt);
        return s;
    }

    std::optional<RejectionReason> entityRejection(const ExtractedEntity& entity, std::vector<ExtractedEntity>& out) {
        const std::string name(Text::trimmingWhiteSpace(entity.name));
        std::vector<std::string> aliases;
        for (const auto& alias : entity.aliases)
            if (auto trimmed = Text::trimmingWhiteSpace(alias); !trimmed.empty()) aliases.emplace_back(trimmed);
        if (entity.ref.empty() || name.empty() || Text::graphemeCount(name) > GroundingValidator::maxNameLength ||
            entity.kind == NodeKind::styleProfile || names_.contains(entity.ref))
            return RejectionReason::malformed;
        if (entity.confidence.rawValue() < v_.confidenceFloor) return RejectionReason::belowConfidenceFloor;
        Grounding grounding = ground(entity.evidence);
        auto* grounded = std::get_if<std::vector<EvidenceRef>>(&grounding);
        if (!grounded) return reasonOf(grounding);

        std::vector<std::string> names{name};
        names.insert(names.end(), aliases.begin(), aliases.end());
        if (!namedInSources(names, *grounded)) {
            if (!ClaimSupport::descriptiveKinds().contains(entity.kind)) return RejectionReason::ungrounded;
            const Support support = supportOf(*grounded);
            if (!ClaimSupport::names(names, entity.kind, support.quotes, support.windows))
                return RejectionReason::ungrounded;
        }
        names_[entity.ref] = names;
        kinds_[entity.ref] = entity.kind;
        ExtractedEntity accepted = entity;
        accepted.name = name;
        accepted.aliases = std::move(aliases);
        accepted.evidence = std::move(*grounded);
        out.push_back(std::move(accepted));
        return std::nullopt;
    }

    std::optional<RejectionReason> relationshipRejection(const ExtractedRelationship& relationship,
                                                         std::vector<ExtractedRelationship>& out) {
        const std::string& kind = relationship.kind.rawValue();
        if (kind.empty() || Text::graphemeCount(kind) > GroundingValidator::maxEdgeKindLength ||
            !std::all_of(kind.begin(), kind.end(), isEdgeKindCharacter) || relationship.fromRef == relationship.toRef)
            return RejectionReason::malformed;
        if (!isKnown(relationship.fromRef) || !isKnown(relationship.toRef)) return RejectionReason::danglingReference;
        if (relationship.confidence.rawValue() < v_.confidenceFloor) return RejectionReason::belowConfidenceFloor;
        Grounding grounding = ground(relationship.evidence);
        auto* grounded = std::get_if<std::vector<EvidenceRef>>(&grounding);
        if (!grounded) return reasonOf(grounding);
        const Support support = supportOf(*grounded);
        for (const auto* endpoint : {&relationship.fromRef, &relationship.toRef})
            if (!endpointSupported(*endpoint, support)) return RejectionReason::ungrounded;
        ExtractedRelationship accepted = relationship;
        accepted.evidence = std::move(*grounded);
        out.push_back(std::move(accepted));
        return std::nullopt;
    }

    std::optional<RejectionReason> memoryRejection(const ExtractedMemory& memory, std::vector<ExtractedMemory>& out) {
        const std::string statement(Text::trimmingWhiteSpace(memory.statement));
        if (statement.empty() || Text::graphemeCount(statement) > GroundingValidator::maxStatementLength)
            return RejectionReason::malformed;
        if (memory.confidence.rawValue() < v_.confidenceFloor) return RejectionReason::belowConfidenceFloor;
        if (isRetracted(statement)) return RejectionReason::retractedByUser;
        Grounding grounding = ground(memory.evidence);
        auto* grounded = std::get_if<std::vector<EvidenceRef>>(&grounding);
        if (!grounded) return reasonOf(grounding);
        const Support support = supportOf(*grounded);
        if (!ClaimSupport::supports(statement, support.quotes, support.windows, ClaimSupport::minimumContainment))
            return RejectionReason::ungrounded;
        ExtractedMemory accepted = memory;
        accepted.statement = statement;
        accepted.evidence = std::move(*grounded);
        if (accepted.layer == MemoryLayer::evidence) accepted.layer = MemoryLayer::extracted;
        accepted.subjectRefs.clear();
        for (const auto& ref : memory.subjectRefs)
            if (isKnown(ref) && endpointSupported(ref, support)) accepted.subjectRefs.push_back(ref);
        out.push_back(std::move(accepted));
        return std::nullopt;
    }

    bool isKnown(const std::string& ref) const {
        return names_.contains(ref) || v_.knownNodeIDs.contains(TypedID<Node>(ref));
    }

    /// An entity of this batch must be named in the support; a known node needs nothing.
    bool endpointSupported(const std::string& ref, const Support& support) const {
        auto it = names_.find(ref);
        if (it == names_.end()) return true;
        return ClaimSupport::names(it->second, kinds_.at(ref), support.quotes, support.windows);
    }

    bool isRetracted(const std::string& statement) const {
        const std::string folded = TextFolding::fold(statement);
        const TextFolding::TokenSet tokens = TextFolding::contentTokens(statement);
        return std::any_of(retracted_.begin(), retracted_.end(), [&](const Retracted& r) {
            return TextFolding::sameStatement(folded, tokens, r.folded, r.tokens);
        });
    }

    bool namedInSources(const std::vector<std::string>& names, const std::vector<EvidenceRef>& grounded) {
        for (const auto& name : names) {
            const std::string foldedName = TextFolding::fold(name);
            if (foldedName.empty()) continue;
            for (const auto& ref : grounded)
                if (GroundingValidator::occursAsName(foldedName, haystack(ref.sourceRecordID))) return true;
        }
        return false;
    }

    /// The folded title, text and address of a record, folded once per validation.
    const std::string& haystack(const TypedID<SourceRecord>& id) {
        auto it = haystacks_.find(id);
        if (it != haystacks_.end()) return it->second;
        const SourceRecord& record = v_.sources.at(id);
        const std::string raw = record.windowTitle.value_or("") + "\n" + record.text + "\n" + record.url.value_or("");
        return haystacks_.emplace(id, TextFolding::fold(raw)).first->second;
    }

    const LooseTextSearch& search() {
        if (!search_) search_.emplace();
        return *search_;
    }

    const GroundingValidator& v_;
    ClaimSupport::FoldedSources folded_;
    std::vector<Retracted> retracted_;
    std::unordered_map<std::string, std::vector<std::string>> names_;
    std::unordered_map<std::string, NodeKind> kinds_;
    std::unordered_map<TypedID<SourceRecord>, std::string> haystacks_;
    std::optional<LooseTextSearch> search_;
};

/// True when a word boundary lies at the byte offset.
bool isWordBoundary(std::string_view text, std::size_t offset) {
    std::size_t at = 0;
    for (const auto& segment : Text::wordSegments(text)) {
        if (at == offset) return true;
        if (at > offset) return false;
        at += segment.text.size();
    }
    return at == offset;
}

}  // namespace

ValidatedExtraction GroundingValidator::validate(const ExtractionResult& result) const {
    return Validation(*this).run(result);
}

bool GroundingValidator::occursAsName(std::string_view foldedName, std::string_view foldedText) {
    if (foldedName.empty()) return false;
    for (std::size_t at = foldedText.find(foldedName); at != std::string_view::npos;
         at = foldedText.find(foldedName, at + 1)) {
        const std::size_t end = at + foldedName.size();
        bool startOK = at == 0, endOK = end == foldedText.size();
        if (!startOK) {
            std::size_t previous = at - 1;
            while (previous > 0 && (static_cast<unsigned char>(foldedText[previous]) & 0xC0) == 0x80) --previous;
            startOK = !isWordScalar(Text::decodeCodePoint(foldedText, previous));
        }
        if (!endOK) {
            std::size_t next = end;
            endOK = !isWordScalar(Text::decodeCodePoint(foldedText, next));
        }
        if ((!startOK || !endOK) && Text::isGraphemeBoundary(foldedText, at) && Text::isGraphemeBoundary(foldedText, end)) {
            startOK = startOK || isWordBoundary(foldedText, at);
            endOK = endOK || isWordBoundary(foldedText, end);
        }
        if (startOK && endOK) return true;
    }
    return false;
}

}  // namespace daxel
