#pragma once
// The small decisions the background cycle takes before it spends a model call: whether
// background model work may run at all with these settings, whether a batch is due, and which
// pending sources form the next one.

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelCore/Support/Date.hpp"
#include "DaxelPipeline/Journal/PipelineJournal.hpp"

namespace daxel {

struct ExtractionAvailability {
    struct Available {
        ProviderConfiguration provider;
        bool operator==(const Available&) const = default;
    };
    struct Unavailable {
        std::string reason;
        bool operator==(const Unavailable&) const = default;
    };
    std::variant<Available, Unavailable> value;

    bool isAvailable() const { return std::holds_alternative<Available>(value); }
    /// The sentence the user reads; empty when available.
    std::string reason() const;
    bool operator==(const ExtractionAvailability&) const = default;

    /// No provider wins over everything; a cloud provider with cloud processing off comes next,
    /// and only then whether the service that would do the work is installed.
    static ExtractionAvailability evaluate(const AppSettings& settings, bool hasService);
};

struct BatchPolicy {
    int64_t batchSize = 1;
    double interval = 0;

    /// Never with nothing eligible; always when forced, when a full batch waits, or when the
    /// oldest has waited `interval` seconds.
    bool isDue(const std::vector<SourceRecord>& eligible, Date now, bool force) const;
};

struct BatchComposer {
    int64_t maxSources = 1;
    int64_t maxCharacters = 0;

    /// Oldest capture first; a source that failed before goes alone; otherwise up to
    /// `maxSources` within `maxCharacters` (counted in characters), the first always taken.
    std::vector<SourceRecord> nextBatch(const std::vector<SourceRecord>& sources,
                                        const std::map<TypedID<SourceRecord>, SourceAttemptState>& attempts) const;
};

}  // namespace daxel
