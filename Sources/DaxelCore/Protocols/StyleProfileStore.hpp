#pragma once
// The versioned writing-style profiles, one history per audience.

#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Voice/StyleProfile.hpp"

namespace daxel {

/// Every operation may be called from any thread, several at once; failures are thrown as
/// DaxelError.
class StyleProfileStore {
public:
    virtual ~StyleProfileStore() = default;

    /// The newest profile for the audience, or none.
    virtual std::optional<StyleProfile> latestStyleProfile(const std::string& audience) = 0;
    /// Every stored version for the audience.
    virtual std::vector<StyleProfile> styleProfileHistory(const std::string& audience) = 0;
    /// The audiences that have profiles.
    virtual std::vector<std::string> styleProfileAudiences() = 0;
    /// The profile as stored.
    virtual StyleProfile saveStyleProfile(const StyleProfile& profile) = 0;
};

}  // namespace daxel
