#include "DaxelCapture/Change/ChangeDetector.hpp"

#include "DaxelCore/Privacy/ContentFingerprint.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>

namespace daxel {

namespace {
constexpr int64_t shingleSize = 3;

/// Seconds from `then` to `now`. A recorded time later than now (the wall clock was set back)
/// counts as long past, so a clock change neither holds readings back nor fills a rate limit.
double secondsSince(Date then, Date now) {
    const double since = now.secondsSince(then);
    return since < 0 ? std::numeric_limits<double>::infinity() : since;
}
}  // namespace

uint64_t SimHash::fingerprint(std::string_view text, int64_t size) {
    const auto shingles = ContentFingerprint::shingles(text, size);
    if (shingles.empty()) return 0;
    std::array<int64_t, 64> counters{};
    for (uint64_t h : shingles) {
        uint64_t z = h + 0x9E3779B97F4A7C15ULL;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        z = z ^ (z >> 31);
        for (int bit = 0; bit < 64; ++bit) counters[bit] += ((z >> bit) & 1) ? 1 : -1;
    }
    uint64_t out = 0;
    for (int bit = 0; bit < 64; ++bit)
        if (counters[bit] > 0) out |= (1ULL << bit);
    return out;
}

int SimHash::distance(uint64_t a, uint64_t b) { return std::popcount(a ^ b); }

ChangeDetector::ContextKey ChangeDetector::key(const CaptureObservation& o) {
    return {o.app.bundleID ? *o.app.bundleID : o.app.name, ContentFingerprint::normalize(o.windowTitle.value_or("")),
            o.url ? ContentFingerprint::canonicalURLString(*o.url) : std::string()};
}

std::string ChangeDetector::content(const CaptureObservation& o) {
    if (o.focusedFieldText && !o.focusedFieldText->empty()) return o.visibleText + "\n" + *o.focusedFieldText;
    return o.visibleText;
}

ChangeDecision ChangeDetector::assess(const CaptureObservation& o, double minimumInterval, Date now) {
    const ContextKey contextKey = key(o);
    std::string text = content(o);
    auto optionalView = [](const std::optional<std::string>& s) -> std::optional<std::string_view> {
        if (!s) return std::nullopt;
        return std::string_view(*s);
    };
    const std::string digest =
        ContentFingerprint::hash(text, optionalView(o.app.bundleID), optionalView(o.windowTitle), optionalView(o.url));
    const uint64_t simhash = SimHash::fingerprint(text, shingleSize);
    ChangeKind kind = ChangeKind::newContext;

    if (auto it = entries_.find(contextKey); it != entries_.end()) {
        const Entry& entry = it->second;
        const double since = secondsSince(entry.lastEmittedAt, now);
        bool changed = false;
        if (digest != entry.hash) {
            const int distance = SimHash::distance(simhash, entry.simhash);
            if (distance > policy_.nearDuplicateDistance)
                changed = distance > policy_.clearlyDifferentDistance ||
                          ContentFingerprint::similarity(entry.content, text, shingleSize) < policy_.similarityThreshold;
        }
        if (changed && since < minimumInterval) return ChangeDecision::deferUntil(entry.lastEmittedAt.adding(minimumInterval));
        if (changed) {
            kind = ChangeKind::contentChanged;
        } else if (since >= policy_.revisitInterval) {
            kind = ChangeKind::revisit;
        } else {
            return ChangeDecision::suppress(digest == entry.hash ? SuppressionReason::duplicate
                                                                 : SuppressionReason::insignificantChange);
        }
    }
    if (auto delay = rateLimitDelay(contextKey.app, now)) return ChangeDecision::deferUntil(now.adding(*delay));
    record(contextKey, Entry{digest, simhash, std::move(text), now});
    return ChangeDecision::emit(kind);
}

std::optional<double> ChangeDetector::rateLimitDelay(const std::string& app, Date now) {
    auto& times = emissionsByApp_[app];
    std::erase_if(times, [&](Date t) { return !(secondsSince(t, now) < 60); });
    if (static_cast<int64_t>(times.size()) < policy_.maxEmissionsPerAppPerMinute) {
        if (!times.empty()) {
            const double passed = secondsSince(times.back(), now);
            if (passed < policy_.minimumAppGap) return policy_.minimumAppGap - passed;
        }
        return std::nullopt;
    }
    return std::max(0.05, 60 - secondsSince(times.front(), now));
}

void ChangeDetector::record(const ContextKey& contextKey, Entry entry) {
    const Date at = entry.lastEmittedAt;
    entries_[contextKey] = std::move(entry);
    emissionsByApp_[contextKey.app].push_back(at);
    if (static_cast<int64_t>(entries_.size()) > policy_.trackedContexts) {
        auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
            return a.second.lastEmittedAt < b.second.lastEmittedAt;
        });
        entries_.erase(oldest);
    }
}

void ChangeDetector::reset() {
    entries_.clear();
    emissionsByApp_.clear();
}

}  // namespace daxel
