// The stored JSON forms of the memory records, one golden form per record kind.

#include <gtest/gtest.h>

#include <string>

#include "DaxelCore/Models/Memory/ExtractionResult.hpp"
#include "DaxelCore/Models/Memory/ExtractionRun.hpp"
#include "DaxelCore/Models/Memory/MemoryQueries.hpp"
#include "DaxelCore/Models/Memory/Recall.hpp"
#include "DaxelCore/Models/Memory/TextSearch.hpp"
#include "DaxelCore/Models/Memory/VectorSearch.hpp"
#include "RecordCodingCheck.hpp"

namespace daxel {
namespace {

using testing::checkRecordCoding;

const Date t0(700000000);

EvidenceRef ref() { return {TypedID<SourceRecord>("s1"), "the quarterly budget", 4, 20}; }
const std::string kRef = R"({"excerpt":"the quarterly budget","sourceRecordID":"s1","utf16Length":20,"utf16Offset":4})";

Provenance provenance() { return {ProvenanceOrigin::llmExtraction, "extractor/v1", t0, {ref()}}; }
const std::string kProvenance =
    R"({"evidence":[)" + kRef + R"(],"origin":"llm_extraction","producer":"extractor\/v1","recordedAt":700000000})";

Node node() {
    return Node{.id = TypedID<Node>("n1"),
                .kind = NodeKind::person,
                .name = "Ana López",
                .aliases = {"Ana"},
                .summary = "Designer on the Atlas project.",
                .attributes = {{"role", "designer"}},
                .layer = MemoryLayer::extracted,
                .confidence = Confidence(0.9),
                .provenance = provenance(),
                .isUserVerified = true,
                .createdAt = t0,
                .updatedAt = t0.adding(300)};
}
const std::string kNode = R"({"aliases":["Ana"],"attributes":{"role":"designer"},"confidence":0.9,)"
                          R"("createdAt":700000000,"id":"n1","isUserVerified":true,"kind":"person",)"
                          R"("layer":"extracted","name":"Ana López","provenance":)" +
                          kProvenance + R"(,"summary":"Designer on the Atlas project.","updatedAt":700000300})";

Edge edge() {
    return Edge{.id = TypedID<Edge>("e1"),
                .kind = EdgeKind::worksOn(),
                .from = TypedID<Node>("n1"),
                .to = TypedID<Node>("n2"),
                .layer = MemoryLayer::inferred,
                .confidence = Confidence(0.5),
                .provenance = provenance(),
                .validFrom = Date(690000000),
                .validTo = Date(710000000),
                .createdAt = t0};
}
const std::string kEdge = R"({"confidence":0.5,"createdAt":700000000,"from":"n1","id":"e1","kind":"WORKS_ON",)"
                          R"("layer":"inferred","provenance":)" +
                          kProvenance + R"(,"to":"n2","updatedAt":700000000,"validFrom":690000000,"validTo":710000000})";

const std::string kUnfiltered = R"({"includeInactiveMemories":false,"targetKinds":["source","memory","node"]})";

RetrievedItem item() {
    return {SearchTarget::source(TypedID<SourceRecord>("s1")),
            0.032,
            {{RetrievalSignal::fullText, 2}, {RetrievalSignal::vector, 5}},
            "Budget",
            "the budget",
            t0,
            MemoryLayer::evidence,
            {EvidenceRef{TypedID<SourceRecord>("s1"), {}, {}, {}}},
            "Notes",
            "https://example.com/a"};
}
const std::string kItem = R"({"appName":"Notes","evidence":[{"sourceRecordID":"s1"}],"layer":"evidence",)"
                          R"("ranks":{"full_text":2,"vector":5},"score":0.032,"snippet":"the budget",)"
                          R"("target":{"source":{"_0":"s1"}},"timestamp":700000000,"title":"Budget",)"
                          R"("url":"https:\/\/example.com\/a"})";

Citation citation() {
    return {TypedID<SourceRecord>("s1"), TypedID<Memory>("m1"), "budget approved", t0, "Notes", "Budget",
            "https://example.com/a"};
}
const std::string kCitation = R"({"appName":"Notes","capturedAt":700000000,"excerpt":"budget approved",)"
                              R"("memoryID":"m1","sourceRecordID":"s1","url":"https:\/\/example.com\/a",)"
                              R"("windowTitle":"Budget"})";

ExtractedEntity entity() {
    return {"e1", TypedID<Node>("n1"), NodeKind::person, "Ana López", {"Ana"}, {{"role", "designer"}},
            Confidence(0.7), {ref()}};
}
const std::string kEntity = R"({"aliases":["Ana"],"attributes":{"role":"designer"},"confidence":0.7,"evidence":[)" +
                            kRef + R"(],"existingNodeID":"n1","kind":"person","name":"Ana López","ref":"e1"})";
ExtractedRelationship relationship() { return {"e1", "e2", EdgeKind::worksOn(), Confidence(0.6), {ref()}}; }
const std::string kRelationship =
    R"({"confidence":0.6,"evidence":[)" + kRef + R"(],"fromRef":"e1","kind":"WORKS_ON","toRef":"e2"})";
ExtractedMemory extractedMemory() {
    return {"Ana will send the deck", MemoryKind::commitment, MemoryLayer::extracted, {"e1"}, t0, Confidence(0.65),
            {ref()}};
}
const std::string kExtractedMemory = R"({"confidence":0.65,"evidence":[)" + kRef +
                                     R"(],"kind":"commitment","layer":"extracted","occurredAt":700000000,)"
                                     R"("statement":"Ana will send the deck","subjectRefs":["e1"]})";

TEST(MemoryRecordCoding, EvidenceAndGraph) {
    checkRecordCoding(AppIdentity{"com.example.notes", "Notes", 42},
                      R"({"bundleID":"com.example.notes","name":"Notes","processID":42})", {"bundleID", "processID"});
    checkRecordCoding(
        SourceRecord{.id = TypedID<SourceRecord>("s1"),
                     .kind = SourceKind::importFile,
                     .capturedAt = t0,
                     .lastSeenAt = t0.adding(50),
                     .seenCount = 3,
                     .app = {"com.example.notes", "Notes", std::nullopt},
                     .windowTitle = "Budget",
                     .url = "https://example.com/a",
                     .documentPath = "/home/u/notes.txt",
                     .text = "Budget approved",
                     .contentHash = "ab12",
                     .redactionCount = 2,
                     .extractionState = ExtractionState::done,
                     .extractionAttempts = 1,
                     .extractedAt = t0.adding(100.5),
                     .extractorVersion = "extractor/v1",
                     .metadata = {{"coverage", "full"}}},
        R"({"app":{"bundleID":"com.example.notes","name":"Notes"},"capturedAt":700000000,"contentHash":"ab12",)"
        R"("documentPath":"\/home\/u\/notes.txt","extractedAt":700000100.5,"extractionAttempts":1,)"
        R"("extractionState":"done","extractorVersion":"extractor\/v1","id":"s1","kind":"import",)"
        R"("lastSeenAt":700000050,"metadata":{"coverage":"full"},"redactionCount":2,"seenCount":3,)"
        R"("text":"Budget approved","url":"https:\/\/example.com\/a","windowTitle":"Budget"})",
        {"windowTitle", "url", "documentPath", "extractedAt", "extractorVersion"});
    checkRecordCoding(ref(), kRef, {"excerpt", "utf16Offset", "utf16Length"});
    checkRecordCoding(provenance(), kProvenance);
    checkRecordCoding(node(), kNode, {"summary"});
    checkRecordCoding(edge(), kEdge, {"validFrom", "validTo"});
    checkRecordCoding(GraphNeighborhood{{node()}, {edge()}, {{TypedID<Node>("n1"), 0}, {TypedID<Node>("n2"), 1}}, true},
                      R"({"depthByNode":["n1",0,"n2",1],"edges":[)" + kEdge + R"(],"nodes":[)" + kNode +
                          R"(],"truncated":true})");
    checkRecordCoding(Memory{.id = TypedID<Memory>("m1"),
                             .layer = MemoryLayer::extracted,
                             .kind = MemoryKind::decision,
                             .statement = "Q3 budget approved",
                             .subjects = {TypedID<Node>("n1"), TypedID<Node>("n2")},
                             .confidence = Confidence(0.8),
                             .status = MemoryStatus::superseded,
                             .supersededBy = TypedID<Memory>("m2"),
                             .occurredAt = Date(699999000),
                             .provenance = provenance(),
                             .isUserEdited = false,
                             .createdAt = t0,
                             .updatedAt = t0.adding(200)},
                      R"({"confidence":0.8,"createdAt":700000000,"id":"m1","isUserEdited":false,"kind":"decision",)"
                      R"("layer":"extracted","occurredAt":699999000,"provenance":)" +
                          kProvenance +
                          R"(,"statement":"Q3 budget approved","status":"superseded","subjects":["n1","n2"],)"
                          R"("supersededBy":"m2","updatedAt":700000200})",
                      {"supersededBy", "occurredAt"});
}

TEST(MemoryRecordCoding, Extraction) {
    checkRecordCoding(ExtractionContext{{node()}, {"Ana left Atlas"}, "Sam"},
                      R"({"knownNodes":[)" + kNode + R"(],"retractedStatements":["Ana left Atlas"],"userDisplayName":"Sam"})",
                      {"userDisplayName"});
    checkRecordCoding(entity(), kEntity, {"existingNodeID"});
    checkRecordCoding(relationship(), kRelationship);
    checkRecordCoding(extractedMemory(), kExtractedMemory, {"occurredAt"});
    checkRecordCoding(RejectedCandidate{"entity: Ana", RejectionReason::belowConfidenceFloor},
                      R"({"description":"entity: Ana","reason":"below_confidence_floor"})");
    checkRecordCoding(ExtractionResult{{entity()},
                                       {relationship()},
                                       {extractedMemory()},
                                       {{"memory: x", RejectionReason::ungrounded}},
                                       "extractor/v1",
                                       "claude-x"},
                      R"({"entities":[)" + kEntity + R"(],"extractorVersion":"extractor\/v1","memories":[)" +
                          kExtractedMemory +
                          R"(],"modelID":"claude-x","rejected":[{"description":"memory: x","reason":"ungrounded"}],)"
                          R"("relationships":[)" +
                          kRelationship + "]}");
    checkRecordCoding(NodeSummary{TypedID<Node>("n1"), "Designer.", {ref()}, "claude-x", t0},
                      R"({"evidence":[)" + kRef + R"(],"generatedAt":700000000,"modelID":"claude-x","nodeID":"n1","text":"Designer."})");
    checkRecordCoding(ExtractionRun{TypedID<ExtractionRun>("r1"), t0, t0.adding(60), "claude-x", "extractor/v1",
                                    {TypedID<SourceRecord>("s1"), TypedID<SourceRecord>("s2")}, 3, 2, 4, 1,
                                    ExtractionRunStatus::failed, "Timed out"},
                      R"({"acceptedEdges":2,"acceptedEntities":3,"acceptedMemories":4,"error":"Timed out",)"
                      R"("extractorVersion":"extractor\/v1","finishedAt":700000060,"id":"r1","modelID":"claude-x",)"
                      R"("rejectedCount":1,"sourceIDs":["s1","s2"],"startedAt":700000000,"status":"failed"})",
                      {"finishedAt", "modelID", "error"});
}

TEST(MemoryRecordCoding, SearchRequestsAndHits) {
    checkRecordCoding(DateInterval{t0, 3600}, R"({"duration":3600,"start":700000000})");
    checkRecordCoding(SearchFilters{{SearchTargetKind::source, SearchTargetKind::node},
                                    DateInterval{t0, 3600},
                                    std::set<std::string>{"com.b", "com.a"},
                                    std::set<std::string>{"example.com"},
                                    std::set<NodeKind>{NodeKind::topic, NodeKind::person},
                                    std::set<MemoryLayer>{MemoryLayer::inferred, MemoryLayer::evidence},
                                    true},
                      R"({"appBundleIDs":["com.a","com.b"],"capturedWithin":{"duration":3600,"start":700000000},)"
                      R"("includeInactiveMemories":true,"layers":["evidence","inferred"],"nodeKinds":["person","topic"],)"
                      R"("targetKinds":["source","node"],"urlHosts":["example.com"]})",
                      {"capturedWithin", "appBundleIDs", "urlHosts", "nodeKinds", "layers"});
    checkRecordCoding(SearchFilters::unfiltered(), kUnfiltered);
    checkRecordCoding(TextSearchQuery{"budget", SearchFilters::unfiltered(), 0},
                      R"({"filters":)" + kUnfiltered + R"(,"limit":0,"text":"budget"})");
    checkRecordCoding(TextSearchHit{SearchTarget::source(TypedID<SourceRecord>("s1")), 1.5, "the budget", t0},
                      R"({"score":1.5,"snippet":"the budget","target":{"source":{"_0":"s1"}},"timestamp":700000000})");
    checkRecordCoding(EmbeddingWorkItem{SearchTarget::node(TypedID<Node>("n1")), "Ana", "ab"},
                      R"({"contentHash":"ab","target":{"node":{"_0":"n1"}},"text":"Ana"})");
    checkRecordCoding(EmbeddingRecord{SearchTarget::node(TypedID<Node>("n1")), "minilm", {0.1f, -0.5f, 2.0f}, "ab", t0},
                      R"({"contentHash":"ab","modelID":"minilm","target":{"node":{"_0":"n1"}},)"
                      R"("updatedAt":700000000,"vector":[0.1,-0.5,2]})");
    checkRecordCoding(VectorQuery{{0.25f, 1.0f}, "minilm", SearchFilters::unfiltered(), 5, 0.3f},
                      R"({"filters":)" + kUnfiltered +
                          R"(,"limit":5,"minimumSimilarity":0.3,"modelID":"minilm","vector":[0.25,1]})");
    checkRecordCoding(VectorHit{SearchTarget::memory(TypedID<Memory>("m1")), 0.75f},
                      R"({"similarity":0.75,"target":{"memory":{"_0":"m1"}}})");
    checkRecordCoding(ActivityQuery{DateInterval{Date(699900000), 86400}, std::set<std::string>{"com.a"}, "budget", t0, 20},
                      R"({"appBundleIDs":["com.a"],"before":700000000,"limit":20,"text":"budget",)"
                      R"("within":{"duration":86400,"start":699900000}})",
                      {"within", "appBundleIDs", "text", "before"});
    checkRecordCoding(MemoryQuery{TypedID<Node>("n1"), std::set<MemoryKind>{MemoryKind::fact},
                                  std::set<MemoryLayer>{MemoryLayer::extracted},
                                  {MemoryStatus::retracted, MemoryStatus::active}, TypedID<SourceRecord>("s1"),
                                  DateInterval{t0, 60}, 10, 5},
                      R"({"citingSource":"s1","kinds":["fact"],"layers":["extracted"],"limit":10,"offset":5,)"
                      R"("statuses":["active","retracted"],"subject":"n1","updatedWithin":{"duration":60,"start":700000000}})",
                      {"subject", "kinds", "layers", "citingSource", "updatedWithin"});
    checkRecordCoding(NodeQuery{std::set<NodeKind>{NodeKind::project}, "At", 10, 0},
                      R"({"kinds":["project"],"limit":10,"namePrefix":"At","offset":0})", {"kinds", "namePrefix"});
}

TEST(MemoryRecordCoding, RetrievalAndRecall) {
    checkRecordCoding(RetrievalQuery{"budget", SearchFilters::unfiltered(), 8, 2, 50},
                      R"({"filters":)" + kUnfiltered + R"(,"graphDepth":2,"graphNodeBudget":50,"limit":8,"text":"budget"})");
    checkRecordCoding(item(), kItem, {"appName", "url"});
    checkRecordCoding(RetrievalResult{{item()}, {RetrievalSignal::vector}},
                      R"({"degradedSignals":["vector"],"items":[)" + kItem + "]}");
    checkRecordCoding(citation(), kCitation, {"memoryID", "windowTitle", "url"});
    checkRecordCoding(RecallQuery{"What was approved?", SearchFilters::unfiltered(), 0},
                      R"({"filters":)" + kUnfiltered + R"(,"maxEvidenceItems":0,"question":"What was approved?"})");
    checkRecordCoding(RecallAnswer{RecallStatus::answered, "The budget was approved [1].", {citation()}, {item()},
                                   "claude-x", t0, RecallDegradation::rateLimited("Anthropic")},
                      R"({"answeredAt":700000000,"citations":[)" + kCitation +
                          R"(],"degradation":{"rateLimited":{"provider":"Anthropic"}},"items":[)" + kItem +
                          R"(],"modelID":"claude-x","status":"answered","text":"The budget was approved [1]."})",
                      {"modelID", "degradation"});
}

}  // namespace
}  // namespace daxel
