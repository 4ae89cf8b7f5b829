#pragma once
// The chat agent: answers each request with one turn run on a task of its own, whose events
// the caller reads from a stream; starts new conversations; and holds the services, limits and
// small helpers every turn uses.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DaxelAI/Agent/Tools/StandardAgentTools.hpp"
#include "DaxelAI/Providers/LLMProviderSource.hpp"
#include "DaxelCore/AboutYou/AboutFact.hpp"
#include "DaxelCore/Models/AgentChat/AgentTool.hpp"
#include "DaxelCore/Protocols/AgentService.hpp"
#include "DaxelCore/Protocols/ConversationStore.hpp"
#include "DaxelCore/Protocols/HybridRetriever.hpp"
#include "DaxelCore/Protocols/MemoryStore.hpp"
#include "DaxelCore/Models/Memory/Recall.hpp"
#include "DaxelCore/Models/Memory/RecallDegradation.hpp"
#include "DaxelCore/Protocols/SettingsStore.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/Calendar.hpp"

namespace daxel {

class ToolUsingAgent final : public AgentService {
public:
    /// The most model requests one turn starts.
    static constexpr int64_t maxModelRequestsPerTurn = 6;
    /// The most tool runs of one round at once.
    static constexpr std::size_t maxConcurrentTools = 4;

    struct Services {
        std::shared_ptr<LLMProviderSource> providers;
        std::shared_ptr<HybridRetriever> retriever;
        std::shared_ptr<MemoryStore> store;
        std::shared_ptr<ConversationStore> conversations;
        /// The tools offered to the model, used as given; without them the agent offers its
        /// standard tools (see StandardAgentTools).
        std::optional<AgentToolRegistry> tools;
        std::shared_ptr<const WallClock> clock;
        std::shared_ptr<SettingsStore> settings;
        std::shared_ptr<const Calendar> calendar;
        bool generatesTitles = true;
        int64_t maxTokens = 32000;
        std::shared_ptr<AboutYouStoring> aboutYou;
        /// Where the "agent-system" prompt is read; the module's own bundle unless set.
        std::optional<std::filesystem::path> promptBundle;
        // These three only serve the standard tools; a given registry ignores them.
        /// The current screen reading; the screen tools ask the settings before each read.
        ScreenObservation screenContext;
        std::shared_ptr<VoiceWriting> voice;
        /// With a video service the agent also reads video transcripts.
        std::shared_ptr<VideoTranscriptProviding> video;
        /// The text a reply that no model answered is stored with: what the chat shows for it
        /// (its notice and the matches listed under it). Without it the reply says that no model
        /// answered, and lists the matches.
        std::function<std::string(const RecallDegradation&, const std::vector<Citation>&)> fallbackText;
    };

    explicit ToolUsingAgent(Services services);

    const Services& services() const noexcept { return services_; }
    /// The tools the agent offers.
    const AgentToolRegistry& tools() const noexcept { return *services_.tools; }

    /// The turn's events; the stream never ends with an error. Dropping it cancels the turn.
    AsyncStream<AgentEvent> send(const AgentTurnRequest& request) override;
    Conversation startConversation(const ConversationOrigin& origin, const std::optional<std::string>& modelID) override;

    /// The About-you facts as "<label>: <text>" lines: the first `limit`, stopping before the
    /// first line that would take the total past `characters`. None without a store or when the
    /// setting lets the agent not use them.
    std::vector<std::string> profileLines(std::size_t limit, std::size_t characters) const;
    /// Reads the system prompt; throws its error.
    void verifyBundledPrompt() const;
    std::string systemPrompt() const;

    static bool isCancellation(const std::exception_ptr& error);
    /// The degradation reason of a provider or gate error; none for any other error.
    static std::optional<RecallDegradation> degrades(const std::exception_ptr& error);

private:
    Services services_;
};

}  // namespace daxel
