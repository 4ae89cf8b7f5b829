#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DaxelCore/Privacy/EvidenceGrounding.hpp"
#include "SourceRecordFixtures.hpp"

namespace daxel {
namespace {

using testing::sourceRecord;

SourceRecordMap mapOf(std::initializer_list<SourceRecord> records) {
    SourceRecordMap out;
    for (const auto& r : records) out.emplace(r.id, r);
    return out;
}

EvidenceRef quote(const char* id, std::optional<std::string> excerpt) {
    return EvidenceRef{TypedID<SourceRecord>(id), std::move(excerpt)};
}

TEST(EvidenceGrounding, Fold) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {" \t\n \r\n", ""},
        {"  Hello   World  ", "hello world"},
        {"A\x1F B\vC\fD", "a\x1f b c d"},  // the unit separator is no white space
        {"\u201CQuoted\u201D \u2018it\u2019s\u2019 a\u2014b a\u2013b", "\"quoted\" 'it's' a-b a-b"},
        {"wait\u2026 \u2212 non\u2011breaking", "wait\u2026 \u2212 non\u2011breaking"},
        {"Stra\u00DFe \u00C9T\u00C9", "stra\u00DFe \u00E9t\u00E9"},  // lower case keeps ß and accents
        {"a\u00A0b\u3000c\u2028d", "a b c d"},
        {"\u0130stanbul", "i\u0307stanbul"},  // full lower-case mapping of the root locale
    };
    for (const auto& c : cases) EXPECT_EQ(EvidenceGrounding::fold(c.in), c.out) << c.in;
}

TEST(EvidenceGrounding, GroundedReferences) {
    const auto sources = mapOf({
        sourceRecord("plain", std::nullopt, "The QUARTERLY budget was approved on Monday.\nNext:\tthe  hiring plan."),
        sourceRecord("typo", "Budget \u2014 Q3", "She said \u201Cship it\u201D and that\u2019s final \u2013 done."),
        sourceRecord("straight", std::nullopt, "She said \"ship it\" and that's final - done."),
        sourceRecord("titled", "Weekly sync notes", "Agenda: roadmap review and risks"),
        sourceRecord("accent", std::nullopt, "We met at the caf\u00E9 downtown"),
        sourceRecord("decomposed", std::nullopt, "We met at the cafe\u0301 downtown"),
    });
    const struct {
        const char* what;
        EvidenceRef ref;
        bool grounded;
    } cases[] = {
        {"exact words", quote("plain", "budget was approved"), true},
        {"any letter case", quote("plain", "the quarterly BUDGET"), true},
        {"across a line break, a tab and spaces", quote("plain", "on monday. next: the hiring plan."), true},
        {"seven folded characters never count", quote("plain", " \n Monday. "), false},
        {"seven characters in eight bytes", quote("accent", "caf\u00E9 do"), false},
        {"eight characters of which one is accented", quote("accent", "caf\u00E9 dow"), true},
        {"eight folded characters count", quote("plain", "approved"), true},
        {"eight characters that do not occur", quote("plain", "approves"), false},
        {"straight quotes against typographic ones", quote("typo", "said \"ship it\" and that's final - done"), true},
        {"typographic quotes against straight ones", quote("straight", "\u201Cship it\u201D and that\u2019s final \u2014"), true},
        {"only in the title", quote("titled", "weekly sync"), true},
        {"from the end of the title into the text", quote("titled", "sync notes agenda: roadmap"), true},
        {"an accent missing", quote("accent", "at the cafe downtown"), false},
        {"an accent added", quote("plain", "the quart\u00E9rly budget"), false},
        {"canonically equivalent forms", quote("accent", "at the cafe\u0301 downtown"), true},
        {"decomposed text, composed excerpt", quote("decomposed", "at the caf\u00E9 downtown"), true},
        {"a base letter of a decomposed character", quote("decomposed", "met at the cafe"), false},
        {"an unknown record", quote("missing", "budget was approved"), false},
        {"no excerpt", quote("plain", std::nullopt), false},
    };
    for (const auto& c : cases) EXPECT_EQ(EvidenceGrounding::isGrounded(c.ref, sources), c.grounded) << c.what;
    EXPECT_FALSE(EvidenceGrounding::isGrounded(quote("plain", "budget was approved"), {}));
}

TEST(EvidenceGrounding, GroundedListKeepsOrderAndDuplicates) {
    const auto sources = mapOf({sourceRecord("a", std::nullopt, "alpha beta gamma delta"), sourceRecord("b", "Title here", "x")});
    const std::vector<EvidenceRef> refs{quote("b", "title here"), quote("a", "nothing like it"),
                                        quote("a", "beta gamma"), quote("b", "title here"),
                                        EvidenceRef{TypedID<SourceRecord>("a"), "gamma delta", 3, 11}};
    const std::vector<EvidenceRef> expected{refs[0], refs[2], refs[3], refs[4]};
    EXPECT_EQ(EvidenceGrounding::groundedRefs(refs, sources), expected);
    EXPECT_TRUE(EvidenceGrounding::groundedRefs(refs, {}).empty());
    EXPECT_TRUE(EvidenceGrounding::groundedRefs({}, sources).empty());
}

}  // namespace
}  // namespace daxel
