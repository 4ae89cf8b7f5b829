#pragma once
// What one extraction call is told besides its source texts: the stored nodes the batch
// probably mentions (found by guessing names from window titles and capitalised words, with no
// model call), the statements the user retracted, and the user's own name.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelCore/Models/Memory/ExtractionContext.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"
#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelCore/Protocols/MemoryStore.hpp"

namespace daxel {

struct ExtractionContextBuilder {
    std::shared_ptr<MemoryStore> store;
    /// Most nodes in the context.
    int64_t maxKnownNodes = 60;
    /// Most candidate names looked up.
    int64_t maxCandidateNames = 40;

    /// How many retracted statements the context carries, most recently updated first.
    static constexpr int64_t retractedStatementLimit = 100;

    /// Throws what the store throws.
    ExtractionContext build(const std::vector<SourceRecord>& batch, const AppSettings& settings) const;

    /// Title segments (weight 2) and capitalised phrases with their first words (weight 1),
    /// ranked by summed weight, then by first sighting; at most `limit`.
    static std::vector<std::string> candidateNames(const std::vector<SourceRecord>& records, int64_t limit);
    /// The pieces of a title between hyphens, dashes, bars, middle dots and colons, trimmed,
    /// of fewer than six words.
    static std::vector<std::string> titleSegments(std::string_view title);
    /// Runs of one to four capitalised words within one clause.
    static std::vector<std::string> capitalizedPhrases(std::string_view text);
};

}  // namespace daxel
