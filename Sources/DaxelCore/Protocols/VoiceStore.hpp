#pragma once
// The texts the user wrote, kept for learning the user's voice, and the filter for listing
// them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Support/Date.hpp"
#include "DaxelCore/Support/Hashing.hpp"
#include "DaxelCore/Support/TypedID.hpp"
#include "DaxelCore/Voice/AppCategory.hpp"
#include "DaxelCore/Voice/AuthoredSample.hpp"

namespace daxel {

/// Which samples to list; an absent field does not filter. Not stored or sent.
struct VoiceSampleQuery {
    std::optional<WritingRegister> register_;  ///< "register" is a keyword
    std::optional<std::string> audience;
    std::optional<std::string> appBundleID;
    /// Also list the samples the user excluded from learning.
    bool includeExcluded = false;
    /// Only samples written at or after this time.
    std::optional<Date> since;
    /// Only samples whose text contains this text literally.
    std::optional<std::string> containing;
    int64_t limit = 0;

    bool operator==(const VoiceSampleQuery&) const = default;
};
DAXEL_HASHABLE(VoiceSampleQuery, register_, audience, appBundleID, includeExcluded, since, containing, limit)

/// Every operation may be called from any thread, several at once; failures are thrown as
/// DaxelError.
class VoiceStore {
public:
    virtual ~VoiceStore() = default;

    /// True when the sample was stored; false when a sample with the same content is held
    /// already, in which case nothing changes.
    virtual bool addSample(const AuthoredSample& sample) = 0;
    virtual std::optional<AuthoredSample> sample(const TypedID<AuthoredSample>& id) = 0;
    /// The samples that pass every filter, newest writing time first, at most `limit`.
    virtual std::vector<AuthoredSample> samples(const VoiceSampleQuery& query) = 0;
    /// Excludes the sample from learning (true) or includes it again (false).
    virtual void setSampleExcluded(const TypedID<AuthoredSample>& id, bool excluded) = 0;
    virtual void deleteSample(const TypedID<AuthoredSample>& id) = 0;
    /// Deletes every sample of the application category; returns how many.
    virtual int64_t deleteSamples(AppCategory category) = 0;
    /// Deletes every sample; returns how many.
    virtual int64_t deleteAllSamples() = 0;
    virtual VoiceCorpusSummary voiceSummary() = 0;
};

}  // namespace daxel
