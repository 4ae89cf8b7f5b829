#include "DaxelPipeline/Intake/ChangeGate.hpp"

#include <algorithm>

#include "DaxelCore/Privacy/ContentFingerprint.hpp"

namespace daxel {

size_t ChangeGate::KeyHash::operator()(const Key& k) const noexcept {
    return hashAll(k.context, std::string(enumText(k.kind)));
}

ChangeGate::ChangeGate(int64_t contextCacheSize, double threshold, double duplicateRefreshInterval)
    : baselines_(std::max<int64_t>(1, contextCacheSize)),
      recentHashes_(std::max<int64_t>(1, 4 * contextCacheSize)),
      threshold_(threshold),
      duplicateRefreshInterval_(duplicateRefreshInterval) {}

ChangeGate::Key ChangeGate::keyOf(const SourceRecord& record) {
    return Key{ContextKey(record.app, record.windowTitle, record.url), record.kind};
}

ChangeGate::Verdict ChangeGate::evaluate(const SourceRecord& record, Date now) {
    if (auto storedAt = recentHashes_.value(record.contentHash);
        storedAt && now.secondsSince(*storedAt) < duplicateRefreshInterval_)
        return Verdict::recentDuplicate;
    auto baseline = baselines_.value(keyOf(record));
    if (!baseline) return Verdict::needsBaseline;
    if (!*baseline || (*baseline)->hash == record.contentHash) return Verdict::accept;
    return ContentFingerprint::similarity((*baseline)->text, record.text, 3) >= threshold_ ? Verdict::cosmeticChange
                                                                                           : Verdict::accept;
}

void ChangeGate::setBaseline(const std::optional<SourceRecord>& previous, const SourceRecord& record) {
    std::optional<Baseline> baseline;
    if (previous && previous->kind == record.kind) baseline = Baseline{previous->contentHash, previous->text};
    baselines_.set(std::move(baseline), keyOf(record));
}

void ChangeGate::learn(const SourceRecord& record, Date at) {
    baselines_.set(Baseline{record.contentHash, record.text}, keyOf(record));
    recentHashes_.set(at, record.contentHash);
}

void ChangeGate::reset() {
    baselines_.removeAll();
    recentHashes_.removeAll();
}

}  // namespace daxel
