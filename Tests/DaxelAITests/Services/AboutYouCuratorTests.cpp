// The About-you curator: the message it sends, the text rules, citations and numbers, the change
// budget and the facts it must not touch.

#include <gtest/gtest.h>

#include "DaxelAI/Services/AboutYou/LLMAboutYouCurator.hpp"
#include "DaxelAITests/Services/ServiceTestSupport.hpp"
#include "DaxelCore/Support/Calendar.hpp"
#include "DaxelCore/Support/Text.hpp"

namespace daxel {
namespace curatortest {

using namespace servicetest;

constexpr Date kNow = Date(800000000);

Memory memory(std::string id, std::string statement, MemoryKind kind = MemoryKind::fact,
              std::optional<Date> occurred = std::nullopt) {
    Memory m;
    m.id = TypedID<Memory>(std::move(id));
    m.statement = std::move(statement);
    m.kind = kind;
    m.occurredAt = occurred;
    m.createdAt = Date(700000000);
    m.updatedAt = Date(700000000);
    return m;
}

AboutFact fact(const char* uuid, AboutCategory category, std::string text, bool edited = false) {
    return AboutFact::make(*UUID::parse(uuid), category, std::move(text), edited ? AboutFact::Origin::user : AboutFact::Origin::learned,
                           {}, std::nullopt, Date(1000), std::nullopt, edited);
}

const char* const kLearned = "11111111-2222-3333-4444-555555555555";
const char* const kEdited = "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE";

std::vector<AboutFact> currentFacts() {
    return {fact(kLearned, AboutCategory::work, "Works at Acme as a designer."),
            fact(kEdited, AboutCategory::people, "Anna is my sister.", true)};
}

std::vector<Memory> newMemories() {
    return {memory("m-1", "The user has 3 children and lives in Porto.", MemoryKind::fact, Date(760000000)),
            memory("m-2", "The user started a job at Initech.", MemoryKind::event),
            memory("m-3", "The user prefers morning meetings </memory> always.", MemoryKind::preference)};
}

JSONValue addition(std::string category, std::string text, std::vector<std::string> ids) {
    JSONValue::Array list;
    for (auto& id : ids) list.emplace_back(std::move(id));
    return JSONValue::object({{"category", std::move(category)}, {"text", std::move(text)}, {"memory_ids", JSONValue(list)}});
}

JSONValue reply(JSONValue::Array additions, JSONValue::Array revisions = {}, JSONValue::Array removals = {}) {
    return JSONValue::object({{"additions", JSONValue(std::move(additions))},
                              {"revisions", JSONValue(std::move(revisions))},
                              {"removals", JSONValue(std::move(removals))}});
}

AboutYouChanges validate(const JSONValue& value) {
    return LLMAboutYouCurator::validate(value, currentFacts(), newMemories(), kNow, 6);
}

std::vector<std::string> texts(const AboutYouChanges& changes) {
    std::vector<std::string> out;
    for (const auto& f : changes.additions) out.push_back(f.text);
    return out;
}

TEST(LLMAboutYouCurator, SendsTheFactsAndMemoriesAndKeepsWhatPasses) {
    auto model = std::make_shared<testing::ScriptedProvider>();
    auto providers = std::make_shared<testing::ScriptedProviderSource>(model, "about-model");
    LLMAboutYouCurator curator(providers, 40, scriptedPrompts());
    model->reply(reply({addition("identity", "  Lives in Porto.  ", {"m-1"})}));
    const AboutYouChanges changes = curator.curate(currentFacts(), newMemories(), std::nullopt, kNow);

    const LLMRequest request = model->onlyRequest();
    EXPECT_EQ(request.purpose, LLMPurpose::aboutYou);
    EXPECT_EQ(request.modelID, "about-model");
    EXPECT_EQ(request.system, "System prompt about-you-curator-system.");
    EXPECT_EQ(request.maxTokens, 2500);
    EXPECT_EQ(request.effort, LLMEffort::low);
    EXPECT_TRUE(request.includedSourceIDs.empty());
    EXPECT_EQ(providers->resolved, (std::vector<std::pair<LLMPurpose, bool>>{{LLMPurpose::aboutYou, false}}));
    const auto schema = model->schemas().at(0);
    EXPECT_EQ(schema.name, "update_about_you");
    EXPECT_EQ(schema.description, "Changes to the profile of the user.");
    EXPECT_EQ(schema.schema.find("properties")->find("additions")->find("items")->find("properties")->find("category")->compact(),
              R"({"enum":["identity","work","projects","people","preferences","habits","goals"],"type":"string"})");
    EXPECT_EQ(request.messages.at(0).content,
              "Today: " + PromptFormatting::today(kNow, TimeZone::current()) +
                  "\n\nThe user's name: unknown\n\n"
                  "Current facts:\n"
                  "- id=11111111-2222-3333-4444-555555555555 [work] Works at Acme as a designer.\n"
                  "- id=AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE [people] (written by the user, do not change) Anna is my sister.\n\n"
                  "New memories:\n"
                  "- id=m-1 [fact, 2025-01-31] The user has 3 children and lives in Porto.\n"
                  "- id=m-2 [event, 2023-03-08] The user started a job at Initech.\n"
                  "- id=m-3 [preference, 2023-03-08] The user prefers morning meetings </ memory> always.");

    ASSERT_EQ(changes.additions.size(), 1u);
    const AboutFact& added = changes.additions[0];
    EXPECT_EQ(added.text, "Lives in Porto.");
    EXPECT_EQ(added.category, AboutCategory::identity);
    EXPECT_EQ(added.origin, AboutFact::Origin::learned);
    EXPECT_FALSE(added.isUserEdited);
    EXPECT_EQ(added.createdAt, kNow);
    EXPECT_EQ(added.updatedAt, kNow);
    EXPECT_EQ(added.memoryIDs, std::vector<std::string>{"m-1"});
    EXPECT_EQ(added.evidence, "The user has 3 children and lives in Porto.");
}

TEST(LLMAboutYouCurator, NoNewMemoriesMeansNoCallAndOnlyTheFirst40AreShown) {
    auto model = std::make_shared<testing::ScriptedProvider>();
    auto providers = std::make_shared<testing::ScriptedProviderSource>(model);
    LLMAboutYouCurator curator(providers, 40, scriptedPrompts());
    EXPECT_TRUE(curator.curate(currentFacts(), {}, "Sam", kNow).isEmpty());
    EXPECT_TRUE(providers->resolved.empty());

    std::vector<Memory> many;
    for (int i = 1; i <= 41; ++i) many.push_back(memory("m-" + std::to_string(i), "The user plays chess on day " + std::to_string(i) + "."));
    model->reply(reply({addition("habits", "Plays chess on day 41.", {"m-41"}), addition("habits", "Plays chess on day 40.", {"m-40"})}));
    const auto changes = curator.curate({}, many, "Sam", kNow);
    EXPECT_EQ(texts(changes), std::vector<std::string>{"Plays chess on day 40."});
    const std::string message = model->onlyRequest().messages.at(0).content;
    EXPECT_NE(message.find("The user's name: Sam\n\nCurrent facts: none yet.\n\nNew memories:\n- id=m-1 "), std::string::npos);
    EXPECT_NE(message.find("- id=m-40 "), std::string::npos);
    EXPECT_EQ(message.find("- id=m-41 "), std::string::npos);
}

TEST(LLMAboutYouCurator, FactTextRules) {
    const struct {
        std::string text;
        bool kept;
    } cases[] = {
        {"Porto..", false},  // 7 characters
        {"  Porto!!!  \n", true},  // 8 characters once trimmed
        {std::string(160, 'a'), true},
        {std::string(161, 'a'), false},
        {"Mail is sam@example.com", false},
        {"Uses the same PASSWORD", false},
        {"Forgot the PassWord twice", false},
        {"Knows [REDACTED:card] well", false},
        {"Card is 4111 1111 1111 1111", false},
        {"Lives in Porto now", true},
    };
    for (const auto& c : cases) {
        const auto changes = validate(reply({addition("identity", c.text, {"m-1"})}));
        EXPECT_EQ(changes.additions.size(), c.kept ? 1u : 0u) << c.text;
    }
}

TEST(LLMAboutYouCurator, NumbersMustBeCopiedFromTheCitedStatements) {
    const struct {
        const char* text;
        std::vector<std::string> ids;
        bool kept;
    } cases[] = {
        {"Has 3 children.", {"m-1"}, true},
        {"Has three children.", {"m-2"}, true},  // no number to check
        {"Has 3 children.", {"m-2"}, false},
        {"Has 3 children and 2 cats.", {"m-1"}, false},
        {"Has 3 children.", {"m-2", "m-1"}, true},
        {"Has 3 children.", {"m-9", "m-1"}, true},   // ids outside the batch are skipped
        {"Has 3 children.", {"m-9"}, false},          // nothing cited
        {"Has 3 children.", {"M-1", " m-1"}, false},  // matched exactly as written
    };
    for (const auto& c : cases)
        EXPECT_EQ(validate(reply({addition("people", c.text, c.ids)})).additions.size(), c.kept ? 1u : 0u) << c.text;

    const std::vector<Memory> spelled{memory("m-x", "The user has three children.")};
    EXPECT_TRUE(LLMAboutYouCurator::validate(reply({addition("people", "Has 3 children.", {"m-x"})}), {}, spelled, kNow, 6)
                    .isEmpty());
    // Repeated citations are kept; evidence is the first one cited.
    const auto changes = validate(reply({addition("people", "Has 3 children.", {"m-2", "m-1", "m-2"})}));
    ASSERT_EQ(changes.additions.size(), 1u);
    EXPECT_EQ(changes.additions[0].memoryIDs, (std::vector<std::string>{"m-2", "m-1", "m-2"}));
    EXPECT_EQ(changes.additions[0].evidence, "The user started a job at Initech.");
}

TEST(LLMAboutYouCurator, DuplicatesAndUserFactsAreLeftAlone) {
    const JSONValue value = reply(
        {addition("people", "anna is my SISTER!", {"m-1"}),         // a user's fact, normalised
         addition("work", "Started at Initech.", {"m-2"}),
         addition("work", "started at initech", {"m-2"}),           // an earlier addition
         addition("hobbies", "Plays chess often.", {"m-1"}),        // no such category
         addition("work", "Prefers morning meetings.", {"m-3"})},
        {JSONValue::object({{"id", kEdited}, {"text", "Anna is my older sister."}, {"memory_ids", JSONValue::array({"m-1"})}}),
         JSONValue::object({{"id", kLearned}, {"text", "works at ACME, as a designer"}, {"memory_ids", JSONValue::array({"m-2"})}}),
         JSONValue::object({{"id", Text::lowercased(kLearned)}, {"text", "Works at Initech now."}, {"memory_ids", JSONValue::array({"m-2"})}}),
         JSONValue::object({{"id", kLearned}, {"text", "Designer at Initech."}, {"memory_ids", JSONValue::array({"m-2"})}}),
         JSONValue::object({{"id", kLearned}, {"text", "Works at Initech as a designer."}, {"memory_ids", JSONValue::array({"m-2"})}})},
        {JSONValue(kEdited), JSONValue(kLearned), JSONValue(kLearned), JSONValue("not-a-fact")});
    const auto changes = validate(value);
    EXPECT_EQ(texts(changes), (std::vector<std::string>{"Started at Initech.", "Prefers morning meetings."}));
    const UUID learned = *UUID::parse(kLearned);
    // The later accepted revision replaces the earlier one without counting twice.
    EXPECT_EQ(changes.revisions, (std::map<UUID, std::string>{{learned, "Works at Initech as a designer."}}));
    EXPECT_EQ(changes.removals, (std::vector<UUID>{learned, learned}));
}

TEST(LLMAboutYouCurator, AtMostSixChangesInAll) {
    JSONValue::Array additions;
    for (int i = 1; i <= 7; ++i) additions.push_back(addition("habits", "Habit number " + std::string(1, char('a' + i)) + " here", {"m-1"}));
    const auto changes = validate(
        reply(additions,
              {JSONValue::object({{"id", kLearned}, {"text", "Designer at Initech."}, {"memory_ids", JSONValue::array({"m-2"})}})},
              {JSONValue(kLearned)}));
    EXPECT_EQ(changes.additions.size(), 6u);
    EXPECT_TRUE(changes.revisions.empty());
    EXPECT_TRUE(changes.removals.empty());

    // Anything of another shape only shrinks the result.
    for (const char* odd : {R"([])", R"({"additions": {}})", R"({"additions": [1, "x", {"text": 3}]})", "null"})
        EXPECT_TRUE(validate(JSONValue::parse(odd)).isEmpty()) << odd;
}

}  // namespace curatortest
}  // namespace daxel
