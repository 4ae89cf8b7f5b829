#include <gtest/gtest.h>

#include "RecordCodingCheck.hpp"
#include "DaxelCore/Models/Dashboard/DashboardSnapshot.hpp"
#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {
namespace {

ProviderDescriptor cloud(std::string baseURL = "https://api.example.com:8443/v1") {
    return ProviderDescriptor{TypedID<ProviderConfiguration>("p1"), ProviderKind::anthropic, "Claude",
                              std::move(baseURL), false};
}

OutboundPreview preview(std::string payload) {
    const auto bytes = static_cast<int64_t>(payload.size());
    return OutboundPreview{cloud(), "model-1", LLMPurpose::recall, std::move(payload), bytes,
                           {TypedID<SourceRecord>("s1")}};
}

TEST(TransmissionOutcome, RawTexts) {
    EXPECT_EQ(decodeFromString<TransmissionOutcome>(R"("declined_by_user")"), TransmissionOutcome::declinedByUser);
    testing::expectDecodingFails<TransmissionOutcome>(R"("declinedByUser")", CodingError::Kind::dataCorrupted);
    EXPECT_EQ(parseEnum<TransmissionOutcome>("blocked_by_policy"), TransmissionOutcome::blockedByPolicy);
}

TEST(OutboundTransmission, RecordingCopiesThePreviewAndCutsItsText) {
    const auto entry = OutboundTransmission::recording(preview("Hello"), Date(7), TransmissionOutcome::pending,
                                                       TypedID<OutboundTransmission>("t1"));
    EXPECT_EQ(entry, (OutboundTransmission{TypedID<OutboundTransmission>("t1"), Date(7),
                                           TypedID<ProviderConfiguration>("p1"), "Claude", "api.example.com", false,
                                           "model-1", LLMPurpose::recall, 5, "Hello", {TypedID<SourceRecord>("s1")},
                                           TransmissionOutcome::pending}));

    const std::string decomposed = "e\xCC\x81";  // one character, three bytes
    std::string longPayload;
    for (int i = 0; i < 5000; ++i) longPayload += decomposed;
    const auto cut = OutboundTransmission::recording(preview(longPayload), Date(7), TransmissionOutcome::pending);
    EXPECT_EQ(Text::graphemeCount(cut.payloadPreview), 4096u);
    EXPECT_EQ(cut.payloadPreview.size(), 4096u * 3);
    EXPECT_EQ(cut.byteCount, 15000);

    std::string exact(4096, 'x');
    EXPECT_EQ(OutboundTransmission::previewText(exact), exact);
    EXPECT_NE(cut.id, OutboundTransmission::recording(preview("x"), Date(7), TransmissionOutcome::pending).id);
}

TEST(OutboundTransmission, NoSecretReachesTheLedger) {
    const std::string secret = "sk-ant-api03-" + std::string(40, 'A') + "xyz";
    const auto entry = OutboundTransmission::recording(preview("key: " + secret + " please"), Date(1),
                                                       TransmissionOutcome::pending);
    EXPECT_EQ(entry.payloadPreview.find(secret), std::string::npos) << entry.payloadPreview;
    EXPECT_NE(entry.payloadPreview.find("[REDACTED:"), std::string::npos) << entry.payloadPreview;
    EXPECT_EQ(entry.byteCount, static_cast<int64_t>(("key: " + secret + " please").size()));
}

TEST(OutboundTransmission, APayloadTheRedactorCannotCheckKeepsAWithheldPreview) {
    // The rule runs into its match limit on a long run of "a" that does not end the text.
    const CredentialRedactor failing({RedactionRule{
        "secret", Regex("^(a+)+$", RegexFlags::none, RegexLimits{.timeLimit = 1, .stackLimit = 0}), {}, nullptr}});
    EXPECT_EQ(OutboundTransmission::previewText(std::string(40, 'a') + "!", failing), OutboundTransmission::withheldPreview);
    EXPECT_EQ(OutboundTransmission::previewText("aaaa", failing), "[REDACTED:secret]");
}

TEST(OutboundTransmission, EndpointHost) {
    struct Case {
        const char* baseURL;
        const char* host;
    } cases[] = {
        {"https://api.example.com:8443/v1", "api.example.com"},
        {"http://localhost:11434", "localhost"},
        {"http://127.0.0.1/v1", "127.0.0.1"},
        {"/just/a/path", "/just/a/path"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(OutboundTransmission::endpointHostOf(c.baseURL), c.host) << c.baseURL;
}

TEST(OutboundTransmission, StoredForms) {
    OutboundTransmission entry{TypedID<OutboundTransmission>("t1"), Date(7), TypedID<ProviderConfiguration>("p1"),
                               "Claude", "api.example.com", false, "model-1", LLMPurpose::aboutYou, 5, "Hello",
                               {}, TransmissionOutcome::failed, "timed out", LLMUsage{3, 4}};
    testing::checkRecordCoding(
        entry,
        R"({"byteCount":5,"endpointHost":"api.example.com","errorDescription":"timed out","id":"t1",)"
        R"("includedSourceIDs":[],"isLocal":false,"modelID":"model-1","occurredAt":7,"outcome":"failed",)"
        R"("payloadPreview":"Hello","providerID":"p1","providerName":"Claude","purpose":"about_you",)"
        R"("usage":{"inputTokens":3,"outputTokens":4}})",
        {"errorDescription", "usage"});
    OutboundTransmission other = entry;
    other.usage = LLMUsage{3, 5};
    EXPECT_NE(other, entry);
    const auto p = preview("Hi");
    EXPECT_EQ(encodeToJSON(p).compact(),
              R"({"byteCount":2,"includedSourceIDs":["s1"],"modelID":"model-1","payloadText":"Hi",)"
              R"("provider":{"baseURL":"https://api.example.com:8443/v1","displayName":"Claude","id":"p1",)"
              R"("isLocal":false,"kind":"anthropic"},"purpose":"recall"})");
    EXPECT_EQ(testing::roundTrip(p), p);
}

TEST(ModelUsageSummary, MapsAreFlatArrays) {
    ModelUsageSummary empty;
    EXPECT_EQ(encodeToJSON(empty).compact(),
              R"({"bytesSentThisWeek":0,"callsByPurposeThisWeek":[],"callsThisWeek":0,"callsToday":0,)"
              R"("inputTokensThisWeek":0,"outcomesThisWeek":[],"outputTokensThisWeek":0})");
    ModelUsageSummary usage = empty;
    usage.callsByPurposeThisWeek = {{LLMPurpose::recall, 2}};
    usage.outcomesThisWeek = {{TransmissionOutcome::declinedByUser, 1}, {TransmissionOutcome::sent, 52}};
    usage.dailyCallSoftLimit = 40;
    testing::checkRecordCoding(
        usage,
        R"({"bytesSentThisWeek":0,"callsByPurposeThisWeek":["recall",2],"callsThisWeek":0,"callsToday":0,)"
        R"("dailyCallSoftLimit":40,"inputTokensThisWeek":0,"outcomesThisWeek":["sent",52,"declined_by_user",1],)"
        R"("outputTokensThisWeek":0})",
        {"dailyCallSoftLimit"});
    auto reordered = decodeFromString<ModelUsageSummary>(
        R"({"bytesSentThisWeek":0,"callsByPurposeThisWeek":["recall",2],"callsThisWeek":0,"callsToday":0,)"
        R"("dailyCallSoftLimit":40,"inputTokensThisWeek":0,"outcomesThisWeek":["declined_by_user",1,"sent",52],)"
        R"("outputTokensThisWeek":0})");
    EXPECT_EQ(reordered, usage);
    EXPECT_EQ(std::hash<ModelUsageSummary>{}(reordered), std::hash<ModelUsageSummary>{}(usage));
    for (const char* bad : {R"(["recall",2,"writing"])", R"(["nonsense",2])"}) {
        JSONValue json = testing::withKey(encodeToJSON(usage), "callsByPurposeThisWeek", JSONValue::parse(bad));
        EXPECT_THROW(decodeFromJSON<ModelUsageSummary>(json), CodingError) << bad;
    }
}

TEST(PipelineHealth, StoredForm) {
    PipelineHealth idle{0, std::nullopt, 0, std::nullopt};
    EXPECT_EQ(encodeToJSON(idle).compact(), R"({"failedRunsThisWeek":0,"pendingExtraction":0})");
    ExtractionRun run;
    run.id = TypedID<ExtractionRun>("r1");
    run.startedAt = Date(5);
    run.extractorVersion = "v1";
    run.status = ExtractionRunStatus::succeeded;
    PipelineHealth health{3, run, 1, "model refused"};
    testing::checkRecordCoding(health, encodeToJSON(health).compact(), {"lastRun", "lastError"});
}

TEST(DashboardSnapshot, StoredFormAndEquality) {
    Node ann;
    ann.id = TypedID<Node>("n1");
    ann.name = "Ann";
    Memory promise;
    promise.id = TypedID<Memory>("m1");
    promise.kind = MemoryKind::commitment;
    promise.statement = "Send the deck";
    DashboardSnapshot snapshot{Date(100),
                               StoreStatistics{.sourceCount = 1},
                               {},
                               {{NodeKind::person, 1}},
                               1,
                               {ActivityBucket{DateInterval{Date(0), 3600}, 1, {AppCount{"com.m", "Mail", 1}}}},
                               {promise},
                               {},
                               {CommitmentItem{promise, std::nullopt}},
                               {EntityActivity{ann, 2, Date(50)}},
                               {},
                               PipelineHealth{},
                               ModelUsageSummary{},
                               {}};
    const JSONValue json = encodeToJSON(snapshot);
    EXPECT_EQ(json.find("memoryCountsByKind")->compact(), "[]");
    EXPECT_EQ(json.find("nodeCountsByKind")->compact(), R"(["person",1])");
    EXPECT_EQ(decodeFromJSON<DashboardSnapshot>(json), snapshot);
    EXPECT_EQ(encodeToJSON(CommitmentItem{promise, std::nullopt}).find("dueAt"), nullptr);
    testing::checkRecordCoding(snapshot, json.compact());

    DashboardSnapshot later = snapshot;
    later.generatedAt = Date(101);
    EXPECT_NE(later, snapshot);
    later = snapshot;
    Memory other = promise;
    other.id = TypedID<Memory>("m2");
    later.recentMemories.push_back(other);
    DashboardSnapshot swapped = later;
    std::swap(swapped.recentMemories[0], swapped.recentMemories[1]);
    EXPECT_NE(swapped, later);
}

TEST(StoreStatistics, StoredForms) {
    StoreStatistics empty{.databaseBytes = 4096};
    EXPECT_EQ(encodeToJSON(empty).compact(),
              R"({"databaseBytes":4096,"edgeCount":0,"embeddingCount":0,"memoryCount":0,"nodeCount":0,)"
              R"("pendingExtractionCount":0,"sourceCount":0})");
    StoreStatistics big{1, 2, 3, 4, 5, 6, 3'000'000'000LL, Date(7)};
    testing::checkRecordCoding(big,
                               R"({"databaseBytes":3000000000,"edgeCount":4,"embeddingCount":6,"memoryCount":5,)"
                               R"("nodeCount":3,"oldestSourceAt":7,"pendingExtractionCount":2,"sourceCount":1})",
                               {"oldestSourceAt"});
    testing::checkRecordCoding(ExportManifest{Date(1), "file:///tmp/export/", {}, "v3_voice"},
                               R"({"directory":"file:\/\/\/tmp\/export\/","exportedAt":1,"files":{},)"
                               R"("schemaVersion":"v3_voice"})");
    EXPECT_EQ(decodeFromString<ExportManifest>(R"({"directory":"d","exportedAt":1,"files":{"b.jsonl":2,"a.jsonl":1},)"
                                               R"("schemaVersion":"v3_voice"})"),
              (ExportManifest{Date(1), "d", {{"a.jsonl", 1}, {"b.jsonl", 2}}, "v3_voice"}));
    testing::checkRecordCoding(DeletionReport{1, 2, 3, 4, 5},
                               R"({"edgesDeleted":3,"memoriesDeleted":2,"nodesDeleted":4,)"
                               R"("recordsWithReducedEvidence":5,"sourcesDeleted":1})");
}

}  // namespace
}  // namespace daxel
