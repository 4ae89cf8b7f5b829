#pragma once
// Greedy decoding of a token-and-duration transducer over one window of encoder output.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "TegloAudio/ASR/Parakeet/AsrTypes.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtDecoderState.hpp"
#include "TegloAudio/ASR/Parakeet/SlidingWindow/TDT/Decoder/TdtModelInference.hpp"
#include "TegloAudio/Shared/AppLogger.hpp"
#include "TegloAudio/Shared/TokenLanguageFilter.hpp"

namespace teglo {

struct TdtDecoderV3 {
    AppLogger logger{"TDT"};
    ASRConfig config;
    TdtModelInference modelInference;

    explicit TdtDecoderV3(ASRConfig config) : config(std::move(config)) {}

    struct Window {
        std::shared_ptr<MLMultiArray> encoderOutput;
        int64_t encoderSequenceLength = 0;
        int64_t actualAudioFrames = 0;
        int64_t contextFrameAdjustment = 0;
        bool isLastChunk = false;
        int64_t globalFrameOffset = 0;
        std::optional<Language> language;
        const std::unordered_map<int, std::string>* vocabulary = nullptr;
        std::optional<std::set<int>> punctuationTokenIds;
        std::optional<int64_t> emitTokensAfterGlobalFrame;
        std::optional<int64_t> initialTimeIndexOverride;
    };

    /// Decodes one window, carrying the prediction network's state in `decoderState`. A stop on
    /// `stop` ends the call with daxel::CancellationError.
    TdtHypothesis decodeWithTimings(const Window& window, const MLModel& decoderModel, const MLModel& jointModel,
                                    TdtDecoderState& decoderState, const std::stop_token& stop = {}) const;

    /// The 44 ids of English pieces that French decoding replaces.
    static const std::unordered_set<int64_t>& englishBlocklistIds();

    /// Replaces an off-script label by the best in-script top-K candidate.
    static void tokenLanguageFilter(int64_t& label, float& score, const std::optional<std::vector<int64_t>>& topKIds,
                                    const std::optional<std::vector<float>>& topKLogits,
                                    std::optional<Language> language,
                                    const std::unordered_map<int, std::string>* vocabulary, int64_t blankId);

    /// Replaces a blocked English label by the best Latin candidate outside the list.
    static void applyEnglishBlocklist(int64_t& label, float& score, const std::vector<int64_t>& topKIds,
                                      const std::vector<float>& topKLogits,
                                      const std::unordered_map<int, std::string>& vocabulary, int64_t blankId);
};

}  // namespace teglo
