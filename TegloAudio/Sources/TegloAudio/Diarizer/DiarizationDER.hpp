#pragma once
// Diarization error rate: a hypothesis of who spoke when scored against a reference.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace teglo {

/// One speaker turn. A turn whose start is not below its end carries no activity.
struct DERSpeakerSegment {
    std::string speaker;
    double start = 0;
    double end = 0;

    bool operator==(const DERSpeakerSegment&) const = default;
};

/// The score of one hypothesis; times in seconds, `der` as a fraction.
struct DERResult {
    double der = 0;
    double confusion = 0;
    double falseAlarm = 0;
    double miss = 0;
    double totalRefSpeech = 0;
    /// Hypothesis label → the reference label it was paired with; unpaired labels are absent.
    std::map<std::string, std::string> mapping;

    bool operator==(const DERResult&) const = default;
};

class DiarizationDER {
public:
    DiarizationDER() = delete;

    /// Lays both lists on one grid of `frameStep`-second frames, pairs hypothesis speakers with
    /// reference speakers for the largest total overlap, and counts miss, false alarm and
    /// confusion over the frames outside the `collar`-wide zones around reference boundaries.
    /// Throws std::invalid_argument, before allocating anything, for a `frameStep` that is not
    /// above 0, a NaN `collar`, a non-finite segment time or a frame grid too large to index.
    static DERResult compute(const std::vector<DERSpeakerSegment>& ref, const std::vector<DERSpeakerSegment>& hyp,
                             double frameStep, double collar);

private:
    static std::vector<bool> collarMask(const std::vector<DERSpeakerSegment>& ref, int64_t numFrames,
                                        double frameStep, double collar);
};

/// Hash over all three fields, consistent with equality.
size_t hashValue(const DERSpeakerSegment& segment);

}  // namespace teglo
