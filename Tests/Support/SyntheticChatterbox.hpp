#pragma once
// A synthetic multilingual Chatterbox repository: the four models as scripted behaviours with
// the engine's exact feature names, shapes and types, full-size tables and a small default voice
// (F16 safetensors), and a letter-level tokenizer with the 18 language tags.
//
// The models "read" the text: the prefill finds the text positions by the text position
// embedding's marker and keeps L, C and T at the start of its key cache; each decode step attends
// to the next text column (staying, faintly, three columns before the end once there) and emits (fed × 7 + 3) mod 6561 until the spoken position nears the
// end of the text (or `stopAfterSteps`), then the stop token. The first token is 100 + L. The
// flow's mel carries the tokens and the noise "z"; the vocoder's samples carry the mel, the
// noise and the first phase, so the seed shows in the audio.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Support/ModelBundles.hpp"

namespace teglo::testing {

class SyntheticChatterbox {
public:
    struct Options {
        std::optional<int32_t> firstToken{};       ///< the prefill's token instead of 100 + L
        std::optional<int64_t> stopAfterSteps{};   ///< decode steps before the stop token
        int64_t vocoderSamples = 480000;         ///< samples the vocoder gives
        int64_t shortOutput = 0;                 ///< elements "logits"/"align_attn"/"mel" lack (a shape one too small)
        std::string shortOutputName{};             ///< which output is given short
        int64_t promptTokens = 2;                ///< P of the voice
        int64_t conditioningRows = 4;            ///< C of the voice
    };

    SyntheticChatterbox();
    explicit SyntheticChatterbox(Options options);
    ~SyntheticChatterbox();

    /// Writes the repository folder (models, tables, voice, tokenizer) at `repoDir`.
    void writeRepository(const std::filesystem::path& repoDir) const;
    /// The same files laid out as the hub repository (for a fake hub root).
    void writeModels(const std::filesystem::path& repoDir) const;
    void writeAuxFiles(const std::filesystem::path& repoDir) const;

    static std::string tablesFile();
    std::string voiceFile() const;
    static std::string tokenizerJSON();

    /// Predictions made by each model since the set was made.
    int prefillCalls() const;
    int decodeCalls() const;
    /// Seconds spent inside the four models' predictions since the set was made.
    double forwardSeconds() const;

    struct Counters;

private:
    Options options_;
    std::shared_ptr<Counters> counters_;
    std::vector<std::unique_ptr<ScriptedModelRegistration>> registrations_;
};

}  // namespace teglo::testing
