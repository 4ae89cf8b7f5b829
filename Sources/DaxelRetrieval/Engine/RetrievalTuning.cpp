#include "DaxelRetrieval/Engine/RetrievalTuning.hpp"

namespace daxel {

const RetrievalTuning& RetrievalTuning::defaultTuning() {
    static const RetrievalTuning shared;
    return shared;
}

double RetrievalTuning::weight(RetrievalSignal signal) const {
    const auto it = signalWeights.find(signal);
    return it == signalWeights.end() ? 1.0 : it->second;
}

}  // namespace daxel
