#pragma once
// A timeline's finalized segments as (slot, start frame, end frame), in segment order: what a
// diarizer test compares between runs.

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <vector>

#include "TegloAudio/Diarizer/DiarizerTimeline/DiarizerTimeline.hpp"

namespace teglo::testing {

using TimelineSpan = std::tuple<int64_t, int64_t, int64_t>;

inline std::vector<TimelineSpan> finalizedSpans(const DiarizerTimeline& timeline) {
    std::vector<DiarizerSegment> all;
    for (const auto& [slot, speaker] : timeline.speakers())
        for (const auto& s : speaker->finalizedSegments()) all.push_back(s);
    std::sort(all.begin(), all.end());
    std::vector<TimelineSpan> out;
    for (const auto& s : all) out.emplace_back(s.speakerIndex, s.startFrame, s.endFrame);
    return out;
}

}  // namespace teglo::testing
