#pragma once
// Finds ranked evidence for a question.

#include <stop_token>

#include "DaxelCore/Models/Memory/Retrieval.hpp"

namespace daxel {

/// May be called from any thread, several at once. Throws DaxelError on failure and
/// CancellationError when stopped.
class HybridRetriever {
public:
    virtual ~HybridRetriever() = default;

    virtual RetrievalResult retrieve(const RetrievalQuery& query, std::stop_token token) = 0;
};

}  // namespace daxel
