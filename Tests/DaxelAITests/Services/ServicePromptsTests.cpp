// The system prompts the language services ship with, and one optional run of extraction and
// recall against a real model server with them.

#include <gtest/gtest.h>

#include "DaxelAI/DaxelAIModule.hpp"
#include "DaxelAI/Services/Extraction/LLMExtractionService.hpp"
#include "DaxelAI/Services/Recall/GroundedRecallService.hpp"
#include "DaxelAI/Services/Voice/VoiceWriter.hpp"
#include "DaxelAI/Services/Writing/LLMWritingService.hpp"
#include "DaxelAITests/Services/ServiceTestSupport.hpp"
#include "DaxelAITests/SmokeServer.hpp"

namespace daxel {
namespace prompttest {

using namespace servicetest;

TEST(ServicePrompts, EachShipsAndNamesItsTool) {
    const std::pair<DaxelAIModule::Prompt, const char*> prompts[] = {
        {DaxelAIModule::Prompt::extractionSystem, "record_extraction"},
        {DaxelAIModule::Prompt::recallSystem, "record_answer"},
        {DaxelAIModule::Prompt::summarizationSystem, "record_summary"},
        {DaxelAIModule::Prompt::writingSystem, "record_draft"},
        {DaxelAIModule::Prompt::styleLearningSystem, "record_style"},
        {DaxelAIModule::Prompt::aboutYouCuratorSystem, "update_about_you"},
        {DaxelAIModule::Prompt::reminderPlannerSystem, "record_reminders"},
        {DaxelAIModule::Prompt::voiceWriterSystem, "only the message text"},
    };
    for (const auto& [prompt, tool] : prompts) {
        const std::string text = DaxelAIModule::prompt(prompt);
        EXPECT_FALSE(text.empty());
        EXPECT_NE(text.find(tool), std::string::npos) << DaxelAIModule::name(prompt);
    }
}

/// Against the user's own OpenAI-compatible server (see SmokeServer.hpp): one extraction and one
/// recall with the shipped prompts, checked for their structure only.
TEST(ServicePromptsSmoke, RealModel) {
    const auto server = testing::smokeServer(300);
    if (!server) GTEST_SKIP() << "set DAXEL_OPENAI_SMOKE_URL and DAXEL_OPENAI_SMOKE_MODEL to run";
    auto providers = std::make_shared<testing::ScriptedProviderSource>(server->provider, server->model);

    const std::vector<SourceRecord> batch{record("s-1", "Dana Whitfield leads Project Atlas. The Atlas launch moved to May 12.",
                                                 "Slack", "com.tinyspeck.slack", "#atlas")};
    LLMExtractionService extraction(providers);
    const auto extracted = extraction.extract(batch, ExtractionContext{}, {});
    EXPECT_EQ(extracted.extractorVersion, "extractor/v1");
    EXPECT_FALSE(extracted.modelID.empty());
    for (const auto& entity : extracted.entities) EXPECT_FALSE(entity.evidence.empty());

    auto retriever = std::make_shared<ScriptedRetriever>();
    retriever->answer.items = {sourceItem("s-1", "launch moved to May 12")};
    GroundedRecallService recall(retriever, std::make_shared<StoreSources>(batch), providers,
                                 std::make_shared<SystemWallClock>(), 1200, nullptr);
    const auto answer = recall.answer(RecallQuery{"When is the Atlas launch?", SearchFilters::unfiltered(), 5}, {});
    EXPECT_EQ(answer.degradation, std::nullopt);
    EXPECT_NE(answer.status, RecallStatus::retrievalOnly);
    EXPECT_FALSE(answer.text.empty());

    // One message in the user's voice (no samples yet) and one structured writing draft.
    VoiceWriter voice(providers, std::make_shared<VoiceService>(nullptr, nullptr, [] { return AppSettings{}; }),
                      [] { return AppSettings{}; });
    VoiceWriteRequest message;
    message.instruction = "tell Dana the Atlas launch moved to May 12";
    EXPECT_FALSE(voice.write(message).text.empty());

    LLMWritingService writing(providers, nullptr, nullptr, nullptr, std::make_shared<SystemWallClock>());
    WritingRequest rewrite;
    rewrite.task = WritingTask{WritingTask::Shorter{}};
    rewrite.inputText = "Hi Dana, I just wanted to let you know that the Atlas launch has now moved to May 12.";
    EXPECT_FALSE(writing.draft(rewrite, {}).text.empty());
}

}  // namespace prompttest
}  // namespace daxel
