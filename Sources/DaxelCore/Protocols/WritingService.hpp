#pragma once
// Drafts and rewrites text for the user.

#include <stop_token>
#include <string>

#include "DaxelCore/Models/Writing/WritingRequest.hpp"
#include "DaxelCore/Support/AsyncStream.hpp"

namespace daxel {

/// May be called from any thread, several at once.
class WritingService {
public:
    virtual ~WritingService() = default;

    /// Throws DaxelError on failure and CancellationError when stopped.
    virtual WritingDraft draft(const WritingRequest& request, std::stop_token token) = 0;
    /// The pieces of the draft's text, in order; the stream may end with an error. Its work
    /// stops when the consumer leaves.
    virtual AsyncStream<std::string> stream(const WritingRequest& request) = 0;
};

}  // namespace daxel
