#include "DaxelPipeline/Extraction/BatchPlanning.hpp"

#include <algorithm>

#include "DaxelCore/Support/Text.hpp"

namespace daxel {

std::string ExtractionAvailability::reason() const {
    if (auto* unavailable = std::get_if<Unavailable>(&value)) return unavailable->reason;
    return {};
}

ExtractionAvailability ExtractionAvailability::evaluate(const AppSettings& settings, bool hasService) {
    auto provider = settings.ai.activeProvider();
    if (!provider)
        return {Unavailable{"No model provider is configured. Evidence is stored and keyword searchable."}};
    if (provider->isLocal() || settings.privacy.cloudProcessingEnabled) {
        if (hasService) return {Available{*provider}};
        return {Unavailable{"No extraction service is installed."}};
    }
    return {Unavailable{"Cloud processing is off, so " + provider->displayName +
                        " is not used for background extraction."}};
}

bool BatchPolicy::isDue(const std::vector<SourceRecord>& eligible, Date now, bool force) const {
    if (eligible.empty()) return false;
    if (force) return true;
    if (static_cast<int64_t>(eligible.size()) >= batchSize) return true;
    Date oldest = eligible.front().capturedAt;
    for (const auto& source : eligible) oldest = std::min(oldest, source.capturedAt);
    return now.secondsSince(oldest) >= interval;
}

std::vector<SourceRecord> BatchComposer::nextBatch(
    const std::vector<SourceRecord>& sources,
    const std::map<TypedID<SourceRecord>, SourceAttemptState>& attempts) const {
    std::vector<SourceRecord> sorted = sources;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SourceRecord& a, const SourceRecord& b) { return a.capturedAt < b.capturedAt; });
    for (const auto& source : sorted) {
        auto it = attempts.find(source.id);
        if (it != attempts.end() && it->second.attempts > 0) return {source};
    }
    std::vector<SourceRecord> batch;
    int64_t characters = 0;
    for (const auto& source : sorted) {
        const auto size = static_cast<int64_t>(batch.size());
        if (maxSources > 0 && size >= maxSources) break;
        if (maxSources <= 0 && size >= 1) break;
        const auto length = static_cast<int64_t>(Text::graphemeCount(source.text));
        if (maxSources > 0 && !batch.empty() && characters + length > maxCharacters) break;
        batch.push_back(source);
        characters += length;
    }
    return batch;
}

}  // namespace daxel
