#pragma once
// The title and snippet a retrieved item is shown with, and the labels of memory and node kinds.

#include <cstdint>
#include <string>
#include <vector>

#include "DaxelRetrieval/Engine/Candidate.hpp"

namespace daxel::RetrievedItemBuilder {

/// A source's window title (else its application's name); a memory's kind label with up to two
/// subject names; a node's name.
std::string title(const Candidate& candidate);
/// A source's full-text snippet (else an excerpt of its text); a memory's whole statement; a
/// node's summary excerpt, else "Kind: name (also: aliases)".
std::string snippet(const Candidate& candidate, const std::vector<std::string>& terms, int64_t maxCharacters);

std::string kindLabel(MemoryKind kind);
std::string kindLabel(NodeKind kind);

}  // namespace daxel::RetrievedItemBuilder
