#pragma once
// Turns remembered commitments into reminders: a model decides in small batches which
// candidates are the user's own actions, through "record_reminders", and only the items with a
// short title, a quote found in the candidate's sources and, when stated there, a due time
// within reach come back.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelAI/Providers/LLMProviderSource.hpp"
#include "DaxelAI/Services/PromptReader.hpp"
#include "DaxelCore/Todo/PlannedReminder.hpp"

namespace daxel {

class LLMReminderPlanner final : public ReminderPlanning {
public:
    static constexpr int64_t maxTokens = 3000;

    /// "record_reminders", built once.
    static const StructuredOutputSchema& schema();

    /// The application's: batches of 6, 1200 characters per source, confidence 0.75.
    explicit LLMReminderPlanner(std::shared_ptr<LLMProviderSource> providers, int64_t batchSize = 6,
                                int64_t maxCharactersPerSource = 1200, double minimumConfidence = 0.75,
                                PromptReader prompts = bundledPrompts());

    /// The batches run one after another; a failing batch fails the whole call.
    std::vector<PlannedReminder> plan(const std::vector<ReminderCandidate>& candidates, Date now,
                                      const std::optional<std::string>& userName, const TimeZone& timeZone) override;

    /// The reply's items of one batch that pass the checks, in order, one per memory at most.
    static std::vector<PlannedReminder> validate(const std::vector<JSONValue>& items,
                                                 const std::vector<ReminderCandidate>& batch, Date now,
                                                 const TimeZone& timeZone, double minimumConfidence);
    /// A due text as local date and time in the zone ("2026-10-12T17:30", "2026-10-12 17:30",
    /// with or without seconds after a "T"), or a bare date at 09:00; none for any other form.
    static std::optional<Date> parseLocal(std::string_view text, const TimeZone& timeZone);

    std::string userMessage(const std::vector<ReminderCandidate>& batch, Date now,
                            const std::optional<std::string>& userName, const TimeZone& timeZone) const;

private:
    std::vector<PlannedReminder> planBatch(const std::vector<ReminderCandidate>& batch, Date now,
                                           const std::optional<std::string>& userName,
                                           const TimeZone& timeZone) const;

    std::shared_ptr<LLMProviderSource> providers_;
    int64_t batchSize_;
    int64_t maxCharactersPerSource_;
    double minimumConfidence_;
    PromptReader prompts_;
};

}  // namespace daxel
