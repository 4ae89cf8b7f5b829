#include "DaxelAI/Services/Writing/LLMWritingService.hpp"

#include <algorithm>
#include <cmath>

#include "DaxelAI/Services/PromptFormatting.hpp"
#include "DaxelAI/Services/Writing/WritingPrompt.hpp"
#include "DaxelCore/Support/Cancellation.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Task.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {

namespace {

constexpr std::size_t queryConversationCharacters = 600;
constexpr std::size_t queryInputCharacters = 400;

bool wrappedIn(std::string_view text, std::string_view open, std::string_view close) {
    if (Text::graphemeCount(text) < 2 || text.size() < open.size() + close.size()) return false;
    if (text.substr(0, open.size()) != open || text.substr(text.size() - close.size()) != close) return false;
    const std::string_view inner = text.substr(open.size(), text.size() - open.size() - close.size());
    return inner.find(open) == std::string_view::npos && inner.find(close) == std::string_view::npos;
}

bool isFollowUps(const WritingTask& task) { return std::holds_alternative<WritingTask::SuggestFollowUps>(task.value); }

/// The cited background items: whole numbers in range, each once, in the order given.
std::vector<Citation> citations(const JSONValue& reply, const EvidenceCatalog& catalog) {
    std::vector<Citation> out;
    const JSONValue* used = reply.find("used_background");
    if (!used || !used->arrayValue()) return out;
    std::vector<double> seen;
    for (const auto& element : *used->arrayValue()) {
        if (!element.isNumber()) continue;
        const double n = std::trunc(*element.doubleValue());
        if (std::find(seen.begin(), seen.end(), n) != seen.end()) continue;
        seen.push_back(n);
        // Beyond the catalog (and beyond any integer) a number names nothing.
        if (!(n >= 1 && n <= static_cast<double>(catalog.items.size()))) continue;
        if (auto citation = catalog.citation(catalog.items[static_cast<std::size_t>(n) - 1]))
            out.push_back(std::move(*citation));
    }
    return out;
}

}  // namespace

const StructuredOutputSchema& LLMWritingService::schema() {
    static const StructuredOutputSchema schema{
        "record_draft",
        "The finished text, plus alternatives for follow-up suggestions.",
        SchemaBuilder::object({
            {"text", SchemaBuilder::string()},
            {"alternatives", SchemaBuilder::array(SchemaBuilder::string())},
            {"used_background", SchemaBuilder::array(SchemaBuilder::integer())},
        }),
    };
    return schema;
}

LLMWritingService::LLMWritingService(std::shared_ptr<LLMProviderSource> providers,
                                     std::shared_ptr<StyleProfileStore> styleProfiles,
                                     std::shared_ptr<HybridRetriever> retriever,
                                     std::shared_ptr<SourceRecordStore> sources,
                                     std::shared_ptr<const WallClock> clock, int64_t backgroundItems,
                                     CaptureSettingsReader captureSettings, PromptReader prompts)
    : providers_(std::move(providers)),
      styleProfiles_(std::move(styleProfiles)),
      retriever_(std::move(retriever)),
      sources_(std::move(sources)),
      clock_(std::move(clock)),
      backgroundItems_(backgroundItems),
      captureSettings_(std::move(captureSettings)),
      prompts_(std::move(prompts)) {}

std::string LLMWritingService::clean(std::string_view text) {
    std::string out(Text::trimmingWhiteSpace(text));
    for (const auto& [open, close] : {std::pair<std::string_view, std::string_view>{"\"", "\""},
                                      std::pair<std::string_view, std::string_view>{"\u201C", "\u201D"}})
        if (wrappedIn(out, open, close))
            out = Text::trimmingWhiteSpace(std::string_view(out).substr(open.size(), out.size() - open.size() - close.size()));
    return out;
}

std::optional<StyleProfile> LLMWritingService::styleProfile(const WritingRequest& request) const {
    if (!styleProfiles_) return std::nullopt;
    std::vector<std::string> audiences;
    const auto add = [&](std::string audience) {
        if (std::find(audiences.begin(), audiences.end(), audience) == audiences.end())
            audiences.push_back(std::move(audience));
    };
    if (request.audience && !request.audience->empty()) add(*request.audience);
    for (const auto& node : request.context.recipientNodeIDs) add("node:" + node.rawValue);
    add(std::string(StyleProfile::defaultAudience));
    for (const auto& audience : audiences) {
        try {
            if (auto profile = styleProfiles_->latestStyleProfile(audience)) return profile;
        } catch (const std::exception&) {
            // Counts as not found; the next audience is tried.
        }
    }
    return std::nullopt;
}

std::optional<EvidenceCatalog> LLMWritingService::backgroundEvidence(const WritingRequest& request,
                                                                     const std::optional<CaptureSettings>& exclusions,
                                                                     std::stop_token token) const {
    if (!request.useMemory || !retriever_ || backgroundItems_ <= 0) return std::nullopt;
    const WritingContext& context = request.context;
    const std::string pieces = context.windowTitle.value_or("") + " " +
                               std::string(PromptFormatting::lastCharacters(context.conversationText.value_or(""),
                                                                            queryConversationCharacters)) +
                               " " + std::string(Text::graphemePrefix(request.inputText, queryInputCharacters));
    const std::string query(Text::trimmingWhiteSpace(pieces));
    if (query.empty()) return std::nullopt;

    RetrievalResult result;
    try {
        result = retriever_->retrieve(
            RetrievalQuery{query, SearchFilters::unfiltered(), backgroundItems_, 1, 50}, token);
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;  // the request goes without background
    }
    std::vector<RetrievedItem> items = std::move(result.items);
    if (items.size() > static_cast<std::size_t>(backgroundItems_)) items.resize(static_cast<std::size_t>(backgroundItems_));
    if (items.empty()) return std::nullopt;
    EvidenceCatalog catalog = EvidenceCatalog::load(std::move(items), sources_.get(), exclusions);
    if (catalog.items.empty()) return std::nullopt;
    return catalog;
}

LLMWritingService::Prepared LLMWritingService::prepare(const WritingRequest& request, bool structured,
                                                       std::stop_token token) const {
    WritingPrompt::validate(request);
    Prepared prepared;
    prepared.resolved = providers_->resolve(LLMPurpose::writing, request.preferStrongestModel);
    const ProviderDescriptor descriptor = prepared.resolved.provider->descriptor();
    prepared.profile = styleProfile(request);
    std::optional<CaptureSettings> exclusions;
    if (!descriptor.isLocal && captureSettings_) exclusions = captureSettings_();
    prepared.background = backgroundEvidence(request, exclusions, token);
    const WritingPrompt prompt{request, prepared.profile, prepared.background, maxTextCharacters, maxTextCharacters};

    LLMRequest& r = prepared.request;
    r.purpose = LLMPurpose::writing;
    r.modelID = prepared.resolved.modelID;
    r.system = prompts_(DaxelAIModule::Prompt::writingSystem);
    r.messages = {LLMMessage::user(prompt.userMessage(structured))};
    r.maxTokens = maxTokens;
    r.effort = LLMEffort::medium;
    if (prepared.background) r.includedSourceIDs = prepared.background->sourceIDs();
    return prepared;
}

WritingDraft LLMWritingService::draft(const WritingRequest& request, std::stop_token token) {
    const Prepared prepared = prepare(request, true, token);
    const StructuredLLMResponse reply = prepared.resolved.provider->completeStructured(prepared.request, schema(), token);

    const JSONValue* textValue = reply.value.find("text");
    std::string text = textValue && textValue->stringValue() ? clean(*textValue->stringValue()) : std::string();
    std::vector<std::string> alternatives;
    if (const JSONValue* list = reply.value.find("alternatives"); list && list->arrayValue())
        for (const auto& element : *list->arrayValue()) {
            if (!element.stringValue()) continue;
            std::string alternative = clean(*element.stringValue());
            if (!alternative.empty() && std::find(alternatives.begin(), alternatives.end(), alternative) == alternatives.end())
                alternatives.push_back(std::move(alternative));
        }
    if (!isFollowUps(request.task)) {
        alternatives.clear();
    } else if (text.empty() && !alternatives.empty()) {
        text = alternatives.front();
    } else if (alternatives.empty() && !text.empty()) {
        alternatives = {text};
    }
    if (text.empty()) throw DaxelError::invalidModelOutput("The model returned an empty draft.");

    WritingDraft draft;
    draft.id = TypedID<WritingDraft>::make();
    draft.task = request.task;
    draft.text = std::move(text);
    draft.alternatives = std::move(alternatives);
    if (prepared.profile) {
        draft.styleProfileID = prepared.profile->id;
        draft.styleProfileVersion = prepared.profile->version;
    }
    if (prepared.background) draft.citations = citations(reply.value, *prepared.background);
    draft.modelID = reply.modelID;
    draft.createdAt = clock_->now();
    return draft;
}

AsyncStream<std::string> LLMWritingService::stream(const WritingRequest& request) {
    auto [stream, continuation] = AsyncStream<std::string>::makeStream(BufferingPolicy::unbounded());
    // The service is a value the task copies, so the stream outlives the caller's service.
    auto task = std::make_shared<Task<void>>(
        [service = *this, request, continuation = continuation](std::stop_token token) mutable {
            try {
                const Prepared prepared = service.prepare(request, false, token);
                AsyncStream<LLMStreamEvent> events = prepared.resolved.provider->stream(prepared.request);
                while (auto event = events.next(token)) {
                    if (const auto* delta = std::get_if<LLMStreamEvent::TextDelta>(&event->value))
                        continuation.yield(delta->text);
                }
                if (token.stop_requested()) throw CancellationError();
                continuation.finish();
            } catch (...) {
                continuation.finish(std::current_exception());
            }
        });
    // Leaving the stream stops the task, and with it the provider's stream it reads.
    continuation.onTermination([task = std::move(task)](StreamTermination) mutable {
        task->cancel();
        task.reset();
    });
    return std::move(stream);
}

}  // namespace daxel
