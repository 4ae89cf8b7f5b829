#pragma once
// One NeuTTS-2E request from text to 24 kHz samples: speaker check, the voice's reference, the
// prompt, one prefill over it, seeded top-k generation on the stateful decode model until the
// end token or the context's end, the speech codes, and the codec. The caller's lock (the
// manager's) is held while the synthesizer works and let go while a model predicts.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/TTS/NeuTts/NeuTtsModels.hpp"
#include "TegloAudio/TTS/Shared/DescribedError.hpp"
#include "TegloAudio/TTS/Shared/PredictionIsolation.hpp"
#include "TegloAudio/TTS/Shared/SplitMix64.hpp"

namespace teglo {

class NeuTtsSynthesizer {
public:
    struct Result {
        std::vector<float> samples;
        /// Codes extracted from the drawn tokens, before the codec's 2000-code cap.
        int64_t codeCount = 0;
        double prefillSeconds = 0;
        double decodeSeconds = 0;
        /// Tokens drawn, the end token included when it was drawn.
        int64_t generatedTokenCount = 0;
        double codecSeconds = 0;
    };

    struct SynthesisErrorCases {
        struct MissingOutput { std::string name; };
        struct NoSpeechGenerated {};
        struct InvalidTopK { int64_t k; };
        using Case = std::variant<MissingOutput, NoSpeechGenerated, InvalidTopK>;
    };
    class SynthesisError : public SynthesisErrorCases, public DescribedError<SynthesisErrorCases::Case> {
    public:
        using Case = SynthesisErrorCases::Case;
        explicit SynthesisError(Case value);
        static SynthesisError missingOutput(std::string name) { return SynthesisError(MissingOutput{std::move(name)}); }
        static SynthesisError noSpeechGenerated() { return SynthesisError(NoSpeechGenerated{}); }
        static SynthesisError invalidTopK(int64_t k) { return SynthesisError(InvalidTopK{k}); }
    };

    explicit NeuTtsSynthesizer(NeuTtsModels models) : models(std::move(models)) {}

    /// `isolation`: the lock under which this work runs between predictions (the manager's).
    /// A top-k below 1 is refused with `invalidTopK` before anything is read.
    Result synthesize(std::string_view text, std::string_view speaker, std::string_view emotion, float temperature,
                      int64_t topK, uint64_t seed, daxel::FifoMutex* isolation = nullptr) const;

    /// Every element of a float16 or float32 array in memory order; any other type is
    /// `missingOutput("unexpected dataType <code>")`.
    static std::vector<float> floatBuffer(const MLMultiArray& array);
    /// The first 2000 codes through the codec; its "audio" as floats.
    std::vector<float> decodeCodes(std::span<const int32_t> codes, PredictionIsolation& isolation) const;
    /// Layer L of the prefill caches into the state buffers "kv_k_L" and "kv_v_L" as half
    /// precision. Caches that are not float32 or float16 or hold fewer than 28 layers, and
    /// buffers that are not float16 of one layer's size, are `missingOutput` naming them.
    static void seedState(MLState& state, const MLMultiArray& kvK, const MLMultiArray& kvV);
    /// One token from the k highest logits (the excluded id never among them), drawn with one
    /// unit draw walked over the slots in slot order. A k below 1 is `invalidTopK`.
    static int32_t sampleTopK(std::span<const float> logits, int64_t k, float temperature, std::optional<int32_t> excluding,
                              SplitMix64& rng);

    struct Generation {
        std::vector<int32_t> tokens;
        double prefillSeconds = 0;
        double decodeSeconds = 0;
    };
    /// Prefill over `prompt`, then tokens until `endToken` or position 2047.
    Generation generate(std::span<const int32_t> prompt, int32_t endToken, int64_t topK, float temperature, uint64_t seed,
                        PredictionIsolation& isolation) const;

    NeuTtsModels models;
};

}  // namespace teglo
