#pragma once
// Turns texts into vectors for semantic search. The model identifier keeps one model's vectors
// apart from another's wherever they are stored or compared.

#include <cstdint>
#include <stop_token>
#include <string>
#include <vector>

namespace daxel {

class EmbeddingProvider {
public:
    virtual ~EmbeddingProvider() = default;
    /// The model and its version; stored with every vector it makes.
    virtual std::string modelID() const = 0;
    /// The length of every vector it makes (0 or less when it does not say).
    virtual int64_t dimensions() const = 0;
    /// True when no text leaves this computer.
    virtual bool isLocal() const = 0;
    /// One vector per text, in the texts' order. Throws on failure, CancellationError when
    /// stopped.
    virtual std::vector<std::vector<float>> embed(const std::vector<std::string>& texts, std::stop_token token) = 0;
};

}  // namespace daxel
