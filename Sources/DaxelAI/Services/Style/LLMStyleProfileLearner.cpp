#include "DaxelAI/Services/Style/LLMStyleProfileLearner.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "DaxelAI/Services/PromptFormatting.hpp"
#include "DaxelCore/Privacy/ContentFingerprint.hpp"
#include "DaxelCore/Privacy/CredentialRedactor.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {

namespace {

constexpr std::size_t sampleCharacters = 1500;
constexpr std::size_t exampleCharacters = 600;
constexpr std::size_t maxToneDescriptors = 6;
constexpr std::size_t maxListed = 4;

std::vector<std::string> trimmedStrings(const JSONValue& reply, std::string_view key, std::size_t limit) {
    std::vector<std::string> out;
    const JSONValue* list = reply.find(key);
    if (!list || !list->arrayValue()) return out;
    for (const auto& element : *list->arrayValue()) {
        if (out.size() == limit) break;
        if (!element.stringValue()) continue;
        const std::string_view text = Text::trimmingWhiteSpace(*element.stringValue());
        if (!text.empty()) out.emplace_back(text);
    }
    return out;
}

/// The lists one after another, each text once, at most the first four.
std::vector<std::string> listed(std::initializer_list<const std::vector<std::string>*> lists) {
    std::vector<std::string> out;
    for (const auto* list : lists)
        for (const auto& item : *list)
            if (std::find(out.begin(), out.end(), item) == out.end()) out.push_back(item);
    if (out.size() > maxListed) out.resize(maxListed);
    return out;
}

bool isLocalFallback(const DaxelError& error) {
    return error.is<DaxelError::ProviderNotConfigured>() || error.is<DaxelError::CloudSendBlocked>();
}

double roundedToTenths(double value) { return std::round(value * 10) / 10; }

}  // namespace

const StructuredOutputSchema& LLMStyleProfileLearner::schema() {
    static const StructuredOutputSchema schema{
        "record_style",
        "How the user writes for one audience.",
        SchemaBuilder::object({
            {"formality", SchemaBuilder::number()},
            {"tone_descriptors", SchemaBuilder::array(SchemaBuilder::string())},
            {"typical_greetings", SchemaBuilder::array(SchemaBuilder::string())},
            {"typical_sign_offs", SchemaBuilder::array(SchemaBuilder::string())},
            {"instructions", SchemaBuilder::string()},
        }),
    };
    return schema;
}

LLMStyleProfileLearner::LLMStyleProfileLearner(std::shared_ptr<LLMProviderSource> providers,
                                               std::shared_ptr<const WallClock> clock, int64_t maxSamples,
                                               int64_t maxExamples, PromptReader prompts)
    : providers_(std::move(providers)),
      clock_(std::move(clock)),
      maxSamples_(maxSamples),
      maxExamples_(maxExamples),
      prompts_(std::move(prompts)) {}

LLMStyleProfileLearner::ModelStyle LLMStyleProfileLearner::readModelStyle(const JSONValue& reply) {
    ModelStyle style;
    if (const JSONValue* formality = reply.find("formality"); formality && formality->isNumber())
        style.formality = std::clamp(*formality->doubleValue(), 0.0, 1.0);
    style.toneDescriptors = trimmedStrings(reply, "tone_descriptors", maxToneDescriptors);
    style.typicalGreetings = trimmedStrings(reply, "typical_greetings", SIZE_MAX);
    style.typicalSignOffs = trimmedStrings(reply, "typical_sign_offs", SIZE_MAX);
    if (const JSONValue* instructions = reply.find("instructions"); instructions && instructions->stringValue())
        style.instructions = Text::trimmingWhiteSpace(*instructions->stringValue());
    return style;
}

std::optional<LLMStyleProfileLearner::Reading> LLMStyleProfileLearner::modelStyle(
    const std::string& audience, const std::vector<StyleExample>& samples, std::stop_token token) const {
    ResolvedLLM resolved;
    try {
        resolved = providers_->resolve(LLMPurpose::styleLearning);
    } catch (const DaxelError& error) {
        if (isLocalFallback(error)) return std::nullopt;
        throw;
    }
    std::vector<std::string> blocks;
    for (const auto& sample : samples)
        blocks.push_back("<sample>\n" +
                         PromptFormatting::escapeBlock(PromptFormatting::truncated(sample.text, sampleCharacters),
                                                       "sample") +
                         "\n</sample>");
    LLMRequest request;
    request.purpose = LLMPurpose::styleLearning;
    request.modelID = resolved.modelID;
    request.system = prompts_(DaxelAIModule::Prompt::styleLearningSystem);
    request.messages = {LLMMessage::user("Audience: " + audience + "\n\nSamples the user wrote (" +
                                         std::to_string(samples.size()) + "):\n\n" +
                                         PromptFormatting::joined(blocks, "\n\n") +
                                         "\n\nDescribe the user's writing style for this audience.")};
    request.maxTokens = maxTokens;
    request.effort = LLMEffort::low;
    for (const auto& sample : samples)
        if (sample.sourceRecordID && std::find(request.includedSourceIDs.begin(), request.includedSourceIDs.end(),
                                               *sample.sourceRecordID) == request.includedSourceIDs.end())
            request.includedSourceIDs.push_back(*sample.sourceRecordID);
    const StructuredLLMResponse reply = resolved.provider->completeStructured(request, schema(), token);
    return Reading{readModelStyle(reply.value), reply.modelID};
}

StyleProfile LLMStyleProfileLearner::merge(const std::string& audience, const std::vector<StyleExample>& samples,
                                           const LocalStyleAnalyzer::Stats& stats,
                                           const std::optional<Reading>& model,
                                           const std::optional<StyleProfile>& previous) const {
    const std::vector<std::string> none;
    const bool edited = previous && previous->isUserEdited;
    double formality = 0.5;
    std::vector<std::string> tone, greetings, signOffs;
    bool usesEmoji = stats.usesEmoji;
    std::string instructions;
    if (edited) {
        formality = previous->formality;
        tone = previous->toneDescriptors;
        greetings = previous->typicalGreetings;
        signOffs = previous->typicalSignOffs;
        usesEmoji = previous->usesEmoji;
        instructions = previous->instructions;
    } else {
        const ModelStyle* reading = model ? &model->style : nullptr;
        if (reading) formality = previous ? reading->formality * 0.6 + previous->formality * 0.4 : reading->formality;
        else if (previous) formality = previous->formality;
        if (reading && !reading->toneDescriptors.empty()) tone = reading->toneDescriptors;
        else if (previous) tone = previous->toneDescriptors;
        greetings = listed({&stats.greetings, reading ? &reading->typicalGreetings : &none,
                            previous ? &previous->typicalGreetings : &none});
        signOffs = listed({&stats.signOffs, reading ? &reading->typicalSignOffs : &none,
                           previous ? &previous->typicalSignOffs : &none});
        if (reading && !reading->instructions.empty()) instructions = reading->instructions;
        else if (previous) instructions = previous->instructions;
    }

    std::optional<double> sentenceLength = stats.averageSentenceLength;
    if (previous) {
        if (!stats.averageSentenceLength) sentenceLength = previous->averageSentenceLength;
        else if (previous->averageSentenceLength)
            sentenceLength = roundedToTenths((*stats.averageSentenceLength + *previous->averageSentenceLength) / 2);
    }

    std::vector<StyleExample> examples;
    std::unordered_set<std::string> seen;
    const auto keep = [&](const StyleExample& example) {
        if (seen.insert(ContentFingerprint::normalize(example.text)).second) examples.push_back(example);
    };
    for (auto sample = samples.rbegin(); sample != samples.rend(); ++sample)
        keep(StyleExample{sample->sourceRecordID, PromptFormatting::truncated(sample->text, exampleCharacters)});
    if (previous)
        for (const auto& example : previous->examples) keep(example);
    if (examples.size() > static_cast<std::size_t>(std::max<int64_t>(maxExamples_, 0)))
        examples.resize(static_cast<std::size_t>(std::max<int64_t>(maxExamples_, 0)));

    const Date now = clock_->now();
    Provenance provenance;
    provenance.origin = model ? ProvenanceOrigin::llmInference : ProvenanceOrigin::system;
    provenance.producer = std::string(producer) + " " + (model ? model->modelID : std::string("local"));
    provenance.recordedAt = now;
    std::vector<TypedID<SourceRecord>> cited;
    for (const auto& sample : samples)
        if (sample.sourceRecordID && std::find(cited.begin(), cited.end(), *sample.sourceRecordID) == cited.end()) {
            cited.push_back(*sample.sourceRecordID);
            provenance.evidence.push_back(EvidenceRef{*sample.sourceRecordID});
        }

    return StyleProfile::make(TypedID<StyleProfile>::make(), audience, 0, formality, std::move(tone),
                              std::move(greetings), std::move(signOffs), sentenceLength, usesEmoji,
                              std::move(instructions), std::move(examples), std::move(provenance),
                              previous ? previous->isUserEdited : false, now);
}

StyleProfile LLMStyleProfileLearner::learnProfile(const std::string& audience,
                                                  const std::vector<StyleExample>& samples,
                                                  const std::optional<StyleProfile>& previous,
                                                  std::stop_token token) {
    std::vector<StyleExample> kept;
    for (const auto& sample : samples) {
        std::string text = CredentialRedactor::shared().redact(Text::trimmingWhiteSpace(sample.text)).text;
        if (!text.empty()) kept.push_back(StyleExample{sample.sourceRecordID, std::move(text)});
    }
    const auto limit = static_cast<std::size_t>(std::max<int64_t>(maxSamples_, 0));
    if (kept.size() > limit) kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(limit));
    if (kept.empty()) throw DaxelError::invalidInput("Style learning needs at least one writing sample.");

    std::vector<std::string> texts;
    for (const auto& sample : kept) texts.push_back(sample.text);
    const LocalStyleAnalyzer::Stats stats = LocalStyleAnalyzer::analyze(texts);
    const std::optional<Reading> model = modelStyle(audience, kept, token);
    return merge(audience, kept, stats, model, previous);
}

}  // namespace daxel
