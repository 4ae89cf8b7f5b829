#pragma once
// The structured output an extraction call asks for, "record_extraction": entities with
// batch-local refs, relationships between refs and memories about them, each with verbatim
// quotes. The kind lists are derived from the memory model's own, less the kinds a model is
// never offered.

#include <string>
#include <vector>

#include "DaxelCore/Models/LLM/LLMRequest.hpp"

namespace daxel::ExtractionSchema {

/// Every node kind in declaration order but "style_profile".
const std::vector<std::string>& nodeKinds();
/// The well-known relation kinds in their order but "SUPERSEDED_BY".
const std::vector<std::string>& edgeKinds();
/// Every memory kind in declaration order but "summary".
const std::vector<std::string>& memoryKinds();
/// The forced output, built once.
const StructuredOutputSchema& definition();

}  // namespace daxel::ExtractionSchema
