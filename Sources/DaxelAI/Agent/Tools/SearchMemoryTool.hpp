#pragma once
// "search_memory": the model's search of captured text, extracted memories and entity
// summaries, answered as numbered evidence, most relevant first, each item fenced.

#include <cstddef>
#include <memory>

#include "DaxelCore/Models/AgentChat/AgentTool.hpp"
#include "DaxelCore/Protocols/HybridRetriever.hpp"
#include "DaxelCore/Protocols/SourceRecordStore.hpp"

namespace daxel {

class EvidenceCatalog;
struct AgentToolOutputBuilder;

class SearchMemoryTool final : public AgentTool {
public:
    SearchMemoryTool(std::shared_ptr<HybridRetriever> retriever, std::shared_ptr<SourceRecordStore> sources,
                     std::size_t maxCharactersPerItem);

    LLMToolDefinition definition() const override { return definition_; }
    std::string displayTitle(const JSONValue& input) const override;
    /// Throws the retriever's errors and CancellationError; bad arguments are answered.
    AgentToolOutput run(const JSONValue& input, const AgentToolContext& context) override;

private:
    /// The item's head line and fenced body; records its citation and sources in `builder`.
    std::string render(const RetrievedItem& item, const EvidenceCatalog& catalog, std::string_view query,
                       const AgentToolContext& context, AgentToolOutputBuilder& builder) const;

    std::shared_ptr<HybridRetriever> retriever_;
    std::shared_ptr<SourceRecordStore> sources_;
    std::size_t maxCharactersPerItem_;
    LLMToolDefinition definition_;
};

}  // namespace daxel
