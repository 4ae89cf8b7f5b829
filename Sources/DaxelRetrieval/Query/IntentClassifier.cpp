#include "DaxelRetrieval/Query/IntentClassifier.hpp"

#include <algorithm>
#include <string_view>

namespace daxel {

std::optional<std::set<MemoryKind>> memoryKinds(QueryIntent intent) {
    switch (intent) {
        case QueryIntent::recall:
        case QueryIntent::personProfile: return std::nullopt;
        case QueryIntent::decisionLookup: return std::set{MemoryKind::decision};
        case QueryIntent::commitmentLookup: return std::set{MemoryKind::commitment};
        case QueryIntent::whatWasIDoing: return std::set{MemoryKind::event, MemoryKind::observation};
        case QueryIntent::meetingSummary:
            return std::set{MemoryKind::event, MemoryKind::summary, MemoryKind::decision, MemoryKind::commitment};
    }
    return std::nullopt;
}

std::optional<std::set<NodeKind>> nodeKinds(QueryIntent intent) {
    switch (intent) {
        case QueryIntent::recall:
        case QueryIntent::whatWasIDoing: return std::nullopt;
        case QueryIntent::decisionLookup: return std::set{NodeKind::decision};
        case QueryIntent::commitmentLookup: return std::set{NodeKind::commitment};
        case QueryIntent::personProfile: return std::set{NodeKind::person};
        case QueryIntent::meetingSummary: return std::set{NodeKind::event, NodeKind::conversation};
    }
    return std::nullopt;
}

namespace IntentClassifier {

const std::unordered_set<std::string>& decisionCues() {
    static const std::unordered_set<std::string> words{
        "decide",   "decided", "decides", "decision", "decisions", "agreed",   "agree",
        "agreement", "chose",  "choose",  "chosen",   "settled",   "conclude", "concluded",
        "conclusion", "picked", "resolved", "outcome", "verdict"};
    return words;
}

const std::unordered_set<std::string>& commitmentCues() {
    static const std::unordered_set<std::string> words{
        "promise",  "promised", "promises", "commit",   "committed",  "commitment",  "commitments",
        "owe",      "owed",     "todo",     "todos",    "deadline",   "deadlines",   "deliver",
        "due",      "pending",  "obligation", "obligations", "assigned", "followup"};
    return words;
}

const std::unordered_set<std::string>& commitmentStateWords() {
    static const std::unordered_set<std::string> words{"open",      "outstanding", "unfinished", "remaining",
                                                       "unresolved", "upcoming",   "incomplete", "overdue"};
    return words;
}

const std::unordered_set<std::string>& meetingCues() {
    static const std::unordered_set<std::string> words{"meeting", "meetings", "call",  "calls", "sync",
                                                       "standup", "huddle",   "interview", "retro",
                                                       "retrospective", "kickoff", "1on1", "catchup"};
    return words;
}

const std::unordered_set<std::string>& firstPerson() {
    static const std::unordered_set<std::string> words{"i", "me", "my", "we", "our"};
    return words;
}

namespace {

bool sharesWord(const std::unordered_set<std::string>& set, const std::unordered_set<std::string>& cues) {
    return std::any_of(set.begin(), set.end(), [&](const std::string& w) { return cues.contains(w); });
}

bool containsAny(const std::string& phrase, std::initializer_list<std::string_view> texts) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](std::string_view t) { return phrase.find(t) != std::string::npos; });
}

bool isWhatWasIDoing(const std::string& phrase, const std::unordered_set<std::string>& set) {
    if (containsAny(phrase, {" what was i doing", " what was i working", " what were we working", " what did i do ",
                             " what did i work ", " what have i been ", " what i was doing", " what i was working",
                             " where was i ", " what was i up to", " what was i reading", " what was i looking"}))
        return true;
    return phrase.find(" working on ") != std::string::npos && sharesWord(set, firstPerson()) &&
           phrase.find(" who ") == std::string::npos;
}

}  // namespace

QueryIntent classify(const std::vector<std::string>& tokens, bool hasPersonMention) {
    const std::unordered_set<std::string> set(tokens.begin(), tokens.end());
    // Every word has a space on each side, so a contained text matches whole words (a text
    // without a closing space may end inside a word).
    std::string phrase = " ";
    for (const std::string& token : tokens) phrase += token + " ";
    if (tokens.empty()) phrase = "  ";

    if (containsAny(phrase, {" who is ", " who s ", " who was "})) return QueryIntent::personProfile;
    if (containsAny(phrase, {" follow up ", " action item", " said i would ", " supposed to ", " get back to ",
                             " to do "}) ||
        sharesWord(set, commitmentCues()))
        return QueryIntent::commitmentLookup;
    if (sharesWord(set, decisionCues()) || containsAny(phrase, {" go with ", " went with "}))
        return QueryIntent::decisionLookup;
    if (sharesWord(set, meetingCues()) || containsAny(phrase, {" one on one ", " 1 1 "}))
        return QueryIntent::meetingSummary;
    if (isWhatWasIDoing(phrase, set)) return QueryIntent::whatWasIDoing;
    if (!hasPersonMention) return QueryIntent::recall;
    if (containsAny(phrase, {" tell me about ", " know about ", " profile ", " works on "}))
        return QueryIntent::personProfile;
    return QueryIntent::recall;
}

}  // namespace IntentClassifier

}  // namespace daxel
