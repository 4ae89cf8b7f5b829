#pragma once
// Keeps the About You facts current from newly learned memories: a model proposes additions,
// rewordings and removals through "update_about_you", and only the changes that pass the checks
// come back, at most six in all. Facts the user wrote or edited are never touched.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DaxelAI/Providers/LLMProviderSource.hpp"
#include "DaxelAI/Services/PromptReader.hpp"
#include "DaxelCore/AboutYou/AboutFact.hpp"

namespace daxel {

class LLMAboutYouCurator final : public AboutYouCurating {
public:
    static constexpr int64_t maxTokens = 2500;
    static constexpr int64_t maxChanges = 6;

    /// "update_about_you", built once.
    static const StructuredOutputSchema& schema();

    /// The application's: 40 new memories a pass.
    explicit LLMAboutYouCurator(std::shared_ptr<LLMProviderSource> providers, int64_t maxMemories = 40,
                                PromptReader prompts = bundledPrompts());

    /// Empty changes without a model call when there are no new memories; provider, gate and
    /// prompt failures pass on.
    AboutYouChanges curate(const std::vector<AboutFact>& current, const std::vector<Memory>& newMemories,
                           const std::optional<std::string>& userName, Date now) override;

    /// The reply's changes that pass the checks against the facts and the memories shown.
    static AboutYouChanges validate(const JSONValue& reply, const std::vector<AboutFact>& current,
                                    const std::vector<Memory>& memories, Date now, int64_t maxChanges);

private:
    static std::string userMessage(const std::vector<AboutFact>& current, const std::vector<Memory>& memories,
                                   const std::optional<std::string>& userName, Date now);

    std::shared_ptr<LLMProviderSource> providers_;
    int64_t maxMemories_;
    PromptReader prompts_;
};

}  // namespace daxel
