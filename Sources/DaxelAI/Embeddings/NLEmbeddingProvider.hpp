#pragma once
// On-device sentence embeddings: any text, however long, turned into one unit-length vector by
// embedding its sentence-packed chunks and normalising their sum. No text leaves the computer.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "DaxelAI/Embeddings/SentenceEmbedding.hpp"
#include "DaxelCore/Models/Settings/AISettings.hpp"
#include "DaxelCore/Protocols/EmbeddingProvider.hpp"

namespace daxel {

class NLEmbeddingProvider final : public EmbeddingProvider {
public:
    /// The sentence model of the language; throws DaxelError.providerNotConfigured when this
    /// computer has none. At least 100 characters per chunk and one chunk.
    NLEmbeddingProvider(const std::string& languageCode, int64_t maxCharactersPerChunk, int64_t maxChunks);
    /// Over a given sentence model.
    NLEmbeddingProvider(std::shared_ptr<const SentenceEmbedding> embedding, const std::string& languageCode,
                        int64_t maxCharactersPerChunk, int64_t maxChunks);

    /// The model prefix, the language code, "@" and the model's revision.
    std::string modelID() const override { return modelID_; }
    int64_t dimensions() const override { return dimensions_; }
    bool isLocal() const override { return true; }
    /// One vector per text; a text without any embeddable chunk gets zeros. Throws
    /// CancellationError when stopped before a chunk.
    std::vector<std::vector<float>> embed(const std::vector<std::string>& texts, std::stop_token token) override;

    int64_t maxCharactersPerChunk() const { return maxCharactersPerChunk_; }
    int64_t maxChunks() const { return maxChunks_; }

private:
    std::vector<float> vector(const std::string& text, const std::stop_token& token);

    std::shared_ptr<const SentenceEmbedding> embedding_;
    std::string modelID_;
    int64_t dimensions_;
    int64_t maxCharactersPerChunk_;
    int64_t maxChunks_;
    std::mutex modelCall_;  // one call of the sentence model at a time
};

/// Follows the embedding choice in the settings: forwards to the on-device embedder while it is
/// chosen, refuses otherwise. The choice is read anew on every call.
class SettingsSelectedEmbedder final : public EmbeddingProvider {
public:
    SettingsSelectedEmbedder(std::shared_ptr<EmbeddingProvider> base, std::function<EmbeddingBackend()> backend)
        : base_(std::move(base)), backend_(std::move(backend)) {}

    std::string modelID() const override { return base_->modelID(); }
    int64_t dimensions() const override { return base_->dimensions(); }
    bool isLocal() const override { return base_->isLocal(); }
    /// Throws DaxelError.providerNotConfigured("Semantic search is turned off in Settings ›
    /// Models.") unless the on-device backend is chosen.
    std::vector<std::vector<float>> embed(const std::vector<std::string>& texts, std::stop_token token) override;

private:
    std::shared_ptr<EmbeddingProvider> base_;
    std::function<EmbeddingBackend()> backend_;
};

}  // namespace daxel
