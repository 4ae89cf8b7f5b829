#pragma once
// Answers a recall question from memory; some answerers can also answer from evidence the
// caller has already retrieved.

#include <stop_token>

#include "DaxelCore/Models/Memory/Recall.hpp"
#include "DaxelCore/Models/Memory/Retrieval.hpp"

namespace daxel {

/// May be called from any thread, several at once. Throws DaxelError on failure and
/// CancellationError when stopped.
class RecallService {
public:
    virtual ~RecallService() = default;

    /// Retrieves its own evidence and answers from it.
    virtual RecallAnswer answer(const RecallQuery& query, std::stop_token token) = 0;
};

/// A recall service that can also answer from items the caller retrieved, without retrieving
/// again; holders of a RecallService find it with dynamic_cast.
class RetrievedEvidenceRecallService : public virtual RecallService {
public:
    using RecallService::answer;
    virtual RecallAnswer answer(const RecallQuery& query, const RetrievalResult& retrieved, std::stop_token token) = 0;
};

}  // namespace daxel
