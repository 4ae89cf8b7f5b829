#pragma once
// Turns texts into vectors for semantic search.

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

namespace daxel {

/// Every operation may be called from any thread, several at once.
class EmbeddingProvider {
public:
    virtual ~EmbeddingProvider() = default;

    /// The embedding model; stored with every vector it makes.
    virtual std::string modelID() const = 0;
    /// The length of every vector it makes.
    virtual int64_t dimensions() const = 0;
    /// True when the model runs on this computer.
    virtual bool isLocal() const = 0;
    /// One vector per text, in the texts' order. Throws DaxelError on failure and
    /// CancellationError when stopped.
    virtual std::vector<std::vector<float>> embed(const std::vector<std::string>& texts, std::stop_token token) = 0;
};

}  // namespace daxel
