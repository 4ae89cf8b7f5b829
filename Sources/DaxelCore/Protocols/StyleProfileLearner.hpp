#pragma once
// Learns a writing-style profile for one audience from example texts.

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "DaxelCore/Voice/StyleProfile.hpp"

namespace daxel {

/// May be called from any thread, several at once. Throws DaxelError on failure and
/// CancellationError when stopped.
class StyleProfileLearner {
public:
    virtual ~StyleProfileLearner() = default;

    /// The new profile for the audience, building on `previous` when given.
    virtual StyleProfile learnProfile(const std::string& audience, const std::vector<StyleExample>& samples,
                                      const std::optional<StyleProfile>& previous, std::stop_token token) = 0;
};

}  // namespace daxel
