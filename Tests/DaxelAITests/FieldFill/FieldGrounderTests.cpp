// The text primitives of the field fill and the grounding check of a proposed value, one mode
// at a time.

#include <gtest/gtest.h>

#include "DaxelAI/Services/FieldFill/FieldGrounder.hpp"
#include "DaxelAITests/FieldFill/FieldFillTestSupport.hpp"

namespace daxel {
namespace groundertest {

using namespace fieldfilltest;
using Strings = std::vector<std::string>;

TEST(FieldGrounder, WordsFoldCaseDiacriticsWidthAndApostrophes) {
    EXPECT_EQ(FieldGrounder::words("Zoë O\u2019Brien-Núñez"), (Strings{"zoe", "o", "brien", "nunez"}));
    EXPECT_EQ(FieldGrounder::words("\uFF21\uFF43\uFF4D\uFF45 Straße"), (Strings{"acme", "strasse"}));
    EXPECT_EQ(FieldGrounder::words("Cafe\u0301 #42!"), (Strings{"cafe", "42"}));
    EXPECT_TRUE(FieldGrounder::words(" -- ").empty());

    struct Case {
        const char* phrase;
        const char* text;
        bool contained;
    } cases[] = {
        {"Acme Labs.", "They joined ACME LABS, last year", true},
        {"acme", "Acmeco is hiring", false},  // never inside a longer word
        {"O'Brien", "met o\u2019brien today", true},
        {"Jane Doe", "Doe, Jane", false},     // order matters
        {"...", "anything", false},           // a phrase without words
        {"Jos\u00E9", "JOSE", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldGrounder::containsWords(c.phrase, c.text), c.contained) << c.phrase << " in " << c.text;
}

TEST(FieldGrounder, TypedCandidates) {
    struct Case {
        FieldFactKind kind;
        const char* text;
        Strings expected;
    } cases[] = {
        {FieldFactKind::email, "Mail Ana.Ruiz@Example.COM or ben@x.io.", {"Ana.Ruiz@Example.COM", "ben@x.io"}},
        {FieldFactKind::phone, "call 555 0100 or 12 34 56", {"555 0100"}},  // 7 digits kept, 6 dropped
        {FieldFactKind::phone, "+44 20 7946 0958 and 020 7946 0958", {"+44 20 7946 0958", "020 7946 0958"}},
        {FieldFactKind::url, "See WWW.Acme.IO/Team or https://x.dev/a", {"www.acme.io/team", "https://x.dev/a"}},
        {FieldFactKind::postalCode, "SW1A 1AA, sw1a 1aa, 94103-1234 and 560 001",
         {"SW1A 1AA", "94103-1234", "560 001"}},
        {FieldFactKind::address, "Office: 221B Baker Street, London", {"221B Baker Street"}},
        {FieldFactKind::personName, "Jane Doe", {}},
        {FieldFactKind::organization, "Acme Inc", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(FieldGrounder::candidates(c.kind, c.text), c.expected) << c.text;

    EXPECT_EQ(FieldGrounder::urlKey("HTTPS://www.Acme.io//"), "acme.io");
    EXPECT_EQ(FieldGrounder::urlKey("www.www.acme.io"), "acme.io");
    EXPECT_EQ(FieldGrounder::urlKey("///"), "");
}

TEST(FieldGrounder, NumberTokensAndUnsupportedParts) {
    EXPECT_EQ(FieldGrounder::numberTokens("1,250 people, 3,45 and 12,3456"), (Strings{"1250", "3", "45", "12", "3456"}));
    EXPECT_EQ(FieldGrounder::canonicalNumber("0042"), "42");
    EXPECT_EQ(FieldGrounder::canonicalNumber("000"), "0");

    EXPECT_EQ(FieldGrounder::unsupportedNumbers("03/04/2025 at 14:30", "at 14:30", false, false), (Strings{"03", "04"}));
    EXPECT_TRUE(FieldGrounder::unsupportedNumbers("03/04/2025 at 14:30", "at 14:30", true, false).empty());
    EXPECT_TRUE(FieldGrounder::unsupportedNumbers("1,200 seats", "1200 seats", false, false).empty());
    EXPECT_TRUE(FieldGrounder::unsupportedNumbers("room 007", "room 7", false, false).empty());
    EXPECT_EQ(FieldGrounder::unsupportedNumbers("5 or 55 or 55", "", false, true), (Strings{"55", "55"}));

    struct Case {
        const char* value;
        const char* corpus;
        Strings unsupported;
    } cases[] = {
        {"Thanks, Maria said hi", "", {"Maria"}},                       // mid-sentence names are checked
        {"Maria said hi. Thanks", "", {}},                              // a sentence's first word is not
        {"See you on Monday, I\u2019m sure and I'm glad", "", {}},     // common words and contractions
        {"Ask the EU and Q3 team about it", "", {}},                   // short acronyms
        {"Ask ACME now", "", {"ACME"}},                                 // four capitals are a name
        {"Meet O'Brien and O'Neil", "met o'brien", {"O'Neil"}},        // one token, all its words needed
        {"Ask Ana-Lisa", "ana", {"Lisa"}},                              // hyphenated names are judged one by one
        {"Ask Ana Ana", "", {"Ana"}},
    };
    for (const auto& c : cases) EXPECT_EQ(FieldGrounder::unsupportedNames(c.value, c.corpus), c.unsupported) << c.value;
}

TEST(FieldGrounder, TypedContainment) {
    struct Case {
        const char* value;
        const char* text;
        FieldInputType type;
        bool contained;
    } cases[] = {
        {"ANA@EXAMPLE.COM", "write to ana@example.com", FieldInputType::email, true},
        {"ana@example.com", "write to diana@example.com", FieldInputType::email, false},
        {"7946 0958", "+44 20 7946 0958", FieldInputType::phone, true},
        {"946 095", "+44 20 7946 0958", FieldInputType::phone, false},  // six digits never
        {"+44 20 7946 0958", "20 7946 0958", FieldInputType::phone, true},  // without the country code
        {"https://www.acme.io/", "visit ACME.IO today", FieldInputType::url, true},
        {"/", "anything", FieldInputType::url, false},
        {"Jane Doe", "Doe, Jane - engineer", FieldInputType::personName, true},
        {"Jane", "Janet Doe", FieldInputType::personName, false},
        {"Acme Labs", "ACME LABS, Inc.", FieldInputType::organization, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldGrounder::contains(c.value, c.text, c.type), c.contained) << c.value << " in " << c.text;
}

TEST(FieldGrounder, CheckByGroundingMode) {
    const FieldEvidence evidence = evidenceOf(
        {memoryStatement("m1", "Lives at 12 Baker Street Flat B, London"), memoryStatement("m2", "Office on 5th Avenue"),
         memoryStatement("m3", "Call at 14:30 about the 1200 seats")},
        {entity("n1", NodeKind::person, "Ana Ruiz", {{"email", "ana@example.com"}})}, "Jane Doe");

    auto check = [&](const char* value, FieldInputType type, std::vector<std::string> context = {}) {
        FieldQueryPlan plan = planFor(textField("x", type));
        return FieldGrounder::check(value, plan, evidence, context);
    };

    const auto email = check("ANA@example.com", FieldInputType::email);
    EXPECT_TRUE(email.isGrounded);
    EXPECT_EQ(email.numbers, (std::vector<int64_t>{4}));  // the entity fact after three items
    const auto byName = check("Jane Doe", FieldInputType::personName);
    EXPECT_TRUE(byName.isGrounded);
    EXPECT_TRUE(byName.numbers.empty());  // only the display name supports it
    EXPECT_EQ(check("bob@example.com", FieldInputType::email).unsupported, (Strings{"bob@example.com"}));

    // Address: 5 significant words, 4 in one entry; a house number missing fails the entry.
    EXPECT_TRUE(check("12 Baker Street Flat Paris", FieldInputType::address).isGrounded);
    EXPECT_FALSE(check("12 Baker Road Paris", FieldInputType::address).isGrounded);  // 2 of 4
    EXPECT_FALSE(check("99 Baker Street Flat London", FieldInputType::address).isGrounded);
    EXPECT_FALSE(check("12 Baker 5th Avenue", FieldInputType::address).isGrounded);  // spread over two entries
    EXPECT_FALSE(check("a b", FieldInputType::address).isGrounded);

    // Numbers: day and month pass as months only for dates; the year passes as a year.
    const auto date = check("03/04/2026 14:30", FieldInputType::date);
    EXPECT_TRUE(date.isGrounded);
    EXPECT_EQ(date.numbers, (std::vector<int64_t>{3}));
    const auto notDate = check("03/04/2026 14:30", FieldInputType::time);
    EXPECT_FALSE(notDate.isGrounded);
    EXPECT_EQ(notDate.unsupported, (Strings{"03", "04"}));
    EXPECT_TRUE(check("1,200", FieldInputType::number).isGrounded);
    EXPECT_FALSE(check("77", FieldInputType::number).isGrounded);
    EXPECT_TRUE(check("77", FieldInputType::number, {"ticket 77"}).isGrounded);  // context counts

    // Prose: single digits pass, names must be in the corpus or the context.
    const auto prose = check("Sure, see you at 3 with Ana and Piotr", FieldInputType::message);
    EXPECT_FALSE(prose.isGrounded);
    EXPECT_EQ(prose.unsupported, (Strings{"Piotr"}));
    EXPECT_TRUE(prose.numbers.empty());
    EXPECT_TRUE(check("Sure, see you at 3 with Ana and Piotr", FieldInputType::message, {"Hi Piotr"}).isGrounded);
    EXPECT_EQ(check("Booked 42 seats", FieldInputType::message).unsupported, (Strings{"42"}));
}

}  // namespace groundertest
}  // namespace daxel
