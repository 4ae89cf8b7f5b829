#pragma once
// Whether a composed source record is worth a database write: not when its content hash was
// stored a moment ago, nor when its text differs only cosmetically from the last stored text
// of the same context and kind.

#include <optional>
#include <string>

#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelPipeline/Intake/ContextKey.hpp"
#include "DaxelPipeline/Intake/LRUCache.hpp"

namespace daxel {

class ChangeGate {
public:
    struct Key {
        ContextKey context;
        SourceKind kind = SourceKind::windowText;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const noexcept;
    };
    struct Baseline {
        std::string hash;
        std::string text;
        bool operator==(const Baseline&) const = default;
    };
    enum class Verdict { accept, recentDuplicate, cosmeticChange, needsBaseline };

    /// `contextCacheSize` baselines and four times as many recent hashes (each at least 1).
    ChangeGate(int64_t contextCacheSize, double threshold, double duplicateRefreshInterval);

    /// Refreshes only the recency of the entries it reads.
    Verdict evaluate(const SourceRecord& record, Date now);
    /// The last stored record of the same context, when there is one of the record's kind, is the
    /// baseline; otherwise the baseline is known to be absent.
    void setBaseline(const std::optional<SourceRecord>& previous, const SourceRecord& record);
    /// What the intake records after storing the record: its text as the baseline of its
    /// context and kind, and `at` as the time of its hash.
    void learn(const SourceRecord& record, Date at);
    /// Forgets every baseline and recent hash.
    void reset();

    static Key keyOf(const SourceRecord& record);

    LRUCache<Key, std::optional<Baseline>, KeyHash>& baselines() noexcept { return baselines_; }
    LRUCache<std::string, Date>& recentHashes() noexcept { return recentHashes_; }

private:
    LRUCache<Key, std::optional<Baseline>, KeyHash> baselines_;
    LRUCache<std::string, Date> recentHashes_;
    double threshold_;
    double duplicateRefreshInterval_;
};

}  // namespace daxel
