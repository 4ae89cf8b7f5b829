#include "DaxelAI/Agent/Tools/StandardAgentTools.hpp"

#include "DaxelAI/Agent/Tools/CurrentContextTool.hpp"
#include "DaxelAI/Agent/Tools/GetEntityTool.hpp"
#include "DaxelAI/Agent/Tools/GetSourceTool.hpp"
#include "DaxelAI/Agent/Tools/ProposeDraftTool.hpp"
#include "DaxelAI/Agent/Tools/RecentActivityTool.hpp"
#include "DaxelAI/Agent/Tools/SearchMemoryTool.hpp"
#include "DaxelAI/Agent/Tools/TimelineTool.hpp"
#include "DaxelAI/Agent/Tools/VideoTranscriptTool.hpp"
#include "DaxelCore/Privacy/DefaultSensitiveContentFilter.hpp"

namespace daxel::StandardAgentTools {

namespace {

/// The characters of text a memory search shows per item.
constexpr std::size_t searchCharactersPerItem = 700;

}  // namespace

AgentToolRegistry standard(std::shared_ptr<HybridRetriever> retriever, std::shared_ptr<MemoryStore> store,
                           ScreenObservation screenContext, ScreenPermission allowScreenContext,
                           std::shared_ptr<VoiceWriting> voice, std::shared_ptr<VideoTranscriptProviding> video) {
    auto filter = std::make_shared<const DefaultSensitiveContentFilter>();
    std::vector<std::shared_ptr<AgentTool>> tools{
        std::make_shared<SearchMemoryTool>(retriever, store, searchCharactersPerItem),
        std::make_shared<GetEntityTool>(store, store, store),
        std::make_shared<RecentActivityTool>(store),
        std::make_shared<GetSourceTool>(store),
        std::make_shared<TimelineTool>(retriever, store, store, store),
        std::make_shared<CurrentContextTool>(screenContext, allowScreenContext, filter),
        std::make_shared<ProposeDraftTool>(std::move(voice), std::make_shared<SystemWallClock>()),
    };
    if (video)
        tools.push_back(std::make_shared<VideoTranscriptTool>(std::move(video), std::move(screenContext),
                                                              std::move(allowScreenContext), filter));
    return AgentToolRegistry(tools);
}

}  // namespace daxel::StandardAgentTools
