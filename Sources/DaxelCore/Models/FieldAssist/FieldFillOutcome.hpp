#pragma once
// How one Rader Ivadev fill ended, and what it rested on.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "DaxelCore/Models/FieldAssist/FieldFillRequest.hpp"
#include "DaxelCore/Models/FieldAssist/FieldSuppressionReason.hpp"
#include "DaxelCore/Models/Memory/Recall.hpp"
#include "DaxelCore/Models/Memory/RecallDegradation.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/TypedID.hpp"

namespace daxel {

struct Memory;
struct StyleProfile;

/// What the fill searched for and what its value rests on. Starts empty; `query` is set once the
/// memory search is planned, the rest as the fill draws on memory, a model and the user's voice.
struct FieldFillExplanation {
    std::string query;  ///< the planned memory search text
    std::vector<Citation> citations;  ///< in the order the value used them, without repeats
    std::vector<TypedID<Memory>> usedMemoryIDs;  ///< in order of first use, without repeats
    std::optional<std::string> rationale{};  ///< a one-line reason for the value
    std::optional<TypedID<StyleProfile>> styleProfileID{};
    std::optional<std::string> modelID{};  ///< as the model's response reported it
    /// For free text in the user's own voice: what it was modelled on.
    std::optional<std::string> voiceNote{};
    /// For free text in the user's own voice: 0 (far off) to 1 (no deviation found).
    std::optional<double> styleMatch{};
    bool operator==(const FieldFillExplanation&) const = default;
};
DAXEL_RECORD(FieldFillExplanation, query, citations, usedMemoryIDs, rationale, styleProfileID, modelID, voiceNote,
             styleMatch)

/// Why nothing was written because memory lacks what the field needs.
struct FieldNoMemoryReason {
    struct NothingRelevant {
        static constexpr std::string_view caseName = "nothingRelevant";
        bool operator==(const NothingRelevant&) const = default;
    };
    /// Names the missing thing in a few words, to be set inside a sentence.
    struct FactNotInMemory {
        static constexpr std::string_view caseName = "factNotInMemory";
        std::string missing;
        bool operator==(const FactNotInMemory&) const = default;
    };
    /// The fill cannot tell what the field asks for.
    struct FieldUnclear {
        static constexpr std::string_view caseName = "fieldUnclear";
        bool operator==(const FieldUnclear&) const = default;
    };
    using Value = std::variant<NothingRelevant, FactNotInMemory, FieldUnclear>;
    Value value;

    static FieldNoMemoryReason nothingRelevant() { return {NothingRelevant{}}; }
    static FieldNoMemoryReason factNotInMemory(std::string missing) { return {FactNotInMemory{std::move(missing)}}; }
    static FieldNoMemoryReason fieldUnclear() { return {FieldUnclear{}}; }
    bool operator==(const FieldNoMemoryReason&) const = default;
};
DAXEL_RECORD(FieldNoMemoryReason::NothingRelevant)
DAXEL_SINGLE_PAYLOAD(FieldNoMemoryReason::FactNotInMemory, missing)
DAXEL_RECORD(FieldNoMemoryReason::FieldUnclear)
DAXEL_PAYLOAD_ENUM(FieldNoMemoryReason)

/// Why the fill was not allowed to write. Nothing was written in any case.
struct FieldFillRefusal {
    struct Suppressed {
        static constexpr std::string_view caseName = "suppressed";
        FieldSuppressionReason reason;
        bool operator==(const Suppressed&) const = default;
    };
    /// The focused field was no longer the request's field when the text was ready.
    struct FieldChanged {
        static constexpr std::string_view caseName = "fieldChanged";
        bool operator==(const FieldChanged&) const = default;
    };
    /// The gesture authorization was no longer valid for the field.
    struct AuthorizationExpired {
        static constexpr std::string_view caseName = "authorizationExpired";
        bool operator==(const AuthorizationExpired&) const = default;
    };
    struct ModelDeclined {
        static constexpr std::string_view caseName = "modelDeclined";
        bool operator==(const ModelDeclined&) const = default;
    };
    using Value = std::variant<Suppressed, FieldChanged, AuthorizationExpired, ModelDeclined>;
    Value value;

    static FieldFillRefusal suppressed(FieldSuppressionReason r) { return {Suppressed{std::move(r)}}; }
    static FieldFillRefusal fieldChanged() { return {FieldChanged{}}; }
    static FieldFillRefusal authorizationExpired() { return {AuthorizationExpired{}}; }
    static FieldFillRefusal modelDeclined() { return {ModelDeclined{}}; }
    bool operator==(const FieldFillRefusal&) const = default;
};
DAXEL_SINGLE_PAYLOAD(FieldFillRefusal::Suppressed, reason)
DAXEL_RECORD(FieldFillRefusal::FieldChanged)
DAXEL_RECORD(FieldFillRefusal::AuthorizationExpired)
DAXEL_RECORD(FieldFillRefusal::ModelDeclined)
DAXEL_PAYLOAD_ENUM(FieldFillRefusal)

/// Why the fill broke off.
struct FieldFillFailure {
    struct ModelUnavailable {
        static constexpr std::string_view caseName = "modelUnavailable";
        RecallDegradation degradation;
        bool operator==(const ModelUnavailable&) const = default;
    };
    /// Writing into the field failed; the user-facing message.
    struct InsertionFailed {
        static constexpr std::string_view caseName = "insertionFailed";
        std::string message;
        bool operator==(const InsertionFailed&) const = default;
    };
    /// Cancelled before anything was written.
    struct Cancelled {
        static constexpr std::string_view caseName = "cancelled";
        bool operator==(const Cancelled&) const = default;
    };
    /// Any other failure; a complete user-facing sentence.
    struct Other {
        static constexpr std::string_view caseName = "other";
        std::string message;
        bool operator==(const Other&) const = default;
    };
    using Value = std::variant<ModelUnavailable, InsertionFailed, Cancelled, Other>;
    Value value;

    static FieldFillFailure modelUnavailable(RecallDegradation d) { return {ModelUnavailable{std::move(d)}}; }
    static FieldFillFailure insertionFailed(std::string m) { return {InsertionFailed{std::move(m)}}; }
    static FieldFillFailure cancelled() { return {Cancelled{}}; }
    static FieldFillFailure other(std::string m) { return {Other{std::move(m)}}; }
    bool operator==(const FieldFillFailure&) const = default;
};
DAXEL_SINGLE_PAYLOAD(FieldFillFailure::ModelUnavailable, degradation)
DAXEL_SINGLE_PAYLOAD(FieldFillFailure::InsertionFailed, message)
DAXEL_RECORD(FieldFillFailure::Cancelled)
DAXEL_SINGLE_PAYLOAD(FieldFillFailure::Other, message)
DAXEL_PAYLOAD_ENUM(FieldFillFailure)

/// The end of one fill.
struct FieldFillOutcome {
    /// Text was produced; with a receipt when the text inserter delivered it.
    struct Filled {
        static constexpr std::string_view caseName = "filled";
        std::string text;
        std::optional<FieldInsertionReceipt> receipt;
        bool operator==(const Filled&) const = default;
    };
    struct NoMemory {
        static constexpr std::string_view caseName = "noMemory";
        FieldNoMemoryReason reason;
        bool operator==(const NoMemory&) const = default;
    };
    struct Refused {
        static constexpr std::string_view caseName = "refused";
        FieldFillRefusal refusal;
        bool operator==(const Refused&) const = default;
    };
    struct Failed {
        static constexpr std::string_view caseName = "failed";
        FieldFillFailure failure;
        bool operator==(const Failed&) const = default;
    };
    using Value = std::variant<Filled, NoMemory, Refused, Failed>;
    Value value;

    static FieldFillOutcome filled(std::string text, std::optional<FieldInsertionReceipt> receipt = std::nullopt) {
        return {Filled{std::move(text), std::move(receipt)}};
    }
    static FieldFillOutcome noMemory(FieldNoMemoryReason r) { return {NoMemory{std::move(r)}}; }
    static FieldFillOutcome refused(FieldFillRefusal r) { return {Refused{std::move(r)}}; }
    static FieldFillOutcome failed(FieldFillFailure f) { return {Failed{std::move(f)}}; }

    template <class Case>
    const Case* as() const noexcept {
        return std::get_if<Case>(&value);
    }
    bool operator==(const FieldFillOutcome&) const = default;
};
DAXEL_RECORD(FieldFillOutcome::Filled, text, receipt)
DAXEL_SINGLE_PAYLOAD(FieldFillOutcome::NoMemory, reason)
DAXEL_SINGLE_PAYLOAD(FieldFillOutcome::Refused, refusal)
DAXEL_SINGLE_PAYLOAD(FieldFillOutcome::Failed, failure)
DAXEL_PAYLOAD_ENUM(FieldFillOutcome)

}  // namespace daxel
