// Grounded recall: each situation of an answer over scripted retrieval and a scripted model, the
// reply's markers and "cited" numbers, the gate's ledger row, and the whole road through the
// recall coordinator with the real retrieval engine over a real memory database.

#include <gtest/gtest.h>

#include "DaxelAI/Services/Recall/GroundedRecallService.hpp"
#include "DaxelAI/Transparency/TransmissionGatedProvider.hpp"
#include "DaxelAITests/Services/ServiceTestSupport.hpp"
#include "DaxelAITests/ThrownErrors.hpp"
#include "DaxelAITests/Transparency/GateTestSupport.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelRetrieval/Engine/HybridRetrievalEngine.hpp"
#include "DaxelRetrieval/Engine/SQLiteRetrievalStore.hpp"
#include "DaxelRetrieval/Recall/RecallCoordinator.hpp"

namespace daxel {
namespace recalltest {

using namespace servicetest;

struct RecallFixture {
    explicit RecallFixture(bool localModel = false)
        : model(std::make_shared<testing::ScriptedProvider>(testing::scriptedDescriptor(localModel))),
          providers(std::make_shared<testing::ScriptedProviderSource>(model, "recall-model")) {
        retriever->answer.items = {sourceItem("s-1", "launch"), sourceItem("s-2", "pricing"), sourceItem("s-3", "budget")};
    }

    GroundedRecallService service(PromptReader prompts = scriptedPrompts()) {
        return GroundedRecallService(retriever, sources, providers, clock, 1200,
                                     [this] {
                                         ++settingsReads;
                                         return exclusions;
                                     },
                                     std::move(prompts));
    }
    RecallAnswer ask(const std::string& question = "When is the launch?", int64_t items = 5) {
        return service().answer(RecallQuery{question, SearchFilters::unfiltered(), items}, {});
    }

    std::shared_ptr<StoreSources> sources = std::make_shared<StoreSources>(std::vector<SourceRecord>{
        record("s-1", "The launch moved to May 12."), record("s-2", "Pricing is final."),
        record("s-3", "Budget approved.", "Bank", "com.example.bank")});
    std::shared_ptr<ScriptedRetriever> retriever = std::make_shared<ScriptedRetriever>();
    std::shared_ptr<testing::ScriptedProvider> model;
    std::shared_ptr<testing::ScriptedProviderSource> providers;
    std::shared_ptr<FixedWallClock> clock = std::make_shared<FixedWallClock>(Date(763650605));
    CaptureSettings exclusions;
    int settingsReads = 0;
};

TEST(GroundedRecall, ABlankQuestionFailsBeforeAnything) {
    RecallFixture f;
    EXPECT_EQ(testing::errorThrownBy<DaxelError>([&] { f.ask(" \n\t "); }),
              DaxelError::invalidInput("Ask a question to search your memory."));
    EXPECT_TRUE(f.retriever->queries.empty());
    EXPECT_EQ(f.model->calls, 0);
}

TEST(GroundedRecall, NothingRetrievedAnswersAtOnce) {
    RecallFixture f;
    f.retriever->answer.items.clear();
    const auto answer = f.ask("  When is the launch?  ", 0);
    EXPECT_EQ(f.retriever->queries.at(0),
              (RetrievalQuery{"When is the launch?", SearchFilters::unfiltered(), 1, 1, 50}));
    EXPECT_EQ(answer.status, RecallStatus::insufficientEvidence);
    EXPECT_EQ(answer.text, "I couldn't find anything in your memory about that.");
    EXPECT_TRUE(answer.items.empty() && answer.citations.empty());
    EXPECT_EQ(answer.modelID, std::nullopt);
    EXPECT_EQ(answer.degradation, std::nullopt);
    EXPECT_EQ(answer.answeredAt, Date(763650605));
    EXPECT_TRUE(f.providers->resolved.empty());
}

TEST(GroundedRecall, SendsTheNumberedEvidenceAndReadsTheReply) {
    RecallFixture f;
    f.model->reply(JSONValue::parse(R"({"status":"answered","answer":" The launch moved to May 12 [1][7]. ","cited":[1,3]})"),
                   "answered-by");
    const auto answer = f.ask("  When is the launch?  ", 2);
    EXPECT_EQ(f.retriever->queries.at(0).limit, 2);
    EXPECT_EQ(answer.status, RecallStatus::answered);
    EXPECT_EQ(answer.text, "The launch moved to May 12 [1].");
    ASSERT_EQ(answer.citations.size(), 1u);  // 3 is not among the two items kept
    EXPECT_EQ(answer.citations[0].sourceRecordID, sid("s-1"));
    EXPECT_EQ(answer.items.size(), 2u);
    EXPECT_EQ(answer.modelID, "answered-by");

    const LLMRequest request = f.model->onlyRequest();
    EXPECT_EQ(request.purpose, LLMPurpose::recall);
    EXPECT_EQ(request.modelID, "recall-model");
    EXPECT_EQ(request.system, "System prompt recall-system.");
    EXPECT_EQ(request.maxTokens, 8000);
    EXPECT_EQ(request.effort, LLMEffort::medium);
    EXPECT_EQ(request.temperature, std::nullopt);
    EXPECT_EQ(request.includedSourceIDs, (std::vector<TypedID<SourceRecord>>{sid("s-1"), sid("s-2")}));
    const auto catalog = EvidenceCatalog::load({f.retriever->answer.items[0], f.retriever->answer.items[1]},
                                               f.sources.get(), std::nullopt);
    EXPECT_EQ(request.messages.at(0).content,
              "Today is " + PromptFormatting::today(Date(763650605), TimeZone::current()) +
                  ".\n\nEvidence from the user's memory (2 items, most relevant first):\n\n" +
                  catalog.render(1200, "When is the launch?") + "\n\nQuestion: When is the launch?");
    EXPECT_EQ(f.model->schemas().at(0).name, "record_answer");
    EXPECT_EQ(f.settingsReads, 1);  // a cloud model
}

TEST(GroundedRecall, ReadsMarkersAndCitedNumbersWithoutTrustingThem) {
    struct Case {
        const char* reply;
        RecallStatus status;
        const char* text;
        std::vector<const char*> cited;
    };
    const Case cases[] = {
        {R"({"status":"answered","answer":"The launch moved to May [5].","cited":[2]})", RecallStatus::ambiguous,
         "The launch moved to May.", {"s-2"}},
        {R"({"status":"insufficient_evidence","answer":"","cited":[1]})", RecallStatus::insufficientEvidence,
         "I couldn't find that in your memory.", {}},
        {R"({"status":"ambiguous","answer":"","cited":[2,2,9]})", RecallStatus::ambiguous,
         "I found related items but couldn't form a grounded answer. See the sources below.", {"s-2"}},
        {R"({"status":"ambiguous","answer":"x","cited":[1.9,"2",-1,0.5,1e300,18446744073709551617]})",
         RecallStatus::ambiguous, "x", {"s-1"}},
        {R"({"status":"retrieval_only","answer":"Maybe [2]."})", RecallStatus::ambiguous, "Maybe [2].", {"s-2"}},
        {R"({"status":7,"answer":["no"],"cited":"1"})", RecallStatus::ambiguous,
         "I found related items but couldn't form a grounded answer. See the sources below.", {}},
        {R"({"status":"answered","answer":"First [3], then [1].","cited":[1,2]})", RecallStatus::answered,
         "First [3], then [1].", {"s-3", "s-1", "s-2"}},
        {R"({"status":"insufficient_evidence","answer":"Only this [2].","cited":[3]})",
         RecallStatus::insufficientEvidence, "Only this [2].", {"s-2", "s-3"}},
    };
    for (const auto& c : cases) {
        RecallFixture f;
        f.model->reply(JSONValue::parse(c.reply));
        const auto answer = f.ask();
        EXPECT_EQ(answer.status, c.status) << c.reply;
        EXPECT_EQ(answer.text, c.text) << c.reply;
        std::vector<std::string> cited;
        for (const auto& citation : answer.citations) cited.push_back(citation.sourceRecordID.rawValue);
        EXPECT_EQ(cited, std::vector<std::string>(c.cited.begin(), c.cited.end())) << c.reply;
        EXPECT_EQ(answer.items.size(), 3u);
        EXPECT_EQ(answer.degradation, std::nullopt);
    }
}

TEST(GroundedRecall, AtLeastOneItemIsKept) {
    RecallFixture f;
    f.model->reply(JSONValue::parse(R"({"status":"answered","answer":"May 12 [1] [2].","cited":[2]})"));
    const auto answer = f.ask("When?", -3);
    EXPECT_EQ(f.retriever->queries.at(0).limit, 1);
    EXPECT_EQ(answer.items.size(), 1u);  // of the three the retriever returned
    EXPECT_EQ(answer.text, "May 12 [1].");
    EXPECT_EQ(answer.citations.size(), 1u);
}

TEST(GroundedRecall, ACitedMemoryWithoutEvidenceLeavesNoGap) {
    RecallFixture f;
    f.retriever->answer.items.insert(f.retriever->answer.items.begin() + 1, memoryItem("m-bare", "Told by you", {}));
    f.model->reply(JSONValue::parse(R"({"status":"answered","answer":"Yes [1, 2, 3].","cited":[]})"));
    const auto answer = f.ask();
    ASSERT_EQ(answer.citations.size(), 2u);
    EXPECT_EQ(answer.citations[0].sourceRecordID, sid("s-1"));
    EXPECT_EQ(answer.citations[1].sourceRecordID, sid("s-2"));
}

TEST(GroundedRecall, ProviderProblemsDegradeToTheRetrievedItems) {
    const std::vector<std::pair<DaxelError, RecallDegradation>> degrading{
        {DaxelError::providerNotConfigured("none"), RecallDegradation::noProvider()},
        {DaxelError::providerUnavailable("Cloudy", "down"), RecallDegradation::providerUnavailable("Cloudy", "down")},
        {DaxelError::providerUnreachable("Cloudy", "dns"), RecallDegradation::providerUnavailable("Cloudy", "dns")},
        {DaxelError::providerRejected("Cloudy", 400, "bad"), RecallDegradation::providerRejected("Cloudy", 400, "bad")},
        {DaxelError::rateLimited("Cloudy"), RecallDegradation::rateLimited("Cloudy")},
        {DaxelError::invalidModelOutput("cut off"), RecallDegradation::unusableModelOutput()},
        {DaxelError::cloudSendBlocked("off"), RecallDegradation::cloudProcessingOff()},
        {DaxelError::keychain(-25300), RecallDegradation::noProvider()},
        {DaxelError::cloudSendDeclined(), RecallDegradation::sendDeclined()},
    };
    for (const auto& [error, degradation] : degrading) {
        for (const bool atResolve : {true, false}) {
            RecallFixture f;
            if (atResolve) f.providers->failFor(LLMPurpose::recall, error);
            else f.model->fail(error);
            const auto answer = f.ask();
            EXPECT_EQ(answer.status, RecallStatus::retrievalOnly) << error.what();
            EXPECT_EQ(answer.text, "");
            EXPECT_TRUE(answer.citations.empty());
            EXPECT_EQ(answer.items, f.retriever->answer.items);
            EXPECT_EQ(answer.modelID, std::nullopt);
            EXPECT_EQ(answer.degradation, degradation) << error.what();
        }
    }
    for (const bool atResolve : {true, false}) {
        RecallFixture f;
        if (atResolve) f.providers->failFor(LLMPurpose::recall, DaxelError::storage("disk"));
        else f.model->fail(DaxelError::cancelled());
        const auto error = testing::errorThrownBy<DaxelError>([&] { f.ask(); });
        EXPECT_EQ(error, atResolve ? DaxelError::storage("disk") : DaxelError::cancelled());
    }
    RecallFixture f;
    f.model->fail(CancellationError());
    EXPECT_TRUE(testing::errorThrownBy<CancellationError>([&] { f.ask(); }).has_value());
}

TEST(GroundedRecall, WithholdingFollowsTheProvider) {
    {
        RecallFixture f;
        f.exclusions.excludedBundleIDs = {"com.example.notes", "com.example.bank"};
        const auto answer = f.ask();
        EXPECT_EQ(answer.status, RecallStatus::retrievalOnly);
        EXPECT_EQ(answer.degradation, RecallDegradation::evidenceExcluded());
        EXPECT_EQ(answer.items.size(), 3u);
        EXPECT_EQ(f.model->calls, 0);
    }
    {
        RecallFixture f;
        f.exclusions.excludedBundleIDs = {"com.example.bank"};
        f.model->reply(JSONValue::parse(R"({"status":"answered","answer":"Pricing is final [2].","cited":[3]})"));
        const auto answer = f.ask();
        EXPECT_EQ(answer.items.size(), 2u);
        EXPECT_EQ(answer.citations.size(), 1u);  // [3] no longer exists
        EXPECT_EQ(f.model->onlyRequest().includedSourceIDs, (std::vector<TypedID<SourceRecord>>{sid("s-1"), sid("s-2")}));
    }
    {
        RecallFixture f(true);
        f.exclusions.excludedBundleIDs = {"com.example.notes", "com.example.bank"};
        const auto answer = f.ask();
        EXPECT_EQ(f.settingsReads, 0);
        EXPECT_EQ(answer.items.size(), 3u);
        EXPECT_EQ(f.model->onlyRequest().includedSourceIDs.size(), 3u);
    }
}

TEST(GroundedRecall, AMissingOrBlankPromptFails) {
    for (const auto& files : {std::map<std::string, std::string>{}, std::map<std::string, std::string>{{"recall-system", "\n\t "}}}) {
        RecallFixture f;
        PromptBundle bundle(files);
        EXPECT_EQ(testing::errorThrownBy<DaxelError>(
                      [&] { f.service(bundle.reader()).answer(RecallQuery{"q", SearchFilters::unfiltered(), 3}, {}); }),
                  DaxelError::invalidInput("The recall-system prompt is missing from the app bundle."));
        EXPECT_EQ(f.model->calls, 0);
    }
}

TEST(GroundedRecall, TheLedgerRowListsTheCatalogsSources) {
    RecallFixture f;
    auto ledger = std::make_shared<gatetest::StoreLedger>();
    PrivacySettings privacy;
    privacy.cloudProcessingEnabled = true;
    f.providers->provider = std::make_shared<TransmissionGatedProvider>(
        f.model, std::make_shared<gatetest::ScriptedGate>(true), ledger, f.clock, [privacy] { return privacy; });
    f.exclusions.excludedBundleIDs = {"com.example.bank"};
    f.model->reply(JSONValue::parse(R"({"status":"answered","answer":"May 12 [1].","cited":[1]})"));
    EXPECT_EQ(f.ask().status, RecallStatus::answered);
    EXPECT_EQ(ledger->only().includedSourceIDs, (std::vector<TypedID<SourceRecord>>{sid("s-1"), sid("s-2")}));

    auto declining = std::make_shared<gatetest::ScriptedGate>(false);
    f.providers->provider =
        std::make_shared<TransmissionGatedProvider>(f.model, declining, ledger, f.clock, [privacy] { return privacy; });
    const auto declined = f.ask();
    EXPECT_EQ(declined.status, RecallStatus::retrievalOnly);
    EXPECT_EQ(declined.degradation, RecallDegradation::sendDeclined());
}

TEST(GroundedRecall, AnswersThroughTheCoordinatorOverTheRealEngine) {
    const auto calendar = std::make_shared<const GregorianCalendar>(TimeZone::utc());
    auto clock = std::make_shared<FixedWallClock>(Date(763650605 + 3600));
    StoreSources database({record("s-atlas", "Atlas pricing review: the launch moves to May 12.", "Slack",
                                  "com.tinyspeck.slack", "#atlas"),
                           record("s-lunch", "Lunch order for Friday.", "Notes")});
    auto engine = std::make_shared<HybridRetrievalEngine>(std::make_shared<SQLiteRetrievalStore>(database.store), nullptr,
                                                          clock, calendar, RetrievalTuning::defaultTuning());
    auto model = std::make_shared<testing::ScriptedProvider>();
    model->reply(JSONValue::parse(R"({"status":"answered","answer":"The launch moves to May 12 [1].","cited":[1]})"));
    auto sourcesOfDatabase = std::shared_ptr<SourceRecordStore>(std::shared_ptr<void>(), &database);
    auto answerer = std::make_shared<GroundedRecallService>(
        engine, sourcesOfDatabase, std::make_shared<testing::ScriptedProviderSource>(model), clock, 1200,
        [] { return CaptureSettings{}; }, scriptedPrompts());
    RecallCoordinator coordinator(engine, answerer, clock, calendar,
                                  EvidenceBundleBuilder(2000, 300, 40, 8, TimeZone::utc()), 1, 50);

    const auto answer = coordinator.answer(RecallQuery{"atlas pricing launch", SearchFilters::unfiltered(), 5}, {});
    EXPECT_EQ(answer.status, RecallStatus::answered);
    EXPECT_EQ(answer.text, "The launch moves to May 12 [1].");
    ASSERT_EQ(answer.citations.size(), 1u);
    EXPECT_EQ(answer.citations[0].sourceRecordID, sid("s-atlas"));
    EXPECT_EQ(answer.citations[0].appName, "Slack");
    EXPECT_EQ(answer.citations[0].windowTitle, "#atlas");
    const auto request = model->onlyRequest();
    EXPECT_NE(request.messages.at(0).content.find("Atlas pricing review: the launch moves to May 12."), std::string::npos);
    EXPECT_EQ(request.includedSourceIDs.at(0), sid("s-atlas"));
}

}  // namespace recalltest
}  // namespace daxel
