#pragma once
// Learns the user's style profile for one audience from texts they wrote: local statistics, a
// model's reading through "record_style", and the previous profile, merged. Without a model for
// style learning (none configured, or cloud processing off) the profile is learned locally.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DaxelAI/Providers/LLMProviderSource.hpp"
#include "DaxelAI/Services/PromptReader.hpp"
#include "DaxelAI/Services/Style/LocalStyleAnalyzer.hpp"
#include "DaxelCore/Protocols/StyleProfileLearner.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"

namespace daxel {

class LLMStyleProfileLearner final : public StyleProfileLearner {
public:
    static constexpr std::string_view producer = "style-learner/v1";
    static constexpr int64_t maxTokens = 4000;

    /// "record_style", built once.
    static const StructuredOutputSchema& schema();

    /// The model's reading after validation.
    struct ModelStyle {
        double formality = 0.5;
        std::vector<std::string> toneDescriptors;
        std::vector<std::string> typicalGreetings;
        std::vector<std::string> typicalSignOffs;
        std::string instructions;
    };

    /// The application's: the latest 30 samples, 6 examples.
    LLMStyleProfileLearner(std::shared_ptr<LLMProviderSource> providers, std::shared_ptr<const WallClock> clock,
                           int64_t maxSamples = 30, int64_t maxExamples = 6, PromptReader prompts = bundledPrompts());

    /// A new profile (version 0, a new id) of the audience; invalidInput when no sample has text.
    StyleProfile learnProfile(const std::string& audience, const std::vector<StyleExample>& samples,
                              const std::optional<StyleProfile>& previous, std::stop_token token) override;

    /// The model's reply read member by member; a missing or mistyped member gives its default.
    static ModelStyle readModelStyle(const JSONValue& reply);

private:
    struct Reading {
        ModelStyle style;
        std::string modelID;
    };
    std::optional<Reading> modelStyle(const std::string& audience, const std::vector<StyleExample>& samples,
                                      std::stop_token token) const;
    StyleProfile merge(const std::string& audience, const std::vector<StyleExample>& samples,
                       const LocalStyleAnalyzer::Stats& stats, const std::optional<Reading>& model,
                       const std::optional<StyleProfile>& previous) const;

    std::shared_ptr<LLMProviderSource> providers_;
    std::shared_ptr<const WallClock> clock_;
    int64_t maxSamples_;
    int64_t maxExamples_;
    PromptReader prompts_;
};

}  // namespace daxel
