// Extraction answers: any reply either holds no object (invalidModelOutput) or is validated
// into candidates that all rest on the batch: every accepted item has evidence, every piece of
// evidence names a record of the batch and, where it gives a range, a range inside that record,
// every relationship joins accepted entities, and every confidence reaches the floor.

#include <set>

#include "DaxelAI/Providers/JSONOutputParser.hpp"
#include "DaxelAI/Services/Extraction/ExtractionValidator.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "FuzzCheck.hpp"

using namespace daxel;

namespace {
SourceRecord record(const char* id, const char* text) {
    SourceRecord r;
    r.id = TypedID<SourceRecord>(id);
    r.text = text;
    r.app = AppIdentity{"com.example.notes", "Notes", std::nullopt};
    r.capturedAt = r.lastSeenAt = Date(763650605);
    r.seenCount = 1;
    return r;
}

const std::vector<SourceRecord>& batch() {
    static const std::vector<SourceRecord> records{
        record("s1", "Dana Whitfield leads Project Atlas at Northwind. The launch moved to May 12 after the pricing "
                     "review, not May 13."),
        record("s2", "Lunch with Priya Raman about the travel budget for the offsite \u2014 caf\u00e9 \U0001F600 at 12:30.")};
    return records;
}

bool checkEvidence(const std::vector<EvidenceRef>& evidence) {
    if (evidence.empty()) return false;
    for (const auto& ref : evidence) {
        const SourceRecord* found = nullptr;
        for (const auto& r : batch())
            if (r.id == ref.sourceRecordID) found = &r;
        if (!found) return false;
        if (ref.utf16Offset || ref.utf16Length) {
            if (!ref.utf16Offset || !ref.utf16Length || *ref.utf16Offset < 0 || *ref.utf16Length < 0) return false;
            if (static_cast<std::size_t>(*ref.utf16Offset + *ref.utf16Length) > Text::utf16Length(found->text))
                return false;
        }
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ExtractionContext context = [] {
        ExtractionContext c = decodeFromString<ExtractionContext>(
            R"({"knownNodes":[{"aliases":["Dana"],"attributes":{},"confidence":0.9,"createdAt":700000000,)"
            R"("id":"n-dana","isUserVerified":false,"kind":"person","layer":"extracted","name":"Dana Whitfield",)"
            R"("provenance":{"evidence":[],"origin":"llm_extraction","producer":"extractor\/v1","recordedAt":700000000},)"
            R"("updatedAt":700000000}],"retractedStatements":["The launch moved to May 12."]})");
        return c;
    }();
    static const ExtractionValidator validator(batch(), context, Confidence::extractionFloor, TimeZone{"Europe/Berlin"});

    JSONValue answer;
    try {
        answer = JSONOutputParser::parseObject(fuzz::text(data, size));
    } catch (const DaxelError&) {
        return 0;
    }
    const ExtractionValidator::Output out = validator.validate(answer);
    const double floor = Confidence::extractionFloor.rawValue();
    std::set<std::string> refs;
    for (const auto& entity : out.entities) {
        DAXEL_FUZZ_CHECK(checkEvidence(entity.evidence));
        DAXEL_FUZZ_CHECK(entity.confidence.rawValue() >= floor && entity.confidence.rawValue() <= 1);
        DAXEL_FUZZ_CHECK(!Text::trimmingWhiteSpace(entity.name).empty() && Text::isValidUTF8(entity.name));
        refs.insert(entity.ref);
    }
    for (const auto& relationship : out.relationships) {
        DAXEL_FUZZ_CHECK(checkEvidence(relationship.evidence));
        DAXEL_FUZZ_CHECK(relationship.confidence.rawValue() >= floor && relationship.confidence.rawValue() <= 1);
        DAXEL_FUZZ_CHECK(refs.contains(relationship.fromRef) && refs.contains(relationship.toRef));
    }
    for (const auto& memory : out.memories) {
        DAXEL_FUZZ_CHECK(checkEvidence(memory.evidence));
        DAXEL_FUZZ_CHECK(memory.confidence.rawValue() >= floor && memory.confidence.rawValue() <= 1);
        DAXEL_FUZZ_CHECK(!Text::trimmingWhiteSpace(memory.statement).empty());
    }
    // Validating is a function of the answer.
    DAXEL_FUZZ_CHECK(validator.validate(answer) == out);
    return 0;
}
