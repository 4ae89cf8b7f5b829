#pragma once
// What kind of question it is, by whole folded words and fixed English cue lists: a general
// recall, decisions, commitments, the user's own activity, a person or a meeting.

#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "DaxelCore/Models/Memory/Memory.hpp"
#include "DaxelCore/Models/Memory/NodeKind.hpp"
#include "DaxelCore/Support/Coding.hpp"

namespace daxel {

enum class QueryIntent { recall, decisionLookup, commitmentLookup, whatWasIDoing, personProfile, meetingSummary };
DAXEL_ENUM(QueryIntent, (recall, "recall"), (decisionLookup, "decision_lookup"),
           (commitmentLookup, "commitment_lookup"), (whatWasIDoing, "what_was_i_doing"),
           (personProfile, "person_profile"), (meetingSummary, "meeting_summary"))

/// The memory kinds an intent asks for; none when it does not narrow by kind.
std::optional<std::set<MemoryKind>> memoryKinds(QueryIntent intent);
/// The node kinds an intent asks for; none when it does not narrow by kind.
std::optional<std::set<NodeKind>> nodeKinds(QueryIntent intent);

namespace IntentClassifier {

const std::unordered_set<std::string>& decisionCues();
const std::unordered_set<std::string>& commitmentCues();
const std::unordered_set<std::string>& meetingCues();
/// Words that, in a question about commitments, only say one is not done yet ("open",
/// "outstanding"); they do not make a question a commitment question by themselves.
const std::unordered_set<std::string>& commitmentStateWords();
const std::unordered_set<std::string>& firstPerson();

/// The intent of a question from its folded words in order; `hasPersonMention` says whether it
/// names someone.
QueryIntent classify(const std::vector<std::string>& tokens, bool hasPersonMention);

}  // namespace IntentClassifier

}  // namespace daxel
