#include "TegloAudio/Diarizer/DiarizationDER.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <unordered_map>

#include "TegloAudio/Diarizer/HungarianAssignment.hpp"

namespace teglo {
namespace {

// Frame indices and grid sizes stay far inside 64 bits, so every product below is exact.
constexpr double kDerFrameIndexLimit = 4.0e18;

struct DerSpeakerTable {
    std::unordered_map<std::string, size_t> index;
    std::vector<std::string> labels;

    size_t indexOf(const std::string& label) {
        const auto [it, inserted] = index.try_emplace(label, labels.size());
        if (inserted) labels.push_back(label);
        return it->second;
    }
};

int64_t derFrameOf(double time, double frameStep) {
    return static_cast<int64_t>(std::ceil(time / frameStep - 0.5));
}

void derCheckTimes(const std::vector<DERSpeakerSegment>& segments, double frameStep) {
    for (const auto& segment : segments) {
        if (!std::isfinite(segment.start) || !std::isfinite(segment.end))
            throw std::invalid_argument("DiarizationDER: segment times must be finite");
        if (std::abs(segment.start / frameStep) >= kDerFrameIndexLimit ||
            std::abs(segment.end / frameStep) >= kDerFrameIndexLimit)
            throw std::invalid_argument("DiarizationDER: segment time too large for the frame step");
    }
}

void derMarkActivity(const std::vector<DERSpeakerSegment>& segments, const std::vector<size_t>& speakerOf,
                     size_t speakerCount, int64_t numFrames, double frameStep, std::vector<uint8_t>& grid) {
    for (size_t s = 0; s < segments.size(); ++s) {
        const auto& segment = segments[s];
        if (!(segment.start < segment.end)) continue;
        const int64_t first = std::max<int64_t>(derFrameOf(segment.start, frameStep), 0);
        const int64_t last = std::min<int64_t>(derFrameOf(segment.end, frameStep), numFrames);
        for (int64_t f = first; f < last; ++f) grid[static_cast<size_t>(f) * speakerCount + speakerOf[s]] = 1;
    }
}

}  // namespace

size_t hashValue(const DERSpeakerSegment& segment) {
    size_t h = std::hash<std::string>{}(segment.speaker);
    for (const double time : {segment.start, segment.end})
        h ^= std::hash<double>{}(time) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

DERResult DiarizationDER::compute(const std::vector<DERSpeakerSegment>& ref,
                                  const std::vector<DERSpeakerSegment>& hyp, double frameStep, double collar) {
    if (!(frameStep > 0) || !std::isfinite(frameStep))
        throw std::invalid_argument("DiarizationDER: the frame step must be a finite number above 0");
    if (std::isnan(collar)) throw std::invalid_argument("DiarizationDER: the collar must be a number");
    derCheckTimes(ref, frameStep);
    derCheckTimes(hyp, frameStep);

    DerSpeakerTable refTable, hypTable;
    std::vector<size_t> refSpeakerOf, hypSpeakerOf;
    double latestEnd = 0;
    for (const auto& segment : ref) {
        refSpeakerOf.push_back(refTable.indexOf(segment.speaker));
        latestEnd = std::max(latestEnd, segment.end);
    }
    for (const auto& segment : hyp) {
        hypSpeakerOf.push_back(hypTable.indexOf(segment.speaker));
        latestEnd = std::max(latestEnd, segment.end);
    }
    if (refTable.labels.empty() && hypTable.labels.empty()) return {};

    const int64_t numFrames = static_cast<int64_t>(std::ceil(latestEnd / frameStep)) + 1;
    const size_t refCount = refTable.labels.size();
    const size_t hypCount = hypTable.labels.size();
    if (static_cast<double>(numFrames) * static_cast<double>(std::max<size_t>(refCount + hypCount, 1)) >=
        kDerFrameIndexLimit)
        throw std::invalid_argument("DiarizationDER: the frame grid is too large");
    const auto frames = static_cast<size_t>(numFrames);

    std::vector<uint8_t> refGrid(frames * refCount, 0), hypGrid(frames * hypCount, 0);
    derMarkActivity(ref, refSpeakerOf, refCount, numFrames, frameStep, refGrid);
    derMarkActivity(hyp, hypSpeakerOf, hypCount, numFrames, frameStep, hypGrid);

    // The pairing sees every frame; the collar only limits what is scored.
    std::vector<int64_t> overlap(hypCount * refCount, 0);
    for (size_t f = 0; f < frames; ++f)
        for (size_t h = 0; h < hypCount; ++h) {
            if (!hypGrid[f * hypCount + h]) continue;
            for (size_t r = 0; r < refCount; ++r)
                if (refGrid[f * refCount + r]) ++overlap[h * refCount + r];
        }

    std::vector<int64_t> pairedRef(hypCount, -1);
    if (hypCount > 0) {
        const size_t n = std::max(refCount, hypCount);
        const int64_t most = overlap.empty() ? 0 : *std::max_element(overlap.begin(), overlap.end());
        std::vector<int64_t> cost(n * n, most);
        for (size_t h = 0; h < hypCount; ++h)
            for (size_t r = 0; r < refCount; ++r) cost[h * n + r] = most - overlap[h * refCount + r];
        const auto columns = HungarianAssignment::solve(cost, static_cast<int64_t>(n));
        for (size_t h = 0; h < hypCount; ++h) {
            const int64_t column = columns[h];
            if (column >= 0 && static_cast<size_t>(column) < refCount &&
                overlap[h * refCount + static_cast<size_t>(column)] > 0)
                pairedRef[h] = column;
        }
    }

    const std::vector<bool> scored = collarMask(ref, numFrames, frameStep, collar);
    int64_t missFrames = 0, falseAlarmFrames = 0, confusionFrames = 0, refFrames = 0;
    for (size_t f = 0; f < frames; ++f) {
        if (!scored[f]) continue;
        int64_t active = 0, hypothesised = 0, correct = 0;
        for (size_t r = 0; r < refCount; ++r) active += refGrid[f * refCount + r];
        for (size_t h = 0; h < hypCount; ++h) {
            if (!hypGrid[f * hypCount + h]) continue;
            ++hypothesised;
            if (pairedRef[h] >= 0 && refGrid[f * refCount + static_cast<size_t>(pairedRef[h])]) ++correct;
        }
        missFrames += std::max<int64_t>(0, active - hypothesised);
        falseAlarmFrames += std::max<int64_t>(0, hypothesised - active);
        confusionFrames += std::min(active, hypothesised) - correct;
        refFrames += active;
    }

    DERResult result;
    result.miss = static_cast<double>(missFrames) * frameStep;
    result.falseAlarm = static_cast<double>(falseAlarmFrames) * frameStep;
    result.confusion = static_cast<double>(confusionFrames) * frameStep;
    result.totalRefSpeech = static_cast<double>(refFrames) * frameStep;
    result.der = result.totalRefSpeech > 0
                     ? (result.confusion + (result.falseAlarm + result.miss)) / result.totalRefSpeech
                     : 0;
    for (size_t h = 0; h < hypCount; ++h)
        if (pairedRef[h] >= 0)
            result.mapping[hypTable.labels[h]] = refTable.labels[static_cast<size_t>(pairedRef[h])];
    return result;
}

std::vector<bool> DiarizationDER::collarMask(const std::vector<DERSpeakerSegment>& ref, int64_t numFrames,
                                             double frameStep, double collar) {
    std::vector<bool> mask(static_cast<size_t>(numFrames), true);
    if (!(collar > 0)) return mask;
    const double half = collar * 0.5;
    for (const auto& segment : ref) {
        if (!(segment.start < segment.end)) continue;
        for (const double boundary : {segment.start, segment.end}) {
            const double lowTime = std::floor((boundary - half) / frameStep);
            const double highTime = std::ceil((boundary + half) / frameStep);
            // Clamped while still floating, so a collar wider than the grid stays in range.
            const auto clampToGrid = [numFrames](double frame) {
                return frame <= 0 ? int64_t{0} : static_cast<int64_t>(std::min(frame, static_cast<double>(numFrames)));
            };
            const int64_t low = clampToGrid(lowTime);
            const int64_t high = clampToGrid(highTime);
            for (int64_t f = low; f < high; ++f) mask[static_cast<size_t>(f)] = false;
        }
    }
    return mask;
}

}  // namespace teglo
