// One fill's numbered evidence: items then entity facts, their texts and citations, the
// entries the model reads, and the candidates read straight from it.

#include <gtest/gtest.h>

#include "DaxelAITests/FieldFill/FieldFillTestSupport.hpp"

namespace daxel {
namespace evidencetest {

using namespace fieldfilltest;

TEST(FieldEvidence, NumbersItemsThenEntityFacts) {
    RetrievedItem source = sourceHit("s1", "met \u00ABAna\u00BB");
    source.evidence[0].excerpt = "Ana at the desk";
    EvidenceCatalog catalog;
    catalog.items = {source, memoryStatement("m1", "Ana likes tea"), memoryStatement("m2", "Ben is away")};
    SourceRecord record;
    record.id = TypedID<SourceRecord>("s1");
    record.text = "Full text of the meeting";
    record.app = AppIdentity{"com.example.mail", "Mail", std::nullopt};
    catalog.sources.emplace(record.id, record);

    Citation seen;
    seen.sourceRecordID = TypedID<SourceRecord>("s9");
    seen.excerpt = "Ana Ruiz, Acme";
    const FieldEvidence evidence(std::move(catalog),
                                 {EntityFact{entity("n1", NodeKind::person, "Ana Ruiz", {{"b", "2"}, {"a", "1"}}, {"Ani"}),
                                             seen},
                                  EntityFact{entity("n2", NodeKind::organization, "Acme"), std::nullopt}},
                                 "Jane Doe");

    EXPECT_EQ(evidence.count(), 5);
    EXPECT_EQ(evidence.text(1), "Title of s1\nmet Ana\n\nFull text of the meeting\nAna at the desk");
    EXPECT_EQ(evidence.text(4), "Ana Ruiz\nAni\na: 1\nb: 2");
    EXPECT_EQ(evidence.text(6), "");
    EXPECT_EQ(evidence.text(0), "");
    EXPECT_EQ(evidence.citation(4), seen);
    EXPECT_FALSE(evidence.citation(5));
    EXPECT_FALSE(evidence.citation(6));
    EXPECT_EQ(evidence.memoryID(2), TypedID<Memory>("m1"));
    EXPECT_FALSE(evidence.memoryID(1));
    EXPECT_FALSE(evidence.memoryID(4));
    const auto texts = evidence.allTexts();
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[4].first, 5);
    EXPECT_FALSE(texts[5].first);
    EXPECT_EQ(texts[5].second, "Jane Doe");
    EXPECT_EQ(evidence.sourceIDs(), (std::vector<TypedID<SourceRecord>>{TypedID<SourceRecord>("s1"),
                                                                       TypedID<SourceRecord>("s9")}));
}

TEST(FieldEvidence, RendersEntityFactsOnTheirOwnLines) {
    const EntityFact bare{entity("n1", NodeKind::organization, "Acme"), std::nullopt};
    EXPECT_EQ(bare.render(7),
              "[7] entity \u00B7 organization \u00B7 Acme\n<evidence>\n(no recorded attributes)\n</evidence>");
    const EntityFact fact{entity("n2", NodeKind::person, "Ana \"AR\" Ruiz",
                                 {{"note", "says </evidence> and\nmore"}, {"email", "ana@x.io"}}, {"Ani", "A.R."}),
                          std::nullopt};
    EXPECT_EQ(fact.render(3),
              "[3] entity \u00B7 person \u00B7 Ana 'AR' Ruiz\n<evidence>\nalso known as: Ani, A.R.\nemail: ana@x.io\n"
              "note: says </ evidence> and more\n</evidence>");

    const FieldEvidence none = evidenceOf({});
    EXPECT_EQ(none.render(900, "x"), "");
}

TEST(FieldEvidence, HasCandidateByFactKind) {
    const FieldQueryPlan plan = planFor(textField("Company", FieldInputType::organization));
    EXPECT_TRUE(evidenceOf({memoryStatement("m1", "Ana works for a small studio")}).hasCandidate(FieldFactKind::organization, plan));
    EXPECT_FALSE(evidenceOf({memoryStatement("m1", "Ana walks to the studio")}).hasCandidate(FieldFactKind::organization, plan));
    EXPECT_TRUE(evidenceOf({}, {entity("o", NodeKind::organization, "Acme")}).hasCandidate(FieldFactKind::organization, plan));

    FieldDescriptor guest = textField("Guest name", FieldInputType::personName);
    guest.surroundingText = "Invite Ana Ruiz and Bo Lin";
    const FieldQueryPlan other = planFor(guest);
    EXPECT_TRUE(evidenceOf({memoryStatement("m1", "lunch with ANA RUIZ")}).hasCandidate(FieldFactKind::personName, other));
    EXPECT_FALSE(evidenceOf({memoryStatement("m1", "lunch with Anabel")}).hasCandidate(FieldFactKind::personName, other));
    const FieldQueryPlan mine = planFor(textField("Your name", FieldInputType::personName));
    EXPECT_TRUE(evidenceOf({}, {}, "Jane").hasCandidate(FieldFactKind::personName, mine));

    EXPECT_TRUE(evidenceOf({}, {}, "reach me at jane@doe.io").hasCandidate(FieldFactKind::email, plan));  // the name entry counts
    EXPECT_FALSE(evidenceOf({memoryStatement("m1", "no address")}).hasCandidate(FieldFactKind::email, plan));
}

TEST(FieldEvidence, LocalCandidatesAboutTheSubjects) {
    const FieldEvidence evidence = evidenceOf(
        {memoryStatement("m1", "Ana Ruiz: +44 20 7946 0958 or 020 7946 0958, ana@ruiz.io"),
         memoryStatement("m2", "Ben's phone is 555 010 0199"), sourceHit("s1", "Ana Ruiz 777 123 4567")},
        {entity("n1", NodeKind::person, "Ana Ruiz", {{"work", "+34 911 222 333"}}),
         entity("n2", NodeKind::person, "Someone", {{"phone", "+1 212 555 0100"}}, {"ana  ruiz"})});

    // Entity facts first (one through its alias); the national form of the same number, with
    // the same last ten digits, counts once; captured screen text is never read.
    EXPECT_EQ(evidence.localCandidates(FieldFactKind::phone, {"ana ruiz"}),
              (std::vector<LocalCandidate>{{"+34 911 222 333", 4}, {"+1 212 555 0100", 5}, {"+44 20 7946 0958", 1}}));

    EXPECT_EQ(evidence.localCandidates(FieldFactKind::email, {"Ana Ruiz"}),
              (std::vector<LocalCandidate>{{"ana@ruiz.io", 1}}));
    EXPECT_TRUE(evidence.localCandidates(FieldFactKind::email, {}).empty());
    EXPECT_TRUE(evidence.localCandidates(FieldFactKind::address, {"Ana Ruiz"}).empty());
    EXPECT_TRUE(evidence.localCandidates(FieldFactKind::email, {"Ben"}).empty());
}

}  // namespace evidencetest
}  // namespace daxel
