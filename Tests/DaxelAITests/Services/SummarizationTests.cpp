// Entity summaries: which memories the model sees and in what order, the message, the errors,
// and the evidence that comes back.

#include <gtest/gtest.h>

#include "DaxelAI/Services/Summarization/LLMSummarizationService.hpp"
#include "DaxelAITests/Services/ServiceTestSupport.hpp"
#include "DaxelAITests/ThrownErrors.hpp"

namespace daxel {
namespace summarytest {

using namespace servicetest;

Memory memory(std::string id, std::string statement, Date updated, std::optional<Date> occurred = std::nullopt,
              MemoryStatus status = MemoryStatus::active, std::vector<EvidenceRef> evidence = {}) {
    Memory m;
    m.id = TypedID<Memory>(std::move(id));
    m.statement = std::move(statement);
    m.kind = MemoryKind::decision;
    m.layer = MemoryLayer::extracted;
    m.status = status;
    m.occurredAt = occurred;
    m.createdAt = updated;
    m.updatedAt = updated;
    m.provenance.evidence = std::move(evidence);
    return m;
}

Node atlas() {
    Node n;
    n.id = TypedID<Node>("n-atlas");
    n.name = "Atlas";
    n.kind = NodeKind::project;
    return n;
}

struct SummaryFixture {
    std::shared_ptr<testing::ScriptedProvider> model = std::make_shared<testing::ScriptedProvider>();
    std::shared_ptr<testing::ScriptedProviderSource> providers =
        std::make_shared<testing::ScriptedProviderSource>(model, "sum-model");
    std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(Date(1000));
    LLMSummarizationService service{providers, clock, 40, 1500, scriptedPrompts()};
};

TEST(LLMSummarization, WritesTheMessageFromActiveMemoriesNewestFirst) {
    SummaryFixture f;
    Node node = atlas();
    node.aliases = {"Project Atlas", "ATL"};
    node.attributes = {{"owner", "Dana"}, {"due", "May"}};
    const SourceRecord plan = record("s-plan", "Atlas ships on May 12.", "Notes", "com.example.notes", "Plan");
    const std::vector<Memory> memories{
        memory("m-old", "Kick-off held", Date(100), Date(50)),
        memory("m-gone", "Dropped idea", Date(900), std::nullopt, MemoryStatus::retracted),
        memory("m-new", "Ships May 12", Date(800)),
        memory("m-mid", "Budget approved", Date(10), Date(400)),
        memory("m-tie", "Tie keeps order", Date(800)),
    };
    f.model->reply(JSONValue::parse(R"({"summary":"  Atlas ships on May 12.\n ","evidence":[]})"), "answered-by");
    f.model->onCall = [&](std::stop_token) { f.clock->set(Date(2000)); };  // the reply takes a while
    const auto summary = f.service.summarize(node, memories, {plan}, {});
    EXPECT_EQ(summary.nodeID, node.id);
    EXPECT_EQ(summary.text, "Atlas ships on May 12.");
    EXPECT_EQ(summary.modelID, "answered-by");
    EXPECT_EQ(summary.generatedAt, Date(2000));  // the time after the reply

    const auto request = f.model->onlyRequest();
    EXPECT_EQ(request.purpose, LLMPurpose::summarization);
    EXPECT_EQ(request.modelID, "sum-model");
    EXPECT_EQ(request.system, "System prompt summarization-system.");
    EXPECT_EQ(request.maxTokens, 4000);
    EXPECT_EQ(request.effort, LLMEffort::low);
    EXPECT_EQ(request.includedSourceIDs, std::vector<TypedID<SourceRecord>>{sid("s-plan")});
    EXPECT_EQ(f.model->schemas().at(0).name, "record_summary");
    EXPECT_EQ(request.messages.at(0).content,
              "Entity: Atlas (project)\nAlso known as: Project Atlas, ATL\nAttributes: due=May; owner=Dana\n\n"
              "Memories, newest first:\n"
              "- [decision, extracted] Ships May 12\n"
              "- [decision, extracted] Tie keeps order\n"
              "- [decision, extracted] (2001-01-01T00:06:40Z) Budget approved\n"
              "- [decision, extracted] (2001-01-01T00:00:50Z) Kick-off held\n\n"
              "Sources:\n\n" +
                  PromptFormatting::sourceBlock(plan, 1500) + "\n\nWrite the summary for Atlas.");
}

TEST(LLMSummarization, NothingToSummarizeAndUnusableSummariesFail) {
    SummaryFixture f;
    const std::vector<Memory> inactive{memory("m-1", "Old", Date(1), std::nullopt, MemoryStatus::superseded),
                                       memory("m-2", "Wrong", Date(2), std::nullopt, MemoryStatus::retracted)};
    EXPECT_EQ(testing::errorThrownBy<DaxelError>([&] { f.service.summarize(atlas(), inactive, {}, {}); }),
              DaxelError::invalidInput("There is nothing recorded about Atlas to summarize yet."));
    EXPECT_TRUE(f.providers->resolved.empty());

    f.model->reply(JSONValue::parse(R"({"summary":"Atlas is a project.","evidence":[]})"));
    f.service.summarize(atlas(), inactive, {record("s-1", "Atlas is a project.")}, {});
    EXPECT_NE(f.model->onlyRequest().messages.at(0).content.find("\n\nMemories: none.\n\nSources:\n\n"),
              std::string::npos);

    for (const char* reply : {R"({"summary":" \n "})", R"({"summary":"Uses [REDACTED:api_key] daily."})",
                              R"({"summary":3})", R"({})"}) {
        SummaryFixture g;
        g.model->reply(JSONValue::parse(reply));
        EXPECT_EQ(testing::errorThrownBy<DaxelError>(
                      [&] { g.service.summarize(atlas(), {memory("m", "Ships", Date(1))}, {}, {}); }),
                  DaxelError::invalidModelOutput("The summary was empty."))
            << reply;
    }
    SummaryFixture g;
    g.providers->failFor(LLMPurpose::summarization, DaxelError::providerNotConfigured("none"));
    EXPECT_EQ(testing::errorThrownBy<DaxelError>([&] { g.service.summarize(atlas(), {memory("m", "Ships", Date(1))}, {}, {}); }),
              DaxelError::providerNotConfigured("none"));
}

TEST(LLMSummarization, KeepsTheNewestFortyAndTheirEvidence) {
    SummaryFixture f;
    std::vector<Memory> memories;
    for (int i = 0; i < 41; ++i)
        memories.push_back(memory("m" + std::to_string(i), "Statement " + std::to_string(i), Date(1000 + i),
                                  i == 7 ? std::optional<Date>(Date(5)) : std::nullopt, MemoryStatus::active,
                                  {EvidenceRef{TypedID<SourceRecord>("s-" + std::to_string(i)), "quote"}}));
    f.model->reply(JSONValue::parse(R"({"summary":"Forty things.","evidence":"none"})"));
    const auto summary = f.service.summarize(atlas(), memories, {}, {});
    const std::string message = f.model->onlyRequest().messages.at(0).content;
    EXPECT_EQ(message.find("Statement 7\n"), std::string::npos);  // oldest by the date it happened
    EXPECT_NE(message.find("Statement 0\n"), std::string::npos);
    ASSERT_EQ(summary.evidence.size(), 40u);
    EXPECT_EQ(summary.evidence.front().sourceRecordID, TypedID<SourceRecord>("s-40"));
    for (const auto& ref : summary.evidence) EXPECT_NE(ref.sourceRecordID, TypedID<SourceRecord>("s-7"));
}

TEST(LLMSummarization, EvidenceIsGroundedQuotesThenTheMemoriesReferencesOnce) {
    SummaryFixture f;
    const SourceRecord plan = record("s-plan", "Atlas ships on May 12 after review.");
    const std::vector<Memory> memories{memory("m-1", "Ships May 12", Date(10), std::nullopt, MemoryStatus::active,
                                              {EvidenceRef{sid("s-plan"), "ships on May 12"}, EvidenceRef{sid("s-x")}})};
    f.model->reply(JSONValue::parse(R"({"summary":"Atlas ships on May 12.","evidence":[
        {"source_id":"s-plan","quote":"  SHIPS on May 12 "},
        {"source_id":"s-plan","quote":"SHIPS on May 12"},
        {"source_id":"s-plan","quote":"ships on May 12"},
        {"source_id":"s-other","quote":"Atlas ships on May 12"},
        {"source_id":"s-plan","quote":"Atlas"},
        {"source_id":"s-plan","quote":"not in the text at all"},
        {"source_id":"s-plan"}, 5]})"));
    const auto summary = f.service.summarize(atlas(), memories, {plan}, {});
    EXPECT_EQ(summary.evidence,
              (std::vector<EvidenceRef>{EvidenceRef{sid("s-plan"), "SHIPS on May 12", int64_t(6), int64_t(15)},
                                        EvidenceRef{sid("s-plan"), "ships on May 12", int64_t(6), int64_t(15)},
                                        EvidenceRef{sid("s-x")}}));
}

}  // namespace summarytest
}  // namespace daxel
