#include "TegloAudio/Diarizer/Offline/Utils/SpeakerCountConstraints.hpp"

#include <algorithm>
#include <string>

#include "TegloAudio/Shared/AppLogger.hpp"

namespace teglo {

namespace {
const AppLogger& constraintsLogger() {
    static const AppLogger logger("SpeakerCountConstraints");
    return logger;
}
}  // namespace

SpeakerCountConstraints SpeakerCountConstraints::resolve(int64_t numEmbeddings, std::optional<int64_t> numSpeakers,
                                                         std::optional<int64_t> minSpeakers,
                                                         std::optional<int64_t> maxSpeakers) {
    int64_t lower = numSpeakers ? *numSpeakers : minSpeakers ? *minSpeakers : 1;
    int64_t upper = numSpeakers ? *numSpeakers : maxSpeakers ? *maxSpeakers : numEmbeddings;
    lower = std::max<int64_t>(std::min(lower, numEmbeddings), 1);
    upper = std::max<int64_t>(std::min(upper, numEmbeddings), 1);
    if (lower > upper) {
        constraintsLogger().warning("minSpeakers (" + std::to_string(lower) + ") > maxSpeakers (" +
                                    std::to_string(upper) + "); clamping minSpeakers to " + std::to_string(upper));
        lower = upper;
    }
    SpeakerCountConstraints constraints;
    if (lower == upper) constraints.numSpeakers = lower;
    constraints.minSpeakers = lower;
    constraints.maxSpeakers = upper;
    constraintsLogger().debug("Resolved constraints: numSpeakers=" +
                              (constraints.numSpeakers ? std::to_string(*constraints.numSpeakers) : "nil") +
                              ", min=" + std::to_string(lower) + ", max=" + std::to_string(upper));
    return constraints;
}

}  // namespace teglo
