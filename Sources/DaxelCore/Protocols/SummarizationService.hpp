#pragma once
// Writes the summary of a graph node from its memories and evidence.

#include <stop_token>
#include <vector>

#include "DaxelCore/Models/Memory/ExtractionRun.hpp"
#include "DaxelCore/Models/Memory/Memory.hpp"
#include "DaxelCore/Models/Memory/Node.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"

namespace daxel {

/// May be called from any thread, several at once. Throws DaxelError on failure and
/// CancellationError when stopped.
class SummarizationService {
public:
    virtual ~SummarizationService() = default;

    virtual NodeSummary summarize(const Node& node, const std::vector<Memory>& memories,
                                  const std::vector<SourceRecord>& evidence, std::stop_token token) = 0;
};

}  // namespace daxel
