#pragma once
// One chunk of token ids, a reference mel and two style weights become 24 kHz speech through
// the engine's eight model stages, with the glue between them on the CPU. The synthesizer
// keeps no state between calls; the models are read from the store at each stage.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/TTS/StyleTTS2/Assets/StyleTTS2ModelStore.hpp"
#include "TegloPlatform/ModelRuntime/MLModel.hpp"

namespace teglo {

class StyleTTS2Synthesizer {
public:
    explicit StyleTTS2Synthesizer(std::shared_ptr<StyleTTS2ModelStore> store);

    /// `referenceMel` holds 80 × `referenceMelFrames` values, band 0's frames first. An empty
    /// id list, a mel of another size or a model output that does not fit its stage's shapes is
    /// `invalidTensorShape` naming the stage.
    std::vector<float> synthesize(const std::vector<int32_t>& tokenIds, const std::vector<float>& referenceMel,
                                  int64_t referenceMelFrames, float alpha, float beta, uint64_t noiseSeed) const;

    /// The model's output names in ascending code-point order.
    static std::vector<std::string> orderedOutputs(const MLModel& model);

private:
    AppLogger logger_{"StyleTTS2Synthesizer"};
    std::shared_ptr<StyleTTS2ModelStore> store_;
};

}  // namespace teglo
