#pragma once
// Which readings of the front window are worth handing on: per context (application, window
// title, page address) the last emitted reading's digest, SimHash and text, a minimum interval
// per context and a rate limit per application.

#include "DaxelCore/Models/Memory/CaptureObservation.hpp"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <variant>

namespace daxel {

struct ChangeDetectionPolicy {
    int64_t nearDuplicateDistance = 3;
    int64_t clearlyDifferentDistance = 24;
    double similarityThreshold = 0.9;
    double revisitInterval = 600;
    double minimumAppGap = 1.0;
    int64_t maxEmissionsPerAppPerMinute = 12;
    int64_t trackedContexts = 48;

    static const ChangeDetectionPolicy standard;
    bool operator==(const ChangeDetectionPolicy&) const = default;
};
inline const ChangeDetectionPolicy ChangeDetectionPolicy::standard{};

enum class ChangeKind { newContext, contentChanged, revisit };
DAXEL_ENUM(ChangeKind, (newContext, "newContext"), (contentChanged, "contentChanged"), (revisit, "revisit"))

enum class SuppressionReason { duplicate, insignificantChange };
DAXEL_ENUM(SuppressionReason, (duplicate, "duplicate"), (insignificantChange, "insignificantChange"))

struct ChangeDecision {
    struct Emit {
        ChangeKind kind;
        bool operator==(const Emit&) const = default;
    };
    struct Suppress {
        SuppressionReason reason;
        bool operator==(const Suppress&) const = default;
    };
    struct DeferUntil {
        Date date;
        bool operator==(const DeferUntil&) const = default;
    };
    std::variant<Emit, Suppress, DeferUntil> value;

    static ChangeDecision emit(ChangeKind k) { return {Emit{k}}; }
    static ChangeDecision suppress(SuppressionReason r) { return {Suppress{r}}; }
    static ChangeDecision deferUntil(Date d) { return {DeferUntil{d}}; }
    bool operator==(const ChangeDecision&) const = default;
};

namespace SimHash {
uint64_t fingerprint(std::string_view text, int64_t shingleSize);
int distance(uint64_t a, uint64_t b);
}  // namespace SimHash

class ChangeDetector {
public:
    struct ContextKey {
        std::string app, title, url;
        bool operator==(const ContextKey&) const = default;
        auto operator<=>(const ContextKey&) const = default;
    };
    struct Entry {
        std::string hash;
        uint64_t simhash = 0;
        std::string content;
        Date lastEmittedAt;
    };

    explicit ChangeDetector(ChangeDetectionPolicy policy = ChangeDetectionPolicy::standard) : policy_(policy) {}

    ChangeDecision assess(const CaptureObservation& observation, double minimumInterval, Date now);
    void reset();

    const ChangeDetectionPolicy& policy() const { return policy_; }
    size_t contextCount() const { return entries_.size(); }
    bool remembers(const ContextKey& key) const { return entries_.count(key) > 0; }
    static ContextKey key(const CaptureObservation& observation);
    static std::string content(const CaptureObservation& observation);

private:
    std::optional<double> rateLimitDelay(const std::string& app, Date now);
    void record(const ContextKey& key, Entry entry);

    ChangeDetectionPolicy policy_;
    std::map<ContextKey, Entry> entries_;
    std::unordered_map<std::string, std::deque<Date>> emissionsByApp_;
};

}  // namespace daxel
