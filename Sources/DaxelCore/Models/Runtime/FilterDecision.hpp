#pragma once
// The verdicts on what was read from the screen: the content filter's keep-or-drop decision on
// one observation, and a read policy's decision on whether an application may be read at all.

#include <cstdint>
#include <variant>

#include "DaxelCore/Models/Memory/CaptureObservation.hpp"
#include "DaxelCore/Models/Runtime/DropReason.hpp"
#include "DaxelCore/Support/Hashing.hpp"

namespace daxel {

/// The content filter's verdict on one observation. Never encoded.
struct FilterDecision {
    /// Keep the cleaned copy; `redactions` counts the replacements the cleaning made, of which
    /// `focusedFieldRedactions` in the focused field's text (which is stored apart, as a draft).
    struct Keep {
        CaptureObservation observation;
        int64_t redactions = 0;
        int64_t focusedFieldRedactions = 0;
        bool operator==(const Keep&) const = default;
    };
    struct Drop {
        DropReason reason;
        bool operator==(const Drop&) const = default;
    };
    using Value = std::variant<Keep, Drop>;
    Value value;

    static FilterDecision keep(CaptureObservation observation, int64_t redactions, int64_t focusedFieldRedactions = 0) {
        return {Keep{std::move(observation), redactions, focusedFieldRedactions}};
    }
    static FilterDecision drop(DropReason reason) { return {Drop{std::move(reason)}}; }

    bool operator==(const FilterDecision&) const = default;
};
DAXEL_HASHABLE(FilterDecision::Keep, observation, redactions, focusedFieldRedactions)
DAXEL_HASHABLE(FilterDecision::Drop, reason)
inline size_t hashValue(const FilterDecision& d) { return hashOf(d.value); }

/// Whether the context of an application may be read. Never encoded.
struct ContextReadDecision {
    struct Allowed {
        bool operator==(const Allowed&) const = default;
    };
    struct Excluded {
        DropReason reason;
        bool operator==(const Excluded&) const = default;
    };
    /// The window shows web content whose address could not be established.
    struct UnverifiedPage {
        bool operator==(const UnverifiedPage&) const = default;
    };
    using Value = std::variant<Allowed, Excluded, UnverifiedPage>;
    Value value;

    static ContextReadDecision allowed() { return {Allowed{}}; }
    static ContextReadDecision excluded(DropReason reason) { return {Excluded{std::move(reason)}}; }
    static ContextReadDecision unverifiedPage() { return {UnverifiedPage{}}; }

    /// Only `allowed` lets a reader read.
    bool isAllowed() const noexcept { return std::holds_alternative<Allowed>(value); }

    bool operator==(const ContextReadDecision&) const = default;
};
DAXEL_HASHABLE(ContextReadDecision::Allowed)
DAXEL_HASHABLE(ContextReadDecision::Excluded, reason)
DAXEL_HASHABLE(ContextReadDecision::UnverifiedPage)
inline size_t hashValue(const ContextReadDecision& d) { return hashOf(d.value); }

/// Decides whether an application's context may be read. Never fails.
class ContextReadPolicy {
public:
    virtual ~ContextReadPolicy() = default;
    virtual ContextReadDecision decision(const AppIdentity& app) = 0;
};

}  // namespace daxel
