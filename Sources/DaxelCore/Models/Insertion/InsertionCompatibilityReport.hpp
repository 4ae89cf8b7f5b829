#pragma once
// What the text inserter knows and reports about writing into another application: the kind of
// field that has focus, how available each strategy is there, the record of one attempt, and the
// report that tells the user how text will reach the application.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "DaxelCore/Models/Insertion/InsertionPlacement.hpp"
#include "DaxelCore/Models/Memory/CaptureObservation.hpp"
#include "DaxelCore/Models/Runtime/InsertionTarget.hpp"
#include "DaxelCore/Support/Coding.hpp"
#include "DaxelCore/Support/UUID.hpp"

namespace daxel {

enum class InsertionFieldKind { editableText, secure, notEditable, unknown };
DAXEL_ENUM(InsertionFieldKind, (editableText, "editable_text"), (secure, "secure"), (notEditable, "not_editable"),
           (unknown, "unknown"))

/// How available one strategy is in a field; the reasons are sentences for the user.
struct InsertionAvailability {
    struct Available {
        static constexpr std::string_view caseName = "available";
        bool operator==(const Available&) const = default;
    };
    struct Uncertain {
        static constexpr std::string_view caseName = "uncertain";
        std::string reason;
        bool operator==(const Uncertain&) const = default;
    };
    struct Unavailable {
        static constexpr std::string_view caseName = "unavailable";
        std::string reason;
        bool operator==(const Unavailable&) const = default;
    };
    using Value = std::variant<Available, Uncertain, Unavailable>;
    Value value;

    static InsertionAvailability available() { return {Available{}}; }
    static InsertionAvailability uncertain(std::string reason) { return {Uncertain{std::move(reason)}}; }
    static InsertionAvailability unavailable(std::string reason) { return {Unavailable{std::move(reason)}}; }
    bool isUnavailable() const noexcept { return std::holds_alternative<Unavailable>(value); }
    bool operator==(const InsertionAvailability&) const = default;
};
DAXEL_RECORD(InsertionAvailability::Available)
DAXEL_RECORD(InsertionAvailability::Uncertain, reason)
DAXEL_RECORD(InsertionAvailability::Unavailable, reason)
DAXEL_PAYLOAD_ENUM(InsertionAvailability)

/// One strategy as planned for a target.
struct InsertionStrategyAssessment {
    InsertionStrategy strategy = InsertionStrategy::copyToClipboard;
    InsertionAvailability availability;
    bool learned = false;  ///< its place in the plan comes from the statistics learned for the app
    bool operator==(const InsertionStrategyAssessment&) const = default;
};
DAXEL_RECORD(InsertionStrategyAssessment, strategy, availability, learned)

/// The result of one strategy tried during an attempt.
struct InsertionAttemptResult {
    /// `verified`: the inserter confirmed the text arrived in the field.
    struct Succeeded {
        static constexpr std::string_view caseName = "succeeded";
        bool verified;  // no initialiser: the enclosing variant needs it default-constructible early
        bool operator==(const Succeeded&) const = default;
    };
    struct Failed {
        static constexpr std::string_view caseName = "failed";
        std::string reason;
        bool operator==(const Failed&) const = default;
    };
    /// The strategy was not tried.
    struct Skipped {
        static constexpr std::string_view caseName = "skipped";
        std::string reason;
        bool operator==(const Skipped&) const = default;
    };
    using Value = std::variant<Succeeded, Failed, Skipped>;
    Value value;

    static InsertionAttemptResult succeeded(bool verified) { return {Succeeded{verified}}; }
    static InsertionAttemptResult failed(std::string reason) { return {Failed{std::move(reason)}}; }
    static InsertionAttemptResult skipped(std::string reason) { return {Skipped{std::move(reason)}}; }
    bool operator==(const InsertionAttemptResult&) const = default;
};
DAXEL_RECORD(InsertionAttemptResult::Succeeded, verified)
DAXEL_RECORD(InsertionAttemptResult::Failed, reason)
DAXEL_RECORD(InsertionAttemptResult::Skipped, reason)
DAXEL_PAYLOAD_ENUM(InsertionAttemptResult)

/// One strategy tried, or skipped, during an attempt.
struct InsertionAttemptStep {
    using Result = InsertionAttemptResult;
    InsertionStrategy strategy = InsertionStrategy::copyToClipboard;
    Result result;
    bool operator==(const InsertionAttemptStep&) const = default;
};
DAXEL_RECORD(InsertionAttemptStep, strategy, result)

/// One insertion attempt.
struct InsertionAttemptRecord {
    UUID targetToken;
    AppIdentity app;
    InsertionPlacement placement = InsertionPlacement::atCaret;
    std::vector<InsertionAttemptStep> steps;  ///< in the order tried or skipped
    std::optional<InsertionOutcome> outcome{};  ///< none when the attempt ended without one
    Date at;
    bool operator==(const InsertionAttemptRecord&) const = default;
};
DAXEL_RECORD(InsertionAttemptRecord, targetToken, app, placement, steps, outcome, at)

/// How text can reach one application.
struct InsertionCompatibilityReport {
    std::optional<AppIdentity> app{};  ///< none when no target is known
    bool accessibilityTrusted = false;
    InsertionFieldKind fieldKind = InsertionFieldKind::unknown;
    std::vector<InsertionStrategyAssessment> strategies;  ///< in the order they would be tried
    /// The latest attempt for this target or, failing that, for this application.
    std::optional<InsertionAttemptRecord> lastAttempt{};
    std::string explanation;  ///< a sentence for the user on how text will arrive

    /// The first planned strategy that is not unavailable; `copyToClipboard` when there is none.
    InsertionStrategy expectedStrategy() const;

    /// The report of an inserter that cannot tell how an application accepts text.
    static InsertionCompatibilityReport fallback(const std::optional<InsertionTarget>& target);

    bool operator==(const InsertionCompatibilityReport&) const = default;
};
DAXEL_RECORD(InsertionCompatibilityReport, app, accessibilityTrusted, fieldKind, strategies, lastAttempt, explanation)

}  // namespace daxel
