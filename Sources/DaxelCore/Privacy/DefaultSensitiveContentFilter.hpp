#pragma once
// The system's content filter: applies the built-in sensitive applications and sites and the
// user's exclusions, withholds password fields and private windows, and keeps a copy of every
// other observation with its texts cut to the configured length and passed through the
// credential redactor, and its address sanitised.

#include <cstdint>
#include <optional>
#include <string_view>

#include "DaxelCore/Protocols/SensitiveContentFilter.hpp"

namespace daxel {

class CredentialRedactor;

class DefaultSensitiveContentFilter final : public SensitiveContentFilter {
public:
    /// Characters a text keeps beyond the maximum before it is redacted, so that a secret
    /// crossing the cut is still recognised whole; the cut to the maximum follows redaction.
    static constexpr std::int64_t truncationMargin = 512;

    /// The filter redacts with `redactor` (the callers pass `CredentialRedactor::shared()`),
    /// which must outlive it.
    explicit DefaultSensitiveContentFilter(const CredentialRedactor& redactor) : redactor_(&redactor) {}
    /// The filter redacts with the shared redactor, taken when the first observation is
    /// evaluated: making the filter does not wait for the shared redactor's scan to be ready.
    DefaultSensitiveContentFilter() = default;

    const CredentialRedactor& redactor() const;

    FilterDecision evaluate(const CaptureObservation& observation, const CaptureSettings& settings) const override;

    /// The application and site rules alone: why evidence of this application or host is
    /// withheld now, or nothing when neither is excluded. The host is compared and reported in
    /// lower case.
    static std::optional<DropReason> exclusion(std::optional<std::string_view> appBundleID,
                                               std::optional<std::string_view> host, const CaptureSettings& settings);

private:
    const CredentialRedactor* redactor_ = nullptr;
};

}  // namespace daxel
