#pragma once
// Finds ranked evidence for a question.

#include <stop_token>

#include "DaxelCore/Models/Memory/Retrieval.hpp"

namespace daxel {

class HybridRetriever {
public:
    virtual ~HybridRetriever() = default;
    /// The ranked items and the signals that could not contribute; throws on a storage failure
    /// and CancellationError (or DaxelError.cancelled) when stopped.
    virtual RetrievalResult retrieve(const RetrievalQuery& query, std::stop_token token) = 0;
};

}  // namespace daxel
