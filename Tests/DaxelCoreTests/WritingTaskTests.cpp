#include <gtest/gtest.h>

#include <cmath>

#include "RecordCodingCheck.hpp"
#include "DaxelCore/Models/Writing/WritingTask.hpp"

namespace daxel {
namespace {

TEST(WritingTone, RawTextsAndOrder) {
    EXPECT_EQ(allCases<WritingTone>(),
              (std::vector<WritingTone>{WritingTone::neutral, WritingTone::friendly, WritingTone::direct,
                                        WritingTone::diplomatic, WritingTone::enthusiastic, WritingTone::apologetic}));
    EXPECT_EQ(parseEnum<WritingTone>("friendly"), WritingTone::friendly);
    EXPECT_EQ(parseEnum<WritingTone>("Friendly"), std::nullopt);
    EXPECT_EQ(parseEnum<WritingTone>(" friendly"), std::nullopt);
}

TEST(WritingTask, OneKeyFormsRoundTrip) {
    struct Case {
        WritingTask task;
        const char* json;
    } cases[] = {
        {WritingTask::reply(), R"({"reply":{}})"},
        {WritingTask::rewrite("make it warmer"), R"({"rewrite":{"instruction":"make it warmer"}})"},
        {WritingTask::shorter(), R"({"shorter":{}})"},
        {WritingTask::clearer(), R"({"clearer":{}})"},
        {WritingTask::tone(WritingTone::friendly), R"({"tone":{"_0":"friendly"}})"},
        {WritingTask::formality(0.25), R"({"formality":{"_0":0.25}})"},
        {WritingTask::summarizeConversation(), R"({"summarizeConversation":{}})"},
        {WritingTask::suggestFollowUps(), R"({"suggestFollowUps":{}})"},
        {WritingTask::freeform("make it warmer"), R"({"freeform":{"instruction":"make it warmer"}})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodeToJSON(c.task).compact(), c.json);
        EXPECT_EQ(decodeFromString<WritingTask>(c.json), c.task) << c.json;
    }
    EXPECT_NE(WritingTask::rewrite("x"), WritingTask::freeform("x"));
}

TEST(WritingTask, DecodingRules) {
    EXPECT_EQ(decodeFromString<WritingTask>(R"({"reply":{},"other":3})"), WritingTask::reply());
    EXPECT_EQ(decodeFromString<WritingTask>(R"({"reply":{"unrelated":1}})"), WritingTask::reply());
    EXPECT_EQ(decodeFromString<WritingTask>(R"({"rewrite":{"instruction":""}})"), WritingTask::rewrite(""));
    EXPECT_EQ(decodeFromString<WritingTask>(R"({"formality":{"_0":1.5}})"), WritingTask::formality(1.5));
    for (const char* bad : {R"({})", R"({"reply":{},"shorter":{}})", R"({"unknown":{}})"})
        testing::expectInvalidNumberOfKeys<WritingTask>(bad);
    struct Case {
        const char* json;
        CodingError::Kind kind;
    } failures[] = {
        {R"({"reply":"x"})", CodingError::Kind::typeMismatch},
        {R"({"reply":null})", CodingError::Kind::valueNotFound},
        {R"({"rewrite":{}})", CodingError::Kind::keyNotFound},
        {R"({"tone":{"_0":"grumpy"}})", CodingError::Kind::dataCorrupted},
        {R"({"tone":{}})", CodingError::Kind::keyNotFound},
        {R"({"tone":{"_0":null}})", CodingError::Kind::valueNotFound},
        {R"({"formality":{"_0":"high"}})", CodingError::Kind::typeMismatch},
    };
    for (const auto& f : failures) testing::expectDecodingFails<WritingTask>(f.json, f.kind);
}

TEST(WritingTask, FormalityComparesNumerically) {
    EXPECT_EQ(WritingTask::formality(0.0), WritingTask::formality(-0.0));
    EXPECT_EQ(std::hash<WritingTask>{}(WritingTask::formality(0.0)),
              std::hash<WritingTask>{}(WritingTask::formality(-0.0)));
    EXPECT_NE(WritingTask::formality(std::nan("")), WritingTask::formality(std::nan("")));
    EXPECT_NE(WritingTask::tone(WritingTone::direct), WritingTask::tone(WritingTone::friendly));
}

}  // namespace
}  // namespace daxel

#include "DaxelCore/Models/Writing/WritingRequest.hpp"

namespace daxel {
namespace {

Citation citation(const char* source) {
    return Citation{TypedID<SourceRecord>(source), std::nullopt, "excerpt", Date(1), "Mail", std::nullopt, std::nullopt};
}

TEST(WritingContext, SmallestFormAndRequiredList) {
    testing::checkRecordCoding(WritingContext{}, R"({"recipientNodeIDs":[]})");
    WritingContext full{AppIdentity{"com.mail", "Mail", std::nullopt}, "Inbox", "https://mail.example.com/t/1",
                        "Ann: can you send it?", {TypedID<Node>("n1"), TypedID<Node>("n2")}};
    testing::checkRecordCoding(full,
                               R"({"app":{"bundleID":"com.mail","name":"Mail"},"conversationText":"Ann: can you send it?",)"
                               R"("recipientNodeIDs":["n1","n2"],"url":"https:\/\/mail.example.com\/t\/1",)"
                               R"("windowTitle":"Inbox"})",
                               {"app", "windowTitle", "url", "conversationText"});
}

TEST(WritingRequest, StoredForm) {
    WritingRequest request{WritingTask::tone(WritingTone::friendly), "Send it.", WritingContext{}, std::nullopt, true,
                           false, std::nullopt};
    testing::checkRecordCoding(request, R"({"context":{"recipientNodeIDs":[]},"inputText":"Send it.",)"
                                        R"("preferStrongestModel":false,"task":{"tone":{"_0":"friendly"}},"useMemory":true})");
    request.audience = "default";
    request.instruction = "Keep it short";
    testing::checkRecordCoding(request,
                               R"({"audience":"default","context":{"recipientNodeIDs":[]},"inputText":"Send it.",)"
                               R"("instruction":"Keep it short","preferStrongestModel":false,)"
                               R"("task":{"tone":{"_0":"friendly"}},"useMemory":true})",
                               {"audience", "instruction"});
    WritingRequest direct = request;
    direct.task = WritingTask::tone(WritingTone::direct);
    EXPECT_NE(direct, request);
}

TEST(WritingDraft, StoredFormAndEquality) {
    WritingDraft draft{TypedID<WritingDraft>("d1"), WritingTask::suggestFollowUps(), "Thanks!", {"A", "B", "C"},
                       std::nullopt, 4, {citation("s1"), citation("s2")}, "model-x", Date(9)};
    testing::checkRecordCoding(
        draft,
        R"({"alternatives":["A","B","C"],"citations":[{"appName":"Mail","capturedAt":1,"excerpt":"excerpt",)"
        R"("sourceRecordID":"s1"},{"appName":"Mail","capturedAt":1,"excerpt":"excerpt","sourceRecordID":"s2"}],)"
        R"("createdAt":9,"id":"d1","modelID":"model-x","styleProfileVersion":4,"task":{"suggestFollowUps":{}},)"
        R"("text":"Thanks!"})",
        {"styleProfileID", "styleProfileVersion"});
    WritingDraft other = draft;
    other.createdAt = Date(10);
    EXPECT_NE(other, draft);
    other = draft;
    std::swap(other.alternatives[0], other.alternatives[1]);
    EXPECT_NE(other, draft);
    other = draft;
    std::swap(other.citations[0], other.citations[1]);
    EXPECT_NE(other, draft);
    other = draft;
    other.styleProfileID = TypedID<StyleProfile>("p");
    other.styleProfileVersion.reset();
    EXPECT_EQ(testing::roundTrip(other), other);
}

}  // namespace
}  // namespace daxel
