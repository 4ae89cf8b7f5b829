// Behaviour of the memory records beyond their stored forms: construction defaults, clamping,
// stored enumeration texts, relation kinds, search targets and strict readings.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "DaxelCore/Models/Memory/ExtractionResult.hpp"
#include "DaxelCore/Models/Memory/ExtractionRun.hpp"
#include "DaxelCore/Models/Memory/MemoryQueries.hpp"
#include "DaxelCore/Models/Memory/Recall.hpp"
#include "DaxelCore/Models/Memory/TextSearch.hpp"
#include "DaxelCore/Models/Memory/VectorSearch.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "RecordCodingCheck.hpp"
#include "SourceRecordFixtures.hpp"

namespace daxel {
namespace {

using testing::decodingFailureKind;

template <class E>
std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (E e : allCases<E>()) out.emplace_back(enumText(e));
    return out;
}

TEST(MemoryEnumerations, StoredTextsInDeclarationOrder) {
    using V = std::vector<std::string>;
    EXPECT_EQ(texts<SourceKind>(), (V{"window_text", "web_page", "focused_field", "selection", "user_note", "import"}));
    EXPECT_EQ(texts<ExtractionState>(), (V{"pending", "done", "skipped", "failed"}));
    EXPECT_EQ(texts<MemoryLayer>(), (V{"evidence", "extracted", "inferred"}));
    EXPECT_EQ(texts<ProvenanceOrigin>(), (V{"capture", "llm_extraction", "llm_inference", "summarization", "user_edit",
                                            "user_created", "import", "system"}));
    EXPECT_EQ(texts<MemoryKind>(),
              (V{"fact", "event", "decision", "commitment", "preference", "observation", "summary"}));
    EXPECT_EQ(texts<MemoryStatus>(), (V{"active", "superseded", "retracted"}));
    EXPECT_EQ(texts<NodeKind>().size(), 12u);
    EXPECT_EQ(allCases<NodeKind>().front(), NodeKind::person);
    EXPECT_EQ(allCases<NodeKind>().back(), NodeKind::styleProfile);
    EXPECT_EQ(texts<RetrievalSignal>(), (V{"full_text", "vector", "graph", "recency"}));
    EXPECT_EQ(texts<SearchTargetKind>(), (V{"source", "memory", "node"}));
    EXPECT_EQ(texts<RejectionReason>(), (V{"ungrounded", "unknown_source", "below_confidence_floor",
                                           "retracted_by_user", "malformed", "dangling_reference"}));
}

TEST(MemoryEnumerations, ParsingIsExact) {
    EXPECT_EQ(parseEnum<SourceKind>("import"), SourceKind::importFile);
    EXPECT_EQ(parseEnum<ProvenanceOrigin>("import"), ProvenanceOrigin::importFile);
    EXPECT_EQ(parseEnum<NodeKind>("style_profile"), NodeKind::styleProfile);
    EXPECT_EQ(parseEnum<EdgeDirection>("both"), EdgeDirection::both);
    EXPECT_EQ(parseEnum<RecallStatus>("insufficient_evidence"), RecallStatus::insufficientEvidence);
    struct Miss {
        const char* what;
        bool parsed;
    };
    const Miss misses[] = {
        {"import_file", parseEnum<SourceKind>("import_file").has_value()},
        {"Window_text", parseEnum<SourceKind>("Window_text").has_value()},
        {"empty kind", parseEnum<SourceKind>("").has_value()},
        {"llmExtraction", parseEnum<ProvenanceOrigin>("llmExtraction").has_value()},
        {"Person", parseEnum<NodeKind>("Person").has_value()},
        {"styleProfile", parseEnum<NodeKind>("styleProfile").has_value()},
        {"Both", parseEnum<EdgeDirection>("Both").has_value()},
        {"retractedByUser", parseEnum<RejectionReason>("retractedByUser").has_value()},
        {"retracted by_user", parseEnum<RejectionReason>("retracted by_user").has_value()},
        {"Running", parseEnum<ExtractionRunStatus>("Running").has_value()},
        {"insufficientEvidence", parseEnum<RecallStatus>("insufficientEvidence").has_value()},
        {"Node", parseEnum<SearchTargetKind>("Node").has_value()},
        {"nodes", parseEnum<SearchTargetKind>("nodes").has_value()},
        {"Full_text", parseEnum<RetrievalSignal>("Full_text").has_value()},
    };
    for (const auto& m : misses) EXPECT_FALSE(m.parsed) << m.what;
    EXPECT_EQ(decodingFailureKind([] { decodeFromString<MemoryStatus>(R"("Active")"); }),
              CodingError::Kind::dataCorrupted);
    EXPECT_EQ(decodingFailureKind([] { decodeFromString<RecallStatus>(R"("insufficientEvidence")"); }),
              CodingError::Kind::dataCorrupted);
}

TEST(Confidence, ClampsEveryConstructionAndReading) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double in, out;
    } cases[] = {{1.7, 1}, {-0.2, 0}, {0.35, 0.35}, {std::nan(""), 0}, {inf, 0}, {-inf, 0}, {1, 1}, {0, 0}};
    for (const auto& c : cases) EXPECT_EQ(Confidence(c.in).rawValue(), c.out) << c.in;
    EXPECT_FALSE(std::signbit(Confidence(-0.0).rawValue()));
    EXPECT_EQ(encodeToString(Confidence(-0.0)), "0");
    EXPECT_EQ(std::hash<Confidence>{}(Confidence(-0.0)), std::hash<Confidence>{}(Confidence(0.0)));
    EXPECT_EQ(decodeFromString<Confidence>("2"), Confidence::certain);
    EXPECT_EQ(decodeFromString<Confidence>("-3"), Confidence(0));
    EXPECT_EQ(decodingFailureKind([] { decodeFromString<Confidence>(R"("0.5")"); }), CodingError::Kind::typeMismatch);
    EXPECT_EQ(decodingFailureKind([] { decodeFromString<Confidence>(R"({"rawValue":0.5})"); }),
              CodingError::Kind::typeMismatch);
    EXPECT_LT(Confidence::extractionFloor, Confidence::certain);
    EXPECT_EQ(Confidence::userAsserted, Confidence::certain);
    EXPECT_EQ(Confidence::extractionFloor.rawValue(), 0.35);
}

TEST(Provenance, SourceRecordIDsInFirstOccurrenceOrder) {
    auto r = [](const char* id) { return EvidenceRef{TypedID<SourceRecord>(id), {}, {}, {}}; };
    Provenance p{ProvenanceOrigin::capture, "capture", Date(0), {r("A"), r("B"), r("A"), r("C"), r("B")}};
    EXPECT_EQ(p.sourceRecordIDs(),
              (std::vector<TypedID<SourceRecord>>{TypedID<SourceRecord>("A"), TypedID<SourceRecord>("B"),
                                                  TypedID<SourceRecord>("C")}));
    p.evidence.clear();
    EXPECT_TRUE(p.sourceRecordIDs().empty());
    EXPECT_EQ(encodeToString(r("A")), R"({"sourceRecordID":"A"})");
    EXPECT_NE(r("A"), (EvidenceRef{TypedID<SourceRecord>("A"), "x", {}, {}}));
}

SourceRecord sourceSeenAt(Date capturedAt, std::optional<Date> lastSeenAt) {
    SourceRecord common = testing::sourceRecord("s", std::nullopt, "text", capturedAt);
    if (lastSeenAt) common.lastSeenAt = *lastSeenAt;
    return common;
}

TEST(MemoryRecords, LatestTimeDefaultsToFirstOnlyAtConstruction) {
    EXPECT_EQ(sourceSeenAt(Date(100), std::nullopt).lastSeenAt, Date(100));
    EXPECT_EQ(sourceSeenAt(Date(100), Date(50)).lastSeenAt, Date(50));
    const Provenance p{ProvenanceOrigin::userCreated, "user", Date(1), {}};
    Memory m{.id = TypedID<Memory>("m"), .layer = MemoryLayer::extracted, .kind = MemoryKind::fact,
             .statement = "s", .subjects = {}, .confidence = Confidence(1), .status = MemoryStatus::active,
             .supersededBy = {}, .occurredAt = {}, .provenance = p, .isUserEdited = false, .createdAt = Date(7)};
    EXPECT_EQ(m.updatedAt, Date(7));
    Node n{.id = TypedID<Node>("n"), .kind = NodeKind::topic, .name = "n", .aliases = {}, .summary = {},
           .attributes = {}, .layer = MemoryLayer::extracted, .confidence = Confidence(1), .provenance = p,
           .isUserVerified = false, .createdAt = Date(8)};
    EXPECT_EQ(n.updatedAt, Date(8));
    Edge e{.id = TypedID<Edge>("e"), .kind = EdgeKind::about(), .from = n.id, .to = n.id,
           .layer = MemoryLayer::extracted, .confidence = Confidence(1), .provenance = p, .createdAt = Date(9)};
    EXPECT_EQ(e.updatedAt, Date(9));
    EXPECT_FALSE(e.validFrom || e.validTo);

    // Reading never fills the latest time in.
    JSONValue source = testing::withoutKey(encodeToJSON(sourceSeenAt(Date(1), {})), "lastSeenAt");
    EXPECT_EQ(decodingFailureKind([&] { decodeFromJSON<SourceRecord>(source); }), CodingError::Kind::keyNotFound);
    JSONValue memory = testing::withoutKey(encodeToJSON(m), "updatedAt");
    EXPECT_EQ(decodingFailureKind([&] { decodeFromJSON<Memory>(memory); }), CodingError::Kind::keyNotFound);
}

TEST(MemoryRecords, EqualityCoversEveryField) {
    SourceRecord a = sourceSeenAt(Date(1), {});
    SourceRecord b = a;
    b.seenCount = 2;
    EXPECT_NE(a, b);
    b = a;
    b.metadata["authored_by_user"] = "true";
    EXPECT_NE(a, b);
    Node n = decodeFromString<Node>(
        R"({"id":"n","kind":"topic","name":"n","aliases":[],"attributes":{},"layer":"extracted","confidence":1,)"
        R"("provenance":{"origin":"system","producer":"p","recordedAt":0,"evidence":[]},"isUserVerified":false,)"
        R"("createdAt":0,"updatedAt":0})");
    Node verified = n;
    verified.isUserVerified = true;
    EXPECT_NE(n, verified);
    ExtractedEntity e1{"e", {}, NodeKind::person, "E", {"A", "B"}, {}, Confidence(1), {}}, e2 = e1;
    e2.aliases = {"B", "A"};
    EXPECT_NE(e1, e2);
    e2 = e1;
    e1.attributes = {{"a", "1"}, {"b", "2"}};
    e2.attributes.emplace("b", "2");
    e2.attributes.emplace("a", "1");
    EXPECT_EQ(e1, e2);
    EXPECT_EQ(std::hash<ExtractedEntity>{}(e1), std::hash<ExtractedEntity>{}(e2));
    ExtractionResult r1{{}, {}, {}, {{"a", RejectionReason::malformed}, {"b", RejectionReason::ungrounded}}, "v", "m"};
    ExtractionResult r2 = r1;
    std::swap(r2.rejected[0], r2.rejected[1]);
    EXPECT_NE(r1, r2);
}

TEST(SourceInsertResult, CarriesTheIdentifierOfEitherCase) {
    TypedID<SourceRecord> x("x");
    auto inserted = SourceInsertResult::inserted(x), duplicate = SourceInsertResult::duplicate(x);
    EXPECT_EQ(inserted.id(), x);
    EXPECT_EQ(duplicate.id(), x);
    EXPECT_NE(inserted, duplicate);
    EXPECT_TRUE(duplicate.isDuplicate());
    EXPECT_NE(std::hash<SourceInsertResult>{}(inserted), std::hash<SourceInsertResult>{}(duplicate));
}

TEST(EdgeKind, UpperCasesAnyTextAndNothingElse) {
    EXPECT_EQ(EdgeKind("mentions"), EdgeKind::mentions());
    EXPECT_EQ(encodeToString(EdgeKind("mentions")), R"("MENTIONS")");
    EXPECT_NE(EdgeKind(" related_to"), EdgeKind::relatedTo());
    EXPECT_EQ(EdgeKind(" related_to").rawValue(), " RELATED_TO");
    EXPECT_EQ(EdgeKind("works on").rawValue(), "WORKS ON");
    EXPECT_EQ(EdgeKind("straße").rawValue(), "STRASSE");
    EXPECT_EQ(EdgeKind("éte").rawValue(), "ÉTE");
    EXPECT_EQ(EdgeKind(""), EdgeKind(std::string_view()));
    EXPECT_EQ(encodeToString(EdgeKind("")), R"("")");
    EXPECT_EQ(decodeFromString<EdgeKind>(R"("part_of")"), EdgeKind::partOf());
    EXPECT_EQ(encodeToString(decodeFromString<EdgeKind>(R"("part_of")")), R"("PART_OF")");
    EXPECT_EQ(decodingFailureKind([] { decodeFromString<EdgeKind>("3"); }), CodingError::Kind::typeMismatch);

    const auto& known = EdgeKind::wellKnown();
    ASSERT_EQ(known.size(), 16u);
    EXPECT_EQ(known[0], EdgeKind::worksOn());
    EXPECT_EQ(known[3].rawValue(), "SUPERSEDED_BY");
    EXPECT_EQ(known[15], EdgeKind::relatedTo());
    EXPECT_EQ(EdgeKind::communicatesWith().rawValue(), "COMMUNICATES_WITH");

    auto edge = decodeFromString<Edge>(
        R"({"id":"e","kind":"mentions","from":"a","to":"b","layer":"inferred","confidence":0.5,)"
        R"("provenance":{"origin":"system","producer":"p","recordedAt":0,"evidence":[]},"createdAt":0,"updatedAt":0})");
    EXPECT_EQ(edge.kind, EdgeKind::mentions());
    EXPECT_FALSE(edge.validFrom.has_value());
}

TEST(GraphNeighborhood, DepthMapIsAFlatArray) {
    GraphNeighborhood n{{}, {}, {{TypedID<Node>("a"), 0}, {TypedID<Node>("b"), 2}}, false};
    EXPECT_EQ(encodeToJSON(n)["depthByNode"]->arrayValue()->size(), 4u);
    auto later = decodeFromString<GraphNeighborhood>(
        R"({"nodes":[],"edges":[],"depthByNode":["a",0,"b",2,"a",3],"truncated":false})");
    EXPECT_EQ(later.depthByNode.at(TypedID<Node>("a")), 3);
    EXPECT_EQ(decodingFailureKind([] {
                  decodeFromString<GraphNeighborhood>(
                      R"({"nodes":[],"edges":[],"depthByNode":["a",0,"b"],"truncated":false})");
              }),
              CodingError::Kind::dataCorrupted);
    EXPECT_EQ(decodingFailureKind([] {
                  decodeFromString<GraphNeighborhood>(
                      R"({"nodes":[],"edges":[],"depthByNode":{"a":0},"truncated":false})");
              }),
              CodingError::Kind::typeMismatch);
}

TEST(SearchTarget, KindRawIDAndOneKeyForm) {
    SearchTarget empty = SearchTarget::make(SearchTargetKind::node, "");
    EXPECT_EQ(empty.kind(), SearchTargetKind::node);
    EXPECT_EQ(empty.rawID(), "");
    EXPECT_EQ(empty, SearchTarget::node(TypedID<Node>("")));
    EXPECT_NE(SearchTarget::source(TypedID<SourceRecord>("x")), SearchTarget::memory(TypedID<Memory>("x")));
    for (auto t : {SearchTarget::source(TypedID<SourceRecord>("a")), SearchTarget::memory(TypedID<Memory>("b")),
                   SearchTarget::node(TypedID<Node>("c"))})
        EXPECT_EQ(SearchTarget::make(t.kind(), t.rawID()), t);
    EXPECT_EQ(encodeToString(SearchTarget::memory(TypedID<Memory>("X"))), R"({"memory":{"_0":"X"}})");
    EXPECT_EQ(decodeFromString<SearchTarget>(R"({"node":{"_0":"n"},"extra":1})"), SearchTarget::node(TypedID<Node>("n")));

    for (const char* bad : {R"({"node":{"_0":"n"},"memory":{"_0":"m"}})", "{}", R"({"nodes":{"_0":"n"}})"}) {
        try {
            decodeFromString<SearchTarget>(bad);
            ADD_FAILURE() << bad;
        } catch (const CodingError& e) {
            EXPECT_EQ(e.kind(), CodingError::Kind::typeMismatch) << bad;
            EXPECT_EQ(e.debugDescription(), "Invalid number of keys found, expected one.") << bad;
        }
    }
    EXPECT_EQ(decodingFailureKind([] { decodeFromString<SearchTarget>(R"({"node":{}})"); }),
              CodingError::Kind::keyNotFound);
    EXPECT_EQ(decodingFailureKind([] { decodeFromString<SearchTarget>(R"({"node":{"_0":4}})"); }),
              CodingError::Kind::typeMismatch);
    // The same failure inside a hit, at the hit's coding path.
    try {
        decodeFromString<TextSearchHit>(
            R"({"score":1,"snippet":"","timestamp":0,"target":{"node":{"_0":"n"},"source":{"_0":"s"}}})");
        ADD_FAILURE();
    } catch (const CodingError& e) {
        EXPECT_EQ(e.debugDescription(), "Invalid number of keys found, expected one.");
        EXPECT_EQ(e.pathText(), "target");
    }
    std::unordered_set<SearchTarget> set{SearchTarget::node(TypedID<Node>("a")), SearchTarget::node(TypedID<Node>("a"))};
    EXPECT_EQ(set.size(), 1u);
}

TEST(SearchFilters, UnfilteredAndSetSemantics) {
    SearchFilters all{{SearchTargetKind::source, SearchTargetKind::memory, SearchTargetKind::node}, {}, {}, {}, {}, {}, false};
    EXPECT_EQ(SearchFilters::unfiltered(), all);
    SearchFilters none = all;
    none.appBundleIDs = std::set<std::string>{};
    EXPECT_NE(none, all);
    EXPECT_EQ(encodeToJSON(none)["appBundleIDs"], JSONValue::emptyArray());
    auto a = decodeFromString<SearchFilters>(
        R"({"targetKinds":["node","source"],"urlHosts":["b.com","a.com"],"includeInactiveMemories":false})");
    auto b = decodeFromString<SearchFilters>(
        R"({"targetKinds":["source","node"],"urlHosts":["a.com","b.com"],"includeInactiveMemories":false})");
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<SearchFilters>{}(a), std::hash<SearchFilters>{}(b));
    EXPECT_EQ(decodingFailureKind([] { decodeFromString<SearchFilters>(R"({"targetKinds":["nodes"],"includeInactiveMemories":false})"); }),
              CodingError::Kind::dataCorrupted);
}

TEST(RetrievedItem, RanksAreKeyedBySignalText) {
    const std::string base = R"({"target":{"source":{"_0":"s"}},"score":1,"title":"","snippet":"","timestamp":0,)"
                             R"("layer":"evidence","evidence":[],)";
    auto item = decodeFromString<RetrievedItem>(base + R"("ranks":{"full_text":2,"vector":5},"appName":null})");
    EXPECT_EQ(item.ranks, (std::map<RetrievalSignal, int64_t>{{RetrievalSignal::fullText, 2}, {RetrievalSignal::vector, 5}}));
    EXPECT_FALSE(item.appName.has_value());
    for (const char* key : {"Full_text", "fullText"})
        EXPECT_EQ(decodingFailureKind([&] {
                      decodeFromString<RetrievedItem>(base + R"("ranks":{")" + key + R"(":2}})");
                  }),
                  CodingError::Kind::dataCorrupted)
            << key;
    item.ranks.clear();
    EXPECT_EQ(encodeToJSON(item)["ranks"], JSONValue::emptyObject());
    EXPECT_EQ(decodeFromJSON<RetrievedItem>(encodeToJSON(item)), item);
    RetrievedItem other = item;
    other.score = 2;
    EXPECT_NE(item, other);

    auto r1 = decodeFromString<RetrievalResult>(R"({"items":[],"degradedSignals":["graph","vector"]})");
    auto r2 = decodeFromString<RetrievalResult>(R"({"items":[],"degradedSignals":["vector","graph"]})");
    EXPECT_EQ(r1, r2);
}

TEST(VectorRecords, FloatsAndOrder) {
    EmbeddingRecord empty{SearchTarget::node(TypedID<Node>("n")), "m", {}, "h", Date(0)};
    EXPECT_EQ(decodeFromJSON<EmbeddingRecord>(encodeToJSON(empty)), empty);
    EmbeddingRecord a = empty, b = empty;
    a.vector = {1, 2};
    b.vector = {2, 1};
    EXPECT_NE(a, b);
    // Floats write in their own shortest form and read back exactly.
    for (float f : {0.1f, 1.0f / 3.0f, 3.4028235e38f, 1e-45f, -0.7f}) {
        VectorHit hit{SearchTarget::memory(TypedID<Memory>("m")), f};
        EXPECT_EQ(decodeFromJSON<VectorHit>(encodeToJSON(hit)).similarity, f);
    }
    EXPECT_EQ(encodeToString(VectorHit{SearchTarget::memory(TypedID<Memory>("m")), 1.0f / 3.0f}),
              R"({"similarity":0.33333334,"target":{"memory":{"_0":"m"}}})");
    EXPECT_EQ(decodingFailureKind([] { decodeFromString<VectorHit>(R"({"target":{"memory":{"_0":"m"}}})"); }),
              CodingError::Kind::keyNotFound);
    EXPECT_EQ(decodingFailureKind([] {
                  decodeFromString<EmbeddingRecord>(
                      R"({"target":{"node":{"_0":"n"}},"modelID":"m","vector":[1,"x"],"contentHash":"h","updatedAt":0})");
              }),
              CodingError::Kind::typeMismatch);
}

TEST(ExtractionRun, CountsMustBeIntegers) {
    ExtractionRun run{.id = TypedID<ExtractionRun>("r"),
                      .startedAt = Date(0),
                      .extractorVersion = "extractor/v1",
                      .sourceIDs = {},
                      .acceptedEntities = 0,
                      .acceptedEdges = 0,
                      .acceptedMemories = 0,
                      .rejectedCount = 0,
                      .status = ExtractionRunStatus::running};
    EXPECT_EQ(encodeToString(run),
              R"({"acceptedEdges":0,"acceptedEntities":0,"acceptedMemories":0,"extractorVersion":"extractor\/v1",)"
              R"("id":"r","rejectedCount":0,"sourceIDs":[],"startedAt":0,"status":"running"})");
    ExtractionRun done = run;
    done.status = ExtractionRunStatus::succeeded;
    EXPECT_NE(run, done);
    JSONValue json = encodeToJSON(run);
    (*json.mutableObject())["acceptedEdges"] = JSONValue(1.5);
    EXPECT_THROW(decodeFromJSON<ExtractionRun>(json), CodingError);
}

TEST(RecallDegradation, OneKeyForms) {
    const struct {
        RecallDegradation value;
        const char* json;
    } cases[] = {
        {RecallDegradation::noProvider(), R"({"noProvider":{}})"},
        {RecallDegradation::cloudProcessingOff(), R"({"cloudProcessingOff":{}})"},
        {RecallDegradation::sendDeclined(), R"({"sendDeclined":{}})"},
        {RecallDegradation::providerRejected("Anthropic", 401, ""),
         R"({"providerRejected":{"message":"","provider":"Anthropic","status":401}})"},
        {RecallDegradation::rateLimited("Anthropic"), R"({"rateLimited":{"provider":"Anthropic"}})"},
        {RecallDegradation::providerUnavailable("Local", "offline"),
         R"({"providerUnavailable":{"provider":"Local","reason":"offline"}})"},
        {RecallDegradation::unusableModelOutput(), R"({"unusableModelOutput":{}})"},
        {RecallDegradation::evidenceExcluded(), R"({"evidenceExcluded":{}})"},
        {RecallDegradation::other(""), R"({"other":{"_0":""}})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeToString(c.value), c.json);
        EXPECT_EQ(decodeFromString<RecallDegradation>(c.json), c.value) << c.json;
    }
    EXPECT_EQ(decodeFromString<RecallDegradation>(R"({"sendDeclined":{},"note":1})"), RecallDegradation::sendDeclined());
    for (const char* bad : {"{}", R"({"noProvider":{},"sendDeclined":{}})"}) {
        try {
            decodeFromString<RecallDegradation>(bad);
            ADD_FAILURE() << bad;
        } catch (const CodingError& e) {
            EXPECT_EQ(e.debugDescription(), "Invalid number of keys found, expected one.") << bad;
        }
    }
    EXPECT_EQ(decodingFailureKind([] { decodeFromString<RecallDegradation>(R"({"noProvider":null})"); }),
              CodingError::Kind::valueNotFound);
    EXPECT_EQ(decodingFailureKind([] { decodeFromString<RecallDegradation>(R"({"rateLimited":{}})"); }),
              CodingError::Kind::keyNotFound);

    RecallAnswer answer{RecallStatus::retrievalOnly, "", {}, {}, std::nullopt, Date(3), RecallDegradation::noProvider()};
    EXPECT_EQ(decodeFromJSON<RecallAnswer>(encodeToJSON(answer)), answer);
    EXPECT_EQ(encodeToJSON(answer)["degradation"], JSONValue::parse(R"({"noProvider":{}})"));
}

TEST(RecallDegradation, FromAnyError) {
    const struct {
        DaxelError error;
        RecallDegradation expected;
    } cases[] = {
        {DaxelError::providerNotConfigured("No provider."), RecallDegradation::noProvider()},
        {DaxelError::keychain(-25300), RecallDegradation::noProvider()},
        {DaxelError::cloudSendBlocked("off"), RecallDegradation::cloudProcessingOff()},
        {DaxelError::cloudSendDeclined(), RecallDegradation::sendDeclined()},
        {DaxelError::providerRejected("Anthropic", 401, "bad key"),
         RecallDegradation::providerRejected("Anthropic", 401, "bad key")},
        {DaxelError::rateLimited("Anthropic", 30.0), RecallDegradation::rateLimited("Anthropic")},
        {DaxelError::rateLimited("Anthropic", 5.0), RecallDegradation::rateLimited("Anthropic")},
        {DaxelError::providerUnavailable("Local", "down"), RecallDegradation::providerUnavailable("Local", "down")},
        {DaxelError::providerUnreachable("Local", "no route"),
         RecallDegradation::providerUnavailable("Local", "no route")},
        {DaxelError::invalidModelOutput("junk"), RecallDegradation::unusableModelOutput()},
        {DaxelError::cancelled(), RecallDegradation::other("Cancelled.")},
        {DaxelError::invalidInput("Too long."), RecallDegradation::other("Too long.")},
        {DaxelError::notFound("memory", "m1"), RecallDegradation::other("No memory with id m1.")},
        {DaxelError::storage("disk full"), RecallDegradation::other("Local database error: disk full")},
        {DaxelError::secureFieldRefused(), RecallDegradation::other("Secure fields are never read or written.")},
        {DaxelError::migrationFailed("schema 4"),
         RecallDegradation::other("Could not upgrade the local database: schema 4")},
        {DaxelError::captureExcluded(DropReason::sensitiveHost("bank.example")),
         RecallDegradation::other("This app or site is excluded from capture.")},
        {DaxelError::insertionFailed("no field"), RecallDegradation::other("Could not insert text: no field")},
        {DaxelError::permissionRequired(),
         RecallDegradation::other("corvan-daxel needs accessibility permission for this.")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecallDegradation::from(c.error), c.expected) << c.error.what();
        EXPECT_EQ(RecallDegradation::from(std::make_exception_ptr(c.error)), c.expected) << c.error.what();
    }
    EXPECT_EQ(RecallDegradation::from(std::runtime_error("socket closed")), RecallDegradation::other("socket closed"));
    EXPECT_EQ(RecallDegradation::from(std::make_exception_ptr(CodingError(CodingError::Kind::keyNotFound, {}, "x"))),
              RecallDegradation::other("The data couldn\u2019t be read because it is missing."));
    EXPECT_EQ(RecallDegradation::from(std::make_exception_ptr(42)),
              RecallDegradation::other("The operation couldn\u2019t be completed."));
}

TEST(MemoryQueries, OnlyRequiredKeysWhenNothingIsSet) {
    EXPECT_EQ(encodeToString(NodeQuery{{}, {}, 10, -5}), R"({"limit":10,"offset":-5})");
    EXPECT_EQ(encodeToString(ActivityQuery{{}, {}, {}, {}, 3}), R"({"limit":3})");
    EXPECT_EQ(encodeToString(MemoryQuery{{}, {}, {}, {}, {}, {}, 1, 0}), R"({"limit":1,"offset":0,"statuses":[]})");
    EXPECT_EQ(encodeToString(ExtractionContext{{}, {}}), R"({"knownNodes":[],"retractedStatements":[]})");
}

}  // namespace
}  // namespace daxel
