#pragma once
// Fills the focused field of another application from memory. A fill works out what the field
// asks for, refuses suppressed and secret-looking fields and stale gestures, searches memory
// and the entity graph for numbered evidence, and decides on a value: a single typed candidate
// read straight from memory when no model is available, otherwise the model's reply checked
// against the evidence, polished in the user's voice for free text. The value is cleaned for
// the field, typed through the text inserter and kept with a receipt that undo takes back.
// Every fill is recorded; decided model values are cached for a short time.
//
// One mutex guards the cache, the recent fills and the receipts; it is never held while the
// service calls out, so fills and undos may overlap at every call. A stop on the fill's token
// cancels it at the next check.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "DaxelAI/Providers/LLMProviderSource.hpp"
#include "DaxelAI/Services/FieldFill/FieldEvidence.hpp"
#include "DaxelAI/Services/FieldFill/FieldFillCacheKey.hpp"
#include "DaxelAI/Services/FieldFill/FieldFillPrompt.hpp"
#include "DaxelAI/Services/FieldFill/FieldQueryBuilder.hpp"
#include "DaxelAI/Services/PromptReader.hpp"
#include "DaxelAI/Services/Voice/VoiceContext.hpp"
#include "DaxelCore/Models/Runtime/FilterDecision.hpp"
#include "DaxelCore/Models/Settings/AppSettings.hpp"
#include "DaxelCore/Protocols/FieldFillService.hpp"
#include "DaxelCore/Protocols/FieldFocusSource.hpp"
#include "DaxelCore/Protocols/GraphStore.hpp"
#include "DaxelCore/Protocols/HybridRetriever.hpp"
#include "DaxelCore/Protocols/SourceRecordStore.hpp"
#include "DaxelCore/Protocols/StyleProfileStore.hpp"
#include "DaxelCore/Protocols/TextInserter.hpp"
#include "DaxelCore/Protocols/WallClock.hpp"
#include "DaxelCore/Support/Scheduler.hpp"
#include "DaxelCore/Voice/AIInsertionLedger.hpp"

namespace daxel {

class GroundedFieldFillService final : public FieldFillService {
public:
    /// The current settings document; read once at the start of every fill.
    using SettingsReader = std::function<AppSettings()>;
    /// The latest reading of the frontmost window, or none.
    using WindowContext = std::function<std::optional<CaptureObservation>()>;

    /// One pass of the pipeline.
    struct Run {
        FieldFillOutcome outcome;
        FieldFillExplanation explanation;
        /// The value decided but not written, for some refusals and failures of the write.
        std::optional<std::string> proposedText;
        bool wrote = false;
    };

    /// What a model reply amounts to.
    struct Decision {
        std::optional<std::string> value;
        FieldFillOutcome outcome;
        std::vector<int64_t> numbers;
        std::optional<std::string> rationale;
        bool operator==(const Decision&) const = default;
    };

    struct CachedValue {
        std::string value;
        FieldFillExplanation explanation;
        Date storedAt;
    };

    /// The most cache entries kept after a store.
    static constexpr std::size_t maxCacheEntries = 32;
    /// The excerpt limit of each evidence item in the prompt.
    static constexpr int64_t maxCharactersPerItem = 900;
    static constexpr std::string_view fieldNotFound = "Daxel couldn't find the field to write into.";
    static constexpr std::string_view nothingWritten = "Nothing was written into the field, so there is nothing to undo.";

    GroundedFieldFillService(std::shared_ptr<HybridRetriever> retriever, std::shared_ptr<LLMProviderSource> providers,
                             std::shared_ptr<SourceRecordStore> sources, std::shared_ptr<GraphStore> graph,
                             std::shared_ptr<StyleProfileStore> styleProfiles, std::shared_ptr<TextInserter> inserter,
                             std::shared_ptr<FieldFocusSource> focus, std::shared_ptr<ContextReadPolicy> readPolicy,
                             SettingsReader settings, std::shared_ptr<const WallClock> clock, FieldQueryBuilder builder,
                             double cacheLifetime, double typingDuration, int64_t maxRecentFills,
                             WindowContext windowContext, std::shared_ptr<VoiceProviding> voice,
                             std::shared_ptr<AIInsertionLedger> aiInsertions, PromptReader prompts = bundledPrompts(),
                             std::shared_ptr<Scheduler> scheduler = nullptr);

    using FieldFillService::fill;
    FieldFillResult fill(const FieldFillRequest& request, const Progress& progress, std::stop_token token) override;
    FieldUndoOutcome undo(const FieldInsertionReceipt& receipt) override;
    std::vector<FieldFillRecord> recentFills(int64_t limit) override;

    // The steps of a fill, each usable on its own.

    /// Why the field must not be filled, or none: secret, own application, not editable, the
    /// Rader Ivadev settings, the capture exclusions, then the read policy.
    std::optional<FieldSuppressionReason> suppression(const FieldDescriptor& field, const AppSettings& settings) const;
    /// The visible text of the field's window for the prompt, redacted, without the field's own
    /// text, at most its last 6000 characters; none when not allowed or too short.
    std::optional<std::string> visibleWindowText(const FieldDescriptor& field, const AppSettings& settings) const;
    /// The retrieved items of the plan: the application's own first, each target once.
    std::vector<RetrievedItem> retrieve(const FieldQueryPlan& plan, std::stop_token token) const;
    /// At most 8 facts of entities the items and the plan name; never fails.
    std::vector<EntityFact> entityFacts(const std::vector<RetrievedItem>& items, const FieldQueryPlan& plan,
                                        const std::optional<CaptureSettings>& exclusions,
                                        const std::optional<std::string>& displayName) const;
    /// The style profile a writing field's prompt shows; never fails.
    std::optional<StyleProfile> styleProfile(const FieldQueryPlan& plan, const FieldEvidence& evidence) const;
    /// The single typed candidate of the evidence, cleaned, with its evidence number.
    static std::optional<LocalCandidate> localValue(const FieldQueryPlan& plan, const FieldEvidence& evidence,
                                                    const std::optional<std::string>& displayName);
    static Decision interpret(const JSONValue& reply, const FieldQueryPlan& plan, const FieldEvidence& evidence,
                              const FieldFillPrompt& prompt, const FieldDescriptor& field, bool freeform);

    /// The node kinds whose entities carry field facts.
    static const std::set<NodeKind>& factKinds();
    static bool isCancellation(const std::exception_ptr& error);
    static std::string describe(const std::exception_ptr& error);
    /// "The only " + word + " memory records for this, filled without a model."
    static std::string modelFreeNote(const std::optional<FieldFactKind>& kind);
    /// Growing prefixes of the text ending at word ends, the whole text last.
    static std::vector<std::string> typingSteps(std::string_view text);
    /// The pause before each further typing step, in milliseconds.
    static int64_t typingPause(double typingDuration, std::size_t steps);
    /// Two applications are one: by process id when both have one, else bundle id, else name.
    static bool sameApplication(const AppIdentity& a, const AppIdentity& b);

private:
    Run perform(const FieldFillRequest& request, const Progress& progress, std::stop_token token);
    Run write(const std::string& value, const FieldFillRequest& request, const FieldFillExplanation& explanation,
              const Progress& progress, std::stop_token token);
    InsertionOutcome typeIn(const std::string& text, const InsertionTarget& target, InsertionPlacement placement,
                            TextInserter& inserter, std::stop_token token);
    InsertionOutcome insertOnce(TextInserter& inserter, const std::string& text, const InsertionTarget& target,
                                InsertionPlacement placement);
    bool isAuthorized(const FieldFillRequest& request) const;
    void record(FieldFillRecord record);
    void pruneCacheLocked(Date now);
    void pruneReceiptsLocked();

    std::shared_ptr<HybridRetriever> retriever_;
    std::shared_ptr<LLMProviderSource> providers_;
    std::shared_ptr<SourceRecordStore> sources_;
    std::shared_ptr<GraphStore> graph_;
    std::shared_ptr<StyleProfileStore> styleProfiles_;
    std::shared_ptr<TextInserter> inserter_;
    std::shared_ptr<FieldFocusSource> focus_;
    std::shared_ptr<ContextReadPolicy> readPolicy_;
    SettingsReader settings_;
    std::shared_ptr<const WallClock> clock_;
    FieldQueryBuilder builder_;
    double cacheLifetime_;
    double typingDuration_;
    WindowContext windowContext_;
    std::shared_ptr<VoiceProviding> voice_;
    std::shared_ptr<AIInsertionLedger> aiInsertions_;
    int64_t maxRecentFills_;
    PromptReader prompts_;
    std::shared_ptr<Scheduler> scheduler_;

    std::mutex mutex_;
    std::unordered_map<FieldFillCacheKey, CachedValue> cache_;
    std::vector<FieldFillRecord> recent_;  ///< newest first
    std::map<UUID, FieldInsertionReceipt> issuedReceipts_;
};

}  // namespace daxel
