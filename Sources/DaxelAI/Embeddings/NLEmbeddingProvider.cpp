#include "DaxelAI/Embeddings/NLEmbeddingProvider.hpp"

#include <algorithm>
#include <thread>

#include "DaxelAI/Embeddings/TextChunker.hpp"
#include "DaxelAI/Embeddings/VectorMath.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/DaxelError.hpp"

namespace daxel {

namespace {

std::shared_ptr<const SentenceEmbedding> requireModel(std::shared_ptr<const SentenceEmbedding> embedding,
                                                      const std::string& languageCode) {
    if (!embedding)
        throw DaxelError::providerNotConfigured("On-device sentence embeddings for " + languageCode +
                                                " are not available on this Mac.");
    return embedding;
}

}  // namespace

NLEmbeddingProvider::NLEmbeddingProvider(const std::string& languageCode, int64_t maxCharactersPerChunk,
                                         int64_t maxChunks)
    : NLEmbeddingProvider(SentenceEmbedding::forLanguage(languageCode), languageCode, maxCharactersPerChunk,
                          maxChunks) {}

NLEmbeddingProvider::NLEmbeddingProvider(std::shared_ptr<const SentenceEmbedding> embedding,
                                         const std::string& languageCode, int64_t maxCharactersPerChunk,
                                         int64_t maxChunks)
    : embedding_(requireModel(std::move(embedding), languageCode)),
      modelID_(embedding_->modelIDPrefix() + languageCode + "@" + std::to_string(embedding_->revision())),
      dimensions_(embedding_->dimension()),
      maxCharactersPerChunk_(std::max<int64_t>(maxCharactersPerChunk, 100)),
      maxChunks_(std::max<int64_t>(maxChunks, 1)) {}

std::vector<std::vector<float>> NLEmbeddingProvider::embed(const std::vector<std::string>& texts,
                                                           std::stop_token token) {
    std::vector<std::vector<float>> out;
    out.reserve(texts.size());
    for (const std::string& text : texts) out.push_back(vector(text, token));
    return out;
}

std::vector<float> NLEmbeddingProvider::vector(const std::string& text, const std::stop_token& token) {
    const auto size = static_cast<std::size_t>(std::max<int64_t>(dimensions_, 0));
    std::vector<double> sum(size, 0.0);
    int used = 0;
    for (const std::string& chunk : TextChunker::chunks(text, maxCharactersPerChunk_, maxChunks_)) {
        std::this_thread::yield();  // other waiting work goes first
        checkCancellation(token);
        std::optional<std::vector<double>> v;
        {
            std::lock_guard lock(modelCall_);
            v = embedding_->vector(chunk);
        }
        if (!v || v->size() != size) continue;  // a chunk without a usable vector is skipped
        for (std::size_t i = 0; i < size; ++i) sum[i] += (*v)[i];
        ++used;
    }
    if (used == 0) return std::vector<float>(size, 0.0f);
    return VectorMath::normalized(std::vector<float>(sum.begin(), sum.end()));
}

std::vector<std::vector<float>> SettingsSelectedEmbedder::embed(const std::vector<std::string>& texts,
                                                                std::stop_token token) {
    if (backend_() != EmbeddingBackend::appleNaturalLanguage)
        throw DaxelError::providerNotConfigured("Semantic search is turned off in Settings \u203A Models.");
    return base_->embed(texts, std::move(token));
}

}  // namespace daxel
