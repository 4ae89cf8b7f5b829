#include "DaxelMCP/MCPEncoding.hpp"

#include <algorithm>
#include <cmath>

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelMCP/MCPDates.hpp"

namespace daxel::MCPEncoding {

namespace {
template <class E>
JSONValue text(E value) {
    return JSONValue(enumText(value));
}
}  // namespace

double rounded(double value) { return std::round(value * 10000) / 10000; }

JSONValue textOrNull(const std::optional<std::string>& text) { return text ? JSONValue(*text) : JSONValue(); }

JSONValue dateOrNull(const std::optional<Date>& date) { return date ? JSONValue(MCPDates::format(*date)) : JSONValue(); }

JSONValue evidence(const std::vector<EvidenceRef>& refs) {
    JSONValue::Array out;
    out.reserve(refs.size());
    for (const auto& ref : refs)
        out.push_back(JSONValue::object({{"source_id", ref.sourceRecordID.rawValue}, {"excerpt", textOrNull(ref.excerpt)}}));
    return JSONValue(std::move(out));
}

JSONValue source(const SourceRecord& record, int64_t maxCharacters) {
    const auto cap = static_cast<size_t>(std::max<int64_t>(maxCharacters, 0));
    std::string_view kept = Text::graphemePrefix(record.text, cap);
    const bool truncated = kept.size() < record.text.size();
    std::string written(kept);
    if (truncated) written += "\u2026";
    return JSONValue::object({
        {"id", record.id.rawValue},
        {"kind", text(record.kind)},
        {"captured_at", MCPDates::format(record.capturedAt)},
        {"last_seen_at", MCPDates::format(record.lastSeenAt)},
        {"seen_count", record.seenCount},
        {"app", JSONValue::object({{"name", record.app.name}, {"bundle_id", textOrNull(record.app.bundleID)}})},
        {"window_title", textOrNull(record.windowTitle)},
        {"url", textOrNull(record.url)},
        {"document_path", textOrNull(record.documentPath)},
        {"text", std::move(written)},
        {"text_truncated", truncated},
        {"redaction_count", record.redactionCount},
    });
}

JSONValue sourceReference(const SourceRecord& record) {
    return JSONValue::object({{"id", record.id.rawValue},
                              {"captured_at", MCPDates::format(record.capturedAt)},
                              {"app", record.app.name},
                              {"window_title", textOrNull(record.windowTitle)},
                              {"url", textOrNull(record.url)}});
}

JSONValue node(const Node& node) {
    JSONValue::Array aliases(node.aliases.begin(), node.aliases.end());
    JSONValue::Object attributes;
    for (const auto& [k, v] : node.attributes) attributes.emplace(k, v);
    return JSONValue::object({
        {"id", node.id.rawValue},
        {"kind", text(node.kind)},
        {"name", node.name},
        {"aliases", std::move(aliases)},
        {"summary", textOrNull(node.summary)},
        {"attributes", std::move(attributes)},
        {"layer", text(node.layer)},
        {"confidence", rounded(node.confidence.rawValue())},
        {"user_verified", node.isUserVerified},
        {"created_at", MCPDates::format(node.createdAt)},
        {"updated_at", MCPDates::format(node.updatedAt)},
        {"provenance", provenance(node.provenance)},
    });
}

JSONValue memory(const Memory& memory) {
    return JSONValue::object({
        {"id", memory.id.rawValue},
        {"kind", text(memory.kind)},
        {"layer", text(memory.layer)},
        {"statement", memory.statement},
        {"confidence", rounded(memory.confidence.rawValue())},
        {"status", text(memory.status)},
        {"superseded_by", memory.supersededBy ? JSONValue(memory.supersededBy->rawValue) : JSONValue()},
        {"occurred_at", dateOrNull(memory.occurredAt)},
        {"updated_at", MCPDates::format(memory.updatedAt)},
        {"user_edited", memory.isUserEdited},
        {"evidence", evidence(memory.provenance.evidence)},
    });
}

JSONValue provenance(const Provenance& provenance) {
    return JSONValue::object({{"origin", text(provenance.origin)},
                              {"producer", provenance.producer},
                              {"recorded_at", MCPDates::format(provenance.recordedAt)},
                              {"evidence", evidence(provenance.evidence)}});
}

JSONValue retrievedItem(const RetrievedItem& item) {
    JSONValue::Object ranks;
    for (const auto& [signal, rank] : item.ranks) ranks.emplace(std::string(enumText(signal)), rank);
    return JSONValue::object({
        {"type", text(item.target.kind())},
        {"id", item.target.rawID()},
        {"title", item.title},
        {"snippet", item.snippet},
        {"timestamp", MCPDates::format(item.timestamp)},
        {"layer", text(item.layer)},
        {"score", rounded(item.score)},
        {"ranks", std::move(ranks)},
        {"app", textOrNull(item.appName)},
        {"url", textOrNull(item.url)},
        {"evidence", evidence(item.evidence)},
    });
}

}  // namespace daxel::MCPEncoding
