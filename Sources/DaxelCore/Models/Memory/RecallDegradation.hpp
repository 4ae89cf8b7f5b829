#pragma once
// Why an answer, a chat turn or a fill fell back to bare evidence. Made from any thrown error by
// one conversion, so the same failure degrades the same way everywhere.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <variant>

#include "DaxelCore/Support/Coding.hpp"

namespace daxel {

struct RecallDegradation {
    struct NoProvider {
        static constexpr std::string_view caseName = "noProvider";
        bool operator==(const NoProvider&) const = default;
    };
    struct CloudProcessingOff {
        static constexpr std::string_view caseName = "cloudProcessingOff";
        bool operator==(const CloudProcessingOff&) const = default;
    };
    struct SendDeclined {
        static constexpr std::string_view caseName = "sendDeclined";
        bool operator==(const SendDeclined&) const = default;
    };
    struct ProviderRejected {
        static constexpr std::string_view caseName = "providerRejected";
        std::string provider;
        int64_t status = 0;
        std::string message;
        bool operator==(const ProviderRejected&) const = default;
    };
    struct RateLimited {
        static constexpr std::string_view caseName = "rateLimited";
        std::string provider;
        bool operator==(const RateLimited&) const = default;
    };
    struct ProviderUnavailable {
        static constexpr std::string_view caseName = "providerUnavailable";
        std::string provider;
        std::string reason;
        bool operator==(const ProviderUnavailable&) const = default;
    };
    struct UnusableModelOutput {
        static constexpr std::string_view caseName = "unusableModelOutput";
        bool operator==(const UnusableModelOutput&) const = default;
    };
    struct EvidenceExcluded {
        static constexpr std::string_view caseName = "evidenceExcluded";
        bool operator==(const EvidenceExcluded&) const = default;
    };
    struct Other {
        static constexpr std::string_view caseName = "other";
        std::string description;
        bool operator==(const Other&) const = default;
    };

    using Value = std::variant<NoProvider, CloudProcessingOff, SendDeclined, ProviderRejected, RateLimited,
                               ProviderUnavailable, UnusableModelOutput, EvidenceExcluded, Other>;
    Value value;

    static RecallDegradation noProvider() { return {NoProvider{}}; }
    static RecallDegradation cloudProcessingOff() { return {CloudProcessingOff{}}; }
    static RecallDegradation sendDeclined() { return {SendDeclined{}}; }
    static RecallDegradation providerRejected(std::string provider, int64_t status, std::string message) {
        return {ProviderRejected{std::move(provider), status, std::move(message)}};
    }
    static RecallDegradation rateLimited(std::string provider) { return {RateLimited{std::move(provider)}}; }
    static RecallDegradation providerUnavailable(std::string provider, std::string reason) {
        return {ProviderUnavailable{std::move(provider), std::move(reason)}};
    }
    static RecallDegradation unusableModelOutput() { return {UnusableModelOutput{}}; }
    static RecallDegradation evidenceExcluded() { return {EvidenceExcluded{}}; }
    static RecallDegradation other(std::string description) { return {Other{std::move(description)}}; }

    /// The degradation of a thrown error of any type (never `evidenceExcluded`).
    static RecallDegradation from(const std::exception_ptr& error);
    static RecallDegradation from(const std::exception& error);

    template <class Case>
    bool is() const noexcept {
        return std::holds_alternative<Case>(value);
    }

    bool operator==(const RecallDegradation&) const = default;
};

DAXEL_RECORD(RecallDegradation::NoProvider)
DAXEL_RECORD(RecallDegradation::CloudProcessingOff)
DAXEL_RECORD(RecallDegradation::SendDeclined)
DAXEL_RECORD(RecallDegradation::ProviderRejected, provider, status, message)
DAXEL_RECORD(RecallDegradation::RateLimited, provider)
DAXEL_RECORD(RecallDegradation::ProviderUnavailable, provider, reason)
DAXEL_RECORD(RecallDegradation::UnusableModelOutput)
DAXEL_RECORD(RecallDegradation::EvidenceExcluded)
DAXEL_SINGLE_PAYLOAD(RecallDegradation::Other, description)
DAXEL_PAYLOAD_ENUM(RecallDegradation)

}  // namespace daxel
