#pragma once
// A synthetic Chatterbox Nano repository: the prefill, the decode and the flow and vocoder of
// both capacities as scripted behaviours with the engine's exact feature names, shapes and types
// (full-size caches), full-size tables and a small default voice (F16 safetensors), and a
// byte-level tokenizer whose every byte is one token (ids 256 + byte, no merges).
//
// The models "read" the text: text rows carry a marker the prefill counts (T), and the prefill
// keeps P and T at the start of its key cache; its token is 100 + P. Each decode step reads
// them back from the state and after the fed token f gives (7f + 3) mod 6561, until 2T speech
// tokens were drawn, then the stop token. The flow's mel carries the tokens and the noise "z";
// the vocoder's samples carry the mel, the noise and the first phase, so the seed shows in the
// audio.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Support/ModelBundles.hpp"
#include "TegloAudio/TTS/SynthesisModelOptions.hpp"

namespace teglo::testing {

class SyntheticChatterboxNano {
public:
    struct Options {
        std::optional<int32_t> firstToken{};  ///< the prefill's token instead of 100 + P
        int64_t promptTokens = 2;             ///< of the voice
        int64_t conditioningRows = 4;         ///< C of the voice
    };

    SyntheticChatterboxNano();
    explicit SyntheticChatterboxNano(Options options);
    ~SyntheticChatterboxNano();

    /// Writes the models of `capacities` and the auxiliary files at `repoDir`.
    void writeRepository(const std::filesystem::path& repoDir,
                         std::vector<ChatterboxNanoOutputCapacity> capacities = {ChatterboxNanoOutputCapacity::standard,
                                                                                 ChatterboxNanoOutputCapacity::extended}) const;
    void writeAuxFiles(const std::filesystem::path& repoDir) const;

    /// "text_emb" 50276 × 768 and "speech_emb" 6563 × 768.
    static const std::string& tablesFile();
    std::string voiceFile() const;
    static std::string vocabJSON();

    int prefillCalls() const;
    int decodeCalls() const;
    /// Seconds spent inside the models' predictions since the set was made.
    double forwardSeconds() const;

    struct Counters;

private:
    Options options_;
    std::shared_ptr<Counters> counters_;
    std::vector<std::unique_ptr<ScriptedModelRegistration>> registrations_;
};

}  // namespace teglo::testing
