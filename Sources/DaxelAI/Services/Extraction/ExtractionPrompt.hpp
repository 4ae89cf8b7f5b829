#pragma once
// The user message of an extraction call: who the user is, the entities already known, the
// statements the user retracted, the sources as tagged blocks, and the closing instruction.

#include <cstddef>
#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/ExtractionContext.hpp"
#include "DaxelCore/Models/Memory/SourceRecord.hpp"

namespace daxel::ExtractionPrompt {

/// The most retracted statements listed.
inline constexpr std::size_t maxRetractedStatements = 40;

std::string userMessage(const std::vector<SourceRecord>& batch, const ExtractionContext& context,
                        std::size_t maxCharactersPerSource, std::size_t maxKnownNodes);

}  // namespace daxel::ExtractionPrompt
