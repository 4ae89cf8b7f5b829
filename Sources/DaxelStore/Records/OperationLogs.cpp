#include "DaxelStore/Records/OperationLogs.hpp"

#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelStore/Database/RowCoding.hpp"

namespace daxel {

namespace TransmissionPreview {

std::string cap(std::string_view text, size_t limit) {
    if (text.size() <= limit) return std::string(text);
    // Characters are found in a window a little past the limit: the boundary after the last
    // whole character only depends on what follows it closely.
    std::string_view window = text.substr(0, std::min(text.size(), limit + 256));
    size_t length = 0;
    for (std::string_view character : Text::graphemes(window)) {
        if (length + character.size() > limit) break;
        length += character.size();
    }
    return std::string(text.substr(0, length));
}

std::string redacted(std::string_view text) {
    // Only the start of a long payload can reach the stored preview; a secret cut at the end
    // of this window lies far beyond the cap.
    std::string window = cap(text, 16 * limitBytes);
    try {
        return CredentialRedactor::shared().redact(window).text;
    } catch (const RedactionError&) {
        return std::string(uncheckedMarker);
    }
}

}  // namespace TransmissionPreview

namespace TransmissionRows {

void upsert(const OutboundTransmission& t, Database& db) {
    std::optional<std::string> error;
    if (t.errorDescription) error = TransmissionPreview::redacted(*t.errorDescription);
    db.execute(
        "INSERT INTO outbound_transmissions (id, occurred_at, provider_id, provider_name, endpoint_host, is_local,\n"
        "    model_id, purpose, byte_count, payload_preview, included_source_ids, outcome, error_description,\n"
        "    input_tokens, output_tokens)\n"
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)\n"
        "ON CONFLICT(id) DO UPDATE SET occurred_at = excluded.occurred_at, provider_id = excluded.provider_id, "
        "provider_name = excluded.provider_name, endpoint_host = excluded.endpoint_host, is_local = excluded.is_local, "
        "model_id = excluded.model_id, purpose = excluded.purpose, byte_count = excluded.byte_count, "
        "payload_preview = excluded.payload_preview, included_source_ids = excluded.included_source_ids, "
        "outcome = excluded.outcome, error_description = excluded.error_description, "
        "input_tokens = excluded.input_tokens, output_tokens = excluded.output_tokens",
        {t.id, t.occurredAt, t.providerID, t.providerName, t.endpointHost, t.isLocal, t.modelID, t.purpose, t.byteCount,
         TransmissionPreview::cap(TransmissionPreview::redacted(t.payloadPreview)),
         JSONColumn::encode(t.includedSourceIDs), t.outcome, error,
         t.usage ? DatabaseValue(t.usage->inputTokens) : DatabaseValue(),
         t.usage ? DatabaseValue(t.usage->outputTokens) : DatabaseValue()});
}

OutboundTransmission decode(const Row& row) {
    OutboundTransmission t;
    t.id = TypedID<OutboundTransmission>(row.text("id"));
    t.occurredAt = row.date("occurred_at");
    t.providerID = TypedID<ProviderConfiguration>(row.text("provider_id"));
    t.providerName = row.text("provider_name");
    t.endpointHost = row.text("endpoint_host");
    t.isLocal = row.boolean("is_local");
    t.modelID = row.text("model_id");
    t.purpose = decodeRaw<LLMPurpose>(row.textView("purpose"));
    t.byteCount = row.int64("byte_count");
    t.payloadPreview = row.text("payload_preview");
    t.includedSourceIDs = JSONColumn::decode<std::vector<TypedID<SourceRecord>>>(row.textView("included_source_ids"));
    t.outcome = decodeRaw<TransmissionOutcome>(row.textView("outcome"));
    t.errorDescription = row.optionalText("error_description");
    auto input = row.optionalInt64("input_tokens");
    auto output = row.optionalInt64("output_tokens");
    if (input || output) t.usage = LLMUsage{input.value_or(0), output.value_or(0)};
    return t;
}

}  // namespace TransmissionRows

namespace ExtractionRunRows {

void upsert(const ExtractionRun& r, Database& db) {
    db.execute(
        "INSERT INTO extraction_runs (id, started_at, finished_at, model_id, extractor_version, source_ids_json,\n"
        "    source_count, accepted_entities, accepted_edges, accepted_memories, rejected_count, status, error)\n"
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)\n"
        "ON CONFLICT(id) DO UPDATE SET started_at = excluded.started_at, finished_at = excluded.finished_at, "
        "model_id = excluded.model_id, extractor_version = excluded.extractor_version, "
        "source_ids_json = excluded.source_ids_json, source_count = excluded.source_count, "
        "accepted_entities = excluded.accepted_entities, accepted_edges = excluded.accepted_edges, "
        "accepted_memories = excluded.accepted_memories, rejected_count = excluded.rejected_count, "
        "status = excluded.status, error = excluded.error",
        {r.id, r.startedAt, r.finishedAt, r.modelID, r.extractorVersion, JSONColumn::encode(r.sourceIDs),
         static_cast<int64_t>(r.sourceIDs.size()), r.acceptedEntities, r.acceptedEdges, r.acceptedMemories,
         r.rejectedCount, r.status, r.error});
}

ExtractionRun decode(const Row& row) {
    ExtractionRun r;
    r.id = TypedID<ExtractionRun>(row.text("id"));
    r.startedAt = row.date("started_at");
    r.finishedAt = row.optionalDate("finished_at");
    r.modelID = row.optionalText("model_id");
    r.extractorVersion = row.text("extractor_version");
    r.sourceIDs = JSONColumn::decode<std::vector<TypedID<SourceRecord>>>(row.textView("source_ids_json"));
    r.acceptedEntities = row.int64("accepted_entities");
    r.acceptedEdges = row.int64("accepted_edges");
    r.acceptedMemories = row.int64("accepted_memories");
    r.rejectedCount = row.int64("rejected_count");
    r.status = decodeRaw<ExtractionRunStatus>(row.textView("status"));
    r.error = row.optionalText("error");
    return r;
}

}  // namespace ExtractionRunRows
}  // namespace daxel
