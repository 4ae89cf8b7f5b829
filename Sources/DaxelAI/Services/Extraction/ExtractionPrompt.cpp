#include "DaxelAI/Services/Extraction/ExtractionPrompt.hpp"

#include <algorithm>

#include "DaxelAI/Services/PromptFormatting.hpp"

namespace daxel::ExtractionPrompt {

namespace {

using PromptFormatting::joined;

std::string knownEntities(const std::vector<Node>& nodes, std::size_t maxKnownNodes) {
    const size_t count = std::min(nodes.size(), maxKnownNodes);
    if (count == 0) return "Known entities: none.";
    std::vector<std::string> lines;
    lines.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const Node& node = nodes[i];
        std::string line = "- id=" + node.id.rawValue + " kind=" + std::string(enumText(node.kind)) + " name=\"" +
                           PromptFormatting::cleanedAttribute(node.name) + "\"";
        if (!node.aliases.empty())
            line += " aliases=\"" + PromptFormatting::cleanedAttribute(joined(node.aliases, ", ")) + "\"";
        lines.push_back(std::move(line));
    }
    return "Known entities (reuse their ids via existing_node_id):\n" + joined(lines, "\n");
}

}  // namespace

std::string userMessage(const std::vector<SourceRecord>& batch, const ExtractionContext& context,
                        std::size_t maxCharactersPerSource, std::size_t maxKnownNodes) {
    std::vector<std::string> paragraphs;
    if (context.userDisplayName && !context.userDisplayName->empty())
        paragraphs.push_back("The user's name is " + *context.userDisplayName + ".");
    paragraphs.push_back(knownEntities(context.knownNodes, maxKnownNodes));
    if (!context.retractedStatements.empty()) {
        std::vector<std::string> lines;
        const size_t count = std::min(context.retractedStatements.size(), maxRetractedStatements);
        for (size_t i = 0; i < count; ++i) lines.push_back("- " + context.retractedStatements[i]);
        paragraphs.push_back("Retracted statements (the user marked these wrong; do not restate them):\n" +
                             joined(lines, "\n"));
    }
    std::vector<std::string> blocks;
    blocks.reserve(batch.size());
    for (const auto& record : batch) blocks.push_back(PromptFormatting::sourceBlock(record, maxCharactersPerSource));
    paragraphs.push_back("Sources (" + std::to_string(batch.size()) + "):\n\n" + joined(blocks, "\n\n"));
    paragraphs.push_back(
        "Extract grounded entities, relationships and memories from these sources. Return empty arrays if nothing is "
        "worth remembering.");
    return joined(paragraphs, "\n\n");
}

}  // namespace daxel::ExtractionPrompt
