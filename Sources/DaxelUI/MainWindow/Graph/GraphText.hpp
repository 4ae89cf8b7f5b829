#pragma once
// The Graph section's small texts: a kind's display name, the spoken description of one node and
// a fraction as a whole percentage.

#include "DaxelCore/Models/Graph/GraphSnapshot.hpp"

#include <string>

namespace daxel::ui::GraphText {

/// "Style profile" for style profiles, otherwise the raw value capitalised ("Person").
std::string kindTitle(NodeKind kind);
/// "Person, 1 connection, low confidence, verified".
std::string accessibilityValue(const GraphNodeSummary& node);
/// 0.125 gives "13%"; 1 and more give "100%", negatives "0%".
std::string percent(double value);

}  // namespace daxel::ui::GraphText
