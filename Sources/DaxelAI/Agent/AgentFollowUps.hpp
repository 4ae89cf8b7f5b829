#pragma once
// Up to three short follow-up questions after an answer, from the memories it cites and the
// entities those memories are about.

#include <string>
#include <vector>

#include "DaxelCore/Models/Memory/Recall.hpp"
#include "DaxelCore/Protocols/GraphStore.hpp"
#include "DaxelCore/Protocols/MemoryRecordStore.hpp"

namespace daxel::AgentFollowUps {

/// Never fails: a store error gives fewer (or no) questions.
std::vector<std::string> suggest(const std::vector<Citation>& citations, MemoryRecordStore& memories, GraphStore& graph);

}  // namespace daxel::AgentFollowUps
