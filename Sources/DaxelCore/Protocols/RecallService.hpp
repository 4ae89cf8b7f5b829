#pragma once
// Answers a recall question from memory; some answerers can also answer from evidence the
// caller has already retrieved.

#include <stop_token>

#include "DaxelCore/Models/Memory/Recall.hpp"
#include "DaxelCore/Models/Memory/Retrieval.hpp"

namespace daxel {

class RecallService {
public:
    virtual ~RecallService() = default;
    /// Retrieves its own evidence and answers.
    virtual RecallAnswer answer(const RecallQuery& query, std::stop_token token) = 0;
};

/// A recall service that can also answer from items already retrieved, without retrieving
/// again. Holders of a RecallService test for it at run time.
class RetrievedEvidenceRecallService : public RecallService {
public:
    using RecallService::answer;
    virtual RecallAnswer answer(const RecallQuery& query, const RetrievalResult& retrieved, std::stop_token token) = 0;
};

}  // namespace daxel
