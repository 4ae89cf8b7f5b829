#include "DaxelAI/Services/Summarization/LLMSummarizationService.hpp"

#include <algorithm>
#include <unordered_set>

#include "DaxelAI/Services/PromptFormatting.hpp"
#include "DaxelAI/Services/QuoteLocation.hpp"
#include "DaxelCore/Privacy/EvidenceGrounding.hpp"
#include "DaxelCore/Support/DaxelError.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {

namespace {

Date dateOf(const Memory& memory) { return memory.occurredAt.value_or(memory.updatedAt); }

/// The model's quotes found in the offered records, then the memories' own references; each
/// record and excerpt once.
std::vector<EvidenceRef> groundedEvidence(const JSONValue& reply, const std::vector<Memory>& memories,
                                          const std::vector<SourceRecord>& records) {
    SourceRecordMap index;
    for (const auto& record : records) index.try_emplace(record.id, record);
    std::vector<EvidenceRef> refs;
    if (const JSONValue* evidence = reply.find("evidence"); evidence && evidence->arrayValue()) {
        for (const auto& element : *evidence->arrayValue()) {
            const JSONValue* sourceID = element.find("source_id");
            const JSONValue* quote = element.find("quote");
            if (!sourceID || !sourceID->stringValue() || !quote || !quote->stringValue()) continue;
            const auto record = index.find(TypedID<SourceRecord>(*sourceID->stringValue()));
            if (record == index.end()) continue;
            EvidenceRef ref = QuoteLocation::reference(record->second, Text::trimmingWhiteSpace(*quote->stringValue()));
            if (EvidenceGrounding::isGrounded(ref, index)) refs.push_back(std::move(ref));
        }
    }
    for (const auto& memory : memories)
        refs.insert(refs.end(), memory.provenance.evidence.begin(), memory.provenance.evidence.end());
    std::vector<EvidenceRef> out;
    std::unordered_set<std::string> seen;
    for (auto& ref : refs) {
        std::string key = ref.sourceRecordID.rawValue;
        key += '\x1F';
        key += ref.excerpt.value_or("");
        if (seen.insert(std::move(key)).second) out.push_back(std::move(ref));
    }
    return out;
}

}  // namespace

const StructuredOutputSchema& LLMSummarizationService::schema() {
    static const StructuredOutputSchema schema{
        "record_summary",
        "A short grounded summary of one entity.",
        SchemaBuilder::object({{"summary", SchemaBuilder::string()}, {"evidence", SchemaBuilder::evidence()}}),
    };
    return schema;
}

LLMSummarizationService::LLMSummarizationService(std::shared_ptr<LLMProviderSource> providers,
                                                 std::shared_ptr<const WallClock> clock, int64_t maxMemories,
                                                 int64_t maxCharactersPerSource, PromptReader prompts)
    : providers_(std::move(providers)),
      clock_(std::move(clock)),
      maxMemories_(maxMemories),
      maxCharactersPerSource_(maxCharactersPerSource),
      prompts_(std::move(prompts)) {}

std::string LLMSummarizationService::userMessage(const Node& node, const std::vector<Memory>& memories,
                                                 const std::vector<SourceRecord>& evidence) const {
    std::string header = "Entity: " + node.name + " (" + std::string(enumText(node.kind)) + ")";
    if (!node.aliases.empty()) header += "\nAlso known as: " + PromptFormatting::joined(node.aliases, ", ");
    if (!node.attributes.empty()) {
        std::vector<std::string> pairs;
        for (const auto& [key, value] : node.attributes) pairs.push_back(key + "=" + value);  // ascending keys
        header += "\nAttributes: " + PromptFormatting::joined(pairs, "; ");
    }
    std::string section;
    if (memories.empty()) {
        section = "Memories: none.";
    } else {
        section = "Memories, newest first:";
        for (const auto& memory : memories) {
            section += "\n- [" + std::string(enumText(memory.kind)) + ", " + std::string(enumText(memory.layer)) + "]";
            if (memory.occurredAt) section += " (" + DateText::iso8601(*memory.occurredAt) + ")";
            section += " " + memory.statement;
        }
    }
    std::vector<std::string> sections{std::move(header), std::move(section)};
    if (!evidence.empty()) {
        std::vector<std::string> blocks;
        for (const auto& record : evidence)
            blocks.push_back(PromptFormatting::sourceBlock(
                record, static_cast<std::size_t>(std::max<int64_t>(maxCharactersPerSource_, 0))));
        sections.push_back("Sources:\n\n" + PromptFormatting::joined(blocks, "\n\n"));
    }
    sections.push_back("Write the summary for " + node.name + ".");
    return PromptFormatting::joined(sections, "\n\n");
}

NodeSummary LLMSummarizationService::summarize(const Node& node, const std::vector<Memory>& memories,
                                               const std::vector<SourceRecord>& evidence, std::stop_token token) {
    std::vector<Memory> kept;
    for (const auto& memory : memories)
        if (memory.status == MemoryStatus::active) kept.push_back(memory);
    std::stable_sort(kept.begin(), kept.end(), [](const Memory& a, const Memory& b) { return dateOf(a) > dateOf(b); });
    if (kept.size() > static_cast<std::size_t>(std::max<int64_t>(maxMemories_, 0)))
        kept.resize(static_cast<std::size_t>(std::max<int64_t>(maxMemories_, 0)));
    if (kept.empty() && evidence.empty())
        throw DaxelError::invalidInput("There is nothing recorded about " + node.name + " to summarize yet.");

    const ResolvedLLM resolved = providers_->resolve(LLMPurpose::summarization);
    LLMRequest request;
    request.purpose = LLMPurpose::summarization;
    request.modelID = resolved.modelID;
    request.system = prompts_(DaxelAIModule::Prompt::summarizationSystem);
    request.messages = {LLMMessage::user(userMessage(node, kept, evidence))};
    request.maxTokens = maxTokens;
    request.effort = LLMEffort::low;
    for (const auto& record : evidence) request.includedSourceIDs.push_back(record.id);

    const StructuredLLMResponse reply = resolved.provider->completeStructured(request, schema(), token);
    const JSONValue* summary = reply.value.find("summary");
    const std::string text(summary && summary->stringValue() ? Text::trimmingWhiteSpace(*summary->stringValue())
                                                            : std::string_view());
    if (text.empty() || text.find("[REDACTED") != std::string::npos)
        throw DaxelError::invalidModelOutput("The summary was empty.");
    NodeSummary result;
    result.nodeID = node.id;
    result.text = text;
    result.evidence = groundedEvidence(reply.value, kept, evidence);
    result.modelID = reply.modelID;
    result.generatedAt = clock_->now();
    return result;
}

}  // namespace daxel
