// Captions: any document is read into cues with text and a start a clock can show, and, for
// documents small enough to run patterns on without a time limit, into exactly the cues that
// the patterns of the element and of its tags give (an opening "<p" or "<text" up to the first
// ">", the text up to the first "</p>" or "</text>", every "<…>" in it removed).

#include <cmath>
#include <cstdlib>

#include "DaxelAI/Video/YouTubeTranscriptClient.hpp"
#include "DaxelCore/Support/Regex.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "FuzzCheck.hpp"

using namespace daxel;

namespace {
std::optional<double> number(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text->c_str(), &end);
    if (end != text->c_str() + text->size()) return std::nullopt;
    return value;
}

std::vector<VideoTranscript::Segment> byPatterns(std::string_view document) {
    static const Regex element("<(?:p|text)\\b([^>]*)>(.*?)</(?:p|text)>", RegexFlags::dotMatchesLineSeparators,
                               RegexLimits{0, 8 * 1024 * 1024});
    static const Regex markup("<[^>]+>", RegexFlags::none, RegexLimits{0, 8 * 1024 * 1024});
    std::vector<VideoTranscript::Segment> out;
    for (const auto& match : element.matches(document)) {
        const auto group = [&](std::size_t index) {
            const auto& range = match.utf8.at(index);
            return range ? document.substr(range->location, range->length) : std::string_view();
        };
        std::string text = YouTubeTranscriptClient::decodeEntities(markup.replacingMatches(group(2), ""));
        for (char& c : text)
            if (c == '\n') c = ' ';
        text = std::string(Text::trimmingWhiteSpace(text));
        if (text.empty()) continue;
        std::optional<double> start;
        if (auto t = number(YouTubeTranscriptClient::attribute("t", group(1))))
            start = *t / 1000;
        else
            start = number(YouTubeTranscriptClient::attribute("start", group(1)));
        if (!start || !std::isfinite(*start) || *start < 0 || *start > 2147483647.0) continue;
        out.push_back(VideoTranscript::Segment{*start, std::move(text)});
    }
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The client reads only repaired text; so does this target.
    const std::string document = Text::repairingUTF8(fuzz::text(data, size));
    const auto cues = YouTubeTranscriptClient::parseCues(document);
    for (const auto& cue : cues) {
        DAXEL_FUZZ_CHECK(std::isfinite(cue.start) && cue.start >= 0 && cue.start <= 2147483647.0);
        DAXEL_FUZZ_CHECK(!cue.text.empty() && Text::isValidUTF8(cue.text));
        DAXEL_FUZZ_CHECK(cue.text.find('\n') == std::string::npos);
    }
    if (document.size() <= 4096) DAXEL_FUZZ_CHECK(cues == byPatterns(document));
    return 0;
}
