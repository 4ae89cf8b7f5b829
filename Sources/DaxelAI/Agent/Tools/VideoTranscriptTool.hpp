#pragma once
// "get_video_transcript": everything said in an online video, in timed paragraphs, for the link
// the model gives or the page in the current window; the page's visible text when the site has
// no transcripts. All of it is untrusted text, fenced and never cited.

#include <memory>

#include "DaxelAI/Agent/Tools/StandardAgentTools.hpp"
#include "DaxelCore/Protocols/SensitiveContentFilter.hpp"

namespace daxel {

class VideoTranscriptTool final : public AgentTool {
public:
    static constexpr std::size_t maxDescriptionCharacters = 1500;
    static constexpr std::size_t maxTranscriptCharacters = 160000;
    static constexpr std::size_t maxPageCharacters = 12000;
    static constexpr std::size_t maxNoCaptionsPageCharacters = 3000;

    VideoTranscriptTool(std::shared_ptr<VideoTranscriptProviding> provider, ScreenObservation observation,
                        ScreenPermission isAllowed, std::shared_ptr<const SensitiveContentFilter> filter);

    LLMToolDefinition definition() const override { return definition_; }
    std::string displayTitle(const JSONValue&) const override { return "Reading the video"; }
    /// Answers every failure of the provider but `unsupported` and foreign errors, which pass on.
    AgentToolOutput run(const JSONValue& input, const AgentToolContext& context) override;

    /// The transcript answer: header, the uploader's description and the timed paragraphs.
    static AgentToolOutput format(const VideoTranscript& transcript);
    /// "[m:ss] text" lines, a new paragraph once a segment starts 30 seconds or more after the
    /// paragraph's start.
    static std::string paragraphs(const std::vector<VideoTranscript::Segment>& segments);
    /// "1:15" below an hour, "1:02:05" from an hour on; the seconds rounded down.
    static std::string clock(double seconds);

private:
    /// The page's visible text when the site has no transcripts.
    static AgentToolOutput fallback(const std::optional<CaptureObservation>& window, const std::string& url);

    std::shared_ptr<VideoTranscriptProviding> provider_;
    ScreenObservation observation_;
    ScreenPermission isAllowed_;
    std::shared_ptr<const SensitiveContentFilter> filter_;
    LLMToolDefinition definition_;
};

}  // namespace daxel
