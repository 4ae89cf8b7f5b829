#include "DaxelAI/Services/FieldFill/GroundedFieldFillService.hpp"

#include <algorithm>

#include "DaxelAI/Services/PromptFormatting.hpp"
#include "DaxelAI/Services/Voice/VoiceWriter.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"
#include "DaxelCore/Support/URLError.hpp"

namespace daxel {

namespace {

constexpr std::string_view searchFailed = "Couldn't search your memory: ";
constexpr std::string_view adjusted = " Adjusted to match your habits.";
constexpr int64_t messageTokens = 4096;
constexpr int64_t shortValueTokens = 1024;

bool isMessageField(FieldInputType type) {
    return type == FieldInputType::message || type == FieldInputType::multilineText;
}

/// Provider failures after which a single candidate read from memory is still typed.
bool allowsLocalFallback(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const DaxelError& e) {
        return e.is<DaxelError::ProviderNotConfigured>() || e.is<DaxelError::ProviderUnavailable>() ||
               e.is<DaxelError::ProviderUnreachable>() || e.is<DaxelError::ProviderRejected>() ||
               e.is<DaxelError::RateLimited>() || e.is<DaxelError::CloudSendBlocked>() ||
               e.is<DaxelError::Keychain>();
    } catch (...) {
        return false;
    }
}

GroundedFieldFillService::Run ended(FieldFillOutcome outcome, const FieldFillExplanation& explanation) {
    return GroundedFieldFillService::Run{std::move(outcome), explanation, std::nullopt, false};
}

GroundedFieldFillService::Run cancelledRun(const FieldFillExplanation& explanation) {
    return ended(FieldFillOutcome::failed(FieldFillFailure::cancelled()), explanation);
}

}  // namespace

GroundedFieldFillService::GroundedFieldFillService(
    std::shared_ptr<HybridRetriever> retriever, std::shared_ptr<LLMProviderSource> providers,
    std::shared_ptr<SourceRecordStore> sources, std::shared_ptr<GraphStore> graph,
    std::shared_ptr<StyleProfileStore> styleProfiles, std::shared_ptr<TextInserter> inserter,
    std::shared_ptr<FieldFocusSource> focus, std::shared_ptr<ContextReadPolicy> readPolicy, SettingsReader settings,
    std::shared_ptr<const WallClock> clock, FieldQueryBuilder builder, double cacheLifetime, double typingDuration,
    int64_t maxRecentFills, WindowContext windowContext, std::shared_ptr<VoiceProviding> voice,
    std::shared_ptr<AIInsertionLedger> aiInsertions, PromptReader prompts, std::shared_ptr<Scheduler> scheduler)
    : retriever_(std::move(retriever)),
      providers_(std::move(providers)),
      sources_(std::move(sources)),
      graph_(std::move(graph)),
      styleProfiles_(std::move(styleProfiles)),
      inserter_(std::move(inserter)),
      focus_(std::move(focus)),
      readPolicy_(std::move(readPolicy)),
      settings_(std::move(settings)),
      clock_(std::move(clock)),
      builder_(builder),
      cacheLifetime_(cacheLifetime),
      typingDuration_(typingDuration),
      windowContext_(std::move(windowContext)),
      voice_(std::move(voice)),
      aiInsertions_(std::move(aiInsertions)),
      maxRecentFills_(maxRecentFills),
      prompts_(std::move(prompts)),
      scheduler_(scheduler ? std::move(scheduler) : std::make_shared<SystemScheduler>()) {}

bool GroundedFieldFillService::isCancellation(const std::exception_ptr& error) {
    if (!error) return false;
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError&) {
        return true;
    } catch (const DaxelError& e) {
        return e.is<DaxelError::Cancelled>();
    } catch (const URLError& e) {
        return e.code() == URLErrorCode::cancelled;
    } catch (...) {
        return false;
    }
}

std::string GroundedFieldFillService::describe(const std::exception_ptr& error) { return localizedDescription(error); }

std::string GroundedFieldFillService::modelFreeNote(const std::optional<FieldFactKind>& kind) {
    std::string word = "value";
    if (kind) {
        switch (*kind) {
            case FieldFactKind::email: word = "email address"; break;
            case FieldFactKind::phone: word = "phone number"; break;
            case FieldFactKind::url: word = "website"; break;
            case FieldFactKind::postalCode: word = "postal code"; break;
            case FieldFactKind::address: word = "address"; break;
            case FieldFactKind::personName: word = "name"; break;
            case FieldFactKind::organization: word = "company"; break;
        }
    }
    return "The only " + word + " memory records for this, filled without a model.";
}

bool GroundedFieldFillService::isAuthorized(const FieldFillRequest& request) const {
    return request.authorization.isValid(request.field.id, clock_->now());
}

FieldFillResult GroundedFieldFillService::fill(const FieldFillRequest& request, const Progress& progress,
                                               std::stop_token token) {
    const Date startedAt = clock_->now();
    Run run;
    try {
        run = perform(request, progress, token);
    } catch (...) {
        const auto error = std::current_exception();
        run = isCancellation(error) ? cancelledRun({})
                                    : ended(FieldFillOutcome::failed(FieldFillFailure::other(describe(error))), {});
    }
    FieldFillResult result;
    result.requestFieldID = request.field.id;
    result.variant = request.variant;
    result.outcome = token.stop_requested() && !run.wrote ? FieldFillOutcome::failed(FieldFillFailure::cancelled())
                                                          : run.outcome;
    result.explanation = run.explanation;
    result.startedAt = startedAt;
    result.finishedAt = clock_->now();
    result.proposedText = run.proposedText;
    record(FieldFillRecord{UUID::make(), request.field, result});
    return result;
}

void GroundedFieldFillService::record(FieldFillRecord entry) {
    std::lock_guard lock(mutex_);
    recent_.insert(recent_.begin(), std::move(entry));
    const auto limit = static_cast<std::size_t>(std::max<int64_t>(maxRecentFills_, 0));
    if (recent_.size() > limit) recent_.resize(limit);
}

std::vector<FieldFillRecord> GroundedFieldFillService::recentFills(int64_t limit) {
    if (limit <= 0) return {};
    std::lock_guard lock(mutex_);
    const auto count = std::min(recent_.size(), static_cast<std::size_t>(limit));
    return std::vector<FieldFillRecord>(recent_.begin(), recent_.begin() + static_cast<std::ptrdiff_t>(count));
}

void GroundedFieldFillService::pruneCacheLocked(Date now) {
    std::erase_if(cache_, [&](const auto& entry) { return now.secondsSince(entry.second.storedAt) > cacheLifetime_; });
    if (cache_.size() <= maxCacheEntries) return;
    const auto oldest = std::min_element(cache_.begin(), cache_.end(), [](const auto& a, const auto& b) {
        return a.second.storedAt < b.second.storedAt;
    });
    cache_.erase(oldest);
}

GroundedFieldFillService::Run GroundedFieldFillService::perform(const FieldFillRequest& request,
                                                                const Progress& progress, std::stop_token token) {
    const FieldDescriptor& field = request.field;
    progress(FieldFillPhase::readingField);
    const AppSettings settings = settings_();
    FieldFillExplanation explanation;

    if (auto reason = suppression(field, settings))
        return ended(FieldFillOutcome::refused(FieldFillRefusal::suppressed(*reason)), explanation);
    if (!isAuthorized(request)) return ended(FieldFillOutcome::refused(FieldFillRefusal::authorizationExpired()), explanation);

    const std::optional<std::string> displayName = Text::trimmedNonEmpty(settings.userDisplayName);
    std::optional<std::string> instruction;
    if (const auto* custom = std::get_if<FieldFillVariant::Custom>(&request.variant.value))
        instruction = custom->instruction;

    const FieldQueryPlan plan = builder_.plan(field, displayName, instruction);
    explanation.query = plan.query.text;

    const bool currentEmpty = !field.currentText || Text::trimmingWhiteSpace(*field.currentText).empty();
    const bool noInstruction = !instruction || instruction->empty();
    const bool unclear = currentEmpty && noInstruction ? plan.isUnclear : plan.isUnclear && plan.fact.has_value();
    if (unclear) return ended(FieldFillOutcome::noMemory(FieldNoMemoryReason::fieldUnclear()), explanation);
    if (token.stop_requested()) return cancelledRun(explanation);

    const FieldFillCacheKey key(field, plan.inputType);
    const bool isInitial = std::holds_alternative<FieldFillVariant::Initial>(request.variant.value);
    std::optional<std::string> previousValue;
    {
        std::optional<CachedValue> reusable;
        {
            std::lock_guard lock(mutex_);
            if (auto found = cache_.find(key); found != cache_.end()) {
                if (isInitial && !request.replacing) {
                    if (clock_->now().secondsSince(found->second.storedAt) <= cacheLifetime_) reusable = found->second;
                } else if (!isInitial) {
                    previousValue = found->second.value;
                }
            }
        }
        if (reusable) return write(reusable->value, request, reusable->explanation, progress, token);
        if (request.replacing) previousValue = request.replacing->insertedText;
    }

    progress(FieldFillPhase::searchingMemory);
    std::vector<RetrievedItem> items;
    try {
        items = retrieve(plan, token);
    } catch (...) {
        const auto error = std::current_exception();
        if (isCancellation(error) || token.stop_requested()) return cancelledRun(explanation);
        return ended(FieldFillOutcome::failed(FieldFillFailure::other(std::string(searchFailed) + describe(error))),
                     explanation);
    }

    std::optional<ResolvedLLM> resolved;
    std::optional<RecallDegradation> degradation;
    try {
        resolved = providers_->resolve(LLMPurpose::fieldAssist);
    } catch (...) {
        const auto error = std::current_exception();
        if (isCancellation(error)) return cancelledRun(explanation);
        degradation = RecallDegradation::from(error);
    }

    std::optional<CaptureSettings> exclusions;
    if (!(resolved && resolved->provider->descriptor().isLocal)) exclusions = settings.capture;
    EvidenceCatalog catalog = EvidenceCatalog::load(std::move(items), sources_.get(), exclusions);
    std::vector<EntityFact> entities = entityFacts(catalog.items, plan, exclusions, displayName);
    const FieldEvidence evidence(std::move(catalog), std::move(entities), displayName);

    if (evidence.catalog.items.empty() && evidence.entities.empty() && plan.fact)
        return ended(FieldFillOutcome::noMemory(FieldNoMemoryReason::nothingRelevant()), explanation);
    if (plan.fact && !evidence.hasCandidate(*plan.fact, plan))
        return ended(FieldFillOutcome::noMemory(FieldNoMemoryReason::factNotInMemory(plan.need)), explanation);

    if (!resolved) {
        if (auto local = localValue(plan, evidence, displayName)) {
            if (auto citation = evidence.citation(local->number)) explanation.citations = {*citation};
            if (auto memory = evidence.memoryID(local->number)) explanation.usedMemoryIDs = {*memory};
            explanation.rationale = modelFreeNote(plan.fact);
            return write(local->value, request, explanation, progress, token);
        }
        return ended(FieldFillOutcome::failed(
                         FieldFillFailure::modelUnavailable(degradation.value_or(RecallDegradation::noProvider()))),
                     explanation);
    }
    if (token.stop_requested()) return cancelledRun(explanation);

    progress(FieldFillPhase::writing);
    const std::optional<std::string> windowText = visibleWindowText(field, settings);
    const std::optional<StyleProfile> profile = styleProfile(plan, evidence);

    std::optional<VoiceContext> voiceContext;
    if (!plan.fact && isWritingField(plan.inputType) && voice_) {
        std::vector<std::string> topic;
        if (instruction) topic.push_back(*instruction);
        if (field.currentText) topic.push_back(*field.currentText);
        if (windowText) topic.push_back(*windowText);
        if (field.label) topic.push_back(*field.label);
        const VoiceSituation situation = VoiceSituation::forField(field.app, field.windowTitle, field.url,
                                                                  PromptFormatting::joined(topic, " "), clock_->now());
        voiceContext = voice_->context(situation);
    }

    FieldFillPrompt prompt;
    prompt.field = field;
    prompt.plan = plan;
    prompt.variant = request.variant;
    prompt.previousValue = previousValue;
    prompt.evidence = evidence;
    prompt.profile = profile;
    prompt.voice = voiceContext;
    prompt.userDisplayName = displayName;
    prompt.includeSurroundingText = settings.fieldAssist.includeSurroundingFormText;
    prompt.maxSurroundingCharacters = settings.fieldAssist.maxSurroundingCharacters;
    prompt.now = clock_->now();
    prompt.windowText = windowText;
    prompt.maxCharactersPerItem = maxCharactersPerItem;

    std::string modelID = resolved->modelID;
    if (!isMessageField(plan.inputType) && !resolved->configuration.models.extraction.empty())
        modelID = resolved->configuration.models.extraction;

    StructuredLLMResponse reply;
    try {
        LLMRequest llm;
        llm.purpose = LLMPurpose::fieldAssist;
        llm.modelID = modelID;
        llm.system = prompts_(DaxelAIModule::Prompt::fieldFillSystem);
        llm.messages = {LLMMessage::user(prompt.userMessage())};
        llm.maxTokens = isMessageField(plan.inputType) ? messageTokens : shortValueTokens;
        llm.effort = LLMEffort::low;
        llm.includedSourceIDs = evidence.sourceIDs();
        if (voiceContext)
            for (const auto& id : voiceContext->exemplarSourceIDs()) llm.includedSourceIDs.push_back(id);
        reply = resolved->provider->completeStructured(llm, FieldFillPrompt::schema(), token);
    } catch (...) {
        const auto error = std::current_exception();
        if (isCancellation(error) || token.stop_requested()) return cancelledRun(explanation);
        if (allowsLocalFallback(error)) {
            if (auto local = localValue(plan, evidence, displayName)) {
                if (auto citation = evidence.citation(local->number)) explanation.citations = {*citation};
                explanation.rationale = modelFreeNote(plan.fact);
                return write(local->value, request, explanation, progress, token);
            }
        }
        return ended(FieldFillOutcome::failed(FieldFillFailure::modelUnavailable(RecallDegradation::from(error))),
                     explanation);
    }
    if (token.stop_requested()) return cancelledRun(explanation);

    explanation.modelID = reply.modelID;
    if (profile) explanation.styleProfileID = profile->id;
    const Decision decision = interpret(reply.value, plan, evidence, prompt, field, !plan.fact);
    explanation.rationale = decision.rationale;
    std::set<std::string> citedKeys;
    const auto itemCount = static_cast<int64_t>(evidence.catalog.items.size());
    for (const int64_t n : decision.numbers) {
        auto citation = evidence.citation(n);
        if (!citation) continue;
        const std::string citationKey =
            citation->sourceRecordID.rawValue + "|" + (citation->memoryID ? citation->memoryID->rawValue : "");
        if (citedKeys.insert(citationKey).second) explanation.citations.push_back(std::move(*citation));
    }
    for (const int64_t n : decision.numbers) {
        if (n < 1 || n > itemCount) continue;
        if (auto memory = evidence.memoryID(n);
            memory && std::find(explanation.usedMemoryIDs.begin(), explanation.usedMemoryIDs.end(), *memory) ==
                          explanation.usedMemoryIDs.end())
            explanation.usedMemoryIDs.push_back(*memory);
    }
    if (!decision.value) return ended(decision.outcome, explanation);

    std::string value = *decision.value;
    if (voiceContext && voice_ && (!voiceContext->exemplars.empty() || voiceContext->fingerprint.messageCount > 7)) {
        VoiceWriteRequest polishRequest;
        polishRequest.instruction = instruction.value_or("");
        polishRequest.existingText = value;
        polishRequest.situation = voiceContext->situation;
        polishRequest.isSingleLine = !field.isMultiline;
        const VoiceWriter writer(providers_, voice_, settings_, prompts_);
        const VoiceWriter::Polished polished = writer.polish(value, *voiceContext, polishRequest, *resolved);
        value = polished.text;
        explanation.voiceNote = voiceContext->explanation() + (polished.repaired ? std::string(adjusted) : "");
        explanation.styleMatch = polished.conformance.score;
    }

    {
        std::lock_guard lock(mutex_);
        const Date now = clock_->now();
        cache_.insert_or_assign(key, CachedValue{value, explanation, now});
        pruneCacheLocked(now);
    }
    return write(value, request, explanation, progress, token);
}

}  // namespace daxel
