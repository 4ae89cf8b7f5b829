#pragma once
// A model provider as the rest of the system sees it: its protocol family, its public
// description and the outcome of a connection test.

#include <string>
#include <string_view>
#include <variant>

#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

struct ProviderConfiguration;

/// The wire protocol a provider speaks; stored in every provider configuration of the settings.
enum class ProviderKind { anthropic, openAICompatible };
DAXEL_ENUM(ProviderKind, (anthropic, "anthropic"), (openAICompatible, "openai_compatible"))

/// A configured provider's public face; it carries no secret.
struct ProviderDescriptor {
    TypedID<ProviderConfiguration> id;
    ProviderKind kind = ProviderKind::anthropic;
    std::string displayName;
    std::string baseURL;  ///< absolute address text
    bool isLocal = false;
    bool operator==(const ProviderDescriptor&) const = default;
};
JSONValue daxelEncode(const ProviderDescriptor& v, CodingContext& c);
ProviderDescriptor daxelDecode(CodingTag<ProviderDescriptor>, const JSONValue& j, CodingContext& c);
DAXEL_HASHABLE(ProviderDescriptor, id, kind, displayName, baseURL, isLocal)

/// Reads the required address text under `key`; a text that is not an address fails as
/// corrupted data.
std::string decodeAddress(ObjectDecoder& decoder, std::string_view key);

/// The result of one connection test of a provider configuration.
struct ProviderHealth {
    struct Ok {
        static constexpr std::string_view caseName = "ok";
        std::string modelID;
        double latency = 0;  ///< seconds from sending the request to the answer
        bool operator==(const Ok&) const = default;
    };
    struct MissingKey {
        static constexpr std::string_view caseName = "missingKey";
        bool operator==(const MissingKey&) const = default;
    };
    struct Unauthorized {
        static constexpr std::string_view caseName = "unauthorized";
        std::string message;
        bool operator==(const Unauthorized&) const = default;
    };
    struct ModelUnavailable {
        static constexpr std::string_view caseName = "modelUnavailable";
        std::string modelID;
        std::string message;
        bool operator==(const ModelUnavailable&) const = default;
    };
    struct Unreachable {
        static constexpr std::string_view caseName = "unreachable";
        std::string message;
        bool operator==(const Unreachable&) const = default;
    };
    struct BlockedByPrivacySettings {
        static constexpr std::string_view caseName = "blockedByPrivacySettings";
        bool operator==(const BlockedByPrivacySettings&) const = default;
    };
    using Value = std::variant<Ok, MissingKey, Unauthorized, ModelUnavailable, Unreachable, BlockedByPrivacySettings>;
    Value value;

    static ProviderHealth ok(std::string modelID, double latency) { return {Ok{std::move(modelID), latency}}; }
    static ProviderHealth missingKey() { return {MissingKey{}}; }
    static ProviderHealth unauthorized(std::string message) { return {Unauthorized{std::move(message)}}; }
    static ProviderHealth modelUnavailable(std::string modelID, std::string message) {
        return {ModelUnavailable{std::move(modelID), std::move(message)}};
    }
    static ProviderHealth unreachable(std::string message) { return {Unreachable{std::move(message)}}; }
    static ProviderHealth blockedByPrivacySettings() { return {BlockedByPrivacySettings{}}; }

    bool operator==(const ProviderHealth&) const = default;
};
DAXEL_RECORD(ProviderHealth::Ok, modelID, latency)
DAXEL_RECORD(ProviderHealth::MissingKey)
DAXEL_RECORD(ProviderHealth::Unauthorized, message)
DAXEL_RECORD(ProviderHealth::ModelUnavailable, modelID, message)
DAXEL_RECORD(ProviderHealth::Unreachable, message)
DAXEL_RECORD(ProviderHealth::BlockedByPrivacySettings)
DAXEL_PAYLOAD_ENUM(ProviderHealth)

}  // namespace daxel
