#include <gtest/gtest.h>

#include "DaxelRetrieval/Query/AppMentionParser.hpp"
#include "DaxelRetrieval/Query/IntentClassifier.hpp"

namespace daxel {
namespace {

std::vector<std::string> words(const char* text) {
    std::vector<std::string> out;
    for (const auto& token : TextTokenizer::tokenize(text)) out.push_back(token.normalized);
    return out;
}

TEST(IntentClassifier, FirstRuleThatFiresDecides) {
    struct Case {
        const char* question;
        bool hasPerson;
        QueryIntent intent;
    } cases[] = {
        {"who's Dana", false, QueryIntent::personProfile},
        {"who is Dana", true, QueryIntent::personProfile},
        {"who was in the standup", false, QueryIntent::personProfile},  // outranks every cue
        {"tell me about Dana", true, QueryIntent::personProfile},
        {"tell me about Dana", false, QueryIntent::recall},
        {"what does Dana works on", true, QueryIntent::personProfile},
        {"what did we decide about pricing", false, QueryIntent::decisionLookup},
        {"did we go with the blue logo", false, QueryIntent::decisionLookup},
        {"what did I promise to decide", false, QueryIntent::commitmentLookup},
        {"open action items", false, QueryIntent::commitmentLookup},
        {"what was I supposed to send", false, QueryIntent::commitmentLookup},
        {"things to do this week", false, QueryIntent::commitmentLookup},
        {"notes from my 1:1 with Dana", true, QueryIntent::meetingSummary},
        {"our one on one", false, QueryIntent::meetingSummary},
        {"what was I doing yesterday", false, QueryIntent::whatWasIDoing},
        {"what was I doing in the standup", false, QueryIntent::meetingSummary},
        {"where was I this morning", false, QueryIntent::whatWasIDoing},
        {"what am I working on", false, QueryIntent::whatWasIDoing},
        {"who am I working on this with", false, QueryIntent::recall},
        {"what is Dana working on", true, QueryIntent::recall},
        {"what did i do today", false, QueryIntent::whatWasIDoing},
        {"what did i dot", false, QueryIntent::recall},  // " what did i do " needs the whole word
        {"", false, QueryIntent::recall},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        EXPECT_EQ(IntentClassifier::classify(words(c.question), c.hasPerson), c.intent);
    }
}

TEST(IntentClassifier, KindsEachIntentAsksFor) {
    using MK = MemoryKind;
    using NK = NodeKind;
    EXPECT_EQ(memoryKinds(QueryIntent::recall), std::nullopt);
    EXPECT_EQ(nodeKinds(QueryIntent::recall), std::nullopt);
    EXPECT_EQ(memoryKinds(QueryIntent::decisionLookup), (std::set{MK::decision}));
    EXPECT_EQ(nodeKinds(QueryIntent::commitmentLookup), (std::set{NK::commitment}));
    EXPECT_EQ(memoryKinds(QueryIntent::whatWasIDoing), (std::set{MK::event, MK::observation}));
    EXPECT_EQ(nodeKinds(QueryIntent::whatWasIDoing), std::nullopt);
    EXPECT_EQ(memoryKinds(QueryIntent::personProfile), std::nullopt);
    EXPECT_EQ(nodeKinds(QueryIntent::personProfile), (std::set{NK::person}));
    EXPECT_EQ(memoryKinds(QueryIntent::meetingSummary), (std::set{MK::event, MK::summary, MK::decision, MK::commitment}));
    EXPECT_EQ(nodeKinds(QueryIntent::meetingSummary), (std::set{NK::event, NK::conversation}));
    EXPECT_EQ(*encodeToJSON(QueryIntent::whatWasIDoing).stringValue(), "what_was_i_doing");
}

TEST(AppMentionParser, NamesAfterAPrepositionThatEndTheirPhrase) {
    struct Case {
        const char* question;
        std::vector<AppMention> mentions;
    } cases[] = {
        {"notes from slack yesterday", {{"slack", {2, 3}}}},
        {"in visual studio code", {{"code", {1, 4}}}},
        {"in vs code", {{"code", {1, 3}}}},
        {"on the apple mail on monday", {{"mail", {2, 4}}}},
        {"in the notes app", {}},
        {"in the notes", {{"notes", {2, 3}}}},
        {"ideas in", {}},
        {"ideas in the", {}},
        {"with slack", {}},
        {"from imessage and in zoom", {{"messages", {1, 2}}, {"zoom", {4, 5}}}},
        {"in slack in zoom", {{"slack", {1, 2}}, {"zoom", {3, 4}}}},
        {"using chrome last week", {{"chrome", {1, 2}}}},
        {"via github in march", {{"github", {1, 2}}}},
        {"in google chrome", {{"chrome", {1, 3}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        EXPECT_EQ(AppMentionParser::parse(words(c.question)), c.mentions);
    }
}

}  // namespace
}  // namespace daxel
