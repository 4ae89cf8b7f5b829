#pragma once
// Turns a batch of evidence into proposed entities, relations and memories.

#include <stop_token>
#include <vector>

#include "DaxelCore/Models/Memory/ExtractionContext.hpp"
#include "DaxelCore/Models/Memory/ExtractionResult.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"

namespace daxel {

/// May be called from any thread, several at once. Throws DaxelError on failure and
/// CancellationError when stopped.
class ExtractionService {
public:
    virtual ~ExtractionService() = default;

    virtual ExtractionResult extract(const std::vector<SourceRecord>& sources, const ExtractionContext& context,
                                     std::stop_token token) = 0;
};

}  // namespace daxel
