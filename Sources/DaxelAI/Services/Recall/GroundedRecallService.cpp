#include "DaxelAI/Services/Recall/GroundedRecallService.hpp"

#include <algorithm>
#include <cmath>
#include <set>

#include "DaxelAI/Services/PromptFormatting.hpp"
#include "DaxelAI/Services/Recall/CitationMarkers.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {

namespace {

constexpr std::string_view blankQuestion = "Ask a question to search your memory.";
constexpr int64_t graphDepth = 1;
constexpr int64_t graphNodeBudget = 50;

std::string trimmedQuestion(const RecallQuery& query) {
    std::string question(Text::trimmingWhiteSpace(query.question));
    if (question.empty()) throw DaxelError::invalidInput(std::string(blankQuestion));
    return question;
}

std::size_t itemLimit(const RecallQuery& query) {
    return static_cast<std::size_t>(std::max<int64_t>(query.maxEvidenceItems, 1));
}

/// True for the provider and gate failures, and unusable replies, that leave the user the
/// retrieved items alone.
bool degrades(const DaxelError& error) {
    return error.is<DaxelError::ProviderNotConfigured>() || error.is<DaxelError::ProviderUnavailable>() ||
           error.is<DaxelError::ProviderUnreachable>() || error.is<DaxelError::ProviderRejected>() ||
           error.is<DaxelError::RateLimited>() || error.is<DaxelError::InvalidModelOutput>() ||
           error.is<DaxelError::CloudSendBlocked>() || error.is<DaxelError::Keychain>() ||
           error.is<DaxelError::CloudSendDeclined>();
}

}  // namespace

const StructuredOutputSchema& GroundedRecallService::schema() {
    static const StructuredOutputSchema schema{
        "record_answer",
        "A grounded answer with evidence citations.",
        SchemaBuilder::object({
            {"status", SchemaBuilder::enumeration({"answered", "insufficient_evidence", "ambiguous"})},
            {"answer",
             SchemaBuilder::described(SchemaBuilder::string(), "The answer with [n] citation markers after each claim.")},
            {"cited", SchemaBuilder::array(SchemaBuilder::integer())},
        }),
    };
    return schema;
}

GroundedRecallService::GroundedRecallService(std::shared_ptr<HybridRetriever> retriever,
                                             std::shared_ptr<SourceRecordStore> sources,
                                             std::shared_ptr<LLMProviderSource> providers,
                                             std::shared_ptr<const WallClock> clock, int64_t maxCharactersPerItem,
                                             CaptureSettingsReader captureSettings, PromptReader prompts)
    : retriever_(std::move(retriever)),
      sources_(std::move(sources)),
      providers_(std::move(providers)),
      clock_(std::move(clock)),
      maxCharactersPerItem_(maxCharactersPerItem),
      captureSettings_(std::move(captureSettings)),
      prompts_(std::move(prompts)) {}

RecallAnswer GroundedRecallService::answer(const RecallQuery& query, std::stop_token token) {
    const std::string question = trimmedQuestion(query);
    const RetrievalResult retrieved = retriever_->retrieve(
        RetrievalQuery{question, query.filters, static_cast<int64_t>(itemLimit(query)), graphDepth, graphNodeBudget},
        token);
    return answer(query, retrieved, token);
}

RecallAnswer GroundedRecallService::answer(const RecallQuery& query, const RetrievalResult& retrieved,
                                           std::stop_token token) {
    const std::string question = trimmedQuestion(query);
    std::vector<RetrievedItem> items(
        retrieved.items.begin(),
        retrieved.items.begin() + static_cast<std::ptrdiff_t>(std::min(itemLimit(query), retrieved.items.size())));
    if (items.empty()) return answered(RecallStatus::insufficientEvidence, std::string(nothingFound), {}, std::nullopt);

    ResolvedLLM resolved;
    try {
        resolved = providers_->resolve(LLMPurpose::recall);
    } catch (const DaxelError& error) {
        if (!degrades(error)) throw;
        return answered(RecallStatus::retrievalOnly, "", std::move(items), RecallDegradation::from(error));
    }
    std::optional<CaptureSettings> exclusions;
    if (!resolved.provider->descriptor().isLocal && captureSettings_) exclusions = captureSettings_();
    const EvidenceCatalog catalog = EvidenceCatalog::load(items, sources_.get(), exclusions);
    if (catalog.items.empty())
        return answered(RecallStatus::retrievalOnly, "", std::move(items), RecallDegradation::evidenceExcluded());

    LLMRequest request;
    request.purpose = LLMPurpose::recall;
    request.modelID = resolved.modelID;
    request.system = prompts_(DaxelAIModule::Prompt::recallSystem);
    request.messages = {LLMMessage::user(userMessage(question, catalog))};
    request.maxTokens = maxTokens;
    request.effort = LLMEffort::medium;
    request.includedSourceIDs = catalog.sourceIDs();
    StructuredLLMResponse reply;
    try {
        reply = resolved.provider->completeStructured(request, schema(), token);
    } catch (const DaxelError& error) {
        if (!degrades(error)) throw;
        return answered(RecallStatus::retrievalOnly, "", std::move(items), RecallDegradation::from(error));
    }
    return grounded(reply, catalog);
}

RecallAnswer GroundedRecallService::answered(RecallStatus status, std::string text, std::vector<RetrievedItem> items,
                                             std::optional<RecallDegradation> degradation) const {
    RecallAnswer answer;
    answer.status = status;
    answer.text = std::move(text);
    answer.items = std::move(items);
    answer.answeredAt = clock_->now();
    answer.degradation = std::move(degradation);
    return answer;
}

std::string GroundedRecallService::userMessage(const std::string& question, const EvidenceCatalog& catalog) const {
    return "Today is " + PromptFormatting::today(clock_->now(), TimeZone::current()) +
           ".\n\nEvidence from the user's memory (" + std::to_string(catalog.items.size()) +
           " items, most relevant first):\n\n" +
           catalog.render(static_cast<std::size_t>(std::max<int64_t>(maxCharactersPerItem_, 0)), question) +
           "\n\nQuestion: " + question;
}

RecallAnswer GroundedRecallService::grounded(const StructuredLLMResponse& reply, const EvidenceCatalog& catalog) const {
    const auto count = static_cast<int64_t>(catalog.items.size());
    std::set<int64_t> valid;
    for (int64_t n = 1; n <= count; ++n) valid.insert(n);

    const JSONValue* answerText = reply.value.find("answer");
    const std::string* raw = answerText ? answerText->stringValue() : nullptr;
    const std::string text =
        CitationMarkers::removingInvalid(raw ? Text::trimmingWhiteSpace(*raw) : std::string_view(), valid);

    RecallStatus status = RecallStatus::ambiguous;
    if (const JSONValue* member = reply.value.find("status"); member && member->stringValue()) {
        const auto parsed = parseEnum<RecallStatus>(*member->stringValue());
        if (parsed && *parsed != RecallStatus::retrievalOnly) status = *parsed;
    }

    std::vector<int64_t> markers;
    for (const int64_t n : CitationMarkers::numbers(text))
        if (valid.contains(n)) markers.push_back(n);
    std::vector<int64_t> numbers = markers;
    if (const JSONValue* cited = reply.value.find("cited"); cited && cited->arrayValue()) {
        for (const auto& element : *cited->arrayValue()) {
            const auto value = element.doubleValue();
            if (!value || !std::isfinite(*value)) continue;
            // Compared as a number before it becomes one: a value past the items names nothing.
            const double whole = std::trunc(*value);
            if (whole < 1 || whole > static_cast<double>(count)) continue;
            const auto n = static_cast<int64_t>(whole);
            if (std::find(numbers.begin(), numbers.end(), n) == numbers.end()) numbers.push_back(n);
        }
    }

    if (status == RecallStatus::answered && markers.empty()) status = RecallStatus::ambiguous;
    RecallAnswer answer;
    answer.status = status;
    if (!text.empty()) answer.text = text;
    else if (status == RecallStatus::insufficientEvidence) answer.text = std::string(notInMemory);
    else answer.text = std::string(noGroundedAnswer);
    if (!(status == RecallStatus::insufficientEvidence && markers.empty()))
        for (const int64_t n : numbers)
            if (auto citation = catalog.citation(catalog.items[static_cast<std::size_t>(n - 1)]))
                answer.citations.push_back(std::move(*citation));
    answer.items = catalog.items;
    answer.modelID = reply.modelID;
    answer.answeredAt = clock_->now();
    return answer;
}

}  // namespace daxel
