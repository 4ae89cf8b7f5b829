#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "DaxelCore/Support/Text.hpp"
#include "DaxelPipeline/Extraction/GroundingValidator.hpp"
#include "DaxelPipelineTests/PipelineTestSupport.hpp"

namespace daxel {
namespace {

using testing::evidence;

SourceRecord source(const std::string& id, const std::string& text, std::optional<std::string> title = std::nullopt,
                    std::optional<std::string> url = std::nullopt) {
    SourceRecord r;
    r.id = TypedID<SourceRecord>(id);
    r.text = text;
    r.windowTitle = std::move(title);
    r.url = std::move(url);
    return r;
}

ExtractedEntity entity(const std::string& ref, NodeKind kind, const std::string& name, std::vector<EvidenceRef> refs,
                       double confidence = 0.8, std::vector<std::string> aliases = {}) {
    ExtractedEntity e;
    e.ref = ref;
    e.kind = kind;
    e.name = name;
    e.aliases = std::move(aliases);
    e.confidence = Confidence(confidence);
    e.evidence = std::move(refs);
    return e;
}

ExtractedRelationship relationship(const std::string& from, const char* kind, const std::string& to,
                                   std::vector<EvidenceRef> refs, double confidence = 0.8) {
    return ExtractedRelationship{from, to, EdgeKind(kind), Confidence(confidence), std::move(refs)};
}

ExtractedMemory memory(const std::string& statement, std::vector<EvidenceRef> refs,
                       std::vector<std::string> subjects = {}, double confidence = 0.8,
                       MemoryLayer layer = MemoryLayer::extracted) {
    ExtractedMemory m;
    m.statement = statement;
    m.kind = MemoryKind::fact;
    m.layer = layer;
    m.subjectRefs = std::move(subjects);
    m.confidence = Confidence(confidence);
    m.evidence = std::move(refs);
    return m;
}

class GroundingValidatorTest : public ::testing::Test {
protected:
    GroundingValidator validator = [] {
        GroundingValidator v;
        for (auto& r : {
                 source("s1", "Jane Smith approved the Atlas budget on Monday. The budget was approved by the board.",
                        "Atlas planning board"),
                 source("s2", "Jane's report is due. Contact jane-smith today.", std::nullopt,
                        "https://example.com/jane-smith"),
                 source("s3", "Meeting notes from the call", std::nullopt, "https://globex.example.com/notes"),
                 source("s4", "\U0001F600 Budget review tomorrow"),
                 source("s5", "Cafe\u0301 Budget review"),
                 source("s6", "Re\u0301sume\u0301 review done"),
             })
            v.sources.emplace(r.id, r);
        v.knownNodeIDs = {TypedID<Node>("known-node")};
        v.retractedStatements = {"Jane Smith approved the Atlas budget"};
        return v;
    }();

    const EvidenceRef janeApproved = evidence("s1", "Jane Smith approved the Atlas budget");
    const EvidenceRef budgetApproved = evidence("s1", "The budget was approved");

    /// The reason the validator gives a lone entity, or none when it is accepted.
    std::optional<RejectionReason> verdict(const ExtractedEntity& e) const {
        ExtractionResult result;
        result.entities = {e};
        const auto out = validator.validate(result);
        return out.rejected.empty() ? std::nullopt : std::optional(out.rejected.front().reason);
    }
};

TEST_F(GroundingValidatorTest, EntityChecks) {
    using R = RejectionReason;
    struct Case {
        const char* label;
        ExtractedEntity entity;
        std::optional<RejectionReason> reason;
    } cases[] = {
        {"grounded person", entity("e", NodeKind::person, "Jane Smith", {janeApproved}), std::nullopt},
        {"outside the batch", entity("e", NodeKind::person, "Jane Smith", {evidence("other", "Jane Smith")}),
         R::unknownSource},
        {"no evidence", entity("e", NodeKind::person, "Jane Smith", {}), R::ungrounded},
        {"absent excerpt", entity("e", NodeKind::person, "Jane Smith", {evidence("s1", std::nullopt)}), R::ungrounded},
        {"short excerpt", entity("e", NodeKind::person, "Jane Smith", {evidence("s1", "Jane")}), R::ungrounded},
        {"excerpt not in the record", entity("e", NodeKind::person, "Jane Smith", {evidence("s1", "Jane Smith left")}),
         R::ungrounded},
        {"empty ref", entity("", NodeKind::person, "Jane Smith", {janeApproved}), R::malformed},
        {"blank name", entity("e", NodeKind::person, " \n ", {janeApproved}), R::malformed},
        {"style profile", entity("e", NodeKind::styleProfile, "Jane Smith", {janeApproved}), R::malformed},
        {"at the floor", entity("e", NodeKind::person, "Jane Smith", {janeApproved}, 0.35), std::nullopt},
        {"below the floor", entity("e", NodeKind::person, "Jane Smith", {janeApproved}, 0.34), R::belowConfidenceFloor},
        {"person named nowhere", entity("e", NodeKind::person, "Approved Budget", {budgetApproved}), R::ungrounded},
        {"topic supported by its words", entity("e", NodeKind::topic, "Approved Budget", {budgetApproved}),
         std::nullopt},
        {"name inside a longer word", entity("e", NodeKind::person, "Ed", {budgetApproved}), R::ungrounded},
        {"name as the start of a longer word", entity("e", NodeKind::person, "Smit", {janeApproved}), R::ungrounded},
        {"name before an apostrophe", entity("e", NodeKind::person, "Jane", {evidence("s2", "Jane's report is due")}),
         std::nullopt},
        {"name only in the address", entity("e", NodeKind::organization, "Globex", {evidence("s3", "Meeting notes")}),
         std::nullopt},
        {"an alias grounds", entity("e", NodeKind::person, "J. S.", {janeApproved}, 0.8, {"Jane Smith"}), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(verdict(c.entity), c.reason) << c.label;
}

TEST_F(GroundingValidatorTest, NamesInScriptsWithoutSpacesGround) {
    validator.sources.emplace(TypedID<SourceRecord>("cjk"), source("cjk", "\u6771\u4EAC\u3067\u4F1A\u8B70\u3092\u3057\u305F"));
    EXPECT_EQ(verdict(entity("e", NodeKind::organization, "\u6771\u4EAC",
                             {evidence("cjk", "\u6771\u4EAC\u3067\u4F1A\u8B70\u3092\u3057\u305F")})),
              std::nullopt);
    EXPECT_FALSE(GroundingValidator::occursAsName("ed", "approved"));
    EXPECT_FALSE(GroundingValidator::occursAsName("ed", "edward"));
    EXPECT_TRUE(GroundingValidator::occursAsName("ed", "approved, ed said"));  // a later occurrence
}

TEST_F(GroundingValidatorTest, LengthLimitsCountCharactersAfterTrimming) {
    const std::string e200 = std::string(199, 'a') + "\u00E9";  // 200 characters, 201 bytes
    ExtractionResult result;
    auto longEntity = [&](const std::string& name) {
        return entity(name, NodeKind::topic, name, {janeApproved});
    };
    result.entities = {longEntity("  " + e200 + "  "), longEntity(e200 + "b")};
    result.relationships = {relationship("known-node", std::string(40, 'K').c_str(), "e", {janeApproved}),
                            relationship("known-node", std::string(41, 'K').c_str(), "e", {janeApproved})};
    const std::string s1000 = "The budget was approved by the board" + std::string(964, '.');
    result.memories = {memory(" " + s1000 + " ", {budgetApproved}), memory(s1000 + ".", {budgetApproved})};
    const auto out = validator.validate(result);
    // The long names are not named in the text, so the first is ungrounded, not malformed.
    ASSERT_EQ(out.rejected.size(), 5u);
    EXPECT_EQ(out.rejected[0].reason, RejectionReason::ungrounded);
    EXPECT_EQ(out.rejected[1].reason, RejectionReason::malformed);
    EXPECT_EQ(out.rejected[2].reason, RejectionReason::danglingReference);  // the 40-character kind passed
    EXPECT_EQ(out.rejected[3].reason, RejectionReason::malformed);
    EXPECT_EQ(out.rejected[4].reason, RejectionReason::malformed);
    ASSERT_EQ(out.memories.size(), 1u);
    EXPECT_EQ(out.memories[0].statement, s1000);
}

TEST_F(GroundingValidatorTest, RepairsNamesAliasesAndEvidence) {
    ExtractionResult result;
    result.entities = {entity("jane", NodeKind::person, "  Jane Smith ",
                              {janeApproved, evidence("s1", "JANE   smith approved the atlas BUDGET", 3, 4),
                               evidence("s1", "atlas planning board"), evidence("s4", "budget REVIEW"),
                               evidence("s5", "budget review"), evidence("s6", "r\u00E9sum\u00E9 review")},
                              0.8, {"   ", " Jane ", "Jane Smith"})};
    const auto out = validator.validate(result);
    ASSERT_EQ(out.entities.size(), 1u) << (out.rejected.empty() ? "" : out.rejected[0].description);
    const ExtractedEntity& accepted = out.entities[0];
    EXPECT_EQ(accepted.name, "Jane Smith");
    EXPECT_EQ(accepted.aliases, (std::vector<std::string>{"Jane", "Jane Smith"}));
    const std::vector<EvidenceRef> expected = {
        evidence("s1", "Jane Smith approved the Atlas budget", 0, 36),  // the repeat collapsed into it
        evidence("s1", "atlas planning board"),                          // only in the title: no offset
        evidence("s4", "budget REVIEW", 3, 13),                          // after an emoji of two units
        evidence("s5", "budget review", 6, 13),                          // after a decomposed accent
        evidence("s6", "r\u00E9sum\u00E9 review", 0, 15),               // decomposed in the text
    };
    EXPECT_EQ(accepted.evidence, expected);
}

TEST_F(GroundingValidatorTest, RelationshipChecks) {
    using R = RejectionReason;
    ExtractionResult base;
    base.entities = {entity("jane", NodeKind::person, "Jane Smith", {janeApproved}),
                     entity("atlas", NodeKind::project, "Atlas", {janeApproved}),
                     entity("ghost", NodeKind::person, "Nobody", {janeApproved})};
    struct Case {
        const char* label;
        ExtractedRelationship relationship;
        std::optional<RejectionReason> reason;
    } cases[] = {
        {"grounded", relationship("jane", "WORKS_ON", "atlas", {janeApproved}), std::nullopt},
        {"to a known node", relationship("jane", "WORKS_ON", "known-node", {budgetApproved}), std::nullopt},
        {"space in the kind", relationship("jane", "WORKS ON", "atlas", {janeApproved}), R::malformed},
        {"hyphen in the kind", relationship("jane", "WORKS-ON", "atlas", {janeApproved}), R::malformed},
        {"empty kind", relationship("jane", "", "atlas", {janeApproved}), R::malformed},
        {"to itself", relationship("jane", "KNOWS", "jane", {janeApproved}), R::malformed},
        {"to a rejected entity", relationship("jane", "KNOWS", "ghost", {janeApproved}), R::danglingReference},
        {"to an unknown ref", relationship("jane", "KNOWS", "nobody", {janeApproved}), R::danglingReference},
        {"below the floor", relationship("jane", "WORKS_ON", "atlas", {janeApproved}, 0.2), R::belowConfidenceFloor},
        {"outside the batch", relationship("jane", "WORKS_ON", "atlas", {evidence("x", "Jane Smith")}),
         R::unknownSource},
        {"endpoint not named near the quote", relationship("jane", "WORKS_ON", "atlas", {evidence("s4", "Budget review")}),
         R::ungrounded},
    };
    for (const auto& c : cases) {
        ExtractionResult result = base;
        result.relationships = {c.relationship};
        const auto out = validator.validate(result);
        ASSERT_EQ(out.rejected.size(), c.reason ? 2u : 1u) << c.label;  // the ghost is always rejected
        if (c.reason) {
            EXPECT_EQ(out.rejected[1].reason, *c.reason) << c.label;
        }
    }
}

TEST_F(GroundingValidatorTest, DuplicateRefBlocksOnlyAfterAnAcceptance) {
    ExtractionResult result;
    result.entities = {entity("a", NodeKind::person, "Nobody", {janeApproved}),
                       entity("a", NodeKind::person, "Jane Smith", {janeApproved}),
                       entity("a", NodeKind::project, "Atlas", {janeApproved})};
    const auto out = validator.validate(result);
    ASSERT_EQ(out.entities.size(), 1u);
    EXPECT_EQ(out.entities[0].name, "Jane Smith");
    ASSERT_EQ(out.rejected.size(), 2u);
    EXPECT_EQ(out.rejected[0].reason, RejectionReason::ungrounded);
    EXPECT_EQ(out.rejected[1].reason, RejectionReason::malformed);
}

TEST_F(GroundingValidatorTest, MemoryChecksAndRepairs) {
    ExtractionResult result;
    result.entities = {entity("jane", NodeKind::person, "Jane Smith", {janeApproved}),
                       entity("board", NodeKind::organization, "Board", {budgetApproved})};
    result.memories = {
        memory("JANE SMITH approved the Atlas budget", {janeApproved}),                     // retracted
        memory("Jane Smith approved the Atlas budget 2 times", {janeApproved}),             // number not in text
        memory("The budget was approved by the board", {budgetApproved}, {"jane", "nobody", "known-node", "board"},
               0.8, MemoryLayer::evidence),
        memory("The board approved the budget", {evidence("s1", "budget was approved by the board")}, {"jane"}),
        memory("Budget review tomorrow", {evidence("s4", "Budget review tomorrow")}, {}, 0.3),
        memory("Budget review tomorrow", {evidence("s4", "Budget review tomorrow")}, {"jane"}),
    };
    const auto out = validator.validate(result);
    ASSERT_EQ(out.rejected.size(), 3u);
    EXPECT_EQ(out.rejected[0].reason, RejectionReason::retractedByUser);
    EXPECT_EQ(out.rejected[1].reason, RejectionReason::ungrounded);
    EXPECT_EQ(out.rejected[2].reason, RejectionReason::belowConfidenceFloor);
    ASSERT_EQ(out.memories.size(), 3u);
    // Jane is named near the first memory's quote, so she stays; the unknown ref drops.
    EXPECT_EQ(out.memories[0].subjectRefs, (std::vector<std::string>{"jane", "known-node", "board"}));
    EXPECT_EQ(out.memories[0].layer, MemoryLayer::extracted);
    EXPECT_EQ(out.memories[0].evidence, (std::vector<EvidenceRef>{evidence("s1", "The budget was approved", 48, 23)}));
    EXPECT_EQ(out.memories[1].subjectRefs, (std::vector<std::string>{"jane"}));
    // Jane is not named near the last memory's quote: accepted without subjects.
    EXPECT_TRUE(out.memories[2].subjectRefs.empty());
}

TEST_F(GroundingValidatorTest, ChangedNumberIsNotARetraction) {
    validator.retractedStatements = {"The budget was approved by 3 people"};
    validator.sources.emplace(TypedID<SourceRecord>("n"), source("n", "The budget was approved by 4 people."));
    ExtractionResult result;
    result.memories = {memory("The budget was approved by 4 people", {evidence("n", "approved by 4 people")}),
                       memory("the budget was APPROVED by 3 people", {evidence("n", "approved by 4 people")})};
    const auto out = validator.validate(result);
    ASSERT_EQ(out.memories.size(), 1u);
    ASSERT_EQ(out.rejected.size(), 1u);
    EXPECT_EQ(out.rejected[0].reason, RejectionReason::retractedByUser);
}

TEST_F(GroundingValidatorTest, RejectionsListEntitiesThenRelationshipsThenMemoriesWithTheirDescriptions) {
    ExtractionResult result;
    result.memories = {memory("  " + std::string(100, 'x') + " ", {})};
    result.relationships = {relationship("a", "WORKS_ON", "b", {janeApproved})};
    result.entities = {entity("e", NodeKind::styleProfile, "  Jane ", {janeApproved})};
    const auto out = validator.validate(result);
    const std::vector<RejectedCandidate> expected = {
        {"entity style_profile \"  Jane \"", RejectionReason::malformed},
        {"relationship a WORKS_ON b", RejectionReason::danglingReference},
        {"memory \"" + std::string(80, 'x') + "\"", RejectionReason::ungrounded},
    };
    EXPECT_EQ(out.rejected, expected);
    EXPECT_EQ(validator.validate(ExtractionResult{}), ValidatedExtraction{});
}

}  // namespace
}  // namespace daxel
