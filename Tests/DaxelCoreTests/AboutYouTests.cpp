#include <gtest/gtest.h>

#include "DaxelCore/AboutYou/AboutYouFacts.hpp"
#include "RecordCodingCheck.hpp"

namespace daxel {
namespace {

using Origin = AboutFact::Origin;

TEST(AboutFact, NormalizedAndCleanedTexts) {
    struct Case {
        const char* text;
        const char* normalized;
    } cases[] = {
        {"  Works at ACME, Inc.  ", "works at acme inc"},
        {"Café—au-lait 2x!", "café au lait 2x"},
        {"Cafe\xCC\x81 time", "cafe\xCC\x81 time"},  // a combining accent stays with its letter
        {"...!?", ""},
        {"Line\none\ttwo", "line one two"},
        {"ΣΟΦΙΑ ist Ärztin", "σοφια ist ärztin"},
    };
    for (const auto& c : cases) EXPECT_EQ(AboutFact::normalized(c.text), c.normalized) << c.text;

    EXPECT_EQ(AboutFact::cleaned(" \n Loves tea \n"), "Loves tea");
    EXPECT_EQ(AboutFact::cleaned("two\nlines"), "two lines");
    EXPECT_EQ(AboutFact::cleaned(std::string(300, 'a')), std::string(240, 'a'));
    std::string flags;
    for (int i = 0; i < 250; ++i) flags += "\U0001F1E9\U0001F1EA";
    EXPECT_EQ(AboutFact::cleaned(flags), flags.substr(0, 240 * 8));
}

TEST(AboutFact, StoredForm) {
    const UUID id = *UUID::parse("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    AboutFact fact = AboutFact::make(id, AboutCategory::work, "Works on billing", Origin::learned, {"m-1"},
                                     "Ann said so", Date(10), std::nullopt, false);
    EXPECT_EQ(fact.updatedAt, Date(10));
    testing::checkRecordCoding(
        fact,
        R"({"category":"work","createdAt":10,"evidence":"Ann said so","id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",)"
        R"("isUserEdited":false,"memoryIDs":["m-1"],"origin":"learned","text":"Works on billing","updatedAt":10})",
        {"evidence"});
    testing::checkRecordCoding(AboutYouSettings{true, false}, R"({"agentUses":false,"learns":true})");
    EXPECT_EQ(parseEnum<AboutCategory>("Work"), std::nullopt);
    EXPECT_EQ(title(AboutCategory::identity), "You");
    EXPECT_EQ(symbolName(AboutCategory::people), "person.2");
}

class AboutYouFactsTest : public ::testing::Test {
protected:
    AboutYouFacts store;
    Date now{1000};

    AboutFact learned(const std::string& text, std::vector<std::string> memories = {}) {
        auto r = store.add(AboutCategory::preferences, text, Origin::learned, memories, std::nullopt, now);
        EXPECT_TRUE(r.fact) << text;
        return *r.fact;
    }
    void fillTo(size_t count) {
        for (size_t i = store.facts.size(); i < count; ++i) learned("Fact number " + std::to_string(i));
    }
};

TEST_F(AboutYouFactsTest, SameFactIsStoredOnce) {
    const AboutFact tea = learned("Loves tea", {"m1"});
    EXPECT_TRUE(tea.isUserEdited == false && tea.origin == Origin::learned && tea.createdAt == now);
    auto again = store.add(AboutCategory::habits, "loves TEA.", Origin::learned, {"m2"}, std::nullopt, now.adding(5));
    EXPECT_EQ(again.fact, tea);
    EXPECT_FALSE(again.changed);
    EXPECT_EQ(store.facts.size(), 1u);
    EXPECT_EQ(store.reviewed, (std::set<std::string>{"m1"}));
    for (const char* refused : {" \n\t ", "!!!"})
        EXPECT_FALSE(store.add(AboutCategory::work, refused, Origin::user, {}, std::nullopt, now).fact) << refused;
    const auto user = store.add(AboutCategory::work, "  Runs\non Mondays ", Origin::user, {}, std::nullopt, now);
    ASSERT_TRUE(user.fact);
    EXPECT_EQ(user.fact->text, "Runs on Mondays");
    EXPECT_TRUE(user.fact->isUserEdited);
}

TEST_F(AboutYouFactsTest, DeletionLeavesATombstoneThatOnlyTheUserLifts) {
    const AboutFact tea = learned("Loves tea");
    const AboutFact coffee = learned("Hates coffee");
    EXPECT_TRUE(store.remove(tea.id));
    EXPECT_FALSE(store.remove(tea.id));
    EXPECT_EQ(store.deleted, (std::set<std::string>{"loves tea"}));
    EXPECT_FALSE(store.add(AboutCategory::habits, "loves tea!", Origin::learned, {}, std::nullopt, now).fact);

    AboutYouChanges revive;
    revive.revisions[coffee.id] = "Loves tea";
    revive.additions.push_back(AboutFact{.text = "LOVES tea"});
    store.apply(revive, now.adding(10));
    ASSERT_EQ(store.facts.size(), 1u);
    EXPECT_EQ(store.facts[0].text, "Hates coffee");
    EXPECT_EQ(store.lastLearnedAt, now.adding(10));

    auto typed = store.add(AboutCategory::habits, "Loves tea", Origin::user, {}, std::nullopt, now);
    ASSERT_TRUE(typed.fact);
    EXPECT_TRUE(typed.changed);
    EXPECT_TRUE(store.deleted.empty());
}

TEST_F(AboutYouFactsTest, AnIdRepeatedInTheFileGoesWhole) {
    // A file edited by hand may hold one id twice: deleting it, or a learning removal of a
    // learned fact, takes every fact under it; a user-edited first fact keeps them all.
    const AboutFact tea = learned("Loves tea");
    AboutFact copy = tea;
    copy.text = "Loves green tea";
    store.facts.push_back(copy);
    EXPECT_TRUE(store.remove(tea.id));
    EXPECT_TRUE(store.facts.empty());

    const AboutFact jazz = learned("Likes jazz");
    copy = jazz;
    copy.text = "Likes free jazz";
    store.facts.push_back(copy);
    AboutYouChanges removal;
    removal.removals = {jazz.id};
    store.facts[0].isUserEdited = true;
    store.apply(removal, now);
    EXPECT_EQ(store.facts.size(), 2u);
    store.facts[0].isUserEdited = false;
    store.apply(removal, now);
    EXPECT_TRUE(store.facts.empty());
}

TEST_F(AboutYouFactsTest, LearningStopsAtEightyFacts) {
    fillTo(AboutYouFacts::maxFacts);
    EXPECT_FALSE(store.add(AboutCategory::goals, "One more", Origin::learned, {"m"}, std::nullopt, now).fact);
    AboutYouChanges more;
    more.additions.push_back(AboutFact{.category = AboutCategory::goals, .text = "Yet another", .memoryIDs = {"m9"}});
    store.apply(more, now);
    EXPECT_EQ(store.facts.size(), AboutYouFacts::maxFacts);
    EXPECT_FALSE(store.reviewed.contains("m9"));
    EXPECT_TRUE(store.add(AboutCategory::goals, "Typed by hand", Origin::user, {}, std::nullopt, now).fact);
    EXPECT_EQ(store.facts.size(), AboutYouFacts::maxFacts + 1);
}

TEST_F(AboutYouFactsTest, LearningNeverTouchesUserEditedFacts) {
    const AboutFact a = learned("Likes jazz");
    const AboutFact b = learned("Likes rock");
    EXPECT_TRUE(store.move(a.id, AboutCategory::habits));
    EXPECT_EQ(store.facts[0].updatedAt, a.updatedAt);
    EXPECT_TRUE(store.facts[0].isUserEdited);

    AboutYouChanges changes;
    changes.removals = {a.id, b.id};
    changes.revisions[a.id] = "Likes blues";
    store.apply(changes, now.adding(1));
    ASSERT_EQ(store.facts.size(), 1u);
    EXPECT_EQ(store.facts[0].text, "Likes jazz");
    EXPECT_TRUE(store.deleted.empty());  // removals by learning leave no tombstone

    EXPECT_FALSE(store.edit(a.id, " \n ", now.adding(2)));
    EXPECT_TRUE(store.edit(a.id, "...", now.adding(3)));  // edit refuses only an empty text
    EXPECT_EQ(store.facts[0].text, "...");
    EXPECT_EQ(store.facts[0].updatedAt, now.adding(3));
    EXPECT_FALSE(store.edit(UUID::make(), "x", now));
    EXPECT_FALSE(store.move(UUID::make(), AboutCategory::work));
}

TEST_F(AboutYouFactsTest, ApplyRevisesAddsAndRecordsTheLearningInstant) {
    const AboutFact a = learned("Works late");
    AboutYouChanges empty;
    EXPECT_TRUE(empty.isEmpty());
    store.apply(empty, now.adding(1));
    EXPECT_EQ(store.lastLearnedAt, now.adding(1));

    AboutYouChanges changes;
    changes.revisions[a.id] = "  Works late on Fridays\n";
    changes.additions = {AboutFact{.category = AboutCategory::work, .text = "Leads the billing team",
                                   .memoryIDs = {"m5"}, .evidence = "Ann: you lead billing"},
                         AboutFact{.text = "works late on fridays"}};
    store.apply(changes, now.adding(2));
    ASSERT_EQ(store.facts.size(), 2u);
    EXPECT_EQ(store.facts[0].text, "Works late on Fridays");
    EXPECT_EQ(store.facts[0].updatedAt, now.adding(2));
    EXPECT_EQ(store.facts[1].origin, Origin::learned);
    EXPECT_EQ(store.facts[1].evidence, "Ann: you lead billing");
    EXPECT_TRUE(store.reviewed.contains("m5"));

    EXPECT_FALSE(store.markReviewed({"m5"}));
    EXPECT_TRUE(store.markReviewed({"m5", "m6"}));
    store.wipe();
    EXPECT_EQ(store, AboutYouFacts{});
}

TEST_F(AboutYouFactsTest, ListingIsByCategoryThenAge) {
    auto add = [&](AboutCategory c, const char* text, double at) {
        return *store.add(c, text, Origin::user, {}, std::nullopt, Date(at)).fact;
    };
    const auto workOld = add(AboutCategory::work, "Old work fact", 10);
    const auto identityNew = add(AboutCategory::identity, "Identity fact", 500);
    const auto workNew = add(AboutCategory::work, "New work fact", 20);
    const auto goal = add(AboutCategory::goals, "Run a marathon", 1);
    const auto listed = store.listing();
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0].id, identityNew.id);
    EXPECT_EQ(listed[1].id, workOld.id);
    EXPECT_EQ(listed[2].id, workNew.id);
    EXPECT_EQ(listed[3].id, goal.id);
}

}  // namespace
}  // namespace daxel
