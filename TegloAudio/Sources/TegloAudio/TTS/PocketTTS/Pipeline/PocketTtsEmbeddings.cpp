#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsEmbeddings.hpp"

#include <algorithm>
#include <bit>

#include "TegloAudio/TTS/PocketTTS/Pipeline/PocketTtsConditioning.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTTSError.hpp"
#include "TegloAudio/TTS/PocketTTS/PocketTtsConstants.hpp"

namespace teglo::PocketTtsSynthesizer {

namespace {

constexpr int64_t rowWidth = PocketTtsConstants::embeddingDim;
constexpr int64_t latentWidth = PocketTtsConstants::latentDim;

std::shared_ptr<MLMultiArray> leading(const std::vector<int64_t>& shape, const std::vector<float>& values) {
    auto array = MLMultiArray::make(shape, MLMultiArrayDataType::float32);
    const auto n = std::min<std::size_t>(values.size(), static_cast<std::size_t>(latentWidth));
    std::copy_n(values.begin(), n, static_cast<float*>(array->dataPointer()));
    return array;
}

}  // namespace

std::vector<std::vector<float>> embedTokens(const std::vector<int>& tokens, const PocketTtsConstantsBundle& constants) {
    if (tokens.empty()) return {};
    const auto rows = static_cast<int64_t>(constants.textEmbedTable.size()) / rowWidth;
    if (rows == 0) throw PocketTTSError::processingFailed("PocketTTS text embedding table has no complete row");
    std::vector<std::vector<float>> out;
    out.reserve(tokens.size());
    for (int64_t id : tokens) {
        if (id < 0 || id >= rows) {
            logger().warning("Token ID " + std::to_string(id) + " out of range [0, " + std::to_string(rows) + "), clamping");
            id = std::min(rows - 1, std::max<int64_t>(0, id));
        }
        const auto begin = constants.textEmbedTable.begin() + id * rowWidth;
        out.emplace_back(begin, begin + rowWidth);
    }
    return out;
}

std::shared_ptr<MLMultiArray> createSequenceFromLatent(const std::vector<float>& latent) { return leading({1, 1, latentWidth}, latent); }

std::shared_ptr<MLMultiArray> createNaNSequence() {
    auto array = MLMultiArray::make({1, 1, latentWidth}, MLMultiArrayDataType::float32);
    std::fill_n(static_cast<float*>(array->dataPointer()), latentWidth, std::bit_cast<float>(0x7FC00000u));
    return array;
}

std::shared_ptr<MLMultiArray> createBosEmbedding(const std::vector<float>& bos) { return leading({latentWidth}, bos); }

}  // namespace teglo::PocketTtsSynthesizer
