#pragma once
// Canary transcription: each 15 s window of 16 kHz samples goes through the preprocessor and
// the encoder, then a greedy decoder loop that re-reads the whole token sequence every step and
// projects the newest hidden state onto the vocabulary. Longer audio is cut into windows that
// share 3 s, whose id streams are joined where they overlap.
//
// Operations run one at a time in call order.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "DaxelCore/Support/FifoMutex.hpp"
#include "TegloAudio/ASR/Canary/CanaryModels.hpp"

namespace teglo {

class CanaryManager {
public:
    /// ASRError (processingFailed) for an empty prompt: decoding reads the hidden state of the
    /// last prompt position.
    CanaryManager(CanaryModels models, std::vector<int32_t> prompt);

    /// Downloads (when missing) and loads the models of the precision, with the English prompt.
    static std::unique_ptr<CanaryManager> load(CanaryPrecision precision, const DownloadProgressHandler& progressHandler = {},
                                               const ModelHub::CallOptions& options = {});

    /// The text of 16 kHz mono samples. Model errors pass through; missing or short outputs
    /// fail with ASRError (processingFailed). A failing window fails the call.
    std::string transcribe(std::span<const float> audio);
    /// An audio file converted to 16 kHz mono first; conversion errors pass through.
    std::string transcribe(const std::filesystem::path& audioURL);

    /// `prefix` followed by `suffix` without the part that repeats the longest common run of
    /// ids between the prefix's last `windowTokens` and the suffix's first `windowTokens` ids,
    /// when that run is at least `minMatch` long.
    static std::vector<int32_t> mergeTokenStreams(const std::vector<int32_t>& prefix, const std::vector<int32_t>& suffix,
                                                  int64_t windowTokens, int64_t minMatch);
    /// Window starts over `sampleCount` samples: 0, then every 192000 until a window reaches the end.
    static std::vector<int64_t> windowStarts(int64_t sampleCount);
    /// The index of the largest value in storage order (the first on ties; NaN never wins).
    static int64_t argmax(const MLMultiArray& array);
    /// A reader of element i (linear index) as a float, chosen once by the array's data type.
    static std::function<float(int64_t)> floatReader(const MLMultiArray& array);
    /// The pieces of the ids joined, word marks as spaces, "<|…|>" tags removed, trimmed.
    static std::string detokenize(const std::vector<int32_t>& ids, const Tokenizer& tokenizer);

private:
    struct DecoderContext {
        std::shared_ptr<MLMultiArray> embeddings;
        std::shared_ptr<MLMultiArray> mask;
    };

    std::vector<int32_t> transcribeWindow(std::span<const float> audio);
    DecoderContext makeDecoderContext(const MLMultiArray& encoder, int64_t encoderLength) const;
    std::vector<int32_t> greedyDecode(const DecoderContext& context);
    int64_t decoderLength() const;

    CanaryModels models_;
    std::vector<int32_t> prompt_;
    daxel::FifoMutex mutex_;
};

}  // namespace teglo
