#pragma once
// The agent's own tools, registered in the order the model is offered them: memory search,
// entity, recent activity, source, timeline, current window and draft, then the video
// transcript when there is a video service.

#include <functional>
#include <memory>
#include <optional>

#include "DaxelCore/Models/AgentChat/AgentTool.hpp"
#include "DaxelCore/Models/Memory/CaptureObservation.hpp"
#include "DaxelCore/Models/Video/VideoTranscript.hpp"
#include "DaxelCore/Protocols/HybridRetriever.hpp"
#include "DaxelCore/Protocols/MemoryStore.hpp"
#include "DaxelCore/Voice/VoiceWriting.hpp"

namespace daxel {

/// A fresh reading of the frontmost window, or none; callable from any thread.
using ScreenObservation = std::function<std::optional<CaptureObservation>()>;
/// Whether the user lets the chat read the screen right now; callable from any thread.
using ScreenPermission = std::function<bool()>;

namespace StandardAgentTools {

/// The memory store serves every store role. The screen tools ask `allowScreenContext` on each
/// call before they read the screen.
AgentToolRegistry standard(std::shared_ptr<HybridRetriever> retriever, std::shared_ptr<MemoryStore> store,
                           ScreenObservation screenContext, ScreenPermission allowScreenContext,
                           std::shared_ptr<VoiceWriting> voice, std::shared_ptr<VideoTranscriptProviding> video);

}  // namespace StandardAgentTools

}  // namespace daxel
