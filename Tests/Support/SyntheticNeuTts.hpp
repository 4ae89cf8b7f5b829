#pragma once
// A synthetic NeuTTS-2E repository: the three models as scripted behaviours with the engine's
// exact feature names, shapes and types (full-size caches), a byte-level tokenizer.json with the
// special tokens and 65,536 speech tokens from id 300, and the four voice references.
//
// The models "speak" a chain: the prefill's best token is the speech token of code P (the prompt
// length) and it keeps P at the start of its key cache; each decode step reads P back from the
// state, and after the fed code c gives the code (7c + 3) mod 65536 its best score (80), code 5
// the second best (60), until `stopAfterSteps` tokens were drawn, then the end token (with code
// 5 second). The codec gives 480 samples a code, each (code mod 64) / 64.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Support/ModelBundles.hpp"
#include "TegloAudio/TTS/NeuTts/NeuTtsPrompt.hpp"
#include "TegloAudio/TTS/NeuTts/NeuTtsSynthesizer.hpp"

namespace teglo::testing {

/// The description of the prompt or synthesis error `body` throws, or "ok".
inline std::string neuTtsFailure(const std::function<void()>& body) {
    try {
        body();
    } catch (const NeuTtsPrompt::PromptError& error) {
        return error.errorDescription();
    } catch (const NeuTtsSynthesizer::SynthesisError& error) {
        return error.errorDescription();
    }
    return "ok";
}

class SyntheticNeuTts {
public:
    static constexpr int32_t speechBase = 300;
    static constexpr int32_t endToken = 273;
    static constexpr int64_t vocabulary = speechBase + 65536;

    struct Options {
        int64_t stopAfterSteps = 60;  ///< draws before the end token leads
        bool textOnly = false;        ///< text token 13 leads instead of the speech chain
        MLMultiArrayDataType logitsType = MLMultiArrayDataType::float16;
        MLMultiArrayDataType codecType = MLMultiArrayDataType::float16;
        int64_t cacheLayers = 28;     ///< layers the prefill's caches hold
    };

    SyntheticNeuTts();
    explicit SyntheticNeuTts(Options options);
    ~SyntheticNeuTts();

    /// Writes the models, tokenizer and voice references at `repoDir`.
    void writeRepository(const std::filesystem::path& repoDir) const;
    void writeModels(const std::filesystem::path& repoDir) const;
    static void writeAuxFiles(const std::filesystem::path& repoDir);

    static std::string tokenizerJSON();
    /// The reference of a voice: codes 10 × (index + 1) onwards, one more per voice, and a transcript.
    static std::string referenceJSON(const std::string& speaker);

    int prefillCalls() const;
    /// "cur_len" of every decode call since the set was made.
    std::vector<int32_t> decodePositions() const;
    /// Codes the codec was given in its last call.
    std::vector<int32_t> codecCodes() const;
    /// Seconds spent inside the models' predictions since the set was made.
    double forwardSeconds() const;

    struct Counters;

private:
    Options options_;
    std::shared_ptr<Counters> counters_;
    std::vector<std::unique_ptr<ScriptedModelRegistration>> registrations_;
};

}  // namespace teglo::testing
